/*
 * Turns CSS declarations into the members of a ComputedStyle. A property name is found, in any
 * case, in hashed tables of longhands and shorthands. Its apply function parses the value and
 * writes the style only once the whole value has parsed, so a rejected declaration leaves the
 * style as it was. Lengths become px as they are parsed, from the element's font size and the
 * context's root font size and viewport, while percentages, auto and none are kept as such. The
 * keywords inherit, initial and unset go through each longhand's copy function instead, and
 * ApplyDeclarations applies font sizes before everything else.
 */
#include "style/computed_style.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "style/color_value.hpp"

namespace quirelle {

namespace {

// Lengths past any page are clamped, so that a hostile value stays a finite number the layout
// can turn into an int; browsers clamp font sizes in the same way.
constexpr double kMaxLength = 1e7;
// Font sizes stop at this many px: ParseFontSize takes the smaller of a size and this, so a
// 20000px font-size yields 10000.
constexpr double kMaxFontSize = 10000;
// `normal` line height, as most fonts' ascent and descent add up to.
constexpr double kNormalLineHeight = 1.2;
// `smaller` and `larger` step by this ratio.
constexpr double kFontSizeStep = 1.2;

// Lowers ASCII letters only; every other byte, including those of multi-byte UTF-8 text, passes
// unchanged, which suffices for the ASCII keywords and property names matched here.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The white space CSS allows between tokens: space, tab, line feed, carriage return and form feed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Lengths must match, so "Auto" equals "auto" but "autos" does not.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// A text shorter than the prefix never matches.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// An all-blank text comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Where the quoted string starting at `start` ends (one past the closing quote, or the end of
// the text for a string left open, which CSS closes at the end).
std::size_t SkipString(std::string_view text, std::size_t start) {
    // `start` must index a quote character; the same character closes the string.
    const char quote = text[start];
    std::size_t i = start + 1;
    while (i < text.size() && text[i] != quote) {
        // A backslash escapes the character after it, so an escaped quote does not end the string;
        // the step of two may pass the end, which the min below absorbs.
        i += text[i] == '\\' ? 2 : 1;
    }
    // For 'a'b scanned from 0 the loop stops at index 2 and the result is 3.
    return std::min(i + 1, text.size());
}

// The component values of a property value: split at white space and around '/', with strings
// and parenthesised functions kept whole. With a separator, splits at that character instead
// (commas of a family list), keeping everything else.
std::vector<std::string_view> SplitTopLevel(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    std::size_t depth = 0;
    std::size_t i = 0;
    // Each part runs from start to the splitting character, trimmed. With blanks as separator an
    // empty part from a run of blanks is dropped. With another separator it is kept, so
    // ParseFontFamily can reject "a,,b".
    const auto flush = [&](std::size_t end) {
        const std::string_view part = Trim(text.substr(start, end - start));
        if (!part.empty() || separator != ' ') {
            parts.push_back(part);
        }
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quoted string is skipped whole, so no blank or separator inside it splits.
        if (c == '"' || c == '\'') {
            i = SkipString(text, i);
            continue;
        }
        // An escaped character is skipped too, so a backslash-escaped blank stays inside its part.
        if (c == '\\') {
            i = std::min(i + 2, text.size());
            continue;
        }
        // Depth counts open parentheses, so "rgb(0, 0, 0) solid" splits into two parts, not at the
        // blanks inside; an unmatched ')' leaves depth at 0.
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            // With a blank separator, blanks and '/' split; otherwise only the separator does, so
            // a family list keeps its inner blanks.
            const bool splits = separator == ' ' ? IsBlank(c) || c == '/' : c == separator;
            if (splits) {
                flush(i);
                // A '/' is both a split and a part of its own: "16px/1.5 serif" gives "16px", "/",
                // "1.5" and "serif", which ApplyFont and ApplyBackground look for.
                if (c == '/') {
                    parts.push_back(text.substr(i, 1));
                }
                start = i + 1;
            }
        }
        ++i;
    }
    // The last part runs to the end; with a separator other than a blank it is pushed even when
    // empty, so a trailing comma shows as an empty part.
    flush(text.size());
    return parts;
}

// Splits at blanks and '/', the way property values are read.
std::vector<std::string_view> SplitComponents(std::string_view text) {
    return SplitTopLevel(text, ' ');
}

// A number with its unit as written: "%" for a percentage, empty for a plain number.
struct Dimension {
    double number = 0;
    std::string_view unit;
};

// Reads a number and the unit after it from the whole token: an optional sign, digits with an
// optional fraction, and an exponent only when a digit follows the e. Nothing comes back when
// there are no digits, when from_chars fails or gives a non-finite value, or when the unit is
// neither letters nor a lone "%".
std::optional<Dimension> ParseDimension(std::string_view token) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < token.size() && IsDigit(token[i])) {
        ++i;
    }
    // A point must be followed by digits: ".5" reads, "5." does not.
    bool digits = i > digitsStart;
    if (i < token.size() && token[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < token.size() && IsDigit(token[i])) {
            ++i;
        }
        if (i == fraction) {
            return std::nullopt;
        }
        digits = true;
    }
    if (!digits) {
        return std::nullopt;
    }
    // The exponent needs a digit after the e and its sign, so "1em" keeps "em" as its unit while
    // "1e3px" is 1000 with unit "px".
    if (i + 1 < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        std::size_t j = i + 1;
        if (token[j] == '+' || token[j] == '-') {
            ++j;
        }
        if (j < token.size() && IsDigit(token[j])) {
            while (j < token.size() && IsDigit(token[j])) {
                ++j;
            }
            i = j;
        }
    }
    Dimension dimension;
    // from_chars takes a minus sign but not a plus one.
    const std::size_t numberStart = token[0] == '+' ? 1 : 0;
    const auto [end, error] =
        std::from_chars(token.data() + numberStart, token.data() + i, dimension.number);
    // The parse must end exactly at i, and from_chars reports a value out of double's range as an
    // error, so "1e999" yields nothing.
    if (error != std::errc() || end != token.data() + i || !std::isfinite(dimension.number)) {
        return std::nullopt;
    }
    dimension.unit = token.substr(i);
    // An empty unit passes all_of, giving a plain number; "5px2" fails because '2' is no letter.
    if (dimension.unit != "%" && !std::all_of(dimension.unit.begin(), dimension.unit.end(),
                                              [](char c) { return IsAsciiAlpha(c); })) {
        return std::nullopt;
    }
    return dimension;
}

// The px of an absolute, font-relative or viewport length; nothing for another unit, a
// percentage, or a plain number other than 0.
std::optional<double> LengthToPx(const Dimension& dimension, double emBase,
                                 const StyleContext& context) {
    struct Unit {
        std::string_view name;
        double px;
    };
    // Factors from each unit to px at 96 px per inch: 12pt is 12 × 96/72 = 16 px, 2em at an emBase
    // of 16 is 32 px, and 50vw on a 600 px wide viewport is 300 px. Font-relative and viewport
    // entries depend on the arguments, so the table is built at each call.
    const Unit units[] = {
        {"px", 1},
        {"pt", 96.0 / 72.0},
        {"pc", 16},
        {"in", 96},
        {"cm", 96.0 / 2.54},
        {"mm", 96.0 / 25.4},
        {"q", 96.0 / 101.6},
        {"em", emBase},
        {"rem", context.rootFontSize},
        // Without the font's own measures, ex and ch take the half em that CSS allows.
        {"ex", emBase / 2},
        {"ch", emBase / 2},
        {"vw", context.viewportWidth / 100},
        {"vh", context.viewportHeight / 100},
        {"vmin", std::min(context.viewportWidth, context.viewportHeight) / 100},
        {"vmax", std::max(context.viewportWidth, context.viewportHeight) / 100},
    };
    // A plain number is a length only when it is zero: "margin: 0" reads, "margin: 5" does not.
    if (dimension.unit.empty()) {
        if (dimension.number == 0) {
            return 0.0;
        }
        return std::nullopt;
    }
    // Units match in any case, so "PX" and "Q" are read; the product is clamped to ±kMaxLength.
    for (const Unit& unit : units) {
        if (EqualsIgnoreCase(dimension.unit, unit.name)) {
            return std::clamp(dimension.number * unit.px, -kMaxLength, kMaxLength);
        }
    }
    return std::nullopt;
}

// What a length property takes besides lengths.
enum LengthAccepts : unsigned {
    // Flags combined with |, as kPercent | kAuto for width; a bit left out makes ParseLength
    // refuse that form.
    kLengthOnly = 0,
    kPercent = 1,
    kAuto = 2,
    kNone = 4,
    kNegative = 8,
};

// Reads a length token for a property, with em resolving against emBase. Percentages stay
// percentages, and auto and none stay keywords, each only where `accepts` allows it.
std::optional<ComputedLength> ParseLength(std::string_view token, double emBase,
                                          const StyleContext& context, unsigned accepts) {
    if ((accepts & kAuto) != 0 && EqualsIgnoreCase(token, "auto")) {
        return ComputedLength::Auto();
    }
    if ((accepts & kNone) != 0 && EqualsIgnoreCase(token, "none")) {
        return ComputedLength::None();
    }
    const auto dimension = ParseDimension(token);
    // A negative number is refused before its unit is looked at unless kNegative is set, so "-1%"
    // fails for padding too.
    if (!dimension || (dimension->number < 0 && (accepts & kNegative) == 0)) {
        return std::nullopt;
    }
    if (dimension->unit == "%") {
        if ((accepts & kPercent) == 0) {
            return std::nullopt;
        }
        // Percentages are clamped like lengths but not converted, since their base is known only
        // to layout.
        return ComputedLength::Percent(std::clamp(dimension->number, -kMaxLength, kMaxLength));
    }
    if (const auto px = LengthToPx(*dimension, emBase, context)) {
        return ComputedLength::Px(*px);
    }
    return std::nullopt;
}

template <typename T>
struct Keyword {
    std::string_view name;
    T value;
};

// Case-insensitive lookup where the first match wins; nothing when absent, so callers can try
// another reading of the token.
template <typename T, std::size_t N>
std::optional<T> LookupKeyword(std::string_view text, const Keyword<T> (&table)[N]) {
    for (const Keyword<T>& keyword : table) {
        if (EqualsIgnoreCase(text, keyword.name)) {
            return keyword.value;
        }
    }
    return std::nullopt;
}

