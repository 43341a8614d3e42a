#pragma once
// The document editor: one project document (mode 0) or one document template of the library
// (mode 1). The outline of chapters, sections and page breaks with check boxes on the left; the
// selected part, or the whole document, in a browser on the right. Sections are edited in the
// HTML editor window; saving, templates and publishing talk to the service.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/UnitProjectDocument.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class QLabel;
class QStatusBar;
class QTabBar;
class TAction;
class TActionList;
class TFormFindReplace;
class TFormQuarnelHTMLEditor;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TToolBar;
class TTreeNode;
class TTreeView;

inline constexpr const char* SCaptionDocumentEditor = "Document Editor";
inline constexpr const char* SFormCaption = "_CFormCaption|Document Editor - %s";
inline constexpr const char* SWaitCaption = "_KWaitCaption|Please Wait";
inline constexpr const char* SWaitDocumentLoading = "_CWaitDocumentLoading|Please wait while the document loads. . .";
inline constexpr const char* SWaitTemplateLoading = "_CWaitTemplateLoading|Please wait while the template loads. . .";
inline constexpr const char* SWaitDocumentSaving =
    "_CWaitDocumentSaving|Please wait while the document is being saved. . .";
inline constexpr const char* SWaitTemplateSaving =
    "_CWaitTemplateSaving|Please wait while the template is being saved. . .";
inline constexpr const char* SErrorDocumentDoesNotExist =
    "_CErrorDocumentDoesNotExist|The specified document does not exist in the database.";
inline constexpr const char* SPromptSaveDocumentTemplate =
    "_CPromptSaveTemplate|Are you sure you want to overwrite the existing template with this one?";
inline constexpr const char* SPromptSaveBeforePublish =
    "_CPromptSaveBeforePublish|You must save your changes before publishing.  Would you like to save your changes "
    "and publish the document?";
inline constexpr const char* SPromptDocumentPublishing =
    "_CPromptDocumentPublishing|The document is being published and will be available momentarily.";
inline constexpr const char* SPromptBeforePublish =
    "_CPromptBeforePublish|By submitting this document for final publication, all users invited to this project can "
    "view it, and it will be locked to prevent editing.  You may enable editing again by setting it back to "
    "\"Unpublished.\"  Are you sure you want to publish it?";
inline constexpr const char* SPromptSaveBeforeClose =
    "_CPromptSaveBeforeClose|Would you like to save the changes to your document?";
inline constexpr const char* SChapter = "_CChapter|Chapter";
inline constexpr const char* SSection = "_CSection|Section";
inline constexpr const char* STitleCaption = "_CCaption|%s Title";
inline constexpr const char* STitlePrompt = "_CPrompt|Enter the title:";
inline constexpr const char* SPromptDeleteChapter =
    "_CPromptDeleteChapter|Deleting a chapter will delete all of its sections.  Are you sure you want to delete "
    "this chapter?";
inline constexpr const char* SPromptDeleteSection =
    "_CPromptDeleteSection|Are you sure you want to delete this section from the template?";
inline constexpr const char* SPromptDeletePageBreak =
    "_CPromptDeletePageBreak|Are you sure you want to delete this page break from the template?";
inline constexpr const char* SErrorCannotEditSection =
    "_CErrorCannotEditSection|The document cannot be edited once it has been published.  To edit the document, "
    "please unpublish it first.";
inline constexpr const char* SErrorCannotCheckSpelling =
    "_CErrorCannotCheckSpelling|The document cannot be spell checked once it has been published.  To edit the "
    "document, please unpublish it first.";
inline constexpr const char* SErrorCannotFindReplace =
    "_CErrorCannotFindReplace|Find and replace cannot be ran while a document is published. Please unpublish the "
    "document first.";
inline constexpr const char* SPromptSpellCheckComplete = "_CPromptSpellCheckComplete|Spell check is complete.";
inline constexpr const char* SPromptSearchItemNotFound =
    "_CPromptSearchItemNotFound|The editor has completed the search.";
