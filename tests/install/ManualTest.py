#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The HTML manual's maker, scripts/manual.py, on small READMEs of its own.

Usage: ManualTest.py SOURCE_DIR
"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(sys.argv.pop(1))
MAKER = SOURCE_DIR / "scripts" / "manual.py"
SECTIONS = ["Getting started", "The main window", "The dialogs", "Command line", "Source encodings",
            "A real phone on a USB cable", "The settings file", "Upload set formats",
            "Books: FB2, EPUB, HTML, DOCX, ODT, MOBI and AZW3"]


def readme(extra=""):
    parts = ["# Quorvit\n\nIntro.\n\n## Quick start\n\nNot for users.\n"]
    for name in SECTIONS:
        parts.append("## %s\n\nText of %s.\n" % (name, name))
    parts.append("## Development\n\nNot for users either.\n")
    return "\n".join(parts).replace("Text of The settings file.", extra or "Text of The settings file.")


def translation(headings=len(SECTIONS)):
    return "\n".join("## Раздел %d\n\nТекст.\n" % n for n in range(headings))


class ManualTest(unittest.TestCase):
    def make(self, readme_text, russian_text):
        self.folder = tempfile.TemporaryDirectory()
        top = Path(self.folder.name)
        (top / "README.md").write_text(readme_text, encoding="utf-8")
        (top / "manual.ru.md").write_text(russian_text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(MAKER), str(top / "README.md"), str(top / "manual.ru.md"),
                              str(top / "html")], capture_output=True, text=True)
        pages = {}
        for language in ("en", "ru"):
            page = top / "html" / ("manual-%s.html" % language)
            pages[language] = page.read_text(encoding="utf-8") if page.exists() else None
        self.folder.cleanup()
        return run, pages

    def test_takes_the_user_sections_in_order(self):
        run, pages = self.make(readme(), translation())
        self.assertEqual(run.returncode, 0, run.stderr)
        english = pages["en"]
        self.assertNotIn("Not for users", english)
        self.assertLess(english.index('id="getting-started"'), english.index('id="the-settings-file"'))
        self.assertLess(english.index('id="the-settings-file"'), english.index('id="books-fb2-epub-html-docx-odt-mobi-and-azw3"'))
        self.assertIn('<a href="manual-ru.html">Русский</a>', english)
        self.assertIn('<html lang="ru">', pages["ru"])

    def test_markup(self):
        body = "\n".join([
            "- **First.** One item that goes on",
            "  in an indented line.",
            "- Second `a <b> | **c**`.",
            "",
            "| command | what |",
            "|---|---|",
            "| `get\\|set` | [there](#install) |",
        ])
        run, pages = self.make(readme(body), translation())
        self.assertEqual(run.returncode, 0, run.stderr)
        english = pages["en"]
        self.assertIn("<ul><li><strong>First.</strong> One item that goes on in an indented line.</li>"
                      "<li>Second <code>a &lt;b&gt; | **c**</code>.</li></ul>", english)
        self.assertIn("<tr><td><code>get|set</code></td><td><a href=\"#install\">there</a></td></tr>", english)

    def test_leaves_out_the_developers_notes(self):
        note = "Kept.\n\n<!-- developers -->\nRetake with scripts/shot.sh.\n<!-- /developers -->\n\nKept too."
        run, pages = self.make(readme(note), translation() + "\n" + note.replace("Kept", "Оставлено"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("Kept.", pages["en"])
        self.assertIn("Kept too.", pages["en"])
        self.assertIn("Оставлено too.", pages["ru"])
        for page in pages.values():
            self.assertNotIn("scripts/shot.sh", page)
            self.assertNotIn("developers", page)

    def test_a_translation_behind_the_readme_stops_the_build(self):
        run, pages = self.make(readme("### A new subsection\n\nText."), translation())
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("translate the new ones", run.stderr)
        self.assertIsNone(pages["en"])

    def test_a_missing_user_section_stops_the_build(self):
        run, pages = self.make(readme().replace("## Command line", "## Commands"), translation())
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Command line", run.stderr)


if __name__ == "__main__":
    unittest.main()
