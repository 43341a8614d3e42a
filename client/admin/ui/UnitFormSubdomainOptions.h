#pragma once
// The subdomain options: classifications, project statuses, password policy, e-mail settings and
// other options of the signed-in subdomain, edited on a private copy of the subdomain document.
// The values and rules are UnitSubdomainOptions'; the window shows them.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/admin/UnitSubdomainOptions.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QAction;
class QLineEdit;
class QMenu;
class QPoint;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TButton;
class TFrameQVSchemaEditor;
class TPageControl;
class TTabSheet;

class TFormSubdomainOptions : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSubdomainOptions(QWidget* owner = nullptr);

  // Loads every tab from the document (a fresh copy of the subdomain information when none is
  // given) and shows the dialog; true on Finish.
  bool Execute(const TXMLNode& subdomain = {});
  // Shows the dialog again as the user left it (after a save that failed); true on Finish.
  bool ShowAgain();
  // After Finish: the options written, the sort orders renumbered, the document's text.
  std::string GetSubdomainXML();
  // With the Project Fields page loaded and permission 521: the schema and the definitions of
  // projects in one update; false when nothing was to be sent. Raises when the update fails.
  bool SaveProjectFields();
  const TXMLNode& Document() const { return FDocument; }

  // Page loading and the checks of the page being left.
  void LoadPages();
  // After the user chose another page: the Project Fields page loads on its first visit.
  void PageChanged();
  void LoadProjectFields();
  bool ProjectFieldsLoaded() const { return FProjectFieldsLoaded; }
  TQVSchema* ProjectSchema() const { return FProjectSchema.get(); }
  void ValidatePage(int index);
  // The help context of a page; 0 for the Project Fields page, whose Help shows the contents.
  int PageHelpContext(TTabSheet* page) const;
  void ActionHelpExecute();
  // The selected node's element in a message box, kept in a private temporary file; its path.
  std::string ShowXMLExecute();
  void ActionFinishExecute();
  // Classification operations on the selected node.
  void NewClass(const std::string& classXml);
  void NewCategory(const std::string& categoryXml);
  void DeleteSelected(bool confirmed);
  void Move(int direction);  // 0 up, 1 down, 2 left, 3 right
  void EditSelected();
  // The dragged (selected) node onto the target's element; false when refused.
  bool CanDropOn(const TXMLNode& target) const;
  bool DropOn(const TXMLNode& target);
  // A right click: the node under the point is selected and the pop-up menu opens there.
  void PopupAt(const QPoint& position, bool show = true);
  void UpdateClassActions();
  void SelectElement(const TXMLNode& element);
  TXMLNode SelectedElement() const;
  // Statuses.
  void UpdateStatusActions();
  void ApplyEmailRule();

  TPageControl* PageControl;
  TTabSheet* TabSheetClassifications;
  TTabSheet* TabSheetProjectFields;
  TFrameQVSchemaEditor* FrameProjectFields;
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
  QMenu* PopupMenuClasses;
  // The pop-up menu's items, in the order of the buttons above; each runs its button.
  std::vector<QAction*> ClassMenuActions;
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
  TButton* ButtonHelp;
  TButton* ButtonShowXML;

private:
  void BuildTree();
  // Nodes are matched with their elements by treenodeid: a matching node is rebuilt in place,
  // an unmatched element gets a new node, a node left without an element goes; expansion and
  // the selection stay.
  void RefreshTree();
  void SyncNode(QTreeWidgetItem* item, const TXMLNode& element);
  void BindNode(QTreeWidgetItem* item, const TXMLNode& element);
  void ForgetNode(QTreeWidgetItem* item);
  QTreeWidgetItem* ItemOf(const TXMLNode& element) const;
  void ExpandElement(const TXMLNode& element);
  // The element with its children fetched when they were not received; the element in the
  // document afterwards.
  TXMLNode FetchOnDemand(const TXMLNode& element);
  void FetchShowingErrors(QTreeWidgetItem* item);
  void FillStatuses();
  std::vector<bool> StatusSelection() const;
  TEmailSettings ReadEmail() const;
  void ShowEmail(const TEmailSettings& settings);
  void SaveOptions();

  TXMLNode FDocument;
  std::map<QTreeWidgetItem*, TXMLNode> FElements;
  bool FFilling = false;
  std::unique_ptr<TQVSchema> FProjectSchema;
  std::unique_ptr<TQVSchemaFieldDefinitions> FProjectFieldDefinitions;
  bool FProjectFieldsLoaded = false;
  std::string FProjectSchemaName;
};

// The main window's command: the dialog, then the update, the cache, the project fields, and
// dropProjectSchema (the main window forgets its cached project schema so it is fetched again).
// True when the options were saved.
bool ExecuteSubdomainOptions(const std::function<void()>& dropProjectSchema = {});
