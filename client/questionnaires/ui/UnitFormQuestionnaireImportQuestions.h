#pragma once
// "Import Questions": the shared import frame reads an Excel or delimited file, one column maps
// to the question text and, for new sections, one to the section name; the options panel gives
// every imported question the same type and flags.

#include <string>

#include "client/questionnaires/UnitQuestionnaireImport.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QWidget;
class TFrameImport;

class TFormQuestionnaireImportQuestions : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireImportQuestions(QWidget* owner = nullptr);

  // Shows the wizard modally; true when it finished.
  bool Execute(bool hasSelectedSection);
  // What Execute does before the window shows.
  void Prepare(bool hasSelectedSection);
  // The eq:importedquestions document; empty when no rows were read.
  std::string GetImportedXML() const;
  TQuestionImportOptions Options() const;

  void ComboBoxQuestionTypeChange();
  // The frame's fields for the chosen structure (forced, or when the choice changed).
  void DefineFields(bool force);
  // Finish: the rows checked; false keeps the wizard open.
  bool ValidateRows();

  TFrameImport* FrameImport;
  QWidget* PanelCustomOptions;
  QRadioButton* RadioButtonImportIntoSelectedSection;
  QRadioButton* RadioButtonSpecifySectionStructure;
  QComboBox* ComboBoxQuestionType;
  QCheckBox* CheckBoxPrivate;
  QCheckBox* CheckBoxRequired;
  QCheckBox* CheckBoxAllowComment;
  QCheckBox* CheckBoxAllowAttachments;
  QCheckBox* CheckBoxCanScore;

private:
  std::string Tr(const char* literal) const;

  bool FSections = false;
  bool FDefined = false;
  TXMLNode FRows;
};
