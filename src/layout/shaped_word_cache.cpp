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

const ShapedWord* ShapedWordCache::Find(const FontMetrics& font, std::string_view language,
                                        hb_script_t context, std::u32string_view text) {
    // The key: the font's address and the context script, the language, a separator no text
    // holds, then the word. Its head stays the same from one word to the next, so it is made
    // and hashed again only when it changes.
    if (&font != prefixFont_ || context != prefixContext_ || language != prefixLanguage_) {
        prefixFont_ = &font;
        prefixContext_ = context;
        prefixLanguage_.assign(language);
        prefix_.clear();
        const auto address = reinterpret_cast<std::uintptr_t>(&font);
        prefix_ += static_cast<char32_t>(address & 0xFFFFFFFFu);
        prefix_ += static_cast<char32_t>(static_cast<std::uint64_t>(address) >> 32);
        prefix_ += static_cast<char32_t>(context);
        for (const char c : language) {
            prefix_ += static_cast<char32_t>(static_cast<unsigned char>(c));
        }
        prefix_ += static_cast<char32_t>(0xFFFFFFFFu);
        prefixHash_ = 0xcbf29ce484222325ull;
        for (const char32_t c : prefix_) {
            prefixHash_ = (prefixHash_ ^ c) * 0x100000001b3ull;
        }
    }
    // FNV-1a over pairs of characters (one multiplication for two: each waits for the one
    // before), its bits then mixed so that the low ones, which pick the slot, depend on every
    // character.
    std::uint64_t hash = prefixHash_;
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
    hash_ = hash;
    std::uint32_t found = kEmptySlot;
    if (!slots_.empty()) {
        found = slots_[SlotOf(hash, text)].kept;
    }
    if (found == kEmptySlot) {
        // Kept for Add, which follows a Find that found nothing.
        key_ = prefix_;
        key_.append(text);
        return nullptr;
    }
    return &kept_[found].word;
}

std::size_t ShapedWordCache::SlotOf(std::uint64_t hash, std::u32string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t length = prefix_.size() + text.size();
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& at = slots_[slot];
        if (at.kept == kEmptySlot) {
            return slot;
        }
        if (at.hash == hash && at.keyLength == length && SameKey(at.keyOffset, text)) {
            return slot;
        }
    }
}

bool ShapedWordCache::SameKey(std::uint32_t offset, std::u32string_view text) const {
    // Compared here rather than by memcmp: a word is a few characters, fewer than a call costs.
    const char32_t* key = keys_.data() + offset;
    for (const char32_t c : prefix_) {
        if (*key++ != c) {
            return false;
        }
    }
    for (const char32_t c : text) {
        if (*key++ != c) {
            return false;
        }
    }
    return true;
}

void ShapedWordCache::Grow() {
    std::vector<Slot> slots(std::max<std::size_t>(1024, slots_.size() * 2));
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t index = 0; index < kept_.size(); ++index) {
        std::size_t slot = kept_[index].hash & mask;
        while (slots[slot].kept != kEmptySlot) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = {kept_[index].hash, index, kept_[index].keyOffset, kept_[index].keyLength};
    }
    slots_ = std::move(slots);
}

const ShapedWord& ShapedWordCache::Add(ShapedWord word) {
    const std::size_t bytes = kWordOverhead + key_.size() * sizeof(char32_t) +
                              word.clusters.size() * sizeof(ShapedCluster) +
                              word.glyphs.size() * sizeof(ShapedGlyph);
    if (bytes_ + bytes > kMaximumWordBytes) {
        Clear();
    }
    // Kept at most half full, so that a probe soon meets an empty slot.
    if ((kept_.size() + 1) * 2 > slots_.size()) {
        Grow();
    }
    bytes_ += bytes;
    const std::size_t slot =
        SlotOf(hash_, std::u32string_view(key_).substr(std::min(prefix_.size(), key_.size())));
    if (slots_[slot].kept != kEmptySlot) {
        // Kept already: Find was not asked first.
        Kept& kept = kept_[slots_[slot].kept];
        kept.word = std::move(word);
        return kept.word;
    }
    slots_[slot] = {hash_, static_cast<std::uint32_t>(kept_.size()),
                    static_cast<std::uint32_t>(keys_.size()),
                    static_cast<std::uint32_t>(key_.size())};
    Kept& kept = kept_.emplace_back();
    kept.hash = hash_;
    kept.keyOffset = static_cast<std::uint32_t>(keys_.size());
    kept.keyLength = static_cast<std::uint32_t>(key_.size());
    kept.word = std::move(word);
    keys_ += key_;
    return kept.word;
}

void ShapedWordCache::Clear() {
    prefixFont_ = nullptr;
    slots_.clear();
    kept_.clear();
    keys_.clear();
    bytes_ = 0;
}

}  // namespace quirelle
