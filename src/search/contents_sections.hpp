#pragma once

#include <string>
#include <vector>

#include "document/text_offset.hpp"
#include "package/contents_tree.hpp"

namespace quirelle {

// The book's contents as sections of the reading order, so that each hit is headed by the entry
// it falls under: the last entry at or before it, in its own document or an earlier one. An
// entry's place within its document is its fragment's text offset, which the search finds as it
// parses (see BookSearch's anchors); hits arrive in reading order, so each document's entries
// are placed before its hits are headed.
class ContentsSections {
  public:
    // `members` are the reading order's member paths from the archive's root (as the contents
    // name them); `names` what a document goes by when no entry comes before it.
    ContentsSections(const std::vector<ContentsEntry>& contents,
                     const std::vector<std::string>& members, std::vector<std::string> names);

    // The ids to place in each document (empty where the entries have no fragment).
    std::vector<std::vector<std::string>> Anchors() const;

    // Places `document`'s entries at the offsets found for its anchors, in Anchors()' order.
    void Place(int document, const std::vector<TextOffset>& anchorOffsets);

    // The label of the section a hit at `offset` in `document` falls under.
    const std::string& LabelOf(int document, TextOffset offset) const;

  private:
    struct Section {
        std::string label;
        std::string fragment;  // empty: the document's top
        TextOffset offset = 0;
    };
    // By document: its entries in the contents' order until placed, then in text order.
    std::vector<std::vector<Section>> sections_;
    std::vector<std::string> names_;
};

}  // namespace quirelle
