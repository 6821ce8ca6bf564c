/*
 * Caches cairo scaled fonts by face, family, slant, weight, size, surface kind and font-options
 * hash, and answers glyph questions about each one. Find first checks the entry it last returned,
 * then scans the list, and otherwise selects the font on the context once to learn it. FallbackFor
 * asks the fallback finder for a face that has a character the primary lacks, and caches a
 * FontMetrics for that face at the primary's matrix. BeginPass records the surface kind and
 * options hash that key both lists. It is also where a list past its bound is dropped, bumping the
 * generation so that anything referring to those fonts forgets them. FontMetrics owns one scaled
 * font and builds its HarfBuzz font and glyph answers only when first asked.
 */
#include "layout/font_cache.hpp"

#include <cairo-ft.h>
#include <hb-ft.h>

#include <cmath>
#include <functional>

#include "layout/character_class.hpp"
#include "layout/utf8.hpp"

namespace quirelle {

namespace {

// Beyond this many faces and sizes the cache starts afresh; a book rarely uses more than a dozen.
constexpr std::size_t kMaximumFonts = 256;

}  // namespace

FontMetrics::FontMetrics(ScaledFont font, FontRequest request)
    : font_(std::move(font)), request_(std::move(request)) {
    cairo_scaled_font_extents(font_.get(), &extents_);
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(font_.get(), &matrix);
    // The size is the yy entry of the font matrix, so a font that Find made at size 16 reports 16;
    // ShapingFont scales by it and FallbackMetrics keys on it.
    size_ = matrix.yy;
}

hb_font_t* FontMetrics::ShapingFont() {
    // The attempt is made only once: a face that cannot be read leaves shapingFont_ null, and
    // later calls return null without asking cairo again.
    if (shapingFontTried_) {
        return shapingFont_.get();
    }
    shapingFontTried_ = true;
    // Only a FreeType-backed font can be locked for its FT_Face; fonts from other backends get no
    // shaping font.
    if (cairo_scaled_font_get_type(font_.get()) != CAIRO_FONT_TYPE_FT) {
        return nullptr;
    }
    FT_Face face = cairo_ft_scaled_font_lock_face(font_.get());
    if (face == nullptr) {
        return nullptr;
    }
    // HarfBuzz reads the tables of the face cairo opened, keeping its own reference to it.
    hb_face_t* shapingFace = hb_ft_face_create_referenced(face);
    // The face stays locked only while HarfBuzz takes its own reference; after this point the
    // HarfBuzz face keeps it alive.
    cairo_ft_scaled_font_unlock_face(font_.get());
    shapingFont_.reset(hb_font_create(shapingFace));
    // hb_font_create holds its own reference to the face, so dropping this one leaves the font
    // owning it.
    hb_face_destroy(shapingFace);
    // HarfBuzz works in 1/64 units here: a 16 px font gets a scale of 1024, so advances and
    // offsets come out in 1/64 pixel as ShapedText expects.
    const int scale = static_cast<int>(std::lround(size_ * 64.0));
    hb_font_set_scale(shapingFont_.get(), scale, scale);
    return shapingFont_.get();
}

FontMetrics::Glyph FontMetrics::Lookup(char32_t character) const {
    std::string text;
    AppendUtf8(text, character);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    Glyph result;
    // Metrics are filled only when the character maps to exactly one glyph; a failure or a
    // multi-glyph result leaves index 0 and a zero advance.
    if (cairo_scaled_font_text_to_glyphs(font_.get(), 0, 0, text.data(),
                                         static_cast<int>(text.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(font_.get(), glyphs, 1, &extents);
        result.index = glyphs[0].index;
        result.advance = extents.x_advance;
        result.inkLeft = extents.x_bearing;
        result.inkWidth = extents.width;
        result.hasInk = extents.width > 0 && extents.height > 0;
        // For example, an advance of 7.5 gives 1920 steps, a whole number, so it is on the grid;
        // 7.501 gives 1920.256, so it is not.
        const double steps = extents.x_advance * 256.0;
        result.advanceOnGrid = steps == static_cast<double>(static_cast<long long>(steps)) &&
                               std::abs(extents.x_advance) < 65536.0;
        // Index 0 is the font's missing-glyph slot, so a character the font lacks, or a failed
        // lookup, is never plain.
        result.plain = result.index != 0 && IsPlainCharacter(character);
    }
    // This is set even when the lookup failed, so an ignorable character takes no room whatever
    // the font holds.
    result.ignorable = IsDefaultIgnorable(character);
    cairo_glyph_free(glyphs);
    return result;
}

void FontCache::BeginPass(cairo_t* cr) {
    // The same face and size measures differently on another kind of surface (metrics are
    // hinted on images, not in PDF) or under other font options.
    passCr_ = cr;
    passSurface_ = cairo_surface_get_type(cairo_get_target(cr));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    passOptions_ = cairo_font_options_hash(options);
    cairo_font_options_destroy(options);
    // A scaled font draws at the size it was made for under the transformation it was made
    // under: a page printed at another scale (PDF paper sizes) needs fonts of its own.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // Under the identity transform the hash is the options' alone, so unscaled contexts with the
    // same options share fonts.
    if (ctm.xx != 1.0 || ctm.yy != 1.0 || ctm.xy != 0.0 || ctm.yx != 0.0) {
        passOptions_ ^= std::hash<double>{}(ctm.xx) * 31 + std::hash<double>{}(ctm.yy) * 7 +
                        std::hash<double>{}(ctm.xy) * 3 + std::hash<double>{}(ctm.yx);
    }
    // Between passes nobody holds a font, so that is when a full list is let go: a pass that
    // meets more fonts than the bound keeps them all until it ends.
    if (entries_.size() >= kMaximumFonts) {
        ++generation_;
        words_.Clear();
        entries_.clear();
        fallbackEntries_.clear();
        lastHit_ = 0;
    } else if (fallbackEntries_.size() >= kMaximumFonts) {
        ++generation_;
        words_.Clear();
        fallbackEntries_.clear();
        // The primaries survive, but their fallback maps point at the metrics just destroyed, so
        // each map is emptied and filled again on demand.
        for (Entry& entry : entries_) {
            entry.metrics->fallbacks().clear();
        }
    }
}

FontMetrics* FontCache::FallbackMetrics(cairo_t* cr, cairo_font_face_t* face,
                                        const FontMetrics& primary) {
    const double size = primary.size();
    for (FallbackEntry& entry : fallbackEntries_) {
        if (entry.face == face && entry.size == size && entry.surface == passSurface_ &&
            entry.options == passOptions_) {
            return entry.metrics.get();
        }
    }
    // The options cairo would use on `cr`: the surface's, overridden by the context's.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    cairo_font_options_t* contextOptions = cairo_font_options_create();
    cairo_get_font_options(cr, contextOptions);
    cairo_font_options_merge(options, contextOptions);
    cairo_font_options_destroy(contextOptions);
    cairo_matrix_t fontMatrix;
    cairo_scaled_font_get_font_matrix(primary.scaledFont(), &fontMatrix);
    cairo_matrix_t userToDevice;
    cairo_scaled_font_get_ctm(primary.scaledFont(), &userToDevice);
    // The fallback is built from the primary's font matrix and CTM, so its glyphs come out at the
    // same size and transform as the primary's.
    ScaledFont font(cairo_scaled_font_create(face, &fontMatrix, &userToDevice, options));
    cairo_font_options_destroy(options);
    // On failure nothing is stored, and FallbackFor records null for the character, so the primary
    // draws it.
    if (cairo_scaled_font_status(font.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    fallbackEntries_.push_back({face, size, passSurface_, passOptions_,
                                std::make_unique<FontMetrics>(std::move(font), primary.request())});
    return fallbackEntries_.back().metrics.get();
}

FontMetrics& FontCache::FallbackFor(cairo_t* cr, FontMetrics& primary, char32_t character,
                                    std::string_view language) {
    auto known = primary.fallbacks().find(character);
    if (known == primary.fallbacks().end()) {
        const FontRequest& request = primary.request();
        cairo_font_face_t* face =
            fallback_.FaceFor(request.family, request.slant, request.weight, language, character);
        FontMetrics* found = face != nullptr ? FallbackMetrics(cr, face, primary) : nullptr;
        // A null result is stored too, so each primary looks up a character that no font has only
        // once, not on every occurrence.
        known = primary.fallbacks().emplace(character, found).first;
    }
    return known->second != nullptr ? *known->second : primary;
}

FontMetrics& FontCache::Find(cairo_t* cr, cairo_font_face_t* face, const std::string& family,
                             FontSlant slant, FontWeight weight, double size) {
    // A new context starts a pass on its own, so the surface and options keys below are those of
    // `cr`.
    if (cr != passCr_) {
        BeginPass(cr);
    }
    const cairo_surface_type_t surface = passSurface_;
    const unsigned long options = passOptions_;
    auto matches = [&](const Entry& entry) {
        return entry.face == face && entry.size == size && entry.slant == slant &&
               entry.weight == weight && entry.surface == surface && entry.options == options &&
               entry.family == family;
    };
    Entry* hit = nullptr;
    // A run of text asks for the same font again and again; checking the last hit first skips the
    // scan in that case.
    if (lastHit_ < entries_.size() && matches(entries_[lastHit_])) {
        hit = &entries_[lastHit_];
    } else {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (matches(entries_[i])) {
                hit = &entries_[i];
                lastHit_ = i;
                break;
            }
        }
    }
    if (hit != nullptr) {
        return *hit->metrics;
    }

    if (face != nullptr) {
        cairo_set_font_face(cr, face);
    } else {
        cairo_select_font_face(
            cr, family.c_str(),
            slant == FontSlant::Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            weight == FontWeight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_set_font_matrix(cr, &matrix);
    // cairo_get_scaled_font returns a font that the context owns, so a reference is taken for the
    // entry to own.
    ScaledFont font(cairo_scaled_font_reference(cairo_get_scaled_font(cr)));
    entries_.push_back(
        {face, family, slant, weight, size, surface, options,
         std::make_unique<FontMetrics>(std::move(font), FontRequest{family, slant, weight})});
    lastHit_ = entries_.size() - 1;
    return *entries_.back().metrics;
}

}  // namespace quirelle
