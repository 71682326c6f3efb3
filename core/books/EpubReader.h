// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvit::books::detail {

class BookText;
class XmlStream;
class ZipArchive;

// An EPUB 2 or 3 book: META-INF/container.xml names the package document,
// whose spine gives the reading order (items marked linear="no" come last);
// chapters start where the navigation document (EPUB 3) or the NCX (EPUB 2)
// points, down to an element's id, or, in a book without either or whose
// contents mostly lead nowhere, at every spine item, titled by its first
// heading.
class EpubReader {
  public:
    EpubReader(ZipArchive &archive, BookText &out, const ReadOptions &options);

    // Reads to the end. An error is returned with the member it concerns but
    // without the file name.
    std::optional<BookError> read();
    const BookInfo &info() const { return m_info; }

    // A reference inside the archive, split from its fragment and unescaped.
    struct Reference {
        std::string path;
        std::string fragment;
    };
    // href relative to the folder of `from` (a member path). Nothing for a
    // reference that leaves the book (another scheme); unsafe is set when it
    // climbs out of the archive.
    static std::optional<Reference> resolve(const std::string &from, const std::string &href, bool &unsafe);

    // No package may list more items or entries than this; more are an error.
    static constexpr std::size_t kMaxItems = 10000;
    // Longer ids and references are no book's; they are passed over.
    static constexpr std::size_t kMaxReference = 1024;

  private:
    struct Item {
        std::string path;
        std::string mediaType;
        std::string properties;
    };
    struct TocEntry {
        Reference target;
        std::string title; // UTF-8
        int level = 1;
    };
    using Visit = std::function<std::optional<BookError>(XmlStream &)>;

    std::optional<BookError> parse(const std::string &path, const Visit &visit, bool mayLeaveOut = false);
    // A page or the contents: when it is empty or holds no element, even read
    // as a reader would (words without markup, other bytes), it is left out
    // with a warning rather than failing the book; read() still fails the
    // book when none of its pages could be read.
    std::optional<BookError> parseOrLeaveOut(const std::string &path, const Visit &visit);
    std::optional<BookError> readContainer(std::string &packagePath);
    std::optional<BookError> readPackage(const std::string &packagePath);
    std::optional<BookError> readNav(const std::string &path);
    std::optional<BookError> readNcx(const std::string &path);
    std::optional<BookError> readContent(const Item &item);
    std::optional<BookError> addEntry(const std::string &from, const std::string &href, const std::string &title,
                                      int level);
    void startChapters(const std::vector<std::size_t> &entries);

    ZipArchive &m_archive;
    BookText &m_out;
    const ReadOptions &m_options;
    BookInfo m_info;
    std::string m_titleUtf8;

    std::map<std::string, Item> m_manifest; // by id
    std::vector<std::string> m_spine;       // ids, reading order
    std::string m_ncxId;
    std::vector<TocEntry> m_toc;
    std::string m_tocPath; // the navigation document or NCX
    // Entries that start a chapter at a file's beginning, or at an element's id.
    std::map<std::string, std::vector<std::size_t>> m_fileStarts;
    std::map<std::string, std::map<std::string, std::vector<std::size_t>>> m_idStarts;
    bool m_chapterOpen = false;
    std::set<std::string> m_leftOut;         // members left out, each told once
    std::optional<BookError> m_firstLeftOut; // why the first of them was
    bool m_textRead = false;                 // a member of the reading order was read
};

} // namespace quorvit::books::detail
