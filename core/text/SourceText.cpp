// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/SourceText.h"

#include <algorithm>

namespace quorvit::text {

SourceText::SourceText(const std::filesystem::path &path, SourceEncoding encoding, std::optional<char> replacement)
    : m_in(path, std::ios::binary), m_decoder(encoding, replacement), m_chunk(kPiece)
{
    m_done = !m_in.is_open();
}

bool SourceText::next(std::string &out)
{
    out.clear();
    while (!m_done && out.empty()) {
        m_in.read(m_chunk.data(), static_cast<std::streamsize>(m_chunk.size()));
        const auto got = static_cast<std::size_t>(m_in.gcount());
        if (m_in.bad()) {
            m_readFailed = true;
            m_done = true;
            return false;
        }
        if (got == 0) {
            m_decoder.finish(out);
            m_done = true;
        } else if (!m_decoder.feed(std::string_view(m_chunk.data(), got), out)) {
            m_done = true;
        }
    }
    return !out.empty();
}

bool TextWatch::nulIn(std::string_view piece)
{
    m_length += piece.size();
    const std::size_t nul = piece.find('\0');
    const std::string_view before = piece.substr(0, nul);
    const auto lineFeeds = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
    m_line += lineFeeds;
    m_column = lineFeeds > 0 ? before.size() - before.rfind('\n') : m_column + before.size();
    return nul != std::string_view::npos;
}

} // namespace quorvit::text
