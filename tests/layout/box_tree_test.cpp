/*
 * Checks how BoxTree::Build turns a parsed document into boxes, and what ListMarkerText writes for
 * each list style. Each case passes a body fragment to BoxesOf. BoxesOf wraps it in a fixed
 * html/head page, gives every element a hand-set style through StylesOf in place of a cascade, and
 * builds the tree. Describe then flattens the body's boxes into one string, and the case compares
 * that string with its expected one. StylesOf reads a parent's style while it walks the nodes in
 * index order, so inheritance only works when every parent has a lower index than its children.
 */
#include "layout/box_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirelle {
namespace {

// Styles as a user-agent sheet would give them, for the few elements the cases use, so that the
// boxes can be built without a cascade: a class picks the white-space mode, and
// style="display:none" hides.
std::vector<ComputedStyle> StylesOf(const DocumentTree& tree) {
    // There is one style for each node, indexed by NodeIndex. Text and other non-element nodes
    // keep a default-constructed ComputedStyle.
    std::vector<ComputedStyle> styles(tree.size());
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        if (!tree.IsElement(node)) {
            continue;
        }
        ComputedStyle& style = styles[node];
        const std::string_view name = tree.LocalName(node);
        // Elements missing from this list that are not li keep the default display. The expected
        // strings show b, i and span laid out as inline elements.
        for (const char* block : {"html", "body", "p", "div", "h1", "ol", "ul", "blockquote"}) {
            if (name == block) {
                style.display = CssDisplay::Block;
            }
        }
        if (name == "li") {
            style.display = CssDisplay::ListItem;
        }
        // This runs after the block and li checks, so hiding overrides them. The value must match
        // exactly. A later class of inline-block still overrides it.
        if (name == "head" || tree.AttributeValue(node, "style") == "display:none") {
            style.display = CssDisplay::None;
        }
        // White-space is inherited by copying the parent's value. This reads styles[parent] in the
        // same loop, so the parent must have been visited first.
        const NodeIndex parent = tree.parent(node);
        if (parent != kNoNode) {
            style.whiteSpace = styles[parent].whiteSpace;
        }
        // The whole class attribute is compared as one value, so each element picks at most one
        // mode. A value such as "pre float" matches none of them.
        const std::string_view mode = tree.AttributeValue(node, "class");
        if (mode == "inline-block") {
            style.display = CssDisplay::InlineBlock;
        }
        if (mode == "float") {
            style.floatMode = CssFloat::Left;
        }
        // An explicit mode replaces the inherited one. This is how "normal" lets a child undo an
        // ancestor's pre.
        if (mode == "pre") {
            style.whiteSpace = CssWhiteSpace::Pre;
        } else if (mode == "pre-line") {
            style.whiteSpace = CssWhiteSpace::PreLine;
        } else if (mode == "normal") {
            style.whiteSpace = CssWhiteSpace::Normal;
        }
    }
    return styles;
}

// The boxes as one line: a block as "name{...}" ("anon" for an anonymous one), a replaced box as
// "[name]"; inline items as their text in quotes, "<i" and "i>" around inline elements, "|"
// for a forced break, "[img]" for an inline picture, "~" before a float and "^" before a box
// placed out of the flow; list items show their number.
std::string Describe(const BoxTree& boxes, const DocumentTree& tree, BoxIndex index) {
    // Describe prints a box's inline items first and its child boxes after them, following
    // firstChild and nextSibling. A box holding both therefore shows its line contents before its
    // blocks.
    const Box& box = boxes.box(index);
    const std::string name = box.node == kNoNode ? "anon" : std::string(tree.LocalName(box.node));
    // A replaced box prints neither items nor children, so an svg's inner text never appears.
    if (box.kind == BoxKind::Replaced) {
        return "[" + name + "]";
    }
    std::string out = name;
    // The number appears only on list items, for example "li#20{".
    if (box.listItem) {
        out += "#" + std::to_string(box.ordinal);
    }
    out += "{";
    for (const InlineItem& item : boxes.items(index)) {
        switch (item.kind) {
            case InlineItem::Kind::Text:
                out += "'" + std::string(boxes.TextOf(item)) + "'";
                break;
            case InlineItem::Kind::OpenInline:
                out += "<" + std::string(tree.LocalName(item.node));
                break;
            case InlineItem::Kind::CloseInline:
                out += std::string(tree.LocalName(item.node)) + ">";
                break;
            case InlineItem::Kind::Replaced:
                out += "[" + std::string(tree.LocalName(item.node)) + "]";
                break;
            case InlineItem::Kind::ForcedBreak:
                out += "|";
                break;
            case InlineItem::Kind::InlineBlock:
                // Inline-block, float and positioned items carry a box index and recurse into
                // Describe, so their own boxes appear nested inside the line. A floated picture
                // shows as "~[img]" because its box is a replaced one.
                out += "[" + Describe(boxes, tree, item.box) + "]";
                break;
            case InlineItem::Kind::Float:
                out += "~" + Describe(boxes, tree, item.box);
                break;
            case InlineItem::Kind::Positioned:
                out += "^" + Describe(boxes, tree, item.box);
                break;
        }
    }
    for (BoxIndex child = box.firstChild; child != kNoBox; child = boxes.box(child).nextSibling) {
        out += Describe(boxes, tree, child);
    }
    return out + "}";
}

