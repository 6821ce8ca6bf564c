#pragma once

#include "document/viewport.hpp"
#include "export/paper_size.hpp"

namespace quirelle {

// Where a fixed page goes in the PDF, in points: as the book, on a page of its own size (a CSS
// pixel printed as 0.75 points); on paper, as large as the sheet takes it whole, centred, its
// shape kept.
struct FixedPageSheet {
    double pageWidth = 0;
    double pageHeight = 0;
    double scale = 0;  // points per pixel of the page
    double left = 0;   // where the page's corner is on the sheet
    double top = 0;
};

FixedPageSheet FixedPageSheetFor(Viewport page, const PaperSize& paper);

}  // namespace quirelle
