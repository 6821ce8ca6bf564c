#include "layout/document_window.hpp"

#include <algorithm>

namespace quirelle {

namespace {

// A block of a plain flow: its children stack one under another, and the layout of each
// depends only on what comes before it. A cut between them changes nothing above the cut.
bool IsPlainFlow(const ComputedStyle& style) {
    return (style.display == CssDisplay::Block || style.display == CssDisplay::ListItem) &&
           style.floatMode == CssFloat::None &&
           (style.position == CssPosition::Static || style.position == CssPosition::Relative);
}

bool IsInlineLevel(CssDisplay display) {
    return display == CssDisplay::Inline || display == CssDisplay::InlineBlock ||
           display == CssDisplay::Ruby || display == CssDisplay::RubyText;
}

// The node a window may begin at or end after, on the way from the root to `node`: the child
// of the deepest block of a plain flow whose ancestors are all plain flows, or that block itself
// where the child is inline content, which must not be parted from the rest of its lines.
NodeIndex CutPlaceOf(const DocumentTree& tree, const StyleTable& styles, NodeIndex node) {
    std::vector<NodeIndex> path;
    for (NodeIndex at = node; at != kNoNode; at = tree.parent(at)) {
        path.push_back(at);
    }
    std::reverse(path.begin(), path.end());
    std::size_t plain = 0;  // how many from the root are plain flows
    while (plain < path.size() && tree.IsElement(path[plain]) && IsPlainFlow(styles[path[plain]])) {
        ++plain;
    }
    if (plain == 0) {
        return path.front();
    }
    if (plain == path.size()) {
        return path.back();
    }
    const NodeIndex child = path[plain];
    if (!tree.IsElement(child) || IsInlineLevel(styles[child].display)) {
        return path[plain - 1];
    }
    return child;
}

// The first node after `node` and all it holds.
NodeIndex SubtreeEnd(const DocumentTree& tree, NodeIndex node) {
    for (NodeIndex at = node; at != kNoNode; at = tree.parent(at)) {
        if (tree.nextSibling(at) != kNoNode) {
            return tree.nextSibling(at);
        }
    }
    return static_cast<NodeIndex>(tree.size());
}

// How far above a window's start a float is looked for, in bytes of text: a float reaches as
// far down beside the text as its height, and few are taller than a page of text.
constexpr std::size_t kFloatReach = 16384;

// The window's start moved up to the block of a float shortly above it, which may reach down
// beside the text at the start: the window must hold the float, or the lines beside it would
// be laid out full width until the whole document is.
NodeIndex StartWithFloatsAbove(const DocumentTree& tree, const StyleTable& styles,
                               NodeIndex first) {
    NodeIndex start = first;
    std::size_t text = 0;
    // Nodes come in document order: those before the start are its ancestors, which are plain
    // flows, and what comes before it.
    for (NodeIndex node = first; node-- > 0 && text < kFloatReach;) {
        if (!tree.IsElement(node)) {
            text += tree.TextOf(node).size();
        } else if (styles[node].floatMode != CssFloat::None &&
                   styles[node].display != CssDisplay::None) {
            start = std::min(start, CutPlaceOf(tree, styles, node));
        }
    }
    return start;
}

}  // namespace

DocumentWindow DocumentWindow::Around(const DocumentTree& tree, const StyleTable& styles,
                                      NodeIndex from, std::size_t textBytes) {
    DocumentWindow window;
    if (tree.root() == kNoNode || textBytes == 0) {
        return window;
    }
    const NodeIndex first =
        from == kNoNode || from >= tree.size()
            ? tree.root()
            : StartWithFloatsAbove(tree, styles, CutPlaceOf(tree, styles, from));
    std::size_t text = 0;
    NodeIndex reached = kNoNode;
    for (NodeIndex node = first; node < tree.size(); ++node) {
        if (!tree.IsElement(node)) {
            text += tree.TextOf(node).size();
            if (text >= textBytes) {
                reached = node;
                break;
            }
        }
    }
    if (reached == kNoNode) {
        if (first == tree.root()) {
            return window;  // all of it is no more than asked for
        }
        window.end_ = static_cast<NodeIndex>(tree.size());
    } else {
        // Where the cut falls at an ancestor of the start, the window holds all after it.
        window.end_ = SubtreeEnd(tree, CutPlaceOf(tree, styles, reached));
    }
    if (first == tree.root() && window.end_ >= tree.size()) {
        return window;
    }
    window.whole_ = false;
    window.first_ = first;
    for (NodeIndex at = tree.parent(first); at != kNoNode; at = tree.parent(at)) {
        window.ancestors_.push_back(at);
    }
    return window;
}

bool DocumentWindow::Holds(NodeIndex node) const {
    if (whole_) {
        return true;
    }
    if (node >= first_) {
        return node < end_;
    }
    return std::find(ancestors_.begin(), ancestors_.end(), node) != ancestors_.end();
}

}  // namespace quirelle
