#include <gtest/gtest.h>

#include <string>

#include "support/book_fixture.hpp"
#include "support/layout_fixture.hpp"

namespace quirelle::testing {
namespace {

std::string FixedPage(const std::string& viewport) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<html xmlns="http://www.w3.org/1999/xhtml"><head>)" +
           viewport +
           R"(<style>body { margin: 0 }</style></head>)"
           R"(<body><div style="width: 600px; height: 800px">Page</div></body></html>)";
}

// A picture book laid out as fixed pages, with a flowing afterword and a page that names no size.
class FixedPageTest : public LayoutFixture {
  protected:
    void SetUp() override {
        const std::string viewport = R"(<meta name="viewport" content="width=600, height=800"/>)";
        const auto book = dir_ / "fixed.epub";
        std::string manifest;
        for (const char* id : {"a", "b", "c"}) {
            manifest += std::string("<item id=\"") + id + "\" href=\"Text/" + id +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        }
        WriteArchive(
            book,
            BookMembers(
                PackageDocument(manifest,
                                R"(<itemref idref="a"/><itemref idref="b"/>)"
                                R"(<itemref idref="c" properties="rendition:layout-reflowable"/>)",
                                R"(<dc:title>Fixed</dc:title>)"
                                R"(<meta property="rendition:layout">pre-paginated</meta>)"),
                {{"OEBPS/Text/a.xhtml", FixedPage(viewport)},
                 {"OEBPS/Text/b.xhtml", FixedPage("")},
                 {"OEBPS/Text/c.xhtml", FixedPage(viewport)}}));
        data().areaWidth = 300;
        data().areaHeight = 500;
        ASSERT_TRUE(view_.OpenBook(book.string()));
        ASSERT_EQ(data().book.documentCount, 3);
    }

    TempDir dir_;
};

TEST_F(FixedPageTest, AFixedPageIsLaidOutAtItsSizeAndDrawnAsWideAsTheView) {
    struct Case {
        int row;
        int areaWidth;
        double zoom, layoutWidth;
    };
    const Case cases[] = {
        {0, 300, 0.5, 600},
        {0, 900, 1.5, 600},
        // A page that names no size, and a flowing one, are laid out for the view.
        {1, 300, 1.0, 300},
        {2, 300, 1.0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        data().areaWidth = c.areaWidth;
        ASSERT_TRUE(view_.GoToDocument(c.row));
        view_.LayOutShown(false);
        ASSERT_TRUE(data().shown);
        EXPECT_DOUBLE_EQ(data().shownScale.zoom, c.zoom);
        EXPECT_DOUBLE_EQ(data().shownScale.layoutWidth, c.layoutWidth);
        EXPECT_DOUBLE_EQ(data().shown->width, c.layoutWidth);
        EXPECT_DOUBLE_EQ(data().shownScale.left, 0.0);
    }
    // The pointer lands on the page's own units: the right edge of the view is the page's.
    ASSERT_TRUE(view_.GoToDocument(0));
    data().areaWidth = 300;
    view_.LayOutShown(false);
    EXPECT_DOUBLE_EQ(data().shownScale.LayoutX(300), 600.0);
    EXPECT_DOUBLE_EQ(data().shownScale.LayoutY(250), 500.0);
}

}  // namespace
}  // namespace quirelle::testing
