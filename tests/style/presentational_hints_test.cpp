/*
 * Checks how old HTML attributes turn into CSS declarations. HintsOf wraps a fragment in an XHTML
 * body, finds the element with id "t" and joins PresentationalHints for it into "property=value"
 * text, so the first test compares plain strings case by case. The second test runs a RuleMatcher
 * instead and checks where those hints fall among user-agent, author and inline declarations in
 * the cascade order.
 */
#include "style/presentational_hints.hpp"

#include <gtest/gtest.h>

#include <string>

#include "document/document_tree.hpp"
#include "style/css_sheet.hpp"
#include "style/rule_matching.hpp"

namespace quirelle {
namespace {

// The hints of the first element in the body, "property=value" in order.
std::string HintsOf(const std::string& element) {
    const DocumentTree tree = DocumentTree::Parse(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + element + "</body></html>");
    // The target is the element with id "t", despite the variable's name, so every case must carry
    // id="t" on the element under test; otherwise "(no element)" comes back and the comparison
    // fails.
    const NodeIndex body = tree.FindId("t");
    if (body == kNoNode) {
        return "(no element)";
    }
    std::string out;
    for (const CssDeclaration& d : PresentationalHints(tree, body)) {
        // The space goes only between entries, so an element that yields no hints gives the empty
        // string, which the cases that expect attributes to be ignored compare against.
        out += (out.empty() ? "" : " ") + d.property + "=" + d.value;
    }
    return out;
}

TEST(PresentationalHintsTest, OldAttributesBecomeDeclarations) {
    struct Case {
        const char* element;
        const char* hints;
    };
    // Relative sizes count from 3. "+2" gives 5, the same x-large as size="5", and "-1" gives 2,
    // small. Values past either end are held there, so the eleven-digit size gives xxx-large and
    // "-9" gives x-small. A non-number such as "big" gives nothing.
    const Case cases[] = {
        {R"(<font id="t" color="red" face="Georgia, serif" size="5">x</font>)",
         "color=red font-family=Georgia, serif font-size=x-large"},
        // Sizes as HTML maps them: steps from 3, and both ends held.
        {R"(<font id="t" size="1">x</font>)", "font-size=x-small"},
        {R"(<font id="t" size="+2">x</font>)", "font-size=x-large"},
        {R"(<font id="t" size="-1">x</font>)", "font-size=small"},
        {R"(<font id="t" size="99999999999">x</font>)", "font-size=xxx-large"},
        {R"(<font id="t" size="-9">x</font>)", "font-size=x-small"},
        {R"(<font id="t" size="big">x</font>)", ""},
        {R"(<p id="t" align="CENTER">x</p>)", "text-align=CENTER"},
        {R"(<h3 id="t" align="right">x</h3>)", "text-align=right"},
        {R"(<p id="t" align="middle">x</p>)", ""},
        // Only where HTML reads them.
        {R"(<span id="t" align="center" color="red">x</span>)", ""},
        {R"(<table id="t" bgcolor="#eee"><tr><td>x</td></tr></table>)", "background-color=#eee"},
        // Tables: the table's border, spacing and alignment; its padding and border reach the
        // cells of that table and of no other.
        {R"(<table id="t" border="2" cellspacing="3" align="center" width="50%"></table>)",
         "border-width=2px border-style=outset border-color=gray border-spacing=3px "
         "margin-left=auto margin-right=auto width=50%"},
        {R"(<table id="t" border="0" cellspacing="x"></table>)", ""},
        {R"(<table border="" cellpadding="5"><tr><td id="t" width="40" valign="top">x</td></tr>)"
         R"(</table>)",
         "padding=5px border=1px inset gray width=40px vertical-align=top"},
        {R"(<table cellpadding="5"><tr><td><table><tr><th id="t" height="9.5px">x</th></tr>)"
         R"(</table></td></tr></table>)",
         "height=9.5px"},
        // A value never reaches past its own declaration.
        {R"(<font id="t" color="red; font-size: 90px" face="A}">x</font>)", ""},
    };
    for (const Case& c : cases) {
        // Prints the markup of the failing case, since one loop covers them all.
        SCOPED_TRACE(c.element);
        EXPECT_EQ(HintsOf(c.element), c.hints);
    }
}

// The font element gets a hint from color="green", a user-agent and an author rule for font, and
// an inline font-size.
TEST(PresentationalHintsTest, TheyWeighLessThanAnyRuleOfTheBook) {
    const DocumentTree tree = DocumentTree::Parse(
        R"(<html xmlns="http://www.w3.org/1999/xhtml"><body>)"
        R"(<font id="f" color="green" style="font-size: 9px">x</font></body></html>)");
    RuleSet rules;
    rules.AddSheet(ParseCssSheet("font { color: ua; font-size: 1px }"), CascadeOrigin::UserAgent);
    rules.AddSheet(ParseCssSheet("font { color: author }"), CascadeOrigin::Author);
    RuleMatcher matcher(rules, tree);
    MatchedDeclarations matched;
    matcher.Match(tree.FindId("f"), matched);
    std::string order;
    for (const CssDeclaration* d : matched.ordered) {
        order += (order.empty() ? "" : " ") + d->property + "=" + d->value;
    }
    // green lands after both user-agent declarations and before the author rule. So the author's
    // color wins over the hint, and the hint wins over the user-agent color. The inline font-size
    // comes last and beats the user-agent 1px.
    EXPECT_EQ(order, "color=ua font-size=1px color=green color=author font-size=9px");
}

}  // namespace
}  // namespace quirelle
