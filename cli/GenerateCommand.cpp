// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"
#include "CliReporter.h"

#include "books/Book.h"
#include "entries/EntryLists.h"
#include "generation/GenerationRun.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"
#include "text/Cp1251.h"
#include "text/SourceEncoding.h"
#include "text/SourceMessages.h"

#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvit::cli {

namespace {

constexpr const char *kGenerateUsage =
    "Usage: quorvit-cli [-C DIR] generate [--model c350|c550|c650] [--html|--no-html] [--encoding E]\n"
    "                                     [--url TEXT]... [--caption TEXT]... [--file PATH]...\n"
    "\n"
    "Makes the upload set in upload/ from up to ten entries. The n-th --url,\n"
    "--caption and --file give the n-th entry; the number of --file options is the\n"
    "number of entries. An entry without URL or caption gets one from the patterns\n"
    "DefaultURL and DefaultCaption of quorvit.ini.\n"
    "\n"
    "  --model M      phone model (default: PhoneType of quorvit.ini, else c350)\n"
    "  --html         turn plain texts into HTML pages (default: TextToHTML)\n"
    "  --no-html      copy the sources as they are, without line ends\n"
    "  --encoding E   with --html, read the sources as auto, utf-8, utf-16, utf-16le,\n"
    "                 utf-16be, cp1251, koi8-r, cp866 or iso-8859-5 (default:\n"
    "                 SourceEncoding of quorvit.ini, else auto: detected per file)\n"
    "  --url TEXT     URL of the next entry (UTF-8)\n"
    "  --caption TEXT caption of the next entry (UTF-8)\n"
    "  --file PATH    source file of the next entry (text or HTML)\n"
    "  -h, --help     show this help\n"
    "\n"
    "Exit status: 0 when the set was made, 1 when it was not, 2 for a usage error.\n";

enum Option { kModel = 1000, kHtml, kNoHtml, kUrl, kCaption, kFile, kEncoding };

// A text argument in Windows-1251, or nothing after telling why.
std::optional<std::string> toW1251(MessageLanguage language, const std::string &option, std::size_t position,
                                   const std::string &utf8, std::ostream &err)
{
    settings::Windows1251Text converted = settings::toWindows1251(language, utf8);
    if (!converted.text)
        err << "quorvit-cli: generate: " << option << " number " << position << ": " << converted.problem << '\n';
    return std::move(converted.text);
}

} // namespace

int runGenerate(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    static const option kOptions[] = {
        {"model", required_argument, nullptr, kModel},
        {"html", no_argument, nullptr, kHtml},
        {"no-html", no_argument, nullptr, kNoHtml},
        {"url", required_argument, nullptr, kUrl},
        {"caption", required_argument, nullptr, kCaption},
        {"file", required_argument, nullptr, kFile},
        {"encoding", required_argument, nullptr, kEncoding},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::optional<PhoneModel> model;
    std::optional<bool> html;
    std::optional<text::SourceEncoding> sourceEncoding;
    std::vector<std::string> urls, captions, files;
    const auto usage = [&](const std::string &problem) {
        err << "quorvit-cli: generate: " << problem << "\n" << kGenerateUsage;
        return kUsage;
    };

    optind = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case kModel:
            model = modelFromName(optarg);
            if (!model)
                return usage(std::string("unknown model '") + optarg + "' (c350, c550 or c650)");
            break;
        case kEncoding:
            sourceEncoding = text::encodingFromName(optarg);
            if (!sourceEncoding)
                return usage(std::string("unknown encoding '") + optarg + "'");
            break;
        case kHtml: html = true; break;
        case kNoHtml: html = false; break;
        case kUrl:
        case kCaption:
        case kFile: {
            auto &list = c == kUrl ? urls : c == kCaption ? captions : files;
            if (list.size() == static_cast<std::size_t>(EntryLists::kRows))
                return usage(std::string("more than 10 --") + (c == kUrl ? "url" : c == kCaption ? "caption" : "file"));
            list.emplace_back(optarg);
            break;
        }
        case 'h': out << kGenerateUsage; return kSuccess;
        case ':': return usage(std::string(argv[optind - 1]) + " needs a value");
        default: return usage(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (optind < argc)
        return usage(std::string("unexpected argument '") + argv[optind] + "'");

    warnAboutSettingsFile(err);
    const settings::SettingsFile settingsFile;
    settings::Settings settings = settings::Settings::load(settingsFile);
    if (sourceEncoding)
        settings.sourceEncoding = *sourceEncoding;
    const settings::InterfaceTexts texts = settings::InterfaceTexts::load(settingsFile, settings.language);
    const MessageLanguage language = settings.messageLanguage();

    EntryLists lists;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto text = toW1251(language, "--url", i + 1, urls[i], err);
        if (!text)
            return kFailure;
        lists.setRow(EntryLists::List::Url, static_cast<int>(i), std::move(*text));
    }
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto text = toW1251(language, "--caption", i + 1, captions[i], err);
        if (!text)
            return kFailure;
        lists.setRow(EntryLists::List::Caption, static_cast<int>(i), std::move(*text));
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        lists.setRow(EntryLists::List::File, static_cast<int>(i), files[i]);
    lists.setCount(EntryLists::List::Url, static_cast<std::int32_t>(urls.size()));
    lists.setCount(EntryLists::List::Caption, static_cast<std::int32_t>(captions.size()));
    lists.setCount(EntryLists::List::File, static_cast<std::int32_t>(files.size()));

    const PhoneModel chosen = model ? *model : settings.phoneModel();
    CliReporter reporter(out, err);
    const auto tell = [&](const std::string &fileRow, const text::Detection &reading) {
        if (text::worthTelling(reading))
            reporter.console(text::encodingNotice(language, fileRow, reading));
    };
    if (sourceEncoding)
        for (const std::string &file : files)
            if (books::bookFormat(file) != books::BookFormat::PlainText)
                reporter.console(localized(language, text::msg::EncodingNotForBook, {text::fromUtf8Lossy(file)}));
    const generation::GenerationRequest request{lists,    chosen, html.value_or(settings.textToHtml),
                                                settings, texts,  tell};
    const auto outcome = generation::generateSet(request, reporter);
    return outcome == generation::GenerationOutcome::Done && !reporter.failed() ? kSuccess : kFailure;
}

} // namespace quorvit::cli
