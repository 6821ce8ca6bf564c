/*
 * Sorts a book's contents entries into the documents of its reading order, then says which entry
 * heads a hit at a given text offset. The constructor walks the contents tree through AddEntries
 * and keeps, per document, each entry's label and fragment in contents order. Anchors lists the
 * fragments to look for. Place turns the offsets found for them, given in that same order, into
 * places and re-sorts by them. LabelOf then binary-searches those places, so Place must run for a
 * document before LabelOf is asked about it.
 */
#include "search/contents_sections.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quirelle {

namespace {

// Visits each entry before its children, so within one document the entries keep the contents'
// order. An href such as "ch1.xhtml#s2" splits into the path "ch1.xhtml", looked up among the
// members, and the fragment "s2". Without '#', find gives npos, substr takes the whole href and
// the fragment is empty. An entry whose path is no member is skipped, but its children are still
// visited.
void AddEntries(const std::vector<ContentsEntry>& entries,
                const std::unordered_map<std::string_view, int>& documents,
                std::vector<std::vector<std::string>>& labels,
                std::vector<std::vector<std::string>>& fragments) {
    for (const ContentsEntry& entry : entries) {
        const std::size_t hash = entry.href.find('#');
        const auto found = documents.find(std::string_view(entry.href).substr(0, hash));
        if (found != documents.end()) {
            labels[found->second].push_back(entry.label);
            fragments[found->second].push_back(
                hash == std::string::npos ? std::string() : entry.href.substr(hash + 1));
        }
        AddEntries(entry.children, documents, labels, fragments);
    }
}

}  // namespace

ContentsSections::ContentsSections(const std::vector<ContentsEntry>& contents,
                                   const std::vector<std::string>& members,
                                   std::vector<std::string> names)
    : sections_(members.size()), names_(std::move(names)) {
    // Names are padded or cut to one per member, which keeps the fallback index in LabelOf within
    // range.
    names_.resize(members.size());
    std::unordered_map<std::string_view, int> documents;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A member listed twice in the reading order is entered at the first.
        documents.emplace(members[i], static_cast<int>(i));
    }
    // Built in parallel by document index, entry k of one matching entry k of the other, then
    // moved into Sections below.
    std::vector<std::vector<std::string>> labels(members.size());
    std::vector<std::vector<std::string>> fragments(members.size());
    AddEntries(contents, documents, labels, fragments);
    for (std::size_t i = 0; i < members.size(); ++i) {
        for (std::size_t k = 0; k < labels[i].size(); ++k) {
            sections_[i].push_back(Section{std::move(labels[i][k]), std::move(fragments[i][k])});
        }
    }
}

std::vector<std::vector<std::string>> ContentsSections::Anchors() const {
    std::vector<std::vector<std::string>> anchors(sections_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        for (const Section& section : sections_[i]) {
            if (!section.fragment.empty()) {
                anchors[i].push_back(section.fragment);
            }
        }
    }
    return anchors;
}

void ContentsSections::Place(int document, const std::vector<TextOffset>& anchorOffsets) {
    if (document < 0 || static_cast<std::size_t>(document) >= sections_.size()) {
        return;
    }
    std::vector<Section>& sections = sections_[static_cast<std::size_t>(document)];
    std::size_t anchor = 0;
    for (Section& section : sections) {
        if (!section.fragment.empty()) {
            // Only entries with a fragment take an offset, the nth of them the nth offset, as
            // Anchors lists them. Entries without one stay at 0, the document's top, as does any
            // fragment past the offsets given.
            section.offset = anchor < anchorOffsets.size() ? anchorOffsets[anchor] : 0;
            ++anchor;
        }
    }
    // Of entries at one place (a part and its first chapter), the later, deeper one heads.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.offset < b.offset; });
}

const std::string& ContentsSections::LabelOf(int document, TextOffset offset) const {
    // Static, so the reference returned for an out-of-range document outlives the call.
    static const std::string kNone;
    if (document < 0 || static_cast<std::size_t>(document) >= sections_.size()) {
        return kNone;
    }
    const std::vector<Section>& own = sections_[static_cast<std::size_t>(document)];
    // upper_bound needs the sections sorted by offset, which Place does. With sections at 0, 120
    // and 400, a hit at 120 finds the one at 400 first after it, so the one at 120 heads the hit.
    const auto after =
        std::upper_bound(own.begin(), own.end(), offset,
                         [](TextOffset at, const Section& section) { return at < section.offset; });
    if (after != own.begin()) {
        return std::prev(after)->label;
    }
    // Before the document's first entry, the section of the documents before it goes on.
    for (std::size_t earlier = static_cast<std::size_t>(document); earlier-- > 0;) {
        if (!sections_[earlier].empty()) {
            return sections_[earlier].back().label;
        }
    }
    return names_[static_cast<std::size_t>(document)];
}

}  // namespace quirelle
