#include "WindowSet.h"

#include "WorkFolders.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneChoice.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ProgramOptions {
    QCommandLineOption workDir{u"workdir"_s, u"Work in DIR (quorvit.ini, upload/, temp/, phone/)."_s, u"DIR"_s};
    QCommandLineOption desktop{u"desktop"_s,
                               u"Work in $XDG_DATA_HOME/quorvit, made when missing (the menu entry's way)."_s};
};

void describe(QCommandLineParser &parser, const ProgramOptions &options)
{
    parser.setApplicationDescription(u"Puts texts onto Motorola C350, C550 and C650 phones for offline reading.\n"
                                     "Started from a shell, it works in the current folder."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.workDir);
    parser.addOption(options.desktop);
}

// --help and --version are answered before the window's application exists,
// so they need no display and touch no folder.
bool asksOnlyForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(u"Quorvit"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVIT_VERSION));
    ProgramOptions options;
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        QCommandLineParser parser;
        describe(parser, options);
        parser.process(textOnly); // prints and exits
        return EXIT_SUCCESS;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(u"org.example.Quorvit"_s);
    QCommandLineParser parser;
    describe(parser, options);
    parser.process(app);

    std::string failure;
    if (parser.isSet(options.workDir))
        failure = quorvit::enterWorkFolder(parser.value(options.workDir).toStdString(), false);
    else if (parser.isSet(options.desktop))
        failure = quorvit::enterWorkFolder(
            quorvit::desktopWorkFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")), true);
    if (!failure.empty()) {
        std::fprintf(stderr, "quorvit: %s\n", failure.c_str());
        return EXIT_FAILURE;
    }

    // The library is chosen once: a phone changed in the settings dialog is
    // loaded at the next start. Without a library the phone counts as not
    // connected; the console says why.
    const quorvit::settings::Settings settings = quorvit::settings::Settings::load(quorvit::settings::SettingsFile());
    auto phone = quorvit::phone::DynamicPhoneLibrary::load(quorvit::phone::executableDirectory(),
                                                           quorvit::phone::PhoneChoice::parse(settings.phone));
    quorvit::gui::WindowSet windows(phone.library.get(), phone.error);
    windows.main->show();
    return QApplication::exec();
}
