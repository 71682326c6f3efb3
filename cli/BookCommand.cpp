// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"
#include "CliReporter.h"

#include "PhoneModel.h"
#include "entries/EntryLists.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneChoice.h"
#include "phone/PhoneLink.h"
#include "reading/BookReading.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>

namespace quorvit::cli {

namespace {

constexpr const char *kBookUsage =
    "Usage: quorvit-cli [-C DIR] book next|previous|status [--model M] [--phone P] [BASE]\n"
    "\n"
    "Reads a split book ten parts at a time: every part folder temp/BASE/<n> is one\n"
    "set of pages. next and previous empty the entry lists, enter the parts of the\n"
    "next or previous folder, generate the upload set and, when a phone is\n"
    "connected, upload it; then they print where the reader is (\"war: set 3 of 5\").\n"
    "status only prints it. The position is kept in temp/BASE/progress; a failed\n"
    "step leaves it where it was.\n"
    "\n"
    "  BASE           the book's base name (default: the book split or read last)\n"
    "  -m, --model M  the phone model (default: PhoneType of quorvit.ini, else c350)\n"
    "  -p, --phone P  the phone library: virtual, usb or a library's path\n"
    "                 (default: Phone of quorvit.ini, else " QUORVIT_DEFAULT_PHONE ")\n"
    "  -h, --help     show this help\n";

} // namespace

int runBook(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    static const option kOptions[] = {{"model", required_argument, nullptr, 'm'},
                                      {"phone", required_argument, nullptr, 'p'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    optind = 0;
    opterr = 0;
    std::optional<PhoneModel> model;
    std::optional<std::string> phoneChoice;
    int c;
    while ((c = getopt_long(argc, argv, "m:p:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'm':
            model = modelFromName(optarg);
            if (!model) {
                err << "quorvit-cli: book: unknown model '" << optarg << "' (c350, c550 or c650)\n";
                return kUsage;
            }
            break;
        case 'p': phoneChoice = optarg; break;
        case 'h': out << kBookUsage; return kSuccess;
        default:
            err << "quorvit-cli: book: unknown option or missing value: " << argv[optind - 1] << "\n" << kBookUsage;
            return kUsage;
        }
    }
    const int operands = argc - optind;
    if (operands < 1 || operands > 2) {
        err << "quorvit-cli: book: " << (operands < 1 ? "next, previous or status is missing" : "too many arguments")
            << "\n"
            << kBookUsage;
        return kUsage;
    }
    const std::string action = argv[optind];
    if (action != "next" && action != "previous" && action != "status") {
        err << "quorvit-cli: book: unknown action '" << action << "' (next, previous or status)\n" << kBookUsage;
        return kUsage;
    }
    std::optional<std::string> base;
    if (operands == 2)
        base = argv[optind + 1];

    const settings::SettingsFile settingsFile;
    const settings::Settings settings = settings::Settings::load(settingsFile);
    CliReporter reporter(out, err);
    if (action == "status") {
        const auto position = reading::knownPosition(base, settings.messageLanguage(), reporter);
        if (!position)
            return kFailure;
        report(reporter, reading::positionText(settings.messageLanguage(), *position));
        return kSuccess;
    }

    const settings::InterfaceTexts texts = settings::InterfaceTexts::load(settingsFile, settings.language);
    EntryLists lists;
    // The chosen library comes from beside the program first, then the system's path.
    const auto loaded = phone::DynamicPhoneLibrary::load(
        phone::executableDirectory(), phone::PhoneChoice::parse(phoneChoice ? *phoneChoice : settings.phone));
    phone::PhoneLink link(loaded.library.get(), loaded.error);
    link.start();
    link.noteLibraryProblem(settings.messageLanguage(), reporter);
    const reading::TurnRequest request{base, lists, model ? *model : settings.phoneModel(), settings, texts, &link};
    const auto outcome =
        reading::turnSet(request, action == "next" ? reading::Direction::Next : reading::Direction::Previous, reporter);
    return outcome == reading::TurnOutcome::Done ? kSuccess : kFailure;
}

} // namespace quorvit::cli
