/*
 * Tests opening EPUB packages through a DocumentView driven by a HeadlessFrontend. Each test
 * writes a zip archive into a temporary directory and opens it. It then checks the parsed Book
 * (reading order, manifest, cover, identifier, version) and what the frontend was told (page list
 * rows, slider and export ranges, metadata, cover, status lines). Tests that open several books on
 * one fixture call view_.Reset() first, so each case starts from an empty view. ContentsDumpTest
 * points QUIRELLE_RAM_DIR at a subdirectory and compares the debug dump text. The lookup test
 * calls FindItemById and FindItemByProperties directly on a hand-filled Book.
 */
#include "package/package_document.hpp"

#include <gtest/gtest.h>

#include "platform/headless_frontend.hpp"
#include "platform/paths.hpp"
#include "support/book_fixture.hpp"
#include "support/scoped_environment.hpp"
#include "view/document_view.hpp"

namespace quirelle {
namespace {

using testing::BookMembers;
using testing::Member;
using testing::NavPoint;
using testing::NcxDocument;
using testing::PackageDocument;

// Builds one manifest item with the XHTML media type, and adds a properties attribute only when
// one is given. For example, Item("c1", "Text/one.xhtml") yields an item with id c1 and that href,
// plus a newline.
std::string Item(const std::string& id, const std::string& href,
                 const std::string& properties = "") {
    return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"" +
           (properties.empty() ? "" : " properties=\"" + properties + "\"") + "/>\n";
}

std::string Itemref(const std::string& idref) {
    return "<itemref idref=\"" + idref + "\"/>\n";
}

// Three chapter items c1..c3, which kThreeItemrefs lists in the same order, so the spine without a
// TOC reads one, two, three.
const std::string kThreeChapters =
    Item("c1", "Text/one.xhtml") + Item("c2", "Text/two.xhtml") + Item("c3", "Text/three.xhtml");
const std::string kThreeItemrefs = Itemref("c1") + Itemref("c2") + Itemref("c3");

// One reading-order entry as label and href. The defaulted == lets EXPECT_EQ compare whole
// vectors, and PrintTo shows them readably when a comparison fails.
struct Entry {
    std::string label;
    std::string href;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{" << entry.label << ", " << entry.href << "}";
}

class PackageTest : public ::testing::Test {
  protected:
    // Every call writes to the same dir_/book.epub, so a later Open replaces the previous archive
    // on disk. The result of OpenBook is not checked here; tests that need it call the view
    // directly.
    void Open(const std::vector<Member>& members) {
        const auto path = dir_ / "book.epub";
        testing::WriteArchive(path, members);
        view_.OpenBook(path.string());
    }

    // Copies only the first documentCount documents. A spine slot whose idref matched nothing
    // still appears, as an entry with an empty label and href.
    std::vector<Entry> ReadingOrder() const {
        std::vector<Entry> entries;
        const Book& book = view_.Data().book;
        for (int i = 0; i < book.documentCount; ++i) {
            entries.push_back({book.documents[i].label, book.documents[i].href});
        }
        return entries;
    }

    const Book& book() const { return view_.Data().book; }

