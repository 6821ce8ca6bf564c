#pragma once

#include <cstddef>
#include <vector>

#include "document/document_tree.hpp"
#include "style/style_table.hpp"

namespace quirelle {

// The part of a document that a first screen needs, so that a long document shows its place
// before the rest of it is laid out: the nodes from `first` up to `end`, inside the ancestors
// of `first`. Its edges fall between the blocks of a plain flow, never inside a paragraph, a
// table or a float, so that what it holds is laid out as the whole document lays it out.
class DocumentWindow {
  public:
    // The whole document.
    DocumentWindow() = default;

    // From the block that holds `from` (the top for kNoNode) through about `textBytes` of text,
    // ended at the end of the block where that much was reached.
    static DocumentWindow Around(const DocumentTree& tree, const StyleTable& styles, NodeIndex from,
                                 std::size_t textBytes);

    bool whole() const { return whole_; }
    NodeIndex first() const { return first_; }
    // Whether the window runs on to the document's end: growing it would add nothing below.
    bool ReachesEnd(const DocumentTree& tree) const { return whole_ || end_ >= tree.size(); }
    bool Holds(NodeIndex node) const;

  private:
    bool whole_ = true;
    NodeIndex first_ = 0;
    NodeIndex end_ = 0;
    std::vector<NodeIndex> ancestors_;  // of `first_`
};

}  // namespace quirelle
