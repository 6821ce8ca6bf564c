/*
 * Builds from an element's old HTML attributes the text of one CSS declaration block, such as
 * "color:red;text-align:center;", and for PresentationalHints parses it into declarations. Each
 * attribute is checked or converted (a font size to a keyword, dimensions to px or %) before the
 * add callback appends it. Anything empty, or holding a character that could close the
 * declaration, is dropped there. Table attributes pass through AddTableHints only on HTML
 * elements, and cells reach up to their table for cellpadding and border. Returning plain text
 * lets a matcher share one parsed block among elements whose hints read the same.
 */
#include "style/presentational_hints.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace quirelle {

namespace {

// A value becomes part of a declaration's text, so nothing in it may end the declaration or
// open another.
bool SafeValue(std::string_view value) {
    // An empty value is refused too, so an attribute that converts to nothing (size="big",
    // width="auto") adds no declaration.
    return !value.empty() && value.find_first_of(";{}!\\") == std::string_view::npos;
}

// `<font size>`: 1 to 7, or a step up or down from 3, as HTML maps them to the size keywords.
std::string_view FontSizeKeyword(std::string_view value) {
    // size="5" gives kKeywords[4], "x-large"; "+2" gives 3+2=5, also "x-large"; "-5" gives 3-5=-2,
    // clamped to 1, "x-small"; "9" clamps to 7, "xxx-large".
    static constexpr std::array<std::string_view, 7> kKeywords = {
        "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large"};
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    int sign = 0;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        sign = value.front() == '+' ? 1 : -1;
        value.remove_prefix(1);
    }
    int number = 0;
    std::size_t digits = 0;
    for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9'; ++digits) {
        // Capping at 100 keeps a long string of digits from overflowing int; any value above 7
        // clamps to the same keyword anyway.
        number = std::min(number * 10 + (value[digits] - '0'), 100);
    }
    // A value with no digit, such as "+" or "big", gives an empty keyword, which add then refuses.
    if (digits == 0) {
        return {};
    }
    const int size = std::clamp(sign == 0 ? number : 3 + sign * number, 1, 7);
    return kKeywords[static_cast<std::size_t>(size - 1)];
}

bool IsAlignValue(std::string_view value) {
    // ASCII letters are compared ignoring case, and the value is then passed on as written, e.g.
    // align="CENTER" adds "text-align:CENTER".
    for (const std::string_view known : {"left", "right", "center", "justify"}) {
        if (value.size() == known.size() &&
            std::equal(value.begin(), value.end(), known.begin(),
                       [](char a, char b) { return (a | 0x20) == b; })) {
            return true;
        }
    }
    return false;
}

// A dimension attribute as HTML reads it: digits, with an optional fraction and a percent sign;
// whatever follows them is let go. Empty when it starts with no digit.
std::string DimensionValue(std::string_view value, bool percentAllowed) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    std::size_t end = 0;
    // Examples: "120" gives "120px", " 50%" gives "50%" when a percent is allowed, "12.5em" gives
    // "12.5px", "1.23456" gives "1.234px" (a dot and at most three digits), and "abc" gives "".
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') {
        ++end;
    }
    if (end == 0) {
        return {};
    }
    // Only the first nine integer digits are kept.
    std::string number(value.substr(0, std::min<std::size_t>(end, 9)));
    if (end < value.size() && value[end] == '.') {
        std::size_t fraction = end + 1;
        while (fraction < value.size() && value[fraction] >= '0' && value[fraction] <= '9') {
            ++fraction;
        }
        // A dot with no digit after it adds nothing, but is still passed over, so "5.%" reads as
        // "5%".
        if (fraction > end + 1) {
            number += value.substr(end, std::min<std::size_t>(fraction - end, 4));
        }
        end = fraction;
    }
    const bool percent = end < value.size() && value[end] == '%';
    // A percent where none is allowed gives nothing, e.g. height="50%" adds no height at all
    // rather than "50px".
    if (percent && !percentAllowed) {
        return {};
    }
    return number + (percent ? "%" : "px");
}

bool IsVerticalAlignValue(std::string_view value) {
    for (const std::string_view known : {"top", "middle", "bottom", "baseline"}) {
        if (value.size() == known.size() &&
            std::equal(value.begin(), value.end(), known.begin(),
                       [](char a, char b) { return (a | 0x20) == b; })) {
            return true;
        }
    }
    return false;
}

// The table a cell belongs to, whose cellpadding and border reach its cells.
NodeIndex TableOf(const DocumentTree& tree, NodeIndex cell) {
    // Walks up through parents, looking only at HTML elements. Meeting a td or th first means the
    // cell sits directly in another cell with no table of its own, so no table's attributes reach
    // it.
    for (NodeIndex node = tree.parent(cell); node != kNoNode; node = tree.parent(node)) {
        if (tree.IsElement(node) && tree.IsHtml(node)) {
            const std::string_view name = tree.LocalName(node);
            if (name == "table") {
                return node;
            }
            if (name == "td" || name == "th") {
                return kNoNode;
            }
        }
    }
    return kNoNode;
}

