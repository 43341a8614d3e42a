"""Prints the text of every paragraph of a .docx's body, one a line, as python-docx reads it."""

import sys

import docx

for paragraph in docx.Document(sys.argv[1]).paragraphs:
    print(paragraph.text)
