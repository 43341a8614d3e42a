/*
 * Shows one attribute in a modal dialog whose widgets are only a view over FEdit: edits are
 * written into FEdit as they happen, and the member list is redrawn from its rows. EditAttribute
 * loads the data, then shows the window; the outcome is read from FEdit, not from the widgets.
 * FLoading is shared by the filling code and the change handlers, so that filling a widget is not
 * taken for user input. Paths that change FEdit end in UpdateButtons, which keeps the finish
 * command in step with it.
 */
#include "client/optimization/ui/UnitFormBidOptimizationAttributeProperties.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {
constexpr int AttributeHelpContext = 2500;
}

TFormBidOptimizationAttributeProperties::TFormBidOptimizationAttributeProperties(QWidget* owner, TConstraintBidderList bidders)
    : TQuarnelForm(owner), FEdit(std::move(bidders)) {
  SetName("FormBidOptimizationAttributeProperties");
  SetCaption("Ruroredi Vivevirivora Attribute Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(536, 430);
  SetWidth(640);
  SetHeight(620);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Attribute Properties",
                              "Name the attribute, choose what it groups and check the members it applies to.");
  auto* form = new QFormLayout();
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  ComboBoxAttributeType = new TComboBox(this, "ComboBoxAttributeType");
  ComboBoxAttributeType->SetStyle(TComboBoxStyle::csDropDownList);
  // The order is part of the data contract: the item index is passed unchanged to FEdit.SetType
  // and set from FEdit.Type, so choosing "Item" gives type 2. Reordering the captions would change
  // the meaning of stored types.
  ComboBoxAttributeType->SetItems({"Bidder", "Item Group", "Item", "Individual Item"});
  MemoDescription = new QPlainTextEdit(this);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setMaximumHeight(70);
  const auto row = [this, form](const char* caption, QWidget* control) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(control);
    form->addRow(label, control);
  };
  row("&Name:", EditName);
  row("&Type:", ComboBoxAttributeType);
  row("&Description:", MemoDescription);
  layout->addLayout(form);
  auto* group = new QGroupBox("Applies To", this);
  auto* inner = new QVBoxLayout(group);
  auto* toolbar = new QToolBar(group);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  inner->addWidget(toolbar);
  ListViewAppliesTo = new QTreeWidget(group);
  ListViewAppliesTo->setObjectName("ListViewAppliesTo");
  ListViewAppliesTo->setHeaderHidden(true);
  ListViewAppliesTo->setRootIsDecorated(false);
  // With this policy the context menu is made of the actions added to the list itself, which is
  // how ActionCopyText gets there without a menu of its own.
  ListViewAppliesTo->setContextMenuPolicy(Qt::ActionsContextMenu);
  inner->addWidget(ListViewAppliesTo, 1);
  layout->addWidget(group, 1);
  // The shared wizard row serves a dialog of a single page: its next command is recaptioned and
  // kept as ActionFinish, and its back command has nowhere to go.
  const TWizardButtonRow buttons =
      CreateWizardButtonRow(this, layout, AttributeHelpContext,
                            {[] {}, [] {}, [this] { ActionFinishExecute(); }, [this] { UpdateButtons(); },
                             [] { ShowFormHelp(AttributeHelpContext); }});
  ActionList = buttons.ActionList;
  ActionFinish = buttons.ActionNext;
  ActionFinish->SetCaption(TranslatedText(SConstraintCaptionFinish));
  // Disabling through OnUpdate as well as directly keeps the back command disabled when actions
  // are updated later.
  buttons.ActionBack->OnUpdate = [](TAction* action) { action->SetEnabled(false); };
  buttons.ActionBack->SetEnabled(false);
  ButtonBack = buttons.ButtonBack;
  ButtonFinish = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  // Changes the rows in FEdit first and then rebuilds the list. FillList mutes the item handler,
  // so UpdateButtons has to be called here.
  ActionCheckAll = ActionList->AddAction("ActionCheckAll", "Check All", [this](TAction*) {
    FEdit.CheckAll(true);
    FillList();
    UpdateButtons();
  });
  ActionUncheckAll = ActionList->AddAction("ActionUncheckAll", "Uncheck All", [this](TAction*) {
    FEdit.CheckAll(false);
    FillList();
    UpdateButtons();
  });
  ActionCopyText = ActionList->AddAction(
      "ActionCopyText", "&Copy Text",
      [this](TAction*) {
        // The command is enabled by the selection but copies the current item, which can be null,
        // for instance in an empty list.
        if (QTreeWidgetItem* item = ListViewAppliesTo->currentItem()) QApplication::clipboard()->setText(item->text(0));
      },
      [this](TAction* action) { action->SetEnabled(ListViewAppliesTo->selectedItems().size() == 1); });
  ActionCopyText->SetShortCut("Ctrl+C");
  toolbar->addAction(ActionCheckAll);
  toolbar->addAction(ActionUncheckAll);
  toolbar->addSeparator();
  toolbar->addWidget(new QLabel("Filter: ", toolbar));
  EditFilter = new QLineEdit(toolbar);
  EditFilter->setObjectName("EditFilter");
  EditFilter->setFixedWidth(200);
  toolbar->addWidget(EditFilter);
  ListViewAppliesTo->addAction(ActionCopyText);

  connect(EditFilter, &QLineEdit::returnPressed, this, [this] { ApplyFilter(); });
  connect(ListViewAppliesTo, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (FLoading) return;
    // The item's position is used as the row index, which holds because FillList adds one
    // top-level item per row in the same order. Sorting or hiding by removal in the widget alone
    // would check the wrong member.
    FEdit.SetChecked(ListViewAppliesTo->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    UpdateButtons();
  });
  // No FLoading test is needed: textEdited is emitted for typing only, not for the setText in
  // LoadAttribute.
  connect(EditName, &QLineEdit::textEdited, this, [this](const QString& text) {
    FEdit.Name = text.toStdString();
    FEdit.Modified = true;
    UpdateButtons();
  });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] {
    // Unlike textEdited, textChanged is also emitted by setPlainText, so loading a description
    // would otherwise count as an edit.
    if (FLoading) return;
    FEdit.Description = MemoDescription->toPlainText().toStdString();
    FEdit.Modified = true;
    UpdateButtons();
  });
  ComboBoxAttributeType->OnChange = [this](TComboBox*) {
    if (FLoading) return;
    // A new type goes to FEdit before the list is refilled, since FillList reads whatever rows
    // FEdit holds at that moment.
    FEdit.SetType(ComboBoxAttributeType->ItemIndex());
    {
      const QSignalBlocker blocker(EditFilter);
      EditFilter->clear();
    }
    FillList();
    UpdateButtons();
  };
}

