#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Builds the zipped test books of tests/data/books from the plain files kept
beside them, and the damaged and hostile books under tests/data/books/hostile.
Run it after changing a plain file; the results are committed."""
import struct
import sys
import zipfile
from pathlib import Path

BOOKS = Path(__file__).resolve().parent.parent / "tests" / "data" / "books"
HOSTILE = BOOKS / "hostile"
STAMP = (2024, 1, 1, 0, 0, 0)


def add(archive, name, data, compress):
    info = zipfile.ZipInfo(name, STAMP)
    info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
    info.create_system = 3
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def zip_folder(folder, target, compress):
    """An EPUB: "mimetype" first and stored, then the rest in name order."""
    with zipfile.ZipFile(target, "w") as archive:
        add(archive, "mimetype", (folder / "mimetype").read_bytes(), False)
        for path in sorted(p for p in folder.rglob("*") if p.is_file()):
            name = path.relative_to(folder).as_posix()
            if name != "mimetype":
                add(archive, name, path.read_bytes(), compress)


def zip_members(target, members, compress=True):
    with zipfile.ZipFile(target, "w") as archive:
        for name, data in members:
            add(archive, name, data, compress)


def huge_member(target, name="book.fb2", data=b"<FictionBook/>"):
    """One stored member whose headers say it unpacks to 2 GiB; the data is a
    few bytes, so the file stays small."""
    zip_members(target, [(name, data)], compress=False)
    data = bytearray(target.read_bytes())
    size = 2 ** 31
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, local + 22, size)   # uncompressed size, local header
    struct.pack_into("<I", data, central + 24, size)  # uncompressed size, central directory
    target.write_bytes(bytes(data))


def declared_sizes(target, sizes):
    """Stored members whose headers say they unpack to the given sizes; the
    data stays a few bytes."""
    data = bytearray(target.read_bytes())
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        name = bytes(data[at + 46: at + 46 + name_length]).decode()
        if name in sizes:
            local = struct.unpack_from("<I", data, at + 42)[0]
            struct.pack_into("<I", data, local + 22, sizes[name])  # uncompressed size, local header
            struct.pack_into("<I", data, at + 24, sizes[name])     # uncompressed size, central directory
        at = data.find(b"PK\x01\x02", at + 46 + name_length + extra_length + comment_length)
    target.write_bytes(bytes(data))


def with_members(target, source, replaced):
    """The archive source with the members named in replaced holding other bytes."""
    with zipfile.ZipFile(source) as original, zipfile.ZipFile(target, "w") as archive:
        for info in original.infolist():
            data = replaced.get(info.filename, original.read(info))
            add(archive, info.filename, data, info.compress_type != zipfile.ZIP_STORED)


def kindle_patch(target, source, at, fmt, value, in_record0=True):
    """A calibre-made MOBI with one field of its headers changed. In record 0
    (where the first record-list entry points): 4 text length, 8 text record
    count, 12 encryption (2 is Mobipocket's DRM). Else an offset in the file:
    76 is the Palm database's record count."""
    data = bytearray(source.read_bytes())
    base = struct.unpack_from(">I", data, 78)[0] if in_record0 else 0
    struct.pack_into(fmt, data, base + at, value)
    target.write_bytes(bytes(data))


def main():
    fb2 = (BOOKS / "cp1251.fb2").read_bytes()
    zip_members(BOOKS / "cp1251.fb2.zip", [("cp1251.fb2", fb2)])
    zip_folder(BOOKS / "epub2", BOOKS / "epub2.epub", compress=True)
    # Stored, so that the fuzzer's changes reach the XML.
    zip_folder(BOOKS / "epub3", BOOKS / "epub3.epub", compress=False)
    zip_folder(BOOKS / "nested3", BOOKS / "nested3.epub", compress=False)

    HOSTILE.mkdir(exist_ok=True)
    whole = (BOOKS / "cp1251.fb2.zip").read_bytes()
    (HOSTILE / "truncated.fb2.zip").write_bytes(whole[: len(whole) // 2])
    huge_member(HOSTILE / "huge-member.fb2.zip")
    container = (BOOKS / "epub2" / "META-INF" / "container.xml").read_bytes()
    zip_members(HOSTILE / "dotdot.epub", [
        ("mimetype", b"application/epub+zip"),
        ("META-INF/container.xml", container),
        ("OEBPS/../../escape.xhtml", b"<html/>"),
    ])
    opf = (BOOKS / "epub2" / "OEBPS" / "content.opf").read_bytes().replace(
        b'href="Text/ch1.xhtml"', b'href="../../ch1.xhtml"')
    zip_members(HOSTILE / "outside-href.epub", [
        ("mimetype", b"application/epub+zip"),
        ("META-INF/container.xml", container),
        ("OEBPS/content.opf", opf),
    ])
    zip_members(HOSTILE / "no-fb2.zip", [("readme.txt", b"not a book")])
    # A few KB that name one page of 1 MB ten thousand times.
    page = (b'<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head>'
            b"<title>p</title></head><body><p>" + b"a" * (1024 * 1024) + b"</p></body></html>")
    repeated_opf = (b'<?xml version="1.0" encoding="UTF-8"?>\n<package xmlns="http://www.idpf.org/2007/opf" '
                    b'version="2.0" unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
                    b'<dc:title>Repeat</dc:title></metadata>\n<manifest><item id="p" href="p.xhtml" '
                    b'media-type="application/xhtml+xml"/></manifest>\n<spine>' + b'<itemref idref="p"/>' * 10000 +
                    b"</spine></package>")
    with zipfile.ZipFile(HOSTILE / "repeated-spine.epub", "w", compresslevel=9) as archive:
        add(archive, "mimetype", b"application/epub+zip", False)
        add(archive, "META-INF/container.xml", container, True)
        add(archive, "OEBPS/content.opf", repeated_opf, True)
        add(archive, "OEBPS/p.xhtml", page, True)
    # Three pages that say they unpack to 200 MB each: more text than a book may
    # hold, told from the sizes alone.
    pages = [("OEBPS/p%d.xhtml" % n, b"<html/>") for n in (1, 2, 3)]
    large_opf = (b'<?xml version="1.0" encoding="UTF-8"?>\n<package xmlns="http://www.idpf.org/2007/opf" '
                 b'version="2.0" unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
                 b'<dc:title>Large</dc:title></metadata>\n<manifest>' +
                 b"".join(b'<item id="p%d" href="p%d.xhtml" media-type="application/xhtml+xml"/>' % (n, n)
                          for n in (1, 2, 3)) +
                 b"</manifest>\n<spine>" + b"".join(b'<itemref idref="p%d"/>' % n for n in (1, 2, 3)) +
                 b"</spine></package>")
    zip_members(HOSTILE / "large-spine.epub", [
        ("mimetype", b"application/epub+zip"),
        ("META-INF/container.xml", container),
        ("OEBPS/content.opf", large_opf),
    ] + pages, compress=False)
    declared_sizes(HOSTILE / "large-spine.epub", {name: 200 * 1024 * 1024 for name, _ in pages})
    zip_members(HOSTILE / "no-container.epub", [("mimetype", b"application/epub+zip")], compress=False)
    zip_members(HOSTILE / "bomb.docx", [("word/document.xml", (HOSTILE / "bomb.fb2").read_bytes())])
    odt = b"application/vnd.oasis.opendocument.text"
    zip_members(HOSTILE / "bomb.odt", [("mimetype", odt), ("content.xml", (HOSTILE / "bomb.fb2").read_bytes())])
    zip_members(HOSTILE / "xxe.odt", [("mimetype", odt), ("content.xml", (
        b'<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE office:document-content [\n'
        b' <!ENTITY secret SYSTEM "file:///etc/hostname">\n]>\n'
        b'<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>'
        b"<text:p>&secret;</text:p></office:text></office:body></office:document-content>\n"))])
    huge_member(HOSTILE / "huge-member.odt", "content.xml", b"<office:document-content/>")

    # Pages of pandoc's EPUB 3 that hold no XML: one empty, one words without
    # markup, and every one of them empty.
    epub = BOOKS / "pandoc-epub3.epub"
    with_members(HOSTILE / "empty-page.epub", epub, {"EPUB/text/ch002.xhtml": b""})
    with_members(HOSTILE / "words-page.epub", epub,
                 {"EPUB/text/ch002.xhtml": b"Just some plain words, no markup at all.\n"})
    with zipfile.ZipFile(epub) as original:
        pages = {name: b"" for name in original.namelist() if name.endswith(".xhtml")}
    with_members(HOSTILE / "no-page.epub", epub, pages)

    mobi = BOOKS / "calibre" / "pandoc.mobi"
    kindle_patch(HOSTILE / "drm.mobi", mobi, 12, ">H", 2)
    kindle_patch(HOSTILE / "huge-text.mobi", mobi, 4, ">I", 0xFFFFFFFF)
    kindle_patch(HOSTILE / "many-text-records.mobi", mobi, 8, ">H", 0xFFFF)
    kindle_patch(HOSTILE / "many-records.mobi", mobi, 76, ">H", 0xFFFF, in_record0=False)
    # The eighth record's offset (its entry at 78 + 7 * 8) set to 0: libmobi
    # would take the seventh as 4 GB long.
    kindle_patch(HOSTILE / "records-out-of-order.mobi", mobi, 78 + 7 * 8, ">I", 0, in_record0=False)
    whole = mobi.read_bytes()
    (HOSTILE / "truncated.mobi").write_bytes(whole[: len(whole) // 2])
    (HOSTILE / "not-mobi.azw3").write_bytes(fb2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
