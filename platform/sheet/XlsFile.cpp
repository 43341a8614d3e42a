// Excel 97-2003 workbooks: the BIFF8 writer of this layer over a libgsf compound file, and the
// own stream parser for reading, its texts and shared strings included.

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "platform/sheet/SheetInternal.h"
#include "platform/sheet/XlsFormula.h"
#include "platform/sheet/XlsStream.h"

namespace {

// Turns a workbook into a BIFF8 record stream inside a compound file, and turns such a stream back
// into cells. Writing runs through WriteXls: it numbers fonts and formats, builds a stream per
// sheet while these fill one common table of shared strings, then builds the globals that list
// fonts, styles, names and texts, and patches the sheets' offsets into them. Reading goes the
// other way: the Workbook stream is taken out of the compound file, ParseXlsWorkbookStream
// collects globals and then cells into plain structures, and TXlsReading maps their format indices
// to workbook styles. ReadXls and StreamXlsWorksheet share that class and differ in where the
// filled cells go.
constexpr size_t MaxRecordBody = 8224;
// Style n of the workbook is written as cell format 15 + n, so style 0 is 15 and style 3 is 18.
// WriteXls puts exactly this many style formats in front, and cells, rows and columns count on
// that number.
constexpr int FirstCellXf = 15;
// Breaks past this count are dropped. As the breaks are a sorted set, the ones lowest on the sheet
// go first.
constexpr size_t MaxXlsRowPageBreaks = 1026;

// Builds record bodies. Integers go out low byte first by shifting, whatever the byte order of the
// machine: U16(0x0600) appends 00 06.
class TBytes {
public:
  std::string Data;
  void U8(uint8_t v) { Data += static_cast<char>(v); }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Copies the double as it lies in memory, so the low-byte-first layout of the file relies on a
  // little-endian machine; GetF64 reads it back on the same terms.
  void F64(double v) {
    char b[8];
    std::memcpy(b, &v, 8);
    Data.append(b, 8);
  }
  void Raw(const std::string& s) { Data += s; }
};

// A text takes one byte per character only if no UTF-16 unit is above 0xFF. "é" (0xE9) still fits,
// while a single "€" (0x20AC) makes the whole text two bytes wide. An empty text counts as
// compressible.
bool Compressible(const std::u16string& units) {
  for (char16_t u : units)
    if (u > 0xFF) return false;
  return true;
}

// Writes no length and no option byte; the caller does both. With compressed set, the high byte of
// each unit is dropped, so Compressible must have agreed first.
void AppendChars(TBytes& b, const std::u16string& units, bool compressed) {
  for (char16_t u : units) {
    if (compressed) b.U8(static_cast<uint8_t>(u));
    else b.U16(static_cast<uint16_t>(u));
  }
}

// XLUnicodeString with an 8-bit (short) or 16-bit length.
void AppendString(TBytes& b, const std::string& text, bool shortLength) {
  // Lengths in the file count UTF-16 units, not UTF-8 bytes, so the text is converted before it is
  // measured.
  std::u16string units = sheetfile::Utf8ToUtf16(text);
  // A short string has a one-byte count, so a text of 300 units keeps its first 255. The cut comes
  // before the width test, so a wide character that was cut off no longer forces two bytes per
  // character.
  if (shortLength && units.size() > 255) units.resize(255);
  const bool compressed = Compressible(units);
  if (shortLength) b.U8(static_cast<uint8_t>(units.size()));
  else b.U16(static_cast<uint16_t>(units.size()));
  b.U8(compressed ? 0x00 : 0x01);
  AppendChars(b, units, compressed);
}

// Appends records (type, body length, body) to Stream. Stream.size() before a call is thus the
// position of the next record's header, which WriteXls uses to find the fields it patches later.
class TBiffWriter {
public:
  std::string Stream;

  // A body over the limit goes on in CONTINUE records (0x003C): 10000 bytes become 8224 under the
  // given type and 1776 under 0x003C. The loop tests at its end so that an empty body still writes
  // a header, as the end-of-stream record needs. The cut ignores the contents, so long texts are
  // split by BuildSst and WriteObjectText themselves.
  void Record(uint16_t type, const std::string& body) {
    size_t offset = 0;
    bool first = true;
    do {
      const size_t n = std::min(body.size() - offset, MaxRecordBody);
      Header(first ? type : 0x003C, n);
      Stream.append(body, offset, n);
      offset += n;
      first = false;
    } while (offset < body.size());
  }

  // Writes the four header bytes alone; the caller must append exactly length bytes next, or every
  // record after it is misread. The length has to fit 16 bits.
  void Header(uint16_t type, size_t length) {
    TBytes h;
    h.U16(type);
    h.U16(static_cast<uint16_t>(length));
    Stream += h.Data;
  }
};

// The shared string table with its CONTINUE records: a string's header never splits, and its
// characters continue after a repeated option byte.
std::string BuildSst(const std::vector<std::string>& strings, uint32_t total) {
  // Records are cut by hand here, since a cut between characters needs an option byte at the start
  // of the next record, which TBiffWriter::Record would not add.
  TBiffWriter out;
  std::string record;
  uint16_t recordType = 0x00FC;
  // Closes the record being filled. The first one goes out as the table itself (0x00FC), and those
  // after it as CONTINUE, because the type is switched after the first use.
  auto flush = [&]() {
    out.Header(recordType, record.size());
    out.Stream += record;
    record.clear();
    recordType = 0x003C;
  };
  TBytes head;
  // The first number counts the cells that use the table, the second the distinct texts: three
  // cells "A" and one cell "B" give 4 and 2.
  head.U32(total);
  head.U32(static_cast<uint32_t>(strings.size()));
  record = head.Data;
  for (const std::string& text : strings) {
    const std::u16string units = sheetfile::Utf8ToUtf16(text);
    const bool compressed = Compressible(units);
    const size_t charSize = compressed ? 1 : 2;
    // The three header bytes and at least one character have to fit in the current record. With
    // 8221 bytes used and a compressed text, 8221 + 3 + 1 is 8225, one over the limit, so a new
    // record is started.
    if (record.size() + 3 + charSize > MaxRecordBody) flush();
    TBytes h;
    h.U16(static_cast<uint16_t>(units.size()));
    h.U8(compressed ? 0x00 : 0x01);
    record += h.Data;
    size_t done = 0;
    while (done < units.size()) {
      // Counts whole characters. With five bytes left and two-byte characters, room is 2 and the
      // last byte stays unused, so no character is split between records.
      size_t room = (MaxRecordBody - record.size()) / charSize;
      if (room == 0) {
        // The record is full in the middle of a text. The next one begins with the option byte
        // again, which leaves room for 8223 narrow or 4111 wide characters. ReadSharedStrings
        // expects this byte at the same place.
        flush();
        record += static_cast<char>(compressed ? 0x00 : 0x01);
        room = (MaxRecordBody - record.size()) / charSize;
      }
      const size_t n = std::min(room, units.size() - done);
      TBytes chars;
      AppendChars(chars, units.substr(done, n), compressed);
      record += chars.Data;
      done += n;
    }
  }
  // Something is pending here in every case: each earlier flush is followed by more data, and with
  // no texts at all the eight bytes of counts are still written.
  flush();
  return out.Stream;
}

// Everything that makes one font record differ from another. Styles with equal keys share a
// record, so a new font property has to join both tie lists, or styles that differ in it alone
// would get the same font.
struct TFontKey {
  std::string Name;
  int Size;
  bool Bold, Italic, Underline, StrikeOut;
  uint8_t Color;
  bool operator<(const TFontKey& o) const {
    return std::tie(Name, Size, Bold, Italic, Underline, StrikeOut, Color) <
           std::tie(o.Name, o.Size, o.Bold, o.Italic, o.Underline, o.StrikeOut, o.Color);
  }
};

std::string FontBody(const TFontKey& f) {
  TBytes b;
  // Font heights are in twentieths of a point: 10 points give 200. The clamp to 409 points keeps
  // the result at 8180 or less, within 16 bits.
  b.U16(static_cast<uint16_t>(std::clamp(f.Size, 1, 409) * 20));
  b.U16(static_cast<uint16_t>((f.Bold ? 0x01 : 0) | (f.Italic ? 0x02 : 0) | (f.StrikeOut ? 0x08 : 0)));
  // Fonts have their own number for the automatic colour, so the palette's 64 is translated; other
  // indices go out as they are.
  b.U16(f.Color == SheetColorAutomatic ? 0x7FFF : f.Color);
  // Bold is stated twice, as bit 0 of the flags above and as a weight here.
  b.U16(f.Bold ? 700 : 400);
  b.U16(0);
  b.U8(f.Underline ? 1 : 0);
  b.U8(0);
  b.U8(0);
  b.U8(0);
  AppendString(b, f.Name.empty() ? "Arial" : f.Name, true);
  return b.Data;
}

// Builds the 20 bytes of one XF record. WriteXls calls it for the leading style formats with
// styleXf set, and then once per workbook style.
std::string XfBody(uint16_t font, uint16_t format, bool styleXf, const TSheetStyle& s) {
  TBytes b;
  b.U16(font);
  b.U16(format);
  // Style formats carry a fixed mark. In a cell format bit 0 is the lock and the upper bits, left
  // at zero, name style format 0 as its parent.
  b.U16(styleXf ? 0xFFF5 : (s.Locked ? 0x0001 : 0x0000));
  // Horizontal alignment takes bits 0 to 2, wrapping bit 3 and vertical alignment bits 4 to 6.
  // Centred, wrapped and bottom-aligned gives 2 | 0x08 | 0x20 = 0x2A.
  b.U8(static_cast<uint8_t>((s.HorizontalAlign & 7) | (s.Wrap ? 0x08 : 0) | ((s.VerticalAlign & 7) << 4)));
  b.U8(0);
  b.U8(0);
  b.U8(styleXf ? 0x00 : 0xFC);
  // A side without a line gets colour 0 instead of its automatic 64, so leftover colours of absent
  // borders do not reach the file.
  auto color = [&](int side) -> uint32_t { return s.Borders[side].Line ? (s.Borders[side].Color & 0x7F) : 0; };
  // Four line kinds of four bits each, then the left colour from bit 16 and the right colour from
  // bit 23. A thin left border in colour 10 alone gives 1 | (10 << 16) = 0x000A0001.
  b.U32((s.Borders[ssLeft].Line & 0xF) | ((s.Borders[ssRight].Line & 0xF) << 4) |
        ((s.Borders[ssTop].Line & 0xF) << 8) | ((s.Borders[ssBottom].Line & 0xF) << 12) | (color(ssLeft) << 16) |
        (color(ssRight) << 23));
  const bool fill = s.FillColor != SheetColorAutomatic;
  // Top and bottom colours take seven bits each. The fill pattern starts at bit 26, where 1 means
  // solid.
  b.U32(color(ssTop) | (color(ssBottom) << 7) | (fill ? (1u << 26) : 0));
  // A solid fill is painted in the pattern's foreground colour, so the fill colour goes to the low
  // seven bits: colour 13 gives 13 | (64 << 7) = 0x200D. Without a fill both fields hold the
  // automatic colours 64 and 65.
  b.U16(fill ? static_cast<uint16_t>((s.FillColor & 0x7F) | (64 << 7)) : static_cast<uint16_t>(64 | (65 << 7)));
  return b.Data;
}

// Names cells in error messages from zero-based positions: column 27, row 4 is "AB5".
std::string CellName(int col, int row) { return SheetColumnName(col) + std::to_string(row + 1); }

// ---- Notes: OfficeArt drawing records, OBJ, TXO and NOTE ---------------------------------------

// An OfficeArt record header: version and instance, type, length of what follows.
void ArtHeader(TBytes& b, uint16_t version, uint16_t instance, uint16_t type, uint32_t length) {
  // The version takes the low four bits and the instance the twelve above: version 2 with instance
  // 202 gives 0xCA2. The length leaves out these eight header bytes, which is why callers add 8
  // for each nested record.
  b.U16(static_cast<uint16_t>(version | (instance << 4)));
  b.U16(type);
  b.U32(length);
}

// Drawing d numbers its shapes from d * 1024: in drawing 2 the group shape is 2048 and the first
// note or check box 2049.
constexpr uint32_t ShapeIdsPerDrawing = 1024;

// The notes of a sheet the format can hold, in row order.
std::vector<std::pair<std::pair<int, int>, const TSheetNote*>> WritableNotes(const TSheetWorksheet& sheet) {
  // The pointers lead into the sheet's own note map and hold while the sheet is unchanged.
  // WriteXls counts with this function and WriteDrawing writes with it, so both see the same
  // notes.
  std::vector<std::pair<std::pair<int, int>, const TSheetNote*>> notes;
  for (const auto& [key, note] : sheet.Notes())
    if (key.first < MaxSheetRows && key.second < MaxSheetColumns) notes.emplace_back(key, &note);
  return notes;
}

// The workbook's drawing group: one drawing (with its shape-id cluster) per sheet that has notes.
std::string BuildDrawingGroup(const std::vector<size_t>& noteCounts) {
  // The counts come from WriteXls and include check boxes. Drawings are numbered by counting the
  // sheets with a nonzero count, the same way WriteXls assigns its drawing ids, and the two have
  // to stay in step.
  uint32_t drawings = 0, shapes = 0, maxShapeId = 0;
  TBytes clusters;
  for (size_t i = 0; i < noteCounts.size(); ++i) {
    if (!noteCounts[i]) continue;
    ++drawings;
    shapes += static_cast<uint32_t>(noteCounts[i]) + 1;  // the group shape and one per note
    // One above the highest id in use: drawing 1 with two objects uses 1024 to 1026, and 1027 is
    // written. The last drawing has the highest ids, so overwriting the value each time is enough.
    maxShapeId = drawings * ShapeIdsPerDrawing + static_cast<uint32_t>(noteCounts[i]) + 1;
    clusters.U32(drawings);
    clusters.U32(static_cast<uint32_t>(noteCounts[i]) + 2);
  }
  // Without any object there is no drawing group, and the empty result adds nothing to the
  // globals.
  if (!drawings) return {};
  TBytes dgg;
  dgg.U32(maxShapeId);
  dgg.U32(drawings + 1);
  dgg.U32(shapes);
  dgg.U32(drawings);
  dgg.Raw(clusters.Data);
  TBytes opt;  // default text box: fit text, fill and line colours
  for (const auto& [id, value] : {std::pair<uint16_t, uint32_t>{0x00BF, 0x00080008}, {0x0181, 0x08000041},
                                  {0x01C0, 0x08000040}}) {
    opt.U16(id);
    opt.U32(value);
  }
  TBytes menu;
  for (uint32_t c : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) menu.U32(c);
  TBytes body;
  // The container's length has to match its three children, each with an eight-byte header. A
  // record added below must be added here too.
  const uint32_t inner = 8 + static_cast<uint32_t>(dgg.Data.size()) + 8 + static_cast<uint32_t>(opt.Data.size()) +
                         8 + static_cast<uint32_t>(menu.Data.size());
  ArtHeader(body, 0xF, 0, 0xF000, inner);
  ArtHeader(body, 0, 0, 0xF006, static_cast<uint32_t>(dgg.Data.size()));
  body.Raw(dgg.Data);
  ArtHeader(body, 3, 3, 0xF00B, static_cast<uint32_t>(opt.Data.size()));
  body.Raw(opt.Data);
  ArtHeader(body, 0, 4, 0xF11E, static_cast<uint32_t>(menu.Data.size()));
  body.Raw(menu.Data);
  TBiffWriter w;
  w.Record(0x00EB, body.Data);
  return w.Stream;
}

// A note's shape: a hidden text box anchored to the right of its cell.
std::string NoteShape(uint32_t shapeId, int row, int col) {
  // Returns the shape up to and including its empty client data header. The OBJ record and the
  // client text box that belong to it are written by WriteDrawing right after.
  TBytes opt;
  const std::pair<uint16_t, uint32_t> props[] = {
      {0x0080, 0},           {0x00BF, 0x00080008}, {0x0158, 0},          {0x0181, 0x08000050},
      {0x0183, 0x08000050},  {0x01BF, 0x00100010}, {0x0201, 0},          {0x023F, 0x00030003},
      {0x03BF, 0x0002000A}};  // the last one: hidden until the cell is pointed at
  for (const auto& [id, value] : props) {
    opt.U16(id);
    opt.U32(value);
  }
  TBytes anchor;
  // The box starts one row above its cell, or in row 0 when there is none: a note in row 5 spans
  // rows 4 to 8, one in row 0 rows 0 to 4.
  const int top = row > 0 ? row - 1 : 0;
  anchor.U16(3);
  // The box starts in the column right of the cell and ends two further on: column 2 gives 3 to 5.
  // Both ends are held at the last column, and the lower row at the last row.
  anchor.U16(static_cast<uint16_t>(std::min(col + 1, MaxSheetColumns - 1)));
  anchor.U16(15);
  anchor.U16(static_cast<uint16_t>(top));
  anchor.U16(10);
  anchor.U16(static_cast<uint16_t>(std::min(col + 3, MaxSheetColumns - 1)));
  anchor.U16(15);
  anchor.U16(static_cast<uint16_t>(std::min(top + 4, MaxSheetRows - 1)));
  anchor.U16(4);
  TBytes b;
  // The container's length includes the client text box that follows the OBJ record.
  const uint32_t inner = 16 + 8 + static_cast<uint32_t>(opt.Data.size()) + 8 + 18 + 8 + 8;
  ArtHeader(b, 0xF, 0, 0xF004, inner);
  ArtHeader(b, 2, 202, 0xF00A, 8);  // text box
  b.U32(shapeId);
  b.U32(0x0A00);  // has an anchor and a shape type
  // The instance field carries the number of properties, taken from the array so that the two
  // cannot drift apart.
  ArtHeader(b, 3, static_cast<uint16_t>(std::size(props)), 0xF00B, static_cast<uint32_t>(opt.Data.size()));
  b.Raw(opt.Data);
  ArtHeader(b, 0, 0, 0xF010, 18);
  b.Raw(anchor.Data);
  ArtHeader(b, 0, 0, 0xF011, 0);
  return b.Data;
}

// A check box's shape: a form control anchored over its cell.
std::string CheckBoxShape(uint32_t shapeId, const TSheetCheckBox& box) {
  TBytes opt;
  const std::pair<uint16_t, uint32_t> props[] = {
      {0x007F, 0x01040104}, {0x00BF, 0x00080008}, {0x01BF, 0x00010000}, {0x01FF, 0x00080000}, {0x03BF, 0x00020000}};
  for (const auto& [id, value] : props) {
    opt.U16(id);
    opt.U32(value);
  }
  // Positions within a row are stored here in steps of 1/255 of its height. A fraction of 0.5
  // gives 127.5, rounded to 128, and reads back as 128 / 255, about 0.502.
  auto offset = [](double fraction) { return static_cast<uint16_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255)); };
  // A box outside the sheet is moved to the nearest cell, not dropped, since WriteXls has already
  // counted every box for the drawing group.
  const int col = std::clamp(box.Col, 0, MaxSheetColumns - 1), row = std::clamp(box.Row, 0, MaxSheetRows - 1);
  TBytes anchor;
  anchor.U16(1);
  anchor.U16(static_cast<uint16_t>(col));
  anchor.U16(0);
  anchor.U16(static_cast<uint16_t>(row));
  anchor.U16(offset(box.TopFraction));
  anchor.U16(static_cast<uint16_t>(std::min(col + 1, MaxSheetColumns - 1)));
  anchor.U16(0);
  anchor.U16(static_cast<uint16_t>(row));
  anchor.U16(offset(box.BottomFraction));
  TBytes b;
  // The parts are the shape record (16), the properties with their header, the anchor with its
  // header (8 + 18), the client data header and the header of the text box written later. Five
  // properties make 30 bytes, so inner is 96.
  const uint32_t inner = 16 + 8 + static_cast<uint32_t>(opt.Data.size()) + 8 + 18 + 8 + 8;
  ArtHeader(b, 0xF, 0, 0xF004, inner);
  ArtHeader(b, 2, 201, 0xF00A, 8);  // host control
  b.U32(shapeId);
  b.U32(0x0A00);
  ArtHeader(b, 3, static_cast<uint16_t>(std::size(props)), 0xF00B, static_cast<uint32_t>(opt.Data.size()));
  b.Raw(opt.Data);
  ArtHeader(b, 0, 0, 0xF010, 18);
  b.Raw(anchor.Data);
  ArtHeader(b, 0, 0, 0xF011, 0);
  return b.Data;
}

