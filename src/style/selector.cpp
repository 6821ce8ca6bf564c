/*
 * Parses CSS selector text into Selector values and tests them against the elements of a
 * DocumentTree. SelectorParser works on a tokenized text: it splits it into comma-separated
 * complex selectors, each into compounds joined by combinators, and each compound into simple
 * selectors, then records each selector's specificity; any piece it cannot read rejects the whole
 * list. Before matching, SelectorAtoms interns type, attribute and namespace names, and Bind maps
 * them to one tree's NameIds, which SelectorContext::For holds together with the tree's ids for a
 * few fixed names. Matching starts at the last compound and walks up through ancestors or back
 * through earlier siblings, and each failure reports how far it reaches so that the enclosing
 * walks can stop early.
 */
#include "style/selector.hpp"

#include <algorithm>
#include <cstdint>

#include "style/css_tokenizer.hpp"

namespace quirelle {

// A prefix that is declared again takes the new URI in place; otherwise the pair is appended, so
// prefixes keep the order in which they were first declared.
void CssNamespaces::Declare(std::string prefix, std::string uri) {
    for (auto& [known, knownUri] : prefixes) {
        if (known == prefix) {
            knownUri = std::move(uri);
            return;
        }
    }
    prefixes.emplace_back(std::move(prefix), std::move(uri));
}

// Searches the declared prefixes in order and returns nullptr for an undeclared one, which
// ReadPrefix turns into a failure of the whole selector.
const std::string* CssNamespaces::Find(std::string_view prefix) const {
    for (const auto& [known, uri] : prefixes) {
        if (known == prefix) {
            return &uri;
        }
    }
    return nullptr;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

enum class InsideNot : std::uint8_t { No, Yes };

// True only for a Delim token that carries exactly this code point, so a '>' inside a string or
// identifier is never read as a combinator.
bool IsDelim(const CssToken& token, char32_t c) {
    return token.type == CssTokenType::Delim && token.delim == c;
}

// Reads selectors over half-open ranges [first, last) of token indexes. It keeps references to the
// tokens and to the namespace table, so both must outlive it. Each Parse method stops at the first
// token it cannot place and returns false (or nullopt); callers give up at that point and never
// try to recover.
class SelectorParser {
  public:
    SelectorParser(const CssTokens& tokens, const CssNamespaces& namespaces)
        : t_(tokens), namespaces_(namespaces) {}

    // Parses each comma-separated piece as a complex selector. The loop runs while start <= last,
    // so a trailing comma leaves an empty piece at start == last that ParseComplex rejects: "p,"
    // fails as a whole. A list with more than kMaxSelectorsInList entries fails; it is not cut
    // short.
    std::optional<std::vector<Selector>> ParseList(std::size_t first, std::size_t last) {
        std::vector<Selector> list;
        for (std::size_t start = first; start <= last;) {
            const std::size_t end = NextComma(start, last);
            if (list.size() >= kMaxSelectorsInList) {
                return std::nullopt;
            }
            Selector selector;
            if (!ParseComplex(start, end, selector)) {
                return std::nullopt;
            }
            list.push_back(std::move(selector));
            start = end + 1;
        }
        return list;
    }

  private:
    // Steps over whole component values with SkipComponent, so a comma nested inside brackets or
    // inside a function such as :not(a, b) does not split the list. Returns last when no comma is
    // left.
    std::size_t NextComma(std::size_t i, std::size_t last) const {
        while (i < last && t_[i].type != CssTokenType::Comma) {
            i = t_.SkipComponent(i);
        }
        return std::min(i, last);
    }
    bool IsSpace(std::size_t i, std::size_t last) const {
        return i < last && t_[i].type == CssTokenType::Whitespace;
    }
    // Narrows the range from both ends past whitespace tokens. A range that holds only spaces ends
    // up empty, with first == last.
    void Trim(std::size_t& first, std::size_t& last) const {
        while (first < last && t_[first].type == CssTokenType::Whitespace) {
            ++first;
        }
        while (last > first && t_[last - 1].type == CssTokenType::Whitespace) {
            --last;
        }
    }

    // Reads a compound, then a combinator, then the next compound, and so on. The combinator read
    // after a compound is stored on the compound that follows it, so compounds[k].combinator tells
    // how compound k relates to compound k-1, and the first compound's value is never used. For
    // "ul > li a" the compounds are ul, li (Child) and a (Descendant).
    bool ParseComplex(std::size_t first, std::size_t last, Selector& selector) {
        Trim(first, last);
        if (first == last) {
            return false;
        }
        std::size_t i = first;
        Combinator combinator = Combinator::Descendant;
        while (true) {
            // Checked before each new compound, so a selector with more than kMaxCompounds
            // compounds fails.
            if (selector.compounds.size() >= kMaxCompounds ||
                selector.pseudoElement != PseudoElement::None) {
                return false;  // nothing may follow a pseudo-element
            }
            CompoundSelector compound;
            compound.combinator = combinator;
            if (!ParseCompound(i, last, compound.simples, &selector.pseudoElement, InsideNot::No)) {
                return false;
            }
            selector.compounds.push_back(std::move(compound));
            // Whitespace alone between two compounds means a descendant combinator. Any other
            // token left after a compound that is not '>', '+' or '~' means the selector cannot be
            // read.
            bool space = false;
            while (IsSpace(i, last)) {
                ++i;
                space = true;
            }
            if (i == last) {
                break;
            }
            if (IsDelim(t_[i], '>') || IsDelim(t_[i], '+') || IsDelim(t_[i], '~')) {
                combinator = t_[i].delim == '>'   ? Combinator::Child
                             : t_[i].delim == '+' ? Combinator::NextSibling
                                                  : Combinator::SubsequentSibling;
                ++i;
                while (IsSpace(i, last)) {
                    ++i;
                }
                // A combinator at the very end, as in "p >", has no compound to its right, so the
                // selector fails.
                if (i == last) {
                    return false;
                }
            } else if (space) {
                combinator = Combinator::Descendant;
            } else {
                return false;
            }
        }
        // Computed once for each parsed selector, so rules can be ordered later without counting
        // again.
        selector.specificity = SpecificityOf(selector);
        return true;
    }

    // Counts ids, then classes together with attribute selectors and all pseudo-classes
    // (never-matching states included), then types; the universal selector counts for nothing. A
    // packed value is read back here as value >> 20 for ids, (value >> 10) & 1023 for classes and
    // value & 1023 for types.
    static Specificity SpecificityOfSimples(const std::vector<SimpleSelector>& simples) {
        std::uint32_t ids = 0;
        std::uint32_t classes = 0;
        std::uint32_t types = 0;
        for (const SimpleSelector& simple : simples) {
            switch (simple.kind) {
                case SimpleKind::Type:
                    ++types;
                    break;
                case SimpleKind::Universal:
                    break;
                case SimpleKind::Id:
                    ++ids;
                    break;
                case SimpleKind::Class:
                case SimpleKind::Attribute:
                case SimpleKind::PseudoClass:
                    ++classes;
                    break;
                case SimpleKind::Not: {
                    // A :not takes the specificity of its most specific argument, not the sum of
                    // its arguments: :not(#a, .b) adds one id and no class.
                    Specificity most = 0;
                    for (const auto& argument : simple.negated) {
                        most = std::max(most, SpecificityOfSimples(argument));
                    }
                    // Each field on its own, so that many negations saturate rather than
                    // carry into the next field.
                    ids += most >> 20;
                    classes += (most >> 10) & 1023;
                    types += most & 1023;
                    break;
                }
            }
        }
        return MakeSpecificity(ids, classes, types);
    }

    static Specificity SpecificityOf(const Selector& selector) {
        // A pseudo-element counts as one type, so the total starts at 1. Each field is then added
        // across compounds: for "#nav li.item::before", #nav gives 1,0,0 and li.item gives 0,1,1,
        // so the total is 1 id, 1 class and 2 types.
        Specificity total = selector.pseudoElement != PseudoElement::None ? 1 : 0;
        for (const CompoundSelector& compound : selector.compounds) {
            const Specificity s = SpecificityOfSimples(compound.simples);
            total = MakeSpecificity((total >> 20) + (s >> 20),
                                    ((total >> 10) & 1023) + ((s >> 10) & 1023),
                                    (total & 1023) + (s & 1023));
        }
        return total;
    }

    // A namespace prefix at i ("ns|", "*|", "|") followed by a name or "*": where the name
    // starts, and which namespace was asked for. Returns i itself when there is no prefix.
    // `forAttribute` also accepts "[a|=v]" as a name, not a prefix.
    bool ReadPrefix(std::size_t& i, std::size_t last, SimpleSelector& simple, bool& failed) {
        // When it returns false, i is left where it was. failed is set only when the prefix names
        // an undeclared namespace, so the caller can tell "no prefix" apart from "bad prefix".
        failed = false;
        // A prefix counts only if a name or '*' follows the bar; otherwise every token is left for
        // the caller to read.
        auto nameAt = [&](std::size_t k) {
            return k < last && (t_[k].type == CssTokenType::Ident || IsDelim(t_[k], '*'));
        };
        // A bare leading bar, as in "|p", asks for elements in no namespace.
        if (IsDelim(t_[i], '|') && nameAt(i + 1)) {
            simple.ns = NamespaceMatch::None;
            i += 1;
            return true;
        }
        // "*|p" accepts any namespace. "svg|rect" looks the prefix up, and a prefix bound to an
        // empty URI also means no namespace, through SetNamespace.
        if (i + 1 < last && IsDelim(t_[i + 1], '|') && nameAt(i + 2)) {
            if (IsDelim(t_[i], '*')) {
                simple.ns = NamespaceMatch::Any;
            } else if (t_[i].type == CssTokenType::Ident) {
                const std::string* uri = namespaces_.Find(t_[i].value);
                if (uri == nullptr) {
                    failed = true;
                    return false;
                }
                SetNamespace(simple, *uri);
            } else {
                return false;
            }
            i += 2;
            return true;
        }
        return false;
    }

    // The URI is kept as text until InternSimples gives it an atom.
    static void SetNamespace(SimpleSelector& simple, const std::string& uri) {
        if (uri.empty()) {
            simple.ns = NamespaceMatch::None;
        } else {
            simple.ns = NamespaceMatch::Specific;
            simple.namespaceUri = uri;
        }
    }

    // Reads one compound starting at i and moves i past the tokens it used. It returns false on a
    // malformed part, and also when nothing at all was read. An optional type or universal
    // selector comes first, then id, class, attribute and pseudo selectors until a token that
    // cannot start one. pseudoElement is null inside :not, where pseudo-elements are refused.
    bool ParseCompound(std::size_t& i, std::size_t last, std::vector<SimpleSelector>& simples,
                       PseudoElement* pseudoElement, InsideNot insideNot) {
        const std::size_t start = i;
        // Type or universal selector, with its namespace.
        if (i < last &&
            (t_[i].type == CssTokenType::Ident || IsDelim(t_[i], '*') || IsDelim(t_[i], '|'))) {
            SimpleSelector simple;
            // The default namespace applies here only to type and universal selectors; an explicit
            // prefix read next replaces it. Attribute selectors reset the namespace in
            // ParseAttribute.
            if (namespaces_.defaultUri) {
                SetNamespace(simple, *namespaces_.defaultUri);
            }
            bool failed = false;
            // The return value is not needed: without a prefix, i stays on the name itself, which
            // the next lines read.
            ReadPrefix(i, last, simple, failed);
            if (failed) {
                return false;
            }
            if (t_[i].type == CssTokenType::Ident) {
                simple.kind = SimpleKind::Type;
                simple.name = t_[i].value;
                simples.push_back(std::move(simple));
            } else if (IsDelim(t_[i], '*')) {
                simple.kind = SimpleKind::Universal;
                // "*|*" matches every element, so it adds no simple. The compound still counts as
                // read because i has moved past it.
                if (simple.ns != NamespaceMatch::Any) {
                    simples.push_back(std::move(simple));
                }
            } else {
                return false;
            }
            ++i;
        }
        while (i < last) {
            if (simples.size() >= kMaxSimplesPerCompound) {
                return false;
            }
            const CssToken& token = t_[i];
            if (pseudoElement != nullptr && *pseudoElement != PseudoElement::None) {
                // Only a state may follow a pseudo-element ("::before:hover"), and it never holds.
                if (token.type == CssTokenType::Colon && i + 1 < last &&
                    t_[i + 1].type == CssTokenType::Ident && NeverMatchingState(t_[i + 1].value)) {
                    SimpleSelector never;
                    never.kind = SimpleKind::PseudoClass;
                    never.pseudo = PseudoClass::Never;
                    simples.push_back(std::move(never));
                    i += 2;
                    continue;
                }
                // Any other token after a pseudo-element ends the compound. ParseComplex then
                // fails on that token unless it is trailing whitespace.
                break;
            }
            if (token.type == CssTokenType::Hash) {
                // A hash is an id only when its text could be an identifier. "#1a" is a hash token
                // of the other kind, so it fails.
                if (token.hashKind != HashKind::Id) {
                    return false;
                }
                SimpleSelector simple;
                simple.kind = SimpleKind::Id;
                simple.name = token.value;
                simples.push_back(std::move(simple));
                ++i;
            } else if (IsDelim(token, '.')) {
                // A dot must be followed directly by an identifier, so ". a" and a trailing "."
                // both fail.
                if (i + 1 >= last || t_[i + 1].type != CssTokenType::Ident) {
                    return false;
                }
                SimpleSelector simple;
                simple.kind = SimpleKind::Class;
                simple.name = t_[i + 1].value;
                simples.push_back(std::move(simple));
                i += 2;
            } else if (token.type == CssTokenType::OpenSquare) {
                // SkipComponent jumps past the whole bracket block, which must end inside the
                // range and on a ']'. An unclosed "[href" at the end of the text fails here. Only
                // the tokens between the brackets go to ParseAttribute.
                const std::size_t end = t_.SkipComponent(i);
                if (end > last || t_[end - 1].type != CssTokenType::CloseSquare) {
                    return false;
                }
                SimpleSelector simple;
                if (!ParseAttribute(i + 1, end - 1, simple)) {
                    return false;
                }
                simples.push_back(std::move(simple));
                i = end;
            } else if (token.type == CssTokenType::Colon) {
                // ParsePseudo moves i itself, past the colon or colons and the name or function.
                if (!ParsePseudo(i, last, simples, pseudoElement, insideNot)) {
                    return false;
                }
            } else {
                // Whitespace, a combinator or a comma ends the compound, and ParseComplex decides
                // what it means.
                break;
            }
        }
        // An empty compound, such as the gap between two combinators in "a > > b", reads nothing
        // and so fails.
        return i > start;
    }

    // Reads the inside of one attribute selector: an optional namespace prefix, the name, an
    // optional operator with its value, and an optional case flag. Attribute names never take the
    // default namespace: ns starts as None, and only an explicit prefix changes it.
    bool ParseAttribute(std::size_t i, std::size_t last, SimpleSelector& simple) {
        Trim(i, last);
        simple.kind = SimpleKind::Attribute;
        simple.ns = NamespaceMatch::None;
        if (i >= last) {
            return false;
        }
        bool failed = false;
        // "[a|=v]" is a name and an operator, not a prefix.
        const bool dashMatch = i + 2 < last && t_[i].type == CssTokenType::Ident &&
                               IsDelim(t_[i + 1], '|') && IsDelim(t_[i + 2], '=');
        if (!dashMatch) {
            ReadPrefix(i, last, simple, failed);
        }
        if (failed || i >= last || t_[i].type != CssTokenType::Ident) {
            return false;
        }
        simple.name = t_[i].value;
        ++i;
        while (IsSpace(i, last)) {
            ++i;
        }
        // "[href]" only requires the attribute to exist, whatever its value.
        if (i == last) {
            simple.match = AttributeMatch::Exists;
            return true;
        }
        if (IsDelim(t_[i], '=')) {
            simple.match = AttributeMatch::Equals;
            ++i;
        } else if (t_[i].type == CssTokenType::Delim && i + 1 < last && IsDelim(t_[i + 1], '=')) {
            switch (t_[i].delim) {
                case '~':
                    simple.match = AttributeMatch::Includes;
                    break;
                case '|':
                    simple.match = AttributeMatch::DashMatch;
                    break;
                case '^':
                    simple.match = AttributeMatch::Prefix;
                    break;
                case '$':
                    simple.match = AttributeMatch::Suffix;
                    break;
                case '*':
                    simple.match = AttributeMatch::Substring;
                    break;
                default:
                    return false;
            }
            i += 2;
        } else {
            return false;
        }
        while (IsSpace(i, last)) {
            ++i;
        }
        // The value may be an identifier or a quoted string, so [type=text] and [type="text"] read
        // the same. A number, as in [x=1], fails.
        if (i == last ||
            (t_[i].type != CssTokenType::Ident && t_[i].type != CssTokenType::String)) {
            return false;
        }
        simple.value = t_[i].value;
        ++i;
        while (IsSpace(i, last)) {
            ++i;
        }
        // A trailing "i" makes the value compare without regard to ASCII case. "s" is accepted and
        // keeps the default. Any other identifier, or any token left after the flag, fails.
        if (i < last && t_[i].type == CssTokenType::Ident) {
            if (CssEqualsIgnoringAsciiCase(t_[i].value, "i")) {
                simple.valueCase = CaseSensitivity::AsciiInsensitive;
            } else if (!CssEqualsIgnoringAsciiCase(t_[i].value, "s")) {
                return false;
            }
            ++i;
            while (IsSpace(i, last)) {
                ++i;
            }
        }
        return i == last;
    }

    // Names of states that are accepted but always treated as false: ParsePseudo keeps them as
    // PseudoClass::Never, so a selector that uses one still parses and simply never matches,
    // instead of failing the whole list.
    static bool NeverMatchingState(std::string_view name) {
        static constexpr std::string_view kStates[] = {
            "hover",         "focus",        "active",        "visited",    "focus-within",
            "focus-visible", "target",       "target-within", "checked",    "disabled",
            "enabled",       "default",      "indeterminate", "required",   "optional",
            "valid",         "invalid",      "read-only",     "read-write", "placeholder-shown",
            "in-range",      "out-of-range", "playing",       "paused",     "fullscreen",
            "user-invalid",  "user-valid",   "blank",         "current",    "past",
            "future",        "autofill",     "modal",         "defined"};
        for (const std::string_view state : kStates) {
            if (CssEqualsIgnoringAsciiCase(name, state)) {
                return true;
            }
        }
        return false;
    }

    // Only these four names are pseudo-elements; any other name gives None.
    static PseudoElement PseudoElementNamed(std::string_view name) {
        if (CssEqualsIgnoringAsciiCase(name, "before")) {
            return PseudoElement::Before;
        }
        if (CssEqualsIgnoringAsciiCase(name, "after")) {
            return PseudoElement::After;
        }
        if (CssEqualsIgnoringAsciiCase(name, "first-letter")) {
            return PseudoElement::FirstLetter;
        }
        if (CssEqualsIgnoringAsciiCase(name, "first-line")) {
            return PseudoElement::FirstLine;
        }
        return PseudoElement::None;
    }

    // Reads ":name", "::name" or ":name(args)", starting at the colon at i. A pseudo-element is
    // written through pseudoElement, and a pseudo-class is appended to simples. An unknown name
    // fails the selector, except the states listed in NeverMatchingState.
    bool ParsePseudo(std::size_t& i, std::size_t last, std::vector<SimpleSelector>& simples,
                     PseudoElement* pseudoElement, InsideNot insideNot) {
        ++i;  // the colon
        // A second colon makes this a pseudo-element written with two colons.
        const bool element = i < last && t_[i].type == CssTokenType::Colon;
        if (element) {
            ++i;
        }
        if (i >= last) {
            return false;
        }
        const CssToken& token = t_[i];
        if (token.type == CssTokenType::Ident) {
            const std::string_view name = token.value;
            const PseudoElement pseudo = PseudoElementNamed(name);
            // The four of CSS 2 may still be written with one colon.
            if (element || pseudo != PseudoElement::None) {
                // A name after two colons that is not one of the four fails, and so does any
                // pseudo-element inside :not, where pseudoElement is null.
                if (pseudo == PseudoElement::None || pseudoElement == nullptr) {
                    return false;
                }
                *pseudoElement = pseudo;
                ++i;
                return true;
            }
            SimpleSelector simple;
            simple.kind = SimpleKind::PseudoClass;
            struct Named {
                std::string_view name;
                PseudoClass pseudo;
            };
            static constexpr Named kNamed[] = {
                {"first-child", PseudoClass::FirstChild},
                {"last-child", PseudoClass::LastChild},
                {"only-child", PseudoClass::OnlyChild},
                {"first-of-type", PseudoClass::FirstOfType},
                {"last-of-type", PseudoClass::LastOfType},
                {"only-of-type", PseudoClass::OnlyOfType},
                {"root", PseudoClass::Root},
                {"empty", PseudoClass::Empty},
                {"link", PseudoClass::Link},
                {"any-link", PseudoClass::Link},
            };
            bool known = false;
            for (const Named& named : kNamed) {
                if (CssEqualsIgnoringAsciiCase(name, named.name)) {
                    simple.pseudo = named.pseudo;
                    known = true;
                    break;
                }
            }
            // An unknown pseudo-class name that is not a listed state, such as ":bogus", fails the
            // whole selector.
            if (!known) {
                if (!NeverMatchingState(name)) {
                    return false;
                }
                simple.pseudo = PseudoClass::Never;
            }
            simples.push_back(std::move(simple));
            ++i;
            return true;
        }
        // After two colons only an identifier may follow; a function, or any token after the colon
        // that is neither an identifier nor a function, fails.
        if (token.type != CssTokenType::Function || element) {
            return false;
        }
        // The function's parentheses must close inside the range; the trimmed tokens between them
        // are its arguments.
        const std::size_t end = t_.SkipComponent(i);
        if (end > last || t_[end - 1].type != CssTokenType::CloseParen) {
            return false;
        }
        std::size_t argsFirst = i + 1;
        std::size_t argsLast = end - 1;
        Trim(argsFirst, argsLast);
        SimpleSelector simple;
        simple.kind = SimpleKind::PseudoClass;
        const std::string_view name = token.value;
        bool read = false;
        if (CssEqualsIgnoringAsciiCase(name, "not")) {
            simple.kind = SimpleKind::Not;
            // A :not nested inside another :not is refused, because the inner call is made with
            // InsideNot::Yes.
            read = insideNot == InsideNot::No && ParseNegation(argsFirst, argsLast, simple);
        } else if (CssEqualsIgnoringAsciiCase(name, "lang")) {
            simple.pseudo = PseudoClass::Lang;
            // After trimming, exactly one token must remain: :lang(en) and :lang("en") read, but
            // :lang(en, fr) fails. The value is kept as written, and LangMatches compares it
            // without regard to ASCII case.
            read = argsLast == argsFirst + 1 && (t_[argsFirst].type == CssTokenType::Ident ||
                                                 t_[argsFirst].type == CssTokenType::String);
            if (read) {
                simple.value = t_[argsFirst].value;
            }
        } else {
            struct Nth {
                std::string_view name;
                PseudoClass pseudo;
            };
            static constexpr Nth kNth[] = {
                {"nth-child", PseudoClass::NthChild},
                {"nth-last-child", PseudoClass::NthLastChild},
                {"nth-of-type", PseudoClass::NthOfType},
                {"nth-last-of-type", PseudoClass::NthLastOfType},
            };
            // A function name that matches none of the four leaves read false, so an unknown
            // functional pseudo-class fails.
            for (const Nth& nth : kNth) {
                if (CssEqualsIgnoringAsciiCase(name, nth.name)) {
                    simple.pseudo = nth.pseudo;
                    read = ParseNth(argsFirst, argsLast, simple.a, simple.b);
                    break;
                }
            }
        }
        if (!read) {
            return false;
        }
        simples.push_back(std::move(simple));
        i = end;
        return true;
    }

    // Each comma-separated argument must be one compound that uses its whole range. ":not(p a)"
    // fails because the space leaves "a" unread, and ":not()" and ":not(p,)" fail on an empty
    // piece. The compounds are kept as separate alternatives: the negation holds when none of them
    // matches.
    bool ParseNegation(std::size_t first, std::size_t last, SimpleSelector& simple) {
        for (std::size_t start = first; start <= last;) {
            std::size_t end = NextComma(start, last);
            const std::size_t next = end + 1;
            std::size_t i = start;
            Trim(i, end);
            std::vector<SimpleSelector> compound;
            if (i == end || !ParseCompound(i, end, compound, nullptr, InsideNot::Yes) || i != end) {
                return false;
            }
            simple.negated.push_back(std::move(compound));
            start = next;
        }
        return !simple.negated.empty();
    }

    // "an+b", "odd", "even", as CSS Syntax reads them; white space inside is tolerated.
    bool ParseNth(std::size_t first, std::size_t last, int& a, int& b) const {
        // Builds one lower-case string from the tokens' source text and skips whitespace, so "2n +
        // 1" and "2N+1" both become "2n+1" before the split at 'n'. Only identifier, number,
        // dimension and sign tokens may appear.
        std::string text;
        for (std::size_t i = first; i < last; ++i) {
            if (t_[i].type == CssTokenType::Whitespace) {
                continue;
            }
            if (t_[i].type != CssTokenType::Ident && t_[i].type != CssTokenType::Number &&
                t_[i].type != CssTokenType::Dimension && !IsDelim(t_[i], '+') &&
                !IsDelim(t_[i], '-')) {
                return false;
            }
            text += CssAsciiLower(t_.Slice(i, i + 1));
        }
        if (text == "odd") {
            a = 2;
            b = 1;
            return true;
        }
        if (text == "even") {
            a = 2;
            b = 0;
            return true;
        }
        // Worked cases: "-n+3" gives before "-" and after "+3", so a = -1 and b = 3; "2n" gives a
        // = 2 and b = 0; "5" has no 'n', so a = 0 and b = 5.
        const std::size_t n = text.find('n');
        if (n == std::string::npos) {
            a = 0;
            return ReadInteger(text, b);
        }
        const std::string_view before = std::string_view(text).substr(0, n);
        const std::string_view after = std::string_view(text).substr(n + 1);
        if (before.empty() || before == "+") {
            a = 1;
        } else if (before == "-") {
            a = -1;
        } else if (!ReadInteger(before, a)) {
            return false;
        }
        if (after.empty()) {
            b = 0;
            return true;
        }
        // Only a signed integer may follow the 'n', so "2n1" fails.
        if (after[0] != '+' && after[0] != '-') {
            return false;
        }
        return ReadInteger(after, b);
    }

    // Accepts an optional sign and then 1 to 9 decimal digits. Nine digits at most keep result *
    // 10 within int, since 999999999 is below 2^31.
    static bool ReadInteger(std::string_view text, int& value) {
        bool negative = false;
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
            negative = text[0] == '-';
            text.remove_prefix(1);
        }
        if (text.empty() || text.size() > 9) {
            return false;
        }
        int result = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                return false;
            }
            result = result * 10 + (c - '0');
        }
        value = negative ? -result : result;
        return true;
    }

    const CssTokens& t_;
    const CssNamespaces& namespaces_;
};