// Flex and grid boxes are laid out as blocks and their inline forms as inline blocks.
constexpr Keyword<CssDisplay> kDisplays[] = {
    {"none", CssDisplay::None},
    {"block", CssDisplay::Block},
    {"flex", CssDisplay::Block},
    {"grid", CssDisplay::Block},
    {"inline", CssDisplay::Inline},
    {"inline-block", CssDisplay::InlineBlock},
    {"inline-flex", CssDisplay::InlineBlock},
    {"inline-grid", CssDisplay::InlineBlock},
    {"list-item", CssDisplay::ListItem},
    {"table", CssDisplay::Table},
    {"table-row", CssDisplay::TableRow},
    {"table-cell", CssDisplay::TableCell},
    {"table-caption", CssDisplay::TableCaption},
    {"table-row-group", CssDisplay::TableRowGroup},
    {"table-header-group", CssDisplay::TableHeaderGroup},
    {"table-footer-group", CssDisplay::TableFooterGroup},
    {"table-column", CssDisplay::TableColumn},
    {"table-column-group", CssDisplay::TableColumnGroup},
    {"ruby", CssDisplay::Ruby},
    {"ruby-text", CssDisplay::RubyText},
};

constexpr Keyword<CssFontStyle> kFontStyles[] = {
    {"normal", CssFontStyle::Normal},
    {"italic", CssFontStyle::Italic},
    {"oblique", CssFontStyle::Oblique},
};

// Only normal and small-caps: any other font-variant value fails and keeps the earlier one.
constexpr Keyword<CssFontVariant> kFontVariants[] = {
    {"normal", CssFontVariant::Normal},
    {"small-caps", CssFontVariant::SmallCaps},
};

// The sizes browsers give the keywords when `medium` is 16 px (9, 10, 13, 16, 18, 24, 32 and
// 48 px), as fractions of medium, rather than the rounder factors of the fonts module: books
// are made and checked in browsers.
constexpr Keyword<double> kFontSizeKeywords[] = {
    {"xx-small", 9.0 / 16.0}, {"x-small", 10.0 / 16.0}, {"small", 13.0 / 16.0}, {"medium", 1.0},
    {"large", 18.0 / 16.0},   {"x-large", 24.0 / 16.0}, {"xx-large", 2.0},      {"xxx-large", 3.0},
};

constexpr Keyword<CssTextAlign> kTextAligns[] = {
    {"start", CssTextAlign::Start},   {"end", CssTextAlign::End},
    {"left", CssTextAlign::Left},     {"right", CssTextAlign::Right},
    {"center", CssTextAlign::Center}, {"justify", CssTextAlign::Justify},
};

constexpr Keyword<CssTextTransform> kTextTransforms[] = {
    {"none", CssTextTransform::None},
    {"capitalize", CssTextTransform::Capitalize},
    {"uppercase", CssTextTransform::Uppercase},
    {"lowercase", CssTextTransform::Lowercase},
};

constexpr Keyword<CssWhiteSpace> kWhiteSpaces[] = {
    {"normal", CssWhiteSpace::Normal},    {"pre", CssWhiteSpace::Pre},
    {"nowrap", CssWhiteSpace::Nowrap},    {"pre-wrap", CssWhiteSpace::PreWrap},
    {"pre-line", CssWhiteSpace::PreLine},
};

constexpr Keyword<VerticalAlignKind> kVerticalAligns[] = {
    {"baseline", VerticalAlignKind::Baseline}, {"sub", VerticalAlignKind::Sub},
    {"super", VerticalAlignKind::Super},       {"top", VerticalAlignKind::Top},
    {"middle", VerticalAlignKind::Middle},     {"bottom", VerticalAlignKind::Bottom},
    {"text-top", VerticalAlignKind::TextTop},  {"text-bottom", VerticalAlignKind::TextBottom},
};

constexpr Keyword<CssBorderStyle> kBorderStyles[] = {
    {"none", CssBorderStyle::None},     {"hidden", CssBorderStyle::Hidden},
    {"dotted", CssBorderStyle::Dotted}, {"dashed", CssBorderStyle::Dashed},
    {"solid", CssBorderStyle::Solid},   {"double", CssBorderStyle::Double},
    {"groove", CssBorderStyle::Groove}, {"ridge", CssBorderStyle::Ridge},
    {"inset", CssBorderStyle::Inset},   {"outset", CssBorderStyle::Outset},
};

// Keyword widths in px; medium, 3, is also the width ApplyBorderSides gives when none is written.
constexpr Keyword<double> kBorderWidths[] = {{"thin", 1}, {"medium", 3}, {"thick", 5}};

constexpr Keyword<CssListStyleType> kListStyleTypes[] = {
    {"none", CssListStyleType::None},
    {"disc", CssListStyleType::Disc},
    {"circle", CssListStyleType::Circle},
    {"square", CssListStyleType::Square},
    {"decimal", CssListStyleType::Decimal},
    {"decimal-leading-zero", CssListStyleType::DecimalLeadingZero},
    {"lower-alpha", CssListStyleType::LowerAlpha},
    {"lower-latin", CssListStyleType::LowerAlpha},
    {"upper-alpha", CssListStyleType::UpperAlpha},
    {"upper-latin", CssListStyleType::UpperAlpha},
    {"lower-roman", CssListStyleType::LowerRoman},
    {"upper-roman", CssListStyleType::UpperRoman},
    {"lower-greek", CssListStyleType::LowerGreek},
};

constexpr Keyword<CssListStylePosition> kListStylePositions[] = {
    {"outside", CssListStylePosition::Outside},
    {"inside", CssListStylePosition::Inside},
};

// round and space are kept as plain repeat.
constexpr Keyword<CssBackgroundRepeat> kBackgroundRepeats[] = {
    {"repeat", CssBackgroundRepeat::Repeat},    {"round", CssBackgroundRepeat::Repeat},
    {"space", CssBackgroundRepeat::Repeat},     {"no-repeat", CssBackgroundRepeat::NoRepeat},
    {"repeat-x", CssBackgroundRepeat::RepeatX}, {"repeat-y", CssBackgroundRepeat::RepeatY},
};

constexpr Keyword<CssPosition> kPositions[] = {
    {"static", CssPosition::Static},
    {"relative", CssPosition::Relative},
    {"absolute", CssPosition::Absolute},
    {"fixed", CssPosition::Fixed},
    // A sticky box stays where the flow puts it on a page that is not scrolled box by box.
    {"sticky", CssPosition::Relative},
};

// auto and scroll read as visible and clip as hidden, so the style keeps only whether content is
// cut.
constexpr Keyword<CssOverflow> kOverflows[] = {
    {"visible", CssOverflow::Visible}, {"auto", CssOverflow::Visible},
    {"scroll", CssOverflow::Visible},  {"hidden", CssOverflow::Hidden},
    {"clip", CssOverflow::Hidden},
};

constexpr Keyword<CssFloat> kFloats[] = {
    {"none", CssFloat::None}, {"left", CssFloat::Left}, {"right", CssFloat::Right}};

constexpr Keyword<CssClear> kClears[] = {{"none", CssClear::None},
                                         {"left", CssClear::Left},
                                         {"right", CssClear::Right},
                                         {"both", CssClear::Both}};

constexpr Keyword<CssBorderCollapse> kBorderCollapses[] = {
    {"separate", CssBorderCollapse::Separate}, {"collapse", CssBorderCollapse::Collapse}};

constexpr Keyword<CssCaptionSide> kCaptionSides[] = {{"top", CssCaptionSide::Top},
                                                     {"bottom", CssCaptionSide::Bottom}};

constexpr Keyword<CssVisibility> kVisibilities[] = {{"visible", CssVisibility::Visible},
                                                    {"hidden", CssVisibility::Hidden},
                                                    {"collapse", CssVisibility::Collapse}};

constexpr Keyword<CssDirection> kDirections[] = {{"ltr", CssDirection::Ltr},
                                                 {"rtl", CssDirection::Rtl}};

constexpr Keyword<CssHyphens> kHyphens[] = {
    {"manual", CssHyphens::Manual}, {"none", CssHyphens::None}, {"auto", CssHyphens::Auto}};

constexpr Keyword<CssBreak> kBreaks[] = {
    {"auto", CssBreak::Auto},
    {"avoid", CssBreak::Avoid},
    {"avoid-page", CssBreak::AvoidPage},
    {"avoid-column", CssBreak::AvoidColumn},
    {"page", CssBreak::Page},
    {"left", CssBreak::Left},
    {"right", CssBreak::Right},
    {"recto", CssBreak::Recto},
    {"verso", CssBreak::Verso},
    {"column", CssBreak::Column},
};

// The older page-break properties fill the same members as break-before and break-after; always
// means a page break.
constexpr Keyword<CssBreak> kPageBreaks[] = {
    {"auto", CssBreak::Auto}, {"always", CssBreak::Page}, {"avoid", CssBreak::Avoid},
    {"left", CssBreak::Left}, {"right", CssBreak::Right},
};

constexpr Keyword<CssBreakInside> kBreakInsides[] = {
    {"auto", CssBreakInside::Auto},
    {"avoid", CssBreakInside::Avoid},
    {"avoid-page", CssBreakInside::AvoidPage},
    {"avoid-column", CssBreakInside::AvoidColumn},
};

// The text inside url(...), unquoted; nothing when the token is not a url.
std::optional<std::string> ParseUrl(std::string_view token) {
    // StartsWithIgnoreCase checks the length first, so back() is read only on a token of at least
    // four characters.
    if (!StartsWithIgnoreCase(token, "url(") || token.back() != ')') {
        return std::nullopt;
    }
    // The inside of the parentheses, trimmed; a quoted url must close with the quote it opens
    // with, and both quotes are dropped.
    std::string_view inner = Trim(token.substr(4, token.size() - 5));
    if (!inner.empty() && (inner.front() == '"' || inner.front() == '\'')) {
        if (inner.size() < 2 || inner.back() != inner.front()) {
            return std::nullopt;
        }
        inner = inner.substr(1, inner.size() - 2);
    }
    std::string url;
    // A backslash is dropped and the character after it kept, so url(a\)b) reads as a)b.
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            ++i;
        }
        url += inner[i];
    }
    return url;
}

