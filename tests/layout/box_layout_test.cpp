// The layout engine on small documents, each showing one fault a streaming pass had or one
// property of the boxes: the checks read the laid-out page (words, lines, blocks, pictures)
// rather than pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "layout/document_layout.hpp"
#include "support/laid_page.hpp"

namespace quirelle {
namespace {

// The width of the page every case is laid out on; the text's own width is this less a margin on
// each side, kWidth - 2 * kMargin, as the checks below compute it.
constexpr double kWidth = testing::kLaidWidth;
// The settings' horizontal margin, where every line of the body starts.
constexpr double kMargin = testing::kLaidMargin;

// The page and its probes; the layout tests read words, lines and boxes.
using Laid = testing::LaidPage;

// With bookStyles false the book's sheets in head are ignored: in the sheets test the plain layout
// gives the second paragraph no indent and keeps the .big paragraph at 15px.
Laid LayOut(const std::string& body, bool bookStyles = true, const std::string& head = "") {
    return testing::LayOutBody(body, head, kWidth, bookStyles);
}

// One named document and the checks run on its layout; the name goes into SCOPED_TRACE so that a
// failure says which document broke.
struct Case {
    const char* name;
    const char* body;
    std::function<void(const Laid&)> check;
};

// Every case is laid out with the book's styles on and no head, so a case that needs a style sheet
// must put it inline.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(LayOut(c.body));
    }
}

// Each check looks at the word just after the element too: it must fall back to the paragraph's
// weight 400 and black, which fails if a style set by the element stays set after its closing tag.
TEST(BoxLayout, NothingAnElementSetsOutlivesIt) {
    RunCases({
        {"colour and weight of strong", "<p><strong style='color:#ff0000'>loud</strong> quiet</p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("loud") && laid.Word("quiet"));
             EXPECT_EQ(laid.StyleOf(laid.Word("loud")).weight, 700);
             EXPECT_EQ(laid.StyleOf(laid.Word("loud")).color, (RgbaColor{255, 0, 0, 255}));
             EXPECT_EQ(laid.StyleOf(laid.Word("quiet")).weight, 400);
             EXPECT_EQ(laid.StyleOf(laid.Word("quiet")).color, (RgbaColor{0, 0, 0, 255}));
         }},
        {"a span's size", "<p><span style='font-size:200%'>big</span> small</p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("big") && laid.Word("small"));
             // The paragraph's size is 15px, so 200% on the span gives 30, and the word after the
             // span is back to 15.
             EXPECT_DOUBLE_EQ(laid.StyleOf(laid.Word("big")).size, 30);
             EXPECT_DOUBLE_EQ(laid.StyleOf(laid.Word("small")).size, 15);
         }},
        {"italic ends with its element", "<p>ab <i>cd</i> ef</p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("cd") && laid.Word("ef"));
             EXPECT_TRUE(laid.StyleOf(laid.Word("cd")).italic);
             EXPECT_FALSE(laid.StyleOf(laid.Word("ef")).italic);
             EXPECT_FALSE(laid.StyleOf(laid.Word("ab")).italic);
         }},
    });
}