// BoxesOf returns the empty string when the build yields no root box, or no first child under the
// root.
std::string BoxesOf(const std::string& body) {
    const DocumentTree tree =
        DocumentTree::Parse("<html><head><title>t</title></head><body>" + body + "</body></html>");
    const StyleTable styles(StylesOf(tree));
    const BoxTree boxes = BoxTree::Build(tree, styles);
    if (boxes.root() == kNoBox) {
        return "";
    }
    // Only the body's boxes, which is where the cases differ.
    const BoxIndex bodyBox = boxes.box(boxes.root()).firstChild;
    return bodyBox == kNoBox ? "" : Describe(boxes, tree, bodyBox);
}

TEST(BoxTree, ProcessesWhiteSpaceAsCssSays) {
    struct Case {
        const char* name;
        const char* body;
        const char* boxes;
    };
    // Tab case, worked through: "ab" fills columns 0–1, so the tab pads six spaces to column 8.
    // After the break, a tab at column 0 pads eight spaces. "d" and the two-byte character take
    // columns 8 and 9, so the next tab pads six to reach 16. "f" followed by a tab pads seven.
    const std::vector<Case> cases = {
        {"source line ends and indents collapse to one space",
         "<p>\n    one\n    two   three\n</p>", "body{p{'one two three'}}"},
        {"one space between inline elements stays", "<p><b>Flopsy,</b> <i>Mopsy</i></p>",
         "body{p{<b'Flopsy,'b>' '<i'Mopsy'i>}}"},
        {"a space collapses across an element's edge", "<p>a <b> b</b></p>",
         "body{p{'a '<b'b'b>}}"},
        {"the last space of a block goes", "<p>end <b>here </b> </p>", "body{p{'end '<b'here'b>}}"},
        {"pre keeps spaces and line ends", "<p class='pre'>a  b\n c</p>", "body{p{'a  b'|' c'}}"},
        {"a kept tab moves to the next stop of eight, counted from the line's start",
         "<p class='pre'>ab\tc\n\td\xC3\xA9\te<br/>f\t</p>",
         "body{p{'ab      c'|'        d\xC3\xA9      e'|'f       '}}"},
        {"a tab in normal text is a space like any other", "<p>a\tb</p>", "body{p{'a b'}}"},
        {"pre-line keeps line ends only", "<p class='pre-line'>a   b \n  c</p>",
         "body{p{'a b'|'c'}}"},
        {"br breaks and the space after it goes", "<p>one<br/> two</p>", "body{p{'one'|'two'}}"},
        {"no-break spaces are not white space", "<p>a\xC2\xA0\xC2\xA0 b</p>",
         "body{p{'a\xC2\xA0\xC2\xA0 b'}}"},
    };
    // EXPECT_EQ does not stop the test, so every case runs and each failure is labelled with its
    // name.
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOf(c.body), c.boxes) << c.name;
    }
}

