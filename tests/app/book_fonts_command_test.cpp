// A book that carries its own font, plain or scrambled, is laid out and exported with it: the
// layout dump names the font's own family for the words styled with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/font_obfuscation.hpp"
#include "support/book_fixture.hpp"
#include "support/json_reader.hpp"
#include "support/program_run.hpp"

namespace quirelle {
namespace {

using testing::JsonValue;
using testing::Quoted;

// The identifier found in PackageDocument's output. WriteFontBook swaps it for kIdentifier so that
// the book's identifier matches the one the tests scramble the font with.
constexpr std::string_view kFixtureIdentifier = "urn:uuid:00000000-0000-0000-0000-000000000002";
constexpr std::string_view kIdentifier = "urn:uuid:9f3c2a71-5e04-4b8d-a6c9-12ef34ab56cd";

// Builds META-INF/encryption.xml with a single entry declaring `algorithm` for
// OEBPS/Fonts/face.ttf, the path WriteFontBook writes the font member to.
std::string EncryptionXml(std::string_view algorithm) {
    return std::string(R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
            xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm=")") +
           std::string(algorithm) + R"("/>
    <enc:CipherData><enc:CipherReference URI="OEBPS/Fonts/face.ttf"/></enc:CipherData>
  </enc:EncryptedData>
</encryption>)";
}

// One chapter: a paragraph in the book's family (under a name no installed font has), and one
// in the reader's own. `font` is the member's bytes, `encryption` META-INF/encryption.xml.
std::filesystem::path WriteFontBook(const testing::TempDir& dir, const std::string& name,
                                    const std::string& font, const std::string& encryption) {
    // The package lists the chapter, the stylesheet and the font, but only the chapter is in the
    // spine.
    std::string package = testing::PackageDocument(
        R"(<item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="s" href="Styles/s.css" media-type="text/css"/>)"
        R"(<item id="f" href="Fonts/face.ttf" media-type="font/ttf"/>)",
        R"(<itemref idref="a"/>)");
    package.replace(package.find(kFixtureIdentifier), kFixtureIdentifier.size(), kIdentifier);
    std::vector<testing::Member> extra = {
        {"OEBPS/a.xhtml",
         testing::XhtmlPage("<p class=\"own\">Words in the book's face</p><p>Plain words</p>",
                            testing::SheetLink("Styles/s.css"))},
        {"OEBPS/Styles/s.css",
         "@font-face { font-family: 'Odd Book Face'; src: url(../Fonts/face.ttf) "
         "format('truetype') }\n"
         "p.own { font-family: 'Odd Book Face', serif }\n"},
        {"OEBPS/Fonts/face.ttf", font}};
    // An empty `encryption` leaves encryption.xml out, so nothing declares the font as scrambled.
    // The fallback test uses this for scrambled bytes that are not listed.
    if (!encryption.empty()) {
        extra.push_back({"META-INF/encryption.xml", encryption});
    }
    const auto book = dir / name;
    testing::WriteArchive(book, testing::BookMembers(package, extra));
    return book;
}

// Result of one run: the exit status (-1 until set), standard error for failure messages, and the
// layout dump, which is empty unless the run succeeded.
struct Laid {
    int status = -1;
    std::string err;
    std::string dump;
};

Laid LayOut(const testing::TempDir& dir, const std::filesystem::path& book) {
    // The dump and the picture are named after the book's stem, so several books laid out in the
    // same folder keep separate files.
    const auto dump = dir / (book.stem().string() + ".jsonl");
    const auto png = dir / (book.stem().string() + ".png");
    const auto run = testing::RunProgram(QUIRELLE_PROGRAM,
                                         "--render-png " + Quoted(png.string()) +
                                             " --width 500 --height 200 " + "--dump-layout " +
                                             Quoted(dump.string()) + " " + Quoted(book.string()),
                                         dir);
    // The dump is read only on a zero status.
    return {run.status, run.err, run.status == 0 ? testing::ReadFile(dump) : ""};
}

// Each word's text and family, in order.
std::vector<std::pair<std::string, std::string>> Families(const std::string& dump) {
    std::vector<std::pair<std::string, std::string>> words;
    const auto entries = testing::ParseJsonLines(dump);
    // An unparsable dump fails the test but still yields an empty list, so the callers' size
    // checks report it instead of indexing past the end.
    EXPECT_TRUE(entries.has_value()) << dump;
    for (const JsonValue& entry : entries.value_or(std::vector<JsonValue>())) {
        for (const JsonValue& word : entry["words"].array) {
            words.emplace_back(word["text"].string, word["family"].string);
        }
    }
    return words;
}

TEST(BookFontsCommandTest, WordsInTheBooksFamilyComeFromItsFontScrambledOrNot) {
    testing::TempDir dir;
    const std::string font = testing::ReadFile(FIXTURE_FONT);
    const Laid plain = LayOut(dir, WriteFontBook(dir, "plain.epub", font, ""));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto words = Families(plain.dump);
    // Seven words: the five of "Words in the book's face" in the styled paragraph, then "Plain
    // words". The first five must carry the family the font names itself, "Quirelle Fixture", not
    // the CSS name 'Odd Book Face'; the last two must not.
    ASSERT_EQ(words.size(), 7u) << plain.dump;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(words[i].second, "Quirelle Fixture") << words[i].first;
    }
    for (std::size_t i = 5; i < 7; ++i) {
        EXPECT_NE(words[i].second, "Quirelle Fixture") << words[i].first;
    }

