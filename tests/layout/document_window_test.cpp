// A long document's first screen is laid out from a window of it: what the window holds must
// be laid out as the whole document lays it out, so that the screen does not change when the
// rest arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/document_layout.hpp"
#include "layout/document_window.hpp"
#include "platform/cairo_handles.hpp"
#include "support/laid_page.hpp"

namespace quirelle {
namespace {

using testing::LaidPage;
using testing::LayOutBody;

// `count` paragraphs of a few lines each, the n-th with id "p<n>" and first word "Start<n>".
std::string Paragraphs(int from, int count) {
    // The first word "Start<n>" is unique to each paragraph, which lets the checks find where a
    // window begins.
    std::string body;
    for (int n = from; n < from + count; ++n) {
        body += "<p id='p" + std::to_string(n) + "'>Start" + std::to_string(n) +
                " of a paragraph long enough to be wrapped over more than one line of the "
                "page, as the paragraphs of a novel are.</p>";
    }
    return body;
}

// `laid` laid out again over a window from `fromId` holding about `textBytes` of text.
void Window(LaidPage& laid, const std::string& fromId, std::size_t textBytes) {
    // Being static, one font cache is shared by every call in the run.
    static FontCache fonts;
    // Only the cairo context is passed on, so a 1-by-1 surface is enough; nothing reads its
    // pixels.
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    LayoutExtent extent;
    // An empty fromId means a window from the top of the document, which the cases check through
    // startsAtTop().
    extent.whole = false;
    extent.fromId = fromId;
    extent.textBytes = textBytes;
    // This lays out the same laid.layout again, replacing the page that LayOutBody built with the
    // windowed one.
    LayOutDocument(*laid.layout, fonts, cr.get(), {}, extent);
}

std::string LineText(const PageLayout& page, const LineBox& line) {
    // Each word is followed by a space, so two lines compare equal when their words match in
    // order.
    std::string text;
    for (std::uint32_t w = line.firstWord; w < line.firstWord + line.wordCount; ++w) {
        text += std::string(page.WordText(page.words[w])) + " ";
    }
    return text;
}

// Where the window's lines differ from the whole layout's, which lies the same distance
// above or below for every line; empty when they agree. `shift` is that distance.
std::string Difference(const PageLayout& window, const PageLayout& whole, double& shift) {
    if (window.lines.empty()) {
        return "the window has no lines";
    }
    // The window's first line is found in the whole layout by its text alone. It therefore matches
    // the earliest whole-layout line with the same words.
    const std::string first = LineText(window, window.lines.front());
    std::size_t at = 0;
    while (at < whole.lines.size() && LineText(whole, whole.lines[at]) != first) {
        ++at;
    }
    // This bounds check comes before the loop indexes whole.lines[at + i].
    if (at + window.lines.size() > whole.lines.size()) {
        return "the window's lines from \"" + first + "\" are not the whole layout's";
    }
    // The shift comes from the first line only, and every later line must sit exactly that
    // distance away. For example, if the window's first line is at 0 and the whole layout's is at
    // 12000, a window line at 40 must be at 12040.
    shift = whole.lines[at].top - window.lines.front().top;
    for (std::size_t i = 0; i < window.lines.size(); ++i) {
        const LineBox& mine = window.lines[i];
        const LineBox& theirs = whole.lines[at + i];
        if (LineText(window, mine) != LineText(whole, theirs) || mine.x != theirs.x ||
            mine.width != theirs.width || mine.top + shift != theirs.top) {
            return "line " + std::to_string(i) + " \"" + LineText(window, mine) + "\" at " +
                   std::to_string(mine.top) + " is \"" + LineText(whole, theirs) + "\" at " +
                   std::to_string(theirs.top) + " in the whole layout";
        }
    }
    return "";
}

TEST(DocumentWindow, LaysOutWhatItHoldsAsTheWholeDocumentDoes) {
    std::string list = "<ol>";
    for (int n = 1; n <= 600; ++n) {
        list += "<li id='i" + std::to_string(n) + "'>Item" + std::to_string(n) +
                " of a list whose numbers go on across the window's edge</li>";
    }
    list += "</ol>";
    struct Case {
        const char* name;
        std::string body;
        std::string from;
        // The first word of the window's page.
        const char* firstWord;
    };
    const std::vector<Case> cases = {
        {"from the top", "<h1>Title</h1>" + Paragraphs(1, 300), "", "Title"},
        {"from the top, past a float beside the first paragraphs",
         "<div style='float: left; width: 100px; height: 300px'>Aside</div>" + Paragraphs(1, 300),
         "", "Aside"},
        {"from a paragraph far down", Paragraphs(1, 300), "p250", "Start250"},
        {"from a paragraph beside a float from a block above, which starts the window there",
         Paragraphs(1, 100) +
             "<div><div style='float: right; width: 200px; height: 600px'>"
             "Plate</div></div>" +
             Paragraphs(101, 200),
         "p103", "Plate"},
        {"from inside nested quotations",
         Paragraphs(1, 100) + "<blockquote><div>" + Paragraphs(101, 200) + "</div></blockquote>" +
             Paragraphs(301, 50),
         "p200", "Start200"},
        {"from a list item", list, "i250", "Item250"},
        {"from a word inside a paragraph, which starts the window at that paragraph",
         Paragraphs(1, 100) + "<p>Whole <span id='deep'>paragraph</span> shown</p>" +
             Paragraphs(101, 200),
         "deep", "Whole"},
    };
    for (const Case& c : cases) {
        LaidPage whole = LayOutBody(c.body);
        LaidPage window = LayOutBody(c.body);
        // The budget is 2000 bytes of text, far less than 300 paragraphs, so every case here gets
        // a real window.
        Window(window, c.from, 2000);
        const BoxTree& boxes = window.layout->boxes;
        // FindId gives kNoNode outside the list case, which ends the loop at once. In the list
        // case, item 250 must keep its ordinal even though items 1 to 249 lie outside the window.
        const NodeIndex item = window.layout->tree.FindId("i250");
        for (BoxIndex box = 0; item != kNoNode && box < boxes.size(); ++box) {
            if (boxes.box(box).node == item) {
                EXPECT_EQ(boxes.box(box).ordinal, 250) << "the list keeps its numbers";
            }
        }
        const PageLayout& page = window.page();
        EXPECT_FALSE(window.layout->complete()) << c.name;
        EXPECT_EQ(window.layout->startsAtTop(), c.from.empty()) << c.name;
        // A window must hold far fewer lines than the whole layout, here under half of them.
        EXPECT_LT(page.lines.size(), whole.page().lines.size() / 2) << c.name;
        EXPECT_GE(page.height, 2 * 800) << c.name << ": the window grows to fill two views";
        ASSERT_FALSE(page.words.empty()) << c.name;
        EXPECT_EQ(page.WordText(page.words.front()), c.firstWord) << c.name;
        double shift = 0;
        EXPECT_EQ(Difference(page, whole.page(), shift), "") << c.name;
        if (c.from.empty()) {
            EXPECT_EQ(shift, 0) << c.name << ": a window from the top has the whole one's places";
        }
    }
}

TEST(DocumentWindow, LaysOutTheWholeDocumentWhereAWindowWouldNotHelp) {
    struct Case {
        const char* name;
        std::string body;
        std::string from;
        std::size_t textBytes;
    };
    // A budget larger than all the text, or a fromId the tree lacks, makes the window fall back to
    // the whole document. The checks then expect the same height as a full layout.
    const std::vector<Case> cases = {
        {"the text is no more than the window holds", Paragraphs(1, 5), "", 100000},
        {"a place the document does not have", Paragraphs(1, 300), "nowhere", 2000},
    };
    for (const Case& c : cases) {
        LaidPage whole = LayOutBody(c.body);
        LaidPage window = LayOutBody(c.body);
        Window(window, c.from, c.textBytes);
        EXPECT_TRUE(window.layout->complete()) << c.name;
        EXPECT_TRUE(window.layout->startsAtTop()) << c.name;
        EXPECT_EQ(window.page().height, whole.page().height) << c.name;
    }
}

TEST(DocumentWindow, AWindowNearTheEndHoldsAllThatFollows) {
    LaidPage window = LayOutBody(Paragraphs(1, 300));
    // A 200-byte budget from p299 still reaches the last word "are." of p300, because the window
    // runs on to the document's end.
    Window(window, "p299", 200);
    const PageLayout& page = window.page();
    ASSERT_FALSE(page.words.empty());
    EXPECT_EQ(page.WordText(page.words.front()), "Start299");
    EXPECT_EQ(page.WordText(page.words.back()), "are.");
    EXPECT_FALSE(window.layout->complete()) << "it does not hold the paragraphs above";
}

TEST(DocumentWindow, IsNeverCutInsideATableOrAFloat) {
    std::string table = "<table>";
    for (int row = 0; row < 60; ++row) {
        table += "<tr><td>Cell" + std::to_string(row) + " of the table</td><td>x</td></tr>";
    }
    table += "</table>";
    struct Case {
        const char* name;
        std::string body;
        const char* lastInside;  // the last word of the block the budget runs out in
    };
    const std::vector<Case> cases = {
        {"a table", Paragraphs(1, 3) + table + Paragraphs(4, 300), "x"},
        {"a float",
         Paragraphs(1, 3) + "<div style='float: right; width: 200px'>" + Paragraphs(100, 60) +
             "<p>Floatend</p></div>" + Paragraphs(4, 300),
         "Floatend"},
    };
    for (const Case& c : cases) {
        LaidPage laid = LayOutBody(c.body);
        const DocumentTree& tree = laid.layout->tree;
        // The budget runs out a little way into the block.
        const DocumentWindow window =
            DocumentWindow::Around(tree, laid.layout->styles, kNoNode, 1000);
        ASSERT_FALSE(window.whole()) << c.name;
        NodeIndex last = kNoNode;
        // This keeps the last text node in document order whose text begins with lastInside (find
        // == 0). For "x" those are the table's second cells, since no paragraph text starts with
        // x.
        for (NodeIndex node = 0; node < tree.size(); ++node) {
            if (!tree.IsElement(node) && tree.TextOf(node).find(c.lastInside) == 0) {
                last = node;
            }
        }
        ASSERT_NE(last, kNoNode) << c.name;
        EXPECT_TRUE(window.Holds(last)) << c.name << ": the window ends after the block";
        // Holding p200 would mean the window did not stop soon after the block, so this checks
        // that it ends there.
        EXPECT_FALSE(window.Holds(tree.FindId("p200"))) << c.name;
    }
}

}  // namespace
}  // namespace quirelle
