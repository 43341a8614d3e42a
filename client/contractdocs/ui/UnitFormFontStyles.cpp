/*
 * Runs a modal dialog that edits a private copy of a list of text styles. Load copies the caller's
 * styles into FStyles, and Fill makes one tree row per record. A row holds the address of its
 * record, so the handlers go from the selected row through StyleOf to the record, change it and
 * then redraw the row. This needs a record in FStyles to stay at its address while others are
 * added or removed. The caller's list is not written to; after Execute returns true the result is
 * read through Styles().
 */
#include "client/contractdocs/ui/UnitFormFontStyles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contractdocs/ui/UnitFormTextStyleProperties.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormFontStyles::TFormFontStyles(QWidget* owner) : TForm(owner) {
  SetName("FormFontStyles");
  SetCaption("Text Styles");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  ActionList = new TActionList(this, "ActionList");
  // Adapts a handler without parameters to the action callback and drops the TAction* argument.
  // The inner lambda captures f by value because the parameter of run is gone by the time an
  // action fires.
  const auto run = [this](std::function<void()> f) { return [this, f](TAction*) { SafeCall(this, f); }; };
  ActionNew = ActionList->AddAction("ActionNew", "&New Text Style...", run([this] { ActionNewExecute(); }));
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit Text Style...", run([this] { ActionEditExecute(); }));
  ActionEdit->SetShortCut("Ctrl+Return");
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete Text Style", run([this] { ActionDeleteExecute(); }));
  ActionDelete->SetShortCut("Del");
  ActionSetAsDefault =
      ActionList->AddAction("ActionSetAsDefault", "&Set as Default", run([this] { ActionSetAsDefaultExecute(); }));
  ToolBar = new TToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete, ActionSetAsDefault}) ToolBar->addAction(action);
  layout->addWidget(ToolBar);
  ListViewStyles = new QTreeWidget(this);
  ListViewStyles->setObjectName("ListViewStyles");
  ListViewStyles->setRootIsDecorated(false);
  ListViewStyles->setHeaderLabels({"Style Name", "Font Name", "Size", "Options"});
  ListViewStyles->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewStyles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewStyles->header()->setSectionsClickable(false);
  ListViewStyles->setColumnWidth(0, 140);
  ListViewStyles->setColumnWidth(1, 140);
  ListViewStyles->setColumnWidth(2, 50);
  layout->addWidget(ListViewStyles, 1);
  // Sets ButtonOK and ButtonCancel, so it has to come before the connects below that use them.
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  connect(ListViewStyles, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double click calls the handler directly and not through ActionEdit, so the action's enabled
  // state is not consulted; ActionEditExecute checks the selection itself.
  connect(ListViewStyles, &QTreeWidget::itemDoubleClicked, this,
          [this] { SafeCall(this, [this] { ActionEditExecute(); }); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(520, 320);
  UpdateActions();
}

std::string TFormFontStyles::OptionsText(const TTextStyle& style) {
  std::string text;
  if (style.IsBold()) text += "Bold, ";
  if (style.IsItalic()) text += "Italic, ";
  if (style.IsUnderline()) text += "Underline, ";
  // Cuts the trailing ", ": bold and underline give "Bold, Underline, " with 17 characters, and
  // erasing from 15 leaves "Bold, Underline". With no option set, size() - 2 would wrap around,
  // hence the test for empty text.
  if (!text.empty()) text.erase(text.size() - 2);
  return text;
}

// Replaces the whole working list. Rows from an earlier Load refer to the former records, so Fill
// has to follow the Assign at once.
void TFormFontStyles::Load(const TTextStyles& styles) {
  FStyles.Assign(&styles);
  Fill();
}

bool TFormFontStyles::Execute(const TTextStyles& styles) {
  Load(styles);
  return ShowModal() == mrOk;
}

void TFormFontStyles::Fill() {
  ListViewStyles->clear();
  for (int i = 0; i < FStyles.Count(); ++i) {
    auto* item = new QTreeWidgetItem(ListViewStyles);
    // The address goes into column 0 under Qt::UserRole, the same place StyleOf reads;
    // ActionNewExecute stores it in the same way.
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&FStyles.GetItem(i))));
    RefreshItem(item);
  }
  UpdateActions();
}

