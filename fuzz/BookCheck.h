// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "FuzzCheck.h"
#include "books/Book.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What any book must give, however broken: chapters numbered 1, 2, ... with
// short one-line headings, text only inside a chapter, and in the HTML form
// no markup but the escapes and <i>, <b> tags closed on the line that opens them.
namespace fuzzsupport {

class CheckingSink : public quorvit::books::BookSink {
  public:
    explicit CheckingSink(quorvit::books::TextForm form) : m_form(form) {}

    bool chapter(const quorvit::books::Chapter &chapter) override
    {
        FUZZ_CHECK(chapter.number == ++chapters);
        FUZZ_CHECK(m_line.empty());
        for (const auto &heading : chapter.headings) {
            FUZZ_CHECK(!heading.text.empty() && heading.text.size() <= quorvit::books::kMaxHeadingBytes);
            FUZZ_CHECK(heading.text.find('\n') == std::string::npos);
            FUZZ_CHECK(heading.level >= 0);
        }
        return true;
    }

    bool text(std::string_view piece) override
    {
        FUZZ_CHECK(chapters > 0);
        for (const char c : piece) {
            if (c == '\n') {
                checkLine();
                m_line.clear();
            } else {
                m_line += c;
            }
        }
        bytes += piece.size();
        return true;
    }

    // After a book read to its end: the text ends with a line end.
    void checkEnd() const { FUZZ_CHECK(m_line.empty()); }

    std::int64_t chapters = 0;
    std::size_t bytes = 0;

  private:
    void checkLine() const
    {
        if (m_form != quorvit::books::TextForm::Html)
            return;
        std::vector<char> open;
        const std::string_view line = m_line;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '&') {
                const std::string_view rest = line.substr(i);
                FUZZ_CHECK(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"));
            } else if (line[i] == '<') {
                const std::string_view rest = line.substr(i);
                if (rest.starts_with("<i>") || rest.starts_with("<b>")) {
                    open.push_back(rest[1]);
                    i += 2;
                } else {
                    FUZZ_CHECK(rest.size() >= 4 && rest[1] == '/' && rest[3] == '>');
                    FUZZ_CHECK(!open.empty() && open.back() == rest[2]);
                    open.pop_back();
                    i += 3;
                }
            } else {
                FUZZ_CHECK(line[i] != '>');
            }
        }
        FUZZ_CHECK(open.empty());
    }

    quorvit::books::TextForm m_form;
    std::string m_line;
};

inline void checkBook(const std::uint8_t *data, std::size_t size, const char *name, quorvit::books::BookFormat format)
{
    using namespace quorvit;
    books::ReadOptions options;
    // The length picks the form, so that every byte is the book's and a seed is a book as it stands.
    options.form = size & 1 ? books::TextForm::Plain : books::TextForm::Html;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    CheckingSink sink(options.form);
    const books::BookResult result = books::readBook(books::BookInput::memory(name, bytes), format, sink, options);
    FUZZ_CHECK(!result.stopped);
    FUZZ_CHECK(result.chapters == sink.chapters);
    if (result.error) {
        FUZZ_CHECK(result.error->file == name);
        const std::string message = books::errorText(*result.error, MessageLanguage::English);
        FUZZ_CHECK(message.find(name) != std::string::npos);
    } else {
        sink.checkEnd();
    }
    FUZZ_CHECK((result.unmappable.count == 0) == result.unmappable.examples.empty());
    FUZZ_CHECK(result.unmappable.count ==
               result.unmappable.dropped + result.unmappable.transliterated + result.unmappable.replaced);
    FUZZ_CHECK(result.warnings.size() <= books::BookResult::kMaxWarnings);
    for (const books::BookWarning &warning : result.warnings)
        FUZZ_CHECK(books::warningText(name, warning, MessageLanguage::English).find(name) != std::string::npos);
}

} // namespace fuzzsupport
