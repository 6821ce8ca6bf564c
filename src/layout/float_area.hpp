#pragma once

#include <span>
#include <vector>

namespace quirelle {

enum class FloatSide { Left, Right };

// A float's margin box on the page.
struct FloatRect {
    FloatSide side = FloatSide::Left;
    double x = 0, y = 0, width = 0, height = 0;
    double Bottom() const { return y + height; }
    double Right() const { return x + width; }
};

// The span of a line that no float covers.
struct FreeBand {
    double left = 0;
    double width = 0;
    // Whether a float narrowed it: only then can moving down give a line more room.
    bool narrowed = false;
};

// The floats placed so far in one block formatting context, in page coordinates. Every query
// takes the containing block's left edge and width, since floats of nested blocks share the
// context but not its edges.
class FloatArea {
  public:
    // The room over the rows [y, y + height) between `left` and `left + width` that no float
    // covers; at least nothing wide, never negative.
    FreeBand FreeAt(double y, double height, double left, double width) const;

    // Places a float of `width` x `height` (its margin box) at the left or right edge of the
    // containing block, as high as it goes at or below `y` without overlapping an earlier float
    // or rising above one: lower, where the floats beside it leave too little room. A float
    // wider than the containing block is clamped to it.
    FloatRect Place(FloatSide side, double width, double height, double y, double left,
                    double containingWidth);

    // The first row at or below `y` under every float of the side(s) cleared.
    double ClearBelow(bool left, bool right, double y) const;

    // The nearest bottom past y of the floats over the rows [y, y + height); y itself when no
    // float is there, so that a line or float that fits nowhere beside them knows where to try
    // next.
    double NextBottom(double y, double height = 0) const;

    // The lowest bottom of all the floats; `y` when it is lower or there are none.
    double BottomBelow(double y) const;

    bool empty() const { return floats_.empty(); }
    std::span<const FloatRect> floats() const { return floats_; }

  private:
    std::vector<FloatRect> floats_;
    // A float never starts above an earlier one.
    double lowestTop_ = -1e300;
};

}  // namespace quirelle
