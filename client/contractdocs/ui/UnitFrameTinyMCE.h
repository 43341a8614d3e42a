#pragma once
// The rich-text editor of clause texts, variation texts and header and footer thirds: the
// clause editor page (installation data under the web root's "FrameTinyMCE") in the embedded
// browser, with a toolbar, shortcuts, a context menu, text styles, spell checking and a
// read-only mode. The frame talks to the page only through its named functions and its editor
// object (window.TinyMCE.activeEditor) and knows nothing of clauses.
//
// Each frame works on a private copy of the page in a folder "FrameTinyMCE_<n>" of the run's
// temporary folder, which goes when the frame is freed. The editor's state is read four times a
// second from the message loop, in one read of the page per tick.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitTextStyles.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QComboBox;
class QTimer;
class QToolButton;
class QWidgetAction;
class TAction;
class TActionList;
class TFormSpelling;
class TGlobalSpellChecker;
class TGlobalSpellCheckerMSHTML;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TToolBar;

QUARNEL_DECLARE_ERROR(EFrameTinyMCEError, EQuarnelError)

inline constexpr const char* SErrorNoTemporaryDirectory =
    "No temporary directory has been created.  Please call InitializeFiles() first.";
inline constexpr const char* SErrorPageFileMissing =
    "The file \"%s\" does not exist.  Either the file was not in the folder specified in InitializeFiles(), or an "
    "error occurred during InitializeFiles().  Please try again.";
inline constexpr const char* SErrorEditorNoContent =
    "The editor's page gave no content: nothing was taken from it.";
inline constexpr const char* FrameTinyMCEPageFile = "FrameTinyMCE.html";
inline constexpr const char* FrameTinyMCEFolderFormat = "FrameTinyMCE_%d";
inline constexpr int FrameTinyMCEPollInterval = 250;

// The page's state as one poll reads it.
struct TTinyMCEPageState {
  bool Ready = false;            // an active editor exists
  bool NonEditable = false;      // the caret stands in non-editable content
  bool Collapsed = true;         // nothing selected
  bool InTable = false;          // the selection starts inside a table
  std::vector<std::string> Checked;  // the commands whose state is on
  std::vector<bool> Matches;     // per text style: its format matches the selection
};

class TFrameTinyMCE : public TQuarnelFrame {
  Q_OBJECT

public:
  // Tests hand in a factory that makes a headless browser.
  explicit TFrameTinyMCE(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameTinyMCE() override;

  // Copies the page folder's files and the editor library into a new temporary folder of the
  // frame's own. Called once, right after creation.
  void InitializeFiles(const std::string& pageFolder, const std::string& libraryFolder);
  // Shown once the page's editor is ready (at once when it is, unless a reload is forced).
  // Scripts, embedded objects and event attributes never reach the page.
  void SetHTML(const std::string& html, bool forceReload = false);
  // The editor's HTML; empty while the editor is not ready.
  std::string GetHTML();
  void ReloadPage();
  void ExecScript(const std::string& code);
  // name("arg", "arg"): each argument a double-quoted script literal.
  void CallScriptFunction(const std::string& name, const std::vector<std::string>& arguments);
  static std::string ScriptCall(const std::string& name, const std::vector<std::string>& arguments);
  static std::string ScriptStringLiteral(const std::string& text);
  void ExecCommand(const std::string& command);
  bool QueryCommandState(const std::string& command);
  bool IsEditorReady();
  // The page's answer to IsWithinNonEditableContent(); false on any failure.
  bool IsWithinNonEditableContent();

  void SetTextStyles(const TTextStyles& styles);
  const TTextStyles& TextStyles() const { return FTextStyles; }
  const std::string& TextStylesCSS() const { return FCSS; }
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FReadOnly; }
  void SetFocus();
  // The temporary folder (with a trailing "/") + the page file; empty before InitializeFiles.
  std::string PageFileName() const;
  const std::string& TemporaryFolder() const { return FTemporaryFolder; }
  bool PageReady() const { return FPageReady; }
  const std::string& PendingHTML() const { return FPendingHTML; }
  void CheckSpelling();
  TGlobalSpellCheckerMSHTML& SpellChecker() { return *FSpellChecker; }

  // The poll (the timer's tick) and the action update it ends with.
  void TimerActionsTimer();
  void UpdateActions();
  const TTinyMCEPageState& PageState() const { return FState; }
  // "Text Styles...": the handler, else the font styles dialog.
  void ActionTextStylesExecute();
  // A style picked in the box.
  void ComboBoxTextStyleChange();
  // The browser's key hook: true when the key was consumed.
  bool TranslateAccelerator(int key, bool shift, bool ctrl, bool alt);

  // The toolbar's items in order; users move and insert items, then call RebuildToolbar.
  std::vector<QAction*>& ToolbarItems() { return FToolbarItems; }
  // What the context menu shows after the toolbar's items.
  std::vector<QAction*>& ExtraPopupItems() { return FExtraPopupItems; }
  void RebuildToolbar();
  // Moves the text style group to the first position.
  void MoveTextStylesFirst();

  std::function<void(TFrameTinyMCE* sender, bool& changed)> OnTextStyles;
  std::function<void(TFrameTinyMCE* sender, bool ready, bool editable)> OnUpdateActions;
  std::function<void(TFrameTinyMCE* sender)> OnEditorLoaded;

  QWidget* DockTop;
  TToolBar* Toolbar;
  QWidget* PanelWebBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TImageList* ImageListActions;
  QTimer* TimerActions;
  TPopupMenu* PopupMenuWebBrowser;
  QWidgetAction* ButtonGroupTextStyles;
  QComboBox* ComboBoxTextStyle;
  QToolButton* ButtonTable;
  TMenuItem* MenuTable;

  TAction *ActionBold, *ActionItalic, *ActionUnderline, *ActionCut, *ActionCopy, *ActionPaste, *ActionUndo,
      *ActionRedo, *ActionLeftJustify, *ActionCenter, *ActionRightJustify, *ActionFullJustify, *ActionBullet,
      *ActionNumbering, *ActionDecreaseIndent, *ActionIncreaseIndent, *ActionTextStyles, *ActionTable,
      *ActionInsertTable, *ActionDeleteTable, *ActionInsertRowBefore, *ActionInsertRowAfter, *ActionDeleteRow,
      *ActionInsertColumnBefore, *ActionInsertColumnAfter, *ActionDeleteColumn, *ActionMergeCells,
      *ActionSplitCells, *ActionInsertPageBreak, *ActionCheckSpelling, *ActionInsert, *ActionField, *ActionClause,
      *ActionSection;

protected:
  void DoCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LoadPage();
  void DocumentComplete(const std::string& url);
  TTinyMCEPageState ReadPageState();
  void SynchronizeTextStyleBox();
  void RegisterTextStyles();
  void ApplyReadOnlyToPage();
  bool IsShortcutKey(int key) const;

  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TGlobalSpellCheckerMSHTML> FSpellChecker;
  TFormSpelling* FSpellingDialog = nullptr;
  std::function<void(const std::string&)> FSavedDocumentComplete;
  bool FAwaitingDocument = false;

  std::string FPendingHTML;
  bool FPageReady = false;
  bool FReadOnly = false;
  TTextStyles FTextStyles;
  std::string FCSS;
  std::string FTemporaryFolder;
  std::vector<TAction*> FShortcutActions;
  std::vector<QAction*> FToolbarItems;
  std::vector<QAction*> FExtraPopupItems;
  TTinyMCEPageState FState;
  bool FSynchronizing = false;
};
