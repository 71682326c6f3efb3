// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"
#include "CliReporter.h"

#include "books/Book.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "splitting/Split.h"
#include "splitting/SplitMessages.h"
#include "text/Cp1251.h"
#include "text/SourceEncoding.h"
#include "text/SourceMessages.h"

#include <charconv>
#include <cstdint>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvit::cli {

namespace {

constexpr const char *kSplitUsage = "Usage: quorvit-cli [-C DIR] split [--size KB] [--encoding E] [--by-chapter] FILE\n"
                                    "\n"
                                    "Cuts the text FILE, or the book FILE (.fb2, .fb2.zip, .zip, .epub, .docx,\n"
                                    ".odt, .mobi, .azw3, .azw, .prc, or a web page .htm, .html), into HTML parts\n"
                                    "temp/<base>/<n>/part<k>.htm, ten to a directory, and prints the part files of\n"
                                    "directory 1 that would be entered into the file list, then the number of parts\n"
                                    "and directories.\n"
                                    "\n"
                                    "  --size KB     part size in kilobytes, 5 to 35 (default 5)\n"
                                    "  --encoding E  read the text FILE as auto, utf-8, utf-16, utf-16le, utf-16be,\n"
                                    "                cp1251, koi8-r, cp866 or iso-8859-5 (default: SourceEncoding\n"
                                    "                of quorvit.ini, else auto: detected)\n"
                                    "  --by-chapter  for a book: no part runs across a chapter boundary, parts are\n"
                                    "                titled with their chapter and link to the previous and next\n"
                                    "                part, and temp/<base>/1/part0.htm lists the chapters\n"
                                    "  -h, --help    show this help\n";

std::optional<std::int32_t> parseSize(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < splitting::kMinPartKb ||
        value > splitting::kMaxPartKb)
        return std::nullopt;
    return value;
}

// UTF-8, in the message language.
std::string counted(MessageLanguage language, std::int64_t n, const Bilingual &one, const Bilingual &many)
{
    return text::toUtf8(localized(language, n == 1 ? one : many, {std::to_string(n)}));
}

} // namespace

int runSplit(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    static const option kOptions[] = {{"size", required_argument, nullptr, 's'},
                                      {"encoding", required_argument, nullptr, 'e'},
                                      {"by-chapter", no_argument, nullptr, 'c'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    opterr = 0;
    std::int32_t sizeKb = splitting::kMinPartKb;
    std::optional<text::SourceEncoding> sourceEncoding;
    bool byChapter = false;
    int c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 's':
            if (auto size = parseSize(optarg)) {
                sizeKb = *size;
                break;
            }
            err << "quorvit-cli split: --size takes a whole number of KB from 5 to 35, not '" << optarg << "'\n"
                << kSplitUsage;
            return kUsage;
        case 'e':
            sourceEncoding = text::encodingFromName(optarg);
            if (sourceEncoding)
                break;
            err << "quorvit-cli split: unknown encoding '" << optarg << "'\n" << kSplitUsage;
            return kUsage;
        case 'c': byChapter = true; break;
        case 'h': out << kSplitUsage; return kSuccess;
        default:
            err << "quorvit-cli split: unknown option or missing value: " << argv[optind - 1] << "\n" << kSplitUsage;
            return kUsage;
        }
    }
    if (argc - optind != 1) {
        err << "quorvit-cli split: " << (optind >= argc ? "no FILE given" : "only one FILE is split at a time") << "\n"
            << kSplitUsage;
        return kUsage;
    }

    warnAboutSettingsFile(err);
    const settings::SettingsFile settingsFile;
    const settings::Settings settings = settings::Settings::load(settingsFile);
    const settings::InterfaceTexts texts = settings::InterfaceTexts::load(settingsFile, settings.language);
    CliReporter reporter(out, err);

    splitting::SplitRequest request;
    request.fileName = argv[optind];
    request.partKb = sizeKb;
    request.byChapter = byChapter;
    request.toEndOfPage = texts.toEndOfPage;
    request.language = settings.messageLanguage();
    request.encoding = sourceEncoding.value_or(settings.sourceEncoding);
    request.replacement = settings.replacement();
    request.encodingFound = [&](const text::Detection &reading) {
        if (text::worthTelling(reading))
            reporter.console(text::encodingNotice(request.language, request.fileName, reading));
    };
    if (sourceEncoding && books::bookFormat(request.fileName) != books::BookFormat::PlainText)
        reporter.console(
            localized(request.language, text::msg::EncodingNotForBook, {text::fromUtf8Lossy(request.fileName)}));
    const splitting::SplitResult result = splitting::split(request, reporter);

    if (result.firstDirectoryDone)
        for (const std::string &part : result.firstDirectory)
            out << part << '\n';
    if (result.status != splitting::SplitStatus::Done)
        return kFailure;
    const MessageLanguage language = request.language;
    out << counted(language, result.parts, msg::SplitSummaryPart, msg::SplitSummaryParts)
        << counted(language, result.directories, msg::SplitSummaryDirectory, msg::SplitSummaryDirectories) << '\n';
    if (!result.contents.empty())
        out << counted(language, result.chapters, msg::SplitSummaryChapter, msg::SplitSummaryChapters)
            << result.contents << '\n';
    report(reporter, texts.fileSplit);
    return kSuccess;
}

} // namespace quorvit::cli
