/*
 * Turns the descriptors of @font-face blocks into rules the reader can load. ReadFamily takes the
 * family name, ReadSource cuts each comma-separated src entry down to one URL in a format FreeType
 * may read, and ResolveMemberPath turns that URL into a member path of the book. ReadWeightRange
 * and a short loop over font-style fill in the weights and slant. FontFaceRules runs
 * ReadFontFaceRule over every block of every sheet in order, resolving URLs against each sheet's
 * basePath, and keeps only rules that end with a family and at least one source.
 */
#include "style/font_face_rule.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "style/css_tokenizer.hpp"
#include "style/style_resolver.hpp"

namespace quirelle {

namespace {

// Against hostile sheets: a src list longer than this is read only so far.
constexpr std::size_t kMaxSources = 16;

// White space between the parts of a value carries no meaning here, so every reader skips it.
bool Blank(const CssToken& token) {
    return token.type == CssTokenType::Whitespace;
}

// The family: one string, or identifiers joined by single spaces.
std::optional<std::string> ReadFamily(std::string_view value) {
    // Accepted shapes: `Open Sans` gives "Open Sans" and `"Book Face"` gives "Book Face"; `"A" B`,
    // `A "B"` and `A, B` give nothing, since a string may only stand alone and a comma falls to
    // the last branch.
    const CssTokens tokens(value);
    std::string family;
    bool quoted = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CssToken& token = tokens[i];
        if (Blank(token)) {
            continue;
        }
        if (token.type == CssTokenType::String && family.empty() && !quoted) {
            family = token.value;
            quoted = true;
        } else if (token.type == CssTokenType::Ident && !quoted) {
            // Identifiers are joined by one space whatever blank stood between them, so `Open
            // Sans` becomes "Open Sans".
            family += (family.empty() ? "" : " ") + token.value;
        } else {
            return std::nullopt;  // a list, or anything else, names no family
        }
    }
    // An empty quoted string, or a value of only blanks, names nothing.
    if (family.empty()) {
        return std::nullopt;
    }
    return family;
}

// The format is compared ignoring ASCII case, so "WOFF2" counts; embedded-opentype and svg are not
// in the list and are refused.
bool ReadableFormat(std::string_view format) {
    static constexpr std::string_view kReadable[] = {"truetype",
                                                     "opentype",
                                                     "woff",
                                                     "woff2",
                                                     "truetype-variations",
                                                     "opentype-variations",
                                                     "woff-variations",
                                                     "woff2-variations",
                                                     "collection"};
    return std::any_of(std::begin(kReadable), std::end(kReadable), [&](std::string_view known) {
        return CssEqualsIgnoringAsciiCase(format, known);
    });
}

// One entry of the src list, tokens [first, last): its URL when it names a font in a format
// FreeType may read.
std::optional<std::string> ReadSource(const CssTokens& tokens, std::size_t first,
                                      std::size_t last) {
    std::optional<std::string> url;
    // Starts true: an entry with no format() is taken to be readable.
    bool formatsReadable = true;
    // SkipComponent(i) is used as the index just past the component starting at i, so a function
    // and all its arguments are passed in one step.
    for (std::size_t i = first; i < last; i = tokens.SkipComponent(i)) {
        const CssToken& token = tokens[i];
        if (Blank(token)) {
            continue;
        }
        // Only the first URL of an entry is taken; a second one, in either form, falls to the last
        // branch and drops the whole entry.
        if (token.type == CssTokenType::Url && !url) {
            url = token.value;
        } else if (token.type == CssTokenType::Function &&
                   CssEqualsIgnoringAsciiCase(token.value, "url") && !url) {
            // For url("x") the first string among the function's arguments is the URL; `url()`
            // with none drops the entry.
            for (std::size_t k = i + 1; k < std::min(tokens.SkipComponent(i), last); ++k) {
                if (tokens[k].type == CssTokenType::String) {
                    url = tokens[k].value;
                    break;
                }
            }
            if (!url) {
                return std::nullopt;
            }
        } else if (token.type == CssTokenType::Function &&
                   CssEqualsIgnoringAsciiCase(token.value, "format") && url) {
            // Any one format the reader knows will do; a list of only unknown ones is skipped.
            bool any = false;
            // With `format("woff2", "x-unknown")` any becomes true and the entry stays; with only
            // unknown names the entry is dropped at the end. A second format() overwrites the
            // first's verdict.
            for (std::size_t k = i + 1; k < std::min(tokens.SkipComponent(i), last); ++k) {
                if (tokens[k].type == CssTokenType::String ||
                    tokens[k].type == CssTokenType::Ident) {
                    any = any || ReadableFormat(tokens[k].value);
                }
            }
            formatsReadable = any;
        } else if (token.type == CssTokenType::Function &&
                   CssEqualsIgnoringAsciiCase(token.value, "tech") && url) {
            // The loop's step still runs, so the arguments of tech() are skipped with it. A
            // format() or tech() before any URL reaches the last branch instead and drops the
            // entry.
            continue;  // technologies are FreeType's to refuse when it loads the font
        } else {
            // local(), which asks for an installed font under a face's full name, is left to
            // the settings' family that stands in when no book font loads.
            return std::nullopt;
        }
    }
    if (!url || !formatsReadable) {
        return std::nullopt;
    }
    return url;
}

// Keywords map to 400 and 700; otherwise a number from 1 to 1000, rounded, so "350.6" gives 351,
// while "0", "1001", "bolder" and "400px" give nothing.
std::optional<int> ReadWeight(std::string_view word) {
    if (CssEqualsIgnoringAsciiCase(word, "normal")) {
        return 400;
    }
    if (CssEqualsIgnoringAsciiCase(word, "bold")) {
        return 700;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // `!(number >= 1)` also refuses a NaN, which `number < 1` would let through.
    if (error != std::errc() || end != word.data() + word.size() || !(number >= 1) ||
        number > 1000) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(number));
}

// "bold", "300" or a range "300 700" (reversed ends are swapped, as browsers do).
std::optional<std::pair<int, int>> ReadWeightRange(std::string_view value) {
    // At most two white-space-separated words, each of which must read: "300 700" and "700 300"
    // both give (300, 700), "bold" gives (700, 700), and "100 200 300" gives nothing.
    std::vector<int> weights;
    while (!value.empty()) {
        const std::size_t start = value.find_first_not_of(" \t\n\r\f");
        if (start == std::string_view::npos) {
            break;
        }
        value.remove_prefix(start);
        // find_first_of gives npos on the last word; the min turns that into the word's end.
        const std::size_t stop = std::min(value.find_first_of(" \t\n\r\f"), value.size());
        const auto weight = ReadWeight(value.substr(0, stop));
        if (!weight || weights.size() == 2) {
            return std::nullopt;
        }
        weights.push_back(*weight);
        value.remove_prefix(stop);
    }
    if (weights.empty()) {
        return std::nullopt;
    }
    const int low = std::min(weights.front(), weights.back());
    const int high = std::max(weights.front(), weights.back());
    return std::pair{low, high};
}

}  // namespace

