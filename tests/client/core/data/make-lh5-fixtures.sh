#!/usr/bin/env bash
# Writes the -lh5- fixtures lh5-*.lzh with jlha (Debian package jlha-utils), an encoder that
# shares no code with ours. Run once by hand; the tests need neither Java nor jlha.
# Each archive is a level-0 .lzh of one file; the tests check the decoded bytes against the
# archive's CRC-16 and against liblhasa.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import random
r = random.Random(20261215)
words = ["supplier", "contract", "lot", "item", "bid", "amount", "currency", "EUR", "status", "open",
         "closed", "project", "question", "answer", "Steel pipes", "delivery", "wexelamount"]
def xml(n):
    s = '<?xml version="1.0"?>\r\n<qn:objects xmlns:qn="quarnel-node-2.2">\r\n'
    while len(s) < n:
        s += '  <qn:%s id="%d" name="%s %s" value="%d.%02d" modified="1"/>\r\n' % (
            r.choice(words), r.randrange(100000), r.choice(words), r.choice(words), r.randrange(1000), r.randrange(100))
    return s[:n].encode()
open("xml.txt", "wb").write(xml(60000))
open("multiblock.txt", "wb").write(xml(400000))
open("runs.bin", "wb").write(b"".join(bytes([r.randrange(256)]) * r.choice([1, 2, 3, 4, 255, 256, 257, 300, 1000]) for _ in range(120)))
open("records.bin", "wb").write(b"".join(i.to_bytes(4, "little") + (i * 37 % 1000).to_bytes(2, "little") + b"\0\0" + bytes(r.randrange(4) for _ in range(8)) for i in range(3000)))
open("spaces.txt", "wb").write(b" " * 300 + b"indented   text   " * 200 + b" " * 5000 + b"end")
open("allbytes.bin", "wb").write(bytes(range(256)) * 40 + bytes(r.randrange(256) for _ in range(3000)) + bytes(range(255, -1, -1)) * 20)
PY
for f in xml.txt multiblock.txt runs.bin records.bin spaces.txt allbytes.bin; do
  jlha a0 "lh5-${f%.*}.lzh" "$f" >/dev/null
  method=$(dd if="lh5-${f%.*}.lzh" bs=1 skip=2 count=5 2>/dev/null)
  [ "$method" = "-lh5-" ] || { echo "$f: jlha chose $method" >&2; exit 1; }
  cp "lh5-${f%.*}.lzh" "$out/"
done
ls -l "$out"/lh5-*.lzh
