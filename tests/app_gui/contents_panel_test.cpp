// The contents beside the page: the book's nested contents on their own tab, following the
// reading, and a jump on a click.
#include "app/contents_panel.hpp"

#include "gui_fixture.hpp"
#include "support/book_fixture.hpp"
#include "support/view_probes.hpp"
#include "view/document_view.hpp"

namespace quirelle::testing {
namespace {

// Adds a writer for a book with nested contents, and a helper reading the top word of the view.
class ContentsPanelTest : public GuiTest {
  protected:
    // Two chapters of 80 paragraphs "<word>N" with ids "sN"; the nav nests a scene under each.
    std::string WriteNestedBook() {
        // Eighty paragraphs per chapter put s40 and s60 below the first screen, so a jump to them
        // must scroll, and TopWord shows where it landed.
        std::string pages[2];
        const char* words[2] = {"Alpha", "Beta"};
        for (int c = 0; c < 2; ++c) {
            for (int i = 1; i <= 80; ++i) {
                pages[c] += "<p id=\"s" + std::to_string(i) + "\">" + words[c] + std::to_string(i) +
                            " and some words</p>";
            }
        }
        const std::string nav =
            R"(<nav xmlns:epub="http://www.idpf.org/2007/ops" epub:type="toc"><ol>
                 <li><a href="one.xhtml">Part <i>One</i></a>
                   <ol><li><a href="one.xhtml#s40">Scene at the inn</a></li></ol></li>
                 <li><a href="two.xhtml">Part Two</a>
                   <ol><li><a href="two.xhtml#s60">Scène au port</a></li></ol></li>
               </ol></nav>)";
        const std::string manifest = R"(
            <item id="c1" href="one.xhtml" media-type="application/xhtml+xml"/>
            <item id="c2" href="two.xhtml" media-type="application/xhtml+xml"/>
            <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)";
        const std::string path = (dir_ / "nested.epub").string();
        WriteArchive(
            path,
            BookMembers(PackageDocument(manifest, R"(<itemref idref="c1"/><itemref idref="c2"/>)"),
                        {{"OEBPS/one.xhtml", XhtmlPage(pages[0])},
                         {"OEBPS/two.xhtml", XhtmlPage(pages[1])},
                         {"OEBPS/nav.xhtml", XhtmlPage(nav)}}));
        return path;
    }

    static std::string TopWord(const DocumentView& view) {
        return testing::TopWordInView(view.Data());
    }
};

TEST_F(ContentsPanelTest, ListsTheNestedContentsAndJumpsOnAClick) {
    Application& program = StartProgram(WriteNestedBook());
    MainWindow& window = program.mainWindow();
    ContentsPanel& panel = window.contentsPanel();
    ProcessPending();

    // The nav gives four entries in reading order, each part before its scene: 0 "Part One", 1
    // "Scene at the inn", 2 "Part Two", 3 "Scène au port". The <i> in the first link leaves only
    // its text in the label.
    ASSERT_EQ(panel.EntryCount(), 4);
    const char* labels[] = {"Part One", "Scene at the inn", "Part Two", "Scène au port"};
    for (int entry = 0; entry < 4; ++entry) {
        EXPECT_EQ(panel.EntryLabel(entry), labels[entry]);
    }
    EXPECT_TRUE(window.sideTabs().get_show_tabs());
    EXPECT_EQ(window.sideTabs().get_current_page(), window.sideTabs().page_num(panel))
        << "a book with contents shows them first";
    EXPECT_TRUE(panel.EntryShown(1)) << "the first level is unfolded";
    // The book opens at the top of one.xhtml, which falls under entry 0.
    EXPECT_EQ(panel.MarkedEntry(), 0);

    // Fold the second part away: jumping into it unfolds it again to mark the scene.
    panel.treeView().collapse_all();
    EXPECT_FALSE(panel.EntryShown(3));
    // Entry 3 points at two.xhtml#s60: the view moves to page 1 with "Beta60" on top, and the jump
    // can be undone with the back button.
    panel.ChooseEntry(3);
    ProcessPending();
    DocumentView& view = program.view();
    EXPECT_EQ(view.Data().currentPage, 1);
    EXPECT_EQ(TopWord(view), "Beta60");
    EXPECT_EQ(panel.MarkedEntry(), 3);
    EXPECT_TRUE(panel.EntryShown(3));
    EXPECT_TRUE(window.backButton().get_sensitive());

    // Entry 1 points at one.xhtml#s40: page 0 with "Alpha40" on top.
    panel.ChooseEntry(1);
    ProcessPending();
    EXPECT_EQ(view.Data().currentPage, 0);
    EXPECT_EQ(TopWord(view), "Alpha40");

    // The marked entry follows the reading, without taking the keyboard focus.
    window.pageArea().grab_focus();
    // Scrolling to the top of page 0 puts the reading above s40, under entry 0. The mark moves
    // there while the page area keeps the focus.
    view.ScrollTo(0.0);
    ProcessPending();
    EXPECT_EQ(panel.MarkedEntry(), 0);
    EXPECT_FALSE(panel.treeView().has_focus());
    // Going back returns to the place the last jump left, Beta60, and the mark follows to entry 3.
    view.GoBack();
    ProcessPending();
    EXPECT_EQ(TopWord(view), "Beta60");
    EXPECT_EQ(panel.MarkedEntry(), 3);
}

TEST_F(ContentsPanelTest, ABookWithoutContentsShowsThePageListOnly) {
    // WriteBook's books have no nav, so the panel stays empty, the tabs are hidden and the page
    // list is the page shown.
    Application& program = StartProgram(WriteBook("plain.epub", 2));
    MainWindow& window = program.mainWindow();
    ProcessPending();
    EXPECT_EQ(window.contentsPanel().EntryCount(), 0);
    EXPECT_FALSE(window.sideTabs().get_show_tabs());
    EXPECT_EQ(window.sideTabs().get_current_page(), window.sideTabs().page_num(window.pageList()));
}

}  // namespace
}  // namespace quirelle::testing
