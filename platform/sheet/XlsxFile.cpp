// Office Open XML workbooks: written through libxlsxwriter, read through libzip and libxml2.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "platform/sheet/SheetInternal.h"
#include "platform/xml/XmlMarkupLimits.h"

namespace sheetfile {

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// Turns the workbook's styles into libxlsxwriter formats, one for each style index and only when a
// cell or merge first asks for it. The formats belong to the lxw_workbook and are freed with it,
// so the pointers must not be used after workbook_close.
class TXlsxFormats {
public:
  TXlsxFormats(const TSheetWorkbook& workbook, lxw_workbook* file) : FWorkbook(workbook), FFile(file) {
    FFormats.assign(workbook.StyleCount(), nullptr);
  }

  lxw_format* Get(int index) {
    // An index outside the table falls back to style 0, so the workbook must have at least that
    // one.
    if (index < 0 || index >= static_cast<int>(FFormats.size())) index = 0;
    if (FFormats[index]) return FFormats[index];
    const TSheetStyle& s = FWorkbook.Style(index);
    lxw_format* f = workbook_add_format(FFile);
    format_set_font_name(f, s.FontName.c_str());
    format_set_font_size(f, s.FontSize);
    if (s.Bold) format_set_bold(f);
    if (s.Italic) format_set_italic(f);
    if (s.Underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (s.StrikeOut) format_set_font_strikeout(f);
    if (s.FontColor != SheetColorAutomatic) format_set_font_color(f, FWorkbook.Palette().Color(s.FontColor));
    if (s.FillColor != SheetColorAutomatic) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, FWorkbook.Palette().Color(s.FillColor));
    }
    // The values 1 to 6 are passed on as they stand, since they match LXW_ALIGN_LEFT to
    // LXW_ALIGN_CENTER_ACROSS; 0 leaves the default.
    if (s.HorizontalAlign > 0 && s.HorizontalAlign <= 6) format_set_align(f, s.HorizontalAlign);
    static const uint8_t vertical[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                       LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_JUSTIFY};
    // The value 2 selects bottom, which is a cell's default and is left unset; its entry in the
    // table keeps the index of 3 right.
    if (s.VerticalAlign <= 3 && s.VerticalAlign != 2) format_set_align(f, vertical[s.VerticalAlign]);
    if (s.Wrap) format_set_text_wrap(f);
    if (!s.NumberFormat.empty()) format_set_num_format(f, s.NumberFormat.c_str());
    const TSheetBorder& l = s.Borders[ssLeft];
    const TSheetBorder& r = s.Borders[ssRight];
    const TSheetBorder& t = s.Borders[ssTop];
    const TSheetBorder& b = s.Borders[ssBottom];
    if (l.Line) format_set_left(f, l.Line);
    if (r.Line) format_set_right(f, r.Line);
    if (t.Line) format_set_top(f, t.Line);
    if (b.Line) format_set_bottom(f, b.Line);
    const auto& palette = FWorkbook.Palette();
    if (l.Line && l.Color != SheetColorAutomatic) format_set_left_color(f, palette.Color(l.Color));
    if (r.Line && r.Color != SheetColorAutomatic) format_set_right_color(f, palette.Color(r.Color));
    if (t.Line && t.Color != SheetColorAutomatic) format_set_top_color(f, palette.Color(t.Color));
    if (b.Line && b.Color != SheetColorAutomatic) format_set_bottom_color(f, palette.Color(b.Color));
    FFormats[index] = f;
    return f;
  }

private:
  const TSheetWorkbook& FWorkbook;
  lxw_workbook* FFile;
  std::vector<lxw_format*> FFormats;
};

// "'Sheet'!$A$1:$B$2", or "'Sheet'!$A$1" for one cell.
std::string AreaReference(const std::string& sheet, const TSheetRange& range) {
  // An apostrophe in the name is doubled, as the quoted form requires: the sheet Q1's with one
  // cell gives 'Q1''s'!$A$1. Rows count from 0 in the range and from 1 in the text.
  std::string quoted = "'";
  for (char c : sheet) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  auto cell = [](int col, int row) { return "$" + SheetColumnName(col) + "$" + std::to_string(row + 1); };
  std::string text = quoted + "'!" + cell(range.FirstCol, range.FirstRow);
  if (range.FirstCol != range.LastCol || range.FirstRow != range.LastRow)
    text += ":" + cell(range.LastCol, range.LastRow);
  return text;
}

void Check(lxw_error error, const std::string& what) {
  if (error != LXW_NO_ERROR) throw ESheetError(what + ": " + lxw_strerror(error));
}

// Cell texts carry characters XML cannot hold (and a literal "_x") as "_xHHHH_", one UTF-16 unit
// each; a pair of surrogates is one character.
int HexUnit(const std::string& text, size_t at) {
  // An escape is exactly seven characters long, so a shorter rest cannot hold one. Returns the
  // unit, 0 to 0xFFFF, or -1: "_x000D_" gives 13. A caller may pass a position past the end and
  // gets -1.
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
  int value = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}


// The writer escapes control characters itself; an underscore that would read as the start of an
// escape is escaped too, so the text reads back as written.
std::string EscapeLiteralEscapes(const std::string& text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 7);
  for (size_t i = 0; i < text.size(); ++i) {
    // 0x5F is the underscore itself: "_x0041_" becomes "_x005F_x0041_", which DecodeEscapedText
    // turns back into "_x0041_" and not into "A". An "_x" without four hex digits and a closing
    // underscore stays as it is.
    if (HexUnit(text, i) >= 0) out += "_x005F";
    out += text[i];
  }
  return out;
}

}  // namespace