// A quoted string's text, with backslash escapes of single characters taken out (a hexadecimal
// escape is kept as written: family names with one are not worth a decoder here).
std::optional<std::string> Unquote(std::string_view token) {
    // The whole token must be one string: it opens and closes with the same quote, and SkipString
    // from 0 ends exactly at its end.
    if (token.size() < 2 || (token.front() != '"' && token.front() != '\'') ||
        token.back() != token.front() || SkipString(token, 0) != token.size()) {
        return std::nullopt;
    }
    std::string text;
    // A backslash right before the closing quote is kept as written, since the closing quote is
    // never read as escaped.
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        if (token[i] == '\\' && i + 2 < token.size()) {
            ++i;
        }
        text += token[i];
    }
    return text;
}

// A word of an unquoted family name may not start with a digit, or with '-' and a digit, and may
// hold no quote, parenthesis, semicolon, brace, slash or '!'.
bool IsFamilyWord(std::string_view word) {
    if (word.empty() || IsDigit(word[0]) ||
        (word.size() > 1 && word[0] == '-' && IsDigit(word[1]))) {
        return false;
    }
    return std::none_of(word.begin(), word.end(), [](char c) {
        return c == '"' || c == '\'' || c == '(' || c == ')' || c == ';' || c == '{' || c == '}' ||
               c == '/' || c == '!';
    });
}

// Reads a comma-separated family list: "\"Times New Roman\", Times, serif" gives three names. Any
// empty item, such as one after a trailing comma, fails the whole list, as does an empty list.
std::optional<std::vector<std::string>> ParseFontFamily(std::string_view value) {
    std::vector<std::string> families;
    for (const std::string_view item : SplitTopLevel(value, ',')) {
        if (item.empty()) {
            return std::nullopt;
        }
        if (item.front() == '"' || item.front() == '\'') {
            auto name = Unquote(item);
            if (!name) {
                return std::nullopt;
            }
            families.push_back(std::move(*name));
            continue;
        }
        // Unquoted names are identifiers, with the blanks between them made one space.
        std::string name;
        // For "Times   New Roman" the words are Times, New and Roman, joined as "Times New Roman".
        for (const std::string_view word : SplitComponents(item)) {
            if (!IsFamilyWord(word)) {
                return std::nullopt;
            }
            if (!name.empty()) {
                name += ' ';
            }
            name += word;
        }
        families.push_back(std::move(name));
    }
    if (families.empty()) {
        return std::nullopt;
    }
    return families;
}

// Keywords scale the context's medium size; steps, em and percentages use the parent's size. With
// a 16 px medium size and a parent of 20 px, "large" is 18, "smaller" 20/1.2 ≈ 16.7, and both
// "1.5em" and "150%" are 30.
std::optional<double> ParseFontSize(std::string_view token, const ComputedStyle& parent,
                                    const StyleContext& context) {
    if (const auto ratio = LookupKeyword(token, kFontSizeKeywords)) {
        return context.mediumFontSize * *ratio;
    }
    if (EqualsIgnoreCase(token, "smaller")) {
        return parent.fontSize / kFontSizeStep;
    }
    if (EqualsIgnoreCase(token, "larger")) {
        return std::min(parent.fontSize * kFontSizeStep, kMaxFontSize);
    }
    // kPercent alone, so negative sizes and auto fail.
    const auto length = ParseLength(token, parent.fontSize, context, kPercent);
    if (!length) {
        return std::nullopt;
    }
    const double px =
        length->unit == LengthUnit::Percent ? parent.fontSize * length->value / 100 : length->value;
    return std::min(px, kMaxFontSize);
}

// Bolder and lighter as CSS Fonts maps them from the inherited weight.
int BolderWeight(int weight) {
    // From an inherited 300 bolder gives 400, from 400 it gives 700, and from 600 it gives 900.
    if (weight < 350) {
        return 400;
    }
    return weight < 550 ? 700 : 900;
}

// From an inherited 400 lighter gives 100, from 600 it gives 400, and from 800 it gives 700.
int LighterWeight(int weight) {
    if (weight < 550) {
        return 100;
    }
    return weight < 750 ? 400 : 700;
}

std::optional<int> ParseFontWeight(std::string_view token, const ComputedStyle& parent) {
    if (EqualsIgnoreCase(token, "normal")) {
        return 400;
    }
    if (EqualsIgnoreCase(token, "bold")) {
        return 700;
    }
    if (EqualsIgnoreCase(token, "bolder")) {
        return BolderWeight(parent.fontWeight);
    }
    if (EqualsIgnoreCase(token, "lighter")) {
        return LighterWeight(parent.fontWeight);
    }
    const auto number = ParseDimension(token);
    // Unitless numbers from 1 to 1000, rounded: "550.4" gives 550, while "0" and "1001" fail.
    if (!number || !number->unit.empty() || number->number < 1 || number->number > 1000) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(number->number));
}

// A plain number stays a factor, which UsedLineHeight multiplies by the font size of the style
// holding it. A length or percentage is fixed in px here: 150% at a 16 px font is 24 px. A
// negative number fails.
std::optional<LineHeight> ParseLineHeight(std::string_view token, double fontSize,
                                          const StyleContext& context) {
    if (EqualsIgnoreCase(token, "normal")) {
        return LineHeight{};
    }
    const auto dimension = ParseDimension(token);
    if (dimension && dimension->unit.empty()) {
        if (dimension->number < 0) {
            return std::nullopt;
        }
        return LineHeight{LineHeightKind::Number, std::min(dimension->number, kMaxLength)};
    }
    const auto length = ParseLength(token, fontSize, context, kPercent);
    if (!length) {
        return std::nullopt;
    }
    const double px =
        length->unit == LengthUnit::Percent ? fontSize * length->value / 100 : length->value;
    return LineHeight{LineHeightKind::Px, std::min(px, kMaxLength)};
}

std::optional<double> ParseBorderWidth(std::string_view token, double emBase,
                                       const StyleContext& context) {
    // A keyword first, then a non-negative length; percentages fail.
    if (const auto width = LookupKeyword(token, kBorderWidths)) {
        return *width;
    }
    if (const auto length = ParseLength(token, emBase, context, kLengthOnly)) {
        return length->value;
    }
    return std::nullopt;
}

// What text-decoration accepts around its lines: the shorthand also takes a style and a colour,
// which nothing draws yet.
enum DecorationExtras { kLinesOnly, kStyleAndColor };

// Reads the line keywords of text-decoration-line, or of text-decoration when a style and a colour
// are allowed as well. A lone none gives no lines, and each line may appear once, so "underline
// underline" fails.
std::optional<TextDecorationLines> ParseDecorationLines(std::string_view value,
                                                        DecorationExtras extras) {
    TextDecorationLines lines;
    const auto tokens = SplitComponents(value);
    if (tokens.size() == 1 && EqualsIgnoreCase(tokens[0], "none")) {
        return lines;
    }
    bool anyLine = false;
    bool noneSeen = false;
    bool styleSeen = false;
    bool colorSeen = false;
    for (const std::string_view token : tokens) {
        bool* line = nullptr;
        if (EqualsIgnoreCase(token, "underline")) {
            line = &lines.underline;
        } else if (EqualsIgnoreCase(token, "overline")) {
            line = &lines.overline;
        } else if (EqualsIgnoreCase(token, "line-through")) {
            line = &lines.lineThrough;
        }
        if (line != nullptr) {
            // Once the shorthand has read none, no line may follow.
            if (*line || noneSeen) {
                return std::nullopt;
            }
            *line = true;
            anyLine = true;
            continue;
        }
        if (EqualsIgnoreCase(token, "blink")) {  // allowed, and never drawn
            anyLine = true;
            continue;
        }
        if (extras == kStyleAndColor) {
            // In the shorthand, none is taken as none only before any line or blink has been read.
            if (EqualsIgnoreCase(token, "none") && !anyLine) {
                anyLine = true;
                noneSeen = true;
                continue;
            }
            const bool isStyle =
                EqualsIgnoreCase(token, "solid") || EqualsIgnoreCase(token, "double") ||
                EqualsIgnoreCase(token, "dotted") || EqualsIgnoreCase(token, "dashed") ||
                EqualsIgnoreCase(token, "wavy");
            if (isStyle && !styleSeen) {
                styleSeen = true;
                continue;
            }
            // The style and the colour may each appear once; any other token fails the whole
            // value.
            if (!colorSeen && ParseCssColor(token)) {
                colorSeen = true;
                continue;
            }
        }
        return std::nullopt;
    }
    // An empty value fails, and the longhand needs at least one line or blink; the shorthand
    // accepts a style or colour alone, with no lines set.
    if (tokens.empty() || (extras == kLinesOnly && !anyLine)) {
        return std::nullopt;
    }
    return lines;
}

using ApplyFunction = bool (*)(ComputedStyle&, std::string_view, const ComputedStyle&,
                               const StyleContext&);
using CopyFunction = void (*)(ComputedStyle&, const ComputedStyle&);

// Copies one member of any type from another style; the longhand table uses it for inherit,
// initial and unset.
template <auto Member>
void CopyMember(ComputedStyle& to, const ComputedStyle& from) {
    to.*Member = from.*Member;
}

// An unknown keyword returns false and leaves the member as it was.
template <auto Member, auto& Table>
bool ApplyKeyword(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                  const StyleContext&) {
    const auto keyword = LookupKeyword(value, Table);
    if (!keyword) {
        return false;
    }
    style.*Member = *keyword;
    return true;
}

// em resolves against style.fontSize, the element's own size, which holds the new value only
// because ApplyDeclarations applies font sizes first.
template <auto Member, unsigned Accepts>
bool ApplyLength(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                 const StyleContext& context) {
    const auto length = ParseLength(value, style.fontSize, context, Accepts);
    if (!length) {
        return false;
    }
    style.*Member = *length;
    return true;
}

// letter-spacing and word-spacing: `normal` or a length, kept as px.
template <auto Member>
bool ApplySpacing(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                  const StyleContext& context) {
    // normal is stored as 0 extra px; negative spacing is accepted, percentages are not.
    if (EqualsIgnoreCase(value, "normal")) {
        style.*Member = 0;
        return true;
    }
    const auto length = ParseLength(value, style.fontSize, context, kNegative);
    if (!length) {
        return false;
    }
    style.*Member = length->value;
    return true;
}

// Accepts the three keywords and non-negative lengths, not percentages.
template <auto Member>
bool ApplyBorderWidth(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                      const StyleContext& context) {
    const auto width = ParseBorderWidth(value, style.fontSize, context);
    if (!width) {
        return false;
    }
    style.*Member = *width;
    return true;
}

