/*
 * Edits one attendee's access: role, flags, permissions, wexels, the bidder a spectator is tied to
 * and the view state of each lot. LoadAttendee fills the model from the attendee and project XML
 * and then the widgets from the model. Each user action changes the model first, refreshes what
 * depends on it and ends in ActionList->UpdateActions, which enables Finish once the model reports
 * a change. Where the model refuses a role or the disabled flag, the control is set back from the
 * model and the exception passed on.
 */
#include "client/projects/ui/UnitFormAttendeeProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/ui/UnitFormPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormFormulaWexels.h"
#include "client/projects/ui/UnitFormWexelFactors.h"
#include "client/projects/ui/UnitWexelDialogParts.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The lot row's images: the state image is the check mark (0 off, 1 on); the image shows the
// bid mark for "can view and bid".
QIcon LotImage(int state) {
  // The icons are function statics built at the first call, because the style can only be asked
  // for once the application object exists.
  static const QIcon bid = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
  // A transparent icon rather than none, so the caption starts at the same place whether or not
  // the row shows the bid mark.
  static const QIcon none = [] {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
  }();
  return state == 2 ? bid : none;
}

// Supplies a Yes/No question when the caller's rights bring no Confirm of their own; one that is
// already set is kept. Any answer but Yes, closing the box included, counts as a refusal.
TAttendeeRights WithConfirm(TAttendeeRights rights) {
  if (!rights.Confirm)
    rights.Confirm = [](const std::string& prompt) {
      return MessageDlg(prompt, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
    };
  return rights;
}

}  // namespace

TFormAttendeeProperties::TFormAttendeeProperties(QWidget* owner)
    : TFormAttendeeProperties(owner, CurrentAttendeeRights()) {}

// Takes explicit rights in place of the current user's. They go through WithConfirm before
// reaching the model, so the model has a Confirm to call in either constructor.
TFormAttendeeProperties::TFormAttendeeProperties(QWidget* owner, TAttendeeRights rights)
    : TQuarnelForm(owner), FModel(WithConfirm(std::move(rights))) {
  Build();
}

TFormAttendeeProperties::~TFormAttendeeProperties() = default;

