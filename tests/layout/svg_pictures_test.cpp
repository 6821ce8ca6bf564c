/*
 * Checks that SVG drawings show pictures from inside the book and never read anything outside it,
 * whether the drawing is named by an img, written inline in the page, or opened from the reading
 * order. The fixture writes a book with a red picture and drawings that name it in different ways,
 * plus a red picture outside the book that the escaping drawings point at. Each rendering case
 * samples the middle pixel of the first placed picture and checks whether it is red. The last two
 * tests call EmbedSvgPictures and BookPicturePath directly, with no book: one for turning
 * references into inline data, one for resolving paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media/svg_embedding.hpp"
#include "support/book_fixture.hpp"
#include "support/layout_fixture.hpp"
#include "support/picture_fixture.hpp"

namespace quirelle::testing {
namespace {

// Opaque red; an ARGB32 Cairo pixel read as a uint32 holds it as 0xFFFF0000, the value the tests
// compare against.
constexpr Rgba kRed{255, 0, 0, 255};

// A drawing as wide and high as the picture it names by `href`.
std::string DrawingOf(const std::string& href, const std::string& attribute = "xlink:href") {
    // The drawing and its image are both 100 by 80, so the picture fills the drawing and its
    // middle pixel is the picture's middle; `href` is placed verbatim between double quotes.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
           R"( width="100" height="80"><image width="100" height="80" )" +
           attribute + "=\"" + href + "\"/></svg>";
}

// A book whose drawings name a red picture beside them, and one outside the book that must never
// be read.
class SvgPicturesTest : public LayoutFixture {
  protected:
    // The outside picture is written first because its absolute path is built into the escaping
    // drawings; it is as red as the book's, so reading it would show red and fail the test.
    void SetUp() override {
        outside_ = dir_ / "outside.png";
        std::ofstream(outside_, std::ios::binary) << PngOfColor(10, 10, kRed);
        const auto book = dir_ / "drawings.epub";
        // The spine puts the flyer drawing before the chapter so the book opens on the drawing;
        // the other drawings are archive members outside the manifest and are reached only by
        // path.
        WriteArchive(
            book, BookMembers(
                      PackageDocument(
                          R"(<item id="c" href="Text/c.xhtml" media-type="application/xhtml+xml"/>)"
                          R"(<item id="f" href="Images/flyer.svg" media-type="image/svg+xml"/>)",
                          R"(<itemref idref="f"/><itemref idref="c"/>)"),
                      {{"OEBPS/Text/c.xhtml", XhtmlPage("<p>x</p>")},
                       {"OEBPS/Images/red.png", PngOfColor(100, 80, kRed)},
                       {"OEBPS/Images/flyer.svg", DrawingOf("red.png")},
                       {"OEBPS/Images/plain.svg", DrawingOf("red.png", "href")},
                       {"OEBPS/Images/nested.svg", DrawingOf("flyer.svg")},
                       {"OEBPS/Images/self.svg", DrawingOf("self.svg")},
                       {"OEBPS/Images/escape.svg", DrawingOf("../../../.." + outside_.string())},
                       {"OEBPS/Images/file.svg", DrawingOf("file://" + outside_.string())},
                       {"OEBPS/Images/absolute.svg", DrawingOf(outside_.string())},
                       {"OEBPS/Images/remote.svg", DrawingOf("http://127.0.0.1:9/red.png")},
                       {"OEBPS/Images/climb.svg", DrawingOf("../../../Images/red.png")}}));
        // The area is set before OpenBook so that the first page is laid out 500 by 400.
        data().areaWidth = 500;
        data().areaHeight = 400;
        ASSERT_TRUE(view_.OpenBook(book.string()));
        // Pages rendered later stand as this chapter, so references such as "../Images/flyer.svg"
        // resolve from OEBPS/Text.
        data().shownPath = "OEBPS/Text/c.xhtml";
    }

    // The colour drawn in the middle of the first picture of the page laid out last.
    std::uint32_t MiddleOfFirstPicture() {
        // If no picture is placed, the test fails and 0 is returned; so even the cases that expect
        // no red still need a picture to be placed.
        const PageLayout* page = RenderedPage();
        if (page == nullptr || page->pictures.empty()) {
            ADD_FAILURE() << "no picture was placed";
            return 0;
        }
        const PlacedPicture& picture = page->pictures[0];
        cairo_surface_flush(surface_.get());
        // For example, a picture at (20, 30) that is 100 by 80 is sampled on row 70, column 70;
        // each row starts `stride` bytes after the last one.
        const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                                   static_cast<std::ptrdiff_t>(picture.y + picture.height / 2) *
                                       cairo_image_surface_get_stride(surface_.get());
        return reinterpret_cast<const std::uint32_t*>(
            row)[static_cast<int>(picture.x + picture.width / 2)];
    }

    // Holds the book and the outside picture for the length of the test.
    TempDir dir_;
    std::filesystem::path outside_;
};

TEST_F(SvgPicturesTest, DrawingsShowThePicturesOfTheBookTheyName) {
    struct Case {
        std::string body;
        bool red;
    };
    const Case cases[] = {
        {R"(<p><img src="../Images/flyer.svg"/></p>)", true},
        {R"(<p><img src="../Images/plain.svg"/></p>)", true},
        // A drawing named by a drawing brings its own pictures.
        {R"(<p><img src="../Images/nested.svg"/></p>)", true},
        // Inline, the reference is from the document.
        {"<p>" + DrawingOf("../Images/red.png") + "</p>", true},
        {"<p>" + DrawingOf("../Images/red.png", "href") + "</p>", true},
        // Nothing outside the book is read, whatever the path looks like.
        {R"(<p><img src="../Images/escape.svg"/></p>)", false},
        {R"(<p><img src="../Images/file.svg"/></p>)", false},
        {R"(<p><img src="../Images/absolute.svg"/></p>)", false},
        {R"(<p><img src="../Images/remote.svg"/></p>)", false},
        {R"(<p><img src="../Images/climb.svg"/></p>)", false},
        {"<p>" + DrawingOf("../../../.." + outside_.string()) + "</p>", false},
        {"<p>" + DrawingOf("file://" + outside_.string()) + "</p>", false},
        // A drawing naming itself ends.
        {R"(<p><img src="../Images/self.svg"/></p>)", false},
    };
    // Each case renders its own page, and SCOPED_TRACE names the body in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Render(Page(c.body));
        if (c.red) {
            EXPECT_EQ(MiddleOfFirstPicture(), 0xFFFF0000u);
        } else {
            // Not red means the drawing was placed but its picture was not loaded: refused, or
            // stopped by the self-reference.
            EXPECT_NE(MiddleOfFirstPicture(), 0xFFFF0000u);
        }
    }
}

// No page is rendered here; the page opened by SetUp is the flyer drawing, because it comes first
// in the spine.
TEST_F(SvgPicturesTest, ADrawingOfTheReadingOrderShowsItsPicture) {
    // The book opens on the drawing.
    const PageLayout& page = data().shown->page;
    ASSERT_EQ(page.pictures.size(), 1u);
    const PlacedPicture& picture = page.pictures[0];
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 500, 400));
    CairoContext cr(cairo_create(surface.get()));
    // The picture is drawn at 100 by 80 from the origin, so the pixel at (50, 40) read below is
    // its middle.
    data().pictureStore.Draw(cr.get(), {picture.source, {}}, 0, 0, 100, 80);
    cairo_surface_flush(surface.get());
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get()) +
                                               40 * cairo_image_surface_get_stride(surface.get()));
    EXPECT_EQ(pixels[50], 0xFFFF0000u);
}

TEST(SvgEmbeddingTest, ReferencesOfImagesBecomeTheirData) {
    // The reader holds only "a.png", and returns six bytes for it; those six bytes encode to eight
    // base64 characters with no padding.
    const auto read = [](std::string_view reference) -> std::optional<std::string> {
        if (reference == "a.png") {
            return std::string("\x89PNG\r\n", 6);
        }
        return std::nullopt;
    };
    struct Case {
        std::string svg, expected;
    };
    // Prefixed attribute names, blanks around the equals sign and single quotes are all kept; only
    // the value is replaced.
    const Case cases[] = {
        {R"(<svg><image xlink:href="a.png"/></svg>)",
         R"(<svg><image xlink:href="data:image/png;base64,iVBORw0K"/></svg>)"},
        {R"(<svg><s:image width="1" s:href = 'a.png' /></svg>)",
         R"(<svg><s:image width="1" s:href = 'data:image/png;base64,iVBORw0K' /></svg>)"},
        // What the book does not hold is emptied; data stays; other elements are left alone.
        {R"(<svg><image href="b.png"/></svg>)", R"(<svg><image href=""/></svg>)"},
        {R"(<svg><image href="data:x"/><a href="a.png"/></svg>)",
         R"(<svg><image href="data:x"/><a href="a.png"/></svg>)"},
        // Not well-formed: as it was.
        {R"(<svg><image href="a.png"></svg>)", R"(<svg><image href="a.png"></svg>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        EXPECT_EQ(EmbedSvgPictures(c.svg, read), c.expected);
    }
}

// A reference resolves against the base member's directory, with percent escapes decoded and any
// fragment dropped, so "../Art/red%20one.png#x" from OEBPS/Images gives "OEBPS/Art/red one.png";
// an empty base resolves from the book's root.
TEST(SvgEmbeddingTest, OnlyPathsWithinTheBookNameMembers) {
    struct Case {
        const char* base;
        const char* reference;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"OEBPS/Images/f.svg", "red.png", "OEBPS/Images/red.png"},
        {"OEBPS/Images/f.svg", "../Art/red%20one.png#x", "OEBPS/Art/red one.png"},
        {"", "OEBPS/red.png", "OEBPS/red.png"},
        {"OEBPS/Images/f.svg", "../../../etc/passwd", std::nullopt},
        {"OEBPS/Images/f.svg", "/etc/passwd", std::nullopt},
        {"OEBPS/Images/f.svg", "file:///etc/passwd", std::nullopt},
        {"OEBPS/Images/f.svg", "http://example.com/a.png", std::nullopt},
        {"OEBPS/Images/f.svg", "", std::nullopt},
    };
    // Climbing above the root, absolute paths, URL schemes and an empty reference all give no
    // path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(BookPicturePath(c.base, c.reference), c.path);
    }
}

}  // namespace
}  // namespace quirelle::testing
