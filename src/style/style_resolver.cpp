/*
 * Finds a document's style sheets and computes a style for every node of its tree. CollectSheets
 * walks the tree in document order and hands each screen-media link or style element to
 * SheetCollector. SheetCollector parses each sheet, adds its imports before it, stops at import
 * cycles and at kMaxImportDepth, and can reuse parsed sheets from a SheetCache. ResolveMemberPath
 * turns every href and import into a member path relative to its base. ComputeStyles then visits
 * nodes in index order, and SharedStyles lets elements with the same parent style and the same
 * matched declarations reuse one style id.
 */
#include "style/style_resolver.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "style/css_dump.hpp"

namespace quirelle {

namespace {

// The styles already made, by what made them: the parent's style and the declarations applied
// over it, by their addresses in the rule set. Two elements alike in both have the same style.
class SharedStyles {
  public:
    // A hash hit is only a candidate: the stored parent and the stored run of declaration pointers
    // in keys_ must both equal this key before the style is reused.
    std::optional<StyleTable::StyleId> Find(StyleTable::StyleId parent,
                                            std::span<const CssDeclaration* const> declarations) {
        const auto found = byHash_.find(Hash(parent, declarations));
        if (found == byHash_.end() || found->second.parent != parent ||
            !std::equal(declarations.begin(), declarations.end(),
                        keys_.begin() + found->second.first,
                        keys_.begin() + found->second.first + found->second.count) ||
            found->second.count != declarations.size()) {
            return std::nullopt;
        }
        return found->second.style;
    }

    // Keeps the first style of a hash: an element whose key collides with another's is styled
    // on its own, which costs time and nothing else.
    void Remember(StyleTable::StyleId parent, std::span<const CssDeclaration* const> declarations,
                  StyleTable::StyleId style) {
        // The entry records where its run will start in keys_ (the current size). The run is
        // appended only when the hash was new, so keys_ holds exactly the runs that entries point
        // to.
        const auto [entry, added] =
            byHash_.try_emplace(Hash(parent, declarations),
                                Entry{parent, static_cast<std::uint32_t>(keys_.size()),
                                      static_cast<std::uint32_t>(declarations.size()), style});
        if (added) {
            keys_.insert(keys_.end(), declarations.begin(), declarations.end());
        }
    }

  private:
    struct Entry {
        StyleTable::StyleId parent;
        std::uint32_t first;
        std::uint32_t count;
        StyleTable::StyleId style;
    };

    // Keys are declaration addresses, not their text, and are mixed in order, so the same
    // declarations in a different order give another key. Folding in the size separates runs that
    // differ only by length.
    static std::uint64_t Hash(StyleTable::StyleId parent,
                              std::span<const CssDeclaration* const> declarations) {
        std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ parent;
        for (const CssDeclaration* declaration : declarations) {
            hash ^= reinterpret_cast<std::uintptr_t>(declaration);
            hash *= 0x100000001b3ULL;
            hash ^= hash >> 29;
        }
        return hash ^ declarations.size();
    }

    // Holds one entry per hash. keys_ is a flat store of every remembered declaration run, and
    // each entry owns the slice keys_[first, first + count).
    std::unordered_map<std::uint64_t, Entry> byHash_;
    std::vector<const CssDeclaration*> keys_;
};

// Against hostile books: a chain of imports deeper than this is not followed further.
constexpr int kMaxImportDepth = 16;

// Only the word from the attribute is lowered, and only for ASCII letters, so `token` must already
// be lowercase. For example, rel="StyleSheet" holds "stylesheet".
bool HasToken(std::string_view list, std::string_view token) {
    return AnyClassToken(list, [&](std::string_view word) {
        return word.size() == token.size() &&
               std::equal(word.begin(), word.end(), token.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
               });
    });
}

class SheetCollector {
  public:
    // With debugCss the cache is dropped, so every sheet is read, parsed and dumped again. `read`
    // and `sheets` are held by reference and must outlive the collector.
    SheetCollector(const MemberReader& read, SheetCache* cache, bool debugCss,
                   std::vector<std::shared_ptr<const CssSheet>>& sheets)
        : read_(read), cache_(debugCss ? nullptr : cache), debugCss_(debugCss), sheets_(sheets) {}

    // `name` is the sheet's member path, or "CDATA" for a style element's text.
    std::shared_ptr<const CssSheet> AddText(std::string_view text, std::string_view name,
                                            std::string_view basePath, int depth) {
        DumpCss(debugCss_, [&] {
            return "----- " + std::string(name) + " ---------\n" + std::string(text) +
                   "\n---------------\n";
        });
        CssSheet parsed = ParseCssSheet(text);
        parsed.basePath = std::string(basePath);
        // Add appends the sheet after its imports, so the returned sheet lands in `sheets_` after
        // every sheet it imports.
        auto sheet = std::make_shared<const CssSheet>(std::move(parsed));
        Add(sheet, basePath, depth);
        return sheet;
    }

