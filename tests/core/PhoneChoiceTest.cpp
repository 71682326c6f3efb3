// SPDX-License-Identifier: GPL-2.0-or-later
#include "phone/PhoneChoice.h"
#include "phone/DynamicPhoneLibrary.h"

#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quorvit::phone;
namespace fs = std::filesystem;

TEST(PhoneChoice, ParsesTheStoredText)
{
    struct Case {
        const char *text;
        PhoneChoice::Kind kind;
        const char *file;
        const char *stored;
    };
    const Case cases[] = {
        {"virtual", PhoneChoice::Kind::Virtual, "libp2kapi.so", "virtual"},
        {"Virtual", PhoneChoice::Kind::Virtual, "libp2kapi.so", "virtual"},
        {"usb", PhoneChoice::Kind::Usb, "libp2kapi-usb.so", "usb"},
        {"USB", PhoneChoice::Kind::Usb, "libp2kapi-usb.so", "usb"},
        {"usb ", PhoneChoice::Kind::Library, "usb ", "usb "},
        {"libother.so", PhoneChoice::Kind::Library, "libother.so", "libother.so"},
        {"/opt/p/libp.so", PhoneChoice::Kind::Library, "/opt/p/libp.so", "/opt/p/libp.so"},
        {"./libp.so", PhoneChoice::Kind::Library, "./libp.so", "./libp.so"},
    };
    for (const Case &c : cases) {
        const PhoneChoice choice = PhoneChoice::parse(c.text);
        EXPECT_EQ(choice.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(choice.fileName(), fs::path(c.file)) << '"' << c.text << '"';
        EXPECT_EQ(choice.text(), c.stored) << '"' << c.text << '"';
    }
    // No choice is the build's: the virtual phone here, the USB driver in the package.
    EXPECT_EQ(PhoneChoice::parse("").text(), QUORVIT_DEFAULT_PHONE);
}

TEST(PhoneChoice, LoadsTheLibraryTheChoiceNames)
{
    // Both built libraries export the seven calls; the USB one needs no phone to load.
    for (const char *text : {"virtual", "usb"}) {
        const auto loaded = DynamicPhoneLibrary::load(QUORVIT_BIN_DIR, PhoneChoice::parse(text));
        EXPECT_TRUE(loaded.library) << text << ": " << loaded.error;
    }

    quorvit::test::TempFolder folder("quorvit-choice");
    const fs::path copy = folder / "libcopied.so";
    fs::copy_file(fs::path(QUORVIT_BIN_DIR) / "libp2kapi.so", copy);
    const auto byPath = DynamicPhoneLibrary::load({}, PhoneChoice::parse(copy.string()));
    EXPECT_TRUE(byPath.library) << byPath.error;

    // A path is taken as it is: nothing of that name beside the program counts.
    const fs::path missing = folder / "libp2kapi.so";
    const auto notThere = DynamicPhoneLibrary::load(QUORVIT_BIN_DIR, PhoneChoice::parse(missing.string()));
    EXPECT_FALSE(notThere.library);
    EXPECT_NE(notThere.error.find(missing.string()), std::string::npos) << notThere.error;

    // A library without the seven calls is refused, and the error names it.
    const auto wrong = DynamicPhoneLibrary::load({}, PhoneChoice::parse("libz.so.1"));
    EXPECT_FALSE(wrong.library);
    EXPECT_NE(wrong.error.find("P2K_Init"), std::string::npos) << wrong.error;
}

TEST(PhoneChoice, AnInstalledProgramFindsItsLibrariesInItsPrivateFolder)
{
    // usr/bin/<program> and usr/lib/quorvit/<libraries>, nothing on the system's path.
    quorvit::test::TempFolder top("quorvit-installed");
    const fs::path bin = top / "usr/bin";
    const fs::path privateFolder = top / "usr/lib/quorvit";
    fs::create_directories(bin);
    fs::create_directories(privateFolder);
    fs::copy_file(fs::path(QUORVIT_BIN_DIR) / "libp2kapi-usb.so", privateFolder / "libp2kapi-usb.so");
    const auto usb = DynamicPhoneLibrary::load(bin, PhoneChoice::parse("usb"));
    EXPECT_TRUE(usb.library) << usb.error;

    // A broken library there is reported under its own name, not as missing.
    std::ofstream(privateFolder / "libp2kapi.so") << "not a library";
    const auto broken = DynamicPhoneLibrary::load(bin, PhoneChoice::parse("virtual"));
    EXPECT_FALSE(broken.library);
    EXPECT_NE(broken.error.find((privateFolder / "libp2kapi.so").string()), std::string::npos) << broken.error;
}