TEST(BoxLayout, BlocksBeginAndEndTheirLines) {
    RunCases({
        {"h5 before a paragraph", "<h5>2. Friendship</h5><p>A certain father</p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("Friendship") && laid.Word("certain"));
             // The paragraph starts a new line below the heading, and its first word starts at the
             // margin rather than after the heading's text.
             EXPECT_GT(laid.LineOf(laid.Word("certain")).top,
                       laid.LineOf(laid.Word("Friendship")).top);
             EXPECT_DOUBLE_EQ(laid.Word("A")->x, kMargin);
         }},
        {"a centred heading with inline children stays centred",
         "<h2 style='text-align:center'>one <i>two</i> three</h2>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("one"));
             const LineBox& line = laid.LineOf(laid.Word("one"));
             // The left gap is line.x - kMargin; the right gap is the text's width less the line's
             // width less that left gap; a centred line has the two equal within a pixel.
             EXPECT_NEAR(line.x - kMargin, kWidth - 2 * kMargin - line.width - (line.x - kMargin),
                         1.0);
         }},
        {"a blockquote is indented", "<p>out</p><blockquote><p>in</p></blockquote>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("in"));
             EXPECT_DOUBLE_EQ(laid.Word("in")->x, kMargin + 40);
         }},
        {"an inline block shrinks to its lines and is centred as one piece",
         "<p style='text-align:center'><span style='display:inline-block; text-align:left'>"
         "one<br/>two three four</span></p>",
         [](const Laid& laid) {
             // "one" and "two" start at the same x because the inline block's own text is
             // left-aligned inside it; only the block as a whole is centred.
             ASSERT_TRUE(laid.Word("one") && laid.Word("two") && laid.Word("four"));
             EXPECT_DOUBLE_EQ(laid.Word("one")->x, laid.Word("two")->x);
             const double left = laid.Word("two")->x - kMargin;
             // The gap from the block's widest line end to the right margin must match the left
             // gap within 1.5px.
             const double right =
                 kWidth - kMargin - (laid.Word("four")->x + laid.Word("four")->width);
             EXPECT_NEAR(left, right, 1.5);
             // A left gap over 100 shows the block shrank to its lines instead of taking the
             // text's whole width.
             EXPECT_GT(left, 100);
             // Its words belong to its own lines only, not also to the line that holds it.
             std::size_t counted = 0;
             for (const LineBox& line : laid.page().lines) {
                 counted += line.wordCount;
             }
             // one, two, three and four are four words; a count above four would mean the block's
             // words were counted on the outer line as well.
             EXPECT_EQ(counted, 4u);
         }},
        {"adjoining margins collapse",
         "<p style='margin:0 0 30px'>a</p><p style='margin-top:20px'>b</p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("a") && laid.Word("b"));
             const LineBox& a = laid.LineOf(laid.Word("a"));
             // The gap between a's line bottom and b's line top is the larger margin, 30, not
             // their sum, 50.
             EXPECT_NEAR(laid.LineOf(laid.Word("b")).top - (a.top + a.height), 30, 0.01);
         }},
    });
}

TEST(BoxLayout, ReadsTheBookSheetsCombinatorsAndTheCssSwitch) {
    const std::string head = "<style>p + p { text-indent: 1em } .big { font-size: 2em }</style>";
    const std::string body = "<p>first</p><p>second</p><p class='big'>large</p>";
    const Laid styled = LayOut(body, true, head);
    ASSERT_TRUE(styled.Word("first") && styled.Word("second") && styled.Word("large"));
    EXPECT_DOUBLE_EQ(styled.Word("first")->x, kMargin);
    // Only the second and later paragraphs match p + p; 1em of the 15px text is an indent of 15.
    EXPECT_DOUBLE_EQ(styled.Word("second")->x, kMargin + 15);
    EXPECT_DOUBLE_EQ(styled.StyleOf(styled.Word("large")).size, 30);

    // The same body and head laid out with the book's styles off, so neither rule of the head
    // applies.
    const Laid plain = LayOut(body, false, head);
    ASSERT_TRUE(plain.Word("second") && plain.Word("large"));
    EXPECT_DOUBLE_EQ(plain.Word("second")->x, kMargin);
    EXPECT_DOUBLE_EQ(plain.StyleOf(plain.Word("large")).size, 15);
}

TEST(BoxLayout, SpacesAsCssSays) {
    RunCases({
        {"a source line end and indent is one space", "<p>one\n            two</p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("one") && laid.Word("two"));
             // One space at 15px is between 2 and 6 wide; keeping the newline and the twelve
             // spaces after it would make the gap far wider.
             const double gap =
                 laid.Word("two")->x - (laid.Word("one")->x + laid.Word("one")->width);
             EXPECT_GT(gap, 2);
             EXPECT_LT(gap, 6);
         }},
        {"the space between two inline elements stays", "<p><b>Flopsy,</b> <i>Mopsy,</i></p>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("Flopsy,") && laid.Word("Mopsy,"));
             // The space sits between the closing b and the opening i, in neither element, and
             // must still part the two words by more than 2.
             EXPECT_GT(laid.Word("Mopsy,")->x,
                       laid.Word("Flopsy,")->x + laid.Word("Flopsy,")->width + 2);
         }},
        {"pre keeps its line ends", "<pre>a\nb</pre>",
         [](const Laid& laid) {
             ASSERT_TRUE(laid.Word("a") && laid.Word("b"));
             EXPECT_GT(laid.LineOf(laid.Word("b")).top, laid.LineOf(laid.Word("a")).top);
         }},
    });
}