// Creates the widgets and connects them; no attendee is loaded yet. The order matters in one
// place: CreateFinishButtonRow sets ActionList, and the actions created after it and the later
// handlers depend on that.
void TFormAttendeeProperties::Build() {
  SetName("FormAttendeeProperties");
  SetCaption("Attendee Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  AddWexelHeader(this, layout, "Attendee Properties", "Specify the access and status of this attendee.");

  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  LabelAttendeeName = new QLabel(this);
  LabelAttendeeName->setObjectName("LabelAttendeeName");
  LabelCompanyName = new QLabel(this);
  LabelCompanyName->setObjectName("LabelCompanyName");
  // Names come from the service: never read as rich text.
  LabelAttendeeName->setTextFormat(Qt::PlainText);
  LabelCompanyName->setTextFormat(Qt::PlainText);
  QFont bold = LabelAttendeeName->font();
  bold.setBold(true);
  LabelAttendeeName->setFont(bold);
  grid->addWidget(new QLabel("Name:", this), 0, 0);
  grid->addWidget(LabelAttendeeName, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Company:", this), 1, 0);
  grid->addWidget(LabelCompanyName, 1, 1, 1, 2);

  ComboBoxPermissionRole = new QComboBox(this);
  ComboBoxPermissionRole->setObjectName("ComboBoxPermissionRole");
  ComboBoxPermissionRole->setToolTip("Select the type of access the attendee may have");
  auto* labelRole = new QLabel("&Access:", this);
  labelRole->setBuddy(ComboBoxPermissionRole);
  grid->addWidget(labelRole, 2, 0);
  grid->addWidget(ComboBoxPermissionRole, 2, 1);
  ButtonPermissions = new TButton(this, "ButtonPermissions", "&Permissions. . .");
  ButtonPermissions->setToolTip("Customize the permissions for this user");
  grid->addWidget(ButtonPermissions, 2, 2);

  CheckBoxDisabled = new QCheckBox("&Disabled", this);
  CheckBoxDisabled->setObjectName("CheckBoxDisabled");
  CheckBoxOwner = new QCheckBox("Project &Owner", this);
  CheckBoxOwner->setObjectName("CheckBoxOwner");
  CheckBoxMessageManager = new QCheckBox("&Message Manager", this);
  CheckBoxMessageManager->setObjectName("CheckBoxMessageManager");
  grid->addWidget(CheckBoxDisabled, 3, 1);
  grid->addWidget(CheckBoxOwner, 4, 1);
  grid->addWidget(CheckBoxMessageManager, 5, 1);
  ButtonWexels = new TButton(this, "ButtonWexels", "&Wexels. . .");
  ButtonWexels->setToolTip("Create and edit discounts and penalties for this current attendee");
  grid->addWidget(ButtonWexels, 3, 2);

  LabelBidder = new QLabel("&Bidder:", this);
  LabelBidder->setObjectName("LabelBidder");
  ComboBoxBidder = new QComboBox(this);
  ComboBoxBidder->setObjectName("ComboBoxBidder");
  LabelBidder->setBuddy(ComboBoxBidder);
  grid->addWidget(LabelBidder, 6, 0);
  grid->addWidget(ComboBoxBidder, 6, 1, 1, 2);

  LabelLots = new QLabel("&Lots:", this);
  LabelLots->setObjectName("LabelLots");
  ListViewLots = new QTreeWidget(this);
  ListViewLots->setObjectName("ListViewLots");
  ListViewLots->setHeaderHidden(true);
  ListViewLots->setRootIsDecorated(false);
  ListViewLots->setColumnCount(1);
  ListViewLots->setColumnWidth(0, 280);
  ListViewLots->setToolTip("Select the lots that the bidder may view and bid");
  ListViewLots->setContextMenuPolicy(Qt::CustomContextMenu);
  ListViewLots->setMinimumHeight(120);
  LabelLots->setBuddy(ListViewLots);
  grid->addWidget(LabelLots, 7, 0, Qt::AlignTop);
  grid->addWidget(ListViewLots, 7, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(7, 1);

  CreateFinishButtonRow(*this, layout, AttendeePropertiesHelpContext);
  ActionWexels = new TAction(ActionList, "ActionWexels", "&Wexels. . .");
  ActionWexels->OnExecute = [this](TAction*) { ActionWexelsExecute(); };
  // The button runs the action but is not bound to it, so LoadAttendee and ShowRole have to set
  // visibility and enabling on both.
  ButtonWexels->OnClick = [this](TButton*) { ActionWexels->Execute(); };
  ButtonPermissions->OnClick = [this](TButton*) { ButtonPermissionsClick(); };

  PopupMenuLots = new QMenu(this);
  const struct {
    TAction** Action;
    const char* Name;
    const char* Caption;
  } states[] = {{&ActionSetAttendeeViewStateCannotViewOrBid, "ActionSetAttendeeViewStateCannotViewOrBid",
                 "&Cannot View or Bid"},
                {&ActionSetAttendeeViewStateCanViewOnly, "ActionSetAttendeeViewStateCanViewOnly", "Can &View Only"},
                {&ActionSetAttendeeViewStateCanViewAndBid, "ActionSetAttendeeViewStateCanViewAndBid",
                 "Can View and &Bid"}};
  // The index in the table is the action's tag and also the lot state it sets. "Can View Only" is
  // entry 1: choosing it calls SetSelectedLotState(1), and it is checked when the selected lot's
  // State is 1.
  for (int tag = 0; tag < 3; ++tag) {
    TAction* action = new TAction(ActionList, states[tag].Name, states[tag].Caption);
    action->SetTag(tag);
    action->setCheckable(true);
    action->OnExecute = [this](TAction* sender) { SetSelectedLotState(sender->Tag()); };
    action->OnUpdate = [this](TAction*) { ActionSetAttendeeViewStateUpdate(); };
    PopupMenuLots->addAction(action);
    *states[tag].Action = action;
  }
  connect(ListViewLots, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A right click first makes the lot under the pointer current, since the menu acts on the
    // current row. On empty space the current row is kept.
    if (QTreeWidgetItem* item = ListViewLots->itemAt(pos)) ListViewLots->setCurrentItem(item);
    // Refreshed before the menu opens, so its check mark shows this lot's state even when the
    // current item did not change and no signal came.
    ActionList->UpdateActions();
    PopupMenuLots->popup(ListViewLots->viewport()->mapToGlobal(pos));
  });
  connect(ListViewLots, &QTreeWidget::currentItemChanged, this, [this] { ActionList->UpdateActions(); });
  // An item view receives its mouse events on the viewport, so a filter on the list itself would
  // not see the presses.
  ListViewLots->viewport()->installEventFilter(this);

  // The activated and clicked signals used from here on come from the user, not from
  // setCurrentIndex or setChecked, so filling the form does not write back into the model. The
  // role and disabled handlers can rethrow, and Qt does not support exceptions leaving a slot, so
  // they run inside SafeCall.
  connect(ComboBoxPermissionRole, qOverload<int>(&QComboBox::activated), this,
          [this](int) { SafeCall(this, [this] { ComboBoxPermissionRoleChange(); }); });
  connect(CheckBoxDisabled, &QCheckBox::clicked, this,
          [this] { SafeCall(this, [this] { CheckBoxDisabledClick(); }); });
  connect(CheckBoxOwner, &QCheckBox::clicked, this, [this](bool on) {
    FModel.SetOwner(on);
    ActionList->UpdateActions();
  });
  connect(CheckBoxMessageManager, &QCheckBox::clicked, this, [this](bool on) {
    FModel.SetMessageManager(on);
    ActionList->UpdateActions();
  });
  connect(ComboBoxBidder, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    FModel.ChooseBidder(index);
    ActionList->UpdateActions();
  });
  resize(480, 460);
}

// Loads the model before touching a widget: if the XML is refused, the exception leaves with the
// form still showing its earlier contents and FLoading lowered again.
void TFormAttendeeProperties::LoadAttendee(const std::string& attendeeXml, const std::string& projectXml) {
  FLoading = true;
  try {
    FModel.Load(attendeeXml, projectXml);
  } catch (...) {
    FLoading = false;
    throw;
  }
  LabelAttendeeName->setText(Q(FModel.AttendeeName()));
  LabelCompanyName->setText(Q(FModel.CompanyName()));
  ComboBoxPermissionRole->clear();
  // The entries keep the model's order, because ComboBoxPermissionRoleChange hands the combo's
  // index straight to ChooseRole.
  for (const TAttendeeRoleEntry& entry : FModel.RoleEntries()) ComboBoxPermissionRole->addItem(Q(entry.Caption));
  CheckBoxDisabled->setChecked(FModel.Disabled());
  CheckBoxOwner->setChecked(FModel.Owner());
  CheckBoxMessageManager->setChecked(FModel.MessageManager());
  CheckBoxOwner->setEnabled(FModel.OwnerEnabled());
  ActionWexels->SetVisible(FModel.WexelsVisible());
  ButtonWexels->setVisible(FModel.WexelsVisible());
  // Runs after the role combo is filled, as selecting an index needs the items to be there.
  ShowRole();
  FLoading = false;
  ActionList->UpdateActions();
}

// True on Finish. A failure while loading leaves this method before the form is shown.
bool TFormAttendeeProperties::Execute(const std::string& attendeeXml, const std::string& projectXml) {
  LoadAttendee(attendeeXml, projectXml);
  return ShowModal() == mrOk;
}

// Redraws what depends on the role: the bidder choice appears for a spectator, and the lot list
// when the model says so. The bidders and lots are rebuilt too, which drops the current lot, so
// the lot actions stay disabled until one is picked again.
void TFormAttendeeProperties::ShowRole() {
  ComboBoxPermissionRole->setCurrentIndex(FModel.RoleIndex());
  LabelBidder->setVisible(FModel.Spectator());
  ComboBoxBidder->setVisible(FModel.Spectator());
  LabelLots->setVisible(FModel.LotsVisible());
  ListViewLots->setVisible(FModel.LotsVisible());
  ActionWexels->SetEnabled(FModel.WexelsEnabled());
  ButtonWexels->setEnabled(FModel.WexelsEnabled());
  ShowBidders();
  ShowLots();
}

// The entries follow the model's order, since the chosen index goes directly to ChooseBidder.
void TFormAttendeeProperties::ShowBidders() {
  ComboBoxBidder->clear();
  for (const TAttendeeBidderEntry& entry : FModel.BidderEntries()) ComboBoxBidder->addItem(Q(entry.Caption));
  ComboBoxBidder->setCurrentIndex(FModel.BidderIndex());
}

// Appends one item per lot row in the model's order, so that an item's index is its lot row.
// ShowLotRow, SelectedLot and the mouse handling depend on this, so the list must not be sorted on
// its own.
void TFormAttendeeProperties::ShowLots() {
  ListViewLots->setUpdatesEnabled(false);
  ListViewLots->clear();
  for (size_t i = 0; i < FModel.LotRows().size(); ++i) {
    new QTreeWidgetItem(ListViewLots, {Q(FModel.LotRows()[i].Caption)});
    ShowLotRow(static_cast<int>(i));
  }
  ListViewLots->setUpdatesEnabled(true);
}

// Shows the state in two marks: 0 is unchecked with a blank image, 1 is checked with a blank
// image, 2 is checked with the bid mark. The item is looked up first, and a row that is not in the
// list is skipped.
void TFormAttendeeProperties::ShowLotRow(int row) {
  QTreeWidgetItem* item = ListViewLots->topLevelItem(row);
  if (!item) return;
  const int state = FModel.LotRows()[row].State;
  item->setCheckState(0, state == 0 ? Qt::Unchecked : Qt::Checked);
  item->setIcon(0, LotImage(state));
}

// The row of the current lot, or -1 without one; callers test for that before indexing LotRows.
int TFormAttendeeProperties::SelectedLot() const {
  QTreeWidgetItem* item = ListViewLots->currentItem();
  return item ? ListViewLots->indexOfTopLevelItem(item) : -1;
}

// Splits a left press on a lot row into zones, measured from the item's left edge: check mark,
// image, then caption. With an indicator 13 pixels wide the first zone is 13 + 6 = 19, so offset
// 18 is on the check mark and offset 19 is past it. Presses on the caption, with other buttons or
// off the rows go on to the list.
bool TFormAttendeeProperties::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewLots->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (QTreeWidgetItem* item = ListViewLots->itemAt(mouse->pos())) {
      const int row = ListViewLots->indexOfTopLevelItem(item);
      const int offset = mouse->pos().x() - ListViewLots->visualItemRect(item).left();
      const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
      const int image = check + ListViewLots->iconSize().width() + 6;
      if (mouse->button() == Qt::LeftButton && offset < image) {
        // The press is swallowed below, so the list would not select the row by itself. Swallowing
        // it also leaves the check mark to the model, as the view does not act on the press.
        ListViewLots->setCurrentItem(item);
        SafeCall(this, [&] { PressLot(row, offset < check ? 0 : 1); });
        return true;
      }
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// Part 0 is the check mark and any other value the image. The model decides the state that
// follows, and the row is then redrawn from it.
void TFormAttendeeProperties::PressLot(int row, int part) {
  if (part == 0)
    FModel.PressLotStateImage(row);
  else
    FModel.PressLotImage(row);
  ShowLotRow(row);
  ActionList->UpdateActions();
}

void TFormAttendeeProperties::SetSelectedLotState(int state) {
  const int row = SelectedLot();
  if (row < 0) return;
  FModel.SetLotState(row, state);
  ShowLotRow(row);
  ActionList->UpdateActions();
}

// Sets the three actions together, so at most one is checked. Without a current lot they are
// disabled, and the test on row comes first so that LotRows is not read at -1.
void TFormAttendeeProperties::ActionSetAttendeeViewStateUpdate() {
  const int row = SelectedLot();
  for (TAction* action : {ActionSetAttendeeViewStateCannotViewOrBid, ActionSetAttendeeViewStateCanViewOnly,
                          ActionSetAttendeeViewStateCanViewAndBid}) {
    action->SetEnabled(row >= 0);
    action->SetChecked(row >= 0 && FModel.LotRows()[row].State == action->Tag());
  }
}

void TFormAttendeeProperties::ComboBoxPermissionRoleChange() {
  try {
    FModel.ChooseRole(ComboBoxPermissionRole->currentIndex());
  } catch (...) {
    // The combo already shows the user's choice when the model refuses it, so it is set back to
    // the model's role before the exception goes on.
    ComboBoxPermissionRole->setCurrentIndex(FModel.RoleIndex());
    throw;
  }
  // A new role can change which fields apply, so the dependent part of the form is redrawn, not
  // just the buttons.
  ShowRole();
  ActionList->UpdateActions();
}

void TFormAttendeeProperties::CheckBoxDisabledClick() {
  try {
    FModel.SetDisabled(CheckBoxDisabled->isChecked());
  } catch (...) {
    // The click has already flipped the box; it takes the model's value again so that form and
    // model agree after a refusal.
    CheckBoxDisabled->setChecked(FModel.Disabled());
    throw;
  }
  ActionList->UpdateActions();
}

void TFormAttendeeProperties::ButtonPermissionsClick() {
  std::string base;
  std::string overrideXml;
  // Runs before the dialog is created, so a refusal by exception means the dialog never opens.
  // Both strings are passed by reference and then handed to the dialog as the base set and the
  // override.
  FModel.CheckCanOverride(base, overrideXml);
  TFormPermissions form(this);
  form.SetOverrideUserName(FModel.AttendeeName());
  // Leaving the dialog without accepting returns before PutOverride, so the attendee's override
  // stays as it was.
  if (!form.EditPermissionSet(base, overrideXml)) return;
  FModel.PutOverride(form.GetPermissionSetXML());
  ActionList->UpdateActions();
}

// The model chooses between two editors: one for wexel formulas, checked and prepared before the
// dialog opens, and one for the attendee's own wexels, which finds the attendee in the project XML
// by eventattendeeid. Either way the result is put into the model only if the dialog was accepted.
void TFormAttendeeProperties::ActionWexelsExecute() {
  if (FModel.UsesWexelFormulas()) {
    FModel.CheckCanManageWexelFormulas();
    const TXMLNode formulas = FModel.PrepareWexelFormulas();
    TFormFormulaWexels form(this);
    if (form.Execute(formulas.Xml(), FModel.Project())) FModel.PutWexelFormulas(form.GetFormulasXML());
  } else {
    TFormAttendeeWexels form(this);
    if (form.Execute(FModel.GetProjectXML(), GetAttribute(FModel.Attendee(), "eventattendeeid")))
      FModel.PutEventWexels(form.GetEventWexelsXML());
  }
  ActionList->UpdateActions();
}

// The modal result is set after the model's Finish, so an exception from it keeps the dialog open
// with the user's entries.
void TFormAttendeeProperties::ActionFinishExecute() {
  FModel.Finish();
  SetModalResult(mrOk);
}

// Finish is enabled only while the model reports a change. The action list calls this on its
// updates, so a new handler that changes the model should end in UpdateActions as the others do.
void TFormAttendeeProperties::ActionFinishUpdate() { ActionFinish->SetEnabled(FModel.Changed()); }

void TFormAttendeeProperties::ActionHelpExecute() { ShowFormHelp(AttendeePropertiesHelpContext); }
