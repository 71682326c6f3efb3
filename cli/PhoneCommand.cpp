// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"
#include "CliReporter.h"

#include "PhoneModel.h"
#include "WorkFolders.h"
#include "generation/SetFormat.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneChoice.h"
#include "phone/PhoneLink.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "text/Cp1251.h"

#include <cstdint>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvit::cli {

namespace {

constexpr const char *kUploadUsage =
    "Usage: quorvit-cli [-C DIR] upload [--model c350|c550|c650] [--phone P]\n"
    "\n"
    "Removes any earlier set from the phone, then copies the set of the model\n"
    "(upload/c350.lst, c550.lst or c650.lst and the files it names) into it.\n"
    "The set is checked first: a bad or missing list, a page or index that is not\n"
    "whole, or a set larger than the phone's free space changes nothing on the phone\n"
    "(where the old set's size is not known, the set is measured again once the\n"
    "old set is removed, and then nothing of it is written).\n"
    "Pages go first and the index last; a summary line ends the upload. The first\n"
    "file that fails ends it before the index: what it wrote is removed again while\n"
    "the phone answers, the last line says what is left, and the exit status is 1.\n"
    "An old index the phone would not delete stops the upload before its first\n"
    "file: the old set stays as it was, and the exit status is 1.\n"
    "\n"
    "  -m, --model M  the phone model (default: the model of the set generated\n"
    "                 last, whose list file is the newest in upload/; without\n"
    "                 one, PhoneType of quorvit.ini, else c350)\n"
    "  -p, --phone P  the phone library: virtual, usb or a library's path\n"
    "                 (default: Phone of quorvit.ini, else " QUORVIT_DEFAULT_PHONE ")\n"
    "  -h, --help     show this help\n";

constexpr const char *kDeleteUsage =
    "Usage: quorvit-cli [-C DIR] delete [--model c350|c550|c650] [--phone P]\n"
    "\n"
    "Removes an upload set from the phone: lcd_in, l_in, no_rec, then l_p0 to\n"
    "l_p9 (the index first, so that it never names a page that is gone), below /a/\n"
    "for the C550 and C650.\n"
    "\n"
    "  -m, --model M  the phone model (default: the model of the set generated\n"
    "                 last, whose list file is the newest in upload/; without\n"
    "                 one, PhoneType of quorvit.ini, else c350)\n"
    "  -p, --phone P  the phone library: virtual, usb or a library's path\n"
    "                 (default: Phone of quorvit.ini, else " QUORVIT_DEFAULT_PHONE ")\n"
    "  -h, --help     show this help\n";

constexpr const char *kStatusUsage =
    "Usage: quorvit-cli [-C DIR] status [--phone P]\n"
    "\n"
    "Prints the phone status line: whether a phone is connected, and its free memory.\n"
    "The exit status is 0 when a phone is connected, 1 when not.\n"
    "\n"
    "  -p, --phone P  the phone library: virtual, usb or a library's path\n"
    "                 (default: Phone of quorvit.ini, else " QUORVIT_DEFAULT_PHONE ")\n"
    "  -h, --help     show this help\n";

constexpr const char *kPhoneUsage = "Usage: quorvit-cli [-C DIR] phone probe\n"
                                    "\n"
                                    "Looks for a Motorola phone on the USB bus as the USB phone driver does and says\n"
                                    "what it finds: the phone's ids and mode, the switch to P2K mode, the interface,\n"
                                    "the volumes and their free space; or, in plain words, why the phone cannot be\n"
                                    "reached. The exit status is 0 when the phone answered, 1 when not.\n"
                                    "\n"
                                    "  -h, --help  show this help\n";

// The chosen library comes from beside the program first, then the system's path.
struct LoadedPhone {
    phone::DynamicPhoneLibrary::LoadResult loaded;
    phone::PhoneLink link;

