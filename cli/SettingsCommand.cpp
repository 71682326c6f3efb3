// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"

#include "settings/SettingsDialogOptions.h"

#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/StorableText.h"
#include "text/Cp1251.h"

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
    "  languages                       print the languages the settings dialog offers:\n"
    "                                  Russian and English (built in), then the file's\n"
    "  set SECTION KEY VALUE           store a text\n"
    "\n"
    "Texts are UTF-8 here and Windows-1251 in the file.\n"
    "  -h, --help  show this help\n";

using Args = std::vector<const char *>;

int usageError(std::ostream &err, const std::string &message)
{
    err << "quorvit-cli: settings: " << message << " (see quorvit-cli settings --help)\n";
    return kUsage;
}

// What every action works on: the file, its content as read once, and where
// problems are told.
struct Context {
    settings::SettingsFile file;
    settings::SettingsContent content;
    MessageLanguage language;
    std::ostream &out;
    std::ostream &err;
};

// The Windows-1251 form of an argument, or nothing after telling why.
std::optional<std::string> toW1251(const Context &context, const char *argument, const char *what)
{
    settings::Windows1251Text converted = settings::toWindows1251(context.language, argument);
    if (!converted.text)
        context.err << "quorvit-cli: settings: the " << what << ": " << converted.problem << '\n';
    return std::move(converted.text);
}

std::optional<bool> parseFlagArgument(std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    if (const auto number = settings::parseInteger(text))
        return *number != 0;
    return std::nullopt;
}

struct Names {
    std::string section;
    std::string key;
};

std::optional<Names> sectionAndKey(const Context &context, const Args &args)
{
    auto section = toW1251(context, args[0], "section name");
    if (!section)
        return std::nullopt;
    auto key = toW1251(context, args[1], "key name");
    if (!key)
        return std::nullopt;
    return Names{std::move(*section), std::move(*key)};
}

int listSections(const Context &context, const Args &args)
{
    if (!args.empty())
        return usageError(context.err, "sections takes no arguments");
    for (const std::string &name : context.content.sectionNames())
        context.out << text::toUtf8(name) << '\n';
    return kSuccess;
}

int listLanguages(const Context &context, const Args &args)
{
    if (!args.empty())
        return usageError(context.err, "languages takes no arguments");
    for (const std::string &name : settings::languageChoices(context.file))
        context.out << text::toUtf8(name) << '\n';
    return kSuccess;
}

int hasKey(const Context &context, const Args &args)
{
    if (args.size() != 2)
        return usageError(context.err, "has needs SECTION KEY");
    const auto names = sectionAndKey(context, args);
    if (!names)
        return kFailure;
    context.out << (context.content.hasKey(names->section, names->key) ? "true" : "false") << '\n';
    return kSuccess;
}

bool takesSectionKeyDefault(const Context &context, const std::string &action, const Args &args)
{
    if (args.size() == 2 || args.size() == 3)
        return true;
    usageError(context.err, action + " needs SECTION KEY [DEFAULT]");
    return false;
}

int getText(const Context &context, const Args &args)
{
    if (!takesSectionKeyDefault(context, "get", args))
        return kUsage;
    const auto names = sectionAndKey(context, args);
    if (!names)
        return kFailure;
    std::string fallback;
    if (args.size() == 3) {
        auto converted = toW1251(context, args[2], "default");
        if (!converted)
            return kFailure;
        fallback = std::move(*converted);
    }
    context.out << text::toUtf8(context.content.readText(names->section, names->key, fallback)) << '\n';
    return kSuccess;
}

int getInteger(const Context &context, const Args &args)
{
    if (!takesSectionKeyDefault(context, "get-int", args))
        return kUsage;
    const auto names = sectionAndKey(context, args);
    if (!names)
        return kFailure;
    std::int32_t fallback = 0;
    if (args.size() == 3) {
        const auto parsed = settings::parseInteger(args[2]);
        if (!parsed)
            return usageError(context.err, std::string("the default '") + args[2] + "' is no 32-bit integer");
        fallback = *parsed;
    }
    context.out << context.content.readInteger(names->section, names->key, fallback) << '\n';
    return kSuccess;
}

