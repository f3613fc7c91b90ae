#pragma once
// Windows metafiles: the file layout (optional placeable header, metafile header, record list)
// and the picture size rules.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace wmf {

// Record functions that the player and the layout reader know by name.
enum Function : quint16 {
    EndOfFile = 0x0000,
    SaveDC = 0x001E,
    RealizePalette = 0x0035,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDC = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetTextJustification = 0x020A,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SetMapperFlags = 0x0231,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    FloodFill = 0x0419,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    ExtFloodFill = 0x0548,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    Escape = 0x0626,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

// The 16-bit parameter words of one record. Reads past the end give 0, so a short record
// never reads outside its own bytes.
class Params {
public:
    Params() = default;
    Params(const uchar* data, int bytes) : data_(data), bytes_(bytes) {}

    int words() const { return bytes_ / 2; }
    int bytes() const { return bytes_; }
    const uchar* data() const { return data_; }
    quint16 u16(int word) const;
    qint16 s16(int word) const { return qint16(u16(word)); }
    quint32 u32(int word) const { return quint32(u16(word)) | quint32(u16(word + 1)) << 16; }
    // The bytes from word onwards (empty past the end).
    QByteArray tail(int word) const;

private:
    const uchar* data_ = nullptr;
    int bytes_ = 0;
};

struct Record {
    quint16 function = 0;
    Params params;
};

struct Layout {
    bool placeable = false;
    // The picture's size in pixels, after the cap.
    QSize size;
    // The logical rectangle that fills the picture before any window record: the placeable
    // bounding box, else the origin and the first window extent.
    QPoint windowOrigin;
    QSize windowExtent;
    int objectCount = 0;
    // The records lie in [firstRecord, endOfRecords) of the data, each checked to fit; the
    // end-of-file record is not among them.
    qsizetype firstRecord = 0;
    qsizetype endOfRecords = 0;
};

// Pictures larger than this on either side are scaled down to it, keeping their shape.
constexpr int kMaxPictureSide = 4096;

// Reads the record at `at` of a layout's checked range and moves `at` past it; false at the end.
bool NextRecord(const QByteArray& data, const Layout& layout, qsizetype& at, Record& record);

// True when data begins like a metafile (placeable key, or a plain metafile header).
bool LooksLikeMetafile(const QByteArray& data);

// Reads the headers and the record list of data (which must outlive the layout) and works out
// the picture size: the placeable bounding box at 96 dpi, else the window extent in pixels,
// scaled down to maxSide. Raises 481 for a file that is not a metafile, a record that claims
// more bytes than the file has, or a picture without a size.
Layout ReadLayout(const QByteArray& data, int maxSide = kMaxPictureSide);

}  // namespace wmf
