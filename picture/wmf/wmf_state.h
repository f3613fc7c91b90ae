#pragma once
// The drawing state of a metafile player: the objects a metafile creates and the device
// context that its records change, saved and restored as a whole.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

namespace wmf {

struct LogPen {
    int style = 0;       // PS_SOLID and so on, with end-cap and join bits
    int width = 0;       // logical units; 0 is one pixel
    quint32 colour = 0;  // COLORREF: 0x00bbggrr, or 0x0100iiii for a palette index
};

struct LogBrush {
    int style = 0;       // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, BS_PATTERN 3, BS_DIBPATTERN 5
    quint32 colour = 0x00FFFFFF;  // COLORREF
    int hatch = 0;
    QImage pattern;
};

struct LogFont {
    int height = 0;      // logical units (0: the default size); negative: character height, positive: cell height
    int width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    QString face;
};

struct LogPalette {
    QList<QRgb> colours;
};

// A region as rectangles in logical units.
struct LogRegion {
    QList<QRect> rects;
};

// Objects the player does not draw with still take their slot in the table.
struct Placeholder {};

using Object = std::variant<LogPen, LogBrush, LogFont, LogPalette, LogRegion, Placeholder>;

// The object table: a created object takes the first free slot; selecting copies it into the DC.
class ObjectTable {
public:
    explicit ObjectTable(int declared);
    void add(Object object);
    const Object* at(int index) const;
    void remove(int index);

private:
    QList<std::optional<Object>> slots_;
};

enum class MapMode { Text = 1, Isotropic = 7, Anisotropic = 8, Other = 0 };

struct DeviceContext {
    LogPen pen;
    LogBrush brush;
    LogFont font;
    LogPalette palette;
    quint32 textColour = 0;           // COLORREF
    quint32 bkColour = 0x00FFFFFF;    // COLORREF
    bool bkOpaque = true;
    int rop2 = 13;       // R2_COPYPEN
    bool winding = false;
    int textAlign = 0;
    int mapMode = 1;
    QPointF current;     // the current position, logical
    QPointF windowOrigin;
    QSizeF windowExtent{1, 1};
    QPointF viewportOrigin;
    QSizeF viewportExtent{1, 1};
    QRegion clip;        // device pixels
};

// The logical-to-picture mapping of a DC drawing into a picture of size pictureSize: the window
// maps onto the viewport, and the viewport extent spans the whole picture.
class Mapping {
public:
    Mapping(const DeviceContext& dc, QSizeF pictureSize);
    QPointF map(double x, double y) const;
    // Picture pixels per logical unit along each axis (signed).
    double scaleX() const { return sx_; }
    double scaleY() const { return sy_; }
    double lengthX(double logical) const;
    double lengthY(double logical) const;

private:
    double sx_ = 1, sy_ = 1, dx_ = 0, dy_ = 0;
};

}  // namespace wmf
