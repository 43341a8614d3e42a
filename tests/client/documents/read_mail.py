#!/usr/bin/python3
"""Reads a message file with Python's email package and prints what the tests check, one
"key<TAB>value" a line (backslash, tab, CR and LF in values escaped as \\, \t, \r, \n): the
headers, the longest raw line, the defects, and each leaf part's type, transfer encoding,
file name and content."""
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
message = email.message_from_bytes(raw, policy=email.policy.default)
parts = []
for part in message.walk():
    if part.is_multipart():
        continue
    content = part.get_content()
    if isinstance(content, bytes):
        content = content.decode("latin-1")
    parts.append({
        "type": part.get_content_type(),
        "cte": str(part.get("Content-Transfer-Encoding", "")).lower(),
        "filename": part.get_filename() or "",
        "content": content,
    })


def out(key, value):
    text = str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
    sys.stdout.write(key + "\t" + text + "\n")


for name, value in message.items():
    out("header." + name.lower(), value)
out("maxline", max(len(line) for line in raw.split(b"\r\n")))
out("defects", len(message.defects) + sum(len(p.defects) for p in message.walk()))
for i, part in enumerate(parts):
    for key in ("type", "cte", "filename", "content"):
        out("part.%d.%s" % (i, key), part[key])
