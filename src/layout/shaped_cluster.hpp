#pragma once

#include <cstdint>
#include <type_traits>

namespace quirelle {

class FontMetrics;

// A glyph of a cluster, placed relative to the cluster's left end on the baseline.
struct ShapedGlyph {
    unsigned long index;
    double x;
    double y;
};

// The smallest piece of a run the text flow places: one or more characters drawn as one or more
// glyphs of one font, never broken apart by a line end or reordered inside.
// Plain values with no defaults of their own, so that a run's clusters are copied and grown as
// bytes: make one with `{}` to start from nothing.
struct ShapedCluster {
    FontMetrics* font;
    std::uint32_t firstGlyph;
    std::uint32_t glyphCount;  // 0: draws nothing (a character that is never drawn)
    std::uint32_t firstCharacter;
    std::uint32_t characterCount;
    double advance;
    // The bidirectional embedding level: even left to right, odd right to left.
    std::uint8_t level;
    bool blank;
    // Whether a line may end before this cluster, though no blank stands before it (between
    // two Chinese characters, say).
    bool breakBefore;
};
static_assert(std::is_trivial_v<ShapedCluster>);

}  // namespace quirelle