    // Declaration order matters: view_ is constructed with a reference to frontend_, and members
    // initialise in the order declared, so frontend_ must come first.
    testing::TempDir dir_;
    HeadlessFrontend frontend_;
    DocumentView view_{frontend_};
};

// Without a TOC each label is the document's index as text. The fragment of the fourth item's href
// is dropped. With 4 documents the slider and export maxima are 4 - 1 = 3, and the export range
// covers 0..3.
TEST_F(PackageTest, SpineGivesTheReadingOrderWithFragmentsCut) {
    Open(BookMembers(PackageDocument(kThreeChapters + Item("c4", "Text/four.xhtml#start"),
                                     kThreeItemrefs + Itemref("c4"))));
    EXPECT_EQ(ReadingOrder(), (std::vector<Entry>{{"0", "Text/one.xhtml"},
                                                  {"1", "Text/two.xhtml"},
                                                  {"2", "Text/three.xhtml"},
                                                  {"3", "Text/four.xhtml"}}));
    EXPECT_EQ(frontend_.pageListRows, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(frontend_.pageSliderMaximum, 3);
    EXPECT_EQ(frontend_.exportMaximum, 3);
    EXPECT_EQ(frontend_.exportFrom, 0);
    EXPECT_EQ(frontend_.exportTo, 3);
    EXPECT_EQ(frontend_.activePageRow, 0);
    EXPECT_EQ(book().rootfilePath, "OEBPS/content.opf");
    EXPECT_FLOAT_EQ(book().packageVersion, 3.0f);
}

// The spine names the ncx item through its toc attribute, the fourth PackageDocument argument.
// Whether the NCX points or the spine give the reading order depends on how many points parse and
// on the ignoreToc setting.
TEST_F(PackageTest, NcxOrSpineDependsOnThePointCountAndIgnoreToc) {
    const std::string manifest =
        kThreeChapters +
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    const std::string threePoints = NavPoint("Opening", "Text/one.xhtml") +
                                    NavPoint("Middle", "Text/two.xhtml#sec2") +
                                    NavPoint("Close", "Text/three.xhtml");
    struct Case {
        const char* what;
        std::string navPoints;
        bool ignoreToc;
        std::vector<Entry> expected;
    };
    // Spine entries are labelled by their position in the final order. With one point, "Only"
    // takes position 0, so the three spine documents become 1, 2 and 3. A malformed tail still
    // keeps the two points read before it, which is enough to count as a TOC.
    const Case cases[] = {
        {"three points, TOC used",
         threePoints,
         false,
         {{"Opening", "Text/one.xhtml"},
          {"Middle", "Text/two.xhtml"},
          {"Close", "Text/three.xhtml"}}},
        {"three points, TOC ignored",
         threePoints,
         true,
         {{"0", "Text/one.xhtml"}, {"1", "Text/two.xhtml"}, {"2", "Text/three.xhtml"}}},
        // A single point counts as no table of contents: the spine follows it.
        {"one point",
         NavPoint("Only", "Text/three.xhtml"),
         false,
         {{"Only", "Text/three.xhtml"},
          {"1", "Text/one.xhtml"},
          {"2", "Text/two.xhtml"},
          {"3", "Text/three.xhtml"}}},
        {"no points",
         "",
         false,
         {{"0", "Text/one.xhtml"}, {"1", "Text/two.xhtml"}, {"2", "Text/three.xhtml"}}},
        // Nested points are flattened in document order; labels lose line breaks and tabs.
        {"nested, multi-line labels",
         "<navPoint><navLabel><text>\n\t\tPart\n\t\tOne\n\t</text></navLabel>"
         "<content src=\"Text/one.xhtml\"/>" +
             NavPoint("Inner", "Text/two.xhtml") + "</navPoint>",
         false,
         {{"PartOne", "Text/one.xhtml"}, {"Inner", "Text/two.xhtml"}}},
        {"malformed after two points",
         NavPoint("A", "Text/one.xhtml") + NavPoint("B", "Text/two.xhtml") + "<navPoint><oops>",
         false,
         {{"A", "Text/one.xhtml"}, {"B", "Text/two.xhtml"}}},
    };
    // ignoreToc is set before Reset and Open, so the parse of each case sees that case's setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frontend_.MutableSettings().ignoreToc = c.ignoreToc;
        view_.Reset();
        Open(BookMembers(
            PackageDocument(manifest, kThreeItemrefs, "<dc:title>T</dc:title>", " toc=\"ncx\""),
            {{"OEBPS/toc.ncx", NcxDocument(c.navPoints)}}));
        EXPECT_EQ(ReadingOrder(), c.expected);
        // tocHref is the manifest href of the item the toc attribute names, whether or not its
        // points were used.
        EXPECT_EQ(book().tocHref, "toc.ncx");
    }
}

// The toc attribute names an item whose file is absent from the archive. The open still succeeds,
// with numbered spine entries.
TEST_F(PackageTest, MissingNcxLeavesTheSpineOrder) {
    frontend_.MutableSettings().ignoreToc = false;
    Open(BookMembers(PackageDocument(kThreeChapters + Item("ncx", "gone.ncx"), kThreeItemrefs, "",
                                     " toc=\"ncx\"")));
    EXPECT_EQ(ReadingOrder().size(), 3u);
    EXPECT_EQ(ReadingOrder()[0], (Entry{"0", "Text/one.xhtml"}));
}

// The unmatched idref keeps its slot at index 1 with empty fields, so the third document stays
// labelled "2" rather than "1". The page list gets rows only for the two real documents.
TEST_F(PackageTest, UnmatchedIdrefKeepsItsPlaceWithoutARow) {
    Open(BookMembers(
        PackageDocument(kThreeChapters, Itemref("c1") + Itemref("nothing") + Itemref("c3"))));
    EXPECT_EQ(ReadingOrder(),
              (std::vector<Entry>{{"0", "Text/one.xhtml"}, {"", ""}, {"2", "Text/three.xhtml"}}));
    EXPECT_EQ(frontend_.pageListRows, (std::vector<std::string>{"0", "2"}));
}

// An item whose properties are exactly "nav" is appended after the spine as "Content", even though
// no itemref names it. "nav scripted" and an empty value append nothing and leave navHref empty.
TEST_F(PackageTest, NavigationDocumentIsAppendedOnlyForExactlyNav) {
    struct Case {
        const char* properties;
        bool appended;
    };
    for (const Case& c : {Case{"nav", true}, Case{"nav scripted", false}, Case{"", false}}) {
        SCOPED_TRACE(c.properties);
        view_.Reset();
        Open(BookMembers(PackageDocument(kThreeChapters + Item("toc", "nav.xhtml", c.properties),
                                         Itemref("c1"))));
        const std::vector<Entry> order = ReadingOrder();
        ASSERT_EQ(order.size(), c.appended ? 2u : 1u);
        if (c.appended) {
            EXPECT_EQ(order.back(), (Entry{"Content", "nav.xhtml"}));
            EXPECT_EQ(book().navHref, "nav.xhtml");
            EXPECT_EQ(frontend_.pageListRows.back(), "Content");
        } else {
            EXPECT_EQ(book().navHref, "");
        }
    }
}

// The book's cover, or none (""): the panel then shows the placeholder, which is not the book's.
TEST_F(PackageTest, CoverPrecedence) {
    // Shown by the frontend whenever the book itself has no cover, while book().coverPath stays
    // empty.
    const std::string placeholder = PicturePath("no_cover.png").string();
    auto image = [](const std::string& id, const std::string& href,
                    const std::string& properties = "") {
        return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"image/jpeg\"" +
               (properties.empty() ? "" : " properties=\"" + properties + "\"") + "/>";
    };
    struct Case {
        const char* what;
        std::string manifest;
        std::string metadata;
        std::string expected;
    };
    // The cases pin the precedence: an item with cover-image among its properties first, then a
    // meta named cover, then an item whose id is cover-image. A meta content that names an item id
    // resolves to that item's href. Otherwise the content is either taken as a path or gives no
    // cover, as each row shows.
    const Case cases[] = {
        {"nothing", "", "", ""},
        {"properties beat id",
         image("cover-image", "by-id.jpg") + image("pic", "by-properties.jpg", "cover-image"), "",
         "by-properties.jpg"},
        {"id alone", image("cover-image", "by-id.jpg"), "", "by-id.jpg"},
        {"meta with a file name", "", R"(<meta name="cover" content="images/cover.jpg"/>)",
         "images/cover.jpg"},
        {"meta naming an item id", image("cov", "c.jpg"), R"(<meta name="cover" content="cov"/>)",
         "c.jpg"},
        {"meta naming an item id that is missing", "", R"(<meta name="cover" content="cov"/>)", ""},
        {"meta beats the id cover-image",
         image("cover-image", "by-id.jpg") + image("cov", "by-meta.jpg"),
         R"(<meta name="cover" content="cov"/>)", "by-meta.jpg"},
        {"cover-image among other properties", image("pic", "svg-cover.svg", "svg cover-image"), "",
         "svg-cover.svg"},
        {"cover-image item beats meta", image("x", "item.jpg", "cover-image"),
         R"(<meta name="cover" content="meta.jpg"/>)", "item.jpg"},
        {"content before name", "", R"(<meta content="early.jpg" name="cover"/>)", "early.jpg"},
        {"a later meta of another name", "",
         R"(<meta name="cover" content="a.jpg"/><meta name="other" content="b.jpg"/>)", "a.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_.Reset();
        Open(BookMembers(PackageDocument(kThreeChapters + c.manifest, kThreeItemrefs,
                                         "<dc:title>T</dc:title>" + c.metadata)));
        EXPECT_EQ(book().coverPath, c.expected);
        EXPECT_EQ(frontend_.coverPath, c.expected.empty() ? placeholder : c.expected);
        // The frontend gets the archive path for every case, even when it shows the placeholder.
        EXPECT_EQ(frontend_.coverArchivePath, (dir_ / "book.epub").string());
    }
}

// Expects the title trimmed of surrounding whitespace with entities decoded, the last of three
// creators kept, and the newline inside the description kept.
TEST_F(PackageTest, MetadataShowsTheWholeTrimmedTextAndTheLastRepeat) {
    Open(BookMembers(PackageDocument(kThreeChapters, kThreeItemrefs, R"(
        <dc:title>
          Pride &amp; Prejudice
        </dc:title>
        <dc:creator>First</dc:creator><dc:creator>Second</dc:creator>
        <dc:creator>Last &lt;one&gt;</dc:creator>
        <dc:description>Two
lines</dc:description>
        <dc:publisher>House</dc:publisher>
        <dc:date>1813</dc:date>)")));
    EXPECT_EQ(frontend_.metadata[MetadataField::Title], "Pride & Prejudice");
    EXPECT_EQ(frontend_.metadata[MetadataField::Creator], "Last <one>");
    EXPECT_EQ(frontend_.metadata[MetadataField::Description], "Two\nlines");
    EXPECT_EQ(frontend_.metadata[MetadataField::Publisher], "House");
    EXPECT_EQ(frontend_.metadata[MetadataField::Date], "1813");
}

// The opf: and d: prefixes are bound to the package and Dublin Core namespaces, so those elements
// are read. other:item belongs to another namespace and is not counted, which leaves
// manifestItemCount at 2. packageVersion comes from the version attribute.
TEST_F(PackageTest, ElementsAreKnownByNamespaceWhateverTheirPrefix) {
    const std::string package = R"(<?xml version="1.0"?>
<opf:package xmlns:opf="http://www.idpf.org/2007/opf" version="2.0">
  <opf:metadata xmlns:d="http://purl.org/dc/elements/1.1/">
    <d:title>Prefixed</d:title><d:creator>Someone</d:creator>
    <opf:meta name="cover" content="cover.jpg"/>
  </opf:metadata>
  <opf:manifest>
    <opf:item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>
    <opf:item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>
    <other:item xmlns:other="urn:example" id="c" href="c.xhtml"/>
  </opf:manifest>
  <opf:spine><opf:itemref idref="a"/><opf:itemref idref="b"/></opf:spine>
</opf:package>)";
    Open(BookMembers(package));
    EXPECT_EQ(ReadingOrder(), (std::vector<Entry>{{"0", "a.xhtml"}, {"1", "b.xhtml"}}));
    EXPECT_EQ(book().manifestItemCount, 2);
    EXPECT_EQ(frontend_.metadata[MetadataField::Title], "Prefixed");
    EXPECT_EQ(frontend_.metadata[MetadataField::Creator], "Someone");
    EXPECT_EQ(book().coverPath, "cover.jpg");
    EXPECT_FLOAT_EQ(book().packageVersion, 2.0f);
}

// Neither namespace is declared here, yet the dc:title element is still read by its literal name.
TEST_F(PackageTest, UndeclaredDublinCorePrefixStillReadsAsWritten) {
    // No xmlns:dc anywhere: such a package is not namespace-well-formed, but it is plain XML.
    const std::string package = R"(<package version="2.0"><metadata><dc:title>Loose</dc:title>
</metadata><manifest><item id="a" href="a.xhtml"/></manifest><spine><itemref idref="a"/></spine>
</package>)";
    Open(BookMembers(package));
    EXPECT_EQ(frontend_.metadata[MetadataField::Title], "Loose");
    EXPECT_EQ(ReadingOrder(), (std::vector<Entry>{{"0", "a.xhtml"}}));
}

// A book that cannot be opened leaves the book on display whole: its rows, its hrefs, its
// metadata and the page it shows. Only a package that is read in part replaces it.
TEST_F(PackageTest, ABookThatCannotBeOpenedLeavesTheOpenBookWhole) {
    // The first book, with a title and a meta cover, whose state every failing case must leave
    // untouched.
    const std::string good = PackageDocument(kThreeChapters, kThreeItemrefs,
                                             "<dc:title>First book</dc:title>"
                                             R"(<meta name="cover" content="first.jpg"/>)");
    const std::string chapter = testing::XhtmlPage("<p>The first page</p>");
    struct Case {
        const char* what;
        std::vector<Member> members;
        int documents;  // after opening it; 3 is the first book, untouched
    };
    const Case cases[] = {
        {"no container", {{"mimetype", "application/epub+zip"}, {"OEBPS/content.opf", good}}, 3},
        {"container without rootfile",
         {{"META-INF/container.xml", "<container><rootfiles/></container>"},
          {"OEBPS/content.opf", good}},
         3},
        {"malformed container", {{"META-INF/container.xml", "<container><rootfile full"}}, 3},
        {"rootfile names no member",
         {{"META-INF/container.xml",
           R"(<container><rootfiles><rootfile full-path="gone.opf"/></rootfiles></container>)"}},
         3},
        {"no package at all", {{"mimetype", "application/epub+zip"}}, 3},
        {"protected", BookMembers(good, {{"META-INF/rights.xml", "<rights/>"}}), 3},
        {"package cut short after two itemrefs",
         BookMembers(good.substr(0, good.find("<itemref idref=\"c3\""))), 2},
        {"package cut short before its spine", BookMembers(good.substr(0, good.find("<spine"))), 3},
        {"package of garbage", BookMembers(std::string("<package\x01\xfe<<&;]]>\0\x80", 19)), 3},
    };
    // Each case uses its own frontend and view rather than the fixture's, so every case starts
    // with the first book freshly open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessFrontend frontend;
        DocumentView view(frontend);
        const auto first = dir_ / "first.epub";
        testing::WriteArchive(first, BookMembers(good, {{"OEBPS/Text/one.xhtml", chapter}}));
        ASSERT_TRUE(view.OpenBook(first.string()));
        const auto second = dir_ / "second.epub";
        testing::WriteArchive(second, c.members);
        // OpenBook returns true only when the second archive replaces the first. A package cut off
        // after two itemrefs is read in part and replaces it with 2 documents; every other case
        // fails and keeps 3.
        EXPECT_EQ(view.OpenBook(second.string()), c.documents != 3);

        const Book& book = view.Data().book;
        EXPECT_EQ(book.documentCount, c.documents);
        EXPECT_EQ(frontend.pageListRows.size(), static_cast<std::size_t>(c.documents));
        if (c.documents == 3) {
            EXPECT_EQ(book.archivePath, first.string());
            EXPECT_EQ(book.documents[2].href, "Text/three.xhtml");
            EXPECT_EQ(frontend.metadata[MetadataField::Title], "First book");
            EXPECT_EQ(book.coverPath, "first.jpg");
            // The displayed chapter text of the first book also survives the failed open, not only
            // its Book data.
            EXPECT_NE(view.Data().documentText.Text().find("The first page"), std::string::npos);
            EXPECT_EQ(view.Data().currentPage, 0);
        } else {
            EXPECT_EQ(book.archivePath, second.string());
        }
    }
}

// Without a book before it, a book that cannot be opened leaves the view empty, and says why.
TEST_F(PackageTest, ABookThatCannotBeOpenedLeavesAnEmptyViewEmpty) {
    // The archive holds only a mimetype member, so there is no container and no package to find.
    Open({{"mimetype", "application/epub+zip"}});
    EXPECT_TRUE(book().archivePath.empty());
    EXPECT_EQ(book().documentCount, 0);
    EXPECT_TRUE(frontend_.pageListRows.empty());
    ASSERT_FALSE(frontend_.statusHistory.empty());
    // The status line carries the archive's file name and the reason for the failure.
    EXPECT_NE(frontend_.statusHistory.back().find("book.epub: the book has no package document"),
              std::string::npos)
        << frontend_.statusHistory.back();
}

// No chapter is lost to a capacity: a book of thousands of documents is read whole, every one
// of them in the page list.
TEST_F(PackageTest, TablesGrowAsTheBookNeeds) {
    // 6000 manifest items and 2014 itemrefs, plus a nav item. That gives 2014 + 1 = 2015 documents
    // and slider and export maxima of 2015 - 1 = 2014.
    std::string manifest;
    std::string spine;
    for (int i = 0; i < 6000; ++i) {
        manifest += Item("i" + std::to_string(i), "p" + std::to_string(i) + ".xhtml");
    }
    for (int i = 0; i < 2014; ++i) {
        spine += Itemref("i" + std::to_string(i));
    }
    Open(BookMembers(PackageDocument(manifest + Item("nav", "nav.xhtml", "nav"), spine)));
    EXPECT_EQ(book().manifestItemCount, 6001);
    EXPECT_EQ(book().manifestItems[5999].id, "i5999");
    EXPECT_EQ(book().documentCount, 2015);
    EXPECT_EQ(book().documents[2013].href, "p2013.xhtml");
    EXPECT_EQ(book().documents[2014].label, "Content");
    EXPECT_EQ(frontend_.pageListRows.size(), 2015u);
    EXPECT_EQ(frontend_.pageSliderMaximum, 2014);
    EXPECT_EQ(frontend_.exportMaximum, 2014);
}

// The NCX path grows too: thousands of navigation points become the reading order.
TEST_F(PackageTest, ThousandsOfNavigationPointsAreRead) {
    // All 2500 points target one file with different fragments. Each point still becomes its own
    // document, with its fragment cut from the href.
    frontend_.MutableSettings().ignoreToc = false;
    std::string points;
    for (int i = 0; i < 2500; ++i) {
        points += NavPoint("Part " + std::to_string(i), "Text/one.xhtml#p" + std::to_string(i));
    }
    Open(BookMembers(PackageDocument(kThreeChapters + Item("ncx", "toc.ncx"), kThreeItemrefs, "",
                                     R"( toc="ncx")"),
                     {{"OEBPS/toc.ncx", NcxDocument(points)}}));
    ASSERT_EQ(book().documentCount, 2500);
    EXPECT_EQ(book().documents[2499].label, "Part 2499");
    EXPECT_EQ(book().documents[2499].href, "Text/one.xhtml");
}

// "debug_contents.txt" as the package parse writes it, for a book opened with the switch on.
class ContentsDumpTest : public PackageTest {
  protected:
    // Runs after the base fixture and ram_ are built, since base members and ram_ are initialised
    // before this constructor body. dir_ therefore already exists.
    ContentsDumpTest() { std::filesystem::create_directories(dir_ / "ram"); }

