#include "layout/box_layout.hpp"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>

#include "document/text_offset.hpp"
#include "layout/box_border.hpp"
#include "layout/character_class.hpp"
#include "layout/float_area.hpp"
#include "layout/font_fallback.hpp"
#include "layout/table_layout.hpp"
#include "layout/text_shaping.hpp"
#include "layout/utf8.hpp"
#include "media/svg_embedding.hpp"

namespace quirelle {

namespace {

// A line never gets narrower than this, however deep the indents: text in a column one glyph
// wide is still text, where a width of nothing would loop.
constexpr double kMinimumLineWidth = 8.0;
// The gap between an outside list marker and its item's text.
constexpr double kMarkerGap = 8.0;

double Finite(double value, double fallback = 0.0) {
    return std::isfinite(value) ? value : fallback;
}

// A length whose percentage is of `base`; auto and none give `autoValue`.
double Resolve(const ComputedLength& length, double base, double autoValue = 0.0) {
    switch (length.unit) {
        case LengthUnit::Px:
            return Finite(length.value);
        case LengthUnit::Percent:
            return Finite(length.value * base / 100.0);
        case LengthUnit::Auto:
        case LengthUnit::None:
            return autoValue;
    }
    return autoValue;
}

// The families fontconfig has, asked once each. A name it only stands another font in for is
// taken when the stand-in is made to measure the same (the metric twins of the common faces);
// otherwise the next family of the list is tried, as a browser does.
class FamilyChooser {
  public:
    const std::string& Choose(const std::vector<std::string>& families) {
        for (const std::string& family : families) {
            if (IsGeneric(family) || Installed(family)) {
                return family;
            }
        }
        static const std::string kDefault = "serif";
        return families.empty() ? kDefault : families.back();
    }

    // Whether `family` stands for an installed font (or a generic one).
    bool Has(const std::string& family) { return IsGeneric(family) || Installed(family); }

  private:
    static bool IsGeneric(std::string_view family) {
        return family == "serif" || family == "sans-serif" || family == "monospace" ||
               family == "cursive" || family == "fantasy" || family == "system-ui";
    }

    bool Installed(const std::string& family) {
        const auto known = installed_.find(family);
        if (known != installed_.end()) {
            return known->second;
        }
        bool found = false;
        static constexpr std::string_view kTwins[] = {"Arial", "Helvetica",   "Times New Roman",
                                                      "Times", "Courier New", "Courier"};
        for (const std::string_view twin : kTwins) {
            found = found || g_ascii_strcasecmp(std::string(twin).c_str(), family.c_str()) == 0;
        }
        if (!found) {
            FontPattern pattern(FcPatternCreate());
            FcPatternAddString(pattern.get(), FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.c_str()));
            FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
            FcDefaultSubstitute(pattern.get());
            FcResult result = FcResultNoMatch;
            FontPattern match(FcFontMatch(nullptr, pattern.get(), &result));
            FcChar8* matched = nullptr;
            if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) == FcResultMatch) {
                found =
                    g_ascii_strcasecmp(reinterpret_cast<const char*>(matched), family.c_str()) == 0;
            }
        }
        installed_.emplace(family, found);
        return found;
    }

    std::unordered_map<std::string, bool> installed_;
};

FamilyChooser& Families() {
    static thread_local FamilyChooser chooser;
    return chooser;
}

// One piece of a line: clusters of shaped text, an inline picture, or a forced break. The
// clusters of a piece are those of a word (or of its part between two break opportunities) in
// one font, left to right: a line breaks only between pieces, but for a word longer than the
// line, whose piece is then cut in two.
struct Piece {
    enum class Kind : std::uint8_t { Cluster, Picture, Break, InlineBlock, Float, Positioned };
    Kind kind = Kind::Cluster;
    std::uint8_t clusters = 1;  // how many clusters, from `cluster` on
    std::uint32_t run = 0;      // into the block's shaped runs
    std::uint32_t cluster = 0;
    NodeIndex element = kNoNode;  // whose style draws it
    double advance = 0;
    double shift = 0;  // how far vertical-align raises it
    bool blank = false;
    bool breakBefore = false;
    // Whether each of its clusters is one ASCII character drawn as one glyph, as nearly all of
    // a Latin text's are: such a piece is placed without asking each cluster what it holds.
    bool simple = false;
    std::uint8_t level = 0;         // a cluster's bidirectional embedding level
    int link = -1;                  // into the block's link targets
    std::uint32_t picture = 0;      // into the block's pictures, or its inline blocks
    std::uint32_t decorations = 0;  // into the block's decoration sets
    // Where the cluster's text came from: its text node, and how many characters other than
    // white space come before it in the node. White space is all that processing changes, so
    // this names the same place in the source whatever the width or the font.
    NodeIndex textNode = kNoNode;
    std::uint32_t ink = 0;
};

struct Decoration {
    TextDecorationLines lines;
    RgbaColor color;
};

class Layouter {
  public:
    // Elements' tops in a layout apart, kept until it is placed.
    using Marks = std::vector<std::pair<NodeIndex, double>>;

    explicit Layouter(const LayoutInput& input)
        : in_(input), ownScratch_(std::make_unique<PassScratch>()), scratch_(*ownScratch_) {}

    // A block laid out apart, to be placed whole in a line: its page from (0, 0), its margin
    // box's size and the baseline it sits on.
    struct InlineBlock {
        PageLayout page;
        Marks marks;
        double width = 0;
        double height = 0;
        double baseline = 0;
    };

    // A float laid out, waiting for its place.
    struct FloatBox {
        InlineBlock block;
        FloatSide side = FloatSide::Left;
        CssClear clear = CssClear::None;
        bool placed = false;
    };

    // How an out-of-flow box without a width of its own is sized: to its content, or (an
    // absolutely positioned box with both `left` and `right`) to all it is given.
    enum class Fit { Shrink, Fill };

    // Lays out an inline block at the widest its content needs, within `available`.
    // A float (`clamp`) is never wider than `available`, whatever width it asks for. A
    // finite `marginHeight` is the height its margin box takes where it has none of its own.
    InlineBlock LayOutInlineBlock(BoxIndex index, double available, bool clamp = false,
                                  Fit fit = Fit::Shrink,
                                  double marginHeight = std::numeric_limits<double>::quiet_NaN()) {
        const ComputedStyle& style = StyleOf(index);
        const double marginTop = Resolve(style.marginTop, available);
        const double marginBottom = Resolve(style.marginBottom, available);
        double containing = available;
        // Each shrink-to-fit lays its content out twice, so nested ones cost 2^depth layouts:
        // past a depth no book reaches, an inline block takes the width it is given instead.
        if (style.width.unit == LengthUnit::Auto && fit == Fit::Shrink &&
            shrinkDepth_ < kMaxShrinkDepth) {
            // Shrink to fit: the content laid out as wide as allowed shows how wide its lines
            // run; the block is then laid out that wide.
            Layouter probe(in_, scratch_);
            probe.nested_ = true;
            probe.shrinkDepth_ = shrinkDepth_ + 1;
            probe.bfcRoot_ = index;
            probe.rootPercentBase_ = available;
            probe.clampRoot_ = clamp;
            // Lines set flush left, or a centred line would count its left gap as content.
            probe.measuring_ = true;
            probe.LayOutBlock(index, 0, 0, available);
            double extent = 0;
            for (const LineBox& line : probe.out_.lines) {
                extent = std::max(extent, line.x + line.width);
            }
            for (const PlacedPicture& picture : probe.out_.pictures) {
                extent = std::max(extent, picture.x + picture.width);
            }
            extent += UsedBorderWidth(style, BoxSide::Right) +
                      Resolve(style.paddingRight, available) +
                      std::max(0.0, Resolve(style.marginRight, available));
            containing = std::min(available, std::ceil(extent));
            scratch_.Recycle(probe.out_, probe.marks_);
        }
        Layouter layouter(in_, scratch_);
        layouter.nested_ = true;
        layouter.shrinkDepth_ = shrinkDepth_ + 1;
        layouter.bfcRoot_ = index;
        layouter.rootPercentBase_ = available;
        layouter.clampRoot_ = clamp;
        if (std::isfinite(marginHeight)) {
            layouter.rootBorderHeight_ = std::max(0.0, marginHeight - marginTop - marginBottom);
        }
        InlineBlock block;
        const double height = layouter.LayOutBlock(index, 0, marginTop, containing);
        layouter.PlaceRemaining(marginTop + height);
        block.page = std::move(layouter.out_);
        block.marks = std::move(layouter.marks_);
        block.width = containing;
        block.height = marginTop + height + marginBottom;
        block.baseline = block.page.lines.empty() ? block.height : block.page.lines.back().baseline;
        return block;
    }

    PageLayout Run() {
        // A pass begins: the cache lets fonts go now, if it must, and never while this layout
        // holds them.
        in_.fonts.BeginPass(in_.cr);
        out_.width = in_.width;
        out_.fontGeneration = in_.fonts.generation();
        out_.elementTop.assign(in_.tree.size(), std::numeric_limits<float>::quiet_NaN());
        // Room for what the text will make, about a glyph and a cluster a byte: growing these
        // a doubling at a time costs more than the layout of a chapter's lines.
        const std::size_t bytes = in_.boxes.textSize();
        out_.glyphs.reserve(bytes);
        out_.clusters.reserve(bytes);
        out_.runText.reserve(bytes);
        out_.wordText.reserve(bytes);
        out_.words.reserve(bytes / 5);
        const BoxIndex root = in_.boxes.root();
        if (root != kNoBox) {
            out_.canvas = CanvasColor(in_.boxes.box(root).node);
            CanvasPicture(in_.boxes.box(root).node);
            const double top = TopMargin(root, in_.width).Sum();
            bfcRoot_ = root;
            const double height = LayOutBlock(root, 0, top, in_.width);
            out_.height = top + height + BottomMargin(root, in_.width).Sum();
            PlaceRemaining(out_.height);
            // A box placed below the text makes the page longer; one placed off its sides
            // or above it was cut away and makes nothing longer.
            out_.height = std::max(out_.height, overflowBottom_);
        }
        out_.IndexItems();
        return std::move(out_);
    }

  private:
    // The picture of the canvas: the root's background picture, or the body's. Its url is
    // the sheet's; the picture is found in the book by its file name.
    void CanvasPicture(NodeIndex root) {
        NodeIndex painter = root;
        if (in_.styles[root].backgroundImage.empty()) {
            for (NodeIndex child = in_.tree.firstChild(root); child != kNoNode;
                 child = in_.tree.nextSibling(child)) {
                if (in_.tree.IsElement(child) && in_.tree.IsHtml(child) &&
                    in_.tree.LocalName(child) == "body") {
                    painter = child;
                    break;
                }
            }
        }
        const ComputedStyle* style = &in_.styles[painter];
        const std::string& url = style->backgroundImage;
        if (url.empty()) {
            return;
        }
        // The page draws it; the box it came from does not draw it again.
        canvasElement_ = painter;
        const std::size_t slash = url.find_last_of("/:");
        out_.canvasPicture = slash == std::string::npos ? url : url.substr(slash + 1);
        out_.canvasRepeat =
            style->backgroundRepeat == CssBackgroundRepeat::NoRepeat ? "no-repeat" : "repeat";
    }

    RgbaColor CanvasColor(NodeIndex root) const {
        const ComputedStyle& style = in_.styles[root];
        RgbaColor color = style.backgroundColor.Resolve(style.color);
        if (color.alpha > 0) {
            return color;
        }
        for (NodeIndex child = in_.tree.firstChild(root); child != kNoNode;
             child = in_.tree.nextSibling(child)) {
            if (in_.tree.IsElement(child) && in_.tree.IsHtml(child) &&
                in_.tree.LocalName(child) == "body") {
                const ComputedStyle& body = in_.styles[child];
                return body.backgroundColor.Resolve(body.color);
            }
        }
        return color;
    }

    // The page's own reference to a font its runs are drawn in.
    // A run most often draws with the font of the run before it. A layout apart (a table's
    // cell) draws with one or two, found along its own list; a page with many asks a map,
    // made once it has more than a few.
    [[gnu::noinline]] std::uint32_t FontIndex(cairo_scaled_font_t* font) {
        if (lastFont_ < out_.fonts.size() && out_.fonts[lastFont_].get() == font) {
            return lastFont_;
        }
        constexpr std::size_t kFewFonts = 8;
        if (out_.fonts.size() <= kFewFonts) {
            for (std::size_t i = 0; i < out_.fonts.size(); ++i) {
                if (out_.fonts[i].get() == font) {
                    lastFont_ = static_cast<std::uint32_t>(i);
                    return lastFont_;
                }
            }
        } else {
            if (fontIndex_.empty()) {
                for (std::size_t i = 0; i < out_.fonts.size(); ++i) {
                    fontIndex_.emplace(out_.fonts[i].get(), static_cast<std::uint32_t>(i));
                }
            }
            const auto known = fontIndex_.find(font);
            if (known != fontIndex_.end()) {
                lastFont_ = known->second;
                return lastFont_;
            }
        }
        lastFont_ = static_cast<std::uint32_t>(out_.fonts.size());
        out_.fonts.emplace_back(cairo_scaled_font_reference(font));
        if (!fontIndex_.empty()) {
            fontIndex_.emplace(font, lastFont_);
        }
        return lastFont_;
    }

    // Adjoining vertical margins: the largest positive one and the most negative one add up.
    struct Margins {
        double positive = 0;
        double negative = 0;
        void Add(double margin) {
            positive = std::max(positive, margin);
            negative = std::min(negative, margin);
        }
        void Add(const Margins& other) {
            positive = std::max(positive, other.positive);
            negative = std::min(negative, other.negative);
        }
        double Sum() const { return positive + negative; }
    };

    const ComputedStyle& StyleOf(BoxIndex box) const {
        return in_.styles[in_.boxes.box(box).styleNode];
    }

    bool HasOwnElement(BoxIndex box) const { return in_.boxes.box(box).node != kNoNode; }

    double BorderTop(const ComputedStyle& s) const { return UsedBorderWidth(s, BoxSide::Top); }
    double BorderBottom(const ComputedStyle& s) const {
        return UsedBorderWidth(s, BoxSide::Bottom);
    }

    // A block's top margin with those of its first children that adjoin it.
    Margins TopMargin(BoxIndex box, double containingWidth) const {
        Margins margins;
        for (int depth = 0; box != kNoBox && depth < 1000; ++depth) {
            const Box& b = in_.boxes.box(box);
            if (!HasOwnElement(box)) {
                return margins;
            }
            const ComputedStyle& style = StyleOf(box);
            margins.Add(Resolve(style.marginTop, containingWidth));
            if (b.kind != BoxKind::Block || b.itemCount > 0 || IsTable(style) ||
                BorderTop(style) > 0 || Resolve(style.paddingTop, containingWidth) > 0) {
                return margins;
            }
            box = b.firstChild;
        }
        return margins;
    }

    bool BottomCollapses(BoxIndex box, double containingWidth) const {
        const Box& b = in_.boxes.box(box);
        const ComputedStyle& style = StyleOf(box);
        return HasOwnElement(box) && b.kind == BoxKind::Block && b.itemCount == 0 &&
               b.lastChild != kNoBox && !IsTable(style) && BorderBottom(style) == 0 &&
               Resolve(style.paddingBottom, containingWidth) == 0 &&
               style.height.unit == LengthUnit::Auto;
    }

    Margins BottomMargin(BoxIndex box, double containingWidth) const {
        Margins margins;
        for (int depth = 0; box != kNoBox && depth < 1000; ++depth) {
            if (!HasOwnElement(box)) {
                return margins;
            }
            margins.Add(Resolve(StyleOf(box).marginBottom, containingWidth));
            if (!BottomCollapses(box, containingWidth)) {
                return margins;
            }
            box = in_.boxes.box(box).lastChild;
        }
        return margins;
    }

    void AddItem(DisplayItem::Kind kind, std::uint32_t index, double top, double bottom) {
        out_.items.push_back({kind, index, top, bottom});
    }

    void AddRect(double x, double y, double width, double height, RgbaColor color) {
        if (width <= 0 || height <= 0 || color.alpha == 0) {
            return;
        }
        AddItem(DisplayItem::Kind::Rect, static_cast<std::uint32_t>(out_.rects.size()), y,
                y + height);
        out_.rects.push_back({x, y, width, height, color});
    }

    // The box's background and borders, under its content: their items go in before the
    // content's, which were made first (a box's height is known only once its content is laid
    // out), so only the box's own items move. Gives the box's entry in the page's borders, or
    // kNoBorder for a box without borders or rounding.
    std::uint32_t PaintBoxDecorations(const ComputedStyle& style, std::size_t firstItem, double x,
                                      double y, double width, double height) {
        const PlacedBorder border = BorderOf(style, x, y, width, height);
        const bool bordered =
            std::any_of(border.widths.begin(), border.widths.end(), [](double w) { return w > 0; });
        const bool rounded =
            std::any_of(border.radii.begin(), border.radii.end(), [](double r) { return r > 0; });
        std::uint32_t index = kNoBorder;
        if (bordered || (rounded && border.background.alpha > 0)) {
            index = static_cast<std::uint32_t>(out_.borders.size());
            out_.borders.push_back(border);
        }
        // At most a background and four sides: kept on the stack, as every cell of a ruled
        // table comes here.
        std::array<DisplayItem, 5> items;
        std::size_t itemCount = 0;
        if (index != kNoBorder && NeedsBorderItem(border)) {
            // Rectangles cannot draw it: one item paints background and borders together.
            if (width > 0 && height > 0) {
                items[itemCount++] = {DisplayItem::Kind::Border, index, y, y + height};
            }
        } else {
            const auto add = [&](double rx, double ry, double rw, double rh, RgbaColor color) {
                if (rw > 0 && rh > 0 && color.alpha > 0) {
                    items[itemCount++] = {DisplayItem::Kind::Rect,
                                          static_cast<std::uint32_t>(out_.rects.size()), ry,
                                          ry + rh};
                    out_.rects.push_back({rx, ry, rw, rh, color});
                }
            };
            const auto [top, right, bottom, left] = border.widths;
            add(x, y, width, height, border.background);
            add(x, y, width, top, border.colors[0]);
            add(x, y + height - bottom, width, bottom, border.colors[2]);
            add(x, y + top, left, height - top - bottom, border.colors[3]);
            add(x + width - right, y + top, right, height - top - bottom, border.colors[1]);
        }
        out_.items.insert(out_.items.begin() + static_cast<std::ptrdiff_t>(firstItem),
                          items.begin(), items.begin() + static_cast<std::ptrdiff_t>(itemCount));
        return index;
    }