// A TXO record and its CONTINUE records: the text of a note or a check box's caption.
void WriteObjectText(TBiffWriter& w, const std::u16string& text, uint16_t options) {
  // The object record must come directly before this one, as the text belongs to it. The caller
  // makes sure that the text has at most 32767 units, so its length fits the 16-bit field.
  TBytes txo;
  txo.U16(options);
  txo.U16(0);
  txo.Raw(std::string(6, '\0'));
  txo.U16(static_cast<uint16_t>(text.size()));
  // The size of the two formatting runs written at the end, eight bytes each. An empty text has
  // neither characters nor runs, and the function stops after this record.
  txo.U16(text.empty() ? 0 : 16);
  txo.U32(0);
  w.Record(0x01B6, txo.Data);
  if (text.empty()) return;
  const bool compressed = Compressible(text);
  // Each CONTINUE holds whole characters (no split surrogate pair) after its own option byte.
  for (size_t start = 0; start < text.size();) {
    // One byte of each record goes to the option byte, which leaves 8223 narrow or 4111 wide
    // characters.
    size_t n = std::min<size_t>(text.size() - start, compressed ? MaxRecordBody - 1 : (MaxRecordBody - 1) / 2);
    // If the piece would end on the first half of a surrogate pair, that half moves to the next
    // piece, where its partner is.
    if (!compressed && start + n < text.size() && text[start + n - 1] >= 0xD800 && text[start + n - 1] < 0xDC00) --n;
    TBytes piece;
    piece.U8(compressed ? 0x00 : 0x01);
    AppendChars(piece, text.substr(start, n), compressed);
    w.Record(0x003C, piece.Data);
    start += n;
  }
  TBytes runs;
  // The first run starts at character 0; the second starts at the text's length and so marks its
  // end.
  runs.U16(0);
  runs.U16(0);
  runs.U32(0);
  runs.U16(static_cast<uint16_t>(text.size()));
  runs.U16(0);
  runs.U32(0);
  w.Record(0x003C, runs.Data);
}

// The sheet's drawing: its notes, then its check boxes, each an OfficeArt shape with its OBJ and
// text; then the NOTE records.
void WriteDrawing(TBiffWriter& w, const TSheetWorksheet& sheet, uint32_t drawingId) {
  // Works in two passes. The head states the total length of all shapes, so every shape is built
  // before the first record is written.
  const auto notes = WritableNotes(sheet);
  const auto& boxes = sheet.CheckBoxes();
  const size_t objects = notes.size() + boxes.size();
  if (!objects) return;
  std::vector<std::string> shapes;
  uint32_t shapesLength = 0;
  for (size_t i = 0; i < objects; ++i) {
    // Ids follow the group shape's, notes first and then check boxes: drawing 1 gives 1025, 1026
    // and so on.
    const uint32_t shapeId = drawingId * ShapeIdsPerDrawing + 1 + static_cast<uint32_t>(i);
    shapes.push_back(i < notes.size() ? NoteShape(shapeId, notes[i].first.first, notes[i].first.second)
                                      : CheckBoxShape(shapeId, boxes[i - notes.size()]));
    shapesLength += static_cast<uint32_t>(shapes.back().size()) + 8;  // with its client text box
  }
  // The group shape's container: its own header, then two records of eight header bytes with 16
  // and 8 bytes of content, the last counted as 16.
  const uint32_t groupLength = 8 + 16 + 16;
  const uint32_t groupsLength = 8 + groupLength + shapesLength;
  TBytes head;
  // Besides the shapes' container with its header this covers the 16 bytes of the record written
  // next. These lengths span all the drawing records of the sheet, not just the first one.
  ArtHeader(head, 0xF, 0, 0xF002, 16 + 8 + groupsLength);
  ArtHeader(head, 0, static_cast<uint16_t>(drawingId), 0xF008, 8);
  head.U32(static_cast<uint32_t>(objects) + 1);
  head.U32(drawingId * ShapeIdsPerDrawing + static_cast<uint32_t>(objects));
  ArtHeader(head, 0xF, 0, 0xF003, groupsLength);
  ArtHeader(head, 0xF, 0, 0xF004, groupLength);
  ArtHeader(head, 1, 0, 0xF009, 16);
  head.Raw(std::string(16, '\0'));
  ArtHeader(head, 2, 0, 0xF00A, 8);
  head.U32(drawingId * ShapeIdsPerDrawing);
  head.U32(0x0005);  // the sheet's group shape
  for (size_t i = 0; i < objects; ++i) {
    const bool isNote = i < notes.size();
    const std::u16string text = sheetfile::Utf8ToUtf16(isNote ? notes[i].second->Text : boxes[i - notes.size()].Caption);
    // Refused instead of cut. No file has been created at this point, so the target keeps its old
    // contents.
    if (text.size() > 32767) {
      if (isNote)
        throw ESheetError("The note of cell " + CellName(notes[i].first.second, notes[i].first.first) + " of \"" +
                          sheet.Name() + "\" is longer than 32767 characters.");
      throw ESheetError("A check box caption of \"" + sheet.Name() + "\" is longer than 32767 characters.");
    }
    // Object ids start at 1 and follow the loop, notes before check boxes. The NOTE records below
    // rely on this order, because they name note i as object i + 1.
    const uint16_t objectId = static_cast<uint16_t>(i + 1);
    // The sheet's drawing is one run of bytes spread over many records. The head opens containers
    // that stay open across the OBJ and TXO records in between, so it goes in front of the first
    // shape alone.
    w.Record(0x00EC, (i == 0 ? head.Data : std::string()) + shapes[i]);
    TBytes obj;
    obj.U16(0x0015);  // common object data
    obj.U16(18);
    obj.U16(isNote ? 0x0019 : 0x000B);
    obj.U16(objectId);
    obj.U16(isNote ? 0x4011 : 0x6011);
    obj.Raw(std::string(12, '\0'));
    if (isNote) {
      obj.U16(0x000D);  // note data
      obj.U16(22);
      obj.Raw(std::string(22, '\0'));
    } else {
      obj.U16(0x000A);  // check box
      obj.U16(12);
      obj.Raw(std::string(12, '\0'));
      obj.U16(0x0012);  // its state
      obj.U16(8);
      // Bit state of the box: 1 is checked. ParseSheet looks for this part of the record to
      // restore Checked.
      obj.U16(boxes[i - notes.size()].Checked ? 1 : 0);
      obj.U16(0);
      obj.U16(0);
      obj.U16(0);
    }
    obj.U32(0);  // end
    w.Record(0x005D, obj.Data);
    TBytes box;
    // The empty client text box closes the shape. Its eight bytes are the ones the shape's
    // container length already includes, and the text itself follows as TXO.
    ArtHeader(box, 0, 0, 0xF00D, 0);
    w.Record(0x00EC, box.Data);
    WriteObjectText(w, text, isNote ? 0x0212 : 0x0222);  // left; top or centred; locked text
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    TBytes b;
    b.U16(static_cast<uint16_t>(notes[i].first.first));
    b.U16(static_cast<uint16_t>(notes[i].first.second));
    b.U16(0);  // hidden until pointed at
    // The object id given to this note's OBJ record above; a different number would tie the note
    // to another shape.
    b.U16(static_cast<uint16_t>(i + 1));
    AppendString(b, notes[i].second->Author, false);
    b.U8(0);
    w.Record(0x001C, b.Data);
  }
}

