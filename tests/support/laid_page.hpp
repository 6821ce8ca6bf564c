#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "layout/document_layout.hpp"

namespace quirelle::testing {

// A small document laid out as the engine lays out a chapter (600 px wide, the default
// settings, the body's lines starting at the settings' 20 px margin), for the layout tests to
// read words, lines and boxes rather than pixels.
struct LaidPage {
    std::unique_ptr<DocumentLayout> layout;

    const PageLayout& page() const { return layout->page; }
    // The first word with this text, or null.
    const PlacedWord* Word(std::string_view text) const;
    // The line holding `word`; an empty line for a word of no line.
    const LineBox& LineOf(const PlacedWord* word) const;
    const WordStyle& StyleOf(const PlacedWord* word) const {
        return page().wordStyles[word->style];
    }
};

inline constexpr double kLaidWidth = 600;
inline constexpr double kLaidMargin = 20;

// Lays out `body` (the content of an XHTML body) with `head` in its head.
LaidPage LayOutBody(const std::string& body, const std::string& head = "",
                    double width = kLaidWidth, bool bookStyles = true);

}  // namespace quirelle::testing
