/*
 * Finds an installed face that has a glyph for a character, given a family, slant, weight and
 * language. RankingFor asks fontconfig once for each distinct request for a sorted list of
 * candidate fonts and keeps that list in rankings_. FaceFor walks the list in order and returns
 * the first font whose character set holds the character. It opens that font's cairo face only on
 * first use and stores it in the ranking's faces slot at the same index.
 */
#include "layout/font_fallback.hpp"

#include <cairo-ft.h>

namespace quirelle {

namespace {

// A book uses few families; a pass that keeps asking for new ones starts the list afresh.
constexpr std::size_t kMaximumRankings = 64;

}  // namespace

FontFallback::Ranking& FontFallback::RankingFor(const std::string& family, FontSlant slant,
                                                FontWeight weight, std::string_view language) {
    // Each request is matched by a linear scan over all four fields, so a request differing only
    // in language gets its own ranking.
    for (const auto& ranking : rankings_) {
        if (ranking->slant == slant && ranking->weight == weight && ranking->family == family &&
            ranking->language == language) {
            return *ranking;
        }
    }
    if (rankings_.size() >= kMaximumRankings) {
        rankings_.clear();
    }
    auto ranking = std::make_unique<Ranking>();
    ranking->family = family;
    ranking->slant = slant;
    ranking->weight = weight;
    ranking->language = language;
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(request, FC_SLANT,
                        slant == FontSlant::Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(request, FC_WEIGHT,
                        weight == FontWeight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // An empty language adds no FC_LANG, so fontconfig ranks the fonts without a language
    // preference.
    if (!language.empty()) {
        FcPatternAddString(request, FC_LANG,
                           reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
    }
    // Config substitution and then the defaults complete the pattern the way fontconfig expects
    // before it is sorted.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    // The completed request is kept because FaceFor merges it with each chosen font through
    // FcFontRenderPrepare.
    ranking->request.reset(request);
    FcResult result = FcResultNoMatch;
    // A null set leaves fonts empty, and FaceFor then returns null for every character; otherwise
    // faces gets one null slot per sorted font.
    ranking->fonts.reset(FcFontSort(nullptr, request, FcTrue, nullptr, &result));
    if (ranking->fonts) {
        ranking->faces.resize(static_cast<std::size_t>(ranking->fonts->nfont));
    }
    rankings_.push_back(std::move(ranking));
    return *rankings_.back();
}

cairo_font_face_t* FontFallback::FaceFor(const std::string& family, FontSlant slant,
                                         FontWeight weight, std::string_view language,
                                         char32_t character) {
    Ranking& ranking = RankingFor(family, slant, weight, language);
    if (!ranking.fonts) {
        return nullptr;
    }
    // The sorted order is the order of preference, so the first font that covers the character
    // wins, and a font with no readable charset is skipped.
    for (int i = 0; i < ranking.fonts->nfont; ++i) {
        FcPattern* font = ranking.fonts->fonts[i];
        FcCharSet* characters = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
            !FcCharSetHasChar(characters, character)) {
            continue;
        }
        CairoFontFace& face = ranking.faces[static_cast<std::size_t>(i)];
        if (!face) {
            FontPattern prepared(FcFontRenderPrepare(nullptr, ranking.request.get(), font));
            if (!prepared) {
                // A failure here returns null at once without trying the later fonts; the slot
                // stays empty, so the next call tries to open it again.
                return nullptr;
            }
            face.reset(cairo_ft_font_face_create_for_pattern(prepared.get()));
            if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) {
                face.reset();
                return nullptr;
            }
        }
        return face.get();
    }
    return nullptr;
}

}  // namespace quirelle
