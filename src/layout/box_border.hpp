#pragma once

#include "layout/page_layout.hpp"
#include "style/computed_style.hpp"

namespace quirelle {

// A box's background colour, borders and corners as its style gives them, for its border box
// at (x, y, width, height). Sides without a style have no width; corners too large for the box
// are scaled down together, so that two round corners meet and never cross.
PlacedBorder BorderOf(const ComputedStyle& style, double x, double y, double width, double height);

// Whether plain rectangles cannot draw the border: a side dotted, dashed or double, or a
// rounded corner.
bool NeedsBorderItem(const PlacedBorder& border);

// The style's name as CSS writes it, for the dump.
const char* BorderStyleName(CssBorderStyle style);

}  // namespace quirelle