int getFlag(const Context &context, const Args &args)
{
    if (!takesSectionKeyDefault(context, "get-flag", args))
        return kUsage;
    const auto names = sectionAndKey(context, args);
    if (!names)
        return kFailure;
    bool fallback = false;
    if (args.size() == 3) {
        const auto parsed = parseFlagArgument(args[2]);
        if (!parsed)
            return usageError(context.err, std::string("the default '") + args[2] + "' is no flag (1, 0, true, false)");
        fallback = *parsed;
    }
    context.out << (context.content.readFlag(names->section, names->key, fallback) ? 1 : 0) << '\n';
    return kSuccess;
}

int setText(Context &context, const Args &args)
{
    if (args.size() != 3)
        return usageError(context.err, "set needs SECTION KEY VALUE");
    const settings::SettingCheck check = settings::checkSetting(context.language, args[0], args[1], args[2]);
    if (!check.setting) {
        context.err << "quorvit-cli: settings: " << check.problem << '\n';
        return kFailure;
    }
    const settings::StorableSetting &setting = *check.setting;
    if (const auto failure = context.file.writeText(setting.section, setting.key, setting.value)) {
        context.err << "quorvit-cli: " << text::toUtf8(*failure) << '\n';
        return kFailure;
    }
    return kSuccess;
}

// Parses --help (and "--") before the action and after it; sets the action
// and its arguments. Returns an exit status when the command ends here.
std::optional<int> parseCommandLine(int argc, char **argv, std::ostream &out, std::ostream &err, std::string &action,
                                    Args &args)
{
    // "+" stops at the action, so values that begin with "-" stay arguments.
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    const auto parseHelp = [&](int count, char **vector) -> std::optional<int> {
        optind = 0;
        opterr = 0;
        int c;
        while ((c = getopt_long(count, vector, "+h", kOptions, nullptr)) != -1) {
            if (c == 'h') {
                out << kSettingsUsage;
                return kSuccess;
            }
            return usageError(err, std::string("unknown option ") + vector[optind - 1]);
        }
        return std::nullopt;
    };
    if (auto status = parseHelp(argc, argv))
        return status;
    if (optind >= argc)
        return usageError(err, "an action is needed");
    action = argv[optind];

    // The action's own options: only --help, and "--" to end them.
    const int actionArgc = argc - optind;
    char **actionArgv = argv + optind;
    if (auto status = parseHelp(actionArgc, actionArgv))
        return status;
    args.assign(actionArgv + optind, actionArgv + actionArgc);
    return std::nullopt;
}

} // namespace

void warnAboutSettingsFile(std::ostream &err)
{
    const settings::SettingsFile file;
    if (const auto problem = file.readProblem(settings::Settings::load(file).messageLanguage()))
        err << "quorvit-cli: " << text::toUtf8(*problem) << '\n';
}

int runSettings(int argc, char **argv, std::ostream &out, std::ostream &err)
{
    std::string action;
    Args args;
    if (auto status = parseCommandLine(argc, argv, out, err, action, args))
        return *status;

    Context context{settings::SettingsFile{}, {}, MessageLanguage::Russian, out, err};
    context.content = context.file.read();
    context.language = settings::Settings::load(context.content).messageLanguage();
    if (action != "set") {
        // A file that is not read gives no answer rather than the defaults.
        if (const auto problem = context.file.readProblem(context.language)) {
            err << "quorvit-cli: settings: " << text::toUtf8(*problem) << '\n';
            return kFailure;
        }
    }
    if (action == "sections")
        return listSections(context, args);
    if (action == "languages")
        return listLanguages(context, args);
    if (action == "has")
        return hasKey(context, args);
    if (action == "get")
        return getText(context, args);
    if (action == "get-int")
        return getInteger(context, args);
    if (action == "get-flag")
        return getFlag(context, args);
    if (action == "set")
        return setText(context, args);
    return usageError(err, "unknown action '" + action + "'");
}

} // namespace quorvit::cli
