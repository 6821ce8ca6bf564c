#include "paint/border_painter.hpp"

#include <algorithm>
#include <cmath>

#include "paint/page_painter.hpp"

namespace quirelle {

namespace {

struct Edges {
    double x = 0, y = 0, width = 0, height = 0;
    std::array<double, 4> radii{};
};

// The box moved in by a share of each side's width; a corner's radius shrinks by the larger
// of the two widths that meet there.
Edges Inset(const PlacedBorder& border, double share) {
    const auto& w = border.widths;
    Edges edges;
    edges.x = border.x + w[3] * share;
    edges.y = border.y + w[0] * share;
    edges.width = std::max(0.0, border.width - (w[1] + w[3]) * share);
    edges.height = std::max(0.0, border.height - (w[0] + w[2]) * share);
    const double meeting[4] = {std::max(w[0], w[3]), std::max(w[0], w[1]), std::max(w[2], w[1]),
                               std::max(w[2], w[3])};
    for (int corner = 0; corner < 4; ++corner) {
        edges.radii[corner] = std::max(0.0, border.radii[corner] - meeting[corner] * share);
    }
    return edges;
}

void RoundedRectangle(cairo_t* cr, const Edges& e) {
    const auto [topLeft, topRight, bottomRight, bottomLeft] = e.radii;
    const double right = e.x + e.width;
    const double bottom = e.y + e.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - topRight, e.y + topRight, topRight, -M_PI / 2, 0);
    cairo_arc(cr, right - bottomRight, bottom - bottomRight, bottomRight, 0, M_PI / 2);
    cairo_arc(cr, e.x + bottomLeft, bottom - bottomLeft, bottomLeft, M_PI / 2, M_PI);
    cairo_arc(cr, e.x + topLeft, e.y + topLeft, topLeft, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The part of the ring a side owns: from its two outer corners inwards along the mitre lines,
// reaching past a rounded corner's curve but never beyond the box's middle.
void SideWedge(cairo_t* cr, const PlacedBorder& b, int side) {
    const double x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
    const auto& w = b.widths;
    const double reach = 1 + *std::max_element(b.radii.begin(), b.radii.end()) /
                                 std::max(0.5, std::min({w[0] + w[2], w[1] + w[3]}) / 2 + 0.5);
    const auto mitre = [&](double cx, double cy, double dx, double dy) {
        double k = reach;
        if (dx != 0) {
            k = std::min(k, b.width / 2 / std::abs(dx));
        }
        if (dy != 0) {
            k = std::min(k, b.height / 2 / std::abs(dy));
        }
        k = std::max(k, 1.0);
        cairo_line_to(cr, cx + dx * k, cy + dy * k);
    };
    cairo_new_path(cr);
    switch (side) {
        case 0:
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y0);
            mitre(x1, y0, -w[1], w[0]);
            mitre(x0, y0, w[3], w[0]);
            break;
        case 1:
            cairo_move_to(cr, x1, y0);
            cairo_line_to(cr, x1, y1);
            mitre(x1, y1, -w[1], -w[2]);
            mitre(x1, y0, -w[1], w[0]);
            break;
        case 2:
            cairo_move_to(cr, x1, y1);
            cairo_line_to(cr, x0, y1);
            mitre(x0, y1, w[3], -w[2]);
            mitre(x1, y1, -w[1], -w[2]);
            break;
        default:
            cairo_move_to(cr, x0, y1);
            cairo_line_to(cr, x0, y0);
            mitre(x0, y0, w[3], w[0]);
            mitre(x0, y1, w[3], -w[2]);
            break;
    }
    cairo_close_path(cr);
}

void FillRing(cairo_t* cr, const Edges& outer, const Edges& inner) {
    cairo_new_path(cr);
    RoundedRectangle(cr, outer);
    RoundedRectangle(cr, inner);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

}  // namespace

BorderDashes DashesFor(CssBorderStyle style, double width) {
    const double w = std::max(width, 1.0);
    switch (style) {
        case CssBorderStyle::Dotted:
            // Round dots as wide as the line, a dot's width apart.
            return {{0, 2 * w}, true};
        case CssBorderStyle::Dashed:
            // Dashes three widths long, and never shorter than 3 px, so that a hairline
            // dashed border does not read as dotted.
            return {{std::max(3 * w, 3.0), std::max(3 * w, 3.0)}, false};
        default:
            return {};
    }
}

void PaintBorder(cairo_t* cr, const PlacedBorder& border, RgbaColor background,
                 const std::array<RgbaColor, 4>& colors) {
    if (border.width <= 0 || border.height <= 0) {
        return;
    }
    cairo_save(cr);
    const Edges outer = Inset(border, 0);
    const Edges inner = Inset(border, 1);
    if (background.alpha > 0) {
        cairo_new_path(cr);
        RoundedRectangle(cr, outer);
        SetSourceColor(cr, background);
        cairo_fill(cr);
    }
    // Four sides alike are drawn as one ring: cutting it at the corners would leave a seam of
    // anti-aliasing along each diagonal.
    bool alike = true;
    for (int side = 1; side < 4; ++side) {
        alike = alike && border.styles[side] == border.styles[0] && colors[side] == colors[0] &&
                border.widths[side] == border.widths[0];
    }
    for (int side = 0; side < (alike ? 1 : 4); ++side) {
        const CssBorderStyle style = border.styles[side];
        const double width = border.widths[side];
        if (width <= 0 || style == CssBorderStyle::None || style == CssBorderStyle::Hidden ||
            colors[side].alpha == 0) {
            continue;
        }
        cairo_save(cr);
        cairo_new_path(cr);
        RoundedRectangle(cr, outer);
        RoundedRectangle(cr, inner);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        if (!alike) {
            SideWedge(cr, border, side);
            cairo_clip(cr);
        }
        SetSourceColor(cr, colors[side]);
        const BorderDashes dashes = DashesFor(style, width);
        if (style == CssBorderStyle::Double && width >= 3) {
            // Two lines a third of the width each, with a third between them.
            FillRing(cr, outer, Inset(border, 1.0 / 3));
            FillRing(cr, Inset(border, 2.0 / 3), inner);
        } else if (!dashes.dashes.empty()) {
            cairo_new_path(cr);
            RoundedRectangle(cr, Inset(border, 0.5));
            cairo_set_line_width(cr, width);
            cairo_set_line_cap(cr, dashes.round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_dash(cr, dashes.dashes.data(), static_cast<int>(dashes.dashes.size()), 0);
            cairo_stroke(cr);
        } else {
            cairo_paint(cr);
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

}  // namespace quirelle
