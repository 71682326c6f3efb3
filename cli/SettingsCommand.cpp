#include "Cli.h"

#include "settings/SettingsFile.h"
#include "text/Cp1251.h"

#include <cstdio>
#include <getopt.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvit::cli {

namespace {

constexpr const char *kSettingsUsage =
    "Usage: quorvit-cli [-C DIR] settings ACTION ...\n"
    "\n"
    "Reads or writes the settings file ./quorvit.ini of the working directory.\n"
    "Section and key names match without regard to letter case.\n"
    "\n"
    "Actions:\n"
    "  get SECTION KEY [DEFAULT]       print the text of a key (DEFAULT when absent)\n"
    "  get-int SECTION KEY [DEFAULT]   print the integer of a key (DEFAULT: 0)\n"
    "  get-flag SECTION KEY [DEFAULT]  print 1 or 0 (DEFAULT: 0; 1, 0, true or false)\n"
    "  has SECTION KEY                 print true or false\n"
    "  sections                        print every section name, one per line\n"
    "  set SECTION KEY VALUE           store a text\n"
    "\n"
    "Texts are UTF-8 here and Windows-1251 in the file.\n"
    "  -h, --help  show this help\n";

std::string codePointName(char32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// The Windows-1251 form of an argument, or a message on err.
std::optional<std::string> toW1251(const char *argument, const char *what, std::ostream &err)
{
    const auto conversion = cp1251::fromUtf8(argument);
    if (conversion.text)
        return conversion.text;
    if (conversion.badCodePoint == U'\uFFFD')
        err << "quorvit-cli: settings: the " << what << " is not valid UTF-8\n";
    else
        err << "quorvit-cli: settings: the " << what << " holds a character that Windows-1251 cannot hold ("
            << codePointName(conversion.badCodePoint) << ")\n";
    return std::nullopt;
}

std::optional<bool> parseFlagArgument(std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    if (const auto number = parseSettingsInteger(text))
        return *number != 0;
    return std::nullopt;
}

int usageError(std::ostream &err, const std::string &message)
{
    err << "quorvit-cli: settings: " << message << " (see quorvit-cli settings --help)\n";
    return kUsage;
}

} // namespace

int runSettings(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    // "+" stops at the action, so values that begin with "-" stay arguments.
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    optind = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1) {
        if (c == 'h') {
            out << kSettingsUsage;
            return kSuccess;
        }
        return usageError(err, std::string("unknown option ") + argv[optind - 1]);
    }
    if (optind >= argc)
        return usageError(err, "an action is needed");
    const std::string action = argv[optind];

    // The action's own options: only --help, and "--" to end them.
    int actionArgc = argc - optind;
    char **actionArgv = argv + optind;
    optind = 0;
    while ((c = getopt_long(actionArgc, actionArgv, "+h", kOptions, nullptr)) != -1) {
        if (c == 'h') {
            out << kSettingsUsage;
            return kSuccess;
        }
        return usageError(err, std::string("unknown option ") + actionArgv[optind - 1]);
    }
    const std::vector<const char *> args(actionArgv + optind, actionArgv + actionArgc);

    const auto needArgs = [&](std::size_t least, std::size_t most) {
        return args.size() >= least && args.size() <= most;
    };
    SettingsFile file;

    if (action == "sections") {
        if (!needArgs(0, 0))
            return usageError(err, "sections takes no arguments");
        for (const std::string &name : file.SectionNames())
            out << cp1251::toUtf8(name) << '\n';
        return kSuccess;
    }

    if (action == "get" || action == "get-int" || action == "get-flag" || action == "has") {
        if (action == "has" ? !needArgs(2, 2) : !needArgs(2, 3))
            return usageError(err, action + (action == "has" ? " needs SECTION KEY" : " needs SECTION KEY [DEFAULT]"));
        const auto section = toW1251(args[0], "section name", err);
        if (!section)
            return kFailure;
        const auto key = toW1251(args[1], "key name", err);
        if (!key)
            return kFailure;

        if (action == "has") {
            out << (file.KeyExists(*section, *key) ? "true" : "false") << '\n';
        } else if (action == "get") {
            std::string fallback;
            if (args.size() == 3) {
                const auto converted = toW1251(args[2], "default", err);
                if (!converted)
                    return kFailure;
                fallback = *converted;
            }
            out << cp1251::toUtf8(file.ReadText(*section, *key, fallback)) << '\n';
        } else if (action == "get-int") {
            std::int32_t fallback = 0;
            if (args.size() == 3) {
                const auto parsed = parseSettingsInteger(args[2]);
                if (!parsed)
                    return usageError(err, std::string("the default '") + args[2] + "' is no 32-bit integer");
                fallback = *parsed;
            }
            out << file.ReadInteger(*section, *key, fallback) << '\n';
        } else {
            bool fallback = false;
            if (args.size() == 3) {
                const auto parsed = parseFlagArgument(args[2]);
                if (!parsed)
                    return usageError(err, std::string("the default '") + args[2] + "' is no flag (1, 0, true, false)");
                fallback = *parsed;
            }
            out << (file.ReadFlag(*section, *key, fallback) ? 1 : 0) << '\n';
        }
        return kSuccess;
    }

    if (action == "set") {
        if (!needArgs(3, 3))
            return usageError(err, "set needs SECTION KEY VALUE");
        const auto section = toW1251(args[0], "section name", err);
        if (!section)
            return kFailure;
        const auto key = toW1251(args[1], "key name", err);
        if (!key)
            return kFailure;
        const auto value = toW1251(args[2], "value", err);
        if (!value)
            return kFailure;
        if (!SettingsFile::canStore(*section, *key, *value)) {
            err << "quorvit-cli: settings: " << file.displayName()
                << " cannot hold this entry (a line end, '=' in the key, ']' in the section, or a key beginning with ';' "
                   "or '[')\n";
            return kFailure;
        }
        if (const auto failure = file.WriteText(*section, *key, *value)) {
            err << "quorvit-cli: " << cp1251::toUtf8(*failure) << '\n';
            return kFailure;
        }
        return kSuccess;
    }

    return usageError(err, "unknown action '" + action + "'");
}

} // namespace quorvit::cli
