/*
 * Edits a project's three solver settings in a modal dialog, with FEdit holding the values between
 * the XML and the controls. Execute loads FEdit and fills the controls, then blocks until the
 * dialog closes. User edits mark FEdit as changed, which enables Finish, and Finish copies the
 * controls back and checks them before closing. FLoading is the shared guard that keeps the code's
 * own writes to the controls from counting as edits. A caller takes the result from GetOptionsXml,
 * which reads the controls again.
 */
#include "client/optimization/ui/UnitFormBidOptimizationSolverOptions.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

TFormBidOptimizationSolverOptions::TFormBidOptimizationSolverOptions(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationSolverOptions");
  SetCaption("Solver Options");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(520);
  SetHeight(340);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Specify the Solver Options for this Project",
                              "While the default options work ideally for most projects, you may want to customize the "
                              "options to possibly gain better precision and better performance.");
  auto* group = new QGroupBox("Specify the Solver Options", this);
  group->setObjectName("GroupBoxOptions");
  auto* form = new QFormLayout(group);
  EditIntegralityTolerance = new TFloatSpinEdit(group, "EditIntegralityTolerance");
  EditIntegralityTolerance->SetFloatFormat("0.##########");
  EditIntegralityTolerance->SetIncrement(0.00001);
  ComboBoxProbing = new TComboBox(group, "ComboBoxProbing");
  ComboBoxProbing->SetStyle(TComboBoxStyle::csDropDownList);
  // The order matters: the item index is translated to the stored probing value by ProbingIndex
  // and ProbingOfIndex, so a reordered list needs both changed.
  ComboBoxProbing->SetItems({"No Probing", "Auto Determine Best Strategy", "Moderate Probing", "Aggressive Probing",
                             "Very Aggressive Probing"});
  ComboBoxAggressiveCuts = new TComboBox(group, "ComboBoxAggressiveCuts");
  ComboBoxAggressiveCuts->SetStyle(TComboBoxStyle::csDropDownList);
  // Here the item index itself is the stored value: 0 for the automatic strategy, 1 for aggressive
  // cuts.
  ComboBoxAggressiveCuts->SetItems({"Auto Determine Best Strategy", "Aggressive Cuts"});
  const auto row = [&](const char* name, const char* caption, QWidget* control) {
    auto* label = new QLabel(caption, group);
    label->setObjectName(name);
    label->setBuddy(control);
    form->addRow(label, control);
  };
  row("LabelIntegralityTolerance", "&Integer Tolerance:", EditIntegralityTolerance);
  row("LabelProbing", "&Probing:", ComboBoxProbing);
  row("LabelAggressiveCuts", "Solution &Cuts:", ComboBoxAggressiveCuts);
  layout->addWidget(group, 1);
  CreateFinishButtonRow(*this, layout, BidOptimizationSolverOptionsHelpContext);
  ActionBack->SetEnabled(false);

  const auto changed = [this] {
    if (FLoading) return;
    FEdit.Changed = true;
    ActionFinishUpdate();
  };
  // The tolerance needs both hooks, since textEdited reports each keystroke, so Finish can be
  // enabled while the number is still being typed.
  EditIntegralityTolerance->OnValueChanged = [changed](TFloatSpinEdit*) { changed(); };
  QObject::connect(EditIntegralityTolerance, &QLineEdit::textEdited, this, [changed] { changed(); });
  ComboBoxProbing->OnChange = [changed](TComboBox*) { changed(); };
  ComboBoxAggressiveCuts->OnChange = [changed](TComboBox*) { changed(); };
}

bool TFormBidOptimizationSolverOptions::Execute(const std::string& optionsXml, const TXMLNode& modelRoot) {
  Load(optionsXml, modelRoot);
  return ShowModal() == mrOk;
}

void TFormBidOptimizationSolverOptions::Load(const std::string& optionsXml, const TXMLNode& modelRoot) {
  FEdit.Load(optionsXml, modelRoot);
  FLoading = true;
  EditIntegralityTolerance->SetValue(static_cast<double>(FEdit.Options.IntegralityTolerance));
  ComboBoxProbing->SetItemIndex(TBidOptimizationSolverOptionsEdit::ProbingIndex(FEdit.Options.Probing));
  ComboBoxAggressiveCuts->SetItemIndex(FEdit.Options.AggressiveCuts);
  FLoading = false;
  // Cleared after the controls are filled, so Finish starts disabled and stays so until the first
  // edit.
  FEdit.Changed = false;
  ActionFinishUpdate();
}

// CommitText comes before Value so that a tolerance still being typed is included. FLoading is
// raised meanwhile, so reading doesn't mark the options as changed, and then gets its former value
// back rather than false, which keeps a guard set by a caller.
void TFormBidOptimizationSolverOptions::ReadControls() {
  const bool loading = FLoading;
  FLoading = true;
  EditIntegralityTolerance->CommitText();
  FLoading = loading;
  FEdit.Options.IntegralityTolerance = EditIntegralityTolerance->Value();
  FEdit.Options.Probing = TBidOptimizationSolverOptionsEdit::ProbingOfIndex(ComboBoxProbing->ItemIndex());
  FEdit.Options.AggressiveCuts = ComboBoxAggressiveCuts->ItemIndex();
}

std::string TFormBidOptimizationSolverOptions::GetOptionsXml() {
  ReadControls();
  return FEdit.GetOptionsXml();
}

void TFormBidOptimizationSolverOptions::ActionFinishExecute() {
  // A value out of range keeps the dialog open with its message.
  ReadControls();
  // Must precede the modal result: Execute returns true only for mrOk, so an exception here leaves
  // that result unset.
  CheckSolverOptions(FEdit.Options);
  SetModalResult(mrOk);
}

void TFormBidOptimizationSolverOptions::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(FEdit.Changed);
}

void TFormBidOptimizationSolverOptions::ActionHelpExecute() { ShowContextHelp(BidOptimizationSolverOptionsHelpContext); }