    // The used width of a block and its left margin, from its containing block's width.
    // `percentBase` is the width percentages refer to, where it is not `containingWidth`: an
    // inline block is laid out in the width it shrank to, but its percentages are of the box
    // around it. Its auto margins are 0 (`centre` false), as they are for every shrunk box.
    void HorizontalBox(const ComputedStyle& style, double containingWidth, double& marginLeft,
                       double& borderBoxWidth, double percentBase, bool centre) const {
        const double chrome =
            UsedBorderWidth(style, BoxSide::Left) + UsedBorderWidth(style, BoxSide::Right) +
            Resolve(style.paddingLeft, percentBase) + Resolve(style.paddingRight, percentBase);
        const bool leftAuto = style.marginLeft.unit == LengthUnit::Auto;
        const bool rightAuto = style.marginRight.unit == LengthUnit::Auto;
        double left = Resolve(style.marginLeft, percentBase);
        double right = Resolve(style.marginRight, percentBase);
        double content = containingWidth - left - right - chrome;
        if (style.width.unit != LengthUnit::Auto) {
            content = Resolve(style.width, percentBase);
        }
        if (style.maxWidth.unit != LengthUnit::None) {
            content = std::min(content, Resolve(style.maxWidth, percentBase, content));
        }
        content = std::max(content, Resolve(style.minWidth, percentBase));
        content = std::max(content, 0.0);
        const double free = containingWidth - content - chrome - left - right;
        if (centre &&
            (style.width.unit != LengthUnit::Auto || style.maxWidth.unit != LengthUnit::None)) {
            if (leftAuto && rightAuto) {
                left += std::max(free, 0.0) / 2;
            } else if (leftAuto) {
                left += std::max(free, 0.0);
            }
        }
        marginLeft = left;
        borderBoxWidth = content + chrome;
    }

    // Lays out a block whose border box's top is at `y` and whose containing block starts at
    // `x` and is `containingWidth` wide; gives the height of its border box.
    double LayOutBlock(BoxIndex index, double x, double y, double containingWidth) {
        const Box& box = in_.boxes.box(index);
        const ComputedStyle& style = StyleOf(index);
        if (HasOwnElement(index) && box.kind == BoxKind::Block && IsTable(style)) {
            return LayOutTable(index, x, y, containingWidth);
        }
        double marginLeft = 0;
        double width = containingWidth;
        // An inline block's, a float's or a positioned box's own box, laid out apart.
        const bool shrunkRoot = nested_ && index == bfcRoot_;
        const double percentBase =
            shrunkRoot && std::isfinite(rootPercentBase_) ? rootPercentBase_ : containingWidth;
        // A table cell fills the columns it was given, whatever width it asked for.
        if (HasOwnElement(index) && index != bareBox_) {
            HorizontalBox(style, containingWidth, marginLeft, width, percentBase, !shrunkRoot);
            if (index == bfcRoot_ && clampRoot_) {
                width = std::min(width, std::max(0.0, containingWidth - marginLeft));
            }
        }
        const double left = x + marginLeft;
        const bool own = HasOwnElement(index);
        const double borderLeft = own ? UsedBorderWidth(style, BoxSide::Left) : 0;
        const double borderTop = own ? BorderTop(style) : 0;
        const double paddingLeft = own ? Resolve(style.paddingLeft, percentBase) : 0;
        const double paddingTop = own ? Resolve(style.paddingTop, percentBase) : 0;
        const double paddingBottom = own ? Resolve(style.paddingBottom, percentBase) : 0;
        const double contentX = left + borderLeft + paddingLeft;
        const double contentWidth =
            std::max(0.0, width - borderLeft - paddingLeft -
                              (own ? UsedBorderWidth(style, BoxSide::Right) +
                                         Resolve(style.paddingRight, percentBase)
                                   : 0));
        const double contentTop = y + borderTop + paddingTop;
        // A box moved, cut or holding positioned boxes keeps where its own items start.
        const bool positioned = own && style.position != CssPosition::Static;
        const bool cut = own && (style.overflow == CssOverflow::Hidden ||
                                 style.clipPath.kind != BoxCutKind::None ||
                                 (style.clip.kind != BoxCutKind::None && positioned));
        std::optional<Since> since;
        if (positioned || cut) {
            since = Mark();
        }
        if (own) {
            MarkTop(box.node, y);
        }
        if (positioned) {
            containers_.push_back(
                {left + borderLeft,
                 contentTop - paddingTop,
                 std::max(0.0, width - borderLeft - UsedBorderWidth(style, BoxSide::Right)),
                 0,
                 out_.items.size(),
                 {}});
        }

        const std::size_t firstItem = out_.items.size();

        double contentHeight = 0;
        double firstBaseline = std::numeric_limits<double>::quiet_NaN();
        if (box.kind == BoxKind::Replaced) {
            // The box's width already applies the picture's percentage: it is not taken twice.
            contentHeight =
                PlaceReplaced(box.node, contentX, contentTop, contentWidth, true, containingWidth);
        } else if (box.itemCount > 0) {
            contentHeight = LayOutLines(index, contentX, contentTop, contentWidth, firstBaseline);
        } else {
            const bool topThrough =
                own && borderTop == 0 && paddingTop == 0 && box.firstChild != kNoBox;
            double cursor = contentTop;
            Margins previous;
            bool first = true;
            for (BoxIndex child = box.firstChild; child != kNoBox;
                 child = in_.boxes.box(child).nextSibling) {
                if (FloatsOnly(child)) {
                    // Floats between blocks take no room in the flow, nor part the margins
                    // around them.
                    LayOutBlock(child, contentX, cursor + previous.Sum(), contentWidth);
                    continue;
                }
                Margins gap = previous;
                if (!(first && topThrough)) {
                    gap.Add(TopMargin(child, contentWidth));
                }
                double childTop = cursor + gap.Sum();
                if (HasOwnElement(child)) {
                    childTop = Cleared(StyleOf(child).clear, childTop);
                }
                const double childHeight = LayOutBlock(child, contentX, childTop, contentWidth);
                cursor = childTop + childHeight;
                previous = BottomMargin(child, contentWidth);
                first = false;
            }
            if (!(own && BottomCollapses(index, containingWidth))) {
                cursor += previous.Sum();
            }
            contentHeight = cursor - contentTop;
        }
        if (index == bfcRoot_) {
            // A formatting context's box holds its floats.
            contentHeight = std::max(contentHeight, floats_.BottomBelow(contentTop) - contentTop);
        }
        if (own && style.height.unit == LengthUnit::Px) {
            contentHeight = style.height.value;
        } else if (own && index == bfcRoot_ && !std::isnan(rootBorderHeight_)) {
            // An absolutely positioned box with both `top` and `bottom` and no height of its
            // own reaches from one to the other.
            contentHeight = rootBorderHeight_ - borderTop - paddingTop -
                            Resolve(style.paddingBottom, containingWidth) - BorderBottom(style);
        }
        if (own && style.minHeight.unit == LengthUnit::Px) {
            contentHeight = std::max(contentHeight, style.minHeight.value);
        }
        if (own && style.maxHeight.unit == LengthUnit::Px) {
            contentHeight = std::min(contentHeight, style.maxHeight.value);
        }
        contentHeight = std::max(contentHeight, 0.0);
        const double height = borderTop + paddingTop + contentHeight + paddingBottom +
                              (own ? BorderBottom(style) : 0);
        if (positioned) {
            // The box is now as tall as it will be: the boxes positioned against it go in,
            // over its content.
            containers_.back().height = paddingTop + contentHeight + paddingBottom;
            PlaceContainer();
        }
        if (own) {
            std::uint32_t border = kNoBorder;
            if (index != bareBox_) {
                const std::size_t before = out_.items.size();
                border = PaintBoxDecorations(style, firstItem, left, y, width, height);
                if (box.node != canvasElement_) {
                    PaintBackgroundPicture(style, firstItem + (out_.items.size() - before), left, y,
                                           width, height);
                }
            }
            out_.blocks.push_back({box.node, left, y, width, height, border});
            if (box.listItem) {
                PlaceMarker(index, contentX, contentTop, firstBaseline);
            }
        }
        if (since) {
            const double right = left + width - UsedBorderWidth(style, BoxSide::Right);
            const double bottom = y + height - BorderBottom(style);
            if (cut) {
                CutSince(*since, CutOf(style, left, y, width, height, left + borderLeft,
                                       y + borderTop, right, bottom));
            }
            if (style.position == CssPosition::Relative) {
                ShiftSince(*since, box.node,
                           RelativeOffset(style.left, style.right, containingWidth),
                           RelativeOffset(style.top, style.bottom, 0));
            }
        }
        return height;
    }

    static bool IsTable(const ComputedStyle& style) { return style.display == CssDisplay::Table; }

    // ----- Positioned boxes, cuts and background pictures -----

    // How far each of the page's lists reached when a box began, so that what the box made
    // can be moved or cut afterwards.
    struct Since {
        std::size_t items, rects, borders, runs, glyphs, pictures, backgrounds, clips, links, lines,
            words, blocks, marks, runText, clusters, wordText, wordStyles, floatRows;
    };

    Since Mark() const { return ReachOf(out_, marks_); }

    static Since ReachOf(const PageLayout& page, const Marks& marks) {
        return {page.items.size(),
                page.rects.size(),
                page.borders.size(),
                page.runs.size(),
                page.glyphs.size(),
                page.pictures.size(),
                page.backgrounds.size(),
                page.clips.size(),
                page.links.size(),
                page.lines.size(),
                page.words.size(),
                page.blocks.size(),
                marks.size(),
                page.runText.size(),
                page.clusters.size(),
                page.wordText.size(),
                page.wordStyles.size(),
                page.floatRows.size()};
    }

    // The offset of a relatively positioned box on one axis: the start side wins, auto is 0.
    static double RelativeOffset(const ComputedLength& start, const ComputedLength& end,
                                 double base) {
        if (start.unit != LengthUnit::Auto) {
            return Resolve(start, base);
        }
        if (end.unit != LengthUnit::Auto) {
            return -Resolve(end, base);
        }
        return 0.0;
    }

    // The node after the subtree of `node`: nodes are numbered in document order.
    NodeIndex SubtreeEnd(NodeIndex node) const {
        for (NodeIndex at = node; at != kNoNode; at = in_.tree.parent(at)) {
            if (in_.tree.nextSibling(at) != kNoNode) {
                return in_.tree.nextSibling(at);
            }
        }
        return static_cast<NodeIndex>(in_.tree.size());
    }

