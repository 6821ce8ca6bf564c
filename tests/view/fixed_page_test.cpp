#include <gtest/gtest.h>

#include <string>

#include "support/book_fixture.hpp"
#include "support/layout_fixture.hpp"
#include "support/picture_fixture.hpp"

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

// Pages as picture books and drawings of the reading order make them, with the reader's margins
// set wide: none of them may reach inside a page that its designer placed on its own size.
class FixedPageFillTest : public LayoutFixture {
  protected:
    void SetUp() override {
        frontend_.MutableSettings().horizontalMargin = "50";
        frontend_.MutableSettings().verticalMargin = "60";
        const std::string viewport = R"(<meta name="viewport" content="width=600, height=800"/>)";
        const auto page = [&](const std::string& style, const std::string& body) {
            return R"(<?xml version="1.0" encoding="UTF-8"?>)"
                   R"(<html xmlns="http://www.w3.org/1999/xhtml"><head>)" +
                   viewport + "<style>" + style + "</style></head><body>" + body + "</body></html>";
        };
        const auto drawing = [](const std::string& size) {
            return R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                   R"(xmlns:xlink="http://www.w3.org/1999/xlink" )" +
                   size + R"(><image width="500" height="750" xlink:href="flyer.png"/></svg>)";
        };
        const char* items[][3] = {
            {"full", "full.xhtml", "application/xhtml+xml"},
            {"bare", "bare.xhtml", "application/xhtml+xml"},
            {"wide", "wide.svg", "image/svg+xml"},
            {"sized", "sized.svg", "image/svg+xml"},
            {"small", "small.svg", "image/svg+xml"},
            {"flow", "flow.xhtml", "application/xhtml+xml"},
        };
        std::string manifest;
        for (const auto& item : items) {
            manifest += std::string("<item id=\"") + item[0] + "\" href=\"" + item[1] +
                        "\" media-type=\"" + item[2] + "\"/>";
        }
        const auto book = dir_ / "fill.epub";
        const std::string fixed = R"( properties="rendition:layout-pre-paginated")";
        WriteArchive(
            book,
            BookMembers(
                PackageDocument(manifest,
                                R"(<itemref idref="full")" + fixed + R"(/><itemref idref="bare")" +
                                    fixed + R"(/><itemref idref="wide"/><itemref idref="sized")" +
                                    fixed + R"(/><itemref idref="small"/><itemref idref="flow"/>)",
                                "<dc:title>Fill</dc:title>"),
                {{"OEBPS/full.xhtml",
                  page("body { margin: 0 } img { display: block }",
                       R"(<img src="p.png" alt="" width="600" height="800"/>)")},
                 {"OEBPS/bare.xhtml", page("", "<div>Word</div>")},
                 {"OEBPS/p.png", PngOfColor(6, 8, {200, 40, 40})},
                 {"OEBPS/flyer.png", PngOfColor(5, 75, {230, 180, 20})},
                 {"OEBPS/wide.svg", drawing(R"(width="100%" height="100%" viewBox="0 0 500 750")")},
                 {"OEBPS/sized.svg", drawing(R"(width="300px" height="200px")")},
                 {"OEBPS/small.svg", drawing(R"(width="300" height="200" viewBox="0 0 500 750")")},
                 {"OEBPS/flow.xhtml", XhtmlPage("<div>Word</div>")}}));
        ASSERT_TRUE(view_.OpenBook(book.string()));
        ASSERT_EQ(data().book.documentCount, 6);
    }

    TempDir dir_;
};

TEST_F(FixedPageFillTest, AFixedPageFillsTheViewWithoutTheReadersMargins) {
    struct Case {
        int row;
        double layoutWidth;  // 0: laid out for the view, as a flowing text
        // The first block laid out (the picture, or the body's first box) and its size.
        double x, y, width, height;
    };
    const Case cases[] = {
        // A picture over the whole viewport at its corner covers the view's width exactly.
        {0, 600, 0, 0, 600, 800},
        // A page that sets no margin keeps the 8 pixels browsers give the body, not the
        // reader's 50 and 60.
        {1, 600, 8, 8, 584, -1},
        // A drawing as wide as its window is as wide as the view, at its viewBox's shape.
        {2, 500, 0, 0, 500, 750},
        // A fixed drawing of its own size in pixels.
        {3, 300, 0, 0, 300, 200},
        // A flowing drawing of a size in pixels, and a flowing page, keep the reader's margins.
        {4, 0, 50, 60, -1, -1},
        {5, 0, 50, 60, -1, -1},
    };
    const int areaWidth = 900;
    data().areaWidth = areaWidth;
    data().areaHeight = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(view_.GoToDocument(c.row));
        view_.LayOutShown(false);
        ASSERT_TRUE(data().shown);
        if (c.layoutWidth > 0) {
            ASSERT_TRUE(data().shownFixedPage);
            EXPECT_DOUBLE_EQ(data().shownScale.layoutWidth, c.layoutWidth);
            EXPECT_DOUBLE_EQ(data().shownScale.ToDevice(c.layoutWidth), areaWidth);
            EXPECT_DOUBLE_EQ(data().shownScale.left, 0.0);
        } else {
            EXPECT_FALSE(data().shownFixedPage);
        }
        const auto& blocks = data().shown->page.blocks;
        ASSERT_FALSE(blocks.empty());
        const BlockBox& first = blocks.front();
        EXPECT_DOUBLE_EQ(first.x, c.x);
        EXPECT_DOUBLE_EQ(first.y, c.y);
        if (c.width >= 0) {
            EXPECT_DOUBLE_EQ(first.width, c.width);
        }
        if (c.height >= 0) {
            EXPECT_DOUBLE_EQ(first.height, c.height);
        }
    }
    // The drawing of the reading order draws the book's picture over the whole page.
    ASSERT_TRUE(view_.GoToDocument(2));
    view_.LayOutShown(false);
    const auto& pictures = data().shown->page.pictures;
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].source, data().book.documents[2].href);
    EXPECT_DOUBLE_EQ(pictures[0].width, 500);
    EXPECT_DOUBLE_EQ(pictures[0].height, 750);
}

}  // namespace
}  // namespace quirelle::testing
