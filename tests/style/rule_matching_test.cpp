/*
 * Tests how RuleMatcher finds and orders the declarations that apply to an element. A single
 * parsed fixture tree is shared by all tests. MakeRules builds a RuleSet from a user-agent sheet
 * and an author sheet, and Cascade matches one element and turns the ordered declarations into
 * text, where a later entry wins over an earlier one. The tests cover cascade order, a rule
 * matched by two of its selectors, each way the rules are bucketed for lookup, reusing one matcher
 * in any order, pseudo-elements, nodes that are not elements, and sharing of inline-style readings
 * between elements.
 */
#include "style/rule_matching.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_tree.hpp"
#include "style/css_sheet.hpp"
#include "style/style_resolver.hpp"

namespace quirelle {
namespace {

// Element x has class "a" twice plus "b", and a style attribute with one important declaration. So
// every match on x ends with its inline color and margin, which many expected strings include.
constexpr std::string_view kFixture = R"(<html xmlns="http://www.w3.org/1999/xhtml"
      xmlns:epub="http://www.idpf.org/2007/ops">
<body id="body">
<section id="s" epub:type="chapter">
<p id="x" class="a a b" style="color: inline; margin: inline-m !important">One</p>
<p id="y">Two</p>
<div id="d" class="b"><span id="in">z</span></div>
</section>
</body>
</html>)";

const DocumentTree& Fixture() {
    // Parsed once and kept for the whole run. It is const, so the tests can only read it.
    static const DocumentTree tree = DocumentTree::Parse(kFixture);
    return tree;
}

// Each call builds a fresh RuleSet with the first sheet as user-agent origin and the second as
// author. Cases never share rules.
RuleSet MakeRules(std::string_view userAgent, std::string_view author) {
    RuleSet rules;
    rules.AddSheet(ParseCssSheet(userAgent), CascadeOrigin::UserAgent);
    rules.AddSheet(ParseCssSheet(author), CascadeOrigin::Author);
    return rules;
}

// The matched declarations of the element with this id, "property=value" in order.
std::string Cascade(const RuleSet& rules, std::string_view id,
                    PseudoElement pseudo = PseudoElement::None) {
    const DocumentTree& tree = Fixture();
    const NodeIndex element = tree.FindId(id);
    if (element == kNoNode) {
        return "(no element)";
    }
    RuleMatcher matcher(rules, tree);
    MatchedDeclarations matched;
    // pseudo defaults to None, which asks for the element's own declarations rather than those of
    // a pseudo-element.
    matcher.Match(element, matched, pseudo);
    std::string out;
    for (const CssDeclaration* d : matched.ordered) {
        out += (out.empty() ? "" : " ") + d->property + "=" + d->value;
    }
    return out;
}

TEST(RuleMatchingTest, CascadeOrderByOriginImportanceSpecificityAndOrder) {
    ASSERT_TRUE(Fixture().wellFormed()) << Fixture().error();
    const RuleSet rules = MakeRules("p { color: ua; margin: ua-m !important; padding: ua-p }",
                                    "#x { color: id }\n"
                                    ".a { color: class }\n"
                                    "p { color: type }\n"
                                    "p { color: type2 }\n"
                                    ".a { margin: author-m !important }\n"
                                    "body p { color: two-types }\n");
    // Normal declarations come first: user-agent, then author ordered by specificity and, on ties,
    // by source order (p, p, body p, .a, #x), then inline. Important ones follow in reverse origin
    // order: author, inline, and user-agent last. So margin ends as ua-m although two later sheets
    // set it.
    EXPECT_EQ(Cascade(rules, "x"),
              "color=ua padding=ua-p color=type color=type2 color=two-types color=class "
              "color=id color=inline margin=author-m margin=inline-m margin=ua-m");
    // y has no id, class or style attribute, so only the type rules and the user-agent margin
    // reach it.
    EXPECT_EQ(Cascade(rules, "y"),
              "color=ua padding=ua-p color=type color=type2 color=two-types margin=ua-m");
}

TEST(RuleMatchingTest, ARuleMatchedTwiceCountsOnceWithItsMostSpecificSelector) {
    const RuleSet rules = MakeRules("", "p, #x { color: both }\n.a { color: class }\n");
    // "p, #x" matches x through both selectors but is listed once, ranked as the id selector. That
    // is why it comes after the class rule. For y only p matches, so the rule still appears once.
    EXPECT_EQ(Cascade(rules, "x"), "color=class color=both color=inline margin=inline-m");
    EXPECT_EQ(Cascade(rules, "y"), "color=both");
}

TEST(RuleMatchingTest, EveryBucketFindsItsRules) {
    struct Case {
        std::string sheet;
        std::string id;
        std::string expected;
    };
    // Each sheet is author-only and checked against one element. Text appears only if a selector
    // in it reaches that element. Notable misses: "#in.b", because the span has no class;
    // "[class~="a b"]", because a value with a space matches no word; and an undeclared "epub"
    // prefix.
    const std::vector<Case> cases = {
        {"#in { a: id }", "in", "a=id"},
        {"span#in { a: id }", "in", "a=id"},
        {"#in.b { a: id }", "in", ""},
        {".b span { a: class-ancestor }", "in", "a=class-ancestor"},
        {"div.b > span { a: child }", "in", "a=child"},
        {"*.b { a: class }", "d", "a=class"},
        // Found through the class bucket as ".b" is, and only where a class token is "b".
        {"[class~=\"b\"] { a: class-word }", "d", "a=class-word"},
        {"[class~=\"b\"] { a: class-word }", "x", "a=class-word color=inline margin=inline-m"},
        {"div[class~=\"b\"] { a: class-word }", "d", "a=class-word"},
        {"p[class~=\"b\"] { a: class-word }", "d", ""},
        {"[class~=\"B\"] { a: class-word }", "d", ""},
        {"[class~=\"B\" i] { a: any-case }", "d", "a=any-case"},
        {"[class~=\"a b\"] { a: two-words }", "x", "color=inline margin=inline-m"},
        {"[epub|type] p { a: attr }", "y", ""},  // "epub" is not declared in this sheet
        {"@namespace epub \"http://www.idpf.org/2007/ops\"; [epub|type] p { a: attr }", "y",
         "a=attr"},
        {"[id] { a: universal }", "in", "a=universal"},
        {"* { a: star }", "in", "a=star"},
        {"section :not(p) { a: not }", "in", "a=not"},
        {"p + p { a: sibling }", "y", "a=sibling"},
        {"p ~ div span { a: sibling-ancestor }", "in", "a=sibling-ancestor"},
        {"p { a: other }", "in", ""},
        // An element found by its local name is of the type only where no namespace is asked.
        {"@namespace url(http://www.w3.org/1999/xhtml); span { a: default-ns }", "in",
         "a=default-ns"},
        {"@namespace url(http://www.w3.org/2000/svg); span { a: other-ns }", "in", ""},
        {"@namespace svg url(http://www.w3.org/2000/svg); svg|span { a: svg }", "in", ""},
        {"@namespace svg url(http://www.w3.org/2000/svg); *|span { a: any-ns }", "in", "a=any-ns"},
        // A class the element has twice, and the rest of a compound found by its class.
        {".a { a: twice }", "x", "a=twice color=inline margin=inline-m"},
        {".a.c { a: both-classes }", "x", "color=inline margin=inline-m"},
        // A name and one type or attribute selector beside it, alone or after a combinator.
        {"div ~ p { a: sibling }", "y", ""},
        {"div ~ p[id] { a: sibling-attr }", "y", ""},
        {"p + p[id] { a: sibling-attr }", "y", "a=sibling-attr"},
        {"span[id] { a: type-attr }", "in", "a=type-attr"},
        {"span[id=\"x\"] { a: type-attr }", "in", ""},
        {".b[id^=\"d\"] { a: class-attr }", "d", "a=class-attr"},
        {".b[id^=\"d\"] { a: class-attr }", "x", "color=inline margin=inline-m"},
        {"div.b { a: class-type }", "d", "a=class-type"},
        {"span.b { a: class-type }", "d", ""},
        {"#d[class|=\"b\"] { a: id-attr }", "d", "a=id-attr"},
        {"[class~=\"b\"][id] { a: class-word-attr }", "d", "a=class-word-attr"},
        {".missing, #missing, missing { a: none }", "in", ""},
    };
    for (const Case& c : cases) {
        // Prints the sheet of the failing case.
        EXPECT_EQ(Cascade(MakeRules("", c.sheet), c.id), c.expected) << c.sheet;
    }
}

// The matcher keeps what it knows of the ancestors from call to call: asked in any order, it
// must answer as a fresh matcher does.
TEST(RuleMatchingTest, OneMatcherAnswersInAnyOrder) {
    // Every selector here depends on ancestors or earlier siblings, so ancestor facts left over
    // from a previous call would change the result.
    const RuleSet rules = MakeRules(
        "", "section .b span, body > section p + p, #s [id], .a ~ *, html p.b { a: hit }");
    const DocumentTree& tree = Fixture();
    RuleMatcher shared(rules, tree);
    MatchedDeclarations matched;
    // Visits every node index backward, then forward, with the same matcher, and compares against
    // a fresh MatchRules. matched is reused, so equal sizes also require each Match to replace its
    // output rather than add to it.
    for (const bool reverse : {true, false}) {
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const auto node = static_cast<NodeIndex>(reverse ? tree.size() - 1 - i : i);
            shared.Match(node, matched);
            const MatchedDeclarations fresh = MatchRules(rules, tree, node);
            EXPECT_EQ(matched.ordered.size(), fresh.ordered.size()) << "node " << node;
        }
    }
    // Spot checks after the loop: the span is reached through "section .b span", y through "p +
    // p", and x through "html p.b", since x has class b.
    EXPECT_EQ(Cascade(rules, "in"), "a=hit");
    EXPECT_EQ(Cascade(rules, "y"), "a=hit");
    EXPECT_EQ(Cascade(rules, "x"), "a=hit color=inline margin=inline-m");
}

