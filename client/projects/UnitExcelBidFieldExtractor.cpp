/*
 * Reads bid fields out of Excel files and turns them into one XML result. A file's cells are
 * collected once into field entries, each pairing identifiers with values, and both the qn:file
 * elements and the combined qn:metadata are written from these entries. The extractor holds the
 * set of files and caches the finished result until another file is added. The browser part
 * downloads the final bids to temporary files, runs the extractor over them and deletes them
 * again. Ranges are one-based, while the sheet reader counts from zero.
 */
#include "client/projects/UnitExcelBidFieldExtractor.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ResultsText = "<qn:excelbidfieldresults xmlns:qn=\"quarnel-node-2.2\" />";
constexpr const char* FileText = "<qn:file xmlns:qn=\"quarnel-node-2.2\" />";
constexpr const char* MetadataText = "<qn:metadata xmlns:qn=\"quarnel-node-2.2\" />";

// The sheet FindWorksheetByName finds among the file's sheets; -1 when none.
int FindSheet(const TSheetCellTexts& texts, const std::string& sheetName) {
  // Names are compared trimmed and without regard to case, so " Prices " finds "prices"; the first
  // match in sheet order wins.
  const std::string wanted = Trim(sheetName);
  for (int i = 0; i < texts.SheetCount(); ++i)
    if (AnsiSameText(Trim(texts.SheetName(i)), wanted)) return i;
  return -1;
}

// The cells a walk over a one-based range can visit: the box of its corners, zero-based.
TSheetRange RangeArea(const TExcelCellRange& r) { return {r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1}; }

// Those of a table: its corner's neighbours and its far corner bound every header, identifier and
// value walk (see ReadTableField).
TSheetRange TableArea(const TExcelCellRange& r) {
  // ReadTableField starts its walks at Left + 1 and Top + 1 even when the range is a single cell,
  // so the box always includes those neighbours: B2:B2 gives columns 1 to 2 and rows 1 to 2,
  // zero-based.
  return {std::min(r.Left, r.Right) - 1, std::min(r.Top, r.Bottom) - 1, std::max(r.Left + 1, r.Right) - 1,
          std::max(r.Top + 1, r.Bottom) - 1};
}

}  // namespace

// The cleaned text is the key for fields and identifiers, so texts that differ only in outer
// blanks or in the kind of quote count as the same.
std::string CleanExcelBidName(const std::string& text) {
  std::string cleaned = text;
  std::replace(cleaned.begin(), cleaned.end(), '"', '\'');
  return Trim(cleaned);
}

// ---- One file ---------------------------------------------------------------------------------

TExcelBidFile::TExcelBidFile(TQVEventExcelBidFields& fields, std::string fileName, std::string id)
    : FFields(fields), FFileName(std::move(fileName)), FID(std::move(id)) {}

// The workbook is stored only once it has loaded, so a failed load is tried again at the next
// call. The returned reference ends with ReleaseWorkbook.
TSheetWorkbook& TExcelBidFile::GetWorkbook() {
  if (!FWorkbook) {
    auto workbook = std::make_unique<TSheetWorkbook>();
    workbook->LoadFromFile(FFileName);
    FWorkbook = std::move(workbook);
  }
  return *FWorkbook;
}

const std::vector<std::unique_ptr<TExcelBidFile::TFieldEntry>>& TExcelBidFile::Fields() {
  Collect();
  return FFieldList;
}

