#include "style/style_table.hpp"

#include <utility>

namespace quirelle {

StyleTable::StyleTable(std::vector<ComputedStyle> styles) {
    ofNode_.resize(styles.size());
    for (std::size_t node = 0; node < styles.size(); ++node) {
        ofNode_[node] = Add(std::move(styles[node]));
    }
}

}  // namespace quirelle
