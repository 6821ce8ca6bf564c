#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/pdf_export.hpp"
#include "platform/headless_frontend.hpp"
#include "support/book_fixture.hpp"
#include "support/picture_fixture.hpp"
#include "support/program_run.hpp"
#include "view/document_view.hpp"

namespace quirelle {
namespace {

// 16 x 8 pixels of pure blue as a CMYK JPEG with an Adobe marker, its inks stored inverted as
// Photoshop and ImageMagick store them.
const char* const kBlueCmykJpeg =
    "ffd8ffee000e41646f626500640000000002ffdb0043000302020302020303030304030304050805050404050a07"
    "0706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f171816141812141514ffdb004301"
    "03040405040509050509140d0b0d1414141414141414141414141414141414141414141414141414141414141414"
    "141414141414141414141414141414141414ffc00014080008001004011100021101031101041100ffc400150001"
    "0100000000000000000000000000000009ffc40014100100000000000000000000000000000000ffc40016010101"
    "0100000000000000000000000000000609ffc40014110100000000000000000000000000000000ffda000e040100"
    "021103110400003f00a0acaa5c2a9803ffd9";

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

struct ExportedImage {
    std::string encoding;  // as pdfimages names it: "jpeg", "image", ...
    std::string object;
};

class JpegPassthroughTest : public ::testing::Test {
  protected:
    // Writes a book of one document per body, with `pictures` as members, and exports it whole.
    std::filesystem::path Export(const std::vector<std::string>& bodies,
                                 const std::vector<testing::Member>& pictures) {
        std::string manifest, spine;
        std::vector<testing::Member> members = pictures;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"" + id +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            members.push_back({"OEBPS/" + id + ".xhtml", testing::XhtmlPage(bodies[i])});
        }
        const auto book = dir_ / "book.epub";
        testing::WriteArchive(
            book, testing::BookMembers(testing::PackageDocument(manifest, spine), members));
        EXPECT_TRUE(view_.OpenBook(book.string()));
        const int last = static_cast<int>(bodies.size()) - 1;
        MeasurePages(view_, 0, last);
        const auto pdf = dir_ / "out.pdf";
        EXPECT_TRUE(ExportPdfPages(view_, pdf.string(), 0, last));
        // A print workflow takes the file only when qpdf finds nothing to warn about, but that
        // cairo 1.16 names a picture used twice twice in the resources.
        const testing::ProgramRun check =
            testing::RunProgram("qpdf", "--check " + testing::Quoted(pdf.string()), dir_);
        std::istringstream lines(check.out + check.err);
        bool otherWarning = false;
        for (std::string line; std::getline(lines, line);) {
            otherWarning = otherWarning || (line.starts_with("WARNING") &&
                                            line.find("duplicated key /x") == std::string::npos);
        }
        EXPECT_TRUE(check.status == 0 || (check.status == 3 && !otherWarning))
            << check.out << check.err;
        return pdf;
    }

    // Every use of an image in the file, as pdfimages lists them.
    std::vector<ExportedImage> Images(const std::filesystem::path& pdf) {
        const testing::ProgramRun list =
            testing::RunProgram("pdfimages", "-list " + testing::Quoted(pdf.string()), dir_);
        EXPECT_EQ(list.status, 0) << list.err;
        std::vector<ExportedImage> images;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string page, number, type, width, height, color, components, bits, encoding,
                interp, object;
            if (fields >> page >> number >> type >> width >> height >> color >> components >>
                    bits >> encoding >> interp >> object &&
                type == "image") {
                images.push_back({encoding, object});
            }
        }
        return images;
    }

    // The stream of an object as the file stores it, before any filter is undone.
    std::string RawStream(const std::filesystem::path& pdf, const std::string& object) {
        const testing::ProgramRun shown = testing::RunProgram(
            "qpdf",
            "--show-object=" + object + " --raw-stream-data " + testing::Quoted(pdf.string()),
            dir_);
        EXPECT_EQ(shown.status, 0) << shown.err;
        return shown.out;
    }