// A null-terminated UTF-16 text with its length (characters with the null) in front.
void AppendLinkString(TBytes& b, const std::string& text) {
  // Link texts carry no option byte and are written two bytes per character whatever they hold.
  // The count includes the closing null, so "A" is written as 2 followed by four bytes.
  const std::u16string units = sheetfile::Utf8ToUtf16(text);
  b.U32(static_cast<uint32_t>(units.size() + 1));
  AppendChars(b, units, false);
  b.U16(0);
}

// HLINK records (links to places in the workbook) and the screen tips beside them.
void WriteHyperlinks(TBiffWriter& w, const TSheetWorksheet& sheet) {
  static const unsigned char linkClass[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                              0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  for (const auto& [key, link] : sheet.Hyperlinks()) {
    const auto [row, col] = key;
    // Cells the format cannot address are left out, together with their screen tips.
    if (row >= MaxSheetRows || col >= MaxSheetColumns) continue;
    TBytes ref;
    ref.U16(static_cast<uint16_t>(row));
    ref.U16(static_cast<uint16_t>(row));
    ref.U16(static_cast<uint16_t>(col));
    ref.U16(static_cast<uint16_t>(col));
    TBytes b;
    b.Raw(ref.Data);
    b.Raw(std::string(reinterpret_cast<const char*>(linkClass), 16));
    b.U32(2);
    const bool described = !link.Description.empty();
    // The flags announce which texts follow: 0x1C for a description and a location, 0x08 for a
    // location alone. The texts must come in this order, as the reader takes them one after
    // another.
    b.U32(0x08 | (described ? 0x14 : 0));  // a location; a display name given by the writer
    if (described) AppendLinkString(b, link.Description);
    AppendLinkString(b, link.Location);
    w.Record(0x01B8, b.Data);
    // The tip has a record of its own that repeats the cell's position. It has to follow its link,
    // since ParseSheet looks up the link when it meets the tip.
    if (link.ScreenTip.empty()) continue;
    TBytes tip;
    tip.U16(0x0800);
    tip.Raw(ref.Data);
    AppendChars(tip, sheetfile::Utf8ToUtf16(link.ScreenTip), false);
    tip.U16(0);
    w.Record(0x0800, tip.Data);
  }
}

// A validation formula: a list of texts, or a number or range compiled as a cell formula.
std::string ValidationFormula(const TSheetWorksheet& sheet, const std::string& formula,
                              const std::vector<std::string>* items) {
  // Returns the formula ready for the record: a 16-bit token length, two unused bytes, then the
  // tokens. An empty formula gives a length of zero and no tokens, which is how an absent second
  // formula is written.
  std::vector<uint8_t> tokens;
  if (items) {
    std::string joined;
    // The items are joined with null characters into one text: "Yes" and "No" become six units
    // with a null between them.
    for (size_t i = 0; i < items->size(); ++i) joined += (i ? std::string(1, '\0') : std::string()) + (*items)[i];
    const std::u16string units = sheetfile::Utf8ToUtf16(joined);
    // The length field of the text token is one byte, so 255 is the limit for all items together,
    // their separators included.
    if (units.size() > 255) throw ESheetError("A validation list of \"" + sheet.Name() + "\" is longer than 255 characters.");
    TBytes t;
    t.U8(0x17);
    t.U8(static_cast<uint8_t>(units.size()));
    // The list is written with two bytes per character even when one would do.
    t.U8(0x01);
    AppendChars(t, units, false);
    tokens.assign(t.Data.begin(), t.Data.end());
  } else if (!formula.empty()) {
    std::string reason;
    // A formula that cannot be compiled stops the whole save, with the compiler's reason in the
    // message.
    if (!CompileXlsFormula(formula, tokens, reason))
      throw ESheetError("A validation of \"" + sheet.Name() + "\" cannot be written to an .xls file (" + reason +
                        "): " + formula);
  }
  TBytes b;
  b.U16(static_cast<uint16_t>(tokens.size()));
  b.U16(0);
  b.Data.append(reinterpret_cast<const char*>(tokens.data()), tokens.size());
  return b.Data;
}

// DVAL and its DV records.
void WriteValidations(TBiffWriter& w, const TSheetWorksheet& sheet) {
  if (sheet.Validations().empty()) return;
  TBytes head;
  head.U16(0);
  head.U32(0);
  head.U32(0);
  head.U32(0xFFFFFFFF);
  head.U32(static_cast<uint32_t>(sheet.Validations().size()));
  w.Record(0x01B2, head.Data);
  // The reader turns the single null back into an empty text.
  auto text = [](TBytes& b, const std::string& value) {
    // An empty text is written as one null character, as the spreadsheet programs do.
    if (value.empty()) {
      b.U16(1);
      b.U8(0);
      b.U8(0);
      return;
    }
    AppendString(b, value, false);
  };
  for (const TSheetValidation& v : sheet.Validations()) {
    // The list flag is for items given in place. A list that takes its choices from a range has no
    // items and goes through the formula compiler as other validations do.
    const bool list = v.Type == svtList && !v.ListItems.empty();
    TBytes b;
    // Type, flags and operator share one word. A list with items that shows its error and has
    // operator 0 gives 3 | 0x80 | 0x100 | 0x80000 = 0x80183.
    b.U32((v.Type & 0x0F) | (list ? 0x80 : 0) | 0x100 | (v.ShowError ? 0x80000 : 0) |
          (static_cast<uint32_t>(v.Operator & 0x0F) << 20));
    // The four texts have fixed places: prompt title, error title, prompt, error text. The
    // workbook keeps no prompts, so the first and third are empty but must still be written.
    text(b, {});
    text(b, v.ErrorTitle);
    text(b, {});
    text(b, v.ErrorText);
    b.Raw(ValidationFormula(sheet, v.Formula1, list ? &v.ListItems : nullptr));
    b.Raw(ValidationFormula(sheet, v.Formula2, nullptr));
    // One range per validation, given as rows before columns and held within the sheet.
    b.U16(1);
    b.U16(static_cast<uint16_t>(std::clamp(v.Range.FirstRow, 0, MaxSheetRows - 1)));
    b.U16(static_cast<uint16_t>(std::clamp(v.Range.LastRow, 0, MaxSheetRows - 1)));
    b.U16(static_cast<uint16_t>(std::clamp(v.Range.FirstCol, 0, MaxSheetColumns - 1)));
    b.U16(static_cast<uint16_t>(std::clamp(v.Range.LastCol, 0, MaxSheetColumns - 1)));
    w.Record(0x01BE, b.Data);
  }
}

std::string BuildSheetStream(const TSheetWorksheet& sheet, bool selected, uint32_t drawingId,
                             std::map<std::string, uint32_t>& sstIndex, std::vector<std::string>& sst,
                             uint32_t& sstTotal) {
  // The text table parameters are shared by all sheets and grow with each call, so a text used on
  // two sheets is stored once. The indices depend on the order in which sheets are built.
  TBiffWriter w;
  TBytes bof;
  bof.U16(0x0600);
  bof.U16(0x0010);
  bof.U16(0x0DBB);
  bof.U16(0x07CC);
  bof.U32(0);
  bof.U32(6);
  w.Record(0x0809, bof.Data);
  if (!sheet.RowPageBreaks().empty()) {
    // HORIZONTALPAGEBREAKS: the format holds at most 1026, each across every column.
    TBytes b;
    const size_t count = std::min<size_t>(sheet.RowPageBreaks().size(), MaxXlsRowPageBreaks);
    b.U16(static_cast<uint16_t>(count));
    size_t written = 0;
    for (int row : sheet.RowPageBreaks()) {
      if (written++ == count) break;
      b.U16(static_cast<uint16_t>(row));
      b.U16(0);
      b.U16(static_cast<uint16_t>(MaxSheetColumns - 1));
    }
    w.Record(0x001B, b.Data);
  }
  // A column needs a record if it is hidden or has a width, and the set joins both so that one
  // with both properties gets a single record.
  std::set<int> infoColumns(sheet.HiddenColumns());
  for (const auto& [col, width] : sheet.ColumnWidths()) infoColumns.insert(col);
  for (int col : infoColumns) {
    const int width = sheet.ColumnWidth(col);
    TBytes b;
    b.U16(static_cast<uint16_t>(col));
    b.U16(static_cast<uint16_t>(col));
    // The record cannot leave the width open, so a hidden column without one gets 8 * 256 + 109 =
    // 2157, in 1/256 of a character.
    b.U16(static_cast<uint16_t>(width ? width : 8 * 256 + 109));
    b.U16(FirstCellXf);
    b.U16(sheet.ColumnHidden(col) ? 0x0001 : 0);
    b.U16(0);
    w.Record(0x007D, b.Data);
  }
  // Only what the format can hold: rows and columns within its limits.
  int firstRow = -1, lastRow = -1, firstCol = -1, lastCol = -1;
  for (const auto& [key, cell] : sheet.Cells()) {
    if (key.first >= MaxSheetRows || key.second >= MaxSheetColumns) continue;
    // Cells come row by row, so the first one gives the first row and the latest one the last row.
    // Columns jump back at each new row and need a real minimum and maximum.
    if (firstRow < 0) firstRow = key.first;
    lastRow = key.first;
    firstCol = firstCol < 0 ? key.second : std::min(firstCol, key.second);
    lastCol = std::max(lastCol, key.second);
  }
  TBytes dim;
  // The ends are exclusive: cells from A1 to C5 give rows 0 to 5 and columns 0 to 3. A sheet
  // without cells is written as four zeros.
  dim.U32(firstRow < 0 ? 0 : firstRow);
  dim.U32(firstRow < 0 ? 0 : lastRow + 1);
  dim.U16(static_cast<uint16_t>(firstCol < 0 ? 0 : firstCol));
  dim.U16(static_cast<uint16_t>(firstCol < 0 ? 0 : lastCol + 1));
  dim.U16(0);
  w.Record(0x0200, dim.Data);
  // As with the columns, a row that is hidden or has a height gets exactly one record.
  std::set<int> infoRows(sheet.HiddenRows());
  for (const auto& [row, height] : sheet.RowHeights()) infoRows.insert(row);
  for (int row : infoRows) {
    const int height = sheet.RowHeight(row);
    TBytes b;
    b.U16(static_cast<uint16_t>(row));
    b.U16(0);
    b.U16(0);
    // The height is in twentieths of a point and has 15 bits. A row listed for being hidden alone
    // gets 255 here, and the missing custom-height bit below tells readers not to take it as set
    // by the user.
    b.U16(static_cast<uint16_t>(height ? height & 0x7FFF : 255));
    b.U16(0);
    b.U16(0);
    // The bit BIFF8 keeps set, custom height and hidden (zero height) as they apply.
    b.U16(static_cast<uint16_t>(0x0100 | (height ? 0x0040 : 0) | (sheet.RowHidden(row) ? 0x0020 : 0)));
    b.U16(FirstCellXf);
    w.Record(0x0208, b.Data);
  }
  for (const auto& [key, cell] : sheet.Cells()) {
    const auto [row, col] = key;
    if (row >= MaxSheetRows || col >= MaxSheetColumns) continue;
    TBytes b;
    b.U16(static_cast<uint16_t>(row));
    b.U16(static_cast<uint16_t>(col));
    b.U16(static_cast<uint16_t>(FirstCellXf + cell.Style));
    switch (cell.Type) {
      case sctEmpty:
        // An empty cell is written as blank to keep its style; one in the default style leaves no
        // trace in the file.
        if (cell.Style) w.Record(0x0201, b.Data);
        break;
      case sctInteger:
      case sctFloat:
        // Whole numbers are written as doubles as well. The reader decides from the value and the
        // cell's format whether the cell becomes sctInteger again.
        b.F64(cell.Number);
        w.Record(0x0203, b.Data);
        break;
      case sctText: {
        // Some readers drop every text of a workbook over an empty shared string; the spreadsheet
        // programs keep no empty texts either, so the cell is written as blank.
        if (cell.Text.empty()) {
          if (cell.Style) w.Record(0x0201, b.Data);
          break;
        }
        // The limit counts UTF-16 units, so the text is converted before measuring.
        if (sheetfile::Utf8ToUtf16(cell.Text).size() > 32767)
          throw ESheetError("The text of cell " + CellName(col, row) + " of \"" + sheet.Name() +
                            "\" is longer than 32767 characters.");
        // emplace leaves a known text's index alone and reports that nothing was added, so the
        // table grows for new texts only, while the total below counts every cell.
        auto [it, added] = sstIndex.emplace(cell.Text, static_cast<uint32_t>(sst.size()));
        if (added) sst.push_back(cell.Text);
        ++sstTotal;
        b.U32(it->second);
        w.Record(0x00FD, b.Data);
        break;
      }
      case sctBoolean:
      case sctError: {
        static const std::pair<const char*, uint8_t> errors[] = {
            {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
            {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#N/A", 0x2A}};
        uint8_t value = cell.Number != 0 ? 1 : 0;
        if (cell.Type == sctError) {
          // An error text missing from the list is written as #VALUE!, the same fallback ErrorText
          // uses when reading.
          value = 0x0F;
          for (const auto& [text, code] : errors)
            if (cell.Text == text) value = code;
        }
        b.U8(value);
        // The second byte tells whether the first is an error code or a truth value.
        b.U8(cell.Type == sctError ? 1 : 0);
        w.Record(0x0205, b.Data);
        break;
      }
      case sctFormula: {
        std::vector<uint8_t> tokens;
        std::string reason;
        // One formula that cannot be compiled stops the save, and the message names its cell and
        // the reason.
        if (!CompileXlsFormula(cell.Formula, tokens, reason))
          throw ESheetError("The formula of cell " + CellName(col, row) + " of \"" + sheet.Name() +
                            "\" cannot be written to an .xls file (" + reason + "): =" + cell.Formula);
        // The last result kept beside the formula is not written. Zero takes its place until the
        // spreadsheet program calculates.
        b.F64(0);
        b.U16(0x0003);  // recalculated whenever the file is opened
        b.U32(0);
        b.U16(static_cast<uint16_t>(tokens.size()));
        b.Data.append(reinterpret_cast<const char*>(tokens.data()), tokens.size());
        w.Record(0x0006, b.Data);
        break;
      }
    }
  }
  WriteDrawing(w, sheet, drawingId);
  TBytes win;
  // The two values differ in the bit that marks the sheet as selected. WriteXls passes true for a
  // single sheet, the one it also names as the active tab.
  win.U16(selected ? 0x06B6 : 0x02B6);
  win.U16(0);
  win.U16(0);
  win.U32(64);
  win.U16(0);
  win.U16(0);
  win.U32(0);
  w.Record(0x023E, win.Data);
  // A1 is selected where no record says otherwise, so the record is left out for it.
  if (sheet.ActiveCell() != std::pair<int, int>{0, 0}) {
    const auto [activeCol, activeRow] = sheet.ActiveCell();
    TBytes b;  // SELECTION of the active cell alone
    b.U8(3);
    b.U16(static_cast<uint16_t>(std::clamp(activeRow, 0, MaxSheetRows - 1)));
    b.U16(static_cast<uint16_t>(std::clamp(activeCol, 0, MaxSheetColumns - 1)));
    b.U16(0);
    b.U16(1);
    b.U16(static_cast<uint16_t>(std::clamp(activeRow, 0, MaxSheetRows - 1)));
    b.U16(static_cast<uint16_t>(std::clamp(activeRow, 0, MaxSheetRows - 1)));
    // The range holds columns in one byte each; the clamp to 255 makes them fit.
    b.U8(static_cast<uint8_t>(std::clamp(activeCol, 0, MaxSheetColumns - 1)));
    b.U8(static_cast<uint8_t>(std::clamp(activeCol, 0, MaxSheetColumns - 1)));
    w.Record(0x001D, b.Data);
  }
  std::vector<TSheetRange> merges;
  for (const TSheetRange& m : sheet.Merges())
    if (m.FirstRow < MaxSheetRows && m.FirstCol < MaxSheetColumns) merges.push_back(m);
  // With 1026 ranges a body has 2 + 1026 * 8 = 8210 bytes and stays below the record limit, so no
  // range is cut by a CONTINUE. 2000 merges make two records, of 1026 and 974.
  for (size_t start = 0; start < merges.size(); start += 1026) {
    const size_t n = std::min<size_t>(1026, merges.size() - start);
    TBytes b;
    b.U16(static_cast<uint16_t>(n));
    for (size_t i = start; i < start + n; ++i) {
      b.U16(static_cast<uint16_t>(merges[i].FirstRow));
      b.U16(static_cast<uint16_t>(merges[i].LastRow));
      b.U16(static_cast<uint16_t>(merges[i].FirstCol));
      b.U16(static_cast<uint16_t>(merges[i].LastCol));
    }
    w.Record(0x00E5, b.Data);
  }
  WriteHyperlinks(w, sheet);
  WriteValidations(w, sheet);
  // Zero means that no options were set, and the sheet gets no such record.
  if (const uint32_t options = sheet.ProtectionOptions()) {
    TBytes b;  // FEATHEADR of the enhanced protection: the future-record header, then the options
    b.U16(0x0867);
    b.U16(0);
    b.U32(0);
    b.U32(0);
    b.U16(2);  // ISFPROTECTION
    b.U8(1);
    b.U32(0xFFFFFFFF);
    b.U32(options);
    w.Record(0x0867, b.Data);
  }
  // Every sheet stream closes with an end record; ParseSheet refuses a sheet that lacks it.
  w.Record(0x000A, {});
  return w.Stream;
}

}  // namespace

namespace sheetfile {

namespace {

// Gives the number a cell format uses for its format text. Built-in formats are looked up first,
// so the file lists just the others; these count from 164 in order of first use, and a repeated
// one keeps its number because emplace does not replace it.
uint16_t FormatId(const std::string& format, std::map<std::string, uint16_t>& custom) {
  if (format.empty() || SameText(format, "General")) return 0;
  for (int id = 1; id <= 49; ++id)
    if (BuiltinSheetNumberFormat(id) == format) return static_cast<uint16_t>(id);
  auto [it, added] = custom.emplace(format, static_cast<uint16_t>(164 + custom.size()));
  return it->second;
}

// Wraps the finished stream in a compound file with a single child named "Workbook". Nothing is
// removed on failure here; the caller deletes the partial file.
void WriteCompoundFile(const std::string& fileName, const std::string& stream) {
  GError* error = nullptr;
  GsfOutput* sink = gsf_output_stdio_new(fileName.c_str(), &error);
  if (!sink) {
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw EInOutError("Cannot create file \"" + fileName + "\". " + message);
  }
  GsfOutfile* ole = gsf_outfile_msole_new(sink);
  // The compound file holds its own reference to the sink, so this one can be given up at once.
  g_object_unref(sink);
  GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = child != nullptr;
  if (child) {
    ok = gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    // Closing is written in front of && so that it happens even when the write has failed. The
    // child has to be closed before the compound file around it.
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  // Closing the compound file completes it on disk, so a failure here, on a full disk for example,
  // counts as a failed save.
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  if (!ok) throw EInOutError("Cannot write file \"" + fileName + "\".");
}

}  // namespace

void WriteXls(const TSheetWorkbook& workbook, const std::string& fileName) {
  // Fonts and formats of every style.
  std::map<TFontKey, uint16_t> fontIndex;
  // Fonts in the order of first use. A font's place here decides its number in the file, so the
  // vector must be written out in this same order.
  std::vector<TFontKey> fonts;
  std::map<std::string, uint16_t> customFormats;
  std::vector<std::pair<uint16_t, uint16_t>> xfFontFormat;
  for (int i = 0; i < workbook.StyleCount(); ++i) {
    const TSheetStyle& s = workbook.Style(i);
    const TFontKey key{s.FontName, s.FontSize, s.Bold, s.Italic, s.Underline, s.StrikeOut, s.FontColor};
    auto [it, added] = fontIndex.emplace(key, static_cast<uint16_t>(fonts.size()));
    if (added) fonts.push_back(key);
    // Font records 0 to 3 are the defaults and index 4 does not exist.
    xfFontFormat.emplace_back(static_cast<uint16_t>(it->second + 5), FormatId(s.NumberFormat, customFormats));
  }
  // The 15 leading style formats count too, which leaves room for 3985 workbook styles.
  if (workbook.StyleCount() + FirstCellXf > 4000) throw ESheetError("The workbook has too many cell styles for an .xls file.");

  // Finds the tab to open on. The search stops at the last sheet, so if all are hidden the last
  // one is taken and the index stays valid.
  int firstVisible = 0;
  while (firstVisible < workbook.SheetCount() - 1 && workbook.Sheet(firstVisible).Hidden()) ++firstVisible;

  // The sheets are built before the globals, although they follow them in the file: building them
  // fills the text table that the globals have to contain.
  std::map<std::string, uint32_t> sstIndex;
  std::vector<std::string> sst;
  uint32_t sstTotal = 0;
  std::vector<std::string> sheetStreams;
  std::vector<size_t> noteCounts;
  uint32_t drawings = 0;
  for (int i = 0; i < workbook.SheetCount(); ++i) {
    noteCounts.push_back(WritableNotes(workbook.Sheet(i)).size() + workbook.Sheet(i).CheckBoxes().size());
    // Only sheets with notes or check boxes get a drawing id. Counts of 2, 0 and 3 give the ids 1,
    // 0 and 2, as BuildDrawingGroup numbers them again.
    const uint32_t drawingId = noteCounts.back() ? ++drawings : 0;
    sheetStreams.push_back(BuildSheetStream(workbook.Sheet(i), i == firstVisible, drawingId, sstIndex, sst, sstTotal));
  }

  TBiffWriter g;
  TBytes bof;
  bof.U16(0x0600);
  bof.U16(0x0005);
  bof.U16(0x0DBB);
  bof.U16(0x07CC);
  bof.U32(0);
  bof.U32(6);
  g.Record(0x0809, bof.Data);
  g.Record(0x0042, std::string("\xB0\x04", 2));  // CODEPAGE: UTF-16
  TBytes window;
  window.U16(0);
  window.U16(0);
  window.U16(0x4000);
  window.U16(0x2000);
  window.U16(0x0038);
  window.U16(static_cast<uint16_t>(firstVisible));
  window.U16(0);
  // One selected tab, in line with the single sheet stream built with selected set.
  window.U16(1);
  window.U16(0x0258);
  g.Record(0x003D, window.Data);
  g.Record(0x0022, std::string("\0\0", 2));  // DATEMODE: 1900
  const TFontKey defaultFont{"Arial", 10, false, false, false, false, SheetColorAutomatic};
  // These four take the font numbers 0 to 3. As number 4 is skipped by the format, the first font
  // of the workbook's styles is number 5, which the style loop above has already assumed.
  for (int i = 0; i < 4; ++i) g.Record(0x0031, FontBody(defaultFont));
  for (const TFontKey& f : fonts) g.Record(0x0031, FontBody(f));
  // The map runs in order of the format texts, not of their numbers, but each record states its
  // own number, so the order does not matter.
  for (const auto& [format, id] : customFormats) {
    TBytes b;
    b.U16(id);
    AppendString(b, format, false);
    g.Record(0x041E, b.Data);
  }
  const TSheetStyle plain;
  // These must come before the cell formats, because a cell names its format by position. Writing
  // more or fewer would shift the style of every cell.
  for (int i = 0; i < FirstCellXf; ++i) g.Record(0x00E0, XfBody(0, 0, true, plain));
  for (int i = 0; i < workbook.StyleCount(); ++i)
    g.Record(0x00E0, XfBody(xfFontFormat[i].first, xfFontFormat[i].second, false, workbook.Style(i)));
  g.Record(0x0293, std::string("\x00\x80\x00\xFF", 4));  // STYLE: Normal
  TBytes palette;
  palette.U16(56);
  // Entries start with palette index 8, each as red, green, blue and a zero byte.
  for (int i = TSheetPalette::First; i <= TSheetPalette::Last; ++i) {
    const uint32_t rgb = workbook.Palette().Color(i);
    palette.U8((rgb >> 16) & 0xFF);
    palette.U8((rgb >> 8) & 0xFF);
    palette.U8(rgb & 0xFF);
    palette.U8(0);
  }
  g.Record(0x0092, palette.Data);
  std::vector<size_t> offsetFields;
  for (int i = 0; i < workbook.SheetCount(); ++i) {
    TBytes b;
    // The sheet's offset is not known yet; zero holds its place until the globals are complete.
    b.U32(0);
    // Very hidden is tested first, because such a sheet counts as hidden as well.
    b.U8(workbook.Sheet(i).VeryHidden() ? 2 : workbook.Sheet(i).Hidden() ? 1 : 0);
    b.U8(0);
    AppendString(b, workbook.Sheet(i).Name(), true);
    // The record starts at the current end of the stream and its body four bytes later, after type
    // and length. The offset is the body's first field.
    offsetFields.push_back(g.Stream.size() + 4);
    g.Record(0x0085, b.Data);
  }
  // Names without text or on a sheet that does not exist are left out. If none remain, the tables
  // they refer to are left out too.
  std::vector<const TSheetDefinedName*> names;
  for (const TSheetDefinedName& name : workbook.DefinedNames())
    if (name.Sheet >= 0 && name.Sheet < workbook.SheetCount() && !name.Name.empty()) names.push_back(&name);
  if (!names.empty()) {
    // SUPBOOK of this workbook, then one EXTERNSHEET entry per sheet, then the names as 3-D areas.
    TBytes supbook;
    supbook.U16(static_cast<uint16_t>(workbook.SheetCount()));
    supbook.U16(0x0401);
    g.Record(0x01AE, supbook.Data);
    TBytes externSheet;
    externSheet.U16(static_cast<uint16_t>(workbook.SheetCount()));
    // Entry i stands for sheet i alone, so a name can use its sheet number directly as the index
    // into this table.
    for (int i = 0; i < workbook.SheetCount(); ++i) {
      externSheet.U16(0);
      externSheet.U16(static_cast<uint16_t>(i));
      externSheet.U16(static_cast<uint16_t>(i));
    }
    g.Record(0x0017, externSheet.Data);
    for (const TSheetDefinedName* name : names) {
      TBytes text;
      // The name's length belongs in the record's header, away from its characters, so the
      // finished string is taken apart. "Tax" gives 03 00 T a x: the 3 goes to the fourth byte and
      // the rest follows the 14 header bytes.
      AppendString(text, name->Name, true);
      TBytes b;
      b.U16(0);
      b.U8(0);
      b.U8(static_cast<uint8_t>(text.Data[0]));
      // The size of the formula after the name: one token byte, a 16-bit sheet index and four
      // 16-bit corners, 1 + 2 + 8.
      b.U16(11);
      b.U16(0);
      b.U16(0);
      b.U32(0);
      b.Data += text.Data.substr(1);
      b.U8(0x3B);  // tArea3d, absolute
      b.U16(static_cast<uint16_t>(name->Sheet));
      b.U16(static_cast<uint16_t>(name->Range.FirstRow));
      b.U16(static_cast<uint16_t>(name->Range.LastRow));
      // The mask leaves the upper bits at zero, where a set bit would mark the row or column as
      // relative.
      b.U16(static_cast<uint16_t>(name->Range.FirstCol & 0xFF));
      b.U16(static_cast<uint16_t>(name->Range.LastCol & 0xFF));
      g.Record(0x0018, b.Data);
    }
  }
  g.Stream += BuildDrawingGroup(noteCounts);
  g.Stream += BuildSst(sst, sstTotal);
  g.Record(0x000A, {});

  // Offsets count from the start of the whole stream. With globals of 5000 bytes and sheets of 700
  // and 300, the sheets start at 5000 and 5700. Nothing may be added to the globals after this
  // line.
  uint32_t offset = static_cast<uint32_t>(g.Stream.size());
  for (size_t i = 0; i < sheetStreams.size(); ++i) {
    // Overwrites the four zero bytes with the offset, low byte first, without changing the
    // stream's length.
    for (int k = 0; k < 4; ++k) g.Stream[offsetFields[i] + k] = static_cast<char>((offset >> (8 * k)) & 0xFF);
    offset += static_cast<uint32_t>(sheetStreams[i].size());
  }
  for (const std::string& s : sheetStreams) g.Stream += s;
  // Excel wants the Workbook stream in the big-block area of the compound file.
  if (g.Stream.size() < 4096) g.Stream.resize(4096, '\0');

  // The temporary file lies in the target's directory, so that it can be renamed over the target.
  // By now the whole stream exists, and all errors about the contents have been raised before any
  // file is touched.
  const std::string temp = CreateTempFileBeside(fileName);
  try {
    WriteCompoundFile(temp, g.Stream);
  } catch (...) {
    // The half-written file is removed and the error passed on; the target has not been touched.
    std::remove(temp.c_str());
    throw;
  }
  CommitTempFile(temp, fileName);
}

}  // namespace sheetfile

// ---- Reading the stream -------------------------------------------------------------------------

namespace {

// Walks the records of a stream it does not own. The bodies it hands out are views into that data,
// so the stream must outlive the cursor and the bodies.
class TStreamCursor {
public:
  TStreamCursor(std::string_view data) : FData(data) {}
  // Fewer than four bytes cannot hold a header and count as the end, not as an error.
  bool AtEnd() const { return FPos + 4 > FData.size(); }
  size_t Position() const { return FPos; }
  // Accepts any position. The next call of Next checks it and reports the end if it lies beyond
  // the data.
  void Seek(size_t pos) { FPos = pos; }
  // The next record; its body includes following CONTINUE records when join is set.
  bool Next(uint16_t& type, std::string_view& body) {
    // Returns false at the end and leaves type and body as they were. A header that promises more
    // bytes than the stream has raises an error.
    if (AtEnd()) return false;
    type = U16At(FPos);
    const uint16_t length = U16At(FPos + 2);
    if (FPos + 4 + length > FData.size()) throw ESheetError("The .xls workbook stream is cut short.");
    body = FData.substr(FPos + 4, length);
    FPos += 4 + length;
    return true;
  }
  // Gives 0 at the end, which matches no CONTINUE record, so the loops that gather those stop
  // there by themselves.
  uint16_t PeekType() const { return AtEnd() ? 0 : U16At(FPos); }

private:
  uint16_t U16At(size_t p) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(FData[p]) | (static_cast<uint8_t>(FData[p + 1]) << 8));
  }
  std::string_view FData;
  size_t FPos = 0;
};

// Record fields are read through this function and its siblings, so a record that is too short
// ends in ESheetError and not in a read past the buffer.
uint16_t Get16(std::string_view b, size_t p) {
  if (p + 2 > b.size()) throw ESheetError("An .xls record is shorter than its contents.");
  return static_cast<uint16_t>(static_cast<uint8_t>(b[p]) | (static_cast<uint8_t>(b[p + 1]) << 8));
}
uint32_t Get32(std::string_view b, size_t p) { return Get16(b, p) | (static_cast<uint32_t>(Get16(b, p + 2)) << 16); }
double GetF64(std::string_view b, size_t p) {
  if (p + 8 > b.size()) throw ESheetError("An .xls record is shorter than its contents.");
  double v;
  std::memcpy(&v, b.data() + p, 8);
  return v;
}
// Unpacks a number squeezed into 32 bits. Bit 1 tells a whole number from a shortened double, and
// bit 0 asks for a division by 100. 4939 is 1234 * 4 + 3, so it gives 1234 / 100 = 12.34.
double Rk(uint32_t rk) {
  double v;
  if (rk & 2) {
    // The signed shift drops the two flag bits and keeps the sign of negative numbers.
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // The remaining 30 bits are the top of a double whose lower 34 bits are zero.
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

// A string of 8-bit (BOUNDSHEET) or 16-bit (FORMAT) length at p.
std::string GetString(std::string_view b, size_t p, bool shortLength) {
  size_t count = shortLength ? (p < b.size() ? static_cast<uint8_t>(b[p]) : throw ESheetError("An .xls record is cut short.")) : Get16(b, p);
  p += shortLength ? 1 : 2;
  // The option byte is required even for an empty string, so a record that ends after the length
  // is refused.
  if (p >= b.size()) throw ESheetError("An .xls record is cut short.");
  const uint8_t flags = static_cast<uint8_t>(b[p++]);
  // Just the counters in front of the characters are skipped here. The runs and extra data lie
  // behind the characters, where this function does not look.
  if (flags & 0x08) p += 2;  // rich text runs
  if (flags & 0x04) p += 4;  // extended data
  std::u16string units;
  const size_t charSize = (flags & 1) ? 2 : 1;
  // Checked as a whole before the loop, so a false length is caught before any characters are
  // collected.
  if (p + count * charSize > b.size()) throw ESheetError("An .xls string runs past its record.");
  for (size_t i = 0; i < count; ++i)
    units += charSize == 2 ? static_cast<char16_t>(Get16(b, p + 2 * i)) : static_cast<char16_t>(static_cast<uint8_t>(b[p + i]));
  return sheetfile::Utf16ToUtf8(units);
}

// The reverse of the error list in BuildSheetStream. The results are string literals, so cell
// records can keep the pointer without owning it.
const char* ErrorText(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#VALUE!";
  }
}

// The shared strings of an SST record and the CONTINUE records after it. A string's characters
// may go on in the next record, which then starts with their option byte again; its rich-text
// runs and extended data are skipped. Reading stops at the first string that cannot be read.
void ReadSharedStrings(const std::vector<std::string_view>& parts, sheetfile::TReadBudget& budget,
                       TXlsStreamInfo& info) {
  // part and pos form one reading position over all the records. The two helpers below move it,
  // and the character loop moves it itself where a boundary has a meaning.
  size_t part = 0, pos = 0;
  // Steps over used-up and empty records as if the data were in one piece. That is right for
  // headers and skipped data; inside characters the loop below must act first.
  auto byte = [&](uint8_t& value) {
    while (part < parts.size() && pos >= parts[part].size()) {
      ++part;
      pos = 0;
    }
    if (part >= parts.size()) return false;
    value = static_cast<uint8_t>(parts[part][pos++]);
    return true;
  };
  // Puts a number of one to four bytes together, low byte first, even across a record boundary.
  auto word = [&](uint32_t& value, int bytes) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = 0;
      if (!byte(b)) return false;
      value |= static_cast<uint32_t>(b) << (8 * i);
    }
    return true;
  };
  uint32_t total = 0, unique = 0;
  if (!word(total, 4) || !word(unique, 4)) {
    // The problem is noted, not raised. A workbook whose cells do not need the missing texts can
    // still be read; TXlsReading::Fill raises the error when a cell does need one.
    info.SharedStringsProblem = "its header is cut short";
    return;
  }
  // The count is the file's own claim. No memory is reserved for it, and the loop ends at the
  // first text that runs out of data.
  for (uint32_t n = 0; n < unique; ++n) {
    uint32_t count = 0, runs = 0, extended = 0, flags = 0;
    if (!word(count, 2) || !word(flags, 1) || ((flags & 0x08) && !word(runs, 2)) || ((flags & 0x04) && !word(extended, 4))) {
      info.SharedStringsProblem = "text " + std::to_string(n + 1) + " of " + std::to_string(unique) + " is cut short";
      return;
    }
    std::u16string units;
    bool wide = (flags & 0x01) != 0;
    for (uint32_t i = 0; i < count; ++i) {
      // A record boundary inside the characters repeats the option byte.
      if (part < parts.size() && pos >= parts[part].size() && part + 1 < parts.size()) {
        // The repeated option byte may change the width, so a text can start with one byte per
        // character and go on with two.
        ++part;
        pos = 0;
        uint32_t again = 0;
        if (!word(again, 1)) break;
        wide = (again & 0x01) != 0;
      }
      uint32_t unit = 0;
      if (!word(unit, wide ? 2 : 1)) {
        info.SharedStringsProblem = "text " + std::to_string(n + 1) + " of " + std::to_string(unique) + " is cut short";
        return;
      }
      units += static_cast<char16_t>(unit);
    }
    // Each formatting run takes four bytes: 2 runs and 10 bytes of extended data skip 18. The sum
    // is made in 64 bits so that a large extended length cannot wrap around.
    for (uint64_t skip = uint64_t{runs} * 4 + extended; skip > 0; --skip) {
      uint8_t ignored = 0;
      if (!byte(ignored)) {
        info.SharedStringsProblem = "text " + std::to_string(n + 1) + " of " + std::to_string(unique) + " is cut short";
        return;
      }
    }
    std::string text = sheetfile::Utf16ToUtf8(units);
    // Counted before the text is stored, so the limit stops the reading before the table outgrows
    // it.
    budget.AddText(text.size());
    info.SharedStrings.push_back(std::move(text));
  }
}

// Cells come in position order in files the spreadsheet programs write; any other order is sorted,
// the last record of a position winning as it does when read.
void SortCells(std::vector<std::pair<std::pair<int, int>, TXlsCellInfo>>& cells) {
  bool ordered = true;
  // The comparison is strict, so two records for one position count as out of order as well and
  // lead to the clean-up below.
  for (size_t i = 1; i < cells.size() && ordered; ++i) ordered = cells[i - 1].first < cells[i].first;
  if (ordered) return;
  // The sort has to be stable: records of one position stay in file order, and the last of them is
  // the one to keep.
  std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t kept = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Skips a record when the next has the same position. Of A1, A1, B1 the second and third
    // remain.
    if (i + 1 < cells.size() && cells[i + 1].first == cells[i].first) continue;
    // The test avoids moving an element onto itself, which could empty its texts.
    if (kept != i) cells[kept] = std::move(cells[i]);
    ++kept;
  }
  cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(kept), cells.end());
}

