/*
 * Parses an XHTML or SVG text with expat into a DocumentTree's flat arrays, then builds the sorted
 * indexes that Find and FindId search. DocumentTreeBuilder gets expat's start, end and character
 * callbacks through the parser's user data. Start resolves names against the builder's own
 * namespace scope, writes attribute values into the shared character store and pushes the new
 * element on a stack of open elements. End pops that stack, and Characters adds or extends a text
 * node under its top. Once expat returns, Finish sorts the interned names and gathers id, xml:id
 * and anchor name values, and the query methods below only read those arrays.
 */
#include "document/document_tree.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>

#include "platform/xml_namespaces.hpp"
#include "platform/xml_parser.hpp"

namespace quirelle {

// Builds a tree from expat's callbacks. Namespaces are resolved by our own scope rather than by
// expat's namespace processing, which refuses a document that uses a prefix it never declared
// (books write `epub:type` without `xmlns:epub` often enough).
class DocumentTreeBuilder {
  public:
    // Reserves id 0 as the empty string in both the tree's name table and the intern map, so
    // kEmptyName reads as "" and interning an empty URI or local part returns 0 instead of a new
    // id.
    explicit DocumentTreeBuilder(DocumentTree& tree) : tree_(tree) {
        tree_.names_.emplace_back();
        interned_.emplace(std::string(), kEmptyName);
    }

    // On a parser that could not be made, or a text longer than XML_Parse's int length, it records
    // the error and returns with wellFormed_ false and no indexes. Otherwise the final flag 1
    // hands expat the whole input at once. After an expat error the nodes already built stay and
    // Finish still runs, so names and ids read before the error can be found.
    void Parse(std::string_view text) {
        ExpatParser parser(XML_ParserCreate(nullptr));
        if (!parser || text.size() > static_cast<std::size_t>(INT_MAX)) {
            tree_.error_ = parser ? "the document is too large" : "no XML parser";
            return;
        }
        parser_ = parser.get();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser_, &OnCharacters);
        const bool ok =
            XML_Parse(parser_, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
        tree_.wellFormed_ = ok;
        if (!ok) {
            tree_.error_ = std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(parser_));
        }
        parser_ = nullptr;
        Finish();
    }

