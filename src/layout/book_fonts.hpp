#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "package/font_obfuscation.hpp"
#include "platform/cairo_handles.hpp"
#include "style/font_face_rule.hpp"
#include "style/style_resolver.hpp"

namespace quirelle {

// A face cairo draws with from font bytes held in memory (TrueType, OpenType, or WOFF as far as
// FreeType reads them). The bytes and the FreeType face live as long as the cairo face does,
// however long cairo's own caches keep it. Null when FreeType cannot read the bytes.
CairoFontFace FontFaceFromBytes(std::string bytes);

// The fonts a book carries, each read from the archive once for all the book's documents, in
// the view and in the export alike; none is written to disk. Scrambled fonts (listed in
// META-INF/encryption.xml) are unscrambled with the book's unique identifier.
class BookFonts {
  public:
    // Forgets the faces of the book before.
    void OpenBook(std::string uniqueIdentifier);

    // The face of the member at `path`; null when it cannot be read or holds no font.
    cairo_font_face_t* FaceAt(const std::string& path, const MemberReader& read);

  private:
    std::string identifier_;
    std::optional<std::map<std::string, FontObfuscation>> obfuscations_;
    std::map<std::string, CairoFontFace> faces_;  // null for members that are no font
};

// The @font-face rules of one document, over the faces of its book.
class DocumentFonts {
  public:
    DocumentFonts(BookFonts& book, std::vector<FontFaceRule> rules, MemberReader read)
        : book_(&book), rules_(std::move(rules)), read_(std::move(read)) {}

    // Whether a rule names `family` (letter case aside, as font families are matched).
    bool Declares(std::string_view family) const;

    // The face of `family` nearest `weight` and the slant, chosen among the family's rules as
    // CSS font matching chooses (the slant first, then the nearest weight in the direction CSS
    // prefers), trying each rule's sources in order. Null when no rule of the family loads.
    cairo_font_face_t* Match(std::string_view family, int weight, bool italic);

    bool empty() const { return rules_.empty(); }

  private:
    friend std::optional<std::pair<std::string, cairo_font_face_t*>> BookFontFace(
        DocumentFonts&, const std::vector<std::string>&, int, bool,
        const std::function<bool(const std::string&)>&);

    BookFonts* book_;
    std::vector<FontFaceRule> rules_;
    MemberReader read_;
    std::vector<bool> failed_;  // per rule: none of its sources loaded
    // What BookFontFace answered, by family list, weight and slant: a style asks once per run.
    std::map<std::tuple<std::vector<std::string>, int, bool>,
             std::optional<std::pair<std::string, cairo_font_face_t*>>>
        chosen_;
};

// The book's face for a style's family list, with the family name it was declared under: the
// first family the book declares and whose font loads, unless a family `installed` knows comes
// before it. Nothing when the settings' fonts are to be used.
std::optional<std::pair<std::string, cairo_font_face_t*>> BookFontFace(
    DocumentFonts& fonts, const std::vector<std::string>& families, int weight, bool italic,
    const std::function<bool(const std::string&)>& installed);

}  // namespace quirelle