namespace {

// What the writer cannot express about a formula's cell, put right in the written sheet: a
// boolean or error result with its type, no result at all, or an error value without formula.
struct TXlsxCellPatch {
  // Value holds "1" or "0" for Boolean, the error text for Error and ErrorCell, and nothing for
  // NoResult. Row and Col count from 0.
  enum TKind { Boolean, Error, NoResult, ErrorCell };
  int Row = 0, Col = 0;
  TKind Kind = NoResult;
  std::string Value;
};

std::string XlsxPatchEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The cells come in the order the writer wrote them, so one forward pass finds them all.
std::string PatchSheetXml(const std::string& xml, const std::vector<TXlsxCellPatch>& patches) {
  std::string out;
  size_t from = 0;
  for (const TXlsxCellPatch& patch : patches) {
    // The closing quote is part of the search text, so A1 does not find A10.
    const std::string head = "<c r=\"" + SheetColumnName(patch.Col) + std::to_string(patch.Row + 1) + "\"";
    size_t start = xml.find(head, from);
    while (start != std::string::npos && xml[start + head.size()] != ' ' && xml[start + head.size()] != '>')
      start = xml.find(head, start + 1);
    if (start == std::string::npos) throw ESheetError("The written sheet lacks the cell " + head.substr(6) + ".");
    const size_t tagEnd = xml.find('>', start);
    const size_t end = xml.find("</c>", tagEnd);
    // A tag that closes itself has no content, and the end tag found would belong to a later cell,
    // whose text would then be lost.
    if (tagEnd == std::string::npos || end == std::string::npos || xml[tagEnd - 1] == '/')
      throw ESheetError("The written sheet's cell " + head.substr(6) + " is not a formula's.");
    std::string tag = xml.substr(start, tagEnd - start);
    const size_t type = tag.find(" t=\"");
    // Drops the type the writer gave, such as str, since a second t attribute would make the XML
    // ill-formed. The other attributes, the style among them, stay.
    if (type != std::string::npos) tag.erase(type, tag.find('"', type + 4) + 1 - type);
    const std::string content = xml.substr(tagEnd + 1, end - tagEnd - 1);
    const size_t formulaEnd = content.find("</f>");
    // Keeps the f element with its end tag, four characters long, and drops the v element after
    // it; the switch below writes the value the patch asks for.
    const std::string formula = formulaEnd == std::string::npos ? std::string() : content.substr(0, formulaEnd + 4);
    out.append(xml, from, start - from);
    switch (patch.Kind) {
      case TXlsxCellPatch::Boolean: out += tag + " t=\"b\">" + formula + "<v>" + patch.Value + "</v>"; break;
      case TXlsxCellPatch::Error: out += tag + " t=\"e\">" + formula + "<v>" + XlsxPatchEscaped(patch.Value) + "</v>"; break;
      case TXlsxCellPatch::NoResult: out += tag + ">" + formula; break;
      case TXlsxCellPatch::ErrorCell: out += tag + " t=\"e\"><v>" + XlsxPatchEscaped(patch.Value) + "</v>"; break;
    }
    out += "</c>";
    // Continues after the end tag just replaced. A patch out of order would not be found from here
    // and would raise the error above, so the list must follow the order of the cells in the
    // sheet.
    from = end + 4;
  }
  out.append(xml, from, std::string::npos);
  return out;
}

// Works on the finished file, so the writer must have closed it. Entry i of patches belongs to
// sheet i of the workbook, and a file without patches is not even opened.
void PatchXlsxCells(const std::string& file, const std::vector<std::vector<TXlsxCellPatch>>& patches,
                    const std::string& shownName) {
  bool any = false;
  for (const auto& sheet : patches) any = any || !sheet.empty();
  if (!any) return;
  const std::string failed = "Cannot write the workbook \"" + shownName + "\"";
  int code = 0;
  zip_t* zip = zip_open(file.c_str(), 0, &code);
  if (!zip) throw ESheetError(failed + ".");
  std::vector<std::string> parts;  // held until the archive is closed
  // zip_source_buffer does not copy the text, and libzip reads it only in zip_close. The reserved
  // room keeps push_back from moving the strings, whose data pointers the sources hold.
  parts.reserve(patches.size());
  try {
    for (size_t i = 0; i < patches.size(); ++i) {
      if (patches[i].empty()) continue;
      const std::string name = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
      const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
      if (index < 0) throw ESheetError(failed + ": the part " + name + " is missing.");
      zip_file_t* entry = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
      if (!entry) throw ESheetError(failed + ": the part " + name + " cannot be read.");
      std::string xml;
      char buffer[65536];
      zip_int64_t got = 0;
      while ((got = zip_fread(entry, buffer, sizeof buffer)) > 0) xml.append(buffer, static_cast<size_t>(got));
      zip_fclose(entry);
      if (got < 0) throw ESheetError(failed + ": the part " + name + " cannot be read.");
      parts.push_back(PatchSheetXml(xml, patches[i]));
      zip_source_t* source = zip_source_buffer(zip, parts.back().data(), parts.back().size(), 0);
      if (!source) throw ESheetError(failed + ".");
      // zip_file_replace takes over the source only on success; after a failure it is still ours
      // to free.
      if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        throw ESheetError(failed + ": " + zip_strerror(zip));
      }
    }
  } catch (...) {
    zip_discard(zip);
    throw;
  }
  // The replacements are written only here. A failed zip_close leaves the archive open, so it is
  // discarded, after its error text has been copied.
  if (zip_close(zip) < 0) {
    const std::string reason = zip_strerror(zip);
    zip_discard(zip);
    throw ESheetError(failed + ": " + reason);
  }
}

}  // namespace

