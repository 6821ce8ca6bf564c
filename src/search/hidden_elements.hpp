#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/document_tree.hpp"
#include "style/css_sheet.hpp"
#include "style/selector.hpp"

namespace quirelle {

// Which elements of a document are not shown, decided without the whole cascade: by name (head,
// script, style, template and the rest HTML never draws), by the `hidden` attribute, and by the
// `display` declarations of the book's sheets and `style` attributes, of which the one the cascade
// would pick holds (importance, specificity, then source order). Only rules that set `display`
// are kept and matched: a search need not compute every element's style.
class HiddenElements {
  public:
    // Takes the rules of a document's sheets that set `display`, then binds them to its tree. The
    // tree must outlive the calls to IsHidden that follow.
    void Prepare(const std::vector<std::shared_ptr<const CssSheet>>& sheets,
                 const DocumentTree& tree);

    bool IsHidden(const DocumentTree& tree, NodeIndex element) const;

  private:
    // One selector of a rule that sets `display`, with what the cascade weighs it by.
    struct DisplayRule {
        Selector selector;
        bool important = false;
        // Counts the rules in the order the sheets give them.
        std::uint32_t order = 0;
    };

    SelectorAtoms atoms_;
    // Rules that hide, and rules that show: only an element a hiding rule matches needs the others.
    std::vector<DisplayRule> hiding_;
    std::vector<DisplayRule> showing_;
    std::vector<NameId> boundAtoms_;
    SelectorContext context_;
    // The tree's ids of the names never shown that it uses.
    std::vector<NameId> neverShown_;
    NameId hiddenName_ = DocumentTree::kNoName;
    NameId styleName_ = DocumentTree::kNoName;
};

}  // namespace quirelle
