/*
 * Puts the same metric administration frame into two modal windows. The first is for maintenance:
 * it lists disabled metrics, a double click edits, and Execute returns nothing. The second is a
 * picker: it hides disabled metrics, a double click accepts, and OK follows the frame's selection.
 * In both, Load sets the frame's display option before filling it, and Execute is Load followed by
 * the modal loop. After a true result from the picker, the caller asks GetSelectedMetric for the
 * choice.
 */
#include "client/performance/ui/UnitFormQVScorecardMetricAdministration.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int AdministrationHelpContext = 4702;
constexpr int SelectHelpContext = 4704;

}  // namespace

// ---- Metric Administration ---------------------------------------------------------------------------

TFormQVScorecardMetricAdministration::TFormQVScorecardMetricAdministration(QWidget* owner) : TQuarnelForm(owner) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardMetricAdministration", "Metric Administration", "Metric Administration",
      "Create and manage the input metrics, calculated metrics, and statements available within your scorecards.  "
      "Input metrics require input, while calculated metrics calculates its value from other metrics using a "
      "formula.");
  FrameMetricAdministration = new TFrameQVScorecardMetricAdministration(this);
  FrameMetricAdministration->OnHelp = [] { ShowHelpTopic(AdministrationHelpContext); };
  // A double click follows the state of the edit action, so it does nothing while editing is
  // disabled in the frame.
  FrameMetricAdministration->OnDblClick = [](TFrameQVScorecardMetricAdministration* frame) {
    if (frame->ActionEdit->isEnabled()) frame->ActionEdit->trigger();
  };
  layout->addWidget(FrameMetricAdministration, 1);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(8, 0, 8, 0);
  row->addStretch(1);
  ButtonClose = new TButton(this, "ButtonClose", "Close");
  // One button serves as both the cancel and the default button, so Esc and Enter both close the
  // window. Its mrOk result is not used by Execute.
  ButtonClose->SetCancel(true);
  ButtonClose->SetDefault(true);
  ButtonClose->SetModalResult(mrOk);
  row->addWidget(ButtonClose);
  layout->addLayout(row);
  SetWidth(900);
  SetHeight(620);
}

void TFormQVScorecardMetricAdministration::Load(TQVScorecardMetricDefinitions* metricDefinitions,
                                                TQVSchemaFieldDefinitions* fieldDefinitions) {
  // Set before the frame loads, so that the list is filled with disabled metrics included.
  FrameMetricAdministration->SetShowDisabled(true);
  FrameMetricAdministration->Load(metricDefinitions, fieldDefinitions);
}

void TFormQVScorecardMetricAdministration::Execute(TQVScorecardMetricDefinitions* metricDefinitions,
                                                   TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(metricDefinitions, fieldDefinitions);
  ShowModal();
}

// ---- Metric Select -----------------------------------------------------------------------------------

TFormQVScorecardMetricAdministrationSelect::TFormQVScorecardMetricAdministrationSelect(QWidget* owner)
    : TQuarnelForm(owner) {
  // Changing window flags hides a window that is already visible, so this belongs here, before the
  // first show.
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowSystemMenuHint, true);
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardMetricAdministrationSelect", "Metric Select", "Metric Select",
      "Select the metrics to add to the scorecard.");
  FrameMetricAdministration = new TFrameQVScorecardMetricAdministration(this);
  FrameMetricAdministration->OnHelp = [] { ShowHelpTopic(SelectHelpContext); };
  FrameMetricAdministration->OnChange = [this](TFrameQVScorecardMetricAdministration*) { UpdateOK(); };
  // Disabling the selected metric need not move the selection, yet it makes the metric unusable
  // here, so OK is worked out again.
  FrameMetricAdministration->OnAfterDisable = [this](TFrameQVScorecardMetricAdministration*) { UpdateOK(); };
  FrameMetricAdministration->OnDblClick = [this](TFrameQVScorecardMetricAdministration*) { FrameDblClick(); };
  layout->addWidget(FrameMetricAdministration, 1);
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel)->setContentsMargins(8, 0, 8, 0);
  SetWidth(900);
  SetHeight(620);
  // Has to follow AddModalOkCancelRow, which sets ButtonOK; UpdateOK dereferences that pointer.
  UpdateOK();
}

void TFormQVScorecardMetricAdministrationSelect::SetKinds(int kinds) { FrameMetricAdministration->SetKinds(kinds); }

void TFormQVScorecardMetricAdministrationSelect::SetAllowDelete(bool value) {
  FrameMetricAdministration->SetAllowDelete(value);
}

void TFormQVScorecardMetricAdministrationSelect::Load(TQVScorecardMetricDefinitions* metricDefinitions,
                                                      TQVSchemaFieldDefinitions* fieldDefinitions) {
  FrameMetricAdministration->SetShowDisabled(false);
  FrameMetricAdministration->Load(metricDefinitions, fieldDefinitions);
  // Loading can leave a different selection or none, so the button is brought into line before the
  // window shows.
  UpdateOK();
}

bool TFormQVScorecardMetricAdministrationSelect::Execute(TQVScorecardMetricDefinitions* metricDefinitions,
                                                         TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(metricDefinitions, fieldDefinitions);
  return ShowModal() == mrOk;
}

// SelectedMetric fills the local variable and tells whether a metric is selected. Without one,
// SelectableMetric receives nullptr in place of the unfilled variable.
TQVDataObject* TFormQVScorecardMetricAdministrationSelect::GetSelectedMetric() const {
  TSystemMetric metric;
  return SelectableMetric(FrameMetricAdministration->SelectedMetric(metric) ? &metric : nullptr);
}

// Enabled is read only after SelectedMetric has filled the variable; the order of the two
// conditions matters. A group or a disabled metric leaves OK greyed out.
void TFormQVScorecardMetricAdministrationSelect::UpdateOK() {
  TSystemMetric metric;
  ButtonOK->setEnabled(FrameMetricAdministration->SelectedMetric(metric) && metric.Enabled);
}

// A double click does not pass through ButtonOK, so it makes its own check. A group leaves the
// window open, and a disabled metric raises an error that is shown here instead of reaching Qt.
void TFormQVScorecardMetricAdministrationSelect::FrameDblClick() {
  try {
    if (GetSelectedMetric()) SetModalResult(mrOk);
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}
