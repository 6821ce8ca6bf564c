#include "layout/document_layout.hpp"

#include <optional>
#include <string>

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
    // the settings stay as they are, and each document starts from a copy of their rules.
    struct ReaderSheets {
        std::string settingsSheet;
        RuleSet rules;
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
    }
    RuleSet rules = reader->rules;
    std::optional<DocumentFonts> bookFonts;
    if (inputs.bookStyles) {
        const auto sheets = DocumentSheets(layout->tree, documentPath, inputs.readMember,
                                           inputs.sheets, inputs.debugCss);
        for (const auto& sheet : sheets) {
            rules.AddSheet(*sheet, CascadeOrigin::Author);
        }
        if (inputs.bookFonts != nullptr) {
            bookFonts.emplace(*inputs.bookFonts, FontFaceRules(sheets), inputs.readMember);
        }
    }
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
