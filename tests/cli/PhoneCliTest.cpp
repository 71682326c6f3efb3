// The phone link from end to end: the built quorvit-cli with the built
// libp2kapi.so beside it, over a phone folder.

#include "fakes/RecordingReporter.h"
#include "fakes/TempFolder.h"
#include "fakes/UploadSet.h"
#include "settings/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return lines;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class PhoneCli : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(m_dir / "upload"); }

    void write(const fs::path &relative, const std::string &bytes)
    {
        std::ofstream(m_dir / relative, std::ios::binary) << bytes;
    }

    // Runs the program with -C into the test's folder; the phone is ./phone there.
    CliRun cli(const std::string &arguments, const fs::path &program = fs::path(QUORVIT_BIN_DIR) / "quorvit-cli")
    {
        const fs::path errFile = m_dir / "stderr.txt";
        const std::string command = "env -u P2KAPI_PHONE_DIR -u P2KAPI_CAPACITY '" + program.string() + "' -C '" +
                                    m_dir.string() + "' " + arguments + " 2>'" + errFile.string() + "'";
        CliRun run;
        FILE *pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.err = readAll(errFile);
        fs::remove(errFile);
        return run;
    }

    quorvit::test::TempFolder m_folder{"quorvit-phonecli"};
    const fs::path &m_dir = m_folder.path();
};

const char *const kRemovalNames[] = {"l_p0", "l_p1", "l_p2", "l_p3",   "l_p4", "l_p5",  "l_p6",
                                     "l_p7", "l_p8", "l_p9", "lcd_in", "l_in", "no_rec"};

} // namespace

// Every name of the removal list below the prefix, but those given.
std::string notOnPhone(const std::string &prefix, const std::vector<std::string> &held = {})
{
    std::string line;
    for (const std::string name : kRemovalNames) {
        if (std::find(held.begin(), held.end(), name) == held.end())
            line += (line.empty() ? "" : ", ") + prefix + name;
    }
    return line;
}

TEST_F(PhoneCli, UploadAndDeleteAC550Set)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\nPhoneType=2\r\n");
    const std::int64_t total =
        quorvit::test::writeUploadSet(m_dir / "upload", quorvit::PhoneModel::C550, {std::string(2000, '\xE9'), "x"});
    write("upload/c350.lst", "no_rec\r\n");
    fs::create_directory(m_dir / "phone");

    const CliRun upload = cli("upload");
    EXPECT_EQ(upload.status, 0) << upload.err;
    EXPECT_EQ(upload.err, "");
    std::vector<std::string> expected{"Not on the phone (nothing to delete): " + notOnPhone("/a/")};
    std::int64_t used = 0;
    for (const char *name : {"l_p0", "l_p1", "no_rec", "l_in"}) {
        expected.push_back("Free phone memory: " + std::to_string((1800000 - used) / 1024) + " Kb");
        expected.push_back(std::string("File ") + name + " uploaded");
        used += static_cast<std::int64_t>(fs::file_size(m_dir / "upload" / name));
    }
    expected.push_back("Files uploaded: 4, " + std::to_string(total) + " bytes; failures: 0.");
    EXPECT_EQ(linesOf(upload.out), expected);
    for (const char *name : {"l_p0", "l_p1", "no_rec", "l_in"})
        EXPECT_EQ(readAll(m_dir / "phone" / "a" / name), readAll(m_dir / "upload" / name)) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "phone"), fs::directory_iterator()), 1);

    const CliRun status = cli("status");
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "Phone connected. Free phone memory: " + std::to_string((1800000 - used) / 1024) + " Kb\n");

    const CliRun removal = cli("delete");
    EXPECT_EQ(removal.status, 0) << removal.err;
    EXPECT_EQ(linesOf(removal.out),
              (std::vector<std::string>{"File /a/l_p0 deleted from phone.", "File /a/l_p1 deleted from phone.",
                                        "File /a/l_in deleted from phone.", "File /a/no_rec deleted from phone.",
                                        "Not on the phone (nothing to delete): " +
                                            notOnPhone("/a/", {"l_p0", "l_p1", "l_in", "no_rec"})}));
    EXPECT_TRUE(fs::is_empty(m_dir / "phone" / "a"));
}

