#pragma once

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "layout/shaped_cluster.hpp"

namespace quirelle {

class FontMetrics;

// A word (the characters between two blanks) as the text flow takes it from one font: its
// clusters, numbered from the word's first character and glyph, and what the words after it
// need to know of it.
struct ShapedWord {
    std::vector<ShapedCluster> clusters;
    std::vector<ShapedGlyph> glyphs;
    // The script of the word's last character that has one of its own; common when none has:
    // the punctuation and digits of the next word take it.
    hb_script_t lastScript = HB_SCRIPT_COMMON;
    // Whether a character of the word asks for the bidirectional algorithm, which sees the
    // whole paragraph: such a word is never taken from here.
    bool bidirectional = false;
    // What the text flow asks of every word it places, found once: the sum of the clusters'
    // advances, in their order; whether no line may break inside it and one font draws it all;
    // and whether each cluster is one ASCII character drawn as one glyph.
    double advance = 0;
    bool unbroken = false;
    bool simple = false;
};

// Words shaped so far, by the font asked for, the language, the script the word's leading
// punctuation takes from the text before it, and the word's characters: a chapter repeats a
// few thousand words a hundred thousand times, and each costs its line-break, script, font and
// shaping analysis once. The words refer to fonts, so whoever lets fonts go clears it; it also
// starts afresh past a bound on its memory.
class ShapedWordCache {
  public:
    // The word, when it has been shaped before in this font, language and script context.
    const ShapedWord* Find(const FontMetrics& font, std::string_view language, hb_script_t context,
                           std::u32string_view text);
    // Keeps `word` under the key of the last Find, which did not find it.
    const ShapedWord& Add(ShapedWord word);
    void Clear();

    std::size_t bytes() const { return bytes_; }

  private:
    // Every lookup of a chapter's hundred thousand words comes here, so the table is flat: a
    // slot holds a key's hash, place and word's number, the words lie end to end in one string,
    // and a lookup touches one slot and one word. The rest of a key (font, context script,
    // language) is a head, numbered: a chapter asks for a few, and a key holds its number.
    struct Kept {
        std::uint64_t hash = 0;
        std::uint32_t head = 0;
        std::uint32_t textOffset = 0;
        std::uint32_t textLength = 0;
        ShapedWord word;
    };
    static constexpr std::uint32_t kEmptySlot = UINT32_MAX;

    struct Head {
        const FontMetrics* font = nullptr;
        hb_script_t context = HB_SCRIPT_COMMON;
        std::string language;
    };

    static std::uint64_t HashOf(std::uint32_t head, std::u32string_view text);
    // The number of the head, made where it is new.
    std::uint32_t HeadOf(const FontMetrics& font, std::string_view language, hb_script_t context);
    // The slot of the key made of the current head and `text`: its own, or the empty one where
    // it would go.
    std::size_t SlotOf(std::uint64_t hash, std::u32string_view text) const;
    void Grow();

    // Where its key lies too, so that a lookup compares keys without visiting the word.
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t kept = kEmptySlot;  // into kept_
        std::uint32_t head = 0;
        std::uint32_t textOffset = 0;
        std::uint32_t textLength = 0;
    };
    std::vector<Slot> slots_;
    std::deque<Kept> kept_;  // a deque, so that a word found stays where it is
    std::u32string texts_;
    std::vector<Head> heads_;
    // The last Find's head and hash, and its word where it found nothing, for Add.
    std::uint32_t head_ = 0;
    std::uint64_t hash_ = 0;
    std::u32string text_;
    // The last head asked for, to know it again without a search.
    const FontMetrics* lastFont_ = nullptr;
    hb_script_t lastContext_ = HB_SCRIPT_INVALID;
    std::string lastLanguage_;
    std::size_t bytes_ = 0;
};

}  // namespace quirelle
