#pragma once

#include <cairo.h>

#include <array>
#include <vector>

#include "layout/page_layout.hpp"

namespace quirelle {

// How a border line of one style and width is stroked: cairo's dash lengths (none for a
// continuous line) and whether the dashes end round, which makes zero-length dashes dots.
struct BorderDashes {
    std::vector<double> dashes;
    bool round = false;
    bool operator==(const BorderDashes&) const = default;
};
BorderDashes DashesFor(CssBorderStyle style, double width);

// Paints a box's background and borders, in the colours given (the theme's, already mapped):
// side by side, each clipped to its own part of the ring between the box's outer and inner
// edges, so that corners meet on the diagonal as browsers draw them.
void PaintBorder(cairo_t* cr, const PlacedBorder& border, RgbaColor background,
                 const std::array<RgbaColor, 4>& colors);

}  // namespace quirelle
