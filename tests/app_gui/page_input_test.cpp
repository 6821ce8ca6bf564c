// Keys, the wheel, clicks and pointer moves over the page, sent as real X events (xdotool) to the
// program's window built in-process.
#include <gtkmm/native.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_fixture.hpp"
#include "platform/settings_store.hpp"
#include "support/book_fixture.hpp"
#include "support/view_probes.hpp"
#include "view/document_view.hpp"
#include "x11_windows.hpp"

namespace quirelle::testing {
namespace {

// Fixture for the page tests: it writes a book into dir_, starts the program on it, and moves the
// real pointer with xdotool to points given in canvas coordinates.
class PageInputTest : public GuiTest {
  protected:
    // A book of three chapters; the first is long, with a link to the second and a web link.
    Application& StartWithBook() {
        std::string first =
            "<p>Start <a href=\"c2.xhtml#top\">to two</a> and "
            "<a href=\"https://example.org/\">out</a></p>";
        // Eighty more paragraphs make the first chapter taller than the view, so the Down, Up and
        // wheel cases have room to scroll.
        for (int i = 0; i < 80; ++i) {
            first += "<p>Line " + std::to_string(i) + " of the long first chapter.</p>";
        }
        const std::string manifest = R"(
            <item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>
            <item id="c2" href="c2.xhtml" media-type="application/xhtml+xml"/>
            <item id="c3" href="c3.xhtml" media-type="application/xhtml+xml"/>)";
        const std::string book = (dir_ / "input.epub").string();
        WriteArchive(book, BookMembers(PackageDocument(manifest, R"(<itemref idref="c1"/>
                                                                <itemref idref="c2"/>
                                                                <itemref idref="c3"/>)"),
                                       {{"OEBPS/c1.xhtml", XhtmlPage(first)},
                                        {"OEBPS/c2.xhtml", XhtmlPage("<p>Chapter two</p>")},
                                        {"OEBPS/c3.xhtml", XhtmlPage("<p>Chapter three</p>")}}));
        Application& program = StartProgram(book);
        MainWindow& window = program.mainWindow();
        // EXPECT rather than ASSERT: the program is returned even if the wait times out, and the
        // caller's own checks then fail. The wait needs both anchors of the first chapter in the
        // view's links.
        EXPECT_TRUE(ProcessUntil([&] {
            return window.get_mapped() && window.pageArea().canvas().get_height() > 100 &&
                   program.view().Data().links.size() == 2;
        }));
        return program;
    }

    // x and y are canvas coordinates. They are turned into window coordinates, then shifted by the
    // surface transform into the X window's own coordinates, which is what xdotool's --window
    // expects.
    void MoveTo(Application& program, double x, double y) {
        MainWindow& window = program.mainWindow();
        double left = 0, top = 0;
        // The offset of the window's origin inside its surface; it is nonzero where the surface
        // carries more than the window's content.
        window.get_surface_transform(left, top);
        double canvasX = 0, canvasY = 0;
        window.pageArea().canvas().translate_coordinates(window, x, y, canvasX, canvasY);
        const unsigned long xid = X11WindowOf(window.get_surface()->gobj());
        // --sync makes xdotool wait until the pointer has arrived; SettleEvents then lets GTK
        // handle the resulting motion and enter events before the caller sends keys.
        RunXdotool("mousemove --sync --window " + std::to_string(xid) + " " +
                   std::to_string(static_cast<int>(left + canvasX)) + " " +
                   std::to_string(static_cast<int>(top + canvasY)));
        SettleEvents();
    }