  private:
    // Expat calls plain function pointers; the user data set just above turns `self` back into
    // this builder.
    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<DocumentTreeBuilder*>(self)->Start(name, attributes);
    }
    static void OnEnd(void* self, const XML_Char* /*name*/) {
        static_cast<DocumentTreeBuilder*>(self)->End();
    }
    static void OnCharacters(void* self, const XML_Char* text, int length) {
        static_cast<DocumentTreeBuilder*>(self)->Characters(
            std::string_view(text, static_cast<std::size_t>(length)));
    }

    // A new name is appended to names_ and gets its index there as its id, so ids run in
    // first-seen order: interning "p", "class", "p" gives 1, 2, 1.
    NameId Intern(std::string_view text) {
        const auto found = interned_.find(std::string(text));
        if (found != interned_.end()) {
            return found->second;
        }
        const auto id = static_cast<NameId>(tree_.names_.size());
        tree_.names_.emplace_back(text);
        interned_.emplace(std::string(text), id);
        return id;
    }

    // The written form is interned for every name. Prefixed attributes, element names and xml:
    // names also get a namespace and a local part, the first two from scope_.Resolve.
    QualifiedName Resolve(std::string_view written, bool attribute) {
        QualifiedName name;
        name.written = Intern(written);
        // An attribute without a prefix is in no namespace, whatever the default namespace.
        if (attribute && written.find(':') == std::string_view::npos) {
            name.local = name.written;
            return name;
        }
        // The xml prefix is bound by XML itself and never declared.
        if (written.starts_with("xml:")) {
            name.namespaceUri = Intern(kXmlNamespace);
            name.local = Intern(written.substr(4));
            return name;
        }
        const XmlNamespaceScope::Name resolved = scope_.Resolve(written);
        name.namespaceUri = Intern(resolved.uri);
        name.local = Intern(resolved.local);
        return name;
    }

    // Returns an offset rather than a pointer because later inserts may reallocate characters_,
    // and an offset stays valid when they do.
    std::uint32_t Store(std::string_view text) {
        const auto offset = static_cast<std::uint32_t>(tree_.characters_.size());
        tree_.characters_.insert(tree_.characters_.end(), text.begin(), text.end());
        return offset;
    }

    // Appends a node under the open element (or as the root) and links it to its siblings.
    NodeIndex Append(DocumentTree::Node node) {
        const auto index = static_cast<NodeIndex>(tree_.nodes_.size());
        const NodeIndex parent = open_.empty() ? kNoNode : open_.back();
        node.parent = parent;
        if (parent != kNoNode) {
            DocumentTree::Node& up = tree_.nodes_[parent];
            node.previousSibling = up.lastChild;
            if (up.lastChild != kNoNode) {
                tree_.nodes_[up.lastChild].nextSibling = index;
            } else {
                up.firstChild = index;
            }
            up.lastChild = index;
        }
        tree_.nodes_.push_back(node);
        return index;
    }

    // XML_GetCurrentByteIndex can be negative when expat has no current event; that case and any
    // call outside a parse give 0.
    std::uint32_t SourceOffset() const {
        const XML_Index at = parser_ ? XML_GetCurrentByteIndex(parser_) : 0;
        return at < 0 ? 0 : static_cast<std::uint32_t>(at);
    }

    // Enter runs before the depth check, so namespace declarations on a skipped element still pair
    // with the Leave in End. A skipped element adds no node, and its children attach to
    // open_.back(), the deepest kept element.
    void Start(const XML_Char* name, const XML_Char** attributes) {
        const XmlAttributes pairs(attributes);
        scope_.Enter(pairs);
        // With 512 elements open, the 513th start tag and every one nested inside it are only
        // counted, because open_ does not grow while they are open.
        if (open_.size() >= DocumentTree::kMaxDepth) {
            ++skipped_;
            return;
        }
        DocumentTree::Node node;
        node.kind = NodeKind::Element;
        node.sourceOffset = SourceOffset();
        node.name = Resolve(name, false);
        // An element's attributes are contiguous in attributes_: first is where they begin and
        // count, set below, is how many were pushed.
        node.first = static_cast<std::uint32_t>(tree_.attributes_.size());
        pairs.ForEach([&](std::string_view attributeName, std::string_view value) {
            TreeAttribute attribute;
            attribute.name = Resolve(attributeName, true);
            attribute.valueOffset = Store(value);
            attribute.valueLength = static_cast<std::uint32_t>(value.size());
            tree_.attributes_.push_back(attribute);
        });
        node.count = static_cast<std::uint32_t>(tree_.attributes_.size()) - node.first;
        open_.push_back(Append(node));
    }

    // Leave runs for every end tag, kept or skipped, to match Enter. Skipped elements are always
    // nested inside the deepest kept one, so their end tags all arrive while skipped_ is positive,
    // and only then does a pop close a kept element.
    void End() {
        scope_.Leave();
        if (skipped_ > 0) {
            --skipped_;
            return;
        }
        if (!open_.empty()) {
            open_.pop_back();
        }
    }

    // Text outside any element has no node to hold it and is dropped.
    void Characters(std::string_view text) {
        if (open_.empty()) {
            return;  // white space around the document element
        }
        // Expat hands text over in pieces (at every line end and entity): one node for a run.
        DocumentTree::Node& parent = tree_.nodes_[open_.back()];
        // Merges only when the parent's last child is the newest node, is text, and its characters
        // end where the store ends, so no attribute value or other node was written in between.
        // Example: if "a &amp; b" arrives as "a ", "&", " b", the node made with count 2 grows to
        // 3 and then to 5.
        if (parent.lastChild != kNoNode && parent.lastChild + 1 == tree_.nodes_.size() &&
            tree_.nodes_[parent.lastChild].kind == NodeKind::Text &&
            tree_.nodes_[parent.lastChild].first + tree_.nodes_[parent.lastChild].count ==
                tree_.characters_.size()) {
            tree_.characters_.insert(tree_.characters_.end(), text.begin(), text.end());
            tree_.nodes_[parent.lastChild].count += static_cast<std::uint32_t>(text.size());
            return;
        }
        DocumentTree::Node node;
        node.kind = NodeKind::Text;
        node.sourceOffset = SourceOffset();
        node.first = Store(text);
        node.count = static_cast<std::uint32_t>(text.size());
        Append(node);
    }

    // Runs after all interning, since nameIndex_ holds views into names_ and further growth could
    // move those strings and their short-text buffers.
    void Finish() {
        tree_.nameIndex_.reserve(tree_.names_.size());
        for (NameId id = 0; id < tree_.names_.size(); ++id) {
            tree_.nameIndex_.emplace_back(tree_.names_[id], id);
        }
        std::sort(tree_.nameIndex_.begin(), tree_.nameIndex_.end());

        // A name the document never used gives kNoName, which equals no stored id, so that kind of
        // attribute is never collected.
        const NameId id = tree_.Find("id");
        const NameId name = tree_.Find("name");
        const NameId a = tree_.Find("a");
        const NameId xmlId = tree_.Find("xml:id");
        for (NodeIndex node = 0; node < tree_.nodes_.size(); ++node) {
            if (tree_.nodes_[node].kind != NodeKind::Element) {
                continue;
            }
            // An `a` element is matched by local name alone, whatever its namespace.
            const bool anchor = tree_.nodes_[node].name.local == a && a != DocumentTree::kNoName;
            for (const TreeAttribute& attribute : tree_.attributes(node)) {
                const NameId written = attribute.name.written;
                // Attributes are matched by their written name, so "xml:id" counts only when
                // written so, and `name` counts only on an anchor.
                if (written == id || written == xmlId || (anchor && written == name)) {
                    // The stored views point into characters_, which no longer grows once parsing
                    // has ended.
                    tree_.ids_.emplace_back(tree_.ValueOf(attribute), node);
                }
            }
        }
        // Sorted by id and then by node, so the first in document order wins a duplicate.
        std::stable_sort(tree_.ids_.begin(), tree_.ids_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    DocumentTree& tree_;
    XML_Parser parser_ = nullptr;
    XmlNamespaceScope scope_;
    // Owns its keys, so an interned name can be found by its text before nameIndex_ exists.
    std::unordered_map<std::string, NameId> interned_;
    // The kept elements currently open, innermost last; its back is the parent of each new node.
    std::vector<NodeIndex> open_;
    // How many elements past kMaxDepth are open now, so their end tags leave open_ alone.
    std::size_t skipped_ = 0;
};

DocumentTree DocumentTree::Parse(std::string_view xhtml) {
    DocumentTree tree;
    DocumentTreeBuilder(tree).Parse(xhtml);
    return tree;
}

// An element whose namespace id is kEmptyName counts as HTML, as in a document with no xmlns at
// all.
bool DocumentTree::IsHtml(NodeIndex element) const {
    const NameId uri = nodes_[element].name.namespaceUri;
    return uri == kEmptyName || Text(uri) == kXhtmlNamespace;
}

// A linear scan on the written text: "ops:type" does not match a request for "epub:type" even when
// both prefixes name the same URI, which is what AttributeNS is for.
std::optional<std::string_view> DocumentTree::Attribute(NodeIndex element,
                                                        std::string_view written) const {
    for (const TreeAttribute& attribute : attributes(element)) {
        if (Text(attribute.name.written) == written) {
            return ValueOf(attribute);
        }
    }
    return std::nullopt;
}

std::string_view DocumentTree::AttributeValue(NodeIndex element, std::string_view written) const {
    return Attribute(element, written).value_or(std::string_view());
}

// An unprefixed attribute has namespace id kEmptyName, which reads as "", so an empty namespaceUri
// finds it.
std::optional<std::string_view> DocumentTree::AttributeNS(NodeIndex element,
                                                          std::string_view namespaceUri,
                                                          std::string_view local) const {
    for (const TreeAttribute& attribute : attributes(element)) {
        if (Text(attribute.name.local) == local &&
            Text(attribute.name.namespaceUri) == namespaceUri) {
            return ValueOf(attribute);
        }
    }
    return std::nullopt;
}

// Binary search over nameIndex_. Each interned text appears once, so the pair ordering set by the
// sort in Finish comes down to text, which is what this comparator checks.
NameId DocumentTree::Find(std::string_view text) const {
    const auto found = std::lower_bound(nameIndex_.begin(), nameIndex_.end(), text,
                                        [](const std::pair<std::string_view, NameId>& entry,
                                           std::string_view key) { return entry.first < key; });
    return found != nameIndex_.end() && found->first == text ? found->second : kNoName;
}

// lower_bound lands on the first entry with this id, and the stable sort left duplicates in node
// order, so the earliest element is returned.
NodeIndex DocumentTree::FindId(std::string_view id) const {
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), id,
                                        [](const std::pair<std::string_view, NodeIndex>& entry,
                                           std::string_view key) { return entry.first < key; });
    return found != ids_.end() && found->first == id ? found->second : kNoNode;
}

}  // namespace quirelle