// Works in two passes over the fields: the first marks the cells to read, the second walks them.
// FCollected is set only at the end, so after an exception the next call starts again with empty
// lists.
void TExcelBidFile::Collect() {
  if (FCollected) return;
  try {
    TQVEventExcelBidFieldList& list = FFields.GetList();
    // Without fields the file is not even opened.
    if (list.Count() > 0) {
      // Only the cells the fields can reach are read, of the sheets they name.
      TSheetCellTexts texts(FFileName);
      for (int i = 0; i < list.Count(); ++i) {
        TQVEventExcelBidField& field = list.GetItem(i);
        const int valueSheet = FindSheet(texts, field.GetValueWorksheet().GetAsString());
        if (field.GetSelectionTypeID().GetAsInteger() == ebstTable) {
          // A table's headers and identifiers lie in its value range, so there is no identifier
          // sheet to mark.
          if (valueSheet >= 0) texts.Keep(valueSheet, TableArea(field.GetValueRange()));
          continue;
        }
        if (valueSheet >= 0) texts.Keep(valueSheet, RangeArea(field.GetValueRange()));
        if (!field.GetIdentifierStartCell().GetAsString().empty())
          if (const int sheet = FindSheet(texts, field.GetIdentifierWorksheet().GetAsString()); sheet >= 0)
            texts.Keep(sheet, RangeArea(field.GetIdentifierRange()));
      }
      // The marking above has to cover every cell the walks below use; a change to a walk needs
      // the same change to its area.
      texts.Read();
      // Points to a local object, so CellText and PastUsedArea may be used only until it is
      // cleared, which both ways out of here do.
      FTexts = &texts;
      for (int i = 0; i < list.Count(); ++i) {
        TQVEventExcelBidField& field = list.GetItem(i);
        if (field.GetSelectionTypeID().GetAsInteger() == ebstTable)
          ReadTableField(field);
        else
          ReadRowOrColumnField(field);
      }
      FTexts = nullptr;
    }
  } catch (...) {
    FTexts = nullptr;
    FFieldList.clear();
    // The map points into the entries of FFieldList, so the two are emptied together.
    FFieldElements.clear();
    throw;
  }
  FCollected = true;
}

// A sheet that was not found (-1) or a position before the first cell reads as empty text. Column
// 2, row 3 is asked for as 1, 2.
std::string TExcelBidFile::CellText(int sheet, int column, int row) const {
  if (sheet < 0 || column < 1 || row < 1) return {};
  return std::string(FTexts->RawText(sheet, column - 1, row - 1));
}

void TExcelBidFile::ReleaseWorkbook() { FWorkbook.reset(); }

// The document is kept only after it has been filled, so an exception leaves no half-built one
// behind.
TXMLNode TExcelBidFile::GetDocument() {
  if (!FDocument.IsEmpty()) return FDocument;
  Collect();
  const TXMLNode document = LoadXML(FileText);
  FillDocument(document);
  FDocument = document;
  return FDocument;
}

// Writes straight into the parent and neither uses nor sets the document cached by GetDocument.
void TExcelBidFile::AppendDocumentTo(const TXMLNode& parent) {
  Collect();
  FillDocument(AppendElement(parent, "qn:file"));
}

void TExcelBidFile::FillDocument(const TXMLNode& document) {
  SetAttribute(document, "id", FID);
  // Thousands of cells: made in place, no node handle per element (qn:file is in the results'
  // namespace, and so are its children).
  TXMLChildBuilder builder(document);
  for (const auto& field : FFieldList) {
    builder.Open("field");
    if (!field->Name.empty()) builder.Attribute("fieldname", field->Name);  // an empty name writes none
    builder.Attribute("fieldtype", IntToStr(field->Type));
    // A cell with an empty value still gets its element, so the identifier is not lost.
    for (const auto& [identifier, value] : field->Cells) {
      builder.Open("cell");
      // Empty texts write no attribute.
      if (!identifier->empty()) builder.Attribute("identifier", *identifier);
      if (!value.empty()) builder.Attribute("value", value);
      builder.Close();
    }
    builder.Close();
  }
}

// Past the used area nothing is left to read, and a walk never comes back (rows only grow,
// and a column only shrinks when the row grows).
bool TExcelBidFile::PastUsedArea(int sheet, int column, int row) const {
  if (sheet < 0) return true;
  // With a zero-based last row of 9, row 10 is still inside and row 11 is past the end.
  return row - 1 > FTexts->LastRow(sheet) || column - 1 > FTexts->LastCol(sheet);
}

// Fields whose cleaned names match share one entry, and the first one sets its type. This holds
// for the empty name too, so a file has at most one unnamed entry. The entries are held by
// pointer, which keeps the addresses in the map valid while the list grows.
TExcelBidFile::TFieldEntry& TExcelBidFile::FieldElement(const std::string& name, int type) {
  const std::string cleaned = CleanExcelBidName(name);
  auto found = FFieldElements.find(cleaned);
  if (found != FFieldElements.end()) return *found->second;
  auto& entry = *FFieldList.emplace_back(std::make_unique<TFieldEntry>());
  entry.Name = cleaned;
  entry.Type = type;
  FFieldElements.emplace(cleaned, &entry);
  return entry;
}