bool TFormBidOptimizationAttributeProperties::EditAttribute(const std::string& attributeXml, const TXMLNode& eventXml,
                                                            const TXMLNode& scenarioXml) {
  LoadAttribute(attributeXml, eventXml, scenarioXml);
  return ShowModal() == mrOk;
}

void TFormBidOptimizationAttributeProperties::LoadAttribute(const std::string& attributeXml, const TXMLNode& eventXml,
                                                            const TXMLNode& scenarioXml) {
  // Covers the description and type being set below. FEdit has to be loaded before the widgets,
  // which take their values from it.
  FLoading = true;
  FEdit.Load(attributeXml, eventXml, scenarioXml);
  EditName->setText(QString::fromStdString(FEdit.Name));
  MemoDescription->setPlainText(QString::fromStdString(FEdit.Description));
  ComboBoxAttributeType->SetItemIndex(FEdit.Type);
  EditFilter->clear();
  FLoading = false;
  // Called after the flag is lowered because FillList raises and clears FLoading itself; it does
  // not restore an earlier value, so a call inside a guarded stretch would end the guard early.
  FillList();
  // Loading counts as no change, so the mark is cleared once everything is filled.
  FEdit.Modified = false;
  UpdateButtons();
}

void TFormBidOptimizationAttributeProperties::FillList() {
  const THourglass hourglass;
  // Items are created inside the list, so setting their check state emits itemChanged; without the
  // flag each row would be written back to FEdit while its rows are being walked.
  FLoading = true;
  ListViewAppliesTo->clear();
  const QStyle::StandardPixmap pictures[5] = {QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon, QStyle::SP_FileIcon,
                                              QStyle::SP_FileLinkIcon, QStyle::SP_DirLinkIcon};
  for (const TAttributeRow& row : FEdit.Rows) {
    auto* item = new QTreeWidgetItem(ListViewAppliesTo, {QString::fromStdString(row.Caption)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
    // Kind picks the picture and is clamped to the five entries: 7 gives index 4 and -1 gives
    // index 0, so an unexpected kind cannot read past the array.
    item->setIcon(0, style()->standardIcon(pictures[std::clamp(row.Kind, 0, 4)]));
  }
  FLoading = false;
}

void TFormBidOptimizationAttributeProperties::ApplyFilter() {
  // Runs on Return in the filter box, not on each keystroke. The list is rebuilt, so its selection
  // and current item are lost.
  FEdit.ApplyFilter(EditFilter->text().toStdString());
  FillList();
  UpdateButtons();
}

void TFormBidOptimizationAttributeProperties::ActionFinishExecute() {
  // Comes before the modal result: if validation throws, the result is not set and the dialog
  // stays open.
  FEdit.Validate();
  SetModalResult(mrOk);
}

void TFormBidOptimizationAttributeProperties::UpdateButtons() {
  if (ActionFinish) ActionFinish->SetEnabled(FEdit.CanFinish());
}

std::string TFormBidOptimizationAttributeProperties::GetAttributeXml() { return FEdit.GetAttributeXml(); }
