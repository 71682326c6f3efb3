#include "Cli.h"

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
                                   "  -h, --help show this help; COMMAND --help shows a command's options\n"
                                   "  --version  show the version\n";

} // namespace

int run(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    // Global options stop at the first non-option: the subcommand.
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {"workdir", required_argument, nullptr, 'C'},
                                      {nullptr, 0, nullptr, 0}};
    optind = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+C:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'C':
            if (::chdir(optarg) != 0) {
                err << "quorvit-cli: cannot work in " << optarg << ": " << std::strerror(errno) << '\n';
                return kFailure;
            }
            break;
        case 'h': out << kUsageText; return kSuccess;
        case 'V': out << "quorvit-cli " QUORVIT_VERSION "\n"; return kSuccess;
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
