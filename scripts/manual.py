#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Makes the HTML manual from the README's user sections (English) and their
Russian translation, docs/manual.ru.md, which follows the same sections.

Usage: manual.py README.md docs/manual.ru.md OUTDIR

Only the Markdown the README uses is understood: headings, paragraphs, lists,
fenced code, tables, images, links, `code` and **bold**. Standard library only,
so that the build needs nothing more than python3.
"""
import html
import re
import shutil
import sys
from pathlib import Path

# The README's sections a user needs; the rest is for developers.
USER_SECTIONS = ["Getting started", "The main window", "The dialogs", "Command line", "Source encodings",
                 "A real phone on a USB cable", "The settings file", "Upload set formats",
                 "Books: FB2, EPUB, HTML, DOCX, ODT, MOBI and AZW3"]

TITLES = {"en": "Quorvit manual", "ru": "Руководство Quorvit"}


# Notes for developers inside a user section (how a picture is retaken, where
# a test lives) stand between these lines and stay out of the manual.
DEVELOPER_NOTE = ("<!-- developers -->", "<!-- /developers -->")


def without_developer_notes(text):
    kept = []
    inside = False
    for line in text.splitlines():
        if line.strip() == DEVELOPER_NOTE[0]:
            inside = True
        elif line.strip() == DEVELOPER_NOTE[1]:
            inside = False
        elif not inside:
            kept.append(line)
    if inside:
        sys.exit("manual.py: a developers' note is not closed with " + DEVELOPER_NOTE[1])
    return "\n".join(kept)


def user_sections(text):
    """The README's user sections, in the order of USER_SECTIONS."""
    sections = {}
    current = None
    in_code = False
    for line in text.splitlines():
        if line.startswith("```"):
            in_code = not in_code
        if not in_code and line.startswith("## "):
            current = line[3:].strip()
            sections[current] = []
        if current is not None:
            sections[current].append(line)
    missing = [name for name in USER_SECTIONS if name not in sections]
    if missing:
        sys.exit("manual.py: the README lacks the sections " + ", ".join(missing))
    return without_developer_notes("\n".join("\n".join(sections[name]) for name in USER_SECTIONS))


def inline(text):
    # Code spans first, so that nothing inside them is read as markup.
    spans = []

    def keep(match):
        spans.append("<code>" + html.escape(match.group(1), quote=False) + "</code>")
        return "\0%d\0" % (len(spans) - 1)

    text = re.sub(r"`([^`]+)`", keep, text)
    text = html.escape(text, quote=False)
    text = re.sub(r"!\[([^\]]*)\]\(([^)]+)\)",
                  lambda m: '<img src="%s" alt="%s">' % (Path(m.group(2)).name, m.group(1)), text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r'<a href="\2">\1</a>', text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"<strong>\1</strong>", text)
    return re.sub("\0(\\d+)\0", lambda m: spans[int(m.group(1))], text)


def cells(row):
    # A | inside a cell is written \|.
    parts = re.split(r"(?<!\\)\|", row.strip().strip("|"))
    return [inline(part.strip().replace("\\|", "|")) for part in parts]


def to_html(markdown):
    out = []
    lines = markdown.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            i += 1
            code = []
            while i < len(lines) and not lines[i].startswith("```"):
                code.append(lines[i])
                i += 1
            i += 1
            out.append("<pre><code>" + html.escape("\n".join(code), quote=False) + "</code></pre>")
        elif m := re.match(r"(#{1,4}) (.*)", line):
            level = len(m.group(1))
            anchor = re.sub(r"[^\w]+", "-", m.group(2).lower()).strip("-")
            out.append('<h%d id="%s">%s</h%d>' % (level, anchor, inline(m.group(2)), level))
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            head, body = rows[0], rows[2:]
            out.append("<table>")
            if any(cell for cell in cells(head)):
                out.append("<tr>" + "".join("<th>%s</th>" % c for c in cells(head)) + "</tr>")
            for row in body:
                out.append("<tr>" + "".join("<td>%s</td>" % c for c in cells(row)) + "</tr>")
            out.append("</table>")
        elif re.match(r"(- |\d+\. )", line):
            tag = "ul" if line.startswith("- ") else "ol"
            items = []
            # An item goes on in the indented lines below it.
            while i < len(lines) and (re.match(r"(- |\d+\. )", lines[i]) or re.match(r" +\S", lines[i])):
                if re.match(r"(- |\d+\. )", lines[i]):
                    items.append(re.sub(r"^(- |\d+\. )", "", lines[i]))
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            out.append("<%s>%s</%s>" % (tag, "".join("<li>%s</li>" % inline(item) for item in items), tag))
        else:
            paragraph = []
            while i < len(lines) and lines[i].strip() and not re.match(r"(```|#|\||- |\d+\. )", lines[i]):
                paragraph.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(" ".join(paragraph)) + "</p>")
    return "\n".join(out)


def page(language, body):
    other = "ru" if language == "en" else "en"
    return """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }}
table {{ border-collapse: collapse; }} td, th {{ border: 1px solid #bbb; padding: 0.3em; vertical-align: top; }}
pre {{ background: #f4f4f4; padding: 0.5em; overflow-x: auto; }} img {{ max-width: 100%; }}
</style>
</head>
<body>
<p><a href="manual-{other}.html">{other_name}</a></p>
<h1>{title}</h1>
{body}
</body>
</html>
""".format(lang=language, title=TITLES[language], other=other,
           other_name="Русский" if other == "ru" else "English", body=body)


def headings(markdown):
    return [line for line in markdown.splitlines() if re.match(r"#{2,3} ", line)]


def main():
    readme, russian, outdir = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    english_text = user_sections(readme.read_text(encoding="utf-8"))
    russian_text = without_developer_notes(russian.read_text(encoding="utf-8"))
    # The translation follows the README section by section.
    if len(headings(english_text)) != len(headings(russian_text)):
        sys.exit("manual.py: %s has %d headings, the README's user sections %d; translate the new ones"
                 % (russian, len(headings(russian_text)), len(headings(english_text))))
    outdir.mkdir(parents=True, exist_ok=True)
    for language, text in (("en", english_text), ("ru", russian_text)):
        (outdir / ("manual-%s.html" % language)).write_text(page(language, to_html(text)), encoding="utf-8")
        for image in re.findall(r"!\[[^\]]*\]\(([^)]+)\)", text):
            shutil.copyfile(readme.parent / image, outdir / Path(image).name)


if __name__ == "__main__":
    main()
