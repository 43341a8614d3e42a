/*
 * Parses HTML with libxml2 and writes what it finds into a worksheet, starting below the last used
 * row. HtmlToWorksheet checks and parses the page, then a converter walks the node tree depth
 * first. Text outside tables gathers in a buffer that is flushed to one row at block boundaries,
 * before tables and before accepted pictures, so the order on the page becomes the order of rows.
 * Tables bypass that buffer: their cells are read by CellText and placed on a grid that allows for
 * spans. The converter's row counter links these paths, each moving it past the rows it used.
 */
#include "platform/sheet/SheetFromHtml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "platform/xml/XmlMarkupLimits.h"

namespace {

bool Is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

bool IsSkipped(const xmlNode* node) {
  return Is(node, "script") || Is(node, "style") || Is(node, "head") || Is(node, "title") || Is(node, "noscript");
}

bool IsBlock(const xmlNode* node) {
  static const char* const blocks[] = {"p",  "div", "br", "h1", "h2",    "h3",      "h4",     "h5", "h6", "li",
                                       "ul", "ol",  "hr", "form", "center", "blockquote", "pre", "dl", "dt", "dd",
                                       "address", "fieldset", "legend", "caption"};
  if (node->type != XML_ELEMENT_NODE) return false;
  for (const char* b : blocks)
    if (xmlStrcasecmp(node->name, BAD_CAST b) == 0) return true;
  return false;
}

// A missing attribute and an empty one both give an empty string. xmlGetProp returns an allocated
// copy, so it is copied again and released with xmlFree.
std::string TextAttribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  if (!value) return {};
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

// Reads a span count: a missing, non-numeric, zero or negative value becomes 1, and 5000 becomes
// 1000, so callers can add the result to a column or row without checking it.
int IntAttribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  int result = 1;
  if (value) {
    result = std::atoi(reinterpret_cast<const char*>(value));
    xmlFree(value);
  }
  return std::clamp(result, 1, 1000);
}

// The text of a cell: blanks collapsed, a line break for br and between blocks.
void CellText(const xmlNode* node, std::string& out) {
  for (const xmlNode* n = node->children; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      for (const char* p = reinterpret_cast<const char*>(n->content); p && *p; ++p) {
        // A no-break space is the two bytes C2 A0 in UTF-8. Looking at p[1] stays within the
        // string because p[0] is not the terminating zero.
        const bool blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' ||
                           (static_cast<unsigned char>(p[0]) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0);
        if (blank) {
          if (static_cast<unsigned char>(*p) == 0xC2) ++p;
          if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
        } else {
          out += *p;
        }
      }
    } else if (n->type == XML_ELEMENT_NODE && !IsSkipped(n)) {
      const bool block = IsBlock(n);
      // Breaks are added only after text that does not already end in one, so "a <br> b" gives
      // "a\nb": the blank before the break is removed, the one after it is never added, and two br
      // in a row still make one break.
      if (block && !out.empty() && out.back() != '\n') {
        if (out.back() == ' ') out.pop_back();
        out += '\n';
      }
      CellText(n, out);
      if (block && !out.empty() && out.back() != '\n') {
        if (out.back() == ' ') out.pop_back();
        out += '\n';
      }
    }
  }
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \n");
  return text.substr(first, last - first + 1);
}

class TConverter {
public:
  // The picture test is held by reference and may be a temporary default argument, so a converter
  // must not outlive the call that made it.
  TConverter(TSheetWorksheet& sheet, const TSheetPictureTest& isPicture)
      : FSheet(sheet), FIsPicture(isPicture), FRow(sheet.LastRow() + 1) {}

  void Walk(const xmlNode* node) {
    for (const xmlNode* n = node; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        // Only appended here, since a sentence may be split over inline elements such as b or a;
        // blanks are collapsed once the whole run is known.
        if (n->content) FText += reinterpret_cast<const char*>(n->content);
        continue;
      }
      if (n->type != XML_ELEMENT_NODE || IsSkipped(n)) continue;
      if (Is(n, "table")) {
        // Text still waiting belongs above the table and has to take its row before Table reads
        // FRow.
        FlushText();
        Table(n);
        continue;
      }
      if (Is(n, "img")) {
        Picture(n);
        continue;
      }
      const bool block = IsBlock(n);
      if (block) FlushText();
      Walk(n->children);
      if (block) FlushText();
    }
  }

  void FlushText() {
    std::string collapsed;
    for (size_t i = 0; i < FText.size(); ++i) {
      const char ch = FText[i];
      const bool nbsp = static_cast<unsigned char>(ch) == 0xC2 && i + 1 < FText.size() &&
                        static_cast<unsigned char>(FText[i + 1]) == 0xA0;
      if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || nbsp) {
        if (nbsp) ++i;
        if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
      } else {
        collapsed += ch;
      }
    }
    FText.clear();
    const std::string text = Trimmed(collapsed);
    // A run of nothing but blanks uses no row, so the indentation between tags leaves no gaps in
    // the sheet.
    if (text.empty()) return;
    Write(0, FRow++, text, false);
  }