// The `border` attribute of a table: a width in px; present but empty or unreadable is 1.
int TableBorder(const DocumentTree& tree, NodeIndex table) {
    // No attribute gives 0, border="" gives 1, border="3" gives 3, border="thick" gives 0, and
    // border="500" is capped at 100.
    const auto border = tree.Attribute(table, "border");
    if (!border) {
        return 0;
    }
    const std::string value = DimensionValue(*border, false);
    if (value.empty()) {
        return border->empty() ? 1 : 0;
    }
    // atoi stops at the first non-digit, so "2.5px" from DimensionValue yields 2.
    return std::min(std::atoi(value.c_str()), 100);
}

// The old attributes of tables and their cells: border, cellspacing and cellpadding (which the
// cells take from their table), width, height, valign, and align on the table itself.
void AddTableHints(const DocumentTree& tree, NodeIndex element, std::string_view name,
                   const std::function<void(std::string_view, std::string_view)>& add) {
    const bool cell = name == "td" || name == "th";
    if (name == "table") {
        // A table border draws the table's own border in outset gray at the given width.
        if (const int border = TableBorder(tree, element); border > 0) {
            const std::string width = std::to_string(border) + "px";
            add("border-width", width);
            add("border-style", "outset");
            add("border-color", "gray");
        }
        if (const auto spacing = tree.Attribute(element, "cellspacing")) {
            add("border-spacing", DimensionValue(*spacing, false));
        }
        if (const auto align = tree.Attribute(element, "align")) {
            // align="center", in any ASCII case, centres a table through auto side margins; other
            // values add nothing on a table.
            if (align->size() == 6 && std::equal(align->begin(), align->end(), "center",
                                                 [](char a, char b) { return (a | 0x20) == b; })) {
                add("margin-left", "auto");
                add("margin-right", "auto");
            }
        }
    }
    if (cell) {
        // A cell takes padding from its table's cellpadding, and a 1px inset gray border whenever
        // the table has any border, whatever its width.
        if (const NodeIndex table = TableOf(tree, element); table != kNoNode) {
            if (const auto padding = tree.Attribute(table, "cellpadding")) {
                add("padding", DimensionValue(*padding, false));
            }
            if (TableBorder(tree, table) > 0) {
                add("border", "1px inset gray");
            }
        }
    }
    if (name == "table" || cell || name == "col" || name == "colgroup") {
        if (const auto width = tree.Attribute(element, "width")) {
            // Widths may be percentages; heights may not.
            add("width", DimensionValue(*width, true));
        }
    }
    if (cell || name == "tr") {
        if (const auto height = tree.Attribute(element, "height")) {
            add("height", DimensionValue(*height, false));
        }
    }
    if (cell || name == "tr" || name == "thead" || name == "tbody" || name == "tfoot") {
        if (const auto valign = tree.Attribute(element, "valign");
            valign && IsVerticalAlignValue(*valign)) {
            add("vertical-align", *valign);
        }
    }
}

}  // namespace

std::string PresentationalHintText(const DocumentTree& tree, NodeIndex element) {
    const std::string_view name = tree.LocalName(element);
    std::string block;
    // Each declaration is written as property:value; with no spaces, e.g. "text-align:center;".
    const auto add = [&](std::string_view property, std::string_view value) {
        if (SafeValue(value)) {
            block.append(property).append(":").append(value).append(";");
        }
    };
    if (name == "font") {
        if (const auto color = tree.Attribute(element, "color")) {
            add("color", *color);
        }
        if (const auto face = tree.Attribute(element, "face")) {
            add("font-family", *face);
        }
        if (const auto size = tree.Attribute(element, "size")) {
            add("font-size", FontSizeKeyword(*size));
        }
    } else if (name == "p" || name == "div" || name == "td" || name == "th" || name == "tr" ||
               (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
        if (const auto align = tree.Attribute(element, "align"); align && IsAlignValue(*align)) {
            add("text-align", *align);
        }
    }
    if (name == "body" || name == "table" || name == "td" || name == "th" || name == "tr") {
        if (const auto color = tree.Attribute(element, "bgcolor")) {
            add("background-color", *color);
        }
    }
    // Table hints are added only for elements in the HTML namespace.
    if (tree.IsHtml(element)) {
        AddTableHints(tree, element, name, add);
    }
    return block;
}

std::vector<CssDeclaration> PresentationalHints(const DocumentTree& tree, NodeIndex element) {
    const std::string block = PresentationalHintText(tree, element);
    // An element with no hints gets an empty list without running the parser.
    if (block.empty()) {
        return {};
    }
    return ParseDeclarationBlock(block);
}

}  // namespace quirelle
