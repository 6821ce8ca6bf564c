// Whole-book search: what matches, where a hit is, and how results come back from the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "document/document_tree.hpp"
#include "search/book_search.hpp"
#include "search/contents_sections.hpp"
#include "search/document_search.hpp"
#include "search/hidden_elements.hpp"
#include "style/style_resolver.hpp"
#include "support/book_fixture.hpp"

namespace quirelle {
namespace {

// Runs one page through the steps a document search takes: parse it, work out which elements the
// page's own sheets hide, then search. The hidden set is prepared before Search because the
// searcher is handed it along with the tree.
std::vector<SearchHit> Find(const std::string& xhtml, const std::string& term,
                            SearchOptions options = {}) {
    const DocumentTree tree = DocumentTree::Parse(xhtml);
    HiddenElements hidden;
    hidden.Prepare(DocumentSheets(tree, "OEBPS/page.xhtml", {}), tree);
    DocumentSearcher searcher(term, options);
    return searcher.Search(tree, hidden);
}

// The document's character data as the offsets count it: every text node, in order.
std::u32string CharacterData(const std::string& xhtml) {
    const DocumentTree tree = DocumentTree::Parse(xhtml);
    std::string text;
    // Walks nodes by index and keeps every non-element node, whether it is head text, script text
    // or a hidden paragraph, because hit offsets count all of them. Leaving any out would shift
    // every later offset.
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        if (!tree.IsElement(node)) {
            text += tree.TextOf(node);
        }
    }
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // For multibyte forms, 0x3F >> (length - 1) keeps 5, 4 or 3 bits of the lead byte, and
        // each continuation byte then adds six. For "é" (bytes C3 A9): 0xC3 & 0x1F = 0x03, then
        // (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) {
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += c;
        i += length;
    }
    return out;
}

// Turns a slice of code points back into UTF-8, so that Covered's strings compare directly with
// the UTF-8 literals in the cases.
std::string Utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        AppendCodePoint(out, c);
    }
    return out;
}

// What each hit's offsets cover in the document's character data.
std::vector<std::string> Covered(const std::string& xhtml, const std::vector<SearchHit>& hits) {
    const std::u32string data = CharacterData(xhtml);
    std::vector<std::string> covered;
    for (const SearchHit& hit : hits) {
        // A hit's offset and end count code points into the character data, with end exclusive, so
        // the slice is end - offset code points long.
        covered.push_back(Utf8(std::u32string_view(data).substr(hit.offset, hit.end - hit.offset)));
    }
    return covered;
}