TEST(RuleMatchingTest, PseudoElementRulesApplyOnlyToTheirPseudoElement) {
    // The second rule lists "p::after" and "p", so its color serves both the element and ::after.
    // The ::before rule serves only Before, and FirstLine gets nothing.
    const RuleSet rules = MakeRules("", "p::before { content: 'b' } p::after, p { color: c }");
    EXPECT_EQ(Cascade(rules, "y"), "color=c");
    EXPECT_EQ(Cascade(rules, "y", PseudoElement::Before), "content='b'");
    EXPECT_EQ(Cascade(rules, "y", PseudoElement::After), "color=c");
    EXPECT_EQ(Cascade(rules, "y", PseudoElement::FirstLine), "");
}

// A text node, the index one past the last node, and kNoNode must all give an empty result, even
// with a "*" rule.
TEST(RuleMatchingTest, TextNodesAndBadIndexesMatchNothing) {
    const RuleSet rules = MakeRules("* { a: b }", "");
    const DocumentTree& tree = Fixture();
    const NodeIndex text = tree.firstChild(tree.FindId("y"));
    ASSERT_NE(text, kNoNode);
    EXPECT_TRUE(MatchRules(rules, tree, text).ordered.empty());
    EXPECT_TRUE(MatchRules(rules, tree, static_cast<NodeIndex>(tree.size())).ordered.empty());
    EXPECT_TRUE(MatchRules(rules, tree, kNoNode).ordered.empty());
}

