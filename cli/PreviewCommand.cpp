// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"
#include "CliReporter.h"

#include "PagePreview.h"
#include "books/Book.h"
#include "entries/EntryLists.h"
#include "generation/GenerationRun.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"
#include "text/Cp1251.h"
#include "text/Format.h"
#include "text/Messages.h"
#include "text/SourceEncoding.h"
#include "text/SourceMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <charconv>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>

namespace quorvit::cli {

namespace {

constexpr const char *kPreviewUsage =
    "Usage: quorvit-cli [-C DIR] preview [--model c350|c550|c650] [--html|--no-html] [--encoding E]\n"
    "                                    [--caption TEXT] [--scale N] [--all] FILE -o PNG\n"
    "\n"
    "Draws the page that generate makes of FILE as the phone's screen shows it,\n"
    "and writes it as a PNG picture: the first screen, or with --all the whole\n"
    "page as one tall picture. The options and their defaults are generate's.\n"
    "\n"
    "  --model M       phone model (default: PhoneType of quorvit.ini, else c350)\n"
    "  --html          turn a plain text into an HTML page (default: TextToHTML)\n"
    "  --no-html       the source as it is, without line ends\n"
    "  --encoding E    with --html, read FILE as auto, utf-8, utf-16, utf-16le,\n"
    "                  utf-16be, cp1251, koi8-r, cp866 or iso-8859-5 (default:\n"
    "                  SourceEncoding of quorvit.ini, else auto: detected)\n"
    "  --caption TEXT  the page's title (UTF-8; default: DefaultCaption for entry 1)\n"
    "  --scale N       desktop pixels per phone pixel, 1 to 8 (default 2)\n"
    "  --all           the whole page, not only its first screen\n"
    "  -o, --output PNG  the picture to write\n"
    "  -h, --help      show this help\n";

enum Option { kModel = 1000, kHtml, kNoHtml, kEncoding, kCaption, kScale, kAll };

// Drawing text needs a QGuiApplication; the command line has no screen.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 3;
    static char program[] = "quorvit-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char *argv[] = {program, platformOption, platform, nullptr};
    static QGuiApplication application(argc, argv);
}

} // namespace

int drawPreview(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    static const option kOptions[] = {
        {"model", required_argument, nullptr, kModel},
        {"html", no_argument, nullptr, kHtml},
        {"no-html", no_argument, nullptr, kNoHtml},
        {"encoding", required_argument, nullptr, kEncoding},
        {"caption", required_argument, nullptr, kCaption},
        {"scale", required_argument, nullptr, kScale},
        {"all", no_argument, nullptr, kAll},
        {"output", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::optional<PhoneModel> model;
    std::optional<bool> html;
    std::optional<text::SourceEncoding> sourceEncoding;
    std::optional<std::string> caption;
    std::string output;
    int scale = 2;
    bool wholePage = false;
    const auto usage = [&](const std::string &problem) {
        err << "quorvit-cli: preview: " << problem << "\n" << kPreviewUsage;
        return kUsage;
    };

    optind = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":o:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case kModel:
            model = modelFromName(optarg);
            if (!model)
                return usage(std::string("unknown model '") + optarg + "' (c350, c550 or c650)");
            break;
        case kHtml: html = true; break;
        case kNoHtml: html = false; break;
        case kEncoding:
            sourceEncoding = text::encodingFromName(optarg);
            if (!sourceEncoding)
                return usage(std::string("unknown encoding '") + optarg + "'");
            break;
        case kCaption: caption = optarg; break;
        case kScale: {
            const std::string_view text = optarg;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
            if (ec != std::errc() || end != text.data() + text.size() || scale < 1 || scale > 8)
                return usage("--scale takes a whole number from 1 to 8, not '" + std::string(text) + "'");
            break;
        }
        case kAll: wholePage = true; break;
        case 'o': output = optarg; break;
        case 'h': out << kPreviewUsage; return kSuccess;
        case ':': return usage(std::string(argv[optind - 1]) + " needs a value");
        default: return usage(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (argc - optind != 1)
        return usage(optind >= argc ? "no FILE given" : "only one FILE at a time");
    if (output.empty())
        return usage("no picture given (-o PNG)");
    const std::string fileName = argv[optind];

    const settings::SettingsFile settingsFile;
    const settings::Settings settings = settings::Settings::load(settingsFile);
    const settings::InterfaceTexts texts = settings::InterfaceTexts::load(settingsFile, settings.language);
    const MessageLanguage language = settings.messageLanguage();
    CliReporter reporter(out, err);
    if (sourceEncoding && books::bookFormat(fileName) != books::BookFormat::PlainText)
        reporter.console(localized(language, text::msg::EncodingNotForBook, {text::fromUtf8Lossy(fileName)}));

    // The page is made as generate makes the first entry of a set holding FILE alone.
    EntryLists lists;
    lists.setRow(EntryLists::List::File, 0, fileName);
    lists.setCount(EntryLists::List::File, 1);
    if (caption) {
        settings::Windows1251Text converted = settings::toWindows1251(language, *caption);
        if (!converted.text) {
            err << "quorvit-cli: preview: --caption: " << converted.problem << '\n';
            return kFailure;
        }
        lists.setRow(EntryLists::List::Caption, 0, std::move(*converted.text));
        lists.setCount(EntryLists::List::Caption, 1);
    }
    settings::Settings chosenSettings = settings;
    chosenSettings.sourceEncoding = sourceEncoding.value_or(settings.sourceEncoding);
    const PhoneModel chosen = model.value_or(settings.phoneModel());
    const bool textToHtml = html.value_or(settings.textToHtml);
    generation::GenerationRequest request{lists, chosen, textToHtml, chosenSettings, texts};
    request.encodingFound = [&](const std::string &, const text::Detection &reading) {
        if (text::worthTelling(reading))
            reporter.console(text::encodingNotice(language, fileName, reading));
    };
    const generation::EntryPage page = generation::entryPage(request, 0, reporter);
    if (page.outcome != generation::GenerationOutcome::Done)
        return kFailure;

    ensureGuiApplication();
    const QImage image = preview::renderPage(page.body, {chosen, scale, wholePage});
    if (!image.save(QString::fromStdString(output), "PNG")) {
        err << "quorvit-cli: preview: cannot write " << output << '\n';
        return kFailure;
    }
    out << output << ": " << image.width() << " x " << image.height() << '\n';
    return kSuccess;
}

} // namespace quorvit::cli
