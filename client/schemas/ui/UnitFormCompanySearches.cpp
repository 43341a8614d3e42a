/*
 * Lets the user load a stored search rule or save the editor's rule under a name and group, using
 * one form with a page for each task. Execute sets the form up, restores its placement and shows
 * it; OK then hands the chosen or saved name to the model's Finish. The model, created anew by
 * SetUp, does the renaming, deleting, grouping and saving, while the form mirrors it in lists.
 * FChanging counts nested updates made by code and mutes the handlers that would react to them.
 * UpdateOK decides when the dialog can be confirmed.
 */
#include "client/schemas/ui/UnitFormCompanySearches.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/shell/ui/UnitSMFormUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const std::string& caption) {
  auto* label = new QLabel(Q(caption), parent);
  label->setObjectName(name);
  return label;
}

void ShowError(const std::string& text) { MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}); }

}  // namespace

// Builds both pages; SetUp later chooses one and fills it. There is no model yet at this point, so
// handlers that run early depend on the null test in UpdateOK.
TFormCompanySearches::TFormCompanySearches(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCompanySearches");
  SetCaption(SCompanySearchesCaption);
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(420, 480);

  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  TabLoad = new TTabSheet(PageControl, "TabLoad", "Load");
  auto* load = new QVBoxLayout(TabLoad);
  ComboSearchGroup = new TComboBox(TabLoad, "ComboSearchGroup");
  ComboSearchGroup->SetStyle(TComboBoxStyle::csDropDownList);
  // Refills the list for a choice by the user. While SetUp fills the combo this stays quiet, and
  // SetUp calls FillList itself afterwards.
  ComboSearchGroup->OnChange = [this](TComboBox*) {
    if (FChanging == 0) FillList();
  };
  ListViewSearches = new TListView(TabLoad, "ListViewSearches");
  ListViewSearches->AddColumn("", 360);
  // Allows rules to be renamed in place; the new text arrives in OnEdited below.
  ListViewSearches->SetReadOnly(false);
  ListViewSearches->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateOK(); };
  ListViewSearches->OnEdited = [this](TListView*, TListItem* item, std::string& text) {
    if (FChanging == 0) ListViewEdited(item->Index(), text);
  };
  ListViewSearches->installEventFilter(this);
  load->addWidget(ComboSearchGroup);
  load->addWidget(ListViewSearches, 1);

  TabSave = new TTabSheet(PageControl, "TabSave", "Save");
  auto* save = new QGridLayout(TabSave);
  LabelOldNameLabel = NewLabel(TabSave, "LabelOldNameLabel", "Name");
  LabelOldName = NewLabel(TabSave, "LabelOldName", "");
  LabelNewName = NewLabel(TabSave, "LabelNewName", "Save As Name");
  EditNewName = new QLineEdit(TabSave);
  EditNewName->setObjectName("EditNewName");
  connect(EditNewName, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  LabelSaveGroup = NewLabel(TabSave, "LabelSaveGroup", "Group");
  ComboSaveGroup = new TComboBox(TabSave, "ComboSaveGroup");
  ComboSaveGroup->SetStyle(TComboBoxStyle::csDropDownList);
  // Needs no FChanging test, since UpdateOK only recomputes the button state and changes no data.
  ComboSaveGroup->OnChange = [this](TComboBox*) { UpdateOK(); };
  ButtonAddGroup = new TButton(TabSave, "ButtonAddGroup", "Add Group");
  ButtonAddGroup->OnClick = [this](TButton*) { ButtonAddGroupClick(); };
  save->addWidget(LabelOldNameLabel, 0, 0);
  save->addWidget(LabelOldName, 0, 1, 1, 2);
  save->addWidget(LabelNewName, 1, 0);
  save->addWidget(EditNewName, 1, 1, 1, 2);
  save->addWidget(LabelSaveGroup, 2, 0);
  save->addWidget(ComboSaveGroup, 2, 1);
  save->addWidget(ButtonAddGroup, 2, 2);
  save->setColumnStretch(1, 1);
  save->setRowStretch(3, 1);
  layout->addWidget(PageControl, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->SetDefault(true);
  // OK has no modal result of its own, unlike Cancel, so ButtonOKClick can keep the dialog open
  // when saving or finishing fails.
  ButtonOK->OnClick = [this](TButton*) { ButtonOKClick(); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
}

TFormCompanySearches::~TFormCompanySearches() = default;

// Loading and saving remember separate placements: the name ends in ".1" for loading and ".0" for
// saving. It depends on FLoadUsage, so SetUp must run first.
std::string TFormCompanySearches::PlacementName() const {
  return FormClassName() + "." + IntToStr(FLoadUsage ? 1 : 0);
}

// Replaces the model and prepares the page for the given use. editorRule may be an empty node,
// which in save mode is treated as a new rule, as is one without a rule ID.
void TFormCompanySearches::SetUp(bool loadUsage, const TXMLNode& rules, int usage, const TXMLNode& editorRule) {
  FLoadUsage = loadUsage;
  FModel = std::make_unique<TCompanySearchesModel>(rules, usage, editorRule);
  ++FChanging;
  // Both tabs are hidden and the page is chosen by code, so the user sees just the page for the
  // current task and cannot switch.
  TabLoad->SetTabVisible(false);
  TabSave->SetTabVisible(false);
  PageControl->SetActivePage(loadUsage ? TabLoad : TabSave);
  resize(width(), loadUsage ? 480 : 280);

  // Kept in the same order as the combo's items, because FillList uses the combo index to look up
  // the group entry here.
  FSearchGroups = FModel->SearchGroupEntries();
  std::vector<std::string> names;
  for (const TRuleGroupEntry& group : FSearchGroups) names.push_back(group.Name);
  ComboSearchGroup->SetItems(names);
  ComboSearchGroup->SetItemIndex(names.empty() ? -1 : 0);
  ButtonOK->setEnabled(false);
  const std::string word = FModel->UsageWord(true);
  LabelOldNameLabel->setText(Q(Format(CompanySearchesText(SRuleName), {word})));
  const std::string ruleId = editorRule ? editorRule.GetAttribute("ruleid") : std::string();
  if (loadUsage) {
    SetCaption(Format(CompanySearchesText(SLoadRule), {word}));
    ListViewSearches->SetColumnCaption(0, Format(CompanySearchesText(SRuleName), {word}));
    FillSaveGroups({});
  } else {
    SetCaption(Format(CompanySearchesText(SSaveRule), {word}));
    // An existing rule offers its own name and group as defaults, so it can be saved again
    // unchanged; a new rule starts with an empty name and no group.
    if (!ruleId.empty()) {
      const std::string name = editorRule.GetAttribute("name");
      LabelOldName->setText(Q(name));
      EditNewName->setText(Q(name));
      FillSaveGroups(editorRule.GetAttribute("rulegroupid"));
    } else {
      LabelOldName->setText(Q(Format(CompanySearchesText(SNewRule), {FModel->UsageWord(false)})));
      EditNewName->clear();
      FillSaveGroups({});
    }
  }
  --FChanging;
  // The combo's handler was muted during the fill, so the list has to be filled explicitly for the
  // first group.
  if (loadUsage) {
    FillList();
    ListViewSearches->setFocus();
  } else {
    EditNewName->setFocus();
  }
  UpdateOK();
}

// Fills the combo in the order of the model's groups, which ButtonOKClick relies on to turn the
// index into an ID. With group IDs "3" and "7", a selectId of "7" selects index 1. An empty or
// unknown ID selects nothing, and OK then stays disabled until a group is picked.
void TFormCompanySearches::FillSaveGroups(const std::string& selectId) {
  std::vector<std::string> names;
  int selected = -1;
  for (size_t i = 0; i < FModel->Groups().size(); ++i) {
    names.push_back(FModel->Groups()[i].Name);
    if (!selectId.empty() && FModel->Groups()[i].Id == selectId) selected = static_cast<int>(i);
  }
  // A counter rather than a flag, because SetUp calls this with its own count raised: it goes from
  // 1 to 2 and back to 1, so the handlers stay muted until SetUp is done.
  ++FChanging;
  ComboSaveGroup->SetItems(names);
  ComboSaveGroup->SetItemIndex(selected);
  --FChanging;
}

bool TFormCompanySearches::Execute(bool loadUsage, const TXMLNode& rules, int usage, const TXMLNode& editorRule) {
  SetUp(loadUsage, rules, usage, editorRule);
  // Comes after SetUp because the placement name depends on the use that SetUp records.
  SaveRestoreFormPlacement(this, "r", PlacementName());
  FPlacementRestored = true;
  return ShowModal() == mrOk;
}

void TFormCompanySearches::FormClose(TCloseAction& action) {
  (void)action;
  // Writes the placement only if Execute has restored one, so a form set up without Execute does
  // not overwrite the stored placement.
  if (FPlacementRestored) SaveRestoreFormPlacement(this, "w", PlacementName());
}

// Before SetUp there is no model, and an empty node is returned; GetSelectedRule does the same.
TXMLNode TFormCompanySearches::GetRulesDocument() const { return FModel ? FModel->Rules() : TXMLNode(); }

TXMLNode TFormCompanySearches::GetSelectedRule() const { return FModel ? FModel->SelectedRule() : TXMLNode(); }

void TFormCompanySearches::SetModified(bool modified) {
  if (FModel) FModel->SetModified(modified);
}

// Rebuilds the list for the chosen group. It uses the model without a test, so SetUp must have
// run. Rebuilding drops the old items, so the OK state is recomputed at the end.
void TFormCompanySearches::FillList() {
  ++FChanging;
  ListViewSearches->ClearItems();
  const int index = ComboSearchGroup->ItemIndex();
  // With no valid combo selection the rules of any group are listed. A selected entry whose ID is
  // not a number, such as an empty one, stands for the rules without a group.
  const int groupId = index >= 0 && index < static_cast<int>(FSearchGroups.size())
                          ? StrToIntDef(FSearchGroups[static_cast<size_t>(index)].Id, NoGroupId)
                          : AnyGroupId;
  for (const TXMLNode& rule : FModel->RulesOfGroup(groupId)) {
    TListItem* item = ListViewSearches->AddItem(rule.GetAttribute("name"));
    // Each item carries its rule, so renaming, deleting and loading work on that rule and do not
    // depend on list positions or captions.
    item->SetData(std::make_shared<TXMLNode>(rule));
  }
  --FChanging;
  UpdateOK();
}

// Loading needs exactly one selected rule. Saving needs a group and a name that is not blank: a
// name of spaces alone is trimmed to nothing and keeps OK disabled.
void TFormCompanySearches::UpdateOK() {
  if (FModel == nullptr) return;
  if (FLoadUsage) {
    ButtonOK->setEnabled(ListViewSearches->SelectedCount() == 1);
  } else {
    ButtonOK->setEnabled(!Trim(EditNewName->text().toStdString()).empty() && ComboSaveGroup->ItemIndex() >= 0);
  }
}

// The text parameter goes both ways: it brings the typed name in and carries the name to show back
// out. After a rename it is read from the rule, so the list shows what was stored; on a name
// conflict it returns to the item's caption and the error is shown.
void TFormCompanySearches::ListViewEdited(int index, std::string& text) {
  TListItem* item = ListViewSearches->Items(index);
  const TXMLNode rule = *item->DataAs<TXMLNode>();
  try {
    FModel->Rename(rule, text);
    text = rule.GetAttribute("name");
  } catch (const ECompanySearchNameConflict& error) {
    text = item->Caption();
    ShowError(error.what());
  }
}

void TFormCompanySearches::DeleteSelected() {
  TListItem* item = ListViewSearches->Selected();
  if (item == nullptr) return;
  if (MessageDlg(CompanySearchesText(SConfirmDelete), TMsgDlgType::mtConfirmation,
                 {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The model comes first because the rule is held by the list item, which is deleted on the next
  // line.
  FModel->Delete(*item->DataAs<TXMLNode>());
  item->Delete();
  UpdateOK();
}

// Delete in the list asks for confirmation and removes the selected rule. The key is consumed even
// when nothing is selected or the user declines.
bool TFormCompanySearches::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewSearches && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteSelected();
    return true;
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// Cancelling the prompt changes nothing. A new group is selected at once by refilling the combo
// from the model; a name conflict is shown and the earlier selection stays.
void TFormCompanySearches::ButtonAddGroupClick() {
  std::string name;
  if (!InputQuery(CompanySearchesText(SEnterPrompt), CompanySearchesText(SNamePrompt), name)) return;
  try {
    const TRuleGroupEntry group = FModel->AddGroup(name);
    // An empty ID means there is no group to select, so the combo is left as it is.
    if (group.Id.empty()) return;
    FillSaveGroups(group.Id);
  } catch (const ECompanySearchNameConflict& error) {
    ShowError(error.what());
  }
  UpdateOK();
}

// Loading passes on the selected rule's name; saving first stores the editor's rule under the
// trimmed name and group. Both end in Finish. An EQuarnelError from any of these steps is shown
// and the dialog stays open, so the modal result is set only after everything has succeeded.
void TFormCompanySearches::ButtonOKClick() {
  try {
    std::string name;
    if (FLoadUsage) {
      TListItem* item = ListViewSearches->Selected();
      if (item == nullptr) return;
      name = item->DataAs<TXMLNode>()->GetAttribute("name");
    } else {
      name = Trim(EditNewName->text().toStdString());
      const int group = ComboSaveGroup->ItemIndex();
      // The index refers to the model's groups in the order FillSaveGroups used. Without a
      // selection an empty group ID is passed instead of indexing with -1.
      FModel->SaveEditorRule(name, group >= 0 ? FModel->Groups()[static_cast<size_t>(group)].Id : std::string());
    }
    FModel->Finish(name);
  } catch (const EQuarnelError& error) {
    ShowError(error.what());
    return;
  }
  SetModalResult(mrOk);
}