TEST(BoxLayout, NothingIsDrawnOnTopOfAnythingElse) {
    RunCases({
        {"a large heading's lines and the paragraph below",
         "<h1 style='font-size:200%'>A heading long enough to need a second line on a page this "
         "narrow, surely</h1><p>after</p>",
         [](const Laid& laid) {
             const std::vector<LineBox>& lines = laid.page().lines;
             ASSERT_GE(lines.size(), 3u);
             // Each line starts at or below the bottom of the one before it; the 0.01 allows for
             // rounding.
             for (std::size_t i = 1; i < lines.size(); ++i) {
                 EXPECT_GE(lines[i].top + 0.01, lines[i - 1].top + lines[i - 1].height) << i;
             }
         }},
        {"a picture in a line makes the line tall enough",
         "<p>text <svg xmlns='http://www.w3.org/2000/svg' width='40' height='90'/> more</p>"
         "<p>after</p>",
         [](const Laid& laid) {
             ASSERT_EQ(laid.page().pictures.size(), 1u);
             const PlacedPicture& picture = laid.page().pictures[0];
             EXPECT_DOUBLE_EQ(picture.height, 90);
             ASSERT_TRUE(laid.Word("after"));
             // The line holding the picture must grow to its 90 height, so the next paragraph
             // starts below the picture's bottom.
             EXPECT_GE(laid.LineOf(laid.Word("after")).top, picture.y + picture.height);
         }},
        {"pictures never run past the text's width, and keep their shape",
         "<div><svg xmlns='http://www.w3.org/2000/svg' width='2000' height='1000'/></div>"
         "<div><svg xmlns='http://www.w3.org/2000/svg' style='max-width:50%' width='2000' "
         "height='1000'/></div>",
         [](const Laid& laid) {
             ASSERT_EQ(laid.page().pictures.size(), 2u);
             const PlacedPicture& whole = laid.page().pictures[0];
             // A 2000 by 1000 drawing is scaled down to the text's width and keeps its 2:1 shape,
             // so its height is half that width.
             EXPECT_DOUBLE_EQ(whole.width, kWidth - 2 * kMargin);
             EXPECT_DOUBLE_EQ(whole.height, (kWidth - 2 * kMargin) / 2);
             const PlacedPicture& half = laid.page().pictures[1];
             // max-width 50% halves the width again, and the second picture's block starts below
             // the first.
             EXPECT_DOUBLE_EQ(half.width, (kWidth - 2 * kMargin) / 2);
             EXPECT_GE(half.y, whole.y + whole.height);
         }},
    });
}

TEST(BoxLayout, TakesTheDirectionFromDirOrTheFirstStrongCharacter) {
    // The cases below expect a paragraph holding only this word to be set from the right.
    const std::string arabic = "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7";
    struct Case {
        std::string body;
        bool fromTheRight;
    };
    const std::vector<Case> cases = {
        {"<p>Hello</p>", false},
        {"<p>" + arabic + "</p>", true},
        {"<p>12 " + arabic + "</p>", true},  // digits are not strong
        {"<p dir='ltr'>" + arabic + "</p>", false},
        {"<div dir='rtl'><p>Hello</p></div>", true},
        {"<div dir='rtl'><p dir='auto'>Hello</p></div>", false},
        {"<p>" + arabic + "</p><p>Hello</p>", false},  // each paragraph decides for itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Laid laid = LayOut(c.body);
        ASSERT_FALSE(laid.page().lines.empty());
        // The last line is checked, so in the last case it is the Hello paragraph's line, which
        // must start at the left although the paragraph before it runs from the right.
        const LineBox& line = laid.page().lines.back();
        if (c.fromTheRight) {
            // A line set from the right ends at the right margin, kWidth - kMargin.
            EXPECT_NEAR(line.x + line.width, kWidth - kMargin, 1.0);
        } else {
            EXPECT_NEAR(line.x, kMargin, 1.0);
        }
    }
}