    // Moves everything made since `since` by (dx, dy): the box of `element` is drawn where its
    // offsets put it, and the flow around it stays where it was.
    void ShiftSince(const Since& since, NodeIndex element, double dx, double dy) {
        if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) {
            return;
        }
        for (std::size_t i = since.items; i < out_.items.size(); ++i) {
            out_.items[i].top += dy;
            out_.items[i].bottom += dy;
        }
        const auto move = [dx, dy](auto& list, std::size_t from) {
            for (std::size_t i = from; i < list.size(); ++i) {
                list[i].x += dx;
                list[i].y += dy;
            }
        };
        move(out_.rects, since.rects);
        move(out_.borders, since.borders);
        move(out_.glyphs, since.glyphs);
        move(out_.pictures, since.pictures);
        move(out_.clips, since.clips);
        move(out_.links, since.links);
        move(out_.blocks, since.blocks);
        for (std::size_t i = since.backgrounds; i < out_.backgrounds.size(); ++i) {
            PlacedBackground& background = out_.backgrounds[i];
            background.x += dx;
            background.y += dy;
            background.originX += dx;
            background.originY += dy;
        }
        for (std::size_t i = since.lines; i < out_.lines.size(); ++i) {
            out_.lines[i].x += dx;
            out_.lines[i].top += dy;
            out_.lines[i].baseline += dy;
        }
        for (std::size_t i = since.words; i < out_.words.size(); ++i) {
            out_.words[i].x += dx;
        }
        if (nested_) {
            for (std::size_t i = since.marks; i < marks_.size(); ++i) {
                marks_[i].second += dy;
            }
        } else if (element != kNoNode) {
            const NodeIndex end = std::min<NodeIndex>(
                SubtreeEnd(element), static_cast<NodeIndex>(out_.elementTop.size()));
            for (NodeIndex node = element; node < end; ++node) {
                if (!std::isnan(out_.elementTop[node])) {
                    out_.elementTop[node] += static_cast<float>(dy);
                }
            }
        }
    }

    static bool Overlaps(const ClipRect& clip, double x, double y, double width, double height) {
        return x < clip.x + clip.width && x + width > clip.x && y < clip.y + clip.height &&
               y + height > clip.y;
    }

    static ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
        const double left = std::max(a.x, b.x);
        const double top = std::max(a.y, b.y);
        const double right = std::min(a.x + a.width, b.x + b.width);
        const double bottom = std::min(a.y + a.height, b.y + b.height);
        return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
    }

    // The rectangle a box's content is cut to: its padding box where its overflow is hidden,
    // its border box less a `clip-path: inset()`, and for an absolutely positioned box its
    // `clip: rect()`. Without any, everything.
    ClipRect CutOf(const ComputedStyle& style, double x, double y, double width, double height,
                   double paddingLeft, double paddingTop, double paddingRight,
                   double paddingBottom) const {
        constexpr double kEverything = 1e15;
        ClipRect cut{-kEverything, -kEverything, 2 * kEverything, 2 * kEverything};
        if (style.overflow == CssOverflow::Hidden) {
            cut = Intersect(cut, {paddingLeft, paddingTop, paddingRight - paddingLeft,
                                  paddingBottom - paddingTop});
        }
        if (style.clipPath.kind == BoxCutKind::Inset) {
            const double top = Resolve(style.clipPath.top, height);
            const double right = Resolve(style.clipPath.right, width);
            const double bottom = Resolve(style.clipPath.bottom, height);
            const double left = Resolve(style.clipPath.left, width);
            cut = Intersect(cut, {x + left, y + top, std::max(0.0, width - left - right),
                                  std::max(0.0, height - top - bottom)});
        }
        if (style.clip.kind == BoxCutKind::Rect &&
            (style.position == CssPosition::Absolute || style.position == CssPosition::Fixed)) {
            const double top = Resolve(style.clip.top, 0, 0);
            const double left = Resolve(style.clip.left, 0, 0);
            const double right = Resolve(style.clip.right, 0, width);
            const double bottom = Resolve(style.clip.bottom, 0, height);
            cut = Intersect(
                cut, {x + left, y + top, std::max(0.0, right - left), std::max(0.0, bottom - top)});
        }
        return cut;
    }

    // The horizontal reach of a display item, for telling whether a cut leaves any of it.
    std::pair<double, double> ItemReach(const DisplayItem& item) const {
        switch (item.kind) {
            case DisplayItem::Kind::Rect: {
                const PlacedRect& r = out_.rects[item.index];
                return {r.x, r.x + r.width};
            }
            case DisplayItem::Kind::Border: {
                const PlacedBorder& b = out_.borders[item.index];
                return {b.x, b.x + b.width};
            }
            case DisplayItem::Kind::Picture: {
                const PlacedPicture& p = out_.pictures[item.index];
                return {p.x, p.x + p.width};
            }
            case DisplayItem::Kind::Background: {
                const PlacedBackground& b = out_.backgrounds[item.index];
                return {b.x, b.x + b.width};
            }
            case DisplayItem::Kind::Glyphs: {
                const PlacedGlyphRun& run = out_.runs[item.index];
                double left = std::numeric_limits<double>::infinity();
                double right = -left;
                for (std::uint32_t g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) {
                    left = std::min(left, out_.glyphs[g].x);
                    right = std::max(right, out_.glyphs[g].x);
                }
                // A glyph reaches right of its origin by about the height of its line.
                return {left, right + (item.bottom - item.top)};
            }
        }
        return {0, 0};
    }

    // Cuts what was made since `since` to `cut`: what lies wholly outside goes (its items, its
    // words and lines, its links), what lies across the edge is drawn cut.
    void CutSince(const Since& since, const ClipRect& cut) {
        if (cut.width >= 1e14 && cut.height >= 1e14) {
            return;
        }
        const bool empty = cut.width <= 0 || cut.height <= 0;
        std::uint32_t clipIndex = kNoClip;
        std::size_t kept = since.items;
        for (std::size_t i = since.items; i < out_.items.size(); ++i) {
            DisplayItem item = out_.items[i];
            const auto [left, right] = ItemReach(item);
            if (empty || !Overlaps(cut, left, item.top, std::max(right - left, 0.0),
                                   item.bottom - item.top)) {
                continue;
            }
            const bool inside = left >= cut.x && right <= cut.x + cut.width && item.top >= cut.y &&
                                item.bottom <= cut.y + cut.height;
            if (!inside) {
                if (item.clip != kNoClip) {
                    item.clip = static_cast<std::uint32_t>(out_.clips.size());
                    out_.clips.push_back(Intersect(out_.clips[out_.items[i].clip], cut));
                } else {
                    if (clipIndex == kNoClip) {
                        clipIndex = static_cast<std::uint32_t>(out_.clips.size());
                        out_.clips.push_back(cut);
                    }
                    item.clip = clipIndex;
                }
            }
            out_.items[kept++] = item;
        }
        out_.items.resize(kept);
        // Lines and words: those that show nothing go, the rest stay whole.
        std::vector<LineBox> lines;
        std::vector<PlacedWord> words;
        for (std::size_t l = since.lines; l < out_.lines.size(); ++l) {
            LineBox line = out_.lines[l];
            const auto first = static_cast<std::uint32_t>(since.words + words.size());
            std::uint32_t count = 0;
            for (std::uint32_t w = line.firstWord; w < line.firstWord + line.wordCount; ++w) {
                const PlacedWord& word = out_.words[w];
                if (!empty && Overlaps(cut, word.x, line.top, std::max(word.width, 0.01),
                                       std::max(line.height, 0.01))) {
                    words.push_back(word);
                    ++count;
                }
            }
            if (count == 0 && (empty || !Overlaps(cut, line.x, line.top, line.width,
                                                  std::max(line.height, 0.01)))) {
                continue;
            }
            line.firstWord = first;
            line.wordCount = count;
            lines.push_back(line);
        }
        out_.lines.resize(since.lines);
        out_.lines.insert(out_.lines.end(), lines.begin(), lines.end());
        out_.words.resize(since.words);
        out_.words.insert(out_.words.end(), words.begin(), words.end());
        std::size_t keptLinks = since.links;
        for (std::size_t i = since.links; i < out_.links.size(); ++i) {
            PlacedLink& link = out_.links[i];
            if (empty || !Overlaps(cut, link.x, link.y, link.width, link.height)) {
                continue;
            }
            const ClipRect within = Intersect({link.x, link.y, link.width, link.height}, cut);
            link.x = within.x;
            link.y = within.y;
            link.width = within.width;
            link.height = within.height;
            out_.links[keptLinks++] = std::move(link);
        }
        out_.links.resize(keptLinks);
    }

    // A box that positioned boxes are placed against: its padding box, and the boxes waiting
    // for its height. The first is the document's own: the text area from the page's top.
    struct Container {
        double x = 0, y = 0, width = 0, height = 0;
        std::size_t firstItem = 0;  // where boxes below the flow (negative z-index) go
        struct Waiting {
            BoxIndex box;
            double staticX, staticY;
        };
        std::vector<Waiting> waiting;
    };

    void AddPositioned(BoxIndex box, double staticX, double staticY) {
        // A measure only asks how wide the flow runs, which a positioned box never changes.
        if (measuring_) {
            return;
        }
        if (containers_.empty()) {
            containers_.push_back({0, 0, in_.width, 0, 0, {}});
        }
        containers_.back().waiting.push_back({box, staticX, staticY});
    }

    // Places the boxes waiting for the innermost container, which is now complete.
    void PlaceContainer() {
        Container container = std::move(containers_.back());
        containers_.pop_back();
        for (const Container::Waiting& waiting : container.waiting) {
            PlacePositioned(waiting, container);
        }
    }

    // Places what waits for the document's own container, once the flow's height is known.
    void PlaceRemaining(double height) {
        while (!containers_.empty()) {
            containers_.back().height = std::max(containers_.back().height, height);
            PlaceContainer();
        }
    }

    void PlacePositioned(const Container::Waiting& waiting, const Container& container) {
        const ComputedStyle& style = StyleOf(waiting.box);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double left = Resolve(style.left, container.width, nan);
        const double right = Resolve(style.right, container.width, nan);
        const double top = Resolve(style.top, container.height, nan);
        const double bottom = Resolve(style.bottom, container.height, nan);
        // Shrink to fit within what the offsets leave of the container (a box pushed far
        // left has all the room to its right); a set width is of the container's.
        double available = container.width;
        if (style.width.unit == LengthUnit::Auto) {
            available -= (std::isnan(left) ? 0 : left) + (std::isnan(right) ? 0 : right);
        }
        available = std::clamp(Finite(available), 0.0, kWidestPositioned);
        const bool between =
            style.width.unit == LengthUnit::Auto && !std::isnan(left) && !std::isnan(right);
        double marginHeight = std::numeric_limits<double>::quiet_NaN();
        if (style.height.unit == LengthUnit::Auto && !std::isnan(top) && !std::isnan(bottom)) {
            marginHeight =
                std::clamp(Finite(container.height - top - bottom), 0.0, kWidestPositioned);
        }
        const InlineBlock block = LayOutInlineBlock(
            waiting.box, available, false, between ? Fit::Fill : Fit::Shrink, marginHeight);
        double x = waiting.staticX;
        if (!std::isnan(left)) {
            x = container.x + left;
        } else if (!std::isnan(right)) {
            x = container.x + container.width - right - block.width;
        }
        double y = waiting.staticY;
        if (!std::isnan(top)) {
            y = container.y + top;
        } else if (!std::isnan(bottom)) {
            y = container.y + container.height - bottom - block.height;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return;
        }
        const Since since = Mark();
        Merge(block, x, y);
        if (!nested_) {
            // Nothing shows off the page's sides or above its top: a box put there is meant
            // not to be seen (the titles books hide for reading systems that show no styles).
            CutSince(since, {0, 0, in_.width, 1e15});
        }
        if (out_.items.size() > since.items && !nested_) {
            overflowBottom_ = std::max(overflowBottom_, y + block.height);
        }
        if (style.zIndex < 0 && container.firstItem <= since.items) {
            // Under the flow of its container, over the container's own background.
            std::rotate(out_.items.begin() + static_cast<std::ptrdiff_t>(container.firstItem),
                        out_.items.begin() + static_cast<std::ptrdiff_t>(since.items),
                        out_.items.end());
        }
    }

    // A box's background picture, at `firstItem`: over its background colour, under its
    // content. Tiles of the size `background-size` gives, from where `background-position`
    // puts one, over the border box.
    void PaintBackgroundPicture(const ComputedStyle& style, std::size_t firstItem, double x,
                                double y, double width, double height) {
        if (const std::optional<DisplayItem> item =
                BackgroundPictureItem(style, x, y, width, height)) {
            out_.items.insert(out_.items.begin() + static_cast<std::ptrdiff_t>(firstItem), *item);
        }
    }

    // The background picture of a box whose border box is (x, y, width, height), placed in
    // the page's list of them; the display item that draws it is the caller's to put in order.
    std::optional<DisplayItem> BackgroundPictureItem(const ComputedStyle& style, double x, double y,
                                                     double width, double height) {
        if (style.backgroundImage.empty() || width <= 0 || height <= 0 || measuring_) {
            return std::nullopt;
        }
        const std::optional<std::string> path = ResolveSource(style.backgroundImage);
        if (!path || path->empty() || !in_.pictureSize) {
            return std::nullopt;
        }
        const std::optional<PictureSize> natural = in_.pictureSize(*path);
        if (!natural || natural->width <= 0 || natural->height <= 0) {
            return std::nullopt;
        }
        const double naturalWidth = natural->width;
        const double naturalHeight = natural->height;
        double tileWidth = naturalWidth;
        double tileHeight = naturalHeight;
        const BackgroundSize& size = style.backgroundSize;
        if (size.kind == CssBackgroundSizeKind::Cover ||
            size.kind == CssBackgroundSizeKind::Contain) {
            const double across = width / naturalWidth;
            const double down = height / naturalHeight;
            const double scale = size.kind == CssBackgroundSizeKind::Cover ? std::max(across, down)
                                                                           : std::min(across, down);
            tileWidth = naturalWidth * scale;
            tileHeight = naturalHeight * scale;
        } else {
            const bool autoWidth = size.width.unit == LengthUnit::Auto;
            const bool autoHeight = size.height.unit == LengthUnit::Auto;
            if (!autoWidth) {
                tileWidth = Resolve(size.width, width);
            }
            if (!autoHeight) {
                tileHeight = Resolve(size.height, height);
            }
            // One side given: the other keeps the picture's shape.
            if (!autoWidth && autoHeight) {
                tileHeight = tileWidth * naturalHeight / naturalWidth;
            } else if (autoWidth && !autoHeight) {
                tileWidth = tileHeight * naturalWidth / naturalHeight;
            }
        }
        // Tiles too small to see would be drawn by the million.
        if (!std::isfinite(tileWidth) || !std::isfinite(tileHeight) || tileWidth < 0.5 ||
            tileHeight < 0.5) {
            return std::nullopt;
        }
        // A percentage puts that point of the tile on that point of the box.
        const auto place = [](const ComputedLength& length, double room, double tile) {
            return length.unit == LengthUnit::Percent ? Finite(length.value * (room - tile) / 100)
                                                      : Resolve(length, room);
        };
        PlacedBackground background;
        background.x = x;
        background.y = y;
        background.width = width;
        background.height = height;
        background.originX = x + place(style.backgroundPositionX, width, tileWidth);
        background.originY = y + place(style.backgroundPositionY, height, tileHeight);
        background.tileWidth = tileWidth;
        background.tileHeight = tileHeight;
        background.repeat = style.backgroundRepeat;
        background.source = *path;
        const DisplayItem item{DisplayItem::Kind::Background,
                               static_cast<std::uint32_t>(out_.backgrounds.size()), y, y + height};
        out_.backgrounds.push_back(std::move(background));
        return item;
    }

    // ----- Tables -----

    // How narrow a cell can be and how wide its content runs unbroken, from one layout of it
    // as wide as the table may be.
    TableCellWidths MeasureCell(BoxIndex cell, double available) {
        Layouter probe(in_, scratch_);
        probe.nested_ = true;
        probe.measuring_ = true;
        probe.bareBox_ = cell;
        probe.shrinkDepth_ = shrinkDepth_ + 1;
        probe.LayOutBlock(cell, 0, 0, available);
        const ComputedStyle& style = StyleOf(cell);
        const bool own = HasOwnElement(cell);
        const double left =
            own ? UsedBorderWidth(style, BoxSide::Left) + Resolve(style.paddingLeft, available) : 0;
        const double right =
            own ? UsedBorderWidth(style, BoxSide::Right) + Resolve(style.paddingRight, available)
                : 0;
        const PageLayout& page = probe.out_;
        double widest = left;
        double longest = left;
        for (const LineBox& line : page.lines) {
            widest = std::max(widest, line.x + line.width);
            // Words that touch (a change of style inside a word) cannot be parted.
            double start = 0;
            double end = -1;
            for (std::uint32_t w = line.firstWord; w < line.firstWord + line.wordCount; ++w) {
                const PlacedWord& word = page.words[w];
                if (std::abs(word.x - end) > 0.01) {
                    start = word.x;
                }
                end = word.x + word.width;
                longest = std::max(longest, line.x + (end - start));
            }
        }
        for (const PlacedPicture& picture : page.pictures) {
            widest = std::max(widest, picture.x + picture.width);
            longest = std::max(longest, left + picture.width);
        }
        TableCellWidths widths;
        widths.max = widest + right;
        widths.min =
            style.whiteSpace == CssWhiteSpace::Nowrap || style.whiteSpace == CssWhiteSpace::Pre
                ? widths.max
                : std::min(longest + right, widths.max);
        if (own && style.width.unit == LengthUnit::Px) {
            widths.width = ComputedLength::Px(style.width.value + left + right);
        } else if (own) {
            widths.width = style.width;
        }
        scratch_.Recycle(probe.out_, probe.marks_);
        return widths;
    }

    // A table's cell laid out: where its layout lies in the page the cells are gathered in.
    struct StagedCell {
        Since begin;
        Since end;
        double height = 0;
        double baseline = 0;
    };

    // A cell laid out apart at its column's width, from (0, 0), after what `staging` holds:
    // there it waits for its row's height, and a table's cells share one set of lists instead
    // of four hundred.
    StagedCell LayOutCell(BoxIndex cell, double width, PageLayout& staging, Marks& stagingMarks) {
        Layouter layouter(in_, scratch_, staging, stagingMarks);
        layouter.nested_ = true;
        layouter.measuring_ = measuring_;
        layouter.bareBox_ = cell;
        layouter.shrinkDepth_ = shrinkDepth_ + 1;
        StagedCell staged;
        staged.begin = layouter.Mark();
        staged.height = layouter.LayOutBlock(cell, 0, 0, width);
        layouter.PlaceRemaining(staged.height);
        staged.end = layouter.Mark();
        staged.baseline = staged.end.lines > staged.begin.lines
                              ? layouter.out_.lines[staged.begin.lines].baseline
                              : staged.height;
        staging = std::move(layouter.out_);
        stagingMarks = std::move(layouter.marks_);
        return staged;
    }

    // A table with its captions: columns sized by their content within the width there is,
    // rows as tall as their tallest cell. Gives the height from the top caption's top to the
    // bottom caption's bottom.
    double LayOutTable(BoxIndex index, double x, double y, double containingWidth) {
        const ComputedStyle& style = StyleOf(index);
        const NodeIndex node = in_.boxes.box(index).node;
        MarkTop(node, y);
        const TableGrid grid = BuildTableGrid(in_.boxes, in_.tree, in_.styles, index);
        const bool collapse = style.borderCollapse == CssBorderCollapse::Collapse;
        const double borderLeft = UsedBorderWidth(style, BoxSide::Left);
        const double borderRight = UsedBorderWidth(style, BoxSide::Right);
        const double borderTop = BorderTop(style);
        const double borderBottom = BorderBottom(style);
        const auto padding = [&](const ComputedLength& length) {
            return collapse ? 0.0 : Resolve(length, containingWidth);
        };
        const double insetLeft = borderLeft + padding(style.paddingLeft);
        const double insetRight = borderRight + padding(style.paddingRight);
        const double insetTop = borderTop + padding(style.paddingTop);
        const double insetBottom = borderBottom + padding(style.paddingBottom);
        const double marginLeft = std::max(0.0, Resolve(style.marginLeft, containingWidth));
        const double marginRight = std::max(0.0, Resolve(style.marginRight, containingWidth));
        const double area = std::max(0.0, containingWidth - marginLeft - marginRight);

        // Collapsed borders: neighbouring cells overlap by the widest cell border, so that a
        // border between two of them is drawn once, where theirs meet.
        double overlap = 0;
        if (collapse) {
            for (const TableGridCell& cell : grid.cells) {
                const ComputedStyle& cellStyle = StyleOf(cell.box);
                if (HasOwnElement(cell.box)) {
                    for (const BoxSide side :
                         {BoxSide::Top, BoxSide::Right, BoxSide::Bottom, BoxSide::Left}) {
                        overlap = std::max(overlap, UsedBorderWidth(cellStyle, side));
                    }
                }
            }
        }
        const double spacingX = collapse ? -overlap : style.borderSpacingX;
        const double spacingY = collapse ? -overlap : style.borderSpacingY;
        const double columns = grid.columns;
        // The gaps at the grid's edges: in collapsed tables a cell's border lies on the table's.
        const double edgeLeft = collapse ? std::max(0.0, overlap - borderLeft) : spacingX;
        const double edgeRight = collapse ? std::max(0.0, overlap - borderRight) : spacingX;
        const double edgeY = collapse ? std::max(0.0, overlap - borderTop) : spacingY;
        const double gaps = columns > 0 ? edgeLeft + edgeRight + (columns - 1) * spacingX : 0;
        const double chrome = insetLeft + insetRight + gaps;

        ColumnWidthInput input;
        input.columns = grid.columns;
        input.columnWidths = grid.columnWidths;
        input.spacing = spacingX;
        input.available = area - chrome;
        if (style.width.unit != LengthUnit::Auto) {
            input.specified = Resolve(style.width, containingWidth) - chrome;
        }
        // Tables nested past a depth no book reaches share their width out evenly instead:
        // each level measures its cells and lays them out again.
        const bool measure = shrinkDepth_ < kMaxShrinkDepth;
        for (const TableGridCell& cell : grid.cells) {
            TableCellWidths widths = measure ? MeasureCell(cell.box, area) : TableCellWidths{};
            widths.column = cell.column;
            widths.span = cell.columnSpan;
            input.cells.push_back(widths);
        }
        const ColumnWidthResult columnWidths = ComputeColumnWidths(input);
        const double tableWidth = chrome + columnWidths.total;
        double left = x + marginLeft;
        if (style.marginLeft.unit == LengthUnit::Auto) {
            const double free = std::max(0.0, area - tableWidth);
            left += style.marginRight.unit == LengthUnit::Auto ? free / 2 : free;
        }

        // Captions stand above the table (or below it), as wide as it.
        double cursor = y;
        const auto placeCaptions = [&](CssCaptionSide side) {
            for (const BoxIndex caption : grid.captions) {
                if (StyleOf(caption).captionSide != side) {
                    continue;
                }
                const ComputedStyle& captionStyle = StyleOf(caption);
                cursor += Resolve(captionStyle.marginTop, tableWidth);
                cursor += LayOutBlock(caption, left, cursor, tableWidth);
                cursor += Resolve(captionStyle.marginBottom, tableWidth);
            }
        };
        placeCaptions(CssCaptionSide::Top);
        const double tableTop = cursor;
        const std::size_t firstItem = out_.items.size();

        std::vector<double> columnX(grid.columns + 1, left + insetLeft + edgeLeft);
        for (std::uint32_t c = 0; c < grid.columns; ++c) {
            columnX[c + 1] = columnX[c] + columnWidths.widths[c] + spacingX;
        }
        const auto cellWidth = [&](const TableGridCell& cell) {
            return columnX[cell.column + cell.columnSpan] - spacingX - columnX[cell.column];
        };
        PageLayout staging;
        Marks stagingMarks;
        scratch_.Lend(staging, stagingMarks);
        std::vector<StagedCell> laid;
        laid.reserve(grid.cells.size());
        for (const TableGridCell& cell : grid.cells) {
            laid.push_back(LayOutCell(cell.box, cellWidth(cell), staging, stagingMarks));
        }
        // Row heights: the tallest cell, its baseline-aligned cells lined up; then the cells
        // that span rows stretch the last of them.
        const std::size_t rows = grid.rows.size();
        std::vector<double> rowHeight(rows, 0.0);
        std::vector<double> rowBaseline(rows, 0.0);
        const auto alignsBaseline = [&](std::size_t i) {
            return StyleOf(grid.cells[i].box).verticalAlign.kind == VerticalAlignKind::Baseline;
        };
        for (std::size_t i = 0; i < grid.cells.size(); ++i) {
            if (alignsBaseline(i)) {
                rowBaseline[grid.cells[i].row] =
                    std::max(rowBaseline[grid.cells[i].row], laid[i].baseline);
            }
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const BoxIndex row = grid.rows[r].box;
            if (row != kNoBox && StyleOf(row).height.unit == LengthUnit::Px) {
                rowHeight[r] = StyleOf(row).height.value;
            }
        }
        const auto shiftOf = [&](std::size_t i, double height) {
            const TableGridCell& cell = grid.cells[i];
            switch (StyleOf(cell.box).verticalAlign.kind) {
                case VerticalAlignKind::Baseline:
                    return rowBaseline[cell.row] - laid[i].baseline;
                case VerticalAlignKind::Middle:
                    return std::max(0.0, (height - laid[i].height) / 2);
                case VerticalAlignKind::Bottom:
                    return std::max(0.0, height - laid[i].height);
                default:
                    return 0.0;
            }
        };
        for (std::size_t i = 0; i < grid.cells.size(); ++i) {
            if (grid.cells[i].rowSpan == 1) {
                const std::uint32_t r = grid.cells[i].row;
                rowHeight[r] = std::max(rowHeight[r], shiftOf(i, 0) + laid[i].height);
            }
        }
        const auto spanned = [&](const TableGridCell& cell) {
            double height = (cell.rowSpan - 1) * spacingY;
            for (std::uint32_t r = cell.row; r < cell.row + cell.rowSpan; ++r) {
                height += rowHeight[r];
            }
            return height;
        };
        for (std::size_t i = 0; i < grid.cells.size(); ++i) {
            const TableGridCell& cell = grid.cells[i];
            const double lacking = shiftOf(i, 0) + laid[i].height - spanned(cell);
            if (cell.rowSpan > 1 && lacking > 0) {
                rowHeight[cell.row + cell.rowSpan - 1] += lacking;
            }
        }
        std::vector<double> rowTop(rows + 1, tableTop + insetTop + edgeY);
        for (std::size_t r = 0; r < rows; ++r) {
            rowTop[r + 1] = rowTop[r] + rowHeight[r] + spacingY;
        }
        const double gridHeight =
            rows > 0 ? rowTop[rows] - spacingY +
                           (collapse ? std::max(0.0, overlap - borderBottom) : spacingY) -
                           (tableTop + insetTop)
                     : 0;

        // Rows' backgrounds under their cells, then each cell: its background and borders over
        // the whole of its rows, its content where its vertical alignment puts it.
        for (std::size_t r = 0; r < rows; ++r) {
            const BoxIndex row = grid.rows[r].box;
            if (row != kNoBox) {
                MarkTop(in_.boxes.box(row).node, rowTop[r]);
                const ComputedStyle& rowStyle = StyleOf(row);
                const double rowWidth =
                    std::max(0.0, columnX[grid.columns] - spacingX - columnX[0]);
                AddRect(columnX[0], rowTop[r], rowWidth, rowHeight[r],
                        rowStyle.backgroundColor.Resolve(rowStyle.color));
                out_.blocks.push_back(
                    {in_.boxes.box(row).node, columnX[0], rowTop[r], rowWidth, rowHeight[r]});
            }
        }
        std::vector<std::pair<std::size_t, std::uint32_t>> cellBorders;
        for (std::size_t i = 0; i < grid.cells.size(); ++i) {
            const TableGridCell& cell = grid.cells[i];
            const double cellX = columnX[cell.column];
            const double cellTop = rowTop[cell.row];
            const double height = spanned(cell);
            const StagedCell& staged = laid[i];
            const double width = cellWidth(cell);
            const double shift = shiftOf(i, height);
            if (HasOwnElement(cell.box)) {
                const std::size_t cellItems = out_.items.size();
                const std::uint32_t border = PaintBoxDecorations(StyleOf(cell.box), cellItems,
                                                                 cellX, cellTop, width, height);
                PaintBackgroundPicture(StyleOf(cell.box), out_.items.size(), cellX, cellTop, width,
                                       height);
                if (staged.end.blocks > staged.begin.blocks) {
                    // The cell's own box, laid out last, covers its rows; its border is the
                    // table's, already in this page's list.
                    BlockBox& own = staging.blocks[staged.end.blocks - 1];
                    own.y = -shift;
                    own.height = height;
                    own.border = kNoBorder;
                    cellBorders.emplace_back(
                        out_.blocks.size() + staged.end.blocks - staged.begin.blocks - 1, border);
                }
            }
            MergeRange(staging, stagingMarks, staged.begin, staged.end, cellX, cellTop + shift);
        }
        scratch_.Recycle(staging, stagingMarks);

        for (const auto& [block, border] : cellBorders) {
            out_.blocks[block].border = border;
        }
        const double height = insetTop + gridHeight + insetBottom;
        const std::uint32_t border =
            PaintBoxDecorations(style, firstItem, left, tableTop, tableWidth, height);
        out_.blocks.push_back({node, left, tableTop, tableWidth, height, border});
        cursor = tableTop + height;
        placeCaptions(CssCaptionSide::Bottom);
        return cursor - y;
    }

    void MarkTop(NodeIndex element, double y) {
        if (element == kNoNode) {
            return;
        }
        // An inline block's layout keeps its marks aside until it is placed.
        if (nested_) {
            marks_.emplace_back(element, y);
        } else if (std::isnan(out_.elementTop[element])) {
            out_.elementTop[element] = static_cast<float>(y);
        }
    }

    // Moves an inline block's layout into the page with its top-left corner at (dx, dy).
    // Kept out of line: taken into the line placer, it made that loop slower.
    [[gnu::noinline]] void Merge(const InlineBlock& block, double dx, double dy) {
        MergeRange(block.page, block.marks, Since{}, ReachOf(block.page, block.marks), dx, dy);
    }

    // Copies what `from` made between `begin` and `end` into the page, moved by (dx, dy).
    void MergeRange(const PageLayout& from, const Marks& marks, const Since& begin,
                    const Since& end, double dx, double dy) {
        // What an index into `from` adds to become one into the page; unsigned, it wraps
        // where the page holds fewer than `from` before the range.
        const auto rebase = [](std::size_t mine, std::size_t theirs) {
            return static_cast<std::uint32_t>(mine) - static_cast<std::uint32_t>(theirs);
        };
        const std::uint32_t rects = rebase(out_.rects.size(), begin.rects);
        const std::uint32_t runs = rebase(out_.runs.size(), begin.runs);
        const std::uint32_t pictures = rebase(out_.pictures.size(), begin.pictures);
        const std::uint32_t borders = rebase(out_.borders.size(), begin.borders);
        const std::uint32_t backgrounds = rebase(out_.backgrounds.size(), begin.backgrounds);
        const std::uint32_t clips = rebase(out_.clips.size(), begin.clips);
        const std::uint32_t glyphs = rebase(out_.glyphs.size(), begin.glyphs);
        const std::uint32_t words = rebase(out_.words.size(), begin.words);
        const std::uint32_t styles = rebase(out_.wordStyles.size(), begin.wordStyles);
        const std::uint32_t text = rebase(out_.wordText.size(), begin.wordText);
        const std::uint32_t runText = rebase(out_.runText.size(), begin.runText);
        const std::uint32_t clusters = rebase(out_.clusters.size(), begin.clusters);
        const auto range = [](const auto& list, std::size_t first, std::size_t last) {
            return std::span(list.data() + first, last - first);
        };
        for (DisplayItem item : range(from.items, begin.items, end.items)) {
            item.top += dy;
            item.bottom += dy;
            item.index += item.kind == DisplayItem::Kind::Rect         ? rects
                          : item.kind == DisplayItem::Kind::Glyphs     ? runs
                          : item.kind == DisplayItem::Kind::Border     ? borders
                          : item.kind == DisplayItem::Kind::Background ? backgrounds
                                                                       : pictures;
            if (item.clip != kNoClip) {
                item.clip += clips;
            }
            out_.items.push_back(item);
        }
        for (PlacedBackground background :
             range(from.backgrounds, begin.backgrounds, end.backgrounds)) {
            background.x += dx;
            background.y += dy;
            background.originX += dx;
            background.originY += dy;
            out_.backgrounds.push_back(std::move(background));
        }
        for (ClipRect clip : range(from.clips, begin.clips, end.clips)) {
            clip.x += dx;
            clip.y += dy;
            out_.clips.push_back(clip);
        }
        for (PlacedRect rect : range(from.rects, begin.rects, end.rects)) {
            rect.x += dx;
            rect.y += dy;
            out_.rects.push_back(rect);
        }
        for (PlacedBorder border : range(from.borders, begin.borders, end.borders)) {
            border.x += dx;
            border.y += dy;
            out_.borders.push_back(border);
        }
        for (PlacedGlyphRun run : range(from.runs, begin.runs, end.runs)) {
            run.firstGlyph += glyphs;
            run.textOffset += runText;
            run.firstCluster += clusters;
            run.font = FontIndex(from.fonts[run.font].get());
            out_.runs.push_back(run);
        }
        out_.runText.append(from.runText, begin.runText, end.runText - begin.runText);
        out_.clusters.insert(out_.clusters.end(),
                             from.clusters.begin() + static_cast<std::ptrdiff_t>(begin.clusters),
                             from.clusters.begin() + static_cast<std::ptrdiff_t>(end.clusters));
        for (cairo_glyph_t glyph : range(from.glyphs, begin.glyphs, end.glyphs)) {
            glyph.x += dx;
            glyph.y += dy;
            out_.glyphs.push_back(glyph);
        }
        for (PlacedPicture picture : range(from.pictures, begin.pictures, end.pictures)) {
            picture.x += dx;
            picture.y += dy;
            out_.pictures.push_back(std::move(picture));
        }
        for (PlacedLink link : range(from.links, begin.links, end.links)) {
            link.x += dx;
            link.y += dy;
            out_.links.push_back(std::move(link));
        }
        for (LineBox line : range(from.lines, begin.lines, end.lines)) {
            line.x += dx;
            line.top += dy;
            line.baseline += dy;
            line.firstWord += words;
            out_.lines.push_back(line);
        }
        for (PlacedWord word : range(from.words, begin.words, end.words)) {
            word.x += dx;
            word.textOffset += text;
            word.style += styles;
            out_.words.push_back(word);
        }
        out_.wordStyles.insert(
            out_.wordStyles.end(),
            from.wordStyles.begin() + static_cast<std::ptrdiff_t>(begin.wordStyles),
            from.wordStyles.begin() + static_cast<std::ptrdiff_t>(end.wordStyles));
        out_.wordText.append(from.wordText, begin.wordText, end.wordText - begin.wordText);
        for (BlockBox box : range(from.blocks, begin.blocks, end.blocks)) {
            box.x += dx;
            box.y += dy;
            if (box.border != kNoBorder) {
                box.border += borders;
            }
            out_.blocks.push_back(box);
        }
        for (FloatRows rows : range(from.floatRows, begin.floatRows, end.floatRows)) {
            rows.top += dy;
            rows.bottom += dy;
            out_.floatRows.push_back(rows);
        }
        for (const auto& [element, y] : range(marks, begin.marks, end.marks)) {
            MarkTop(element, y + dy);
        }
    }

    FontMetrics& FontOf(const ComputedStyle& style, double size) {
        // Text asks again and again for the fonts of the few styles it asked for last. The
        // styles are the pass's own, which stay where they are until it ends.
        for (const PassScratch::KnownFont& known : scratch_.knownFonts) {
            if (known.style == &style && known.size == size) {
                return *known.font;
            }
        }
        FontMetrics& font = FindFont(style, size);
        scratch_.knownFonts[scratch_.nextKnownFont] = {&style, size, &font};
        scratch_.nextKnownFont = (scratch_.nextKnownFont + 1) % scratch_.knownFonts.size();
        return font;
    }

    FontMetrics& FindFont(const ComputedStyle& style, double size) {
        const FontSlant slant =
            style.fontStyle == CssFontStyle::Normal ? FontSlant::Upright : FontSlant::Italic;
        const FontWeight weight = style.fontWeight >= 600 ? FontWeight::Bold : FontWeight::Normal;
        if (in_.bookFonts != nullptr) {
            if (FontMetrics* font = BookFontOf(style, slant, weight, size)) {
                return *font;
            }
        }
        const std::string& family = Families().Choose(style.fontFamily);
        return in_.fonts.Find(in_.cr, family, slant, weight, std::clamp(size, 1.0, 2000.0));
    }

    // The book's own face for the style, when a family the book declares comes before any
    // installed one in its list (see BookFontStyle).
    FontMetrics* BookFontOf(const ComputedStyle& style, FontSlant slant, FontWeight weight,
                            double size) {
        const auto face =
            BookFontFace(*in_.bookFonts, style.fontFamily, style.fontWeight,
                         style.fontStyle != CssFontStyle::Normal,
                         [](const std::string& family) { return Families().Has(family); });
        if (!face) {
            return nullptr;
        }
        return &in_.fonts.Find(in_.cr, face->second, face->first, slant, weight,
                               std::clamp(size, 1.0, 2000.0));
    }

    // The style a word is dumped with: the face's own family (what fontconfig chose for the
    // family asked for, or a fallback's), its size, the weight and slant asked for, and the
    // colour. Words of one font and colour share an entry, found without a search.
    std::uint32_t WordStyleOf(const ComputedStyle& style, const FontMetrics& font) {
        const WordStyleKey key{&font, style.fontWeight, style.fontStyle != CssFontStyle::Normal,
                               style.color, style.fontSize};
        if (lastWordStyle_ && lastWordStyle_->first == key) {
            return lastWordStyle_->second;
        }
        for (const auto& known : wordStyleKeys_) {
            if (known.first == key) {
                lastWordStyle_ = known;
                return known.second;
            }
        }
        WordStyle word;
        word.family = FamilyOf(font);
        word.size = key.size;
        word.weight = key.weight;
        word.italic = key.italic;
        word.color = key.color;
        const auto index = static_cast<std::uint32_t>(out_.wordStyles.size());
        out_.wordStyles.push_back(word);
        wordStyleKeys_.emplace_back(key, index);
        lastWordStyle_ = wordStyleKeys_.back();
        return index;
    }

    // The family a font's face names, asked of each font once a pass.
    const std::string& FamilyOf(const FontMetrics& font) {
        for (const auto& [known, family] : scratch_.families) {
            if (known == &font) {
                return family;
            }
        }
        return scratch_.families.emplace_back(&font, FaceFamily(font)).second;
    }

    static std::string FaceFamily(const FontMetrics& font) {
        std::string family = font.request().family;
        cairo_scaled_font_t* scaled = font.scaledFont();
        if (scaled != nullptr && cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT) {
            if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled); face != nullptr) {
                if (face->family_name != nullptr) {
                    family = face->family_name;
                }
                cairo_ft_scaled_font_unlock_face(scaled);
            }
        }
        return family;
    }

    void PlaceMarker(BoxIndex index, double contentX, double contentTop, double baseline) {
        const ComputedStyle& style = StyleOf(index);
        const std::string marker =
            ListMarkerText(style.listStyleType, in_.boxes.box(index).ordinal);
        if (marker.empty()) {
            return;
        }
        FontMetrics& font = FontOf(style, style.fontSize);
        if (std::isnan(baseline)) {
            baseline = contentTop + font.extents().ascent +
                       (UsedLineHeight(style) - font.extents().ascent - font.extents().descent) / 2;
        }
        std::vector<char32_t> characters;
        for (std::size_t at = 0; at < marker.size();) {
            characters.push_back(DecodeUtf8(marker, at));
        }
        ShapedRun run;
        ShapeRun(in_.fonts, in_.cr, font, characters, 0, {}, run);
        double advance = 0;
        for (const ShapedCluster& cluster : run.clusters) {
            advance += cluster.advance;
        }
        double pen = contentX - kMarkerGap - advance;
        const std::uint32_t first = static_cast<std::uint32_t>(out_.glyphs.size());
        const auto textOffset = static_cast<std::uint32_t>(out_.runText.size());
        const auto firstCluster = static_cast<std::uint32_t>(out_.clusters.size());
        for (const ShapedCluster& cluster : run.clusters) {
            if (cluster.glyphCount > 0) {
                const std::string text = run.TextOf(cluster);
                out_.runText += text;
                out_.clusters.push_back(
                    {static_cast<int>(text.size()), static_cast<int>(cluster.glyphCount)});
            }
            for (std::uint32_t g = 0; g < cluster.glyphCount; ++g) {
                const ShapedGlyph& glyph = run.glyphs[cluster.firstGlyph + g];
                out_.glyphs.push_back({glyph.index, pen + glyph.x, baseline + glyph.y});
            }
            pen += cluster.advance;
        }
        const double top = baseline - font.extents().ascent;
        AddItem(DisplayItem::Kind::Glyphs, static_cast<std::uint32_t>(out_.runs.size()), top,
                baseline + font.extents().descent);
        out_.runs.push_back({FontIndex(font.scaledFont()), style.color, first,
                             static_cast<std::uint32_t>(out_.glyphs.size()) - first, textOffset,
                             static_cast<std::uint32_t>(out_.runText.size()) - textOffset,
                             firstCluster,
                             static_cast<std::uint32_t>(out_.clusters.size()) - firstCluster});
    }

    // ----- Replaced elements -----

    // A width or height attribute as HTML reads it: pixels, or a percentage of `whole` when one
    // is known; a length that is none ("-5", "nonsense") is no length.
    std::optional<double> DimensionAttribute(NodeIndex element, std::string_view name,
                                             std::optional<double> whole) const {
        const std::optional<std::string_view> text = in_.tree.Attribute(element, name);
        if (!text || text->empty()) {
            return std::nullopt;
        }
        char* end = nullptr;
        const std::string copy(*text);
        const double value = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str() || !std::isfinite(value) || value < 0) {
            return std::nullopt;
        }
        if (*end == '%') {
            if (!whole) {
                return std::nullopt;
            }
            return *whole * value / 100;
        }
        return value;
    }

    std::string SvgMarkup(NodeIndex element) const {
        std::string out;
        AppendMarkup(element, out, 0);
        return out;
    }

    // The prefixes the elements and attributes of the subtree at `node` are written with, and
    // the namespaces they stand for.
    void CollectPrefixes(NodeIndex node, std::map<std::string_view, std::string_view>& used) const {
        const auto note = [&](const QualifiedName& name) {
            const std::string_view written = in_.tree.Text(name.written);
            const std::size_t colon = written.find(':');
            if (colon == std::string_view::npos || written.starts_with("xml")) {
                return;
            }
            used.emplace(written.substr(0, colon), in_.tree.Text(name.namespaceUri));
        };
        // Nodes are numbered in document order, so the subtree runs up to the next node that
        // follows it: the next sibling of the node or of its nearest ancestor that has one.
        NodeIndex end = static_cast<NodeIndex>(in_.tree.size());
        for (NodeIndex at = node; at != kNoNode; at = in_.tree.parent(at)) {
            if (in_.tree.nextSibling(at) != kNoNode) {
                end = in_.tree.nextSibling(at);
                break;
            }
        }
        for (NodeIndex at = node; at < end; ++at) {
            if (!in_.tree.IsElement(at)) {
                continue;
            }
            note(in_.tree.name(at));
            for (const TreeAttribute& attribute : in_.tree.attributes(at)) {
                note(attribute.name);
            }
        }
    }

    void AppendMarkup(NodeIndex node, std::string& out, int depth) const {
        const auto escape = [&out](std::string_view text, bool attribute) {
            for (const char c : text) {
                switch (c) {
                    case '<':
                        out += "&lt;";
                        break;
                    case '&':
                        out += "&amp;";
                        break;
                    case '"':
                        out += attribute ? "&quot;" : "\"";
                        break;
                    default:
                        out += c;
                }
            }
        };
        if (!in_.tree.IsElement(node)) {
            escape(in_.tree.TextOf(node), false);
            return;
        }
        const std::string_view name = in_.tree.Text(in_.tree.name(node).written);
        out += '<';
        out += name;
        std::set<std::string_view> declared;
        for (const TreeAttribute& attribute : in_.tree.attributes(node)) {
            const std::string_view attributeName = in_.tree.Text(attribute.name.written);
            if (attributeName == "xmlns") {
                declared.insert(std::string_view());
            } else if (attributeName.starts_with("xmlns:")) {
                declared.insert(attributeName.substr(6));
            }
            out += ' ';
            out += attributeName;
            out += "=\"";
            if (IsSvgPictureReference(name, attributeName)) {
                escape(DetachedSvgReference(in_.documentPath, in_.tree.ValueOf(attribute)), true);
            } else {
                escape(in_.tree.ValueOf(attribute), true);
            }
            out += '"';
        }
        // The drawing is read on its own, away from the document that declared its namespaces:
        // each prefix it uses is declared on it, once.
        if (depth == 0) {
            std::map<std::string_view, std::string_view> used{
                {{}, "http://www.w3.org/2000/svg"}, {"xlink", "http://www.w3.org/1999/xlink"}};
            CollectPrefixes(node, used);
            for (const auto& [prefix, uri] : used) {
                if (declared.contains(prefix) || uri.empty()) {
                    continue;
                }
                out += prefix.empty() ? " xmlns" : " xmlns:";
                out += prefix;
                out += "=\"";
                escape(uri, true);
                out += '"';
            }
        }
        out += '>';
        for (NodeIndex child = in_.tree.firstChild(node); child != kNoNode;
             child = in_.tree.nextSibling(child)) {
            AppendMarkup(child, out, depth + 1);
        }
        out += "</";
        out += name;
        out += '>';
    }

    // The size a replaced element takes, within `available` wide; its percentages are of
    // `percentBase` where given, the containing block's width when the box's own width is
    // `available` already.
    PlacedPicture SizeReplaced(NodeIndex element, double available,
                               std::optional<double> percentBase = std::nullopt) const {
        const double base = percentBase.value_or(available);
        PlacedPicture picture;
        picture.element = element;
        const ComputedStyle& style = in_.styles[element];
        const std::string_view name = in_.tree.LocalName(element);
        double naturalWidth = 300;
        double naturalHeight = 150;
        bool ratioOnly = false;
        if (name == "img") {
            picture.kind = PlacedPicture::Kind::Raster;
            // A picture that cannot be had takes only the room its attributes or style give.
            naturalWidth = 0;
            naturalHeight = 0;
            if (const auto path = ResolveSource(in_.tree.AttributeValue(element, "src"))) {
                picture.source = *path;
                if (in_.pictureSize) {
                    if (const std::optional<PictureSize> size = in_.pictureSize(*path)) {
                        naturalWidth = size->width;
                        naturalHeight = size->height;
                        ratioOnly = size->ratioOnly;
                    }
                }
            }
        } else if (name == "svg") {
            picture.kind = PlacedPicture::Kind::Svg;
            picture.svgText = SvgMarkup(element);
        } else if (name == "audio") {
            // A sound shows its bar of buttons, whatever size the book asks for.
            picture.kind = PlacedPicture::Kind::Audio;
            picture.source = AudioSource(element);
            picture.width = kAudioBarWidth;
            picture.height = kAudioBarHeight;
            return picture;
        }
        // A percentage height is of the containing block's height, which the flow of a page
        // leaves open, so it counts as none.
        const std::optional<double> widthAttribute = DimensionAttribute(element, "width", base);
        const std::optional<double> heightAttribute =
            DimensionAttribute(element, "height", std::nullopt);
        const double ratio = naturalWidth > 0 ? naturalHeight / naturalWidth : 1.0;
        std::optional<double> width = widthAttribute;
        std::optional<double> height = heightAttribute;
        if (style.width.unit != LengthUnit::Auto) {
            width = Resolve(style.width, base);
        }
        if (style.height.unit == LengthUnit::Px) {
            height = style.height.value;
        }
        if (width && !height) {
            height = *width * ratio;
        } else if (height && !width) {
            width = ratio > 0 ? *height / ratio : *height;
        } else if (!width && !height && ratioOnly) {
            // A picture with a shape and no size fills its line, as in a browser; measured for
            // a box that shrinks to its content, it asks for the default 300 x 150 it fits in,
            // so that it never widens the box beyond its text.
            width = measuring_ ? std::min(300.0, 150.0 / ratio) : available;
            height = *width * ratio;
        } else if (!width && !height) {
            width = naturalWidth;
            height = naturalHeight;
        }
        double w = *width;
        double h = *height;
        // A picture is never wider than its line, nor taller than its limits allow, and keeps
        // its shape while it shrinks.
        double maxWidth = available;
        if (style.maxWidth.unit != LengthUnit::None) {
            maxWidth = std::min(maxWidth, Resolve(style.maxWidth, base, maxWidth));
        }
        if (w > maxWidth && w > 0) {
            h *= maxWidth / w;
            w = maxWidth;
        }
        if (style.maxHeight.unit == LengthUnit::Px && h > style.maxHeight.value && h > 0) {
            w *= style.maxHeight.value / h;
            h = style.maxHeight.value;
        }
        picture.width = std::max(0.0, Finite(w));
        picture.height = std::max(0.0, Finite(h));
        return picture;
    }

    // The sound an audio element plays: its own src, else its first source element's.
    std::string AudioSource(NodeIndex element) const {
        if (const std::optional<std::string_view> src = in_.tree.Attribute(element, "src")) {
            return std::string(*src);
        }
        for (NodeIndex child = in_.tree.firstChild(element); child != kNoNode;
             child = in_.tree.nextSibling(child)) {
            if (in_.tree.IsElement(child) && in_.tree.LocalName(child) == "source") {
                if (const auto src = in_.tree.Attribute(child, "src")) {
                    return std::string(*src);
                }
            }
        }
        return {};
    }

    std::optional<std::string> ResolveSource(std::string_view reference) const {
        if (reference.empty()) {
            return std::nullopt;
        }
        // A local copy of the resolution in the style layer's terms would repeat it: the
        // path is the document's folder joined with the reference.
        std::string base(in_.documentPath);
        const std::size_t slash = base.rfind('/');
        base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
        std::vector<std::string> steps;
        std::string whole = base + std::string(reference.substr(0, reference.find_first_of("#?")));
        std::size_t at = 0;
        while (at <= whole.size()) {
            const std::size_t cut = std::min(whole.find('/', at), whole.size());
            const std::string step = whole.substr(at, cut - at);
            if (step == "..") {
                if (!steps.empty()) {
                    steps.pop_back();
                }
            } else if (!step.empty() && step != ".") {
                steps.push_back(step);
            }
            at = cut + 1;
        }
        std::string path;
        for (const std::string& step : steps) {
            path += (path.empty() ? "" : "/") + step;
        }
        return path;
    }

    double PlaceReplaced(NodeIndex element, double x, double y, double available, bool block,
                         std::optional<double> percentBase = std::nullopt) {
        PlacedPicture picture = SizeReplaced(element, available, percentBase);
        picture.x = x;
        if (block) {
            const ComputedStyle& style = in_.styles[element];
            if (style.marginLeft.unit == LengthUnit::Auto &&
                style.marginRight.unit == LengthUnit::Auto) {
                picture.x = x + std::max(0.0, (available - picture.width) / 2);
            }
        }
        picture.y = y;
        MarkTop(element, y);
        const double height = picture.height;
        AddItem(DisplayItem::Kind::Picture, static_cast<std::uint32_t>(out_.pictures.size()), y,
                y + height);
        out_.pictures.push_back(std::move(picture));
        return height;
    }

    // ----- Lines -----

    struct BlockText {
        std::vector<ShapedRun> runs;
        std::vector<Piece> pieces;
        std::vector<std::string> links;
        std::vector<NodeIndex> linkElements;
        std::vector<PlacedPicture> pictures;
        std::vector<InlineBlock> inlineBlocks;
        std::vector<FloatBox> floats;
        std::vector<BoxIndex> positioned;
        std::vector<Decoration> decorations;
        std::vector<std::pair<std::size_t, NodeIndex>> marks;  // elements starting at a piece
    };

    static bool IsLink(const DocumentTree& tree, NodeIndex element) {
        return tree.IsHtml(element) && tree.LocalName(element) == "a" &&
               tree.Attribute(element, "href").has_value();
    }

    static char32_t Transform(char32_t c, CssTextTransform transform, bool wordStart) {
        switch (transform) {
            case CssTextTransform::Uppercase:
                return g_unichar_toupper(c);
            case CssTextTransform::Lowercase:
                return g_unichar_tolower(c);
            case CssTextTransform::Capitalize:
                return wordStart ? g_unichar_totitle(c) : c;
            case CssTextTransform::None:
                break;
        }
        return c;
    }

    // `ink` counts the characters other than white space of `textNode` before `utf8`, and goes
    // on counting through it.
    void AddText(BlockText& text, NodeIndex element, NodeIndex textNode, std::uint32_t& ink,
                 std::string_view utf8, int level, int link, std::uint32_t decoration,
                 double shift) {
        const ComputedStyle& style = in_.styles[element];
        std::vector<char32_t>& characters = scratch_.textCharacters;
        characters.clear();
        // The ink before each character, for the clusters' places in the source.
        std::vector<std::uint32_t>& inkBefore = scratch_.textInk;
        inkBefore.clear();
        // A character takes a byte at least, so the lists are made as long as the text once
        // and cut to what it held; written through pointers, and the ink counted in a local,
        // as a store through a reference could change what the compiler holds in registers.
        characters.resize(utf8.size());
        inkBefore.resize(utf8.size());
        char32_t* const written = characters.data();
        std::uint32_t* const inks = inkBefore.data();
        std::size_t count = 0;
        std::uint32_t inkSoFar = ink;
        bool wordStart = true;
        const bool transforms = style.textTransform != CssTextTransform::None;
        for (std::size_t at = 0; at < utf8.size();) {
            const char32_t c = DecodeUtf8(utf8, at);
            written[count] = transforms ? Transform(c, style.textTransform, wordStart) : c;
            inks[count] = inkSoFar;
            ++count;
            inkSoFar += IsSourceBlank(c) ? 0 : 1;
            wordStart = c == U' ';
        }
        characters.resize(count);
        inkBefore.resize(count);
        ink = inkSoFar;
        if (style.fontVariant != CssFontVariant::SmallCaps) {
            AddShapedText(text, element, textNode, ink, characters, 0, style.fontSize, level, link,
                          decoration, shift);
            return;
        }
        // Small capitals, where the font has none of its own, are capitals at a smaller size.
        std::vector<std::pair<std::vector<char32_t>, double>> parts;
        for (const char32_t c : characters) {
            const bool lower = g_unichar_islower(c);
            const double size = lower ? style.fontSize * 0.7 : style.fontSize;
            if (parts.empty() || parts.back().second != size) {
                parts.push_back({{}, size});
            }
            parts.back().first.push_back(lower ? g_unichar_toupper(c) : c);
        }
        std::size_t partStart = 0;
        for (const auto& part : parts) {
            AddShapedText(text, element, textNode, ink, part.first, partStart, part.second, level,
                          link, decoration, shift);
            partStart += part.first.size();
        }
    }

    // Shapes `part` (the characters of the text being added from `partStart` on) at `size`
    // and adds its clusters as pieces; `ink` is the text's ink at its end.
    void AddShapedText(BlockText& text, NodeIndex element, NodeIndex textNode, std::uint32_t ink,
                       const std::vector<char32_t>& part, std::size_t partStart, double size,
                       int level, int link, std::uint32_t decoration, double shift) {
        const ComputedStyle& style = in_.styles[element];
        const std::vector<std::uint32_t>& inkBefore = scratch_.textInk;
        FontMetrics& font = FontOf(style, size);
        ShapedRun& run = text.runs.emplace_back(scratch_.TakeRun());
        if (&part == &scratch_.textCharacters) {
            // All of the text is this run's: its characters move into the run, not copied,
            // and the run's old list is kept for the next text.
            run.characters.swap(scratch_.textCharacters);
            ShapeRun(in_.fonts, in_.cr, font, run.characters, level, {}, run);
        } else {
            ShapeRun(in_.fonts, in_.cr, font, part, level, {}, run);
        }
        const auto runIndex = static_cast<std::uint32_t>(text.runs.size() - 1);
        const auto count = static_cast<std::uint32_t>(run.clusters.size());
        // A word taken whole from the shaped words is one piece, found without visiting its
        // clusters, where letter spacing does not change each cluster's advance.
        const std::span<const ShapedRunWord> words = style.letterSpacing == 0
                                                         ? std::span<const ShapedRunWord>(run.words)
                                                         : std::span<const ShapedRunWord>();
        std::size_t nextWord = 0;
        std::uint32_t nextWordAt = words.empty() ? UINT32_MAX : words[0].firstCluster;
        // What every piece of the run shares.
        Piece common;
        common.kind = Piece::Kind::Cluster;
        common.run = runIndex;
        common.element = element;
        common.link = link;
        common.decorations = decoration;
        common.shift = shift;
        common.textNode = textNode;
        for (std::uint32_t c = 0; c < count;) {
            const ShapedCluster& cluster = run.clusters[c];
            Piece piece = common;
            piece.cluster = c;
            piece.blank = cluster.blank;
            piece.breakBefore = cluster.breakBefore;
            piece.level = cluster.level;
            const std::size_t first = partStart + cluster.firstCharacter;
            piece.ink = first < inkBefore.size() ? inkBefore[first] : ink;
            if (c >= nextWordAt) {
                const ShapedRunWord& word = words[nextWord++];
                nextWordAt = nextWord < words.size() ? words[nextWord].firstCluster : UINT32_MAX;
                if (word.firstCluster == c && word.unbroken && word.clusterCount <= UINT8_MAX) {
                    piece.clusters = static_cast<std::uint8_t>(word.clusterCount);
                    piece.advance = word.advance;
                    piece.simple = word.simple;
                    c += word.clusterCount;
                    text.pieces.push_back(piece);
                    continue;
                }
            }
            piece.advance = ClusterAdvance(cluster, style);
            piece.simple = run.IsPlainAscii(cluster);
            ++c;
            // The clusters after it in its font where no line may break join it: a word.
            if (!cluster.blank && cluster.level == 0) {
                for (; c < count && piece.clusters < UINT8_MAX; ++c) {
                    const ShapedCluster& next = run.clusters[c];
                    if (next.blank || next.breakBefore || next.level != 0 ||
                        next.font != cluster.font) {
                        break;
                    }
                    piece.advance += ClusterAdvance(next, style);
                    piece.simple = piece.simple && run.IsPlainAscii(next);
                    ++piece.clusters;
                }
            }
            text.pieces.push_back(piece);
        }
    }

    // How far a cluster moves the pen, its letter and word spacing included.
    static double ClusterAdvance(const ShapedCluster& cluster, const ComputedStyle& style) {
        double advance =
            cluster.advance + (cluster.glyphCount > 0 || cluster.blank ? style.letterSpacing : 0.0);
        if (cluster.blank) {
            advance += style.wordSpacing;
        }
        return advance;
    }

    // Cuts the word piece at `index` after its first `count` clusters, where a word longer
    // than its line is broken; the marks after it move with the pieces.
    void CutPiece(BlockText& text, std::size_t index, std::uint8_t count) {
        Piece& piece = text.pieces[index];
        const ShapedRun& run = text.runs[piece.run];
        const ComputedStyle& style = in_.styles[piece.element];
        Piece rest = piece;
        rest.cluster = piece.cluster + count;
        rest.clusters = static_cast<std::uint8_t>(piece.clusters - count);
        rest.breakBefore = false;
        piece.clusters = count;
        piece.advance = 0;
        for (std::uint32_t c = piece.cluster; c < rest.cluster; ++c) {
            piece.advance += ClusterAdvance(run.clusters[c], style);
        }
        rest.advance = 0;
        for (std::uint32_t c = rest.cluster; c < rest.cluster + rest.clusters; ++c) {
            rest.advance += ClusterAdvance(run.clusters[c], style);
        }
        // The ink before the rest's first cluster: the piece's ink and the characters other
        // than white space it holds before it (a word piece holds no blank).
        const std::uint32_t firstCharacter = run.clusters[rest.cluster].firstCharacter;
        const std::uint32_t pieceCharacter = run.clusters[piece.cluster].firstCharacter;
        for (std::uint32_t at = pieceCharacter; at < firstCharacter; ++at) {
            rest.ink += IsSourceBlank(run.characters[at]) ? 0 : 1;
        }
        text.pieces.insert(text.pieces.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
        for (auto& [at, element] : text.marks) {
            if (at > index) {
                ++at;
            }
        }
    }

    // What an inline element adds to the line: its link, its decorations, its raise.
    struct InlineContext {
        int link = -1;
        std::uint32_t decoration = 0;
        double shift = 0;
    };

    // Where the gathering of a block's inline content stands: a block is shaped a little ahead
    // of the line being broken, never all at once, so that a paragraph of megabytes (or one
    // word that long) costs the memory of a few lines.
    struct Gatherer {
        std::span<const InlineItem> items;
        std::size_t next = 0;    // the item to gather next
        std::size_t textAt = 0;  // how far into it, for text
        // The text node being gathered, and its ink so far (see Piece).
        NodeIndex inkNode = kNoNode;
        std::uint32_t ink = 0;
        // The inline elements open where it stands, the block's own context first.
        std::vector<InlineContext> stack;
        bool Done() const { return next >= items.size(); }
    };

    // Text is shaped in pieces of about this many bytes, cut at a blank where one is near.
    static constexpr std::size_t kShapingChunk = 4096;
    // The pieces gathered ahead of the line being broken.
    static constexpr std::size_t kLookahead = 4096;

    // Gathers items until the block holds `want` pieces or its content ends.
    void GatherMore(Gatherer& gatherer, BlockText& text, int level, double width,
                    std::size_t want) {
        while (!gatherer.Done() && text.pieces.size() < want) {
            const InlineItem& item = gatherer.items[gatherer.next];
            const InlineContext& context = gatherer.stack.back();
            std::vector<InlineContext>& stack = gatherer.stack;
            switch (item.kind) {
                case InlineItem::Kind::Text: {
                    const std::string_view whole = in_.boxes.TextOf(item);
                    std::size_t cut = std::min(whole.size(), gatherer.textAt + kShapingChunk);
                    if (cut < whole.size()) {
                        // Only the last few hundred bytes are searched: a text with no
                        // blank at all must not be searched back to its start for each piece.
                        const std::size_t from = std::max(gatherer.textAt + 1, cut - 512);
                        const std::size_t blank = whole.substr(from, cut - from).rfind(' ');
                        if (blank != std::string_view::npos) {
                            cut = from + blank + 1;
                        }
                        // Never inside a character.
                        while (cut > gatherer.textAt + 1 &&
                               (static_cast<unsigned char>(whole[cut]) & 0xC0) == 0x80) {
                            --cut;
                        }
                    }
                    if (item.node != gatherer.inkNode) {
                        // A node's text goes on across the items a kept line end cut it into.
                        gatherer.inkNode = item.node;
                        gatherer.ink = 0;
                    }
                    AddText(text, in_.tree.parent(item.node), item.node, gatherer.ink,
                            whole.substr(gatherer.textAt, cut - gatherer.textAt), level,
                            context.link, context.decoration, context.shift);
                    gatherer.textAt = cut;
                    if (cut < whole.size()) {
                        continue;
                    }
                    gatherer.textAt = 0;
                    break;
                }
                case InlineItem::Kind::OpenInline: {
                    InlineContext inner = context;
                    const ComputedStyle& style = in_.styles[item.node];
                    text.marks.push_back({text.pieces.size(), item.node});
                    if (IsLink(in_.tree, item.node)) {
                        inner.link = static_cast<int>(text.links.size());
                        text.links.emplace_back(in_.tree.AttributeValue(item.node, "href"));
                        text.linkElements.push_back(item.node);
                    }
                    const TextDecorationLines lines = style.textDecorationLine;
                    if (lines.underline || lines.overline || lines.lineThrough) {
                        Decoration added = text.decorations[context.decoration];
                        added.lines.underline = added.lines.underline || lines.underline;
                        added.lines.overline = added.lines.overline || lines.overline;
                        added.lines.lineThrough = added.lines.lineThrough || lines.lineThrough;
                        added.color = style.color;
                        inner.decoration = static_cast<std::uint32_t>(text.decorations.size());
                        text.decorations.push_back(added);
                    }
                    const NodeIndex parent = in_.tree.parent(item.node);
                    const double parentSize =
                        parent == kNoNode ? style.fontSize : in_.styles[parent].fontSize;
                    switch (style.verticalAlign.kind) {
                        case VerticalAlignKind::Sub:
                            inner.shift -= parentSize / 5 + 1;
                            break;
                        case VerticalAlignKind::Super:
                            inner.shift += parentSize / 3 + 1;
                            break;
                        case VerticalAlignKind::Length:
                            inner.shift +=
                                Resolve(style.verticalAlign.length, UsedLineHeight(style));
                            break;
                        default:
                            break;
                    }
                    stack.push_back(inner);
                    break;
                }
                case InlineItem::Kind::CloseInline:
                    if (stack.size() > 1) {
                        stack.pop_back();
                    }
                    break;
                case InlineItem::Kind::Replaced: {
                    Piece piece;
                    piece.kind = Piece::Kind::Picture;
                    piece.element = item.node;
                    piece.picture = static_cast<std::uint32_t>(text.pictures.size());
                    PlacedPicture picture = SizeReplaced(item.node, width);
                    // A picture wider than the line shrinks to it.
                    if (picture.width > width && picture.width > 0) {
                        picture.height *= width / picture.width;
                        picture.width = width;
                    }
                    piece.advance = picture.width;
                    text.pictures.push_back(std::move(picture));
                    piece.link = context.link;
                    piece.shift = context.shift;
                    text.pieces.push_back(piece);
                    break;
                }
                case InlineItem::Kind::InlineBlock: {
                    Piece piece;
                    piece.kind = Piece::Kind::InlineBlock;
                    piece.element = item.node;
                    piece.picture = static_cast<std::uint32_t>(text.inlineBlocks.size());
                    text.inlineBlocks.push_back(LayOutInlineBlock(item.box, width));
                    piece.advance = text.inlineBlocks.back().width;
                    piece.link = context.link;
                    piece.shift = context.shift;
                    text.pieces.push_back(piece);
                    break;
                }
                case InlineItem::Kind::Float: {
                    Piece piece;
                    piece.kind = Piece::Kind::Float;
                    piece.element = item.node;
                    piece.picture = static_cast<std::uint32_t>(text.floats.size());
                    text.floats.push_back(LayOutFloat(item.box, width));
                    text.pieces.push_back(piece);
                    break;
                }
                case InlineItem::Kind::Positioned: {
                    Piece piece;
                    piece.kind = Piece::Kind::Positioned;
                    piece.element = item.node;
                    piece.picture = static_cast<std::uint32_t>(text.positioned.size());
                    text.positioned.push_back(item.box);
                    text.pieces.push_back(piece);
                    break;
                }
                case InlineItem::Kind::ForcedBreak: {
                    Piece piece;
                    piece.kind = Piece::Kind::Break;
                    piece.element =
                        in_.tree.IsElement(item.node) ? item.node : in_.tree.parent(item.node);
                    text.pieces.push_back(piece);
                    break;
                }
            }
            ++gatherer.next;
        }
    }

    // Lets go of the pieces before `start`, and of the shaped runs no remaining piece draws
    // from; the marks of elements still to be placed move with them.
    void Forget(BlockText& text, std::size_t start, std::size_t& mark) {
        text.pieces.erase(text.pieces.begin(),
                          text.pieces.begin() + static_cast<std::ptrdiff_t>(start));
        text.marks.erase(text.marks.begin(),
                         text.marks.begin() + static_cast<std::ptrdiff_t>(mark));
        mark = 0;
        for (auto& [at, element] : text.marks) {
            at = at >= start ? at - start : 0;
        }
        std::uint32_t firstRun = static_cast<std::uint32_t>(text.runs.size());
        for (const Piece& piece : text.pieces) {
            if (piece.kind == Piece::Kind::Cluster) {
                firstRun = std::min(firstRun, piece.run);
            }
        }
        // A forgotten run stays in its place, empty, as the pieces after it count runs.
        for (std::uint32_t run = 0; run < firstRun && run < text.runs.size(); ++run) {
            scratch_.KeepRun(text.runs[run]);
        }
    }

    // ----- Floats -----

    // Whether a box is a run of floats and nothing else (floats between blocks).
    bool FloatsOnly(BoxIndex index) const {
        if (HasOwnElement(index) || in_.boxes.box(index).itemCount == 0) {
            return false;
        }
        bool any = false;
        for (const InlineItem& item : in_.boxes.items(index)) {
            if (item.kind == InlineItem::Kind::Float || item.kind == InlineItem::Kind::Positioned) {
                any = true;
            } else if (item.kind != InlineItem::Kind::OpenInline &&
                       item.kind != InlineItem::Kind::CloseInline) {
                return false;
            }
        }
        return any;
    }

    double Cleared(CssClear clear, double y) const {
        if (clear == CssClear::None) {
            return y;
        }
        return floats_.ClearBelow(clear == CssClear::Left || clear == CssClear::Both,
                                  clear == CssClear::Right || clear == CssClear::Both, y);
    }

    // A float laid out apart, as an inline block is: a picture at its size, a block with a
    // width at that width, one without shrunk to fit its content. Its width becomes its margin
    // box's, as the floats are placed by it.
    FloatBox LayOutFloat(BoxIndex index, double available) {
        FloatBox box;
        box.block = LayOutInlineBlock(index, available, true);
        const ComputedStyle& style = StyleOf(index);
        if (!box.block.page.blocks.empty()) {
            const BlockBox& own = box.block.page.blocks.back();
            box.block.width =
                std::max(0.0, own.x + own.width + Resolve(style.marginRight, available));
        }
        box.side = style.floatMode == CssFloat::Right ? FloatSide::Right : FloatSide::Left;
        box.clear = style.clear;
        return box;
    }

    void PlaceFloat(FloatBox& box, double y, double x, double width) {
        const FloatRect rect = floats_.Place(box.side, box.block.width, box.block.height,
                                             Cleared(box.clear, y), x, width);
        Merge(box.block, rect.x, rect.y);
        out_.floatRows.push_back({rect.y, rect.y + box.block.height});
        // Its layout is in the page now; only its size is still asked for.
        box.block.page = PageLayout();
        box.block.marks.clear();
    }

    void PlacePending(BlockText& text, std::vector<std::uint32_t>& pending, double y, double x,
                      double width) {
        for (const std::uint32_t index : pending) {
            PlaceFloat(text.floats[index], y, x, width);
        }
        pending.clear();
    }

    // A line laid out again lower meets its floats again.
    static void Unplace(BlockText& text, std::vector<std::uint32_t>& pending) {
        for (const std::uint32_t index : pending) {
            text.floats[index].placed = false;
        }
        pending.clear();
    }

    // The height PlaceLine will give the pieces [start, end), found without placing them.
    double LineHeightOf(const BlockText& text, std::size_t start, std::size_t end,
                        const ComputedStyle& blockStyle) {
        FontMetrics& strutFont = FontOf(blockStyle, blockStyle.fontSize);
        const double strutLeading = (UsedLineHeight(blockStyle) - strutFont.extents().ascent -
                                     strutFont.extents().descent) /
                                    2;
        double above = strutFont.extents().ascent + strutLeading;
        double below = strutFont.extents().descent + strutLeading;
        for (std::size_t i = start; i < end; ++i) {
            const Piece& piece = text.pieces[i];
            if (piece.blank || OutOfLine(piece)) {
                continue;
            }
            const Extent extent = ExtentOf(text, piece);
            above = std::max(above, extent.ascent);
            below = std::max(below, extent.descent);
        }
        return std::max(0.0, above + below);
    }

    // Lays out a block's inline content in lines from `top`; gives their height and the first
    // line's baseline.
    double LayOutLines(BoxIndex index, double x, double top, double width, double& firstBaseline) {
        const ComputedStyle& blockStyle = StyleOf(index);
        const int level = ParagraphLevel(index, blockStyle);
        lineRtl_ = level == 1;
        BlockText text = scratch_.TakeText();
        text.decorations.push_back({blockStyle.textDecorationLine, blockStyle.color});
        Gatherer gatherer;
        gatherer.stack = scratch_.TakeStack();
        gatherer.stack.emplace_back();
        gatherer.items = in_.boxes.items(index);
        const auto gather = [&](std::size_t want) {
            GatherMore(gatherer, text, level, width, want);
        };
        const double indent = Resolve(blockStyle.textIndent, width);
        double y = top;
        std::size_t start = 0;
        bool firstLine = true;
        std::size_t mark = 0;
        const std::vector<Piece>& pieces = text.pieces;
        // Floats met on a line with no room left for them, placed once the line is.
        std::vector<std::uint32_t> pending;
        // The height over which a line asks the floats for room: the strut's, or more once a
        // taller line was found to reach a float the strut did not.
        double bandHeight = UsedLineHeight(blockStyle);
        int retries = 0;
        while (true) {
            gather(start + kLookahead);
            if (start >= pieces.size()) {
                break;
            }
            // Blanks at the start of a line are dropped (a pre line keeps them, but its blanks
            // come only after a forced break, where they are kept).
            const bool keepsBlanks =
                in_.styles[pieces[start].element].whiteSpace == CssWhiteSpace::Pre ||
                in_.styles[pieces[start].element].whiteSpace == CssWhiteSpace::PreWrap;
            if (!keepsBlanks && pieces[start].blank) {
                ++start;
                continue;
            }
            const double lineIndent = firstLine ? indent : 0.0;
            const FreeBand band = floats_.empty() ? FreeBand{x, width, false}
                                                  : floats_.FreeAt(y, bandHeight, x, width);
            const double available = std::max(kMinimumLineWidth, band.width - lineIndent);
            const bool noWrap = blockStyle.whiteSpace == CssWhiteSpace::Nowrap ||
                                blockStyle.whiteSpace == CssWhiteSpace::Pre;
            // Greedy breaking: as many pieces as fit, ending at the last break opportunity.
            double used = 0;
            std::size_t end = start;
            std::size_t lastBreak = start;  // a line may end before this piece
            bool forced = false;
            bool floatPlaced = false;
            bool tooNarrow = false;
            while (true) {
                if (end >= pieces.size()) {
                    if (gatherer.Done()) {
                        break;
                    }
                    gather(end + kLookahead);
                    continue;
                }
                const Piece& piece = pieces[end];
                if (piece.kind == Piece::Kind::Break) {
                    forced = true;
                    break;
                }
                if (piece.kind == Piece::Kind::Positioned) {
                    ++end;
                    continue;
                }
                if (piece.kind == Piece::Kind::Float) {
                    FloatBox& box = text.floats[piece.picture];
                    if (!box.placed) {
                        box.placed = true;
                        // A float goes at the top of its line where it fits beside what the
                        // line holds so far, the line then broken again in the room left;
                        // otherwise below the line.
                        if (used == 0 || used + box.block.width <= available + 0.01) {
                            PlaceFloat(box, y, x, width);
                            floatPlaced = true;
                            break;
                        }
                        pending.push_back(piece.picture);
                    }
                    ++end;
                    continue;
                }
                const bool opportunity =
                    end > start && !piece.blank &&
                    (pieces[end - 1].blank || piece.breakBefore ||
                     piece.kind == Piece::Kind::Picture || piece.kind == Piece::Kind::InlineBlock ||
                     pieces[end - 1].kind == Piece::Kind::InlineBlock ||
                     pieces[end - 1].kind == Piece::Kind::Picture);
                if (opportunity) {
                    lastBreak = end;
                }
                if (!piece.blank && used + piece.advance > available + 0.01 && !noWrap &&
                    (end > start || piece.clusters > 1)) {
                    if (lastBreak > start) {
                        end = lastBreak;
                        break;
                    }
                    // No break opportunity on the line: a word longer than it breaks between
                    // its clusters, after those that fit (the line's first, at least).
                    if (piece.kind == Piece::Kind::Cluster && piece.clusters > 1) {
                        const ShapedRun& run = text.runs[piece.run];
                        const ComputedStyle& style = in_.styles[piece.element];
                        double fitted = used;
                        std::uint8_t fit = 0;
                        while (fit < piece.clusters) {
                            const double advance =
                                ClusterAdvance(run.clusters[piece.cluster + fit], style);
                            if (fitted + advance > available + 0.01 && (end > start || fit > 0)) {
                                break;
                            }
                            fitted += advance;
                            ++fit;
                        }
                        if (fit == piece.clusters) {
                            used += piece.advance;
                            ++end;
                            continue;
                        }
                        if (fit > 0) {
                            CutPiece(text, end, fit);
                            used += text.pieces[end].advance;
                            ++end;
                        }
                    }
                    tooNarrow = true;
                    break;
                }
                used += piece.advance;
                ++end;
            }
            if (floatPlaced) {
                continue;
            }
            // The line holds [start, end); trailing blanks hang and take no room.
            std::size_t visibleEnd = end;
            while (visibleEnd > start && pieces[visibleEnd - 1].blank && !keepsBlanks) {
                --visibleEnd;
            }
            if (band.narrowed) {
                // A word that does not fit beside the floats goes below the nearest of them;
                // a line taller than asked for asks again over its own height.
                const double next = floats_.NextBottom(y, bandHeight);
                if (tooNarrow && next > y) {
                    y = next;
                    Unplace(text, pending);
                    continue;
                }
            }
            if (!floats_.empty() && retries < 4) {
                const double tall = LineHeightOf(text, start, visibleEnd, blockStyle);
                const FreeBand over = floats_.FreeAt(y, tall, x, width);
                if (tall > bandHeight + 0.01 &&
                    (over.left > band.left + 0.01 || over.width < band.width - 0.01)) {
                    bandHeight = tall;
                    ++retries;
                    Unplace(text, pending);
                    continue;
                }
            }
            bandHeight = UsedLineHeight(blockStyle);
            retries = 0;
            const double lineTop = y;
            double baseline = 0;
            const bool onlyFloats =
                visibleEnd > start &&
                std::all_of(pieces.begin() + static_cast<std::ptrdiff_t>(start),
                            pieces.begin() + static_cast<std::ptrdiff_t>(visibleEnd),
                            [](const Piece& piece) { return OutOfLine(piece); });
            // A line of floats alone takes no room, as though it were not there.
            const double height =
                onlyFloats
                    ? 0.0
                    : PlaceLine(text, start, visibleEnd, band.left, lineTop, band.width, lineIndent,
                                blockStyle, forced || (end >= pieces.size() && gatherer.Done()),
                                baseline);
            while (mark < text.marks.size() && text.marks[mark].first < end) {
                MarkTop(text.marks[mark].second, lineTop);
                ++mark;
            }
            for (std::size_t i = start; i < end && !text.positioned.empty(); ++i) {
                if (pieces[i].kind == Piece::Kind::Positioned) {
                    // Where the box would have stood: the line's start, at its top.
                    AddPositioned(text.positioned[pieces[i].picture], x, lineTop);
                }
            }
            if (firstLine && !onlyFloats) {
                firstBaseline = baseline;
                firstLine = false;
            }
            y += height;
            PlacePending(text, pending, y, x, width);
            start = forced ? end + 1 : end;
            if (start > kLookahead) {
                Forget(text, start, mark);
                start = 0;
            }
        }
        PlacePending(text, pending, y, x, width);
        while (mark < text.marks.size()) {
            MarkTop(text.marks[mark].second, y);
            ++mark;
        }
        scratch_.GiveBack(gatherer.stack);
        scratch_.GiveBack(text);
        return y - top;
    }

    static bool OutOfLine(const Piece& piece) {
        return piece.kind == Piece::Kind::Float || piece.kind == Piece::Kind::Positioned;
    }

    struct Extent {
        double ascent = 0;
        double descent = 0;
    };

    // The room a piece's inline box takes above and below the baseline, half-leading included.
    Extent ExtentOf(const BlockText& text, const Piece& piece) {
        if (piece.kind == Piece::Kind::InlineBlock) {
            const InlineBlock& block = text.inlineBlocks[piece.picture];
            return {block.baseline + piece.shift, block.height - block.baseline - piece.shift};
        }
        if (piece.kind == Piece::Kind::Picture) {
            return {text.pictures[piece.picture].height + piece.shift, -piece.shift};
        }
        const ComputedStyle& style = in_.styles[piece.element];
        const FontMetrics* font = piece.kind == Piece::Kind::Cluster
                                      ? text.runs[piece.run].clusters[piece.cluster].font
                                      : nullptr;
        const double ascent = font ? font->extents().ascent : style.fontSize * 0.8;
        const double descent = font ? font->extents().descent : style.fontSize * 0.2;
        const double leading = (UsedLineHeight(style) - (ascent + descent)) / 2;
        return {ascent + leading + piece.shift, descent + leading - piece.shift};
    }

    // The part of an inline element's box on one line, from its pieces there.
    struct InlineBoxPiece {
        NodeIndex element = kNoNode;
        double left = 0, right = 0, shift = 0;
        std::size_t first = 0, last = 0;  // its pieces on the line, by index
    };

    static bool HasBoxDecoration(const ComputedStyle& style) {
        return style.backgroundColor.Resolve(style.color).alpha > 0 ||
               !style.backgroundImage.empty() || UsedBorderWidth(style, BoxSide::Top) > 0 ||
               UsedBorderWidth(style, BoxSide::Right) > 0 ||
               UsedBorderWidth(style, BoxSide::Bottom) > 0 ||
               UsedBorderWidth(style, BoxSide::Left) > 0;
    }

    // How far a relatively positioned inline element (and what is inside it) is drawn from
    // where its line put it; the line itself keeps its height and its pen.
    struct InlineOffset {
        double dx = 0, dy = 0;
    };

    // The inline elements around a piece's element, itself first, that draw a box, and the
    // sum of the relative offsets among them; the walk ends at the first element that is not
    // inline, the block the line is in. One walk serves both, as the line takes it only when
    // the element changes.
    InlineOffset DecoratedInlines(NodeIndex element, std::vector<NodeIndex>& out,
                                  double containingWidth) const {
        out.clear();
        InlineOffset offset;
        for (NodeIndex node = element; node != kNoNode && node < in_.tree.size();
             node = in_.tree.parent(node)) {
            const ComputedStyle& style = in_.styles[node];
            if (style.display != CssDisplay::Inline) {
                break;
            }
            if (HasBoxDecoration(style)) {
                out.push_back(node);
            }
            if (style.position == CssPosition::Relative) {
                offset.dx += RelativeOffset(style.left, style.right, containingWidth);
                offset.dy += RelativeOffset(style.top, style.bottom, 0);
            }
        }
        if (!std::isfinite(offset.dx) || !std::isfinite(offset.dy)) {
            return {};
        }
        return offset;
    }

    static void NoteInlineBoxes(std::vector<InlineBoxPiece>& boxes,
                                const std::vector<NodeIndex>& decorated, std::size_t piece,
                                double left, double right, double shift) {
        // Outermost first, so that an outer box is painted under an inner one.
        for (auto element = decorated.rbegin(); element != decorated.rend(); ++element) {
            auto box = std::find_if(boxes.begin(), boxes.end(),
                                    [&](const InlineBoxPiece& b) { return b.element == *element; });
            if (box == boxes.end()) {
                boxes.push_back({*element, left, right, shift, piece, piece});
                continue;
            }
            box->left = std::min(box->left, left);
            box->right = std::max(box->right, right);
            box->first = std::min(box->first, piece);
            box->last = std::max(box->last, piece);
        }
    }

    bool Within(NodeIndex node, NodeIndex element) const {
        for (int depth = 0; node != kNoNode && node < in_.tree.size() && depth < 1000; ++depth) {
            if (node == element) {
                return true;
            }
            node = in_.tree.parent(node);
        }
        return false;
    }

    // Each inline box's piece of the line: its font's height with its padding and borders
    // above and below, the text's width with its borders at the element's start and end. A
    // box broken across lines has no side border where it breaks, as in a browser.
    void PaintInlineBoxes(const BlockText& text, const std::vector<InlineBoxPiece>& boxes,
                          std::size_t firstItem, double baseline, double containingWidth) {
        std::vector<DisplayItem> items;
        for (const InlineBoxPiece& box : boxes) {
            const ComputedStyle& style = in_.styles[box.element];
            const cairo_font_extents_t& font = FontOf(style, style.fontSize).extents();
            const bool opens =
                box.first == 0 || !Within(text.pieces[box.first - 1].element, box.element);
            const bool closes = box.last + 1 >= text.pieces.size() ||
                                !Within(text.pieces[box.last + 1].element, box.element);
            const double top =
                UsedBorderWidth(style, BoxSide::Top) + Resolve(style.paddingTop, containingWidth);
            const double bottom = UsedBorderWidth(style, BoxSide::Bottom) +
                                  Resolve(style.paddingBottom, containingWidth);
            const double left = opens ? UsedBorderWidth(style, BoxSide::Left) : 0;
            const double right = closes ? UsedBorderWidth(style, BoxSide::Right) : 0;
            const double y = baseline - box.shift - font.ascent - top;
            PlacedBorder border =
                BorderOf(style, box.left - left, y, box.right - box.left + left + right,
                         font.ascent + font.descent + top + bottom);
            if (!opens) {
                border.widths[3] = 0;
                border.styles[3] = CssBorderStyle::None;
                border.radii[0] = border.radii[3] = 0;
            }
            if (!closes) {
                border.widths[1] = 0;
                border.styles[1] = CssBorderStyle::None;
                border.radii[1] = border.radii[2] = 0;
            }
            items.push_back({DisplayItem::Kind::Border,
                             static_cast<std::uint32_t>(out_.borders.size()), border.y,
                             border.y + border.height});
            // The picture over the colour, under the text and any inner box. Each line's
            // piece of a broken box places the picture from its own corner.
            if (const std::optional<DisplayItem> picture =
                    BackgroundPictureItem(style, border.x, border.y, border.width, border.height)) {
                items.push_back(*picture);
            }
            out_.borders.push_back(border);
        }
        out_.items.insert(out_.items.begin() + static_cast<std::ptrdiff_t>(firstItem),
                          items.begin(), items.end());
    }

    // Places a piece's clusters of one ASCII character and one glyph each: the glyphs, the
    // run's text and clusters for the PDF, and the word's text and extent, each appended in
    // one step.
    void PlaceSimpleClusters(const ShapedRun& run, const ShapedCluster* clusters,
                             std::uint32_t count, const ComputedStyle& style, double x,
                             double baseline, PlacedWord& word) {
        const std::size_t glyphAt = out_.glyphs.size();
        out_.glyphs.resize(glyphAt + count);
        cairo_glyph_t* glyphs = out_.glyphs.data() + glyphAt;
        const std::size_t textAt = out_.runText.size();
        out_.runText.resize(textAt + count);
        char* text = out_.runText.data() + textAt;
        // Read into locals: the text written is of chars, which may alias anything, and the
        // compiler would otherwise read each of these again after every character.
        const ShapedGlyph* const runGlyphs = run.glyphs.data();
        const char32_t* const characters = run.characters.data();
        // A cluster that draws a glyph, blank or not, takes the letter spacing (see
        // ClusterAdvance); these never are blank.
        const double spacing = style.letterSpacing;
        double wordX = word.x;
        double wordWidth = word.width;
        for (std::uint32_t c = 0; c < count; ++c) {
            const ShapedCluster& cluster = clusters[c];
            const ShapedGlyph& glyph = runGlyphs[cluster.firstGlyph];
            glyphs[c] = {glyph.index, x + glyph.x, baseline + glyph.y};
            text[c] = static_cast<char>(characters[cluster.firstCharacter]);
            const double clusterAdvance = cluster.advance + spacing;
            wordX = std::min(wordX, x);
            wordWidth = std::max(wordWidth, x + clusterAdvance - wordX);
            x += clusterAdvance;
        }
        word.x = wordX;
        word.width = wordWidth;
        out_.clusters.resize(out_.clusters.size() + count, cairo_text_cluster_t{1, 1});
        out_.wordText.append(text, count);
        word.textLength += count;
    }

    double PlaceLine(const BlockText& text, std::size_t start, std::size_t end, double x,
                     double top, double width, double indent, const ComputedStyle& blockStyle,
                     bool lastLine, double& baselineOut) {
        // The strut: every line is at least as tall as the block's own font and line height.
        FontMetrics& strutFont = FontOf(blockStyle, blockStyle.fontSize);
        const double strutLeading = (UsedLineHeight(blockStyle) - strutFont.extents().ascent -
                                     strutFont.extents().descent) /
                                    2;
        double above = strutFont.extents().ascent + strutLeading;
        double below = strutFont.extents().descent + strutLeading;
        double used = 0;
        std::size_t blanks = 0;
        // Text of one element, font and raise stands as tall as the text before it.
        NodeIndex measuredElement = kNoNode;
        const FontMetrics* measuredFont = nullptr;
        double measuredShift = 0;
        const bool rtl = lineRtl_;
        int highest = 0;
        int lowestOdd = 255;
        for (std::size_t i = start; i < end; ++i) {
            const Piece& piece = text.pieces[i];
            used += piece.advance;
            blanks += piece.blank;
            const int level = LevelOf(piece, rtl);
            highest = std::max(highest, level);
            if (level & 1) {
                lowestOdd = std::min(lowestOdd, level);
            }
            if (piece.blank || OutOfLine(piece)) {
                continue;
            }
            if (piece.kind == Piece::Kind::Cluster) {
                const FontMetrics* font = text.runs[piece.run].clusters[piece.cluster].font;
                if (piece.element == measuredElement && font == measuredFont &&
                    piece.shift == measuredShift) {
                    continue;
                }
                measuredElement = piece.element;
                measuredFont = font;
                measuredShift = piece.shift;
            } else {
                measuredElement = kNoNode;
            }
            const Extent extent = ExtentOf(text, piece);
            above = std::max(above, extent.ascent);
            below = std::max(below, extent.descent);
        }
        const double height = std::max(0.0, above + below);
        const double baseline = top + above;
        baselineOut = baseline;

        // Where the line starts, by the alignment.
        // A negative indent hangs the first line out into the block's padding.
        double left = x + (rtl ? 0 : indent);
        const double lineWidth = width - indent;
        double extraPerBlank = 0;
        CssTextAlign align = measuring_ ? CssTextAlign::Left : blockStyle.textAlign;
        if (align == CssTextAlign::Start) {
            align = rtl ? CssTextAlign::Right : CssTextAlign::Left;
        } else if (align == CssTextAlign::End) {
            align = rtl ? CssTextAlign::Left : CssTextAlign::Right;
        }
        const double free = lineWidth - used;
        switch (align) {
            case CssTextAlign::Right:
                left += std::max(free, 0.0);
                break;
            case CssTextAlign::Center:
                left += std::max(free, 0.0) / 2;
                break;
            case CssTextAlign::Justify:
                if (!lastLine && blanks > 0 && free > 0) {
                    extraPerBlank = free / static_cast<double>(blanks);
                }
                break;
            default:
                break;
        }
        if (rtl && align == CssTextAlign::Right) {
            left -= indent;
        }

        // Visual order: runs of higher embedding levels reversed, from the highest level down.
        // A line all left to right keeps the pieces' own order.
        std::vector<std::size_t>& order = scratch_.lineOrder;
        order.clear();
        if (highest > 0) {
            for (std::size_t i = start; i < end; ++i) {
                order.push_back(i);
            }
        }
        for (int level = highest; level >= lowestOdd && level > 0; --level) {
            for (std::size_t i = 0; i < order.size();) {
                if (LevelOf(text.pieces[order[i]], rtl) < level) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < order.size() && LevelOf(text.pieces[order[j]], rtl) >= level) {
                    ++j;
                }
                std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                             order.begin() + static_cast<std::ptrdiff_t>(j));
                i = j;
            }
        }

        LineBox line;
        line.x = left;
        line.top = top;
        line.height = height;
        line.baseline = baseline;
        // The line's own words: an inline block's, merged as it is placed, are its own lines'.
        std::vector<PlacedWord>& lineWords = scratch_.lineWords;
        lineWords.clear();
        // Inline elements with a background or a border box their part of this line, under
        // its text.
        const std::size_t lineFirstItem = out_.items.size();
        std::vector<InlineBoxPiece>& inlineBoxes = scratch_.lineInlineBoxes;
        inlineBoxes.clear();
        std::vector<NodeIndex>& decorated = scratch_.lineDecorated;
        decorated.clear();
        NodeIndex walked = kNoNode;
        InlineOffset offset;
        // The style of the element drawing the piece, looked up when the element changes.
        NodeIndex styled = kNoNode;
        const ComputedStyle* pieceStyle = nullptr;
        // The word style of the last cluster's style and font.
        const ComputedStyle* wordStyleOf = nullptr;
        const FontMetrics* wordFontOf = nullptr;
        std::uint32_t wordStyle = 0;

        // Places each piece, gathering glyph runs of one font and colour, words, links and
        // decorations as they come.
        double pen = left;
        PlacedGlyphRun current;
        const FontMetrics* currentFont = nullptr;
        double currentDy = 0;
        bool open = false;
        // Kept in the loop below: the compiler, left to itself, may call it, and the line
        // placer then runs about a hundredth more instructions.
        const auto closeRun = [&]() __attribute__((always_inline)) {
            if (open && current.glyphCount > 0) {
                const double runBaseline = baseline + currentDy;
                const double runTop = runBaseline - currentFont->extents().ascent - 64;
                AddItem(DisplayItem::Kind::Glyphs, static_cast<std::uint32_t>(out_.runs.size()),
                        std::min(runTop, top), std::max(runBaseline + 64, top + height));
                out_.runs.push_back(current);
            }
            open = false;
        };
        // Closes the open run and starts one in `font` and `color`, raised by `dy`.
        const auto openRun = [&](FontMetrics* font, const RgbaColor& color, double dy) {
            closeRun();
            current = {FontIndex(font->scaledFont()),
                       color,
                       static_cast<std::uint32_t>(out_.glyphs.size()),
                       0,
                       static_cast<std::uint32_t>(out_.runText.size()),
                       0,
                       static_cast<std::uint32_t>(out_.clusters.size()),
                       0};
            currentFont = font;
            currentDy = dy;
            open = true;
        };
        PlacedWord word;
        bool inWord = false;
        const auto closeWord = [&] {
            if (inWord) {
                lineWords.push_back(word);
            }
            inWord = false;
        };
        std::vector<Span>& spans = scratch_.lineSpans;
        spans.clear();
        const auto place = [&](std::size_t i) {
            const Piece& piece = text.pieces[i];
            if (OutOfLine(piece)) {
                return;
            }
            double advance = piece.advance + (piece.blank ? extraPerBlank : 0);
            if (piece.kind != Piece::Kind::Break && !measuring_ && piece.element != walked) {
                walked = piece.element;
                offset = DecoratedInlines(piece.element, decorated, width);
            }
            if (piece.element != styled) {
                styled = piece.element;
                pieceStyle = &in_.styles[piece.element];
            }
            // Where the piece is drawn: its place on the line, moved by a relative offset.
            const double drawX = pen + offset.dx;
            const double drawBaseline = baseline - piece.shift + offset.dy;
            if (piece.kind == Piece::Kind::InlineBlock) {
                closeRun();
                closeWord();
                const InlineBlock& block = text.inlineBlocks[piece.picture];
                Merge(block, drawX, drawBaseline - block.baseline);
            } else if (piece.kind == Piece::Kind::Picture) {
                closeRun();
                closeWord();
                PlacedPicture picture = text.pictures[piece.picture];
                picture.x = drawX;
                picture.y = drawBaseline - picture.height;
                MarkTop(piece.element, picture.y);
                AddItem(DisplayItem::Kind::Picture,
                        static_cast<std::uint32_t>(out_.pictures.size()), picture.y,
                        picture.y + picture.height);
                out_.pictures.push_back(std::move(picture));
            } else if (piece.kind == Piece::Kind::Cluster && piece.blank) {
                // A blank draws no glyph (see ShapeRun): it only ends the word before it.
                closeWord();
            } else if (piece.kind == Piece::Kind::Cluster) {
                const ShapedRun& run = text.runs[piece.run];
                const ComputedStyle& style = *pieceStyle;
                // A piece's clusters are all of one font and, here, none is blank (see
                // AddShapedText), so its run and its word are settled once for all of them.
                const ShapedCluster* const clusters = run.clusters.data() + piece.cluster;
                FontMetrics* const font = clusters[0].font;
                // A measure is never drawn: it needs its words' places, not their glyphs.
                const bool draws = font != nullptr && !measuring_;
                bool runReady = open && currentFont == font && current.color == style.color &&
                                currentDy == offset.dy;
                if (&style != wordStyleOf || font != wordFontOf || font == nullptr) {
                    wordStyleOf = &style;
                    wordFontOf = font;
                    wordStyle = WordStyleOf(style, font ? *font : FontOf(style, style.fontSize));
                }
                if (inWord && word.style != wordStyle) {
                    closeWord();
                }
                if (!inWord) {
                    word = {static_cast<std::uint32_t>(out_.wordText.size()), 0, drawX, 0,
                            wordStyle};
                    inWord = true;
                }
                // Right to left, a word's clusters come last first: it starts at the
                // earliest of them.
                if (piece.textNode != kNoNode &&
                    (word.sourceNode == kNoNode || piece.textNode < word.sourceNode ||
                     (piece.textNode == word.sourceNode && piece.ink < word.sourceInk))) {
                    word.sourceNode = piece.textNode;
                    word.sourceInk = piece.ink;
                }
                if (piece.simple && draws) {
                    if (!runReady) {
                        openRun(font, style.color, offset.dy);
                    }
                    PlaceSimpleClusters(run, clusters, piece.clusters, style, drawX, drawBaseline,
                                        word);
                    current.glyphCount += piece.clusters;
                    current.textLength += piece.clusters;
                    current.clusterCount += piece.clusters;
                } else {
                    // The run's text the piece's clusters added, not yet copied to the word's.
                    std::size_t wordTextFrom = out_.runText.size();
                    // The run text of the piece's clusters of one ASCII character, as most are,
                    // gathered here and appended in one step: a call for each character costs
                    // more than placing it. Appended before the run text is read or grows.
                    std::array<char, 64> gathered;
                    std::size_t gatheredLength = 0;
                    const auto appendGathered = [&] {
                        out_.runText.append(gathered.data(), gatheredLength);
                        gatheredLength = 0;
                    };
                    const auto copyWordText = [&] {
                        appendGathered();
                        const std::size_t length = out_.runText.size() - wordTextFrom;
                        if (length > 0) {
                            out_.wordText.append(out_.runText, wordTextFrom, length);
                            word.textLength += static_cast<std::uint32_t>(length);
                        }
                        wordTextFrom = out_.runText.size();
                    };
                    // Each cluster of the word where the ones before it end.
                    double clusterX = drawX;
                    for (std::uint32_t c = 0; c < piece.clusters; ++c) {
                        const ShapedCluster& cluster = clusters[c];
                        const double clusterAdvance =
                            piece.clusters == 1 ? advance : ClusterAdvance(cluster, style);
                        if (cluster.glyphCount > 0 && draws) {
                            if (!runReady) {
                                copyWordText();
                                openRun(font, style.color, offset.dy);
                                runReady = true;
                            }
                            const ShapedGlyph* glyph = run.glyphs.data() + cluster.firstGlyph;
                            for (std::uint32_t g = 0; g < cluster.glyphCount; ++g, ++glyph) {
                                out_.glyphs.push_back(
                                    {glyph->index, clusterX + glyph->x, drawBaseline + glyph->y});
                            }
                            current.glyphCount += cluster.glyphCount;
                            std::size_t clusterText = 1;
                            if (cluster.characterCount == 1 &&
                                run.characters[cluster.firstCharacter] < 0x80 &&
                                gatheredLength < gathered.size()) {
                                gathered[gatheredLength++] =
                                    static_cast<char>(run.characters[cluster.firstCharacter]);
                            } else {
                                appendGathered();
                                clusterText = run.AppendTextOf(cluster, out_.runText);
                            }
                            out_.clusters.push_back({static_cast<int>(clusterText),
                                                     static_cast<int>(cluster.glyphCount)});
                            current.textLength += static_cast<std::uint32_t>(clusterText);
                            ++current.clusterCount;
                        } else {
                            // Text no glyph draws is the word's all the same.
                            copyWordText();
                            word.textLength += static_cast<std::uint32_t>(
                                run.AppendTextOf(cluster, out_.wordText));
                        }
                        word.x = std::min(word.x, clusterX);
                        word.width = std::max(word.width, clusterX + clusterAdvance - word.x);
                        clusterX += clusterAdvance;
                    }
                    copyWordText();
                }
            }
            if (piece.kind != Piece::Kind::Break && !measuring_ && !decorated.empty()) {
                NoteInlineBoxes(inlineBoxes, decorated, i, drawX, drawX + advance,
                                piece.shift - offset.dy);
            }
            // Only a link or a drawn decoration makes a span something to draw (see below);
            // the plain text between them makes none.
            if (piece.kind != Piece::Kind::Break &&
                (piece.link >= 0 || DrawsLines(text.decorations[piece.decorations].lines))) {
                const ComputedStyle& style = *pieceStyle;
                const double spanShift = piece.shift - offset.dy;
                if (!spans.empty() && spans.back().link == piece.link &&
                    spans.back().decoration == piece.decorations &&
                    std::abs(spans.back().right - drawX) < 0.01 &&
                    spans.back().shift == spanShift) {
                    spans.back().right = drawX + advance;
                    spans.back().size = std::max(spans.back().size, style.fontSize);
                } else {
                    spans.push_back({drawX, drawX + advance, piece.link, piece.decorations,
                                     style.fontSize, style.color, spanShift});
                }
            }
            pen += advance;
        };
        if (order.empty()) {
            for (std::size_t i = start; i < end; ++i) {
                place(i);
            }
        } else {
            for (const std::size_t i : order) {
                place(i);
            }
        }
        closeRun();
        closeWord();
        line.width = pen - left;
        line.firstWord = static_cast<std::uint32_t>(out_.words.size());
        line.wordCount = static_cast<std::uint32_t>(lineWords.size());
        out_.words.insert(out_.words.end(), lineWords.begin(), lineWords.end());
        out_.lines.push_back(line);

        for (const Span& span : spans) {
            const Decoration& decoration = text.decorations[span.decoration];
            const double thickness = std::max(1.0, span.size / 16);
            const double spanBaseline = baseline - span.shift;
            if (decoration.lines.underline) {
                AddRect(span.left, spanBaseline + span.size * 0.1, span.right - span.left,
                        thickness, decoration.color);
            }
            if (decoration.lines.overline) {
                AddRect(span.left, spanBaseline - span.size * 0.9, span.right - span.left,
                        thickness, decoration.color);
            }
            if (decoration.lines.lineThrough) {
                AddRect(span.left, spanBaseline - span.size * 0.3, span.right - span.left,
                        thickness, decoration.color);
            }
            if (span.link >= 0) {
                out_.links.push_back({span.left, top, span.right - span.left, height,
                                      text.linkElements[static_cast<std::size_t>(span.link)],
                                      text.links[static_cast<std::size_t>(span.link)]});
            }
        }
        PaintInlineBoxes(text, inlineBoxes, lineFirstItem, baseline, width);
        return height;
    }

    // The base direction of a block's lines: the style's where a `dir` attribute (or a sheet)
    // has set it; where nothing has, the direction of the first strong character, so that an
    // Arabic or Hebrew book that never says `dir` still reads from the right.
    int ParagraphLevel(BoxIndex index, const ComputedStyle& blockStyle) const {
        // The nearest `dir` decides; `auto`, or none at all where no sheet has made the text
        // right to left, leaves it to the text.
        bool automatic = false;
        if (!scratch_.dirName) {
            scratch_.dirName = in_.tree.Find("dir");
        }
        const NameId dirName = *scratch_.dirName;
        for (NodeIndex node = in_.boxes.box(index).styleNode;
             node != kNoNode && !automatic && dirName != DocumentTree::kNoName;
             node = in_.tree.parent(node)) {
            const auto attributes = in_.tree.attributes(node);
            const auto dir = std::find_if(
                attributes.begin(), attributes.end(),
                [dirName](const TreeAttribute& a) { return a.name.written == dirName; });
            if (dir != attributes.end()) {
                automatic =
                    g_ascii_strcasecmp(std::string(in_.tree.ValueOf(*dir)).c_str(), "auto") == 0;
                if (!automatic) {
                    return blockStyle.direction == CssDirection::Rtl ? 1 : 0;
                }
            }
        }
        if (!automatic && blockStyle.direction == CssDirection::Rtl) {
            return 1;
        }
        // The text is read a few characters at a time: the first strong one is mostly the
        // first letter.
        std::array<char32_t, 64> characters;
        for (const InlineItem& item : in_.boxes.items(index)) {
            if (item.kind != InlineItem::Kind::Text) {
                continue;
            }
            const std::string_view text = in_.boxes.TextOf(item);
            for (std::size_t at = 0, read = 0; at < text.size() && read < 4096;) {
                std::size_t count = 0;
                while (at < text.size() && count < characters.size()) {
                    characters[count++] = DecodeUtf8(text, at);
                }
                read += count;
                const int level = ParagraphLevelOf(characters.data(), count);
                if (level >= 0) {
                    return level;
                }
            }
        }
        return 0;
    }

    static int LevelOf(const Piece& piece, bool rtl) {
        if (piece.kind == Piece::Kind::Cluster) {
            return piece.level;
        }
        return rtl ? 1 : 0;
    }

    // A stretch of a line under one link and one set of decorations.
    static bool DrawsLines(const TextDecorationLines& lines) {
        return lines.underline || lines.overline || lines.lineThrough;
    }

    struct Span {
        double left, right;
        int link;
        std::uint32_t decoration;
        double size;
        RgbaColor color;
        double shift;
    };

    struct WordStyleKey {
        const FontMetrics* font;
        int weight;
        bool italic;
        RgbaColor color;
        double size;  // the element's: small capitals drawn smaller are still of its size
        bool operator==(const WordStyleKey&) const = default;
    };

    const LayoutInput& in_;
    PageLayout out_;
    // The floats of this layout's block formatting context, and the box that makes it: the
    // root's, or an inline block's or float's laid out apart.
    FloatArea floats_;
    BoxIndex bfcRoot_ = kNoBox;
    // The width of the box around that root, which its percentages refer to; NaN for the page.
    double rootPercentBase_ = std::numeric_limits<double>::quiet_NaN();
    bool clampRoot_ = false;
    std::uint32_t lastFont_ = 0;  // the index FontIndex gave last
    std::unordered_map<cairo_scaled_font_t*, std::uint32_t> fontIndex_;  // once fonts are many
    // The base direction of the lines being laid out.
    bool lineRtl_ = false;
    // Set for an inline block's own layout, whose element positions wait in marks_.
    bool nested_ = false;
    // How many inline blocks enclose this layout.
    static constexpr int kMaxShrinkDepth = 4;
    int shrinkDepth_ = 0;
    // Set while a table cell's content is measured: lines start at the left, whatever their
    // alignment, so that their ends show how wide the content runs.
    bool measuring_ = false;
    // A table cell laid out by its table, which sizes it and draws its background and borders.
    BoxIndex bareBox_ = kNoBox;
    Marks marks_;
    // The positioned boxes' containers open around the point reached, innermost last.
    std::vector<Container> containers_;
    // The element whose background picture the page's canvas draws.
    NodeIndex canvasElement_ = kNoNode;
    // The lowest bottom of a positioned box that shows on the page.
    double overflowBottom_ = 0;
    // A positioned box is laid out no wider (nor, stretched between its offsets, taller) than
    // this, whatever its offsets leave it.
    static constexpr double kWidestPositioned = 100000.0;
    // The border box height the root box takes where it sets none; NaN for its own.
    double rootBorderHeight_ = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<WordStyleKey, std::uint32_t>> wordStyleKeys_;
    std::optional<std::pair<WordStyleKey, std::uint32_t>> lastWordStyle_;
    // What the layouts of one pass lend each other, so that a table of a thousand cells, each
    // measured and laid out apart, does not grow a thousand sets of lists from nothing.
    struct PassScratch {
        // The characters of the text being added and the ink before each, and what PlaceLine
        // gathers for one line: a layout apart is made while its parent gathers its text,
        // never while the parent adds a text or places a line, so one set serves them all.
        std::vector<char32_t> textCharacters;
        std::vector<std::uint32_t> textInk;
        std::vector<std::size_t> lineOrder;
        std::vector<PlacedWord> lineWords;
        std::vector<InlineBoxPiece> lineInlineBoxes;
        std::vector<NodeIndex> lineDecorated;
        std::vector<Span> lineSpans;
        // The family of each font met, by the font: the cache keeps its fonts for the pass.
        std::vector<std::pair<const FontMetrics*, std::string>> families;
        // The fonts FontOf found last, for the styles and sizes they were asked for: text
        // goes back and forth between a paragraph's style and its inline elements' few, and
        // the cells of a table, each laid out apart, ask for the fonts the cells before them
        // asked for.
        struct KnownFont {
            const ComputedStyle* style = nullptr;
            double size = 0;
            FontMetrics* font = nullptr;
        };
        std::array<KnownFont, 8> knownFonts{};
        std::size_t nextKnownFont = 0;
        // The name `dir` as the tree interned it, found once a pass: each block looks for it
        // on its ancestors, and not at all where the document never writes it.
        std::optional<NameId> dirName;

        // A block's text and shaped runs are taken from the ones done with, emptied, so that a
        // chapter's paragraphs do not each allocate their lists afresh. Layouts apart nest, so
        // each takes its own.
        BlockText TakeText() { return TakeSpare(spareTexts); }
        void GiveBack(BlockText& text) {
            for (ShapedRun& run : text.runs) {
                KeepRun(run);
            }
            if (spareTexts.size() >= kSpareTexts) {
                return;
            }
            text.runs.clear();
            text.pieces.clear();
            text.links.clear();
            text.linkElements.clear();
            text.pictures.clear();
            text.inlineBlocks.clear();
            text.floats.clear();
            text.positioned.clear();
            text.decorations.clear();
            text.marks.clear();
            spareTexts.push_back(std::move(text));
        }
        // A block's gathering keeps a stack of the inline elements it is in: a paragraph
        // each, taken and given back like its text.
        std::vector<InlineContext> TakeStack() { return TakeSpare(spareStacks); }
        void GiveBack(std::vector<InlineContext>& stack) {
            if (spareStacks.size() < kSpareTexts) {
                stack.clear();
                spareStacks.push_back(std::move(stack));
            }
        }
        ShapedRun TakeRun() { return TakeSpare(spareRuns); }
        // Leaves `run` empty; its lists are kept unless they have grown large (a long text
        // without a tag shapes in chunks of thousands of characters).
        void KeepRun(ShapedRun& run) {
            if (spareRuns.size() < kSpareRuns && run.clusters.capacity() > 0 &&
                run.clusters.capacity() <= kLargestSpareRun) {
                spareRuns.push_back(std::move(run));
            }
            run = ShapedRun();
        }

        // The lists of layouts apart and done with, emptied, for the next.
        void Recycle(PageLayout& page, Marks& marks) {
            if (spare.size() < kSparePages) {
                SpareLayout& kept = spare.emplace_back();
                Swap(kept.page, page);
                kept.marks.swap(marks);
                kept.marks.clear();
            }
        }
        void Lend(PageLayout& page, Marks& marks) {
            if (!spare.empty()) {
                Swap(page, spare.back().page);
                marks.swap(spare.back().marks);
                spare.pop_back();
            }
        }

      private:
        static constexpr std::size_t kSparePages = 4;
        static constexpr std::size_t kSpareTexts = 8;
        static constexpr std::size_t kSpareRuns = 64;
        static constexpr std::size_t kLargestSpareRun = 1024;
        std::vector<BlockText> spareTexts;
        std::vector<std::vector<InlineContext>> spareStacks;
        std::vector<ShapedRun> spareRuns;
        // The last of `spares`, taken from it, or a new one where none is left.
        template <typename T>
        static T TakeSpare(std::vector<T>& spares) {
            if (spares.empty()) {
                return {};
            }
            T taken = std::move(spares.back());
            spares.pop_back();
            return taken;
        }
        // Gives `to` the lists of `from`, emptied; `to`'s own must be empty.
        static void Swap(PageLayout& to, PageLayout& from) {
            const auto take = [](auto& mine, auto& theirs) {
                mine.swap(theirs);
                mine.clear();
            };
            take(to.items, from.items);
            take(to.runs, from.runs);
            take(to.glyphs, from.glyphs);
            take(to.runText, from.runText);
            take(to.clusters, from.clusters);
            take(to.lines, from.lines);
            take(to.words, from.words);
            take(to.wordText, from.wordText);
            take(to.blocks, from.blocks);
            take(to.rects, from.rects);
            take(to.fonts, from.fonts);
            take(to.wordStyles, from.wordStyles);
            take(to.pictures, from.pictures);
            take(to.links, from.links);
        }
        struct SpareLayout {
            PageLayout page;
            Marks marks;
        };
        std::vector<SpareLayout> spare;
    };

    // A layout apart, made during this one's pass.
    Layouter(const LayoutInput& input, PassScratch& scratch) : in_(input), scratch_(scratch) {
        scratch_.Lend(out_, marks_);
    }
    // A layout apart that goes on from the end of `page` and `marks`, whose lists it takes:
    // the caller takes them back once it is done.
    Layouter(const LayoutInput& input, PassScratch& scratch, PageLayout& page, Marks& marks)
        : in_(input), out_(std::move(page)), marks_(std::move(marks)), scratch_(scratch) {}

    std::unique_ptr<PassScratch> ownScratch_;  // the pass's, held by its first layout
    PassScratch& scratch_;
};

}  // namespace

