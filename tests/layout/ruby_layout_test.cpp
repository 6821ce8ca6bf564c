// Ruby: each base with its annotation small and centred above it, in one unit of the line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "layout/document_layout.hpp"
#include "support/laid_page.hpp"

namespace quirelle {
namespace {

// Laid adds Size to the laid page, which reads a placed word's font size through StyleOf so the
// tests can compare an annotation's size with its base's.
struct Laid : testing::LaidPage {
    double Size(const PlacedWord* word) const { return StyleOf(word).size; }
};

// Every paragraph gets a 10px bottom margin, a 2em indent and justified text; the braces build
// Laid's base from the LaidPage that LayOutBody returns.
Laid LayOut(const std::string& body) {
    return {testing::LayOutBody(
        body, "<style>p{margin:0 0 10px 0;text-indent:2em;text-align:justify}</style>")};
}

// The horizontal midpoint of a word's box: a word at x 100 that is 30 wide has its centre at 115.
double Centre(const PlacedWord* word) {
    return word->x + word->width / 2;
}

TEST(RubyLayout, EachAnnotationStandsSmallAndCentredAboveItsBase) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::pair<const char*, const char*>> pairs;  // base, annotation
    };
    // Each case puts "前" before the ruby and "を" after it, so the unit's width can be measured
    // between the two.
    const Case cases[] = {
        {"one pair with rp",
         "<p>前<ruby>山路<rp>(</rp><rt>やまみち</rt><rp>)</rp></ruby>を</p>",
         {{"山路", "やまみち"}}},
        {"a base narrower than its annotation",
         "<p>前<ruby>字<rt>じじじじじじ</rt></ruby>を</p>",
         {{"字", "じじじじじじ"}}},
        {"several pairs in one ruby",
         "<p>前<ruby>漢<rt>かん</rt>字<rt>じ</rt></ruby>を</p>",
         {{"漢", "かん"}, {"字", "じ"}}},
        {"rb and rtc",
         "<p>前<ruby><rb>漢</rb><rtc><rt>かん</rt></rtc></ruby>を</p>",
         {{"漢", "かん"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Laid laid = LayOut(c.body);
        const PlacedWord* before = laid.Word("前");
        ASSERT_NE(before, nullptr);
        const LineBox& line = laid.LineOf(before);
        for (const auto& [baseText, annotationText] : c.pairs) {
            const PlacedWord* base = laid.Word(baseText);
            const PlacedWord* annotation = laid.Word(annotationText);
            ASSERT_NE(base, nullptr);
            ASSERT_NE(annotation, nullptr);
            EXPECT_NEAR(Centre(annotation), Centre(base), 0.01);
            // An annotation's font must be exactly half its base's, for example 8 for a base of
            // 16.
            EXPECT_DOUBLE_EQ(laid.Size(annotation), laid.Size(base) / 2);
            const LineBox& baseLine = laid.LineOf(base);
            const LineBox& annotationLine = laid.LineOf(annotation);
            // The annotation's line must end at or above the top of the base's line.
            EXPECT_LE(annotationLine.top + annotationLine.height, baseLine.top + 0.01);
            // Both within the paragraph's line, which shares the base's baseline.
            EXPECT_GE(annotationLine.top, line.top - 0.01);
            EXPECT_NEAR(baseLine.baseline, line.baseline, 0.01);
            // The unit takes the room of the wider of the two, so the words around keep clear.
            EXPECT_LE(before->x + before->width, std::min(base->x, annotation->x) + 0.01);
        }
        const PlacedWord* after = laid.Word("を");
        ASSERT_NE(after, nullptr);
        // "を" must start where "前" ends plus, for each pair, the wider of base and annotation: a
        // base 15 wide under an annotation 45 wide adds 45.
        EXPECT_NEAR(
            after->x,
            before->x + before->width +
                [&] {
                    double width = 0;
                    for (const auto& [b, a] : c.pairs) {
                        width += std::max(laid.Word(b)->width, laid.Word(a)->width);
                    }
                    return width;
                }(),
            0.51);
        // Text inside rp is never placed, so the parentheses show no word.
        EXPECT_EQ(laid.Word("("), nullptr);
        EXPECT_EQ(laid.Word(")"), nullptr);
    }
}

TEST(RubyLayout, TheLineGrowsToHoldTheAnnotation) {
    // The same characters without ruby give the height the line would have without an annotation.
    const Laid plain = LayOut("<p>前山路を</p><p>次</p>");
    const Laid ruby = LayOut("<p>前<ruby>山路<rt>やまみち</rt></ruby>を</p><p>次</p>");
    ASSERT_NE(ruby.Word("前"), nullptr);
    ASSERT_NE(plain.Word("次"), nullptr);
    ASSERT_NE(ruby.Word("次"), nullptr);
    // The first paragraph's line is the first line of the plain page.
    const double plainHeight = plain.page().lines.front().height;
    const double rubyHeight = ruby.LineOf(ruby.Word("前")).height;
    EXPECT_GT(rubyHeight, plainHeight + 5);
    // The next paragraph moves down by as much: nothing overlaps.
    EXPECT_NEAR(ruby.LineOf(ruby.Word("次")).top,
                plain.LineOf(plain.Word("次")).top + rubyHeight - plainHeight, 0.01);
}

}  // namespace
}  // namespace quirelle
