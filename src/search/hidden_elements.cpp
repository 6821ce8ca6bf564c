#include "search/hidden_elements.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "style/css_declaration.hpp"

namespace quirelle {

namespace {

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

// The `display` declaration of a block that holds: an important one over the others, and of
// equals the last. Null when the block sets no display.
const CssDeclaration* DisplayDeclaration(const std::vector<CssDeclaration>& declarations) {
    const CssDeclaration* holding = nullptr;
    for (const CssDeclaration& declaration : declarations) {
        if (declaration.property == "display" &&
            (holding == nullptr || declaration.important || !holding->important)) {
            holding = &declaration;
        }
    }
    return holding;
}

bool IsNone(const CssDeclaration& display) {
    return EqualsIgnoringAsciiCase(display.value, "none");
}

// Whether a rule outweighs another in the cascade.
template <typename Rule>
bool Outweighs(const Rule& a, const Rule& b) {
    if (a.important != b.important) {
        return a.important;
    }
    if (a.selector.specificity != b.selector.specificity) {
        return a.selector.specificity > b.selector.specificity;
    }
    return a.order > b.order;
}

// What HTML never draws (the reader's own sheet says display:none for them), and ruby
// annotations, drawn above their base: in the text they would part "山路を" into "山路やまみちを".
constexpr std::array<std::string_view, 17> kNeverShown = {
    "head",    "script",   "style", "title", "link",     "meta", "base",     "basefont", "datalist",
    "noembed", "noframes", "param", "rp",    "template", "area", "noscript", "rt"};

}  // namespace

void HiddenElements::Prepare(const std::vector<std::shared_ptr<const CssSheet>>& sheets,
                             const DocumentTree& tree) {
    hiding_.clear();
    showing_.clear();
    std::uint32_t order = 0;
    for (const auto& sheet : sheets) {
        for (const CssStyleRule& rule : sheet->rules) {
            ++order;
            const CssDeclaration* display = DisplayDeclaration(rule.declarations);
            if (display == nullptr) {
                continue;
            }
            std::vector<DisplayRule>& rules = IsNone(*display) ? hiding_ : showing_;
            for (const Selector& selector : rule.selectors) {
                // A rule for ::before or ::after sets what it generates, not the element.
                if (selector.pseudoElement == PseudoElement::None) {
                    rules.push_back({selector, display->important, order});
                    atoms_.InternSelector(rules.back().selector);
                }
            }
        }
    }
    boundAtoms_ = atoms_.Bind(tree);
    context_ = SelectorContext::For(tree, boundAtoms_);
    neverShown_.clear();
    for (const std::string_view name : kNeverShown) {
        if (const NameId id = tree.Find(name); id != DocumentTree::kNoName) {
            neverShown_.push_back(id);
        }
    }
    hiddenName_ = tree.Find("hidden");
    styleName_ = tree.Find("style");
}

bool HiddenElements::IsHidden(const DocumentTree& tree, NodeIndex element) const {
    if (std::find(neverShown_.begin(), neverShown_.end(), tree.name(element).local) !=
        neverShown_.end()) {
        return true;
    }
    // A `style` attribute's display outweighs every rule but an important one, unless it is
    // important itself.
    std::optional<CssDeclaration> inlineDisplay;
    for (const TreeAttribute& attribute : tree.attributes(element)) {
        if (attribute.name.namespaceUri != kEmptyName) {
            continue;
        }
        if (attribute.name.local == hiddenName_) {
            return true;
        }
        if (attribute.name.local == styleName_ &&
            tree.ValueOf(attribute).find("display") != std::string_view::npos) {
            const std::vector<CssDeclaration> declarations =
                ParseDeclarationBlock(tree.ValueOf(attribute));
            if (const CssDeclaration* display = DisplayDeclaration(declarations)) {
                inlineDisplay = *display;
            }
        }
    }
    if (inlineDisplay && inlineDisplay->important) {
        return IsNone(*inlineDisplay);
    }
    const DisplayRule* hiding = nullptr;
    for (const DisplayRule& rule : hiding_) {
        if ((hiding == nullptr || Outweighs(rule, *hiding)) &&
            MatchesSelector(rule.selector, context_, element)) {
            hiding = &rule;
        }
    }
    if (inlineDisplay && IsNone(*inlineDisplay)) {
        // Only an important rule outweighs the attribute.
        return std::none_of(showing_.begin(), showing_.end(), [&](const DisplayRule& rule) {
            return rule.important && (hiding == nullptr || Outweighs(rule, *hiding)) &&
                   MatchesSelector(rule.selector, context_, element);
        });
    }
    if (hiding == nullptr || (inlineDisplay && !hiding->important)) {
        return false;
    }
    // Most elements match no hiding rule, so the showing ones are matched only when one does.
    return std::none_of(showing_.begin(), showing_.end(), [&](const DisplayRule& rule) {
        return Outweighs(rule, *hiding) && MatchesSelector(rule.selector, context_, element);
    });
}

}  // namespace quirelle