// Writes everything to a temporary file beside the target and calls CommitTempFile only after
// closing and patching have succeeded. Within a sheet the merges come before the cells, and the
// patches collected on the way are applied to the closed file at the end. On a failure before the
// commit the temporary file is removed and the exception goes on.
void WriteXlsx(const TSheetWorkbook& workbook, const std::string& fileName) {
  const std::string temp = CreateTempFileBeside(fileName);
  lxw_workbook* file = workbook_new(temp.c_str());
  if (!file) {
    std::remove(temp.c_str());
    throw ESheetError("Cannot create the workbook \"" + fileName + "\".");
  }
  bool closed = false;
  try {
    std::vector<std::vector<TXlsxCellPatch>> patches(static_cast<size_t>(workbook.SheetCount()));
    TXlsxFormats formats(workbook, file);
    for (int i = 0; i < workbook.SheetCount(); ++i) {
      const TSheetWorksheet& sheet = workbook.Sheet(i);
      lxw_worksheet* ws = workbook_add_worksheet(file, sheet.Name().c_str());
      if (!ws) throw ESheetError("The sheet name \"" + sheet.Name() + "\" cannot be written.");
      if (sheet.Hidden()) worksheet_hide(ws);
      if (const uint32_t options = sheet.ProtectionOptions()) {
        // Reads one option bit as 0 or 1: options 0x404 allow bits 2 and 10, thus formatting cells
        // and selecting locked cells.
        const auto allowed = [options](int bit) -> uint8_t { return (options >> bit) & 1U; };
        lxw_protection protection{};
        protection.format_cells = allowed(2);
        protection.format_columns = allowed(3);
        protection.format_rows = allowed(4);
        protection.insert_columns = allowed(5);
        protection.insert_rows = allowed(6);
        protection.insert_hyperlinks = allowed(7);
        protection.delete_columns = allowed(8);
        protection.delete_rows = allowed(9);
        // libxlsxwriter states the two selection options as prohibitions, so bits 10 and 14 are
        // inverted.
        protection.no_select_locked_cells = !allowed(10);
        protection.sort = allowed(11);
        protection.autofilter = allowed(12);
        protection.pivot_tables = allowed(13);
        protection.no_select_unlocked_cells = !allowed(14);
        worksheet_protect(ws, nullptr, &protection);
        // The options without protecting the sheet.
        ws->protection.no_sheet = 1;
      }
      // Hidden rows and rows with a height are joined in one set, because a row takes one call
      // with both settings: a second call for the same row would replace the first.
      std::set<int> rows(sheet.HiddenRows());
      for (const auto& [row, height] : sheet.RowHeights()) rows.insert(row);
      for (int row : rows) {
        const int height = sheet.RowHeight(row);
        lxw_row_col_options options{};
        options.hidden = sheet.RowHidden(row) ? 1 : 0;
        // Heights are held in twentieths of a point, so 300 gives 15 points. A height of 0 stands
        // for the default, which lets a row be hidden without a height of its own.
        worksheet_set_row_opt(ws, row, height ? height / 20.0 : LXW_DEF_ROW_HEIGHT, nullptr, &options);
      }
      std::set<int> columns(sheet.HiddenColumns());
      for (const auto& [col, width] : sheet.ColumnWidths()) columns.insert(col);
      for (int col : columns) {
        const int width = sheet.ColumnWidth(col);
        lxw_row_col_options options{};
        options.hidden = sheet.ColumnHidden(col) ? 1 : 0;
        // Widths are held in 1/256 of a character: 2560 gives 10. ReadSheetPart uses the same
        // factor the other way.
        worksheet_set_column_opt(ws, col, col, width ? width / 256.0 : LXW_DEF_COL_WIDTH, nullptr, &options);
      }
      // The merges come first: worksheet_merge_range writes an empty first cell and formatted
      // blanks over the rest, and the cell loop then puts the real contents in their place. The
      // other way round the merge would wipe them.
      for (const TSheetRange& m : sheet.Merges()) {
        // The whole merged area takes the style of its top left cell, or style 0 when the sheet
        // has no such cell.
        const TSheetCell* first = sheet.Cell(m.FirstCol, m.FirstRow);
        Check(worksheet_merge_range(ws, m.FirstRow, m.FirstCol, m.LastRow, m.LastCol, "",
                                    formats.Get(first ? first->Style : 0)),
              "Cannot merge cells on \"" + sheet.Name() + "\"");
      }
      for (const auto& [key, cell] : sheet.Cells()) {
        const auto [row, col] = key;
        lxw_format* format = cell.Style ? formats.Get(cell.Style) : nullptr;
        lxw_error error = LXW_NO_ERROR;
        switch (cell.Type) {
          case sctEmpty:
            if (format) error = worksheet_write_blank(ws, row, col, format);
            break;
          case sctInteger:
          case sctFloat: error = worksheet_write_number(ws, row, col, cell.Number, format); break;
          case sctText:
            if (cell.Text.find("_x") == std::string::npos)
              error = worksheet_write_string(ws, row, col, cell.Text.c_str(), format);
            else
              error = worksheet_write_string(ws, row, col, EscapeLiteralEscapes(cell.Text).c_str(), format);
            break;
          case sctBoolean: error = worksheet_write_boolean(ws, row, col, cell.Number != 0, format); break;
          case sctError: {
            // Written as a formula, then made an error cell (the writer has no such cell).
            const std::string formula = "=" + cell.Text;
            error = worksheet_write_formula_str(ws, row, col, formula.c_str(), format, cell.Text.c_str());
            // The list grows in the order of this loop, which is the order PatchSheetXml needs.
            patches[i].push_back({row, col, TXlsxCellPatch::ErrorCell, cell.Text});
            break;
          }
          case sctFormula: {
            // The result goes with the formula, computed now (the cells may have changed since
            // it was read), else the one the cell holds; readers that do not calculate show it.
            // Without either the cell keeps no result rather than a 0 it never had.
            const std::string formula = "=" + cell.Formula;
            // A copy takes the result, since the workbook is const. If the evaluation fails the
            // copy is set back, because it may have been changed by then.
            TSheetCell result = cell;
            if (!EvaluateFormula(workbook, i, col, row, result)) result = cell;
            switch (result.ResultType) {
              case sctInteger:
              case sctFloat:
                error = worksheet_write_formula_num(ws, row, col, formula.c_str(), format, result.Number);
                break;
              case sctBoolean:
                error = worksheet_write_formula_num(ws, row, col, formula.c_str(), format, result.Number);
                // The writer has no boolean result for a formula, so the number goes out first and
                // the patch then sets the type and the value.
                patches[i].push_back({row, col, TXlsxCellPatch::Boolean, result.Number != 0 ? "1" : "0"});
                break;
              case sctText:
                error = worksheet_write_formula_str(ws, row, col, formula.c_str(), format,
                                                    EscapeLiteralEscapes(result.Text).c_str());
                break;
              case sctError:
                error = worksheet_write_formula_str(ws, row, col, formula.c_str(), format, result.Text.c_str());
                patches[i].push_back({row, col, TXlsxCellPatch::Error, result.Text});
                break;
              default:
                error = worksheet_write_formula(ws, row, col, formula.c_str(), format);
                patches[i].push_back({row, col, TXlsxCellPatch::NoResult, {}});
                break;
            }
            break;
          }
        }
        if (error != LXW_NO_ERROR)
          Check(error, "Cannot write cell " + SheetColumnName(col) + std::to_string(row + 1) + " of \"" +
                           sheet.Name() + "\"");
      }
      for (const TSheetImage& image : sheet.Images())
        Check(worksheet_insert_image(ws, image.Row, image.Col, image.FileName.c_str()),
              "Cannot add the picture \"" + image.FileName + "\" to \"" + sheet.Name() + "\"");
      for (const auto& [key, note] : sheet.Notes()) {
        lxw_comment_options options{};
        options.author = const_cast<char*>(note.Author.c_str());
        Check(worksheet_write_comment_opt(ws, key.first, key.second, note.Text.c_str(),
                                          note.Author.empty() ? nullptr : &options),
              "Cannot write the note of cell " + SheetColumnName(key.second) + std::to_string(key.first + 1));
      }
    }
    for (const TSheetDefinedName& name : workbook.DefinedNames()) {
      if (name.Sheet < 0 || name.Sheet >= workbook.SheetCount() || name.Name.empty()) continue;
      const std::string formula = "=" + AreaReference(workbook.Sheet(name.Sheet).Name(), name.Range);
      Check(workbook_define_name(file, name.Name.c_str(), formula.c_str()),
            "Cannot write the name \"" + name.Name + "\"");
    }
    // Set before the call: workbook_close frees the workbook even when it fails, and a second
    // close in the handler would use freed memory.
    closed = true;
    Check(workbook_close(file), "Cannot write the workbook \"" + fileName + "\"");
    PatchXlsxCells(temp, patches, fileName);
  } catch (...) {
    if (!closed) {
      // Closing writes the file; it is removed right after.
      workbook_close(file);
    }
    std::remove(temp.c_str());
    throw;
  }
  CommitTempFile(temp, fileName);
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

struct TZipCloser {
  // Nothing is changed in an archive opened for reading, so it is discarded and not closed with a
  // write.
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Gives access to the parts of one .xlsx archive, opened read-only for the life of the object.
// FInflated runs over all Read calls, so reading a part twice counts twice.
class TXlsxPackage {
public:
  TXlsxPackage(const std::string& fileName, const TSheetReadLimits& limits) : FLimits(limits) {
    int error = 0;
    FZip.reset(zip_open(fileName.c_str(), ZIP_RDONLY, &error));
    if (!FZip) throw ESheetError("The file \"" + fileName + "\" is not a readable .xlsx workbook.");
  }

  bool Has(const std::string& name) const { return zip_name_locate(FZip.get(), name.c_str(), 0) >= 0; }

  // The inflated part; the bytes of all parts together are bounded.
  std::string Read(const std::string& name) {
    const zip_int64_t index = zip_name_locate(FZip.get(), name.c_str(), 0);
    if (index < 0) throw ESheetError("The workbook lacks its part \"" + name + "\".");
    zip_file_t* entry = zip_fopen_index(FZip.get(), index, 0);
    if (!entry) throw ESheetError("The workbook part \"" + name + "\" cannot be read.");
    std::string data;
    char buffer[65536];
    for (;;) {
      const zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
      if (got < 0) {
        zip_fclose(entry);
        throw ESheetError("The workbook part \"" + name + "\" is damaged.");
      }
      if (got == 0) break;
      // Counted on the bytes that really come out, not on the size the archive states, and before
      // they are stored. With a limit of 100000 and full buffers, the second one brings the sum to
      // 131072 and ends the read.
      FInflated += got;
      if (FInflated > FLimits.MaxInflatedBytes) {
        zip_fclose(entry);
        throw ESheetError("The workbook inflates to too many bytes to read.");
      }
      data.append(buffer, static_cast<size_t>(got));
    }
    zip_fclose(entry);
    return data;
  }

private:
  std::unique_ptr<zip_t, TZipCloser> FZip;
  TSheetReadLimits FLimits;
  int64_t FInflated = 0;
};

// No network access, and no messages from libxml2 on the error stream, as failures are reported by
// exceptions. XML_PARSE_HUGE is absent, so libxml2's built-in limits on depth and text size stay
// in force.
constexpr int XmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

struct TDocCloser {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocCloser>;

struct TReaderCloser {
  void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};
using TReader = std::unique_ptr<xmlTextReader, TReaderCloser>;

// A part of a workbook from outside passes the attribute check before libxml2 reads it.
void CheckPartMarkup(const std::string& data, const std::string& part) {
  if (const std::string refusal = XmlFileMarkupRefusal(data); !refusal.empty())
    throw ESheetError("The workbook part \"" + part + "\" cannot be read: " + refusal);
}

TDoc ParseDoc(const std::string& data, const std::string& part) {
  CheckPartMarkup(data, part);
  TDoc doc(xmlReadMemory(data.data(), static_cast<int>(data.size()), part.c_str(), nullptr, XmlOptions));
  if (!doc) throw ESheetError("The workbook part \"" + part + "\" is not well-formed XML.");
  return doc;
}

// The callers keep data in place until the reader is done, since the reader may work on that
// memory directly. Ill-formed XML shows up only later, as a negative status while reading, so the
// callers check the status after their loop.
TReader OpenReader(const std::string& data, const std::string& part) {
  CheckPartMarkup(data, part);
  TReader reader(xmlReaderForMemory(data.data(), static_cast<int>(data.size()), part.c_str(), nullptr, XmlOptions));
  if (!reader) throw ESheetError("The workbook part \"" + part + "\" cannot be read.");
  return reader;
}

const char* LocalName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string Prop(const xmlNode* node, const char* name) {
  // Compares the name without its prefix, so "id" finds r:id on a sheet element. A missing
  // attribute and an empty one both give an empty text.
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
      xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
      std::string result = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
      return result;
    }
  }
  return {};
}

// Unlike Prop, this matches the qualified name: "r" finds only an attribute without a prefix. A
// missing attribute gives an empty text.
std::string ReaderAttribute(xmlTextReader* reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
  std::string result = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return result;
}

std::string ReaderName(xmlTextReader* reader) {
  const xmlChar* name = xmlTextReaderConstLocalName(reader);
  return name ? reinterpret_cast<const char*>(name) : "";
}

// The text of the element the reader stands on, up to its end; the bytes are bounded.
void AppendUtf8(std::string& out, unsigned code) {
  // Codes are written as one to four bytes by size: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98
  // 80. Surrogates are not filtered here; DecodeEscapedText keeps them away.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string DecodeEscapedText(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int unit = HexUnit(text, i);
    if (unit < 0) {
      out += text[i++];
      continue;
    }
    // A high surrogate counts only together with an escaped low one right after it.
    // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both escapes, 14
    // characters, are passed over.
    if (unit >= 0xD800 && unit < 0xDC00) {
      const int low = HexUnit(text, i + 7);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 14;
        continue;
      }
    }
    if (unit >= 0xD800 && unit < 0xE000) {  // a lone surrogate is no character: keep the text
      // Only the underscore is copied and the rest is scanned again as plain text, since its
      // closing underscore may open the next escape.
      out += text[i++];
      continue;
    }
    AppendUtf8(out, static_cast<unsigned>(unit));
    i += 7;
  }
  return out;
}