// Stores the colour as parsed, so a currentColor value keeps its flag rather than becoming a fixed
// colour.
template <auto Member>
bool ApplyColorMember(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                      const StyleContext&) {
    const auto color = ParseCssColor(value);
    if (!color) {
        return false;
    }
    style.*Member = *color;
    return true;
}

bool ApplyColor(ComputedStyle& style, std::string_view value, const ComputedStyle& parent,
                const StyleContext&) {
    const auto color = ParseCssColor(value);
    if (!color) {
        return false;
    }
    // currentColor in `color` itself is the inherited colour.
    style.color = color->Resolve(parent.color);
    return true;
}

// The whole list replaces the old one; a list with one bad item keeps the old one.
bool ApplyFontFamily(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                     const StyleContext&) {
    auto families = ParseFontFamily(value);
    if (!families) {
        return false;
    }
    style.fontFamily = std::move(*families);
    return true;
}

bool ApplyFontSize(ComputedStyle& style, std::string_view value, const ComputedStyle& parent,
                   const StyleContext& context) {
    const auto size = ParseFontSize(value, parent, context);
    if (!size) {
        return false;
    }
    style.fontSize = *size;
    return true;
}

// bolder and lighter step from the parent's weight, not from the element's current one.
bool ApplyFontWeight(ComputedStyle& style, std::string_view value, const ComputedStyle& parent,
                     const StyleContext&) {
    const auto weight = ParseFontWeight(value, parent);
    if (!weight) {
        return false;
    }
    style.fontWeight = *weight;
    return true;
}

// Uses the element's font size, so "1.5em" follows a font-size that ApplyDeclarations applied
// first.
bool ApplyLineHeight(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                     const StyleContext& context) {
    const auto lineHeight = ParseLineHeight(value, style.fontSize, context);
    if (!lineHeight) {
        return false;
    }
    style.lineHeight = *lineHeight;
    return true;
}

// none clears the string, and anything but none or url() fails.
bool ApplyBackgroundImage(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                          const StyleContext&) {
    if (EqualsIgnoreCase(value, "none")) {
        style.backgroundImage.clear();
        return true;
    }
    auto url = ParseUrl(value);
    if (!url) {
        return false;
    }
    style.backgroundImage = std::move(*url);
    return true;
}

// One axis of `background-position`: a length or percentage, or a keyword of the axis.
std::optional<ComputedLength> ParsePositionAxis(std::string_view token, bool horizontal,
                                                double fontSize, const StyleContext& context) {
    // Keywords become percentages: left and top 0%, center 50%, right and bottom 100%. Other
    // tokens are read as lengths or percentages, negative ones included.
    if (EqualsIgnoreCase(token, "center")) {
        return ComputedLength::Percent(50);
    }
    if (EqualsIgnoreCase(token, horizontal ? "left" : "top")) {
        return ComputedLength::Percent(0);
    }
    if (EqualsIgnoreCase(token, horizontal ? "right" : "bottom")) {
        return ComputedLength::Percent(100);
    }
    return ParseLength(token, fontSize, context, kPercent | kNegative);
}

bool IsVerticalKeyword(std::string_view token) {
    return EqualsIgnoreCase(token, "top") || EqualsIgnoreCase(token, "bottom");
}

bool IsHorizontalKeyword(std::string_view token) {
    return EqualsIgnoreCase(token, "left") || EqualsIgnoreCase(token, "right");
}

// The three- and four-value forms of `background-position`: edges, each but `center` with
// an offset from it ("right 10px top", "bottom 10% left 5px").
std::optional<std::pair<ComputedLength, ComputedLength>> ParseEdgeOffsets(
    std::span<const std::string_view> tokens, double fontSize, const StyleContext& context) {
    // Each keyword claims its axis once; an axis set twice, or a token that is no edge keyword,
    // fails.
    std::optional<ComputedLength> x, y;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view edge = tokens[i];
        std::optional<ComputedLength> offset;
        // An offset is read only after an edge other than center, and only when the next token
        // parses as a length; otherwise that token is read as the next edge.
        if (i + 1 < tokens.size() && !EqualsIgnoreCase(edge, "center")) {
            offset = ParseLength(tokens[i + 1], fontSize, context, kPercent | kNegative);
            if (offset) {
                ++i;
            }
        }
        const bool horizontal = IsHorizontalKeyword(edge);
        const bool vertical = IsVerticalKeyword(edge);
        const bool center = EqualsIgnoreCase(edge, "center");
        if (!horizontal && !vertical && !center) {
            return std::nullopt;
        }
        // `center` takes whichever axis is still free.
        std::optional<ComputedLength>& axis = horizontal ? x : vertical ? y : (x ? y : x);
        if (axis) {
            return std::nullopt;
        }
        // Offsets from right or bottom count back from 100%: "right 10% top" puts x at 90% and y
        // at 0%, and "bottom 10% left 5px" puts y at 90% and x at 5 px.
        const bool far = EqualsIgnoreCase(edge, "right") || EqualsIgnoreCase(edge, "bottom");
        if (center) {
            axis = ComputedLength::Percent(50);
        } else if (!offset) {
            axis = ComputedLength::Percent(far ? 100 : 0);
        } else if (!far) {
            axis = *offset;
        } else if (offset->unit == LengthUnit::Percent) {
            axis = ComputedLength::Percent(100 - offset->value);
        } else {
            // FIXME: a length from the far edge needs calc(100% - length), which a computed
            // length cannot hold; the picture goes to the edge itself.
            axis = ComputedLength::Percent(100);
        }
    }
    // An axis that no keyword named stays at 50%.
    if (!x && !y) {
        return std::nullopt;
    }
    return std::make_pair(x.value_or(ComputedLength::Percent(50)),
                          y.value_or(ComputedLength::Percent(50)));
}

// `background-position` of one or two values (keywords in either order), or of three or
// four (edges with offsets).
std::optional<std::pair<ComputedLength, ComputedLength>> ParseBackgroundPosition(
    std::span<const std::string_view> tokens, double fontSize, const StyleContext& context) {
    if (tokens.size() == 3 || tokens.size() == 4) {
        return ParseEdgeOffsets(tokens, fontSize, context);
    }
    if (tokens.empty() || tokens.size() > 2) {
        return std::nullopt;
    }
    // With one value the other axis is center. Values are swapped into x, y order when the first
    // is top or bottom or the second is left or right: "top left" reads as left top, "center
    // right" as right center.
    std::string_view first = tokens[0];
    std::string_view second = tokens.size() == 2 ? tokens[1] : std::string_view("center");
    if (IsVerticalKeyword(first) || (tokens.size() == 2 && IsHorizontalKeyword(second))) {
        std::swap(first, second);
    }
    if (tokens.size() == 1 && IsVerticalKeyword(tokens[0])) {
        first = "center";
    }
    // Each axis rejects the other axis's edges, so "left right" fails when right, swapped first,
    // leaves left for y.
    const auto x = ParsePositionAxis(first, true, fontSize, context);
    const auto y = ParsePositionAxis(second, false, fontSize, context);
    if (!x || !y) {
        return std::nullopt;
    }
    return std::make_pair(*x, *y);
}

// Both axes are written only when the whole position parses.
bool ApplyBackgroundPosition(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                             const StyleContext& context) {
    const auto tokens = SplitComponents(value);
    const auto position = ParseBackgroundPosition(tokens, style.fontSize, context);
    if (!position) {
        return false;
    }
    style.backgroundPositionX = position->first;
    style.backgroundPositionY = position->second;
    return true;
}

// cover and contain count only alone; otherwise one or two lengths, percentages or auto, where a
// missing height is auto: "50%" means 50% by auto.
std::optional<BackgroundSize> ParseBackgroundSize(std::span<const std::string_view> tokens,
                                                  double fontSize, const StyleContext& context) {
    BackgroundSize size;
    if (tokens.size() == 1 && EqualsIgnoreCase(tokens[0], "cover")) {
        size.kind = CssBackgroundSizeKind::Cover;
        return size;
    }
    if (tokens.size() == 1 && EqualsIgnoreCase(tokens[0], "contain")) {
        size.kind = CssBackgroundSizeKind::Contain;
        return size;
    }
    if (tokens.empty() || tokens.size() > 2) {
        return std::nullopt;
    }
    const auto width = ParseLength(tokens[0], fontSize, context, kPercent | kAuto);
    const auto height = tokens.size() == 2
                            ? ParseLength(tokens[1], fontSize, context, kPercent | kAuto)
                            : std::optional<ComputedLength>(ComputedLength::Auto());
    if (!width || !height) {
        return std::nullopt;
    }
    size.width = *width;
    size.height = *height;
    return size;
}

bool ApplyBackgroundSize(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                         const StyleContext& context) {
    const auto tokens = SplitComponents(value);
    const auto size = ParseBackgroundSize(tokens, style.fontSize, context);
    if (!size) {
        return false;
    }
    style.backgroundSize = *size;
    return true;
}

// auto is stored as 0. Only whole numbers are taken ("1.5" fails, "1e3" is 1000), clamped to ±1e6
// so the int cast stays in range.
bool ApplyZIndex(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                 const StyleContext&) {
    if (EqualsIgnoreCase(value, "auto")) {
        style.zIndex = 0;
        return true;
    }
    const auto number = ParseDimension(value);
    if (!number || !number->unit.empty() || number->number != std::floor(number->number)) {
        return false;
    }
    style.zIndex = static_cast<int>(std::clamp(number->number, -1e6, 1e6));
    return true;
}

// The inside of rect(...) or inset(...), its commas made blanks so that both forms split
// alike; nothing when `value` is not that function.
std::optional<std::string> FunctionArguments(std::string_view value, std::string_view name) {
    // The name is matched in any case, with '(' right after it and ')' at the end: "rect(1px, 2px,
    // 3px, 4px)" gives "1px  2px  3px  4px".
    value = Trim(value);
    if (value.size() < name.size() + 2 || !StartsWithIgnoreCase(value, name) ||
        value[name.size()] != '(' || value.back() != ')') {
        return std::nullopt;
    }
    std::string inner(value.substr(name.size() + 1, value.size() - name.size() - 2));
    std::replace(inner.begin(), inner.end(), ',', ' ');
    return inner;
}

