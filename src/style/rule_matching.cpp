/*
 * Indexes the style rules of sheets for fast matching and, for one element at a time, gathers the
 * declarations that apply in cascade order. RuleSet::AddSheet copies each rule, interns its
 * selectors and files each selector in one bucket: by the id, the class or the type of its
 * rightmost compound, or among the universal ones. With each selector it keeps hashes of up to
 * four ancestor names. RuleMatcher keeps counters for the names on the path from the root to the
 * current parent, updated step by step in MoveFilterTo, so that MayMatch rejects selectors whose
 * ancestors cannot be there before any full match. Match then collects candidates from the
 * buckets, keeps each rule once, orders them and lays out their declarations together with hints
 * and the style attribute.
 */
#include "style/rule_matching.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "style/presentational_hints.hpp"

namespace quirelle {

namespace {

// Values start at 1 so that every kind changes the hash seed.
enum class NameKind : std::uint32_t { Type = 1, Id = 2, Class = 3 };

// FNV-1a, salted by the kind of name so that a class "p" and a type p differ; never 0.
std::uint32_t NameHash(NameKind kind, std::string_view text) {
    // FNV-1a offset basis and prime; the final `hash ^ (hash >> 15)` mixes high bits into the low
    // 24 bits that the two slots read. Zero is turned into 1 because 0 marks an unused ancestor
    // hash and ends MayMatch's scan.
    std::uint32_t hash = 2166136261u ^ static_cast<std::uint32_t>(kind);
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    hash ^= hash >> 15;
    return hash == 0 ? 1 : hash;
}

// The combinator stored on compound i joins it to compound i-1. For "div.note > p span" (compounds
// div.note, p, span) the result is the hashes of p, div and note, nearest ancestor first, with the
// fourth slot left 0. Only id, class and type names are hashed. The selector must have compounds,
// since size()-1 would wrap on an empty list; AddSheet calls this only after checking.
std::array<std::uint32_t, 4> AncestorHashes(const Selector& selector) {
    std::array<std::uint32_t, 4> hashes{};
    std::size_t count = 0;
    // A compound left of a descendant or child combinator is an ancestor of the subject, even
    // when sibling combinators come between ("a > b + c": a is c's parent too).
    for (std::size_t i = selector.compounds.size() - 1; i > 0 && count < hashes.size(); --i) {
        const Combinator combinator = selector.compounds[i].combinator;
        if (combinator != Combinator::Descendant && combinator != Combinator::Child) {
            continue;
        }
        for (const SimpleSelector& simple : selector.compounds[i - 1].simples) {
            if (count == hashes.size()) {
                break;
            }
            if (simple.kind == SimpleKind::Id) {
                hashes[count++] = NameHash(NameKind::Id, simple.name);
            } else if (simple.kind == SimpleKind::Class) {
                hashes[count++] = NameHash(NameKind::Class, simple.name);
            } else if (simple.kind == SimpleKind::Type) {
                hashes[count++] = NameHash(NameKind::Type, simple.name);
            }
        }
    }
    return hashes;
}

// `[class~="x"]`, which publishing tools write for `.x`, matches exactly the elements `.x`
// matches, so it goes in the same bucket rather than being tried on every element.
bool NamesOneClass(const SimpleSelector& simple) {
    return simple.kind == SimpleKind::Attribute && simple.ns == NamespaceMatch::None &&
           simple.match == AttributeMatch::Includes &&
           simple.valueCase == CaseSensitivity::Sensitive && simple.name == "class" &&
           !simple.value.empty() && simple.value.find_first_of(" \t\n\r\f") == std::string::npos;
}

// The two slots are the low and the next 12 bits, so both fall between 0 and 4095.
std::size_t FirstSlot(std::uint32_t hash) {
    return hash & 0xFFF;
}
std::size_t SecondSlot(std::uint32_t hash) {
    return (hash >> 12) & 0xFFF;
}

}  // namespace

void RuleSet::AddSheet(const CssSheet& sheet, CascadeOrigin origin) {
    for (const CssStyleRule& source : sheet.rules) {
        // The index is taken before the push below, so it equals the rule's position in rules_.
        // Entries hold pointers into the shared Rule, which stays where it is as rules_ grows.
        const auto index = static_cast<std::uint32_t>(rules_.size());
        auto rule = std::make_shared<Rule>();
        rule->selectors = source.selectors;
        rule->declarations = source.declarations;
        rule->origin = origin;
        for (Selector& selector : rule->selectors) {
            atoms_.InternSelector(selector);
            // A selector with no compounds is interned but filed nowhere, so it never matches.
            if (selector.compounds.empty()) {
                continue;
            }
            const Entry entry{&selector, index, AncestorHashes(selector)};
            // The most selective name of the rightmost compound decides the bucket.
            const SimpleSelector* id = nullptr;
            const SimpleSelector* klass = nullptr;
            const SimpleSelector* type = nullptr;
            // The first id, the first class (or class~= attribute) and the first type of the
            // rightmost compound are noted; an id is preferred to a class, and a class to a type.
            for (const SimpleSelector& simple : selector.compounds.back().simples) {
                if (simple.kind == SimpleKind::Id && id == nullptr) {
                    id = &simple;
                } else if (simple.kind == SimpleKind::Class && klass == nullptr) {
                    klass = &simple;
                } else if (klass == nullptr && NamesOneClass(simple)) {
                    klass = &simple;
                } else if (simple.kind == SimpleKind::Type && type == nullptr) {
                    type = &simple;
                }
            }
            // An element looked up by id or class has that id or class token; one looked up
            // by its local name is of that type only where the selector names no namespace.
            const auto keyed = [&](const SimpleSelector* key) {
                Entry keyedEntry = entry;
                keyedEntry.key = key;
                const std::vector<SimpleSelector>& simples = selector.compounds.back().simples;
                // keyOnly marks a selector that is the key alone, such as ".note", which the
                // bucket lookup already proves. besideKey marks a two-part one such as "p.note",
                // where only the other part needs testing. Both hold only for a single compound.
                if (key != nullptr && selector.compounds.size() == 1) {
                    keyedEntry.keyOnly = simples.size() == 1;
                    const SimpleSelector* other = simples.size() != 2  ? nullptr
                                                  : &simples[0] == key ? &simples[1]
                                                                       : &simples[0];
                    if (other != nullptr &&
                        (other->kind == SimpleKind::Type || other->kind == SimpleKind::Attribute)) {
                        keyedEntry.besideKey = other;
                    }
                }
                return keyedEntry;
            };
            if (id != nullptr) {
                byId_[id->name].push_back(keyed(id));
            } else if (klass != nullptr) {
                byClass_[klass->kind == SimpleKind::Class ? klass->name : klass->value].push_back(
                    keyed(klass));
            } else if (type != nullptr) {
                // A type that names a namespace is keyed with nullptr, so its bucket holds it but
                // the full match checks everything.
                byType_[type->nameAtom].push_back(
                    keyed(type->ns == NamespaceMatch::Any ? type : nullptr));
            } else {
                // Universal entries are tried on every element.
                universal_.push_back(entry);
            }
        }
        rules_.push_back(std::move(rule));
    }
}

RuleMatcher::RuleMatcher(const RuleSet& rules, const DocumentTree& tree)
    : rules_(rules), tree_(tree), atomIds_(rules.atoms_.Bind(tree)) {
    context_ = SelectorContext::For(tree, atomIds_);
    for (const auto& [atom, bucket] : rules.byType_) {
        const NameId name = atomIds_[atom];
        // A type atom that Bind maps to kNoName gets no entry, so its bucket is never looked up
        // for this tree.
        if (name != DocumentTree::kNoName) {
            byTypeName_.emplace(name, &bucket);
        }
    }
    // kNoName here means no element can carry a style attribute, and Match skips the lookup.
    styleName_ = tree.Find("style");
}

// Adds (delta > 0) or removes the element's type, id and class names in the counters; each name
// touches two slots.
void RuleMatcher::Filter(NodeIndex element, int delta) {
    auto add = [&](std::uint32_t hash) {
        for (const std::size_t slot : {FirstSlot(hash), SecondSlot(hash)}) {
            std::uint8_t& count = filter_[slot];
            // A count that reached the top stays there: the filter may then only say "maybe".
            if (count == 255) {
                continue;
            }
            if (delta > 0) {
                ++count;
            } else if (count > 0) {
                --count;
            }
        }
    };
    add(NameHash(NameKind::Type, tree_.LocalName(element)));
    if (const auto id = FindAttribute(tree_, element, kEmptyName, context_.idName)) {
        add(NameHash(NameKind::Id, *id));
    }
    if (const auto list = FindAttribute(tree_, element, kEmptyName, context_.className)) {
        AnyClassToken(*list, [&](std::string_view token) {
            add(NameHash(NameKind::Class, token));
            return false;
        });
    }
}

// path_ becomes the parent's ancestors, root first. Only the part past the prefix shared with
// filtered_ is changed. For example, with filtered_ = [html, body, div1] and a parent p inside
// div2 under body, div1 is removed and div2 and p are added.
void RuleMatcher::MoveFilterTo(NodeIndex parent) {
    path_.clear();
    for (NodeIndex up = parent; up != kNoNode; up = tree_.parent(up)) {
        path_.push_back(up);
    }
    std::reverse(path_.begin(), path_.end());
    std::size_t common = 0;
    while (common < filtered_.size() && common < path_.size() &&
           filtered_[common] == path_[common]) {
        ++common;
    }
    while (filtered_.size() > common) {
        Filter(filtered_.back(), -1);
        filtered_.pop_back();
    }
    for (std::size_t i = common; i < path_.size(); ++i) {
        Filter(path_[i], +1);
        filtered_.push_back(path_[i]);
    }
}

// Asked of every rule tried on every element: inline, so that the call is not most of its cost.
inline bool RuleMatcher::MayMatch(const RuleSet::Entry& entry) const {
    // Reads hashes up to the first 0. A name with either slot at zero belongs to no element on the
    // path, so the selector cannot match. When every name has both slots set, the entry may match.
    for (const std::uint32_t hash : entry.ancestorHashes) {
        if (hash == 0) {
            return true;
        }
        if (filter_[FirstSlot(hash)] == 0 || filter_[SecondSlot(hash)] == 0) {
            return false;
        }
    }
    return true;
}

void RuleMatcher::Collect(const std::vector<RuleSet::Entry>& bucket, NodeIndex element,
                          PseudoElement pseudo) {
    for (const RuleSet::Entry& entry : bucket) {
        // Tests run from cheapest to dearest: pseudo-element, ancestor filter, the key alone, one
        // simple beside the key, then the full selector.
        if (entry.selector->pseudoElement == pseudo && MayMatch(entry) &&
            (entry.keyOnly ||
             (entry.besideKey != nullptr
                  ? MatchesTypeOrAttribute(*entry.besideKey, context_, element)
                  : MatchesSelector(*entry.selector, entry.key, context_, element)))) {
            // Each candidate carries the rule's index and the specificity of the selector that
            // matched.
            candidates_.push_back({entry.rule, entry.selector->specificity});
        }
    }
}

void RuleMatcher::Match(NodeIndex element, MatchedDeclarations& out, PseudoElement pseudo) {
    // The output is cleared first, so an index out of range or a non-element node yields an empty
    // result.
    out.ordered.clear();
    out.inlineStyle.reset();
    out.hints.reset();
    candidates_.clear();
    if (element >= tree_.size() || !tree_.IsElement(element)) {
        return;
    }
    // The counters must describe this element's ancestors before any MayMatch is asked.
    MoveFilterTo(tree_.parent(element));
    if (const auto id = FindAttribute(tree_, element, kEmptyName, context_.idName)) {
        const auto found = rules_.byId_.find(*id);
        if (found != rules_.byId_.end()) {
            Collect(found->second, element, pseudo);
        }
    }
    if (!rules_.byClass_.empty()) {
        if (const auto list = FindAttribute(tree_, element, kEmptyName, context_.className)) {
            AnyClassToken(*list, [&](std::string_view token) {
                const auto found = rules_.byClass_.find(token);
                if (found != rules_.byClass_.end()) {
                    Collect(found->second, element, pseudo);
                }
                return false;
            });
        }
    }
    const auto typed = byTypeName_.find(tree_.name(element).local);
    if (typed != byTypeName_.end()) {
        Collect(*typed->second, element, pseudo);
    }
    Collect(rules_.universal_, element, pseudo);

    // A rule met through several of its selectors (or a class written twice) counts once, with
    // the most specific selector that matched.
    std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& x, const Candidate& y) {
        return x.rule != y.rule ? x.rule < y.rule : x.specificity > y.specificity;
    });
    candidates_.erase(
        std::unique(candidates_.begin(), candidates_.end(),
                    [](const Candidate& x, const Candidate& y) { return x.rule == y.rule; }),
        candidates_.end());
    const auto& rules = rules_.rules_;
    // Groups candidates by origin, then orders them by specificity and finally by index, which is
    // the order their sheets were added in.
    std::sort(candidates_.begin(), candidates_.end(), [&](const Candidate& x, const Candidate& y) {
        const CascadeOrigin ox = rules[x.rule]->origin;
        const CascadeOrigin oy = rules[y.rule]->origin;
        if (ox != oy) {
            return ox < oy;
        }
        return x.specificity != y.specificity ? x.specificity < y.specificity : x.rule < y.rule;
    });

    out.hints.reset();
    if (pseudo == PseudoElement::None) {
        // Hints and the style attribute belong to the element itself, not to its pseudo-elements;
        // BlockOf parses each distinct text only once.
        if (const std::string hints = PresentationalHintText(tree_, element); !hints.empty()) {
            out.hints = BlockOf(hints);
        }
    }
    if (pseudo == PseudoElement::None && styleName_ != DocumentTree::kNoName) {
        if (const auto style = FindAttribute(tree_, element, kEmptyName, styleName_)) {
            out.inlineStyle = BlockOf(*style);
        }
    }

    enum class Importance : std::uint8_t { Normal, Important };
    // Pushes, for one origin and importance, every matching declaration, rule by rule in the order
    // sorted above and in source order within a rule. The pointers refer into the RuleSet and stay
    // valid only while it lives unchanged.
    auto addRules = [&](CascadeOrigin origin, Importance importance) {
        const bool important = importance == Importance::Important;
        for (const Candidate& candidate : candidates_) {
            const RuleSet::Rule& rule = *rules[candidate.rule];
            if (rule.origin != origin) {
                continue;
            }
            for (const CssDeclaration& declaration : rule.declarations) {
                if (declaration.important == important) {
                    out.ordered.push_back(&declaration);
                }
            }
        }
    };
    auto addInline = [&](Importance importance) {
        if (!out.inlineStyle) {
            return;
        }
        // These pointers refer into the block that out.inlineStyle holds, which keeps it alive.
        for (const CssDeclaration& declaration : *out.inlineStyle) {
            if (declaration.important == (importance == Importance::Important)) {
                out.ordered.push_back(&declaration);
            }
        }
    };
    // out.ordered runs from weakest to strongest, so letting later declarations win gives CSS
    // precedence. Hints come right after user-agent normal rules, below every author rule, and are
    // pushed whatever their importance.
    addRules(CascadeOrigin::UserAgent, Importance::Normal);
    if (out.hints) {
        for (const CssDeclaration& declaration : *out.hints) {
            out.ordered.push_back(&declaration);
        }
    }
    addRules(CascadeOrigin::Author, Importance::Normal);
    addInline(Importance::Normal);
    addRules(CascadeOrigin::Author, Importance::Important);
    addInline(Importance::Important);
    addRules(CascadeOrigin::UserAgent, Importance::Important);
}

// Parsed blocks are cached by their exact text for the matcher's lifetime, so cells whose hints or
// style read the same share one vector.
MatchedDeclarations::Block RuleMatcher::BlockOf(std::string_view text) {
    const auto known = blocks_.find(text);
    if (known != blocks_.end()) {
        return known->second;
    }
    auto block = std::make_shared<const std::vector<CssDeclaration>>(ParseDeclarationBlock(text));
    blocks_.emplace(std::string(text), block);
    return block;
}

// Builds a new matcher for each call, so neither its counters nor its block cache carry over
// between calls; matching many elements is cheaper through one RuleMatcher.
MatchedDeclarations MatchRules(const RuleSet& rules, const DocumentTree& tree, NodeIndex element) {
    RuleMatcher matcher(rules, tree);
    MatchedDeclarations out;
    matcher.Match(element, out);
    return out;
}

}  // namespace quirelle
