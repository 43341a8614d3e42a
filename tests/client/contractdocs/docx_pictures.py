"""Prints the package's entries ("part <name>", as zipfile lists them), then what python-docx
finds of a .docx's pictures: one line per inline shape of the body
("shape <width EMU> <height EMU> <part name> <content type>", the picture part found through the
shape's relationship), then "paragraph <text> | <pictures>" for every body paragraph with text
or pictures."""

import sys
import zipfile

import docx
from docx.oxml.ns import qn

for name in zipfile.ZipFile(sys.argv[1]).namelist():
    print("part", name)
document = docx.Document(sys.argv[1])
related = document.part.related_parts
for shape in document.inline_shapes:
    blip = shape._inline.graphic.graphicData.pic.blipFill.blip
    part = related[blip.get(qn("r:embed"))]
    print("shape", shape.width, shape.height, part.partname, part.content_type)
for paragraph in document.paragraphs:
    pictures = len(paragraph._p.findall(".//" + qn("w:drawing")))
    if paragraph.text or pictures:
        print("paragraph", paragraph.text, "|", pictures)
