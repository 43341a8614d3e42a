/*
 * Runs two dialogs: one edits a single factor, the other lists factors for an attendee by lot and
 * lets the user assign, create, edit and delete them. Edits go to the form's FModel, and the
 * display is then refreshed from it. FLoading and FFilling keep signals raised while the code
 * fills the controls from being taken for user edits. The list form opens the factor form through
 * EditFactor, and the factor travels between them as XML. LoadFactor or LoadProject has to run
 * before the form is shown, which Execute sees to.
 */
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormWexelFactors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/ui/UnitWexelDialogParts.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// ---- TFormWexelFactorProperties -----------------------------------------------------------------

TFormWexelFactorProperties::TFormWexelFactorProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWexelFactorProperties");
  SetCaption("Wexel Factor Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  AddWexelHeader(this, layout, "Wexel Factor Properties",
                 "Use this wizard to edit the properties of the specified Wexel factor.  Positive values are "
                 "penalties, and negative values are discounts.");
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  EditName->setMaxLength(100);
  auto* labelName = new QLabel("&Name:", this);
  labelName->setBuddy(EditName);
  grid->addWidget(labelName, 0, 0);
  grid->addWidget(EditName, 0, 1);
  auto* group = new QGroupBox("Factor &Type:", this);
  group->setObjectName("RadioGroupFactorType");
  auto* groupLayout = new QVBoxLayout(group);
  RadioNominal = new QRadioButton("Nominal Factor -- a monetary discount or penalty (e.g. -$5,000.00)", group);
  RadioPercent = new QRadioButton("Percent Factor -- a percent discount or penalty (e.g. +3.25%)", group);
  groupLayout->addWidget(RadioNominal);
  groupLayout->addWidget(RadioPercent);
  grid->addWidget(group, 1, 0, 1, 2);
  EditAmount = new TFloatSpinEdit(this, "EditAmount");
  EditAmount->setObjectName("EditAmount");
  // Two decimals are the minimum and eight the maximum: 5 shows as 5.00, 3.25 as it is, and 0.125
  // keeps its third decimal.
  EditAmount->SetFloatFormat("#0.00######");
  EditAmount->SetIncrement(1);
  EditAmount->SetAllowNulls(false);
  auto* labelAmount = new QLabel("&Amount:", this);
  labelAmount->setBuddy(EditAmount);
  grid->addWidget(labelAmount, 2, 0);
  grid->addWidget(EditAmount, 2, 1);
  grid->addWidget(new QLabel("Please enter the amount only (e.g. -5000.00 or 3.25)", this), 3, 1);
  layout->addStretch(1);
  CreateFinishButtonRow(*this, layout, WexelFactorsHelpContext);

  // textEdited reports typing only, not the setText call in LoadFactor, so loading a factor does
  // not pass its name back to the model.
  connect(EditName, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!FLoading) FModel.SetName(text.toStdString());
    ActionList->UpdateActions();
  });
  // One click toggles both radio buttons, so this runs twice. It reads the type from RadioPercent
  // alone, 1 for percent and 0 for nominal, and so gets the same answer both times.
  const auto typeChanged = [this] {
    if (FLoading) return;
    FModel.SetFactorType(RadioPercent->isChecked() ? 1 : 0);
    ActionList->UpdateActions();
  };
  connect(RadioNominal, &QRadioButton::toggled, this, typeChanged);
  connect(RadioPercent, &QRadioButton::toggled, this, typeChanged);
  EditAmount->OnValueChanged = [this](TFloatSpinEdit*) {
    if (FLoading) return;
    FModel.SetAmount(EditAmount->Value());
    ActionList->UpdateActions();
  };
  resize(460, 300);
}

void TFormWexelFactorProperties::LoadFactor(const std::string& factorXml) {
  // The radio buttons and the amount box can signal when set from code. Without the flag the model
  // would get its own values back while it is being shown, the amount after a conversion to
  // double.
  FLoading = true;
  FModel.Load(factorXml);
  EditName->setText(Q(FModel.Name()));
  (FModel.FactorType() == 1 ? RadioPercent : RadioNominal)->setChecked(true);
  EditAmount->SetValue(static_cast<double>(FModel.Amount()));
  FLoading = false;
  // The handlers skipped their action updates during loading, so one update here brings the Finish
  // button in line with the loaded factor.
  ActionList->UpdateActions();
}

bool TFormWexelFactorProperties::Execute(const std::string& factorXml) {
  LoadFactor(factorXml);
  EditName->setFocus();
  return ShowModal() == mrOk;
}

void TFormWexelFactorProperties::ActionFinishExecute() {
  // The order matters. CommitText takes an amount that is still being typed before CheckFinish
  // judges the model, and the OK result comes last, so that if CheckFinish throws the dialog is
  // not closed with OK.
  EditAmount->CommitText();
  FModel.CheckFinish();
  SetModalResult(mrOk);
}

