#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "document/document_tree.hpp"
#include "style/computed_style.hpp"

namespace quirelle {

// The computed style of every node of a document, by node. Elements that inherit the same
// style and are given the same declarations share one style, so that a chapter of ten thousand
// alike paragraphs holds a few dozen styles instead of ten thousand copies of one. A text
// node reads its parent's style.
class StyleTable {
  public:
    using StyleId = std::uint32_t;

    StyleTable() = default;
    // Moved, never copied: the nodes point into the styles, which a move keeps in place.
    StyleTable(StyleTable&&) = default;
    StyleTable& operator=(StyleTable&&) = default;
    StyleTable(const StyleTable&) = delete;
    StyleTable& operator=(const StyleTable&) = delete;
    // One style for each node, none shared: for tests and tools that set styles by hand.
    explicit StyleTable(std::vector<ComputedStyle> styles);

    // The layout asks this for every piece of every line: one load, not a deque's two.
    const ComputedStyle& operator[](NodeIndex node) const { return *byNode_[node]; }
    // How many nodes have a style: every node of the document it was computed for.
    std::size_t size() const { return ofNode_.size(); }
    // How many different styles the nodes share.
    std::size_t distinctCount() const { return styles_.size(); }

    // Building: a new style, and a node given one.
    // A node not given a style has the first one added.
    StyleId Add(ComputedStyle style);
    const ComputedStyle& style(StyleId id) const { return styles_[id]; }
    StyleId IdOf(NodeIndex node) const { return ofNode_[node]; }
    void Resize(std::size_t nodes);
    void Assign(NodeIndex node, StyleId id) {
        ofNode_[node] = id;
        byNode_[node] = &styles_[id];
    }

  private:
    // A deque, so that a style stays where it is while the styles of its children are added.
    std::deque<ComputedStyle> styles_;
    std::vector<StyleId> ofNode_;
    std::vector<const ComputedStyle*> byNode_;  // &styles_[ofNode_[node]]
};

}  // namespace quirelle
