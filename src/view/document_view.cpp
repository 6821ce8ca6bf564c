/*
 * Creates the document view and carries out its simpler requests. Each method writes into the
 * DocumentViewData the view owns and, where the screen must follow, passes the change on to the
 * Frontend. Create turns a failed allocation into a null result instead of an exception.
 */
#include "view/document_view.hpp"

#include <new>

#include "package/table_of_contents.hpp"
#include "platform/charset.hpp"

namespace quirelle {

// Only std::bad_alloc is caught and turned into a null pointer; any other exception thrown while
// constructing passes through to the caller.
std::unique_ptr<DocumentView> DocumentView::Create(Frontend& frontend) {
    try {
        return std::make_unique<DocumentView>(frontend);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

DocumentView::DocumentView(Frontend& frontend)
    : frontend_(frontend), data_(std::make_unique<DocumentViewData>()) {}

void DocumentView::ShowPanel(PanelState state) {
    frontend_.ShowPanel(state);
}

void DocumentView::SetCover(const std::string& path) {
    data_->book.coverPath = path;
    frontend_.ShowCover(data_->book.archivePath, path);
}

void DocumentView::ReadToc() {
    ReadNavigation(data_->book.archivePath, data_->book);
}

void DocumentView::FillPageList() {
    const Book& book = data_->book;
    // A row's number is the document's index, so documents without a label leave gaps. A label
    // that cannot be converted still gets a row, with empty text.
    for (int i = 0; i < book.documentCount; ++i) {
        const std::string& label = book.documents[i].label;
        if (label.empty()) {
            continue;
        }
        frontend_.InsertPageListRow(i, ToSystemCharset(label).value_or(std::string()));
    }
}

void DocumentView::Reset() {
    // The book's counts and paths stay as they are, so the loader that follows must set them.
    data_->book.documents.clear();
    data_->book.manifestItems.clear();
    data_->measuredPictures.clear();
    data_->searchMarks = SearchMarks{};
}

void DocumentView::SetCssEnabled(bool enabled) {
    data_->cssEnabled = enabled;
    frontend_.Redraw();
}

void DocumentView::SetViewport(int width, int height) {
    // Nothing is redrawn here: the next draw reads these values.
    data_->areaWidth = width;
    data_->areaHeight = height;
}

void DocumentView::SetScreenTheme(const ColorTheme& theme) {
    data_->screenTheme = theme;
}

}  // namespace quirelle
