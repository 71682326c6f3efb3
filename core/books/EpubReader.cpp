// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/EpubReader.h"

#include "books/BookMessages.h"
#include "books/BookText.h"
#include "books/XhtmlContent.h"
#include "books/XmlStream.h"
#include "books/ZipArchive.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace quorvit::books::detail {

namespace {

constexpr std::size_t kMaxCaptured = 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

BookError problem(Problem kind, std::string member, std::string detail, std::string detailRu = {})
{
    BookError error;
    error.problem = kind;
    error.member = std::move(member);
    error.detail = std::move(detail);
    error.detailRu = std::move(detailRu);
    return error;
}

void capture(std::string &into, std::string_view text)
{
    if (into.size() < kMaxCaptured)
        into += text.substr(0, kMaxCaptured - into.size());
}

} // namespace

EpubReader::EpubReader(ZipArchive &archive, BookText &out, const ReadOptions &options)
    : m_archive(archive), m_out(out), m_options(options)
{
}

std::optional<EpubReader::Reference> EpubReader::resolve(const std::string &from, const std::string &href, bool &unsafe)
{
    unsafe = false;
    std::string_view link = href;
    const std::size_t hash = link.find('#');
    Reference reference;
    if (hash != std::string_view::npos) {
        reference.fragment = percentDecoded(link.substr(hash + 1));
        link = link.substr(0, hash);
    }
    if (const std::size_t query = link.find('?'); query != std::string_view::npos)
        link = link.substr(0, query);
    // "http:", "mailto:": a scheme before the first '/' leads out of the book.
    const std::size_t colon = link.find(':');
    if (colon != std::string_view::npos && colon < link.find('/'))
        return std::nullopt;
    const std::string decoded = percentDecoded(link);
    if (decoded.empty()) {
        reference.path = from;
        return reference;
    }
    std::vector<std::string> parts;
    if (!decoded.starts_with('/')) {
        std::string_view folder = from;
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
        std::size_t start = 0;
        while (start < folder.size()) {
            std::size_t end = folder.find('/', start);
            if (end == std::string_view::npos)
                end = folder.size();
            if (end > start)
                parts.emplace_back(folder.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t start = 0;
    while (start < decoded.size()) {
        std::size_t end = decoded.find('/', start);
        if (end == std::string::npos)
            end = decoded.size();
        const std::string part = decoded.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                unsafe = true;
                return std::nullopt;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (const std::string &part : parts)
        reference.path += (reference.path.empty() ? "" : "/") + part;
    return reference;
}

std::optional<BookError> EpubReader::parse(const std::string &path, const Visit &visit, bool mayLeaveOut)
{
    const std::int64_t index = m_archive.find(path);
    if (index < 0)
        return problem(Problem::MissingMember, path, {});
    std::optional<BookError> error;
    auto member = m_archive.openMember(index, error);
    if (!member)
        return error;
    // Whole, so that a member that is not well-formed is known before any of
    // its text is written; a member is bounded by kMaxMemberBytes.
    std::string bytes;
    if (auto failure = member->readAll(bytes))
        return failure;
    const XmlStream::Opened opened = XmlStream::open(bytes, path);
    if (opened.error) {
        BookError result =
            problem(XmlStream::isEntityLoop(opened.error->code) ? Problem::EntityExpansion : Problem::InvalidXml, path,
                    opened.error->message);
        result.line = opened.error->line;
        result.xmlCode = opened.error->code;
        result.xmlEmpty = opened.error->blank;
        // Entity loops and libxml2's limits are refused, never passed over.
        if (!mayLeaveOut || XmlStream::isEntityLoop(opened.error->code) || XmlStream::isTooLarge(opened.error->code))
            return result;
        if (m_leftOut.insert(path).second) {
            const bool empty = bytes.find_first_not_of(" \t\r\n") == std::string::npos;
            m_out.warn(
                BookWarning{empty ? BookWarning::Kind::EmptyMember : BookWarning::Kind::NotXmlMember, path, 0, {}});
        }
        if (!m_firstLeftOut)
            m_firstLeftOut = std::move(result);
        return std::nullopt;
    }
    if (opened.recovered)
        m_out.warn(recoveredWarning(path, *opened.recovered));
    XmlStream &xml = *opened.stream;
    while (!m_out.stopped() && xml.next())
        if (auto failure = visit(xml))
            return failure;
    if (const auto &xmlError = xml.error()) {
        BookError result =
            problem(XmlStream::isEntityLoop(xmlError->code) ? Problem::EntityExpansion : Problem::InvalidXml, path,
                    xmlError->message);
        result.line = xmlError->line;
        result.xmlCode = xmlError->code;
        result.xmlEmpty = xmlError->blank;
        return result;
    }
    return std::nullopt;
}

std::optional<BookError> EpubReader::parseOrLeaveOut(const std::string &path, const Visit &visit)
{
    return parse(path, visit, true);
}

std::optional<BookError> EpubReader::read()
{
    std::string packagePath;
    if (auto error = readContainer(packagePath))
        return error;
    if (auto error = readPackage(packagePath))
        return error;
    // Real books name each page once; a spine that names one over and over
    // would make a few KB into hundreds of MB of parts. Each is read once.
    std::set<std::string> seen;
    std::int64_t repeats = 0;
    std::erase_if(m_spine, [&](const std::string &id) {
        const auto it = m_manifest.find(id);
        if (it == m_manifest.end() || seen.insert(it->second.path).second)
            return false;
        ++repeats;
        return true;
    });
    if (repeats > 0)
        m_out.warn(BookWarning{BookWarning::Kind::SpineRepeats, packagePath, 0, {}, repeats, 0});

    std::string navPath;
    for (const auto &[id, item] : m_manifest)
        if (hasToken(item.properties, "nav"))
            navPath = item.path;
    m_tocPath = navPath;
    if (!navPath.empty()) {
        if (auto error = readNav(navPath))
            return error;
    } else {
        std::string ncxPath;
        if (const auto it = m_manifest.find(m_ncxId); it != m_manifest.end())
            ncxPath = it->second.path;
        for (const auto &[id, item] : m_manifest)
            if (ncxPath.empty() && item.mediaType == "application/x-dtbncx+xml")
                ncxPath = item.path;
        m_tocPath = ncxPath;
        if (!ncxPath.empty())
            if (auto error = readNcx(ncxPath))
                return error;
    }
    // A contents whose links lead mostly nowhere (a generator that left out
    // their folder) would make the whole book one chapter, and one whose links
    // mostly lead back or to the place of the entry before (calibre's EPUB of
    // an FB2 points its chapters at its own contents page) merges the
    // chapters: every file of the reading order starts one instead, titled by
    // its first heading.
    if (!m_toc.empty()) {
        std::map<std::string, std::size_t> spineIndex;
        for (const std::string &id : m_spine)
            if (const auto it = m_manifest.find(id); it != m_manifest.end())
                spineIndex.emplace(it->second.path, spineIndex.size());
        std::size_t resolved = 0;
        std::size_t forward = 0;
        for (std::size_t i = 0; i < m_toc.size(); ++i) {
            const auto at = spineIndex.find(m_toc[i].target.path);
            if (at == spineIndex.end())
                continue;
            ++resolved;
            if (i == 0) {
                ++forward;
                continue;
            }
            const TocEntry &before = m_toc[i - 1];
            const auto beforeAt = spineIndex.find(before.target.path);
            const bool back = beforeAt != spineIndex.end() && at->second < beforeAt->second;
            const bool again = before.target.path == m_toc[i].target.path &&
                               before.target.fragment == m_toc[i].target.fragment && before.level == m_toc[i].level;
            if (!back && !again)
                ++forward;
        }
        const bool unresolved = resolved * 2 < m_toc.size();
        if (unresolved || forward * 2 < m_toc.size()) {
            m_out.warn(
                BookWarning{unresolved ? BookWarning::Kind::ContentsUnresolved : BookWarning::Kind::ContentsAstray,
                            m_tocPath,
                            0,
                            {},
                            static_cast<std::int64_t>(m_toc.size()),
                            static_cast<std::int64_t>(unresolved ? resolved : forward)});
            m_toc.clear();
        }
    }
    for (std::size_t i = 0; i < m_toc.size(); ++i) {
        const Reference &target = m_toc[i].target;
        if (target.fragment.empty())
            m_fileStarts[target.path].push_back(i);
        else
            m_idStarts[target.path][target.fragment].push_back(i);
    }

    // A spine that names one page over and over unpacks to far more than
    // the archive holds: refused before any of it is read.
    std::uint64_t spineBytes = 0;
    for (const std::string &id : m_spine)
        if (const auto it = m_manifest.find(id); it != m_manifest.end())
            spineBytes += m_archive.declaredSize(it->second.path);
    if (spineBytes > kMaxTextBytes) {
        BookError tooLarge;
        tooLarge.problem = Problem::TextTooLarge;
        tooLarge.size = spineBytes;
        return tooLarge;
    }
    for (const std::string &id : m_spine) {
        const auto it = m_manifest.find(id);
        if (it == m_manifest.end())
            continue;
        if (auto error = readContent(it->second))
            return error;
        if (m_out.stopped())
            return std::nullopt;
    }
    // Every page of the text was left out: there is no book to read.
    if (!m_textRead && m_firstLeftOut)
        return m_firstLeftOut;
    return std::nullopt;
}

std::optional<BookError> EpubReader::readContainer(std::string &packagePath)
{
    const std::string path = "META-INF/container.xml";
    bool rootSeen = false;
    auto error = parse(path, [&](XmlStream &xml) -> std::optional<BookError> {
        if (xml.node() != XmlStream::Node::Start)
            return std::nullopt;
        if (!rootSeen) {
            rootSeen = true;
            if (xml.localName() != "container")
                return problem(Problem::NotABook, path,
                               "the root element is <" + std::string(xml.localName()) + ">, not <container>",
                               "корневой элемент <" + std::string(xml.localName()) + ">, а не <container>");
        }
        if (xml.localName() == "rootfile" && packagePath.empty()) {
            const auto mediaType = xml.attribute("media-type");
            const auto fullPath = xml.attribute("full-path");
            if (fullPath && (!mediaType || *mediaType == "application/oebps-package+xml"))
                packagePath = *fullPath;
        }
        return std::nullopt;
    });
    if (error)
        return error;
    if (packagePath.empty())
        return problem(Problem::NotABook, path, "it names no package document", "в нём не назван документ пакета");
    if (unsafeMemberPath(packagePath))
        return problem(Problem::UnsafePath, packagePath, {});
    return std::nullopt;
}

std::optional<BookError> EpubReader::readPackage(const std::string &packagePath)
{
    std::vector<std::string> path;
    std::vector<std::string> nonLinear;
    std::string captured;
    bool capturing = false;
    bool titleSeen = false;
    std::string authors;

    auto error = parse(packagePath, [&](XmlStream &xml) -> std::optional<BookError> {
        switch (xml.node()) {
        case XmlStream::Node::Start: {
            const std::string name(xml.localName());
            if (path.empty() && name != "package")
                return problem(Problem::NotABook, packagePath, "the root element is <" + name + ">, not <package>",
                               "корневой элемент <" + name + ">, а не <package>");
            const std::string parent = path.empty() ? std::string() : path.back();
            if (parent == "metadata" && (name == "title" || name == "creator")) {
                capturing = true;
                captured.clear();
            } else if (parent == "manifest" && name == "item") {
                if (m_manifest.size() >= kMaxItems)
                    return problem(Problem::NotABook, packagePath, "the manifest lists too many files",
                                   "в манифесте слишком много файлов");
                const auto id = xml.attribute("id");
                const auto href = xml.attribute("href");
                if (id && href && id->size() <= kMaxReference && href->size() <= kMaxReference) {
                    bool unsafe = false;
                    const auto reference = resolve(packagePath, *href, unsafe);
                    if (unsafe)
                        return problem(Problem::UnsafePath, *href, {});
                    if (reference)
                        m_manifest[*id] = Item{reference->path, xml.attribute("media-type").value_or(""),
                                               xml.attribute("properties").value_or("")};
                }
            } else if (name == "spine") {
                m_ncxId = xml.attribute("toc").value_or("");
            } else if (parent == "spine" && name == "itemref") {
                if (m_spine.size() + nonLinear.size() >= kMaxItems)
                    return problem(Problem::NotABook, packagePath, "the spine lists too many files",
                                   "в порядке чтения слишком много файлов");
                if (const auto idref = xml.attribute("idref"); idref && idref->size() <= kMaxReference)
                    (xml.attribute("linear").value_or("yes") == "no" ? nonLinear : m_spine).push_back(*idref);
            }
            if (!xml.isEmptyElement())
                path.push_back(name);
            else
                capturing = false;
            break;
        }
        case XmlStream::Node::End:
            if (capturing && !path.empty()) {
                if (path.back() == "title" && !titleSeen) {
                    titleSeen = true;
                    m_titleUtf8 = captured;
                } else if (path.back() == "creator" && authors.size() < kMaxCaptured) {
                    authors += (authors.empty() ? "" : ", ") + captured;
                }
                capturing = false;
            }
            if (!path.empty())
                path.pop_back();
            break;
        case XmlStream::Node::Text:
            if (capturing)
                capture(captured, xml.value());
            break;
        default: break;
        }
        return std::nullopt;
    });
    if (error)
        return error;
    m_spine.insert(m_spine.end(), nonLinear.begin(), nonLinear.end());
    m_info.title = BookText::plainW1251(m_titleUtf8);
    m_info.author = BookText::plainW1251(authors);
    return std::nullopt;
}

std::optional<BookError> EpubReader::addEntry(const std::string &from, const std::string &href,
                                              const std::string &title, int level)
{
    if (m_toc.size() >= kMaxItems)
        return problem(Problem::NotABook, from, "the table of contents has too many entries",
                       "в оглавлении слишком много строк");
    if (href.size() > kMaxReference)
        return std::nullopt;
    bool unsafe = false;
    const auto target = resolve(from, href, unsafe);
    if (unsafe)
        return problem(Problem::UnsafePath, href, {});
    if (target)
        m_toc.push_back(TocEntry{*target, title, std::max(level, 1)});
    return std::nullopt;
}

std::optional<BookError> EpubReader::readNav(const std::string &navPath)
{
    // Entries of the <nav epub:type="toc">, or of the first <nav> when none says so.
    std::vector<TocEntry> firstNav;
    bool tocFound = false;
    int navDepth = 0;
    bool inToc = false;
    bool inFirst = false;
    int lists = 0;
    std::optional<std::string> href;
    std::string title;
    int depth = 0;
    int anchorDepth = 0;

    auto error = parseOrLeaveOut(navPath, [&](XmlStream &xml) -> std::optional<BookError> {
        switch (xml.node()) {
        case XmlStream::Node::Start: {
            const std::string_view name = xml.localName();
            const bool empty = xml.isEmptyElement();
            if (!empty)
                ++depth;
            if (name == "nav" && navDepth == 0 && !empty) {
                navDepth = depth;
                inToc = !tocFound && hasToken(xml.attribute("type").value_or(""), "toc");
                tocFound = tocFound || inToc;
                inFirst = !inToc && firstNav.empty() && !tocFound;
                if (inToc)
                    m_toc.clear();
            } else if (navDepth > 0 && name == "ol" && !empty) {
                ++lists;
            } else if (navDepth > 0 && name == "a" && !empty && anchorDepth == 0) {
                anchorDepth = depth;
                href = xml.attribute("href");
                title.clear();
            }
            break;
        }
        case XmlStream::Node::End: {
            const std::string_view name = xml.localName();
            if (anchorDepth == depth && name == "a") {
                anchorDepth = 0;
                if (href && (inToc || inFirst)) {
                    const std::size_t before = m_toc.size();
                    if (auto failure = addEntry(navPath, *href, title, lists))
                        return failure;
                    if (inFirst && m_toc.size() > before) {
                        firstNav.push_back(m_toc.back());
                        m_toc.pop_back();
                    }
                }
            } else if (navDepth > 0 && name == "ol") {
                --lists;
            } else if (navDepth == depth && name == "nav") {
                navDepth = 0;
                inToc = inFirst = false;
                lists = 0;
            }
            --depth;
            break;
        }
        case XmlStream::Node::Text:
            if (anchorDepth > 0)
                capture(title, xml.value());
            break;
        case XmlStream::Node::EntityReference:
            // A title's own characters are of no account for where chapters start.
            break;
        default: break;
        }
        return std::nullopt;
    });
    if (error)
        return error;
    if (!tocFound)
        m_toc = std::move(firstNav);
    return std::nullopt;
}

std::optional<BookError> EpubReader::readNcx(const std::string &ncxPath)
{
    int level = 0;
    bool inLabel = false;
    std::string label;
    auto error = parseOrLeaveOut(ncxPath, [&](XmlStream &xml) -> std::optional<BookError> {
        switch (xml.node()) {
        case XmlStream::Node::Start: {
            const std::string_view name = xml.localName();
            const bool empty = xml.isEmptyElement();
            if (name == "navPoint" && !empty) {
                ++level;
                label.clear();
            } else if (name == "navLabel" && level > 0 && !empty) {
                inLabel = true;
            } else if (name == "content" && level > 0) {
                if (const auto src = xml.attribute("src"))
                    if (auto failure = addEntry(ncxPath, *src, label, level))
                        return failure;
            }
            break;
        }
        case XmlStream::Node::End:
            if (xml.localName() == "navPoint")
                level = std::max(level - 1, 0);
            else if (xml.localName() == "navLabel")
                inLabel = false;
            break;
        case XmlStream::Node::Text:
            if (inLabel)
                capture(label, xml.value());
            break;
        default: break;
        }
        return std::nullopt;
    });
    return error;
}

void EpubReader::startChapters(const std::vector<std::size_t> &entries)
{
    for (const std::size_t i : entries)
        m_out.startChapter(m_toc[i].level, m_toc[i].title);
    m_chapterOpen = m_chapterOpen || !entries.empty();
}

std::optional<BookError> EpubReader::readContent(const Item &item)
{
    if (m_toc.empty()) {
        m_out.startChapter(1);
        m_chapterOpen = true;
    } else if (const auto it = m_fileStarts.find(item.path); it != m_fileStarts.end()) {
        startChapters(it->second);
    }
    if (!m_chapterOpen) {
        // What comes before the first entry of the contents: the cover, the title page.
        m_out.startChapter(0, m_titleUtf8);
        m_chapterOpen = true;
    }
    const std::string_view marker = pick(m_options.language, msg::BookImage);
    if (item.mediaType.starts_with("image/")) {
        m_out.endLine();
        m_out.text(marker);
        m_out.endLine();
        return std::nullopt;
    }
    if (item.mediaType != "application/xhtml+xml" && item.mediaType != "text/html")
        return std::nullopt;

    const auto idStarts = m_idStarts.find(item.path);
    XhtmlContent content(m_out, m_options, item.path);
    if (idStarts != m_idStarts.end())
        content.onId = [&](const std::string &id) {
            if (const auto found = idStarts->second.find(id); found != idStarts->second.end())
                startChapters(found->second);
        };
    auto error = parseOrLeaveOut(item.path, [&](XmlStream &xml) { return content.visit(xml); });
    if (error)
        return error;
    m_textRead = m_textRead || !m_leftOut.contains(item.path);
    m_out.endLine();
    return std::nullopt;
}

} // namespace quorvit::books::detail
