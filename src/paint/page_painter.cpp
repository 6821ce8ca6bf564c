#include "paint/page_painter.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "paint/border_painter.hpp"
#include "paint/copied_text.hpp"

namespace quirelle {

void SetSourceColor(cairo_t* cr, const RgbaColor& color) {
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
}

namespace {

// The thickest underline or border, in pixels, that a theme colours as it colours text.
constexpr double kThickestLine = 6.0;

// A page uses a handful of colours over and over: each is mapped once per paint.
class MappedColors {
  public:
    explicit MappedColors(const ColorTheme& theme) : theme_(theme) {}

    RgbaColor Text(RgbaColor color) { return Mapped(text_, color, &ColorTheme::Text); }
    RgbaColor Ground(RgbaColor color) { return Mapped(ground_, color, &ColorTheme::Ground); }

  private:
    struct Entry {
        RgbaColor from;
        RgbaColor to;
    };
    static constexpr std::size_t kKept = 8;

    RgbaColor Mapped(std::vector<Entry>& kept, RgbaColor color,
                     RgbaColor (ColorTheme::*map)(RgbaColor) const) {
        if (!theme_.MapsColors()) {
            return color;
        }
        for (const Entry& entry : kept) {
            if (entry.from == color) {
                return entry.to;
            }
        }
        const RgbaColor to = (theme_.*map)(color);
        if (kept.size() == kKept) {
            kept.erase(kept.begin());
        }
        kept.push_back({color, to});
        return to;
    }

    const ColorTheme& theme_;
    std::vector<Entry> text_;
    std::vector<Entry> ground_;
};

// The tiles of a background picture that meet both its box and the rows being painted; a
// picture that is not to repeat along an axis is drawn once there.
void PaintBackground(cairo_t* cr, const PlacedBackground& background, PictureStore& pictures,
                     double top, double bottom) {
    if (background.tileWidth <= 0 || background.tileHeight <= 0 || background.width <= 0 ||
        background.height <= 0) {
        return;
    }
    const bool acrossRepeats = background.repeat == CssBackgroundRepeat::Repeat ||
                               background.repeat == CssBackgroundRepeat::RepeatX;
    const bool downRepeats = background.repeat == CssBackgroundRepeat::Repeat ||
                             background.repeat == CssBackgroundRepeat::RepeatY;
    const double areaTop = std::max(background.y, top);
    const double areaBottom = std::min(background.y + background.height, bottom);
    if (areaBottom <= areaTop) {
        return;
    }
    // The first and last tile along an axis: from the origin, stepped back to the area's start.
    const auto span = [](bool repeats, double origin, double tile, double from, double to) {
        if (!repeats) {
            return std::pair<double, double>{origin, origin};
        }
        const double first = origin + std::floor((from - origin) / tile) * tile;
        return std::pair<double, double>{first, to};
    };
    const auto [firstX, lastX] = span(acrossRepeats, background.originX, background.tileWidth,
                                      background.x, background.x + background.width);
    const auto [firstY, lastY] =
        span(downRepeats, background.originY, background.tileHeight, areaTop, areaBottom);
    // Against a box of millions of tiles (a tiny picture over a tall box), the rows painted
    // bound the work; a picture beyond this many tiles is left undrawn.
    constexpr double kMostTiles = 20000;
    const double across = std::floor((lastX - firstX) / background.tileWidth) + 1;
    const double down = std::floor((lastY - firstY) / background.tileHeight) + 1;
    if (!(across * down <= kMostTiles)) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, background.x, areaTop, background.width, areaBottom - areaTop);
    cairo_clip(cr);
    const PictureSource source{background.source, {}};
    for (double y = firstY; y <= lastY; y += background.tileHeight) {
        for (double x = firstX; x <= lastX; x += background.tileWidth) {
            pictures.Draw(cr, source, x, y, background.tileWidth, background.tileHeight);
        }
    }
    cairo_restore(cr);
}

}  // namespace