// `clip`: auto, or rect() of four lengths (auto for a side the box keeps), with commas or
// without.
bool ApplyClip(ComputedStyle& style, std::string_view value, const ComputedStyle&,
               const StyleContext& context) {
    if (EqualsIgnoreCase(Trim(value), "auto")) {
        style.clip = BoxCut();
        return true;
    }
    const auto inner = FunctionArguments(value, "rect");
    if (!inner) {
        return false;
    }
    const auto tokens = SplitComponents(*inner);
    if (tokens.size() != 4) {
        return false;
    }
    BoxCut cut;
    cut.kind = BoxCutKind::Rect;
    // Values fill top, right, bottom and left in that order; each may be auto or negative, and one
    // bad side fails the whole rect.
    ComputedLength* sides[] = {&cut.top, &cut.right, &cut.bottom, &cut.left};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto length = ParseLength(tokens[i], style.fontSize, context, kAuto | kNegative);
        if (!length) {
            return false;
        }
        *sides[i] = *length;
    }
    style.clip = cut;
    return true;
}

// `clip-path`: none, or inset() of one to four lengths or percentages (a `round` corner is
// read and not kept). Shapes and references to SVG clips keep the box whole.
bool ApplyClipPath(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                   const StyleContext& context) {
    // none resets clip-path to a default BoxCut; any function but inset() fails.
    if (EqualsIgnoreCase(Trim(value), "none")) {
        style.clipPath = BoxCut();
        return true;
    }
    const auto inner = FunctionArguments(value, "inset");
    if (!inner) {
        return false;
    }
    auto tokens = SplitComponents(*inner);
    // The round keyword and everything after it are dropped before counting, so "inset(10px round
    // 5px)" holds one length.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (EqualsIgnoreCase(tokens[i], "round")) {
            tokens.resize(i);
            break;
        }
    }
    // inset() needs one to four lengths; an empty one fails.
    if (tokens.empty() || tokens.size() > 4) {
        return false;
    }
    std::vector<ComputedLength> lengths;
    for (const std::string_view token : tokens) {
        const auto length = ParseLength(token, style.fontSize, context, kPercent | kNegative);
        if (!length) {
            return false;
        }
        lengths.push_back(*length);
    }
    // As margins: one value for all sides, two for top-bottom and left-right, and so on.
    const std::size_t n = lengths.size();
    BoxCut cut;
    cut.kind = BoxCutKind::Inset;
    cut.top = lengths[0];
    cut.right = lengths[n > 1 ? 1 : 0];
    cut.bottom = lengths[n > 2 ? 2 : 0];
    // With two or three values left repeats the second: "inset(1px 2px 3px)" gives 1, 2, 3 and 2.
    cut.left = lengths[n > 3 ? 3 : (n > 1 ? 1 : 0)];
    style.clipPath = cut;
    return true;
}

bool ApplyTextDecorationLine(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                             const StyleContext&) {
    const auto lines = ParseDecorationLines(value, kLinesOnly);
    if (!lines) {
        return false;
    }
    style.textDecorationLine = *lines;
    return true;
}

// The shorthand fills only textDecorationLine; its style and colour are checked and then dropped.
bool ApplyTextDecoration(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                         const StyleContext&) {
    const auto lines = ParseDecorationLines(value, kStyleAndColor);
    if (!lines) {
        return false;
    }
    style.textDecorationLine = *lines;
    return true;
}

// A keyword first, then a length or percentage, negative ones included; for a keyword the length
// part is left default.
bool ApplyVerticalAlign(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                        const StyleContext& context) {
    if (const auto kind = LookupKeyword(value, kVerticalAligns)) {
        style.verticalAlign = {*kind, {}};
        return true;
    }
    const auto length = ParseLength(value, style.fontSize, context, kPercent | kNegative);
    if (!length) {
        return false;
    }
    style.verticalAlign = {VerticalAlignKind::Length, *length};
    return true;
}

// min-width and min-height: `auto` is 0 outside flex and grid boxes, which this layout has not.
template <auto Member>
bool ApplyMinSize(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                  const StyleContext& context) {
    if (EqualsIgnoreCase(value, "auto")) {
        style.*Member = ComputedLength::Px(0);
        return true;
    }
    const auto length = ParseLength(value, style.fontSize, context, kPercent);
    if (!length) {
        return false;
    }
    style.*Member = *length;
    return true;
}

// Shorthands.

using LengthMember = ComputedLength ComputedStyle::*;
// Side members in top, right, bottom, left order, which ApplyFourSides and ApplyBorderSides index;
// UsedBorderWidth casts a BoxSide to an index into them.
constexpr LengthMember kMargins[] = {&ComputedStyle::marginTop, &ComputedStyle::marginRight,
                                     &ComputedStyle::marginBottom, &ComputedStyle::marginLeft};
constexpr LengthMember kPaddings[] = {&ComputedStyle::paddingTop, &ComputedStyle::paddingRight,
                                      &ComputedStyle::paddingBottom, &ComputedStyle::paddingLeft};
constexpr double ComputedStyle::*kBorderWidthMembers[] = {
    &ComputedStyle::borderTopWidth, &ComputedStyle::borderRightWidth,
    &ComputedStyle::borderBottomWidth, &ComputedStyle::borderLeftWidth};
constexpr CssBorderStyle ComputedStyle::*kBorderStyleMembers[] = {
    &ComputedStyle::borderTopStyle, &ComputedStyle::borderRightStyle,
    &ComputedStyle::borderBottomStyle, &ComputedStyle::borderLeftStyle};
constexpr CssColor ComputedStyle::*kBorderColorMembers[] = {
    &ComputedStyle::borderTopColor, &ComputedStyle::borderRightColor,
    &ComputedStyle::borderBottomColor, &ComputedStyle::borderLeftColor};

// Corners clockwise from the top left, the order in which border-radius values are written.
constexpr double ComputedStyle::*kBorderRadiusMembers[] = {
    &ComputedStyle::borderTopLeftRadius, &ComputedStyle::borderTopRightRadius,
    &ComputedStyle::borderBottomRightRadius, &ComputedStyle::borderBottomLeftRadius};

