#include "picture/wmf/wmf_state.h"

#include <cmath>

namespace wmf {
namespace {

// Table slots beyond this are refused; a metafile can only name 65535 objects anyway.
constexpr int kMaxObjects = 65535;

// Keeps mapped coordinates within what the rasteriser handles without overflow.
constexpr double kCoordinateLimit = double(1 << 22);

double Limited(double value) {
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

}  // namespace

ObjectTable::ObjectTable(int declared) { slots_.resize(std::clamp(declared, 0, kMaxObjects)); }

void ObjectTable::add(Object object) {
    for (auto& slot : slots_) {
        if (!slot) {
            slot = std::move(object);
            return;
        }
    }
    // More objects than the header declared: grow rather than lose the object.
    if (slots_.size() < kMaxObjects)
        slots_.append(std::move(object));
}

const Object* ObjectTable::at(int index) const {
    if (index < 0 || index >= slots_.size() || !slots_.at(index))
        return nullptr;
    return &*slots_.at(index);
}

void ObjectTable::remove(int index) {
    if (index >= 0 && index < slots_.size())
        slots_[index].reset();
}

Mapping::Mapping(const DeviceContext& dc, QSizeF pictureSize) {
    const double wx = dc.windowExtent.width() ? dc.windowExtent.width() : 1;
    const double wy = dc.windowExtent.height() ? dc.windowExtent.height() : 1;
    const double vx = dc.viewportExtent.width() ? dc.viewportExtent.width() : 1;
    const double vy = dc.viewportExtent.height() ? dc.viewportExtent.height() : 1;
    sx_ = pictureSize.width() / wx;
    sy_ = pictureSize.height() / wy;
    if (dc.mapMode == int(MapMode::Isotropic)) {
        const double scale = std::min(std::abs(sx_), std::abs(sy_));
        sx_ = std::copysign(scale, sx_);
        sy_ = std::copysign(scale, sy_);
    }
    // The viewport origin is in the viewport's own units, which span the picture.
    dx_ = dc.viewportOrigin.x() * pictureSize.width() / vx - dc.windowOrigin.x() * sx_;
    dy_ = dc.viewportOrigin.y() * pictureSize.height() / vy - dc.windowOrigin.y() * sy_;
}

QPointF Mapping::map(double x, double y) const { return QPointF(Limited(x * sx_ + dx_), Limited(y * sy_ + dy_)); }

double Mapping::lengthX(double logical) const { return Limited(std::abs(logical * sx_)); }

double Mapping::lengthY(double logical) const { return Limited(std::abs(logical * sy_)); }

}  // namespace wmf
