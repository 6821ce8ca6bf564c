// Every member of a large book, extracted one by one as the reader does: each extraction opens
// the archive and walks its directory afresh.
#include <benchmark/benchmark.h>

#include <random>

#include "package/archive.hpp"
#include "support/epub_fixture.hpp"

namespace {

using quirelle::testing::Member;

// A book of 1,000 chapters of about 20 KB of prose-like text and 200 incompressible pictures.
const std::string& LargeBook() {
    // The directory is static, so the archive written into it stays on disk for every benchmark in
    // the run, and the lambda below builds it only once.
    static quirelle::testing::TempDir dir;
    static const std::string path = [] {
        std::vector<Member> members = quirelle::testing::MinimalBookMembers();
        // A fixed seed makes the generated book the same on every run, so timings can be compared.
        std::mt19937 random(42);
        const char* words[] = {"the ",   "lighthouse ", "keeper ", "wrote ", "a ",     "letter ",
                               "every ", "evening, ",   "while ",  "waves ", "broke. "};
        for (int i = 0; i < 1000; ++i) {
            std::string text = "<html><body><p>";
            // Words are appended until the text reaches 20,000 bytes, so each chapter ends
            // slightly above that size before its closing tags.
            while (text.size() < 20000) {
                text += words[random() % std::size(words)];
            }
            text += "</p></body></html>";
            members.push_back({"OEBPS/Text/chapter" + std::to_string(i) + ".xhtml", text});
        }
        // Random bytes barely compress, so the pictures are stored rather than deflated;
        // extracting them copies bytes instead of inflating them.
        for (int i = 0; i < 200; ++i) {
            std::string bytes(30000, '\0');
            for (char& c : bytes) {
                c = static_cast<char>(random());
            }
            members.push_back({"OEBPS/Images/picture" + std::to_string(i) + ".jpg", bytes,
                               quirelle::testing::Compression::Store});
        }
        const std::string file = (dir / "large.epub").string();
        quirelle::testing::WriteArchive(file, members);
        return file;
    }();
    return path;
}

void BM_ExtractEveryMember(benchmark::State& state) {
    const std::string& book = LargeBook();
    // The names are listed once, outside the timed loop, so each iteration times only the
    // extractions, each of which reopens the archive.
    const std::vector<std::string> names = quirelle::ListEntries(book);
    // This total runs across all iterations, which lets SetBytesProcessed report throughput over
    // the whole timed run.
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            quirelle::ArchiveBuffer buffer;
            if (!quirelle::ExtractEntry(book, name, buffer)) {
                state.SkipWithError(("cannot extract " + name).c_str());
                return;
            }
            bytes += buffer.size;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["members"] = static_cast<double>(names.size());
}
BENCHMARK(BM_ExtractEveryMember)->Unit(benchmark::kMillisecond);

void BM_LoadDocumentFromLargeBook(benchmark::State& state) {
    quirelle::Book book;
    book.archivePath = LargeBook();
    // The book has one document, pointing at the last chapter generated above.
    book.documents.resize(1);
    book.documents[0].href = "chapter999.xhtml";
    book.documentCount = 1;
    // The buffer is allocated once and reused by every LoadDocument call, so the loop does not
    // time that allocation.
    quirelle::ArchiveBuffer text =
        quirelle::ArchiveBuffer::WithCapacity(quirelle::kDocumentTextCapacity);
    for (auto _ : state) {
        if (!quirelle::LoadDocument(0, book, text, {})) {
            state.SkipWithError("cannot load");
            return;
        }
        // This keeps the loaded text observable, so the load cannot be optimised away.
        benchmark::DoNotOptimize(text.data.get());
    }
}
BENCHMARK(BM_LoadDocumentFromLargeBook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
