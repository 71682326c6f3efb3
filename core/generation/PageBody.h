// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"
#include "text/HtmlConverter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace quorvit::generation {

struct PageBodyOptions {
    PhoneModel model = PhoneModel::C350;
    bool textToHtml = false;
    std::string caption;     // Windows-1251, the page title
    std::string toEndOfPage; // Windows-1251, the text of the link to the page end
};

// Where a body goes. Receives the body in chunks of any size.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write(const char *data, std::size_t size) = 0;
};

// Counts a body without keeping it: the size check before anything is written.
class CountingSink : public ByteSink {
  public:
    void write(const char *, std::size_t size) override { m_count += size; }
    std::uint64_t count() const { return m_count; }

  private:
    std::uint64_t m_count = 0;
};

// Appends to a std::ostream; the stream's state tells about failures.
class StreamSink : public ByteSink {
  public:
    explicit StreamSink(std::ostream &out) : m_out(out) {}
    void write(const char *data, std::size_t size) override;

  private:
    std::ostream &m_out;
};

// Turns a Windows-1251 source into a page body as it streams through: feed
// the source in chunks of any size, then finish(). With textToHtml the body is
// the page head, the text as text::HtmlConverter makes it, and the end anchor;
// without, the source without its CR and LF bytes (after the script line for
// the C650). The source ends at its last byte or just before its first 0x1A;
// whatever is fed after that is ignored. Output is buffered and reaches the
// sink in large chunks.
class PageBodyWriter {
  public:
    PageBodyWriter(const PageBodyOptions &options, ByteSink &sink);
    PageBodyWriter(const PageBodyWriter &) = delete;
    PageBodyWriter &operator=(const PageBodyWriter &) = delete;

    // False once the source has ended (0x1A seen): the caller may stop reading.
    bool feed(const char *data, std::size_t size);
    // Writes the end of the body and flushes everything to the sink.
    void finish();

    // Bytes handled since the last line break written (0x0D included).
    std::int32_t breakCount() const { return static_cast<std::int32_t>(m_converter.breakCount()); }
    // Body bytes produced so far, flushed or not.
    std::uint64_t bodySize() const { return m_written + m_fill; }

  private:
    void put(std::string_view bytes);
    void flush();

    const PageBodyOptions &m_options;
    ByteSink &m_sink;
    std::string m_head; // what the first source byte brings before itself
    text::HtmlConverter m_converter{text::LineEnd::Break};
    bool m_started = false;
    bool m_ended = false;
    bool m_finished = false;
    std::uint64_t m_written = 0;
    std::size_t m_fill = 0;
    std::array<char, 64 * 1024> m_buffer{};
};

// Converts a whole source stream into its page body on out; returns the body
// size. Reads in chunks and stops reading at 0x1A.
std::uint64_t makePageBody(std::istream &source, ByteSink &out, const PageBodyOptions &options);
std::uint64_t makePageBody(std::istream &source, std::ostream &out, const PageBodyOptions &options);

// The 24 bytes in front of a body: two counted "text/html" strings and the
// body size as a 16-bit big-endian number.
std::array<char, 24> pageHeader(std::uint16_t dataSize);

// Whether bytes are a whole page file: the header, as many body bytes as it
// names, and the closing 0xFF. A page a stopped run left fails.
bool isWholePage(std::string_view bytes);

} // namespace quorvit::generation
