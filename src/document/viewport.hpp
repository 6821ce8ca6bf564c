#pragma once

#include <optional>
#include <string_view>

#include "document/document_tree.hpp"

namespace quirelle {

// The page size a pre-paginated document is designed at, in CSS pixels.
struct Viewport {
    double width = 0;
    double height = 0;
};

// The designed size of a document: an XHTML page's `<meta name="viewport" content="width=600,
// height=800">`, or an SVG document's width and height in pixels, else its viewBox. Nothing when
// the document names no size in numbers (a missing meta, "device-width", garbage): such a page
// is laid out as a flowing one.
std::optional<Viewport> ViewportOf(const DocumentTree& tree);

// The size a viewport meta's content text gives: "width=600, height=800", pairs parted by commas
// or semicolons, blanks allowed.
std::optional<Viewport> ParseViewportContent(std::string_view content);

}  // namespace quirelle
