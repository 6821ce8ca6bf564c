#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layout/font_cache.hpp"
#include "layout/shaped_cluster.hpp"

namespace quirelle {

// A word of a run taken whole from the shaped words, with what they know of it (see
// ShapedWord): the text flow makes it one piece without visiting its clusters.
struct ShapedRunWord {
    std::uint32_t firstCluster = 0;
    std::uint32_t clusterCount = 0;
    double advance = 0;
    bool unbroken = false;
    bool simple = false;
};

// A run of text as it will be placed: its clusters in logical (reading) order.
struct ShapedRun {
    std::vector<char32_t> characters;
    std::vector<ShapedCluster> clusters;
    std::vector<ShapedGlyph> glyphs;
    // Its words, in order, where it was shaped a word at a time; none where it was shaped whole.
    std::vector<ShapedRunWord> words;

    // The UTF-8 text of a cluster, for the PDF's text layer.
    std::string TextOf(const ShapedCluster& cluster) const;
    // The same appended to `text`; gives how many bytes it added. Every cluster placed on a
    // page comes here, and most are one ASCII letter.
    std::size_t AppendTextOf(const ShapedCluster& cluster, std::string& text) const {
        if (cluster.characterCount == 1 && characters[cluster.firstCharacter] < 0x80) {
            text.push_back(static_cast<char>(characters[cluster.firstCharacter]));
            return 1;
        }
        return AppendEncodedTextOf(cluster, text);
    }

    // Whether the cluster is one ASCII character drawn as one glyph, as nearly all of a Latin
    // text's are: the text flow places such clusters without asking what each one holds.
    bool IsPlainAscii(const ShapedCluster& cluster) const {
        return cluster.glyphCount == 1 && cluster.characterCount == 1 &&
               characters[cluster.firstCharacter] < 0x80;
    }

  private:
    std::size_t AppendEncodedTextOf(const ShapedCluster& cluster, std::string& text) const;
};

// Turns characters into clusters for the text flow: each character gets a font that has it
// (the style's font, else a fallback), scripts that need it are shaped by HarfBuzz, FriBidi
// gives each cluster its embedding level in a paragraph of `paragraphLevel`, and libunibreak
// says where lines may break between letters. `characters` may be the run's own.
void ShapeRun(FontCache& fonts, cairo_t* cr, FontMetrics& primary,
              const std::vector<char32_t>& characters, int paragraphLevel,
              std::string_view language, ShapedRun& run);

// Runs shaped so far, by text, font, paragraph level and language, so that drawing the same page
// again shapes nothing again. Forgotten when the font cache lets fonts go, and when it grows past
// a bound.
class ShapedRunCache {
  public:
    const ShapedRun& Find(FontCache& fonts, cairo_t* cr, FontMetrics& primary,
                          std::string_view text, const std::vector<char32_t>& characters,
                          int paragraphLevel, std::string_view language);

  private:
    std::unordered_map<std::string, ShapedRun> runs_;
    std::string key_;
    std::size_t bytes_ = 0;
    unsigned generation_ = 0;
};

}  // namespace quirelle
