#pragma once

#include <string>
#include <vector>

#include "document/document_tree.hpp"
#include "style/css_declaration.hpp"

namespace quirelle {

// What an element's old presentational attributes ask for, as declarations that weigh less than
// any rule of the book's sheets: `<font color face size>`, `align` on blocks and cells, `bgcolor`,
// and the tables' `border`, `cellspacing`, `cellpadding`, `width`, `height` and `valign`. Older
// books still set their type and tables this way.
std::vector<CssDeclaration> PresentationalHints(const DocumentTree& tree, NodeIndex element);

// The same as one declaration block's text, empty where the element has none: the cells of a
// table mostly say the same, and a block read once serves them all.
std::string PresentationalHintText(const DocumentTree& tree, NodeIndex element);

}  // namespace quirelle
