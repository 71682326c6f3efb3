// SPDX-License-Identifier: GPL-2.0-or-later
#include "MessageBox.h"
#include "QtText.h"
#include "SingleInstance.h"
#include "WindowSet.h"

#include "WorkFolders.h"
#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneChoice.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/StartLanguage.h"
#include "text/Messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char *kLicence = "License GPL-2.0-or-later: GNU GPL version 2 or later.\n"
                                 "This is free software: you are free to change and redistribute it.\n"
                                 "There is NO WARRANTY, to the extent permitted by law.\n";

// %1 the folder, %2 the system's reason.
constexpr quorvit::Bilingual kNoWorkFolder{"Не удаётся работать в папке\n%1\n(%2).\nQuorvit завершает работу.",
                                           "Cannot work in the folder\n%1\n(%2).\nQuorvit ends."};

struct ProgramOptions {
    QCommandLineOption workDir{u"workdir"_s, u"Work in DIR (quorvit.ini, upload/, temp/, phone/)."_s, u"DIR"_s};
    QCommandLineOption desktop{u"desktop"_s,
                               u"Work in $XDG_DATA_HOME/quorvit, made when missing (the menu entry's way)."_s};
};

void describe(QCommandLineParser &parser, const ProgramOptions &options)
{
    parser.setApplicationDescription(u"Puts texts onto Motorola C350, C550 and C650 phones for offline reading.\n"
                                     "Started from a shell, it works in the current folder. The files given are\n"
                                     "added to the file list as Browse adds them; when a window is open in the\n"
                                     "same folder already, it takes them instead."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.workDir);
    parser.addOption(options.desktop);
    parser.addPositionalArgument(u"files"_s, u"Texts and books to add."_s, u"[FILE...]"_s);
}

// --help and --version are answered before the window's application exists,
// so they need no display and touch no folder.
bool asksOnlyForText(int argc, char **argv, bool &version)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        for (const char *option : {"-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                version = true;
                return true;
            }
        }
        for (const char *option : {"-h", "--help", "--help-all"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

// No window is there to own the box, and with no screen (offscreen, minimal)
// nobody would see it; stderr says it in any case.
void tellStartFailure(const QString &folder, const std::string &reason)
{
    std::fprintf(stderr, "quorvit: cannot work in %s: %s\n", folder.toLocal8Bit().constData(), reason.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen"_s || platform == u"minimal"_s)
        return;
    const auto &start = quorvit::settings::startLanguage();
    const quorvit::MessageLanguage language = start && quorvit::settings::speaksBuiltInEnglish(start->language)
                                                  ? quorvit::MessageLanguage::English
                                                  : quorvit::MessageLanguage::Russian;
    quorvit::gui::MessageBox::error(nullptr, u"Quorvit"_s,
                                    quorvit::gui::fromW1251(quorvit::localized(language, kNoWorkFolder))
                                        .arg(folder, QString::fromLocal8Bit(reason.c_str())));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(u"Quorvit"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVIT_VERSION));
    ProgramOptions options;
    bool version = false;
    if (asksOnlyForText(argc, argv, version)) {
        if (version) {
            std::printf("Quorvit %s\n%s", QUORVIT_VERSION, kLicence);
            return EXIT_SUCCESS;
        }
        QCoreApplication textOnly(argc, argv);
        QCommandLineParser parser;
        describe(parser, options);
        parser.process(textOnly); // prints and exits
        return EXIT_SUCCESS;
    }

    // Where quorvit.ini names no language, the window speaks the desktop's.
    if (auto language =
            quorvit::settings::desktopLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")))
        quorvit::settings::setStartLanguage(quorvit::settings::StartLanguage{std::move(*language), false});

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(u"org.example.Quorvit"_s);
    QCommandLineParser parser;
    describe(parser, options);
    parser.process(app);
    // Named from the folder started in, before the work folder is entered.
    QStringList files;
    for (const QString &file : parser.positionalArguments())
        files.append(QFileInfo(file).absoluteFilePath());

    std::string reason;
    QString folder;
    if (parser.isSet(options.workDir)) {
        folder = parser.value(options.workDir);
        reason = quorvit::enterWorkFolderReason(folder.toStdString(), false);
    } else if (parser.isSet(options.desktop)) {
        folder = QString::fromStdString(
            quorvit::desktopWorkFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")).string());
        reason = quorvit::enterWorkFolderReason(folder.toStdString(), true);
    }
    if (!reason.empty()) {
        tellStartFailure(folder, reason);
        return EXIT_FAILURE;
    }

    quorvit::gui::SingleInstance instance(QDir::currentPath());
    if (instance.handOver(files))
        return EXIT_SUCCESS;
    instance.listen();

    // The library is chosen once: a phone changed in the settings dialog is
    // loaded at the next start. Without a library the phone counts as not
    // connected; the console says why.
    const quorvit::settings::Settings settings = quorvit::settings::Settings::load(quorvit::settings::SettingsFile());
    auto phone = quorvit::phone::DynamicPhoneLibrary::load(quorvit::phone::executableDirectory(),
                                                           quorvit::phone::PhoneChoice::parse(settings.phone));
    quorvit::gui::WindowSet windows(phone.library.get(), phone.error);
    windows.main->show();
    QObject::connect(&instance, &quorvit::gui::SingleInstance::filesArrived, windows.main.get(),
                     [&windows](const QStringList &handed) { windows.main->openFiles(handed); });
    if (!files.isEmpty())
        windows.main->openFiles(files);
    return QApplication::exec();
}