PageLayout LayOutBoxes(const LayoutInput& input) {
    return Layouter(input).Run();
}

std::pair<std::size_t, std::size_t> PageLayout::ItemsIn(double top, double bottom) const {
    const auto first = std::lower_bound(bottomsSoFar.begin(), bottomsSoFar.end(), top,
                                        [](double reach, double row) { return reach <= row; });
    const std::size_t from = static_cast<std::size_t>(first - bottomsSoFar.begin());
    // topsFromHere never falls: the first index whose remaining items all start at or below
    // the view's bottom ends the range.
    const auto last = std::lower_bound(topsFromHere.begin() + static_cast<std::ptrdiff_t>(from),
                                       topsFromHere.end(), bottom,
                                       [](double start, double row) { return start < row; });
    return {from, static_cast<std::size_t>(last - topsFromHere.begin())};
}

void PageLayout::IndexItems() {
    bottomsSoFar.resize(items.size());
    topsFromHere.resize(items.size());
    double reach = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < items.size(); ++i) {
        reach = std::max(reach, items[i].bottom);
        bottomsSoFar[i] = reach;
    }
    double start = std::numeric_limits<double>::infinity();
    for (std::size_t i = items.size(); i-- > 0;) {
        start = std::min(start, items[i].top);
        topsFromHere[i] = start;
    }
}

std::optional<double> PageLayout::PositionOf(const DocumentTree& tree, std::string_view id) const {
    const NodeIndex element = tree.FindId(id);
    if (element == kNoNode || element >= elementTop.size()) {
        return std::nullopt;
    }
    // An element that made no box of its own (an empty anchor) stands where its next one does.
    for (NodeIndex node = element; node < elementTop.size(); ++node) {
        if (!std::isnan(elementTop[node])) {
            return elementTop[node];
        }
    }
    return std::nullopt;
}

}  // namespace quirelle
