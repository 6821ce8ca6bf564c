// The marks of the last search on the page, and going to a hit.
#include "view/search_marks.hpp"

#include "view/document_view.hpp"

namespace quirelle {

namespace {

// Translucent, so that the marked words stay readable in every theme.
constexpr double kMarkRed = 1.0, kMarkGreen = 0.85, kMarkBlue = 0.0, kMarkAlpha = 0.4;
// The hit gone to stands out in orange, as in browsers, so that the eye finds it among many.
constexpr double kChosenRed = 1.0, kChosenGreen = 0.5, kChosenBlue = 0.0, kChosenAlpha = 0.55;

// True only when the kept rectangles were found for this document and this layout and nothing has
// been set since; choosing a hit or adding hits to the shown document clears rectsCurrent, which
// forces a new search even for an unchanged layout.
bool RectsAreFor(const SearchMarks& marks, int document, const DocumentLayout& layout) {
    return marks.rectsCurrent && marks.rectsLayout == &layout && marks.rectsDocument == document &&
           marks.rectsWidth == layout.page.width && marks.rectsHeight == layout.page.height &&
           marks.rectsWords == layout.page.words.size();
}

// Both lists are rebuilt from scratch, then stamped with what they were found for, so that later
// draws of the same layout reuse them.
void FindRects(SearchMarks& marks, int document, const DocumentLayout& layout) {
    marks.rects.clear();
    if (const auto found = marks.byDocument.find(document); found != marks.byDocument.end()) {
        for (const auto& [offset, end] : found->second) {
            // A span whose end is not past its offset, such as {40, 40}, is still measured with a
            // length of 1, so the word at 40 gets a mark.
            const std::vector<WordRect> words =
                WordRectsOf(layout.page, layout.tree, offset, end > offset ? end - offset : 1);
            marks.rects.insert(marks.rects.end(), words.begin(), words.end());
        }
    }
    marks.chosenRects.clear();
    // The chosen rectangles stay empty unless the chosen hit lies in this document.
    if (marks.chosenDocument == document) {
        const auto [offset, end] = marks.chosen;
        marks.chosenRects =
            WordRectsOf(layout.page, layout.tree, offset, end > offset ? end - offset : 1);
    }
    marks.rectsLayout = &layout;
    marks.rectsDocument = document;
    marks.rectsWidth = layout.page.width;
    marks.rectsHeight = layout.page.height;
    marks.rectsWords = layout.page.words.size();
    marks.rectsCurrent = true;
}

}  // namespace

void PaintSearchMarks(cairo_t* cr, SearchMarks& marks, int document, const DocumentLayout& layout,
                      double scrollY, double height) {
    // With no hits in any document nothing is painted, and the kept rectangles are left as they
    // are.
    if (marks.byDocument.empty()) {
        return;
    }
    if (!RectsAreFor(marks, document, layout)) {
        FindRects(marks, document, layout);
    }
    // Rectangles are in layout rows, so scrollY is subtracted here. All visible ones form one path
    // filled once, so overlapping rectangles take the colour once rather than darkening.
    const auto fill = [&](const std::vector<WordRect>& rects) {
        for (const WordRect& rect : rects) {
            if (rect.y + rect.height <= scrollY || rect.y >= scrollY + height) {
                continue;
            }
            cairo_rectangle(cr, rect.x, rect.y - scrollY, rect.width, rect.height);
        }
        cairo_fill(cr);
    };
    cairo_save(cr);
    cairo_set_source_rgba(cr, kMarkRed, kMarkGreen, kMarkBlue, kMarkAlpha);
    fill(marks.rects);
    // Over its plain mark, so that the chosen hit's words take both colours as one.
    cairo_set_source_rgba(cr, kChosenRed, kChosenGreen, kChosenBlue, kChosenAlpha);
    fill(marks.chosenRects);
    cairo_restore(cr);
}

void DocumentView::ClearSearchMarks() {
    // This also sets chosenDocument back to -1 and rectsCurrent to false.
    data_->searchMarks = SearchMarks{};
    frontend_.Redraw();
}

void DocumentView::ChooseSearchMark(int document, SearchMarks::Span hit) {
    SearchMarks& marks = data_->searchMarks;
    marks.chosenDocument = document;
    marks.chosen = hit;
    marks.rectsCurrent = false;
    frontend_.Redraw();
}

void DocumentView::AddSearchMarks(int document, std::vector<SearchMarks::Span> hits) {
    if (hits.empty()) {
        return;
    }
    std::vector<SearchMarks::Span>& spans = data_->searchMarks.byDocument[document];
    spans.insert(spans.end(), hits.begin(), hits.end());
    // Hits for another document are only stored; RectsAreFor fails when that document is drawn, so
    // its rectangles are found then.
    if (document == data_->currentPage) {
        data_->searchMarks.rectsCurrent = false;
        frontend_.Redraw();
    }
}

bool DocumentView::JumpToPlace(const ReadingPlace& place) {
    // The place is checked before history.Leave, so a place outside the book adds no history
    // entry.
    if (place.document < 0 || place.document >= data_->book.documentCount) {
        return false;
    }
    data_->history.Leave(CurrentPlace());
    UpdateHistoryButtons();
    return ShowPlace(place);
}

}  // namespace quirelle
