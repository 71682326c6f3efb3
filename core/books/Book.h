// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "text/Messages.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Books as readers keep them: FB2 (plain or zipped), EPUB 2 and 3, saved web
// pages (HTML), office documents (DOCX, ODT) and Kindle books (MOBI, AZW3). A book
// is read as it streams, never as a whole tree in memory, and comes out as
// Windows-1251 text in chapters, so that the page conversion and the split
// take it as they take a decoded plain text.
namespace quorvit::books {

enum class BookFormat {
    PlainText, // not a book: the plain-text path as before
    Fb2,
    Fb2Zip,
    Epub,
    Html, // a saved web page: read as a book only where it would be converted as a text
    Docx,
    Odt,
    Mobi, // also AZW3, AZW and PRC: whatever libmobi reads
};

// By the file name alone: ".fb2", ".fb2.zip" or ".zip", ".epub", ".htm" or
// ".html", ".docx", ".odt", ".mobi", ".azw3", ".azw", ".prc", any letter case.
BookFormat bookFormat(std::string_view fileName);

// Whether the file is read as a book: FB2 and EPUB always, HTML only where its
// text is converted (the split, Generate with HTML conversion on); otherwise
// an HTML page is copied as it is.
bool readsAsBook(std::string_view fileName, bool convertsText);

// How a book's text is written.
enum class TextForm {
    // Text only: emphasis dropped, "<", ">" and "&" as they are.
    Plain,
    // For an HTML page: "<", ">" and "&" escaped, emphasis as <i>, strong text
    // and chapter titles as <b>, closed at every line end.
    Html,
};

struct ReadOptions {
    TextForm form = TextForm::Html;
    // Of the image marker and of the notes' title where the book has none.
    MessageLanguage language = MessageLanguage::Russian;
};

// No member of an archive is read when it says it unpacks to more than this.
inline constexpr std::uint64_t kMaxMemberBytes = 256ull * 1024 * 1024;
// A book whose text comes to more than this is refused: a few kilobytes of
// archive can name one page thousands of times.
inline constexpr std::uint64_t kMaxTextBytes = 512ull * 1024 * 1024;
// Chapter titles longer than this are cut (the text keeps the whole title).
inline constexpr std::size_t kMaxHeadingBytes = 200;

// One title of the book's outline. Level 0 is the book (or its notes), 1 a
// top-level section or table-of-contents entry, 2 one inside it, and so on.
struct Heading {
    std::string text; // Windows-1251, plain (never escaped), one line
    int level = 0;
};

// Where a chapter starts. Titles that have no text of their own before the
// next title ("Part One" right before "Chapter 1") open the same chapter, so
// one chapter can carry several headings, outermost first.
struct Chapter {
    std::int64_t number = 0; // 1, 2, ... in reading order
    std::vector<Heading> headings;
    // The innermost heading with text, or "" for an untitled chapter.
    std::string title() const;
};

// What a book hands over while it is read. Returning false from either call
// stops the reading at once (readBook then reports stopped, not an error).
class BookSink {
  public:
    virtual ~BookSink() = default;
    // A chapter begins: everything text() gets from now on belongs to it,
    // starting with its title lines. Text before the first chapter never occurs.
    virtual bool chapter(const Chapter &chapter) = 0;
    // Windows-1251 text, lines ended by '\n', in pieces of any size.
    virtual bool text(std::string_view piece) = 0;
};

// What a book is, from its metadata. Windows-1251.
struct BookInfo {
    std::string title;
    std::string author; // authors joined by ", "
};

// Characters that Windows-1251 cannot hold. Invisible ones and marks over a
// letter were left out, the others written in their nearest readable form
// ("e" for "é", "<=" for "≤"), or as "?" where nothing fits.
struct Unmappable {
    std::uint64_t count = 0; // all of them
    std::uint64_t dropped = 0;
    std::uint64_t transliterated = 0;
    std::uint64_t replaced = 0;
    std::vector<char32_t> examples; // distinct code points, in order of appearance, at most kMaxExamples
    bool moreKinds = false;         // there were other code points than the examples
    std::string firstChapter;       // title of the chapter of the first one (Windows-1251)
    std::uint64_t firstLine = 0;    // 1-based line of that chapter (its title lines included)
    static constexpr std::size_t kMaxExamples = 8;
};

enum class Problem {
    CannotOpen,      // the file cannot be opened or read
    DamagedArchive,  // not a zip archive, cut short, or a member that does not unpack
    UnsafePath,      // a member's path (or a reference) leads out of the archive
    MemberTooLarge,  // a member says it unpacks to more than kMaxMemberBytes
    Encrypted,       // a member needs a password
    MissingMember,   // a file the book refers to is not in the archive
    InvalidXml,      // the XML is not well-formed (or its encoding is unknown)
    EntityExpansion, // entities that expand without bound
    NotABook,        // well-formed, but not an FB2 book or an EPUB package
    TextTooLarge,    // the text comes to more than kMaxTextBytes
    DamagedFile,     // a MOBI file cut short, or whose records are not what its headers say
    Drm,             // the book is locked by DRM
    NoReader,        // the module that reads books (formats/FormatsModule.h) cannot be loaded
};

struct BookError {
    Problem problem = Problem::CannotOpen;
    std::string file;       // the book as it was named (a native path, UTF-8)
    std::string member;     // the archive member concerned, or ""
    std::int64_t line = 0;  // line in the member or file, 0 when none applies
    std::string detail;     // what the library underneath (or the loader) said (English, UTF-8), or ""
    std::string detailRu;   // the same in Russian (UTF-8) where the detail is the program's own, else ""
    int xmlCode = 0;        // InvalidXml, EntityExpansion: libxml2's code of the detail
    bool xmlEmpty = false;  // InvalidXml: the document holds nothing at all
    std::uint64_t size = 0; // MemberTooLarge: the size the member declares; TextTooLarge: the text's, as far as known
};

// What was read otherwise than the book says, so that the user knows.
struct BookWarning {
    enum class Kind {
        Recovered,          // member was not well-formed and was read as far as it could be
        ContentsUnresolved, // most entries of the contents lead to no file of the book
        ContentsAstray,     // most entries lead back or to the place of the entry before
        SpineRepeats,       // the reading order names files again; each was read once
        EmptyMember,        // member was empty and was left out
        NotXmlMember,       // member held no XML element (words without markup) and was left out
    };
    Kind kind = Kind::Recovered;
    std::string member;        // the archive member (or "" for a plain FB2 file)
    std::int64_t line = 0;     // Recovered: where the first error is
    std::string detail;        // Recovered: what libxml2 said (English, UTF-8)
    std::int64_t entries = 0;  // Contents*: entries of the contents; SpineRepeats: the repeats skipped
    std::int64_t resolved = 0; // of them, those that lead to a file of the book (ContentsAstray: onward in it)
    int xmlCode = 0;           // Recovered: libxml2's code of the detail
    bool xmlEmpty = false;     // Recovered: the document holds nothing but blanks
};

struct BookResult {
    std::optional<BookError> error; // set when the book could not be read to its end
    bool stopped = false;           // the sink asked to stop
    BookInfo info;
    std::int64_t chapters = 0;
    Unmappable unmappable;
    std::vector<BookWarning> warnings; // at most kMaxWarnings
    static constexpr std::size_t kMaxWarnings = 20;
};

// Where the book's bytes come from: a file, or bytes in memory (the fuzzers).
struct BookInput {
    std::string name; // shown in messages; the path for a file
    bool inMemory = false;
    std::string_view bytes; // when inMemory; must outlive readBook

    static BookInput file(std::string path) { return BookInput{std::move(path), false, {}}; }
    static BookInput memory(std::string name, std::string_view bytes)
    {
        return BookInput{std::move(name), true, bytes};
    }
};

// Reads a whole book into the sink: chapters in reading order, then, for FB2,
// the notes as a last chapter. On an error the sink may already have had part
// of the text: a caller that must write nothing for a damaged book writes to
// scratch space first. Never throws for anything in the book.
BookResult readBook(const BookInput &input, BookFormat format, BookSink &sink, const ReadOptions &options = {});

// The message of an error, Windows-1251, naming the file and what is wrong.
std::string errorText(const BookError &error, MessageLanguage language);
// A warning for the console, Windows-1251, naming the file.
std::string warningText(const std::string &file, const BookWarning &warning, MessageLanguage language);
// The report of unmappable characters, Windows-1251, or "" when there were none.
std::string unmappableText(const std::string &file, const Unmappable &unmappable, MessageLanguage language);

namespace detail {

// Whether a file or member name ends with suffix (given in lower case), in
// any case: readers tell formats and members by their endings.
inline bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

} // namespace detail

} // namespace quorvit::books
