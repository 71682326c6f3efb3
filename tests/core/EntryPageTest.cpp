// SPDX-License-Identifier: GPL-2.0-or-later
// What a preview draws is the page Generate writes: the same planning and the
// same body, for every kind of source.

#include "GenerationTestSupport.h"
#include "generation/GenerationRun.h"
#include "generation/PageBody.h"
#include "settings/InterfaceTexts.h"
#include "settings/Settings.h"
#include "text/Cp1251.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace quorvit;
using namespace quorvit::generation;
using namespace quorvit::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(QUORVIT_TEST_DATA);

using List = EntryLists::List;

struct Row {
    const char *kind;
    fs::path source;
    bool textToHtml;
    const char *caption; // UTF-8; "" takes DefaultCaption
    PhoneModel model;
};

class EntryPageTest : public TempWorkDir {
  protected:
    settings::Settings m_settings;
    settings::InterfaceTexts m_texts;
    RecordingReporter m_reporter;
};

// A set of two entries, the row under test second: the preview of entry 2
// is the body of l_p1, byte for byte.
TEST_F(EntryPageTest, IsTheBodyGenerateWrites)
{
    const Row rows[] = {
        {"Windows-1251 text", kData / "encodings/cp1251/chekhov-khameleon.txt", true, "Хамелеон", PhoneModel::C550},
        {"UTF-8 text", kData / "encodings/utf-8/chekhov-khameleon.txt", true, "Хамелеон", PhoneModel::C650},
        {"KOI8-R text", kData / "encodings/koi8-r/pushkin-metel.txt", true, "Метель", PhoneModel::C350},
        {"text without HTML", kData / "encodings/utf-8/pushkin-metel.txt", false, "Метель", PhoneModel::C550},
        {"FB2", kData / "books/nested-utf8.fb2", false, "Книга", PhoneModel::C550},
        {"FB2 in a ZIP", kData / "books/cp1251.fb2.zip", true, "Книга", PhoneModel::C350},
        {"EPUB", kData / "books/epub3.epub", false, "Книга", PhoneModel::C650},
        {"DOCX", kData / "books/pandoc.docx", false, "Книга", PhoneModel::C550},
        {"ODT", kData / "books/pandoc.odt", true, "Книга", PhoneModel::C650},
        {"MOBI", kData / "books/calibre/pandoc.mobi", false, "Книга", PhoneModel::C550},
        {"AZW3", kData / "books/calibre/pandoc.azw3", true, "Книга", PhoneModel::C350},
        {"web page read as a book", kData / "books/pandoc.html", true, "Книга", PhoneModel::C550},
        {"web page copied as it is", kData / "books/pandoc.html", false, "Книга", PhoneModel::C550},
        {"empty caption row", kData / "encodings/cp1251/pushkin-metel.txt", true, "", PhoneModel::C550},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        EntryLists lists;
        for (int k = 0; k < 2; ++k)
            lists.setRow(List::File, k, fs::absolute(row.source).string());
        lists.setCount(List::File, 2);
        lists.setRow(List::Caption, 0, w1251("Первая"));
        lists.setRow(List::Caption, 1, w1251(row.caption));
        lists.setCount(List::Caption, 2);
        const GenerationRequest request{lists, row.model, row.textToHtml, m_settings, m_texts};

        const EntryPage page = entryPage(request, 1, m_reporter);
        ASSERT_EQ(page.outcome, GenerationOutcome::Done);
        ASSERT_EQ(generateSet(request, m_reporter), GenerationOutcome::Done);
        const auto header = pageHeader(static_cast<std::uint16_t>(page.body.size()));
        EXPECT_EQ(std::string(header.data(), header.size()) + page.body + "\xFF", readFile("upload/l_p1"));
        EXPECT_TRUE(m_reporter.boxes.empty());
    }
    // The default caption is the one of the entry's own number.
    EXPECT_NE(readFile("upload/l_p1").find("Text 2"), std::string::npos) << readFile("upload/l_p1");
}

// Refusals are Generate's own, told as Generate tells them; nothing is written.
TEST_F(EntryPageTest, RefusesAsGenerateRefuses)
{
    ASSERT_EQ(::mkfifo("pipe.txt", 0666), 0);
    writeFile("cafe.txt", "Caf\xC3\xA9\n");
    writeFile("long.txt", std::string(70000, 'a'));
    const struct {
        const char *source;
        bool textToHtml;
        const char *boxText; // the start of the box's text (UTF-8)
    } cases[] = {
        {"missing.txt", true, "Элемент 1: файл «missing.txt» не найден."},
        {"pipe.txt", false, "Не удалось прочитать файл pipe.txt"},
        {"cafe.txt", true, "Файл cafe.txt"},
        {"long.txt", false, "Элемент 1: страница из файла «long.txt» занимает 70"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        RecordingReporter reporter;
        EntryLists lists;
        lists.setRow(List::File, 0, c.source);
        lists.setCount(List::File, 1);
        const GenerationRequest request{lists, PhoneModel::C550, c.textToHtml, m_settings, m_texts};
        EXPECT_NE(entryPage(request, 0, reporter).outcome, GenerationOutcome::Done);
        ASSERT_EQ(reporter.boxes.size(), 1u);
        EXPECT_NE(reporter.boxes[0].text.find(w1251(c.boxText)), std::string::npos)
            << text::toUtf8(reporter.boxes[0].text);
        EXPECT_FALSE(fs::exists("upload/l_p0"));
    }
    // An empty row is nothing to generate, as for Generate.
    RecordingReporter reporter;
    const EntryLists empty;
    EXPECT_EQ(entryPage({empty, PhoneModel::C350, true, m_settings, m_texts}, 0, reporter).outcome,
              GenerationOutcome::NothingToGenerate);
    EXPECT_EQ(reporter.statuses, std::vector<std::string>{m_texts.nothingToGenerate});
}

} // namespace
