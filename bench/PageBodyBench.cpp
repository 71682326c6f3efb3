// SPDX-License-Identifier: GPL-2.0-or-later
// How fast a source text becomes a page body, and how long a whole generation
// run of ten full pages takes. Figures are source bytes per second.

#include "generation/GenerationRun.h"
#include "generation/PageBody.h"
#include "text/Messages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quorvit;
using namespace quorvit::settings;
using namespace quorvit::generation;

namespace {

// A Russian Windows-1251 text of about `size` bytes: sentences of common words,
// lines of about 70 characters ended by CR LF, a paragraph now and then.
std::string russianText(std::size_t size)
{
    static const char *kWords[] = {
        "и",       "в",      "не",      "он",      "на",     "что",     "как",    "она",    "было",
        "его",     "сказал", "только",  "когда",   "время",  "человек", "глаза",  "дверь",  "рука",
        "потом",   "тогда",  "Москва",  "Ёлка",    "ещё",    "знаю",    "молча",  "Кот",    "вечером",
        "подошёл", "окну",   "смотрел", "длинной", "дороге", "жизнь",   "письмо", "сердце",
    };
    std::vector<std::string> words;
    for (const char *w : kWords)
        words.push_back(w1251(w));
    std::mt19937 random(1251);
    std::string text;
    std::size_t lineLength = 0;
    int wordsInSentence = 0;
    while (text.size() < size) {
        std::string word = words[random() % words.size()];
        const auto first = static_cast<unsigned char>(word[0]);
        if (wordsInSentence == 0 && first >= 0xE0) // а…я to А…Я
            word[0] = static_cast<char>(first - 0x20);
        text += word;
        lineLength += word.size();
        if (++wordsInSentence > 6 && random() % 4 == 0) {
            text += random() % 3 == 0 ? "," : ".";
            wordsInSentence = 0;
        }
        if (lineLength > 65) {
            text += "\r\n";
            if (random() % 8 == 0)
                text += "\r\n";
            lineLength = 0;
        } else {
            text += ' ';
            ++lineLength;
        }
    }
    return text;
}

const std::string &sourceText()
{
    static const std::string text = russianText(60 * 1024);
    return text;
}

class DiscardSink : public ByteSink {
  public:
    void write(const char *data, std::size_t size) override
    {
        benchmark::DoNotOptimize(data);
        m_bytes += size;
    }
    std::size_t m_bytes = 0;
};

// The converter alone: the source in memory, the body thrown away.
void PageBodyConvert(benchmark::State &state, PhoneModel model, bool html)
{
    const std::string &source = sourceText();
    const PageBodyOptions options{model, html, w1251("Текст 1"), w1251("в конец >")};
    std::size_t body = 0;
    for (auto _ : state) {
        DiscardSink sink;
        PageBodyWriter writer(options, sink);
        writer.feed(source.data(), source.size());
        writer.finish();
        body = sink.m_bytes;
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["body_bytes"] = static_cast<double>(body);
}

// Through standard streams, as a caller with streams would use it.
void PageBodyStreams(benchmark::State &state, PhoneModel model, bool html)
{
    const std::string &source = sourceText();
    const PageBodyOptions options{model, html, w1251("Текст 1"), w1251("в конец >")};
    for (auto _ : state) {
        std::istringstream in(source);
        std::ostringstream out;
        benchmark::DoNotOptimize(makePageBody(in, out, options));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

BENCHMARK_CAPTURE(PageBodyConvert, Html_C350, PhoneModel::C350, true);
BENCHMARK_CAPTURE(PageBodyConvert, Html_C550, PhoneModel::C550, true);
BENCHMARK_CAPTURE(PageBodyConvert, Html_C650, PhoneModel::C650, true);
BENCHMARK_CAPTURE(PageBodyConvert, Plain_C550, PhoneModel::C550, false);
BENCHMARK_CAPTURE(PageBodyConvert, Plain_C650, PhoneModel::C650, false);
BENCHMARK_CAPTURE(PageBodyStreams, Html_C550, PhoneModel::C550, true);
BENCHMARK_CAPTURE(PageBodyStreams, Html_C650, PhoneModel::C650, true);

// A whole Generate of ten 60 KB texts into upload/ of a scratch folder:
// checks, page files, index file, list file.
void GenerateTenPages(benchmark::State &state, PhoneModel model)
{
    const auto previous = std::filesystem::current_path();
    char pattern[] = "/tmp/quorvit-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::filesystem::current_path(pattern);
    // As long a text as still makes a body within the default MaxSize.
    const Settings settings;
    const InterfaceTexts texts;
    std::string source = sourceText();
    const PageBodyOptions options{model, true, w1251("Text 10"), texts.toEndOfPage};
    while (true) {
        CountingSink counter;
        PageBodyWriter writer(options, counter);
        writer.feed(source.data(), source.size());
        writer.finish();
        if (counter.count() <= static_cast<std::uint64_t>(settings.maxSize))
            break;
        source.resize(source.size() - 500);
    }
    {
        std::ofstream("source.txt", std::ios::binary) << source;
    }
    EntryLists lists;
    for (int i = 0; i < 10; ++i)
        lists.setRow(EntryLists::List::File, i, "source.txt");
    lists.setCount(EntryLists::List::File, 10);
    class Quiet : public Reporter {
        void status(const std::string &) override {}
        void console(const std::string &) override {}
        void errorBox(const std::string &, const std::string &, BoxOwner) override {}
    } reporter;
    for (auto _ : state) {
        const GenerationRequest request{lists, model, true, settings, texts};
        if (generateSet(request, reporter) != GenerationOutcome::Done)
            state.SkipWithError("the run failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 10 * source.size()));
    state.counters["source_bytes"] = static_cast<double>(source.size());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}

BENCHMARK_CAPTURE(GenerateTenPages, C350, PhoneModel::C350)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GenerateTenPages, C650, PhoneModel::C650)->Unit(benchmark::kMillisecond);

} // namespace
