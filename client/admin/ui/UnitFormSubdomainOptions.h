#pragma once
// The subdomain options: classifications, project statuses, password policy, e-mail settings and
// other options of the signed-in subdomain, edited on a private copy of the subdomain document.
// The values and rules are UnitSubdomainOptions'; the window shows them.

#include <string>
#include <vector>

#include "client/admin/UnitSubdomainOptions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TButton;
class TPageControl;
class TTabSheet;

class TFormSubdomainOptions : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSubdomainOptions(QWidget* owner = nullptr);

  // Loads every tab from the document (a fresh copy of the subdomain information when none is
  // given) and shows the dialog; true on Finish.
  bool Execute(const TXMLNode& subdomain = {});
  // After Finish: the options written, the sort orders renumbered, the document's text.
  std::string GetSubdomainXML();
  const TXMLNode& Document() const { return FDocument; }

  // Page loading and the checks of the page being left.
  void LoadPages();
  void ValidatePage(int index);
  void ActionFinishExecute();
  // Classification operations on the selected node.
  void NewClass(const std::string& classXml);
  void NewCategory(const std::string& categoryXml);
  void DeleteSelected(bool confirmed);
  void Move(int direction);  // 0 up, 1 down, 2 left, 3 right
  void UpdateClassActions();
  void SelectElement(const TXMLNode& element);
  TXMLNode SelectedElement() const;
  // Statuses.
  void UpdateStatusActions();
  void ApplyEmailRule();

  TPageControl* PageControl;
  TTabSheet* TabSheetClassifications;
  TTabSheet* TabSheetEventStatuses;
  TTabSheet* TabSheetPasswordPolicies;
  TTabSheet* TabSheetEmailSettings;
  TTabSheet* TabSheetOther;
  QTreeWidget* TreeViewClasses;
  TButton* ButtonNewClass;
  TButton* ButtonNewCategory;
  TButton* ButtonEdit;
  TButton* ButtonDelete;
  TButton* ButtonMoveUp;
  TButton* ButtonMoveDown;
  TButton* ButtonMoveLeft;
  TButton* ButtonMoveRight;
  QTreeWidget* ListViewEventStatuses;
  TButton* ButtonNewStatus;
  TButton* ButtonEditStatus;
  TButton* ButtonDeleteStatus;
  TButton* ButtonMoveStatusUp;
  TButton* ButtonMoveStatusDown;
  QRadioButton* RadioButtonPasswordSavingOn;
  QRadioButton* RadioButtonPasswordSavingOff;
  QSpinBox* SpinEditPasswordTimeoutHours;
  QSpinBox* SpinEditPasswordTimeoutMinutes;
  QSpinBox* SpinEditPasswordTimeoutSeconds;
  QSpinBox* SpinEditPasswordMaximumDays;
  QSpinBox* SpinEditPasswordMinimumDays;
  QLineEdit* EditTemporaryPasswordExpirationDays;
  TButton* ButtonAdvancedPasswordSettings;
  QRadioButton* RadioButtonEmailFromOriginal;
  QRadioButton* RadioButtonEmailFromCommon;
  QRadioButton* RadioButtonEmailFromRewrite;
  QLineEdit* EditEmailCommonFromAddress;
  QCheckBox* CheckBoxEmailUseOriginalSenderAsReplyTo;
  QCheckBox* CheckBoxEnableExternalSMTPServer;
  QLineEdit* EditSMTPServerName;
  QLineEdit* EditSMTPServerPort;
  QLineEdit* EditSMTPUsername;
  QLineEdit* EditSMTPPassword;
  QComboBox* ComboBoxSavingsCurrency;
  QCheckBox* CheckBoxSSLRequired;
  QLineEdit* EditTaskListDueDays;
  QCheckBox* CheckBoxSendTieNotifications;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  void BuildTree();
  void AddNodes(QTreeWidgetItem* item, const TXMLNode& element);
  void FetchOnDemand(QTreeWidgetItem* item);
  void FillStatuses();
  std::vector<bool> StatusSelection() const;
  TEmailSettings ReadEmail() const;
  void ShowEmail(const TEmailSettings& settings);
  void SaveOptions();

  TXMLNode FDocument;
  std::vector<TXMLNode> FItemElements;
  std::vector<QTreeWidgetItem*> FItems;
  bool FFilling = false;
};

// The main window's command: the dialog, then the update, the cache and a fresh project schema.
// True when the options were saved.
bool ExecuteSubdomainOptions();
