#pragma once
// A survey as a workbook a respondent can answer offline, and the layout the importer reads back.
//
// Each exported section gets a visible sheet (one row per question, answer in column D, comment
// in E) and each table question a sheet of its own; beside every visible sheet a very hidden
// "_REF" sheet tags each answer cell with its question ("<id>;"), whether it is required and its
// kind. The reference sheets also carry the export's format version, program version, survey
// identifier and export revision, by which the importer recognises a stale workbook.

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "client/questionnaires/UnitEventQuestionnaireExportSurvey.h"
#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlDom.h"

// Both the exporter's and the importer's texts are translated in this namespace.
inline constexpr const char* QuestionnaireExchangeNamespace = "TEventQuestionnaireExporter";

inline constexpr const char* SQuestionnaireTableSheetName = "_CTableSheetName|Sheet for Question #%s";
inline constexpr const char* SQuestionnaireErrorTooManyColumns =
    "_CErrorTooManyColumns|The table question has too many columns.";
inline constexpr const char* QuestionnaireReferenceSuffix = "_REF";
inline constexpr const char* QuestionnaireExportedSectionsXPath =
    "eq:sections/eq:section[not(@deleted) and not(@enabled) and (not(@private) or (@private=\"0\"))]";

// The sections the exchange covers, in document order.
std::vector<TXMLNode> ExportedQuestionnaireSections(const TXMLNode& questionnaire);
// The visible sheet's name of a section: its name when it has at most 27 characters, else the
// number, "." and the start of the name (27 characters in all); []:*?/\ become blanks.
std::string QuestionnaireSectionSheetName(const TXMLNode& section);
std::string QuestionnaireSectionSheetName(const std::string& name, const std::string& number);
// The reference sheet of a visible sheet: "<name>_REF" (any case), else the first sheet whose F1
// holds the name, and with no name the first sheet whose name holds "_REF"; -1 when none.
int FindQuestionnaireReferenceSheet(const TSheetWorkbook& book, const std::string& sheetName);

class TEventQuestionnaireExporter {
public:
  // Writes the blank form of the eq:questionnaire to the file (replacing it; always in the
  // Excel 97-2003 format) and opens it. Raises on failure, with nothing written. Returns false,
  // as callers ignore the result; fileExisted is not used.
  bool Export(const std::string& questionnaireXml, const std::string& fileName,
              const std::string& eventQuestionnaireId, const std::string& exportRevision, bool fileExisted);
  // The workbook alone, into an empty book (one sheet).
  void BuildWorkbook(const std::string& questionnaireXml, const std::string& eventQuestionnaireId,
                     const std::string& exportRevision, TSheetWorkbook& book);
  // The same of a survey already read.
  void BuildWorkbook(const TQuestionnaireExportSurvey& survey, const std::string& eventQuestionnaireId,
                     const std::string& exportRevision, TSheetWorkbook& book);

private:
  struct TSheetPair {
    TSheetWorksheet* Sheet = nullptr;
    TSheetWorksheet* Ref = nullptr;
    int CheckBoxes = 0;        // check boxes on the visible sheet so far
    int OptionColumn = 26;     // the hidden column of option names
  };
  void WriteVersionCells(TSheetWorksheet& ref) const;
  void WriteSection(const TQuestionnaireExportSection& section, int& index);
  void WriteTable(const TQuestionnaireExportItem& table, TSheetPair& parent, int answerCol, int answerRow, int& index);
  // Writes the answer cell and returns the extra lines its row needs.
  int WriteAnswerCell(const TQuestionnaireExportItem& element, TSheetPair& pair, int col, int row, bool inTable);
  void WriteCommentCell(const TQuestionnaireExportItem& element, TSheetPair& pair, int row);
  void WriteLegend(TSheetWorksheet& sheet, int row);
  int StyleOf(const TSheetStyle& style);
  const std::vector<std::string>& OptionsOfSet(const std::string& optionSetId) const;
  void FillOptionColumn(TSheetPair& pair);
  std::string Tr(const std::string& literal) const;
  // A formatted (and translated) text made once per export for its key: answer cells of one
  // kind mostly share their limits, and so their tips and messages.
  template <class TMake>
  const std::string& Once(std::string key, TMake make) {
    const auto [at, added] = FFormatted.try_emplace(std::move(key));
    if (added) at->second = make();
    return at->second;
  }

  TSheetWorkbook* FBook = nullptr;
  // Read once per export: each set's options (the first set of an id) and the row of its first
  // option in the option-list column, which lists every set's options in turn.
  struct TOptionSet {
    std::vector<std::string> Options;  // their names
    int FirstRow = 0;
  };
  std::map<std::string, TOptionSet> FOptionSets;
  std::vector<std::string> FOptionNames;
  mutable std::map<std::string, std::string> FTranslations;
  std::unordered_map<std::string, std::string> FFormatted;
  std::string FProgramVersion;
  std::string FEventQuestionnaireId;
  std::string FExportRevision;
};