TEST(BoxLayout, KeepsTheTextBehindEveryGlyphRun) {
    // A PDF's text layer is made from it: shaped scripts must be copied and searched too.
    const Laid laid = LayOut("<p>ab \xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7</p>");
    const PageLayout& page = laid.page();
    ASSERT_FALSE(page.runs.empty());
    std::string text;
    for (const PlacedGlyphRun& run : page.runs) {
        int glyphs = 0;
        int bytes = 0;
        // A run's clusters must add up to its glyph count and its text length, or its glyphs could
        // not be mapped back to the text they came from.
        for (std::uint32_t i = 0; i < run.clusterCount; ++i) {
            glyphs += page.clusters[run.firstCluster + i].num_glyphs;
            bytes += page.clusters[run.firstCluster + i].num_bytes;
        }
        EXPECT_EQ(glyphs, static_cast<int>(run.glyphCount));
        EXPECT_EQ(bytes, static_cast<int>(run.textLength));
        // The runs' text, joined in order, must hold both the Latin word and the right-to-left
        // word.
        text += page.runText.substr(run.textOffset, run.textLength);
    }
    EXPECT_NE(text.find("ab"), std::string::npos);
    EXPECT_NE(text.find("\xD8\xB4"), std::string::npos);
}

TEST(BoxLayout, AParagraphLongerThanWhatIsShapedAheadLosesNothing) {
    // The text is gathered a few thousand pieces ahead of the line being broken: every word of
    // a long paragraph, and every letter of a word far longer than a line, is still laid out,
    // in order, on lines that follow each other.
    std::string words;
    // 3000 words w0 to w2999, then a single word of 12000 letters, each far more than is gathered
    // ahead of the line being broken.
    for (int i = 0; i < 3000; ++i) {
        words += "w" + std::to_string(i) + " ";
    }
    const std::string letters(12000, 'x');
    const Laid laid = LayOut("<p>" + words + "</p><p>" + letters + "</p><p>after</p>");
    const PageLayout& page = laid.page();
    std::size_t counted = 0;
    std::size_t xs = 0;
    for (const PlacedWord& word : page.words) {
        const std::string_view text = page.WordText(word);
        // Words starting with w must come out as w0, w1 and on in order, so a lost, repeated or
        // reordered word fails here at its index.
        if (text.starts_with('w')) {
            EXPECT_EQ(text, "w" + std::to_string(counted)) << counted;
            ++counted;
        } else if (text.starts_with('x')) {
            // The long word comes out cut into parts; their lengths must add back up to 12000.
            xs += text.size();
        }
    }
    EXPECT_EQ(counted, 3000u);
    EXPECT_EQ(xs, letters.size());
    ASSERT_TRUE(laid.Word("after"));
    for (std::size_t i = 1; i < page.lines.size(); ++i) {
        EXPECT_GE(page.lines[i].top + 0.01, page.lines[i - 1].top + page.lines[i - 1].height) << i;
    }
}

// A word longer than its line is cut between its letters where no break opportunity is: each
// line is filled to the text's width, and each part names where it starts in the source.
TEST(BoxLayout, AWordLongerThanItsLineIsCutWhereTheLineEnds) {
    // 400 letters, several lines' worth at this width, so the word must be cut more than once.
    const std::string word(400, 'm');
    struct Case {
        const char* name;
        std::string body;
        // For "short " this is 5: the five letters of short, with the space not counted.
        std::size_t inkBefore;  // the source's letters before the long word, in its text node
    };
    const Case cases[] = {
        {"alone", "<p>" + word + "</p>", 0},
        {"after a short word, on a line of its own", "<p>short " + word + "</p>", 5},
        {"spaced letters", "<p style='letter-spacing:3px'>" + word + "</p>", 0},
    };
    const double text = kWidth - 2 * kMargin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Laid laid = LayOut(c.body);
        const PageLayout& page = laid.page();
        std::size_t letters = 0;
        std::size_t parts = 0;
        for (const LineBox& line : page.lines) {
            for (std::uint32_t w = line.firstWord; w < line.firstWord + line.wordCount; ++w) {
                const PlacedWord& placed = page.words[w];
                const std::string_view placedText = page.WordText(placed);
                // A word with any letter other than m, such as short, is not part of the long word
                // and is only checked to stand alone on its line.
                if (placedText.find_first_not_of('m') != std::string_view::npos) {
                    EXPECT_EQ(line.wordCount, 1u) << "the long word starts a line of its own";
                    continue;
                }
                // Each part starts where the letters before it end: after short, the first part
                // starts at 5 and the next at 5 plus the first part's length.
                EXPECT_EQ(placed.sourceInk, c.inkBefore + letters);
                EXPECT_LE(line.width, text + 0.01);
                letters += placedText.size();
                ++parts;
                const bool last = letters == word.size();
                if (!last) {
                    // Only the last part may leave its line short; every other part fills it to
                    // within 20 of the text's width.
                    EXPECT_GT(line.width, text - 20) << "a cut line is filled";
                }
            }
        }
        EXPECT_EQ(letters, word.size());
        // More than two parts shows the word was cut at least twice.
        EXPECT_GT(parts, 2u);
    }
}

