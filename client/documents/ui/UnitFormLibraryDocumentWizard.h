#pragma once
// The library document wizard: one item of the document library (a document with its revisions
// and permissions, or the permissions of a folder or a library root) on up to two pages,
// Revisions and Permissions. The rules live in TLibraryDocumentWizardModel; this window shows
// them and asks the questions.

#include <string>
#include <vector>

#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QRadioButton;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TDrawGrid;
class TImageList;
class TImageListCheckBoxState;
class TListItem;
class TListView;
class TPopupMenu;
class TToolBar;

// The wizard's pages as the library window asks for them.
inline constexpr int WizardPageRevisions = 1;
inline constexpr int WizardPagePermissions = 2;
inline constexpr int WizardPagesBoth = 3;

class TFormLibraryDocumentWizard : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLibraryDocumentWizard(QWidget* owner = nullptr);
  ~TFormLibraryDocumentWizard() override;

  // pages: WizardPageRevisions | WizardPagePermissions (none: the Revisions page).
  bool Execute(const std::string& itemXml, int pages, bool isNew, const TXMLNode& userNode,
               const TXMLNode& parentNode, int fileTypeSet, bool reportTemplates);
  // What Execute does before the window shows.
  void Open(const std::string& itemXml, int pages, bool isNew, const TXMLNode& userNode, const TXMLNode& parentNode,
            int fileTypeSet, bool reportTemplates);
  // Uploads the files of the revisions that got one in this wizard.
  void UploadChangedRevisions();
  std::string GetLibraryDocumentXML();

  // ---- Navigation ----
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateNavigation();
  // 0 the Revisions page, 1 the Permissions page.
  int CurrentPage() const;
  bool Changed() const { return FChanged; }

  // ---- Revisions ----
  void ActionAddRevisionExecute();
  void ActionOpenFileExecute();
  void ActionCurrentRevisionExecute();
  void ActionLockUnlockExecute();
  void ActionDeleteRevisionExecute();
  void ActionDocumentPropertiesExecute();
  void ViewTemplates(bool updateMode);
  void UpdateRevisionActions();
  void FillRevisionList();
  TXMLNode SelectedRevision() const;
  std::vector<TXMLNode> SelectedRevisions() const;
  TXMLNode RevisionOfItem(const TListItem* item) const;

  // ---- Permissions ----
  void FillPermissionGrid();
  // The cell as the grid shows it: 0 unchecked, 1 checked, 2 and 3 the read-only forms; -1
  // outside the rights cells.
  int PermissionCell(int col, int row) const;
  // The caption of a grid row (row 0 the headers).
  std::string PermissionRowCaption(int row) const;
  // A click on a cell, as the mouse gives it.
  void ClickPermissionCell(int col, int row);
  void RadioButtonDefaultPermissionsClick();
  void RadioButtonCustomPermissionsClick();
  void ActionAddPermissionsExecute();
  void ActionDeletePermissionsExecute();
  bool CustomPermissions() const;

  TLibraryDocumentWizardModel& Model() { return FModel; }
  const TLibraryDocumentWizardModel& Model() const { return FModel; }

  TActionList* ActionList;
  TAction* ActionAddRevision;
  TAction* ActionOpenFile;
  TAction* ActionCurrentRevision;
  TAction* ActionLockUnlock;
  TAction* ActionDeleteRevision;
  TAction* ActionDocumentProperties;
  TAction* ActionViewTemplates;
  TAction* ActionAddPermissions;
  TAction* ActionDeletePermissions;
  TAction* ActionNext;
  TAction* ActionBack;
  QStackedWidget* PageControl;
  QWidget* TabSheetRevisions;
  QWidget* TabSheetPermissions;
  QLabel* LabelTitleRevisions;
  QLabel* LabelHeaderPermissions;
  TToolBar* ToolBarRevisions;
  TListView* ListViewRevisions;
  TPopupMenu* PopupMenuRevisions;
  QRadioButton* RadioButtonDefaultPermissions;
  QRadioButton* RadioButtonCustomPermissions;
  TToolBar* ToolBarPermissions;
  TDrawGrid* StringGridPermissions;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void SetCaptions();
  void FitNameColumn();
  void UpdatePermissionActions(int row);
  void ShowPage(int index);
  void FocusPage();
  void SetChanged();
  void SetCustomChoice(bool custom);
  void DrawPermissionCell(int col, int row, const QRect& rect, QPainter& painter);
  int RevisionImage(const TXMLNode& revision) const;
  std::string Tr(const char* literal) const { return TLibraryDocumentWizardModel::Tr(literal); }

  TLibraryDocumentWizardModel FModel;
  std::vector<int> FPages;  // page indexes in order
  size_t FPagePosition = 0;
  int FFileTypeSet = 2;
  bool FReportTemplates = false;
  bool FChanged = false;
  bool FLoading = false;
  // The model rows the grid shows, by grid row - 1 (the hidden owner row of a root left out).
  std::vector<TPermissionRow> FRows;
  std::vector<int> FModelRows;
  int FRightsWidth = 0;
  TImageList* FRevisionImages = nullptr;
  TImageListCheckBoxState* FCheckImages = nullptr;
};
