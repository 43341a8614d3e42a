#pragma once
// A filled workbook of the questionnaire exporter back into an eq:response. The answer cells are
// found through the tags of the hidden reference sheets; nothing is sent to the service.

#include <functional>
#include <string>

#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SQuestionnaireErrorFileIsNotInExpectedFormat =
    "_CErrorFileIsNotInExpectedFormat|The selected file is not in the expected format. Make sure an .xls or .xlsx "
    "file is selected and that the file's formatting has not been modified since exportation.";
inline constexpr const char* SQuestionnaireErrorOlderVersion =
    "_CErrorTheMessage|This is an older version of the exported document.  Someone has exported this document since "
    "this version.  If the survey has changed, not all questions may be answered properly.\r\nAre you sure you would "
    "like to continue importing anyway?";

inline constexpr const char* SQuestionnaireErrorCellNotANumber =
    "_CErrorCellNotANumber|The answer in cell %s of the sheet \"%s\" (question %s) is not a number.";
inline constexpr const char* SQuestionnaireErrorUnknownTag =
    "_CErrorUnknownTag|Cell %s of the sheet \"%s\" belongs to no question of this survey.";

// A cell of the workbook that can't be read as its question's answer.
QUARNEL_DECLARE_ERROR(EQuestionnaireCellError, EQuestionnaireError)

class TEventQuestionnaireImporter {
public:
  // Asks the user the warning with Yes and No; true for Yes.
  using TAskYesNo = std::function<bool(const std::string& text)>;
  explicit TEventQuestionnaireImporter(TAskYesNo askYesNo) : FAskYesNo(std::move(askYesNo)) {}

  // The root of a new eq:response document, or nothing when the user stops at the warning about
  // a workbook of another export. A file that is no workbook of this survey's layout raises
  // EQuestionnaireError with the format message; a malformed questionnaire the parser's error.
  TXMLNode Import(const std::string& questionnaireXml, const std::string& fileName,
                  const std::string& eventQuestionnaireId, const std::string& exportRevision);

private:
  struct TRefArea {
    int Sheet = -1, Ref = -1;
    int FirstCol = 0, FirstRow = 0, LastCol = 0, LastRow = 0;
  };
  TRefArea AreaOf(const std::string& sheetName) const;
  std::string CellText(int sheet, int col, int row) const;
  void ReadQuestion(const TXMLNode& question, const TRefArea& area, int row);
  void ReadTable(const TXMLNode& table, const TRefArea& area, int row);
  void AppendCheckValues(const TXMLNode& answer, const TXMLNode& set, int sheet, const std::string& tag);
  TXMLNode AppendAnswer(const std::string& questionId);
  TXMLNode OptionSet(const std::string& optionSetId) const;
  void CheckNumber(const TXMLNode& element, int sheet, int col, int row, const std::string& text) const;
  void CheckTags(const std::vector<TRefArea>& areas) const;

  TAskYesNo FAskYesNo;
  TXMLNode FRoot;
  TSheetWorkbook FBook;
  std::vector<std::string> FSheetNames;
  TXMLNode FResponse;
};