// ---------------------------------------------------------------------------------------------
// Matching

bool IsSelectorSpace(char c) {
    // The five CSS whitespace characters. An [attr~=value] value that contains any of them can
    // never equal a single word of the attribute.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Compared here rather than by memcmp: the values selectors test are a few letters, fewer than
// a call costs, and a rule with a prefix or suffix is tried on many elements.
inline bool SameText(std::string_view a, std::string_view b, CaseSensitivity sensitivity) {
    // With the case flag, the comparison ignores ASCII case through CssEqualsIgnoringAsciiCase;
    // otherwise the lengths must agree before the bytes are compared.
    if (sensitivity != CaseSensitivity::Sensitive) {
        return CssEqualsIgnoringAsciiCase(a, b);
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Applies one attribute selector's operator to one attribute value, using the selector's case
// flag.
bool MatchAttributeValue(const SimpleSelector& simple, std::string_view value) {
    const std::string_view wanted = simple.value;
    const CaseSensitivity cs = simple.valueCase;
    switch (simple.match) {
        case AttributeMatch::Exists:
            return true;
        case AttributeMatch::Equals:
            return SameText(value, wanted, cs);
        case AttributeMatch::Includes:
            // A wanted word that is empty or contains whitespace cannot be one of the
            // space-separated words, so it never matches.
            if (wanted.empty() || std::any_of(wanted.begin(), wanted.end(),
                                              [](char c) { return IsSelectorSpace(c); })) {
                return false;
            }
            return AnyClassToken(
                value, [&](std::string_view token) { return SameText(token, wanted, cs); });
        // Matches the whole value, or a leading part followed directly by '-'. With wanted "en",
        // both "en" and "en-GB" match, but "english" does not.
        case AttributeMatch::DashMatch:
            return SameText(value, wanted, cs) ||
                   (value.size() > wanted.size() && value[wanted.size()] == '-' &&
                    SameText(value.substr(0, wanted.size()), wanted, cs));
        case AttributeMatch::Prefix:
            // An empty wanted string never matches for ^=, $= or *=, even though every value
            // starts with it.
            return !wanted.empty() && value.size() >= wanted.size() &&
                   SameText(value.substr(0, wanted.size()), wanted, cs);
        case AttributeMatch::Suffix:
            return !wanted.empty() && value.size() >= wanted.size() &&
                   SameText(value.substr(value.size() - wanted.size()), wanted, cs);
        case AttributeMatch::Substring:
            if (wanted.empty() || value.size() < wanted.size()) {
                return false;
            }
            // Tries every offset. For the value "ebook" and wanted "bo", the windows are "eb" at 0
            // and "bo" at 1, which matches; a 5-byte value and a 2-byte wanted give offsets 0 to
            // 3.
            for (std::size_t i = 0; i + wanted.size() <= value.size(); ++i) {
                if (SameText(value.substr(i, wanted.size()), wanted, cs)) {
                    return true;
                }
            }
            return false;
    }
    return false;
}

// Checks the namespace of an element or attribute against the selector's constraint. None requires
// no namespace (kEmptyName). Specific compares with the NameId bound to the selector's atom, and
// an atom past the end of the bound list never matches.
bool MatchNamespace(const SimpleSelector& simple, const SelectorContext& context,
                    NameId namespaceUri) {
    switch (simple.ns) {
        case NamespaceMatch::Any:
            return true;
        case NamespaceMatch::None:
            return namespaceUri == kEmptyName;
        case NamespaceMatch::Specific:
            return simple.namespaceAtom < context.atoms.size() &&
                   context.atoms[simple.namespaceAtom] == namespaceUri;
    }
    return false;
}

// position is the 1-based sibling index; it matches when position = a*k + b for some integer k >=
// 0. For odd (a=2, b=1), position 5 gives offset 4, and 4 % 2 = 0 with 4 / 2 = 2 >= 0, so it
// matches; position 4 gives offset 3, which does not divide. With a = -1 and b = 3, positions 1 to
// 3 match, but position 4 gives 1 / -1 = -1 < 0.
bool NthMatches(int a, int b, std::int64_t position) {
    const std::int64_t offset = position - b;
    if (a == 0) {
        return offset == 0;
    }
    return offset % a == 0 && offset / a >= 0;
}

// Two elements are of the same type when both their local-name NameIds and their namespace NameIds
// are equal.
bool SameType(const DocumentTree& tree, NodeIndex x, NodeIndex y) {
    return tree.name(x).local == tree.name(y).local &&
           tree.name(x).namespaceUri == tree.name(y).namespaceUri;
}

// The element's 1-based position among its element siblings (of its type only, if asked),
// counted from the start or from the end.
enum class CountFrom : std::uint8_t { Start, End };
enum class CountOnly : std::uint8_t { All, SameType };
// Walks every earlier (or later) element sibling, so each call costs the number of siblings on
// that side: nth-of-type on the last of n siblings walks n - 1 of them.
std::int64_t SiblingPosition(const DocumentTree& tree, NodeIndex element, CountFrom from,
                             CountOnly only) {
    std::int64_t position = 1;
    NodeIndex sibling = from == CountFrom::Start ? tree.PreviousElementSibling(element)
                                                 : tree.NextElementSibling(element);
    while (sibling != kNoNode) {
        if (only == CountOnly::All || SameType(tree, sibling, element)) {
            ++position;
        }
        sibling = from == CountFrom::Start ? tree.PreviousElementSibling(sibling)
                                           : tree.NextElementSibling(sibling);
    }
    return position;
}

// Starts at the element itself and moves up. The nearest element that has xml:lang (looked for
// first) or a lang attribute with no namespace decides, and elements above it are not looked at.
// When no element has either attribute, :lang never matches.
bool LangMatches(const SimpleSelector& simple, const SelectorContext& context, NodeIndex element) {
    const DocumentTree& tree = *context.tree;
    for (NodeIndex e = element; e != kNoNode; e = tree.parent(e)) {
        std::optional<std::string_view> lang =
            FindAttribute(tree, e, context.xmlNamespace, context.langName);
        if (!lang) {
            lang = FindAttribute(tree, e, kEmptyName, context.langName);
        }
        if (!lang) {
            continue;
        }
        const std::string_view range = simple.value;
        // The range matches the whole language, or a leading part of it followed by '-': :lang(en)
        // matches "en" and "EN-us" but not "eng". An empty range matches only an empty value,
        // because the prefix branch needs a non-empty range.
        return CssEqualsIgnoringAsciiCase(*lang, range) ||
               (lang->size() > range.size() && (*lang)[range.size()] == '-' && !range.empty() &&
                CssEqualsIgnoringAsciiCase(lang->substr(0, range.size()), range));
    }
    return false;
}

bool MatchPseudoClass(const SimpleSelector& simple, const SelectorContext& context,
                      NodeIndex element) {
    const DocumentTree& tree = *context.tree;
    switch (simple.pseudo) {
        case PseudoClass::FirstChild:
            return tree.PreviousElementSibling(element) == kNoNode;
        case PseudoClass::LastChild:
            return tree.NextElementSibling(element) == kNoNode;
        case PseudoClass::OnlyChild:
            return tree.PreviousElementSibling(element) == kNoNode &&
                   tree.NextElementSibling(element) == kNoNode;
        case PseudoClass::FirstOfType:
            return SiblingPosition(tree, element, CountFrom::Start, CountOnly::SameType) == 1;
        case PseudoClass::LastOfType:
            return SiblingPosition(tree, element, CountFrom::End, CountOnly::SameType) == 1;
        case PseudoClass::OnlyOfType:
            // Only-of-type needs both walks: no earlier and no later sibling of the same type.
            return SiblingPosition(tree, element, CountFrom::Start, CountOnly::SameType) == 1 &&
                   SiblingPosition(tree, element, CountFrom::End, CountOnly::SameType) == 1;
        case PseudoClass::NthChild:
            return NthMatches(simple.a, simple.b,
                              SiblingPosition(tree, element, CountFrom::Start, CountOnly::All));
        case PseudoClass::NthLastChild:
            return NthMatches(simple.a, simple.b,
                              SiblingPosition(tree, element, CountFrom::End, CountOnly::All));
        case PseudoClass::NthOfType:
            return NthMatches(
                simple.a, simple.b,
                SiblingPosition(tree, element, CountFrom::Start, CountOnly::SameType));
        case PseudoClass::NthLastOfType:
            return NthMatches(simple.a, simple.b,
                              SiblingPosition(tree, element, CountFrom::End, CountOnly::SameType));
        case PseudoClass::Lang:
            return LangMatches(simple, context, element);
        case PseudoClass::Root:
            return tree.parent(element) == kNoNode;
        case PseudoClass::Empty:
            // Any element child, or any child whose text is not empty, makes the element
            // non-empty; children with empty text are ignored.
            for (NodeIndex child = tree.firstChild(element); child != kNoNode;
                 child = tree.nextSibling(child)) {
                if (tree.IsElement(child) || !tree.TextOf(child).empty()) {
                    return false;
                }
            }
            return true;
        case PseudoClass::Link:
            // An element is a link only when its local name is "a" and it has an href attribute in
            // no namespace; the element's own namespace is not checked.
            return tree.name(element).local == context.aName &&
                   FindAttribute(tree, element, kEmptyName, context.hrefName).has_value();
        case PseudoClass::Never:
            return false;
    }
    return false;
}

// `known`, where given, is one of the simples already known to match.
bool MatchSimples(const std::vector<SimpleSelector>& simples, const SelectorContext& context,
                  NodeIndex element, const SimpleSelector* known = nullptr);

// Compares the element's local name with the NameId bound to the atom, then checks the namespace.
// An atom index past the end of the bound list never matches.
inline bool MatchType(const SimpleSelector& simple, const SelectorContext& context,
                      NodeIndex element) {
    const QualifiedName& name = context.tree->name(element);
    return simple.nameAtom < context.atoms.size() && name.local == context.atoms[simple.nameAtom] &&
           MatchNamespace(simple, context, name.namespaceUri);
}

// Every attribute with this local name is tried until one matches. With "*|" several attributes of
// one local name in different namespaces may exist, and any one whose namespace and value both fit
// is enough.
bool MatchAttribute(const SimpleSelector& simple, const SelectorContext& context,
                    NodeIndex element) {
    if (simple.nameAtom >= context.atoms.size()) {
        return false;
    }
    const DocumentTree& tree = *context.tree;
    const NameId local = context.atoms[simple.nameAtom];
    for (const TreeAttribute& attribute : tree.attributes(element)) {
        if (attribute.name.local == local &&
            MatchNamespace(simple, context, attribute.name.namespaceUri) &&
            MatchAttributeValue(simple, tree.ValueOf(attribute))) {
            return true;
        }
    }
    return false;
}

bool MatchSimple(const SimpleSelector& simple, const SelectorContext& context, NodeIndex element) {
    const DocumentTree& tree = *context.tree;
    switch (simple.kind) {
        case SimpleKind::Type:
            return MatchType(simple, context, element);
        case SimpleKind::Universal:
            return MatchNamespace(simple, context, tree.name(element).namespaceUri);
        case SimpleKind::Id: {
            // The id is the id attribute in no namespace, compared case-sensitively; an element
            // without one never matches.
            const auto id = FindAttribute(tree, element, kEmptyName, context.idName);
            return id && *id == simple.name;
        }
        case SimpleKind::Class: {
            // Each class name must match exactly, case included.
            const auto list = FindAttribute(tree, element, kEmptyName, context.className);
            return list && AnyClassToken(
                               *list, [&](std::string_view token) { return token == simple.name; });
        }
        case SimpleKind::Attribute:
            return MatchAttribute(simple, context, element);
        case SimpleKind::PseudoClass:
            return MatchPseudoClass(simple, context, element);
        case SimpleKind::Not:
            // The negation fails as soon as any one of its argument compounds matches.
            for (const auto& argument : simple.negated) {
                if (MatchSimples(argument, context, element)) {
                    return false;
                }
            }
            return true;
    }
    return false;
}

bool MatchSimples(const std::vector<SimpleSelector>& simples, const SelectorContext& context,
                  NodeIndex element, const SimpleSelector* known) {
    // All simples must match. The simple at the address of known is skipped, because the caller
    // has already shown that it matches.
    for (const SimpleSelector& simple : simples) {
        if (&simple == known) {
            continue;
        }
        // Most simple selectors tried are element names, whose test is a comparison of two
        // interned names: made here, it spares the call.
        if (simple.kind == SimpleKind::Type) {
            if (!MatchType(simple, context, element)) {
                return false;
            }
        } else if (!MatchSimple(simple, context, element)) {
            return false;
        }
    }
    return true;
}

// A failure tells the caller how far up or back it may stop trying: a compound that fails
// against every ancestor fails for any higher one, so a descendant selector costs a walk up,
// not a walk per ancestor per compound.
enum class Match : std::uint8_t { Matches, FailsLocally, FailsAllSiblings, FailsCompletely };

// Matches compounds[index] against element, then follows the compound's combinator and recurses to
// the compound on its left, against ancestors or earlier siblings, down to index 0. It is first
// called with the last compound, and known is passed only to that first, rightmost call.
Match MatchFrom(const Selector& selector, std::size_t index, const SelectorContext& context,
                NodeIndex element, const SimpleSelector* known = nullptr) {
    const CompoundSelector& compound = selector.compounds[index];
    if (!MatchSimples(compound.simples, context, element, known)) {
        return Match::FailsLocally;
    }
    if (index == 0) {
        return Match::Matches;
    }
    const DocumentTree& tree = *context.tree;
    switch (compound.combinator) {
        case Combinator::Descendant:
            // A FailsCompletely from above means no higher ancestor can match either, so the walk
            // stops; FailsLocally and FailsAllSiblings move on to the next ancestor. For "div p
            // span" on a span, each ancestor is tried as p; when an ancestor p has no div above
            // it, the outer walk ends too, because the span's higher ancestors are also ancestors
            // of that p.
            for (NodeIndex up = tree.parent(element); up != kNoNode; up = tree.parent(up)) {
                const Match match = MatchFrom(selector, index - 1, context, up);
                if (match == Match::Matches || match == Match::FailsCompletely) {
                    return match;
                }
            }
            // Reaching the root without a match also fails completely.
            return Match::FailsCompletely;
        case Combinator::Child: {
            const NodeIndex up = tree.parent(element);
            if (up == kNoNode) {
                return Match::FailsCompletely;
            }
            // The parent's result passes up unchanged, so a FailsLocally here lets an enclosing
            // descendant walk try the next ancestor.
            return MatchFrom(selector, index - 1, context, up);
        }
        case Combinator::NextSibling: {
            const NodeIndex before = tree.PreviousElementSibling(element);
            if (before == kNoNode) {
                // With no earlier element sibling, no sibling can match, but an enclosing
                // descendant walk may still try other ancestors.
                return Match::FailsAllSiblings;
            }
            return MatchFrom(selector, index - 1, context, before);
        }
        case Combinator::SubsequentSibling:
            for (NodeIndex before = tree.PreviousElementSibling(element); before != kNoNode;
                 before = tree.PreviousElementSibling(before)) {
                const Match match = MatchFrom(selector, index - 1, context, before);
                // Only a local failure moves on to the next earlier sibling; a match, or a failure
                // that reaches further, is returned as it is.
                if (match != Match::FailsLocally) {
                    return match;
                }
            }
            return Match::FailsAllSiblings;
    }
    return Match::FailsCompletely;
}

// Gives type names, attribute names and specific namespace URIs atom indexes, and descends into
// :not arguments. Ids and classes stay as text and are compared as strings.
void InternSimples(SelectorAtoms& atoms, std::vector<SimpleSelector>& simples) {
    for (SimpleSelector& simple : simples) {
        if (simple.kind == SimpleKind::Type || simple.kind == SimpleKind::Attribute) {
            simple.nameAtom = atoms.Intern(simple.name);
        }
        if (simple.ns == NamespaceMatch::Specific) {
            simple.namespaceAtom = atoms.Intern(simple.namespaceUri);
        }
        for (auto& argument : simple.negated) {
            InternSimples(atoms, argument);
        }
    }
}

}  // namespace

// Tokenizes the text and parses it as a comma-separated selector list against the namespace table.
// Empty text gives no tokens and returns nullopt, and so does any malformed selector in the list.
std::optional<std::vector<Selector>> ParseSelectorList(std::string_view text,
                                                       const CssNamespaces& namespaces) {
    const CssTokens tokens(text);
    if (tokens.size() == 0) {
        return std::nullopt;
    }
    return SelectorParser(tokens, namespaces).ParseList(0, tokens.size());
}

// Returns the existing atom for text already interned. New text gets the next index, which is its
// position in texts_, so atoms count up from 0 and never change.
SelectorAtom SelectorAtoms::Intern(std::string_view text) {
    const auto found = index_.find(text);
    if (found != index_.end()) {
        return found->second;
    }
    const auto atom = static_cast<SelectorAtom>(texts_.size());
    texts_.emplace_back(text);
    index_.emplace(std::string(text), atom);
    return atom;
}

// Writes atom indexes into the selector in place. This must happen before matching, because
// MatchType and MatchAttribute read those atoms, and the list the context binds must come from
// these same atoms.
void SelectorAtoms::InternSelector(Selector& selector) {
    for (CompoundSelector& compound : selector.compounds) {
        InternSimples(*this, compound.simples);
    }
}

// Returns one NameId per atom, in atom order, so ids[atom] is that name in this tree. It is done
// once per tree, and a context views the result.
std::vector<NameId> SelectorAtoms::Bind(const DocumentTree& tree) const {
    std::vector<NameId> ids;
    ids.reserve(texts_.size());
    for (const std::string& text : texts_) {
        ids.push_back(tree.Find(text));
    }
    return ids;
}

// The context holds atoms as a std::span, which does not own its elements: the vector it views
// must outlive the context, and so must the tree.
SelectorContext SelectorContext::For(const DocumentTree& tree, std::span<const NameId> atoms) {
    SelectorContext context;
    context.tree = &tree;
    context.atoms = atoms;
    context.idName = tree.Find("id");
    context.className = tree.Find("class");
    context.hrefName = tree.Find("href");
    context.langName = tree.Find("lang");
    context.xmlNamespace = tree.Find(kXmlNamespace);
    context.aName = tree.Find("a");
    return context;
}

// Returns the value of the first attribute whose namespace and local name are both exactly these.
std::optional<std::string_view> FindAttribute(const DocumentTree& tree, NodeIndex element,
                                              NameId namespaceUri, NameId local) {
    // kNoName is never an attribute's name, so the scan is skipped.
    if (local == DocumentTree::kNoName) {
        return std::nullopt;
    }
    for (const TreeAttribute& attribute : tree.attributes(element)) {
        if (attribute.name.local == local && attribute.name.namespaceUri == namespaceUri) {
            return tree.ValueOf(attribute);
        }
    }
    return std::nullopt;
}

// An empty selector, an index outside the tree or a node that is not an element never matches.
// Otherwise matching starts at the last compound, and only a full match counts.
bool MatchesSelector(const Selector& selector, const SelectorContext& context, NodeIndex element) {
    if (selector.compounds.empty() || element >= context.tree->size() ||
        !context.tree->IsElement(element)) {
        return false;
    }
    return MatchFrom(selector, selector.compounds.size() - 1, context, element) == Match::Matches;
}

// Works like the overload above, but skips one simple of the rightmost compound that the caller
// already knows matches.
bool MatchesSelector(const Selector& selector, const SimpleSelector* known,
                     const SelectorContext& context, NodeIndex element) {
    if (selector.compounds.empty() || element >= context.tree->size() ||
        !context.tree->IsElement(element)) {
        return false;
    }
    return MatchFrom(selector, selector.compounds.size() - 1, context, element, known) ==
           Match::Matches;
}

// Meant for a Type or Attribute simple: a Type simple is compared as an element type, and any
// other kind is treated as an attribute selector.
bool MatchesTypeOrAttribute(const SimpleSelector& simple, const SelectorContext& context,
                            NodeIndex element) {
    return simple.kind == SimpleKind::Type ? MatchType(simple, context, element)
                                           : MatchAttribute(simple, context, element);
}

// On every call this form copies the selector, interns its names in new atoms and binds them to
// this tree, so matching many elements this way repeats that work for each. ids lives until the
// match has finished using the context built on it.
bool MatchesSelector(const Selector& selector, const DocumentTree& tree, NodeIndex element) {
    Selector interned = selector;
    SelectorAtoms atoms;
    atoms.InternSelector(interned);
    const std::vector<NameId> ids = atoms.Bind(tree);
    return MatchesSelector(interned, SelectorContext::For(tree, ids), element);
}

}  // namespace quirelle
