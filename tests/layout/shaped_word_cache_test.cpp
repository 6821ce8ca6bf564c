// The shaped words a chapter shares: a word is found again only under the whole of its key (its
// font, the script its leading punctuation takes and its language), and a cache past its bound
// starts afresh without losing the word being kept.
#include "layout/shaped_word_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/font_cache.hpp"
#include "platform/cairo_handles.hpp"

namespace quirelle {
namespace {

class ShapedWordCacheTest : public ::testing::Test {
  protected:
    ShapedWordCacheTest()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
          cr_(cairo_create(surface_.get())) {
        fonts_.BeginPass(cr_.get());
    }

    FontMetrics& Font(double size) {
        return fonts_.Find(cr_.get(), "Arial", FontSlant::Upright, FontWeight::Normal, size);
    }

    // A word whose advance tells which one it is.
    static ShapedWord Word(double advance) {
        ShapedWord word;
        word.advance = advance;
        return word;
    }

    FontCache fonts_;
    CairoSurface surface_;
    CairoContext cr_;
};

TEST_F(ShapedWordCacheTest, FindsAWordOnlyUnderItsWholeKey) {
    ShapedWordCache cache;
    FontMetrics& body = Font(15);
    FontMetrics& heading = Font(30);
    ASSERT_NE(&body, &heading);
    ASSERT_EQ(cache.Find(body, "en", HB_SCRIPT_LATIN, U"keeper"), nullptr);
    cache.Add(Word(1));
    ASSERT_EQ(cache.Find(heading, "en", HB_SCRIPT_LATIN, U"keeper"), nullptr);
    cache.Add(Word(2));

    struct Case {
        const char* name;
        const FontMetrics* font;
        std::string language;
        hb_script_t context;
        std::u32string text;
        double advance;  // 0: not found
    };
    const std::vector<Case> cases = {
        {"the same key", &body, "en", HB_SCRIPT_LATIN, U"keeper", 1},
        {"the same word in another font", &heading, "en", HB_SCRIPT_LATIN, U"keeper", 2},
        {"another language", &body, "fr", HB_SCRIPT_LATIN, U"keeper", 0},
        {"no language", &body, "", HB_SCRIPT_LATIN, U"keeper", 0},
        {"another context script", &body, "en", HB_SCRIPT_GREEK, U"keeper", 0},
        {"a word of the same length", &body, "en", HB_SCRIPT_LATIN, U"keepen", 0},
        {"the word's start", &body, "en", HB_SCRIPT_LATIN, U"keep", 0},
        {"the word and more", &body, "en", HB_SCRIPT_LATIN, U"keepers", 0},
    };
    for (const Case& c : cases) {
        const ShapedWord* found = cache.Find(*c.font, c.language, c.context, c.text);
        if (c.advance == 0) {
            EXPECT_EQ(found, nullptr) << c.name;
        } else {
            ASSERT_NE(found, nullptr) << c.name;
            EXPECT_EQ(found->advance, c.advance) << c.name;
        }
    }
}

TEST_F(ShapedWordCacheTest, StartsAfreshPastItsBoundAndKeepsTheWordAdded) {
    ShapedWordCache cache;
    FontMetrics& body = Font(15);
    // A word in another font first, so that the words after it are not under the first key
    // the cache ever made.
    ASSERT_EQ(cache.Find(Font(30), "", HB_SCRIPT_COMMON, U"a"), nullptr);
    cache.Add(Word(1));
    // Words of a hundred thousand clusters each, so that a few pass the bound.
    const auto big = [](double advance) {
        ShapedWord word = Word(advance);
        word.clusters.resize(100'000);
        return word;
    };
    std::u32string text = U"a";
    std::size_t before = 0;
    for (int i = 0; i < 100 && cache.bytes() >= before; ++i) {
        before = cache.bytes();
        text += U'a';
        ASSERT_EQ(cache.Find(body, "", HB_SCRIPT_COMMON, text), nullptr);
        cache.Add(big(i));
    }
    ASSERT_LT(cache.bytes(), before) << "the cache never started afresh";
    // The word added as it started afresh is there; the first one is gone.
    const ShapedWord* last = cache.Find(body, "", HB_SCRIPT_COMMON, text);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->clusters.size(), 100'000u);
    EXPECT_EQ(cache.Find(body, "", HB_SCRIPT_COMMON, U"aa"), nullptr);
}

}  // namespace
}  // namespace quirelle