private:
  void Write(int col, int row, const std::string& text, bool bold) {
    double number;
    if (SheetTextIsNumber(text, number)) FSheet.SetNumber(col, row, number);
    else FSheet.SetText(col, row, text);
    if (bold) {
      // The cell's present style is read and changed rather than replaced, so the wrap step below
      // keeps the bold set here.
      TSheetStyle style = FSheet.Style(col, row);
      style.Bold = true;
      FSheet.SetStyle(col, row, style);
    }
    // Only table cells can get here with a line break, because FlushText turns line breaks into
    // blanks.
    if (text.find('\n') != std::string::npos) {
      TSheetStyle style = FSheet.Style(col, row);
      style.Wrap = true;
      FSheet.SetStyle(col, row, style);
    }
  }

  void Picture(const xmlNode* image) {
    if (!FIsPicture) return;
    const std::string src = TextAttribute(image, "src");
    if (src.empty() || !FIsPicture(src) || FRow >= MaxSheetRows) return;
    // Moves FRow past any waiting text, so the picture is anchored below it.
    FlushText();
    FSheet.AddImage({0, FRow, src});
    // Rows of the default 20 pixels under the picture, so that what follows starts below it.
    const int height = std::clamp(std::atoi(TextAttribute(image, "height").c_str()), 0, 20000);
    // Rounds up to whole rows: a height of 50 takes (50 + 19) / 20 = 3 rows, and a missing height
    // counts as 0 and takes 1.
    FRow += std::max(1, (height + 19) / 20);
  }

  // Collects the rows in document order. It does not descend into cells, so a table nested in a
  // cell adds no rows here; CellText reads it as part of that cell's text.
  void Rows(const xmlNode* node, std::vector<const xmlNode*>& rows) {
    for (const xmlNode* n = node->children; n; n = n->next) {
      if (Is(n, "tr")) rows.push_back(n);
      else if (Is(n, "thead") || Is(n, "tbody") || Is(n, "tfoot")) Rows(n, rows);
    }
  }

  void Table(const xmlNode* table) {
    std::vector<const xmlNode*> rows;
    Rows(table, rows);
    // For each column of the sheet, the first row below the spans that cover it. Columns past
    // the sheet need none: what lands there is dropped, and a span moves cells only rightwards.
    // (One entry per covered cell cost a page of cells spanning 1000 by 1000 gigabytes.)
    std::vector<int> coveredUntil(MaxSheetColumns, 0);
    const int firstRow = FRow;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int row = firstRow + static_cast<int>(r);
      int col = 0;
      for (const xmlNode* cell = rows[r]->children; cell; cell = cell->next) {
        if (!Is(cell, "td") && !Is(cell, "th")) continue;
        while (col < MaxSheetColumns && coveredUntil[col] > row) ++col;
        const int colSpan = IntAttribute(cell, "colspan");
        const int rowSpan = IntAttribute(cell, "rowspan");
        std::string text;
        CellText(cell, text);
        text = Trimmed(text);
        if (!text.empty()) Write(col, row, text, Is(cell, "th"));
        else if (Is(cell, "th")) {
          // A blank header cell has no text to pass to Write, so its bold style is set directly.
          TSheetStyle style;
          style.Bold = true;
          FSheet.SetStyle(col, row, style);
        }
        if (colSpan > 1 || rowSpan > 1) {
          FSheet.Merge(col, row, col + colSpan - 1, row + rowSpan - 1);
          // Holds absolute sheet rows. A cell at row 5 with rowspan 2 sets 7 for its column: row 6
          // skips that column since 7 > 6, and row 7 may use it again. The maximum keeps a longer
          // span already recorded.
          for (int c = col; c < std::min(col + colSpan, MaxSheetColumns); ++c)
            coveredUntil[c] = std::max(coveredUntil[c], row + rowSpan);
        }
        col += colSpan;
      }
    }
    // Counts every tr, even one without cells.
    FRow = firstRow + static_cast<int>(rows.size());
  }

  TSheetWorksheet& FSheet;
  const TSheetPictureTest& FIsPicture;
  int FRow;
  std::string FText;
};

// Lets unique_ptr release the tree on each way out, exceptions included. The converter only
// borrows nodes, so the document must live until the walk ends.
struct TDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

void HtmlToWorksheet(const std::string& html, TSheetWorksheet& sheet, const TSheetPictureTest& isPicture) {
  if (const std::string refusal = HtmlMarkupRefusal(html); !refusal.empty()) throw ESheetError(refusal);
  // NOIMPLIED keeps the parser from adding html and body around a fragment, which can leave
  // several top-level nodes; Walk follows siblings from the root and so reaches the later ones.
  // NONET forbids network access during parsing.
  std::unique_ptr<xmlDoc, TDocFree> doc(htmlReadMemory(
      html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
      HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED));
  if (!doc) {
    // A blank page is not an error: the sheet is left as it was.
    if (html.find_first_not_of(" \t\r\n") == std::string::npos) return;
    throw ESheetError("The page cannot be read as HTML.");
  }
  TConverter converter(sheet, isPicture);
  converter.Walk(xmlDocGetRootElement(doc.get()));
  // Text after the last block has no later boundary to flush it and would be lost without this
  // call.
  converter.FlushText();
}
