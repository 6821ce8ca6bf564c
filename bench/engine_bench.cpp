// The stages of the style and layout engine, each on its own, on the 200 KB chapter layout-bench
// opens, its elements carrying classes, and a book's sheet of 600 rules
// with the combinators and attribute selectors real books use. The goals: the whole layout of
// the chapter (tree, cascade, boxes, lines) within 10 times one bare expat pass over the same
// text; and a scroll step, painting a 1000 x 800 slice of a layout already made, under 3 ms and
// as fast in a 3.5 MB chapter as in an 8 KB one.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "document/document_tree.hpp"
#include "layout/document_layout.hpp"
#include "paint/page_painter.hpp"
#include "platform/cairo_handles.hpp"
#include "platform/memory_reuse.hpp"
#include "platform/settings.hpp"
#include "style/css_sheet.hpp"
#include "style/rule_matching.hpp"
#include "style/sheet_cache.hpp"
#include "style/style_resolver.hpp"
#include "style/user_agent_sheet.hpp"
#include "support/layout_fixture.hpp"

namespace {

constexpr double kWidth = 1000;
constexpr double kHeight = 800;
const char* const kDocumentPath = "text/chapter.xhtml";
const char* const kSheetPath = "text/book.css";

// The chapter generator of layout_bench, with the same seed and words, so that the two benches
// time the same text: most paragraphs and inline elements carry a class.
std::string ClassOf(std::mt19937& random, const char* prefix) {
    return random() % 8 != 0
               ? std::string(" class=\"") + prefix + std::to_string(random() % 300) + "\""
               : std::string();
}

std::string Inline(std::mt19937& random, const std::string& text) {
    switch (random() % 40) {
        case 0:
            return "<em" + ClassOf(random, "emph") + ">" + text + "</em>";
        case 1:
            return "<strong" + ClassOf(random, "emph") + ">" + text + "</strong>";
        case 2:
            return "<a href=\"c8.xhtml\">" + text + "</a>";
        default:
            return text;
    }
}

std::string MakeChapter(std::size_t bytes) {
    const char* words[] = {"the",
                           "keeper",
                           "climbed",
                           "slowly",
                           "to",
                           "gallery",
                           "while",
                           "waves",
                           "broke",
                           "against",
                           "granite",
                           "and",
                           "lamp",
                           "turned",
                           "its",
                           "long",
                           "beam",
                           "over",
                           "dark",
                           "water,",
                           "patient.",
                           "caf\xC3\xA9",
                           "\xE2\x80\x9Chello\xE2\x80\x9D"};
    std::mt19937 random(7);
    std::string body = "<h1>Chapter Seven</h1>\n";
    while (body.size() < bytes) {
        body += "<p" + ClassOf(random, "para") + ">";
        const int length = 40 + static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) {
            const char* word = words[random() % std::size(words)];
            body += Inline(random, word);
            body += i + 1 < length ? " " : ".";
        }
        body += "</p>\n";
    }
    // The book's sheet is linked as books link it, so that the whole layout reads it too.
    return quirelle::testing::Page(
        body, std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>"));
}

const std::string& Chapter() {
    static const std::string chapter = MakeChapter(200'000);
    return chapter;
}

// 600 rules as a publishing tool writes them: most name a class of the chapter, reached through
// a descendant, child or sibling combinator or an attribute selector; some name classes of other
// chapters, which match nothing here but still have to be tried.
const std::string& BookSheet() {
    static const std::string sheet = [] {
        const char* families[] = {"\"Times New Roman\", Georgia, serif",
                                  "\"Palatino Linotype\", \"Book Antiqua\", Palatino, serif",
                                  "Verdana, \"DejaVu Sans\", sans-serif", "serif"};
        const char* colours[] = {"#1e1e1e", "navy", "rgb(40, 70, 110)", "darkslategray"};
        std::string text = "@charset \"UTF-8\";\n/* generated */\n";
        for (int i = 0; i < 600; ++i) {
            const std::string para = "para" + std::to_string(i % 300);
            const std::string emph = "emph" + std::to_string((i * 7) % 300);
            const std::string tenth = std::to_string(i % 10);
            std::string rule;
            switch (i % 12) {
                case 0:
                    rule =
                        "p." + para + " em { font-style: italic; color: " + colours[i % 4] + " }";
                    break;
                case 1:
                    rule = "body > p." + para + " { font-family: " + families[i % 4] +
                           "; font-size: 1." + tenth + "em; text-align: justify }";
                    break;
                case 2:
                    rule = "h1 + p." + para + " { text-indent: 0; margin-top: 2em }";
                    break;
                case 3:
                    rule = "p." + para + " ~ p.para" + std::to_string((i + 1) % 300) +
                           " { text-indent: 1." + tenth + "em }";
                    break;
                case 4:
                    rule = "a[href^=\"c" + std::to_string(i / 12 % 10) +
                           "\"] { color: " + colours[i % 4] + "; text-decoration: none }";
                    break;
                case 5:
                    rule = "." + emph + " { font-weight: " + (i % 2 ? "bold" : "normal") + " }";
                    break;
                case 6:
                    rule = "p." + para + " > strong." + emph + " { font-variant: small-caps }";
                    break;
                case 7:
                    rule = "div.sect" + std::to_string(i) + " p { margin: 0 0 0." + tenth + "em }";
                    break;
                case 8:
                    rule = "p[class~=\"" + para + "\"] { line-height: 1." + tenth + " }";
                    break;
                case 9:
                    rule = "body p." + para + " em." + emph +
                           " { font-family: " + families[(i + 1) % 4] + " }";
                    break;
                case 10:
                    rule = "p[class^=\"para" + std::to_string(i / 12 % 50) +
                           "\"] + p { margin-bottom: 0." + tenth + "em }";
                    break;
                default:
                    rule = "p." + para + " { font-family: " + families[i % 4] +
                           "; color: " + colours[(i + 1) % 4] +
                           "; text-align: " + (i % 3 ? "justify" : "left") + " }";
                    break;
            }
            text += rule + "\n";
        }
        return text;
    }();
    return sheet;
}

// What a layout is given: the book's sheet, read from the book and parsed once for all its
// chapters as a view keeps it (BM_ParseBookSheet shows that once).
quirelle::StyleInputs Inputs() {
    static const quirelle::Settings settings;
    static quirelle::SheetCache sheets;
    quirelle::StyleInputs inputs;
    inputs.settings = &settings;
    inputs.bookStyles = true;
    inputs.sheets = &sheets;
    inputs.readMember = [](std::string_view path) -> std::optional<std::string> {
        if (path == kSheetPath) {
            return BookSheet();
        }
        return std::nullopt;
    };
    return inputs;
}

// Expat reads `text` and calls handlers that do nothing: the floor every layout is measured
// against.
void ParseWithExpatAlone(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    benchmark::DoNotOptimize(XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1));
    XML_ParserFree(parser);
}

// 1. The reference: expat reads the chapter and calls handlers that do nothing.
void BM_BareExpatPass(benchmark::State& state) {
    const std::string& text = Chapter();
    for (auto _ : state) {
        ParseWithExpatAlone(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareExpatPass)->Unit(benchmark::kMillisecond);

// 2. The document tree.
void BM_ParseTree(benchmark::State& state) {
    const std::string& text = Chapter();
    std::size_t nodes = 0;
    for (auto _ : state) {
        quirelle::DocumentTree tree = quirelle::DocumentTree::Parse(text);
        nodes = tree.size();
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

// 3. The cascade of the parsed chapter: the user-agent sheet, the settings' sheet and the book's
// 600 rules, indexed once as a view would keep them for the chapter.
void BM_Cascade(benchmark::State& state) {
    const quirelle::DocumentTree tree = quirelle::DocumentTree::Parse(Chapter());
    quirelle::RuleSet rules;
    rules.AddSheet(quirelle::ParseCssSheet(quirelle::UserAgentStyleSheet()),
                   quirelle::CascadeOrigin::UserAgent);
    rules.AddSheet(quirelle::ParseCssSheet(quirelle::SettingsStyleSheet(quirelle::Settings())),
                   quirelle::CascadeOrigin::UserAgent);
    const quirelle::CssSheet book = quirelle::ParseCssSheet(BookSheet());
    if (book.rules.size() != 600) {
        state.SkipWithError("the book's sheet did not give 600 rules");
        return;
    }
    rules.AddSheet(book, quirelle::CascadeOrigin::Author);
    quirelle::StyleContext context;
    context.viewportWidth = kWidth;
    context.viewportHeight = kHeight;
    for (auto _ : state) {
        quirelle::StyleTable styles = quirelle::ComputeStyles(tree, rules, context);
        benchmark::DoNotOptimize(styles.distinctCount());
    }
    state.counters["rules"] = static_cast<double>(rules.ruleCount());
    state.counters["elements"] = static_cast<double>(tree.size());
}
BENCHMARK(BM_Cascade)->Unit(benchmark::kMillisecond);

// The book's 600 rules read from their text: once per book, not per chapter or width.
void BM_ParseBookSheet(benchmark::State& state) {
    for (auto _ : state) {
        const quirelle::CssSheet sheet = quirelle::ParseCssSheet(BookSheet());
        benchmark::DoNotOptimize(sheet.rules.size());
    }
}
BENCHMARK(BM_ParseBookSheet)->Unit(benchmark::kMillisecond);

// The two stages after the cascade, each on the output of the one before, to show where the
// whole layout's time goes: the boxes, and the lines (shaping, breaking, placing every glyph).
void BM_BuildBoxes(benchmark::State& state) {
    quirelle::FontCache fonts;
    quirelle::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    quirelle::CairoContext cr(cairo_create(surface.get()));
    const auto layout = quirelle::BuildDocumentLayout(Chapter(), kDocumentPath, Inputs(), fonts,
                                                      cr.get(), kWidth, kHeight, {});
    for (auto _ : state) {
        quirelle::BoxTree boxes = quirelle::BoxTree::Build(layout->tree, layout->styles);
        benchmark::DoNotOptimize(&boxes);
    }
}
BENCHMARK(BM_BuildBoxes)->Unit(benchmark::kMillisecond);

void BM_LayOutBoxes(benchmark::State& state) {
    quirelle::FontCache fonts;
    quirelle::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    quirelle::CairoContext cr(cairo_create(surface.get()));
    const auto layout = quirelle::BuildDocumentLayout(Chapter(), kDocumentPath, Inputs(), fonts,
                                                      cr.get(), kWidth, kHeight, {});
    const quirelle::LayoutInput input{layout->tree, layout->styles, layout->boxes, fonts,
                                      cr.get(),     kWidth,         kDocumentPath, {}};
    std::size_t glyphs = 0;
    for (auto _ : state) {
        quirelle::PageLayout page = quirelle::LayOutBoxes(input);
        glyphs = page.glyphs.size();
        benchmark::DoNotOptimize(&page);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_LayOutBoxes)->Unit(benchmark::kMillisecond);

// 4. Everything a new chapter (or a new width) costs: tree, sheets, cascade, boxes and lines, on
// an image surface, with the fonts kept from one layout to the next as a view keeps them.
void BM_WholeLayout(benchmark::State& state) {
    const std::string& text = Chapter();
    const quirelle::StyleInputs inputs = Inputs();
    quirelle::FontCache fonts;
    quirelle::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    quirelle::CairoContext cr(cairo_create(surface.get()));
    double height = 0;
    for (auto _ : state) {
        std::unique_ptr<quirelle::DocumentLayout> layout = quirelle::BuildDocumentLayout(
            text, kDocumentPath, inputs, fonts, cr.get(), kWidth, kHeight, {});
        benchmark::DoNotOptimize(layout.get());
        height = layout->page.height;
    }
    state.counters["height"] = height;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WholeLayout)->Unit(benchmark::kMillisecond);

// 4b. An illustrated chapter: the chapter with ten floated pictures among its paragraphs, left
// and right in turn, each beside the text of several paragraphs. Its counter is the layout's time
// over a bare expat pass of the same text (goal: at most 10).
std::string MakeFloatsChapter() {
    std::string text = Chapter();
    const std::size_t paragraphs =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t seen = 0;
    int placed = 0;
    for (std::size_t at = text.find("<p"); at != std::string::npos && placed < 10;
         at = text.find("<p", at + 2)) {
        if (++seen % std::max<std::size_t>(1, paragraphs / 11) != 0) {
            continue;
        }
        const std::string picture = std::string("<img src=\"plate.png\" alt=\"\" style=\"float:") +
                                    (placed % 2 == 0 ? "left" : "right") +
                                    ";width:40%;margin:0 1em 0.5em 1em\"/>";
        const std::size_t open = text.find('>', at) + 1;
        text.insert(open, picture);
        ++placed;
    }
    return text;
}

void BM_FloatedPicturesChapter(benchmark::State& state) {
    const std::string text = MakeFloatsChapter();
    const quirelle::StyleInputs inputs = Inputs();
    quirelle::FontCache fonts;
    quirelle::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    quirelle::CairoContext cr(cairo_create(surface.get()));
    const quirelle::PictureSizer plate = [](const std::string&) {
        return std::optional<quirelle::PictureSize>(quirelle::PictureSize{600, 400});
    };
    const auto cpu = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
    // The reference, on the same text: the best of a few bare expat passes.
    double expat = 1e9;
    for (int i = 0; i < 20; ++i) {
        const double start = cpu();
        ParseWithExpatAlone(text);
        expat = std::min(expat, cpu() - start);
    }
    double floats = 0;
    double spent = 0;
    for (auto _ : state) {
        const double start = cpu();
        std::unique_ptr<quirelle::DocumentLayout> layout = quirelle::BuildDocumentLayout(
            text, kDocumentPath, inputs, fonts, cr.get(), kWidth, kHeight, plate);
        spent += cpu() - start;
        benchmark::DoNotOptimize(layout.get());
        floats = static_cast<double>(layout->page.pictures.size());
    }
    state.counters["pictures"] = floats;
    state.counters["expat_ratio"] =
        expat > 0 ? spent / static_cast<double>(state.iterations()) / expat : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FloatedPicturesChapter)->Unit(benchmark::kMillisecond);

// 5. A scroll step: one 1000 x 800 slice of a chapter laid out once, painted onto the window's
// surface. The first argument is the chapter's size (8 KB, and a novel published as one
// 3.5 MB chapter), the second where the slice is: 0 at the top, 1 in the middle.
void BM_ScrollPaint(benchmark::State& state) {
    static std::map<std::int64_t, std::unique_ptr<quirelle::DocumentLayout>> layouts;
    static quirelle::FontCache fonts;
    std::unique_ptr<quirelle::DocumentLayout>& layout = layouts[state.range(0)];
    if (!layout) {
        const std::string text = MakeChapter(static_cast<std::size_t>(state.range(0)));
        quirelle::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
        quirelle::CairoContext cr(cairo_create(surface.get()));
        layout = quirelle::BuildDocumentLayout(text, kDocumentPath, Inputs(), fonts, cr.get(),
                                               kWidth, kHeight, {});
    }
    const quirelle::PageLayout& page = layout->page;
    const double top =
        state.range(1) == 0 ? 0.0 : std::floor(std::max(0.0, page.height - kHeight) / 2);
    if (page.height < top + kHeight) {
        state.SkipWithError("the chapter is shorter than the slice");
        return;
    }
    quirelle::CairoSurface window(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), static_cast<int>(kHeight)));
    for (auto _ : state) {
        quirelle::CairoContext cr(cairo_create(window.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_translate(cr.get(), 0, -top);
        quirelle::PaintPage(cr.get(), page, nullptr, top, top + kHeight);
    }
    cairo_surface_flush(window.get());
    const auto [first, last] = page.ItemsIn(top, top + kHeight);
    state.counters["items"] = static_cast<double>(last - first);
    state.counters["height"] = page.height;
}
BENCHMARK(BM_ScrollPaint)
    ->Args({8'000, 0})
    ->Args({8'000, 1})
    ->Args({3'500'000, 0})
    ->Args({3'500'000, 1})
    ->Unit(benchmark::kMillisecond);

// 6. A chapter of an illustrated book with a table of 50 rows of 8 cells (a ledger, a
// timetable): some prose around the table, whose cells are measured and laid out again at their
// columns' widths. Its whole layout against a bare expat pass over the same text.
const std::string& TableChapter() {
    static const std::string chapter = [] {
        std::string table =
            "<table border=\"1\" cellpadding=\"3\"><caption>The ledger</caption>"
            "<thead><tr>";
        for (int c = 0; c < 8; ++c) {
            table += "<th>Column " + std::to_string(c + 1) + "</th>";
        }
        table += "</tr></thead><tbody>";
        for (int r = 0; r < 50; ++r) {
            table += "<tr>";
            for (int c = 0; c < 8; ++c) {
                table += c == 0
                             ? "<td>The keeper's entry for day " + std::to_string(r + 1) + "</td>"
                             : "<td>" + std::to_string((r * 37 + c * 11) % 1000) + "</td>";
            }
            table += "</tr>";
        }
        table += "</tbody></table>";
        std::string text = MakeChapter(20'000);
        const std::size_t end = text.rfind("</body>");
        const std::size_t middle = text.find("</p>", text.size() / 2) + 4;
        if (end != std::string::npos && middle > 4 && middle < end) {
            text.insert(middle, table);
        }
        return text;
    }();
    return chapter;
}

void BM_TableChapterExpat(benchmark::State& state) {
    const std::string& text = TableChapter();
    for (auto _ : state) {
        ParseWithExpatAlone(text);
    }
}
BENCHMARK(BM_TableChapterExpat)->Unit(benchmark::kMillisecond);

void BM_TableChapterLayout(benchmark::State& state) {
    const std::string& text = TableChapter();
    const quirelle::StyleInputs inputs = Inputs();
    quirelle::FontCache fonts;
    quirelle::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    quirelle::CairoContext cr(cairo_create(surface.get()));
    std::size_t blocks = 0;
    for (auto _ : state) {
        std::unique_ptr<quirelle::DocumentLayout> layout = quirelle::BuildDocumentLayout(
            text, kDocumentPath, inputs, fonts, cr.get(), kWidth, kHeight, {});
        blocks = layout->page.blocks.size();
        benchmark::DoNotOptimize(layout.get());
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_TableChapterLayout)->Unit(benchmark::kMillisecond);

// Prints the results as usual, then each goal with the number it is about.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the medians stand for the benchmarks.
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") {
                    continue;
                }
                name = run.run_name.function_name +
                       (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            }
            if (!run.error_occurred) {
                seconds_[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto expat = seconds_.find("BM_BareExpatPass");
        if (expat != seconds_.end() && expat->second > 0) {
            for (const char* stage : {"BM_ParseTree", "BM_Cascade", "BM_BuildBoxes",
                                      "BM_LayOutBoxes", "BM_WholeLayout"}) {
                const auto found = seconds_.find(stage);
                if (found != seconds_.end()) {
                    std::printf(
                        "%s / bare expat pass (CPU time): %.2f%s\n", stage,
                        found->second / expat->second,
                        std::string(stage) == "BM_WholeLayout" ? " (goal: at most 10)" : "");
                }
            }
        }
        const auto tableExpat = seconds_.find("BM_TableChapterExpat");
        const auto tableLayout = seconds_.find("BM_TableChapterLayout");
        if (tableExpat != seconds_.end() && tableLayout != seconds_.end() &&
            tableExpat->second > 0) {
            std::printf(
                "BM_TableChapterLayout / its bare expat pass (CPU time): %.2f (goal: at "
                "most 10)\n",
                tableLayout->second / tableExpat->second);
        }
        for (const char* where : {"0", "1"}) {
            const auto shortStep = seconds_.find(std::string("BM_ScrollPaint/8000/") + where);
            const auto longStep = seconds_.find(std::string("BM_ScrollPaint/3500000/") + where);
            if (shortStep != seconds_.end() && longStep != seconds_.end() &&
                shortStep->second > 0) {
                std::printf(
                    "BM_ScrollPaint %s, 3.5 MB / 8 KB (CPU time): %.2f; %.2f and %.2f ms "
                    "(goal: about 1, under 3 ms)\n",
                    *where == '0' ? "at the top" : "in the middle",
                    longStep->second / shortStep->second, shortStep->second, longStep->second);
            }
        }
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    // As the program does: the layouts' arrays are reused rather than cleared anew by the kernel.
    quirelle::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