TTextStyle* TFormFontStyles::StyleOf(QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<TTextStyle*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Gives nullptr unless exactly one row is selected, so the callers need only a null test.
QTreeWidgetItem* TFormFontStyles::SelectedItem() const {
  const auto items = ListViewStyles->selectedItems();
  return items.size() == 1 ? items.front() : nullptr;
}

void TFormFontStyles::RefreshItem(QTreeWidgetItem* item) {
  TTextStyle* style = StyleOf(item);
  if (style == nullptr) return;
  item->setText(0, QString::fromStdString(style->Name));
  // A style that is not the default gets an empty icon, which clears the mark when the default
  // moves to another row.
  item->setIcon(0, style->IsDefault ? GlyphIcon("\xE2\x9C\x93", true) : QIcon());
  item->setText(1, QString::fromStdString(style->FontName));
  item->setText(2, style->HasSize() ? QString::number(style->Size) : QString());
  item->setText(3, QString::fromStdString(OptionsText(*style)));
}

void TFormFontStyles::UpdateActions() {
  QTreeWidgetItem* item = SelectedItem();
  ActionNew->SetEnabled(true);
  ActionEdit->SetEnabled(item != nullptr);
  ActionDelete->SetEnabled(item != nullptr);
  // The null test has to come first because StyleOf(item) is dereferenced. The style that is
  // already the default cannot be set again.
  ActionSetAsDefault->SetEnabled(item != nullptr && !StyleOf(item)->IsDefault);
}

void TFormFontStyles::ActionNewExecute() {
  std::unique_ptr<TFormTextStyleProperties> dialog = CreateForm<TFormTextStyleProperties>(nullptr);
  // The record is added only after OK, so a cancelled dialog leaves both the list and the rows as
  // they were.
  if (!dialog->Execute(nullptr)) return;
  TTextStyle& style = FStyles.Add();
  style.Assign(dialog->Style());
  auto* item = new QTreeWidgetItem(ListViewStyles);
  item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&style)));
  RefreshItem(item);
  UpdateActions();
}

void TFormFontStyles::ActionEditExecute() {
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr) return;
  TTextStyle* style = StyleOf(item);
  std::unique_ptr<TFormTextStyleProperties> dialog = CreateForm<TFormTextStyleProperties>(nullptr);
  if (!dialog->Execute(style)) return;
  // Assign takes over the dialog's record, so the default mark is saved before it and put back
  // after it. Editing a style therefore does not change which one is the default.
  const bool isDefault = style->IsDefault;
  style->Assign(dialog->Style());
  style->IsDefault = isDefault;
  RefreshItem(item);
}

void TFormFontStyles::ActionDeleteExecute() {
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr) return;
  // Fetched before the row is deleted, because the address is stored in the row.
  TTextStyle* style = StyleOf(item);
  if (MessageDlg(Format(SPromptDeleteFontStyle, {style->Name}), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
    return;
  // The row goes before its record. Removing a selected row can signal a selection change, which
  // runs UpdateActions, and that reads records through the addresses in the rows.
  delete item;
  FStyles.Remove(*style);
  UpdateActions();
}

// Walks over all rows so that the selected style gets the mark and the others lose it: with A as
// default and B selected, A becomes false and B true. With no selection every mark would be
// cleared, which is why UpdateActions disables the action then.
void TFormFontStyles::ActionSetAsDefaultExecute() {
  for (int i = 0; i < ListViewStyles->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewStyles->topLevelItem(i);
    StyleOf(item)->IsDefault = item->isSelected();
    RefreshItem(item);
  }
  UpdateActions();
}

// Validate reports a bad list by throwing. The message is shown and false keeps the window open,
// with the edits still in FStyles.
bool TFormFontStyles::ButtonOKClick() {
  try {
    FStyles.Validate();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}
