#include "client/admin/ui/UnitFormSubdomainOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/ui/UnitFormSubdomainOptionDialogs.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

inline constexpr const char* SPromptDelete =
    "_CPromptDelete|Are you sure you want to delete \"%s\"?\r\nWARNING: All child categories and references to these "
    "categories will be deleted!";
inline constexpr const char* SErrorObjectDoesNotExist =
    "_CErrorObjectDoesNotExist|This item no longer exists in the database.  It may have been deleted.  Please refresh "
    "this tree node's parent to update the data.";

QString Q(const std::string& text) { return QString::fromStdString(text); }

TButton* NewButton(QWidget* parent, const char* caption) {
  auto* button = new TButton(parent);
  button->setText(QString::fromUtf8(caption));
  return button;
}

QSpinBox* NewSpin(QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(0, 9999);
  return spin;
}

int KindOf(const TXMLNode& element) {
  const std::string name = element ? element.BaseName() : std::string();
  return name == "subdomainclasses" ? 0 : name == "subdomainclass" ? 1 : 2;
}

// A permission the installation's definitions do not know is not held.
bool Holds(int permission) {
  try {
    return HasSubdomainPermission(permission);
  } catch (const EQuarnelError&) {
    return false;
  }
}

std::string Text(const char* literal) { return ::Translate(SubdomainOptionsTextNamespace, literal); }

}  // namespace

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
  TreeViewClasses = new QTreeWidget(TabSheetClassifications);
  TreeViewClasses->setObjectName("TreeViewClasses");
  TreeViewClasses->setHeaderHidden(true);
  classes->addWidget(TreeViewClasses, 1);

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
  buttons->addStretch();
  ButtonFinish = NewButton(this, "Finish");
  ButtonCancel = NewButton(this, "Cancel");
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);

  for (const std::string& name : SavingsCurrencyNames(GLocaleDefinitions)) ComboBoxSavingsCurrency->addItem(Q(name));

  connect(ButtonFinish, &QPushButton::clicked, this, [this] { ActionFinishExecute(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(TreeViewClasses, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (FFilling) return;
    if (item) FetchOnDemand(item);
    UpdateClassActions();
  });
  connect(TreeViewClasses, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (!FFilling) FetchOnDemand(item);
  });
  connect(ListViewEventStatuses, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateStatusActions(); });
  connect(ButtonNewClass, &QPushButton::clicked, this, [this] {
    TFormSubdomainClassProperties dialog(this);
    if (dialog.Execute("")) NewClass(dialog.GetXML());
  });
  connect(ButtonNewCategory, &QPushButton::clicked, this, [this] {
    TFormSubdomainCategoryProperties dialog(this);
    if (dialog.Execute("")) NewCategory(dialog.GetXML());
  });
  connect(ButtonEdit, &QPushButton::clicked, this, [this] {
    const TXMLNode element = SelectedElement();
    if (KindOf(element) == 0) return;
    std::unique_ptr<TFormSubdomainElementDialog> dialog;
    if (KindOf(element) == 1)
      dialog = std::make_unique<TFormSubdomainClassProperties>(this);
    else
      dialog = std::make_unique<TFormSubdomainCategoryProperties>(this);
    if (!dialog->Execute(element.Xml())) return;
    const TXMLNode replaced = ReplaceNode(element, LoadXML(dialog->GetXML()));
    BuildTree();
    SelectElement(replaced);
  });
  connect(ButtonDelete, &QPushButton::clicked, this, [this] { DeleteSelected(false); });
  connect(ButtonMoveUp, &QPushButton::clicked, this, [this] { Move(0); });
  connect(ButtonMoveDown, &QPushButton::clicked, this, [this] { Move(1); });
  connect(ButtonMoveLeft, &QPushButton::clicked, this, [this] { Move(2); });
  connect(ButtonMoveRight, &QPushButton::clicked, this, [this] { Move(3); });
  connect(ButtonNewStatus, &QPushButton::clicked, this, [this] {
    TFormEventStatusProperties dialog(this);
    if (!dialog.Execute("")) return;
    AddStatus(FDocument, dialog.GetXML());
    FillStatuses();
    ListViewEventStatuses->clearSelection();
    ListViewEventStatuses->topLevelItem(ListViewEventStatuses->topLevelItemCount() - 1)->setSelected(true);
  });
  connect(ButtonEditStatus, &QPushButton::clicked, this, [this] {
    const std::vector<bool> selected = StatusSelection();
    const std::vector<TXMLNode> rows = ShownStatuses(FDocument);
    for (size_t i = 0; i < rows.size(); ++i)
      if (selected[i]) {
        TFormEventStatusProperties dialog(this);
        if (dialog.Execute(rows[i].Xml())) ReplaceNode(rows[i], LoadXML(dialog.GetXML()));
        FillStatuses();
        ListViewEventStatuses->topLevelItem(static_cast<int>(i))->setSelected(true);
        return;
      }
  });
  connect(ButtonDeleteStatus, &QPushButton::clicked, this, [this] {
    const std::vector<bool> selected = StatusSelection();
    const std::vector<TXMLNode> rows = ShownStatuses(FDocument);
    std::vector<TXMLNode> chosen;
    for (size_t i = 0; i < rows.size(); ++i)
      if (selected[i]) chosen.push_back(rows[i]);
    if (chosen.empty()) return;
    const std::string question =
        chosen.size() == 1
            ? Format(Text("_CPromptDeleteStatus|Are you sure you want to delete the status \"%s\"?"),
                     {chosen[0].GetAttribute("name")})
            : Text("_CPromptDeleteStatuses|Are you sure you want to delete the specified statuses?");
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
    DeleteStatuses(chosen);
    FillStatuses();
  });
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
    if (dialog.Execute(FDocument.Xml())) ApplyAdvancedPasswordSettings(FDocument, dialog.GetXML());
  });
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           RadioButtonEmailFromOriginal, RadioButtonEmailFromCommon, RadioButtonEmailFromRewrite,
           CheckBoxEnableExternalSMTPServer})
    connect(button, &QAbstractButton::clicked, this, [this] { ApplyEmailRule(); });
  // Only the page being left is checked; a refusal keeps it.
  PageControl->OnChanging = [this](QObject*, bool& allowChange) {
    try {
      ValidatePage(PageControl->ActivePageIndex());
    } catch (const EQuarnelError& error) {
      allowChange = false;
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  };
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
  ComboBoxSavingsCurrency->setCurrentIndex(ComboBoxSavingsCurrency->findText(Q(other.CurrencyName)));
  CheckBoxSSLRequired->setChecked(other.SSLRequired);
  CheckBoxSendTieNotifications->setChecked(other.SendTieNotifications);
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
  TabSheetEventStatuses->SetTabVisible(Holds(506));
  TabSheetPasswordPolicies->SetTabVisible(Holds(514));
  TabSheetEmailSettings->SetTabVisible(Holds(515));
  TabSheetOther->SetTabVisible(Holds(506));
  FFilling = false;
  UpdateClassActions();
  UpdateStatusActions();
}

