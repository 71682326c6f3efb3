// SPDX-License-Identifier: GPL-2.0-or-later
#include "PageBody.h"

#include "text/Cp1251.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace quorvit::generation {

namespace {

constexpr unsigned char kEndOfText = 0x1A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

void StreamSink::write(const char *data, std::size_t size)
{
    m_out.write(data, static_cast<std::streamsize>(size));
}

PageBodyWriter::PageBodyWriter(const PageBodyOptions &options, ByteSink &sink) : m_options(options), m_sink(sink)
{
    if (m_options.textToHtml) {
        if (m_options.model == PhoneModel::C650)
            m_head += text::kScriptLine;
        m_head += text::kHeadStart;
        m_head += text::toUtf8(m_options.caption);
        m_head += text::kHeadEnd;
        m_head += text::toUtf8(m_options.toEndOfPage);
        m_head += text::kLinkEnd;
    } else if (m_options.model == PhoneModel::C650) {
        put(text::kScriptLine);
    }
}

void PageBodyWriter::put(std::string_view bytes)
{
    if (m_fill + bytes.size() > m_buffer.size())
        flush();
    if (bytes.size() > m_buffer.size()) {
        m_sink.write(bytes.data(), bytes.size());
        m_written += bytes.size();
        return;
    }
    std::memcpy(m_buffer.data() + m_fill, bytes.data(), bytes.size());
    m_fill += bytes.size();
}

void PageBodyWriter::flush()
{
    if (m_fill == 0)
        return;
    m_sink.write(m_buffer.data(), m_fill);
    m_written += m_fill;
    m_fill = 0;
}

bool PageBodyWriter::feed(const char *data, std::size_t size)
{
    if (m_ended || size == 0)
        return !m_ended;
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    const auto *end = in + size;

    if (!m_options.textToHtml) {
        // The source as it is, without its line-end bytes.
        while (in < end) {
            if (m_fill + 1 > m_buffer.size())
                flush();
            const unsigned char c = *in++;
            if (c == kEndOfText) {
                m_ended = true;
                break;
            }
            m_buffer[m_fill] = static_cast<char>(c);
            m_fill += (c != kCr && c != kLf) ? 1 : 0;
        }
        return !m_ended;
    }

    if (!m_started && *in != kEndOfText) {
        m_started = true;
        put(m_head);
    }
    // The converter writes straight into the buffer, a piece of the source
    // at a time that is sure to fit.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < size && !m_converter.ended(); at += kPiece) {
        if (m_buffer.size() - m_fill < text::HtmlConverter::outputRoom(kPiece))
            flush();
        const std::size_t piece = std::min(kPiece, size - at);
        m_fill += m_converter.convert(data + at, piece, m_buffer.data() + m_fill);
    }
    m_ended = m_converter.ended();
    return !m_ended;
}

void PageBodyWriter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_ended = true;
    if (m_options.textToHtml)
        put(text::kEndAnchor);
    flush();
}

std::uint64_t makePageBody(std::istream &source, ByteSink &out, const PageBodyOptions &options)
{
    PageBodyWriter writer(options, out);
    std::string chunk(kChunk, '\0');
    while (source) {
        source.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(source.gcount());
        if (got == 0 || !writer.feed(chunk.data(), got))
            break;
    }
    writer.finish();
    return writer.bodySize();
}

std::uint64_t makePageBody(std::istream &source, std::ostream &out, const PageBodyOptions &options)
{
    StreamSink sink(out);
    return makePageBody(source, sink, options);
}

std::array<char, 24> pageHeader(std::uint16_t dataSize)
{
    std::array<char, 24> header{};
    constexpr std::string_view kType = "\x0A"
                                       "text/html";
    std::memcpy(header.data(), kType.data(), kType.size());      // 0..9, 10 is 0x00
    std::memcpy(header.data() + 11, kType.data(), kType.size()); // 11..20, 21 is 0x00
    header[22] = static_cast<char>(dataSize >> 8);
    header[23] = static_cast<char>(dataSize & 0xFF);
    return header;
}

bool isWholePage(std::string_view bytes)
{
    if (bytes.size() < 25)
        return false;
    const auto dataSize = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[22]) << 8) |
                                                     static_cast<unsigned char>(bytes[23]));
    const auto header = pageHeader(dataSize);
    return bytes.substr(0, header.size()) == std::string_view(header.data(), header.size()) &&
           bytes.size() == std::size_t{dataSize} + 25 && static_cast<unsigned char>(bytes.back()) == 0xFF;
}

} // namespace quorvit::generation