// Walks both ranges in step, pairing one identifier with one value, and the value range sets the
// length. When the identifiers run out the last one repeats, and as only its first value is kept,
// the rest is dropped: identifiers x, y with values 10, 20, 30 give x=10 and y=20. Without an
// identifier sheet only the first non-empty value is kept, under an empty identifier.
void TExcelBidFile::ExtractRange(const std::string& name, int type, int identifierSheet,
                                 const TExcelCellRange& identifierRange, int valueSheet,
                                 const TExcelCellRange& valueRange, TIdentifierTexts* identifierTexts) {
  TFieldEntry& field = FieldElement(name, type);
  size_t identifierStep = 0;
  int identifierColumn = identifierRange.Left, identifierRow = identifierRange.Top;
  int valueColumn = valueRange.Left, valueRow = valueRange.Top;
  // An identifier that can no longer move repeats the same text: with the values past their
  // sheet's cells nothing more can be recorded.
  bool identifierStuck = identifierSheet < 0;
  for (;;) {
    // The identifier's raw and cleaned text, read once per step of a run the table's fields share.
    std::pair<std::string, std::string> read;
    const std::pair<std::string, std::string>* texts = &read;
    // The first field of a table fills this list and later ones reuse it. The step grows by one at
    // a time and is never beyond the list's end, so a newly read text lands at its own index. The
    // pointer is fetched anew in each round because adding may move the elements.
    if (identifierTexts && identifierStep < identifierTexts->size()) {
      texts = &(*identifierTexts)[identifierStep];
    } else {
      read.first = CellText(identifierSheet, identifierColumn, identifierRow);
      read.second = CleanExcelBidName(read.first);
      if (identifierTexts) texts = &identifierTexts->emplace_back(std::move(read));
    }
    const std::string& identifier = texts->first;
    const std::string value = CellText(valueSheet, valueColumn, valueRow);
    // Tests the raw identifier, so one of blanks alone still records a cell, under the empty
    // cleaned text.
    if (!identifier.empty() || !value.empty()) {
      const std::string& cleaned = texts->second;
      // The first cell with an identifier wins. Cells points to the text inside the set, so
      // nothing may be erased from the set while the cells are in use.
      const auto [stored, added] = field.Identifiers.insert(cleaned);
      if (added) field.Cells.emplace_back(&*stored, value);
    }
    // Both walks must be past their cells: if the values end at row 10 and the identifiers at row
    // 20, rows 11 to 20 still record identifiers with empty values.
    if (PastUsedArea(valueSheet, valueColumn, valueRow) &&
        (identifierStuck || PastUsedArea(identifierSheet, identifierColumn, identifierRow)))
      return;
    int nextColumn = 0, nextRow = 0;
    if (!TQVEventExcelBidField::NextCellInRange(valueRange, valueColumn, valueRow, nextColumn, nextRow)) return;
    valueColumn = nextColumn;
    valueRow = nextRow;
    if (identifierSheet >= 0) {
      if (TQVEventExcelBidField::NextCellInRange(identifierRange, identifierColumn, identifierRow, nextColumn,
                                                 nextRow)) {
        identifierColumn = nextColumn;
        identifierRow = nextRow;
        ++identifierStep;
      } else {
        identifierStuck = true;
      }
    }
  }
}

void TExcelBidFile::ReadRowOrColumnField(TQVEventExcelBidField& field) {
  // An empty start cell means a field without identifiers, which ExtractRange understands as sheet
  // -1.
  const int identifierSheet = field.GetIdentifierStartCell().GetAsString().empty()
                                  ? -1
                                  : FindSheet(*FTexts, field.GetIdentifierWorksheet().GetAsString());
  const int valueSheet = FindSheet(*FTexts, field.GetValueWorksheet().GetAsString());
  ExtractRange(field.GetFieldName().GetAsString(), field.GetFieldTypeID().GetAsInteger(), identifierSheet,
               field.GetIdentifierRange(), valueSheet, field.GetValueRange(), nullptr);
}