inline constexpr const char* SPromptSearchReplacements =
    "_CPromptSearchItemNotFound|The editor has completed the search and has made %d replacements.";
inline constexpr const char* SPromptSearchCompletedNotFound =
    "_CPromptSearchCompletedNotFound|The editor could not find the requested text";
// Why commands stay off.
inline constexpr const char* SReasonNoTemplate =
    "The template of this document could not be loaded, so there is no template to overwrite.";
inline constexpr const char* SReasonPageBreakInChapter =
    "Page breaks go between the sections of a chapter: select a section or a page break.";
inline constexpr const char* PublishedFileName = "rfq.html";
inline constexpr int HelpContextDocumentEditor = 6100;
inline constexpr int HelpContextSectionEditor = 6101;

// The browsers of the window and of its HTML editor; tests give headless ones. Empty: WebEngine.
using TDocumentEditorBrowserFactory = std::function<std::unique_ptr<IWebBrowser>(QWidget* parent)>;
void SetDocumentEditorBrowserFactory(TDocumentEditorBrowserFactory factory);

class TFormDocumentEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDocumentEditor(QWidget* owner = nullptr);
  ~TFormDocumentEditor() override;

  // Opens the document or template and runs the window modally; true when anything was saved
  // or published while it was open.
  bool Execute(int mode, const TXMLNode& projectNode, const std::string& documentXml, int templateID);
  // What Execute does before the window shows; false when the window is not to show.
  bool Open(int mode, const TXMLNode& projectNode, const std::string& documentXml, int templateID);

  // ---- Loading and the view ----
  bool LoadDocument(const std::string& documentXml);
  // The template answer element; nothing when the request failed or did not parse.
  TXMLNode FetchTemplate(int templateID, bool withContent);
  void LoadTemplateXML(const std::string& answerText);
  void ShowPage();
  void BuildOutline();
  void RefreshView();
  void SetDocumentName(const std::string& name);
  bool IsEditable() const { return FPublishState < 2; }

  // ---- Outline ----
  TOutlineNode* SelectedNode() const;
  TTreeNode* TreeNodeOf(const TOutlineNode* node) const;
  void SelectOutlineNode(const TOutlineNode* node);
  void PromptTitle(TOutlineNode* node);
  // A click on a check box.
  void ToggleCheck(TOutlineNode* node);
  bool TreeViewDragOver(TOutlineNode* dragged, TOutlineNode* target) const;
  void TreeViewDragDrop(TOutlineNode* dragged, TOutlineNode* target);

  // ---- Commands ----
  void ActionCreateChapterExecute();
  void ActionCreateSectionExecute();
  void ActionInsertPageBreakExecute();
  void ActionRenameExecute();
  void ActionDeleteExecute();
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void ActionEditSectionExecute();
  void ActionSpellCheckExecute();
  void ActionFindReplaceExecute();
  bool EditDocumentProperties();
  // False when the edit lock was lost (nothing was sent).
  bool SaveDocument();
  void SaveTemplate(const TXMLNode& templateElement);
  void ActionSaveTemplateExecute();
  void ActionSaveTemplateAsExecute();
  void PublishDocument(int publishType);
  void ActionFinalPublishExecute();
  void ActionUnpublishExecute();
  // The published file's text (the page with the document, meta tags removed, ASCII).
  std::string PublishedText();
  bool SaveSection(TOutlineNode* node);
  TFormQuarnelHTMLEditor* GetHTMLEditor();
  // The HTML editor's show event: the page first, then the pending section.
  void OnHTMLEditorShow();
  void UpdateActions();

  // ---- State ----
  int Mode() const { return FMode; }
  bool Modified() const { return FModified; }
  bool Saved() const { return FSaved; }
  bool NewTemplate() const { return FNewTemplate; }
  bool ReadOnly() const { return FReadOnly; }
  int PublishState() const { return FPublishState; }
  int TemplateID() const { return FTemplateID; }
  const TXMLNode& DocumentElement() const { return FDocumentElement; }
  const TXMLNode& TemplateElement() const { return FTemplateElement; }
  const TXMLNode& ProjectCopy() const { return FProjectCopy; }
  TProjectDocumentContent& Content() { return FContent; }
  TQuarnelUserLock& Lock() { return *FLock; }
  const std::string& DocumentName() const { return FDocumentName; }
  IWebBrowser* Browser() const { return WebBrowser; }
  IWebBrowser* SaveBrowser() const { return WebBrowserSave; }

  TMainMenu* MainMenu;
  TToolBar* ToolBar;
  TTreeView* TreeView;
  QTabBar* TabControl;
  IWebBrowser* WebBrowser = nullptr;
  IWebBrowser* WebBrowserSave = nullptr;
  QStatusBar* StatusBar;
  TPopupMenu* PopupMenu;
  TActionList* ActionList;
  TAction *ActionEditSection, *ActionSaveDocument, *ActionSaveTemplate, *ActionSaveTemplateAs,
      *ActionDocumentProperties, *ActionPublishDocument, *ActionUnpublish, *ActionSubmitForApproval,
      *ActionFinalPublish, *ActionCreateChapter, *ActionCreateSection, *ActionInsertPageBreak, *ActionRename,
      *ActionDelete, *ActionMoveUp, *ActionMoveDown, *ActionPrint, *ActionPrintPreview, *ActionCopy,
      *ActionExportToWord, *ActionSpellCheck, *ActionFindReplace, *ActionHelpContents, *ActionExit;

protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildActions();
  void BuildMenus();
  void LoadEditorStyleSheets();
  // The outline rebuilt from the content, the node selected again.
  void RebuildTree(const TOutlineNode* select);
  void OutlineChanged(const TOutlineNode* select);
  void Touch() { FModified = true; }
  std::string Tr(const char* literal) const { return TranslatedText(literal); }
  std::string DocumentTitle() const;
  std::string ProjectId() const;
  std::string SectionEditingHTML(const TOutlineNode* node) const;
  // The HTML editor opened modally until its text saves or the user leaves without saving;
  // false then.
  bool EditUntilSaved(TOutlineNode* node);
  // A title of the node checked in the HTML editor (spell check or find and replace); false
  // when the user cancelled.
  bool CheckTitleText(TOutlineNode* node, const char* attribute, bool withCaption,
                      const std::function<bool()>& step);
  void OpenFoundNode(TOutlineNode* node);

  int FMode = 0;
  TXMLNode FDocumentElement;
  TXMLNode FTemplateElement;
  int FTemplateID = -1;
  TProjectDocumentContent FContent;
  TXMLNode FProjectCopy;
  std::string FBaseAddress;
  std::string FEditingHref;
  std::string FEditedHref;
  std::string FChapterHref;
  std::string FPageHTML;
  std::string FPendingSectionHTML;
  std::string FDocumentName;
  int FPublishState = 0;
  bool FBuilding = false;
  bool FModified = false;
  bool FPageLoaded = false;
  bool FOutlineBuilt = false;
  bool FSaved = false;
  bool FReadOnly = false;
  bool FNewTemplate = false;
  std::unique_ptr<TQuarnelUserLock> FLock;
  TFormQuarnelHTMLEditor* FHTMLEditor = nullptr;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<IWebBrowser> FOwnedSaveBrowser;
  std::map<const TOutlineNode*, TTreeNode*> FTreeNodes;
  std::map<const TTreeNode*, TOutlineNode*> FOutlineNodes;
  QLabel* FLegend = nullptr;
};

// The editor on a project document (documentXml empty: a new one) or on a library template; true
// when anything was saved or published. For the main window and the document library window.
bool EditProjectDocument(const TXMLNode& projectNode, const std::string& documentXml);
bool EditDocumentTemplate(int templateID);
