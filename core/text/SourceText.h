// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/SourceDecoder.h"
#include "text/SourceEncoding.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::text {

// A source file read as Windows-1251 text in pieces, decoded from its
// encoding on the way (SourceDecoder); a Windows-1251 source comes byte for
// byte. Memory stays bounded: one piece of at most kPiece bytes at a time.
class SourceText {
  public:
    static constexpr std::size_t kPiece = 64 * 1024;

    SourceText(const std::filesystem::path &path, SourceEncoding encoding,
               std::optional<char> replacement = std::nullopt);

    bool isOpen() const { return m_in.is_open(); }
    // The next piece of text into out (replacing what it held). False when
    // there is no more: at the end of the text (0x1A, the text's last byte, is
    // given), on a read error (readFailed()) or on a problem (problem()).
    bool next(std::string &out);

    bool readFailed() const { return m_readFailed; }
    const std::optional<DecodeProblem> &problem() const { return m_decoder.problem(); }
    std::uint64_t replaced() const { return m_decoder.replaced(); }
    const Replacements &replacements() const { return m_decoder.replacements(); }

  private:
    std::ifstream m_in;
    SourceDecoder m_decoder;
    std::vector<char> m_chunk;
    bool m_done = false;
    bool m_readFailed = false;
};

// Watches a decoded text as its pieces stream by: where its first NUL byte
// stands (line and column from 1, as a decode problem is placed) and how long
// it is. A NUL byte is no text in any encoding and would pass into a page or a
// part unseen.
class TextWatch {
  public:
    // True when piece holds a NUL byte; line() and column() then name it.
    bool nulIn(std::string_view piece);
    std::uint64_t line() const { return m_line; }
    std::uint64_t column() const { return m_column; }
    std::uint64_t length() const { return m_length; }

  private:
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    std::uint64_t m_length = 0;
};

} // namespace quorvit::text
