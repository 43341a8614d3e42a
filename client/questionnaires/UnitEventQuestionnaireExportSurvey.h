#pragma once
// What the survey workbook is made of: the option sets and the exported sections' questions and
// tables with the attributes and texts the blank form shows. Read either in one pass over the
// survey text with the fast reader (no document tree), or through the DOM; both readings of one
// text are the same.

#include <string>
#include <string_view>
#include <vector>

// A question or table of a section, or a cell of a table. Absent attributes read as "".
struct TQuestionnaireExportItem {
  bool IsTable = false;  // eq:table
  std::string Number, QuestionId, Required, Type, Form, MaxLength, MinValue, MaxValue, SignificantDigits, Units,
      OptionSetId, AllowComment;
  std::string Row, Col;  // a cell's place in its table
  std::string Text;      // as QuestionText gives it
  // A table's row and column headings (their text attributes) and cells, in document order.
  std::vector<std::string> RowTexts, ColumnTexts;
  std::vector<TQuestionnaireExportItem> Cells;

  bool operator==(const TQuestionnaireExportItem& other) const;
};

struct TQuestionnaireExportSection {
  std::string Name, Number;
  std::vector<TQuestionnaireExportItem> Items;  // neither deleted, excluded nor private

  bool operator==(const TQuestionnaireExportSection& other) const = default;
};

struct TQuestionnaireExportOptionSet {
  std::string OptionSetId;
  std::vector<std::string> Names;  // of the options not deleted

  bool operator==(const TQuestionnaireExportOptionSet& other) const = default;
};

struct TQuestionnaireExportSurvey {
  std::vector<TQuestionnaireExportOptionSet> OptionSets;  // every set, in document order
  std::vector<TQuestionnaireExportSection> Sections;      // as ExportedQuestionnaireSections lists them

  bool operator==(const TQuestionnaireExportSurvey& other) const = default;
};

// The survey read by the fast reader. False (the survey then unspecified) for any text the DOM
// might read otherwise or refuse: malformed markup, a document type, an encoding other than
// UTF-8, prefixed attributes, a namespace declaration that moves the eq prefix, and the rarer
// shapes of a question text (a comment or element first in eq:name).
bool ReadQuestionnaireExportSurveyFast(std::string_view xml, TQuestionnaireExportSurvey& survey);
// The survey read through the DOM; raises as loading a survey does.
TQuestionnaireExportSurvey ReadQuestionnaireExportSurveyDom(std::string_view xml);
// The fast reading where it applies, else the DOM's.
TQuestionnaireExportSurvey ReadQuestionnaireExportSurvey(std::string_view xml);
