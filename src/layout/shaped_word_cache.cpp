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
    // holds, then the word.
    key_.clear();
    const auto address = reinterpret_cast<std::uintptr_t>(&font);
    key_ += static_cast<char32_t>(address & 0xFFFFFFFFu);
    key_ += static_cast<char32_t>(static_cast<std::uint64_t>(address) >> 32);
    key_ += static_cast<char32_t>(context);
    for (const char c : language) {
        key_ += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    key_ += static_cast<char32_t>(0xFFFFFFFFu);
    key_.append(text);
    // FNV-1a over pairs of characters (one multiplication for two: each waits for the one
    // before), its bits then mixed so that the low ones, which pick the slot, depend on every
    // character.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    std::size_t at = 0;
    for (; at + 1 < key_.size(); at += 2) {
        const std::uint64_t pair = key_[at] | static_cast<std::uint64_t>(key_[at + 1]) << 32;
        hash = (hash ^ pair) * 0x100000001b3ull;
        hash ^= hash >> 32;
    }
    if (at < key_.size()) {
        hash = (hash ^ key_[at]) * 0x100000001b3ull;
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 32;
    hash_ = hash;
    if (slots_.empty()) {
        return nullptr;
    }
    const std::uint32_t found = slots_[SlotOf(hash, key_)].kept;
    return found == kEmptySlot ? nullptr : &kept_[found].word;
}

std::size_t ShapedWordCache::SlotOf(std::uint64_t hash, std::u32string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& at = slots_[slot];
        if (at.kept == kEmptySlot) {
            return slot;
        }
        if (at.hash == hash && at.keyLength == key.size() &&
            std::equal(key.begin(), key.end(), keys_.begin() + at.keyOffset)) {
            return slot;
        }
    }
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
    const std::size_t slot = SlotOf(hash_, key_);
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
    slots_.clear();
    kept_.clear();
    keys_.clear();
    bytes_ = 0;
}

}  // namespace quirelle
