/*
 * Builds a box's placed border from its computed style and decides how it must be drawn. BorderOf
 * resolves every colour against the text colour, turns off sides with no width or a fully
 * transparent colour, and scales the corner radii to fit the box. NeedsBorderItem then tells
 * whether plain rectangles can draw the result, and BorderStyleName gives the CSS keyword for the
 * dump.
 */
#include "layout/box_border.hpp"

#include <algorithm>

namespace quirelle {

PlacedBorder BorderOf(const ComputedStyle& style, double x, double y, double width, double height) {
    PlacedBorder border;
    border.x = x;
    border.y = y;
    border.width = width;
    border.height = height;
    border.background = style.backgroundColor.Resolve(style.color);
    // The three arrays run top, right, bottom, left, the order in which the border's widths,
    // colours and styles are indexed.
    const BoxSide sides[4] = {BoxSide::Top, BoxSide::Right, BoxSide::Bottom, BoxSide::Left};
    const CssColor* colors[4] = {&style.borderTopColor, &style.borderRightColor,
                                 &style.borderBottomColor, &style.borderLeftColor};
    const CssBorderStyle styles[4] = {style.borderTopStyle, style.borderRightStyle,
                                      style.borderBottomStyle, style.borderLeftStyle};
    for (int side = 0; side < 4; ++side) {
        border.widths[side] = UsedBorderWidth(style, sides[side]);
        border.colors[side] = colors[side]->Resolve(style.color);
        border.styles[side] = border.widths[side] > 0 ? styles[side] : CssBorderStyle::None;
        // A transparent side also loses its width and style, so it counts neither as bordered nor
        // as needing a border item.
        if (border.colors[side].alpha == 0) {
            border.widths[side] = 0;
            border.styles[side] = CssBorderStyle::None;
        }
    }
    // Corners run top-left, top-right, bottom-right, bottom-left, so side i spans corners i and
    // i+1 (mod 4).
    border.radii = {style.borderTopLeftRadius, style.borderTopRightRadius,
                    style.borderBottomRightRadius, style.borderBottomLeftRadius};
    // Each side holds the two corners at its ends; where they would overlap, all four shrink
    // by the same factor, so that a pill keeps its shape.
    double scale = 1;
    const auto fit = [&scale](double length, double a, double b) {
        // Example: width 100 with radii 80 and 60 gives scale 100/140 ≈ 0.714, i.e. 57.1 and 42.9.
        // The a+b>0 test avoids dividing by zero, and a negative length gives scale 0.
        if (a + b > length && a + b > 0) {
            scale = std::min(scale, std::max(0.0, length) / (a + b));
        }
    };
    fit(width, border.radii[0], border.radii[1]);
    fit(height, border.radii[1], border.radii[2]);
    fit(width, border.radii[2], border.radii[3]);
    fit(height, border.radii[3], border.radii[0]);
    for (double& radius : border.radii) {
        radius = std::max(0.0, radius * scale);
    }
    return border;
}

bool NeedsBorderItem(const PlacedBorder& border) {
    // One loop checks all four corners' radii and all four sides' styles.
    for (int side = 0; side < 4; ++side) {
        if (border.radii[side] > 0) {
            return true;
        }
        const CssBorderStyle style = border.styles[side];
        if (style == CssBorderStyle::Dotted || style == CssBorderStyle::Dashed ||
            style == CssBorderStyle::Double) {
            return true;
        }
    }
    return false;
}

const char* BorderStyleName(CssBorderStyle style) {
    switch (style) {
        case CssBorderStyle::None:
            return "none";
        case CssBorderStyle::Hidden:
            return "hidden";
        case CssBorderStyle::Dotted:
            return "dotted";
        case CssBorderStyle::Dashed:
            return "dashed";
        case CssBorderStyle::Solid:
            return "solid";
        case CssBorderStyle::Double:
            return "double";
        case CssBorderStyle::Groove:
            return "groove";
        case CssBorderStyle::Ridge:
            return "ridge";
        case CssBorderStyle::Inset:
            return "inset";
        case CssBorderStyle::Outset:
            return "outset";
    }
    // Reached only for a value outside the listed enumerators.
    return "none";
}

}  // namespace quirelle
