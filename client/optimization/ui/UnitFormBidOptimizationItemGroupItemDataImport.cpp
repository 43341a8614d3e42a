/*
 * Puts a data import frame into a resizable modal dialog with a finish button row. Execute passes
 * the event and two dimensions to the frame, shows the window and returns true when it closes with
 * mrOk. Finish has the frame validate its current cell before closing, and GetXml returns what the
 * frame builds.
 */
#include "client/optimization/ui/UnitFormBidOptimizationItemGroupItemDataImport.h"

#include <QVBoxLayout>

#include "client/optimization/ui/UnitFrameBidOptimizationDataImport.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

TFormBidOptimizationDataImportQuantities::TFormBidOptimizationDataImportQuantities(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationDataImportQuantities");
  SetCaption("Import Data");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(900);
  SetHeight(600);
  auto* layout = new QVBoxLayout(this);
  Frame = new TFrameBidOptimizationDataImportQuantities(this);
  layout->addWidget(Frame, 1);
  CreateFinishButtonRow(*this, layout, 0);
  ActionBack->SetEnabled(false);
}

void TFormBidOptimizationDataImportQuantities::Load(const TXMLNode& eventRoot, int firstDimension, int secondDimension) {
  Frame->Initialize(eventRoot, firstDimension, secondDimension);
}

bool TFormBidOptimizationDataImportQuantities::Execute(const TXMLNode& eventRoot, int firstDimension, int secondDimension) {
  Load(eventRoot, firstDimension, secondDimension);
  return ShowModal() == mrOk;
}

std::string TFormBidOptimizationDataImportQuantities::GetXml() { return Frame->GetXml(); }

void TFormBidOptimizationDataImportQuantities::ActionFinishExecute() {
  // Comes before the modal result so that an exception from the check leaves the window open.
  Frame->ValidateCurrentCell();
  SetModalResult(mrOk);
}