// One to four values for top, right, bottom and left, the missing ones copied from their
// opposite side as CSS does.
template <typename T, typename Parse>
bool ApplyFourSides(ComputedStyle& style, std::string_view value,
                    T ComputedStyle::*const (&sides)[4], Parse parse) {
    // Every token is parsed before any member is written, so one bad token leaves all four sides
    // unchanged.
    const auto tokens = SplitComponents(value);
    if (tokens.empty() || tokens.size() > 4) {
        return false;
    }
    std::vector<T> values;
    for (const std::string_view token : tokens) {
        auto parsed = parse(token);
        if (!parsed) {
            return false;
        }
        values.push_back(*parsed);
    }
    const std::size_t n = values.size();
    // Row n-1 gives the value index for each side: with three values, top, right, bottom and left
    // take 0, 1, 2 and 1, so "1px 2px 3px" sets left to 2px.
    const std::size_t index[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (std::size_t side = 0; side < 4; ++side) {
        style.*sides[side] = values[index[n - 1][side]];
    }
    return true;
}

bool ApplyMargin(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                 const StyleContext& context) {
    // Margins accept auto and negative values, while paddings accept only non-negative lengths and
    // percentages.
    return ApplyFourSides(style, value, kMargins, [&](std::string_view token) {
        return ParseLength(token, style.fontSize, context, kPercent | kAuto | kNegative);
    });
}

bool ApplyPadding(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                  const StyleContext& context) {
    return ApplyFourSides(style, value, kPaddings, [&](std::string_view token) {
        return ParseLength(token, style.fontSize, context, kPercent);
    });
}

bool ApplyBorderWidths(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                       const StyleContext& context) {
    return ApplyFourSides(style, value, kBorderWidthMembers, [&](std::string_view token) {
        return ParseBorderWidth(token, style.fontSize, context);
    });
}

bool ApplyBorderStyles(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                       const StyleContext&) {
    return ApplyFourSides(style, value, kBorderStyleMembers, [](std::string_view token) {
        return LookupKeyword(token, kBorderStyles);
    });
}

// `border-radius`: one to four lengths, corner by corner clockwise from the top left, as the
// sides go. Elliptical corners keep their horizontal radius: the page has no use for ellipses.
bool ApplyBorderRadii(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                      const StyleContext& context) {
    // Only the horizontal radii before '/' are read: "10px 20px / 5px" sets the corners to 10, 20,
    // 10 and 20.
    const std::string_view across = value.substr(0, value.find('/'));
    return ApplyFourSides(style, across, kBorderRadiusMembers, [&](std::string_view token) {
        const auto length = ParseLength(token, style.fontSize, context, kLengthOnly);
        return length ? std::optional<double>(length->value) : std::nullopt;
    });
}

template <auto Member>
bool ApplyBorderRadius(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                       const StyleContext& context) {
    // Only the first token, the horizontal radius, is kept; a second, vertical one is ignored.
    const auto tokens = SplitComponents(value);
    const auto length = tokens.empty()
                            ? std::nullopt
                            : ParseLength(tokens[0], style.fontSize, context, kLengthOnly);
    if (!length) {
        return false;
    }
    style.*Member = length->value;
    return true;
}

bool ApplyBorderColors(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                       const StyleContext&) {
    // ParseCssColor already returns the optional that ApplyFourSides expects, so it is passed as
    // the parser.
    return ApplyFourSides(style, value, kBorderColorMembers, ParseCssColor);
}

// `border` and `border-<side>`: a width, a style and a colour in any order, each at most once;
// the ones left out go back to their initial values.
template <std::size_t First, std::size_t Count>
bool ApplyBorderSides(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                      const StyleContext& context) {
    std::optional<double> width;
    std::optional<CssBorderStyle> borderStyle;
    std::optional<CssColor> color;
    const auto tokens = SplitComponents(value);
    if (tokens.empty() || tokens.size() > 3) {
        return false;
    }
    // A token is tried as a style, then a width, then a colour; a second token of a kind already
    // taken fails, so "solid dashed" is rejected.
    for (const std::string_view token : tokens) {
        if (const auto parsedStyle = LookupKeyword(token, kBorderStyles);
            parsedStyle && !borderStyle) {
            borderStyle = parsedStyle;
        } else if (const auto parsedWidth = ParseBorderWidth(token, style.fontSize, context);
                   parsedWidth && !width) {
            width = parsedWidth;
        } else if (const auto parsedColor = ParseCssColor(token); parsedColor && !color) {
            color = parsedColor;
        } else {
            return false;
        }
    }
    // First and Count pick the sides: 0 and 4 for border, and a single side, 0 to 3, for
    // border-top through border-left.
    for (std::size_t side = First; side < First + Count; ++side) {
        style.*kBorderWidthMembers[side] = width.value_or(3);
        style.*kBorderStyleMembers[side] = borderStyle.value_or(CssBorderStyle::None);
        // Missing parts go back to a 3 px width, no style and currentColor, the same CssColor that
        // ParseCssColor gives for currentcolor.
        style.*kBorderColorMembers[side] = color.value_or(CssColor{{}, true});
    }
    return true;
}

bool IsFontStretch(std::string_view token) {
    static constexpr std::string_view kStretches[] = {
        "ultra-condensed", "extra-condensed", "condensed",      "semi-condensed",
        "semi-expanded",   "expanded",        "extra-expanded", "ultra-expanded",
    };
    return std::any_of(std::begin(kStretches), std::end(kStretches),
                       [&](std::string_view stretch) { return EqualsIgnoreCase(token, stretch); });
}

bool ApplyFont(ComputedStyle& style, std::string_view value, const ComputedStyle& parent,
               const StyleContext& context) {
    const auto tokens = SplitComponents(value);
    CssFontStyle fontStyle = CssFontStyle::Normal;
    CssFontVariant fontVariant = CssFontVariant::Normal;
    int fontWeight = 400;
    std::size_t i = 0;
    // Up to four of style, variant, weight and stretch (read and dropped) come first.
    for (; i < tokens.size() && i < 4; ++i) {
        const std::string_view token = tokens[i];
        // normal may fill any slot, but it still counts toward the four.
        if (EqualsIgnoreCase(token, "normal")) {
            continue;
        }
        if (const auto slant = LookupKeyword(token, kFontStyles)) {
            fontStyle = *slant;
        } else if (EqualsIgnoreCase(token, "small-caps")) {
            fontVariant = CssFontVariant::SmallCaps;
        } else if (const auto weight = ParseFontWeight(token, parent)) {
            fontWeight = *weight;
        } else if (IsFontStretch(token)) {
            continue;
        } else {
            // The first token of none of these kinds ends the prefix and must be the size.
            break;
        }
    }
    // A size is required, so "bold italic" alone fails.
    if (i >= tokens.size()) {
        return false;
    }
    const auto fontSize = ParseFontSize(tokens[i++], parent, context);
    if (!fontSize) {
        return false;
    }
    LineHeight lineHeight;
    // A "/" part brings a line height, reckoned against the new font size; without one the line
    // height returns to normal.
    if (i < tokens.size() && tokens[i] == "/") {
        if (++i >= tokens.size()) {
            return false;
        }
        const auto parsed = ParseLineHeight(tokens[i++], *fontSize, context);
        if (!parsed) {
            return false;
        }
        lineHeight = *parsed;
    }
    if (i >= tokens.size()) {
        return false;
    }
    // SplitComponents returns views into value, so the pointer difference gives where the family
    // starts, and the list is read from the original text with its commas and quotes intact.
    const std::size_t familyStart = static_cast<std::size_t>(tokens[i].data() - value.data());
    auto families = ParseFontFamily(value.substr(familyStart));
    if (!families) {
        return false;
    }
    // All six members are written together, after every part has parsed.
    style.fontStyle = fontStyle;
    style.fontVariant = fontVariant;
    style.fontWeight = fontWeight;
    style.fontSize = *fontSize;
    style.lineHeight = lineHeight;
    style.fontFamily = std::move(*families);
    return true;
}

bool ApplyListStyle(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                    const StyleContext&) {
    std::optional<CssListStyleType> type;
    std::optional<CssListStylePosition> position;
    bool image = false;
    std::size_t nones = 0;
    const auto tokens = SplitComponents(value);
    if (tokens.empty() || tokens.size() > 3) {
        return false;
    }
    for (const std::string_view token : tokens) {
        if (EqualsIgnoreCase(token, "none")) {
            ++nones;  // the type's or the image's: both are none either way
        } else if (const auto parsedType = LookupKeyword(token, kListStyleTypes);
                   parsedType && !type) {
            type = parsedType;
        } else if (const auto parsedPosition = LookupKeyword(token, kListStylePositions);
                   parsedPosition && !position) {
            position = parsedPosition;
        } else if (!image && ParseUrl(token)) {
            image = true;  // marker pictures are not drawn yet; the type stays the fallback
        } else {
            return false;
        }
    }
    // Each none must stand for a slot nothing else filled: "none" and "none none" pass, while
    // "disc none none" fails because only the image is left for them.
    if (nones > (type ? 0u : 1u) + (image ? 0u : 1u)) {
        return false;
    }
    // With a none and no type the type is none; otherwise it defaults to disc, and the position to
    // outside, since the shorthand resets both.
    style.listStyleType =
        type.value_or(nones > 0 && !type ? CssListStyleType::None : CssListStyleType::Disc);
    style.listStylePosition = position.value_or(CssListStylePosition::Outside);
    return true;
}

bool IsBackgroundExtra(std::string_view token) {
    // The second value of a two-value repeat, the attachment and the boxes; a position and a
    // size are read for what they are, so that a stray length is an error as in a browser.
    static constexpr std::string_view kExtras[] = {
        "repeat", "repeat-x", "repeat-y", "no-repeat",  "space",       "round",
        "scroll", "fixed",    "local",    "border-box", "padding-box", "content-box",
    };
    for (const std::string_view extra : kExtras) {
        if (EqualsIgnoreCase(token, extra)) {
            return true;
        }
    }
    return false;
}

// `background`: the colour, picture, repeat, position and size of one layer; the boxes and
// the attachment are read and not kept.
bool ApplyBackground(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                     const StyleContext& context) {
    std::optional<CssColor> color;
    std::optional<std::string> image;
    std::optional<CssBackgroundRepeat> repeat;
    std::vector<std::string_view> position;
    std::vector<std::string_view> size;
    bool afterSlash = false;
    const auto tokens = SplitComponents(value);
    // Only a single layer is read: a value with a top-level comma fails.
    if (tokens.empty() || SplitTopLevel(value, ',').size() > 1) {
        return false;
    }
    // Lengths here may be negative but not auto, so auto is read only as a size after the slash.
    const auto isPositionPart = [&](std::string_view token) {
        return EqualsIgnoreCase(token, "left") || EqualsIgnoreCase(token, "right") ||
               EqualsIgnoreCase(token, "top") || EqualsIgnoreCase(token, "bottom") ||
               EqualsIgnoreCase(token, "center") ||
               ParseLength(token, style.fontSize, context, kPercent | kNegative).has_value();
    };
    // The branch order matters: after "/" a size token wins, then image, colour, repeat and
    // position, and last the ignored extras; any other token fails the whole shorthand.
    for (const std::string_view token : tokens) {
        if (token == "/") {
            // A slash needs a position before it and may come only once.
            if (position.empty() || afterSlash) {
                return false;
            }
            afterSlash = true;
        } else if (afterSlash && size.size() < 2 &&
                   (EqualsIgnoreCase(token, "cover") || EqualsIgnoreCase(token, "contain") ||
                    ParseLength(token, style.fontSize, context, kPercent | kAuto))) {
            size.push_back(token);
        } else if (!image && EqualsIgnoreCase(token, "none")) {
            image = std::string();
        } else if (auto url = ParseUrl(token); url && !image) {
            image = std::move(url);
        } else if (const auto parsed = ParseCssColor(token); parsed && !color) {
            color = parsed;
        } else if (const auto kept = LookupKeyword(token, kBackgroundRepeats); kept && !repeat) {
            repeat = kept;
        } else if (!afterSlash && isPositionPart(token)) {
            position.push_back(token);
        } else if (!IsBackgroundExtra(token)) {
            return false;
        }
    }
    // Parts left out go back to their initial values: transparent, no picture, repeat, position 0%
    // 0% and the default size.
    std::pair<ComputedLength, ComputedLength> place{ComputedLength::Percent(0),
                                                    ComputedLength::Percent(0)};
    if (!position.empty()) {
        const auto parsed = ParseBackgroundPosition(position, style.fontSize, context);
        if (!parsed) {
            return false;
        }
        place = *parsed;
    }
    BackgroundSize sized;
    if (!size.empty()) {
        const auto parsed = ParseBackgroundSize(size, style.fontSize, context);
        if (!parsed) {
            return false;
        }
        sized = *parsed;
    }
    style.backgroundColor = color.value_or(CssColor{kTransparent});
    style.backgroundImage = image.value_or(std::string());
    style.backgroundRepeat = repeat.value_or(CssBackgroundRepeat::Repeat);
    style.backgroundPositionX = place.first;
    style.backgroundPositionY = place.second;
    style.backgroundSize = sized;
    return true;
}

// `border-spacing`: one length for both directions, or across then down; never negative.
bool ApplyBorderSpacing(ComputedStyle& style, std::string_view value, const ComputedStyle&,
                        const StyleContext& context) {
    const auto tokens = SplitComponents(value);
    if (tokens.empty() || tokens.size() > 2) {
        return false;
    }
    // Flags of 0 refuse percentages, auto and negative values; a single value serves both
    // directions.
    const auto across = ParseLength(tokens[0], style.fontSize, context, 0);
    const auto down =
        tokens.size() == 2 ? ParseLength(tokens[1], style.fontSize, context, 0) : across;
    if (!across || !down) {
        return false;
    }
    style.borderSpacingX = across->value;
    style.borderSpacingY = down->value;
    return true;
}

// One property fills two members, so both are copied together for inherit and initial.
void CopyBorderSpacing(ComputedStyle& style, const ComputedStyle& from) {
    style.borderSpacingX = from.borderSpacingX;
    style.borderSpacingY = from.borderSpacingY;
}

void CopyBackgroundPosition(ComputedStyle& style, const ComputedStyle& from) {
    style.backgroundPositionX = from.backgroundPositionX;
    style.backgroundPositionY = from.backgroundPositionY;
}

enum class Inherited { Yes, No };

// A property's name, whether it inherits, how to parse a value into the style, and how to copy the
// member from another style for inherit, initial and unset.
struct Longhand {
    std::string_view name;
    Inherited inherited;
    ApplyFunction apply;
    CopyFunction copy;
};

// The copy function is CopyMember of the same member that the apply function writes.
template <auto Member>
constexpr Longhand Property(std::string_view name, Inherited inherited, ApplyFunction apply) {
    return {name, inherited, apply, &CopyMember<Member>};
}

template <auto Member, auto& Table>
constexpr Longhand KeywordProperty(std::string_view name, Inherited inherited) {
    return Property<Member>(name, inherited, &ApplyKeyword<Member, Table>);
}

template <auto Member, unsigned Accepts>
constexpr Longhand LengthProperty(std::string_view name, Inherited inherited) {
    return Property<Member>(name, inherited, &ApplyLength<Member, Accepts>);
}

// Inherited properties come first, and InheritedStyle copies each one marked Yes. Aliases such as
// -webkit-hyphens or page-break-before share a member with their standard forms, so whichever is
// declared later wins.
const Longhand kLonghands[] = {
    Property<&ComputedStyle::fontFamily>("font-family", Inherited::Yes, &ApplyFontFamily),
    Property<&ComputedStyle::fontSize>("font-size", Inherited::Yes, &ApplyFontSize),
    Property<&ComputedStyle::fontWeight>("font-weight", Inherited::Yes, &ApplyFontWeight),
    KeywordProperty<&ComputedStyle::fontStyle, kFontStyles>("font-style", Inherited::Yes),
    KeywordProperty<&ComputedStyle::fontVariant, kFontVariants>("font-variant", Inherited::Yes),
    Property<&ComputedStyle::lineHeight>("line-height", Inherited::Yes, &ApplyLineHeight),
    Property<&ComputedStyle::color>("color", Inherited::Yes, &ApplyColor),
    KeywordProperty<&ComputedStyle::textAlign, kTextAligns>("text-align", Inherited::Yes),
    LengthProperty<&ComputedStyle::textIndent, kPercent | kNegative>("text-indent", Inherited::Yes),
    KeywordProperty<&ComputedStyle::textTransform, kTextTransforms>("text-transform",
                                                                    Inherited::Yes),
    Property<&ComputedStyle::letterSpacing>("letter-spacing", Inherited::Yes,
                                            &ApplySpacing<&ComputedStyle::letterSpacing>),
    Property<&ComputedStyle::wordSpacing>("word-spacing", Inherited::Yes,
                                          &ApplySpacing<&ComputedStyle::wordSpacing>),
    KeywordProperty<&ComputedStyle::whiteSpace, kWhiteSpaces>("white-space", Inherited::Yes),
    KeywordProperty<&ComputedStyle::listStyleType, kListStyleTypes>("list-style-type",
                                                                    Inherited::Yes),
    KeywordProperty<&ComputedStyle::listStylePosition, kListStylePositions>("list-style-position",
                                                                            Inherited::Yes),
    KeywordProperty<&ComputedStyle::visibility, kVisibilities>("visibility", Inherited::Yes),
    KeywordProperty<&ComputedStyle::direction, kDirections>("direction", Inherited::Yes),
    KeywordProperty<&ComputedStyle::hyphens, kHyphens>("hyphens", Inherited::Yes),
    // Books made for older reading systems give only the prefixed forms.
    KeywordProperty<&ComputedStyle::hyphens, kHyphens>("-webkit-hyphens", Inherited::Yes),
    KeywordProperty<&ComputedStyle::hyphens, kHyphens>("-epub-hyphens", Inherited::Yes),
    KeywordProperty<&ComputedStyle::borderCollapse, kBorderCollapses>("border-collapse",
                                                                      Inherited::Yes),
    KeywordProperty<&ComputedStyle::captionSide, kCaptionSides>("caption-side", Inherited::Yes),
    {"border-spacing", Inherited::Yes, &ApplyBorderSpacing, &CopyBorderSpacing},

    KeywordProperty<&ComputedStyle::display, kDisplays>("display", Inherited::No),
    Property<&ComputedStyle::backgroundColor>("background-color", Inherited::No,
                                              &ApplyColorMember<&ComputedStyle::backgroundColor>),
    Property<&ComputedStyle::backgroundImage>("background-image", Inherited::No,
                                              &ApplyBackgroundImage),
    KeywordProperty<&ComputedStyle::backgroundRepeat, kBackgroundRepeats>("background-repeat",
                                                                          Inherited::No),
    {"background-position", Inherited::No, &ApplyBackgroundPosition, &CopyBackgroundPosition},
    Property<&ComputedStyle::backgroundSize>("background-size", Inherited::No,
                                             &ApplyBackgroundSize),
    KeywordProperty<&ComputedStyle::position, kPositions>("position", Inherited::No),
    LengthProperty<&ComputedStyle::top, kPercent | kAuto | kNegative>("top", Inherited::No),
    LengthProperty<&ComputedStyle::right, kPercent | kAuto | kNegative>("right", Inherited::No),
    LengthProperty<&ComputedStyle::bottom, kPercent | kAuto | kNegative>("bottom", Inherited::No),
    LengthProperty<&ComputedStyle::left, kPercent | kAuto | kNegative>("left", Inherited::No),
    Property<&ComputedStyle::zIndex>("z-index", Inherited::No, &ApplyZIndex),
    KeywordProperty<&ComputedStyle::overflow, kOverflows>("overflow", Inherited::No),
    Property<&ComputedStyle::clip>("clip", Inherited::No, &ApplyClip),
    Property<&ComputedStyle::clipPath>("clip-path", Inherited::No, &ApplyClipPath),
    // Older engines read only the prefixed form, and books give both.
    Property<&ComputedStyle::clipPath>("-webkit-clip-path", Inherited::No, &ApplyClipPath),
    Property<&ComputedStyle::textDecorationLine>("text-decoration-line", Inherited::No,
                                                 &ApplyTextDecorationLine),
    Property<&ComputedStyle::verticalAlign>("vertical-align", Inherited::No, &ApplyVerticalAlign),
    LengthProperty<&ComputedStyle::marginTop, kPercent | kAuto | kNegative>("margin-top",
                                                                            Inherited::No),
    LengthProperty<&ComputedStyle::marginRight, kPercent | kAuto | kNegative>("margin-right",
                                                                              Inherited::No),
    LengthProperty<&ComputedStyle::marginBottom, kPercent | kAuto | kNegative>("margin-bottom",
                                                                               Inherited::No),
    LengthProperty<&ComputedStyle::marginLeft, kPercent | kAuto | kNegative>("margin-left",
                                                                             Inherited::No),
    LengthProperty<&ComputedStyle::paddingTop, kPercent>("padding-top", Inherited::No),
    LengthProperty<&ComputedStyle::paddingRight, kPercent>("padding-right", Inherited::No),
    LengthProperty<&ComputedStyle::paddingBottom, kPercent>("padding-bottom", Inherited::No),
    LengthProperty<&ComputedStyle::paddingLeft, kPercent>("padding-left", Inherited::No),
    Property<&ComputedStyle::borderTopWidth>("border-top-width", Inherited::No,
                                             &ApplyBorderWidth<&ComputedStyle::borderTopWidth>),
    Property<&ComputedStyle::borderRightWidth>("border-right-width", Inherited::No,
                                               &ApplyBorderWidth<&ComputedStyle::borderRightWidth>),
    Property<&ComputedStyle::borderBottomWidth>(
        "border-bottom-width", Inherited::No, &ApplyBorderWidth<&ComputedStyle::borderBottomWidth>),
    Property<&ComputedStyle::borderLeftWidth>("border-left-width", Inherited::No,
                                              &ApplyBorderWidth<&ComputedStyle::borderLeftWidth>),
    KeywordProperty<&ComputedStyle::borderTopStyle, kBorderStyles>("border-top-style",
                                                                   Inherited::No),
    KeywordProperty<&ComputedStyle::borderRightStyle, kBorderStyles>("border-right-style",
                                                                     Inherited::No),
    KeywordProperty<&ComputedStyle::borderBottomStyle, kBorderStyles>("border-bottom-style",
                                                                      Inherited::No),
    KeywordProperty<&ComputedStyle::borderLeftStyle, kBorderStyles>("border-left-style",
                                                                    Inherited::No),
    Property<&ComputedStyle::borderTopColor>("border-top-color", Inherited::No,
                                             &ApplyColorMember<&ComputedStyle::borderTopColor>),
    Property<&ComputedStyle::borderRightColor>("border-right-color", Inherited::No,
                                               &ApplyColorMember<&ComputedStyle::borderRightColor>),
    Property<&ComputedStyle::borderBottomColor>(
        "border-bottom-color", Inherited::No, &ApplyColorMember<&ComputedStyle::borderBottomColor>),
    Property<&ComputedStyle::borderLeftColor>("border-left-color", Inherited::No,
                                              &ApplyColorMember<&ComputedStyle::borderLeftColor>),
    Property<&ComputedStyle::borderTopLeftRadius>(
        "border-top-left-radius", Inherited::No,
        &ApplyBorderRadius<&ComputedStyle::borderTopLeftRadius>),
    Property<&ComputedStyle::borderTopRightRadius>(
        "border-top-right-radius", Inherited::No,
        &ApplyBorderRadius<&ComputedStyle::borderTopRightRadius>),
    Property<&ComputedStyle::borderBottomRightRadius>(
        "border-bottom-right-radius", Inherited::No,
        &ApplyBorderRadius<&ComputedStyle::borderBottomRightRadius>),
    Property<&ComputedStyle::borderBottomLeftRadius>(
        "border-bottom-left-radius", Inherited::No,
        &ApplyBorderRadius<&ComputedStyle::borderBottomLeftRadius>),
    LengthProperty<&ComputedStyle::width, kPercent | kAuto>("width", Inherited::No),
    LengthProperty<&ComputedStyle::height, kPercent | kAuto>("height", Inherited::No),
    Property<&ComputedStyle::minWidth>("min-width", Inherited::No,
                                       &ApplyMinSize<&ComputedStyle::minWidth>),
    Property<&ComputedStyle::minHeight>("min-height", Inherited::No,
                                        &ApplyMinSize<&ComputedStyle::minHeight>),
    LengthProperty<&ComputedStyle::maxWidth, kPercent | kNone>("max-width", Inherited::No),
    LengthProperty<&ComputedStyle::maxHeight, kPercent | kNone>("max-height", Inherited::No),
    KeywordProperty<&ComputedStyle::floatMode, kFloats>("float", Inherited::No),
    KeywordProperty<&ComputedStyle::clear, kClears>("clear", Inherited::No),
    KeywordProperty<&ComputedStyle::breakBefore, kBreaks>("break-before", Inherited::No),
    KeywordProperty<&ComputedStyle::breakAfter, kBreaks>("break-after", Inherited::No),
    KeywordProperty<&ComputedStyle::breakBefore, kPageBreaks>("page-break-before", Inherited::No),
    KeywordProperty<&ComputedStyle::breakAfter, kPageBreaks>("page-break-after", Inherited::No),
    KeywordProperty<&ComputedStyle::breakInside, kBreakInsides>("break-inside", Inherited::No),
    KeywordProperty<&ComputedStyle::breakInside, kBreakInsides>("page-break-inside", Inherited::No),
};

struct Shorthand {
    std::string_view name;
    ApplyFunction apply;
    std::string_view longhands;  // separated by spaces, for inherit, initial and unset
};

// Each shorthand lists its longhands so that a wide keyword can reach each of them by name;
// text-decoration covers only the lines.
const Shorthand kShorthands[] = {
    {"font", &ApplyFont, "font-style font-variant font-weight font-size line-height font-family"},
    {"margin", &ApplyMargin, "margin-top margin-right margin-bottom margin-left"},
    {"padding", &ApplyPadding, "padding-top padding-right padding-bottom padding-left"},
    {"border-width", &ApplyBorderWidths,
     "border-top-width border-right-width border-bottom-width border-left-width"},
    {"border-style", &ApplyBorderStyles,
     "border-top-style border-right-style border-bottom-style border-left-style"},
    {"border-color", &ApplyBorderColors,
     "border-top-color border-right-color border-bottom-color border-left-color"},
    {"border", &ApplyBorderSides<0, 4>,
     "border-top-width border-right-width border-bottom-width border-left-width "
     "border-top-style border-right-style border-bottom-style border-left-style "
     "border-top-color border-right-color border-bottom-color border-left-color"},
    {"border-top", &ApplyBorderSides<0, 1>, "border-top-width border-top-style border-top-color"},
    {"border-right", &ApplyBorderSides<1, 1>,
     "border-right-width border-right-style border-right-color"},
    {"border-bottom", &ApplyBorderSides<2, 1>,
     "border-bottom-width border-bottom-style border-bottom-color"},
    {"border-left", &ApplyBorderSides<3, 1>,
     "border-left-width border-left-style border-left-color"},
    {"border-radius", &ApplyBorderRadii,
     "border-top-left-radius border-top-right-radius border-bottom-right-radius "
     "border-bottom-left-radius"},
    {"list-style", &ApplyListStyle, "list-style-type list-style-position"},
    {"background", &ApplyBackground,
     "background-color background-image background-repeat background-position background-size"},
    {"text-decoration", &ApplyTextDecoration, "text-decoration-line"},
};

// A property by its name in any case. Every declaration of every element with a style of its
// own is looked up here, so the names are hashed once rather than compared one by one.
template <typename Property, std::size_t N>
const Property* FindProperty(std::string_view name, const Property (&table)[N]) {
    // Built on the first call of each instantiation from the table passed then; its keys view the
    // table's names, which live for the whole program.
    static const std::unordered_map<std::string_view, const Property*> byName = [&] {
        std::unordered_map<std::string_view, const Property*> names;
        for (const Property& property : table) {
            names.emplace(property.name, &property);
        }
        return names;
    }();
    // Lower-case names are looked up as they are; only a name with a capital is first copied to
    // lower case.
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
        const auto found = byName.find(lower);
        return found == byName.end() ? nullptr : found->second;
    }
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

const Longhand* FindLonghand(std::string_view name) {
    return FindProperty(name, kLonghands);
}

const Shorthand* FindShorthand(std::string_view name) {
    return FindProperty(name, kShorthands);
}

enum class WideKeyword { Inherit, Initial, Unset };

constexpr Keyword<WideKeyword> kWideKeywords[] = {
    {"inherit", WideKeyword::Inherit},
    {"initial", WideKeyword::Initial},
    {"unset", WideKeyword::Unset},
};

// inherit copies from the parent and initial from InitialStyle; unset inherits only for an
// inherited property, so unset on color takes the parent's colour and on margin-top the initial
// margin.
void ApplyWideKeyword(ComputedStyle& style, const Longhand& longhand, WideKeyword keyword,
                      const ComputedStyle& parent, const StyleContext& context) {
    const bool inherits = keyword == WideKeyword::Inherit ||
                          (keyword == WideKeyword::Unset && longhand.inherited == Inherited::Yes);
    if (inherits) {
        longhand.copy(style, parent);
    } else {
        // InitialStyle is built at each call, so its font size follows the context's medium size.
        longhand.copy(style, InitialStyle(context));
    }
}

// The two names that set font-size, which ApplyDeclarations runs in a first pass.
bool IsFontSizeProperty(std::string_view property) {
    return EqualsIgnoreCase(property, "font-size") || EqualsIgnoreCase(property, "font");
}

}  // namespace