TEST_F(PhoneCli, C350SetLandsAtThePhoneRootInRussian)
{
    quorvit::test::writeUploadSet(m_dir / "upload", quorvit::PhoneModel::C350, {"page"});
    fs::create_directory(m_dir / "phone");

    const CliRun upload = cli("upload --model C350");
    EXPECT_EQ(upload.status, 0) << upload.err;
    const auto lines = linesOf(upload.out);
    ASSERT_EQ(lines.size(), 8u) << upload.out;
    EXPECT_EQ(lines[0], "Нет в телефоне (удалять нечего): " + notOnPhone(""));
    EXPECT_EQ(lines[1], "В памяти телефона свободно: 1757 Кб");
    EXPECT_EQ(lines[2], "Файл l_p0 успешно загружен");
    EXPECT_EQ(lines[6], "Файл lcd_in успешно загружен");
    EXPECT_EQ(lines[7], "Загружено файлов: 3, " + std::to_string(fs::file_size(m_dir / "upload" / "lcd_in") + 1 + 29) +
                            " байт; ошибок: 0.");
    EXPECT_EQ(readAll(m_dir / "phone" / "lcd_in"), readAll(m_dir / "upload" / "lcd_in"));
    EXPECT_EQ(readAll(m_dir / "phone" / "l_p0"), readAll(m_dir / "upload" / "l_p0"));
    EXPECT_FALSE(fs::exists(m_dir / "phone" / "a"));

    const CliRun removal = cli("delete --model=c350");
    EXPECT_EQ(removal.status, 0);
    EXPECT_EQ(linesOf(removal.out).front(), "Файл l_p0 успешно удален.");
    EXPECT_TRUE(fs::is_empty(m_dir / "phone"));
}

TEST_F(PhoneCli, FailuresGiveExitStatusOne)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\n");
    const CliRun unplugged = cli("upload --model c650");
    EXPECT_EQ(unplugged.status, 1);
    EXPECT_EQ(unplugged.out, "Phone initialization error!\n");
    EXPECT_EQ(unplugged.err, "Error! Phone initialization error!\n");
    EXPECT_EQ(cli("delete").status, 1);
    const CliRun status = cli("status");
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.out, "Phone not connected.\n");

    fs::create_directory(m_dir / "phone");
    const CliRun noList = cli("upload --model c650");
    EXPECT_EQ(noList.status, 1);
    EXPECT_EQ(noList.out, "");
    EXPECT_EQ(noList.err, "Error! File access denied. Program halted.\n");

    write("upload/c650.lst", "../quorvit.ini\r\n");
    const CliRun badLine = cli("upload --model c650");
    EXPECT_EQ(badLine.status, 1);
    EXPECT_NE(badLine.out.find("Line 1 of the list file upload/c650.lst (\"../quorvit.ini\")"), std::string::npos)
        << badLine.out;
    EXPECT_EQ(cli("upload --model c999").status, 2);
    EXPECT_EQ(cli("status --bogus").status, 2);
}

TEST_F(PhoneCli, MissingLibraryIsSaidAndCountsAsNotConnected)
{
    // The program alone, without the library beside it.
    fs::create_directory(m_dir / "bin");
    fs::copy_file(fs::path(QUORVIT_BIN_DIR) / "quorvit-cli", m_dir / "bin" / "quorvit-cli");
    fs::create_directory(m_dir / "phone");
    const CliRun status = cli("status", m_dir / "bin" / "quorvit-cli");
    if (status.status == 0)
        GTEST_SKIP() << "a libp2kapi.so is installed in the system's library path";
    EXPECT_EQ(status.status, 1);
    const auto lines = linesOf(status.out);
    ASSERT_EQ(lines.size(), 2u) << status.out;
    EXPECT_EQ(lines[0].rfind("Библиотека доступа к телефону не найдена: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("libp2kapi.so"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Телефон не подключен.");
}

TEST_F(PhoneCli, PhoneKeyAndOptionChooseTheLibrary)
{
    write("quorvit.ini", "[Options]\r\nEnError=1\r\nPhone=usb\r\n");
    fs::create_directory(m_dir / "phone"); // what the virtual phone would count as plugged in

    // The USB driver with no phone on the bus says so at once.
    const CliRun usb = cli("status");
    EXPECT_EQ(usb.status, 1) << usb.out;
    EXPECT_EQ(usb.out, "Phone not connected.\n");
    EXPECT_EQ(usb.err, "");

    const CliRun chosen = cli("status --phone virtual");
    EXPECT_EQ(chosen.status, 0) << chosen.out << chosen.err;
    EXPECT_EQ(chosen.out, "Phone connected. Free phone memory: 1757 Kb\n");

    const CliRun missing = cli("status --phone /nonexistent/libnone.so");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(linesOf(missing.out).front().rfind("Phone access library not found: /nonexistent/libnone.so", 0), 0u)
        << missing.out;

    EXPECT_EQ(cli("status --phone").status, 2);
}