    // Over the middle of a link: its record is in layout units, beside a centred column.
    void MoveToLink(Application& program, const LinkRecord& link) {
        // Link boxes are in layout units: ToDevice applies the zoom and x also gets the column's
        // left edge. y carries no scroll offset, so this hits the link only while the page is
        // unscrolled, as it is right after start in both callers.
        const ViewScale& scale = program.view().Data().shownScale;
        MoveTo(program, scale.left + scale.ToDevice((link.x1 + link.x2) / 2),
               scale.ToDevice((link.y1 + link.y2) / 2));
    }
};

TEST_F(PageInputTest, KeysAndTheWheelOverThePageMoveThroughTheBook) {
    Application& program = StartWithBook();
    DocumentViewData& data = program.view().Data();
    // The page takes keys and the wheel only with the pointer over it; the last part of this test
    // checks the opposite case.
    MoveTo(program, 200, 200);
    struct Case {
        const char* keys;
        int page;
        double scrollY;
    };
    // Each case gives the place expected after its input. Down scrolls 20 and shift+Down 50 (20 to
    // 70), Up 20 back (70 to 50), shift+Up 50 (50 to 0). Wheel button 5 scrolls 20 and button 4
    // scrolls back. Page_Down, Page_Up, Right and Left change the document and land at its top.
    // The second Right at the last document and the second Left at the first leave the place as it
    // was.
    const Case cases[] = {
        {"key Down", 0, 20},     {"key shift+Down", 0, 70}, {"key Up", 0, 50},
        {"key shift+Up", 0, 0},  {"click 5", 0, 20},        {"click 4", 0, 0},
        {"key Page_Down", 1, 0}, {"key Right", 2, 0},       {"key Right", 2, 0},
        {"key Page_Up", 1, 0},   {"key Left", 0, 0},        {"key Left", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        RunXdotool(c.keys);
        // scrollY is compared exactly, so each step must land on whole expected values.
        EXPECT_TRUE(ProcessUntil([&] {
            return data.currentPage == c.page && data.scrollY == c.scrollY;
        })) << "page "
            << data.currentPage << ", scrolled " << data.scrollY;
    }
    // After the round trip, the page list's active row has followed the view back to the first
    // document.
    EXPECT_EQ(program.mainWindow().pageList().ActiveRow(), 0);

    // Beside the page, the keys and the wheel are not the page's.
    MoveTo(program, -40, 200);
    // x = -40 lies left of the canvas. Nothing should change there, so there is no condition to
    // wait for and SettleEvents just drains the events.
    RunXdotool("key Down click 5");
    SettleEvents();
    EXPECT_EQ(data.scrollY, 0);
}

// The zoom keys step the zoom and lay the page out at the new size; Ctrl+0 goes back to 100 %.
TEST_F(PageInputTest, TheZoomKeysStepTheZoom) {
    Application& program = StartWithBook();
    DocumentViewData& data = program.view().Data();
    MoveTo(program, 200, 200);
    struct Case {
        const char* keys;
        int zoom;
    };
    // The steps are not even: up from 100 gives 110, then 125; down from 100 gives 90. Ctrl+0
    // returns to 100 whatever the current zoom.
    const Case cases[] = {{"key ctrl+plus", 110},
                          {"key ctrl+plus", 125},
                          {"key ctrl+minus", 110},
                          {"key ctrl+0", 100},
                          {"key ctrl+minus", 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        RunXdotool(c.keys);
        EXPECT_TRUE(ProcessUntil([&] {
            // Both the window's percentage and the factor the view laid out with must match; 110
            // becomes 1.10.
            return program.mainWindow().Zoom() == c.zoom && data.shownScale.zoom == c.zoom / 100.0;
        })) << program.mainWindow().Zoom();
    }
    // The last zoom, 90, is read back from the stored settings.
    EXPECT_EQ(LoadSettings().zoom, 90) << "the zoom is kept";
}

TEST_F(PageInputTest, HoverNamesALinkAndAClickFollowsIt) {
    Application& program = StartWithBook();
    DocumentViewData& data = program.view().Data();
    // links[0] is the first anchor of the chapter, the one to c2.xhtml; links[1] is the web link.
    const LinkRecord link = data.links[0];
    ASSERT_EQ(link.Hlink, "c2.xhtml#top");
    MoveToLink(program, link);
    EXPECT_TRUE(ProcessUntil([&] {
        return program.mainWindow().status().get_text() == "c2.xhtml#top";
    })) << program.mainWindow().status().get_text();
    RunXdotool("click 1");
    EXPECT_TRUE(ProcessUntil(
        [&] { return data.documentText.Text().find("Chapter two") != std::string_view::npos; }));
    // Following the link also moves the page list's selection to the second document.
    EXPECT_EQ(program.mainWindow().pageList().ActiveRow(), 1);
}

// A web link reaches exactly the program the desktop names for its scheme; a link of any other
// scheme reaches nothing, even where the desktop has a program for it.
TEST_F(PageInputTest, AWebLinkReachesTheDesktopsHandlerAndNoOtherSchemeDoes) {
    const std::filesystem::path received = dir_ / "received.txt";
    const std::filesystem::path handler = dir_ / "handler.sh";
    // The script appends its first argument as one line; received.txt stays absent until the
    // handler has run.
    WriteFile(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + received.string() + "'\n");
    // owner_all includes execute, which the Exec line of the desktop entry needs.
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    // Where GIO looks for the programs of this process (its folders are known from the start).
    const std::filesystem::path applications =
        std::filesystem::path(g_get_user_data_dir()) / "applications";
    std::filesystem::create_directories(applications);
    // The handler is made the default for the refused schemes too. A refusal therefore comes from
    // the program, not from a missing handler.
    const std::string schemes[] = {"https", "javascript", "file", "x-odd-tp"};
    std::string mimeTypes, defaults = "[Default Applications]\n";
    for (const std::string& scheme : schemes) {
        mimeTypes += "x-scheme-handler/" + scheme + ";";
        defaults += "x-scheme-handler/" + scheme + "=quirelle-test-handler.desktop\n";
    }
    WriteFile(applications / "quirelle-test-handler.desktop",
              "[Desktop Entry]\nType=Application\nName=Link catcher\nNoDisplay=true\nExec=" +
                  handler.string() + " %u\nMimeType=" + mimeTypes + "\n");
    WriteFile(applications / "mimeapps.list", defaults);
    std::filesystem::create_directories(g_get_user_config_dir());
    // The defaults go both beside the desktop file and into the user config folder, so either
    // place GIO reads names the catcher.
    WriteFile(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list", defaults);

    Application& program = StartWithBook();
    // FollowLink is called directly with a bare record, so no hover or click is involved. Each
    // refusal must show "was not opened" in the status.
    for (const char* refused : {"javascript:alert(1)", "file:///etc/hostname", "x-odd-tp://run"}) {
        LinkRecord link;
        link.Hlink = refused;
        program.view().FollowLink(link);
        EXPECT_NE(std::string(program.mainWindow().status().get_text()).find("was not opened"),
                  std::string::npos)
            << refused;
    }
    LinkRecord web;
    // The query's & and ? check that the URL reaches the script whole, as one argument.
    web.Hlink = "https://example.org/page?a=1&b=2";
    program.view().FollowLink(web);
    EXPECT_TRUE(ProcessUntil([&] { return std::filesystem::exists(received); }));
    // Waiting once more after the file appears lets any second launch write too; the single
    // expected line then shows exactly one call.
    SettleEvents();
    EXPECT_EQ(ReadFile(received), "https://example.org/page?a=1&b=2\n");
    // The catcher stays registered only for this test.
    std::filesystem::remove(applications / "quirelle-test-handler.desktop");
    std::filesystem::remove(applications / "mimeapps.list");
}

}  // namespace
}  // namespace quirelle::testing

namespace quirelle::testing {
namespace {

std::string TopWord(const DocumentViewData& data) {
    return TopWordInView(data);
}

// Three long chapters; the first links to a note in the third.
std::string WriteLongBook(const std::filesystem::path& file) {
    // Each paragraph has id noteN and starts with WcxN, so the top word names both chapter and
    // line: W3x40 is note40 of c3.
    std::string manifest, spine;
    std::vector<Member> pages;
    for (int c = 1; c <= 3; ++c) {
        const std::string id = "c" + std::to_string(c);
        manifest += "<item id=\"" + id + "\" href=\"" + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
        // Only the first chapter opens with the link, so its top word at the start is "Start".
        std::string body = c == 1 ? "<p>Start <a href=\"c3.xhtml#note40\">a note</a></p>" : "";
        for (int i = 1; i <= 80; ++i) {
            body += "<p id=\"note" + std::to_string(i) + "\">W" + std::to_string(c) + "x" +
                    std::to_string(i) + " is a line of chapter " + id + ".</p>";
        }
        pages.push_back({"OEBPS/" + id + ".xhtml", XhtmlPage(body)});
    }
    WriteArchive(file, BookMembers(PackageDocument(manifest, spine), pages));
    return file.string();
}

// A separate suite name that reuses PageInputTest's pointer helpers.
class ReadingPlaceGuiTest : public PageInputTest {};

TEST_F(ReadingPlaceGuiTest, ANoteLinkAndBackWithAltLeft) {
    Application& program = StartProgram(WriteLongBook(dir_ / "notes.epub"));
    DocumentViewData& data = program.view().Data();
    ASSERT_TRUE(ProcessUntil([&] {
        return program.mainWindow().pageArea().canvas().get_height() > 100 && !data.links.empty();
    }));
    const LinkRecord link = data.links[0];
    ASSERT_EQ(link.Hlink, "c3.xhtml#note40");
    MoveToLink(program, link);
    RunXdotool("click 1");
    // The note link opens document index 2, scrolled so note40's line is at the top.
    EXPECT_TRUE(ProcessUntil([&] { return data.currentPage == 2 && TopWord(data) == "W3x40"; }))
        << "page " << data.currentPage << ", top word " << TopWord(data);
    // The jump is recorded in history, which enables the back button.
    EXPECT_TRUE(program.mainWindow().backButton().get_sensitive());
    // alt+Left returns to the first chapter's top, and alt+Right then repeats the jump to the
    // note.
    RunXdotool("key alt+Left");
    EXPECT_TRUE(ProcessUntil([&] { return data.currentPage == 0 && TopWord(data) == "Start"; }))
        << "page " << data.currentPage << ", top word " << TopWord(data);
    RunXdotool("key alt+Right");
    EXPECT_TRUE(ProcessUntil([&] { return data.currentPage == 2 && TopWord(data) == "W3x40"; }));
}

TEST_F(ReadingPlaceGuiTest, StartingWithoutAFileReopensTheLastBookAtItsPlace) {
    const std::string book = WriteLongBook(dir_ / "last.epub");
    {
        Application& program = StartProgram(book);
        DocumentView& view = program.view();
        ASSERT_TRUE(ProcessUntil(
            [&] { return program.mainWindow().pageArea().canvas().get_height() > 100; }));
        // "Open Recent" lists the book, by its path.
        const Glib::RefPtr<Gio::Menu> recent = program.mainWindow().recentBooks().menu();
        // Scans the Open Recent menu for an item whose string target equals the book's path.
        const auto listed = [&] {
            for (int i = 0; i < recent->get_n_items(); ++i) {
                const auto target = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(
                    recent->get_item_attribute(i, Gio::MenuModel::Attribute::TARGET,
                                               Glib::VARIANT_TYPE_STRING));
                if (std::string(target.get()) == book) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(ProcessUntil(listed));
        // Index 2 is the third chapter; the scroll of 600 gives the place a nonzero offset to
        // restore.
        view.GoToDocument(2);
        view.ScrollTo(600);
        ProcessPending();
        ASSERT_EQ(view.Data().currentPage, 2);
    }
    // The references from the block are out of scope, but program_ still holds the running
    // program.
    const ReadingPlace seen = program_->view().CurrentPlace();
    ASSERT_GT(seen.offset, 0u);
    QuitProgram();

    // No file is passed: the program must reopen the last book by itself.
    Application& again = StartProgram();
    DocumentViewData& data = again.view().Data();
    // The reopened book must match by path and by place, and be scrolled, not only placed at the
    // right document.
    EXPECT_TRUE(ProcessUntil([&] {
        return data.book.archivePath == book && again.view().CurrentPlace() == seen &&
               data.scrollY > 0;
    })) << "book "
        << data.book.archivePath << ", page " << data.currentPage << ", offset "
        << again.view().CurrentPlace().offset << " instead of " << seen.offset;
}

}  // namespace
}  // namespace quirelle::testing
