/*
 * Works out the sheet, in points, on which a fixed-layout page is printed, and the scale and
 * margins for drawing the page on it.
 */
#include "export/fixed_page_sheet.hpp"

#include <algorithm>

namespace quirelle {

namespace {

constexpr double kPointsPerPixel = 0.75;
// The largest side PDF viewers and printers take; a page designed larger is printed smaller.
constexpr double kLargestSide = 14400;

}  // namespace

// With the book's own size, the page takes 0.75 pt per pixel, shrunk so neither side passes 14400:
// 600 by 800 px gives 450 by 600 pt. On paper, the page is fitted and centred: 595 by 842 pt paper
// and a 600 by 800 px page give a scale of 595/600 and a top margin of about 24.3.
FixedPageSheet FixedPageSheetFor(Viewport page, const PaperSize& paper) {
    FixedPageSheet sheet;
    // A page with no positive size returns the sheet as constructed, before any division by its
    // sides.
    if (page.width <= 0 || page.height <= 0) {
        return sheet;
    }
    if (paper.AsTheBook()) {
        sheet.scale =
            std::min({kPointsPerPixel, kLargestSide / page.width, kLargestSide / page.height});
        sheet.pageWidth = page.width * sheet.scale;
        sheet.pageHeight = page.height * sheet.scale;
        return sheet;
    }
    sheet.pageWidth = paper.width;
    sheet.pageHeight = paper.height;
    sheet.scale = std::min(paper.width / page.width, paper.height / page.height);
    sheet.left = (paper.width - page.width * sheet.scale) / 2;
    sheet.top = (paper.height - page.height * sheet.scale) / 2;
    return sheet;
}

}  // namespace quirelle