TEST(BoxTree, StacksBlocksAndWrapsInlineRunsBesideThem) {
    struct Case {
        const char* name;
        const char* body;
        const char* boxes;
    };
    // An anonymous block ("anon") wraps each inline run that sits beside a block sibling. A
    // floated block between paragraphs gets such a wrapper of its own instead of splitting the
    // paragraphs' flow.
    const std::vector<Case> cases = {
        {"white space between blocks makes no box", "<p>a</p>\n  <p>b</p>", "body{p{'a'}p{'b'}}"},
        {"text beside a block gets an anonymous block", "loose <p>inside</p> after",
         "body{anon{'loose'}p{'inside'}anon{'after'}}"},
        {"a block inside an inline splits it", "<p><b>bold <div>block</div> still</b></p>",
         "body{p{anon{<b'bold'b>}div{'block'}anon{<b'still'b>}}}"},
        {"display none hides the subtree", "<p>a<span style='display:none'>hidden</span>b</p>",
         "body{p{'a''b'}}"},
        {"an inline picture stays in the line", "<p>see <img src='a.png'/> here</p>",
         "body{p{'see '[img]' here'}}"},
        {"a picture made a block stands alone", "<div><svg><text>drawn</text></svg></div>",
         "body{div{[svg]}}"},
        {"nothing inside body", "", "body{}"},
        {"an inline block is one piece of its line, with blocks of its own",
         "<p>before <span class='inline-block'>in <div>side</div></span> after</p>",
         "body{p{'before '[span{anon{'in'}div{'side'}}]' after'}}"},
        {"a float stays in its line's run, whether inline, block or a picture",
         "<p><span class='float'>D</span>rop <img class='float' src='a.png'/>cap</p>",
         "body{p{~span{'D'}'rop '~[img]'cap'}}"},
        {"a floated block between blocks neither splits nor ends their flow",
         "<p>a</p><div class='float'>side</div><p>b</p>", "body{p{'a'}anon{~div{'side'}}p{'b'}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOf(c.body), c.boxes) << c.name;
    }
}

TEST(BoxTree, NumbersEachListOnItsOwn) {
    struct Case {
        const char* name;
        const char* body;
        const char* boxes;
    };
    // Worked example for start and value: start='20' numbers the first item 20, and value='5'
    // resets the second to 5. The third then continues from it at 6. With reversed and three
    // items, counting starts at 3 and goes down.
    const std::vector<Case> cases = {
        {"from one", "<ol><li>a</li><li>b</li></ol>", "body{ol{li#1{'a'}li#2{'b'}}}"},
        {"a second list starts again", "<ol><li>a</li></ol><ol><li>b</li></ol>",
         "body{ol{li#1{'a'}}ol{li#1{'b'}}}"},
        {"start and value", "<ol start='20'><li>a</li><li value='5'>b</li><li>c</li></ol>",
         "body{ol{li#20{'a'}li#5{'b'}li#6{'c'}}}"},
        {"reversed counts down from the number of items",
         "<ol reversed=''><li>a</li><li>b</li><li>c</li></ol>",
         "body{ol{li#3{'a'}li#2{'b'}li#1{'c'}}}"},
        {"a nested list does not disturb its parent's count",
         "<ol><li>a<ol><li>x</li><li>y</li></ol></li><li>b</li></ol>",
         "body{ol{li#1{anon{'a'}ol{li#1{'x'}li#2{'y'}}}li#2{'b'}}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOf(c.body), c.boxes) << c.name;
    }
}

TEST(BoxTree, WritesListMarkers) {
    struct Case {
        CssListStyleType type;
        int ordinal;
        const char* marker;
    };
    // Decimal appends a period, and leading-zero pads to two digits (7 gives "07."). Alphabetic
    // styles count in bijective base 26: 27 gives "aa", and 52 = 1×26 + 26 gives "AZ". Roman
    // numerals fall back to decimal outside 1 to 3999, as 0 and 4000 show. Disc has no period, and
    // None writes nothing.
    const std::vector<Case> cases = {
        {CssListStyleType::Decimal, 3, "3."},
        {CssListStyleType::Decimal, -2, "-2."},
        {CssListStyleType::DecimalLeadingZero, 7, "07."},
        {CssListStyleType::DecimalLeadingZero, 12, "12."},
        {CssListStyleType::LowerAlpha, 1, "a."},
        {CssListStyleType::LowerAlpha, 27, "aa."},
        {CssListStyleType::UpperAlpha, 52, "AZ."},
        {CssListStyleType::LowerRoman, 4, "iv."},
        {CssListStyleType::UpperRoman, 1994, "MCMXCIV."},
        {CssListStyleType::UpperRoman, 0, "0."},
        {CssListStyleType::UpperRoman, 4000, "4000."},
        {CssListStyleType::LowerGreek, 2, "\u03B2."},
        {CssListStyleType::Disc, 1, "\u2022"},
        {CssListStyleType::None, 1, ""},
    };
    for (const Case& c : cases) {
        // The enum is printed as its integer so that a failure names the style.
        EXPECT_EQ(ListMarkerText(c.type, c.ordinal), c.marker)
            << static_cast<int>(c.type) << " " << c.ordinal;
    }
}

}  // namespace
}  // namespace quirelle
