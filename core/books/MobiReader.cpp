// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/MobiReader.h"

#include "books/BookText.h"
#include "books/XhtmlContent.h"
#include "books/XmlStream.h"

#include <mobi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvit::books::detail {

namespace {

// The Palm database header: type and creator at 60, the record count at 78 - 2,
// then 8 bytes for each record, its offset first.
constexpr std::size_t kPdbHeader = 78;
constexpr std::size_t kRecordEntry = 8;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

BookError problem(Problem kind, std::string detail = {}, std::string detailRu = {})
{
    BookError error;
    error.problem = kind;
    error.detail = std::move(detail);
    error.detailRu = std::move(detailRu);
    return error;
}

BookError notMobi(std::string detail, std::string detailRu)
{
    return problem(Problem::NotABook, std::move(detail), std::move(detailRu));
}

std::string libmobiWords(MOBI_RET code)
{
    switch (code) {
    case MOBI_DATA_CORRUPT: return "libmobi: corrupted data";
    case MOBI_BUFFER_END: return "libmobi: a record ends too early";
    case MOBI_FILE_UNSUPPORTED: return "libmobi: unsupported document type";
    case MOBI_MALLOC_FAILED: return "libmobi: out of memory";
    case MOBI_FILE_ENCRYPTED: return "libmobi: encrypted data";
    default: return "libmobi: error " + std::to_string(static_cast<int>(code));
    }
}

// What the headers say, checked before libmobi trusts them: a file of another
// kind, a record list longer than the file, more text than a book may have.
std::optional<BookError> checkHeaders(std::string_view bytes)
{
    if (bytes.size() < kPdbHeader)
        return notMobi("it is too short for a MOBI book", "он слишком короток для книги MOBI");
    const std::string_view kind = bytes.substr(60, 8);
    if (kind != "BOOKMOBI" && kind != "TEXtREAd")
        return notMobi("it has no MOBI header", "у него нет заголовка MOBI");
    const std::uint32_t records = bigEndian(bytes, 76, 2);
    if (records == 0 || kPdbHeader + records * kRecordEntry > bytes.size())
        return problem(Problem::DamagedFile, "it declares " + std::to_string(records) + " records");
    // libmobi takes a record's size as the next one's offset less its own.
    std::size_t previous = kPdbHeader + records * kRecordEntry;
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint32_t offset = bigEndian(bytes, kPdbHeader + i * kRecordEntry, 4);
        if (offset > bytes.size())
            return problem(Problem::DamagedFile,
                           "it ends before its record " + std::to_string(i + 1) + " of " + std::to_string(records));
        if (offset < previous)
            return problem(Problem::DamagedFile, "its record " + std::to_string(i + 1) + " starts inside another");
        previous = offset;
    }
    const std::uint32_t first = bigEndian(bytes, kPdbHeader, 4);
    if (bytes.size() - first < 16)
        return problem(Problem::DamagedFile, "its first record is too short");
    const std::string_view record0 = bytes.substr(first);
    // Offset 12 of the first record: 0 is no encryption, 1 and 2 are Mobipocket's DRM.
    if (bigEndian(record0, 12, 2) != 0)
        return problem(Problem::Drm);
    BookError tooLarge = problem(Problem::TextTooLarge);
    tooLarge.size = bigEndian(record0, 4, 4);
    if (tooLarge.size > kMaxTextBytes)
        return tooLarge;
    const std::uint32_t textRecords = bigEndian(record0, 8, 2);
    if (textRecords >= records)
        return problem(Problem::DamagedFile, "it declares " + std::to_string(textRecords) + " text records in " +
                                                 std::to_string(records) + " records");
    return std::nullopt;
}

// A label of the contents, kept in the CNCX records: its length as a
// variable-width number (7 bits a byte, the last byte's high bit set), then
// its bytes. The offset's high half picks the record.
std::string cncxLabel(const MOBIIndx &ncx, std::uint32_t offset)
{
    const MOBIPdbRecord *record = ncx.cncx_record;
    for (std::uint32_t i = offset >> 16; record && i > 0 && i <= ncx.cncx_records_count; --i)
        record = record->next;
    std::size_t at = offset & 0xFFFF;
    if (!record || !record->data || at >= record->size)
        return {};
    std::size_t length = 0;
    for (int i = 0; i < 4 && at < record->size; ++i) {
        const unsigned char byte = record->data[at++];
        length = length << 7 | (byte & 0x7F);
        if (byte & 0x80)
            break;
    }
    length = std::min({length, record->size - at, kMaxHeadingBytes * 4});
    return std::string(reinterpret_cast<const char *>(record->data + at), length);
}

const MOBIIndexTag *findTag(const MOBIIndexEntry &entry, std::size_t id)
{
    for (std::size_t i = 0; i < entry.tags_count; ++i)
        if (entry.tags[i].tagid == id && entry.tags[i].tagvalues_count > 0)
            return &entry.tags[i];
    return nullptr;
}

struct TocEntry {
    std::string title; // UTF-8
    int level = 1;
};

