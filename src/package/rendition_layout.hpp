#pragma once

#include <string_view>

namespace quirelle {

// How the package lays a document out: as a flowing text, or as a page of its own designed size.
enum class RenditionLayout { Unsaid, Reflowable, PrePaginated };

// The layout the text of `<meta property="rendition:layout">` gives the whole book.
RenditionLayout RenditionLayoutOfMeta(std::string_view text);

// The layout an itemref's properties give its document ("rendition:layout-pre-paginated" among
// other tokens); Unsaid when they give none.
RenditionLayout RenditionLayoutOfProperties(std::string_view properties);

// Whether a document is laid out as a fixed page: its itemref decides, else the book's meta.
bool IsPrePaginated(RenditionLayout book, RenditionLayout item);

}  // namespace quirelle
