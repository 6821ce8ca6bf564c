// @font-face rules as the layout takes them: the family, the book's members to load, and the
// weights and slant they serve.
#include "style/font_face_rule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/css_sheet.hpp"

namespace quirelle {
namespace {

std::optional<FontFaceRule> RuleOf(const std::string& block) {
    CssSheet sheet = ParseCssSheet("@font-face {" + block + "}");
    sheet.basePath = "OEBPS/Styles/book.css";
    std::vector<std::shared_ptr<const CssSheet>> sheets{
        std::make_shared<const CssSheet>(std::move(sheet))};
    auto rules = FontFaceRules(sheets);
    if (rules.empty()) {
        return std::nullopt;
    }
    EXPECT_EQ(rules.size(), 1u);
    return rules.front();
}

TEST(FontFaceRuleTest, ReadsFamilySourcesWeightsAndSlant) {
    const struct {
        std::string block;
        std::string family;
        std::vector<std::string> sources;
        int weightMin;
        int weightMax;
        bool italic;
    } cases[] = {
        {"font-family: 'Book Face'; src: url(../Fonts/a.ttf)",
         "Book Face",
         {"OEBPS/Fonts/a.ttf"},
         400,
         400,
         false},
        {"font-family: Book  Face; src: url(\"a b.otf\") format('opentype'); font-weight: bold; "
         "font-style: italic",
         "Book Face",
         {"OEBPS/Styles/a b.otf"},
         700,
         700,
         true},
        // local() and formats FreeType does not read are skipped; the rest keep their order.
        {"font-family: F; src: local('F Regular'), url(f.eot) format('embedded-opentype'), "
         "url(f.svg#f) format(\"svg\"), url(f.woff) format('woff'), url('/Fonts/f.ttf')",
         "F",
         {"OEBPS/Styles/f.woff", "Fonts/f.ttf"},
         400,
         400,
         false},
        // A list of formats is read when one of them is known.
        {"font-family: F; src: url(f.ttf) format('x-unknown', 'truetype')",
         "F",
         {"OEBPS/Styles/f.ttf"},
         400,
         400,
         false},
        // Weight ranges, reversed ones swapped; oblique counts as a slant.
        {"font-family: F; src: url(f.ttf); font-weight: 700 300; font-style: oblique 10deg",
         "F",
         {"OEBPS/Styles/f.ttf"},
         300,
         700,
         true},
        // Weights that cannot be read leave the default.
        {"font-family: F; src: url(f.ttf); font-weight: bolder",
         "F",
         {"OEBPS/Styles/f.ttf"},
         400,
         400,
         false},
        {"font-family: F; src: url(f.ttf); font-weight: 0",
         "F",
         {"OEBPS/Styles/f.ttf"},
         400,
         400,
         false},
        {"font-family: F; src: url(f.ttf); font-weight: 100 200 300",
         "F",
         {"OEBPS/Styles/f.ttf"},
         400,
         400,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const auto rule = RuleOf(c.block);
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(rule->family, c.family);
        EXPECT_EQ(rule->sources, c.sources);
        EXPECT_EQ(rule->weightMin, c.weightMin);
        EXPECT_EQ(rule->weightMax, c.weightMax);
        EXPECT_EQ(rule->italic, c.italic);
    }
}

TEST(FontFaceRuleTest, RulesWithoutAFamilyOrAFontOfTheBookAreDropped) {
    for (const std::string block : {
             "src: url(f.ttf)",
             "font-family: F",
             "font-family: F, G; src: url(f.ttf)",
             "font-family: F; src: url(http://example.com/f.ttf)",
             "font-family: F; src: url(../../../f.ttf)",
             "font-family: F; src: local(F)",
             "font-family: F; src: url(data:font/ttf;base64,AAAA)",
             "font-family: F; src: url(f.svg) format('svg')",
         }) {
        EXPECT_FALSE(RuleOf(block).has_value()) << block;
    }
}

}  // namespace
}  // namespace quirelle