    explicit LoadedPhone(const phone::PhoneChoice &choice)
        : loaded(phone::DynamicPhoneLibrary::load(phone::executableDirectory(), choice)),
          link(loaded.library.get(), loaded.error)
    {
        link.start();
    }
};

struct Options {
    bool help = false;
    std::optional<PhoneModel> model;
    std::optional<std::string> phone;
};

// Parses [--model M] [--help]; a usage error has been written when nothing comes back.
std::optional<Options> parseOptions(int argc, char **argv, bool takesModel, const char *usage, std::ostream &err)
{
    static const option kWithModel[] = {{"model", required_argument, nullptr, 'm'},
                                        {"phone", required_argument, nullptr, 'p'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {nullptr, 0, nullptr, 0}};
    static const option kWithoutModel[] = {
        {"phone", required_argument, nullptr, 'p'}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    const std::string command = argv[0];
    optind = 0;
    opterr = 0;
    Options options;
    int c;
    while ((c = getopt_long(argc, argv, takesModel ? "+m:p:h" : "+p:h", takesModel ? kWithModel : kWithoutModel,
                            nullptr)) != -1) {
        switch (c) {
        case 'm':
            options.model = modelFromName(optarg);
            if (!options.model) {
                err << "quorvit-cli: " << command << ": unknown model '" << optarg << "' (c350, c550 or c650)\n";
                return std::nullopt;
            }
            break;
        case 'p':
            if (!*optarg) {
                err << "quorvit-cli: " << command << ": --phone wants virtual, usb or a library's path\n";
                return std::nullopt;
            }
            options.phone = optarg;
            break;
        case 'h': options.help = true; break;
        default:
            err << "quorvit-cli: " << command << ": unknown option or missing value: " << argv[optind - 1] << "\n"
                << usage;
            return std::nullopt;
        }
    }
    if (optind < argc) {
        err << "quorvit-cli: " << command << ": unexpected argument '" << argv[optind] << "'\n" << usage;
        return std::nullopt;
    }
    return options;
}

// Without --model, the set generated last is the one meant: "generate
// --model c550" then "upload" uploads the C550 set whatever PhoneType says.
PhoneModel modelOf(const Options &options, const settings::Settings &settings)
{
    if (options.model)
        return *options.model;
    return generation::lastGeneratedModel(kUploadFolder).value_or(settings.phoneModel());
}

// --phone wins over the key Phone of the settings.
phone::PhoneChoice phoneOf(const Options &options, const settings::Settings &settings)
{
    return phone::PhoneChoice::parse(options.phone ? *options.phone : settings.phone);
}

} // namespace

int runUpload(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    const auto options = parseOptions(argc, argv, true, kUploadUsage, err);
    if (!options)
        return kUsage;
    if (options->help) {
        out << kUploadUsage;
        return kSuccess;
    }
    warnAboutSettingsFile(err);
    const settings::Settings settings = settings::Settings::load(settings::SettingsFile{});
    CliReporter reporter(out, err);
    LoadedPhone device(phoneOf(*options, settings));
    const bool uploaded = device.link.upload(modelOf(*options, settings), settings.messageLanguage(), reporter);
    return uploaded && !reporter.failed() ? kSuccess : kFailure;
}

int runDelete(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    const auto options = parseOptions(argc, argv, true, kDeleteUsage, err);
    if (!options)
        return kUsage;
    if (options->help) {
        out << kDeleteUsage;
        return kSuccess;
    }
    warnAboutSettingsFile(err);
    const settings::Settings settings = settings::Settings::load(settings::SettingsFile{});
    CliReporter reporter(out, err);
    LoadedPhone device(phoneOf(*options, settings));
    // Names the phone does not hold are one console line, no failure; a name
    // the phone would not delete is a console line and a failure.
    const bool removed = device.link.removeSet(modelOf(*options, settings), settings.messageLanguage(), reporter);
    return removed && device.link.removalFailures() == 0 && !reporter.failed() ? kSuccess : kFailure;
}

int runStatus(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    const auto options = parseOptions(argc, argv, false, kStatusUsage, err);
    if (!options)
        return kUsage;
    if (options->help) {
        out << kStatusUsage;
        return kSuccess;
    }
    warnAboutSettingsFile(err);
    const settings::Settings settings = settings::Settings::load(settings::SettingsFile{});
    const MessageLanguage language = settings.messageLanguage();
    CliReporter reporter(out, err);
    LoadedPhone device(phoneOf(*options, settings));
    device.link.noteLibraryProblem(language, reporter);

    // The tick's console report would repeat the status line; only the line is shown.
    class Silent : public Reporter {
      public:
        void status(const std::string &) override {}
        void console(const std::string &) override {}
        void errorBox(const std::string &, const std::string &, BoxOwner) override {}
    } silent;
    const phone::PhoneTick tick = device.link.poll(language, silent);
    out << text::toUtf8(tick.statusLine) << '\n';
    return tick.buttonsEnabled ? kSuccess : kFailure;
}

int runPhone(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    if (argc >= 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        out << kPhoneUsage;
        return kSuccess;
    }
    if (argc != 2 || std::string(argv[1]) != "probe") {
        err << "quorvit-cli: phone: expected the word probe\n" << kPhoneUsage;
        return kUsage;
    }
    // The probe lives in the USB driver (phone-usb/UsbPhoneLibrary.cpp), so
    // that libusb is loaded for this command only.
    const phone::DynamicPhoneLibrary::LoadResult loaded = phone::DynamicPhoneLibrary::load(
        phone::executableDirectory(), phone::PhoneChoice{phone::PhoneChoice::Kind::Usb, {}});
    using Probe = std::int32_t (*)(void (*)(const char *, void *), void *);
    const auto probe = loaded.library ? reinterpret_cast<Probe>(loaded.library->symbol("Quorvit_ProbePhone")) : nullptr;
    if (probe == nullptr) {
        err << "quorvit-cli: phone probe: the USB phone driver " << phone::PhoneChoice::kUsbFile
            << " cannot be loaded: " << (loaded.library ? "it has no probe" : loaded.error) << '\n';
        return kFailure;
    }
    std::vector<std::string> lines;
    const auto keep = [](const char *line, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(line);
    };
    const bool answered = probe(keep, &lines) == 1;
    for (const std::string &line : lines)
        out << line << (line.ends_with('\n') ? "" : "\n");
    return answered ? kSuccess : kFailure;
}

} // namespace quorvit::cli