// Reads transparent, currentcolor, or anything ParseColorValue accepts, after trimming blanks.
std::optional<CssColor> ParseCssColor(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "transparent")) {
        return CssColor{kTransparent};
    }
    if (EqualsIgnoreCase(text, "currentcolor")) {
        return CssColor{{}, true};
    }
    const auto components = ParseColorValue(text);
    if (!components) {
        return std::nullopt;
    }
    // Each channel takes its component shifted right by 24 bits; alpha starts at 255, opaque.
    RgbaColor color{static_cast<std::uint8_t>(components->red >> 24),
                    static_cast<std::uint8_t>(components->green >> 24),
                    static_cast<std::uint8_t>(components->blue >> 24), 255};
    // ParseColorValue has checked the text; what it drops is the alpha of rgba() and rgb().
    if (StartsWithIgnoreCase(text, "rgb")) {
        const std::size_t open = text.find('(');
        const std::size_t close = text.rfind(')');
        if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
            const auto channels = SplitTopLevel(text.substr(open + 1, close - open - 1), ',');
            // Alpha comes from a fourth comma-separated channel: "rgba(0, 0, 0, 0.5)" gives 0.5 ×
            // 255 = 127.5, rounded to 128, as does "50%". Values outside 0 to 1 are clamped.
            if (channels.size() == 4) {
                if (const auto alpha = ParseDimension(channels[3])) {
                    const double fraction =
                        alpha->unit == "%" ? alpha->number / 100 : alpha->number;
                    color.alpha = static_cast<std::uint8_t>(
                        std::lround(std::clamp(fraction, 0.0, 1.0) * 255));
                }
            }
        }
    }
    return CssColor{color};
}