std::string ReadText(xmlTextReader* reader, TReadBudget& budget, bool skipPhonetic) {
  std::string text;
  // An empty element has no end node; going on would read the nodes of the elements after it.
  if (xmlTextReaderIsEmptyElement(reader)) return text;
  const int depth = xmlTextReaderDepth(reader);
  int skipDepth = -1;
  while (xmlTextReaderRead(reader) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const int d = xmlTextReaderDepth(reader);
    // The depth tells the element's own end from the ends of those inside it, such as the runs of
    // a rich text. The reader is left on that end node, so the caller's next read goes on after
    // the element.
    if (type == XML_READER_TYPE_END_ELEMENT && d == depth) break;
    // Phonetic runs repeat the text as a reading aid and are no part of it. An empty rPh is not
    // entered, since no end node would come to leave it.
    if (type == XML_READER_TYPE_ELEMENT && skipPhonetic && skipDepth < 0 && ReaderName(reader) == "rPh" &&
        !xmlTextReaderIsEmptyElement(reader))
      skipDepth = d;
    else if (type == XML_READER_TYPE_END_ELEMENT && d == skipDepth)
      skipDepth = -1;
    else if (skipDepth < 0 && (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                               type == XML_READER_TYPE_CDATA)) {
      const xmlChar* value = xmlTextReaderConstValue(reader);
      if (value) {
        const size_t n = std::strlen(reinterpret_cast<const char*>(value));
        budget.AddText(n);
        text.append(reinterpret_cast<const char*>(value), n);
      }
    }
  }
  return DecodeEscapedText(std::move(text));
}

// "B12" -> column 1, row 11; false when unreadable or off the sheet.
bool ParseCellRef(const std::string& ref, int& col, int& row) {
  // col and row are written only on success, so callers can preset them. The last cell accepted is
  // XFD1048576, which is column 16383 and row 1048575.
  size_t i = 0;
  long c = 0, r = 0;
  while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
    c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    // Checked at each letter, which keeps the sum from overflowing on a long run of letters.
    if (c > 16384) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  for (; i < ref.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return false;
    r = r * 10 + (ref[i] - '0');
    if (r > 1048576) return false;
  }
  if (r < 1) return false;
  col = static_cast<int>(c - 1);
  row = static_cast<int>(r - 1);
  return true;
}

// A workbook-wide name's "'Sheet'!$A$1:$B$2" (or one cell, quotes and "$" optional) on one of
// the sheets; false for anything else (lists, constants, formulas, other workbooks).
bool ParseAreaReference(const std::string& text, const std::vector<std::unique_ptr<TSheetWorksheet>>& sheets,
                        TSheetDefinedName& name) {
  // The last "!" is the separator, since a quoted sheet name may hold one itself. For a list such
  // as Sheet1!$A$1,Sheet1!$B$1 the text before it is "Sheet1!$A$1,Sheet1", which is looked up as a
  // sheet name and normally not found.
  const size_t bang = text.rfind('!');
  if (bang == std::string::npos) return false;
  std::string sheet = text.substr(0, bang);
  if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
    std::string unquoted;
    // Goes over the text between the outer quotes and takes each doubled apostrophe once: 'Q1''s'
    // gives Q1's.
    for (size_t i = 1; i + 1 < sheet.size(); ++i) {
      unquoted += sheet[i];
      if (sheet[i] == '\'' && sheet[i + 1] == '\'') ++i;
    }
    sheet = unquoted;
  }
  int index = -1;
  for (size_t i = 0; i < sheets.size() && index < 0; ++i)
    if (AnsiSameText(sheets[i]->Name(), sheet)) index = static_cast<int>(i);  // as Excel compares them
  if (index < 0) return false;
  auto cell = [](std::string ref, int& col, int& row) {
    ref.erase(std::remove(ref.begin(), ref.end(), '$'), ref.end());
    return ParseCellRef(ref, col, row) && col < MaxSheetColumns && row < MaxSheetRows;
  };
  const std::string area = text.substr(bang + 1);
  const size_t colon = area.find(':');
  int firstCol, firstRow, lastCol, lastRow;
  if (!cell(area.substr(0, colon), firstCol, firstRow)) return false;
  lastCol = firstCol;
  lastRow = firstRow;
  if (colon != std::string::npos && !cell(area.substr(colon + 1), lastCol, lastRow)) return false;
  // name is changed only from here on, when nothing can make the reference fail any more. The
  // corners may come in any order: $B$2:$A$1 gives columns 0 to 1 and rows 0 to 1.
  name.Sheet = index;
  name.Range = {std::min(firstCol, lastCol), std::min(firstRow, lastRow), std::max(firstCol, lastCol),
                std::max(firstRow, lastRow)};
  return true;
}

