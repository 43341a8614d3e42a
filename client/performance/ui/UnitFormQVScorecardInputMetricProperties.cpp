/*
 * Edits an input-metric definition through a copy shown in an inspector panel, so the definition
 * passed in stays as it was. Load makes the copy and hands it to the inspector. StoreAndValidate
 * writes the rows back into the copy and checks it, both for OK and for the save prompt on
 * closing. The inspector refers to the copy, so it is emptied before the copy is replaced or
 * destroyed.
 */
#include "client/performance/ui/UnitFormQVScorecardInputMetricProperties.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/ui/UnitFrameQVScorecardPropertyPanel.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormQVScorecardInputMetricProperties::TFormQVScorecardInputMetricProperties(QWidget* owner) : TQuarnelForm(owner) {
  auto* layout = SetUpScorecardDialog(this, "FormQVScorecardInputMetricProperties", "Input Metric Properties",
                                      "Input Metric",
                                      "An input metric is a value that evaluators enter during an evaluation.");
  FrameInspector = new TFrameQVScorecardInspector(this);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(8, 8, 8, 0);
  body->addWidget(FrameInspector, 1);
  layout->addLayout(body, 1);
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel, [this] { return StoreAndValidate(); })
      ->setContentsMargins(8, 0, 8, 0);
  SetWidth(520);
  SetHeight(480);
}

// Members are destroyed before the base class deletes child widgets, so without this call the
// inspector would outlive the copy it shows.
TFormQVScorecardInputMetricProperties::~TFormQVScorecardInputMetricProperties() {
  // The rows point into the copy.
  FrameInspector->Show(nullptr);
}

void TFormQVScorecardInputMetricProperties::Load(TQVSchemaFieldDefinition* definition,
                                                 TQVSchemaFieldDefinitions* fieldDefinitions,
                                                 TQVScorecardMetricDefinitions* metricDefinitions) {
  // On a second Load the assignment to FDefinition frees the previous copy, so the inspector has
  // to let go of it first.
  FrameInspector->Show(nullptr);
  FFieldDefinitions = fieldDefinitions;
  FMetricDefinitions = metricDefinitions;
  if (definition) {
    // The copy is created from the definition's runtime class, which keeps a derived type, and its
    // content is carried over as XML.
    FDefinition = TQVDataObject::As<TQVSchemaFieldDefinition>(definition->ClassType().Create());
    FDefinition->SetXML(definition->GetXML());
  } else {
    FDefinition = TQVSchemaFieldDefinition::Create();
  }
  FrameInspector->SetOptOutLocked(true);
  FrameInspector->ShowDefinition(FDefinition.get());
}

bool TFormQVScorecardInputMetricProperties::Execute(TQVSchemaFieldDefinition* definition,
                                                    TQVSchemaFieldDefinitions* fieldDefinitions,
                                                    TQVScorecardMetricDefinitions* metricDefinitions) {
  Load(definition, fieldDefinitions, metricDefinitions);
  return ShowModal() == mrOk;
}

// SaveAll comes first because the checks read the copy, not the rows. After a failed check the
// copy keeps the entered values, and the inspector goes on showing it.
bool TFormQVScorecardInputMetricProperties::StoreAndValidate() {
  try {
    FrameInspector->SaveAll();
    if (FDefinition->GetDisplayName().GetAsString().empty())
      throw EQuarnelError(TranslatedText(SErrorInvalidPrompt));
    if (!FDefinition->Validate()) return false;
    // The name is checked against the existing metrics only when both collections were given to
    // Load.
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

// With an OK result or an unmodified inspector there is no prompt, and canClose stays as the
// caller set it.
void TFormQVScorecardInputMetricProperties::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FrameInspector->Modified()) return;
  AskToSaveScorecardChanges(this, canClose, [this] { return StoreAndValidate(); });
}
