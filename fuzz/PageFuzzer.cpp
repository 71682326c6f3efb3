// SPDX-License-Identifier: GPL-2.0-or-later
// Source files are whatever the user picks. For any source, model and HTML
// setting the page body must keep its shape (valid UTF-8 with HTML on, the
// source minus line ends with it off), stream the same in any chunks, and the
// page file written by a generation run must be the fixed header, the body
// and 0xFF: DataSize + 25 bytes.
#include "FuzzCheck.h"
#include "Report.h"
#include "entries/EntryLists.h"
#include "generation/GenerationRun.h"
#include "generation/PageBody.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "text/HtmlConverter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quorvit;
using namespace quorvit::settings;
using namespace quorvit::generation;

namespace {

class StringSink : public ByteSink {
  public:
    void write(const char *data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

bool validUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else {
            return false; // nothing in Windows-1251 needs four bytes
        }
        if (i + extra >= s.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::enterScratchDirectory("page");
    FuzzedDataProvider input(data, size);
    PageBodyOptions options;
    options.model = static_cast<PhoneModel>(input.ConsumeIntegralInRange<int>(0, 2));
    options.textToHtml = input.ConsumeBool();
    const std::int32_t maxSize = input.ConsumeIntegralInRange<std::int32_t>(10000, 65000);
    const std::size_t chunk = input.ConsumeIntegralInRange<std::size_t>(1, 300);
    options.caption = input.ConsumeRandomLengthString(40);
    // An empty caption row takes the default caption pattern in the run.
    if (options.caption.empty())
        options.caption = "Text 1";
    options.toEndOfPage = input.ConsumeRandomLengthString(40);
    const std::string source = input.ConsumeRemainingBytesAsString();
    const std::string text = source.substr(0, source.find('\x1A'));

    StringSink whole;
    std::istringstream in(source);
    const std::uint64_t reported = makePageBody(in, whole, options);
    const std::string &body = whole.bytes;
    FUZZ_CHECK(reported == body.size());

    // The same body whatever the chunks the source arrives in.
    StringSink pieces;
    {
        PageBodyWriter writer(options, pieces);
        for (std::size_t at = 0; at < source.size(); at += chunk) {
            if (!writer.feed(source.data() + at, std::min(chunk, source.size() - at)))
                break;
        }
        writer.finish();
        FUZZ_CHECK(writer.bodySize() == body.size());
    }
    FUZZ_CHECK(pieces.bytes == body);

    const std::string script = options.model == PhoneModel::C650 ? std::string(text::kScriptLine) : "";
    if (options.textToHtml) {
        FUZZ_CHECK(validUtf8(body));
        FUZZ_CHECK(body.ends_with(text::kEndAnchor));
        if (text.empty())
            FUZZ_CHECK(body == text::kEndAnchor);
        else
            FUZZ_CHECK(body.starts_with(script + std::string(text::kHeadStart)));
    } else {
        std::string kept = script;
        for (char c : text) {
            if (c != '\r' && c != '\n')
                kept += c;
        }
        FUZZ_CHECK(body == kept);
    }

    // The page file of a one-entry run.
    std::error_code ec;
    fs::remove_all("upload", ec);
    fs::remove_all("temp", ec);
    std::ofstream("src.txt", std::ios::binary).write(source.data(), static_cast<std::streamsize>(source.size()));
    EntryLists lists;
    lists.setRow(EntryLists::List::Url, 0, "http://u/1");
    lists.setRow(EntryLists::List::Caption, 0, options.caption);
    lists.setRow(EntryLists::List::File, 0, "src.txt");
    lists.setCount(EntryLists::List::Url, 1);
    lists.setCount(EntryLists::List::Caption, 1);
    lists.setCount(EntryLists::List::File, 1);
    Settings settings;
    settings.maxSize = maxSize;
    // The body above is the source read as Windows-1251; decoding has a target of its own.
    settings.sourceEncoding = quorvit::text::SourceEncoding::Windows1251;
    InterfaceTexts texts;
    texts.toEndOfPage = options.toEndOfPage;
    fuzzsupport::QuietReporter reporter;
    int entriesDone = 0;
    const GenerationOutcome outcome =
        generateSet(GenerationRequest{lists, options.model, options.textToHtml, settings, texts}, reporter,
                    [&](int done) { entriesDone = done; });

    FUZZ_CHECK(!fs::exists("temp/p2ktemp.tmp"));
    if (body.size() > static_cast<std::size_t>(maxSize)) {
        FUZZ_CHECK(outcome == GenerationOutcome::Refused && reporter.boxes == 1);
        FUZZ_CHECK(!fs::exists("upload/l_p0"));
        return 0;
    }
    if (outcome != GenerationOutcome::Done) {
        // Only the caption (it must fit the index file) or a decoded text's NUL byte can be refused;
        // then nothing is written.
        FUZZ_CHECK(outcome == GenerationOutcome::Refused && reporter.boxes == 1);
        FUZZ_CHECK(!fs::exists("upload/l_p0"));
        return 0;
    }
    const std::string page = fuzzsupport::fileBytes("upload/l_p0");
    FUZZ_CHECK(page.size() == body.size() + 25);
    const std::string header("\x0Atext/html\x00\x0Atext/html\x00", 22);
    FUZZ_CHECK(page.compare(0, 22, header) == 0);
    FUZZ_CHECK(static_cast<unsigned char>(page[22]) == body.size() / 256);
    FUZZ_CHECK(static_cast<unsigned char>(page[23]) == body.size() % 256);
    FUZZ_CHECK(page.compare(24, body.size(), body) == 0);
    FUZZ_CHECK(static_cast<unsigned char>(page.back()) == 0xFF);
    FUZZ_CHECK(entriesDone == 1);
    return 0;
}
