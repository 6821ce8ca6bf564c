// The book's own fonts: loaded from bytes in memory, chosen by weight and slant as CSS chooses,
// and refused without harm when the bytes are no font.
#include "layout/book_fonts.hpp"

#include <gtest/gtest.h>

#include <cairo-ft.h>

#include <map>
#include <string>

#include "support/epub_fixture.hpp"

namespace quirelle {
namespace {

std::string FixtureFont() {
    return testing::ReadFile(FIXTURE_FONT);
}

// Draws text with the face, as a page would, so that a face FreeType opened but cannot draw
// from shows here rather than on a reader's page.
void DrawWith(cairo_font_face_t* face) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40));
    CairoContext cr(cairo_create(surface.get()));
    cairo_set_font_face(cr.get(), face);
    cairo_set_font_size(cr.get(), 16);
    cairo_move_to(cr.get(), 2, 30);
    cairo_show_text(cr.get(), "Hello, glyphs! \xe0\xb8\x81");
    EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
}

std::string FamilyOf(cairo_font_face_t* face) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    cairo_set_font_face(cr.get(), face);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr.get());
    FT_Face ftFace = cairo_ft_scaled_font_lock_face(scaled);
    std::string family = ftFace != nullptr && ftFace->family_name ? ftFace->family_name : "";
    cairo_ft_scaled_font_unlock_face(scaled);
    return family;
}

TEST(BookFontsTest, AFontInMemoryDrawsAndOutlivesItsOwnerInCairo) {
    CairoFontFace face = FontFaceFromBytes(FixtureFont());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(FamilyOf(face.get()), "Quirelle Fixture");
    // A scaled font made from the face keeps it, and the bytes under it, after the face's
    // holder lets go.
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 40));
    CairoContext cr(cairo_create(surface.get()));
    cairo_set_font_face(cr.get(), face.get());
    face.reset();
    cairo_set_font_size(cr.get(), 20);
    cairo_move_to(cr.get(), 0, 30);
    cairo_show_text(cr.get(), "kept");
    EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
}

TEST(BookFontsTest, BytesThatAreNoFontAreRefusedOrDrawSafely) {
    const std::string font = FixtureFont();
    std::string scrambledTables = font;
    for (std::size_t i = 12; i < scrambledTables.size(); i += 7) {
        scrambledTables[i] = static_cast<char>(scrambledTables[i] ^ 0x5a);
    }
    std::string hugeTableCount = font.substr(0, 64);
    hugeTableCount[4] = '\xff';
    hugeTableCount[5] = '\xff';
    const struct {
        const char* name;
        std::string bytes;
        bool refused;  // false: FreeType may open it; drawing with it must still be safe
    } cases[] = {
        {"empty", "", true},
        {"text", "this is not a font at all, only words", true},
        {"zeros", std::string(4096, '\0'), true},
        {"header alone", font.substr(0, 12), true},
        {"table count past the end", hugeTableCount, true},
        {"cut in half", font.substr(0, font.size() / 2), false},
        {"tables scrambled", scrambledTables, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CairoFontFace face = FontFaceFromBytes(c.bytes);
        if (c.refused) {
            EXPECT_EQ(face, nullptr);
        } else if (face) {
            DrawWith(face.get());
        }
    }
}

// Three faces of one family, each its own member, and a face whose member is no font.
class FaceMatchingTest : public ::testing::Test {
  protected:
    FaceMatchingTest() {
        const std::string font = FixtureFont();
        members_ = {{"f/regular.ttf", font},
                    {"f/bold.ttf", font},
                    {"f/italic.ttf", font},
                    {"f/broken.ttf", "not a font"}};
        book_.OpenBook("urn:uuid:9f3c2a71-5e04-4b8d-a6c9-12ef34ab56cd");
    }

    // Reads the members, counting each read.
    MemberReader Reader() {
        return [this](std::string_view path) -> std::optional<std::string> {
            ++reads_[std::string(path)];
            const auto found = members_.find(std::string(path));
            if (found == members_.end()) {
                return std::nullopt;
            }
            return found->second;
        };
    }
    DocumentFonts Fonts(std::vector<FontFaceRule> rules) {
        return DocumentFonts(book_, std::move(rules), Reader());
    }
    cairo_font_face_t* Face(const std::string& path) { return book_.FaceAt(path, Reader()); }

    std::map<std::string, std::string> members_;
    std::map<std::string, int> reads_;
    BookFonts book_;
};

TEST_F(FaceMatchingTest, TheSlantDecidesFirstThenTheNearestWeightTheWayCssLooks) {
    DocumentFonts fonts = Fonts({{"Face", {"f/regular.ttf"}, 400, 400, false},
                                 {"Face", {"f/bold.ttf"}, 700, 700, false},
                                 {"Face", {"f/italic.ttf"}, 400, 400, true}});
    const struct {
        int weight;
        bool italic;
        std::string member;
    } cases[] = {
        {400, false, "f/regular.ttf"},
        {700, false, "f/bold.ttf"},
        // 500 looks up to 500, then down; 600 looks up first; 300 looks down, then up.
        {500, false, "f/regular.ttf"},
        {600, false, "f/bold.ttf"},
        {300, false, "f/regular.ttf"},
        {900, false, "f/bold.ttf"},
        {400, true, "f/italic.ttf"},
        {700, true, "f/italic.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.weight) + (c.italic ? " italic" : ""));
        EXPECT_EQ(fonts.Match("face", c.weight, c.italic), Face(c.member));
    }
    EXPECT_EQ(fonts.Match("Other", 400, false), nullptr);
    // Each member is read once, however many documents and styles ask for it.
    DocumentFonts again = Fonts({{"Face", {"f/regular.ttf"}, 400, 400, false}});
    EXPECT_NE(again.Match("Face", 400, false), nullptr);
    EXPECT_EQ(reads_["f/regular.ttf"], 1);
}

TEST_F(FaceMatchingTest, AFaceThatDoesNotLoadGivesWayToTheNextSourceRuleOrFamily) {
    DocumentFonts fonts = Fonts({{"Face", {"f/missing.ttf", "f/broken.ttf"}, 700, 700, false},
                                 {"Face", {"f/missing.ttf", "f/regular.ttf"}, 400, 400, false},
                                 {"Broken", {"f/broken.ttf"}, 400, 400, false}});
    EXPECT_EQ(fonts.Match("Face", 700, false), Face("f/regular.ttf"));
    EXPECT_EQ(fonts.Match("Broken", 400, false), nullptr);
    const auto installed = [](const std::string& family) { return family == "serif"; };
    const auto chosen = BookFontFace(fonts, {"Broken", "Face", "serif"}, 400, false, installed);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->first, "Face");
    // An installed family before the book's keeps its place in the list.
    EXPECT_FALSE(BookFontFace(fonts, {"serif", "Face"}, 400, false, installed).has_value());
    EXPECT_FALSE(BookFontFace(fonts, {"Broken"}, 400, false, installed).has_value());
}

}  // namespace
}  // namespace quirelle
