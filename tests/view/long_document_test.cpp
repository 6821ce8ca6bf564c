// A long document shows its first screen, or the place a jump goes to, before the rest of it is
// laid out; the rest arrives when the interface is idle and the reader's place stays put.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cairo_handles.hpp"
#include "platform/headless_frontend.hpp"
#include "support/book_fixture.hpp"
#include "support/view_probes.hpp"
#include "view/document_view.hpp"

namespace quirelle {
namespace {

using Key = DocumentView::Key;

// Keeps what the view leaves for an idle moment until the test lets it run.
class IdleHoldingFrontend : public HeadlessFrontend {
  public:
    void WhenIdle(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void RunIdleTasks() {
        std::vector<std::function<void()>> due;
        due.swap(tasks);
        for (auto& task : due) {
            task();
        }
    }
    std::vector<std::function<void()>> tasks;
};

LinkRecord LinkTo(std::string target) {
    LinkRecord link;
    link.Hlink = std::move(target);
    return link;
}

class LongDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Far more text than a first window holds, in paragraphs of a line or two.
        std::string body;
        for (int n = 1; n <= 3000; ++n) {
            const std::string number = std::to_string(n);
            body += "<p id=\"p" + number + "\">Long" + number +
                    " and words enough after it to fill a line of the page or more.</p>\n";
        }
        const std::string manifest =
            R"(<item id="c1" href="Text/long.xhtml" media-type="application/xhtml+xml"/>)"
            R"(<item id="c2" href="Text/short.xhtml" media-type="application/xhtml+xml"/>)";
        book_ = dir_ / "book.epub";
        testing::WriteArchive(
            book_,
            testing::BookMembers(
                testing::PackageDocument(manifest, R"(<itemref idref="c1"/><itemref idref="c2"/>)"),
                {{"OEBPS/Text/long.xhtml", testing::XhtmlPage(body)},
                 {"OEBPS/Text/short.xhtml", testing::XhtmlPage("<p>Short</p>")}}));
        view_.SetViewport(400, 300);
        ASSERT_TRUE(view_.OpenBook(book_.string()));
    }

    std::string TopWord() const { return testing::TopWordInView(view_.Data()); }
    bool Complete() const { return view_.Data().shown->complete(); }

    testing::TempDir dir_;
    std::filesystem::path book_;
    IdleHoldingFrontend frontend_;
    DocumentView view_{frontend_};
};

TEST_F(LongDocumentTest, TheFirstScreenComesFirstAndTheRestWhenIdle) {
    EXPECT_FALSE(Complete());
    EXPECT_EQ(TopWord(), "Long1");
    const double windowLength = view_.Data().scrollRange;
    view_.SetScroll(100);
    const double scrolled = view_.Data().scrollY;
    const std::string topScrolled = TopWord();

    frontend_.RunIdleTasks();
    EXPECT_TRUE(Complete());
    EXPECT_GT(view_.Data().scrollRange, 5 * windowLength);
    EXPECT_EQ(view_.Data().scrollY, scrolled);
    EXPECT_EQ(TopWord(), topScrolled);
}

TEST_F(LongDocumentTest, AJumpShowsItsPlaceAtOnceAndKeepsItWhenTheRestArrives) {
    const struct {
        const char* name;
        int from;  // the document the link stands in
        const char* target;
        const char* top;  // null: the last screen, which cannot scroll its target to the top
    } cases[] = {
        {"from another document", 1, "long.xhtml#p2500", "Long2500"},
        {"past the window of the same document", 0, "#p2800", "Long2800"},
        {"to the last screen", 1, "long.xhtml#p2999", nullptr},
    };
    for (const auto& c : cases) {
        view_.ShowPlace({c.from, 0});
        frontend_.RunIdleTasks();
        if (c.from == 0) {
            view_.LoadPage(0);  // a fresh first window, from the top
        }
        view_.FollowLink(LinkTo(c.target));
        const std::string top = TopWord();
        if (c.top != nullptr) {
            EXPECT_FALSE(Complete()) << c.name;
            EXPECT_EQ(top, c.top) << c.name;
        }
        frontend_.RunIdleTasks();
        EXPECT_TRUE(Complete()) << c.name;
        EXPECT_EQ(TopWord(), top) << c.name;
    }
    const DocumentViewData& data = view_.Data();
    EXPECT_DOUBLE_EQ(data.scrollY + data.shownScale.layoutHeight, data.shown->page.height)
        << "the last screen is the document's";
}

TEST_F(LongDocumentTest, DrawingPastTheWindowLaysOutTheRestAndKeepsThePlace) {
    // The scrollbar dragged to the end of the window's length.
    const DocumentViewData& data = view_.Data();
    view_.SetScroll(data.shownScale.ToDevice(data.scrollRange - data.shownScale.layoutHeight));
    const double scrolled = view_.Data().scrollY;
    const std::string top = TopWord();
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300));
    CairoContext cr(cairo_create(surface.get()));
    view_.Draw(cr.get(), 400, 300);
    EXPECT_TRUE(Complete());
    EXPECT_EQ(view_.Data().scrollY, scrolled);
    EXPECT_EQ(TopWord(), top);
}

TEST_F(LongDocumentTest, GoingToTheEndGoesToTheEndOfAllOfIt) {
    view_.HandleKey(Key::End, false);
    EXPECT_TRUE(Complete());
    const DocumentViewData& data = view_.Data();
    EXPECT_DOUBLE_EQ(data.scrollY + data.shownScale.layoutHeight, data.shown->page.height);
}

TEST_F(LongDocumentTest, WorkLeftForLaterOutlivesNoView) {
    {
        DocumentView other(frontend_);
        other.SetViewport(400, 300);
        ASSERT_TRUE(other.OpenBook(book_.string()));
    }
    frontend_.RunIdleTasks();  // the task of the view gone does nothing
    EXPECT_TRUE(Complete());
}

}  // namespace
}  // namespace quirelle
