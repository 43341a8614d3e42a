/*
 * Edits a private copy of the subdomain's XML document in a tabbed dialog and sends it to the
 * server. Changes to the classification tree and the statuses go into FDocument at once and the
 * widgets are then brought in line with it, while the password, e-mail and other pages live in
 * their controls until SaveOptions copies them over. FElements ties each tree item to its XML
 * node, and FFilling silences the tree's signals while code changes it. Elements marked as not
 * received are requested when needed, which replaces their node, so callers go on with the node
 * returned. ExecuteSubdomainOptions drives the whole cycle: show, collect, send, and show again
 * after an error.
 */
#include "client/admin/ui/UnitFormSubdomainOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/ui/UnitFormSubdomainOptionDialogs.h"
#include "client/admin/ui/UnitFrameQVSchemaEditor.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// DeleteSelected fills %s with the element's name attribute.
inline constexpr const char* SPromptDelete =
    "_CPromptDelete|Are you sure you want to delete \"%s\"?\r\nWARNING: All child categories and references to these "
    "categories will be deleted!";
// Raised when the request for an element that was not received brings back no answer.
inline constexpr const char* SErrorObjectDoesNotExist =
    "_CErrorObjectDoesNotExist|This item no longer exists in the database.  It may have been deleted.  Please refresh "
    "this tree node's parent to update the data.";

TButton* NewButton(QWidget* parent, const char* caption) {
  auto* button = new TButton(parent);
  button->setText(QString::fromUtf8(caption));
  return button;
}

// The range clamps loaded values too: a stored 12000 would appear as 9999 and be saved as 9999.
QSpinBox* NewSpin(QWidget* parent) {
  auto* spin = new TSpinEdit(parent);
  spin->setRange(0, 9999);
  return spin;
}

// Gives 0 for the container of all classes, 1 for a class and 2 for anything else. An empty node
// also yields 2, so a caller for whom that matters tests the element first.
int KindOf(const TXMLNode& element) {
  const std::string name = element ? element.BaseName() : std::string();
  return name == "subdomainclasses" ? 0 : name == "subdomainclass" ? 1 : 2;
}

// A permission the installation's definitions do not know is not held.
bool Holds(int permission) {
  // Turning the error into a plain no lets callers use the answer directly: an unknown permission
  // hides its page and disables its buttons.
  try {
    return HasSubdomainPermission(permission);
  } catch (const EQuarnelError&) {
    return false;
  }
}

std::string Text(const char* literal) { return ::Translate(SubdomainOptionsTextNamespace, literal); }

// The identity of a node across rebuilds, kept beside the item's text. A new item has none until
// BindNode gives it one.
std::string IdOf(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toString().toStdString(); }

// Visits the item before its children and does nothing for null. The children are read after the
// call, so f must not delete the item it is given.
template <typename F>
void ForEachItem(QTreeWidgetItem* item, const F& f) {
  if (!item) return;
  f(item);
  for (int i = 0; i < item->childCount(); ++i) ForEachItem(item->child(i), f);
}

// The classification tree: only the selected category is dragged, and a drop is decided and done
// by the window; the tree never moves nodes itself.
class TClassesTreeWidget : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;
  // These hooks link the tree to the window. With CanDrag unset no drag starts, and with CanDrop
  // unset no target is accepted.
  std::function<bool()> CanDrag;
  std::function<bool(QTreeWidgetItem* target)> CanDrop;
  std::function<void(QTreeWidgetItem* target)> Drop;

protected:
  // Asked at the moment the drag would begin, so it reflects the current selection and permission.
  void startDrag(Qt::DropActions actions) override {
    if (CanDrag && CanDrag()) QTreeWidget::startDrag(actions);
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Drags from other widgets or programs are turned away. Whether a particular target is allowed
    // is decided later, on each move.
    if (event->source() == this)
      event->acceptProposedAction();
    else
      event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (Accepts(event)) {
      // The same action as in dropEvent, so the cursor shows during the drag what the drop will
      // do.
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
  void dropEvent(QDropEvent* event) override {
    if (!Accepts(event)) {
      event->ignore();
      return;
    }
    // Copy, so that the view removes nothing after the drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (Drop) Drop(itemAt(event->position().toPoint()));
  }

private:
  // Used for moves and for the drop itself, so both judge by one rule. A position below the last
  // node has no target and is refused.
  bool Accepts(QDropEvent* event) const {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    return event->source() == this && target && CanDrop && CanDrop(target);
  }
};

}  // namespace