void TFormWexelFactorProperties::ActionFinishUpdate() { ActionFinish->SetEnabled(FModel.FinishEnabled()); }

void TFormWexelFactorProperties::ActionHelpExecute() { ShowFormHelp(WexelFactorsHelpContext); }

// ---- TFormAttendeeWexels ------------------------------------------------------------------------

TFormAttendeeWexels::TFormAttendeeWexels(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormAttendeeWexels");
  SetCaption("Attendee Wexels");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  AddWexelHeader(this, layout, "Attendee Wexel Factors",
                 "Wexel factors are discounts or penalties that can be assigned to particular attendees on specific "
                 "lots.  Use this wizard to assign Wexel factors to the current attendee.");
  auto* lotRow = new QHBoxLayout();
  ComboBoxLots = new QComboBox(this);
  ComboBoxLots->setObjectName("ComboBoxLots");
  auto* labelLots = new QLabel("&Lot:", this);
  labelLots->setBuddy(ComboBoxLots);
  lotRow->addWidget(labelLots);
  lotRow->addWidget(ComboBoxLots, 1);
  layout->addLayout(lotRow);
  layout->addWidget(new QLabel("(Please note: nominal Wexel factors can only be applied to standard lots)", this));
  ToolBar = new QToolBar(this);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setColumnCount(2);
  ListView->setHeaderLabels({"Wexel Factor Name", "Amount"});
  ListView->setColumnWidth(0, 250);
  ListView->setColumnWidth(1, 130);
  ListView->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->header()->setSectionsClickable(true);
  // Qt delivers the mouse events of an item view to its viewport, so a filter on ListView itself
  // would not see the presses.
  ListView->viewport()->installEventFilter(this);
  layout->addWidget(ListView, 1);
  CreateFinishButtonRow(*this, layout, WexelFactorsHelpContext);

  ActionCreateWexelFactor = new TAction(ActionList, "ActionCreateWexelFactor", "&Create Wexel Factor. . .");
  ActionCreateWexelFactor->SetShortCut("Ctrl+Ins");
  ActionCreateWexelFactor->SetHint("Create a new Wexel Factor to apply to the bidders of this event");
  ActionCreateWexelFactor->OnExecute = [this](TAction*) { ActionCreateWexelFactorExecute(); };
  ActionWexelProperties = new TAction(ActionList, "ActionWexelProperties", "&Edit Factor Properties. . .");
  ActionWexelProperties->SetShortCut("Alt+Enter");
  ActionWexelProperties->SetHint("Edit the selected Wexel Factor");
  ActionWexelProperties->OnExecute = [this](TAction*) { ActionWexelPropertiesExecute(); };
  ActionWexelProperties->OnUpdate = [this](TAction* a) { a->SetEnabled(SelectedRow() >= 0); };
  ActionDeleteFactor = new TAction(ActionList, "ActionDeleteFactor", "&Delete Factor");
  ActionDeleteFactor->SetShortCut("Ctrl+Del");
  ActionDeleteFactor->SetHint("Delete this factor from all bidders of this project");
  ActionDeleteFactor->OnExecute = [this](TAction*) { ActionDeleteFactorExecute(); };
  ActionDeleteFactor->OnUpdate = [this](TAction* a) { a->SetEnabled(SelectedRow() >= 0); };
  // Each action is added to the form as well as to the toolbar, which ties its shortcut to the
  // dialog itself.
  for (TAction* action : {ActionCreateWexelFactor, ActionWexelProperties, ActionDeleteFactor}) {
    ToolBar->addAction(action);
    addAction(action);
  }

  // SelectedRow is read before ShowRows clears the list, so the same row position stays selected
  // when the user moves to another lot.
  connect(ComboBoxLots, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FFilling) return;
    SafeCall(this, [&] {
      FModel.ChooseLot(index);
      ShowRows(SelectedRow());
    });
  });
  // Sorting can move a factor to another row, so the old row number is not passed on and the
  // selection is dropped.
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    FModel.SortByColumn(column);
    ShowRows();
  });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { ActionList->UpdateActions(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem*, int) { SafeCall(this, [&] { ActionWexelProperties->Execute(); }); });
  resize(460, 420);
}

// The changed mark is cleared last, after the model is loaded and the controls are filled. Finish
// follows that mark, so it starts disabled and waits for a change by the user.
void TFormAttendeeWexels::LoadProject(const std::string& projectXml, const std::string& eventAttendeeId) {
  FModel.Load(projectXml, eventAttendeeId);
  ShowLots();
  ShowRows();
  FModel.SetChanged(false);
  ActionList->UpdateActions();
}

bool TFormAttendeeWexels::Execute(const std::string& projectXml, const std::string& eventAttendeeId) {
  LoadProject(projectXml, eventAttendeeId);
  return ShowModal() == mrOk;
}

