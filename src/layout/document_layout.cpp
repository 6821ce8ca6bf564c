#include "layout/document_layout.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout/document_window.hpp"
#include "style/css_sheet.hpp"
#include "style/rule_matching.hpp"
#include "style/user_agent_sheet.hpp"

namespace quirelle {

std::unique_ptr<DocumentLayout> BuildDocumentLayout(
    std::string_view text, const std::string& documentPath, const StyleInputs& inputs,
    FontCache& fonts, cairo_t* cr, double width, double viewportHeight,
    const PictureSizer& pictureSize, const LayoutExtent& extent) {
    auto layout = std::make_unique<DocumentLayout>();
    layout->width = width;
    layout->viewportHeight = viewportHeight;
    layout->tree = DocumentTree::Parse(text);

    // The reader's own sheets (its defaults and the settings rows) are read once for as long as
    // the settings stay as they are. The rules of the book's sheets go after theirs, and the set
    // of both is kept for the next document that links the same sheets: a book's chapters
    // mostly do.
    struct ReaderSheets {
        std::string settingsSheet;
        RuleSet rules;
        // The book's sheets of the last document and the set with their rules; the sheets are
        // held, so that a sheet at the same address is the same sheet.
        std::vector<std::shared_ptr<const CssSheet>> bookSheets;
        RuleSet withBook;
    };
    thread_local std::optional<ReaderSheets> reader;
    const Settings defaults;
    std::string settingsSheet =
        SettingsStyleSheet(inputs.settings ? *inputs.settings : defaults, inputs.readerMargins);
    if (!reader || reader->settingsSheet != settingsSheet) {
        static const CssSheet kUserAgent = ParseCssSheet(UserAgentStyleSheet());
        reader.emplace();
        reader->rules.AddSheet(kUserAgent, CascadeOrigin::UserAgent);
        reader->rules.AddSheet(ParseCssSheet(settingsSheet), CascadeOrigin::UserAgent);
        reader->settingsSheet = std::move(settingsSheet);
        reader->withBook = reader->rules;
    }
    std::optional<DocumentFonts> bookFonts;
    std::vector<std::shared_ptr<const CssSheet>> sheets;
    if (inputs.bookStyles) {
        sheets = DocumentSheets(layout->tree, documentPath, inputs.readMember, inputs.sheets,
                                inputs.debugCss);
        if (inputs.bookFonts != nullptr) {
            bookFonts.emplace(*inputs.bookFonts, FontFaceRules(sheets), inputs.readMember);
        }
    }
    if (sheets != reader->bookSheets) {
        reader->withBook = reader->rules;
        for (const auto& sheet : sheets) {
            reader->withBook.AddSheet(*sheet, CascadeOrigin::Author);
        }
        reader->bookSheets = std::move(sheets);
    }
    const RuleSet& rules = reader->withBook;
    StyleContext context;
    context.viewportWidth = width;
    context.viewportHeight = viewportHeight;
    layout->styles = ComputeStyles(layout->tree, rules, context);
    layout->documentPath = documentPath;
    layout->bookFonts = std::move(bookFonts);
    LayOutDocument(*layout, fonts, cr, pictureSize, extent);
    return layout;
}

void LayOutDocument(DocumentLayout& layout, FontCache& fonts, cairo_t* cr,
                    const PictureSizer& pictureSize, const LayoutExtent& extent) {
    const DocumentTree& tree = layout.tree;
    const NodeIndex from = extent.fromId.empty() ? extent.fromNode : tree.FindId(extent.fromId);
    // A place the document does not have is shown from the top by the whole layout, which
    // tells so.
    const bool whole = extent.whole || (!extent.fromId.empty() && from == kNoNode);
    std::size_t textBytes = extent.textBytes;
    while (true) {
        const DocumentWindow window =
            whole ? DocumentWindow() : DocumentWindow::Around(tree, layout.styles, from, textBytes);
        layout.boxes = BoxTree::Build(tree, layout.styles, window);
        const LayoutInput input{tree,
                                layout.styles,
                                layout.boxes,
                                fonts,
                                cr,
                                layout.width,
                                layout.documentPath,
                                pictureSize,
                                layout.bookFonts ? &*layout.bookFonts : nullptr};
        layout.page = LayOutBoxes(input);
        layout.window = window;
        if (window.whole()) {
            return;
        }
        const double start =
            extent.fromId.empty() ? 0.0 : layout.page.PositionOf(tree, extent.fromId).value_or(0);
        // The window grows until its page fills two views below the place, or holds all there
        // is below it.
        if (layout.page.height - start >= 2 * layout.viewportHeight || window.ReachesEnd(tree)) {
            return;
        }
        textBytes = textBytes * 4 + 1;
    }
}

}  // namespace quirelle
