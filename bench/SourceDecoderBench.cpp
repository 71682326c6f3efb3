// SPDX-License-Identifier: GPL-2.0-or-later
// How fast a source's encoding is found and the source decoded into
// Windows-1251, in 64 KB pieces as the page and the split read them. Figures
// are source bytes per second.

#include "text/DecodeRuns.h"
#include "text/EncodingDetector.h"
#include "text/SourceDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iconv.h>
#include <sstream>
#include <string>

using namespace quorvit::text;
using quorvit::text::detail::FastRuns;

namespace {

constexpr std::size_t kBookBytes = 4 * 1024 * 1024;
constexpr std::size_t kPiece = 64 * 1024;

// A UTF-8 book of about kBookBytes: one paragraph over and over.
const std::string &utf8Book()
{
    static const std::string book = [] {
        const std::string paragraph =
            "Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива "
            "по-своему. Все смешалось в доме Облонских.\r\n";
        std::string text;
        while (text.size() < kBookBytes)
            text += paragraph;
        return text;
    }();
    return book;
}

std::string convert(const std::string &utf8, const char *to)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(utf8.size() * 2, '\0'); // room for UTF-16
    char *in = const_cast<char *>(utf8.data());
    char *put = out.data();
    std::size_t inLeft = utf8.size();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &put, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Decodes the book in 64 KB pieces, at most the way given: the processor's
// vector runs or the decoder's own loops alone.
void decodeBook(benchmark::State &state, SourceEncoding encoding, const std::string &book,
                FastRuns way = FastRuns::Avx2)
{
    const FastRuns widest = detail::fastRuns();
    detail::limitFastRuns(way);
    if (detail::fastRuns() != way && way != FastRuns::Avx2) {
        detail::limitFastRuns(widest);
        state.SkipWithError("this processor lacks that way");
        return;
    }
    std::string out;
    for (auto _ : state) {
        SourceDecoder decoder(encoding);
        for (std::size_t at = 0; at < book.size(); at += kPiece) {
            out.clear();
            decoder.feed(std::string_view(book).substr(at, kPiece), out);
        }
        decoder.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    detail::limitFastRuns(widest);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.size()));
}

void detectBook(benchmark::State &state, const std::string &book)
{
    for (auto _ : state) {
        std::istringstream in(book);
        benchmark::DoNotOptimize(detectEncoding(in));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.size()));
}

void BM_DecodeUtf8(benchmark::State &state)
{
    decodeBook(state, SourceEncoding::Utf8, utf8Book());
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8Ssse3(benchmark::State &state)
{
    decodeBook(state, SourceEncoding::Utf8, utf8Book(), FastRuns::Ssse3);
}
BENCHMARK(BM_DecodeUtf8Ssse3)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8OwnLoops(benchmark::State &state)
{
    decodeBook(state, SourceEncoding::Utf8, utf8Book(), FastRuns::None);
}
BENCHMARK(BM_DecodeUtf8OwnLoops)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf16Le(benchmark::State &state)
{
    static const std::string book = convert(utf8Book(), "UTF-16LE");
    decodeBook(state, SourceEncoding::Utf16Le, book);
}
BENCHMARK(BM_DecodeUtf16Le)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf16LeOwnLoops(benchmark::State &state)
{
    static const std::string book = convert(utf8Book(), "UTF-16LE");
    decodeBook(state, SourceEncoding::Utf16Le, book, FastRuns::None);
}
BENCHMARK(BM_DecodeUtf16LeOwnLoops)->Unit(benchmark::kMillisecond);

void BM_DecodeKoi8R(benchmark::State &state)
{
    static const std::string book = convert(utf8Book(), "KOI8-R");
    decodeBook(state, SourceEncoding::Koi8R, book);
}
BENCHMARK(BM_DecodeKoi8R)->Unit(benchmark::kMillisecond);

void BM_PassWindows1251(benchmark::State &state)
{
    static const std::string book = convert(utf8Book(), "CP1251");
    decodeBook(state, SourceEncoding::Windows1251, book);
}
BENCHMARK(BM_PassWindows1251)->Unit(benchmark::kMillisecond);

// Decided after the first 64 KB beyond ASCII.
void BM_DetectKoi8R(benchmark::State &state)
{
    static const std::string book = convert(utf8Book(), "KOI8-R");
    detectBook(state, book);
}
BENCHMARK(BM_DetectKoi8R)->Unit(benchmark::kMillisecond);

// Plain ASCII is read to its end before it counts as such.
void BM_DetectAscii(benchmark::State &state)
{
    static const std::string book(kBookBytes, 'a');
    detectBook(state, book);
}
BENCHMARK(BM_DetectAscii)->Unit(benchmark::kMillisecond);

} // namespace