void TFormAttendeeWexels::ShowLots() {
  // Filling a combo box moves its current index: the first addItem selects entry 0. Without the
  // flag that would reach ChooseLot, and a model choice of 2, say, could be replaced by 0 before
  // setCurrentIndex reads it.
  FFilling = true;
  ComboBoxLots->clear();
  for (const TWexelLotEntry& entry : FModel.LotEntries()) ComboBoxLots->addItem(Q(entry.Caption));
  ComboBoxLots->setCurrentIndex(FModel.LotChoice());
  FFilling = false;
}

// Rows are added in model order, so a row number in the list is also an index into FModel.Rows().
// The press, edit and delete steps depend on this, so the view must not sort its items by itself.
void TFormAttendeeWexels::ShowRows(int selectRow) {
  ListView->clear();
  for (const TWexelFactorRow& row : FModel.Rows()) {
    auto* item = new QTreeWidgetItem(ListView, {Q(row.Caption), Q(row.AmountText)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setIcon(0, WexelStateIcon(row.State));
  }
  // With three rows, 0 to 2 select a row, while -1 and 3 are ignored and nothing is selected.
  if (selectRow >= 0 && selectRow < ListView->topLevelItemCount())
    ListView->setCurrentItem(ListView->topLevelItem(selectRow));
  ActionList->UpdateActions();
}

// The selection is asked, not the current item, since an item can be current without being
// selected. The result is -1 when nothing is selected, and callers test for that.
int TFormAttendeeWexels::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  return selected.isEmpty() ? -1 : ListView->indexOfTopLevelItem(selected.front());
}

bool TFormAttendeeWexels::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView->viewport() && event->type() == QEvent::MouseButtonPress) {
    // The position is relative to the viewport, as itemAt and visualItemRect expect, so a scrolled
    // list needs no correction.
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (QTreeWidgetItem* item = ListView->itemAt(pos)) {
      const QRect rect = ListView->visualItemRect(item);
      // The state image is the first icon of the row.
      if (pos.x() < rect.left() + ListView->iconSize().width() + 8) {
        const int row = ListView->indexOfTopLevelItem(item);
        // PressRowState passes on what the model throws, and Qt does not support exceptions
        // leaving an event handler, hence the SafeCall.
        SafeCall(this, [&] { PressRowState(row); });
      }
    }
  }
  // A press on the state image is not swallowed. It goes on to the view, which can still select
  // the row as usual.
  return TQuarnelForm::eventFilter(watched, event);
}

// Only the icon of the pressed row is replaced. The list is not rebuilt, so selection and scroll
// position survive. If the model throws, the icon stays as it was, the actions are brought up to
// date and the error goes on to the caller.
void TFormAttendeeWexels::PressRowState(int row) {
  try {
    FModel.PressState(row);
  } catch (...) {
    ActionList->UpdateActions();
    throw;
  }
  if (QTreeWidgetItem* item = ListView->topLevelItem(row)) item->setIcon(0, WexelStateIcon(FModel.Rows()[row].State));
  ActionList->UpdateActions();
}

// A row of -1 means a new factor, for which the editor starts from empty text. Cancelling leaves
// the model untouched. PutFactor returns the row where the factor ended up, and that row is
// selected, since a new factor has no earlier row to go by.
void TFormAttendeeWexels::EditFactor(int row) {
  TFormWexelFactorProperties editor(this);
  if (!editor.Execute(row >= 0 ? FModel.FactorXML(row) : std::string())) return;
  const int placed = FModel.PutFactor(row, editor.GetFactorXML());
  ShowRows(placed);
}

void TFormAttendeeWexels::ActionCreateWexelFactorExecute() { EditFactor(-1); }

void TFormAttendeeWexels::ActionWexelPropertiesExecute() {
  if (SelectedRow() >= 0) EditFactor(SelectedRow());
}

void TFormAttendeeWexels::ActionDeleteFactorExecute() {
  // The row is read once, before the prompt, so the factor deleted is the one that was selected
  // when the command started.
  const int row = SelectedRow();
  if (row < 0) return;
  if (MessageDlg(::Translate(AttendeeWexelsTextNamespace, SPromptDeleteFactor), TMsgDlgType::mtWarning,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FModel.DeleteFactor(row);
  // No row is passed, so nothing is selected after a delete, and the edit and delete actions are
  // disabled until the user picks another factor.
  ShowRows();
}

void TFormAttendeeWexels::ActionFinishExecute() { SetModalResult(mrOk); }

void TFormAttendeeWexels::ActionFinishUpdate() { ActionFinish->SetEnabled(FModel.Changed()); }

void TFormAttendeeWexels::ActionHelpExecute() { ShowFormHelp(WexelFactorsHelpContext); }
