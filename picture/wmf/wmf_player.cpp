/*
 * Plays the records of a Windows metafile onto a white RGB32 canvas with QPainter. Play reads the
 * layout, sizes the canvas and a work budget from the picture's area, and hands them to Player,
 * whose run walks the checked record range through NextRecord and dispatches each record in play.
 * Records change the device context dc_ (mapping, colours, modes, clip, current position), put
 * pens, brushes, fonts, palettes and regions into the object table for later selection or use, or
 * draw. Drawing steps set the painter's clip from dc_ and charge the area they touch against the
 * budget, and SaveDC and RestoreDC copy whole device contexts onto and off a bounded stack.
 */
#include "picture/wmf/wmf_player.h"

#include "picture/error_record.h"
#include "picture/wmf/wmf_dib.h"
#include "picture/wmf/wmf_state.h"
#include "picture/wmf/wmf_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace wmf {
namespace {

// Caps on the saved-state stack, on how many rectangles an exclude may leave in the clip, and on
// how many rectangles one region record may produce; each limits memory and work per record.
constexpr int kMaxSavedStates = 1024;
constexpr int kMaxClipRects = 4096;
constexpr int kMaxRegionRects = 1024;
// Used when the selected font's height is 0.
constexpr double kDefaultFontPixels = 16;

// Raster operations of the blit records.
enum Rop : quint32 {
    // Only the operations listed here are told apart; any other value falls to the default
    // branches of patternBlit and dibBlit.
    Blackness = 0x00000042,
    NotSrcErase = 0x001100A6,
    NotSrcCopy = 0x00330008,
    SrcErase = 0x00440328,
    DstInvert = 0x00550009,
    PatInvert = 0x005A0049,
    SrcInvert = 0x00660046,
    SrcAnd = 0x008800C6,
    DstCopy = 0x00AA0029,
    MergePaint = 0x00BB0226,
    SrcCopy = 0x00CC0020,
    SrcPaint = 0x00EE0086,
    PatCopy = 0x00F00021,
    Whiteness = 0x00FF0062,
};

// Binary raster operations of lines and fills (SetROP2).
enum Rop2 {
    // Only these codes change how lines and fills are painted; any other SetROP2 value paints
    // normally with source-over.
    R2Black = 1,
    R2NotCopyPen = 4,
    R2Not = 6,
    R2XorPen = 7,
    R2MaskPen = 9,
    R2Nop = 11,
    R2MergePen = 15,
    R2White = 16,
};

// TaCenter shares the TaRight bit and TaBaseline shares the TaBottom bit, so text tests the whole
// combined values before the single bits.
enum TextAlign { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24 };
enum ExtTextOptions { EtoOpaque = 2, EtoClipped = 4 };

class Player {
public:
    // The starting window comes from the layout and the viewport is the whole canvas, so before
    // any window record the layout's logical rectangle fills the picture; the clip starts as the
    // whole canvas. The painter stays active on canvas_ until run ends it.
    Player(const QByteArray& data, const Layout& layout, QImage& canvas, qint64 workPixels)
        : data_(data), layout_(layout), canvas_(canvas), objects_(layout.objectCount), work_(workPixels) {
        dc_.windowOrigin = layout.windowOrigin;
        dc_.windowExtent = layout.windowExtent;
        dc_.viewportExtent = canvas.size();
        dc_.clip = QRegion(canvas.rect());
        painter_.begin(&canvas_);
    }

    // Records are read only from the layout's checked range, and the end-of-file record is not
    // among them, so the loop ends when NextRecord returns false.
    void run() {
        qsizetype at = layout_.firstRecord;
        Record record;
        while (NextRecord(data_, layout_, at, record))
            play(record);
        painter_.end();
    }

private:
    // --- mapping and colours -------------------------------------------------------------

    Mapping mapping() const { return Mapping(dc_, canvas_.size()); }
    // Every coordinate goes through a Mapping built fresh from dc_, so window and viewport records
    // take effect on the next drawing record.
    QPointF point(int x, int y) const { return mapping().map(x, y); }
    // Normalising lets the two corners arrive in any order, such as when a negative extent flips
    // the mapping.
    QRectF rect(int left, int top, int right, int bottom) const {
        const Mapping m = mapping();
        return QRectF(m.map(left, top), m.map(right, bottom)).normalized();
    }
    // The destination of a blit record, stored backwards as height, width, y, x with x at word xAt.
    QRectF blitTarget(const Params& p, int xAt) const {
        // For PatBlt xAt is 5: x at word 5, y at 4, width at 3 and height at 2, with the raster
        // operation in words 0 and 1.
        const int x = p.s16(xAt), y = p.s16(xAt - 1);
        return rect(x, y, x + p.s16(xAt - 2), y + p.s16(xAt - 3));
    }

    // A top byte of 1 selects a palette entry by the low 16 bits, and an index past the selected
    // palette gives black; otherwise the low three bytes are red, green and blue, so 0x00FF8000
    // gives red 0, green 0x80 and blue 0xFF.
    QColor colour(quint32 ref) const {
        if ((ref >> 24) == 1) {
            const int index = int(ref & 0xffff);
            if (index < dc_.palette.colours.size())
                return QColor(dc_.palette.colours.at(index));
            return Qt::black;
        }
        return QColor(int(ref & 0xff), int(ref >> 8 & 0xff), int(ref >> 16 & 0xff));
    }

