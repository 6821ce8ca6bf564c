// Where a book enters the program: chosen in the file requester, named on the command line, or
// dropped on the window. All three end in the same probe-and-load sequence.
#include <cstdio>
#include <filesystem>

#include "package/archive.hpp"
#include "package/book_metadata.hpp"
#include "package/contents_tree.hpp"
#include "package/package_document.hpp"
#include "platform/charset.hpp"
#include "platform/file_access.hpp"
#include "platform/paths.hpp"
#include "view/document_view.hpp"
#include "view/file_requester.hpp"
#include "view/metadata_text.hpp"

namespace quirelle {

std::optional<std::string> RequestFile(Frontend& frontend, std::string_view title,
                                       FileDialogMode mode, std::string_view pattern,
                                       std::string_view drawer) {
    FileRequest request = frontend.RequestFile(title, mode, pattern, drawer);
    if (request.result != FileRequest::Result::Chosen || request.path.empty()) {
        return std::nullopt;
    }
    return std::move(request.path);
}

void DocumentView::OpenRequester() {
    BusyPointer busy(frontend_);
    const std::optional<std::string> path =
        RequestFile(frontend_, "Open...", FileDialogMode::Open, "#?.(EPU|EPUB)", "Epub");
    if (!path) {
        // Cancelling leaves the open book as it was.
        return;
    }
    OpenBook(*path);
}

bool DocumentView::OpenBook(const std::string& path) {
    BusyPointer busy(frontend_);
    // Nothing of the open book is let go before the new one has been read: a book that cannot
    // be opened leaves the view as it was.
    switch (ProbeArchive(path)) {
        case ProbeResult::Readable:
            return LoadBook(path);
        case ProbeResult::Protected:
            frontend_.ShowMessage(kDrmMessage);
            return false;
        case ProbeResult::Damaged: {
            const std::string text = DamagedBookMessage(path);
            frontend_.SetStatus(ToSystemCharset(text).value_or(text));
            std::fprintf(stderr, "quirelle: %s\n", text.c_str());
            return false;
        }
        case ProbeResult::Unreadable:
            if (const auto reason = FileUnreadableReason(path)) {
                ReportOpenFailure(path, *reason);
            }
            return false;
    }
    return false;
}

void DocumentView::ReportOpenFailure(const std::string& path, std::string_view reason) {
    const std::string text = "Could not open " + path + ": " + std::string(reason);
    frontend_.SetStatus(ToSystemCharset(text).value_or(text));
    std::fprintf(stderr, "quirelle: %s\n", text.c_str());
}

bool DocumentView::LoadBook(const std::string& path, Opening opening) {
    Book book;
    book.archivePath = path;
    PackageInfo info;
    frontend_.SetStatus("Get startpoint...");
    const bool containerRead = ReadContainer(path, book);
    frontend_.SetStatus("Startpoint found. Get metadata...");
    if (!containerRead || !ReadPackageDocument(path, book, frontend_.CurrentSettings().ignoreToc,
                                               data_->debug, info)) {
        ReportOpenFailure(path, "the book has no package document that could be read");
        return false;
    }
    book.metadata = ReadBookMetadata(book);
    book.contents = ReadContentsTree(book);

    // The book on display leaves its place before it goes.
    RememberPlace();
    Reset();
    data_->book = std::move(book);
    data_->history.Clear();
    UpdateHistoryButtons();
    data_->pictureStore.OpenBook(data_->book.archive);
    data_->maxPageLength = 0.0;
    data_->sheets.Clear();
    data_->bookFonts.OpenBook(data_->book.uniqueIdentifier);
    frontend_.ClearPageList();
    const std::pair<MetadataField, const std::string*> fields[] = {
        {MetadataField::Title, &info.title},
        {MetadataField::Creator, &info.creator},
        {MetadataField::Description, &info.description},
        {MetadataField::Publisher, &info.publisher},
        {MetadataField::Date, &info.date}};
    info.description = DescriptionAsText(info.description);
    info.date = DateAsText(info.date);
    for (const auto& [field, text] : fields) {
        frontend_.SetMetadata(field, ToSystemCharset(*text).value_or(std::string()));
    }
    // The placeholder goes up first: a cover that cannot be decoded leaves it in place. The book
    // keeps its own cover, or none: the placeholder is the panel's, not the book's.
    SetCover(PicturePath("no_cover.png").string());
    if (!info.coverPath.empty()) {
        SetCover(info.coverPath);
    }
    data_->book.coverPath = info.coverPath;
    FillPageList();
    data_->contents.Open(data_->book.contents, data_->book);
    frontend_.ContentsChanged();
    const int last = data_->book.documentCount - 1;
    frontend_.SetPageSliderMaximum(last);
    frontend_.SetExportRange(last, 0, last);

    frontend_.SetStatus("Metadata are loadet.Get startdoc now...");
    // A book without documents shows an empty page, not the last page of the book before.
    data_->documentText.size = 0;
    data_->documentText.data[0] = '\0';
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    frontend_.BookOpened(error ? path : absolute);
    if (opening == Opening::ShowNothing) {
        data_->shown.reset();
        data_->links.clear();
        frontend_.SetStatus("");
        return true;
    }
    // A book read before opens where it was left, without laying out its first document.
    std::optional<ReadingPlace> kept;
    if (placeStore_ != nullptr) {
        bookKey_ = BookKey(data_->book.uniqueIdentifier, path);
        kept = placeStore_->Find(bookKey_);
    }
    if (kept && ShowPlace(*kept)) {
        frontend_.SetStatus("");
        RememberPlace();
        return true;
    }
    const bool firstRead = LoadPage(0);
    frontend_.SetActivePageRow(0);
    if (firstRead) {
        frontend_.SetStatus("");
    }
    RememberPlace();
    return true;
}

}  // namespace quirelle
