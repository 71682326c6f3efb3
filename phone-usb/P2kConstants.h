// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Everything about the phone that was read from public host programs and
// Motorola's own device-side driver rather than seen on a phone. Each value
// names where it came from:
//   PC  p2kc, p2k-core (C++, libusb)      GM  moto-p2k, p2k.py (Python, tested on a V3r)
//   MP  mobile-p2kmoto, FS.pm (Perl)      FT  FlashTerminal (Python)
//   EZ  Motorola's pst-fd device driver (the phone's side of the same protocol)
// A usbmon capture from a real phone may prove any of them wrong; then the
// value here is the one place to change.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvit::usbphone {

using std::chrono::milliseconds;

// ---- Finding the phone -------------------------------------------------------

inline constexpr std::uint16_t kMotorolaVendor = 0x22B8;

enum class PhoneMode {
    P2k, // the test-command interface is there: files can be reached
    At,  // a CDC modem: must be told AT+MODE=8 first
};

struct KnownId {
    std::uint16_t vendor;
    std::uint16_t product;
    PhoneMode mode;
    std::string_view models;
};

// The C550 is missing: no source gives its ids. A phone not listed here is
// never touched.
inline constexpr std::array<KnownId, 4> kKnownIds{{
    // C380/C650 in P2K mode (GM, FT; a C380 lsusb in a public mailing-list post).
    {kMotorolaVendor, 0x4901, PhoneMode::P2k, "C380/C650"},
    // C380/C650 in AT mode (GM, FT; the same post).
    {kMotorolaVendor, 0x4902, PhoneMode::At, "C380/C650"},
    // C350 in AT mode (a 2004 kernel mailing-list thread).
    {kMotorolaVendor, 0x3802, PhoneMode::At, "C350"},
    // C350 in P2K mode: a guess by analogy with 4901/4902; no source names it.
    {kMotorolaVendor, 0x3801, PhoneMode::P2k, "C350 (guessed id)"},
}};

// The interface that carries P2K commands, by its string (PC); these phones
// number it 8 (GM, PC's log), which is tried when the strings cannot be read.
inline constexpr std::string_view kTestCommandInterface = "Motorola Test Command";
inline constexpr std::uint8_t kTestCommandInterfaceNumber = 8;
inline constexpr std::uint8_t kVendorSpecificClass = 0xFF;

// The AT side: the CDC data interface takes the switch command by bulk
// transfer once cdc_acm has let go of it (PC). Its string (PC), else its class.
inline constexpr std::string_view kDataInterface = "Motorola Data Interface";
inline constexpr std::uint8_t kCdcDataClass = 0x0A;

// PC sends "\r\n" by bulk, GM "\r" on the tty; a command line ends at the CR,
// so the bare CR is what both have in common.
inline constexpr std::string_view kSwitchCommand = "AT+MODE=8\r";

// Before the switch, as the tools that go through the tty do (PC): DTR and
// RTS raised, which many CDC modems wait for before they take data (the tty
// raises them on open), then echo off. CDC's SET_CONTROL_LINE_STATE goes to
// the modem's communication interface.
inline constexpr std::uint8_t kCdcCommunicationClass = 0x02;
inline constexpr std::uint8_t kCdcRequestTypeOut = 0x21; // class, to the interface
inline constexpr std::uint8_t kCdcSetControlLineState = 0x22;
inline constexpr std::uint16_t kCdcDtrAndRts = 0x0003;
inline constexpr std::string_view kEchoOffCommand = "ATE0\r";
inline constexpr std::string_view kModemOk = "OK";
inline constexpr std::string_view kModemError = "ERROR";

// ---- Endpoint 0 (PC, GM; EZ handles the same requests) -------------------------

inline constexpr std::uint8_t kRequestTypeOut = 0x41; // vendor, to the interface
inline constexpr std::uint8_t kRequestTypeIn = 0xC1;
inline constexpr std::uint8_t kRequestPoll = 0;
inline constexpr std::uint8_t kRequestRead = 1;
inline constexpr std::uint8_t kRequestCommand = 2;
// PC asks for 8 bytes; EZ answers 2 + 2 per queued message, at most 3.
inline constexpr std::size_t kPollLength = 8;
// PC and GM read one message per request.
inline constexpr std::uint16_t kMessagesPerRead = 1;

