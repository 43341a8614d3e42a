/*
 * Runs the modal step in which a user picks the target of a company merge and confirms it. Prepare
 * borrows the caller's merge object, and the form reads names from it and writes the picked target
 * straight into it, without a working copy. Each change of target goes through ShowNames and an
 * update of the OK action, so the labels and the button agree with the merge. OK validates and
 * asks for confirmation before it closes the window; the merge itself is not sent from here.
 */
#include "client/suppliers/ui/UnitFormQVMergeCompanies.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/suppliers/UnitCompanyMerge.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Text in the model is UTF-8 in std::string, which is what fromStdString expects; Qt widgets need
// a QString.
QString MergeText(const std::string& text) { return QString::fromStdString(text); }

// Company names are shown as they are: an "&" is no accelerator here.
void SetPlainText(QLabel* label, const std::string& text) {
  // With a fixed plain format Qt does not guess at rich text, so a company named "<b>Acme</b>"
  // shows its brackets instead of turning bold.
  label->setTextFormat(Qt::PlainText);
  label->setText(MergeText(text));
}

}  // namespace

// Builds the controls without any company data. FMerge is still null here, so the handlers below
// must cope with being run before Prepare.
TFormQVMergeCompanies::TFormQVMergeCompanies(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVMergeCompanies");
  SetCaption("Merging Companies");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(520, 300);
  // Held as a replaceable function, so a caller can put in another picker before the target is
  // selected.
  PickerFactory = [] { return CreateCompanyPicker(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  header->setAttribute(Qt::WA_StyledBackground, true);
  header->setStyleSheet("#PanelHeader { background: white; }");
  auto* headerLayout = new QVBoxLayout(header);
  LabelTitle = new QLabel("Select a Target Company", header);
  LabelTitle->setObjectName("LabelTitle");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  LabelDescriptionTitle = new QLabel(
      "During the merge, Bidvane will move all data including users, projects, documents, etc. into the target company.",
      header);
  LabelDescriptionTitle->setObjectName("LabelDescriptionTitle");
  LabelDescriptionTitle->setWordWrap(true);
  headerLayout->addWidget(LabelTitle);
  headerLayout->addWidget(LabelDescriptionTitle);
  layout->addWidget(header);

  ActionList = new TActionList(this, "ActionList");
  ActionSelectTarget = ActionList->AddAction("ActionSelectTarget", "Select Company...");
  ActionSelectTarget->SetHint("Select the company you wish to merge into.");
  ActionSelectTarget->OnExecute = [this](TAction*) { SafeCall(this, [this] { ActionSelectTargetExecute(); }); };
  ActionOK = ActionList->AddAction("ActionOK", "OK");
  ActionOK->OnExecute = [this](TAction*) { SafeCall(this, [this] { ActionOKExecute(); }); };
  // Enabled only with a merge set and a target chosen. The null test comes first because the
  // action can be updated before Prepare has run.
  ActionOK->OnUpdate = [this](TAction* a) { a->SetEnabled(FMerge && MergeTargetChosen(*FMerge)); };
  ActionHelp = ActionList->AddAction("ActionHelp", "Help");
  ActionHelp->OnExecute = [](TAction*) { ShowFormHelp(MergeCompaniesHelpContext); };

  auto* body = new QGridLayout();
  body->setContentsMargins(12, 12, 12, 12);
  body->setVerticalSpacing(4);
  LabelMergeCompany = new QLabel("Company Being Deleted", this);
  LabelMergeCompany->setObjectName("LabelMergeCompany");
  LabelMergeCompany->setFont(bold);
  LabelMergeCompanyName = new QLabel(this);
  LabelMergeCompanyName->setObjectName("LabelMergeCompanyName");
  LabelTargetCompany = new QLabel("Target Company", this);
  LabelTargetCompany->setObjectName("LabelTargetCompany");
  LabelTargetCompany->setFont(bold);
  LabelTargetName = new QLabel(this);
  LabelTargetName->setObjectName("LabelTargetName");
  ButtonSelectTarget = new TButton(this, "ButtonSelectTarget", ActionSelectTarget->Caption());
  BindButton(ButtonSelectTarget, ActionSelectTarget);
  ButtonSelectTarget->setToolTip(MergeText(ActionSelectTarget->Hint()));
  body->addWidget(LabelMergeCompany, 0, 0, 1, 2);
  body->addWidget(LabelMergeCompanyName, 1, 0, 1, 2);
  body->setRowMinimumHeight(2, 10);
  body->addWidget(LabelTargetCompany, 3, 0, 1, 2);
  body->addWidget(LabelTargetName, 4, 0);
  body->addWidget(ButtonSelectTarget, 4, 1);
  body->setColumnStretch(0, 1);
  layout->addLayout(body);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(12, 0, 12, 12);
  buttons->addStretch(1);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  // Cancel closes through its modal result alone and needs no action; Execute then returns false.
  ButtonCancel->SetModalResult(mrCancel);
  ButtonHelp = new TButton(this, "ButtonHelp", ActionHelp->Caption());
  BindButton(ButtonHelp, ActionHelp);
  ButtonFinish = new TButton(this, "ButtonFinish", ActionOK->Caption());
  BindButton(ButtonFinish, ActionOK);
  ButtonFinish->setDefault(true);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonHelp);
  buttons->addWidget(ButtonFinish);
  layout->addLayout(buttons);
}

TFormQVMergeCompanies::~TFormQVMergeCompanies() = default;

// Keeps only a pointer, so the merge object must outlive the use of this form. OK is updated at
// once because the merge may arrive with a target already chosen.
void TFormQVMergeCompanies::Prepare(TQVMergeCompanies& merge) {
  FMerge = &merge;
  ShowNames();
  ActionOK->Update();
}

bool TFormQVMergeCompanies::Execute(TQVMergeCompanies& merge) {
  Prepare(merge);
  return ShowModal() == mrOk;
}

// Reads both names afresh from the merge, so it can be called after any change to it.
void TFormQVMergeCompanies::ShowNames() {
  if (!FMerge) return;
  SetPlainText(LabelMergeCompanyName, FMerge->GetSlaveCompany().GetName().GetText());
  SetPlainText(LabelTargetName, MergeTargetCaption(*FMerge));
}

// Replaces the target only after a completed pick.
void TFormQVMergeCompanies::ActionSelectTargetExecute() {
  if (!FMerge) return;
  std::unique_ptr<ICompanyPicker> picker = PickerFactory();
  std::string text;
  // No picker, a cancelled pick and an empty result are treated alike: the earlier target stays
  // and nothing is redrawn.
  if (!picker || !picker->SelectCompaniesOrUsers(cpmPickOneCompany, text) || text.empty()) return;
  // The merge must take the pick before the labels and the OK state are refreshed, since both are
  // derived from it.
  TakePickedMergeTarget(*FMerge, text);
  ShowNames();
  ActionOK->Update();
}

// Each early return leaves the window open with the chosen target, so the user can pick again or
// cancel.
void TFormQVMergeCompanies::ActionOKExecute() {
  if (!FMerge) return;
  const std::string question = MergeFinalPrompt(*FMerge);
  // Missing or equal companies and different types raise their messages here.
  if (!FMerge->Validate()) return;
  // The extra question comes before the final one, so a merge that needs it takes two
  // confirmations and any other merge takes one. Any answer but Yes, closing the box included,
  // stops here.
  if (MergeNeedsInactivePrompt(*FMerge) &&
      MessageDlg(::Translate(NsMergeCompanies, SMergeInactivePrompt), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // Reached only after validation and every question asked; this is what makes Execute return
  // true.
  SetModalResult(mrOk);
}
