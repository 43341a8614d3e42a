"""Checks the WordprocessingML parts of a .docx against the schema's rules for the elements the
writer uses, and prints one line per fault (nothing when the package is sound):

- children in the order of their element's sequence (ECMA-376 Part 1, the complex types below),
  every child one the sequence names; content elements after the properties;
- every style a paragraph, run or table names is defined in the styles part with its type, and
  every style's basedOn names a style of the same type;
- every numbering instance a paragraph names is defined, and points to a definition.

The table is this checker's own, written from the schema, not from the writer.
"""

import sys
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

# Property elements: every child must be listed; a group of names shares a rank.
SEQUENCES = {
    "pPr": ["pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr",
            "suppressLineNumbers", "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap",
            "overflowPunct", "topLinePunct", "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd",
            "snapToGrid", "spacing", "ind", "contextualSpacing", "mirrorIndents", "suppressOverlap", "jc",
            "textDirection", "textAlignment", "textboxTightWrap", "outlineLvl", "divId", "cnfStyle", "rPr",
            "sectPr", "pPrChange"],
    "rPr": ["rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline",
            "shadow", "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing",
            "w", "kern", "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText",
            "vertAlign", "rtl", "cs", "em", "lang", "eastAsianLayout", "specVanish", "oMath"],
    "tblPr": ["tblStyle", "tblpPr", "tblOverlap", "bidiVisual", "tblStyleRowBandSize", "tblStyleColBandSize",
              "tblW", "jc", "tblCellSpacing", "tblInd", "tblBorders", "shd", "tblLayout", "tblCellMar",
              "tblLook"],
    "tcPr": ["cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders", "shd", "noWrap", "tcMar",
             "textDirection", "tcFitText", "vAlign", "hideMark"],
    "tblBorders": ["top", ("left", "start"), "bottom", ("right", "end"), "insideH", "insideV"],
    "tblCellMar": ["top", ("left", "start"), "bottom", ("right", "end")],
    "tblGrid": [("gridCol",)],
    "numPr": ["ilvl", "numId"],
    "sectPr": [("headerReference", "footerReference"), "footnotePr", "endnotePr", "type", "pgSz", "pgMar",
               "paperSrc", "pgBorders", "lnNumType", "pgNumType", "cols", "formProt", "vAlign", "noEndnote",
               "titlePg", "textDirection", "bidi", "rtlGutter", "docGrid", "printerSettings"],
    "lvl": ["start", "numFmt", "lvlRestart", "pStyle", "isLgl", "suff", "lvlText", "lvlPicBulletId", "legacy",
            "lvlJc", "pPr", "rPr"],
    "abstractNum": ["nsid", "multiLevelType", "tmpl", "name", "styleLink", "numStyleLink", "lvl"],
    "num": ["abstractNumId", "lvlOverride"],
    "numbering": ["abstractNum", "num"],
    "style": ["name", "aliases", "basedOn", "next", "link", "autoRedefine", "uiPriority", "semiHidden",
              "unhideWhenUsed", "qFormat", "locked", "personal", "personalCompose", "personalReply", "rsid",
              "pPr", "rPr", "tblPr", "trPr", "tcPr", "tblStylePr"],
    "styles": ["docDefaults", "latentStyles", "style"],
    "fonts": ["font"],
}

# Content elements: the listed properties first, then any of the content children.
CONTENT = {
    "document": ([], ["body"]),
    "body": ([], ["p", "tbl", "sectPr"]),
    "hdr": ([], ["p", "tbl"]),
    "ftr": ([], ["p", "tbl"]),
    "tc": (["tcPr"], ["p", "tbl"]),
    "tr": (["tblPrEx", "trPr"], ["tc"]),
    "tbl": (["tblPr", "tblGrid"], ["tr"]),
    "p": (["pPr"], ["r", "fldSimple", "hyperlink", "bookmarkStart", "bookmarkEnd"]),
    "fldSimple": ([], ["r"]),
    "r": (["rPr"], ["t", "br", "tab", "fldChar", "instrText", "noBreakHyphen", "drawing"]),
}

# Leaf elements with no element children.
LEAVES = {"t", "br", "tab", "gridCol", "pStyle", "jc", "ind", "spacing", "ilvl", "numId", "rStyle", "rFonts",
          "b", "i", "u", "strike", "dstrike", "caps", "smallCaps", "noProof", "sz", "szCs", "tblStyle", "tblW",
          "tcW", "gridSpan", "vMerge", "top", "left", "bottom", "right", "insideH", "insideV", "headerReference",
          "footerReference", "titlePg", "start", "numFmt", "lvlText", "multiLevelType", "abstractNumId", "name",
          "basedOn", "pgSz", "pgMar", "cols", "docGrid"}


def local(tag):
    return tag[len(W):] if tag.startswith(W) else tag


def ranks(sequence):
    table = {}
    for rank, entry in enumerate(sequence):
        for name in (entry if isinstance(entry, tuple) else (entry,)):
            table[name] = rank
    return table


