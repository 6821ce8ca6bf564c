/*
 * Rewrites an SVG drawing so that the image references it can place in the text are carried inline
 * as base64 data: addresses, with every other byte left as written. EmbedSvgPictures runs expat
 * once over the whole text, with Embedding as the start-tag handler. For each image tag, Embedding
 * finds the raw tag through expat's byte index, locates each href value's written span with
 * AttributeValueSpan, asks the caller's reader for the bytes and records a Replacement. Only after
 * a complete, successful parse are the replacements spliced into a copy. PictureMediaType labels
 * the embedded bytes.
 */
#include "media/svg_embedding.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "package/package_names.hpp"
#include "platform/xml_parser.hpp"
#include "style/style_resolver.hpp"

namespace quirelle {

namespace {

// Cuts at the last colon, so "xlink:href" gives "href" and "svg:image" gives "image"; a name
// without a colon comes back whole.
std::string_view LocalPart(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where, within the text of a start tag, the value of attribute `wanted` lies (between its
// quotes); nothing when the tag does not hold it as written.
struct Span {
    // Offset from the tag's own '<', not from the whole drawing; Start adds the tag's byte index.
    std::size_t at = 0;
    std::size_t length = 0;
};

// Skips the element name, then reads one name="value" pair at a time, jumping past each closing
// quote so that a '>' or '=' inside a value is never taken for syntax. For <image
// xlink:href="a.png"/> and "xlink:href", the result is offset 19 and length 5.
std::optional<Span> AttributeValueSpan(std::string_view tag, std::string_view wanted) {
    std::size_t at = 1;  // past '<'
    while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '>' && tag[at] != '/') {
        ++at;
    }
    while (at < tag.size()) {
        while (at < tag.size() && IsBlank(tag[at])) {
            ++at;
        }
        const std::size_t nameStart = at;
        while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '=' && tag[at] != '>' &&
               tag[at] != '/') {
            ++at;
        }
        // An empty name means the walk stands on '>', '/' or a stray '=', so no further attribute
        // can be read.
        if (at == nameStart) {
            return std::nullopt;
        }
        const std::string_view name = tag.substr(nameStart, at - nameStart);
        while (at < tag.size() && IsBlank(tag[at])) {
            ++at;
        }
        if (at >= tag.size() || tag[at] != '=') {
            return std::nullopt;
        }
        ++at;
        while (at < tag.size() && IsBlank(tag[at])) {
            ++at;
        }
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) {
            return std::nullopt;
        }
        const char quote = tag[at++];
        const std::size_t close = tag.find(quote, at);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // The names are compared exactly, prefix included, because `wanted` is the name expat
        // reported for this same tag.
        if (name == wanted) {
            return Span{at, close - at};
        }
        at = close + 1;
    }
    return std::nullopt;
}

// Turns each three bytes into four six-bit digits. A leftover single byte gives two digits and
// "==", and two leftover bytes give three digits and "=". For the bytes 0x4D 0x61, v is 0x4D6100
// and the output is "TWE=".
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // (n + 2) / 3 * 4 is the exact output length with padding: 5 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A stretch of the original drawing, by absolute offset and length, to be swapped for `text`; an
// empty text blanks the value but keeps its quotes.
struct Replacement {
    std::size_t at;
    std::size_t length;
    std::string text;
};

// The state the start handler needs during one parse: the parser to ask for positions, the parsed
// text to check them against, the caller's reader, and the replacements in the order they are
// found.
struct Embedding {
    XML_Parser parser = nullptr;
    std::string_view svg;
    const SvgPictureReader* read = nullptr;
    std::vector<Replacement> replacements;

    // Expat calls a plain function with the user data that EmbedSvgPictures sets to this object.
    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Embedding*>(self)->Start(name, attributes);
    }

