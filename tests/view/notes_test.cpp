// Note links: the note shows beside its link, laid out on its own, and the page stays.
#include <gtest/gtest.h>

#include <string>

#include "document/tree_markup.hpp"
#include "platform/headless_frontend.hpp"
#include "support/book_fixture.hpp"
#include "view/document_view.hpp"

namespace quirelle {
namespace {

// A page that declares the prefix `epub:type` needs.
std::string OpsPage(const std::string& body) {
    // Declares the `epub` prefix on the root `html` element so the `epub:type` attributes in
    // `body` belong to that namespace, and puts `body` between a fixed head and the closing tags.
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">)"
           R"(<head><title>Page</title></head><body>)" +
           body + "</body></html>";
}

// Builds a link with a fixed box from (10, 20) to (30, 36); the first test expects the note's
// `linkY` to be 20, which is this box's `y1`. `element` defaults to the same value `LinkElement`
// returns when the chapter has no link to a target.
LinkRecord LinkTo(std::string target, std::uint32_t element = 0xFFFFFFFFu) {
    LinkRecord link;
    link.x1 = 10;
    link.y1 = 20;
    link.x2 = 30;
    link.y2 = 36;
    link.Hlink = std::move(target);
    link.element = element;
    return link;
}

// The words of the note laid out last, joined by blanks.
std::string NoteText(const DocumentView& view) {
    std::string text;
    // With no note laid out the text is empty, which is what cases with an empty `note` compare
    // against.
    if (!view.Data().note) {
        return text;
    }
    const PageLayout& page = view.Data().note->page;
    // Joins the words with single blanks, so the expected "The own note & more." shows the `<i>`
    // markup gone and `&amp;` read as one character.
    for (const PlacedWord& word : page.words) {
        text += (text.empty() ? "" : " ") + std::string(page.WordText(word));
    }
    return text;
}

// One chapter and one notes document, which are spine documents 0 and 1, opened in a 500 by 300
// view before each test.
class NotesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string manifest =
            R"(<item id="c" href="Text/chapter.xhtml" media-type="application/xhtml+xml"/>)"
            R"(<item id="n" href="Text/notes.xhtml" media-type="application/xhtml+xml"/>)";
        // Four links: `#own` is marked `noteref`, `fn2` reaches a footnote `aside` in the other
        // document, `#sec` reaches a section, and `#plain` reaches an ordinary paragraph.
        std::string chapter =
            "<p>Text<a id=\"ref\" epub:type=\"noteref\" href=\"#own\">1</a> "
            "and <a href=\"notes.xhtml#fn2\">2</a> and <a href=\"#sec\">3</a> "
            "and <a href=\"notes.xhtml#plain\">4</a></p>";
        // Sixty filler paragraphs push the section and the `own` note well below the first
        // screenful. A scroll to the target would then change `scrollY`, while a note shown beside
        // its link leaves it at 0.
        for (int i = 0; i < 60; ++i) {
            chapter += "<p>Filler " + std::to_string(i) + "</p>";
        }
        chapter +=
            "<section id=\"sec\"><p>Section text</p></section>"
            "<p id=\"own\">The <i>own</i> note &amp; more.</p>";
        const std::string notes =
            "<aside epub:type=\"footnote\" id=\"fn2\"><p>Second note</p></aside>"
            "<p id=\"plain\">Not a note</p>";
        const auto book = dir_ / "book.epub";
        testing::WriteArchive(
            book, testing::BookMembers(testing::PackageDocument(
                                           manifest, R"(<itemref idref="c"/><itemref idref="n"/>)"),
                                       {{"OEBPS/Text/chapter.xhtml", OpsPage(chapter)},
                                        {"OEBPS/Text/notes.xhtml", OpsPage(notes)}}));
        view_.SetViewport(500, 300);
        ASSERT_TRUE(view_.OpenBook(book.string()));
    }

    // The element of the chapter's link to `target`.
    std::uint32_t LinkElement(const std::string& target) const {
        // Searches the shown page's placed links for the first whose target matches exactly. For
        // "notes.xhtml#missing" none matches, so the default value is returned.
        for (const PlacedLink& link : view_.Data().shown->page.links) {
            if (link.target == target) {
                return link.element;
            }
        }
        return 0xFFFFFFFFu;
    }

