/*
 * Exports sample books to PDF and checks the files with pdfinfo, pdftotext, pdftoppm, pdfimages
 * and qpdf; these run through RunProgram in a temporary folder, and their text output is parsed.
 * Each fixture writes an EPUB with WriteArchive and BookMembers and opens it in a DocumentView
 * driven by a HeadlessFrontend. The export then runs either directly through ExportPdfPages or
 * through ExportPdf, which takes its answers from the frontend's fields; those fields also record
 * the file requests, messages, status lines and busy depth. The tests cover page heights as the
 * book, paper sizes, paging without cut lines, outlines, links, metadata, copied text and
 * fixed-layout pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "export/fixed_page_sheet.hpp"
#include "export/pdf_export.hpp"
#include "platform/headless_frontend.hpp"
#include "platform/paths.hpp"
#include "support/book_fixture.hpp"
#include "support/json_reader.hpp"
#include "support/picture_fixture.hpp"
#include "support/program_run.hpp"
#include "view/document_view.hpp"

namespace quirelle {
namespace {

// Width and height in points of every page of the file, as a PDF viewer reads them.
std::vector<std::pair<double, double>> PdfPageSizes(const std::filesystem::path& pdf,
                                                    const testing::TempDir& dir) {
    // Asks for pages 1 to 1000 so that pdfinfo prints a size line for each page these tests write.
    const testing::ProgramRun info =
        testing::RunProgram("pdfinfo", "-f 1 -l 1000 " + testing::Quoted(pdf.string()), dir);
    std::vector<std::pair<double, double>> sizes;
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
        double width = 0, height = 0;
        const auto at = line.find(" size: ");
        // A line such as "Page    2 size: 595.276 x 841.89 pts" gives (595.276, 841.89); the 7
        // skips " size: ". Lines that do not parse are skipped, so a failed run returns an empty
        // list.
        if (line.rfind("Page", 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str() + at + 7, "%lf x %lf", &width, &height) == 2) {
            sizes.emplace_back(width, height);
        }
    }
    return sizes;
}

// Fixture of a three-chapter book, opened in SetUp but not measured there.
class PdfExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string manifest, spine;
        std::vector<testing::Member> chapters;
        // Chapters of 1, 20 and 3 paragraphs: the middle one is the tallest.
        const int paragraphs[] = {1, 20, 3};
        for (int i = 0; i < 3; ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"" + id +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            std::string body;
            for (int p = 0; p < paragraphs[i]; ++p) {
                // Texts such as "Paragraph 19 of chapter c1." (the last of c1) are what the tests
                // look for in the exported text.
                body += "<p>Paragraph " + std::to_string(p) + " of chapter " + id + ".</p>";
            }
            chapters.push_back({"OEBPS/" + id + ".xhtml", testing::XhtmlPage(body)});
        }
        book_ = (dir_ / "book.epub").string();
        testing::WriteArchive(
            book_, testing::BookMembers(testing::PackageDocument(manifest, spine), chapters));
        view_.OpenBook(book_);
    }

    int PdfPages(const std::filesystem::path& pdf) {
        const testing::ProgramRun info =
            testing::RunProgram("pdfinfo", testing::Quoted(pdf.string()), dir_);
        const auto at = info.out.find("Pages:");
        // Returns -1 when pdfinfo printed no "Pages:" line, as for a file never written, so the
        // comparison fails instead of std::stoi throwing; std::stoi skips the spaces after the
        // colon.
        return at == std::string::npos ? -1 : std::stoi(info.out.substr(at + 6));
    }

    std::vector<std::pair<double, double>> PageSizes(const std::filesystem::path& pdf) {
        return PdfPageSizes(pdf, dir_);
    }

    testing::TempDir dir_;
    std::string book_;
    HeadlessFrontend frontend_;
    DocumentView view_{frontend_};
};

TEST_F(PdfExportTest, EachPageIsAsTallAsItsDocumentAndTheTallestIsKept) {
    const auto pdf = dir_ / "out.pdf";
    MeasurePages(view_, 0, 2);
    // Measuring reports its progress as status lines and ends with an empty one.
    EXPECT_EQ(frontend_.statusHistory.back(), "");
    // The progress line is matched byte for byte, trailing space included.
    EXPECT_NE(std::find(frontend_.statusHistory.begin(), frontend_.statusHistory.end(),
                        "Calculate max. Pagelenght... 2/2 "),
              frontend_.statusHistory.end());
    ASSERT_TRUE(ExportPdfPages(view_, pdf.string(), 0, 0));
    // maxPageLength is read after each export: first for document 0 alone, then for documents 1
    // and 2, which include the 20-paragraph chapter.
    const double shortest = view_.Data().maxPageLength;
    ASSERT_TRUE(ExportPdfPages(view_, pdf.string(), 1, 2));
    const double tallest = view_.Data().maxPageLength;
    EXPECT_GT(tallest, shortest);

    // A short document is not padded out to the tallest one's height.
    const auto sizes = PageSizes(pdf);
    // The file now holds the second export, documents 1 and 2, one page each.
    ASSERT_EQ(sizes.size(), 2u);
    for (const auto& [width, height] : sizes) {
        // As the book, pages are 1000 points wide.
        EXPECT_DOUBLE_EQ(width, 1000.0);
    }
    // The first page is chapter c1 at the tallest height; c2's page is shorter and is not raised
    // to match it.
    EXPECT_NEAR(sizes[0].second, tallest, 0.01);
    EXPECT_GT(sizes[1].second, 0.0);
    EXPECT_LT(sizes[1].second, sizes[0].second);

    ASSERT_TRUE(ExportPdfPages(view_, pdf.string(), 0, 0));
    EXPECT_EQ(view_.Data().maxPageLength, tallest) << "a later, shorter range keeps the height";
}

// A chapter of about 50,000 points goes on over pages no taller than PDF viewers open, and no
// line is cut between two of them: each paragraph's text is on exactly one page.
TEST(PdfExportPagingTest, ALongDocumentGoesOnOverPagesCutBetweenLines) {
    testing::TempDir dir;
    std::string body;
    // 1500 paragraphs give the chapter its height; this book is exported without a MeasurePages
    // call first.
    constexpr int kParagraphs = 1500;
    for (int p = 0; p < kParagraphs; ++p) {
        body += "<p>Paragraph " + std::to_string(p) + " ends here.</p>";
    }
    const auto book = dir / "long.epub";
    testing::WriteArchive(
        book, testing::BookMembers(
                  testing::PackageDocument(
                      R"(<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)",
                      R"(<itemref idref="c"/>)"),
                  {{"OEBPS/c.xhtml", testing::XhtmlPage(body)}}));
    HeadlessFrontend frontend;
    DocumentView view(frontend);
    view.OpenBook(book.string());
    const auto pdf = dir / "long.pdf";
    ASSERT_TRUE(ExportPdfPages(view, pdf.string(), 0, 0));

    const auto sizes = PdfPageSizes(pdf, dir);
    for (const auto& [width, height] : sizes) {
        // 14,400 points is the largest page height these tests accept.
        EXPECT_LE(height, 14400.0);
    }
    EXPECT_GE(sizes.size(), 3u);

    const testing::ProgramRun text =
        testing::RunProgram("pdftotext", testing::Quoted(pdf.string()) + " -", dir);
    ASSERT_EQ(text.status, 0) << text.err;
    for (int p = 0; p < kParagraphs; ++p) {
        const std::string paragraph = "Paragraph " + std::to_string(p) + " ends here.";
        // The search from first + 1 looks for a second copy of the same line, which a line drawn
        // on both sides of a page break would give.
        const auto first = text.out.find(paragraph + "\n");
        ASSERT_NE(first, std::string::npos) << paragraph;
        EXPECT_EQ(text.out.find(paragraph + "\n", first + 1), std::string::npos) << paragraph;
    }
}

// The command line's export opens the book without laying out a document for the view: the
// file is the same as from a view that shows its first page.
TEST_F(PdfExportTest, ABookOpenedToShowNothingExportsTheSame) {
    HeadlessFrontend frontend;
    DocumentView quiet(frontend);
    // Opening with ShowNothing lays out no document for display, so shown stays null, also after
    // the export.
    ASSERT_TRUE(quiet.LoadBook(book_, DocumentView::Opening::ShowNothing));
    EXPECT_EQ(quiet.Data().shown, nullptr);
    const auto shown = dir_ / "shown.pdf";
    const auto quietPdf = dir_ / "quiet.pdf";
    // Both views are measured over the same range before exporting, so the two files can be
    // compared page for page.
    MeasurePages(view_, 0, 2);
    MeasurePages(quiet, 0, 2);
    ASSERT_TRUE(ExportPdfPages(view_, shown.string(), 0, 2));
    ASSERT_TRUE(ExportPdfPages(quiet, quietPdf.string(), 0, 2));
    EXPECT_EQ(quiet.Data().shown, nullptr);
    const auto text = [&](const std::filesystem::path& pdf) {
        return testing::RunProgram("pdftotext", testing::Quoted(pdf.string()) + " -", dir_).out;
    };
    // Chapter c1's last paragraph is looked for first, so the two files cannot match just by both
    // being empty.
    EXPECT_NE(text(quietPdf).find("Paragraph 19 of chapter c1."), std::string::npos);
    EXPECT_EQ(text(quietPdf), text(shown));
    EXPECT_EQ(PageSizes(quietPdf), PageSizes(shown));
}

TEST_F(PdfExportTest, AnEmptyRangeWritesNoFile) {
    const auto empty = dir_ / "empty.pdf";
    MeasurePages(view_, 0, 2);
    // A range whose start is after its end makes ExportPdfPages return false and create no file.
    EXPECT_FALSE(ExportPdfPages(view_, empty.string(), 2, 1));
    EXPECT_FALSE(std::filesystem::exists(empty));

    // From the window: the user is told, and no file is asked for.
    frontend_.exportFrom = 2;
    // The window path with the same backwards range: an answer is queued, but no file request is
    // made, so the answer stays unused.
    frontend_.exportTo = 1;
    frontend_.fileRequestAnswers.push_back({FileRequest::Result::Chosen, empty.string()});
    ExportPdf(view_);
    EXPECT_TRUE(frontend_.fileRequests.empty());
    ASSERT_EQ(frontend_.messages.size(), 1u);
    EXPECT_NE(frontend_.messages[0].find("nothing to export"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(empty));
    // The busy depth is back to 0 after the refusal.
    EXPECT_EQ(frontend_.busyDepth, 0);
}

// The export lays its documents out on their own; the page on display stays as the user left it:
// drawn the same, as long as before, and a click on it follows none of the last exported
// document's links.
TEST(PdfExportDisplayTest, ThePageOnDisplayIsLeftAsItWas) {
    testing::TempDir dir;
    std::string lines;
    // Eighty lines make document a tall enough to scroll by 300.
    for (int i = 0; i < 80; ++i) {
        lines += "<p>Line " + std::to_string(i) + "</p>";
    }
    const std::string manifest = R"(
        <item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>
        <item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>)";
    const auto book = dir / "book.epub";
    testing::WriteArchive(
        book, testing::BookMembers(
                  testing::PackageDocument(manifest, R"(<itemref idref="a"/><itemref idref="b"/>)"),
                  {{"OEBPS/a.xhtml", testing::XhtmlPage(lines)},
                   {"OEBPS/b.xhtml", testing::XhtmlPage(R"(<p><a href="https://example.org/">a link
                        across the top of the page</a></p>)")}}));
    HeadlessFrontend frontend;
    DocumentView view(frontend);
    ASSERT_TRUE(view.OpenBook(book.string()));
    // Draws the view into a 600 x 400 ARGB32 surface and returns its bytes (stride times 400
    // rows), so that two drawings compare byte for byte.
    const auto drawScreen = [&] {
        CairoSurface screen(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400));
        CairoContext cr(cairo_create(screen.get()));
        view.Draw(cr.get(), 600, 400);
        cairo_surface_flush(screen.get());
        const unsigned char* pixels = cairo_image_surface_get_data(screen.get());
        return std::string(
            reinterpret_cast<const char*>(pixels),
            static_cast<std::size_t>(cairo_image_surface_get_stride(screen.get())) * 400);
    };
    view.SetScroll(300);
    const std::string before = drawScreen();
    const DocumentViewData& data = view.Data();
    const double pageLength = data.shown->page.height;
    // The first draw at the screen's width may have scrolled to keep the first word in view.
    const double scrolled = data.scrollY;
    // scrolled is taken after the first draw, which may have moved the scroll, so the later check
    // compares with it rather than with 300. Document a has no links, so any link found afterwards
    // would come from the export's layout of document b.
    ASSERT_TRUE(data.links.empty());

    frontend.exportFrom = 0;
    frontend.exportTo = 1;
    frontend.fileRequestAnswers.push_back(
        {FileRequest::Result::Chosen, (dir / "out.pdf").string()});
    // Exports both documents through the window path, so document b, with its link across the top,
    // is laid out during the export.
    ExportPdf(view);
    ASSERT_TRUE(std::filesystem::exists(dir / "out.pdf"));

    EXPECT_EQ(data.scrollY, scrolled);
    EXPECT_EQ(data.shown->page.height, pageLength);
    EXPECT_TRUE(data.links.empty());
    // A release near the top-left of the view, where document b's link lies; opening no URL shows
    // that the export's links were not left on the display.
    view.PointerReleased(60, 40);
    EXPECT_TRUE(frontend.openedUrls.empty());
    EXPECT_TRUE(drawScreen() == before) << "the page on display is drawn otherwise after an export";
}

TEST_F(PdfExportTest, ExportAsksForAFileAndAddsTheSuffix) {
    struct Case {
        std::string chosen;
        std::string written;
    };
    // The suffix check is case-sensitive: "plain" gains ".pdf", "book.PDF" gets ".pdf" added after
    // it, and "has.pdf" is kept as chosen.
    const Case cases[] = {
        {(dir_ / "plain").string(), (dir_ / "plain.pdf").string()},
        {(dir_ / "book.PDF").string(), (dir_ / "book.PDF.pdf").string()},
        {(dir_ / "has.pdf").string(), (dir_ / "has.pdf").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The window state is set again in each case because a successful export closes the
        // window.
        frontend_.exportFrom = 0;
        frontend_.exportTo = 1;
        frontend_.exportWindowOpen = true;
        frontend_.fileRequestAnswers.push_back({FileRequest::Result::Chosen, c.chosen});
        ExportPdf(view_);
        EXPECT_EQ(frontend_.fileRequests.back().title, "Export as pdf...");
        EXPECT_EQ(frontend_.fileRequests.back().mode, FileDialogMode::Save);
        // The request's pattern is checked as "#?.(PDF)" exactly.
        EXPECT_EQ(frontend_.fileRequests.back().pattern, "#?.(PDF)");
        // Documents 0 and 1, one page each as the book.
        EXPECT_EQ(PdfPages(c.written), 2);
        EXPECT_FALSE(frontend_.exportWindowOpen);
        EXPECT_EQ(frontend_.busyDepth, 0);
    }
}

// The window's export offers the book's title in the documents folder, prints on the paper
// chosen, and ends by naming the file written.
TEST_F(PdfExportTest, TheWindowOffersTheTitleAndSaysWhatItWrote) {
    const auto written = dir_ / "chosen.pdf";
    frontend_.exportFrom = 0;
    frontend_.exportTo = 2;
    // Choice 3 gives 148 x 210 mm: 148 × 72 / 25.4 = 419.528 points and 210 × 72 / 25.4 = 595.276
    // points.
    frontend_.exportPaperChoice = 3;  // A5
    frontend_.fileRequestAnswers.push_back({FileRequest::Result::Chosen, written.string()});
    ExportPdf(view_);
    ASSERT_FALSE(frontend_.fileRequests.empty());
    // The suggested file is the book's title with ".pdf" added, inside DocumentsFolder().
    EXPECT_EQ(frontend_.fileRequests.back().drawer, (DocumentsFolder() / "Fixture.pdf").string());
    EXPECT_EQ(frontend_.statusHistory.back(), written.string() + " written");
    const auto sizes = PageSizes(written);
    ASSERT_FALSE(sizes.empty());
    EXPECT_NEAR(sizes[0].first, 419.528, 0.01);
    EXPECT_NEAR(sizes[0].second, 595.276, 0.01);

    // Paper brings page numbers, unless the window's switch is off.
    const auto numberedPages = [&](const std::filesystem::path& pdf) {
        // Counts lines made only of digits and spaces, after leading spaces and form feeds: "
        // 3" counts, "Paragraph 3" does not, and a blank line is left out by the npos check.
        const testing::ProgramRun text = testing::RunProgram(
            "pdftotext", "-layout " + testing::Quoted(pdf.string()) + " -", dir_);
        int numbered = 0;
        std::istringstream lines(text.out);
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find_first_not_of(" \f");
            numbered += first != std::string::npos &&
                        line.find_first_not_of("0123456789 ", first) == std::string::npos;
        }
        return numbered;
    };
    // One number for each page of the file.
    EXPECT_EQ(numberedPages(written), static_cast<int>(sizes.size()));
    const auto unnumbered = dir_ / "unnumbered.pdf";
    frontend_.exportPageNumbers = false;
    frontend_.fileRequestAnswers.push_back({FileRequest::Result::Chosen, unnumbered.string()});
    ExportPdf(view_);
    EXPECT_EQ(numberedPages(unnumbered), 0);
}

TEST_F(PdfExportTest, CancellingWritesNothingAndAFailedWriteIsTold) {
    frontend_.exportWindowOpen = true;
    ExportPdf(view_);  // no answer prepared: cancelled
    // Cancelling leaves the export window open and tells the user nothing.
    EXPECT_TRUE(frontend_.exportWindowOpen);
    EXPECT_TRUE(frontend_.messages.empty());

    // A folder that does not exist makes the write fail, and exactly one message says so.
    frontend_.fileRequestAnswers.push_back(
        {FileRequest::Result::Chosen, (dir_ / "no-such-folder" / "out.pdf").string()});
    ExportPdf(view_);
    ASSERT_EQ(frontend_.messages.size(), 1u);
    EXPECT_NE(frontend_.messages[0].find("could not be written"), std::string::npos);
}

// A sheet that gives the page a background picture must not cut the page short: every word of a
// long chapter is in the file.
TEST(PdfExportBackgroundTest, ABackgroundPictureDoesNotCutThePageShort) {
    testing::TempDir dir;
    std::string body;
    // Sixty paragraphs under a body sheet with a repeating background image.
    for (int p = 0; p < 60; ++p) {
        body += "<p>Paragraph " + std::to_string(p) + " of the long chapter.</p>";
    }
    const std::string manifest =
        R"(<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="s" href="style.css" media-type="text/css"/>)";
    const auto book = dir / "book.epub";
    testing::WriteArchive(
        book, testing::BookMembers(
                  testing::PackageDocument(manifest, R"(<itemref idref="c"/>)"),
                  {{"OEBPS/c.xhtml", testing::XhtmlPage(body, testing::SheetLink("style.css"))},
                   {"OEBPS/style.css",
                    R"(body { background-image: url("bg.png"); background-repeat: repeat })"}}));
    HeadlessFrontend frontend;
    DocumentView view(frontend);
    ASSERT_TRUE(view.OpenBook(book.string()));
    MeasurePages(view, 0, 0);
    const auto pdf = dir / "out.pdf";
    ASSERT_TRUE(ExportPdfPages(view, pdf.string(), 0, 0));
    // With at least 15 points per paragraph, 60 × 15 = 900 points is the floor for the page
    // length.
    EXPECT_GT(view.Data().maxPageLength, 60 * 15.0);
    const testing::ProgramRun text =
        testing::RunProgram("pdftotext", "-raw " + testing::Quoted(pdf.string()) + " -", dir);
    EXPECT_NE(text.out.find("Paragraph 59 of the long chapter."), std::string::npos) << text.out;
}

// The first page of the file as a PDF viewer shows it, at `dpi`; null when it cannot be shown.
CairoSurface FirstPageAsPicture(const std::filesystem::path& pdf, int dpi,
                                const testing::TempDir& dir) {
    // Renders page 1 at `dpi` and reads page-1.png back with cairo. A failed run or an unreadable
    // PNG adds a failure and returns null. The surface is flushed before its data is read.
    const testing::ProgramRun shown = testing::RunProgram(
        "pdftoppm",
        "-png -r " + std::to_string(dpi) + " -f 1 -l 1 " + testing::Quoted(pdf.string()) + " " +
            testing::Quoted((dir / "page").string()),
        dir);
    CairoSurface png(cairo_image_surface_create_from_png((dir / "page-1.png").c_str()));
    if (shown.status != 0 || cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "pdftoppm: " << shown.err;
        return nullptr;
    }
    cairo_surface_flush(png.get());
    return png;
}

// The page's background covers the whole exported page, however tall, not only the height of a
// window.
TEST(PdfExportBackgroundTest, TheBackgroundCoversTheWholePage) {
    testing::TempDir dir;
    std::string body;
    // Eighty paragraphs on a green body background make the page taller than 1000 points.
    for (int p = 0; p < 80; ++p) {
        body += "<p>Paragraph " + std::to_string(p) + ".</p>";
    }
    const auto book = dir / "book.epub";
    testing::WriteArchive(
        book, testing::BookMembers(
                  testing::PackageDocument(
                      R"(<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)"
                      R"(<item id="s" href="style.css" media-type="text/css"/>)",
                      R"(<itemref idref="c"/>)"),
                  {{"OEBPS/c.xhtml", testing::XhtmlPage(body, testing::SheetLink("style.css"))},
                   {"OEBPS/style.css", "body { background-color: #00ff00 }"}}));
    HeadlessFrontend frontend;
    DocumentView view(frontend);
    ASSERT_TRUE(view.OpenBook(book.string()));
    MeasurePages(view, 0, 0);
    const auto pdf = dir / "out.pdf";
    ASSERT_TRUE(ExportPdfPages(view, pdf.string(), 0, 0));
    ASSERT_GT(view.Data().maxPageLength, 1000.0);
    // 9 dpi keeps the picture small; only its bottom row is looked at.
    const CairoSurface png = FirstPageAsPicture(pdf, 9, dir);
    ASSERT_TRUE(png);
    const int height = cairo_image_surface_get_height(png.get());
    // The last row starts (height - 1) × stride bytes in. Masking with 0xFFFFFF drops the alpha
    // from cairo's native 32-bit pixel, leaving 0x00FF00 for the green.
    const auto* bottom = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(png.get()) +
        (height - 1) * cairo_image_surface_get_stride(png.get()));
    EXPECT_EQ(bottom[0] & 0xFFFFFF, 0x00FF00u);
}

// Each picture of the book is one image of the file, placed where the page shows it: a JPEG as
// JPEG data, written once however often it is used, and SVG as vectors, no image at all.
TEST(PdfExportPicturesTest, EachPictureIsOneImageEmbeddedOnce) {
    testing::TempDir dir;
    const std::string manifest =
        R"(<item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>)";
    const auto book = dir / "book.epub";
    // photo.jpg is used three times: twice in document a, once drawn at width 40, and once in
    // document b. other.jpg, plate.png and drawing.svg are used once each.
    testing::WriteArchive(
        book,
        testing::BookMembers(
            testing::PackageDocument(manifest, R"(<itemref idref="a"/><itemref idref="b"/>)"),
            {{"OEBPS/a.xhtml",
              testing::XhtmlPage(
                  R"(<p><img src="photo.jpg"/></p><p><img src="photo.jpg" width="40"/></p>)"
                  R"(<p><img src="plate.png"/></p><p><img src="drawing.svg"/></p>)")},
             {"OEBPS/b.xhtml",
              testing::XhtmlPage(R"(<p><img src="photo.jpg"/></p><p><img src="other.jpg"/></p>)")},
             {"OEBPS/photo.jpg", testing::JpegOfColor(80, 60, {0, 0, 255, 255})},
             {"OEBPS/other.jpg", testing::JpegOfColor(30, 20, {0, 0, 255, 255})},
             {"OEBPS/plate.png", testing::PngOfColor(64, 48, {255, 0, 0, 255})},
             {"OEBPS/drawing.svg", testing::SvgOfColor(50, 50, "#00ff00")}}));
    HeadlessFrontend frontend;
    DocumentView view(frontend);
    ASSERT_TRUE(view.OpenBook(book.string()));
    MeasurePages(view, 0, 1);
    const auto pdf = dir / "pictures.pdf";
    ASSERT_TRUE(ExportPdfPages(view, pdf.string(), 0, 1));

    // pdfimages lists every use: page, number, type, width, height, ..., encoding, ..., object.
    const testing::ProgramRun list =
        testing::RunProgram("pdfimages", "-list " + testing::Quoted(pdf.string()), dir);
    ASSERT_EQ(list.status, 0) << list.err;
    std::multiset<std::string> uses;
    std::map<std::string, std::set<std::string>> objects;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, number, type, width, height, color, components, bits, encoding, interp,
            object;
        if (!(fields >> page >> number >> type >> width >> height >> color >> components >> bits >>
              encoding >> interp >> object) ||
            type != "image") {
            continue;
        }
        // Keyed by pixel size and encoding, e.g. "80x60 jpeg"; the use drawn 40 wide still lists
        // as 80x60 because pdfimages gives the image's own pixels.
        const std::string picture = width + "x" + height + " " + encoding;
        uses.insert(picture);
        objects[picture].insert(object);
    }
    // Five uses in all, three of them the photo; the SVG adds none because it is drawn as vectors.
    EXPECT_EQ(uses.count("80x60 jpeg"), 3u) << list.out;
    EXPECT_EQ(uses.count("30x20 jpeg"), 1u) << list.out;
    EXPECT_EQ(uses.count("64x48 image"), 1u) << list.out;
    EXPECT_EQ(uses.size(), 5u) << "the SVG is no image: " << list.out;
    for (const auto& [picture, ids] : objects) {
        // Each picture has exactly one object behind all its uses.
        EXPECT_EQ(ids.size(), 1u) << picture << " is written more than once";
    }

    // And the page shows them: the JPEG blue, the PNG red, the SVG green.
    const CairoSurface png = FirstPageAsPicture(pdf, 36, dir);
    // Page 1 is document a, which holds the JPEG, the PNG and the SVG.
    ASSERT_TRUE(png);
    std::set<std::uint32_t> colors;
    const int width = cairo_image_surface_get_width(png.get());
    const int height = cairo_image_surface_get_height(png.get());
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png.get()) +
                                                   y * cairo_image_surface_get_stride(png.get()));
        for (int x = 0; x < width; ++x) {
            colors.insert(row[x] & 0xFFFFFF);
        }
    }
    // A colour counts as found when some pixel is within 8 of it in every channel.
    for (const std::uint32_t wanted : {0x0000FFu, 0xFF0000u, 0x00FF00u}) {
        // JPEG and the rasteriser round a little.
        const bool found = std::any_of(colors.begin(), colors.end(), [&](std::uint32_t color) {
            for (const int shift : {0, 8, 16}) {
                if (std::abs(static_cast<int>((color >> shift) & 0xFF) -
                             static_cast<int>((wanted >> shift) & 0xFF)) > 8) {
                    return false;
                }
            }
            return true;
        });
        EXPECT_TRUE(found) << std::hex << wanted;
    }
}

// A book for the export's paging, outline and links: one document per body, with a navigation
// document when `nav` holds its toc entries.
struct ExportBook {
    // One document for each body, named c0, c1, ... in spine order.
    std::vector<std::string> bodies;
    std::string head;  // the style of every document
    std::string nav;   // <li> entries of the toc nav
    // Package metadata; the default gives the book the title Fixture.
    std::string metadata = "<dc:title>Fixture</dc:title>";
};

// Fixture that writes an ExportBook, opens it, and reads the exported file back page by page, word
// by word, or as qpdf JSON.
class PdfPaperTest : public ::testing::Test {
  protected:
    // Documents go under OEBPS/Text as c0.xhtml, c1.xhtml, ... A test may call Write again, which
    // overwrites book.epub and reopens it.
    void Write(const ExportBook& book) {
        std::string manifest, spine;
        std::vector<testing::Member> members;
        for (std::size_t i = 0; i < book.bodies.size(); ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"Text/" + id +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            members.push_back(
                {"OEBPS/Text/" + id + ".xhtml", testing::XhtmlPage(book.bodies[i], book.head)});
        }
        // The nav document is added to the manifest but not to the spine, so Export's document
        // count leaves it out.
        if (!book.nav.empty()) {
            manifest += R"(<item id="nav" href="Text/nav.xhtml" properties="nav" )"
                        R"(media-type="application/xhtml+xml"/>)";
            members.push_back({"OEBPS/Text/nav.xhtml",
                               R"(<?xml version="1.0" encoding="utf-8"?>)"
                               R"(<html xmlns="http://www.w3.org/1999/xhtml" )"
                               R"(xmlns:epub="http://www.idpf.org/2007/ops"><head><title>T</title>)"
                               R"(</head><body><nav epub:type="toc"><ol>)" +
                                   book.nav + "</ol></nav></body></html>"});
        }
        testing::WriteArchive(
            dir_ / "book.epub",
            testing::BookMembers(testing::PackageDocument(manifest, spine, book.metadata),
                                 members));
        view_.OpenBook((dir_ / "book.epub").string());
    }

    // Exports the book's documents (all but a navigation document) and checks the file with
    // qpdf, as a print workflow would.
    std::filesystem::path Export(const PdfOptions& options, int documents) {
        const auto pdf = dir_ / "out.pdf";
        // No dump stream is passed, so the export runs as
        // ALongDocumentLaidOutInPartsGivesTheSamePagesAsLaidOutWhole compares it against one with
        // a dump.
        EXPECT_TRUE(ExportPdfPages(view_, pdf.string(), 0, documents - 1, nullptr, options));
        const testing::ProgramRun check =
            testing::RunProgram("qpdf", "--check " + testing::Quoted(pdf.string()), dir_);
        // qpdf must exit with 0, so a warning fails the test too.
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        return pdf;
    }

    // The text of each page, as pdftotext reads it.
    std::vector<std::string> PageTexts(const std::filesystem::path& pdf) {
        const testing::ProgramRun text = testing::RunProgram(
            "pdftotext", "-layout " + testing::Quoted(pdf.string()) + " -", dir_);
        std::vector<std::string> pages;
        std::istringstream split(text.out);
        // The text is split on the form feed that pdftotext writes after each page.
        for (std::string page; std::getline(split, page, '\f');) {
            pages.push_back(page);
        }
        return pages;
    }

    // Each page's words in reading order, as pdftotext -bbox places them.
    std::vector<std::vector<std::string>> PageWords(const std::filesystem::path& pdf) {
        const testing::ProgramRun bbox =
            testing::RunProgram("pdftotext", "-bbox " + testing::Quoted(pdf.string()) + " -", dir_);
        std::vector<std::vector<std::string>> pages;
        std::istringstream lines(bbox.out);
        for (std::string line; std::getline(lines, line);) {
            // A "<page " line opens a new page, and each "<word ...>text</word>" line adds its
            // text to the last page; words before any page are dropped.
            if (line.find("<page ") != std::string::npos) {
                pages.emplace_back();
            }
            const auto open = line.find("<word ");
            if (open != std::string::npos && !pages.empty()) {
                const auto start = line.find('>', open) + 1;
                pages.back().push_back(line.substr(start, line.find("</word>") - start));
            }
        }
        return pages;
    }

    std::optional<testing::JsonValue> QpdfJson(const std::filesystem::path& pdf) {
        const testing::ProgramRun json =
            testing::RunProgram("qpdf", "--json " + testing::Quoted(pdf.string()), dir_);
        // nullopt when the output does not parse as JSON.
        return testing::ParseJson(json.out);
    }

    testing::TempDir dir_;
    HeadlessFrontend frontend_;
    DocumentView view_{frontend_};
};

ExportBook Bodies(std::vector<std::string> bodies, std::string head = "") {
    ExportBook book;
    book.bodies = std::move(bodies);
    book.head = std::move(head);
    return book;
}

PdfOptions OnPaper(const char* size) {
    PdfOptions options;
    // value() throws std::bad_optional_access for a size that ParsePaperSize refuses.
    options.paper = ParsePaperSize(size).value();
    return options;
}

// Word w of paragraph p is prefix + p + "x" + w, so each word names its place: Paragraphs("a", 2,
// 2) gives "<p>a0x0 a0x1 </p><p>a1x0 a1x1 </p>".
std::string Paragraphs(const std::string& prefix, int count, int words) {
    std::string body;
    for (int p = 0; p < count; ++p) {
        body += "<p>";
        for (int w = 0; w < words; ++w) {
            body += prefix + std::to_string(p) + "x" + std::to_string(w) + " ";
        }
        body += "</p>";
    }
    return body;
}

// The last line of a page's text above its number.
std::string LastLine(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream split(page);
    for (std::string line; std::getline(split, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            lines.push_back(line.substr(first));
        }
    }
    // A trailing line of digits alone is the page number: "Heading3\n   12" gives "Heading3".
    if (!lines.empty() && lines.back().find_first_not_of("0123456789") == std::string::npos) {
        lines.pop_back();
    }
    return lines.empty() ? "" : lines.back();
}

// The first line of a page's text, without the embedding marks pdftotext puts around
// right-to-left text of its own accord.
std::string FirstLine(std::string page) {
    // U+202A, U+202B and U+202C each take three bytes in UTF-8, hence the erase of 3.
    for (const char* mark : {"\u202B", "\u202C", "\u202A"}) {
        for (auto at = page.find(mark); at != std::string::npos; at = page.find(mark)) {
            page.erase(at, 3);
        }
    }
    std::istringstream split(page);
    for (std::string line; std::getline(split, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            return line.substr(first);
        }
    }
    return "";
}

TEST_F(PdfPaperTest, PagesHaveThePapersSizeAndEachDocumentStartsOne) {
    Write(Bodies({"<p>Start0</p>" + Paragraphs("a", 40, 12), "<p>Start1</p><p>short</p>",
                  "<p>Start2</p>" + Paragraphs("b", 40, 12)}));
    // "148mmx210mm" is expected to give the same sheet as "a5".
    const struct {
        const char* name;
        PdfOptions options;
        double width, height;  // 0: as the book, at most 14,400 points tall
    } cases[] = {
        {"as the book", PdfOptions(), 1000, 0},
        {"a4", OnPaper("a4"), 595.276, 841.89},
        {"letter", OnPaper("Letter"), 612, 792},
        {"a5", OnPaper("a5"), 419.528, 595.276},
        {"points", OnPaper("420x595"), 420, 595},
        {"millimetres", OnPaper("148mmx210mm"), 419.528, 595.276},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = Export(c.options, 3);
        const auto sizes = PdfPageSizes(pdf, dir_);
        ASSERT_GE(sizes.size(), 3u);
        for (const auto& [width, height] : sizes) {
            EXPECT_NEAR(width, c.width, 0.01);
            if (c.height > 0) {
                EXPECT_NEAR(height, c.height, 0.01);
            } else {
                EXPECT_LE(height, 14400.0);
            }
        }
        // Each document begins at the head of a page.
        int starts = 0;
        for (const std::string& page : PageTexts(pdf)) {
            // rfind with position 0 tests whether the line begins with "Start".
            starts += FirstLine(page).rfind("Start", 0) == 0;
        }
        EXPECT_EQ(starts, 3);
        // On paper the two 40-paragraph documents run over several pages, so there are more than
        // three pages; as the book each document is exactly one page.
        EXPECT_EQ(c.height > 0 ? sizes.size() > 3u : sizes.size() == 3u, true);
    }
    // Refused: an unknown name, "10x10", "100x20000", and "100mmx" with no height.
    EXPECT_FALSE(ParsePaperSize("a3"));
    EXPECT_FALSE(ParsePaperSize("10x10"));
    EXPECT_FALSE(ParsePaperSize("100x20000"));
    EXPECT_FALSE(ParsePaperSize("100mmx"));
}

// Every word is on exactly one page: a line cut by a page break would be drawn on both.
TEST_F(PdfPaperTest, NoLineIsCutByAPageBreak) {
    Write(Bodies({Paragraphs("w", 60, 30)}));
    const PdfOptions options = OnPaper("a5");
    const auto pages = PageWords(Export(options, 1));
    ASSERT_GT(pages.size(), 3u);
    std::map<std::string, int> seen;
    for (const auto& words : pages) {
        for (const std::string& word : words) {
            ++seen[word];
        }
    }
    for (int p = 0; p < 60; ++p) {
        for (int w = 0; w < 30; ++w) {
            const std::string word = "w" + std::to_string(p) + "x" + std::to_string(w);
            // operator[] gives 0 for a word never seen, so a missing word fails just as a doubled
            // one does.
            EXPECT_EQ(seen[word], 1) << word;
        }
    }
}

TEST_F(PdfPaperTest, HeadingsKeepWithTheirTextAndTheBooksBreaksAreHonoured) {
    std::string body;
    for (int section = 0; section < 30; ++section) {
        // Sections of 1 to 4 paragraphs of 9 to 21 words put the headings at different heights on
        // the pages.
        body += "<h2>Heading" + std::to_string(section) + "</h2>" +
                Paragraphs("s" + std::to_string(section) + "p", 1 + section % 4, 9 + section % 13);
    }
    // Twelve paragraphs, kept0x0 to kept11x7, inside a block that avoids a break within it.
    body += "<div class=\"keep\">" + Paragraphs("kept", 12, 8) + "</div>";
    // A paragraph that forces a new page before it, followed by a short tail.
    body += "<p class=\"fresh\">Fresh start here.</p>" + Paragraphs("tail", 3, 5);
    Write(Bodies(
        {body},
        "<style>.keep { break-inside: avoid } .fresh { page-break-before: always }</style>"));
    const auto pdf = Export(OnPaper("a5"), 1);
    const auto pages = PageTexts(pdf);
    ASSERT_GT(pages.size(), 4u);
    int keptOn = -1;
    bool freshStarts = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // LastLine drops the page number, so this looks at the last line of text on each page.
        EXPECT_EQ(LastLine(pages[i]).rfind("Heading", 0), std::string::npos)
            << "page " << i + 1 << " ends with a heading";
        if (pages[i].find("kept0x0") != std::string::npos) {
            keptOn = static_cast<int>(i);
        }
        freshStarts = freshStarts || FirstLine(pages[i]) == "Fresh start here.";
    }
    ASSERT_GE(keptOn, 0);
    // The block's last word, kept11x7, is on the same page as its first word.
    EXPECT_NE(pages[static_cast<std::size_t>(keptOn)].find("kept11x7"), std::string::npos)
        << "the block that avoids breaks is on one page";
    EXPECT_TRUE(freshStarts);
}

TEST_F(PdfPaperTest, OutlineAndLinksLeadToTheirPlaces) {
    ExportBook book;
    book.bodies = {
        "<p>Opening</p><p><a href=\"c1.xhtml#scene\">to the scene</a></p>"
        "<p><a href=\"https://example.org/a\">web</a> <a href=\"javascript:alert(1)\">odd</a> "
        "<a href=\"mailto:a@example.org\">mail</a></p>",
        Paragraphs("f", 50, 10) + "<h2 id=\"scene\">SceneTarget</h2><p>after</p>"};
    // A nested contents: Part One leads to c0, and The Scene, under it, leads to c1's heading.
    book.nav = R"(<li><a href="c0.xhtml">Part One</a><ol>)"
               R"(<li><a href="c1.xhtml#scene">The Scene</a></li></ol></li>)";
    Write(book);
    const auto pdf = Export(OnPaper("a5"), 2);
    const auto pages = PageTexts(pdf);
    int scenePage = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].find("SceneTarget") != std::string::npos) {
            scenePage = static_cast<int>(i) + 1;
        }
    }
    // Fifty paragraphs on A5 push the heading past page 2.
    ASSERT_GT(scenePage, 2);

    const auto json = QpdfJson(pdf);
    ASSERT_TRUE(json);
    const auto& outlines = (*json)["outlines"].array;
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0]["title"].string, "Part One");
    // qpdf's destpageposfrom1 counts pages from 1.
    EXPECT_EQ(outlines[0]["destpageposfrom1"].number, 1);
    ASSERT_EQ(outlines[0]["kids"].array.size(), 1u);
    EXPECT_EQ(outlines[0]["kids"].array[0]["title"].string, "The Scene");
    EXPECT_EQ(outlines[0]["kids"].array[0]["destpageposfrom1"].number, scenePage);

    // The links' annotations: the internal one names a destination on the scene's page.
    std::vector<std::string> uris, dests;
    // The second element of the "qpdf" array maps each object key to its object; link annotations
    // are picked out by /Subtype /Link.
    for (const auto& [key, object] : (*json)["qpdf"].array.at(1).object) {
        const auto& value = object["value"];
        if (value["/Subtype"].string != "/Link") {
            continue;
        }
        if (value["/Dest"].kind == testing::JsonValue::Kind::String) {
            dests.push_back(value["/Dest"].string.substr(2));  // "u:name"
        } else {
            // External links carry /A /URI, with the same two-character prefix cut. The
            // javascript: link leaves no URI, so only two remain.
            uris.push_back(value["/A"]["/URI"].string.substr(2));
        }
    }
    std::sort(uris.begin(), uris.end());
    EXPECT_EQ(uris, (std::vector<std::string>{"https://example.org/a", "mailto:a@example.org"}));
    ASSERT_EQ(dests.size(), 1u);
    // Each line of pdfinfo -dests starts with the page number, which atoi reads.
    const testing::ProgramRun table =
        testing::RunProgram("pdfinfo", "-dests " + testing::Quoted(pdf.string()), dir_);
    std::istringstream lines(table.out);
    int destPage = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"" + dests[0] + "\"") != std::string::npos) {
            destPage = std::atoi(line.c_str());
        }
    }
    EXPECT_EQ(destPage, scenePage);
}

TEST_F(PdfPaperTest, ALongDocumentLaidOutInPartsGivesTheSamePagesAsLaidOutWhole) {
    // Far more text than one part of an export holds, so that parts hand over mid-paragraph,
    // with a destination deep in it that another document links to.
    std::string floated;
    // Each float is 900 px tall and stands beside the 25 paragraphs that follow it.
    for (int part = 0; part < 60; ++part) {
        // Floats taller than a page, whose text beside them a part must not lose.
        floated += "<div style=\"float:left;width:30%;height:900px;margin-right:1em\"></div>" +
                   Paragraphs("a" + std::to_string(part) + "y", 25, 40);
    }
    const auto checkPartsAgainstWhole = [&](const std::string& text) {
        // The second document links to "far", which is placed after the long text and before 100
        // more paragraphs.
        Write(Bodies({text + "<h2 id=\"far\">FarTarget</h2>" + Paragraphs("b", 100, 40),
                      "<p><a href=\"c0.xhtml#far\">far</a></p>"}));
        const auto destinationPage = [&](const std::filesystem::path& pdf) {
            const testing::ProgramRun table =
                testing::RunProgram("pdfinfo", "-dests " + testing::Quoted(pdf.string()), dir_);
            std::istringstream lines(table.out);
            std::vector<int> found;
            for (std::string line; std::getline(lines, line);) {
                // Every line starting with a digit is taken as a destination's page.
                if (std::isdigit(static_cast<unsigned char>(line.front()))) {
                    found.push_back(std::atoi(line.c_str()));
                }
            }
            return found;
        };
        for (const char* size : {"a5", "book"}) {
            SCOPED_TRACE(size);
            const PdfOptions options = OnPaper(size);
            // A dump wants the whole document's places, and has it laid out whole.
            std::ostringstream dump;
            const auto whole = dir_ / "whole.pdf";
            ASSERT_TRUE(ExportPdfPages(view_, whole.string(), 0, 1, &dump, options));
            // Without a dump stream, the same options export the book in parts.
            const auto parts = Export(options, 2);
            const auto wholeWords = PageWords(whole);
            const auto partWords = PageWords(parts);
            // Same page count, same words on each page, same destination pages and same page
            // sizes.
            ASSERT_EQ(partWords.size(), wholeWords.size());
            for (std::size_t page = 0; page < wholeWords.size(); ++page) {
                EXPECT_EQ(partWords[page], wholeWords[page]) << "page " << page + 1;
            }
            EXPECT_EQ(destinationPage(parts), destinationPage(whole));
            EXPECT_EQ(PdfPageSizes(parts, dir_), PdfPageSizes(whole, dir_));
        }
    };
    // Two texts: 1500 plain paragraphs, and 60 floats each beside 25 paragraphs.
    for (const std::string& text : {Paragraphs("a", 1500, 40), floated}) {
        SCOPED_TRACE(text == floated ? "floats" : "plain");
        checkPartsAgainstWhole(text);
    }
}

TEST_F(PdfPaperTest, WithoutContentsTheOutlineHasADocumentEach) {
    Write(Bodies({"<p>one</p>", "<p>two</p>", "<p>three</p>"}));
    // Exported as the book, the three short documents are three pages, and the outline entries
    // lead to pages 1, 2 and 3.
    const auto json = QpdfJson(Export({}, 3));
    ASSERT_TRUE(json);
    const auto& outlines = (*json)["outlines"].array;
    ASSERT_EQ(outlines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outlines[i]["destpageposfrom1"].number, static_cast<double>(i + 1));
    }
}

TEST_F(PdfPaperTest, TheBooksMetadataGoesIntoTheFile) {
    ExportBook book;
    book.bodies = {"<p>x</p>"};
    book.metadata =
        "<dc:title>A Title</dc:title><dc:creator>Ann One</dc:creator>"
        "<dc:creator>Bo Two</dc:creator>"
        "<dc:description>&lt;p&gt;About &lt;i&gt;it&lt;/i&gt;.&lt;/p&gt;"
        "&lt;p&gt;More.&lt;/p&gt;</dc:description>";
    Write(book);
    const auto pdf = Export({}, 1);
    const testing::ProgramRun info =
        testing::RunProgram("pdfinfo", testing::Quoted(pdf.string()), dir_);
    // The creators are joined with ", ". The description's escaped markup is read as HTML, with
    // its tags dropped and its paragraphs joined by a space. The padding after each label is
    // pdfinfo's own.
    for (const char* line :
         {"Title:           A Title\n", "Author:          Ann One, Bo Two\n",
          "Subject:         About it. More.\n", "Keywords:        language: en\n"}) {
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
    }
    EXPECT_NE(info.out.find("CreationDate:"), std::string::npos);
}

// The text of the PDF is the book's, in every script: the glyphs carry their characters, and
// the invisible soft hyphen and word joiner do not come out.
TEST_F(PdfPaperTest, TextCopiesAsTheBookWroteIt) {
    const struct {
        const char* script;
        std::string written;  // as in the book
        std::string read;     // as copied out
    } cases[] = {
        {"Latin", "Gro\u00DFe caf\u00E9 na\u00EFve", "Gro\u00DFe caf\u00E9 na\u00EFve"},
        {"Arabic lam-alef", "\u0627\u0644\u0622\u0646", "\u0627\u0644\u0622\u0646"},
        {"Hebrew", "\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
        {"Greek", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1",
         "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442",
         "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947",
         "\u0928\u092E\u0938\u094D\u0924\u0947"},
        {"Chinese", "\u4F60\u597D\u4E16\u754C", "\u4F60\u597D\u4E16\u754C"},
        {"soft hyphen and word joiner", "ex\u00ADtra\u2060ordinary", "extraordinary"},
    };
    std::vector<std::string> bodies;
    // One document per case, so page i begins with case i's text.
    for (const auto& c : cases) {
        bodies.push_back("<p>" + c.written + "</p>");
    }
    Write(Bodies(bodies));
    const auto pdf = Export({}, static_cast<int>(bodies.size()));
    const auto pages = PageTexts(pdf);
    ASSERT_GE(pages.size(), bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(FirstLine(pages[i]), cases[i].read) << cases[i].script;
        EXPECT_EQ(pages[i].find("\u00AD"), std::string::npos) << cases[i].script;
        EXPECT_EQ(pages[i].find("\u2060"), std::string::npos) << cases[i].script;
    }
}

TEST(FixedPageSheetTest, AFixedPageIsItsOwnSizeOrFittedOnThePaperCentred) {
    struct Case {
        Viewport page;
        PaperSize paper;
        FixedPageSheet sheet;
    };
    // Sheets read pageWidth, pageHeight, scale, left, top. On A4 the 600 x 800 page scales by 595
    // / 600 ≈ 0.9917 to 595 x 793.3, leaving (842 - 793.3) / 2 ≈ 24.3 above it. 100 x 50 on 600 x
    // 200 scales by 200 / 50 = 4 to 400 wide, so left is (600 - 400) / 2 = 100.
    const Case cases[] = {
        // As the book: a pixel printed as 0.75 points.
        {{600, 800}, {}, {450, 600, 0.75, 0, 0}},
        // On A4 a tall page takes the paper's width and stands centred in its height.
        {{600, 800}, {595, 842}, {595, 842, 595.0 / 600, 0, (842 - 800 * 595.0 / 600) / 2}},
        // A wide page takes the paper's height and stands centred across, enlarged if small.
        {{400, 100}, {600, 100}, {600, 100, 1.0, 100, 0}},
        {{100, 50}, {600, 200}, {600, 200, 4.0, 100, 0}},
        // A page larger than viewers take is printed smaller.
        {{30000, 1000}, {}, {14400, 480, 0.48, 0, 0}},
        // A page without a size has no sheet.
        {{0, 800}, {}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.page.width << "x" << c.page.height);
        // With no paper the scale is 0.75, unless that would pass 14,400 points: 30000 × 0.75 =
        // 22,500, so the scale becomes 14400 / 30000 = 0.48 and the height 480.
        const FixedPageSheet sheet = FixedPageSheetFor(c.page, c.paper);
        EXPECT_NEAR(sheet.pageWidth, c.sheet.pageWidth, 1e-9);
        EXPECT_NEAR(sheet.pageHeight, c.sheet.pageHeight, 1e-9);
        EXPECT_NEAR(sheet.scale, c.sheet.scale, 1e-9);
        EXPECT_NEAR(sheet.left, c.sheet.left, 1e-9);
        EXPECT_NEAR(sheet.top, c.sheet.top, 1e-9);
    }
}

// A picture book's two fixed pages (an XHTML page and a drawing) and a flowing afterword.
class PdfFixedPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Pages a and b are pre-paginated; c flows.
        const std::string fixed = R"( properties="rendition:layout-pre-paginated")";
        testing::WriteArchive(
            dir_ / "book.epub",
            testing::BookMembers(
                testing::PackageDocument(
                    R"(<item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>)"
                    R"(<item id="b" href="b.svg" media-type="image/svg+xml"/>)"
                    R"(<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)",
                    R"(<itemref idref="a")" + fixed + R"(/><itemref idref="b")" + fixed +
                        R"(/><itemref idref="c"/>)"),
                {{"OEBPS/a.xhtml", R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                   R"(<html xmlns="http://www.w3.org/1999/xhtml"><head>)"
                                   R"(<meta name="viewport" content="width=600, height=800"/>)"
                                   R"(<style>body { margin: 0 }</style></head>)"
                                   R"(<body><div style="height: 800px">Alpha</div></body></html>)"},
                 {"OEBPS/b.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" )"
                                 R"(viewBox="0 0 500 750"><text x="10" y="40">Beta</text></svg>)"},
                 {"OEBPS/c.xhtml", testing::XhtmlPage("<p>Omega</p>")}}));
        view_.OpenBook((dir_ / "book.epub").string());
    }

    // Exports the book and checks the file with qpdf.
    std::filesystem::path Export(const PdfOptions& options) {
        const auto pdf = dir_ / "fixed.pdf";
        EXPECT_TRUE(ExportPdfPages(view_, pdf.string(), 0, 2, nullptr, options));
        const testing::ProgramRun check =
            testing::RunProgram("qpdf", "--check " + testing::Quoted(pdf.string()), dir_);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        return pdf;
    }

    // The top of `word` on page `page`, in points, as pdftotext places it; -1 when absent.
    double WordTop(const std::filesystem::path& pdf, int page, const std::string& word) {
        const std::string range = "-f " + std::to_string(page) + " -l " + std::to_string(page);
        const testing::ProgramRun boxes = testing::RunProgram(
            "pdftotext", "-bbox " + range + " " + testing::Quoted(pdf.string()) + " -", dir_);
        // The word is found as ">word<", and its yMin is the last one before it; pdftotext
        // measures that top edge from the page's top.
        const auto at = boxes.out.find(">" + word + "<");
        if (at == std::string::npos) {
            return -1;
        }
        const auto start = boxes.out.rfind("yMin=\"", at);
        return start == std::string::npos ? -1 : std::stod(boxes.out.substr(start + 6));
    }

    testing::TempDir dir_;
    HeadlessFrontend frontend_;
    DocumentView view_{frontend_};
};

TEST_F(PdfFixedPagesTest, AsTheBookEachFixedPageIsOnePageOfItsOwnSize) {
    const auto pdf = Export({});
    const auto sizes = PdfPageSizes(pdf, dir_);
    ASSERT_EQ(sizes.size(), 3u);
    // 600 x 800 pixels at 0.75 gives 450 x 600, and the drawing's 500 x 750 viewBox, with a
    // percent width, gives 375 x 562.5; the flowing page is 1000 wide.
    EXPECT_DOUBLE_EQ(sizes[0].first, 450);
    EXPECT_DOUBLE_EQ(sizes[0].second, 600);
    EXPECT_DOUBLE_EQ(sizes[1].first, 375);
    EXPECT_DOUBLE_EQ(sizes[1].second, 562.5);
    EXPECT_DOUBLE_EQ(sizes[2].first, 1000);
    // Each word on its own page, the designed page's at its top, without the reader's margin.
    const double alpha = WordTop(pdf, 1, "Alpha");
    EXPECT_GE(alpha, 0);
    // The page's body margin is 0, so Alpha sits within 5 points of the top.
    EXPECT_LT(alpha, 5);
    EXPECT_GT(WordTop(pdf, 2, "Beta"), 0);
    EXPECT_GT(WordTop(pdf, 3, "Omega"), 0);
    // Omega is only on page 3.
    EXPECT_LT(WordTop(pdf, 1, "Omega"), 0);
}

TEST_F(PdfFixedPagesTest, OnPaperAFixedPageIsFittedAndCentred) {
    PdfOptions options;
    options.paper = ParsePaperSize("a4").value();
    options.pageNumbers = true;
    const auto pdf = Export(options);
    const auto sizes = PdfPageSizes(pdf, dir_);
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& [width, height] : sizes) {
        EXPECT_NEAR(width, options.paper.width, 0.01);
        EXPECT_NEAR(height, options.paper.height, 0.01);
    }
    // The 600 x 800 page takes the paper's width; the room left above it is half of what is
    // left over.
    const double top = (options.paper.height - 800 * options.paper.width / 600) / 2;
    const double alpha = WordTop(pdf, 1, "Alpha");
    EXPECT_GT(alpha, top - 1);
    EXPECT_LT(alpha, top + 5);
    EXPECT_GT(WordTop(pdf, 2, "Beta"), 0);
    EXPECT_GT(WordTop(pdf, 3, "Omega"), 0);
    // No number is printed over a designed page; the flowing one has its number.
    const testing::ProgramRun first =
        testing::RunProgram("pdftotext", "-f 1 -l 1 " + testing::Quoted(pdf.string()) + " -", dir_);
    // Page 1's text holds no "1", so no number is printed on the designed page; page 3 carries
    // "3".
    EXPECT_EQ(first.out.find('1'), std::string::npos) << first.out;
    EXPECT_GT(WordTop(pdf, 3, "3"), 0);
}

}  // namespace
}  // namespace quirelle
