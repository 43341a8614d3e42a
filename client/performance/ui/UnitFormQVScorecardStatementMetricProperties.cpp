/*
 * Runs the modal editor for one statement, a field definition whose field name is the statement's
 * name and whose display name is its HTML text. Load puts a copy of the definition into
 * FDefinition and fills the controls; StoreAndValidate writes them back and checks the result,
 * both for OK and for the close prompt. The caller reads the edited copy through GetDefinition and
 * has to call Load or Execute before that.
 */
#include "client/performance/ui/UnitFormQVScorecardStatementMetricProperties.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormQVScorecardStatementMetricProperties::TFormQVScorecardStatementMetricProperties(QWidget* owner)
    : TQuarnelForm(owner) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardStatementMetricProperties", "Statement Editor", "Statements",
      "A statement is a text-only part of a scorecard that can be used to provide instructions or information to "
      "evaluators.  Statements do not appear on reports.");
  auto* body = new QGridLayout();
  body->setContentsMargins(8, 8, 8, 0);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  auto* label = new QLabel("&Name:", this);
  label->setBuddy(EditName);
  body->addWidget(label, 0, 0);
  body->addWidget(EditName, 0, 1);
  // The statement editor shows pages in the same browser as the metric view.
  FrameHTMLEditor = new TFrameHTMLEditor(this, TFrameQVScorecardMetricWebBrowser::BrowserFactory());
  FrameHTMLEditor->setObjectName("FrameHTMLEditor");
  FrameHTMLEditor->AfterConstruction();
  body->addWidget(FrameHTMLEditor, 1, 0, 1, 2);
  body->setRowStretch(1, 1);
  body->setColumnStretch(1, 1);
  layout->addLayout(body, 1);
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel, [this] { return StoreAndValidate(); })
      ->setContentsMargins(8, 0, 8, 0);
  SetWidth(640);
  SetHeight(480);
}

TFormQVScorecardStatementMetricProperties::~TFormQVScorecardStatementMetricProperties() = default;

// Either list may be null, in which case StoreAndValidate leaves out the check of the name against
// other metrics.
void TFormQVScorecardStatementMetricProperties::Load(TQVSchemaFieldDefinition* definition,
                                                     TQVSchemaFieldDefinitions* fieldDefinitions,
                                                     TQVScorecardMetricDefinitions* metricDefinitions) {
  FFieldDefinitions = fieldDefinitions;
  FMetricDefinitions = metricDefinitions;
  if (definition) {
    // Created from the runtime class of the given definition, so the copy keeps a derived type;
    // the XML then carries over the content.
    FDefinition = TQVDataObject::As<TQVSchemaFieldDefinition>(definition->ClassType().Create());
    FDefinition->SetXML(definition->GetXML());
  } else {
    // A new statement gets its type here and is marked as not required, as there is no source to
    // copy these from.
    FDefinition = TQVStatementSchemaFieldDefinition::Create();
    FDefinition->GetSchemaFieldTypeID().SetAsInteger(sftStatement);
    FDefinition->GetIsRequiredForSchemaType().SetAsBoolean(false);
  }
  EditName->setText(QString::fromStdString(FDefinition->GetFieldName().GetAsString()));
  FrameHTMLEditor->SetHTML(FDefinition->GetDisplayName().GetAsString());
  FrameHTMLEditor->SetReadOnly(false);
}

bool TFormQVScorecardStatementMetricProperties::Execute(TQVSchemaFieldDefinition* definition,
                                                        TQVSchemaFieldDefinitions* fieldDefinitions,
                                                        TQVScorecardMetricDefinitions* metricDefinitions) {
  Load(definition, fieldDefinitions, metricDefinitions);
  return ShowModal() == mrOk;
}

// The copy is written before the checks, so after false it holds the rejected input. Validate
// returning false and EAbort both end without a message from here; an EQuarnelError is shown.
// EAbort has its own handler in front so that it stays silent.
bool TFormQVScorecardStatementMetricProperties::StoreAndValidate() {
  try {
    FDefinition->GetFieldName().SetAsString(EditName->text().toStdString());
    FDefinition->GetDisplayName().SetAsString(FrameHTMLEditor->GetHTML());
    if (!FDefinition->Validate()) return false;
    if (FMetricDefinitions && FFieldDefinitions)
      FMetricDefinitions->ValidateInputMetricName(FDefinition.get(), *FFieldDefinitions);
  } catch (const EAbort&) {
    return false;
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

// No change flag is kept, so a close other than by OK goes to the prompt even when nothing was
// edited.
void TFormQVScorecardStatementMetricProperties::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk) return;
  AskToSaveScorecardChanges(this, canClose, [this] { return StoreAndValidate(); });
}