// Each case checks the exact source text every hit spans, in document order. A case therefore
// fixes both what matches and how far the hit stretches: a typed "ê" covers "E" plus its combining
// mark, and a typed "straße" covers "Strasse".
TEST(DocumentSearchTest, MatchesAsAReaderExpects) {
    struct Case {
        const char* name;
        std::string body;
        std::string term;
        SearchOptions options;
        std::vector<std::string> covered;
        // Extra head markup; the hiding cases put their style sheet here.
        std::string head = "";
    };
    const SearchOptions matchCase{.matchCase = true};
    const SearchOptions words{.wholeWords = true};
    // In the cascade case, paragraphs one, two, five and seven stay visible. p.shown outranks
    // .note; .b beats .a as the later of two equal rules; p.c outranks .d; .e's !important beats
    // #e; an inline style beats .f but not .g's !important; and .h's !important beats the inline
    // none.
    const Case cases[] = {
        {"any case",
         "<p>The WHALE, the Whale and the whale</p>",
         "whale",
         {},
         {"WHALE", "Whale", "whale"}},
        {"matching case",
         "<p>The WHALE, the Whale and the whale</p>",
         "Whale",
         matchCase,
         {"Whale"}},
        {"accents ignored", "<p>Être ou ne pas être, voilà</p>", "etre", {}, {"Être", "être"}},
        {"accents ignored with case matched",
         "<p>Être ou ne pas être</p>",
         "Etre",
         matchCase,
         {"Être"}},
        {"a decomposed accent", "<p>E\xCC\x82tre</p>", "\xC3\xAAtre", {}, {"E\xCC\x82tre"}},
        {"sharp s folds to ss",
         "<p>Die Straße, die STRASSE</p>",
         "strasse",
         {},
         {"Straße", "STRASSE"}},
        {"ss finds sharp s typed", "<p>die Strasse</p>", "straße", {}, {"Strasse"}},
        {"Arabic without its vowel marks",
         "<p>\u0643\u064E\u062A\u064E\u0628\u064E</p>",
         "\u0643\u062A\u0628",
         {},
         {"\u0643\u064E\u062A\u064E\u0628\u064E"}},
        {"Arabic typed with its vowel marks",
         "<p>\u0643\u062A\u0628</p>",
         "\u0643\u064E\u062A\u064E\u0628\u064E",
         {},
         {"\u0643\u062A\u0628"}},
        {"Chinese inside a run without spaces", "<p>我们在北京大学学习</p>", "北京", {}, {"北京"}},
        {"Japanese as a whole word inside a run",
         "<p>東京都に住んでいます</p>",
         "住ん",
         words,
         {"住ん"}},
        {"across an element boundary", "<p>The <i>wh</i>ale</p>", "whale", {}, {"whale"}},
        {"not across paragraphs", "<p>the wh</p><p>ale</p>", "whale", {}, {}},
        {"not across a line break", "<p>the wh<br/>ale</p>", "whale", {}, {}},
        {"white space collapsed",
         "<p>the sea\n     whale</p>",
         "sea  whale",
         {},
         {"sea\n     whale"}},
        {"soft hyphen ignored", "<p>wha\u00ADle</p>", "whale", {}, {"wha\u00ADle"}},
        {"ligature folds", "<p>\uFB01sh</p>", "fish", {}, {"\uFB01sh"}},
        {"entities resolved", "<p>fish &amp; chips</p>", "fish & chips", {}, {"fish & chips"}},
        {"whole words",
         "<p>whales, a whale; whalebone and whale</p>",
         "whale",
         words,
         {"whale", "whale"}},
        {"parts of words",
         "<p>whales, a whale; whalebone</p>",
         "whale",
         {},
         {"whale", "whale", "whale"}},
        {"hidden by the book's sheet, counted in the offset",
         "<p class=\"gone\">Whale hidden</p><p>whale shown</p>",
         "whale",
         {},
         {"whale"},
         "<style>.gone { color: red; display: none }</style>"},
        {"a later display wins in its rule",
         "<p class=\"back\">Whale</p>",
         "whale",
         {},
         {"Whale"},
         "<style>.back { display: none; display: block }</style>"},
        {"the cascade decides between rules that hide and show",
         "<p class=\"note shown\">Whale one</p><p class=\"a b\">WHale two</p>"
         "<p class=\"c d\">whale three</p><p class=\"e\" id=\"e\">whale four</p>"
         "<p class=\"f\" style=\"display: block\">WHALe five</p>"
         "<p class=\"g\" style=\"display: block\">whale six</p>"
         "<p style=\"display: none\" class=\"h\">WHALE seven</p>",
         "whale",
         {},
         {"Whale", "WHale", "WHALe", "WHALE"},
         "<style>.note { display: none } p.shown { display: block }"
         ".a { display: none } .b { display: block }"
         "p.c { display: none } .d { display: block }"
         ".e { display: none !important } #e { display: block }"
         ".f { display: none } .g { display: none !important }"
         ".h { display: block !important }</style>"},
        {"hidden by a style attribute, the hidden attribute, script",
         "<p style=\"display:none\">Whale</p><p hidden=\"\">Whale</p>"
         "<script>var Whale;</script><p>whale</p>",
         "whale",
         {},
         {"whale"}},
        {"the head is not searched", "<p>Pages</p>", "page", {}, {"Page"}},
        {"ruby bases read on past their annotations",
         "<p><ruby>山路<rp>(</rp><rt>やまみち</rt><rp>)</rp></ruby>を</p>",
         "山路を",
         {},
         {"山路(やまみち)を"}},
        {"a term of blanks finds nothing", "<p>a b</p>", "  ", {}, {}},
    };
    // Covered parses the same page again to rebuild the character data, so each hit is checked
    // against the very text its offsets index.
    for (const Case& c : cases) {
        const std::string page = testing::XhtmlPage(c.body, c.head);
        EXPECT_EQ(Covered(page, Find(page, c.term, c.options)), c.covered) << c.name;
    }
}

