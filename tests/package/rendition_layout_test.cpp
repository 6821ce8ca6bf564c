/*
 * Tests for the rendition layout of documents. One part checks the pure functions that read a
 * layout from the book's meta value and from an itemref's properties, and their combination by
 * IsPrePaginated. The other part opens built books and checks the prePaginated flag each
 * reading-order document receives.
 */
#include "package/rendition_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_frontend.hpp"
#include "support/book_fixture.hpp"
#include "view/document_view.hpp"

namespace quirelle {
namespace {

// The itemref's rendition:layout- property decides when it names a known value; otherwise the
// book's meta does. The meta value is trimmed. Unknown words such as "fixed" or "pre-paginatedx"
// count as saying nothing.
TEST(RenditionLayoutTest, TheItemrefDecidesElseTheBook) {
    struct Case {
        const char* meta;
        const char* properties;
        bool prePaginated;
    };
    const Case cases[] = {
        {"pre-paginated", "", true},
        {" pre-paginated\n", "page-spread-left", true},
        {"reflowable", "", false},
        {"", "", false},
        {"pre-paginated", "rendition:layout-reflowable", false},
        {"reflowable", "page-spread-right rendition:layout-pre-paginated", true},
        {"", "rendition:layout-pre-paginated", true},
        // Words that are none of the values say nothing.
        {"fixed", "", false},
        {"pre-paginated", "rendition:layout-fixed", true},
        {"", "rendition:layout-pre-paginatedx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.meta) + " / " + c.properties);
        EXPECT_EQ(IsPrePaginated(RenditionLayoutOfMeta(c.meta),
                                 RenditionLayoutOfProperties(c.properties)),
                  c.prePaginated);
    }
}

// The reading order of a book read from its package, as each document's layout.
std::vector<bool> LayoutsOf(const std::string& metadata, const std::string& spine) {
    testing::TempDir dir;
    const auto path = dir / "book.epub";
    std::string manifest;
    for (const char* id : {"a", "b", "c"}) {
        manifest += std::string("<item id=\"") + id + "\" href=\"Text/" + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    }
    testing::WriteArchive(
        path, testing::BookMembers(testing::PackageDocument(manifest, spine, metadata),
                                   {{"OEBPS/Text/a.xhtml", testing::XhtmlPage("<p>a</p>")},
                                    {"OEBPS/Text/b.xhtml", testing::XhtmlPage("<p>b</p>")},
                                    {"OEBPS/Text/c.xhtml", testing::XhtmlPage("<p>c</p>")}}));
    HeadlessFrontend frontend;
    DocumentView view(frontend);
    std::vector<bool> layouts;
    if (!view.OpenBook(path.string())) {
        ADD_FAILURE() << "the book does not open";
        return layouts;
    }
    const Book& book = view.Data().book;
    for (int i = 0; i < book.documentCount; ++i) {
        layouts.push_back(book.documents[static_cast<std::size_t>(i)].prePaginated);
    }
    return layouts;
}

// The EPUB 3 meta property sets the book's default, which an itemref may override. An EPUB 2
// name/content meta is ignored.
TEST(RenditionLayoutTest, TheReadingOrderKnowsEachDocumentsLayout) {
    const std::string title = "<dc:title>Fixed</dc:title>";
    const std::string fixedBook =
        title + R"(<meta property="rendition:layout">pre-paginated</meta>)";
    EXPECT_EQ(LayoutsOf(fixedBook, R"(<itemref idref="a"/><itemref idref="b"/>)"),
              (std::vector<bool>{true, true}));
    EXPECT_EQ(
        LayoutsOf(fixedBook, R"(<itemref idref="a"/>)"
                             R"(<itemref properties="rendition:layout-reflowable" idref="b"/>)"),
        (std::vector<bool>{true, false}));
    EXPECT_EQ(LayoutsOf(title, R"(<itemref idref="a" properties="rendition:layout-pre-paginated"/>)"
                               R"(<itemref idref="b"/><itemref idref="c"/>)"),
              (std::vector<bool>{true, false, false}));
    // An EPUB 2 meta of another name says nothing.
    EXPECT_EQ(LayoutsOf(title + R"(<meta name="rendition:layout" content="pre-paginated"/>)",
                        R"(<itemref idref="a"/>)"),
              (std::vector<bool>{false}));
}

}  // namespace
}  // namespace quirelle
