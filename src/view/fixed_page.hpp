#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/viewport.hpp"
#include "package/archive.hpp"
#include "package/book.hpp"
#include "view/view_scale.hpp"

namespace quirelle {

// The designed size of the document on display when it is laid out as a page of its own size,
// else nothing (a flowing document). The reading order's entry `row` must be the document shown
// (`shownPath`), loaded into `text`:
// - a pre-paginated XHTML page that names its size (meta viewport);
// - an SVG document, pre-paginated, of its size or viewBox; or, flowing, one as wide as its
//   window (width given in percent, or not at all) with a viewBox: drawn across the whole view
//   as a browser draws it across its window, not squeezed into the text column.
// For an SVG document, `text` becomes a page holding the drawing over the whole of that size.
std::optional<Viewport> FixedPageOf(Book& book, int row, std::string_view shownPath,
                                    ArchiveBuffer& text);

// A page of `page`'s size covered by the picture `pictureName`, without margins: an SVG document
// has no body, and its drawing starts at the window's corner.
std::string WholePagePicture(std::string_view pictureName, Viewport page);

// A fixed page laid out at its own size and drawn as wide as the view: the zoom is the view's
// width over the page's, whatever the zoom setting, as a picture book's page is meant to be seen
// whole across.
ViewScale FixedPageScale(Viewport page, int areaWidth);

}  // namespace quirelle