std::string JoinPath(const std::string& base, const std::string& target) {
  // A target with a leading slash counts from the package root, and the slash goes because archive
  // names have none. Other targets count from the base folder: "xl/" with "../custom/a.xml" gives
  // "custom/a.xml". A ".." above the root is ignored.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string path = base + target;
  // Resolve "../" segments.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Streams one sheet part and stores its rows, columns, merges and cells in the sheet. xfStyles
// maps the cell format index of the file to a style of the workbook, and sharedStrings must hold
// the table in file order. The outer loop looks at start nodes only, and the cell branch reads on
// through the children of its cell itself.
void ReadSheetPart(TSheetWorksheet& sheet, const std::string& data, const std::string& part,
                   const std::vector<std::string>& sharedStrings, const std::vector<int>& xfStyles,
                   TReadBudget& budget) {
  TReader reader = OpenReader(data, part);
  xmlTextReader* r = reader.get();
  TSheetWorkbook& workbook = sheet.Workbook();
  // Both r attributes are optional: a row without one follows the row before it, and a cell
  // without one the cell before it. The -1 makes a first row without a number row 0.
  int currentRow = -1, nextCol = 0;
  int status;
  while ((status = xmlTextReaderRead(r)) == 1) {
    if (xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) continue;
    const std::string name = ReaderName(r);
    if (name == "row") {
      const std::string rowText = ReaderAttribute(r, "r");
      currentRow = rowText.empty() ? currentRow + 1 : std::atoi(rowText.c_str()) - 1;
      nextCol = 0;
      const std::string hidden = ReaderAttribute(r, "hidden");
      if (hidden == "1" || hidden == "true") sheet.SetRowHidden(currentRow, true);
    } else if (name == "col") {
      // A run of columns with its width in characters and its hidden flag.
      const int first = std::atoi(ReaderAttribute(r, "min").c_str()) - 1;
      // The last column is cut to the sheet, as a file may give a run up to the end of the Excel
      // grid and the loop visits each column.
      const int last = std::min(std::atoi(ReaderAttribute(r, "max").c_str()) - 1, MaxSheetColumns - 1);
      const std::string hidden = ReaderAttribute(r, "hidden");
      Extended width = 0;
      const bool hasWidth = TryStrToFloatDot(ReaderAttribute(r, "width"), width) && std::isfinite(static_cast<double>(width));
      for (int col = std::max(first, 0); col <= last; ++col) {
        if (hidden == "1" || hidden == "true") sheet.SetColumnHidden(col, true);
        // Clamped before the cast, and multiplied by 256 where WriteXlsx divides: a width of 8.43
        // is stored as 2158.
        if (hasWidth) sheet.SetColumnWidth(col, static_cast<int>(std::clamp<Extended>(width, 0, 255) * 256));
      }
    } else if (name == "mergeCell") {
      const std::string ref = ReaderAttribute(r, "ref");
      const size_t colon = ref.find(':');
      int c1, r1, c2, r2;
      if (colon != std::string::npos && ParseCellRef(ref.substr(0, colon), c1, r1) &&
          ParseCellRef(ref.substr(colon + 1), c2, r2))
        sheet.Merge(c1, r1, c2, r2);
    } else if (name == "c") {
      int col = nextCol, row = currentRow;
      const std::string ref = ReaderAttribute(r, "r");
      if (!ref.empty() && !ParseCellRef(ref, col, row)) {
        xmlTextReaderNext(r);
        continue;
      }
      if (row < 0) row = 0;
      nextCol = col + 1;
      const std::string type = ReaderAttribute(r, "t");
      const std::string styleText = ReaderAttribute(r, "s");
      int styleIndex = 0;
      if (!styleText.empty()) {
        const int xf = std::atoi(styleText.c_str());
        if (xf >= 0 && xf < static_cast<int>(xfStyles.size())) styleIndex = xfStyles[xf];
      }
      std::string value, formula, inlineText;
      bool hasValue = false, hasFormula = false, hasInline = false;
      if (!xmlTextReaderIsEmptyElement(r)) {
        // Reads the children until the end of the cell itself. ReadText stops on the end node of a
        // child, so the loop carries on with the next one.
        const int depth = xmlTextReaderDepth(r);
        while (xmlTextReaderRead(r) == 1) {
          const int nodeType = xmlTextReaderNodeType(r);
          if (nodeType == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(r) == depth) break;
          if (nodeType != XML_READER_TYPE_ELEMENT) continue;
          const std::string child = ReaderName(r);
          if (child == "v") {
            value = ReadText(r, budget, false);
            hasValue = true;
          } else if (child == "f") {
            formula = ReadText(r, budget, false);
            hasFormula = true;
          } else if (child == "is") {
            inlineText = ReadText(r, budget, true);
            hasInline = true;
          }
        }
      }
      budget.AddCell();
      TSheetCell& cell = sheet.CellForWrite(col, row);
      cell.Style = styleIndex;
      TSheetCellType valueType = sctEmpty;
      double number = 0;
      std::string text;
      if (type == "s" && hasValue) {
        const long index = std::atol(value.c_str());
        // An index outside the table leaves the cell without a value but with its style.
        if (index >= 0 && index < static_cast<long>(sharedStrings.size())) {
          text = sharedStrings[index];
          valueType = sctText;
        }
      } else if (type == "inlineStr" || (hasInline && type.empty())) {
        text = inlineText;
        valueType = sctText;
      } else if (type == "str") {
        text = value;
        valueType = hasValue ? sctText : sctEmpty;
      } else if (type == "b" && hasValue) {
        number = value == "1" || value == "true" ? 1 : 0;
        valueType = sctBoolean;
      } else if (type == "e" && hasValue) {
        text = value;
        valueType = sctError;
      } else if (hasValue) {
        Extended v = 0;
        if (TryStrToFloatDot(value, v) && std::isfinite(static_cast<double>(v))) {
          number = static_cast<double>(v);
          // A whole number within the range of an int is an integer, unless the format shows a
          // date: 45000 is sctInteger as a plain number and sctFloat under a date format.
          const bool whole = number == std::floor(number) && std::fabs(number) <= 2147483647.0;
          const bool dated = SheetFormatIsDate(workbook.Style(styleIndex).NumberFormat);
          valueType = whole && !dated ? sctInteger : sctFloat;
        }
      }
      cell.Number = number;
      cell.Text = std::move(text);
      // A dependent cell of a shared formula may carry an empty f element; it is then stored as
      // its plain value. For a real formula the value's type goes to ResultType, which WriteXlsx
      // falls back on when it cannot compute a result.
      if (hasFormula && !formula.empty()) {
        cell.Type = sctFormula;
        cell.ResultType = valueType;
        cell.Formula = std::move(formula);
      } else {
        cell.Type = valueType;
      }
    }
  }
  // The read status is 0 at the end of the part and negative on malformed XML. What was read
  // before the error is already in the sheet when this throws.
  if (status < 0) throw ESheetError("The workbook part \"" + part + "\" is not well-formed XML.");
}

// Where a package keeps its workbook, the workbook's relationships and the parts they name.
struct TXlsxLayout {
  std::string WorkbookPart = "xl/workbook.xml";
  std::map<std::string, std::string> Targets;  // relationship id -> part
  std::string SharedStringsPart, StylesPart;
};

// First the package relationships name the workbook part, then the workbook's own relationships,
// found beside it, name the rest. Without them the default path stays and the other parts stay
// empty.
TXlsxLayout ReadLayout(TXlsxPackage& package) {
  TXlsxLayout layout;
  // The workbook part named by the package relationships, usually xl/workbook.xml.
  if (package.Has("_rels/.rels")) {
    TDoc rels = ParseDoc(package.Read("_rels/.rels"), "_rels/.rels");
    // Only the end of the type is compared, since the transitional and the strict form of the
    // format differ in what comes before.
    for (xmlNode* n = xmlDocGetRootElement(rels.get())->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && std::strcmp(LocalName(n), "Relationship") == 0 &&
          Prop(n, "Type").ends_with("/officeDocument"))
        layout.WorkbookPart = JoinPath("", Prop(n, "Target"));
  }
  const std::string& workbookPart = layout.WorkbookPart;
  // For "xl/workbook.xml" the base is "xl/" and the relationships are in
  // "xl/_rels/workbook.xml.rels". Without a slash rfind gives npos, npos + 1 wraps to 0, and the
  // base is empty.
  const std::string base = workbookPart.substr(0, workbookPart.rfind('/') + 1);
  const std::string relsPart = base + "_rels/" + workbookPart.substr(base.size()) + ".rels";
  if (package.Has(relsPart)) {
    TDoc rels = ParseDoc(package.Read(relsPart), relsPart);
    for (xmlNode* n = xmlDocGetRootElement(rels.get())->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || std::strcmp(LocalName(n), "Relationship") != 0) continue;
      const std::string type = Prop(n, "Type");
      const std::string target = JoinPath(base, Prop(n, "Target"));
      layout.Targets[Prop(n, "Id")] = target;
      if (type.ends_with("/sharedStrings")) layout.SharedStringsPart = target;
      if (type.ends_with("/styles")) layout.StylesPart = target;
    }
  }
  return layout;
}

