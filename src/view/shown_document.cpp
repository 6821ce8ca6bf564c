// The document on display, laid out once for the view's width by the layout engine: loading a
// page lays it out, and every draw and scroll step paints from that layout.
#include <algorithm>
#include <cmath>

#include "layout/page_layout_dump.hpp"
#include "layout/text_position.hpp"
#include "package/archive.hpp"
#include "platform/cairo_handles.hpp"
#include "platform/dump_file.hpp"
#include "platform/paths.hpp"
#include "view/document_view.hpp"
#include "view/page_links.hpp"

namespace quirelle {

namespace {

// A document longer than this is first laid out from a window of it: the whole of it takes
// a tenth of a second or more.
constexpr std::size_t kWindowedDocumentBytes = 256 * 1024;
// How much text a first window holds: many screens' worth, laid out in a few milliseconds.
constexpr std::size_t kWindowTextBytes = 32 * 1024;

}  // namespace

StyleInputs DocumentView::StyleInputsFor(const Settings& settings) {
    DocumentViewData& data = *data_;
    StyleInputs inputs;
    inputs.settings = &settings;
    inputs.bookStyles = data.cssEnabled;
    inputs.debugCss = data.debug.debugCss;
    inputs.sheets = &data.sheets;
    inputs.bookFonts = &data.bookFonts;
    inputs.readMember = [&data](std::string_view path) -> std::optional<std::string> {
        return ArchiveOf(data.book).Read(path);
    };
    return inputs;
}

PictureSizer DocumentView::PictureSizes() {
    PictureStore& pictures = data_->pictureStore;
    return [&pictures](const std::string& path) -> std::optional<PictureSize> {
        return pictures.NaturalSize({path, {}});
    };
}

std::unique_ptr<DocumentLayout> DocumentView::LayOutForView(std::string_view text, cairo_t* cr,
                                                            const Settings& settings, double width,
                                                            double height, bool fixedPage,
                                                            const LayoutExtent& extent) {
    DocumentViewData& data = *data_;
    StyleInputs inputs = StyleInputsFor(settings);
    inputs.readerMargins = !fixedPage;
    std::unique_ptr<DocumentLayout> laidOut = BuildDocumentLayout(
        text, data.shownPath, inputs, data.fonts, cr, width, height, PictureSizes(), extent);
    if (data.debug.debugImages) {
        WriteDump(RamPath("debug_image.txt"), PictureDump(laidOut->page, laidOut->tree),
                  DumpMode::Append);
    }
    return laidOut;
}

bool DocumentView::ShownLayoutIsCurrent() const {
    const DocumentViewData& data = *data_;
    if (!data.shown || data.shownCss != data.cssEnabled) {
        return false;
    }
    const Settings& settings = frontend_.CurrentSettings();
    const ViewScale scale = ScaleForArea(settings);
    return data.shown->width == scale.layoutWidth &&
           data.shown->viewportHeight == scale.layoutHeight && data.shownSettings == settings;
}

ViewScale DocumentView::ScaleForArea(const Settings& settings) const {
    const DocumentViewData& data = *data_;
    return data.shownFixedPage ? FixedPageScale(*data.shownFixedPage, data.areaWidth)
                               : ViewScaleFor(settings, data.areaWidth, data.areaHeight);
}

bool DocumentView::LayOutShown(bool again) {
    DocumentViewData& data = *data_;
    const Settings settings = frontend_.CurrentSettings();
    if (!again && ShownLayoutIsCurrent()) {
        // The same layout in a view of another width: a column narrower than the view is
        // centred in it again, and a fixed page is scaled to it again.
        data.shownScale = ScaleForArea(settings);
        return true;
    }
    // The metrics of an image surface are those of the view's own surface.
    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext cr(cairo_create(scratch.get()));
    if (again || !data.shown) {
        data.shownFixedPage =
            FixedPageOf(data.book, data.currentPage, data.shownPath, data.documentText);
    }
    data.shownScale = ScaleForArea(settings);
    // A long document just loaded shows its first screen from a window of it; the rest is laid
    // out once that screen is up. Every later layout (a new width, new settings) is whole.
    LayoutExtent extent;
    if (again && data.documentText.Text().size() > kWindowedDocumentBytes && !data.shownFixedPage &&
        !data.debug.debugImages) {
        extent.whole = false;
        extent.fromId = data.windowFrom;
        extent.textBytes = kWindowTextBytes;
    }
    data.windowFrom.clear();
    data.shown =
        LayOutForView(data.documentText.Text(), cr.get(), settings, data.shownScale.layoutWidth,
                      data.shownScale.layoutHeight, data.shownFixedPage.has_value(), extent);
    data.shownSettings = settings;
    data.shownCss = data.cssEnabled;
    return true;
}

void DocumentView::LayOutShownOver(const LayoutExtent& extent) {
    DocumentViewData& data = *data_;
    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext cr(cairo_create(scratch.get()));
    // A layout of its own, so that what was worked out from the one before (the contents'
    // places, the search marks) knows it has gone.
    auto next = std::make_unique<DocumentLayout>(std::move(*data.shown));
    LayOutDocument(*next, data.fonts, cr.get(), PictureSizes(), extent);
    data.shown = std::move(next);
    data.scrollRange = data.shown->page.height;
}

void DocumentView::MoveWindowTo(const std::string& fragment) {
    LayoutExtent extent;
    extent.whole = false;
    extent.fromId = fragment;
    extent.textBytes = kWindowTextBytes;
    LayOutShownOver(extent);
    TellScrollRange();
    CompleteLater();
}

void DocumentView::CompleteLater() {
    if (!data_->shown->complete()) {
        frontend_.WhenIdle([this, alive = std::weak_ptr<const int>(lifeToken_)] {
            if (!alive.expired()) {
                CompleteLayout();
            }
        });
    }
}

bool DocumentView::ReachesWindowEnd(double y) const {
    const DocumentViewData& data = *data_;
    return data.shown && !data.shown->complete() &&
           y + data.shownScale.layoutHeight >= data.shown->page.height;
}

void DocumentView::CompleteLayout() {
    DocumentViewData& data = *data_;
    if (!data.shown || data.shown->complete()) {
        return;
    }
    // A window from the top has the whole layout's places; one from further down is placed
    // anew by the first word in view.
    const bool samePlaces = data.shown->startsAtTop();
    const ReadingPlace place = CurrentPlace();
    LayOutShownOver(LayoutExtent{});
    const double lowest = std::max(0.0, data.scrollRange - data.shownScale.layoutHeight);
    data.scrollY = std::clamp(
        samePlaces ? data.scrollY
                   : ScrollTopOfTextOffset(data.shown->page, data.shown->tree, place.offset),
        0.0, lowest);
    TellScrollRange();
    data.links = LinkRecordsOf(data.shown->page, data.scrollY, data.scrollY,
                               data.scrollY + data.shownScale.layoutHeight);
    FollowContents();
    frontend_.Redraw();
}

double DocumentView::ScrollOffsetOnScreen() const {
    return data_->shownScale.ToDevice(data_->scrollY);
}

void DocumentView::TellScrollRange() {
    const DocumentViewData& data = *data_;
    frontend_.SetScrollRange(std::ceil(data.shownScale.ToDevice(data.scrollRange)),
                             data.areaHeight);
}

}  // namespace quirelle
