/*
 * Finds a pre-paginated page's designed size: from an SVG root's width and height or its viewBox,
 * or from the content of an XHTML head's viewport meta. Each number is read with from_chars and
 * must be finite and positive and no more than kLargestSide.
 */
#include "document/viewport.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace quirelle {

namespace {

// No real page is this large; a size beyond it is a fault, not a design.
constexpr double kLargestSide = 100'000.0;

// All blanks, or an empty text, gives an empty view.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A positive length in pixels: a number, with "px" or nothing after it.
std::optional<double> PixelLength(std::string_view text) {
    // Blanks are trimmed before "px" is taken off, so " 600px " reads as 600, while "600 px"
    // leaves a blank after the number and is refused.
    text = Trim(text);
    if (text.ends_with("px")) {
        text.remove_suffix(2);
    }
    double value = 0;
    // The whole rest must be the number, so "100%", "device-width" or "600em" give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0 || value > kLargestSide) {
        return std::nullopt;
    }
    return value;
}

// Width and height are used only when both read as pixel lengths. Otherwise, for example with
// width="100%", the viewBox is tried, and only its third and fourth numbers become the size,
// though all four must read.
std::optional<Viewport> SvgViewport(const DocumentTree& tree, NodeIndex root) {
    const auto width = PixelLength(tree.AttributeValue(root, "width"));
    const auto height = PixelLength(tree.AttributeValue(root, "height"));
    if (width && height) {
        return Viewport{*width, *height};
    }
    // "0 0 600 800", parted by blanks or commas.
    std::string box(tree.AttributeValue(root, "viewBox"));
    // from_chars stops at a comma and does not skip blanks, so separators become spaces and Trim
    // before each number skips them: "0,0,600,800" reads like "0 0 600 800".
    for (char& c : box) {
        if (c == ',' || c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    double numbers[4];
    std::string_view rest = box;
    for (double& number : numbers) {
        rest = Trim(rest);
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (error != std::errc() || !std::isfinite(number)) {
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    }
    // Text after the fourth number, such as a fifth number, refuses the whole box.
    if (!Trim(rest).empty() || numbers[2] <= 0 || numbers[3] <= 0 || numbers[2] > kLargestSide ||
        numbers[3] > kLargestSide) {
        return std::nullopt;
    }
    return Viewport{numbers[2], numbers[3]};
}

}  // namespace

// Splits at each comma or semicolon and skips pieces with no '='. Keys are trimmed here and values
// by PixelLength, and a repeated key replaces the earlier value. Example: "width=600; height=800"
// gives 600 by 800, while "width=device-width, height=800" leaves width empty and gives nothing.
std::optional<Viewport> ParseViewportContent(std::string_view content) {
    std::optional<double> width, height;
    while (!content.empty()) {
        const std::size_t cut = content.find_first_of(",;");
        const std::string_view pair = content.substr(0, cut);
        content = cut == std::string_view::npos ? std::string_view() : content.substr(cut + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = Trim(pair.substr(0, equals));
        const std::string_view value = pair.substr(equals + 1);
        if (key == "width") {
            width = PixelLength(value);
        } else if (key == "height") {
            height = PixelLength(value);
        }
    }
    if (!width || !height) {
        return std::nullopt;
    }
    return Viewport{*width, *height};
}

// Looks only at `head` children of the root and at `meta` children of those, by local name and
// whatever their namespace. The first viewport meta found decides, even when its content does not
// parse.
std::optional<Viewport> ViewportOf(const DocumentTree& tree) {
    const NodeIndex root = tree.root();
    if (root == kNoNode) {
        return std::nullopt;
    }
    if (tree.LocalName(root) == "svg") {
        return SvgViewport(tree, root);
    }
    // The meta is in the head, near the top: the walk stops at the body.
    for (NodeIndex part = tree.firstChild(root); part != kNoNode; part = tree.nextSibling(part)) {
        if (!tree.IsElement(part) || tree.LocalName(part) != "head") {
            continue;
        }
        for (NodeIndex meta = tree.firstChild(part); meta != kNoNode;
             meta = tree.nextSibling(meta)) {
            if (tree.IsElement(meta) && tree.LocalName(meta) == "meta" &&
                tree.AttributeValue(meta, "name") == "viewport") {
                return ParseViewportContent(tree.AttributeValue(meta, "content"));
            }
        }
    }
    return std::nullopt;
}

}  // namespace quirelle
