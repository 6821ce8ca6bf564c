/*
 * Decides whether the document on display is shown as a page of fixed size, and how that page is
 * scaled into the view. FixedPageOf first checks that the reading-order row is the document on
 * display. For XHTML it reads the size from the loaded text. For SVG it reads the drawing from the
 * archive, takes its size, and replaces the text buffer with a generated XHTML page from
 * WholePagePicture. FixedPageScale then fits that size across the view's width.
 */
#include "view/fixed_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/paths.hpp"

namespace quirelle {

namespace {

bool IsSvgEntry(const DocumentEntry& entry) {
    // A non-empty media type decides on its own; the file suffix is checked only when the media
    // type is empty, and only the all-lower or all-upper spelling counts.
    if (!entry.mediaType.empty()) {
        return entry.mediaType == "image/svg+xml";
    }
    const std::string_view href = entry.href;
    return href.size() >= 4 && (href.ends_with(".svg") || href.ends_with(".SVG"));
}

// Whether the drawing's root leaves its width to the window: "100%", or no width at all.
bool TakesWindowWidth(const DocumentTree& drawing) {
    const NodeIndex root = drawing.root();
    if (root == kNoNode || drawing.LocalName(root) != "svg") {
        return false;
    }
    std::string_view width = drawing.AttributeValue(root, "width");
    // Only trailing blanks are removed, so "100% " counts as percent, while "600" or "50%x" does
    // not take the window's width.
    while (!width.empty() && (width.back() == ' ' || width.back() == '\t')) {
        width.remove_suffix(1);
    }
    return width.empty() || width.back() == '%';
}

bool Store(ArchiveBuffer& buffer, const std::string& text) {
    // The text needs room for its terminating NUL, so a capacity of 10 holds at most 9 characters.
    // On failure the buffer is left untouched.
    if (!buffer.data || text.size() + 1 > buffer.capacity) {
        return false;
    }
    std::memcpy(buffer.data.get(), text.c_str(), text.size() + 1);
    buffer.size = static_cast<std::uint32_t>(text.size());
    return true;
}

}  // namespace

std::optional<Viewport> FixedPageOf(Book& book, int row, std::string_view shownPath,
                                    ArchiveBuffer& text) {
    if (row < 0 || row >= book.documentCount) {
        return std::nullopt;
    }
    const DocumentEntry& entry = book.documents[static_cast<std::size_t>(row)];
    // The text buffer holds the document on display, so any other row would be measured from the
    // wrong text.
    if (entry.href != shownPath) {
        return std::nullopt;
    }
    if (!IsSvgEntry(entry)) {
        if (!entry.prePaginated ||
            ContentKindOf(entry.mediaType, entry.href) != ContentKind::Document) {
            return std::nullopt;
        }
        // For XHTML the loaded text itself is parsed and kept unchanged.
        return ViewportOf(DocumentTree::Parse(text.Text()));
    }
    // The page holding a drawing of the reading order names only the file: its size is in the
    // drawing.
    const std::optional<std::string> svg = ArchiveOf(book).Read(entry.href);
    if (!svg) {
        return std::nullopt;
    }
    const DocumentTree drawing = DocumentTree::Parse(*svg);
    // A flowing drawing is treated as a fixed page only when its width is left to the window.
    if (!entry.prePaginated && !TakesWindowWidth(drawing)) {
        return std::nullopt;
    }
    const std::optional<Viewport> page = ViewportOf(drawing);
    // When the generated page does not fit, the result is nothing and the buffer keeps the
    // drawing's own source.
    if (!page || !Store(text, WholePagePicture(FilePart(entry.href), *page))) {
        return std::nullopt;
    }
    return page;
}

std::string WholePagePicture(std::string_view pictureName, Viewport page) {
    std::string name;
    for (const char c : pictureName) {
        // The name goes into a double-quoted src attribute, so only the ampersand, the less-than
        // sign and the double quote are escaped.
        switch (c) {
            case '&':
                name += "&amp;";
                break;
            case '<':
                name += "&lt;";
                break;
            case '"':
                name += "&quot;";
                break;
            default:
                name += c;
        }
    }
    char size[96];
    // For example, a 600 by 800 page gives "width: 600.000px; height: 800.000px".
    std::snprintf(size, sizeof size, "width: %.3fpx; height: %.3fpx", page.width, page.height);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>"
           "body { margin: 0 } img { display: block; " +
           std::string(size) + " }</style></head><body><img alt=\"\" src=\"" + name +
           "\" /></body></html>";
}

ViewScale FixedPageScale(Viewport page, int areaWidth) {
    ViewScale scale;
    scale.layoutWidth = page.width;
    scale.layoutHeight = page.height;
    // An area without width falls back to a zoom of 1. Otherwise, a 600-wide page in a 900-pixel
    // area gets a zoom of 1.5.
    scale.zoom = areaWidth > 0 ? areaWidth / page.width : 1.0;
    // The left offset is half of the space the area leaves beside the page's device width, rounded
    // down and never negative.
    scale.left = std::max(0.0, std::floor((areaWidth - scale.ToDevice(page.width)) / 2.0));
    return scale;
}

}  // namespace quirelle
