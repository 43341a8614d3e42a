/*
 * Lets the user pick one or more metrics from a list frame in a modal window. Load passes the
 * selection mode and the kinds to the frame before filling it, and Execute then runs the dialog.
 * OK and double click both require a selection that isn't empty, and the caller reads the result
 * through GetSelected.
 */
#include "client/performance/ui/UnitFormQVScorecardMetricSelect.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/performance/ui/UnitFrameQVSystemMetricListView.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"

TFormQVScorecardMetricSelect::TFormQVScorecardMetricSelect(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVScorecardMetricSelect");
  SetCaption("Metric Selection");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  FrameListView = new TFrameQVSystemMetricListView(this);
  layout->addWidget(FrameListView, 1);
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  FrameListView->OnSelectionChange = [this](TFrameQVSystemMetricListView*) { UpdateOK(); };
  FrameListView->OnDblClick = [this](TFrameQVSystemMetricListView*) { FrameListViewDblClick(); };
  SetWidth(560);
  SetHeight(420);
  // Comes last because it needs both the list frame and the OK button.
  UpdateOK();
}

void TFormQVScorecardMetricSelect::Load(TQVScorecardMetricDefinitions* metricDefinitions,
                                        TQVSchemaFieldDefinitions* fieldDefinitions, bool multiSelect, int kinds) {
  FrameListView->SetMultiSelect(multiSelect);
  FrameListView->SetKinds(kinds);
  FrameListView->Load(metricDefinitions, fieldDefinitions);
  UpdateOK();
}

bool TFormQVScorecardMetricSelect::Execute(TQVScorecardMetricDefinitions* metricDefinitions,
                                           TQVSchemaFieldDefinitions* fieldDefinitions, bool multiSelect, int kinds) {
  Load(metricDefinitions, fieldDefinitions, multiSelect, kinds);
  return ShowModal() == mrOk;
}

// The reference leads into the list frame, so a caller that needs the pointers after the dialog is
// gone has to copy them first.
const std::vector<TQVDataObject*>& TFormQVScorecardMetricSelect::GetSelected() const {
  return FrameListView->Selected();
}

void TFormQVScorecardMetricSelect::UpdateOK() { ButtonOK->setEnabled(!FrameListView->Selected().empty()); }

// A double click can arrive with nothing selected; the window then stays open, by the same test
// that greys out OK.
void TFormQVScorecardMetricSelect::FrameListViewDblClick() {
  if (!FrameListView->Selected().empty()) {
    SetModalResult(mrOk);
  }
}
