#include "layout/float_area.hpp"

#include <algorithm>
#include <cmath>

namespace quirelle {

namespace {

bool Overlaps(const FloatRect& f, double y, double height) {
    // A float of no height still stands in the row it is in; a line of no height is in its row.
    const double bottom = y + std::max(height, 0.0);
    return f.y < std::max(bottom, y + 1e-9) && f.Bottom() > y && f.width > 0;
}

}  // namespace

FreeBand FloatArea::FreeAt(double y, double height, double left, double width) const {
    double from = left;
    double to = left + std::max(width, 0.0);
    bool narrowed = false;
    for (const FloatRect& f : floats_) {
        if (!Overlaps(f, y, height)) {
            continue;
        }
        if (f.side == FloatSide::Left && f.Right() > from) {
            from = std::min(f.Right(), to);
            narrowed = true;
        } else if (f.side == FloatSide::Right && f.x < to) {
            to = std::max(f.x, from);
            narrowed = true;
        }
    }
    return {from, std::max(0.0, to - from), narrowed};
}

FloatRect FloatArea::Place(FloatSide side, double width, double height, double y, double left,
                           double containingWidth) {
    width = std::clamp(std::isfinite(width) ? width : 0.0, 0.0, std::max(containingWidth, 0.0));
    height = std::max(std::isfinite(height) ? height : 0.0, 0.0);
    y = std::max(y, lowestTop_);
    // Each step down passes the bottom of a float in the way, so the search ends after at most
    // as many steps as there are floats.
    for (std::size_t step = 0; step <= floats_.size(); ++step) {
        const FreeBand band = FreeAt(y, height, left, containingWidth);
        if (band.width + 0.01 >= width || !band.narrowed) {
            break;
        }
        const double next = NextBottom(y, height);
        if (next <= y) {
            break;
        }
        y = next;
    }
    const FreeBand band = FreeAt(y, height, left, containingWidth);
    FloatRect rect;
    rect.side = side;
    rect.width = width;
    rect.height = height;
    rect.y = y;
    rect.x = side == FloatSide::Left ? band.left : band.left + band.width - width;
    // Where even the lowest place leaves too little room (no float can be passed), the float
    // keeps to the containing block's edge rather than leave it.
    rect.x = std::clamp(rect.x, left, left + std::max(containingWidth, 0.0) - width);
    floats_.push_back(rect);
    lowestTop_ = std::max(lowestTop_, y);
    return rect;
}

double FloatArea::ClearBelow(bool left, bool right, double y) const {
    for (const FloatRect& f : floats_) {
        if ((f.side == FloatSide::Left && left) || (f.side == FloatSide::Right && right)) {
            y = std::max(y, f.Bottom());
        }
    }
    return y;
}

double FloatArea::NextBottom(double y, double height) const {
    double next = -1;
    for (const FloatRect& f : floats_) {
        if (Overlaps(f, y, height) && (next < 0 || f.Bottom() < next)) {
            next = f.Bottom();
        }
    }
    return next < 0 ? y : next;
}

double FloatArea::BottomBelow(double y) const {
    for (const FloatRect& f : floats_) {
        y = std::max(y, f.Bottom());
    }
    return y;
}

}  // namespace quirelle