// The last client anchor of an MSODRAWING record: the record's containers entered, its atoms
// skipped; false when it holds none.
bool LastDrawingAnchor(std::string_view body, TSheetCheckBox& box) {
  // Later anchors overwrite earlier ones in box. If none is found, box keeps what it held before.
  bool found = false;
  for (size_t p = 0; p + 8 <= body.size();) {
    const uint16_t version = Get16(body, p) & 0x0F;
    const uint16_t kind = Get16(body, p + 2);
    const uint32_t length = Get32(body, p + 4);
    if (version == 0x0F) {
      // Steps over the header alone, so the container's children come next. Its length is not
      // checked, because the sheet's outer containers run on into later drawing records.
      p += 8;
      continue;
    }
    // The anchor's 18 bytes start at p + 8 with two bytes of flags; then come column, offset, row
    // and offset of the upper left corner and the same for the lower right. Of the second corner
    // just the row offset, at p + 24, is used.
    if (kind == 0xF010 && length >= 18 && p + 8 + 18 <= body.size()) {
      box.Col = Get16(body, p + 10);
      box.Row = Get16(body, p + 14);
      box.TopFraction = Get16(body, p + 16) / 255.0;
      box.BottomFraction = Get16(body, p + 24) / 255.0;
      found = true;
    }
    // The atom runs past this record. The walk ends, and an anchor found before stays valid.
    if (length > body.size() - p - 8) break;
    p += 8 + length;
  }
  return found;
}