std::optional<FontFaceRule> ReadFontFaceRule(const std::vector<CssDeclaration>& descriptors,
                                             std::string_view sheetPath) {
    FontFaceRule rule;
    bool hasFamily = false;
    for (const CssDeclaration& descriptor : descriptors) {
        if (descriptor.property == "font-family") {
            if (auto family = ReadFamily(descriptor.value)) {
                rule.family = std::move(*family);
                hasFamily = true;
            }
        } else if (descriptor.property == "src") {
            // A later src replaces an earlier one completely, even when none of its entries can be
            // used.
            rule.sources.clear();
            const CssTokens tokens(descriptor.value);
            std::size_t first = 0;
            // The loop runs to i == tokens.size() so that the last entry, which has no comma after
            // it, is closed like the others. It stops once kMaxSources paths are kept, counting
            // kept paths rather than entries read. Commas inside a function's arguments are
            // stepped over by SkipComponent.
            for (std::size_t i = 0; i <= tokens.size() && rule.sources.size() < kMaxSources;) {
                if (i == tokens.size() || tokens[i].type == CssTokenType::Comma) {
                    if (auto url = ReadSource(tokens, first, i)) {
                        // An entry whose URL ResolveMemberPath gives no path for is dropped.
                        if (auto path = ResolveMemberPath(sheetPath, *url)) {
                            rule.sources.push_back(std::move(*path));
                        }
                    }
                    // The next entry starts after the comma; at the end, i moves past size() and
                    // the loop ends.
                    first = i + 1;
                    ++i;
                } else {
                    i = tokens.SkipComponent(i);
                }
            }
        } else if (descriptor.property == "font-weight") {
            // An unreadable weight keeps the default 400–400, or the range of an earlier
            // font-weight.
            if (auto range = ReadWeightRange(descriptor.value)) {
                rule.weightMin = range->first;
                rule.weightMax = range->second;
            }
        } else if (descriptor.property == "font-style") {
            const CssTokens tokens(descriptor.value);
            // Only the first identifier decides: "oblique 10deg" sets italic, and an unknown first
            // identifier leaves the slant as it was.
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                if (tokens[i].type == CssTokenType::Ident) {
                    if (CssEqualsIgnoringAsciiCase(tokens[i].value, "normal")) {
                        rule.italic = false;
                    } else if (CssEqualsIgnoringAsciiCase(tokens[i].value, "italic") ||
                               CssEqualsIgnoringAsciiCase(tokens[i].value, "oblique")) {
                        rule.italic = true;
                    }
                    break;
                }
            }
        }
    }
    // A rule with no readable family, or no source left after filtering, is of no use and is
    // dropped.
    if (!hasFamily || rule.sources.empty()) {
        return std::nullopt;
    }
    return rule;
}

std::vector<FontFaceRule> FontFaceRules(
    const std::vector<std::shared_ptr<const CssSheet>>& sheets) {
    std::vector<FontFaceRule> rules;
    // Every pointer in `sheets` is dereferenced, so each must be non-null; rules keep sheet order,
    // then block order within a sheet.
    for (const auto& sheet : sheets) {
        for (const auto& descriptors : sheet->fontFaces) {
            if (auto rule = ReadFontFaceRule(descriptors, sheet->basePath)) {
                rules.push_back(std::move(*rule));
            }
        }
    }
    return rules;
}

}  // namespace quirelle
