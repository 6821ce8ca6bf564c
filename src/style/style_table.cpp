/*
 * Keeps each distinct computed style once and gives every node both its style id and a direct
 * pointer into the deque of styles.
 */
#include "style/style_table.hpp"

#include <algorithm>
#include <utility>

namespace quirelle {

StyleTable::StyleTable(std::vector<ComputedStyle> styles) {
    Resize(styles.size());
    for (std::size_t node = 0; node < styles.size(); ++node) {
        Assign(static_cast<NodeIndex>(node), Add(std::move(styles[node])));
    }
}

StyleTable::StyleId StyleTable::Add(ComputedStyle style) {
    styles_.push_back(std::move(style));
    // Nodes sized before any style existed get the first style as soon as it is added.
    if (styles_.size() == 1) {
        std::fill(byNode_.begin(), byNode_.end(), &styles_.front());
    }
    return static_cast<StyleId>(styles_.size() - 1);
}

void StyleTable::Resize(std::size_t nodes) {
    ofNode_.resize(nodes, 0);
    // New nodes point at nothing until a style is added.
    byNode_.resize(nodes, styles_.empty() ? nullptr : &styles_.front());
}

}  // namespace quirelle
