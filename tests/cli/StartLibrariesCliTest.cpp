// SPDX-License-Identifier: GPL-2.0-or-later
// The libraries of books, ICU and libusb are loaded when a command first
// needs them, not at the start of every command: the built quorvit-cli, its
// loader's trace (LD_DEBUG=files) read for the files it loads.

#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using quorvit::test::CliRun;
using quorvit::test::linesOf;
using quorvit::test::runCli;

namespace {

const fs::path kProgram = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli";
const fs::path kBooks = fs::path(QUORVIT_TEST_DATA) / "books";

// "Привет мир. Кот и пес." in KOI8-R: only the detector tells it from
// Windows-1251, and it needs no library.
constexpr const char *kKoi8Text = "\xf0\xd2\xc9\xd7\xc5\xd4 \xcd\xc9\xd2. \xeb\xcf\xd4 \xc9 \xd0\xc5\xd3.\n";

// The heavy libraries by the start of their file names.
const std::vector<std::string> kHeavy = {"libxml2",   "libicuuc", "libicui18n", "libzip",
                                         "libcrypto", "libmobi",  "libusb-1.0", "libQt6Gui"};

class StartLibraries : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directory(m_dir / "phone");
        std::ofstream(m_dir / "plain.txt") << "Line 1 of a short story.\nLine 2.\n";
        std::ofstream(m_dir / "koi8.txt", std::ios::binary) << kKoi8Text;
        fs::copy_file(kBooks / "cp1251.fb2", m_dir / "book.fb2");
    }

    // Runs the program with -C into the test's folder; err holds the loader's trace.
    CliRun run(const std::string &arguments, const fs::path &program = kProgram, bool trace = true)
    {
        return runCli(program, m_dir, arguments, trace ? "LD_DEBUG=files" : "");
    }

    // The heavy libraries the trace shows loaded.
    static std::set<std::string> heavyLoaded(const std::string &trace)
    {
        std::set<std::string> found;
        for (const std::string &line : linesOf(trace))
            for (const std::string &library : kHeavy)
                if (line.find("file=" + library) != std::string::npos ||
                    line.find("/" + library + ".so") != std::string::npos)
                    found.insert(library);
        return found;
    }

    quorvit::test::TempFolder m_folder{"quorvit-startlibs"};
    const fs::path &m_dir = m_folder.path();
};

} // namespace

TEST_F(StartLibraries, EachCommandLoadsOnlyWhatItNeeds)
{
    struct Case {
        const char *arguments;
        std::set<std::string> loaded; // of kHeavy
    };
    const std::set<std::string> book = {"libxml2", "libicuuc", "libicui18n", "libzip", "libcrypto", "libmobi"};
    const std::vector<Case> cases = {
        {"--version", {}},
        {"--help", {}},
        {"status --phone virtual", {}},
        {"settings sections", {}},
        {"settings get Options EnError 0", {}},
        {"book status", {}},
        {"generate --model c550 --file plain.txt", {}},
        {"split plain.txt", {}}, // plain ASCII: no detector asked
        {"split koi8.txt", {}},  // the detector is the program's own
        // The trace sees what is loaded late: the cases that must load.
        {"split book.fb2", book},
        {"phone probe", {"libusb-1.0"}},
    };
    for (const Case &c : cases) {
        const CliRun result = run(c.arguments);
        ASSERT_NE(result.err.find("file="), std::string::npos) << c.arguments << ": no loader trace";
        EXPECT_EQ(heavyLoaded(result.err), c.loaded) << c.arguments;
    }
}

// Without the formats module a book is refused, in so many words; the other
// commands, the encoding detector's included, do not notice.
TEST_F(StartLibraries, WithoutTheModuleTheCommandsSaySo)
{
    fs::create_directory(m_dir / "bin");
    const fs::path alone = m_dir / "bin" / "quorvit-cli";
    fs::copy_file(kProgram, alone);
    if (run("split book.fb2", alone, false).status == 0)
        GTEST_SKIP() << "a libquorvit-formats.so is installed in the system's library path";

    struct Case {
        const char *arguments;
        int status;
        const char *out; // the first line
        const char *err; // how stderr begins
    };
    const std::vector<Case> cases = {
        {"split book.fb2", 1, "",
         "Quorvit Не удалось прочитать книгу book.fb2: не загружается модуль чтения книг libquorvit-formats.so ("},
        {"--lang en split book.fb2", 1, "",
         "Quorvit Cannot read the book book.fb2: the module that reads books, libquorvit-formats.so, cannot be "
         "loaded ("},
        {"split koi8.txt", 0, "Файл koi8.txt: кодировка KOI8-R (определена по тексту).", ""},
        {"split plain.txt", 0, "temp/plain/1/part1.htm", ""},
    };
    for (const Case &c : cases) {
        const CliRun result = run(c.arguments, alone, false);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.err;
        const auto lines = linesOf(result.out);
        EXPECT_EQ(lines.empty() ? std::string() : lines[0], c.out) << c.arguments;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.arguments << ": " << result.err;
    }
}