    void Start(std::string_view name, const XML_Char** attributes) {
        if (LocalPart(name) != "image") {  // the test of IsSvgPictureReference, once a tag
            return;
        }
        const XML_Index index = XML_GetCurrentByteIndex(parser);
        const int count = XML_GetCurrentByteCount(parser);
        // A tag that comes out of an entity has no place of its own in the text: its
        // references stay, and librsvg, with no base location, reads nothing for them.
        if (index < 0 || count <= 0 || static_cast<std::size_t>(index) + count > svg.size() ||
            svg[static_cast<std::size_t>(index)] != '<') {
            return;
        }
        const std::string_view tag = svg.substr(static_cast<std::size_t>(index), count);
        // Expat passes a null-terminated array of name/value pairs, with the values already
        // unescaped; the span is still taken from the raw tag so that exactly the written
        // characters are overwritten.
        for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
            const std::string_view attribute = pair[0];
            const std::string_view value = pair[1];
            if (!IsSvgPictureReference(name, attribute) || value.starts_with("data:")) {
                continue;
            }
            // An attribute that is not written in the tag text has no span, and it is left alone.
            const std::optional<Span> span = AttributeValueSpan(tag, attribute);
            if (!span) {
                continue;
            }
            std::string text;
            if (const std::optional<std::string> bytes = (*read)(value)) {
                text =
                    "data:" + std::string(PictureMediaType(*bytes)) + ";base64," + Base64(*bytes);
            }
            // A tag at byte 120 whose value sits at offset 19 gives a replacement at 139.
            replacements.push_back(
                {static_cast<std::size_t>(index) + span->at, span->length, std::move(text)});
        }
    }
};

}  // namespace

std::optional<std::string> BookPicturePath(std::string_view base, std::string_view reference) {
    const std::string decoded = PercentDecoded(reference);
    // ResolveMemberPath reads a leading '/' as the archive's root; in a drawing it is the
    // reader's disk, which a book never names.
    if (decoded.empty() || decoded.starts_with('/') || decoded.starts_with('\\')) {
        return std::nullopt;
    }
    return ResolveMemberPath(base, decoded);
}

bool IsSvgPictureReference(std::string_view elementName, std::string_view attributeName) {
    return LocalPart(elementName) == "image" && LocalPart(attributeName) == "href";
}

std::string DetachedSvgReference(std::string_view documentPath, std::string_view reference) {
    if (reference.starts_with("data:")) {
        return std::string(reference);
    }
    return BookPicturePath(documentPath, reference).value_or(std::string());
}

// The signatures are tried in a fixed order and the first match wins. The SVG test only looks for
// "<svg" within the first 400 bytes.
std::string_view PictureMediaType(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG")) {
        return "image/png";
    }
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (bytes.starts_with("GIF8")) {
        return "image/gif";
    }
    if (bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    if (bytes.substr(0, 400).find("<svg") != std::string_view::npos) {
        return "image/svg+xml";
    }
    return "application/octet-stream";
}

std::string EmbedSvgPictures(std::string_view svg, const SvgPictureReader& read) {
    // A drawing without an image element is the usual case: it is passed on as it is.
    if (svg.find("image") == std::string_view::npos) {
        return std::string(svg);
    }
    const ExpatParser parser(XML_ParserCreate(nullptr));
    if (!parser) {
        return std::string(svg);
    }
    Embedding embedding;
    embedding.parser = parser.get();
    embedding.svg = svg;
    embedding.read = &read;
    XML_SetUserData(parser.get(), &embedding);
    XML_SetStartElementHandler(parser.get(), &Embedding::OnStart);
    // XML_Parse takes an int length, so a longer text is returned unchanged rather than cut.
    // XML_TRUE makes this the final piece, so an unfinished document is an error and every
    // replacement gathered so far is discarded.
    if (svg.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        XML_Parse(parser.get(), svg.data(), static_cast<int>(svg.size()), XML_TRUE) !=
            XML_STATUS_OK) {
        return std::string(svg);
    }
    // Copies the text between replacements, then each replacement's text, and skips each replaced
    // span; this needs the replacements in ascending, non-overlapping order of `at`.
    std::string out;
    std::size_t from = 0;
    for (const Replacement& replacement : embedding.replacements) {
        out.append(svg.substr(from, replacement.at - from));
        out += replacement.text;
        from = replacement.at + replacement.length;
    }
    out.append(svg.substr(from));
    return out;
}

}  // namespace quirelle