    // Scrambled by either algorithm, the book is no protected book, and lays out the same.
    const struct {
        const char* name;
        FontObfuscation method;
        std::string_view algorithm;
    } scrambles[] = {
        {"idpf.epub", FontObfuscation::Idpf, "http://www.idpf.org/2008/embedding"},
        {"adobe.epub", FontObfuscation::Adobe, "http://ns.adobe.com/pdf/enc#RC"},
    };
    for (const auto& scramble : scrambles) {
        SCOPED_TRACE(scramble.name);
        std::string scrambled = font;
        // The undo is applied to the plain bytes to scramble them, with the key from kIdentifier;
        // the test relies on scrambling and unscrambling being the same step.
        ASSERT_TRUE(UndoFontObfuscation(scrambled, scramble.method, kIdentifier));
        const Laid laid = LayOut(
            dir, WriteFontBook(dir, scramble.name, scrambled, EncryptionXml(scramble.algorithm)));
        ASSERT_EQ(laid.status, 0) << laid.err;
        // The whole dump, word positions included, must equal the plain book's, so the unscrambled
        // font lays out exactly like the original.
        EXPECT_EQ(laid.dump, plain.dump);
    }
}

TEST(BookFontsCommandTest, AFontThatCannotBeReadFallsBackToTheReadersFont) {
    testing::TempDir dir;
    const std::string font = testing::ReadFile(FIXTURE_FONT);
    // Scrambled but not listed: the bytes FreeType sees are no font.
    std::string scrambled = font;
    ASSERT_TRUE(UndoFontObfuscation(scrambled, FontObfuscation::Idpf, kIdentifier));
    // The reference book has an empty font member, so its layout shows what the reader's own font
    // gives.
    const Laid reference = LayOut(dir, WriteFontBook(dir, "missing.epub", "", ""));
    ASSERT_EQ(reference.status, 0) << reference.err;
    // Three unreadable members: 3000 bytes of 0x7f, a scrambled font that encryption.xml does not
    // list, and the first 40 bytes of the real font. Each must lay out like the reference and give
    // no word the book's family.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"garbage.epub", std::string(3000, '\x7f')},
             {"unlisted.epub", scrambled},
             {"cut.epub", font.substr(0, 40)}}) {
        SCOPED_TRACE(name);
        const Laid laid = LayOut(dir, WriteFontBook(dir, name, bytes, ""));
        ASSERT_EQ(laid.status, 0) << laid.err;
        EXPECT_EQ(laid.dump, reference.dump);
        for (const auto& [text, family] : Families(laid.dump)) {
            EXPECT_NE(family, "Quirelle Fixture") << text;
        }
    }
}

TEST(BookFontsCommandTest, ThePdfEmbedsTheBooksFont) {
    testing::TempDir dir;
    std::string scrambled = testing::ReadFile(FIXTURE_FONT);
    ASSERT_TRUE(UndoFontObfuscation(scrambled, FontObfuscation::Idpf, kIdentifier));
    const auto book = WriteFontBook(dir, "idpf.epub", scrambled,
                                    EncryptionXml("http://www.idpf.org/2008/embedding"));
    const auto pdf = dir / "book.pdf";
    // The IDPF-scrambled book is exported. Finding the subset prefix before the font's PostScript
    // name shows that the unscrambled font was embedded.
    const auto run = testing::RunProgram(
        QUIRELLE_PROGRAM, "--export-pdf " + Quoted(pdf.string()) + " " + Quoted(book.string()),
        dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // cairo names an embedded subset "XXXXXX+" and the font's PostScript name.
    EXPECT_NE(testing::ReadFile(pdf).find("+QuirelleFixture"), std::string::npos);
}

}  // namespace
}  // namespace quirelle
