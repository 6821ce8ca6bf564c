/*
 * Reads the book's package document and fills a BookMetadata with its Dublin Core title, creators,
 * description and language, each stripped of markup by PlainText. MetadataParse is an XmlParser
 * whose callbacks keep the namespace scope, a flag for being inside the metadata element, and a
 * text buffer capped at kMaxField. Each end tag inside metadata passes the buffered text through
 * PlainText and stores it. The buffer is cleared at every start and end tag, so an element's value
 * is only the text after its last tag.
 */
#include "package/book_metadata.hpp"

#include "package/archive_reader.hpp"
#include "package/book.hpp"
#include "package/package_names.hpp"
#include "platform/xml_namespaces.hpp"
#include "platform/xml_parser.hpp"

namespace quirelle {

namespace {

// Far above any real title or description; a hostile package must not fill memory.
constexpr std::size_t kMaxField = 64 * 1024;

class MetadataParse : public XmlParser {
  public:
    explicit MetadataParse(BookMetadata& metadata) : metadata_(metadata) {}

  protected:
    // The scope is entered before the name is resolved, so prefixes declared on this very element
    // already apply to it.
    void StartElement(std::string_view writtenName, const Attributes& attributes) override {
        namespaces_.Enter(attributes);
        const std::string name = PackageElementName(namespaces_, writtenName);
        if (name == "metadata") {
            inMetadata_ = true;
        }
        // Because of this clearing, `<dc:title>A<x/>B</dc:title>` yields "B": the child's start
        // and end tags each empty the buffer.
        text_.clear();
    }

    void EndElement(std::string_view writtenName) override {
        // The name is resolved before Leave, while this element's own declarations are still in
        // scope.
        const std::string name = PackageElementName(namespaces_, writtenName);
        namespaces_.Leave();
        if (name == "metadata") {
            inMetadata_ = false;
        } else if (inMetadata_) {
            const std::string text = PlainText(text_);
            // The first title is kept; a later one replaces it only if the first came out empty.
            if (name == "dc:title" && metadata_.title.empty()) {
                metadata_.title = text;
            } else if (name == "dc:creator" && !text.empty() &&
                       metadata_.creator.size() < kMaxField) {
                metadata_.creator += (metadata_.creator.empty() ? "" : ", ") + text;
            } else if (name == "dc:description" && metadata_.description.empty()) {
                metadata_.description = text;
            } else if (name == "dc:language" && metadata_.language.empty()) {
                metadata_.language = text;
            }
        }
        text_.clear();
    }

    void CharacterData(std::string_view text) override {
        // Only the part that fits is appended: with 65,530 bytes held and 100 arriving, 6 are
        // kept.
        if (inMetadata_ && text_.size() < kMaxField) {
            text_.append(text.substr(0, kMaxField - text_.size()));
        }
    }

  private:
    BookMetadata& metadata_;
    XmlNamespaceScope namespaces_;
    bool inMetadata_ = false;
    std::string text_;
};

}  // namespace

// A single pass, with `blank` marking a pending space that is written only before the next visible
// character. For example, "<p>One</p><p>Two &amp; more</p>" becomes "One Two & more": the first
// <p> adds nothing because out is empty, </p> sets blank, and the entity becomes "&".
std::string PlainText(std::string_view markup) {
    static const std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&amp;", "&"},   {"&lt;", "<"},   {"&gt;", ">"},
        {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        if (c == '<') {
            const auto close = markup.find('>', i);
            // A '<' with no closing '>' drops everything after it.
            if (close == std::string_view::npos) {
                break;
            }
            // A block's tag parts words ("</p><p>"); an inline one ("<i>") does not.
            std::string_view tag = markup.substr(i + 1, close - i - 1);
            if (tag.starts_with('/')) {
                tag.remove_prefix(1);
            }
            // The tag name ends at the first space, tab, newline or slash, so "br/" and "p
            // class=x" match "br" and "p".
            tag = tag.substr(0, tag.find_first_of(" \t\n/"));
            for (const std::string_view block : {"p", "br", "div", "li", "h1", "h2", "h3", "tr"}) {
                blank = blank || (tag == block && !out.empty());
            }
            i = close;
            continue;
        }
        // An '&' that starts none of the listed entities is copied as it stands.
        std::string_view piece(&markup[i], 1);
        if (c == '&') {
            for (const auto& [entity, replacement] : kEntities) {
                if (markup.substr(i, entity.size()) == entity) {
                    piece = replacement;
                    // This skips the rest of the entity; the loop's own increment steps past its
                    // last character.
                    i += entity.size() - 1;
                    break;
                }
            }
        }
        // A decoded "&nbsp;" gives " " and is collapsed like any other blank.
        if (piece == " " || piece == "\t" || piece == "\n" || piece == "\r") {
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += piece;
    }
    return out;
}

BookMetadata ReadBookMetadata(Book& book) {
    BookMetadata metadata;
    // Without an archive or a package path, every field stays empty.
    if (book.archivePath.empty() || book.rootfilePath.empty()) {
        return metadata;
    }
    ArchiveBuffer package;
    if (ArchiveOf(book).Extract(book.rootfilePath, package)) {
        MetadataParse parse(metadata);
        parse.Parse(package.Text());
    }
    return metadata;
}

}  // namespace quirelle
