#include "layout/shaped_word_cache.hpp"

#include <cstdint>

namespace quirelle {

namespace {

// Enough for every word of several long books in a handful of fonts; a pass that meets more
// (a dictionary in many scripts) starts the list afresh rather than grow without end.
constexpr std::size_t kMaximumWordBytes = 16u << 20;

// What a kept word costs besides its arrays: the node, the key's header, the hash bucket.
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
    const auto found = words_.find(key_);
    return found == words_.end() ? nullptr : &found->second;
}

const ShapedWord& ShapedWordCache::Add(ShapedWord word) {
    const std::size_t bytes = kWordOverhead + key_.size() * sizeof(char32_t) +
                              word.clusters.size() * sizeof(ShapedCluster) +
                              word.glyphs.size() * sizeof(ShapedGlyph);
    if (bytes_ + bytes > kMaximumWordBytes) {
        Clear();
    }
    bytes_ += bytes;
    return words_.insert_or_assign(key_, std::move(word)).first->second;
}

void ShapedWordCache::Clear() {
    words_.clear();
    bytes_ = 0;
}

}  // namespace quirelle