// A null-terminated UTF-16 text with its length in front, as links hold them.
std::string GetLinkString(std::string_view b, size_t& p) {
  // Moves p past the text, so that the texts of a link can be read one after another.
  const uint32_t count = Get32(b, p);
  p += 4;
  // Compares by dividing the remaining bytes, so a huge count can neither overflow nor start the
  // loop.
  if (count > (b.size() - std::min(p, b.size())) / 2) throw ESheetError("An .xls link runs past its record.");
  std::u16string units;
  for (uint32_t i = 0; i < count; ++i) units += static_cast<char16_t>(Get16(b, p + 2 * i));
  p += 2 * count;
  while (!units.empty() && units.back() == 0) units.pop_back();
  return sheetfile::Utf16ToUtf8(units);
}

// A validation formula back as text: a number, a range or a list of texts.
std::string ValidationFormulaText(std::string_view b, size_t& p, std::vector<std::string>* items) {
  // Moves p past the whole formula before its tokens are looked at, so a token this reader does
  // not know does not disturb the fields after it.
  const uint16_t size = Get16(b, p);
  // The size and the two unused bytes that ValidationFormula writes after it.
  p += 4;
  if (size > b.size() - std::min(p, b.size())) throw ESheetError("An .xls validation runs past its record.");
  const std::string_view tokens = b.substr(p, size);
  p += size;
  std::string text;
  for (size_t t = 0; t < tokens.size();) {
    const uint8_t token = static_cast<uint8_t>(tokens[t]);
    if (token == 0x1E && t + 3 <= tokens.size()) {
      text += std::to_string(Get16(tokens, t + 1));
      t += 3;
    } else if (token == 0x1F && t + 9 <= tokens.size()) {
      text += FormatSheetNumber(GetF64(tokens, t + 1), "");
      t += 9;
    } else if (token == 0x13) {
      // Operators follow their operands in the token stream, so the number is already in the text:
      // 5 and then minus gives "-5".
      text = "-" + text;
      ++t;
    } else if ((token == 0x25 || token == 0x45 || token == 0x65) && t + 9 <= tokens.size()) {
      // The two upper bits of the column mark relative parts, which get no "$". Row 2 and column
      // 26 without those bits give "$AA$3".
      auto corner = [&](uint16_t row, uint16_t col) {
        return std::string((col & 0x4000) ? "" : "$") + SheetColumnName(col & 0xFF) + ((col & 0x8000) ? "" : "$") +
               std::to_string(row + 1);
      };
      // The token holds both rows before both columns.
      text += corner(Get16(tokens, t + 1), Get16(tokens, t + 5)) + ":" + corner(Get16(tokens, t + 3), Get16(tokens, t + 7));
      t += 9;
    } else if (token == 0x17 && t + 3 <= tokens.size()) {
      const size_t count = static_cast<uint8_t>(tokens[t + 1]);
      const bool wide = tokens[t + 2] & 1;
      // A count that exceeds the tokens ends the loop with the text gathered so far.
      if (t + 3 + count * (wide ? 2 : 1) > tokens.size()) break;
      std::u16string units;
      for (size_t i = 0; i < count; ++i)
        units += wide ? static_cast<char16_t>(Get16(tokens, t + 3 + 2 * i))
                      : static_cast<char16_t>(static_cast<uint8_t>(tokens[t + 3 + i]));
      const std::string joined = sheetfile::Utf16ToUtf8(units);
      if (items) {
        size_t start = 0;
        // Splits at the null characters that ValidationFormula puts between items: "Yes", null,
        // "No" gives two items. The last one has no null after it and is added behind the loop.
        for (size_t z; (z = joined.find('\0', start)) != std::string::npos; start = z + 1) items->push_back(joined.substr(start, z - start));
        items->push_back(joined.substr(start));
      } else {
        text += joined;
      }
      t += 3 + count * (wide ? 2 : 1);
    } else {
      break;  // a token this reader does not show
    }
  }
  return text;
}