void TFormSubdomainOptions::BuildTree() {
  FFilling = true;
  TreeViewClasses->clear();
  FItems.clear();
  FItemElements.clear();
  const TXMLNode classes = FDocument.SelectSingleNode("qn:subdomainclasses");
  if (classes) {
    auto* root = new QTreeWidgetItem(TreeViewClasses);
    root->setText(0, Q(::Translate(SubdomainOptionsTextNamespace, "_CCaptionSubdomainClasses|Classifications")));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    FItems.push_back(root);
    FItemElements.push_back(classes);
    AddNodes(root, classes);
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i) root->child(i)->setExpanded(true);
    TreeViewClasses->setCurrentItem(root);
  }
  FFilling = false;
}

void TFormSubdomainOptions::AddNodes(QTreeWidgetItem* item, const TXMLNode& element) {
  for (const TXMLNode& child : ShownChildren(element)) {
    auto* node = new QTreeWidgetItem(item);
    node->setText(0, Q(child.GetAttribute("name")));
    if (KindOf(child) == 1) {
      QFont bold = node->font(0);
      bold.setBold(true);
      node->setFont(0, bold);
    }
    FItems.push_back(node);
    FItemElements.push_back(child);
    if (child.GetAttribute("received") == "false")
      node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    AddNodes(node, child);
  }
}

void TFormSubdomainOptions::FetchOnDemand(QTreeWidgetItem* item) {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i] != item) continue;
    const TXMLNode element = FItemElements[i];
    if (element.GetAttribute("received") != "false" || !GQuarnelServer) return;
    const std::string reply = GQuarnelServer->SendRequest(element.Xml());
    const TXMLNode answer = GQuarnelServer->ParseReply(reply);
    if (!answer) throw EQuarnelError(Text(SErrorObjectDoesNotExist));
    const TXMLNode replaced = ReplaceNode(element, answer);
    BuildTree();
    SelectElement(replaced);
    return;
  }
}

