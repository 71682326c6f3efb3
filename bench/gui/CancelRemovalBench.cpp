// SPDX-License-Identifier: GPL-2.0-or-later
// How soon the split dialog answers Cancel while the 30,000 parts of an
// earlier split are removed: the time from the click to the dialog being
// ready again, and what is left of the old parts. Then, for scale, the same
// removal run to its end. Runs on the offscreen platform in a folder of its
// own:
//
//   QT_QPA_PLATFORM=offscreen build/<preset>/bin/cancel_removal_bench [FOLDERS]
//
// FOLDERS (default 3000) part folders of ten parts each.

#include "MessageBox.h"
#include "WindowSet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using quorvit::gui::SplitDialog;

namespace {

// The folder an earlier split of war.txt leaves: folders of ten parts and
// the reading position.
void makeOldParts(int folders)
{
    const std::string part(2000, 'x');
    for (int n = 1; n <= folders; ++n) {
        const fs::path folder = fs::path("temp/war") / std::to_string(n);
        fs::create_directories(folder);
        for (int k = 1; k <= 10; ++k)
            std::ofstream(folder / ("part" + std::to_string(k) + ".htm"), std::ios::binary) << part;
    }
    std::ofstream("temp/war/progress") << "sets=" << folders << "\nparts=" << folders * 10 << "\nset=1\n";
}

std::size_t filesBelow(const fs::path &folder)
{
    std::size_t count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        count += it->is_regular_file();
    return count;
}

// Clicks Split, waits until the removal has begun and, if cancel, clicks
// Cancel there. Prints the figures.
void run(SplitDialog &dialog, int folders, bool cancel)
{
    auto *split = dialog.findChild<QPushButton *>(QStringLiteral("SplitFile"));
    auto *cancelButton = dialog.findChild<QPushButton *>(QStringLiteral("CancelBtn"));
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("SplitProgress"));
    makeOldParts(folders);
    const std::size_t before = filesBelow("temp/war");
    dialog.setFileName(QStringLiteral("war.txt"));
    dialog.showOverOwner();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(split, Qt::LeftButton);
    // Under way: the bar names the removal and some files are gone.
    if (!QTest::qWaitFor(
            [&] { return progress->text().startsWith(QStringLiteral("Удаление")) && progress->value() > 0; }, 60000))
        std::printf("the removal was not seen under way\n");
    const qint64 begun = clock.elapsed();
    const QString shown = progress->text();
    if (cancel)
        QTest::mouseClick(cancelButton, Qt::LeftButton);
    QElapsedTimer answer;
    answer.start();
    if (!QTest::qWaitFor([&] { return !dialog.isSplitting(); }, 600000))
        std::printf("the dialog did not answer within ten minutes\n");
    const qint64 answered = answer.elapsed();
    const std::size_t left = filesBelow("temp/war") + filesBelow("temp/old.war");
    if (cancel) {
        std::printf("%zu old files; Cancel clicked %lld ms after Split, at \"%s\"\n", before,
                    static_cast<long long>(begun), shown.toUtf8().constData());
        std::printf("Cancel to the dialog's answer: %lld ms; old files left %zu (in temp/old.war %zu)\n",
                    static_cast<long long>(answered), left, filesBelow("temp/old.war"));
    } else {
        std::printf("%zu old files removed and the text split, no Cancel: %lld ms from Split\n", before,
                    static_cast<long long>(clock.elapsed()));
    }
    dialog.close();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 3000;
    const QString home =
        QDir::temp().filePath(QStringLiteral("cancel-removal-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(home);
    QDir::setCurrent(home);
    quorvit::gui::MessageBox::setTestMode(true);
    std::ofstream("war.txt") << "Line one of a short text.\nLine two.\n";
    {
        quorvit::gui::WindowSet windows(nullptr);
        run(*windows.split, folders, true);
        fs::remove_all("temp");
        run(*windows.split, folders, false);
    }
    QDir(home).removeRecursively();
    return 0;
}