void ParseValidation(std::string_view body, TXlsSheetInfo& sheet) {
  TSheetValidation v;
  // The fields follow each other without offsets, so p has to pass over each part exactly,
  // including the texts that are not kept.
  const uint32_t flags = Get32(body, 0);
  v.Type = static_cast<TSheetValidationType>(flags & 0x0F);
  v.Operator = static_cast<TSheetValidationOperator>((flags >> 20) & 0x0F);
  v.ShowError = (flags & 0x80000) != 0;
  size_t p = 4;
  std::string texts[4];
  for (std::string& text : texts) {
    // GetString does not tell how many bytes it used, so length and character width are read here
    // as well to move p on.
    const size_t count = Get16(body, p);
    if (p + 2 >= body.size()) throw ESheetError("An .xls validation is cut short.");
    const size_t charSize = (body[p + 2] & 1) ? 2 : 1;
    text = GetString(body, p, false);
    p += 3 + count * charSize;
    // The single null that stands for an empty text in the file.
    if (text.size() == 1 && text[0] == '\0') text.clear();
  }
  v.ErrorTitle = texts[1];
  v.ErrorText = texts[3];
  // Items are collected only when the flag for a list given in place is set; a list taken from a
  // range comes back as text in Formula1.
  v.Formula1 = ValidationFormulaText(body, p, (flags & 0x80) ? &v.ListItems : nullptr);
  v.Formula2 = ValidationFormulaText(body, p, nullptr);
  // The first range is the one kept. The file orders it as rows then columns, while TSheetRange
  // starts with the column, hence the crossed offsets.
  if (Get16(body, p) > 0) v.Range = {Get16(body, p + 6), Get16(body, p + 2), Get16(body, p + 8), Get16(body, p + 4)};
  sheet.Validations.push_back(std::move(v));
}

