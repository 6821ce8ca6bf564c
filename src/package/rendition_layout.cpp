/*
 * Reads the `rendition:layout` metadata into a RenditionLayout in two forms: the book-wide meta
 * text and an itemref's space-separated properties. IsPrePaginated then combines the two, and the
 * itemref's value wins unless it says nothing.
 */
#include "package/rendition_layout.hpp"

namespace quirelle {

namespace {

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // For example, "  reflowable\n" gives first 2 and last non-blank 11, so the length is 11 - 2 +
    // 1 = 10 and the result is "reflowable".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

RenditionLayout RenditionLayoutOfMeta(std::string_view text) {
    text = Trim(text);
    if (text == "pre-paginated") {
        return RenditionLayout::PrePaginated;
    }
    if (text == "reflowable") {
        return RenditionLayout::Reflowable;
    }
    return RenditionLayout::Unsaid;
}

RenditionLayout RenditionLayoutOfProperties(std::string_view properties) {
    RenditionLayout layout = RenditionLayout::Unsaid;
    while (!properties.empty()) {
        const std::size_t start = properties.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) {
            break;
        }
        properties.remove_prefix(start);
        const std::size_t end = properties.find_first_of(" \t\r\n");
        const std::string_view token = properties.substr(0, end);
        properties = end == std::string_view::npos ? std::string_view() : properties.substr(end);
        // When several layout tokens appear, the last one wins. Runs of blanks between tokens
        // yield no empty token.
        if (token == "rendition:layout-pre-paginated") {
            layout = RenditionLayout::PrePaginated;
        } else if (token == "rendition:layout-reflowable") {
            layout = RenditionLayout::Reflowable;
        }
    }
    return layout;
}

bool IsPrePaginated(RenditionLayout book, RenditionLayout item) {
    // A Reflowable itemref overrides a pre-paginated book, and an Unsaid itemref takes the book's
    // value.
    return (item == RenditionLayout::Unsaid ? book : item) == RenditionLayout::PrePaginated;
}

}  // namespace quirelle