// Builds all the pages and connects them but loads no subdomain data; Execute does that. The
// signals are connected after the widgets they use have been created.
TFormSubdomainOptions::TFormSubdomainOptions(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSubdomainOptions");
  SetCaption("Subdomain Options");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);

  TabSheetClassifications = new TTabSheet(PageControl, "TabSheetClassifications");
  TabSheetClassifications->SetCaption("Subdomain Classifications");
  auto* classes = new QVBoxLayout(TabSheetClassifications);
  auto* classButtons = new QHBoxLayout();
  ButtonNewClass = NewButton(TabSheetClassifications, "New &Class...");
  ButtonNewCategory = NewButton(TabSheetClassifications, "&New Category");
  ButtonEdit = NewButton(TabSheetClassifications, "&Edit");
  ButtonDelete = NewButton(TabSheetClassifications, "Dele&te");
  ButtonMoveUp = NewButton(TabSheetClassifications, "Up");
  ButtonMoveDown = NewButton(TabSheetClassifications, "Down");
  ButtonMoveLeft = NewButton(TabSheetClassifications, "Left");
  ButtonMoveRight = NewButton(TabSheetClassifications, "Right");
  for (TButton* button : {ButtonNewClass, ButtonNewCategory, ButtonEdit, ButtonDelete, ButtonMoveUp, ButtonMoveDown,
                          ButtonMoveLeft, ButtonMoveRight})
    classButtons->addWidget(button);
  classButtons->addStretch();
  classes->addLayout(classButtons);
  auto* tree = new TClassesTreeWidget(TabSheetClassifications);
  TreeViewClasses = tree;
  TreeViewClasses->setObjectName("TreeViewClasses");
  TreeViewClasses->setHeaderHidden(true);
  TreeViewClasses->setDragEnabled(true);
  TreeViewClasses->setAcceptDrops(true);
  TreeViewClasses->setDragDropMode(QAbstractItemView::DragDrop);
  TreeViewClasses->setDefaultDropAction(Qt::CopyAction);
  TreeViewClasses->setContextMenuPolicy(Qt::CustomContextMenu);
  classes->addWidget(TreeViewClasses, 1);
  // Only an element of kind 2 can be dragged; the container and the classes stay put. Permission
  // 504 guards this as it does the page and its buttons.
  tree->CanDrag = [this] {
    const TXMLNode element = SelectedElement();
    return element && KindOf(element) == 2 && Holds(504);
  };
  // Translates the item under the mouse to its XML node, because the rules for dropping work on
  // nodes.
  tree->CanDrop = [this](QTreeWidgetItem* target) {
    const auto found = FElements.find(target);
    return found != FElements.end() && CanDropOn(found->second);
  };
  tree->Drop = [this](QTreeWidgetItem* target) {
    const auto found = FElements.find(target);
    if (found == FElements.end()) return;
    // After the drag has ended: dropping rebuilds the nodes the drag started from.
    const TXMLNode element = found->second;
    // The node is captured rather than the item, since items can be deleted when the tree is
    // rebuilt. With this as the timer's context, the call is dropped if the form is gone by then.
    QTimer::singleShot(0, this, [this, element] {
      try {
        DropOn(element);
      } catch (const EQuarnelError& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      }
    });
  };

  // The pop-up menu shows the toolbar's items; Ctrl with Enter, Del and the arrows runs them.
  PopupMenuClasses = new QMenu(TreeViewClasses);
  PopupMenuClasses->setObjectName("PopupMenuClasses");
  // The order is relied on elsewhere: positions 2 and 4 are used below for Edit and Up, and
  // UpdateClassActions pairs these actions with its own list of buttons by index. A new entry has
  // to be added in both places.
  const std::pair<TButton*, QKeySequence> menuItems[] = {
      {ButtonNewClass, {}},
      {ButtonNewCategory, {}},
      {ButtonEdit, QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {ButtonDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
      {ButtonMoveUp, QKeySequence(Qt::CTRL | Qt::Key_Up)},
      {ButtonMoveDown, QKeySequence(Qt::CTRL | Qt::Key_Down)},
      {ButtonMoveLeft, QKeySequence(Qt::CTRL | Qt::Key_Left)},
      {ButtonMoveRight, QKeySequence(Qt::CTRL | Qt::Key_Right)},
  };
  for (const auto& [button, keys] : menuItems) {
    auto* action = new QAction(button->text(), TreeViewClasses);
    action->setShortcut(keys);
    // The shortcuts work only while the tree itself has the focus, so Ctrl with an arrow key keeps
    // its usual meaning in the edit fields of the other pages.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The menu and the keys go through the button, so each command has one handler and one enabled
    // state.
    connect(action, &QAction::triggered, button, [button] {
      if (button->isEnabled()) button->click();
    });
    PopupMenuClasses->addAction(action);
    // A shortcut limited to its widget needs the action to belong to that widget; being in the
    // menu alone would not make the keys work in the tree.
    TreeViewClasses->addAction(action);
    ClassMenuActions.push_back(action);
  }
  if (QAction* enter = ClassMenuActions[2]) {
    // Ctrl+Enter from the keypad as well.
    enter->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  }
  // Position 4 is Up, so the line separates the four editing commands from the four moves.
  PopupMenuClasses->insertSeparator(ClassMenuActions[4]);

  TabSheetProjectFields = new TTabSheet(PageControl, "TabSheetProjectFields");
  TabSheetProjectFields->SetCaption("Project Fields");
  auto* fields = new QVBoxLayout(TabSheetProjectFields);
  FrameProjectFields = new TFrameQVSchemaEditor(TabSheetProjectFields);
  FrameProjectFields->setObjectName("FrameProjectFields");
  fields->addWidget(FrameProjectFields, 1);

  TabSheetEventStatuses = new TTabSheet(PageControl, "TabSheetEventStatuses");
  TabSheetEventStatuses->SetCaption("Project Statuses");
  auto* statuses = new QVBoxLayout(TabSheetEventStatuses);
  auto* statusButtons = new QHBoxLayout();
  ButtonNewStatus = NewButton(TabSheetEventStatuses, "New &Status...");
  ButtonEditStatus = NewButton(TabSheetEventStatuses, "&Edit");
  ButtonDeleteStatus = NewButton(TabSheetEventStatuses, "&Delete Status");
  ButtonMoveStatusUp = NewButton(TabSheetEventStatuses, "Move  &Up");
  ButtonMoveStatusDown = NewButton(TabSheetEventStatuses, "&Move Down");
  for (TButton* button : {ButtonNewStatus, ButtonEditStatus, ButtonDeleteStatus, ButtonMoveStatusUp, ButtonMoveStatusDown})
    statusButtons->addWidget(button);
  statusButtons->addStretch();
  statuses->addLayout(statusButtons);
  ListViewEventStatuses = new QTreeWidget(TabSheetEventStatuses);
  ListViewEventStatuses->setObjectName("ListViewEventStatuses");
  ListViewEventStatuses->setRootIsDecorated(false);
  ListViewEventStatuses->setHeaderLabels({"Status", "Published", "Closed"});
  ListViewEventStatuses->setSelectionMode(QAbstractItemView::ExtendedSelection);
  statuses->addWidget(ListViewEventStatuses, 1);

  TabSheetPasswordPolicies = new TTabSheet(PageControl, "TabSheetPasswordPolicies");
  TabSheetPasswordPolicies->SetCaption("Password Policies");
  auto* password = new QFormLayout(TabSheetPasswordPolicies);
  RadioButtonPasswordSavingOn = new QRadioButton("Password Saving - On", TabSheetPasswordPolicies);
  RadioButtonPasswordSavingOff = new QRadioButton("Password Saving - Off", TabSheetPasswordPolicies);
  password->addRow(RadioButtonPasswordSavingOn);
  password->addRow(RadioButtonPasswordSavingOff);
  auto* timeout = new QHBoxLayout();
  SpinEditPasswordTimeoutHours = NewSpin(TabSheetPasswordPolicies);
  SpinEditPasswordTimeoutMinutes = NewSpin(TabSheetPasswordPolicies);
  SpinEditPasswordTimeoutSeconds = NewSpin(TabSheetPasswordPolicies);
  for (QSpinBox* spin : {SpinEditPasswordTimeoutHours, SpinEditPasswordTimeoutMinutes, SpinEditPasswordTimeoutSeconds})
    timeout->addWidget(spin);
  password->addRow("Time-out (hours, minutes, seconds):", timeout);
  SpinEditPasswordMaximumDays = NewSpin(TabSheetPasswordPolicies);
  SpinEditPasswordMinimumDays = NewSpin(TabSheetPasswordPolicies);
  EditTemporaryPasswordExpirationDays = new QLineEdit(TabSheetPasswordPolicies);
  password->addRow("Maximum days (0 = passwords never expire):", SpinEditPasswordMaximumDays);
  password->addRow("Minimum days:", SpinEditPasswordMinimumDays);
  password->addRow("Temporary password expires after days:", EditTemporaryPasswordExpirationDays);
  ButtonAdvancedPasswordSettings = NewButton(TabSheetPasswordPolicies, "Advanced...");
  password->addRow(ButtonAdvancedPasswordSettings);

  TabSheetEmailSettings = new TTabSheet(PageControl, "TabSheetEmailSettings");
  TabSheetEmailSettings->SetCaption("E-mail Settings");
  auto* email = new QFormLayout(TabSheetEmailSettings);
  RadioButtonEmailFromOriginal = new QRadioButton(
      "Original Sender: All e-mails will be sent from the original sender's e-mail address.", TabSheetEmailSettings);
  RadioButtonEmailFromCommon = new QRadioButton(
      "Common: All e-mails will be sent using the default address entered below.", TabSheetEmailSettings);
  RadioButtonEmailFromRewrite = new QRadioButton(
      "Rewrite: All e-mails will be sent with the service's portal domain as the domain of the From address.",
      TabSheetEmailSettings);
  EditEmailCommonFromAddress = new QLineEdit(TabSheetEmailSettings);
  EditEmailCommonFromAddress->setMaxLength(100);
  CheckBoxEmailUseOriginalSenderAsReplyTo = new QCheckBox("Use Original Sender as Reply-To Address", TabSheetEmailSettings);
  CheckBoxEnableExternalSMTPServer = new QCheckBox("Use External SMTP", TabSheetEmailSettings);
  EditSMTPServerName = new QLineEdit(TabSheetEmailSettings);
  EditSMTPServerName->setMaxLength(100);
  EditSMTPServerPort = new QLineEdit(TabSheetEmailSettings);
  EditSMTPServerPort->setMaxLength(50);
  EditSMTPUsername = new QLineEdit(TabSheetEmailSettings);
  EditSMTPUsername->setMaxLength(50);
  EditSMTPPassword = new QLineEdit(TabSheetEmailSettings);
  EditSMTPPassword->setMaxLength(100);
  EditSMTPPassword->setEchoMode(QLineEdit::Password);
  email->addRow(RadioButtonEmailFromOriginal);
  email->addRow(RadioButtonEmailFromCommon);
  email->addRow("Common address:", EditEmailCommonFromAddress);
  email->addRow(RadioButtonEmailFromRewrite);
  email->addRow(CheckBoxEmailUseOriginalSenderAsReplyTo);
  email->addRow(CheckBoxEnableExternalSMTPServer);
  email->addRow("Server name:", EditSMTPServerName);
  email->addRow("Server port:", EditSMTPServerPort);
  email->addRow("User name:", EditSMTPUsername);
  email->addRow("Password:", EditSMTPPassword);

  TabSheetOther = new TTabSheet(PageControl, "TabSheetOther");
  TabSheetOther->SetCaption("Other Options");
  auto* other = new QFormLayout(TabSheetOther);
  ComboBoxSavingsCurrency = new QComboBox(TabSheetOther);
  CheckBoxSSLRequired = new QCheckBox("Allow only SSL communication for increased security", TabSheetOther);
  EditTaskListDueDays = new QLineEdit(TabSheetOther);
  CheckBoxSendTieNotifications =
      new QCheckBox("Notify the first place bidder when another bidder attempts to place a tie bid", TabSheetOther);
  other->addRow("Select the &currency to use for savings reports:", ComboBoxSavingsCurrency);
  other->addRow(CheckBoxSSLRequired);
  other->addRow("Task List Options - Due in (days):", EditTaskListDueDays);
  other->addRow(CheckBoxSendTieNotifications);

  auto* buttons = new QHBoxLayout();
  ButtonShowXML = NewButton(this, "Show XML");
  ButtonShowXML->setObjectName("ButtonShowXML");
  // The button appears only when XML debugging is switched on; UpdateClassActions then enables it
  // for a selected node.
  ButtonShowXML->setVisible(GDebugXml);
  buttons->addWidget(ButtonShowXML);
  buttons->addStretch();
  ButtonFinish = NewButton(this, "Finish");
  ButtonCancel = NewButton(this, "Cancel");
  ButtonHelp = NewButton(this, "&Help");
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonHelp);
  layout->addLayout(buttons);

  // Filled once here, since LoadPages only selects an entry by its name.
  for (const std::string& name : SavingsCurrencyNames(GLocaleDefinitions)) ComboBoxSavingsCurrency->addItem(Q(name));
  // Wide enough for every tab.
  resize(860, 580);

  connect(ButtonFinish, &QPushButton::clicked, this, [this] { ActionFinishExecute(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { ActionHelpExecute(); });
  connect(ButtonShowXML, &QPushButton::clicked, this, [this] { ShowXMLExecute(); });
  // Selecting a node fetches its content if it was not received, before the buttons are judged.
  // FFilling keeps code that moves the selection from causing requests. The item is null when the
  // tree loses its current node.
  connect(TreeViewClasses, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (FFilling) return;
    if (item) FetchShowingErrors(item);
    UpdateClassActions();
  });
  // Opening a node is the other moment at which its children are needed. SyncNode gives a
  // childless node that was not received an expander so that this can happen.
  connect(TreeViewClasses, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (!FFilling) FetchShowingErrors(item);
  });
  connect(TreeViewClasses, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Goes by the button's state, so a double click on the container or without permission does
    // nothing.
    if (ButtonEdit->isEnabled()) EditSelected();
  });
  connect(TreeViewClasses, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { PopupAt(position); });
  connect(ListViewEventStatuses, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateStatusActions(); });
  connect(ButtonNewClass, &QPushButton::clicked, this, [this] {
    TFormSubdomainClassProperties dialog(this);
    if (dialog.Execute("")) NewClass(dialog.GetXML());
  });
  connect(ButtonNewCategory, &QPushButton::clicked, this, [this] {
    TFormSubdomainCategoryProperties dialog(this);
    if (dialog.Execute("")) NewCategory(dialog.GetXML());
  });
  connect(ButtonEdit, &QPushButton::clicked, this, [this] { EditSelected(); });
  connect(ButtonDelete, &QPushButton::clicked, this, [this] { DeleteSelected(false); });
  connect(ButtonMoveUp, &QPushButton::clicked, this, [this] { Move(0); });
  connect(ButtonMoveDown, &QPushButton::clicked, this, [this] { Move(1); });
  connect(ButtonMoveLeft, &QPushButton::clicked, this, [this] { Move(2); });
  connect(ButtonMoveRight, &QPushButton::clicked, this, [this] { Move(3); });
  // The statuses are changed in the document first and the list is rebuilt from it. The last row
  // is then taken to be the new status, so AddStatus has to append.
  connect(ButtonNewStatus, &QPushButton::clicked, this, [this] {
    TFormEventStatusProperties dialog(this);
    if (!dialog.Execute("")) return;
    AddStatus(FDocument, dialog.GetXML());
    FillStatuses();
    ListViewEventStatuses->clearSelection();
    ListViewEventStatuses->topLevelItem(ListViewEventStatuses->topLevelItemCount() - 1)->setSelected(true);
  });
  // The selection flags and the statuses share one index, because FillStatuses adds one row for
  // each shown status in document order. Edit is enabled for exactly one selected row, and the
  // loop ends at the first it finds.
  connect(ButtonEditStatus, &QPushButton::clicked, this, [this] {
    const std::vector<bool> selected = StatusSelection();
    const std::vector<TXMLNode> rows = ShownStatuses(FDocument);
    for (size_t i = 0; i < rows.size(); ++i)
      if (selected[i]) {
        TFormEventStatusProperties dialog(this);
        if (dialog.Execute(rows[i].Xml())) ReplaceNode(rows[i], LoadXML(dialog.GetXML()));
        // Rebuilding drops the selection, even after Cancel. Replacing a status does not change
        // the number of rows, so row i is still the same one and is selected again.
        FillStatuses();
        ListViewEventStatuses->topLevelItem(static_cast<int>(i))->setSelected(true);
        return;
      }
  });
  connect(ButtonDeleteStatus, &QPushButton::clicked, this, [this] {
    const std::vector<bool> selected = StatusSelection();
    const std::vector<TXMLNode> rows = ShownStatuses(FDocument);
    // The nodes are gathered before any is deleted, since deleting would shift the indexes that
    // tie them to the selection.
    std::vector<TXMLNode> chosen;
    for (size_t i = 0; i < rows.size(); ++i)
      if (selected[i]) chosen.push_back(rows[i]);
    if (chosen.empty()) return;
    // One status is named in the question; for several a general wording is used.
    const std::string question =
        chosen.size() == 1
            ? Format(Text("_CPromptDeleteStatus|Are you sure you want to delete the status \"%s\"?"),
                     {chosen[0].GetAttribute("name")})
            : Text("_CPromptDeleteStatuses|Are you sure you want to delete the specified statuses?");
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
    DeleteStatuses(chosen);
    FillStatuses();
  });
  // The flags are handed to the move and then used to select rows in the rebuilt list, so they
  // must describe the rows as they are afterwards. With the second of three rows moved up, {false,
  // true, false} has to come back as {true, false, false} for the selection to follow it.
  auto moveStatuses = [this](bool up) {
    std::vector<bool> selected = StatusSelection();
    if (up)
      MoveStatusesUp(FDocument, selected);
    else
      MoveStatusesDown(FDocument, selected);
    FillStatuses();
    for (size_t i = 0; i < selected.size(); ++i)
      ListViewEventStatuses->topLevelItem(static_cast<int>(i))->setSelected(selected[i]);
  };
  connect(ButtonMoveStatusUp, &QPushButton::clicked, this, [moveStatuses] { moveStatuses(true); });
  connect(ButtonMoveStatusDown, &QPushButton::clicked, this, [moveStatuses] { moveStatuses(false); });
  connect(ButtonAdvancedPasswordSettings, &QPushButton::clicked, this, [this] {
    TFormAdvancedPasswordSettings dialog(this);
    // This dialog works on the whole document's text, not on one element, and its result is merged
    // into FDocument instead of replacing a node.
    if (dialog.Execute(FDocument.Xml())) ApplyAdvancedPasswordSettings(FDocument, dialog.GetXML());
  });
  // The clicked signal comes from the user and not from setChecked, so ShowEmail can set these
  // buttons without starting the rule again.
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           RadioButtonEmailFromOriginal, RadioButtonEmailFromCommon, RadioButtonEmailFromRewrite,
           CheckBoxEnableExternalSMTPServer})
    connect(button, &QAbstractButton::clicked, this, [this] { ApplyEmailRule(); });
  // Only the page being left is checked; a refusal keeps it.
  PageControl->OnChanging = [this](QObject*, bool& allowChange) {
    try {
      ValidatePage(PageControl->ActivePageIndex());
    } catch (const EAbort&) {
      allowChange = false;
    } catch (const EQuarnelError& error) {
      allowChange = false;
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  };
  PageControl->OnChange = [this](QObject*) {
    // The project fields are requested when their page is first opened, so a failing connection
    // shows up here as a message.
    try {
      PageChanged();
    } catch (const EQuarnelError& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  };
  // A starting value; ShowEmail replaces it once the document's settings are loaded.
  EditSMTPServerPort->setText("25");
}

// ---- Loading ------------------------------------------------------------------------------------------

bool TFormSubdomainOptions::Execute(const TXMLNode& subdomain) {
  const TXMLNode source = subdomain ? subdomain : GetSubdomainInfo();
  FDocument = LoadXML(source ? source.Xml() : std::string("<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" />"));
  EnsureQnSelection(FDocument);
  LoadPages();
  return ShowModal() == mrOk;
}

// Shows the form without loading anything, so the document and the controls keep the user's edits
// after a failed save.
bool TFormSubdomainOptions::ShowAgain() { return ShowModal() == mrOk; }

// Copies the document into all pages. The classes not received are requested first because
// BuildTree expands them with the signals silenced, so the expansion itself would not fetch their
// categories. The buttons are updated last, when tree and list are complete.
void TFormSubdomainOptions::LoadPages() {
  FFilling = true;
  // Expanding the classes fetches those whose categories were not received.
  if (const TXMLNode classes = FDocument.SelectSingleNode("qn:subdomainclasses"))
    for (const TXMLNode& item : ShownChildren(classes))
      if (item.GetAttribute("received") == "false" && GQuarnelServer) {
        const TXMLNode answer = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(item.Xml()));
        if (!answer) throw EQuarnelError(Text(SErrorObjectDoesNotExist));
        ReplaceNode(item, answer);
      }
  BuildTree();
  FillStatuses();
  const TOtherOptions other = LoadOtherOptions(FDocument, GLocaleDefinitions);
  // A currency that is not in the list is looked up as -1, which leaves the box without a
  // selection.
  ComboBoxSavingsCurrency->setCurrentIndex(ComboBoxSavingsCurrency->findText(Q(other.CurrencyName)));
  CheckBoxSSLRequired->setChecked(other.SSLRequired);
  CheckBoxSendTieNotifications->setChecked(other.SendTieNotifications);
  // Shown as text because the number of days may be a fraction; SaveOptions parses it again.
  EditTaskListDueDays->setText(Q(FloatToXmlStr(other.TaskListDueDays)));
  const TPasswordPolicy policy = LoadPasswordPolicy(FDocument);
  RadioButtonPasswordSavingOn->setChecked(policy.SavingOn);
  RadioButtonPasswordSavingOff->setChecked(!policy.SavingOn);
  SpinEditPasswordTimeoutHours->setValue(policy.TimeoutHours);
  SpinEditPasswordTimeoutMinutes->setValue(policy.TimeoutMinutes);
  SpinEditPasswordTimeoutSeconds->setValue(policy.TimeoutSeconds);
  SpinEditPasswordMaximumDays->setValue(policy.MaximumDays);
  SpinEditPasswordMinimumDays->setValue(policy.MinimumDays);
  EditTemporaryPasswordExpirationDays->setText(Q(policy.TemporaryExpirationDays));
  ShowEmail(LoadEmailSettings(FDocument));
  PageControl->SetActivePageIndex(0);
  // Pages by permission; the other options go with the statuses.
  TabSheetClassifications->SetTabVisible(Holds(504));
  TabSheetProjectFields->SetTabVisible(Holds(521));
  TabSheetEventStatuses->SetTabVisible(Holds(506));
  TabSheetPasswordPolicies->SetTabVisible(Holds(514));
  TabSheetEmailSettings->SetTabVisible(Holds(515));
  TabSheetOther->SetTabVisible(Holds(506));
  FFilling = false;
  UpdateClassActions();
  UpdateStatusActions();
}

// Starts from nothing and shows the root and the classes open, with the root selected. It forgets
// all items along with their bindings, so expansion and selection are lost; RefreshTree is the one
// that keeps them. It leaves FFilling false, whatever it was before.
void TFormSubdomainOptions::BuildTree() {
  FFilling = true;
  TreeViewClasses->clear();
  FElements.clear();
  RefreshTree();
  if (QTreeWidgetItem* root = TreeViewClasses->topLevelItem(0)) {
    FFilling = true;
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i) root->child(i)->setExpanded(true);
    TreeViewClasses->setCurrentItem(root);
    TreeViewClasses->scrollToItem(root);
  }
  FFilling = false;
}

// Brings the tree in line with the document after an edit. Expansion and selection are noted by id
// first and restored at the end, because an item taken out and put back loses its expanded state
// in the view. FFilling gets its earlier value back, so the method can run inside another filling
// step.
void TFormSubdomainOptions::RefreshTree() {
  const bool filling = FFilling;
  FFilling = true;
  std::set<std::string> expanded;
  std::string current;
  ForEachItem(TreeViewClasses->topLevelItem(0), [&](QTreeWidgetItem* item) {
    if (item->isExpanded()) expanded.insert(IdOf(item));
  });
  if (QTreeWidgetItem* item = TreeViewClasses->currentItem()) current = IdOf(item);
  const TXMLNode classes = FDocument.SelectSingleNode("qn:subdomainclasses");
  if (!classes) {
    // Clearing deletes the items, so their entries in FElements must go with them.
    TreeViewClasses->clear();
    FElements.clear();
    FFilling = filling;
    return;
  }
  QTreeWidgetItem* root = TreeViewClasses->topLevelItem(0);
  // The root item survives between refreshes and is given its caption only once; SyncNode leaves
  // the root's text alone.
  if (!root) {
    root = new QTreeWidgetItem(TreeViewClasses);
    root->setText(0, Q(::Translate(SubdomainOptionsTextNamespace, "_CCaptionSubdomainClasses|Classifications")));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
  }
  SyncNode(root, classes);
  // A node that was deleted is not met here, so its id is ignored and the selection stays where
  // the view has put it.
  ForEachItem(root, [&](QTreeWidgetItem* item) {
    const std::string id = IdOf(item);
    if (expanded.count(id)) item->setExpanded(true);
    if (!current.empty() && id == current) TreeViewClasses->setCurrentItem(item);
  });
  FFilling = filling;
}

// Gives item and node the same id and records the pair in FElements. An item that already has an
// id keeps it and writes it into the node, so a node fetched or edited anew still matches its old
// item.
void TFormSubdomainOptions::BindNode(QTreeWidgetItem* item, const TXMLNode& element) {
  std::string id = IdOf(item);
  if (id.empty()) {
    // A node made for an element that had a node before (a move) keeps its id, so that the
    // expansion it had is found again.
    id = element.GetAttribute("treenodeid");
    if (id.empty()) id = NewGuidString();
    item->setData(0, Qt::UserRole, Q(id));
  }
  element.SetAttribute("treenodeid", id);
  FElements[item] = element;
}

// Must run before an item is deleted: it walks the children to remove the whole branch, and
// entries left behind would point to freed items.
void TFormSubdomainOptions::ForgetNode(QTreeWidgetItem* item) {
  ForEachItem(item, [this](QTreeWidgetItem* node) { FElements.erase(node); });
}

// Makes one item and its branch match an element, reusing items by id. Take items A, B, C and the
// document order A, C: A stays, C is found at position 2 and moved to 1, giving A, C, B, and the
// surplus B is removed at the end. Reuse is what lets RefreshTree restore the state of nodes.
void TFormSubdomainOptions::SyncNode(QTreeWidgetItem* item, const TXMLNode& element) {
  BindNode(item, element);
  if (KindOf(element) > 0) {
    item->setText(0, Q(element.GetAttribute("name")));
    // Classes are shown in bold. The font is set both ways, so a reused item does not keep the
    // wrong weight.
    QFont font = item->font(0);
    font.setBold(KindOf(element) == 1);
    item->setFont(0, font);
  }
  const std::vector<TXMLNode> children = ShownChildren(element);
  for (size_t i = 0; i < children.size(); ++i) {
    const int index = static_cast<int>(i);
    const std::string id = children[i].GetAttribute("treenodeid");
    QTreeWidgetItem* match = nullptr;
    // The search begins at the current position because those before it are already matched. A
    // child without an id has no item yet and gets a new one.
    for (int j = index; !id.empty() && j < item->childCount() && !match; ++j)
      if (IdOf(item->child(j)) == id) match = item->child(j);
    if (match && item->indexOfChild(match) != index) {
      item->takeChild(item->indexOfChild(match));
      item->insertChild(index, match);
    } else if (!match) {
      match = new QTreeWidgetItem();
      item->insertChild(index, match);
    }
    SyncNode(match, children[i]);
  }
  // After the loop the first items match the children one by one, so any surplus is at the end.
  while (item->childCount() > static_cast<int>(children.size())) {
    QTreeWidgetItem* gone = item->child(item->childCount() - 1);
    ForgetNode(gone);
    delete gone;
  }
  // A node without children that was not received still shows an expander; opening it is what
  // requests them. Otherwise the view shows one only when there are children.
  item->setChildIndicatorPolicy(item->childCount() == 0 && element.GetAttribute("received") == "false"
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Searches all bindings by node identity, since the map is keyed by item. The result is null for a
// node that has been replaced or is not in the tree.
QTreeWidgetItem* TFormSubdomainOptions::ItemOf(const TXMLNode& element) const {
  for (const auto& [item, bound] : FElements)
    if (bound.IsSameNode(element)) return item;
  return nullptr;
}

// Returns the element unchanged if it was received or if there is no server. Otherwise the answer
// takes its place in the document and the new node is returned; the one passed in must not be used
// afterwards.
TXMLNode TFormSubdomainOptions::FetchOnDemand(const TXMLNode& element) {
  if (!element || element.GetAttribute("received") != "false" || !GQuarnelServer) return element;
  const std::string reply = GQuarnelServer->SendRequest(element.Xml());
  const TXMLNode answer = GQuarnelServer->ParseReply(reply);
  // Raised before the document is touched, so the old node and its item stay usable.
  if (!answer) throw EQuarnelError(Text(SErrorObjectDoesNotExist));
  // Looked up before the replacement, because afterwards the old node is no longer the one the
  // document holds.
  QTreeWidgetItem* item = ItemOf(element);
  const TXMLNode replaced = ReplaceNode(element, answer);
  if (item) {
    // Filling the branch can move the selection or the expansion, which would otherwise start
    // further requests from the tree's handlers.
    const bool filling = FFilling;
    FFilling = true;
    FElements.erase(item);
    SyncNode(item, replaced);
    FFilling = filling;
  }
  return replaced;
}

// For use in the tree's signal handlers: an error becomes a message here instead of leaving the
// handler, and the node stays as it was.
void TFormSubdomainOptions::FetchShowingErrors(QTreeWidgetItem* item) {
  const auto found = FElements.find(item);
  if (found == FElements.end()) return;
  try {
    FetchOnDemand(found->second);
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// With no current item the lookup fails and an empty node is returned, which callers test as
// false.
TXMLNode TFormSubdomainOptions::SelectedElement() const {
  const auto found = FElements.find(TreeViewClasses->currentItem());
  return found == FElements.end() ? TXMLNode() : found->second;
}

void TFormSubdomainOptions::ExpandElement(const TXMLNode& element) {
  if (QTreeWidgetItem* item = ItemOf(element)) {
    // The node shows its new child; its children are there already.
    const bool filling = FFilling;
    FFilling = true;
    item->setExpanded(true);
    FFilling = filling;
  }
}

// The handler for a changed selection is silenced, so nothing is fetched and the buttons have to
// be updated here.
void TFormSubdomainOptions::SelectElement(const TXMLNode& element) {
  if (QTreeWidgetItem* item = ItemOf(element)) {
    const bool filling = FFilling;
    FFilling = true;
    TreeViewClasses->setCurrentItem(item);
    FFilling = filling;
  }
  UpdateClassActions();
}

// Sets the buttons from the selected node's kind and its place among its siblings. For the last of
// three categories the index is 2: Up is on, Down is off because 2 + 1 is not less than 3, and
// Right is on because a category precedes it. Left needs a parent that is itself a category.
void TFormSubdomainOptions::UpdateClassActions() {
  const bool p = Holds(504);
  const TXMLNode element = SelectedElement();
  const int kind = element ? KindOf(element) : -1;
  // The container has no siblings to move among, so its list stays empty and the index stays -1,
  // which turns the moves off.
  const std::vector<TXMLNode> siblings =
      element && kind > 0 ? ShownChildren(element.ParentNode()) : std::vector<TXMLNode>{};
  int index = -1;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].IsSameNode(element)) index = static_cast<int>(i);
  ButtonNewClass->setEnabled(p);
  ButtonNewCategory->setEnabled(p && kind > 0);
  ButtonEdit->setEnabled(p && kind > 0);
  ButtonDelete->setEnabled(p && kind > 0);
  ButtonMoveUp->setEnabled(p && index > 0);
  ButtonMoveDown->setEnabled(p && index >= 0 && index + 1 < static_cast<int>(siblings.size()));
  ButtonMoveLeft->setEnabled(p && kind == 2 && KindOf(element.ParentNode()) == 2);
  ButtonMoveRight->setEnabled(p && index > 0 && KindOf(siblings[static_cast<size_t>(index - 1)]) == 2);
  // In the order in which the constructor filled ClassMenuActions, since the two are paired by
  // index.
  const TButton* buttons[] = {ButtonNewClass, ButtonNewCategory, ButtonEdit,     ButtonDelete,
                              ButtonMoveUp,   ButtonMoveDown,    ButtonMoveLeft, ButtonMoveRight};
  for (size_t i = 0; i < ClassMenuActions.size(); ++i) ClassMenuActions[i]->setEnabled(buttons[i]->isEnabled());
  ButtonShowXML->setEnabled(static_cast<bool>(element));
}

void TFormSubdomainOptions::PopupAt(const QPoint& position, bool show) {
  QTreeWidgetItem* item = TreeViewClasses->itemAt(position);
  // The command should act on the node under the mouse, so it is selected first; that also fetches
  // it if needed.
  if (item && item != TreeViewClasses->currentItem()) TreeViewClasses->setCurrentItem(item);
  // Needed as well when the selection did not change or the click hit empty space.
  UpdateClassActions();
  if (show) PopupMenuClasses->popup(TreeViewClasses->viewport()->mapToGlobal(position));
}

// The container has no dialog. The dialog returns a new element, so the old node is replaced and
// the selection goes by the node now in the document.
void TFormSubdomainOptions::EditSelected() {
  const TXMLNode element = SelectedElement();
  if (!element || KindOf(element) == 0) return;
  std::unique_ptr<TFormSubdomainElementDialog> dialog;
  if (KindOf(element) == 1)
    dialog = std::make_unique<TFormSubdomainClassProperties>(this);
  else
    dialog = std::make_unique<TFormSubdomainCategoryProperties>(this);
  if (!dialog->Execute(element.Xml())) return;
  const TXMLNode replaced = ReplaceNode(element, LoadXML(dialog->GetXML()));
  RefreshTree();
  SelectElement(replaced);
}

// The permission is asked again besides CanDrag, because DropOn relies on this check too.
bool TFormSubdomainOptions::CanDropOn(const TXMLNode& target) const {
  return Holds(504) && CanDropClassification(SelectedElement(), target);
}

// Both ends are fetched before the move, so the dragged category takes its children along and the
// target has its own. Each fetch may swap the node, which is why the returned ones are used from
// there on. Returns false if nothing was moved.
bool TFormSubdomainOptions::DropOn(const TXMLNode& target) {
  if (!CanDropOn(target)) return false;
  const TXMLNode dragged = FetchOnDemand(SelectedElement());
  const TXMLNode into = FetchOnDemand(target);
  if (!DropClassification(dragged, into)) return false;
  RefreshTree();
  ExpandElement(into);
  SelectElement(dragged);
  return true;
}

void TFormSubdomainOptions::NewClass(const std::string& classXml) {
  const TXMLNode added = AddClass(FDocument, classXml);
  RefreshTree();
  SelectElement(added);
}

// The new category goes under the selected class or category, and the container takes none. The
// parent is opened so that the new node can be seen when it is selected.
void TFormSubdomainOptions::NewCategory(const std::string& categoryXml) {
  const TXMLNode parent = SelectedElement();
  if (KindOf(parent) == 0) return;
  const TXMLNode added = AddCategory(parent, categoryXml);
  RefreshTree();
  ExpandElement(parent);
  SelectElement(added);
}

// With confirmed set the question is skipped, for a caller that has already asked.
void TFormSubdomainOptions::DeleteSelected(bool confirmed) {
  const TXMLNode element = SelectedElement();
  if (!element || KindOf(element) == 0) return;
  if (!confirmed && MessageDlg(Format(Text(SPromptDelete), {element.GetAttribute("name")}), TMsgDlgType::mtConfirmation,
                               mbOKCancel) != mrOk)
    return;
  DeleteClassification(element);
  RefreshTree();
  // RefreshTree ran with the signals silenced, so the buttons do not yet know the new selection.
  UpdateClassActions();
}

// The direction is 0 for up, 1 for down, 2 for left and 3 for right, as connected in the
// constructor. A move changes the document, and the tree follows only if something was moved.
void TFormSubdomainOptions::Move(int direction) {
  const TXMLNode element = SelectedElement();
  if (!element || KindOf(element) == 0) return;
  bool moved = false;
  switch (direction) {
    case 0: moved = MoveClassificationUp(element); break;
    case 1: moved = MoveClassificationDown(element); break;
    case 2: moved = MoveClassificationLeft(element); break;
    default: {
      // The category moved into gets its children first.
      const std::vector<TXMLNode> siblings = ShownChildren(element.ParentNode());
      // Moving right makes the element a child of the sibling before it. The loop starts at 1
      // because the first one has none before it.
      for (size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].IsSameNode(element)) FetchOnDemand(siblings[i - 1]);
      moved = MoveClassificationRight(element);
      break;
    }
  }
  if (!moved) return;
  RefreshTree();
  // Asked after the move, so the parent is already the category moved into; it is opened to keep
  // the element in view.
  if (direction == 3) ExpandElement(element.ParentNode());
  SelectElement(element);
}

// ---- Statuses -------------------------------------------------------------------------------------------

void TFormSubdomainOptions::FillStatuses() {
  ListViewEventStatuses->clear();
  const std::string yes = ::Translate(SubdomainOptionsTextNamespace, "_CArrayYesNo|Yes");
  const std::string no = ::Translate(SubdomainOptionsTextNamespace, "_CArrayYesNo|No");
  // One row for each shown status, in document order. The edit, delete and move handlers match
  // rows to statuses by index, so no row may be skipped or sorted here.
  for (const TXMLNode& status : ShownStatuses(FDocument))
    new QTreeWidgetItem(ListViewEventStatuses,
                        QStringList{Q(status.GetAttribute("name")), Q(status.GetAttribute("ispublished") == "1" ? yes : no),
                                    Q(status.GetAttribute("isclosed") == "1" ? yes : no)});
  UpdateStatusActions();
}

std::vector<bool> TFormSubdomainOptions::StatusSelection() const {
  std::vector<bool> selected;
  for (int i = 0; i < ListViewEventStatuses->topLevelItemCount(); ++i)
    selected.push_back(ListViewEventStatuses->topLevelItem(i)->isSelected());
  return selected;
}

// Editing needs exactly one row, deleting at least one. With {true, false, true} the count is 2,
// so Edit is off and Delete is on.
void TFormSubdomainOptions::UpdateStatusActions() {
  const bool p = Holds(506);
  const std::vector<bool> selected = StatusSelection();
  const auto count = std::count(selected.begin(), selected.end(), true);
  ButtonNewStatus->setEnabled(p);
  ButtonEditStatus->setEnabled(p && count == 1);
  ButtonDeleteStatus->setEnabled(p && count > 0);
  ButtonMoveStatusUp->setEnabled(p && !selected.empty() && CanMoveStatusesUp(selected));
  ButtonMoveStatusDown->setEnabled(p && !selected.empty() && CanMoveStatusesDown(selected));
}

// ---- E-mail ---------------------------------------------------------------------------------------------

TEmailSettings TFormSubdomainOptions::ReadEmail() const {
  TEmailSettings settings;
  // The choice is stored as a number: 1 for the common address, 2 for rewriting and 0 for the
  // original sender, which also applies if no button is checked. ShowEmail maps them back.
  settings.FromKind = RadioButtonEmailFromCommon->isChecked() ? 1 : RadioButtonEmailFromRewrite->isChecked() ? 2 : 0;
  settings.CommonAddress = EditEmailCommonFromAddress->text().toStdString();
  settings.ReplyToOriginal = CheckBoxEmailUseOriginalSenderAsReplyTo->isChecked();
  settings.ExternalSMTP = CheckBoxEnableExternalSMTPServer->isChecked();
  settings.ServerName = EditSMTPServerName->text().toStdString();
  settings.ServerPort = EditSMTPServerPort->text().toStdString();
  settings.UserName = EditSMTPUsername->text().toStdString();
  settings.Password = EditSMTPPassword->text().toStdString();
  return settings;
}

// Sets the enabled state along with the values. Disabled fields still show their text, so
// ReadEmail gets it back unchanged.
void TFormSubdomainOptions::ShowEmail(const TEmailSettings& settings) {
  RadioButtonEmailFromOriginal->setChecked(settings.FromKind == 0);
  RadioButtonEmailFromCommon->setChecked(settings.FromKind == 1);
  RadioButtonEmailFromRewrite->setChecked(settings.FromKind == 2);
  EditEmailCommonFromAddress->setText(Q(settings.CommonAddress));
  EditEmailCommonFromAddress->setEnabled(settings.CommonEnabled);
  CheckBoxEmailUseOriginalSenderAsReplyTo->setChecked(settings.ReplyToOriginal);
  CheckBoxEmailUseOriginalSenderAsReplyTo->setEnabled(settings.ReplyToEnabled);
  CheckBoxEnableExternalSMTPServer->setChecked(settings.ExternalSMTP);
  CheckBoxEnableExternalSMTPServer->setEnabled(settings.ExternalEnabled);
  for (QLineEdit* edit : {EditSMTPServerName, EditSMTPServerPort, EditSMTPUsername, EditSMTPPassword})
    edit->setEnabled(settings.ServerPanelEnabled);
  EditSMTPServerName->setText(Q(settings.ServerName));
  EditSMTPServerPort->setText(Q(settings.ServerPort));
  EditSMTPUsername->setText(Q(settings.UserName));
  EditSMTPPassword->setText(Q(settings.Password));
}

// Passes the current input through ApplyEmailEnabling and shows the result, so the rule itself is
// kept apart from the controls. The flags for enabling are not read from the controls; they come
// from that call.
void TFormSubdomainOptions::ApplyEmailRule() {
  TEmailSettings settings = ReadEmail();
  ApplyEmailEnabling(settings);
  ShowEmail(settings);
}

// ---- Checks and saving -------------------------------------------------------------------------------------

void TFormSubdomainOptions::ValidatePage(int index) {
  TTabSheet* page = PageControl->Pages(index);
  if (page == TabSheetClassifications) ValidateClasses(FDocument);
  // The frame shows its own message; the abort keeps the page.
  if (page == TabSheetProjectFields && FProjectFieldsLoaded && !FrameProjectFields->Validate()) throw EAbort();
  if (page == TabSheetEmailSettings) {
    try {
      ValidateEmailSettings(ReadEmail());
    } catch (const EOptionsFieldError& error) {
      QLineEdit* field = error.Field == TOptionsField::CommonAddress    ? EditEmailCommonFromAddress
                         : error.Field == TOptionsField::SMTPServerName ? EditSMTPServerName
                                                                        : EditSMTPServerPort;
      // The focus goes to the field at fault before the error is passed on, so the user returns to
      // it after the caller's message.
      field->setFocus();
      throw;
    }
  }
}

// Checking the active page is enough, since the others were checked when they were left. Nothing
// is saved here; the caller does that after the form has closed.
void TFormSubdomainOptions::ActionFinishExecute() {
  try {
    ValidatePage(PageControl->ActivePageIndex());
  } catch (const EAbort&) {
    return;
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  SetModalResult(mrOk);
}

void TFormSubdomainOptions::PageChanged() {
  if (PageControl->ActivePage() == TabSheetProjectFields) LoadProjectFields();
}

// Runs once for each form, on the first visit to the page. The members and the flag are set only
// after both requests have succeeded, so a failure leaves the page unloaded and the next visit
// tries again.
void TFormSubdomainOptions::LoadProjectFields() {
  if (FProjectFieldsLoaded) return;
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  auto schema = TQVSchema::Create();
  schema->GetSchemaID().SetAsString(FDocument.GetAttribute("projectschemaid"));
  RequestDataObject(*GQuarnelServer, *schema);
  // Kept because the next line puts a caption in its place for display; SaveProjectFields restores
  // it.
  FProjectSchemaName = schema->GetName().GetAsString();
  schema->GetName().SetAsString(Text("_CCaptionProjectFields|Project Fields"));
  auto definitions = TQVSchemaFieldDefinitions::Create();
  definitions->GetSchemaTypeID().SetAsInteger(stSourcingProject);
  RequestDataObject(*GQuarnelServer, *definitions);
  FProjectSchema = std::move(schema);
  FProjectFieldDefinitions = std::move(definitions);
  FrameProjectFields->SetShowNumbers(false);
  FrameProjectFields->SetShowDisplayNames(true);
  // The frame gets the objects held by the members, and SaveProjectFields later takes their XML,
  // so they must stay alive as long as the form is in use.
  FrameProjectFields->Load(*FProjectSchema, *FProjectFieldDefinitions);
  FProjectFieldsLoaded = true;
}

// Returns false if there is nothing to send: the page was never opened, the permission is missing
// or there is no server. A refused update raises instead.
bool TFormSubdomainOptions::SaveProjectFields() {
  if (!FProjectFieldsLoaded || !Holds(521) || !GQuarnelServer) return false;
  // The schema and its definitions are joined under one root, so a single update carries both.
  // Working on this new object leaves the caption in the displayed schema alone.
  std::unique_ptr<TQVSchemaAndFieldDefinitions> both =
      TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaAndFieldDefinitions>(
          "<qn:schemaandfielddefinitions xmlns:qn=\"quarnel-node-2.2\">" + FProjectSchema->GetXML() +
              FProjectFieldDefinitions->GetXML() + "</qn:schemaandfielddefinitions>",
          true);
  // The caption is the tree's; the schema keeps the name it is stored with.
  both->GetSchema().GetName().SetAsString(FProjectSchemaName);
  if (!UpdateDataObject(*GQuarnelServer, *both))
    throw EQuarnelError(Text("_CErrorProjectFieldsNotSaved|The project fields could not be saved.  Please check "
                             "them and try again."));
  return true;
}

// The project fields page has no topic and gives 0, which ActionHelpExecute turns into the help
// contents.
int TFormSubdomainOptions::PageHelpContext(TTabSheet* page) const {
  if (page == TabSheetClassifications) return 2600;
  if (page == TabSheetEventStatuses) return 3105;
  if (page == TabSheetPasswordPolicies) return 2056;
  if (page == TabSheetEmailSettings) return 2058;
  if (page == TabSheetOther) return 3106;
  return 0;
}

void TFormSubdomainOptions::ActionHelpExecute() {
  const int context = PageHelpContext(PageControl->ActivePage());
  if (context)
    ShowContextHelp(context);
  else
    ShowHelpContents();
}

// Returns the path of the written file, or an empty string if no node is selected.
std::string TFormSubdomainOptions::ShowXMLExecute() {
  const TXMLNode element = SelectedElement();
  if (!element) return {};
  const std::string text = PrettyPrintXML(element.Xml());
  // A folder of its own in the temporary folder: no other user can place or read the file.
  const std::string path = MakePrivateTempSubfolder("subdomainxml") + "node.xml";
  WriteNewPrivateFile(path, text);
  ShowMessage(text);
  return path;
}

// Moves the values of the password, e-mail and other pages into FDocument. The tree and the
// statuses need no such step, since their edits are made in the document itself.
void TFormSubdomainOptions::SaveOptions() {
  TOtherOptions other;
  other.CurrencyName = ComboBoxSavingsCurrency->currentText().toStdString();
  other.SSLRequired = CheckBoxSSLRequired->isChecked();
  other.SendTieNotifications = CheckBoxSendTieNotifications->isChecked();
  // Text that is not a number is saved as 1 day.
  other.TaskListDueDays = XmlStrToFloatDef(EditTaskListDueDays->text().toStdString(), 1);
  SaveOtherOptions(FDocument, other, GLocaleDefinitions);
  TPasswordPolicy policy;
  policy.SavingOn = RadioButtonPasswordSavingOn->isChecked();
  policy.TimeoutHours = SpinEditPasswordTimeoutHours->value();
  policy.TimeoutMinutes = SpinEditPasswordTimeoutMinutes->value();
  policy.TimeoutSeconds = SpinEditPasswordTimeoutSeconds->value();
  policy.MaximumDays = SpinEditPasswordMaximumDays->value();
  policy.MinimumDays = SpinEditPasswordMinimumDays->value();
  policy.TemporaryExpirationDays = EditTemporaryPasswordExpirationDays->text().toStdString();
  SavePasswordPolicy(FDocument, policy);
  SaveEmailSettings(FDocument, ReadEmail());
}

// Changes the document as well as reading it: the controls are copied in and the sort orders
// renumbered before the text is taken. It may be called again after a failed save.
std::string TFormSubdomainOptions::GetSubdomainXML() {
  SaveOptions();
  RenumberSortOrders(FDocument);
  return FDocument.Xml();
}

// Returns true once the save has gone through, and false if the user cancels, either at first or
// after an error.
bool ExecuteSubdomainOptions(const std::function<void()>& dropProjectSchema) {
  TFormSubdomainOptions form;
  form.AfterConstruction();
  if (!form.Execute()) return false;
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  // A save that fails shows why and the dialog again, with the user's edits.
  for (;;) {
    try {
      // Taken anew on each pass, so changes made after an error are included.
      const std::string xml = form.GetSubdomainXML();
      std::string reply;
      GQuarnelServer->SendUpdate(xml, reply);
      const TXMLNode answer = GQuarnelServer->ParseReply(reply);
      // The cache is renewed from the server's answer, not from what was sent; an empty answer
      // leaves it alone.
      if (answer) SaveSubdomainInfoCache(answer.Xml());
      // Comes after the main update. If it raises, the form is shown again and the next pass sends
      // the options once more along with the fields.
      form.SaveProjectFields();
      break;
    } catch (const EAbort&) {
      throw;
    } catch (const EQuarnelError& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      if (!form.ShowAgain()) return false;
    }
  }
  // Reached only after a complete save. The callback is optional.
  if (dropProjectSchema) dropProjectSchema();
  return true;
}
