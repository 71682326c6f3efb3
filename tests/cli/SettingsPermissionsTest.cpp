// SPDX-License-Identifier: GPL-2.0-or-later
// Settings writes by a user other than root, through the built quorvit-cli run
// with setpriv: what the file's own permission, its owner and its folder allow.
#include "fakes/CliRun.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using quorvit::test::readAll;

namespace {

constexpr uid_t kNobody = 65534; // the user the program runs as
constexpr uid_t kDaemon = 1;     // another user who owns the file
constexpr uid_t kRoot = 0;

const char *const kSetpriv = "/usr/bin/setpriv";

struct CliRun {
    int status = -1;
    std::string err;
};

// quorvit-cli -C folder settings set Options URL new, as the user nobody.
CliRun setAsNobody(const fs::path &folder, const fs::path &errFile)
{
    const std::string program = (fs::path(QUORVIT_BIN_DIR) / "quorvit-cli").string();
    const pid_t child = ::fork();
    if (child == 0) {
        std::FILE *err = std::freopen(errFile.c_str(), "w", stderr);
        if (!err)
            ::_exit(127);
        ::execl(kSetpriv, kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", program.c_str(), "-C",
                folder.c_str(), "settings", "set", "Options", "URL", "new", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    CliRun run;
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child && WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    run.err = readAll(errFile);
    return run;
}

struct PermissionCase {
    const char *name;
    uid_t fileOwner;
    mode_t fileMode;
    uid_t folderOwner; // the folder is 0755: only its owner may add files
    bool written;
    bool inPlace; // the same inode, so hard links see the change
};

class SettingsPermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(SettingsPermissions, OwnerModeAndLinksStay)
{
    if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    const PermissionCase &c = GetParam();
    quorvit::test::TempFolder root("quorvit-perm");
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path folder = root / "work";
    const fs::path ini = folder / "quorvit.ini";
    const std::string before = "[Options]\r\nURL=old\r\n";
    fs::create_directory(folder);
    std::ofstream(ini, std::ios::binary) << before;
    fs::create_hard_link(ini, folder / "linked.ini");
    ASSERT_EQ(::chown(ini.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(ini.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    struct stat old {};
    ASSERT_EQ(::stat(ini.c_str(), &old), 0);

    const CliRun run = setAsNobody(folder, root / "stderr.txt");

    struct stat now {};
    ASSERT_EQ(::stat(ini.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, c.fileOwner);
    EXPECT_EQ(now.st_gid, c.fileOwner);
    EXPECT_EQ(now.st_mode & 07777, c.fileMode);
    if (c.written) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readAll(ini), "[Options]\r\nURL=new\r\n");
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quorvit-cli: Unable to write to ./quorvit.ini\n");
        EXPECT_EQ(readAll(ini), before);
    }
    if (!c.written || c.inPlace) {
        EXPECT_EQ(now.st_ino, old.st_ino);
        EXPECT_EQ(readAll(folder / "linked.ini"), readAll(ini));
    } else {
        EXPECT_NE(now.st_ino, old.st_ino); // replaced atomically
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsPermissions,
                         ::testing::Values(
                             // The rename would ignore the file's own permission: refused.
                             PermissionCase{"ReadOnlyFileInAWritableFolder", kNobody, 0444, kNobody, false, false},
                             PermissionCase{"FileAndFolderOfAnotherUser", kRoot, 0644, kRoot, false, false},
                             // A replaced file would change owner: written in place.
                             PermissionCase{"FileOfAnotherUserWritableByAll", kDaemon, 0666, kNobody, true, true},
                             // No new file can be made beside it: written in place.
                             PermissionCase{"WritableFileInAFolderOfAnotherUser", kNobody, 0640, kRoot, true, true},
                             PermissionCase{"WritableFileAndFolder", kNobody, 0600, kNobody, true, false}),
                         [](const ::testing::TestParamInfo<PermissionCase> &p) { return std::string(p.param.name); });

} // namespace
