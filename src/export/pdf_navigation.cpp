/*
 * Gives each place in the exported range that a link or the contents can point to a PDF
 * destination name, and keeps the page and position where it ends up. The constructor wants each
 * document's start and every contents entry's place, NoteLinkTarget wants link targets, and all
 * are keyed by member path and fragment. The export records each place with SetPlace while it
 * makes pages, and reads it back with PlaceOf. LinkTo turns an href into cairo link attributes,
 * and AddOutline, called last, builds the bookmarks from the recorded places.
 */
#include "export/pdf_navigation.hpp"

#include <cairo-pdf.h>

#include <cstdio>

#include "view/link_schemes.hpp"

namespace quirelle {

namespace {

// Splits at the first '#': "text/ch1.xhtml#s2" gives {"text/ch1.xhtml", "s2"}. Without one, the
// fragment is empty, which stands for the document's start.
std::pair<std::string, std::string> Split(const std::string& href) {
    const auto hash = href.find('#');
    if (hash == std::string::npos) {
        return {href, {}};
    }
    return {href.substr(0, hash), href.substr(hash + 1)};
}

// Attributes of an outline entry: the 1-based page number and the position on it in points.
std::string PlaceAttributes(const PdfNavigation::Place& place) {
    char text[96];
    std::snprintf(text, sizeof text, "page=%d pos=[%.2f %.2f]", place.page, place.x, place.y);
    return text;
}

}  // namespace

// Wraps text in single quotes for cairo's tag attributes, with a backslash before each quote or
// backslash, so it's becomes 'it\'s'.
std::string TagString(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

PdfNavigation::PdfNavigation(const Book& book, int from, int to,
                             std::vector<ContentsEntry> contents)
    : book_(book), from_(from), to_(to), contents_(std::move(contents)) {
    for (int index = from; index <= to; ++index) {
        const std::string member =
            PackageMemberPath(book, book.documents[static_cast<std::size_t>(index)].href);
        members_.push_back(member);
        // emplace keeps an existing key, so a member found at two indices maps to the first.
        documentOf_.emplace(member, index);  // the first of a member read twice
    }
    wanted_.resize(members_.size());
    for (int index = from; index <= to; ++index) {
        // Each document's start is wanted, so links to a whole document and the fallback outline
        // have a place.
        Want(MemberOf(index), {});
    }
    // The contents' places, depth first; a tree is bounded in size by the reader.
    std::vector<const std::vector<ContentsEntry>*> pending{&contents_};
    // Walks the tree with an explicit stack; children are pushed after their parent is wanted, so
    // parents get their names first.
    while (!pending.empty()) {
        const std::vector<ContentsEntry>* entries = pending.back();
        pending.pop_back();
        for (const ContentsEntry& entry : *entries) {
            const auto [member, fragment] = Split(entry.href);
            Want(member, fragment);
            pending.push_back(&entry.children);
        }
    }
}

const std::string& PdfNavigation::MemberOf(int index) const {
    return members_[static_cast<std::size_t>(index - from_)];
}

const std::vector<PdfNavigation::Wanted>& PdfNavigation::WantedIn(int index) const {
    return wanted_[static_cast<std::size_t>(index - from_)];
}

// Only members inside the range get a name; anything else yields null. Names count up ("q0", "q1",
// ...), and a key wanted again keeps its first name and is listed in wanted_ once.
const std::string* PdfNavigation::Want(const std::string& member, const std::string& fragment) {
    const auto document = documentOf_.find(member);
    if (document == documentOf_.end()) {
        return nullptr;
    }
    const auto key = std::make_pair(member, fragment);
    auto named = names_.find(key);
    if (named == names_.end()) {
        const std::string name = "q" + std::to_string(names_.size());
        named = names_.emplace(key, name).first;
        wanted_[static_cast<std::size_t>(document->second - from_)].push_back({name, fragment});
    }
    return &named->second;
}

void PdfNavigation::NoteLinkTarget(int index, std::string_view target) {
    // A target with a scheme leads outside the book and needs no destination.
    if (!SchemeOf(target).empty()) {
        return;
    }
    const auto [member, fragment] = Split(ResolveContentsHref(MemberOf(index), target));
    Want(member, fragment);
}

void PdfNavigation::SetPlace(int index, const std::string& fragment, const Place& place) {
    places_[{MemberOf(index), fragment}] = place;
}

std::optional<std::string> PdfNavigation::LinkTo(int index, std::string_view target) const {
    const std::string_view scheme = SchemeOf(target);
    if (!scheme.empty()) {
        // Schemes the desktop does not open get no link at all.
        if (!OpensOnTheDesktop(scheme)) {
            return std::nullopt;
        }
        return "uri=" + TagString(target);
    }
    // Resolved against the linking document; a target that was never wanted has no name, so no
    // link annotation is made.
    const auto named = names_.find(Split(ResolveContentsHref(MemberOf(index), target)));
    if (named == names_.end()) {
        return std::nullopt;
    }
    return "dest=" + TagString(named->second);
}

std::optional<PdfNavigation::Place> PdfNavigation::PlaceOf(int index,
                                                           const std::string& fragment) const {
    const auto place = places_.find({MemberOf(index), fragment});
    if (place == places_.end()) {
        return std::nullopt;
    }
    return place->second;
}

std::optional<PdfNavigation::Place> PdfNavigation::PlaceOf(const std::string& href) const {
    const auto place = places_.find(Split(href));
    if (place == places_.end()) {
        return std::nullopt;
    }
    return place->second;
}

int PdfNavigation::AddEntries(cairo_surface_t* pdf, int parent,
                              const std::vector<ContentsEntry>& entries, int depth) const {
    int added = 0;
    for (const ContentsEntry& entry : entries) {
        // An entry without a place of its own takes that of its first child, then that child's
        // first child, and so on down.
        std::optional<Place> place = PlaceOf(entry.href);
        if (!place) {
            // An entry outside the range still heads those of its children inside it.
            const ContentsEntry* child = &entry;
            while (!place && !child->children.empty()) {
                child = &child->children.front();
                place = PlaceOf(child->href);
            }
        }
        if (!place) {
            continue;
        }
        const std::string label = entry.label.empty() ? "-" : entry.label;
        const int id = cairo_pdf_surface_add_outline(pdf, parent, label.c_str(),
                                                     PlaceAttributes(*place).c_str(),
                                                     static_cast<cairo_pdf_outline_flags_t>(0));
        ++added;
        // Children beyond kMaxContentsDepth are left out of the outline.
        if (depth + 1 < kMaxContentsDepth) {
            AddEntries(pdf, id, entry.children, depth + 1);
        }
    }
    return added;
}

void PdfNavigation::AddOutline(cairo_surface_t* pdf) const {
    // The contents give the outline when at least one of their top entries was placed; otherwise
    // each placed document start gets an entry of its own.
    if (AddEntries(pdf, CAIRO_PDF_OUTLINE_ROOT, contents_, 0) > 0) {
        return;
    }
    for (int index = from_; index <= to_; ++index) {
        const auto place = PlaceOf(MemberOf(index));
        if (!place) {
            continue;
        }
        const DocumentEntry& document = book_.documents[static_cast<std::size_t>(index)];
        std::string label = document.label;
        if (label.empty()) {
            // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole member
            // path becomes the label.
            label = MemberOf(index).substr(MemberOf(index).rfind('/') + 1);
        }
        cairo_pdf_surface_add_outline(pdf, CAIRO_PDF_OUTLINE_ROOT, label.c_str(),
                                      PlaceAttributes(*place).c_str(),
                                      static_cast<cairo_pdf_outline_flags_t>(0));
    }
}

}  // namespace quirelle
