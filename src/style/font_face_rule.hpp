#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "style/css_declaration.hpp"
#include "style/css_sheet.hpp"

namespace quirelle {

// An @font-face rule as the reader can use it: a family name the book makes up, the members of
// the book that may hold the font (in the order to try them), and the weights and slant it is
// for.
struct FontFaceRule {
    std::string family;
    // Member paths in the archive, resolved against the sheet. Remote addresses, local() fonts
    // and formats no FreeType reads (embedded-opentype, svg) are left out.
    std::vector<std::string> sources;
    int weightMin = 400;
    int weightMax = 400;
    bool italic = false;  // italic or oblique
};

// Reads one rule's descriptors; `sheetPath` is the member the sheet came from (a style
// element's: its document). Nothing when the rule names no family or no font the book holds.
std::optional<FontFaceRule> ReadFontFaceRule(const std::vector<CssDeclaration>& descriptors,
                                             std::string_view sheetPath);

// The usable @font-face rules of a document's sheets, in cascade order.
std::vector<FontFaceRule> FontFaceRules(const std::vector<std::shared_ptr<const CssSheet>>& sheets);

}  // namespace quirelle
