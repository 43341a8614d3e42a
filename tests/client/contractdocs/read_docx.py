"""Reads a .docx with python-docx and prints what it finds, one tab-separated fact a line."""

import sys

import docx
from docx.oxml.ns import qn
from docx.table import _Cell


def paragraph_facts(prefix, paragraph):
    ppr = paragraph._p.pPr
    style = ppr.pStyle.val if ppr is not None and ppr.pStyle is not None else ""
    numbering = ""
    if ppr is not None and ppr.numPr is not None:
        numbering = "%s/%s" % (ppr.numPr.ilvl.val, ppr.numPr.numId.val)
    print("\t".join([prefix + "p", style, numbering, str(paragraph.alignment), paragraph.text]))
    for run in paragraph.runs:
        character_style = run.style.name if run._r.rPr is not None and run._r.rPr.rStyle is not None else ""
        print("\t".join([prefix + "r", run.text, str(run.bold), str(run.italic),
                         str(run.underline), character_style, str(run.font.name)]))


def main(path):
    document = docx.Document(path)
    body = document.element.body
    for child in body.iterchildren():
        if child.tag == qn("w:p"):
            paragraph_facts("", docx.text.paragraph.Paragraph(child, document))
        elif child.tag == qn("w:tbl"):
            for r, tr in enumerate(child.tr_lst):
                cells = []
                for tc in tr.tc_lst:
                    cells.append("%s:%s:%s" % (tc.vMerge or "", tc.grid_span,
                                               _Cell(tc, None).text))
                print("\t".join(["row", str(r)] + cells))
        elif child.tag == qn("w:sectPr"):
            print("sectPr")
    for style in document.styles:
        print("\t".join(["style", str(style.type), style.style_id, style.name]))
    numbering = document.part.numbering_part.element
    for num in numbering.num_lst:
        print("\t".join(["num", str(num.numId), str(num.abstractNumId.val)]))
    print("abstractNum\t%d" % len(numbering.findall(qn("w:abstractNum"))))
    for s, section in enumerate(document.sections):
        print("section\t%d\t%s" % (s, section.different_first_page_header_footer))
        for name in ("header", "first_page_header", "footer", "first_page_footer"):
            part = getattr(section, name)
            if part.is_linked_to_previous:
                continue
            for paragraph in part.paragraphs:
                paragraph_facts(name + ".", paragraph)


def field_facts(path):
    document = docx.Document(path)
    for part in document.part.package.iter_parts():
        element = getattr(part, "element", None)
        if element is None:
            continue
        for field in element.iter(qn("w:fldSimple")):
            text = "".join(t.text or "" for t in field.iter(qn("w:t")))
            print("\t".join(["field", str(part.partname), field.get(qn("w:instr")), text]))


def table_facts(path):
    """The grid of every body table and its rows as python-docx lays them out on it."""
    document = docx.Document(path)
    for table in document.tables:
        print("grid\t%d" % len(table.columns))
        for row in table.rows:
            print("\t".join(["cells"] + [cell.text for cell in row.cells]))


if __name__ == "__main__":
    if sys.argv[1] == "--fields":
        field_facts(sys.argv[2])
    elif sys.argv[1] == "--tables":
        table_facts(sys.argv[2])
    else:
        main(sys.argv[1])