TXMLNode TFormSubdomainOptions::SelectedElement() const {
  QTreeWidgetItem* current = TreeViewClasses->currentItem();
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == current) return FItemElements[i];
  return {};
}

void TFormSubdomainOptions::SelectElement(const TXMLNode& element) {
  for (size_t i = 0; i < FItemElements.size(); ++i)
    if (FItemElements[i].IsSameNode(element)) {
      FFilling = true;
      TreeViewClasses->setCurrentItem(FItems[i]);
      FFilling = false;
    }
  UpdateClassActions();
}

void TFormSubdomainOptions::UpdateClassActions() {
  const bool p = Holds(504);
  const TXMLNode element = SelectedElement();
  const int kind = element ? KindOf(element) : -1;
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
}

void TFormSubdomainOptions::NewClass(const std::string& classXml) {
  const TXMLNode added = AddClass(FDocument, classXml);
  BuildTree();
  SelectElement(added);
}

void TFormSubdomainOptions::NewCategory(const std::string& categoryXml) {
  const TXMLNode parent = SelectedElement();
  if (KindOf(parent) == 0) return;
  const TXMLNode added = AddCategory(parent, categoryXml);
  BuildTree();
  SelectElement(added);
}

void TFormSubdomainOptions::DeleteSelected(bool confirmed) {
  const TXMLNode element = SelectedElement();
  if (!element || KindOf(element) == 0) return;
  if (!confirmed && MessageDlg(Format(Text(SPromptDelete), {element.GetAttribute("name")}), TMsgDlgType::mtConfirmation,
                               mbOKCancel) != mrOk)
    return;
  DeleteClassification(element);
  BuildTree();
  UpdateClassActions();
}

void TFormSubdomainOptions::Move(int direction) {
  const TXMLNode element = SelectedElement();
  if (!element || KindOf(element) == 0) return;
  bool moved = false;
  switch (direction) {
    case 0: moved = MoveClassificationUp(element); break;
    case 1: moved = MoveClassificationDown(element); break;
    case 2: moved = MoveClassificationLeft(element); break;
    default: moved = MoveClassificationRight(element); break;
  }
  if (!moved) return;
  BuildTree();
  SelectElement(element);
}

// ---- Statuses -------------------------------------------------------------------------------------------

void TFormSubdomainOptions::FillStatuses() {
  ListViewEventStatuses->clear();
  const std::string yes = ::Translate(SubdomainOptionsTextNamespace, "_CArrayYesNo|Yes");
  const std::string no = ::Translate(SubdomainOptionsTextNamespace, "_CArrayYesNo|No");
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

void TFormSubdomainOptions::ApplyEmailRule() {
  TEmailSettings settings = ReadEmail();
  ApplyEmailEnabling(settings);
  ShowEmail(settings);
}

// ---- Checks and saving -------------------------------------------------------------------------------------

void TFormSubdomainOptions::ValidatePage(int index) {
  TTabSheet* page = PageControl->Pages(index);
  if (page == TabSheetClassifications) ValidateClasses(FDocument);
  if (page == TabSheetEmailSettings) {
    try {
      ValidateEmailSettings(ReadEmail());
    } catch (const EOptionsFieldError& error) {
      QLineEdit* field = error.Field == TOptionsField::CommonAddress    ? EditEmailCommonFromAddress
                         : error.Field == TOptionsField::SMTPServerName ? EditSMTPServerName
                                                                        : EditSMTPServerPort;
      field->setFocus();
      throw;
    }
  }
}

void TFormSubdomainOptions::ActionFinishExecute() {
  try {
    ValidatePage(PageControl->ActivePageIndex());
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  SetModalResult(mrOk);
}

void TFormSubdomainOptions::SaveOptions() {
  TOtherOptions other;
  other.CurrencyName = ComboBoxSavingsCurrency->currentText().toStdString();
  other.SSLRequired = CheckBoxSSLRequired->isChecked();
  other.SendTieNotifications = CheckBoxSendTieNotifications->isChecked();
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

std::string TFormSubdomainOptions::GetSubdomainXML() {
  SaveOptions();
  RenumberSortOrders(FDocument);
  return FDocument.Xml();
}

bool ExecuteSubdomainOptions() {
  TFormSubdomainOptions form;
  form.AfterConstruction();
  if (!form.Execute()) return false;
  const std::string xml = form.GetSubdomainXML();
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  std::string reply;
  GQuarnelServer->SendUpdate(xml, reply);
  const TXMLNode answer = GQuarnelServer->ParseReply(reply);
  if (answer) SaveSubdomainInfoCache(answer.Xml());
  return true;
}
