#pragma once
// The document library window: browses and maintains the service's document libraries (mode 0)
// and picks, or saves into, an attachment or a template for the modules (modes 1 to 4, 6 to 9).
// A tree of library roots, folders and documents on the left; the selected container's children
// as a list, or the selected document as a page, on the right. The tree and list hold the
// service's XML answers themselves.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/documents/UnitLibraryDocumentRules.h"
#include "client/documents/ui/UnitSurveyTemplateEditor.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStatusBar;
class TAction;
class TActionList;
class TButton;
class TDockablePanel;
class TDockSite;
class TListItem;
class TListView;
class TMainMenu;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TToolBar;
class TTreeNode;
class TTreeView;

inline constexpr const char* SCaptionDocumentLibraryWindow = "_CCaptionDocumentLibraryWindow|Document Library";
inline constexpr const char* SCaptionNewFolder = "_CCaptionNewFolder|New Folder";
inline constexpr const char* SErrorObjectDoesNotExist =
    "_CErrorObjectDoesNotExist|This item no longer exists in the database.  It may have been deleted.  Please "
    "refresh this tree node's parent to update the data.";
inline constexpr const char* SErrorCannotAttachFile = "_CErrorCannotAttachFile|You do not have permission to use this file.";
inline constexpr const char* SErrorCannotOverwrite =
    "_CErrorCannotOverwrite|You do not have permission to overwrite this file.";
inline constexpr const char* SPromptOverwrite = "_CPromptOverwrite|Are you sure you want to overwrite the existing file?";
inline constexpr const char* SErrorCannotCreate =
    "_CErrorCannotCreate|You do not have permission to create a new file here.";
inline constexpr const char* SPromptDeleteOne =
    "_CPromptDeleteOne|Are you sure you want to delete \"%s\"?  You cannot undo this action!";
inline constexpr const char* SPromptDeleteMany =
    "_CPromptDeleteMany|Are you sure you want to delete the selected items?  You cannot undo this action!";
inline constexpr const char* SMessageNotAvailable = "_CMessageNotAvailable|This action is not available at this time.";
inline constexpr const char* SErrorRevisionDoesNotExist =
    "_CErrorRevisionDoesNotExist|The revision does not exist.  Please refresh your data.";
inline constexpr const char* SErrorCustomReportNotSpecified =
    "_CErrorCustomReportNotSpecified|The custom report type was not specidied.  Please refresh your data.";
inline constexpr const char* SErrorSurveyEditorMissing = "The survey template editor is not available in this version.";

class TTabularyHandler;

// What opens a library item of each kind. Empty members take the program's own: the document
// editor on a template, the survey editor (SetSurveyTemplateEditor), the e-mail composer on a
// template, and the report library's designers through the window's TTabularyHandler. Tests put
// theirs in place; an empty set restores the defaults.
struct TLibraryItemEditors {
  std::function<void(int templateId)> DocumentTemplate;
  std::function<void(const std::string& requestXml, bool isNew)> SurveyTemplate;
  std::function<void(int templateId)> EmailTemplate;
  std::function<void(int fileTypeSet, const std::string& databaseFile, const std::string& templateFile)>
      ReportDesigner;
};
void SetLibraryItemEditors(TLibraryItemEditors editors);


// The template id a library item's current revision carries (applicationid); -1 without one.
int LibraryTemplateId(const TXMLNode& element);

// The page's browser; tests give a headless one. Empty: the WebEngine browser.
using TLibraryBrowserFactory = std::function<std::unique_ptr<IWebBrowser>(QWidget* parent)>;
void SetLibraryBrowserFactory(TLibraryBrowserFactory factory);

// Saves a revision's file: a save dialog proposing its file name (a safe base name of the
// service's filename), then the download of its href through the session into the chosen file,
// opened afterwards when asked. False when the dialog was cancelled.
bool SaveRevisionAs(const TXMLNode& revision, bool openAfterwards);

// Puts the window behind the main window's "Document &Library..." command (mode 0).
void InstallDocumentLibraryViewer();