    // The colours of the first page, as pdftoppm draws it.
    std::set<std::uint32_t> PageColours(const std::filesystem::path& pdf) {
        const testing::ProgramRun shown =
            testing::RunProgram("pdftoppm",
                                "-png -r 36 -f 1 -l 1 " + testing::Quoted(pdf.string()) + " " +
                                    testing::Quoted((dir_ / "page").string()),
                                dir_);
        EXPECT_EQ(shown.status, 0) << shown.err;
        CairoSurface png(cairo_image_surface_create_from_png((dir_ / "page-1.png").c_str()));
        std::set<std::uint32_t> colours;
        if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
            ADD_FAILURE() << "no page drawn";
            return colours;
        }
        for (int y = 0; y < cairo_image_surface_get_height(png.get()); ++y) {
            for (int x = 0; x < cairo_image_surface_get_width(png.get()); ++x) {
                colours.insert(testing::PixelAt(png.get(), x, y) & 0xFFFFFF);
            }
        }
        return colours;
    }

    testing::TempDir dir_;
    HeadlessFrontend frontend_;
    DocumentView view_{frontend_};
};

bool HasColourNear(const std::set<std::uint32_t>& colours, std::uint32_t wanted) {
    for (const std::uint32_t colour : colours) {
        bool near = true;
        for (const int shift : {0, 8, 16}) {
            near = near && std::abs(static_cast<int>((colour >> shift) & 0xFF) -
                                    static_cast<int>((wanted >> shift) & 0xFF)) <= 12;
        }
        if (near) {
            return true;
        }
    }
    return false;
}

// A JPEG goes into the file as the book holds it, once however often and at whatever size it is
// drawn; one whose colours the bare stream would show wrongly (CMYK, inks inverted) is decoded.
// Either way the page shows the picture's own colour.
TEST_F(JpegPassthroughTest, JpegsAreWrittenAsTheyAreOrDecodedWhenTheyMustBe) {
    struct Case {
        const char* name;
        std::string jpeg;
        bool asItIs;
    };
    const Case cases[] = {
        {"RGB", testing::JpegOfColor(80, 60, {0, 0, 255, 255}), true},
        {"CMYK", FromHex(kBlueCmykJpeg), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On two pages: cairo 1.16 names a picture twice in the resources of a page that draws
        // it twice, which qpdf warns about.
        const auto pdf = Export({R"(<p><img src="photo.jpg" style="width: 40px"/></p>)",
                                 R"(<p><img src="photo.jpg" style="width: 30px"/></p>)"},
                                {{"OEBPS/photo.jpg", c.jpeg}});
        const std::vector<ExportedImage> images = Images(pdf);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].object, images[1].object) << "the picture is written twice";
        if (c.asItIs) {
            EXPECT_EQ(images[0].encoding, "jpeg");
            EXPECT_TRUE(RawStream(pdf, images[0].object) == c.jpeg)
                << "the stream is not the book's JPEG";
        }
        EXPECT_TRUE(HasColourNear(PageColours(pdf), 0x0000FF));
    }
}

// A damaged JPEG leaves an empty box: the export goes on and writes the rest of the book.
TEST_F(JpegPassthroughTest, ADamagedJpegLeavesTheRestOfTheBookWhole) {
    const std::string whole = testing::JpegOfColor(80, 60, {0, 0, 255, 255});
    const auto pdf = Export({R"(<p><img src="cut.jpg"/><img src="noframe.jpg"/></p>)",
                             R"(<p>The story goes on.</p><p><img src="whole.jpg"/></p>)"},
                            {{"OEBPS/cut.jpg", whole.substr(0, whole.size() / 3)},
                             {"OEBPS/noframe.jpg", "\xFF\xD8\xFF\xD9"},
                             {"OEBPS/whole.jpg", whole}});
    const testing::ProgramRun text =
        testing::RunProgram("pdftotext", testing::Quoted(pdf.string()) + " -", dir_);
    EXPECT_NE(text.out.find("The story goes on."), std::string::npos) << text.out;
    bool wholeWritten = false;
    for (const ExportedImage& image : Images(pdf)) {
        wholeWritten = wholeWritten || RawStream(pdf, image.object) == whole;
    }
    EXPECT_TRUE(wholeWritten);
}

}  // namespace
}  // namespace quirelle