void ParseSheet(std::string_view stream, TXlsSheetInfo& sheet, sheetfile::TReadBudget& budget, int64_t& dimensionCells) {
  // Reads one sheet's records up to its end record. Cells are gathered in file order and sorted at
  // the end, because a formula's text result is attached to the cell added last.
  TStreamCursor cursor(stream);
  cursor.Seek(sheet.Offset);
  uint16_t type;
  std::string_view body;
  if (!cursor.Next(type, body) || type != 0x0809) throw ESheetError("A sheet of the .xls workbook does not start where it should.");
  int depth = 0;  // embedded substreams (charts) are skipped
  // Each cell passes the budget before it is stored, so a file with too many stops here.
  auto add = [&](int row, int col, TXlsCellInfo info) {
    budget.AddCell();
    sheet.Cells.emplace_back(std::pair<int, int>{row, col}, std::move(info));
  };
  TSheetCheckBox anchor;         // of the last drawing shape
  bool checkBoxPending = false;  // an OBJ of a check box waits for its caption
  while (cursor.Next(type, body)) {
    if (type == 0x0809) {
      ++depth;
      continue;
    }
    if (type == 0x000A) {
      // An end record inside an embedded substream closes that one; at depth 0 it closes the
      // sheet. This is the function's one normal way out.
      if (depth == 0) {
        SortCells(sheet.Cells);
        return;
      }
      --depth;
      continue;
    }
    if (depth > 0) continue;
    switch (type) {
      case 0x0200: {  // DIMENSIONS
        const uint32_t rows = Get32(body, 4) > Get32(body, 0) ? Get32(body, 4) - Get32(body, 0) : 0;
        const uint32_t cols = Get16(body, 10) > Get16(body, 8) ? Get16(body, 10) - Get16(body, 8) : 0;
        // The declared area counts against the limits, as a reader that sets it aside would.
        dimensionCells += static_cast<int64_t>(std::min<uint32_t>(Get32(body, 4), 65536)) * std::min<uint32_t>(Get16(body, 10), 256);
        // The total runs over all sheets of the workbook, as the caller passes the same counter
        // each time.
        if (dimensionCells > budget.Limits().MaxCells) throw ESheetError("The workbook holds too many cells to read.");
        // Room for the declared area up front (bounded: the area is only the file's word).
        sheet.Cells.reserve(std::min<size_t>(static_cast<size_t>(rows) * cols, size_t{1} << 20));
        break;
      }
      case 0x0203: add(Get16(body, 0), Get16(body, 2), {Get16(body, 4), sctFloat, sctEmpty, GetF64(body, 6), {}}); break;
      case 0x027E: add(Get16(body, 0), Get16(body, 2), {Get16(body, 4), sctFloat, sctEmpty, Rk(Get32(body, 6)), {}}); break;
      case 0x00BD: {  // MULRK
        const int row = Get16(body, 0);
        const int first = Get16(body, 2);
        if (body.size() < 6) break;
        // The fixed fields take six bytes: row, first column and, at the end, last column. A body
        // of 24 bytes thus holds (24 - 6) / 6 = 3 numbers in neighbouring columns.
        const size_t count = (body.size() - 6) / 6;
        for (size_t i = 0; i < count; ++i)
          add(row, first + static_cast<int>(i), {Get16(body, 4 + 6 * i), sctFloat, sctEmpty, Rk(Get32(body, 6 + 6 * i)), {}});
        break;
      }
      case 0x0205: {  // BOOLERR
        const uint8_t value = body.size() > 6 ? static_cast<uint8_t>(body[6]) : 0;
        const bool error = body.size() > 7 && body[7] != 0;
        TXlsCellInfo info{Get16(body, 4), error ? sctError : sctBoolean, sctEmpty, error ? 0.0 : double(value != 0), {}};
        if (error) info.ErrorText = ErrorText(value);
        add(Get16(body, 0), Get16(body, 2), std::move(info));
        break;
      }
      case 0x0006: {  // FORMULA
        TXlsCellInfo info{Get16(body, 4), sctFormula, sctFloat, 0, {}};
        if (body.size() < 14) break;
        // Two 0xFF bytes at the top of the result mark something other than a number. Its kind is
        // then in the first byte and its value in the third.
        if (static_cast<uint8_t>(body[12]) == 0xFF && static_cast<uint8_t>(body[13]) == 0xFF) {
          const uint8_t kind = static_cast<uint8_t>(body[6]);
          const uint8_t value = static_cast<uint8_t>(body[8]);
          // A text result has no text here; it arrives in a STRING record of its own. Kinds other
          // than 0, 1 and 2 are taken as text and stay empty if no such record follows.
          info.ResultKind = kind == 0 ? sctText : kind == 1 ? sctBoolean : kind == 2 ? sctError : sctText;
          info.Number = kind == 1 ? double(value != 0) : 0;
          if (kind == 2) info.ErrorText = ErrorText(value);
        } else {
          info.Number = GetF64(body, 6);
        }
        add(Get16(body, 0), Get16(body, 2), std::move(info));
        break;
      }
      case 0x00FD: {  // LABELSST
        TXlsCellInfo info{Get16(body, 4), sctText, sctEmpty, 0, {}};
        // The index is looked up later by TXlsReading::Fill, where an index without a text can be
        // reported with the cell's name.
        info.SharedIndex = Get32(body, 6);
        add(Get16(body, 0), Get16(body, 2), std::move(info));
        break;
      }
      case 0x0204:    // LABEL
      case 0x00D6: {  // RSTRING
        TXlsCellInfo info{Get16(body, 4), sctText, sctEmpty, 0, {}};
        info.Text = GetString(body, 6, false);
        budget.AddText(info.Text.size());
        add(Get16(body, 0), Get16(body, 2), std::move(info));
        break;
      }
      case 0x0207:  // STRING: the text result of the formula before it
        // Belongs to the cell added last, provided that is a formula waiting for a text. In any
        // other place the record is ignored.
        if (!sheet.Cells.empty() && sheet.Cells.back().second.Kind == sctFormula &&
            sheet.Cells.back().second.ResultKind == sctText) {
          sheet.Cells.back().second.Text = GetString(body, 0, false);
          budget.AddText(sheet.Cells.back().second.Text.size());
        }
        break;
      case 0x00E5: {  // MERGEDCELLS
        const size_t count = Get16(body, 0);
        for (size_t i = 0; i < count; ++i)
          sheet.Merges.push_back({Get16(body, 6 + 8 * i), Get16(body, 2 + 8 * i), Get16(body, 8 + 8 * i), Get16(body, 4 + 8 * i)});
        break;
      }
      case 0x0208:  // ROW
        // Heights without the custom bit are defaults and are not kept.
        if (Get16(body, 12) & 0x0040) sheet.RowHeights[Get16(body, 0)] = Get16(body, 6) & 0x7FFF;
        if (Get16(body, 12) & 0x0020) sheet.HiddenRows.insert(Get16(body, 0));
        break;
      case 0x001B: {  // HORIZONTALPAGEBREAKS
        const size_t count = body.size() >= 2 ? Get16(body, 0) : 0;
        // Stops at the count or at the end of the body, whichever comes first.
        for (size_t i = 0; i < count && 2 + i * 6 + 6 <= body.size(); ++i)
          sheet.RowPageBreaks.insert(Get16(body, 2 + i * 6));
        break;
      }
      case 0x007D:  // COLINFO
        // One record covers a span of columns. Its end is cut to the last column a sheet can have,
        // which also bounds the loop.
        for (int c = Get16(body, 0); c <= std::min<int>(Get16(body, 2), MaxSheetColumns - 1); ++c) {
          sheet.ColumnWidths[c] = Get16(body, 4);
          if (Get16(body, 8) & 0x0001) sheet.HiddenColumns.insert(c);
        }
        break;
      case 0x00EC:  // MSODRAWING
        // The shape comes before its OBJ record, so its position is kept until the object shows
        // whether it is a check box.
        LastDrawingAnchor(body, anchor);
        break;
      case 0x005D: {  // OBJ: a check box's state; its caption follows in the TXO
        // A new object means that the one before had no text; a text that follows now must not go
        // to the earlier check box.
        checkBoxPending = false;
        if (body.size() < 8 || Get16(body, 0) != 0x0015 || Get16(body, 4) != 0x000B) break;
        if (sheet.CheckBoxes.size() >= 65536) throw ESheetError("The workbook holds too many check boxes to read.");
        TSheetCheckBox box = anchor;
        box.Caption.clear();
        box.Checked = false;
        // The body is a chain of parts, each with a type, a length and its data. Type 0 ends the
        // chain, and the step of four bytes at least keeps the loop moving.
        for (size_t p = 0; p + 4 <= body.size();) {
          const uint16_t ft = Get16(body, p), cb = Get16(body, p + 2);
          if (ft == 0) break;
          if (ft == 0x0012 && cb >= 2) box.Checked = Get16(body, p + 4) == 1;
          p += 4 + cb;
        }
        sheet.CheckBoxes.push_back(std::move(box));
        checkBoxPending = true;
        break;
      }
      case 0x01B6: {  // TXO
        // Texts of other objects, such as notes, are passed over.
        if (!checkBoxPending) break;
        checkBoxPending = false;
        size_t count = Get16(body, 10);
        std::u16string units;
        std::string_view piece;
        // The length is tested first, so once the caption is complete the CONTINUE with its
        // formatting runs is not taken for text. The main loop then skips it.
        while (count > units.size() && cursor.PeekType() == 0x003C && cursor.Next(type, piece) && !piece.empty()) {
          const bool wide = piece[0] & 1;
          for (size_t p = 1; p + (wide ? 2 : 1) <= piece.size() && units.size() < count; p += wide ? 2 : 1)
            units += wide ? static_cast<char16_t>(Get16(piece, p)) : static_cast<char16_t>(static_cast<uint8_t>(piece[p]));
        }
        sheet.CheckBoxes.back().Caption = sheetfile::Utf16ToUtf8(units);
        budget.AddText(sheet.CheckBoxes.back().Caption.size());
        break;
      }
      case 0x01B8: {  // HLINK to a place in the workbook
        // Position (8 bytes), class id (16), version (4) and flags (4) come before the texts,
        // which start at byte 32.
        if (body.size() < 32) break;
        const int row = Get16(body, 0), col = Get16(body, 4);
        const uint32_t flags = Get32(body, 28);
        if (flags & 0x01) break;  // a moniker (an address outside the workbook)
        TSheetHyperlink link;
        size_t p = 32;
        if (flags & 0x10) link.Description = GetLinkString(body, p);
        // This text is not kept but must be read, because the location lies behind it.
        if (flags & 0x80) GetLinkString(body, p);
        if (flags & 0x08) link.Location = GetLinkString(body, p);
        budget.AddText(link.Description.size() + link.Location.size());
        sheet.Hyperlinks[{row, col}] = std::move(link);
        break;
      }
      case 0x0800: {  // HLINKTOOLTIP
        if (body.size() < 12) break;
        // The position follows two leading bytes, as WriteHyperlinks lays it out. A tip whose link
        // has not been read yet is dropped.
        const auto it = sheet.Hyperlinks.find({Get16(body, 2), Get16(body, 6)});
        if (it == sheet.Hyperlinks.end()) break;
        std::u16string units;
        for (size_t p = 10; p + 2 <= body.size() && Get16(body, p); p += 2) units += static_cast<char16_t>(Get16(body, p));
        it->second.ScreenTip = sheetfile::Utf16ToUtf8(units);
        budget.AddText(it->second.ScreenTip.size());
        break;
      }
      case 0x01BE:  // DV
        // Validations do not go through the cell budget, so they have a cap of their own.
        if (sheet.Validations.size() >= 65536) throw ESheetError("The workbook holds too many validations to read.");
        ParseValidation(body, sheet);
        break;
      default: break;
    }
  }
  // The stream ended before the sheet's end record, so the sheet may be incomplete and is refused.
  throw ESheetError("A sheet of the .xls workbook has no end.");
}

}  // namespace

TXlsStreamInfo ParseXlsWorkbookStream(std::string_view stream, const TSheetReadLimits& limits) {
  TXlsStreamInfo info;
  // One budget serves the shared strings and all sheets, so the limits hold for the workbook as a
  // whole.
  sheetfile::TReadBudget budget(limits);
  TStreamCursor cursor(stream);
  uint16_t type;
  std::string_view body;
  if (!cursor.Next(type, body) || type != 0x0809 || Get16(body, 0) != 0x0600)
    throw ESheetError("The workbook is not in the Excel 97-2003 (BIFF8) format.");
  bool ended = false;
  int supbooks = 0;
  // The SUPBOOK record that stands for this workbook itself, -1 until one is found. Names that
  // lead to any other are dropped.
  int internalSupbook = -1;
  std::vector<std::pair<int, int>> externSheets;  // (supbook, first sheet)
  while (!ended && cursor.Next(type, body)) {
    switch (type) {
      case 0x000A: ended = true; break;
      case 0x01AE:
        if (body.size() >= 4 && Get16(body, 2) == 0x0401) internalSupbook = supbooks;
        // Every such record is counted, foreign ones included, because EXTERNSHEET entries refer
        // to them by position.
        ++supbooks;
        break;
      case 0x0017: {
        const size_t count = Get16(body, 0);
        if (2 + count * 6 > body.size()) throw ESheetError("An .xls record is cut short.");
        for (size_t i = 0; i < count; ++i)
          externSheets.push_back({Get16(body, 2 + 6 * i), Get16(body, 4 + 6 * i)});
        break;
      }
      case 0x0018: {
        // Only workbook-wide names of one 3-D area or cell on this workbook's sheets are kept.
        if (body.size() < 15 || (Get16(body, 0) & 0x0020) != 0 || Get16(body, 8) != 0) break;
        const size_t formulaSize = Get16(body, 4);
        // GetString wants the length right in front of the option byte, but in this record it
        // stands at byte 3 and the characters from byte 14 on, so both are joined in a copy.
        std::string counted(1, body[3]);
        counted.append(body.substr(14));
        const std::string name = GetString(counted, 0, true);
        // The formula starts behind the header, the option byte and the characters: for "Tax" at
        // one byte each, 14 + 1 + 3 = 18.
        const size_t formula = 14 + 1 + static_cast<uint8_t>(body[3]) * ((body[14] & 1) ? 2 : 1);
        // Seven bytes are the least a reference to one cell takes: token, sheet index, row and
        // column.
        if (formula + formulaSize > body.size() || formulaSize < 7) break;
        const uint8_t token = static_cast<uint8_t>(body[formula]);
        const size_t ixti = Get16(body, formula + 1);
        if (ixti >= externSheets.size() || externSheets[ixti].first != internalSupbook) break;
        TSheetDefinedName defined;
        defined.Name = name;
        // Counts the file's sheets of every kind; ReadXls turns it into a worksheet index.
        defined.Sheet = externSheets[ixti].second;
        // Three token values stand for an area and three for a single cell; in either case the
        // token must be the start of the formula. The mask removes the relative marks from the
        // columns.
        if ((token == 0x3B || token == 0x5B || token == 0x7B) && formulaSize >= 11) {
          defined.Range = {Get16(body, formula + 7) & 0xFF, Get16(body, formula + 3),
                           Get16(body, formula + 9) & 0xFF, Get16(body, formula + 5)};
        } else if (token == 0x3A || token == 0x5A || token == 0x7A) {
          const int row = Get16(body, formula + 3), col = Get16(body, formula + 5) & 0xFF;
          defined.Range = {col, row, col, row};
        } else {
          break;
        }
        info.Names.push_back(std::move(defined));
        break;
      }
      case 0x0022: info.Date1904 = Get16(body, 0) == 1; break;
      case 0x00FC: {  // SST and its CONTINUE records
        std::vector<std::string_view> parts{body};
        std::string_view more;
        while (cursor.PeekType() == 0x003C && cursor.Next(type, more)) parts.push_back(more);
        ReadSharedStrings(parts, budget, info);
        break;
      }
      case 0x041E:
        if (info.Formats.size() > 4096) throw ESheetError("The workbook holds too many number formats to read.");
        // If a format number occurs twice, the later text wins.
        info.Formats[Get16(body, 0)] = GetString(body, 2, false);
        break;
      case 0x00E0:
        if (info.XfFormats.size() > 65536) throw ESheetError("The workbook holds too many cell formats to read.");
        // The position in this list is the index cells use, so every record has to add an entry.
        // Just the number format is kept.
        info.XfFormats.push_back(Get16(body, 2));
        break;
      case 0x0085: {
        if (static_cast<int>(info.Sheets.size()) >= limits.MaxSheets) throw ESheetError("The workbook holds too many sheets to read.");
        TXlsSheetInfo sheet;
        sheet.Offset = Get32(body, 0);
        sheet.Hidden = body.size() > 4 && (static_cast<uint8_t>(body[4]) & 0x03) != 0;
        sheet.VeryHidden = body.size() > 4 && (static_cast<uint8_t>(body[4]) & 0x03) == 2;
        // Sheets of other kinds, such as charts, stay in the list so that sheet numbers in names
        // still match; their contents are not read.
        sheet.Worksheet = body.size() > 5 && body[5] == 0;
        sheet.Name = GetString(body, 6, true);
        info.Sheets.push_back(std::move(sheet));
        break;
      }
      default: break;
    }
  }
  // Without the end record the globals may be cut off, and with them texts and formats the cells
  // need.
  if (!ended) throw ESheetError("The workbook globals of the .xls file have no end.");
  int64_t dimensionCells = 0;
  for (TXlsSheetInfo& sheet : info.Sheets) {
    if (!sheet.Worksheet) continue;
    // Checked here because the cursor's Seek takes any position.
    if (sheet.Offset >= stream.size()) throw ESheetError("A sheet of the .xls workbook lies outside the file.");
    ParseSheet(stream, sheet, budget, dimensionCells);
  }
  return info;
}

