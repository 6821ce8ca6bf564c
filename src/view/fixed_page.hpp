#pragma once

#include <optional>
#include <string_view>

#include "document/viewport.hpp"
#include "package/book.hpp"
#include "view/view_scale.hpp"

namespace quirelle {

// The designed size of the document on display when the book lays it out as a fixed page: the
// reading order's entry `row` is pre-paginated, it is the document shown (`shownPath`), and its
// text names a size. Nothing for a flowing document.
std::optional<Viewport> FixedPageOf(const BookState& book, int row, std::string_view shownPath,
                                    std::string_view text);

// A fixed page laid out at its own size and drawn as wide as the view: the zoom is the view's
// width over the page's, whatever the zoom setting, as a picture book's page is meant to be seen
// whole across.
ViewScale FixedPageScale(Viewport page, int areaWidth);

}  // namespace quirelle
