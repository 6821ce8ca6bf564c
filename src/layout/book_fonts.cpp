#include "layout/book_fonts.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <limits>
#include <tuple>

#include "style/css_tokenizer.hpp"

namespace quirelle {

namespace {

// Against hostile books: so many fonts are not read (each may take megabytes).
constexpr std::size_t kMaxBookFonts = 256;

// FreeType's library is not shared between threads; each face keeps its own alive, since cairo
// may let the face go on any later draw.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
        }
    }
    ~FreeTypeLibrary() {
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// What a memory face needs for as long as it lives: FreeType reads the bytes on every glyph.
struct MemoryFace {
    std::shared_ptr<FreeTypeLibrary> library;
    std::string bytes;
    FT_Face face = nullptr;
    ~MemoryFace() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
};

const cairo_user_data_key_t kMemoryFaceKey{};

void ReleaseMemoryFace(void* data) {
    delete static_cast<MemoryFace*>(data);
}

std::shared_ptr<FreeTypeLibrary> ThreadLibrary() {
    thread_local std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
    return library;
}

// How near a rule's weights are to the weight asked for, smaller nearer, in the order CSS
// prefers: 400 looks up to 500 first, then down, then beyond 500; lighter weights look down
// first, bolder ones up.
std::pair<int, int> WeightDistance(const FontFaceRule& rule, int weight) {
    if (weight >= rule.weightMin && weight <= rule.weightMax) {
        return {0, 0};
    }
    const bool above = rule.weightMin > weight;
    const int distance = above ? rule.weightMin - weight : weight - rule.weightMax;
    if (weight >= 400 && weight <= 500) {
        if (above && rule.weightMin <= 500) {
            return {1, distance};
        }
        return above ? std::pair{3, distance} : std::pair{2, distance};
    }
    if (weight < 400) {
        return above ? std::pair{2, distance} : std::pair{1, distance};
    }
    return above ? std::pair{1, distance} : std::pair{2, distance};
}

// How the member at `path` is scrambled. The book's paths are relative to its package, found
// in the archive as the member whose name ends with them; encryption.xml names members from the
// archive's root.
std::optional<FontObfuscation> ObfuscationOf(const std::map<std::string, FontObfuscation>& listed,
                                             std::string_view path) {
    for (const auto& [member, method] : listed) {
        if (member == path || (member.size() > path.size() && member.ends_with(path) &&
                               member[member.size() - path.size() - 1] == '/')) {
            return method;
        }
    }
    return std::nullopt;
}

}  // namespace

CairoFontFace FontFaceFromBytes(std::string bytes) {
    auto holder = std::make_unique<MemoryFace>();
    holder->library = ThreadLibrary();
    holder->bytes = std::move(bytes);
    if (holder->library->library == nullptr || holder->bytes.empty() ||
        FT_New_Memory_Face(holder->library->library,
                           reinterpret_cast<const FT_Byte*>(holder->bytes.data()),
                           static_cast<FT_Long>(holder->bytes.size()), 0, &holder->face) != 0) {
        holder->face = nullptr;
        return nullptr;
    }
    // Bitmap-only or glyphless faces draw nothing worth the settings' font.
    if ((holder->face->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || holder->face->num_glyphs < 2) {
        return nullptr;
    }
    CairoFontFace face(cairo_ft_font_face_create_for_ft_face(holder->face, 0));
    if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // The cairo face owns the holder from here: it is released when cairo lets the face go.
    if (cairo_font_face_set_user_data(face.get(), &kMemoryFaceKey, holder.get(),
                                      &ReleaseMemoryFace) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    holder.release();
    return face;
}

void BookFonts::OpenBook(std::string uniqueIdentifier) {
    identifier_ = std::move(uniqueIdentifier);
    obfuscations_.reset();
    faces_.clear();
}

cairo_font_face_t* BookFonts::FaceAt(const std::string& path, const MemberReader& read) {
    if (const auto known = faces_.find(path); known != faces_.end()) {
        return known->second.get();
    }
    if (faces_.size() >= kMaxBookFonts || !read) {
        return nullptr;
    }
    if (!obfuscations_) {
        const std::optional<std::string> encryption = read("META-INF/encryption.xml");
        obfuscations_ = encryption ? ReadFontObfuscations(*encryption)
                                   : std::map<std::string, FontObfuscation>();
    }
    CairoFontFace face;
    if (std::optional<std::string> bytes = read(path)) {
        const auto scrambled = ObfuscationOf(*obfuscations_, path);
        const bool readable = !scrambled || UndoFontObfuscation(*bytes, *scrambled, identifier_);
        if (readable) {
            face = FontFaceFromBytes(std::move(*bytes));
        }
    }
    return faces_.emplace(path, std::move(face)).first->second.get();
}

bool DocumentFonts::Declares(std::string_view family) const {
    for (const FontFaceRule& rule : rules_) {
        if (CssEqualsIgnoringAsciiCase(rule.family, family)) {
            return true;
        }
    }
    return false;
}

cairo_font_face_t* DocumentFonts::Match(std::string_view family, int weight, bool italic) {
    failed_.resize(rules_.size(), false);
    for (;;) {
        // The slant decides first: a face of the other slant is taken only when the family
        // has none of the slant asked for.
        std::size_t best = rules_.size();
        std::tuple<bool, int, int> bestKey{true, std::numeric_limits<int>::max(), 0};
        for (std::size_t i = 0; i < rules_.size(); ++i) {
            const FontFaceRule& rule = rules_[i];
            if (failed_[i] || !CssEqualsIgnoringAsciiCase(rule.family, family)) {
                continue;
            }
            const auto [tier, distance] = WeightDistance(rule, weight);
            const std::tuple<bool, int, int> key{rule.italic != italic, tier, distance};
            // Of rules that match alike, the later one stands, as a later rule does in CSS.
            if (key <= bestKey) {
                bestKey = key;
                best = i;
            }
        }
        if (best == rules_.size()) {
            return nullptr;
        }
        for (const std::string& source : rules_[best].sources) {
            if (cairo_font_face_t* face = book_->FaceAt(source, read_)) {
                return face;
            }
        }
        failed_[best] = true;
    }
}

std::optional<std::pair<std::string, cairo_font_face_t*>> BookFontFace(
    DocumentFonts& fonts, const std::vector<std::string>& families, int weight, bool italic,
    const std::function<bool(const std::string&)>& installed) {
    if (fonts.empty()) {
        return std::nullopt;
    }
    auto key = std::make_tuple(families, weight, italic);
    if (const auto known = fonts.chosen_.find(key); known != fonts.chosen_.end()) {
        return known->second;
    }
    std::optional<std::pair<std::string, cairo_font_face_t*>> chosen;
    for (const std::string& family : families) {
        // A family the book declares stands before an installed font of the same name.
        if (fonts.Declares(family)) {
            if (cairo_font_face_t* face = fonts.Match(family, weight, italic)) {
                chosen.emplace(family, face);
                break;
            }
            continue;  // no font of it loads: the next family is tried, as a browser does
        }
        if (installed(family)) {
            break;
        }
    }
    fonts.chosen_.emplace(std::move(key), chosen);
    return chosen;
}

}  // namespace quirelle