void PaintPage(cairo_t* cr, const PageLayout& page, PictureStore* pictures, double top,
               double bottom, const ColorTheme& theme) {
    MappedColors colors(theme);
    const auto [first, last] = page.ItemsIn(top, bottom);
    // Only a document keeps the text behind its glyphs; a picture of the page has no use for it.
    const cairo_surface_type_t surface = cairo_surface_get_type(cairo_get_target(cr));
    const bool withText = surface == CAIRO_SURFACE_TYPE_PDF || surface == CAIRO_SURFACE_TYPE_SVG ||
                          surface == CAIRO_SURFACE_TYPE_PS;
    for (std::size_t i = first; i < last; ++i) {
        const DisplayItem& item = page.items[i];
        if (item.bottom <= top || item.top >= bottom) {
            continue;
        }
        // A cut item is drawn within its rectangle only; the state goes back after it.
        const bool clipped = item.clip < page.clips.size();
        if (clipped) {
            const ClipRect& clip = page.clips[item.clip];
            cairo_save(cr);
            cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
            cairo_clip(cr);
        }
        switch (item.kind) {
            case DisplayItem::Kind::Rect: {
                const PlacedRect& rect = page.rects[item.index];
                // The display list does not say what a rectangle is: a thin one is a line (an
                // underline, a border) and is read as text is; anything wider is a background.
                const bool line = std::min(rect.width, rect.height) <= kThickestLine;
                SetSourceColor(cr, line ? colors.Text(rect.color) : colors.Ground(rect.color));
                cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
                cairo_fill(cr);
                break;
            }
            case DisplayItem::Kind::Border: {
                const PlacedBorder& border = page.borders[item.index];
                std::array<RgbaColor, 4> sides;
                for (std::size_t side = 0; side < 4; ++side) {
                    // As with rectangles: a thin border is read as text is.
                    sides[side] = border.widths[side] <= kThickestLine
                                      ? colors.Text(border.colors[side])
                                      : colors.Ground(border.colors[side]);
                }
                PaintBorder(cr, border, colors.Ground(border.background), sides);
                break;
            }
            case DisplayItem::Kind::Glyphs: {
                const PlacedGlyphRun& run = page.runs[item.index];
                if (run.font >= page.fonts.size() || run.glyphCount == 0) {
                    break;
                }
                cairo_set_scaled_font(cr, page.fonts[run.font].get());
                SetSourceColor(cr, colors.Text(run.color));
                const std::string_view text(page.runText.data() + run.textOffset,
                                            withText ? run.textLength : 0);
                if (withText && run.clusterCount > 0 && NeedsCopiedText(text)) {
                    const CopiedText copied =
                        CopiedTextOf(text, page.clusters.data() + run.firstCluster,
                                     static_cast<int>(run.clusterCount));
                    cairo_show_text_glyphs(
                        cr, copied.text.data(), static_cast<int>(copied.text.size()),
                        page.glyphs.data() + run.firstGlyph, static_cast<int>(run.glyphCount),
                        copied.clusters.data(), static_cast<int>(copied.clusters.size()),
                        static_cast<cairo_text_cluster_flags_t>(0));
                } else if (withText && run.clusterCount > 0) {
                    cairo_show_text_glyphs(
                        cr, page.runText.data() + run.textOffset, static_cast<int>(run.textLength),
                        page.glyphs.data() + run.firstGlyph, static_cast<int>(run.glyphCount),
                        page.clusters.data() + run.firstCluster, static_cast<int>(run.clusterCount),
                        static_cast<cairo_text_cluster_flags_t>(0));
                } else {
                    cairo_show_glyphs(cr, page.glyphs.data() + run.firstGlyph,
                                      static_cast<int>(run.glyphCount));
                }
                break;
            }
            case DisplayItem::Kind::Picture: {
                const PlacedPicture& picture = page.pictures[item.index];
                // A sound's bar is the view's to draw: its buttons are links of the view.
                if (pictures == nullptr || picture.width <= 0 || picture.height <= 0 ||
                    picture.kind == PlacedPicture::Kind::Audio ||
                    picture.kind == PlacedPicture::Kind::Other) {
                    break;
                }
                const PictureSource source = picture.svgText.empty()
                                                 ? PictureSource{picture.source, {}}
                                                 : PictureSource{"SVG", picture.svgText};
                if (theme.Theme() == PageTheme::Night) {
                    // Line art on a clear ground is drawn for a light page: on the dark one it
                    // would vanish. Under a picture the page stays as by Day, so the picture
                    // looks as it does there, pixel for pixel.
                    SetSourceColor(cr, ColorTheme().Page());
                    cairo_rectangle(cr, picture.x, picture.y, picture.width, picture.height);
                    cairo_fill(cr);
                }
                pictures->Draw(cr, source, picture.x, picture.y, picture.width, picture.height);
                break;
            }
            case DisplayItem::Kind::Background:
                if (pictures != nullptr) {
                    PaintBackground(cr, page.backgrounds[item.index], *pictures, top, bottom);
                }
                break;
        }
        if (clipped) {
            cairo_restore(cr);
        }
    }
}

}  // namespace quirelle