std::vector<std::string> ReadSharedStrings(TXlsxPackage& package, const std::string& part, TReadBudget& budget) {
  std::vector<std::string> sharedStrings;
  // A workbook may do without this part; cells that refer to the table then come out empty.
  if (part.empty() || !package.Has(part)) return sharedStrings;
  const std::string data = package.Read(part);
  TReader reader = OpenReader(data, part);
  int status;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT && ReaderName(reader.get()) == "si") {
      budget.AddCell();  // a string table entry costs as much as a cell
      // Cells refer to strings by position, so an empty entry must be added too, or all later ones
      // would shift.
      sharedStrings.push_back(ReadText(reader.get(), budget, true));
    }
  }
  if (status < 0) throw ESheetError("The workbook part \"" + part + "\" is not well-formed XML.");
  return sharedStrings;
}

// The raw text of a cell from what its element holds, as ReadSheetPart stores the cell and
// TSheetWorksheet::RawText gives it.
std::string_view CellRawText(std::string_view type, bool hasValue, const std::string& value, bool hasInline,
                             const std::string& inlineText, const std::vector<std::string>& sharedStrings,
                             std::string& scratch) {
  // The order of these tests follows ReadSheetPart, and a change in one must be made in the other.
  // The view points into one of the string arguments or a constant, so it holds only until the
  // caller changes that string.
  if (type == "s" && hasValue) {
    const long index = std::atol(value.c_str());
    if (index >= 0 && index < static_cast<long>(sharedStrings.size())) return sharedStrings[static_cast<size_t>(index)];
    return {};
  }
  if (type == "inlineStr" || (hasInline && type.empty())) return inlineText;
  if (type == "str") return hasValue ? std::string_view(value) : std::string_view();
  if (type == "b" && hasValue) return value == "1" || value == "true" ? "TRUE" : "FALSE";
  if (type == "e" && hasValue) return value;
  if (hasValue && XlsxNumberRawText(value, scratch)) return scratch;
  return {};
}

// SAX state of one sheet part read for its cells' raw texts.
struct TCellTextParse {
  TSheetCellTexts::TSheetData* Sheet = nullptr;
  const std::vector<std::string>* SharedStrings = nullptr;
  TReadBudget* Budget = nullptr;
  // An exception must not pass through libxml2's C code, so the callbacks store its text here and
  // do nothing more once it is set; ReadSheetCellTexts throws it after the parse.
  std::string Error;
  // Number of open elements. The other depths hold the value it had at an element's start, with -1
  // for none, so that CellTextEnd can recognise the matching end.
  int Depth = 0;
  int SkipDepth = -1;  // inside a cell whose reference cannot be read
  int CurrentRow = -1, NextCol = 0;
  // The open cell.
  int CellDepth = -1, Col = 0, Row = 0;
  std::string Type;
  bool HasValue = false, HasInline = false;
  std::string Value, Formula, Inline;
  // The text child being read: 'v', 'f' or 'i' (inline), at TextDepth.
  char Reading = 0;
  int TextDepth = -1;
  int PhoneticDepth = -1;  // an rPh run inside an inline string
  std::string Scratch;
};

std::string_view Attr(const xmlChar** attributes, int count, const char* name) {
  for (int i = 0; i < count; ++i) {
    // libxml2 passes five pointers per attribute: local name, prefix, namespace, start and end of
    // the value. The value has no terminating zero, and the view holds only during the callback,
    // so callers copy what they keep.
    const xmlChar** a = attributes + 5 * i;
    if (a[1] == nullptr && std::strcmp(reinterpret_cast<const char*>(a[0]), name) == 0)
      return std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
  }
  return {};
}

bool HasAttr(const xmlChar** attributes, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (attributes[5 * i + 1] == nullptr && std::strcmp(reinterpret_cast<const char*>(attributes[5 * i]), name) == 0)
      return true;
  return false;
}

void CellTextStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                   int attributeCount, int, const xmlChar** attributes) {
  auto& p = *static_cast<TCellTextParse*>(context);
  if (!p.Error.empty()) return;
  try {
    ++p.Depth;
    if (p.SkipDepth >= 0) return;
    (void)prefix;
    const char* name = reinterpret_cast<const char*>(localName);
    if (p.CellDepth >= 0) {
      // Inside a cell: its value, formula and inline string.
      if (p.Reading == 'i') {
        // An rPh inside the inline string starts a phonetic run, which CellTextCharacters leaves
        // out; the runs around it still add to the same text.
        if (p.PhoneticDepth < 0 && std::strcmp(name, "rPh") == 0) p.PhoneticDepth = p.Depth;
        return;
      }
      if (p.Reading != 0) return;
      if (std::strcmp(name, "v") == 0) {
        p.Reading = 'v';
        p.Value.clear();
        p.HasValue = true;
      } else if (std::strcmp(name, "f") == 0) {
        p.Reading = 'f';
        p.Formula.clear();
      } else if (std::strcmp(name, "is") == 0) {
        p.Reading = 'i';
        p.Inline.clear();
        p.HasInline = true;
      } else {
        return;
      }
      p.TextDepth = p.Depth;
      return;
    }
    if (std::strcmp(name, "row") == 0) {
      const std::string rowText(Attr(attributes, attributeCount, "r"));
      p.CurrentRow = rowText.empty() ? p.CurrentRow + 1 : std::atoi(rowText.c_str()) - 1;
      p.NextCol = 0;
    } else if (std::strcmp(name, "c") == 0) {
      int col = p.NextCol, row = p.CurrentRow;
      if (HasAttr(attributes, attributeCount, "r")) {
        const std::string ref(Attr(attributes, attributeCount, "r"));
        if (!ref.empty() && !ParseCellRef(ref, col, row)) {
          // Marks the depth of this cell, so the elements and texts within it are passed over
          // until its end. NextCol stays as it was.
          p.SkipDepth = p.Depth;
          return;
        }
      }
      if (row < 0) row = 0;
      p.NextCol = col + 1;
      p.CellDepth = p.Depth;
      p.Col = col;
      p.Row = row;
      p.Type.assign(Attr(attributes, attributeCount, "t"));
      p.HasValue = p.HasInline = false;
      p.Value.clear();
      p.Formula.clear();
      p.Inline.clear();
    }
  } catch (const std::exception& e) {
    p.Error = e.what();
  }
}

void CellTextEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& p = *static_cast<TCellTextParse*>(context);
  if (!p.Error.empty()) return;
  try {
    // The depth before counting down is the one CellTextStart stored for this element.
    const int depth = p.Depth--;
    if (p.SkipDepth >= 0) {
      if (depth == p.SkipDepth) p.SkipDepth = -1;
      return;
    }
    if (depth == p.PhoneticDepth) p.PhoneticDepth = -1;
    if (depth == p.TextDepth) {
      // Decoded only now, since the parser may deliver one text in several pieces and split an
      // escape between them.
      if (p.Reading == 'v') p.Value = DecodeEscapedText(std::move(p.Value));
      else if (p.Reading == 'i') p.Inline = DecodeEscapedText(std::move(p.Inline));
      p.Reading = 0;
      p.TextDepth = -1;
      return;
    }
    if (depth != p.CellDepth) return;
    p.CellDepth = -1;
    p.Budget->AddCell();
    TSheetCellTexts::TSheetData& sheet = *p.Sheet;
    // Three cases are kept apart: a cell that Wants refuses is added without its text, a wanted
    // cell with an empty text goes through AddEmpty, and other wanted cells are added with their
    // text.
    if (!sheet.Wants(p.Col, p.Row)) {
      sheet.Add(p.Col, p.Row, {});
      return;
    }
    const std::string_view text =
        CellRawText(p.Type, p.HasValue, p.Value, p.HasInline, p.Inline, *p.SharedStrings, p.Scratch);
    if (text.empty()) sheet.AddEmpty(p.Col, p.Row);
    else sheet.Add(p.Col, p.Row, text);
  } catch (const std::exception& e) {
    p.Error = e.what();
  }
}

void CellTextCharacters(void* context, const xmlChar* text, int length) {
  auto& p = *static_cast<TCellTextParse*>(context);
  if (p.Reading == 0 || p.SkipDepth >= 0 || p.PhoneticDepth >= 0 || !p.Error.empty()) return;
  try {
    p.Budget->AddText(static_cast<size_t>(length));
    (p.Reading == 'v' ? p.Value : p.Reading == 'f' ? p.Formula : p.Inline)
        .append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  } catch (const std::exception& e) {
    p.Error = e.what();
  }
}

void ReadSheetCellTexts(TSheetCellTexts::TSheetData& sheet, const std::string& data,
                        const std::vector<std::string>& sharedStrings, TReadBudget& budget) {
  CheckPartMarkup(data, sheet.Part);
  TCellTextParse parse;
  parse.Sheet = &sheet;
  parse.SharedStrings = &sharedStrings;
  parse.Budget = &budget;
  xmlSAXHandler handler{};
  // The magic number makes libxml2 use the namespace-aware callbacks. As this handler takes the
  // place of all default callbacks, no tree is built, and the parse state holds the texts of one
  // cell at a time.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = CellTextStart;
  handler.endElementNs = CellTextEnd;
  handler.characters = CellTextCharacters;
  handler.ignorableWhitespace = CellTextCharacters;
  handler.cdataBlock = CellTextCharacters;
  xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
  if (!context) throw ESheetError("The workbook part \"" + sheet.Part + "\" cannot be read.");
  // Copied into the context's own handler and not assigned, so that the context still frees the
  // block it allocated.
  std::memcpy(context->sax, &handler, sizeof handler);
  context->userData = &parse;
  xmlCtxtUseOptions(context, XmlOptions);
  xmlParseDocument(context);
  const bool wellFormed = context->wellFormed != 0;
  xmlFreeParserCtxt(context);
  // Checked first, as a stored error tells the real cause even when the rest of the part is
  // malformed too.
  if (!parse.Error.empty()) throw ESheetError(parse.Error);
  if (!wellFormed) throw ESheetError("The workbook part \"" + sheet.Part + "\" is not well-formed XML.");
}

}  // namespace

// Fills the workbook in the order the data depends on: formats and shared strings first, since
// cells refer to them by index, then the sheet list, then the cells, and the names last, because
// they are matched against the complete sheet list. One budget and one inflate count cover all
// parts.
void ReadXlsx(TSheetWorkbook& workbook, const std::string& fileName, const TSheetReadLimits& limits) {
  TXlsxPackage package(fileName, limits);
  TReadBudget budget(limits);
  const TXlsxLayout layout = ReadLayout(package);
  const std::string& workbookPart = layout.WorkbookPart;
  const std::map<std::string, std::string>& targets = layout.Targets;
  const std::string& sharedStringsPart = layout.SharedStringsPart;
  const std::string& stylesPart = layout.StylesPart;

  // Number formats of the cell formats.
  std::vector<int> xfStyles;
  if (!stylesPart.empty() && package.Has(stylesPart)) {
    TDoc styles = ParseDoc(package.Read(stylesPart), stylesPart);
    std::map<int, std::string> formats;
    for (xmlNode* n = xmlDocGetRootElement(styles.get())->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (std::strcmp(LocalName(n), "numFmts") == 0) {
        for (xmlNode* f = n->children; f; f = f->next)
          if (f->type == XML_ELEMENT_NODE && std::strcmp(LocalName(f), "numFmt") == 0)
            formats[std::atoi(Prop(f, "numFmtId").c_str())] = Prop(f, "formatCode");
      } else if (std::strcmp(LocalName(n), "cellXfs") == 0) {
        for (xmlNode* x = n->children; x; x = x->next) {
          if (x->type != XML_ELEMENT_NODE || std::strcmp(LocalName(x), "xf") != 0) continue;
          if (xfStyles.size() > 65536) throw ESheetError("The workbook holds too many cell formats to read.");
          const int id = std::atoi(Prop(x, "numFmtId").c_str());
          TSheetStyle style;
          const auto it = formats.find(id);
          // A format given in the file wins over the built-in one with the same id. General is
          // kept as an empty text, which WriteXlsx takes as no number format.
          style.NumberFormat = it != formats.end() ? it->second : BuiltinSheetNumberFormat(id);
          if (style.NumberFormat == "General") style.NumberFormat.clear();
          // Each xf adds one entry, so the position matches the cell's s attribute. Only the
          // number format is taken over from the file.
          xfStyles.push_back(workbook.AddStyle(style));
        }
      }
    }
  }

  const std::vector<std::string> sharedStrings = ReadSharedStrings(package, sharedStringsPart, budget);

  TDoc book = ParseDoc(package.Read(workbookPart), workbookPart);
  auto& sheets = workbook.SheetList();
  sheets.clear();
  // Runs parallel to sheets: a sheet without a relationship gets an empty entry, so both keep the
  // same index.
  std::vector<std::string> parts;
  std::vector<std::pair<std::string, std::string>> definedNames;  // name, reference
  for (xmlNode* n = xmlDocGetRootElement(book.get())->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(LocalName(n), "workbookPr") == 0) {
      const std::string d = Prop(n, "date1904");
      workbook.SetDate1904(d == "1" || d == "true");
    }
    if (std::strcmp(LocalName(n), "definedNames") == 0) {
      for (xmlNode* d = n->children; d; d = d->next) {
        if (d->type != XML_ELEMENT_NODE || std::strcmp(LocalName(d), "definedName") != 0) continue;
        // Workbook-wide names only, as the .xls reader keeps them.
        if (xmlHasProp(d, reinterpret_cast<const xmlChar*>("localSheetId"))) continue;
        xmlChar* content = xmlNodeGetContent(d);
        definedNames.emplace_back(Prop(d, "name"), content ? reinterpret_cast<const char*>(content) : "");
        xmlFree(content);
      }
    }
    if (std::strcmp(LocalName(n), "sheets") != 0) continue;
    for (xmlNode* s = n->children; s; s = s->next) {
      if (s->type != XML_ELEMENT_NODE || std::strcmp(LocalName(s), "sheet") != 0) continue;
      if (static_cast<int>(sheets.size()) >= limits.MaxSheets)
        throw ESheetError("The workbook holds too many sheets to read.");
      auto sheet = std::make_unique<TSheetWorksheet>(workbook, Prop(s, "name"));
      const std::string state = Prop(s, "state");
      sheet->SetHidden(state == "hidden" || state == "veryHidden");
      const std::string id = Prop(s, "id");  // r:id
      const auto it = targets.find(id);
      parts.push_back(it == targets.end() ? std::string() : it->second);
      sheets.push_back(std::move(sheet));
    }
  }
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (parts[i].empty() || !package.Has(parts[i])) continue;  // a chart sheet or a missing part: empty
    ReadSheetPart(*sheets[i], package.Read(parts[i]), parts[i], sharedStrings, xfStyles, budget);
  }
  for (const auto& [text, reference] : definedNames) {
    // Names starting with _xlnm. are reserved for built-in uses such as print areas and are left
    // out, as are names that are not one area on one sheet.
    TSheetDefinedName name;
    name.Name = text;
    if (!text.empty() && text.rfind("_xlnm.", 0) != 0 && ParseAreaReference(reference, sheets, name))
      workbook.DefinedNames().push_back(std::move(name));
  }
}

