#pragma once
// The extra fields of a project read out of its bidders' uploaded workbooks into one document
// (qn:excelbidfieldresults: one qn:file per workbook, then a qn:metadata summary of every field
// and identifier found), and the service side: the final workbooks downloaded, read and deleted.
//
// Names and identifiers are cleaned (double quotes become apostrophes, then trimmed) where they
// are written and where they are looked up; lookups go through maps of the cleaned texts.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlDom.h"

class TQVEventExcelBidFields;
class TQVEventExcelBidField;
class TQuarnelServer;
struct TExcelCellRange;

// A name or identifier as the results carry it.
std::string CleanExcelBidName(const std::string& text);

// One bidder's workbook read into a qn:file element.
class TExcelBidFile {
public:
  // Stores the three; opens nothing yet. The fields are not owned.
  TExcelBidFile(TQVEventExcelBidFields& fields, std::string fileName, std::string id);
  TExcelBidFile(const TExcelBidFile&) = delete;
  TExcelBidFile& operator=(const TExcelBidFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  const std::string& ID() const { return FID; }
  // The whole workbook, read on first use; its read errors pass through. The fields' cells are
  // read on their own (only the sheets and cells they reach), not through it.
  TSheetWorkbook& GetWorkbook();
  // Frees the workbook (a later GetWorkbook reads the file again); references from GetWorkbook
  // go with it.
  void ReleaseWorkbook();
  // Built on first use and kept.
  TXMLNode GetDocument();
  // Appends a new qn:file element to parent, built from the cells read on first use.
  void AppendDocumentTo(const TXMLNode& parent);

  // What the file yields, in document order, read on first use.
  struct TFieldEntry {
    std::string Name;  // cleaned; "" for no name
    int Type = 0;
    std::unordered_set<std::string> Identifiers;  // cleaned; "" for the cell without identifier
    // Each recorded cell: its identifier (an element of Identifiers) and raw value.
    std::vector<std::pair<const std::string*, std::string>> Cells;
  };
  const std::vector<std::unique_ptr<TFieldEntry>>& Fields();

private:
  // Raw and cleaned text of each step of an identifier run.
  using TIdentifierTexts = std::vector<std::pair<std::string, std::string>>;
  void Collect();
  void FillDocument(const TXMLNode& document);
  TFieldEntry& FieldElement(const std::string& name, int type);
  // Sheets are indices into FTexts; -1 for none.
  void ExtractRange(const std::string& name, int type, int identifierSheet, const TExcelCellRange& identifierRange,
                    int valueSheet, const TExcelCellRange& valueRange, TIdentifierTexts* identifierTexts);
  void ReadRowOrColumnField(TQVEventExcelBidField& field);
  void ReadTableField(TQVEventExcelBidField& field);
  bool PastUsedArea(int sheet, int column, int row) const;
  // The raw text of a one-based cell; empty without a sheet or before the sheet's first cell.
  std::string CellText(int sheet, int column, int row) const;

  TQVEventExcelBidFields& FFields;
  std::string FFileName;
  std::string FID;
  std::unique_ptr<TSheetWorkbook> FWorkbook;
  TXMLNode FDocument;
  bool FCollected = false;
  std::vector<std::unique_ptr<TFieldEntry>> FFieldList;   // in document order
  std::map<std::string, TFieldEntry*> FFieldElements;     // by cleaned name; "" for no name
  const TSheetCellTexts* FTexts = nullptr;  // the file's cells while they are collected
};

// A set of bid files and their combined result.
class TExcelBidFieldExtractor {
public:
  explicit TExcelBidFieldExtractor(TQVEventExcelBidFields& fields);
  TExcelBidFieldExtractor(const TExcelBidFieldExtractor&) = delete;
  TExcelBidFieldExtractor& operator=(const TExcelBidFieldExtractor&) = delete;

  // Adds the workbook under the bidder's id and drops the cached result.
  void AddFile(const std::string& fileName, const std::string& id);
  // The qn:excelbidfieldresults element, built on first use after the last AddFile.
  TXMLNode GetResults();

private:
  // The qn:metadata element of the files' fields, as TExcelBidFileMetadataExtractor builds it.
  void AppendMetadataTo(const TXMLNode& root);

  TQVEventExcelBidFields& FFields;
  std::vector<std::pair<std::string, std::unique_ptr<TExcelBidFile>>> FFiles;
  TXMLNode FResults;
};

// The qn:metadata summary of a result: one qn:field per field name over all files (each file
// field without a name adds its own), with one qn:identifier per distinct identifier.
class TExcelBidFileMetadataExtractor {
public:
  explicit TExcelBidFileMetadataExtractor(TXMLNode resultRoot) : FRoot(std::move(resultRoot)) {}
  TXMLNode GetMetadata() const;
  // The same qn:metadata element built as the last child of parent (no copy).
  void AppendMetadataTo(const TXMLNode& parent) const;

private:
  void Fill(const TXMLNode& metadata) const;
  TXMLNode FRoot;
};

class TExcelBidFieldExtractorBrowser {
public:
  // The fields of the project's final uploaded workbooks; a null node when it has none (nothing
  // is downloaded then). Downloads go to free temporary paths named after the service's (made
  // safe) file names and are deleted on every path out; errors of the service and of the
  // workbook reader pass through.
  static void GetFinalBidFieldResults(TQuarnelServer& server, const std::string& internalEventID, TXMLNode& results);
  // The same on the global session.
  static void GetFinalBidFieldResults(const std::string& internalEventID, TXMLNode& results);
};
