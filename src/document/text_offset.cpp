/*
 * Converts between TextOffset, a count of code points over all text nodes in index order, and
 * InkPlace, a text node with the number of its non-blank characters before a place. Both
 * directions walk nodes from index 0 because indexes follow document order. TextOffsetsOfElements
 * sorts the elements it is asked about so that one forward walk serves them all.
 */
#include "document/text_offset.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace quirelle {

namespace {

// Only UTF-8 continuation bytes (10xxxxxx) fail, so é as C3 A9 counts once: C3 starts a code point
// and A9 does not.
bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Counts code points by their lead bytes: "né", three bytes, gives 2.
std::uint32_t CharactersIn(std::string_view text) {
    std::uint32_t count = 0;
    for (const char byte : text) {
        count += StartsCharacter(byte) ? 1 : 0;
    }
    return count;
}

}  // namespace

// Sums the text before the node, then steps through its code points, counting non-blank ones, and
// stops at the one whose ink index equals place.ink. Example: a node " ab" starting at offset 10
// with ink 1 passes ' ' (11) and 'a' (ink 0, 12), then returns 12 at 'b'.
TextOffset TextOffsetOf(const DocumentTree& tree, InkPlace place) {
    TextOffset offset = 0;
    // Node indexes follow document order, so the text before a node is that of the text nodes
    // with smaller indexes.
    for (NodeIndex node = 0; node < place.textNode && node < tree.size(); ++node) {
        if (!tree.IsElement(node)) {
            offset += CharactersIn(tree.TextOf(node));
        }
    }
    // An element, or an index past the end, gets the count of all text before it; past the end
    // that is the whole document's text.
    if (place.textNode >= tree.size() || tree.IsElement(place.textNode)) {
        return offset;
    }
    const std::string_view text = tree.TextOf(place.textNode);
    std::uint32_t ink = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!StartsCharacter(text[at])) {
            continue;
        }
        // Only ASCII is white space here, so one byte tells.
        if (!IsSourceBlank(static_cast<unsigned char>(text[at]))) {
            if (ink == place.ink) {
                return offset;
            }
            ++ink;
        }
        ++offset;
    }
    return offset;
}

// Skips nodes whose text ends at or before `offset`, then counts the non-blank characters before
// it in the node that holds it. Example: a node "a b" starting at 10 and offset 12 counts 'a' and
// skips ' ', giving ink 1. An offset at or past the total gives nothing.
std::optional<InkPlace> InkPlaceOf(const DocumentTree& tree, TextOffset offset) {
    TextOffset before = 0;
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        if (tree.IsElement(node)) {
            continue;
        }
        const std::string_view text = tree.TextOf(node);
        const std::uint32_t length = CharactersIn(text);
        // An offset equal to a node's end goes to the next node, where it is that node's first
        // character.
        if (offset >= before + length) {
            before += length;
            continue;
        }
        InkPlace place{node, 0};
        TextOffset at = before;
        for (std::size_t i = 0; i < text.size() && at < offset; ++i) {
            if (!StartsCharacter(text[i])) {
                continue;
            }
            if (!IsSourceBlank(static_cast<unsigned char>(text[i]))) {
                ++place.ink;
            }
            ++at;
        }
        return place;
    }
    return std::nullopt;
}

// Sorting indexes into `elements` by node keeps results in the caller's order. kNoNode, the
// largest index, sorts last and is skipped, so its offset stays 0. Because `node` only moves
// forward, an element listed twice gets the same offset. An element's own text has larger indexes,
// so the offset is the text before it.
std::vector<TextOffset> TextOffsetsOfElements(const DocumentTree& tree,
                                              std::span<const NodeIndex> elements) {
    std::vector<TextOffset> offsets(elements.size(), 0);
    std::vector<std::size_t> order(elements.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return elements[a] < elements[b]; });
    TextOffset before = 0;
    NodeIndex node = 0;
    for (const std::size_t index : order) {
        const NodeIndex element = elements[index];
        if (element == kNoNode) {
            continue;
        }
        for (; node < element && node < tree.size(); ++node) {
            if (!tree.IsElement(node)) {
                before += CharactersIn(tree.TextOf(node));
            }
        }
        offsets[index] = before;
    }
    return offsets;
}

}  // namespace quirelle