    void AddMember(const std::string& path, int depth) {
        // A path already in visiting_ is on the current import chain. For example, if a.css
        // imports b.css and b.css imports a.css, the inner a.css is skipped. The path is erased
        // again after reading, so the same sheet imported from two separate places is added twice.
        if (depth > kMaxImportDepth || !read_ || !visiting_.insert(path).second) {
            return;
        }
        // A cached sheet still has its imports followed, because Add runs for it as for a freshly
        // parsed one.
        if (std::shared_ptr<const CssSheet> kept = cache_ ? cache_->Find(path) : nullptr) {
            Add(kept, path, depth);
        } else if (const std::optional<std::string> text = read_(path)) {
            // The member path is both the sheet's name in the dump and the base that its own
            // imports resolve against.
            std::shared_ptr<const CssSheet> sheet = AddText(*text, path, path, depth);
            if (cache_) {
                cache_->Keep(path, std::move(sheet));
            }
        }
        visiting_.erase(path);
    }

  private:
    // A sheet's imports come before its own rules.
    void Add(const std::shared_ptr<const CssSheet>& sheet, std::string_view basePath, int depth) {
        // An import that resolves to no member, such as a URL with a scheme, is skipped, and the
        // sheet's other imports are still followed.
        for (const std::string& import : sheet->imports) {
            const std::optional<std::string> path = ResolveMemberPath(basePath, import);
            if (path) {
                AddMember(*path, depth + 1);
            }
        }
        sheets_.push_back(sheet);
    }

    const MemberReader& read_;
    SheetCache* cache_ = nullptr;
    bool debugCss_ = false;
    std::vector<std::shared_ptr<const CssSheet>>& sheets_;
    // The sheets on the way from the document to the one being read: an import of one of them
    // is a cycle.
    std::set<std::string> visiting_;
};

// Children are walked in order and recursion happens in place, so sheets come out in document
// order. The contents of link and style elements are never walked.
void CollectSheets(const DocumentTree& tree, NodeIndex node, std::string_view documentPath,
                   SheetCollector& collector) {
    for (NodeIndex child = tree.firstChild(node); child != kNoNode;
         child = tree.nextSibling(child)) {
        if (!tree.IsElement(child)) {
            continue;
        }
        const std::string_view name = tree.LocalName(child);
        const bool html = tree.IsHtml(child);
        const std::optional<std::string_view> media = tree.Attribute(child, "media");
        // An element with no media attribute applies to every medium.
        const bool forScreen = !media || MediaQueryListHolds(*media);
        // A link counts only in the HTML namespace and only when rel holds "stylesheet" and not
        // "alternate". A style element counts in any namespace, because only its local name is
        // checked.
        if (html && name == "link") {
            const std::optional<std::string_view> href = tree.Attribute(child, "href");
            if (forScreen && href && HasToken(tree.AttributeValue(child, "rel"), "stylesheet") &&
                !HasToken(tree.AttributeValue(child, "rel"), "alternate")) {
                if (const std::optional<std::string> path =
                        ResolveMemberPath(documentPath, *href)) {
                    collector.AddMember(*path, 0);
                }
            }
            continue;
        }
        if (name == "style") {
            if (forScreen) {
                std::string text;
                // Only the direct children's text is joined into the sheet.
                for (NodeIndex part = tree.firstChild(child); part != kNoNode;
                     part = tree.nextSibling(part)) {
                    text += tree.TextOf(part);
                }
                // Imports inside a style element resolve against the document's own path.
                collector.AddText(text, "CDATA", documentPath, 0);
            }
            continue;
        }
        CollectSheets(tree, child, documentPath, collector);
    }
}

}  // namespace

