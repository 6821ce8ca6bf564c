#include "layout/shaped_word_cache.hpp"

#include <algorithm>
#include <cstdint>

namespace quirelle {

namespace {

// Enough for every word of several long books in a handful of fonts; a pass that meets more
// (a dictionary in many scripts) starts the list afresh rather than grow without end.
constexpr std::size_t kMaximumWordBytes = 16u << 20;

// What a kept word costs besides its arrays and key: its record and its slots.
constexpr std::size_t kWordOverhead = 128;

}  // namespace

// HashOf, HeadOf and SlotOf are inline: every word a chapter places calls each, and the calls
// cost as much as their work.
inline std::uint64_t ShapedWordCache::HashOf(std::uint32_t head, std::u32string_view text) {
    // FNV-1a over the head's number and pairs of characters (one multiplication for two: each
    // waits for the one before), its bits then mixed so that the low ones, which pick the
    // slot, depend on every character.
    std::uint64_t hash = (0xcbf29ce484222325ull ^ head) * 0x100000001b3ull;
    std::size_t at = 0;
    for (; at + 1 < text.size(); at += 2) {
        const std::uint64_t pair = text[at] | static_cast<std::uint64_t>(text[at + 1]) << 32;
        hash = (hash ^ pair) * 0x100000001b3ull;
        hash ^= hash >> 32;
    }
    if (at < text.size()) {
        hash = (hash ^ text[at]) * 0x100000001b3ull;
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 32;
    return hash;
}

inline std::uint32_t ShapedWordCache::HeadOf(const FontMetrics& font, std::string_view language,
                                             hb_script_t context) {
    if (&font == lastFont_ && context == lastContext_ && language == lastLanguage_) {
        return head_;
    }
    lastFont_ = &font;
    lastContext_ = context;
    lastLanguage_.assign(language);
    for (std::uint32_t head = 0; head < heads_.size(); ++head) {
        if (heads_[head].font == &font && heads_[head].context == context &&
            heads_[head].language == language) {
            return head;
        }
    }
    heads_.push_back({&font, context, std::string(language)});
    return static_cast<std::uint32_t>(heads_.size() - 1);
}

const ShapedWord* ShapedWordCache::Find(const FontMetrics& font, std::string_view language,
                                        hb_script_t context, std::u32string_view text) {
    head_ = HeadOf(font, language, context);
    const std::uint64_t hash = HashOf(head_, text);
    hash_ = hash;
    std::uint32_t found = kEmptySlot;
    if (!slots_.empty()) {
        found = slots_[SlotOf(hash, text)].kept;
    }
    if (found == kEmptySlot) {
        text_.assign(text);
        return nullptr;
    }
    return &kept_[found].word;
}

inline std::size_t ShapedWordCache::SlotOf(std::uint64_t hash, std::u32string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& at = slots_[slot];
        if (at.kept == kEmptySlot) {
            return slot;
        }
        if (at.hash == hash && at.head == head_ && at.textLength == text.size()) {
            // Compared here rather than by memcmp: a word is a few characters, fewer than a
            // call costs.
            const char32_t* kept = texts_.data() + at.textOffset;
            std::size_t i = 0;
            while (i < text.size() && kept[i] == text[i]) {
                ++i;
            }
            if (i == text.size()) {
                return slot;
            }
        }
    }
}

void ShapedWordCache::Grow() {
    std::vector<Slot> slots(std::max<std::size_t>(1024, slots_.size() * 2));
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t index = 0; index < kept_.size(); ++index) {
        const Kept& kept = kept_[index];
        std::size_t slot = kept.hash & mask;
        while (slots[slot].kept != kEmptySlot) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = {kept.hash, index, kept.head, kept.textOffset, kept.textLength};
    }
    slots_ = std::move(slots);
}

const ShapedWord& ShapedWordCache::Add(ShapedWord word) {
    const std::size_t bytes = kWordOverhead + text_.size() * sizeof(char32_t) +
                              word.clusters.size() * sizeof(ShapedCluster) +
                              word.glyphs.size() * sizeof(ShapedGlyph);
    if (bytes_ + bytes > kMaximumWordBytes) {
        // The head of the last Find stays: its font is alive, being asked for.
        const Head head = heads_[head_];
        Clear();
        heads_.push_back(head);
        head_ = 0;
        hash_ = HashOf(head_, text_);
        lastFont_ = head.font;
        lastContext_ = head.context;
        lastLanguage_ = head.language;
    }
    // Kept at most half full, so that a probe soon meets an empty slot.
    if ((kept_.size() + 1) * 2 > slots_.size()) {
        Grow();
    }
    bytes_ += bytes;
    const std::size_t slot = SlotOf(hash_, text_);
    if (slots_[slot].kept != kEmptySlot) {
        // Kept already: Find was not asked first.
        Kept& kept = kept_[slots_[slot].kept];
        kept.word = std::move(word);
        return kept.word;
    }
    const auto textOffset = static_cast<std::uint32_t>(texts_.size());
    const auto textLength = static_cast<std::uint32_t>(text_.size());
    slots_[slot] = {hash_, static_cast<std::uint32_t>(kept_.size()), head_, textOffset, textLength};
    Kept& kept = kept_.emplace_back();
    kept.hash = hash_;
    kept.head = head_;
    kept.textOffset = textOffset;
    kept.textLength = textLength;
    kept.word = std::move(word);
    texts_ += text_;
    return kept.word;
}

void ShapedWordCache::Clear() {
    slots_.clear();
    kept_.clear();
    texts_.clear();
    heads_.clear();
    lastFont_ = nullptr;
    bytes_ = 0;
}

}  // namespace quirelle
