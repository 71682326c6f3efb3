// SPDX-License-Identifier: GPL-2.0-or-later
// What a settings file costs the window's start-up: every read the set-up and
// the five windows make of it (Options, the interface texts, each window's
// captions, the settings dialog's options and language list). Compare a large
// file's time with the empty file's.

#include "settings/CaptionTables.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "settings/SettingsDialogOptions.h"
#include "settings/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace quorvit::settings;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

enum class Shape { Empty, BlankLines, KeysInOptions, ManySections };

// About a megabyte of the given shape, with the usual sections at its end, so
// that every lookup has to pass the bulk.
std::string content(Shape shape)
{
    std::string bytes;
    std::size_t n = 0;
    while (shape != Shape::Empty && bytes.size() < kMegabyte) {
        switch (shape) {
        case Shape::BlankLines: bytes += "\r\n"; break;
        case Shape::KeysInOptions:
            if (n == 0)
                bytes += "[Options]\r\n";
            bytes += "Key" + std::to_string(n) + "=value\r\n";
            break;
        case Shape::ManySections: bytes += "[S" + std::to_string(n) + "]\r\n"; break;
        case Shape::Empty: break;
        }
        ++n;
    }
    if (shape == Shape::KeysInOptions)
        bytes += "Language=English\r\nEnError=1\r\n";
    else if (shape != Shape::Empty)
        bytes += "[Options]\r\nLanguage=English\r\nEnError=1\r\n";
    if (shape != Shape::Empty)
        bytes += "[English]\r\nGenerate=Generate\r\nMessage1=Added.\r\n";
    return bytes;
}

void startUp(benchmark::State &state, Shape shape)
{
    const fs::path folder = fs::temp_directory_path() / ("quorvit-bench-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / "quorvit.ini";
    std::ofstream(path, std::ios::binary) << content(shape);
    const SettingsFile file(path);
    for (auto _ : state) {
        const Settings settings = Settings::load(file);
        benchmark::DoNotOptimize(InterfaceTexts::load(file, settings.language));
        for (const CaptionWindow window : {CaptionWindow::Main, CaptionWindow::Settings, CaptionWindow::AutofillUrl,
                                           CaptionWindow::AutofillCaption, CaptionWindow::Split})
            benchmark::DoNotOptimize(readCaptions(file, settings.language, window));
        benchmark::DoNotOptimize(SettingsDialogOptions::load(file));
        benchmark::DoNotOptimize(languageChoices(file));
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove_all(folder);
}

} // namespace

BENCHMARK_CAPTURE(startUp, Empty, Shape::Empty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startUp, BlankLines1MB, Shape::BlankLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startUp, KeysInOptions1MB, Shape::KeysInOptions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startUp, ManySections1MB, Shape::ManySections)->Unit(benchmark::kMillisecond);