RANKS = {parent: ranks(sequence) for parent, sequence in SEQUENCES.items()}


WP = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"
# CT_Inline's sequence; the DrawingML inside its graphic is not checked further.
INLINE = [WP + "extent", WP + "effectExtent", WP + "docPr", WP + "cNvGraphicFramePr",
          "{http://schemas.openxmlformats.org/drawingml/2006/main}graphic"]


def check_drawing(element, where, faults):
    children = [child for child in element if isinstance(child.tag, str)]
    if len(children) != 1 or children[0].tag != WP + "inline":
        faults.append("%s: <drawing> holds no single inline picture: %s" % (where, [c.tag for c in children]))
        return
    order = [INLINE.index(c.tag) if c.tag in INLINE else -1 for c in children[0] if isinstance(c.tag, str)]
    if -1 in order or order != sorted(order) or len(set(order)) != len(order) or not {0, 2, 4} <= set(order):
        faults.append("%s: the inline picture's children are out of CT_Inline's sequence: %s" % (where, order))


def check_order(part, element, path, faults):
    name = local(element.tag)
    children = [local(child.tag) for child in element if isinstance(child.tag, str)]
    where = "%s %s" % (part, path)
    if name == "drawing":
        check_drawing(element, where, faults)
        return
    if name in RANKS:
        table = RANKS[name]
        last = -1
        for child in children:
            if child not in table:
                faults.append("%s: <%s> is no child of <%s>" % (where, child, name))
                continue
            if table[child] < last:
                faults.append("%s: <%s> comes after a later child of <%s>: %s" % (where, child, name, children))
            last = max(last, table[child])
    elif name in CONTENT:
        properties, content = CONTENT[name]
        table = ranks(properties)
        last = -1
        in_content = False
        for child in children:
            if child in table:
                if in_content or table[child] < last:
                    faults.append("%s: <%s> out of place in <%s>: %s" % (where, child, name, children))
                last = table[child]
            elif child in content:
                in_content = True
            else:
                faults.append("%s: <%s> is no child of <%s>" % (where, child, name))
        if name == "body" and "sectPr" in children and children[-1] != "sectPr":
            faults.append("%s: the section properties are not the body's last child" % where)
    elif name in LEAVES:
        if children:
            faults.append("%s: <%s> holds elements: %s" % (where, name, children))
    else:
        faults.append("%s: <%s> is not in the checker's table" % (where, name))
    for index, child in enumerate(element):
        if isinstance(child.tag, str):
            check_order(part, child, "%s/%s[%d]" % (path, local(child.tag), index), faults)


def main(path):
    faults = []
    with zipfile.ZipFile(path) as package:
        parts = {name: ET.fromstring(package.read(name)) for name in package.namelist()
                 if name.startswith("word/") and name.endswith(".xml")}
    for name, root in sorted(parts.items()):
        check_order(name, root, local(root.tag), faults)

    styles = {}
    styles_root = parts.get("word/styles.xml")
    if styles_root is not None:
        for style in styles_root.iter(W + "style"):
            styles[style.get(W + "styleId")] = style.get(W + "type")
        ids = [style.get(W + "styleId") for style in styles_root.iter(W + "style")]
        for style_id in set(ids):
            if ids.count(style_id) > 1:
                faults.append("styles: the id %s is given to %d styles" % (style_id, ids.count(style_id)))
        for style in styles_root.iter(W + "style"):
            based = style.find(W + "basedOn")
            if based is not None and styles.get(based.get(W + "val")) != style.get(W + "type"):
                faults.append("styles: %s is based on %s, which is no %s style"
                              % (style.get(W + "styleId"), based.get(W + "val"), style.get(W + "type")))
    kinds = {"pStyle": "paragraph", "rStyle": "character", "tblStyle": "table"}
    numbers = set()
    definitions = set()
    numbering_root = parts.get("word/numbering.xml")
    if numbering_root is not None:
        definitions = {a.get(W + "abstractNumId") for a in numbering_root.iter(W + "abstractNum")}
        for num in numbering_root.iter(W + "num"):
            numbers.add(num.get(W + "numId"))
            target = num.find(W + "abstractNumId").get(W + "val")
            if target not in definitions:
                faults.append("numbering: instance %s points to the missing definition %s" % (num.get(W + "numId"), target))
    for name, root in sorted(parts.items()):
        if name in ("word/styles.xml", "word/numbering.xml"):
            continue
        for kind, style_type in kinds.items():
            for reference in root.iter(W + kind):
                value = reference.get(W + "val")
                if styles.get(value) != style_type:
                    faults.append("%s: the %s style %s is not defined" % (name, style_type, value))
        for reference in root.iter(W + "numId"):
            if reference.get(W + "val") not in numbers:
                faults.append("%s: the numbering instance %s is not defined" % (name, reference.get(W + "val")))
    for fault in faults:
        print(fault)


if __name__ == "__main__":
    main(sys.argv[1])