// ---- Commands ---------------------------------------------------------------

inline constexpr std::size_t kCommandHeaderSize = 8;
inline constexpr std::size_t kReplyHeaderSize = 8;
// Ids are 12 bits wide (PC, GM: "& 0xFFF"); bit 15 marks a reply (PC).
inline constexpr std::uint16_t kIdMask = 0x0FFF;
inline constexpr std::uint16_t kReplyFlag = 0x8000;

inline constexpr std::uint16_t kFileOpcode = 0x004A; // "FSAC" in PC

// The file sub-commands, the first u32 of a file command's payload (PC, GM).
enum class FileOp : std::uint32_t {
    Open = 0x00,
    Write = 0x02,
    Close = 0x04,
    Delete = 0x05,
    Search = 0x07,
    Volumes = 0x0A,
    FreeSpace = 0x0B,
};

// Largest write (PC, GM: 0x400).
inline constexpr std::size_t kMaxChunk = 1024;

// The free-space question is padded to a fixed size: 256 in PC and GM, 512 in
// FT. Two sources against one.
inline constexpr std::size_t kFreeSpacePayloadSize = 256;

// Volume names are UTF-16BE, separated by U+FFFE (PC, GM).
inline constexpr char16_t kVolumeSeparator = 0xFFFE;

// The search for files: the folder and the name pattern in UTF-16BE with
// U+FFFE between them ("/a/" FFFE "*"), padded to the same fixed size as
// the free-space question; the reply's data starts with a u16 count of the
// files found (PC). Asked before a delete, so that a name the phone does not
// hold is told apart from a delete that failed: the phone answers both with
// an error status (GM). A search that fails counts for its name only; a
// refused delete of that name is then not known to be a failure.
inline constexpr std::size_t kSearchPayloadSize = 256;

// Phone paths carry the volume (/a/l_p0); the C350's set has bare names
// (lcd_in), which go to the phone's one built-in volume. No source says where
// the C350 keeps them: /a is the volume PC starts from and the only one every
// model has.
inline constexpr std::string_view kDefaultVolume = "/a";

// No source states a limit; the list replies keep names in a fixed field whose
// width PC and GM work out from the reply. 255 bytes keeps every frame small.
inline constexpr std::size_t kMaxPathBytes = 255;

// New files get attribute 0 (PC, GM); the caller's value is passed through.

// Whether open empties an existing file nobody says: the file is deleted
// first, and the answer to that delete is not looked at (GM: a missing file
// answers with an error status).
inline constexpr bool kDeleteBeforeCreate = true;

// ---- Time-outs ------------------------------------------------------------------

// One control transfer: PC 1 s, GM 3 s. A poll that times out is asked
// again while the command's deadline runs: a phone that writes its flash
// holds the poll for longer than one transfer.
inline constexpr milliseconds kTransferTimeout{1000};
// Waiting for a reply: PC and GM give up after 5 s; a phone busy with its
// flash is given twice as long.
inline constexpr milliseconds kReplyDeadline{10000};
// A reply whose id is at most this many commands behind is one that came
// after its command had been given up; any other id is an error at once.
inline constexpr std::uint16_t kLateReplyWindow = 16;
// Between two polls: PC 0.1 ms, GM 1 ms.
inline constexpr milliseconds kPollInterval{1};
// The bulk write of the switch command (PC: 5 s).
inline constexpr milliseconds kSwitchWriteTimeout{2000};
// The modem's answer to each AT command: PC waits up to 5 s; a modem answers
// at once or not at all, and a phone being polled must not stall for long.
inline constexpr milliseconds kModemAnswerWait{1000};
// The phone leaves the bus and comes back in P2K mode: PC waits 1 s + 5 s, GM
// up to 10 s, FT 8 s. The longest.
inline constexpr milliseconds kSwitchDeadline{10000};
// How often the bus is looked at while waiting.
inline constexpr milliseconds kRescanInterval{250};
// After it has come back, GM leaves it 1 s before claiming.
inline constexpr milliseconds kSettleAfterSwitch{1000};
// A phone that ignored a switch is not asked again sooner than this.
inline constexpr milliseconds kSwitchRetryAfter{15000};

} // namespace quorvit::usbphone