// Gives a slash-separated member path, or nothing when the reference leaves the root or names
// nothing. For example, base "OEBPS/text/ch1.xhtml" and "../css/a.css#top" give the steps [OEBPS,
// text], then [OEBPS], then "OEBPS/css/a.css".
std::optional<std::string> ResolveMemberPath(std::string_view base, std::string_view reference) {
    const std::size_t end = reference.find_first_of("#?");
    if (end != std::string_view::npos) {
        reference = reference.substr(0, end);
    }
    // A scheme ("http:", "data:") names no member; a drive-like "c:" does not occur in books.
    const std::size_t colon = reference.find(':');
    if (colon != std::string_view::npos && reference.find('/') > colon) {
        return std::nullopt;
    }
    std::vector<std::string_view> steps;
    // A reference starting with "/" ignores the base and starts from the root.
    if (!reference.starts_with('/')) {
        // The base's last step is its file name, so only its folder is kept.
        const std::size_t slash = base.rfind('/');
        std::string_view folder =
            slash == std::string_view::npos ? std::string_view() : base.substr(0, slash);
        while (!folder.empty()) {
            const std::size_t cut = folder.find('/');
            steps.push_back(folder.substr(0, cut));
            folder = cut == std::string_view::npos ? std::string_view() : folder.substr(cut + 1);
        }
    }
    while (!reference.empty()) {
        const std::size_t cut = reference.find('/');
        const std::string_view step = reference.substr(0, cut);
        reference = cut == std::string_view::npos ? std::string_view() : reference.substr(cut + 1);
        if (step.empty() || step == ".") {
            continue;
        }
        if (step == "..") {
            // A ".." with nothing left to pop would climb above the root.
            if (steps.empty()) {
                return std::nullopt;
            }
            steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    if (steps.empty()) {
        return std::nullopt;
    }
    std::string path;
    for (const std::string_view step : steps) {
        if (!path.empty()) {
            path += '/';
        }
        path += step;
    }
    return path;
}

std::vector<std::shared_ptr<const CssSheet>> DocumentSheets(const DocumentTree& tree,
                                                            std::string_view documentPath,
                                                            const MemberReader& read,
                                                            SheetCache* cache, bool debugCss) {
    std::vector<std::shared_ptr<const CssSheet>> sheets;
    // An empty tree has no sheets.
    if (tree.root() == kNoNode) {
        return sheets;
    }
    SheetCollector collector(read, cache, debugCss, sheets);
    // The root itself may be a style element only in a document of nothing else.
    CollectSheets(tree, tree.root(), documentPath, collector);
    // The list of every collected rule is dumped once, after the walk.
    DumpCss(debugCss, [&] { return StyleRulesDump(sheets); });
    return sheets;
}

std::string StyleRulesDump(const std::vector<std::shared_ptr<const CssSheet>>& sheets) {
    std::string dump = "------ Styles -------\n";
    for (const auto& sheet : sheets) {
        for (const CssStyleRule& rule : sheet->rules) {
            // Each rule gives one line: its selector text, then its declarations joined by ";",
            // with "!important" kept on each declaration that had it.
            dump += "Element = " + rule.selectorText + "  ---- Raw = ";
            for (std::size_t i = 0; i < rule.declarations.size(); ++i) {
                const CssDeclaration& declaration = rule.declarations[i];
                dump += (i == 0 ? "" : ";") + declaration.property + ":" + declaration.value +
                        (declaration.important ? "!important" : "");
            }
            dump += "\n";
        }
    }
    return dump;
}

StyleTable ComputeStyles(const DocumentTree& tree, const RuleSet& rules, StyleContext context) {
    StyleTable styles;
    // Every node gets a slot. An empty tree gets one initial style that no node is assigned to.
    styles.Resize(tree.size());
    if (tree.root() == kNoNode) {
        styles.Add(InitialStyle(context));
        return styles;
    }
    RuleMatcher matcher(rules, tree);
    MatchedDeclarations matched;
    SharedStyles shared;
    // Parents come before their children in node order, so one pass in that order sees every
    // parent's style settled.
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        const NodeIndex parent = tree.parent(node);
        // Text and other non-element nodes take their parent's style id. One without a parent is
        // left unassigned.
        if (!tree.IsElement(node)) {
            if (parent != kNoNode) {
                styles.Assign(node, styles.IdOf(parent));
            }
            continue;
        }
        matcher.Match(node, matched);
        // The root starts from the initial style and also inherits from it. Its computed font size
        // becomes rootFontSize for every later node. Its style is never offered for sharing.
        if (parent == kNoNode) {
            const ComputedStyle initial = InitialStyle(context);
            ComputedStyle style = initial;
            ApplyDeclarations(style, matched.ordered, initial, context);
            context.rootFontSize = style.fontSize;
            styles.Assign(node, styles.Add(std::move(style)));
            continue;
        }
        // Attributes that say the same give the same declarations (see RuleMatcher), so an
        // element with a style attribute shares its style as readily as one without.
        const StyleTable::StyleId parentStyle = styles.IdOf(parent);
        // On a hit, declarations are not applied again, and the element takes the same id as its
        // twin.
        if (const auto known = shared.Find(parentStyle, matched.ordered)) {
            styles.Assign(node, *known);
            continue;
        }
        const ComputedStyle& inherited = styles.style(parentStyle);
        // The new style starts from what inherits from the parent, and the parent's style is also
        // passed to ApplyDeclarations, as the root passes its initial style.
        ComputedStyle style = InheritedStyle(inherited);
        ApplyDeclarations(style, matched.ordered, inherited, context);
        const StyleTable::StyleId id = styles.Add(std::move(style));
        styles.Assign(node, id);
        // Only freshly computed styles are remembered, so each parent-and-declarations key is
        // computed at most once, unless keys collide.
        shared.Remember(parentStyle, matched.ordered, id);
    }
    return styles;
}

}  // namespace quirelle
