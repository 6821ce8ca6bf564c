/*
 * Test helpers that lay out an XHTML body into one page and find placed words and the line that
 * holds them.
 */
#include "support/laid_page.hpp"

#include "platform/cairo_handles.hpp"

namespace quirelle::testing {

const PlacedWord* LaidPage::Word(std::string_view text) const {
    for (const PlacedWord& word : page().words) {
        if (page().WordText(word) == text) {
            return &word;
        }
    }
    return nullptr;
}

const LineBox& LaidPage::LineOf(const PlacedWord* word) const {
    // The word's index is its offset in page().words, so the pointer must point into this page's
    // words, for example one returned by Word.
    const auto index = static_cast<std::uint32_t>(word - page().words.data());
    for (const LineBox& line : page().lines) {
        // A line covers the word indexes from firstWord up to firstWord + wordCount, end excluded.
        // A word in no line gets a default LineBox.
        if (index >= line.firstWord && index < line.firstWord + line.wordCount) {
            return line;
        }
    }
    static const LineBox kNone;
    return kNone;
}

LaidPage LayOutBody(const std::string& body, const std::string& head, double width,
                    bool bookStyles) {
    // The font cache and settings are static, so every layout in a test run shares them. The 1×1
    // surface and its context exist only to give BuildDocumentLayout a cairo context.
    static FontCache fonts;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    static const Settings settings;
    StyleInputs inputs;
    inputs.settings = &settings;
    inputs.bookStyles = bookStyles;
    const std::string text = "<html xmlns='http://www.w3.org/1999/xhtml'><head>" + head +
                             "</head><body>" + body + "</body></html>";
    return {
        BuildDocumentLayout(text, "text/chapter.xhtml", inputs, fonts, cr.get(), width, 800, {})};
}

}  // namespace quirelle::testing