// The input is read in place, not copied, so compoundFile has to stay alive during the call. The
// result is a copy of its own.
std::string ReadXlsWorkbookStream(std::string_view compoundFile, const TSheetReadLimits& limits) {
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(compoundFile.data()),
                                         static_cast<gsf_off_t>(compoundFile.size()), FALSE);
  GError* error = nullptr;
  GsfInfile* ole = gsf_infile_msole_new(input, &error);
  // The compound file object holds its own reference if it was created, and otherwise the input
  // has no further use.
  g_object_unref(input);
  if (!ole) {
    if (error) g_error_free(error);
    throw ESheetError("The file is not a readable Excel 97-2003 workbook.");
  }
  GsfInput* child = gsf_infile_child_by_name(ole, "Workbook");
  if (!child) {
    g_object_unref(ole);
    throw ESheetError("The file holds no Excel 97-2003 workbook (an older Excel format is not read).");
  }
  const gsf_off_t size = gsf_input_size(child);
  std::string data;
  // The size is checked before memory is set aside for it, and both objects are released before
  // each throw.
  if (size < 0 || size > limits.MaxFileBytes) {
    g_object_unref(child);
    g_object_unref(ole);
    throw ESheetError("The workbook stream is too large to read.");
  }
  data.resize(static_cast<size_t>(size));
  const bool ok = size == 0 || gsf_input_read(child, static_cast<size_t>(size), reinterpret_cast<guint8*>(data.data()));
  g_object_unref(child);
  g_object_unref(ole);
  if (!ok) throw ESheetError("The workbook stream of the .xls file cannot be read.");
  return data;
}

namespace sheetfile {

namespace {

// An .xls file opened for reading: the stream parsed (its texts included), the cell formats added
// to the workbook as styles.
class TXlsReading {
public:
  // Does all the reading at once; afterwards Info and the two format lists are complete and Cells
  // can be called for any sheet. The workbook passed in gets the date system and the styles but no
  // sheets.
  TXlsReading(TSheetWorkbook& workbook, const std::string& fileName, const TSheetReadLimits& limits)
      : FBudget(limits) {
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file) throw EInOutError("Cannot open file \"" + fileName + "\".");
    // Read at once into a buffer of the file's size: no growing copies of a large file.
    const std::streamoff size = file.tellg();
    // Opening at the end makes the position the file's size, which is checked before the buffer is
    // made.
    if (size < 0 || size > limits.MaxFileBytes) throw ESheetError("The workbook \"" + fileName + "\" is too large to read.");
    std::string bytes(static_cast<size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size)) throw EInOutError("Cannot read file \"" + fileName + "\".");
    Info = ParseXlsWorkbookStream(ReadXlsWorkbookStream(bytes, limits), limits);
    workbook.SetDate1904(Info.Date1904);
    // Whether a cell format shows dates, found once per format rather than once per cell.
    for (uint16_t id : Info.XfFormats) {
      TSheetStyle style;
      const auto it = Info.Formats.find(id);
      // A format text defined in the file goes before the built-in one of the same number.
      style.NumberFormat = it != Info.Formats.end() ? it->second : BuiltinSheetNumberFormat(id);
      // "General" and an empty format mean the same. Made equal, such a style matches the default
      // one, and AddStyle returns its index instead of adding another.
      if (style.NumberFormat == "General") style.NumberFormat.clear();
      // Both lists grow by one entry per cell format, so a cell's format index leads to the right
      // entry in each.
      FXfStyles.push_back(workbook.AddStyle(style));
      FXfDated.push_back(SheetFormatIsDate(workbook.Style(FXfStyles.back()).NumberFormat));
    }
    FDefaultDated = SheetFormatIsDate(workbook.Style(0).NumberFormat);
  }
  TXlsReading(const TXlsReading&) = delete;
  TXlsReading& operator=(const TXlsReading&) = delete;

  // The used area of a sheet's cells as the workbook would hold them (-1 when there are none).
  static void UsedArea(const TXlsSheetInfo& sheet, int& lastRow, int& lastCol) {
    lastRow = lastCol = -1;
    // Depends on the cells being sorted, as ParseSheet leaves them: the last one within the limits
    // gives the last row. The column needs a maximum.
    for (const auto& [key, cellInfo] : sheet.Cells) {
      if (key.first >= MaxSheetRows || key.second >= MaxSheetColumns) continue;
      lastRow = key.first;  // in position order
      lastCol = std::max(lastCol, key.second);
    }
  }

  // Hands each cell of the sheet to at(col, row), which gives the
  // cell to fill, and then to done(col, row, cell).
  template <class TAt, class TDone>
  void Cells(const TXlsSheetInfo& s, TAt&& at, TDone&& done) {
    for (const auto& [key, cellInfo] : s.Cells) {
      const auto [row, col] = key;
      if (row >= MaxSheetRows || col >= MaxSheetColumns) continue;
      // The reference from at must stay valid until done returns. ReadXls gives a cell in the
      // sheet's store, StreamXlsWorksheet the same cell each time.
      TSheetCell& cell = at(col, row);
      Fill(cell, cellInfo, s, row, col);
      done(col, row, cell);
    }
  }

  TXlsStreamInfo Info;

private:
  void Fill(TSheetCell& cell, const TXlsCellInfo& cellInfo, const TXlsSheetInfo& s, int row, int col) {
    // A format index the file does not define falls back to style 0 and its date setting.
    const bool known = cellInfo.Xf < FXfStyles.size();
    cell.Style = known ? FXfStyles[cellInfo.Xf] : 0;
    const bool dated = known ? FXfDated[cellInfo.Xf] != 0 : FDefaultDated;
    // Decides between whole number and float: 42 is sctInteger, while 42.5, 3000000000 and a 42
    // shown as a date are sctFloat.
    auto numberType = [&](double v) {
      return v == std::floor(v) && std::fabs(v) <= 2147483647.0 && !dated ? sctInteger : sctFloat;
    };
    switch (cellInfo.Kind) {
      case sctFloat:
        cell.Type = numberType(cellInfo.Number);
        cell.Number = cellInfo.Number;
        break;
      case sctBoolean:
        cell.Type = sctBoolean;
        cell.Number = cellInfo.Number;
        break;
      case sctError:
        cell.Type = sctError;
        if (cellInfo.ErrorText) cell.Text = cellInfo.ErrorText;
        break;
      case sctFormula:
        cell.Type = sctFormula;
        // A numeric result is classed like a plain number; other results keep the kind the parser
        // found.
        cell.ResultType = cellInfo.ResultKind == sctFloat ? numberType(cellInfo.Number) : cellInfo.ResultKind;
        cell.Number = cellInfo.Number;
        if (cellInfo.ErrorText) cell.Text = cellInfo.ErrorText;
        break;
      default: break;
    }
    if (cellInfo.Kind == sctText) cell.Type = sctText;
    // From here on there are just text cells and formulas with a text result.
    if (cellInfo.Kind != sctText && !(cellInfo.Kind == sctFormula && cellInfo.ResultKind == sctText)) return;
    // A negative index means that the text came with the cell's own record.
    if (cellInfo.SharedIndex < 0) {
      cell.Text = cellInfo.Text;
      return;
    }
    // A text the shared strings do not hold: what could be read is kept up to this cell, the
    // workbook is refused with the reason.
    if (cellInfo.SharedIndex >= static_cast<int64_t>(Info.SharedStrings.size()))
      throw ESheetError("The text table of the .xls workbook cannot be read" +
                        (Info.SharedStringsProblem.empty() ? std::string(" (it holds fewer texts than its cells use)")
                                                           : " (" + Info.SharedStringsProblem + ")") +
                        ": the text of cell " + CellName(col, row) + " on the sheet \"" + s.Name + "\" is missing.");
    cell.Text = Info.SharedStrings[static_cast<size_t>(cellInfo.SharedIndex)];
  }

  TReadBudget FBudget;
  std::vector<int> FXfStyles;
  std::vector<char> FXfDated;
  bool FDefaultDated = false;
};

}  // namespace

// The parsing comes first and may raise; the sheets are replaced after it has succeeded.
void ReadXls(TSheetWorkbook& workbook, const std::string& fileName, const TSheetReadLimits& limits) {
  TXlsReading reading(workbook, fileName, limits);
  const TXlsStreamInfo& info = reading.Info;
  auto& sheets = workbook.SheetList();
  sheets.clear();
  for (const TXlsSheetInfo& s : info.Sheets) {
    if (!s.Worksheet) continue;  // the workbook holds worksheets only
    auto sheet = std::make_unique<TSheetWorksheet>(workbook, s.Name);
    sheet->SetHidden(s.Hidden);
    // Passing false leaves the hidden flag set just before untouched, while true sets it as well,
    // so an ordinary hidden sheet stays hidden.
    sheet->SetVeryHidden(s.VeryHidden);
    reading.Cells(
        s, [&](int col, int row) -> TSheetCell& { return sheet->CellForWrite(col, row); },
        [](int, int, TSheetCell&) {});
    // Cell positions were filtered while filling. Merges go through the normal setter, which
    // clamps them to the sheet.
    for (const TSheetRange& m : s.Merges) sheet->Merge(m.FirstCol, m.FirstRow, m.LastCol, m.LastRow);
    for (const auto& [row, height] : s.RowHeights) sheet->SetRowHeight(row, height);
    for (int row : s.RowPageBreaks) sheet->AddRowPageBreak(row);
    for (const auto& [col, width] : s.ColumnWidths) sheet->SetColumnWidth(col, width);
    for (int col : s.HiddenColumns) sheet->SetColumnHidden(col, true);
    for (int row : s.HiddenRows) sheet->SetRowHidden(row, true);
    for (const TSheetCheckBox& box : s.CheckBoxes) sheet->AddCheckBox(box);
    for (const auto& [key, link] : s.Hyperlinks) sheet->SetHyperlink(key.second, key.first, link);
    for (const TSheetValidation& v : s.Validations) sheet->AddValidation(v);
    sheets.push_back(std::move(sheet));
  }
  // Names count sheets of every kind; the workbook holds worksheets only.
  std::vector<int> worksheetIndex;
  int worksheets = 0;
  // Maps the file's sheet numbers to those of the workbook. A worksheet, a chart and a worksheet
  // give 0, -1 and 1, so a name on file sheet 2 moves to sheet 1.
  for (const TXlsSheetInfo& s : info.Sheets) worksheetIndex.push_back(s.Worksheet ? worksheets++ : -1);
  for (TSheetDefinedName name : info.Names) {
    // Names on sheets that were not loaded, or on numbers outside the list, are dropped.
    if (name.Sheet < 0 || name.Sheet >= static_cast<int>(worksheetIndex.size()) || worksheetIndex[name.Sheet] < 0) continue;
    name.Sheet = worksheetIndex[name.Sheet];
    workbook.DefinedNames().push_back(std::move(name));
  }
}

void StreamXlsWorksheet(const std::string& fileName, int sheetIndex, TSheetCellSink& sink,
                        const TSheetReadLimits& limits) {
  // A workbook that carries just styles and the date system for the sink; the cells do not go into
  // it. It and the reading last until the final call of the sink.
  TSheetWorkbook styles;
  TXlsReading reading(styles, fileName, limits);
  const TXlsSheetInfo* found = nullptr;
  int worksheets = 0;
  for (const TXlsSheetInfo& s : reading.Info.Sheets) {
    if (!s.Worksheet) continue;
    // The index counts worksheets alone, as it would after ReadXls. A negative index matches none
    // and ends in the range error below.
    if (worksheets++ == sheetIndex) {
      found = &s;
      break;
    }
  }
  // A file without worksheets is told apart from a wrong index, so this test has to come first.
  if (worksheets == 0) throw ESheetError("The workbook \"" + fileName + "\" has no sheets.");
  if (found == nullptr) throw EListError(Format("List index out of bounds (%d)", {sheetIndex}));
  int lastRow = -1, lastCol = -1;
  TXlsReading::UsedArea(*found, lastRow, lastCol);
  // The area is worked out beforehand, so the sink knows the size before the first cell arrives.
  sink.Begin(styles, found->Name, lastRow, lastCol);
  // One cell filled again for each position: no store of the sheet's cells.
  TSheetCell cell;
  reading.Cells(
      *found,
      [&](int, int) -> TSheetCell& {
        // Fill sets just the fields its kind of cell needs. Without this reset a number after a
        // text "abc" would still carry "abc". Formula is not touched, as Fill does not set it.
        cell.Type = cell.ResultType = sctEmpty;
        cell.Number = 0;
        cell.Text.clear();
        cell.Style = 0;
        return cell;
      },
      [&](int col, int row, const TSheetCell& filled) { sink.Cell(col, row, filled); });
}

}  // namespace sheetfile