// Only lists the sheets with their names and parts, without reading a cell, and hands back the
// shared strings part for ReadXlsxCellTexts. The entries are appended, so the sheet limit also
// counts those already in the vector.
void OpenXlsxCellTexts(const std::string& fileName, const TSheetReadLimits& limits,
                       std::vector<TSheetCellTexts::TSheetData>& sheets, std::string& sharedStringsPart) {
  TXlsxPackage package(fileName, limits);
  const TXlsxLayout layout = ReadLayout(package);
  sharedStringsPart = layout.SharedStringsPart;
  TDoc book = ParseDoc(package.Read(layout.WorkbookPart), layout.WorkbookPart);
  for (xmlNode* n = xmlDocGetRootElement(book.get())->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || std::strcmp(LocalName(n), "sheets") != 0) continue;
    for (xmlNode* s = n->children; s; s = s->next) {
      if (s->type != XML_ELEMENT_NODE || std::strcmp(LocalName(s), "sheet") != 0) continue;
      if (static_cast<int>(sheets.size()) >= limits.MaxSheets)
        throw ESheetError("The workbook holds too many sheets to read.");
      TSheetCellTexts::TSheetData& sheet = sheets.emplace_back();
      sheet.Name = Prop(s, "name");
      const auto it = layout.Targets.find(Prop(s, "id"));  // r:id
      if (it != layout.Targets.end()) sheet.Part = it->second;
    }
  }
}

// Opens the package anew, so the inflate count and the budget start from zero. Sheets without
// areas are passed over, and if no sheet has any the file is not opened at all.
void ReadXlsxCellTexts(const std::string& fileName, const TSheetReadLimits& limits,
                       std::vector<TSheetCellTexts::TSheetData>& sheets, const std::string& sharedStringsPart) {
  if (std::none_of(sheets.begin(), sheets.end(), [](const auto& sheet) { return !sheet.Areas.empty(); })) return;
  TXlsxPackage package(fileName, limits);
  TReadBudget budget(limits);
  const std::vector<std::string> sharedStrings = ReadSharedStrings(package, sharedStringsPart, budget);
  for (TSheetCellTexts::TSheetData& sheet : sheets) {
    // A chart sheet or a missing part is empty.
    if (sheet.Areas.empty() || sheet.Part.empty() || !package.Has(sheet.Part)) continue;
    ReadSheetCellTexts(sheet, package.Read(sheet.Part), sharedStrings, budget);
  }
}

// A plain decimal of at most 15 significant digits, without needless zeros and with its point
// where FloatToStrDot writes no exponent (the value is 0.DIGITS x 10^e, -3 <= e <= 15), reads
// back to the same text: FloatToStrDot rounds to 15 digits, and a double keeps 15. Any other
// text goes through the number, as the workbook's reader stores it.
bool XlsxNumberRawText(std::string_view stored, std::string& text) {
  size_t i = 0;
  const size_t n = stored.size();
  if (i < n && stored[i] == '-') ++i;
  const size_t intBegin = i;
  while (i < n && stored[i] >= '0' && stored[i] <= '9') ++i;
  const size_t intDigits = i - intBegin;
  size_t fracBegin = i, fracDigits = 0;
  // Needs a digit before the point and no leading zero: 0.5 passes, while 007 and .5 go through
  // the number.
  bool plain = intDigits > 0 && (intDigits == 1 || stored[intBegin] != '0');
  if (plain && i < n && stored[i] == '.') {
    fracBegin = ++i;
    while (i < n && stored[i] >= '0' && stored[i] <= '9') ++i;
    fracDigits = i - fracBegin;
    plain = fracDigits > 0 && stored[i - 1] != '0';
  }
  plain = plain && i == n;
  if (plain) {
    int exponent = 0;
    size_t significant = 0;
    // Finds e and the digit count: 12.5 is 0.125 x 10^2 with 3 digits, 0.00012 is 0.12 x 10^-3
    // with 2, and 0.000012 gives -4 and goes through the number. Zeros right after the point only
    // move the exponent.
    if (stored[intBegin] != '0') {
      exponent = static_cast<int>(intDigits);
      significant = intDigits + fracDigits;
    } else {
      size_t zeros = 0;
      while (zeros < fracDigits && stored[fracBegin + zeros] == '0') ++zeros;
      exponent = -static_cast<int>(zeros);
      significant = fracDigits - zeros;
    }
    const bool zero = significant == 0;  // "0"; "-0" is written "0"
    if ((zero && stored[0] != '-') || (!zero && significant <= 15 && exponent >= -3 && exponent <= 15)) {
      text.assign(stored);
      return true;
    }
  }
  // On false text stays unchanged, which happens for values that cannot be read as a finite
  // number.
  Extended v = 0;
  if (!TryStrToFloatDot(stored, v) || !std::isfinite(static_cast<double>(v))) return false;
  text = FloatToStrDot(static_cast<double>(v));
  return true;
}

}  // namespace sheetfile