// Treats each header as a field of its own and runs ExtractRange on the line of values belonging
// to it. For A1:C4 the headers are B1:C1, the identifiers A2:A4 and the first values B2:B4.
// Inverted, the headers are A2:A4, the identifiers B1:C1 and the first values B2:C2.
void TExcelBidFile::ReadTableField(TQVEventExcelBidField& field) {
  const int sheet = FindSheet(*FTexts, field.GetValueWorksheet().GetAsString());
  const TExcelCellRange r = field.GetValueRange();
  const bool inverted = field.GetIsInverted().GetAsBoolean();
  // Without the corner cell: the header run names the fields, the identifier run the lines.
  const TExcelCellRange headers = inverted ? TExcelCellRange{r.Left, r.Top + 1, r.Left, r.Bottom}
                                           : TExcelCellRange{r.Left + 1, r.Top, r.Right, r.Top};
  const TExcelCellRange identifiers = inverted ? TExcelCellRange{r.Left + 1, r.Top, r.Right, r.Top}
                                               : TExcelCellRange{r.Left, r.Top + 1, r.Left, r.Bottom};
  int column = headers.Left, row = headers.Top;
  // Shared by all headers, since each is paired with the same identifier run.
  TIdentifierTexts identifierTexts;
  for (;;) {
    const TExcelCellRange values = inverted ? TExcelCellRange{column + 1, row, identifiers.Right, row}
                                            : TExcelCellRange{column, row + 1, column, identifiers.Bottom};
    // Headers that clean to the same name end up in one field, where the first value for each
    // identifier stays.
    ExtractRange(CellText(sheet, column, row), 0, sheet, identifiers, sheet, values, &identifierTexts);
    // A header past the used area has no name and no values; all later ones read as it did.
    if (PastUsedArea(sheet, column, row)) return;
    int nextColumn = 0, nextRow = 0;
    if (!TQVEventExcelBidField::NextCellInRange(headers, column, row, nextColumn, nextRow)) return;
    column = nextColumn;
    row = nextRow;
  }
}

// ---- The set of files ---------------------------------------------------------------------------

TExcelBidFieldExtractor::TExcelBidFieldExtractor(TQVEventExcelBidFields& fields) : FFields(fields) {}

// The file is not opened yet. Dropping the cached result makes the next GetResults include it,
// while files already collected are not read again.
void TExcelBidFieldExtractor::AddFile(const std::string& fileName, const std::string& id) {
  FFiles.emplace_back(id, std::make_unique<TExcelBidFile>(FFields, fileName, id));
  FResults = TXMLNode();
}

TXMLNode TExcelBidFieldExtractor::GetResults() {
  if (!FResults.IsEmpty()) return FResults;
  const TXMLNode root = LoadXML(ResultsText);
  // Each workbook goes once read: the next one reuses its memory.
  for (auto& [id, file] : FFiles) {
    // A file that cannot be read throws from here, and FResults then stays empty.
    file->AppendDocumentTo(root);
    file->ReleaseWorkbook();
  }
  AppendMetadataTo(root);
  FResults = root;
  return FResults;
}

// What TExcelBidFileMetadataExtractor finds in the files' elements, taken from the files' own
// fields (no selection and no attribute reads over the whole result).
void TExcelBidFieldExtractor::AppendMetadataTo(const TXMLNode& root) {
  // The views point into the texts of the files' entries, so they hold only while those entries
  // stay unchanged; all files have been collected by now.
  struct TMetaField {
    TXMLChildBuilder Node;
    std::unordered_set<std::string_view> Identifiers;
  };
  const TXMLNode metadata = AppendElement(root, "qn:metadata");
  std::vector<TMetaField> entries;
  std::map<std::string_view, size_t> byName;  // named fields only: an unnamed one never matches
  for (auto& [id, file] : FFiles)
    for (const auto& field : file->Fields()) {
      size_t index = 0;
      // Same names are merged across files: Price with a, b in one file and Price with b, c in the
      // next give one qn:field with a, b, c. The first file sets the type, and unnamed fields of
      // different files stay apart.
      const auto found = field->Name.empty() ? byName.end() : byName.find(field->Name);
      if (found != byName.end()) {
        index = found->second;
      } else {
        const TXMLNode node = AppendElement(metadata, "qn:field");
        SetAttribute(node, "fieldname", field->Name);
        SetAttribute(node, "fieldtype", IntToStr(field->Type));
        // An index is kept rather than a pointer, because the vector may move its elements as it
        // grows.
        index = entries.size();
        entries.push_back(TMetaField{TXMLChildBuilder(node), {}});
        if (!field->Name.empty()) byName.emplace(field->Name, index);
      }
      TMetaField& entry = entries[index];
      for (const auto& cell : field->Cells)
        if (entry.Identifiers.insert(*cell.first).second) {
          entry.Node.Open("identifier");  // in qn:field's namespace
          if (!cell.first->empty()) entry.Node.Attribute("name", *cell.first);
          entry.Node.Close();
        }
    }
}

