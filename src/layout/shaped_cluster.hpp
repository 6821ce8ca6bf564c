#pragma once

#include <cstdint>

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
struct ShapedCluster {
    FontMetrics* font = nullptr;
    std::uint32_t firstGlyph = 0;
    std::uint32_t glyphCount = 0;  // 0: draws nothing (a character that is never drawn)
    std::uint32_t firstCharacter = 0;
    std::uint32_t characterCount = 0;
    double advance = 0.0;
    // The bidirectional embedding level: even left to right, odd right to left.
    std::uint8_t level = 0;
    bool blank = false;
    // Whether a line may end before this cluster, though no blank stands before it (between
    // two Chinese characters, say).
    bool breakBefore = false;
};

}  // namespace quirelle