// An inline drawing is handed to the SVG reader on its own, so it must be a file of its own:
// every prefix it uses declared, and none twice.
TEST(BoxLayout, AnInlineDrawingStandsAloneAsAFile) {
    struct Drawing {
        const char* body;
        // Declarations that must each appear in the extracted markup exactly once.
        std::vector<const char*> declares;
    };
    const Drawing drawings[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
         "<image xlink:href='a.png' width='4' height='4'/></svg>",
         {"xmlns=\"http://www.w3.org/2000/svg\"", "xmlns:xlink=\"http://www.w3.org/1999/xlink\""}},
        {"<svg width='4' height='4'><rect width='4' height='4'/></svg>",
         {"xmlns=\"http://www.w3.org/2000/svg\""}},
        {"<div xmlns:ex='urn:example'><svg xmlns='http://www.w3.org/2000/svg'>"
         "<rect ex:note='1' width='4' height='4'/></svg></div>",
         {"xmlns:ex=\"urn:example\""}},
    };
    for (const Drawing& drawing : drawings) {
        SCOPED_TRACE(drawing.body);
        const Laid laid = LayOut(drawing.body);
        ASSERT_EQ(laid.page().pictures.size(), 1u);
        const std::string& markup = laid.page().pictures[0].svgText;
        // The picture's markup is parsed on its own, without the page around it, and must be well
        // formed.
        const DocumentTree alone = DocumentTree::Parse(markup);
        EXPECT_TRUE(alone.wellFormed()) << alone.error() << "\n" << markup;
        for (const char* declaration : drawing.declares) {
            const auto at = markup.find(declaration);
            EXPECT_NE(at, std::string::npos) << declaration << " in " << markup;
            // Searching again from just past the first match must find nothing, so the declaration
            // appears once.
            EXPECT_EQ(markup.find(declaration, at + 1), std::string::npos) << markup;
        }
    }
}

TEST(BoxLayout, KnowsWhereEachIdStartsAndWhereLinksAre) {
    const Laid laid = LayOut(
        "<p>top</p><h2 id='part'>Part</h2><p>see <a href='notes.xhtml#n1' id='ref'>note</a></p>");
    // PositionOf gives where an id's element starts on the page: at or above its heading's first
    // line and below the line before it; an unknown id gives no value.
    const std::optional<double> part = laid.page().PositionOf(laid.layout->tree, "part");
    ASSERT_TRUE(part && laid.Word("Part"));
    EXPECT_LE(*part, laid.LineOf(laid.Word("Part")).top);
    EXPECT_GT(*part, laid.LineOf(laid.Word("top")).top);
    EXPECT_FALSE(laid.page().PositionOf(laid.layout->tree, "missing"));
    ASSERT_EQ(laid.page().links.size(), 1u);
    const PlacedLink& link = laid.page().links[0];
    EXPECT_EQ(link.target, "notes.xhtml#n1");
    // The link's box runs along its word, starting at the word's x and as wide as the word.
    EXPECT_NEAR(link.x, laid.Word("note")->x, 0.01);
    EXPECT_NEAR(link.width, laid.Word("note")->width, 0.01);
}

TEST(BoxLayout, PaintsOnlyWhatAViewShows) {
    std::string body;
    // 200 short paragraphs make the page taller than 2000, so a band of 100 holds only a few of
    // them.
    for (int i = 0; i < 200; ++i) {
        body += "<p>paragraph " + std::to_string(i) + "</p>";
    }
    const Laid laid = LayOut(body);
    const PageLayout& page = laid.page();
    ASSERT_GT(page.height, 2000);
    // ItemsIn returns the half-open index range of items in the band from 1000 to 1100; fewer than
    // 20 shows it did not return the whole page.
    const auto [first, last] = page.ItemsIn(1000, 1100);
    EXPECT_LT(last - first, 20u);
    // Every item that reaches into the rows is in the range, and none before or after it does.
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        // An item reaches the band when its bottom is below 1000 and its top above 1100; an item
        // that only touches an edge does not count.
        const bool reaches = page.items[i].bottom > 1000 && page.items[i].top < 1100;
        if (reaches) {
            EXPECT_TRUE(i >= first && i < last) << i;
        }
    }
}

}  // namespace
}  // namespace quirelle