    // Counts the pixels a drawing touches against the work limit.
    void charge(const QRectF& bounds) {
        // Only the part on the canvas counts, plus a fixed 64 per drawing and a two-pixel border:
        // a visible 10 by 10 area costs 64 + 12 * 12 = 208.
        const QRectF visible = bounds.intersected(QRectF(canvas_.rect()));
        work_ -= 64 + qint64(std::max(0.0, visible.width() + 2) * std::max(0.0, visible.height() + 2));
        if (work_ < 0)
            errors::Raise(errors::InvalidPicture);
    }

    // Counts the pixels of a bitmap to be decoded against the work limit.
    void chargeDecode(const QByteArray& dib) {
        // Charged before decoding, from the size the DIB header gives, so an oversized bitmap
        // raises the error without being decoded.
        const QSize size = DibSize(dib);
        work_ -= 64 + qint64(size.width()) * size.height();
        if (work_ < 0)
            errors::Raise(errors::InvalidPicture);
    }

    // --- pens, brushes and raster operations ---------------------------------------------

    // Prepares the painter for a line or fill; false when the raster operation draws nothing.
    bool prepare() {
        // The clip and antialiasing are set anew for each drawing because text and blits leave
        // their own settings on the shared painter.
        painter_.setClipRegion(dc_.clip);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        switch (dc_.rop2) {
        case R2Nop: return false;
        case R2XorPen: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case R2Not: painter_.setCompositionMode(QPainter::RasterOp_NotDestination); break;
        case R2MaskPen: painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case R2MergePen: painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case R2NotCopyPen: painter_.setCompositionMode(QPainter::RasterOp_NotSource); break;
        default: painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
        }
        return true;
    }

    // With R2Black or R2White the pen and brush colours are replaced, so those modes paint solid
    // black or white whatever is selected.
    QColor ropColour(quint32 ref) const {
        if (dc_.rop2 == R2Black)
            return Qt::black;
        if (dc_.rop2 == R2White)
            return Qt::white;
        return colour(ref);
    }

    QPen pen() const {
        const LogPen& logPen = dc_.pen;
        // Only the low four bits choose the dash style; bits 0x0f00 choose the cap and bits 0xf000
        // the join further down.
        const int style = logPen.style & 0x0f;
        if (style == 5)
            return Qt::NoPen;
        const double width = mapping().lengthX(logPen.width);
        QPen result(ropColour(logPen.colour));
        // A pen of at most 1.5 device pixels becomes a Qt cosmetic pen of width 0, drawn one pixel
        // wide at any scale.
        result.setWidthF(width > 1.5 ? width : 0);
        // Dashed styles apply to thin pens only; wide pens are solid.
        if (width <= 1.5) {
            switch (style) {
            case 1: result.setStyle(Qt::DashLine); break;
            case 2: result.setStyle(Qt::DotLine); break;
            case 3: result.setStyle(Qt::DashDotLine); break;
            case 4: result.setStyle(Qt::DashDotDotLine); break;
            default: break;
            }
        }
        switch (logPen.style & 0x0f00) {
        case 0x100: result.setCapStyle(Qt::SquareCap); break;
        case 0x200: result.setCapStyle(Qt::FlatCap); break;
        default: result.setCapStyle(Qt::RoundCap); break;
        }
        switch (logPen.style & 0xf000) {
        case 0x1000: result.setJoinStyle(Qt::BevelJoin); break;
        case 0x2000: result.setJoinStyle(Qt::MiterJoin); break;
        default: result.setJoinStyle(Qt::RoundJoin); break;
        }
        return result;
    }

    QBrush brush() const {
        const LogBrush& logBrush = dc_.brush;
        // Style 1 draws no fill, style 2 is a hatch chosen by the hatch index, styles 3 and 5 use
        // the decoded pattern image when there is one, and any other style fills solid.
        switch (logBrush.style) {
        case 1: return Qt::NoBrush;
        case 2: {
            static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // The hatch index is clamped so that a value outside 0 to 5 still picks an entry of
            // the table.
            const int hatch = std::clamp(logBrush.hatch, 0, 5);
            return QBrush(ropColour(logBrush.colour), kHatches[hatch]);
        }
        case 3:
        case 5:
            // A pattern image cannot be recoloured, so under R2Black or R2White the brush falls
            // back to the solid ROP colour.
            if (!logBrush.pattern.isNull() && dc_.rop2 != R2Black && dc_.rop2 != R2White)
                return QBrush(logBrush.pattern);
            return QBrush(ropColour(logBrush.colour));
        default: return QBrush(ropColour(logBrush.colour));
        }
    }

    // Fills (when fill is true) and outlines path with the DC's brush and pen.
    void draw(const QPainterPath& path, bool fill) {
        if (path.isEmpty() || !prepare())
            return;
        const QPen outline = pen();
        // The charge covers the outline as well: a pen of width 3 widens the path's bounds by 4 on
        // each side.
        const double margin = outline.style() == Qt::NoPen ? 0 : outline.widthF() + 1;
        charge(path.boundingRect().adjusted(-margin, -margin, margin, margin));
        if (fill) {
            const QBrush area = brush();
            if (area.style() != Qt::NoBrush) {
                // In opaque background mode a hatch brush first paints its gaps with the
                // background colour, then the hatch lines on top.
                if (dc_.brush.style == 2 && dc_.bkOpaque)
                    painter_.fillPath(path, colour(dc_.bkColour));
                painter_.fillPath(path, area);
            }
        }
        if (outline.style() != Qt::NoPen)
            painter_.strokePath(path, outline);
    }

