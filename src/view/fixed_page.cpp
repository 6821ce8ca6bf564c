#include "view/fixed_page.hpp"

#include <algorithm>
#include <cmath>

namespace quirelle {

std::optional<Viewport> FixedPageOf(const BookState& book, int row, std::string_view shownPath,
                                    std::string_view text) {
    if (row < 0 || row >= book.documentCount) {
        return std::nullopt;
    }
    const DocumentEntry& entry = book.documents[static_cast<std::size_t>(row)];
    if (!entry.prePaginated || entry.href != shownPath) {
        return std::nullopt;
    }
    return ViewportOf(DocumentTree::Parse(text));
}

ViewScale FixedPageScale(Viewport page, int areaWidth) {
    ViewScale scale;
    scale.layoutWidth = page.width;
    scale.layoutHeight = page.height;
    scale.zoom = areaWidth > 0 ? areaWidth / page.width : 1.0;
    scale.left = std::max(0.0, std::floor((areaWidth - scale.ToDevice(page.width)) / 2.0));
    return scale;
}

}  // namespace quirelle