TEST(DocumentSearchTest, OffsetsCountEveryTextNodeHiddenOnesIncluded) {
    const std::string page =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T\u00E9</title></head>\n"
        "<body><p>ab &lt;\u4E2D whale</p></body></html>";
    // The resolved "&lt;" counts as one code point, and the hit's end lies five code points past
    // its offset, one per letter of "whale".
    const std::vector<SearchHit> hits = Find(page, "whale");
    ASSERT_EQ(hits.size(), 1u);
    // "Té" (2), the line end (1), then "ab <中 " (6).
    EXPECT_EQ(hits[0].offset, 9u);
    EXPECT_EQ(hits[0].end, 14u);
}

// Context keeps five words on each side of the hit.
TEST(DocumentSearchTest, ContextHoldsAFewWordsAroundTheHit) {
    const std::string page = testing::XhtmlPage(
        "<p>one two three four five six seven eight <b>Whale</b> nine ten eleven twelve "
        "thirteen fourteen fifteen</p>");
    const std::vector<SearchHit> hits = Find(page, "whale");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].context, "four five six seven eight Whale nine ten eleven twelve thirteen");
    // contextStart counts code points from the context's start to the hit: "four five six seven
    // eight " is 26 characters, and contextLength is the five letters of "Whale".
    EXPECT_EQ(hits[0].contextStart, 26u);
    EXPECT_EQ(hits[0].contextLength, 5u);

    // In a run without blanks the reach alone bounds it, counted in code points.
    std::string run;
    for (int i = 0; i < 100; ++i) {
        run += "\u4E2D";
    }
    // There are 100 characters with no blanks on each side. The context reaches 60 code points
    // each way, so contextStart is 60 while the context string holds 121 three-byte characters,
    // 363 bytes.
    const std::vector<SearchHit> chinese =
        Find(testing::XhtmlPage("<p>" + run + "\u9CB8" + run + "</p>"), "\u9CB8");
    ASSERT_EQ(chinese.size(), 1u);
    EXPECT_EQ(chinese[0].contextStart, 60u);
    EXPECT_EQ(chinese[0].context.size(), (60 + 1 + 60) * 3u);
}