// Where the contents of a MOBI book (not KF8) points: libmobi marks each
// place in the text with an anchor whose id is its position, ten digits.
std::map<std::string, std::vector<TocEntry>> kf7Contents(const MOBIRawml &rawml)
{
    std::map<std::string, std::vector<TocEntry>> starts;
    if (!rawml.ncx || !rawml.ncx->entries || mobi_is_rawml_kf8(&rawml))
        return starts;
    for (std::size_t i = 0; i < rawml.ncx->entries_count; ++i) {
        const MOBIIndexEntry &entry = rawml.ncx->entries[i];
        const MOBIIndexTag *position = findTag(entry, 1);
        if (!position)
            continue;
        char id[16];
        std::snprintf(id, sizeof id, "%010u", static_cast<unsigned>(position->tagvalues[0]));
        TocEntry toc;
        if (const MOBIIndexTag *label = findTag(entry, 3))
            toc.title = cncxLabel(*rawml.ncx, label->tagvalues[0]);
        if (const MOBIIndexTag *depth = findTag(entry, 4))
            toc.level = static_cast<int>(std::min<std::uint32_t>(depth->tagvalues[0], 100)) + 1;
        starts[id].push_back(std::move(toc));
    }
    return starts;
}

struct MobiFree {
    void operator()(MOBIData *data) const { mobi_free(data); }
    void operator()(MOBIRawml *rawml) const { mobi_free_rawml(rawml); }
    void operator()(std::FILE *file) const { std::fclose(file); }
    void operator()(char *text) const { std::free(text); }
};

std::string takeString(char *text)
{
    const std::unique_ptr<char, MobiFree> owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

} // namespace

std::optional<BookError> readMobi(std::string_view bytes, BookText &out, const ReadOptions &options, BookInfo &info)
{
    if (auto failure = checkHeaders(bytes))
        return failure;
    const std::unique_ptr<MOBIData, MobiFree> data(mobi_init());
    if (!data)
        return problem(Problem::DamagedFile, libmobiWords(MOBI_MALLOC_FAILED));
    {
        // libmobi reads from a stream only; the bytes stay where they are.
        const std::unique_ptr<std::FILE, MobiFree> file(fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb"));
        if (!file)
            return problem(Problem::CannotOpen, "cannot read from memory");
        if (const MOBI_RET loaded = mobi_load_file(data.get(), file.get()); loaded != MOBI_SUCCESS)
            return problem(Problem::DamagedFile, libmobiWords(loaded));
    }
    // A hybrid file's KF8 part has a first record of its own.
    if (mobi_is_encrypted(data.get()))
        return problem(Problem::Drm);
    if (mobi_is_replica(data.get()))
        return notMobi("it is a print replica, a PDF inside a Kindle book", "это копия печатной книги, PDF внутри");

    // With its contents when they can be had, else without them.
    std::unique_ptr<MOBIRawml, MobiFree> rawml;
    MOBI_RET parsed = MOBI_SUCCESS;
    for (const bool contents : {true, false}) {
        rawml.reset(mobi_init_rawml(data.get()));
        if (!rawml)
            return problem(Problem::DamagedFile, libmobiWords(MOBI_MALLOC_FAILED));
        parsed = mobi_parse_rawml_opt(rawml.get(), data.get(), contents, false, true);
        if (parsed == MOBI_SUCCESS || parsed == MOBI_FILE_ENCRYPTED)
            break;
    }
    if (parsed != MOBI_SUCCESS)
        return parsed == MOBI_FILE_ENCRYPTED ? problem(Problem::Drm)
                                             : problem(Problem::DamagedFile, libmobiWords(parsed));
    auto contents = kf7Contents(*rawml);
    const bool byContents = !contents.empty();

    info.title = BookText::plainW1251(takeString(mobi_meta_get_title(data.get())));
    if (info.title.empty())
        info.title = BookText::plainW1251(data->mh && data->mh->full_name ? data->mh->full_name : "");
    info.author = BookText::plainW1251(takeString(mobi_meta_get_author(data.get())));

    bool any = false;
    bool started = false;
    for (const MOBIPart *part = rawml->markup; part && !out.stopped(); part = part->next) {
        if (part->type != T_HTML || !part->data || part->size == 0)
            continue;
        const std::string name = "part" + std::to_string(part->uid) + ".html";
        const auto xml =
            XmlStream::html(std::string_view(reinterpret_cast<const char *>(part->data), part->size), name);
        if (!xml)
            continue;
        any = true;
        XhtmlContent content(out, options, name);
        if (!byContents) {
            content.onHeading = [&](int level) {
                if (level <= 3)
                    out.startChapter(level);
            };
        } else {
            // Once for each place, however often the book repeats its anchor.
            content.onId = [&](const std::string &id) {
                if (const auto it = contents.find(id); it != contents.end() && started) {
                    for (const TocEntry &entry : it->second)
                        out.startChapter(entry.level, entry.title);
                    contents.erase(it);
                }
            };
        }
        while (!out.stopped() && xml->next()) {
            if (!started && xml->node() == XmlStream::Node::Start && xml->localName() == "body") {
                started = true;
                out.startChapter(0, takeString(mobi_meta_get_title(data.get())));
            }
            if (auto failure = content.visit(*xml))
                return failure;
        }
    }
    if (!any)
        return notMobi("it holds no text", "в нём нет текста");
    return std::nullopt;
}

} // namespace quorvit::books::detail
