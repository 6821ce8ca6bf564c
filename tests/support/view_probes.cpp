/*
 * Scans the shown layout's lines in order for the first line that has words and starts at or below
 * the scroll position.
 */
#include "support/view_probes.hpp"

#include "layout/page_layout.hpp"

namespace quirelle::testing {

std::string TopWordInView(const DocumentViewData& data) {
    if (!data.shown) {
        return "(nothing shown)";
    }
    const PageLayout& page = data.shown->page;
    for (const LineBox& line : page.lines) {
        // Half a pixel of slack keeps a line whose top sits right at scrollY despite rounding.
        if (line.top >= data.scrollY - 0.5 && line.wordCount > 0) {
            return std::string(page.WordText(page.words[line.firstWord]));
        }
    }
    return "(no line in view)";
}

}  // namespace quirelle::testing