// Even-numbered words split "whale" across an <i> element and odd ones do not. With whole words
// and the term "WHALE", every one of the 70,000 must still be found, including those that straddle
// the points where the block is cut.
TEST(DocumentSearchTest, ABlockOfMegabytesIsMatchedAsItGoesWithoutLosingAHit) {
    // Far longer than the search holds of a block at once, with a two-byte letter in every
    // word so that the pieces it is read in are cut between the bytes of letters too.
    std::string paragraph;
    for (int i = 0; i < 70'000; ++i) {
        paragraph += i % 2 ? "\u00E9t\u00E9 whale " : "\u00E9t\u00E9 wh<i>al</i>e ";
    }
    const std::string page = testing::XhtmlPage("<p>" + paragraph + "</p>");
    const std::vector<SearchHit> hits = Find(page, "WHALE", {.wholeWords = true});
    ASSERT_EQ(hits.size(), 70'000u);
    const std::vector<std::string> covered = Covered(page, hits);
    // Every hit covering exactly "whale" shows that no offset drifted, even after tens of
    // thousands of two-byte letters and element boundaries.
    EXPECT_EQ(std::count(covered.begin(), covered.end(), "whale"), 70'000);
    // Five words before the last hit, which ends the block.
    EXPECT_EQ(hits.back().context, "\u00E9t\u00E9 whale \u00E9t\u00E9 whale \u00E9t\u00E9 whale");
}

// A book of `count` chapters, each naming its index; chapter 2 links a sheet that hides its
// note, and a picture sits in the reading order after chapter 1.
std::vector<DocumentEntry> WriteBook(const testing::TempDir& dir, int count) {
    std::vector<testing::Member> members = {
        {"OEBPS/Styles/book.css", ".note { display: none }"},
        {"OEBPS/Images/p.png", "not really a picture"},
    };
    std::vector<DocumentEntry> documents;
    for (int i = 0; i < count; ++i) {
        const std::string href = "OEBPS/Text/c" + std::to_string(i) + ".xhtml";
        const std::string head = i == 2 ? testing::SheetLink("../Styles/book.css") : "";
        members.push_back({href, testing::XhtmlPage("<p>whale " + std::to_string(i) +
                                                        "</p><p class=\"note\">whale note</p>",
                                                    head)});
        documents.push_back({std::to_string(i), href, "application/xhtml+xml"});
        if (i == 1) {
            // The picture's entry carries an image type, so the test below expects it to be read
            // yet yield no hits.
            documents.push_back({"p", "OEBPS/Images/p.png", "image/png"});
        }
    }
    testing::WriteArchive(dir / "book.epub", testing::BookMembers("<package/>", members));
    return documents;
}

TEST(BookSearchTest, ResultsComeInReadingOrderWithTheBookSheetsApplied) {
    testing::TempDir dir;
    // Twelve chapters plus the picture, then an entry whose file is not in the archive: fourteen
    // results in all.
    std::vector<DocumentEntry> documents = WriteBook(dir, 12);
    documents.push_back({"gone", "OEBPS/Text/missing.xhtml", "application/xhtml+xml"});
    std::vector<DocumentHits> found;
    bool done = false;
    {
        BookSearch search((dir / "book.epub").string(), documents, "WHALE", {},
                          [&](DocumentHits&& result) { found.push_back(std::move(result)); },
                          [&] { done = true; }, 3);
        search.Wait();
    }
    EXPECT_TRUE(done);
    ASSERT_EQ(found.size(), documents.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const DocumentHits& result = found[i];
        // Each result's document equals its position, so delivery follows the documents list even
        // though the run is given 3 as its last argument.
        EXPECT_EQ(result.document, static_cast<int>(i));
        const bool picture = i == 2;
        const bool missing = i + 1 == found.size();
        // read is false only for the missing entry; the picture counts as read.
        EXPECT_EQ(result.read, !missing) << i;
        // Every chapter has two hits but the one whose sheet hides its note.
        const std::size_t expected = picture || missing ? 0 : i == 3 ? 1 : 2;
        ASSERT_EQ(result.hits.size(), expected) << i;
        for (const SearchHit& hit : result.hits) {
            EXPECT_EQ(hit.document, static_cast<int>(i));
            EXPECT_EQ(hit.href, documents[i].href);
        }
    }
    // Without the book's sheets the note is shown, and found.
    const std::vector<DocumentHits> unstyled =
        SearchBook((dir / "book.epub").string(), documents, "whale", {.bookSheets = false});
    ASSERT_EQ(unstyled.size(), documents.size());
    EXPECT_EQ(unstyled[3].hits.size(), 2u);
}

TEST(BookSearchTest, TheContentsAnchorsArePlacedInDocumentsWithHits) {
    testing::TempDir dir;
    const std::vector<testing::Member> members = {
        {"OEBPS/a.xhtml", testing::XhtmlPage("<h1 id=\"top\">One</h1><p>whale</p>"
                                             "<h2 id=\"second\">Two</h2><p>whale</p>")},
        {"OEBPS/b.xhtml", testing::XhtmlPage("<p id=\"x\">no hit here</p>")}};
    testing::WriteArchive(dir / "book.epub", testing::BookMembers("<package/>", members));
    const std::vector<DocumentEntry> documents = {{"a", "OEBPS/a.xhtml", "application/xhtml+xml"},
                                                  {"b", "OEBPS/b.xhtml", "application/xhtml+xml"}};
    std::vector<DocumentHits> found;
    // The last argument lists anchor ids per document, in document order, and no done callback is
    // given. The returned offsets follow the order asked for, and an id that is not found gives 0.
    BookSearch search((dir / "book.epub").string(), documents, "whale", {},
                      [&](DocumentHits&& result) { found.push_back(std::move(result)); }, {}, 1,
                      {{"second", "gone", "top"}, {"x"}});
    search.Wait();
    ASSERT_EQ(found.size(), 2u);
    // The title "Page", then "One" and "whale" come before the second heading.
    EXPECT_EQ(found[0].anchorOffsets, (std::vector<TextOffset>{12, 0, 4}));
    ASSERT_EQ(found[0].hits.size(), 2u);
    // Hits on either side of 12 show that anchor offsets and hit offsets are counted in the same
    // character data.
    EXPECT_LT(found[0].hits[0].offset, 12u);
    EXPECT_GT(found[0].hits[1].offset, 12u);
    EXPECT_TRUE(found[1].anchorOffsets.empty()) << "a document without hits needs no heading";
}

TEST(ContentsSectionsTest, EachHitIsHeadedByTheEntryItFallsUnder) {
    // Reading order: cover, a (two sections, a part and its first chapter at one place), b (no
    // entry of its own), c (an entry with a fragment that is not there).
    const std::vector<ContentsEntry> contents = {
        {"Part I", "OEBPS/a.xhtml", {{"Chapter 1", "OEBPS/a.xhtml#c1", {}}}},
        {"Chapter 2", "OEBPS/a.xhtml#c2", {}},
        {"Web", "https://example.org/", {}},
        {"Chapter 3", "OEBPS/c.xhtml#gone", {}}};
    ContentsSections sections(
        contents, {"OEBPS/cover.xhtml", "OEBPS/a.xhtml", "OEBPS/b.xhtml", "OEBPS/c.xhtml"},
        {"Cover", "a", "b", "c"});
    EXPECT_EQ(sections.Anchors(),
              (std::vector<std::vector<std::string>>{{}, {"c1", "c2"}, {}, {"gone"}}));
    // Place takes the text offsets found for that document's anchors, in Anchors' order: c1 at 0
    // and c2 at 500 in a, and gone at 0 in c.
    sections.Place(1, {0, 500});
    sections.Place(3, {0});
    sections.Place(7, {1});  // no such document: ignored
    const struct {
        int document;
        TextOffset offset;
        const char* label;
    } cases[] = {
        {0, 10, "Cover"},       // before every entry: the document's own name
        {1, 0, "Chapter 1"},    // the part and its chapter start together: the deeper one heads
        {1, 499, "Chapter 1"},  //
        {1, 500, "Chapter 2"},  //
        {2, 3, "Chapter 2"},    // no entry of its own: the section before it goes on
        {3, 0, "Chapter 3"},    // a fragment not found counts as the document's top
        {9, 0, ""},             // no such document
    };
    // As the cases show, LabelOf uses the deepest entry starting at or before the offset and
    // carries an earlier document's section forward when a document has no entry of its own.
    for (const auto& c : cases) {
        EXPECT_EQ(sections.LabelOf(c.document, c.offset), c.label)
            << c.document << " at " << c.offset;
    }
}

TEST(BookSearchTest, CancelStopsDeliveryAtOnce) {
    testing::TempDir dir;
    // There are 200 chapters and 2 is passed. The delivery callback cancels at document 4, after
    // which nothing more may arrive and done must never be called.
    const std::vector<DocumentEntry> documents = WriteBook(dir, 200);
    std::vector<int> delivered;
    std::atomic<bool> done = false;
    // Atomic because results can arrive, and read this pointer, before the constructor returns and
    // the pointer is stored.
    std::atomic<BookSearch*> running = nullptr;
    BookSearch search((dir / "book.epub").string(), documents, "whale", {},
                      [&](DocumentHits&& result) {
                          delivered.push_back(result.document);
                          // As a new keystroke does: the run is cancelled from where results
                          // arrive.
                          if (result.document == 4) {
                              // Spins until the test thread has stored the pointer just after
                              // construction, since the fifth result may already be in hand by
                              // then.
                              while (running == nullptr) {
                                  std::this_thread::yield();
                              }
                              running.load()->Cancel();
                          }
                      },
                      [&] { done = true; }, 2);
    running = &search;
    search.Wait();
    // Exactly 0 to 4: the cancel made inside the fifth delivery stops every delivery after it.
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(done);

    // A run dropped while its workers are busy (the sanitizer build watches for a worker that
    // outlives it).
    for (int i = 0; i < 5; ++i) {
        // Each run is destroyed at the end of its iteration without Wait ever being called and
        // with no done callback.
        BookSearch dropped((dir / "book.epub").string(), documents, "whale", {},
                           [&](DocumentHits&&) {});
    }
}

}  // namespace
}  // namespace quirelle
