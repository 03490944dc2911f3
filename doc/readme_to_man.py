#!/usr/bin/env python3
"""Writes the manual page bandreject(1) from the README's section on the command.

The README is the one source: its section "The `bandreject` command" is written with the
headings of a manual page (NAME, SYNOPSIS, DESCRIPTION, ...), and this turns that section's
plain Markdown (paragraphs, `code`, **bold**, links, lists, tables, fenced blocks) into man(7)
text. Anything else in the section is an error, so that the page never silently loses text.

usage: readme_to_man.py README.md VERSION CHANGELOG OUTPUT

The page's date is that of the newest entry of CHANGELOG, a Debian changelog.
"""
import email.utils
import re
import sys
import textwrap

SECTION = "## The `bandreject` command"


def escape(text):
    """Text as roff reads it literally: backslashes doubled, no control character first."""
    text = text.replace("\\", "\\e")
    return text


def protect_line(line):
    """A line of output that starts with '.' or "'" would be read as a request."""
    return "\\&" + line if line[:1] in (".", "'") else line


def inline(text):
    """Markdown inline markup as roff font changes."""
    out = []
    pos = 0
    pattern = re.compile(r"`([^`]+)`|\*\*([^*]+)\*\*|\[([^\]]+)\]\(([^)]+)\)")
    for match in pattern.finditer(text):
        out.append(plain(text[pos:match.start()]))
        code, bold, link_text, _ = match.groups()
        if code is not None:
            out.append("\\fB" + escape(code).replace("-", "\\-") + "\\fR")
        elif bold is not None:
            out.append("\\fB" + plain(bold) + "\\fR")
        else:
            out.append(plain(link_text))
        pos = match.end()
    out.append(plain(text[pos:]))
    return "".join(out)


def plain(text):
    text = escape(text)
    # Typographic dashes and quotes of the README, as the manual's own characters.
    return (text.replace("\u2014", "\\(em").replace("\u2013", "\\(en")
            .replace("\u00d7", "\\(mu"))


def wrap(text):
    """Lines short enough for a terminal, broken between words only."""
    return textwrap.wrap(text, 78, break_long_words=False, break_on_hyphens=False)


def fill(text):
    """Running text: one output line per sentence, as roff prefers, none starting with '.'."""
    text = inline(" ".join(text.split()))
    sentences = re.split(r"(?<=[.!?:;])\s+(?=[A-Z\\(])", text)
    lines = []
    for sentence in sentences:
        lines += wrap(sentence)
    return "\n".join(protect_line(line) for line in lines)


def table_cells(line):
    """The cells of a table row: split at bars outside code spans, "\\|" a bar of the text."""
    cells, cell, in_code = [], "", False
    row = line.strip()
    row = row[1:] if row.startswith("|") else row
    row = row[:-1] if row.endswith("|") and not row.endswith("\\|") else row
    i = 0
    while i < len(row):
        char = row[i]
        if char == "\\" and row[i + 1:i + 2] == "|":
            cell += "|"
            i += 2
            continue
        if char == "`":
            in_code = not in_code
        if char == "|" and not in_code:
            cells.append(cell.strip())
            cell = ""
        else:
            cell += char
        i += 1
    cells.append(cell.strip())
    return cells


def convert(lines, version, date):
    out = [
        '.TH BANDREJECT 1 "%s" "bandreject %s" "User Commands"' % (date, version),
    ]
    i = 0
    paragraph = []

    def new_paragraph():
        # A heading starts a paragraph of its own.
        if not out[-1].startswith((".SH", ".SS")):
            out.append(".PP")

    def flush():
        if paragraph:
            new_paragraph()
            out.append(fill(" ".join(paragraph)))
            paragraph.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("### NAME"):
            flush()
            out.append(".SH NAME")
            i += 1
            while not lines[i].strip():
                i += 1
            # "name \- summary", the form whatis and apropos read.
            name, _, summary = lines[i].partition(" \u2014 ")
            out += wrap(plain(name.strip("`")) + " \\- " + plain(summary.strip()))
            i += 1
        elif line.startswith("### "):
            flush()
            out.append('.SH "%s"' % plain(line[4:].strip().upper().replace("`", "")))
            i += 1
        elif line.startswith("#### "):
            flush()
            out.append('.SS "%s"' % plain(line[5:].strip().replace("`", "")))
            i += 1
        elif line.startswith("```"):
            flush()
            i += 1
            block = []
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
            if i == len(lines):
                raise ValueError("a fenced block is not closed")
            i += 1
            new_paragraph()
            out.append(".RS 4")
            out.append(".nf")
            out.extend(protect_line(escape(b).replace("-", "\\-")) for b in block)
            out.append(".fi")
            out.append(".RE")
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            if len(rows) < 2 or not all(re.fullmatch(r":?-+:?", c) for c in rows[1]):
                raise ValueError("a table without its header line: " + "|".join(rows[0]))
            # Each row a tagged paragraph: the first cell the tag, the others its text.
            for row in rows[2:]:
                out.append(".TP")
                out.append(protect_line(inline(row[0])))
                out.append(fill("; ".join(c for c in row[1:] if c)))
        elif re.match(r"[-*] ", line):
            flush()
            item = [line[2:]]
            i += 1
            while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
                item.append(lines[i])
                i += 1
            out.append(".IP \\(bu 2")
            out.append(fill(" ".join(item)))
        elif not line.strip():
            flush()
            i += 1
        elif line.startswith("#") or line.startswith(">") or line.startswith("    "):
            raise ValueError("markup the manual page cannot show: " + line)
        else:
            paragraph.append(line)
            i += 1
    flush()
    return "\n".join(out) + "\n"


def section_of(readme):
    lines = readme.splitlines()
    start = next(n for n, line in enumerate(lines) if line.startswith(SECTION))
    end = next((n for n in range(start + 1, len(lines)) if lines[n].startswith("## ")),
               len(lines))
    return lines[start + 1:end]


def release_date(changelog):
    """The date of the newest entry: its trailer line " -- NAME <ADDRESS>  DATE"."""
    with open(changelog, encoding="utf-8") as f:
        trailer = next(line for line in f if line.startswith(" -- "))
    return email.utils.parsedate_to_datetime(trailer.split(">", 1)[1].strip()).date().isoformat()


def main():
    readme, version, changelog, output = sys.argv[1:]
    date = release_date(changelog)
    with open(readme, encoding="utf-8") as f:
        page = convert(section_of(f.read()), version, date)
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