// Elements whose style or presentational attributes say the same share the declarations read
// from them, and may share a style: each must still inherit from its own parent and keep what
// its own attribute says.
TEST(RuleMatchingTest, AttributesThatSayTheSameShareOneReading) {
    // a and b have the same style text but sit under parents with different colors; c differs only
    // in its margin. Cells d and e share cellpadding 2, and f has 5.
    const DocumentTree tree =
        DocumentTree::Parse(R"(<html xmlns="http://www.w3.org/1999/xhtml"><body>
<div style="color: red"><p id="a" style="margin-left: 3px">a</p></div>
<div style="color: blue"><p id="b" style="margin-left: 3px">b</p><p id="c" style="margin-left: 4px">c</p></div>
<table cellpadding="2"><tr><td id="d">x</td><td id="e">x</td></tr></table>
<table cellpadding="5"><tr><td id="f">y</td></tr></table>
</body></html>)");
    ASSERT_TRUE(tree.wellFormed()) << tree.error();
    const RuleSet rules;
    RuleMatcher matcher(rules, tree);
    MatchedDeclarations first;
    MatchedDeclarations second;
    matcher.Match(tree.FindId("a"), first);
    matcher.Match(tree.FindId("b"), second);
    // The same style text read for a and b gives equal inlineStyle values; c's different margin
    // gives a different one.
    EXPECT_EQ(first.inlineStyle, second.inlineStyle);
    matcher.Match(tree.FindId("c"), second);
    EXPECT_NE(first.inlineStyle, second.inlineStyle);

    // With no rules, color comes only from each div's inline style by inheritance and padding only
    // from cellpadding. So if styles were shared, b would wrongly show a's red, or f would show
    // the 2px of d.
    const StyleTable styles = ComputeStyles(tree, rules, StyleContext{});
    struct Case {
        const char* id;
        RgbaColor color;
        double marginLeft;
        double padding;
    };
    const Case cases[] = {
        {"a", {255, 0, 0, 255}, 3, 0}, {"b", {0, 0, 255, 255}, 3, 0}, {"c", {0, 0, 255, 255}, 4, 0},
        {"d", {0, 0, 0, 255}, 0, 2},   {"e", {0, 0, 0, 255}, 0, 2},   {"f", {0, 0, 0, 255}, 0, 5},
    };
    for (const Case& c : cases) {
        // StyleTable is indexed by node, the same index FindId returns.
        const ComputedStyle& style = styles[tree.FindId(c.id)];
        EXPECT_EQ(style.color, c.color) << c.id;
        EXPECT_EQ(style.marginLeft, ComputedLength::Px(c.marginLeft)) << c.id;
        EXPECT_EQ(style.paddingLeft, ComputedLength::Px(c.padding)) << c.id;
    }
}

}  // namespace
}  // namespace quirelle
