/*
 * Shows the global fields in a list and lets the user add, edit and delete them.
 * TEmailGlobalFieldList holds the data and the pending changes; Add and Edit run the field editor
 * dialog and hand its XML to ApplyEdit, after which FillList rebuilds the view and UpdateActions
 * refreshes the buttons. Nothing here calls Save before Finish, while closing in another way
 * leaves the question of saving to the list's CloseQuery. Load has to run before the actions, as
 * they use FList directly.
 */
#include "client/documents/ui/UnitFormEmailGlobalFields.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/documents/ui/UnitFormEmailGlobalFieldEditor.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"


// Fills the three button references for the caller, who must also add the returned layout to its
// own, since it has no parent yet. The form owns the buttons, and onFinish is moved into the
// Finish button's handler.
QHBoxLayout* GlobalFieldDialogButtons(TQuarnelForm* form, TButton*& finish, TButton*& cancel, TButton*& help,
                                      std::function<void()> onFinish) {
  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  finish = new TButton(form, "ButtonFinish", "&Finish");
  finish->SetDefault(true);
  finish->OnClick = [onFinish = std::move(onFinish)](TButton*) { onFinish(); };
  cancel = new TButton(form, "ButtonCancel", "Cancel");
  cancel->SetCancel(true);
  cancel->OnClick = [form](TButton*) { form->Close(); };
  help = new TButton(form, "ButtonHelp", "&Help");
  help->OnClick = [](TButton*) { ShowHelpTopic(HelpContextGlobalFields); };
  for (TButton* b : {finish, cancel, help}) bottom->addWidget(b);
  return bottom;
}

TFormEmailGlobalFields::TFormEmailGlobalFields(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEmailGlobalFields");
  SetCaption("Global Fields");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(620, 380);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  ListViewFields = new TListView(this, "ListViewFields");
  ListViewFields->SetReadOnly(true);
  ListViewFields->AddColumn("Name", 170);
  ListViewFields->AddColumn("Value", 300);
  // A column of zero width: it carries the row's ID, which FillList adds as the second subitem.
  ListViewFields->AddColumn("", 0);
  ListViewFields->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  ListViewFields->OnDblClick = [this](TListView*) {
    // A double click does not go through the button, so its enabled state is checked here.
    if (ButtonEdit->isEnabled()) ActionEditExecute();
  };
  top->addWidget(ListViewFields, 1);
  auto* side = new QVBoxLayout();
  ButtonAdd = new TButton(this, "ButtonAdd", "&Add Field. . .");
  ButtonAdd->OnClick = [this](TButton*) { ActionAddExecute(); };
  ButtonEdit = new TButton(this, "ButtonEdit", "&Edit Properties. . .");
  ButtonEdit->OnClick = [this](TButton*) { ActionEditExecute(); };
  ButtonDelete = new TButton(this, "ButtonDelete", "&Delete Field");
  ButtonDelete->OnClick = [this](TButton*) { ActionDeleteExecute(); };
  for (TButton* b : {ButtonAdd, ButtonEdit, ButtonDelete}) side->addWidget(b);
  side->addStretch();
  top->addLayout(side);
  layout->addLayout(top, 1);
  layout->addLayout(GlobalFieldDialogButtons(this, ButtonFinish, ButtonCancel, ButtonHelp, [this] { ButtonFinishClick(); }));
}

TFormEmailGlobalFields::~TFormEmailGlobalFields() = default;

void TFormEmailGlobalFields::Load() {
  FList = std::make_unique<TEmailGlobalFieldList>(GlobalSession(), HasSubdomainPermission(PermissionSubdomainGlobalFields));
  FList->Load();
  FillList();
}

bool TFormEmailGlobalFields::Execute() {
  Load();
  FSaved = false;
  // The modal result alone is not enough: a save made while closing through FormCloseQuery sets
  // FSaved but not mrOk.
  return ShowModal() == mrOk || FSaved;
}

// Adds the items in the order of Rows(), so an index in the view is also an index into the list;
// the actions rely on this. The default of -1 skips the selecting and focusing.
void TFormEmailGlobalFields::FillList(int selectRow) {
  ListViewFields->ClearItems();
  for (const TGlobalFieldRow& row : FList->Rows()) {
    TListItem* item = ListViewFields->AddItem(row.Name);
    item->SetImageIndex(row.ImageIndex);
    item->AddSubItem(row.Value);
    item->AddSubItem(row.ID);
  }
  if (selectRow >= 0) {
    ListViewFields->SetItemIndex(selectRow);
    ListViewFields->setFocus();
  }
  UpdateActions();
}

// The FList checks keep all three buttons off when the selection handler runs before Load.
void TFormEmailGlobalFields::UpdateActions() {
  const int row = ListViewFields->ItemIndex();
  ButtonEdit->setEnabled(FList && FList->CanEdit(row));
  ButtonDelete->setEnabled(FList && FList->CanDelete(row));
  ButtonFinish->setEnabled(FList && FList->Modified());
}

void TFormEmailGlobalFields::ActionAddExecute() {
  auto editor = CreateForm<TFormEmailGlobalFieldEditor>(this);
  if (!editor->Execute({}, FList->ListNode())) return;
  // The index -1 stands for a field that has no row yet. ApplyEdit returns the row to select after
  // the rebuild.
  FillList(FList->ApplyEdit(-1, editor->GetFieldXML()));
}

void TFormEmailGlobalFields::ActionEditExecute() {
  const int row = ListViewFields->ItemIndex();
  // Checked before Rows() is indexed, because this method can also be called without the button.
  if (!FList->CanEdit(row)) return;
  auto editor = CreateForm<TFormEmailGlobalFieldEditor>(this);
  if (!editor->Execute(FList->Rows()[row].Field.Xml(), FList->ListNode())) return;
  FillList(FList->ApplyEdit(row, editor->GetFieldXML()));
}

void TFormEmailGlobalFields::ActionDeleteExecute() {
  if (FList->Delete(ListViewFields->ItemIndex())) FillList();
}

// Save comes first: if it throws, FSaved and the modal result stay unset and the dialog is not
// reported as saved.
void TFormEmailGlobalFields::ButtonFinishClick() {
  FList->Save();
  FSaved = true;
  SetModalResult(mrOk);
}

void TFormEmailGlobalFields::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FList) return;
  bool saved = false;
  canClose = FList->CloseQuery(saved);
  // Adds to FSaved instead of overwriting it, so a save from an earlier close attempt still counts
  // in Execute's result.
  FSaved = FSaved || saved;
}