    QPainterPath polygonPath(const Params& p, int firstWord, int count) const {
        QPainterPath path;
        const Mapping m = mapping();
        // The point count is cut to the pairs the record holds, so a count larger than the data
        // draws only the points present.
        count = std::min(count, (p.words() - firstWord) / 2);
        for (int i = 0; i < count; ++i) {
            const QPointF q = m.map(p.s16(firstWord + 2 * i), p.s16(firstWord + 2 * i + 1));
            if (i == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        return path;
    }

    // The rectangle of a shape record, one pixel smaller on the right and bottom as the device
    // draws it.
    // A wide PS_INSIDEFRAME pen keeps within the rectangle.
    QRectF shapeRect(const Params& p, int firstWord) const {
        // The four words are bottom, right, top and left from firstWord. A shape from (0,0) to
        // (10,10) at scale 1 becomes 10 by 10 and then 9 by 9, while shapes under 2 pixels on a
        // side keep their size.
        QRectF r = rect(p.s16(firstWord + 3), p.s16(firstWord + 2), p.s16(firstWord + 1), p.s16(firstWord));
        if (r.width() >= 2 && r.height() >= 2)
            r.adjust(0, 0, -1, -1);
        const double width = mapping().lengthX(dc_.pen.width);
        // With a 4-pixel inside-frame pen the rectangle shrinks by 2 on each side, but never by
        // more than half its own width or height.
        if ((dc_.pen.style & 0x0f) == 6 && width > 1.5) {
            const double inset = std::min({width / 2, r.width() / 2, r.height() / 2});
            r.adjust(inset, inset, -inset, -inset);
        }
        return r;
    }

    void arc(const Params& p, quint16 function) {
        const QRectF box = shapeRect(p, 4);
        if (box.width() <= 0 || box.height() <= 0)
            return;
        const QPointF centre = box.center();
        // Angles are measured on the ellipse scaled to a unit circle, with y flipped so that
        // positive degrees turn counterclockwise as QPainterPath's arc angles do; a point at the
        // centre gives 0.
        auto angle = [&](QPointF q) {
            const double dx = (q.x() - centre.x()) / (box.width() / 2);
            const double dy = (centre.y() - q.y()) / (box.height() / 2);
            return (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx) * 180 / M_PI;
        };
        const double start = angle(point(p.s16(3), p.s16(2)));
        const double end = angle(point(p.s16(1), p.s16(0)));
        // The arc always runs counterclockwise from start to end: start 90 and end 0 give -90,
        // raised to 270; equal angles give a full 360.
        double sweep = end - start;
        while (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        // Pie closes through the centre, Chord closes straight across the ends, and Arc stays open
        // and is the only form drawn without a fill.
        if (function == Pie) {
            path.moveTo(centre);
            path.arcTo(box, start, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, start);
            path.arcTo(box, start, sweep);
            if (function == Chord)
                path.closeSubpath();
        }
        draw(path, function != Arc);
    }

    // --- blits ---------------------------------------------------------------------------

    // A raster operation that needs no source bitmap, over the device rectangle target.
    void patternBlit(const QRectF& target, quint32 rop) {
        // Pattern blits ignore the ROP2 mode and set their own composition per raster operation.
        painter_.setClipRegion(dc_.clip);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        charge(target);
        switch (rop) {
        case Blackness:
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter_.fillRect(target, Qt::black);
            return;
        case Whiteness:
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter_.fillRect(target, Qt::white);
            return;
        case DstInvert:
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_.fillRect(target, Qt::black);
            return;
        case PatCopy:
        case PatInvert:
            break;
        default:
            // The destination itself (DstCopy) and operations this player does not know.
            return;
        }
        // With brush style 1 the pattern operations paint nothing, though the area has already
        // been charged.
        if (dc_.brush.style == 1)
            return;
        painter_.setCompositionMode(rop == PatInvert ? QPainter::RasterOp_SourceXorDestination
                                                     : QPainter::CompositionMode_SourceOver);
        // PatInvert XORs the brush onto the canvas and skips the background pass that PatCopy
        // gives a hatch brush in opaque mode.
        if (dc_.brush.style == 2 && dc_.bkOpaque && rop != PatInvert)
            painter_.fillRect(target, colour(dc_.bkColour));
        painter_.fillRect(target, brush());
    }

    // These are the same operations that patternBlit handles or treats as drawing nothing;
    // anything else goes through the bitmap path.
    static bool NeedsSource(quint32 rop) {
        return rop != Blackness && rop != Whiteness && rop != DstInvert && rop != PatCopy && rop != PatInvert &&
               rop != DstCopy;
    }

    // Draws the part (sx, sy, sw, sh) of a DIB into the logical rectangle (x, y, w, h); a
    // negative width or height mirrors it.
    void dibBlit(quint32 rop, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray& dib,
                 bool paletteIndices) {
        const Mapping m = mapping();
        const QPointF a = m.map(x, y);
        // The far corner is computed in double so that x + w cannot overflow the 16-bit values,
        // and its position relative to a decides the mirroring below.
        const QPointF b = m.map(double(x) + w, double(y) + h);
        const QRectF target = QRectF(a, b).normalized();
        if (!NeedsSource(rop)) {
            patternBlit(target, rop);
            return;
        }
        // The empty check comes after the pattern branch, so operations without a source are
        // handed to patternBlit even for an empty target.
        if (target.isEmpty())
            return;
        chargeDecode(dib);
        QImage image = DecodeDib(dib, paletteIndices, dc_.palette.colours);
        if (image.isNull())
            return;
        QRect source(sx, sy, sw, sh);
        // A non-positive source size means the whole bitmap. For a bottom-up DIB, sy counts rows
        // from the bottom: with height 100, sy 10 and sh 20, the copied rows start at 70.
        if (sw <= 0 || sh <= 0)
            source = image.rect();
        else if (DibIsBottomUp(dib))
            source.moveTop(image.height() - sy - sh);
        source = source.intersected(image.rect());
        if (source.isEmpty())
            return;
        if (source != image.rect())
            image = image.copy(source);
        // A negative logical width or height, or a mapping that flips an axis, puts b before a,
        // and the bitmap is mirrored to match.
        const bool mirrorX = b.x() < a.x();
        const bool mirrorY = b.y() < a.y();
        if (mirrorX || mirrorY)
            image = image.mirrored(mirrorX, mirrorY);

        painter_.setClipRegion(dc_.clip);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        charge(target);
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (rop) {
        case SrcPaint: mode = QPainter::RasterOp_SourceOrDestination; break;
        case SrcAnd: mode = QPainter::RasterOp_SourceAndDestination; break;
        case SrcInvert: mode = QPainter::RasterOp_SourceXorDestination; break;
        case NotSrcCopy: mode = QPainter::RasterOp_NotSource; break;
        case MergePaint: mode = QPainter::RasterOp_NotSourceOrDestination; break;
        case SrcErase: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case NotSrcErase: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
        default: break;
        }
        painter_.setCompositionMode(mode);
        // Smooth scaling is used only for plain copies; with the bitwise raster operations,
        // unfiltered pixels are drawn.
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, mode == QPainter::CompositionMode_SourceOver);
        painter_.drawImage(target, image);
    }

    // --- text ----------------------------------------------------------------------------

    void text(int x, int y, const QByteArray& bytes, const QList<int>& advances, int options, const QRectF* box) {
        const Mapping m = mapping();
        const bool updateCp = dc_.textAlign & TaUpdateCp;
        // With TA_UPDATECP the record's own position is ignored and the text starts at the current
        // position.
        const QPointF logical = updateCp ? dc_.current : QPointF(x, y);
        const QPointF origin = m.map(logical.x(), logical.y());

        painter_.setClipRegion(dc_.clip);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The opaque box is painted with the background colour even when the string turns out
        // empty.
        if (box && (options & EtoOpaque)) {
            charge(*box);
            painter_.fillRect(*box, colour(dc_.bkColour));
        }
        if (box && (options & EtoClipped))
            painter_.setClipRect(*box, Qt::IntersectClip);

        const QString string = DecodeText(bytes, dc_.font);
        // The height is taken as a size in logical units, whatever its sign, and mapped
        // vertically.
        const double pixels = dc_.font.height == 0 ? kDefaultFontPixels : m.lengthY(std::abs(dc_.font.height));
        // Text is skipped when the mapped height is under half a pixel or over twice the canvas's
        // longer side, which bounds the cost of laying out a font.
        if (string.isEmpty() || pixels < 0.5 || pixels > 2 * std::max(canvas_.width(), canvas_.height()))
            return;
        const QFont font = MakeFont(dc_.font, pixels, dc_.font.width ? m.lengthX(std::abs(dc_.font.width)) : 0);
        const QFontMetricsF metrics(font);
        const QList<double> characterAdvances = CharacterAdvances(string, bytes, advances, dc_.font);
        const bool perCharacter = !characterAdvances.isEmpty();
        QList<double> positions;
        double width = 0;
        // With per-character advances, each glyph's x offset is the running sum of the preceding
        // advances in device pixels; otherwise the font's own advance of the whole string is used.
        if (perCharacter) {
            for (double advance : characterAdvances) {
                positions.append(width);
                width += advance * std::abs(m.scaleX());
            }
        } else {
            width = metrics.horizontalAdvance(string);
        }
        // Alignment offsets are in device pixels from the origin: TaCenter moves the text left by
        // half its width and TaRight by all of it.
        double dx = 0;
        if ((dc_.textAlign & TaCenter) == TaCenter)
            dx = -width / 2;
        else if (dc_.textAlign & TaRight)
            dx = -width;
        // By default the origin is the top of the cell, so the baseline sits one ascent below it;
        // baseline alignment puts it at the origin and bottom alignment one descent above it.
        double dy = metrics.ascent();
        if ((dc_.textAlign & TaBaseline) == TaBaseline)
            dy = 0;
        else if (dc_.textAlign & TaBottom)
            dy = -metrics.descent();

        painter_.save();
        painter_.translate(origin);
        // Escapement is in tenths of a degree counterclockwise; the painter's y axis points down,
        // so the angle is negated, and multiples of 3600 leave the text unrotated.
        if (dc_.font.escapement % 3600)
            painter_.rotate(-dc_.font.escapement / 10.0);
        // The cell covers the whole line height at the aligned position and is charged after
        // mapping through the rotation, so rotated text is charged for its bounding box on the
        // canvas.
        const QRectF cell(dx, dy - metrics.ascent(), width, metrics.ascent() + metrics.descent());
        charge(painter_.transform().mapRect(cell));
        if (dc_.bkOpaque)
            painter_.fillRect(cell, colour(dc_.bkColour));
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
        painter_.setFont(font);
        painter_.setPen(colour(dc_.textColour));
        if (perCharacter) {
            for (int i = 0; i < string.size(); ++i) {
                // A surrogate pair is drawn as one character.
                const bool pair = string.at(i).isHighSurrogate() && i + 1 < string.size();
                painter_.drawText(QPointF(dx + positions.at(i), dy), string.mid(i, pair ? 2 : 1));
                i += pair;
            }
        } else {
            painter_.drawText(QPointF(dx, dy), string);
        }
        painter_.restore();
        // The current position moves by the text width turned back into logical units; a zero
        // horizontal scale leaves it where it was.
        if (updateCp && m.scaleX() != 0)
            dc_.current = logical + QPointF(width / m.scaleX(), 0);
    }

    void textOut(const Params& p) {
        // Word 0 is the byte count, limited to the bytes present after the count word.
        const int count = std::clamp(int(p.s16(0)), 0, p.bytes() - 2);
        // The string fills (count + 1) / 2 words after the count word, and y then x follow: with 5
        // bytes the text is in words 1 to 3, y in word 4 and x in word 5.
        const int after = 1 + (count + 1) / 2;
        text(p.s16(after + 1), p.s16(after), p.tail(1).left(count), {}, 0, nullptr);
    }

    void extTextOut(const Params& p) {
        const int y = p.s16(0), x = p.s16(1);
        int count = std::max(0, int(p.s16(2)));
        const int options = p.u16(3);
        int at = 4;
        QRectF box;
        // The box is read only when an option needs it and the record is long enough to hold it as
        // well as the string; otherwise the string starts at word 4.
        const bool hasBox = (options & (EtoOpaque | EtoClipped)) && p.words() >= 8 + (count + 1) / 2;
        if (hasBox) {
            box = rect(p.s16(4), p.s16(5), p.s16(6), p.s16(7));
            at = 8;
        }
        // The byte count is cut to the bytes after the string's start, so a count larger than the
        // record reads only what is there.
        count = std::min(count, std::max(0, p.bytes() - 2 * at));
        const QByteArray bytes = p.tail(at).left(count);
        // Advances follow the string, one word per byte: with a box and 3 bytes the string is in
        // words 8 and 9 and the advances need words 10 to 12, else none are used.
        const int dxAt = at + (count + 1) / 2;
        QList<int> advances;
        if (p.words() >= dxAt + count) {
            for (int i = 0; i < count; ++i)
                advances.append(p.s16(dxAt + i));
        }
        text(x, y, bytes, advances, options, hasBox ? &box : nullptr);
    }

    // --- the record loop -----------------------------------------------------------------

    void select(int index) {
        // Selecting a missing index does nothing, as do palettes and regions, which are used
        // through their own records.
        const Object* object = objects_.at(index);
        if (!object)
            return;
        if (const auto* logPen = std::get_if<LogPen>(object))
            dc_.pen = *logPen;
        else if (const auto* logBrush = std::get_if<LogBrush>(object))
            dc_.brush = *logBrush;
        else if (const auto* logFont = std::get_if<LogFont>(object))
            dc_.font = *logFont;
    }

    void clipRect(const Params& p, bool exclude) {
        // The four words are bottom, right, top and left, and the mapped rectangle is widened to
        // whole pixels.
        const QRect r = rect(p.s16(3), p.s16(2), p.s16(1), p.s16(0)).toAlignedRect();
        if (exclude) {
            // Once the clip holds kMaxClipRects rectangles further excludes are ignored, while
            // intersects always apply since they cannot add rectangles.
            if (dc_.clip.rectCount() < kMaxClipRects)
                dc_.clip -= r;
        } else {
            dc_.clip &= r;
        }
    }

    void restore(int level) {
        // A negative level counts back from the newest save: with three saved, -1 restores the
        // third and leaves two. A positive level is absolute: 2 restores the second and leaves
        // one. Level 0 or a level past the stack does nothing.
        if (level < 0 && -level <= saved_.size()) {
            dc_ = saved_.at(saved_.size() + level);
            saved_.resize(saved_.size() + level);
        } else if (level > 0 && level <= saved_.size()) {
            dc_ = saved_.at(level - 1);
            saved_.resize(level - 1);
        }
    }

    // A region record: a header of 11 words with the bounds at words 7 to 10, then scans of
    // (count, top, bottom, count / 2 pairs of left and right, count).
    static LogRegion ReadRegion(const Params& p) {
        LogRegion region;
        const int scans = p.u16(5);
        // Without scans the region is its bounding rectangle, whose right and bottom words are
        // exclusive and so lose one.
        if (scans == 0) {
            region.rects.append(QRect(QPoint(p.s16(7), p.s16(8)), QPoint(p.s16(9) - 1, p.s16(10) - 1)));
            return region;
        }
        int at = 11;
        // Scans stop at the declared count, at the record's end, or once kMaxRegionRects
        // rectangles have been made.
        for (int scan = 0; scan < scans && at + 3 <= p.words() && region.rects.size() < kMaxRegionRects; ++scan) {
            const int count = p.u16(at);
            const int top = p.s16(at + 1), bottom = p.s16(at + 2);
            // Each pair gives a left and right edge for the scan's band, and empty or inverted
            // pairs are dropped.
            for (int i = 0; i + 1 < count && at + 4 + i < p.words(); i += 2) {
                const int left = p.s16(at + 3 + i), right = p.s16(at + 4 + i);
                if (right > left && bottom > top)
                    region.rects.append(QRect(left, top, right - left, bottom - top));
            }
            // A scan takes its count word, top, bottom, count edge words and a trailing count
            // word: a scan with 2 edges spans 6 words.
            at += 4 + count;
        }
        return region;
    }

    const LogRegion* regionAt(int index) const {
        const Object* object = objects_.at(index);
        return object ? std::get_if<LogRegion>(object) : nullptr;
    }

    // Each region rectangle is mapped on its own and widened to whole pixels, so a region stored
    // before a mapping change is drawn with the mapping in force when it is used.
    QRegion deviceRegion(const LogRegion& region) const {
        QRegion device;
        for (const QRect& r : region.rects)
            device += rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()).toAlignedRect();
        return device;
    }

    void fillRegion(const LogRegion& region, const LogBrush& with) {
        if (!prepare())
            return;
        const QRegion area = deviceRegion(region);
        charge(area.boundingRect());
        QPainterPath path;
        path.addRegion(area);
        // The brush is swapped into dc_ only so that brush() can build it, and the selected brush
        // is put back afterwards.
        const LogBrush selected = dc_.brush;
        dc_.brush = with;
        const QBrush fill = brush();
        // As with hatched shapes, opaque mode paints the gaps of a hatch brush with the background
        // colour first.
        if (with.style == 2 && dc_.bkOpaque)
            painter_.fillPath(path, colour(dc_.bkColour));
        if (fill.style() != Qt::NoBrush)
            painter_.fillPath(path, fill);
        dc_.brush = selected;
    }

    static LogFont ReadFont(const Params& p) {
        LogFont font;
        font.height = p.s16(0);
        font.width = p.s16(1);
        font.escapement = p.s16(2);
        font.weight = p.s16(4);
        const QByteArray raw = p.tail(5);
        // Bytes past the end of the record read as 0, so a short font record gives a face name
        // that is empty or cut.
        auto byte = [&](int i) { return i < raw.size() ? uchar(raw.at(i)) : 0; };
        font.italic = byte(0);
        font.underline = byte(1);
        font.strikeOut = byte(2);
        font.charset = byte(3);
        // The face name is the 32 bytes after the eight style bytes, ending at the first zero byte
        // and read as Latin-1.
        QByteArray face = raw.mid(8, 32);
        const int end = face.indexOf('\0');
        if (end >= 0)
            face.truncate(end);
        font.face = QString::fromLatin1(face).trimmed();
        return font;
    }

    void play(const Record& record) {
        const Params& p = record.params;
        switch (record.function) {
        case SaveDC:
            // Saves past kMaxSavedStates are dropped, so a later RestoreDC may return to an older
            // state than the file expects.
            if (saved_.size() < kMaxSavedStates)
                saved_.append(dc_);
            break;
        case RestoreDC: restore(p.s16(0)); break;
        // Any mode other than 2 is transparent.
        case SetBkMode: dc_.bkOpaque = p.u16(0) == 2; break;
        case SetMapMode: dc_.mapMode = p.u16(0); break;
        case SetRop2: dc_.rop2 = p.u16(0) & 0xff; break;
        case SetPolyFillMode: dc_.winding = p.u16(0) == 2; break;
        case SetTextAlign: dc_.textAlign = p.u16(0); break;
        case SetBkColor: dc_.bkColour = p.u32(0); break;
        case SetTextColor: dc_.textColour = p.u32(0); break;
        case SetWindowOrg: dc_.windowOrigin = QPointF(p.s16(1), p.s16(0)); break;
        case SetWindowExt:
            // Extents with a zero side are ignored, since the mapping would have nothing to divide
            // by.
            if (p.s16(0) != 0 && p.s16(1) != 0)
                dc_.windowExtent = QSizeF(p.s16(1), p.s16(0));
            break;
        case SetViewportOrg: dc_.viewportOrigin = QPointF(p.s16(1), p.s16(0)); break;
        case SetViewportExt:
            if (p.s16(0) != 0 && p.s16(1) != 0)
                dc_.viewportExtent = QSizeF(p.s16(1), p.s16(0));
            break;
        case OffsetWindowOrg: dc_.windowOrigin += QPointF(p.s16(1), p.s16(0)); break;
        case OffsetViewportOrg: dc_.viewportOrigin += QPointF(p.s16(1), p.s16(0)); break;
        case ScaleWindowExt:
        case ScaleViewportExt: {
            // Both extents scale the same way, by x and y fractions stored as x numerator at word
            // 3, x denominator at word 2, y numerator at word 1 and y denominator at word 0.
            QSizeF& extent = record.function == ScaleWindowExt ? dc_.windowExtent : dc_.viewportExtent;
            const double xNum = p.s16(3), xDenom = p.s16(2), yNum = p.s16(1), yDenom = p.s16(0);
            if (xNum != 0 && xDenom != 0 && yNum != 0 && yDenom != 0) {
                // A window extent of 1000 with x numerator 3 and denominator 2 becomes 1500; any
                // zero term, or a result under 0.001 or over 1e9 on either side, leaves the extent
                // unchanged.
                const QSizeF scaled(extent.width() * xNum / xDenom, extent.height() * yNum / yDenom);
                if (std::abs(scaled.width()) >= 1e-3 && std::abs(scaled.height()) >= 1e-3 &&
                    std::abs(scaled.width()) <= 1e9 && std::abs(scaled.height()) <= 1e9)
                    extent = scaled;
            }
            break;
        }

        // Words are style, width, then the colour at words 3 and 4; word 2 is not read.
        case CreatePenIndirect: objects_.add(LogPen{p.u16(0), p.s16(1), p.u32(3)}); break;
        case CreateBrushIndirect: {
            LogBrush logBrush;
            logBrush.style = p.u16(0);
            logBrush.colour = p.u32(1);
            logBrush.hatch = p.u16(3);
            objects_.add(logBrush);
            break;
        }
        case DibCreatePatternBrush: {
            LogBrush logBrush;
            logBrush.style = 5;
            // A DIB pattern brush keeps a grey colour for when its bitmap fails to decode or a
            // black or white ROP2 mode replaces it.
            logBrush.colour = 0x00808080;
            // The bitmap follows two words of style and colour usage, and usage 1 marks palette
            // indices.
            chargeDecode(p.tail(2));
            logBrush.pattern = DecodeDib(p.tail(2), p.u16(1) == 1, dc_.palette.colours);
            objects_.add(logBrush);
            break;
        }
        case CreatePatternBrush: {
            LogBrush logBrush;
            // No image is decoded for this brush; it is built from LogBrush's defaults with a grey
            // colour and still takes an entry in the table like every other create record here.
            logBrush.colour = 0x00808080;
            objects_.add(logBrush);
            break;
        }
        case CreateFontIndirect: objects_.add(ReadFont(p)); break;
        case CreatePalette: {
            LogPalette palette;
            // Word 1 is the entry count, cut to the four-byte entries present after the two header
            // words.
            const int count = std::min<int>(p.u16(1), (p.words() - 2) / 2);
            for (int i = 0; i < count; ++i) {
                // Each entry is red and green in its first word and blue in the low byte of its
                // second; the high byte of the second word is not read.
                const quint16 rg = p.u16(2 + 2 * i), bf = p.u16(3 + 2 * i);
                palette.colours.append(qRgb(rg & 0xff, rg >> 8, bf & 0xff));
            }
            objects_.add(palette);
            break;
        }
        case CreateRegion:
            // A record too short for the region header still takes its slot.
            if (p.words() >= 11)
                objects_.add(ReadRegion(p));
            else
                objects_.add(Placeholder{});
            break;
        case SelectObject: select(p.u16(0)); break;
        case SelectPalette:
            if (const Object* object = objects_.at(p.u16(0)))
                if (const auto* palette = std::get_if<LogPalette>(object))
                    dc_.palette = *palette;
            break;
        case DeleteObject: objects_.remove(p.u16(0)); break;

        case IntersectClipRect: clipRect(p, false); break;
        case ExcludeClipRect: clipRect(p, true); break;
        case OffsetClipRgn: {
            const Mapping m = mapping();
            // The clip is already in device pixels, so the logical offset is scaled and rounded
            // before moving it.
            dc_.clip.translate(int(std::lround(p.s16(1) * m.scaleX())), int(std::lround(p.s16(0) * m.scaleY())));
            break;
        }
        case SelectClipRegion:
            // Region 0 (or anything that is not a region) removes the clip.
            if (const LogRegion* region = regionAt(p.u16(0)))
                dc_.clip = deviceRegion(*region) & canvas_.rect();
            else
                dc_.clip = QRegion(canvas_.rect());
            break;
        case PaintRegion:
            if (const LogRegion* region = regionAt(p.u16(0)))
                fillRegion(*region, dc_.brush);
            break;
        case FillRegion:
            if (const LogRegion* region = regionAt(p.u16(0)))
                if (const Object* object = objects_.at(p.u16(1)))
                    if (const auto* logBrush = std::get_if<LogBrush>(object))
                        fillRegion(*region, *logBrush);
            break;
        case InvertRegion:
            // This ignores the ROP2 mode, inverting every pixel of the region that lies within the
            // current clip.
            if (const LogRegion* region = regionAt(p.u16(0))) {
                const QRegion area = deviceRegion(*region);
                charge(area.boundingRect());
                // Clipping to the region as well as to the current clip limits the filled bounding
                // rectangle to the region's own pixels.
                painter_.setClipRegion(dc_.clip & area);
                painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
                painter_.fillRect(area.boundingRect(), Qt::black);
            }
            break;

        // The current position is kept in logical units and mapped only when a line or text uses
        // it.
        case MoveTo: dc_.current = QPointF(p.s16(1), p.s16(0)); break;
        case LineTo: {
            const QPointF to(p.s16(1), p.s16(0));
            // The line is built from the old position and the current position is moved before
            // drawing, so it moves even when R2Nop draws nothing.
            QPainterPath path(point(dc_.current.x(), dc_.current.y()));
            path.lineTo(point(to.x(), to.y()));
            dc_.current = to;
            draw(path, false);
            break;
        }
        case Polyline: draw(polygonPath(p, 1, p.u16(0)), false); break;
        case Polygon: {
            QPainterPath path = polygonPath(p, 1, p.u16(0));
            path.closeSubpath();
            path.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
            draw(path, true);
            break;
        }
        case PolyPolygon: {
            // The polygon count is capped at the record's words, since each polygon needs a count
            // word of its own.
            const int polygons = std::min<int>(p.u16(0), p.words());
            QPainterPath path;
            path.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
            // Point counts fill words 1 to polygons and the points follow, each polygon taking two
            // words per point; the loop stops when the points run past the record.
            int at = 1 + polygons;
            for (int i = 0; i < polygons && at < p.words(); ++i) {
                const int count = p.u16(1 + i);
                QPainterPath one = polygonPath(p, at, count);
                one.closeSubpath();
                path.addPath(one);
                at += 2 * count;
            }
            draw(path, true);
            break;
        }
        case Rectangle: {
            QPainterPath path;
            path.addRect(shapeRect(p, 0));
            draw(path, true);
            break;
        }
        case RoundRect: {
            QPainterPath path;
            const Mapping m = mapping();
            // The corner words give the full ellipse size of the corners, so each is halved to the
            // radius QPainterPath expects.
            path.addRoundedRect(shapeRect(p, 2), m.lengthX(p.s16(1)) / 2, m.lengthY(p.s16(0)) / 2);
            draw(path, true);
            break;
        }
        case Ellipse: {
            QPainterPath path;
            path.addEllipse(shapeRect(p, 0));
            draw(path, true);
            break;
        }
        case Arc:
        case Pie:
        case Chord: arc(p, record.function); break;
        case SetPixel: {
            if (!prepare())
                break;
            // The colour is in words 0 and 1, then y and x; the point is snapped to the pixel that
            // holds it.
            const QPointF at = point(p.s16(3), p.s16(2));
            charge(QRectF(at, QSizeF(1, 1)));
            painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), colour(p.u32(0)));
            break;
        }

        case TextOut: textOut(p); break;
        case ExtTextOut: extTextOut(p); break;

        case PatBlt: patternBlit(blitTarget(p, 5), p.u32(0)); break;
        // The high byte of the function number is compared with the record's word count, and only
        // a record of exactly that many words is played, as a pattern blit; any other length is
        // skipped.
        case BitBlt:
        case StretchBlt:
            // Device-dependent bitmaps are not drawn; the forms without a bitmap are pattern
            // blits laid out as those of the DIB records below.
            if (p.words() != record.function >> 8)
                break;
            if (record.function == BitBlt)
                patternBlit(blitTarget(p, 8), p.u32(0));
            else
                patternBlit(blitTarget(p, 10), p.u32(0));
            break;
        case DibBitBlt:
            // The same word-count test tells the bitmap-less form from the one carrying a DIB
            // after word 8; the destination size words also serve as the source size.
            if (p.words() == record.function >> 8)
                patternBlit(blitTarget(p, 8), p.u32(0));
            else
                dibBlit(p.u32(0), p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3), p.s16(2), p.s16(5), p.s16(4),
                        p.tail(8), false);
            break;
        case DibStretchBlt:
            if (p.words() == record.function >> 8)
                patternBlit(blitTarget(p, 10), p.u32(0));
            else
                dibBlit(p.u32(0), p.s16(9), p.s16(8), p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3), p.s16(2),
                        p.tail(10), false);
            break;
        case StretchDib:
            // Word 2 is the colour usage, where 1 marks palette indices, and the DIB follows at
            // word 11.
            dibBlit(p.u32(0), p.s16(10), p.s16(9), p.s16(8), p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3),
                    p.tail(11), p.u16(2) == 1);
            break;
        case SetDibToDev:
            // Always copied with SrcCopy; words 3 and 4 give the source position and the
            // destination size words serve again as the source size.
            dibBlit(SrcCopy, p.s16(8), p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3), p.s16(6), p.s16(5), p.tail(9),
                    p.u16(0) == 1);
            break;
        default:
            // Escapes, palette animation, region frames, flood fills and records this player
            // does not know are skipped.
            break;
        }
    }

    const QByteArray& data_;
    const Layout& layout_;
    QImage& canvas_;
    QPainter painter_;
    ObjectTable objects_;
    DeviceContext dc_;
    QList<DeviceContext> saved_;
    qint64 work_;
};

}  // namespace

QImage Play(const QByteArray& data, const PlayLimits& limits) {
    // The layout check runs before any canvas is made, so a file that is not a metafile allocates
    // nothing.
    const Layout layout = ReadLayout(data, limits.maxSide);
    QImage canvas(layout.size, QImage::Format_RGB32);
    if (canvas.isNull())
        errors::Raise(errors::OutOfMemory);
    canvas.fill(Qt::white);
    // Worked in 64 bits, since a 4096 by 4096 picture already has 16777216 pixels.
    const qint64 area = qint64(layout.size.width()) * layout.size.height();
    // The budget grows with the canvas area but never falls below minWorkPixels, so a tiny picture
    // still gets room to draw.
    const qint64 work = std::max(limits.minWorkPixels, qint64(limits.workPerPixel * double(area)));
    Player(data, layout, canvas, work).run();
    return canvas;
}

}  // namespace wmf