    std::string Dump() const { return testing::ReadFile(dir_ / "ram" / "debug_contents.txt"); }
    // A separator line of the given number of hyphens. The dump's separators differ in length, and
    // the expected text matches each one exactly.
    static std::string Rule(int hyphens) { return std::string(hyphens, '-') + "\n"; }

    // Sets the environment variable to the ram subdirectory for the fixture's lifetime; the dump
    // is written there.
    testing::ScopedVariable ram_{"QUIRELLE_RAM_DIR", (dir_ / "ram").string()};
};

// An EPUB 3 package with a cover-image item, an NCX, a nav item, an idref that matches nothing,
// and an item whose href carries a fragment.
const std::string kEpub3Package = PackageDocument(
    Item("cover", "Images/cover.jpg", "cover-image") + Item("ncx", "toc.ncx") +
        Item("nav", "Text/nav.xhtml", "nav") + Item("c1", "Text/one.xhtml") +
        Item("c2", "Text/two.xhtml#start"),
    Itemref("c1") + Itemref("missing") + Itemref("c2"), "<dc:title>T</dc:title>", " toc=\"ncx\"");
const std::string kTwoPoints =
    NcxDocument(NavPoint("One", "Text/one.xhtml") + NavPoint("Two", "Text/two.xhtml"));

TEST_F(ContentsDumpTest, BlocksFollowThePackageInTheOrderItIsRead) {
    std::string epub2Package = PackageDocument(
        Item("a", "a.xhtml"), Itemref("a"),
        // A cover named by meta is taken, but only a cover item at the spine is dumped.
        R"(<dc:title>T</dc:title><meta name="cover" content="cover.jpg"/>)");
    // Turns the version attribute PackageDocument writes into 2.0. The 13 is the length of
    // version="3.0".
    epub2Package.replace(epub2Package.find("version=\"3.0\""), 13, "version=\"2.0\"");
    struct Case {
        const char* what;
        std::vector<Member> members;
        std::string expected;
    };
    // Page lines give each document's spine index and href. The unmatched idref prints no line but
    // still takes index 1, so c2 appears as 2. Manifest lines show hrefs as written, fragment
    // included.
    const Case cases[] = {
        {"EPUB 3: cover, NCX, nav; an unmatched idref has no line",
         BookMembers(kEpub3Package, {{"OEBPS/toc.ncx", kTwoPoints}}),
         Rule(54) + "Version = 3\n" + Rule(46) +                        //
             Rule(56) + "Cover = Images/cover.jpg\n" + Rule(36) +       //
             Rule(48) + "TOC = toc.ncx\n" + Rule(40) + "Seiten\n" +     //
             "0 - Text/one.xhtml\n" + "2 - Text/two.xhtml\n" +          //
             Rule(56) + "NAV = Text/nav.xhtml\n" + Rule(36) +           //
             Rule(55) + "Referenzen\n" +                                //
             "cover - Images/cover.jpg - properties = cover-image\n" +  //
             "ncx - toc.ncx - properties = \n" +                        //
             "nav - Text/nav.xhtml - properties = nav\n" +              //
             "c1 - Text/one.xhtml - properties = \n" +                  //
             "c2 - Text/two.xhtml#start - properties = \n" + Rule(57)},
        {"EPUB 2 without cover item, NCX or nav", BookMembers(epub2Package),
         Rule(54) + "Version = 2\n" + Rule(46) + "0 - a.xhtml\n" + Rule(55) + "Referenzen\n" +
             "a - a.xhtml - properties = \n" + Rule(57)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dump is appended to on each open, as the next test shows, so each case removes it
        // first in order to compare one set alone.
        std::filesystem::remove(dir_ / "ram" / "debug_contents.txt");
        view_.Data().debug.debugContents = true;
        Open(c.members);
        EXPECT_EQ(Dump(), c.expected);
    }
}

// The first open has the switch off and must write nothing. Each later open appends one complete
// set, so two opens give the same text twice.
TEST_F(ContentsDumpTest, OpeningTheSameBookTwiceLeavesTwoCompleteSets) {
    const auto members = BookMembers(kEpub3Package, {{"OEBPS/toc.ncx", kTwoPoints}});
    Open(members);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ram" / "debug_contents.txt"))
        << "written with the switch off";

    view_.Data().debug.debugContents = true;
    Open(members);
    const std::string once = Dump();
    ASSERT_NE(once.find("Referenzen\n"), std::string::npos) << once;
    Open(members);
    EXPECT_EQ(Dump(), once + once);
}

// Both lookups return the item count minus the matched index, so with 2 items index 0 gives 2 and
// index 1 gives 1. Missing gives 0 and leaves href as it was. Ids match case-sensitively.
// Properties must match the whole value: "cover-image" does not find "cover-image svg".
TEST(FindItemTest, ReturnsCountMinusIndexAndLeavesHrefAloneWhenMissing) {
    Book book;
    book.manifestItems.resize(2);
    book.manifestItems[0] = {"a", "a.xhtml", "nav", "application/xhtml+xml"};
    book.manifestItems[1] = {"b", "b.xhtml", "cover-image svg", "application/xhtml+xml"};
    // Set by hand, since the lookups count matches against manifestItemCount.
    book.manifestItemCount = 2;
    std::string href = "unchanged";
    EXPECT_EQ(FindItemById(book, "a", href), 2);
    EXPECT_EQ(href, "a.xhtml");
    EXPECT_EQ(FindItemById(book, "b", href), 1);
    EXPECT_EQ(FindItemByProperties(book, "nav", href), 2);
    href = "unchanged";
    EXPECT_EQ(FindItemByProperties(book, "cover-image", href), 0);
    EXPECT_EQ(FindItemById(book, "A", href), 0);
    EXPECT_EQ(href, "unchanged");
}

}  // namespace
}  // namespace quirelle

namespace quirelle {
namespace {

// The identifier a book's place is kept under: the one the package names, not the first.
TEST_F(PackageTest, TheUniqueIdentifierIsTheOneThePackageNames) {
    // The package's unique-identifier attribute picks the dc:identifier with that id, and its text
    // is trimmed. An attribute that names no identifier, or no attribute at all, gives an empty
    // string even when an identifier exists.
    const struct {
        const char* packageAttributes;
        const char* identifiers;
        const char* expected;
    } cases[] = {
        {R"(unique-identifier="uid")",
         R"(<dc:identifier id="isbn">978-0</dc:identifier><dc:identifier id="uid">
              urn:uuid:77 </dc:identifier>)",
         "urn:uuid:77"},
        {R"(unique-identifier="none")", R"(<dc:identifier id="uid">urn:uuid:77</dc:identifier>)",
         ""},
        {"", R"(<dc:identifier id="uid">urn:uuid:77</dc:identifier>)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packageAttributes);
        const std::string package =
            std::string(R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" )") +
            c.packageAttributes +
            R"( version="3.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">)" +
            c.identifiers +
            R"(</metadata><manifest><item id="a" href="a.xhtml"
               media-type="application/xhtml+xml"/></manifest><spine><itemref idref="a"/>
               </spine></package>)";
        Open(BookMembers(package));
        EXPECT_EQ(book().uniqueIdentifier, c.expected);
    }
}

}  // namespace
}  // namespace quirelle