// ---- Metadata -----------------------------------------------------------------------------------

TXMLNode TExcelBidFileMetadataExtractor::GetMetadata() const {
  const TXMLNode metadata = LoadXML(MetadataText);
  Fill(metadata);
  return metadata;
}

// The element's own fields lie below qn:metadata, never read as the files' fields.
void TExcelBidFileMetadataExtractor::AppendMetadataTo(const TXMLNode& parent) const {
  Fill(AppendElement(parent, "qn:metadata"));
}

// Builds the same merged list from existing XML instead of from collected entries. Names and
// identifiers are cleaned again here, since the matching relies on cleaned text.
void TExcelBidFileMetadataExtractor::Fill(const TXMLNode& metadata) const {
  struct TMetaField {
    TXMLNode Node;
    std::unordered_set<std::string> Identifiers;
  };
  std::vector<TMetaField> entries;
  std::map<std::string, size_t> byName;  // named fields only: an unnamed one never matches
  // The qn: selections below need the prefix registered first.
  EnsureQnSelection(FRoot);
  for (const TXMLNode& fileField : FRoot.SelectNodes("qn:file/qn:field")) {
    const std::string name = CleanExcelBidName(GetAttribute(fileField, "fieldname"));
    size_t index = 0;
    const auto found = name.empty() ? byName.end() : byName.find(name);
    if (found != byName.end()) {
      index = found->second;
    } else {
      TMetaField entry{AppendElement(metadata, "qn:field"), {}};
      SetAttribute(entry.Node, "fieldname", name);
      SetAttribute(entry.Node, "fieldtype", GetAttribute(fileField, "fieldtype"));
      index = entries.size();
      entries.push_back(std::move(entry));
      if (!name.empty()) byName.emplace(name, index);
    }
    TMetaField& entry = entries[index];
    for (const TXMLNode& cell : fileField.SelectNodes("qn:cell")) {
      const std::string identifier = CleanExcelBidName(GetAttribute(cell, "identifier"));
      // An identifier already listed for this field, from this file or an earlier one, is skipped.
      if (!entry.Identifiers.insert(identifier).second) continue;
      SetAttribute(AppendElement(entry.Node, "qn:identifier"), "name", identifier);
    }
  }
}

// ---- From the service ---------------------------------------------------------------------------

void TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults(TQuarnelServer& server,
                                                             const std::string& internalEventID, TXMLNode& results) {
  // Cleared first, so that the caller gets an empty node when there are no bids.
  results = TXMLNode();
  const auto finalBids = TQVFinalExcelBids::Create();
  finalBids->GetInternalEventID().SetAsString(internalEventID);
  RequestDataObject(server, *finalBids);
  TQVExcelBidList& bids = finalBids->GetList();
  if (bids.Count() == 0) return;
  const auto fields = TQVEventExcelBidFields::Create();
  fields->GetInternalEventID().SetAsString(internalEventID);
  RequestDataObject(server, *fields);

  std::vector<std::string> downloaded;
  const auto removeDownloads = [&downloaded] {
    for (const std::string& path : downloaded) DeleteFile(path);
  };
  try {
    for (int i = 0; i < bids.Count(); ++i) {
      TQVExcelBid& bid = bids.GetItem(i);
      // The service's name is reduced to a plain file name in the temporary folder.
      const std::string path = GetUniqueTempFileName(bid.GetFileName().GetAsString());
      // Noted before the download starts, so that a partly written file is removed too.
      downloaded.push_back(path);
      DownloadToFile(server, bid.GetURL().GetAsString(), path);
    }
    TExcelBidFieldExtractor extractor(*fields);
    // Relies on both loops running in the same order: downloaded[i] belongs to bid i, whose
    // attendee ID becomes the file's id.
    for (int i = 0; i < bids.Count(); ++i)
      extractor.AddFile(downloaded[static_cast<size_t>(i)], bids.GetItem(i).GetEventAttendeeID().GetAsString());
    // The files are opened only in this call, so the downloads must not be deleted before it
    // returns.
    results = extractor.GetResults();
  } catch (...) {
    results = TXMLNode();
    removeDownloads();
    throw;
  }
  removeDownloads();
}

void TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults(const std::string& internalEventID, TXMLNode& results) {
  // Uses the global server connection, which must exist by then because it is dereferenced here.
  GetFinalBidFieldResults(*GQuarnelServer, internalEventID, results);
}
