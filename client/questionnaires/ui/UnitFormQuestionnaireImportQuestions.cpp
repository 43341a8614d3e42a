/*
 * Lets the user import survey questions through the shared import frame, adding a panel for
 * section structure, question type and flags to the frame's file page. Prepare sets the radio
 * buttons, builds the field list from them and then initializes the frame; a page change rebuilds
 * the fields if the structure choice differs. On finish the frame's result is parsed and checked,
 * and the window closes with mrOk if the rows are accepted. Those rows stay in FRows, and
 * GetImportedXML joins them with the options as the controls stand when it is called.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireImportQuestions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ui/UnitFrameImport.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* ImportClassName = "TFormQuestionnaireImportQuestions";
constexpr const char* FilePageText =
    "This tool can import survey questions from an Excel file or delimited text file. Select the file to import, "
    "then select the section structure and question options.";
constexpr const char* ParamsPageText =
    "Specify the delimiter and other parameters, then label the column headings. You must use the Question label for "
    "one column. ";

}  // namespace

std::string TFormQuestionnaireImportQuestions::Tr(const char* literal) const { return ::Translate(ImportClassName, literal); }

TFormQuestionnaireImportQuestions::TFormQuestionnaireImportQuestions(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuestionnaireImportQuestions");
  SetCaption("Import Questions");
  SetPosition(TPosition::poScreenCenter);
  resize(720, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameImport = CreateFrame<TFrameImport>(this);
  layout->addWidget(FrameImport);
  // The frame's own pages speak of lots and items; these are the questions' texts.
  if (auto* text = FrameImport->findChild<QLabel*>("PanelHeaderFileText")) text->setText(Q(FilePageText));
  // Both labels are found by object name. If the frame has no label of that name, its own text
  // stays and nothing fails.
  if (auto* text = FrameImport->findChild<QLabel*>("PanelHeaderParamsText")) text->setText(Q(ParamsPageText));

  PanelCustomOptions = new QWidget(FrameImport->TabSheetFile);
  PanelCustomOptions->setObjectName("PanelCustomOptions");
  auto* options = new QVBoxLayout(PanelCustomOptions);
  options->setContentsMargins(0, 0, 0, 0);
  auto* structure = new QGroupBox("Section Structure", PanelCustomOptions);
  auto* structureLayout = new QVBoxLayout(structure);
  RadioButtonImportIntoSelectedSection =
      new QRadioButton("&Import into the survey's currently selected section", structure);
  RadioButtonImportIntoSelectedSection->setObjectName("RadioButtonImportIntoSelectedSection");
  RadioButtonSpecifySectionStructure =
      new QRadioButton("&Create new sections and import all questions into them", structure);
  RadioButtonSpecifySectionStructure->setObjectName("RadioButtonSpecifySectionStructure");
  structureLayout->addWidget(RadioButtonImportIntoSelectedSection);
  structureLayout->addWidget(RadioButtonSpecifySectionStructure);
  options->addWidget(structure);
  auto* question = new QGroupBox("Question Options", PanelCustomOptions);
  auto* questionLayout = new QVBoxLayout(question);
  auto* typeRow = new QHBoxLayout();
  auto* typeLabel = new QLabel("Question &Type:", question);
  ComboBoxQuestionType = new QComboBox(question);
  ComboBoxQuestionType->setObjectName("ComboBoxQuestionType");
  // Options() casts the combo index to TImportQuestionType, so this array has to keep the order of
  // that enum. The change handler is not connected yet, so adding the first item does not call it
  // before the check boxes exist.
  for (const char* type : SImportQuestionTypes) ComboBoxQuestionType->addItem(type);
  typeLabel->setBuddy(ComboBoxQuestionType);
  typeRow->addWidget(typeLabel);
  typeRow->addWidget(ComboBoxQuestionType);
  typeRow->addStretch();
  questionLayout->addLayout(typeRow);
  const auto check = [question, questionLayout](const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, question);
    box->setObjectName(name);
    questionLayout->addWidget(box);
    return box;
  };
  CheckBoxPrivate = check("CheckBoxPrivate", "&Private -- respondents cannot see these questions");
  CheckBoxRequired = check("CheckBoxRequired", "&Require these questions to be answered before submitting");
  CheckBoxAllowComment = check("CheckBoxAllowComment", "Allow a te&xt comment to be associated with these questions");
  CheckBoxAllowAttachments =
      check("CheckBoxAllowAttachments", "Allow respondents to &attach files in response to these questions");
  CheckBoxCanScore = check("CheckBoxCanScore", "Allow &evaluators to score these questions");
  options->addWidget(question);
  // Below the file section, above the frame's closing stretch: the options belong to the file page.
  if (auto* fileLayout = qobject_cast<QVBoxLayout*>(FrameImport->TabSheetFile->layout()))
    fileLayout->insertWidget(fileLayout->count() - 1, PanelCustomOptions);

  // An EQuarnelError thrown while the rows are read or checked is shown and leaves done false, so
  // the wizard stays open with the user's choices. Other exception types are not caught here.
  FrameImport->OnFinish = [this](TFrameImport*) {
    bool done = false;
    try {
      done = ValidateRows();
    } catch (const EQuarnelError& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
    if (done) SetModalResult(mrOk);
  };
  FrameImport->OnCancel = [this](TFrameImport*) { SetModalResult(mrCancel); };
  // Runs on each page change, because the structure radio buttons may have been switched on the
  // file page and the options panel has to follow the active page.
  FrameImport->OnPageChange = [this](TFrameImport*) { DefineFields(false); };
  connect(ComboBoxQuestionType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxQuestionTypeChange(); });
  ComboBoxQuestionType->setCurrentIndex(iqtShortAnswer);
  // Called directly because Qt emits currentIndexChanged only for a real change. If the index
  // already had this value, the line above would not run the handler.
  ComboBoxQuestionTypeChange();
}

void TFormQuestionnaireImportQuestions::ComboBoxQuestionTypeChange() {
  const bool statement = ComboBoxQuestionType->currentIndex() == iqtStatement;
  // CheckBoxPrivate is left out, so a statement can still be made private.
  for (QCheckBox* box : {CheckBoxRequired, CheckBoxAllowComment, CheckBoxAllowAttachments, CheckBoxCanScore}) {
    box->setEnabled(!statement);
    // The tick is cleared, not remembered: switching to a statement and back leaves these four
    // boxes enabled but unticked.
    if (statement) box->setChecked(false);
  }
}

void TFormQuestionnaireImportQuestions::DefineFields(bool force) {
  const bool sections = RadioButtonSpecifySectionStructure->isChecked();
  // FSections holds the structure the current fields were built for. Leaving the file page with
  // the choice unchanged compares equal and keeps the column mapping; picking new sections makes
  // the two differ and starts the mapping over.
  if (force || !FDefined || sections != FSections) {
    FSections = sections;
    FDefined = true;
    FrameImport->ClearFields();
    for (const TFrameImportField& field : QuestionImportFields(sections))
      FrameImport->AddField(field.Caption, field.AttributeName, field.MaxLength, field.Required, field.Numeric,
                            field.DefaultValue);
    FrameImport->ResetColumnMapping();
  }
  // Outside the condition, since the active page can change while the fields stay the same.
  PanelCustomOptions->setVisible(FrameImport->PageControl->ActivePage() == FrameImport->TabSheetFile);
}

void TFormQuestionnaireImportQuestions::Prepare(bool hasSelectedSection) {
  // Without a selected section the first choice is disabled and the second is checked, so the
  // import cannot aim at a section that is not there.
  RadioButtonImportIntoSelectedSection->setEnabled(hasSelectedSection);
  (hasSelectedSection ? RadioButtonImportIntoSelectedSection : RadioButtonSpecifySectionStructure)->setChecked(true);
  // Drops the rows of an earlier run, so that cancelling this one does not leave them for
  // GetImportedXML.
  FRows = TXMLNode();
  // Forced, because FDefined may still be set from an earlier run. It has to follow the radio
  // buttons, which it reads.
  DefineFields(true);
  FrameImport->Initialize(ImportQuestionsRootXml, ImportQuestionRowElement);
}

bool TFormQuestionnaireImportQuestions::Execute(bool hasSelectedSection) {
  Prepare(hasSelectedSection);
  return ShowModal() == mrOk;
}

bool TFormQuestionnaireImportQuestions::ValidateRows() {
  const std::string xml = FrameImport->GetResultXml();
  // An empty result is not parsed; the check receives an empty node instead and decides what that
  // means.
  const TXMLNode rows = xml.empty() ? TXMLNode() : LoadXML(xml);
  // The check can put questions to the user through this callback. Only OK counts as agreement.
  const bool accepted = ValidateImportedRows(rows, [](const std::string& prompt) {
    return MessageDlg(prompt, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
           mrOk;
  });
  // Refused rows never reach FRows, which keeps the value it had before.
  if (accepted) FRows = rows;
  return accepted;
}

TQuestionImportOptions TFormQuestionnaireImportQuestions::Options() const {
  TQuestionImportOptions options;
  options.Sections = RadioButtonSpecifySectionStructure->isChecked();
  // The index is -1 when nothing is selected; max turns that into 0, the first type, before the
  // cast.
  options.Type = static_cast<TImportQuestionType>(std::max(0, ComboBoxQuestionType->currentIndex()));
  options.Private = CheckBoxPrivate->isChecked();
  options.Required = CheckBoxRequired->isChecked();
  options.AllowComment = CheckBoxAllowComment->isChecked();
  options.AllowAttachments = CheckBoxAllowAttachments->isChecked();
  options.CanScore = CheckBoxCanScore->isChecked();
  return options;
}

std::string TFormQuestionnaireImportQuestions::GetImportedXML() const { return ImportedQuestionsXml(FRows, Options()); }