class TFormLibraryDocuments : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLibraryDocuments(QWidget* owner = nullptr);
  ~TFormLibraryDocuments() override;

  // Runs the window modally; true when it closed with Finish.
  bool Execute(int mode, bool saveMode);
  // What Execute does before the window shows: the mode, the root and user answers, the roots.
  void Open(int mode, bool saveMode);
  std::string GetSelectedDocumentXML();

  // ---- Tree and list ----
  static int GetNodeKind(const TTreeNode* node);
  static void SetNodeKind(TTreeNode* node, int kind);
  static int GetItemKind(const TListItem* item);
  static void SetItemKind(TListItem* item, int kind);
  TTreeNode* TreeNodeOfListItem(const TListItem* item) const;
  TTreeNode* AddTreeNode(TTreeNode* parent, const TXMLNode& element);
  void UpdateNodeCaption(TTreeNode* node);
  void RebuildChildren(TTreeNode* node);
  bool LoadNode(TTreeNode* node, bool force);
  void ShowSelected();
  void FillList();
  void SortList(int column);
  // Selects a node as a click does (refused while busy).
  bool SelectNode(TTreeNode* node);
  bool ExpandNode(TTreeNode* node);
  void CollapseNode(TTreeNode* node);
  void UpdateChosen();
  void UpdateActions();
  // Whether the list (rather than the tree) is the pane the commands work on.
  bool ListHasFocus() const { return FListFocused; }
  void SetListFocused(bool list);
  TTreeNode* FindNodeByCaption(TTreeNode* parent, const std::string& caption) const;

  // ---- Commands ----
  void ActionNewFolderExecute();
  void ActionRenameExecute();
  void TreeViewEdited(TTreeNode* node, const std::string& text);
  bool TreeViewEditing(TTreeNode* node) const;
  void ActionDeleteExecute();
  void ActionRefreshExecute();
  void ActionOKExecute();
  void ActionCutExecute();
  void ActionCopyExecute();
  void ActionPasteExecute();
  void ButtonSearchClick();
  void ButtonSearchClearClick();
  void ListViewDblClick();
  void TreeViewDblClick();
  void EditTemplateNameChange();

  // ---- Opening items ----
  // Opens the item (nullptr: a new document in the container) in its editor or the wizard
  // (pages: WizardPageRevisions | WizardPagePermissions). True.
  bool OpenItem(TTreeNode* item, TTreeNode* container, int pages, bool revisionsRequest);
  TTabularyHandler& GetReportsHandler();
  void ActionNewDocumentExecute();
  void ActionEditPropertiesExecute();
  void ActionRevisionsExecute();
  void ActionPermissionsExecute();
  void ActionViewTemplatesExecute();
  void ActionDownloadRevisionExecute();
  void ActionViewRevisionExecute();
  // The page's hidden form asks for an action (ActionName, with ActionData as its tag).
  void WebBrowserDownloadComplete();
  // The revision of the selected node with that id; raises SErrorRevisionDoesNotExist.
  TXMLNode FindRevision(int revisionId) const;

  // ---- Buffers and drag-and-drop ----
  void FillBuffer(std::string& buffer, bool removeFromView, bool wasCut);
  void Paste(TTreeNode* target, std::string& buffer);
  bool CanPaste(const TTreeNode* node) const;
  const std::string& ClipboardBuffer() const { return FClipboardBuffer; }
  const std::string& BufferRootId() const { return FBufferRootId; }
  // Whether a drag from the list (fromList) or the tree may drop on target.
  bool CanDropOn(TTreeNode* target, bool fromList) const;
  // The drop: the target is kept and the drop menu's two commands are enabled by its rights.
  void DropOn(TTreeNode* target);
  void ActionCopySelectedItemsExecute();
  void ActionMoveSelectedItemsExecute();

  // ---- State ----
  int Mode() const { return FMode; }
  bool SaveMode() const { return FSaveMode; }
  bool Busy() const { return FBusy; }
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }
  const TXMLNode& ChosenDocument() const { return FChosenDocument; }
  const TXMLNode& RootAnswer() const { return FRootAnswer; }
  const TXMLNode& CurrentUser() const { return FCurrentUser; }
  const TXMLNode& ResourceAuthentication() const { return FResourceAuthentication; }
  TAction* FindLibraryAction(const std::string& name) const;

  TActionList* ActionList;
  TAction* ActionNewDocument;
  TAction* ActionNewFolder;
  TAction* ActionDelete;
  TAction* ActionRename;
  TAction* ActionEditProperties;
  TAction* ActionRevisions;
  TAction* ActionViewTemplates;
  TAction* ActionPermissions;
  TAction* ActionOpenEditor;
  TAction* ActionCut;
  TAction* ActionCopy;
  TAction* ActionPaste;
  TAction* ActionRefresh;
  TAction* ActionDisplaySearch;
  TAction* ActionOK;
  TAction* ActionExit;
  TAction* ActionHelpContents;
  TAction* ActionCopySelectedItems;
  TAction* ActionMoveSelectedItems;
  TAction* ActionDownloadRevision;
  TAction* ActionViewRevision;

  TMainMenu* MainMenu;
  TToolBar* ToolBarEdit;
  TDockSite* DockSite;
  TDockablePanel* PanelCategories;
  TDockablePanel* PanelSearch;
  TTreeView* TreeView;
  QStackedWidget* PanelRight;
  IWebBrowser* WebBrowser = nullptr;
  QWidget* PanelList;
  TListView* ListView;
  TPanel* PanelTemplateName;
  QLabel* LabelTemplateName;
  QLineEdit* EditTemplateName;
  TPanel* PanelButtons;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  QStatusBar* StatusBar;
  TPopupMenu* PopupMenu;
  TPopupMenu* PopupMenuDrop;
  TMenuItem* MenuItemEdit;
  TMenuItem* MenuItemRootXml;
  TMenuItem* MenuItemNodeXml;

  QLineEdit* EditSearchName;
  QCheckBox* CheckBoxSearchDocuments;
  QCheckBox* CheckBoxSearchContracts;
  QLineEdit* EditSearchFirstName;
  QLineEdit* EditSearchLastName;
  QLineEdit* EditSearchCompany;
  QCheckBox* CheckBoxSearchAfter;
  QDateEdit* DateSearchAfter;
  QCheckBox* CheckBoxSearchBefore;
  QDateEdit* DateSearchBefore;
  TButton* ButtonSearch;
  TButton* ButtonSearchClear;

protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void BuildActions();
  void BuildMenus();
  void BuildSearchPanel();
  void ApplyMode();
  void BuildRoots();
  void ShowDocumentPage();
  void CentreButtons();
  void UpdateSearchButtons();
  TTreeNode* ActionItem() const;
  TTreeNode* ContainerOf(TTreeNode* node) const;
  TTreeNode* SearchRoot() const;
  TTreeNode* FindNodeOfElement(const TXMLNode& element) const;
  bool IsBelow(const TTreeNode* node, const TTreeNode* ancestor) const;
  bool DeleteOne(TTreeNode* node, TListItem* item);
  TXMLNode Request(const TXMLNode& request);
  TXMLNode Update(const TXMLNode& fragment);
  std::string Tr(const char* literal) const { return TranslatedText(literal); }
  void TreeChanging(TTreeNode* node, bool& allow);
  void TreeChange(TTreeNode* node);
  void ListSelectionChanged();
  void ContextPopup(TPopupMenu* menu, const QPoint& at);
  void BuildItemActions();
  void OpenReportDesigner(const TXMLNode& element);
  TTreeNode* ItemOfCommand();

  int FMode = 0;
  bool FSaveMode = false;
  bool FReportMode = false;
  bool FReportFlags[4] = {false, false, false, false};
  TXMLNode FRootAnswer;
  TXMLNode FCurrentUser;
  TXMLNode FChosenDocument;
  TXMLNode FResourceAuthentication;
  bool FBusy = false;
  bool FExpanding = false;
  int FSortColumn = 0;
  bool FSortAscending = true;
  bool FNameEcho = false;
  bool FListFocused = false;
  std::string FClipboardBuffer;
  std::string FBufferRootId;
  TTreeNode* FDropTarget = nullptr;
  TTreeNode* FEditingNode = nullptr;
  TTreeNode* FLeaving = nullptr;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TTabularyHandler> FReportsHandler;
  bool FDestroying = false;
};