// The initial values are ComputedStyle's defaults, except the font size, which is the context's
// medium size.
ComputedStyle InitialStyle(const StyleContext& context) {
    ComputedStyle style;
    style.fontSize = context.mediumFontSize;
    return style;
}

// A child's starting style: inherited members copied from the parent, the others left at
// ComputedStyle's defaults.
ComputedStyle InheritedStyle(const ComputedStyle& parent) {
    ComputedStyle style;
    for (const Longhand& longhand : kLonghands) {
        if (longhand.inherited == Inherited::Yes) {
            longhand.copy(style, parent);
        }
    }
    return style;
}

bool ApplyDeclaration(ComputedStyle& style, const CssDeclaration& declaration,
                      const ComputedStyle& parent, const StyleContext& context) {
    const std::string_view value = Trim(declaration.value);
    // A blank value is no declaration and returns false.
    if (value.empty()) {
        return false;
    }
    // Wide keywords are checked before any parser runs, so inherit never reaches the value parsers
    // of either kind of property.
    const auto wide = LookupKeyword(value, kWideKeywords);
    if (const Longhand* longhand = FindLonghand(declaration.property)) {
        if (wide) {
            ApplyWideKeyword(style, *longhand, *wide, parent, context);
            return true;
        }
        return longhand->apply(style, value, parent, context);
    }
    if (const Shorthand* shorthand = FindShorthand(declaration.property)) {
        if (wide) {
            // A shorthand's wide keyword goes to each of its longhands, so "margin: inherit"
            // copies all four margins from the parent.
            for (const std::string_view name : SplitComponents(shorthand->longhands)) {
                if (const Longhand* longhand = FindLonghand(name)) {
                    ApplyWideKeyword(style, *longhand, *wide, parent, context);
                }
            }
            return true;
        }
        return shorthand->apply(style, value, parent, context);
    }
    // An unknown property returns false and changes nothing.
    return false;
}

// Declarations come in cascade order, a later one overwriting an earlier. The font size is settled
// in a first pass so that "margin: 2em; font-size: 20px" gives a 40 px margin.
void ApplyDeclarations(ComputedStyle& style, std::span<const CssDeclaration* const> declarations,
                       const ComputedStyle& parent, const StyleContext& context) {
    for (const CssDeclaration* declaration : declarations) {
        if (IsFontSizeProperty(declaration->property)) {
            ApplyDeclaration(style, *declaration, parent, context);
        }
    }
    // Applying the font size again is harmless: it depends only on the parent.
    for (const CssDeclaration* declaration : declarations) {
        ApplyDeclaration(style, *declaration, parent, context);
    }
}

// The same for a vector of declarations, passed on by pointer in their order.
void ApplyDeclarations(ComputedStyle& style, const std::vector<CssDeclaration>& declarations,
                       const ComputedStyle& parent, const StyleContext& context) {
    std::vector<const CssDeclaration*> pointers;
    pointers.reserve(declarations.size());
    for (const CssDeclaration& declaration : declarations) {
        pointers.push_back(&declaration);
    }
    ApplyDeclarations(style, pointers, parent, context);
}

// A border whose style is none or hidden takes no room whatever its width: a 3 px width with no
// style gives 0.
double UsedBorderWidth(const ComputedStyle& style, BoxSide side) {
    const auto index = static_cast<std::size_t>(side);
    const CssBorderStyle borderStyle = style.*kBorderStyleMembers[index];
    if (borderStyle == CssBorderStyle::None || borderStyle == CssBorderStyle::Hidden) {
        return 0;
    }
    return style.*kBorderWidthMembers[index];
}

// A number scales with the font: 1.5 at 16 px is 24 px, and normal at 16 px is 1.2 × 16 = 19.2 px.
double UsedLineHeight(const ComputedStyle& style) {
    switch (style.lineHeight.kind) {
        case LineHeightKind::Number:
            return style.lineHeight.value * style.fontSize;
        case LineHeightKind::Px:
            return style.lineHeight.value;
        case LineHeightKind::Normal:
            break;
    }
    return kNormalLineHeight * style.fontSize;
}

}  // namespace quirelle
