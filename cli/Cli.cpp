// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"

#include "settings/StartLanguage.h"

#include <cerrno>
#include <cstring>
#include <getopt.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace quorvit::cli {

namespace {

constexpr const char *kUsageText = "Usage: quorvit-cli [-C DIR] COMMAND [OPTIONS]\n"
                                   "\n"
                                   "Commands:\n"
                                   "  generate   make the upload set in upload/ from texts\n"
                                   "  split      cut a long text into numbered HTML parts under temp/\n"
                                   "  upload     copy the upload set into the phone\n"
                                   "  delete     remove an upload set from the phone\n"
                                   "  status     show whether a phone is connected and its free memory\n"
                                   "  phone      phone probe: look for a phone on the USB bus and say what is found\n"
                                   "  settings   read or write the settings file quorvit.ini\n"
                                   "  preview    draw a page as the phone's screen shows it, as a PNG picture\n"
                                   "  book       put the next or previous ten parts of a split book on the phone\n"
                                   "\n"
                                   "  -C DIR, --workdir DIR\n"
                                   "             work in DIR (quorvit.ini, upload/, temp/, phone/)\n"
                                   "  --lang NAME\n"
                                   "             speak the language NAME (English or Russian, built in; en and ru\n"
                                   "             for short; or a language section of quorvit.ini) whatever\n"
                                   "             quorvit.ini says; without it, as quorvit.ini says, else Russian\n"
                                   "  -h, --help show this help; COMMAND --help shows a command's options\n"
                                   "  --version  show the version and the licence\n";

constexpr const char *kVersionText = "quorvit-cli " QUORVIT_VERSION "\n"
                                     "License GPL-2.0-or-later: GNU GPL version 2 or later.\n"
                                     "This is free software: you are free to change and redistribute it.\n"
                                     "There is NO WARRANTY, to the extent permitted by law.\n";

std::string languageNamed(std::string name)
{
    if (name == "en" || name == "EN")
        return std::string(settings::kEnglish);
    if (name == "ru" || name == "RU")
        return std::string(settings::kRussian);
    return name;
}

} // namespace

int run(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    // Global options stop at the first non-option: the subcommand.
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {"workdir", required_argument, nullptr, 'C'},
                                      {"lang", required_argument, nullptr, 'L'},
                                      {nullptr, 0, nullptr, 0}};
    optind = 0;
    opterr = 0;
    settings::setStartLanguage(std::nullopt);
    int c;
    while ((c = getopt_long(argc, argv, "+C:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'C':
            if (::chdir(optarg) != 0) {
                err << "quorvit-cli: cannot work in " << optarg << ": " << std::strerror(errno) << '\n';
                return kFailure;
            }
            break;
        case 'L': settings::setStartLanguage(settings::StartLanguage{languageNamed(optarg), true}); break;
        case 'h': out << kUsageText; return kSuccess;
        case 'V': out << kVersionText; return kSuccess;
        default:
            err << "quorvit-cli: unknown option "
                << (optopt ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1])) << "\n"
                << kUsageText;
            return kUsage;
        }
    }
    if (optind >= argc) {
        err << kUsageText;
        return kUsage;
    }
    const std::string command = argv[optind];
    const int subArgc = argc - optind;
    char **subArgv = argv + optind;
    optind = 0; // the subcommand parses afresh
    if (command == "generate")
        return runGenerate(subArgc, subArgv, out, err);
    if (command == "split")
        return runSplit(subArgc, subArgv, out, err);
    if (command == "upload")
        return runUpload(subArgc, subArgv, out, err);
    if (command == "delete")
        return runDelete(subArgc, subArgv, out, err);
    if (command == "status")
        return runStatus(subArgc, subArgv, out, err);
    if (command == "settings")
        return runSettings(subArgc, subArgv, out, err);
    if (command == "preview")
        return runPreview(subArgc, subArgv, out, err);
    if (command == "phone")
        return runPhone(subArgc, subArgv, out, err);
    if (command == "book")
        return runBook(subArgc, subArgv, out, err);
    err << "quorvit-cli: unknown command '" << command << "'\n" << kUsageText;
    return kUsage;
}

} // namespace quorvit::cli
