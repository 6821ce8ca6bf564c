#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_tree.hpp"
#include "layout/book_fonts.hpp"
#include "layout/box_layout.hpp"
#include "layout/box_tree.hpp"
#include "layout/document_window.hpp"
#include "layout/page_layout.hpp"
#include "platform/settings.hpp"
#include "style/computed_style.hpp"
#include "style/style_resolver.hpp"

namespace quirelle {

// What a document's styles come from besides its own text: the reader's settings, whether the
// book's own styles apply, and how to read the book's sheets and pictures.
struct StyleInputs {
    const Settings* settings = nullptr;
    bool bookStyles = true;
    MemberReader readMember;
    // The book's sheets read so far, kept by whoever lays the book's documents out; none
    // reads each sheet for each document.
    SheetCache* sheets = nullptr;
    // The fonts the book carries, loaded once for all its documents; null: the settings' only.
    BookFonts* bookFonts = nullptr;
    // Whether the sheets read and their rules go to the style dump.
    bool debugCss = false;
    // Whether the settings' page margins frame the body; a fixed page is laid out without them.
    bool readerMargins = true;
};

// How much of a document one layout covers: all of it, or, for the first screen of a long
// document, a window around its place (see DocumentWindow).
struct LayoutExtent {
    bool whole = true;
    // The window starts at the block holding the element with this id; empty: at the block
    // holding `fromNode`, or at the top for kNoNode.
    std::string fromId;
    NodeIndex fromNode = kNoNode;
    // About this much text from there.
    std::size_t textBytes = 0;
};

// One document taken through every stage: its tree, the computed style of each element, its
// boxes, and the page they were laid out on. The tree and styles are kept with the page, so
// that a link's or an id's element can be asked about.
struct DocumentLayout {
    DocumentTree tree;
    StyleTable styles;
    BoxTree boxes;
    PageLayout page;
    double width = 0;
    double viewportHeight = 0;
    // What of the tree the page holds.
    DocumentWindow window;
    // What a later layout of the same tree and styles needs (see LayOutDocument).
    std::string documentPath;
    std::optional<DocumentFonts> bookFonts;

    // False for a window's layout: the page holds only part of the document, and its length
    // and places are those of that part.
    bool complete() const { return window.whole(); }
    // Whether the page's places are the whole document's: false for a window that begins
    // further down, whose page starts where the window does.
    bool startsAtTop() const { return window.whole() || window.first() == tree.root(); }
};

// Parses `text`, resolves its styles, builds its boxes and lays them out `width` wide, for a
// view `viewportHeight` high (the base of vh). The fonts are those of `fonts` on `cr`. A
// window's layout that falls short of `extent.textBytes`' worth of page is not made shorter
// than the view: the window grows until the page fills two views or holds the document.
std::unique_ptr<DocumentLayout> BuildDocumentLayout(
    std::string_view text, const std::string& documentPath, const StyleInputs& inputs,
    FontCache& fonts, cairo_t* cr, double width, double viewportHeight,
    const PictureSizer& pictureSize, const LayoutExtent& extent = {});

// Lays the tree and styles of `layout` out again over `extent`, at the same width, without
// parsing or styling them anew: a window moved to another place, or the whole document after
// its first screen.
void LayOutDocument(DocumentLayout& layout, FontCache& fonts, cairo_t* cr,
                    const PictureSizer& pictureSize, const LayoutExtent& extent);

}  // namespace quirelle
