/*
 * Tests how whole documents are laid out. Each test builds an XHTML page with the fixture's Page
 * helper, lays it out with Render (sometimes at a given width and height), then reads back the
 * rendered page's words, glyphs, lines, rectangles, links and pictures. LayoutDocumentTest adds
 * two lookups over the rendered page, Rendered and LineAt. PageLoadingTest and
 * MediaTypeLoadingTest first write a small book archive into a temporary directory and open it in
 * the view; their tests then drive LoadPage and GotoTarget and check the shared data and frontend
 * state. ContentKindTest checks the media-type rule on its own, with no layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "layout/document_layout.hpp"
#include "package/book.hpp"
#include "support/book_fixture.hpp"
#include "support/layout_fixture.hpp"
#include "support/scoped_environment.hpp"

namespace quirelle {
namespace {

using testing::LayoutFixture;
using testing::Page;

class LayoutDocumentTest : public LayoutFixture {
  protected:
    // When nothing has been rendered yet, RenderedPage gives null, and this returns an empty
    // function-local static layout instead. Lookups then find no lines, rects or pictures and fail
    // as assertions rather than dereferencing null. The static is shared by all calls.
    const PageLayout& Rendered() {
        static const PageLayout kNone;
        const PageLayout* page = RenderedPage();
        return page != nullptr ? *page : kNone;
    }
    // The line box whose baseline is `baseline`, or a failure.
    LineBox LineAt(double baseline) {
        for (const LineBox& line : Rendered().lines) {
            // Baselines are doubles, so a match within 1/64 of a pixel is accepted rather than
            // demanding exact equality.
            if (std::abs(line.baseline - baseline) < 1.0 / 64) {
                return line;
            }
        }
        // The test is marked failed but keeps running, with a default LineBox returned so callers
        // can still read its fields.
        ADD_FAILURE() << "no line at " << baseline;
        return {};
    }
};

TEST_F(LayoutDocumentTest, NoGatheredTextIsLost) {
    struct Case {
        const char* body;
        const char* drawn;
    };
    // Text from separate blocks is expected to join with nothing between, while spaces inside one
    // run are kept, as "loosex" against "Read this now." shows.
    const Case cases[] = {
        {"<p>ab<i>cd</i>ef</p>", "abcdef"},
        {"<p>Read <a href=\"b.xhtml\">this</a> now.</p>", "Read this now."},
        {"loose<p>x</p>", "loosex"},
        {"<section>in a section</section>", "in a section"},
        {"<blockquote>quoted</blockquote><p>after</p>", "quotedafter"},
        {"<h1><span>A</span>B</h1>", "AB"},
        {"<ul><li><span>s</span>after</li></ul>", "safter"},
        {"<p>x</p>tail", "xtail"},
        {"<p>a<script>var shown = false;</script>b</p>", "ab"},
        {"<div>in div<p>p</p></div>", "in divp"},
        {"<p>a<em>b</em><strong>c</strong><code>d</code><span>e</span>f</p>", "abcdef"},
        {"<table><tr><td>1</td><td>2</td></tr></table>", "12"},
        {"<dl><dt>term</dt><dd>meaning</dd></dl>", "termmeaning"},
        // White space alone is still let go where it always was.
        {"<p>x</p>\n   \n<p>y</p>", "xy"},
        {"<p>one<br/>two</p>", "onetwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case renders afresh, so DrawnText reads only this case's page.
        Render(Page(c.body));
        EXPECT_EQ(DrawnText(), c.drawn);
    }
}

TEST_F(LayoutDocumentTest, TheCellsOfATableRowStandSideBySide) {
    Render(Page("<table><tr><td>1</td><td>2</td></tr></table>"));
    // An equal baseline puts both cells on one row, and the larger x puts the second cell to the
    // right of the first.
    EXPECT_EQ(WordAt("1").baseline, WordAt("2").baseline);
    EXPECT_GT(WordAt("2").x, WordAt("1").x);
}

TEST_F(LayoutDocumentTest, TextBeforeAStyleChangeKeepsTheStyleItWasWrittenIn) {
    Render(Page("<p>ab<i>cd</i>ef<b>gh</b><u>ij</u></p>"));
    struct Case {
        const char* word;
        bool italic;
        int weight;
    };
    // Weight 700 appears only for the b run; u changes the decoration, not the weight, so ij stays
    // at 400.
    const Case cases[] = {
        {"ab", false, 400}, {"cd", true, 400},  {"ef", false, 400},
        {"gh", false, 700}, {"ij", false, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const testing::TracedWord word = WordAt(c.word);
        EXPECT_EQ(word.text, c.word);
        EXPECT_EQ(word.style.italic, c.italic);
        EXPECT_EQ(word.style.weight, c.weight);
    }
    // The underline runs under ij alone.
    const testing::TracedWord underlined = WordAt("ij");
    std::vector<PlacedRect> under;
    for (const PlacedRect& rect : Rendered().rects) {
        // Rectangles whose top lies from the baseline of ij to 5 pixels below it count as
        // underlines; exactly one must exist and match ij's x and width within half a pixel.
        if (rect.y >= underlined.baseline && rect.y < underlined.baseline + 5) {
            under.push_back(rect);
        }
    }
    ASSERT_EQ(under.size(), 1u) << Rendered().rects.size() << " rectangles on the page";
    EXPECT_NEAR(under[0].x, underlined.x, 0.5);
    EXPECT_NEAR(under[0].width, underlined.width, 0.5);
    // The italic run continues the line of the upright one.
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_GT(WordAt("cd").x, WordAt("ab").x);
}

TEST_F(LayoutDocumentTest, AParagraphBeyondTheGatheringCapacityIsDrawnInFull) {
    std::string words;
    // Repeating the phrase until it passes 1.1 million characters yields one paragraph of that
    // size, rendered with the extra arguments 800 and 100.
    while (words.size() < 1'100'000) {
        words += "lighthouse keeper ";
    }
    Render(Page("<p>" + words + "</p>"), 800, 100);
    // Blanks are removed on both sides so that spaces dropped or kept at line ends do not matter;
    // only the letters must all be drawn, in order.
    auto withoutBlanks = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    // EXPECT_TRUE on the comparison keeps a failure from printing both megabyte-long strings, as
    // EXPECT_EQ would.
    EXPECT_TRUE(withoutBlanks(DrawnText()) == withoutBlanks(words));
}

TEST_F(LayoutDocumentTest, APreformattedBlockEndsItsLine) {
    Render(Page("<pre>log line</pre><p>After the log.</p>"));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "log line");
    EXPECT_EQ(lines[1].text, "After the log.");
    // 20 is where a line starts at the left of the text column here; the rule test below finds the
    // same 20 on a 400-wide page.
    EXPECT_EQ(lines[1].x, 20.0);
}

TEST_F(LayoutDocumentTest, TitleStyleAndScriptTextIsNeverDrawn) {
    // The second argument of Page is placed in the head, so all three elements sit where text must
    // not be gathered.
    Render(Page("<p>x</p><p>y</p>",
                "<title>Title</title><style>p { color: red }</style><script>let a = 1;</script>"));
    EXPECT_EQ(DrawnText(), "xy");
}

TEST_F(LayoutDocumentTest, EachListNumbersItsOwnItems) {
    Render(
        Page("<li>loose</li><ol><li>a</li><li>b</li></ol><p>mid</p>"
             "<ol><li>c</li></ol><ul><li>u</li></ul>"));
    // Markers are drawn but are no words of the line: read the clusters of each baseline from
    // the left.
    std::vector<testing::TracedGlyph> glyphs = Glyphs();
    // Sorting by baseline, then x, reads the glyphs row by row from the left; the stable sort
    // keeps the original order of glyphs whose baseline and x are equal.
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.x < b.x;
    });
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // A new string starts whenever the baseline changes, so each string holds one rendered
        // row, markers included.
        if (i == 0 || glyphs[i].baseline != glyphs[i - 1].baseline) {
            lines.emplace_back();
        }
        lines.back() += glyphs[i].text;
    }
    // An item outside a list is a list item all the same, with a disc.
    const std::string disc = "\xE2\x80\xA2";
    // Numbering starts again at 1 in each ol, so "c" in the second list is "1.c", and the
    // unordered item gets the disc.
    EXPECT_EQ(lines,
              (std::vector<std::string>{disc + "loose", "1.a", "2.b", "mid", "1.c", disc + "u"}));
}

// A rule and a picture take their room between the lines: what follows starts below them.
TEST_F(LayoutDocumentTest, RuleAndPictureTakeTheirRoomBetweenTheLines) {
    Render(Page("<p>x</p><hr/><p>y</p>"), 400);
    // The bottom of the x line is its top plus its height; only rectangles strictly between that
    // and the y line's top count as the rule.
    const double xBottom = LineAt(WordAt("x").baseline).top + LineAt(WordAt("x").baseline).height;
    const LineBox yLine = LineAt(WordAt("y").baseline);
    std::vector<PlacedRect> rules;
    for (const PlacedRect& rect : Rendered().rects) {
        if (rect.y > xBottom && rect.y < yLine.top) {
            rules.push_back(rect);
        }
    }
    ASSERT_FALSE(rules.empty()) << "no rule drawn between the lines";
    EXPECT_NEAR(rules.front().x, 20.0, 0.5);
    // On a 400-wide page the rule runs from 20 to 380, the same 20 pixels in from each side.
    EXPECT_NEAR(rules.back().x + rules.back().width, 380.0, 0.5);

    // The picture keeps its 40 by 50 attribute size and must lie wholly between the bottom of the
    // x line and the top of the y line.
    Render(Page("<p>x</p><img src=\"pic.png\" width=\"40\" height=\"50\"/><p>y</p>"), 400);
    ASSERT_EQ(Rendered().pictures.size(), 1u);
    const PlacedPicture& picture = Rendered().pictures[0];
    EXPECT_EQ(picture.width, 40.0);
    EXPECT_EQ(picture.height, 50.0);
    EXPECT_GE(picture.y, LineAt(WordAt("x").baseline).top + LineAt(WordAt("x").baseline).height);
    EXPECT_GE(LineAt(WordAt("y").baseline).top, picture.y + picture.height);
}

// A link's rectangle runs from its first glyph to the pen after its last, also when i, b or u
// inside it draw its text in pieces.
TEST_F(LayoutDocumentTest, LinksRecordTheRectangleOfAllTheirText) {
    struct Case {
        const char* body;
        const char* first;  // the link's first text
        const char* after;  // the text drawn right after it
    };
    const Case cases[] = {
        {"See <a href=\"chapter2.xhtml#sec\">the chart</a>.", "the", "."},
        {"See <a href=\"chapter2.xhtml#sec\">the <b>bold</b> chart</a>.", "the", "."},
        {"See <a href=\"chapter2.xhtml#sec\"><i>all</i> slanted</a>.", "all", "."},
        {"See <a href=\"chapter2.xhtml#sec\">ends <u>under</u></a>.", "ends", "."},
        {"See <a href=\"chapter2.xhtml#sec\">one <b>two</b> <i>three</i> four</a>.", "one", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Render(Page(std::string("<p>") + c.body + "</p>"));
        // A style change inside the link may part its rectangle; the pieces meet on one line.
        const std::vector<PlacedLink>& links = Rendered().links;
        ASSERT_FALSE(links.empty());
        // left and right end up as the union of every piece; each piece must also share the first
        // piece's y, so all lie on one line.
        double left = links[0].x, right = links[0].x + links[0].width;
        for (const PlacedLink& link : links) {
            EXPECT_EQ(link.target, "chapter2.xhtml#sec");
            EXPECT_EQ(link.y, links[0].y);
            left = std::min(left, link.x);
            right = std::max(right, link.x + link.width);
        }
        // Summed widths equal the union's width only when the pieces neither gap nor overlap:
        // pieces from 10 to 30 and from 30 to 50 cover 40, which is 50 - 10.
        double covered = 0;
        for (const PlacedLink& link : links) {
            covered += link.width;
        }
        EXPECT_NEAR(covered, right - left, 1.0 / 64) << "the pieces leave a gap or overlap";
        EXPECT_NEAR(left, GlyphAt(c.first).x, 1.0 / 64);
        // The right edge must be the x of the text drawn right after the link, the pen position
        // after its last glyph.
        EXPECT_NEAR(right, GlyphAt(c.after).x, 1.0 / 64);
    }
}

// A link that wraps is clickable on every line it reaches, and only over its own text there.
TEST_F(LayoutDocumentTest, ALinkThatWrapsHasARectangleOnEachLine) {
    // The width of 110 is chosen so the link wraps, and the ASSERT below stops the test if it does
    // not.
    Render(Page("<p>aaaa <a href=\"a.xhtml\">bbbb cccc</a> dd</p>"), 110);
    const testing::TracedWord first = WordAt("bbbb");
    const testing::TracedWord second = WordAt("cccc");
    ASSERT_GT(second.baseline, first.baseline) << "the link must wrap for this test";
    ASSERT_EQ(Rendered().links.size(), 2u);
    const testing::TracedWord lines[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const PlacedLink& link = Rendered().links[static_cast<std::size_t>(i)];
        const LineBox line = LineAt(lines[i].baseline);
        EXPECT_EQ(link.target, "a.xhtml");
        EXPECT_NEAR(link.x, lines[i].x, 1.0 / 64);
        EXPECT_NEAR(link.x + link.width, lines[i].x + lines[i].width, 1.0 / 64);
        // Each piece must lie inside its line box (with 1/64 of slack) and straddle the baseline
        // of the word it covers.
        EXPECT_GE(link.y, line.top - 1.0 / 64);
        EXPECT_LT(link.y, lines[i].baseline);
        EXPECT_GT(link.y + link.height, lines[i].baseline);
        EXPECT_LE(link.y + link.height, line.top + line.height + 1.0 / 64);
    }
}

// A larger font started inside a line makes the whole line taller, its text below the line's
// top, and the next line starts below it.
TEST_F(LayoutDocumentTest, TheLineAdvanceCoversTheTallestFontOnTheLine) {
    const char* bodies[] = {
        "<p>small <span style=\"font-size: 40px\">Big <b>bold</b></span></p><p>next</p>",
        "<p>small <span style=\"font-size: 40px\">Big <i>slant</i> <u>under</u></span></p>"
        "<p>next</p>",
        "<p><span style=\"font-size: 40px\">Big</span> <a href=\"x.xhtml\">link</a></p>"
        "<p>next</p>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Render(Page(body));
        const LineBox big = LineAt(GlyphAt("Big").baseline);
        // The big line may not start above 30, its height must be at least the 40px font size, and
        // at least 30 pixels of it must lie above the baseline.
        EXPECT_GE(big.top, 30.0 - 1.0 / 64);
        EXPECT_GE(big.height, 40.0) << "the line is lower than its big text";
        EXPECT_GE(big.baseline - big.top, 30.0) << "the big text reaches above its line";
        EXPECT_GE(LineAt(GlyphAt("next").baseline).top, big.top + big.height - 1.0 / 64)
            << "the next line starts inside the big text";
    }
    // After the loop the last body is the one rendered: the link sits on the same baseline as the
    // big text before it.
    EXPECT_EQ(GlyphAt("link").baseline, GlyphAt("Big").baseline);
}

// A word of tens of thousands of glyphs runs past the 8.4 million pixels a 32-bit fixed-point pen
// holds; it must still wrap line after line, and what follows it is laid out below it.
TEST_F(LayoutDocumentTest, AWordLongerThanMillionsOfPixelsStillWraps) {
    Render(Page("<p><span style=\"font-size: 201px\">" + std::string(60000, 'm') +
                "</span></p><p>end</p>"),
           1000, 500);
    EXPECT_GT(Rendered().height, 1'000'000.0);
    EXPECT_GT(WordAt("end").baseline, 1'000'000.0);
    for (const testing::TracedLine& line : Lines()) {
        // Every line must still start within the 1000-pixel width; the baseline is printed so a
        // failing line can be found.
        ASSERT_LE(line.x, 1000.0) << line.baseline;
    }
}

TEST_F(LayoutDocumentTest, MalformedDocumentsShowWhatCameBeforeTheFault) {
    // The bare ampersand makes the page malformed; the text parsed before it, up to "shown", is
    // drawn and the rest is dropped.
    Render(Page("<p>kept</p><p>shown & never</p>"));
    EXPECT_EQ(DrawnText(), "keptshown");
    // An empty input renders nothing at all.
    Render("");
    EXPECT_EQ(DrawnText(), "");
}

TEST_F(LayoutDocumentTest, ImageDumpFollowsThePicturesOfEachPass) {
    testing::TempDir ram;
    // For the test's span the dump is directed into the temporary directory through
    // QUIRELLE_RAM_DIR.
    const testing::ScopedVariable ramVariable("QUIRELLE_RAM_DIR", ram.path().string());
    const std::string page =
        Page(R"(<p><img src="../Images/plate.png" width="30" height="20"/></p>)"
             R"(<svg xmlns="http://www.w3.org/2000/svg" width="10"><circle r="5"/></svg>)"
             // A cover page: a drawing of one picture, which declares its own prefix.
             R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink">)"
             R"(<image width="40" height="50" xlink:href="../Images/cover.jpg"/></svg>)");
    Render(page);
    // With debugImages still off, a render must leave no dump file.
    EXPECT_FALSE(std::filesystem::exists(ram / "debug_image.txt")) << "written with the switch off";

    data().debug.debugImages = true;
    // shownPath is what lets the cover drawing's ../Images/cover.jpg be written out as
    // OEBPS/Images/cover.jpg.
    data().shownPath = "OEBPS/Text/page.xhtml";
    const std::string svgHeader =
        "------ SVG -------\n<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    const std::string onePass =
        "------ Pic -------\n"
        "------ Path = ../Images/plate.png = plate.png -------\n"
        "------ width = 30 -------\n"
        "------ height = 20 -------\n"
        "------ PIC -------\n"
        // The line the picture stands on: 20 px of picture on a line of 15 px text.
        "------ Row_height = 24 -------\n" +
        svgHeader +
        // Each drawing stands alone: the namespaces it uses are declared on it, once.
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><circle r=\"5\"></circle></svg>\n"
        "------ SVG -------\n" +
        svgHeader +
        "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns=\"http://www.w3.org/2000/svg\">"
        // Read apart from its document, the drawing names its picture by its path in the book.
        "<image width=\"40\" height=\"50\" xlink:href=\"OEBPS/Images/cover.jpg\"></image></svg>\n"
        "------ SVG -------\n";
    Render(page);
    Render(page);
    // Two renders give two identical passes, one after the other: each render appends a full pass,
    // listing the pictures in document order.
    EXPECT_EQ(testing::ReadFile(ram / "debug_image.txt"), onePass + onePass);
}

// Writes a book of three chapters, each the page "Chapter i" then "two", and opens it in a view
// area of 600 by 400 set before OpenBook.
class PageLoadingTest : public LayoutFixture {
  protected:
    void SetUp() override {
        const auto path = dir_ / "book.epub";
        std::string manifest, spine;
        std::vector<testing::Member> chapters;
        for (int i = 1; i <= 3; ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"Text/chapter" + std::to_string(i) +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            chapters.push_back({"OEBPS/Text/chapter" + std::to_string(i) + ".xhtml",
                                Page("<p>Chapter " + std::to_string(i) + "</p><p>two</p>")});
        }
        testing::WriteArchive(
            path, testing::BookMembers(testing::PackageDocument(manifest, spine), chapters));
        data().areaWidth = 600;
        data().areaHeight = 400;
        view_.OpenBook(path.string());
    }
    testing::TempDir dir_;
};

TEST_F(PageLoadingTest, LoadingAPageGivesItsLengthToTheScrollbar) {
    view_.LoadPage(1);
    EXPECT_NE(data().documentText.Text().find("Chapter 2"), std::string::npos);
    ASSERT_NE(data().shown, nullptr);
    const PageLayout& page = data().shown->page;
    ASSERT_FALSE(page.lines.empty());
    // The scroll range must reach the bottom of the last line and equal the page height; the
    // frontend gets it truncated to int, with the area's 400 visible.
    EXPECT_GE(data().scrollRange, page.lines.back().top + page.lines.back().height);
    EXPECT_EQ(data().scrollRange, page.height);
    EXPECT_EQ(frontend_.scrollTotal, static_cast<int>(data().scrollRange));
    EXPECT_EQ(frontend_.scrollVisible, 400);
    EXPECT_EQ(data().scrollY, 0.0);
    EXPECT_EQ(data().currentPage, 1);
}

TEST_F(PageLoadingTest, GotoTargetShowsTheNamedDocumentAndChoosesItsRow) {
    view_.LoadPage(0);
    // Scrolling to 120 first makes the reset of scrollY to 0 by GotoTarget observable.
    view_.SetScroll(120);
    view_.GotoTarget("../Text/chapter2.xhtml#sec1");
    // The relative path with a fragment resolves to chapter2, the row with index 1 among the
    // three.
    EXPECT_EQ(frontend_.activePageRow, 1);
    EXPECT_NE(data().documentText.Text().find("Chapter 2"), std::string::npos);
    EXPECT_EQ(data().scrollY, 0.0);
    EXPECT_EQ(data().currentPage, 1) << "the document shown is the current one";

    view_.GotoTarget("elsewhere.xhtml");
    // An unknown target sets the row to 3, one past the last of three, and leaves chapter 2 shown.
    EXPECT_EQ(frontend_.activePageRow, 3) << "the row after the last";
    EXPECT_NE(data().documentText.Text().find("Chapter 2"), std::string::npos);
}

TEST_F(PageLoadingTest, AnIndexOutsideTheBookChangesNothing) {
    view_.LoadPage(1);
    const std::string shown(data().documentText.Text());
    const double length = data().scrollRange;
    const int busy = frontend_.busyCount;
    // Within the table's room but past the book's last document, and before its first.
    for (const int index : {3, 4, 999, 1000, -1}) {
        SCOPED_TRACE(index);
        // Each of these indexes lies before the first or past the last of the three chapters; the
        // page, its text and its length must stay as they were.
        view_.LoadPage(index);
        EXPECT_EQ(data().currentPage, 1);
        EXPECT_EQ(data().documentText.Text(), shown);
        EXPECT_EQ(data().scrollRange, length);
    }
    // An unchanged busyCount shows that no load was started for any of them.
    EXPECT_EQ(frontend_.busyCount, busy);
}

// What a member of the reading order is shown as is decided by its media type; its name decides
// only where the manifest gives none.
TEST(ContentKindTest, TheMediaTypeDecidesAndTheNameOnlyWithoutOne) {
    struct Case {
        const char* mediaType;
        const char* href;
        ContentKind kind;
    };
    // The media type is matched without regard to case (Image/PNG). With an empty media type the
    // name decides, and here only the .xhtml name is read as a document, while .htm becomes a
    // picture.
    const Case cases[] = {
        {"application/xhtml+xml", "Text/chapter.htm", ContentKind::Document},
        {"application/xhtml+xml", "Text/chapter.xml", ContentKind::Document},
        {"text/html", "chapter.htm", ContentKind::Document},
        {"application/xhtml+xml", "picture-of-html.png", ContentKind::Document},
        {"image/svg+xml", "map.svg", ContentKind::Picture},
        {"image/jpeg", "html-cover.jpg", ContentKind::Picture},
        {"Image/PNG", "plate.png", ContentKind::Picture},
        {"", "chapter.xhtml", ContentKind::Document},
        {"", "chapter.htm", ContentKind::Picture},
        {"", "plate.png", ContentKind::Picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mediaType) + " " + c.href);
        EXPECT_EQ(ContentKindOf(c.mediaType, c.href), c.kind);
    }
}

class MediaTypeLoadingTest : public LayoutFixture {
  protected:
    void SetUp() override {
        const auto path = dir_ / "book.epub";
        // The first two names do not end in .xhtml but are typed as XHTML, and the third is typed
        // as an SVG image, so the media type alone decides how each is loaded.
        const std::string manifest =
            R"(<item id="a" href="Text/first.htm" media-type="application/xhtml+xml"/>)"
            R"(<item id="b" href="Text/second.xml" media-type="application/xhtml+xml"/>)"
            R"(<item id="c" href="Images/plate.svg" media-type="image/svg+xml"/>)";
        testing::WriteArchive(
            path,
            testing::BookMembers(
                testing::PackageDocument(
                    manifest, R"(<itemref idref="a"/><itemref idref="b"/><itemref idref="c"/>)"),
                {{"OEBPS/Text/first.htm", Page("<p>First words</p>")},
                 {"OEBPS/Text/second.xml", Page("<p>Second words</p>")},
                 {"OEBPS/Images/plate.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}}));
        view_.OpenBook(path.string());
    }
    testing::TempDir dir_;
};

TEST_F(MediaTypeLoadingTest, DocumentsAreReadAndPicturesWrappedByTheirMediaType) {
    const struct {
        int index;
        const char* shows;
    } cases[] = {{0, "<p>First words</p>"}, {1, "<p>Second words</p>"}, {2, "src=\"plate.svg\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        view_.LoadPage(c.index);
        EXPECT_NE(data().documentText.Text().find(c.shows), std::string::npos)
            << data().documentText.Text();
    }
    // A link inside the book is read the same way.
    view_.GotoTarget("first.htm#top");
    EXPECT_NE(data().documentText.Text().find("First words"), std::string::npos);
    view_.GotoTarget("../Images/plate.svg");
    EXPECT_NE(data().documentText.Text().find("src=\"plate.svg\""), std::string::npos);
}

}  // namespace
}  // namespace quirelle
