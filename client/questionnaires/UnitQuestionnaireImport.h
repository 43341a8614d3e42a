#pragma once
// The import of questions without widgets: the fields the import frame maps (a question column
// and, for new sections, a section column), the checks of the rows it read, and the imported
// sections and questions, all of one type and with the same flags, that the editor adds.

#include <functional>
#include <string>
#include <vector>

#include "client/shell/UnitFrameImportData.h"
#include "platform/xml/XmlDom.h"


inline constexpr const char* SErrorNoRecordsToImport =
    "_CErrorNoRecordsToImport|There are no records to import.  Please select a different file.";
inline constexpr const char* SErrorAllRecordsInvalid =
    "_CErrorAllRecordsInvalid|There are no valid questions to import.  \"Question\" is required, and \"Section Name\" "
    "is required if the sections are to be specified in the file.  Please specify the proper fields to import and try "
    "again.";
inline constexpr const char* SPromptInvalidRecords =
    "_CPromptInvalidRecords|There are %d records that are invalid.  \"Question\" is required, and \"Section Name\" is "
    "required if the sections are to be specified in the file.  You may go back and correct the problems, or you may "
    "continue importing the remaining %d records.  Would you like to import the correct records only?";
inline constexpr const char* SCaptionImportSectionName = "_CTitleName|Section Name";
inline constexpr const char* SDefaultImportSectionName = "_CDefaultSectionName|Section";
inline constexpr const char* SCaptionImportQuestion = "_CTitlePartNumber|Question";
inline constexpr const char* SImportQuestionTypes[3] = {"Statement", "Short Answer", "Long Answer"};
// The root and row element the frame starts from.
inline constexpr const char* ImportQuestionsRootXml = "<eq:importquestions xmlns:eq=\"quarnel-questionnaire-1.0\"/>";
inline constexpr const char* ImportQuestionRowElement = "eq:importquestion";

enum TImportQuestionType { iqtStatement = 0, iqtShortAnswer = 1, iqtLongAnswer = 2 };

struct TQuestionImportOptions {
  // Create new sections named in the file, or import into the selected section.
  bool Sections = false;
  TImportQuestionType Type = iqtShortAnswer;
  bool Private = false;
  bool Required = false;
  bool AllowComment = false;
  bool AllowAttachments = false;
  bool CanScore = false;
  // A statement takes no answer: the answer's flags are off and cannot be set.
  void ApplyTypeRule();
};

// The frame's fields for the structure: the section column (with its default) for new sections,
// then the question column; both required, as text of any length.
std::vector<TFrameImportField> QuestionImportFields(bool sections);

// The checks of the rows the frame built: no row raises, every row invalid raises; with some
// invalid rows confirm (given the invalid and valid counts) decides, and true removes them.
// False when the user chose to go back.
bool ValidateImportedRows(const TXMLNode& rows, const std::function<bool(const std::string& prompt)>& confirm);

// The eq:importedquestions document of the rows in file order; empty when there are none.
std::string ImportedQuestionsXml(const TXMLNode& rows, const TQuestionImportOptions& options);