    // `view_` is built from `frontend_`, so `frontend_` must be declared before it.
    testing::TempDir dir_;
    HeadlessFrontend frontend_;
    DocumentView view_{frontend_};
};

TEST_F(NotesTest, ANoteLinkShowsTheNoteBesideItAndTheOthersLeaveThePage) {
    const struct {
        const char* target;
        const char* note;  // empty: the link leaves the page
        int document;      // shown afterwards
    } cases[] = {
        {"#own", "The own note & more.", 0},    // marked noteref
        {"notes.xhtml#fn2", "Second note", 0},  // to an aside marked footnote
        {"#sec", "", 0},                        // a section is no note
        {"notes.xhtml#plain", "", 1},           // nor a paragraph
        {"notes.xhtml#missing", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Every case starts at the top of document 0, with no note and no recorded note displays.
        // Cases that leave the page, such as `#plain` moving to document 1, therefore do not carry
        // over into the next case.
        view_.ShowPlace({0, 0});
        view_.Data().note.reset();
        frontend_.notesShown.clear();
        // The element is looked up before the link is followed, while document 0 is still shown.
        view_.FollowLink(LinkTo(c.target, LinkElement(c.target)));
        EXPECT_EQ(NoteText(view_), c.note);
        // `c.note[0]` is non-zero only for a non-empty expected note. In that case exactly one
        // note display is recorded, and otherwise none.
        EXPECT_EQ(frontend_.notesShown.size(), c.note[0] ? 1u : 0u);
        EXPECT_EQ(view_.Data().currentPage, c.document);
        if (c.note[0]) {
            EXPECT_EQ(view_.Data().scrollY, 0.0) << "the page stays where it was";
            EXPECT_EQ(frontend_.notesShown[0].linkY, 20.0);
            EXPECT_GT(frontend_.notesShown[0].height, 0.0);
        }
    }
}

// After the note for `fn2` opens beside its link, `GoToNote` shows the notes document itself, and
// `GoBack` returns to the chapter.
TEST_F(NotesTest, GoingToTheNoteLeavesThePageForItAndBackReturns) {
    view_.FollowLink(LinkTo("notes.xhtml#fn2", LinkElement("notes.xhtml#fn2")));
    ASSERT_EQ(NoteText(view_), "Second note");
    view_.GoToNote();
    EXPECT_EQ(view_.Data().currentPage, 1);
    view_.GoBack();
    EXPECT_EQ(view_.Data().currentPage, 0);
}

TEST(TreeMarkupTest, AnElementIsWrittenBackWholeAndWellFormed) {
    const DocumentTree tree = DocumentTree::Parse(
        R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">)"
        R"(<body><aside epub:type="footnote" id="n" title="a &quot;b&quot; &lt;c&gt;">)"
        R"(<p>One &amp; <i>two</i><br/></p><svg xmlns="http://www.w3.org/2000/svg"><rect/></svg>)"
        R"(</aside></body></html>)");
    // Writes element `n` back on its own. The expected text carries the root's two namespace
    // declarations onto the `aside`, escapes `&quot;` and `&lt;` again inside the attribute,
    // self-closes empty elements and keeps the `svg`'s own namespace.
    const std::string markup = MarkupOf(tree, tree.FindId("n"));
    EXPECT_EQ(
        markup,
        R"(<aside xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops")"
        R"( epub:type="footnote" id="n" title="a &quot;b&quot; &lt;c&gt;">)"
        R"(<p>One &amp; <i>two</i><br/></p>)"
        R"(<svg xmlns="http://www.w3.org/2000/svg"><rect/></svg></aside>)");
    // Parsing the written markup again checks that it stands alone as well-formed XML.
    const DocumentTree again = DocumentTree::Parse(markup);
    EXPECT_TRUE(again.wellFormed()) << again.error();
    // `kNoNode` yields an empty string.
    EXPECT_EQ(MarkupOf(tree, kNoNode), "");
}

}  // namespace
}  // namespace quirelle
