/*
 * Runs an HTML page editor window around an embedded browser. The constructor builds the actions,
 * menus, tool bars and an empty host panel; FormCreate then puts the browser into that panel,
 * attaches FEditor to it and sets up spelling, so methods that use FBrowser or FSpellChecker must
 * wait for FormCreate. Commands reach the page through FEditor, while FFileName keeps the address
 * last opened and decides how Save behaves. For edit-and-return use, a caller fills the page with
 * SetBodyHTML, runs Execute and, if that yields true, reads GetBodyHTML.
 */
#include "client/documents/ui/UnitHTMLEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/shell/ui/UnitFormSpelling.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"

// Shared by all windows and read at the moment of use: a new text shows at the next SetFileName or
// SetPromptMode call, not in captions already set.
std::string TFormHTMLEditor::CaptionWithFileName = "Editor -- ";
std::string TFormHTMLEditor::CaptionWithoutFileName = "Editor";
std::string TFormHTMLEditor::CaptionSave = "&Save";
std::string TFormHTMLEditor::CaptionExit = "Exit";

// FEditor is created in the initialiser list because the body passes *FEditor to
// THTMLEditorActions. It has no browser until FormCreate attaches one.
TFormHTMLEditor::TFormHTMLEditor(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TForm(owner), FBrowserFactory(std::move(browserFactory)), FEditor(std::make_unique<TWebBrowserEditor>()) {
  SetName("FormHTMLEditor");
  SetCaption("Editor");
  SetPosition(TPosition::poScreenCenter);
  SetWidth(760);
  SetHeight(560);

  ActionList = new TActionList(this, "ActionList");
  THTMLEditorActionOptions options;
  options.Paste = [this] { FEditor->PasteWithMarker(); };
  FActions = new THTMLEditorActions(this, ActionList, *FEditor, std::move(options));
  THTMLEditorActions& a = *FActions;

  // Both callbacks are copied into the handlers, since the parameters of add are gone once it
  // returns but the handlers live as long as the action. Without an enabled test, OnUpdate stays
  // unset and free for other use, as with ActionDesignMode below.
  auto add = [this, &a](const char* name, const char* caption, const char* shortCut, const char* glyph,
                        std::function<void()> execute, std::function<bool()> enabled = {}) {
    TAction* action = ActionList->AddAction(name, caption);
    if (*shortCut) action->SetShortCut(shortCut);
    if (*glyph) action->SetImageIndex(a.Images->Add(GlyphIcon(glyph)));
    action->OnExecute = [execute](TAction*) { execute(); };
    if (enabled) action->OnUpdate = [enabled](TAction* sender) { sender->SetEnabled(enabled()); };
    return action;
  };
  // Makes an enabled test for one browser command. The index is captured by value because the
  // returned test outlives this call; the state is asked anew at each update, and a latched
  // command counts as enabled too.
  auto browserCommand = [this](int index) {
    return [this, index] {
      const int state = FEditor->GetBrowserCommandState(index);
      return state == CommandStateEnabled || state == CommandStateLatched;
    };
  };
  ActionPrint = add("ActionPrint", "&Print. . .", "Ctrl+P", "Pr", [this] { FEditor->Print(true); });
  ActionPrintPreview = add("ActionPrintPreview", "Print Previe&w. . .", "", "", [this] { FEditor->PrintPreview(); },
                           browserCommand(bcEditorPrintPreview));
  ActionPageSetup = add("ActionPageSetup", "Pa&ge Setup. . .", "", "", [this] { FEditor->PageSetup(); },
                        browserCommand(bcEditorPageSetup));
  ActionProperties = add("ActionProperties", "Propertie&s. . .", "", "", [this] { FEditor->ShowProperties(); },
                         browserCommand(bcEditorProperties));
  ActionFind = add("ActionFind", "&Find. . .", "Ctrl+F", "", [this] { FEditor->ShowFindDialog(); });
  ActionFind->SetVisible(false);
  ActionSave = add("ActionSave", "&Save", "Ctrl+S", "Sa", [this] { ActionSaveExecute(); });
  ActionSaveAs = add("ActionSaveAs", "Save &As. . .", "F12", "", [this] { FEditor->SaveAs(); });
  ActionExit = add("ActionExit", "Exit", "Alt+F4", "", [this] {
    // Under ShowModal the cancel result makes Execute return false; a window shown without it is
    // simply closed.
    if (IsModal())
      SetModalResult(mrCancel);
    else
      Close();
  });
  ActionDesignMode = add("ActionDesignMode", "E&dit Page", "", "", [this] { FEditor->SetDesignMode(!FEditor->IsDesignMode()); });
  // The check mark is read from the editor at each update instead of being flipped on click, so it
  // stays right when the mode is changed elsewhere.
  ActionDesignMode->OnUpdate = [this](TAction* sender) { sender->SetChecked(FEditor->IsDesignMode()); };
  ActionExportToWord = add("ActionExportToWord", "Export to Microsoft &Word", "", "", [this] { FEditor->CopyToWord(); });
  ActionSpellCheck = add("ActionSpellCheck", "Check &Spelling", "", "\xE2\x9C\x93", [this] { CheckSpelling(true); });
  // OnHelpContents is looked up on each update and each run, so the host may set or clear it after
  // construction.
  ActionHelpContents = add("ActionHelpContents", "Help Contents", "F1", "", [this] {
    if (OnHelpContents) OnHelpContents();
  }, [this] { return static_cast<bool>(OnHelpContents); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu = new TMainMenu(this, "MainMenu");
  layout->setMenuBar(MainMenu);
  auto* file = new TMenuItem(this, "MenuItemFile", "&File");
  for (TAction* action : {ActionSave, ActionSaveAs}) file->Add(Item(action));
  file->AddSeparator();
  for (TAction* action : {ActionPrint, ActionPrintPreview, ActionPageSetup, ActionProperties}) file->Add(Item(action));
  file->AddSeparator();
  file->Add(Item(ActionExportToWord));
  file->AddSeparator();
  file->Add(Item(ActionExit));
  // Called once for the menu bar and once for the context menu. Item makes new menu items each
  // time, so the two menus share actions but not items, and a command added here appears in both.
  auto fillEdit = [&](TMenuItem* edit) {
    for (TAction* action : {a.ActionUndo, a.ActionRedo}) edit->Add(Item(action));
    edit->AddSeparator();
    for (TAction* action : {a.ActionCut, a.ActionCopy, a.ActionPaste, a.ActionPasteTextOnly}) edit->Add(Item(action));
    edit->AddSeparator();
    for (TAction* action : {ActionFind, ActionDesignMode, ActionSpellCheck}) edit->Add(Item(action));
  };
  auto fillFormat = [&](TMenuItem* format) {
    for (TAction* action : {a.ActionBold, a.ActionItalic, a.ActionUnderline, a.ActionRemoveFormat}) format->Add(Item(action));
    format->AddSeparator();
    auto* alignment = new TMenuItem(this, "", "&Alignment");
    for (TAction* action : {a.ActionLeftJustify, a.ActionCenter, a.ActionRightJustify}) alignment->Add(Item(action));
    format->Add(alignment);
    auto* paragraph = new TMenuItem(this, "", "&Paragraph");
    for (TAction* action : {a.ActionIndent, a.ActionOutdent, a.ActionBullet, a.ActionNumber}) paragraph->Add(Item(action));
    format->Add(paragraph);
    format->AddSeparator();
    for (TAction* action : {a.ActionHyperlink, a.ActionUnlink, a.ActionImage}) format->Add(Item(action));
    format->AddSeparator();
    for (TAction* action : {a.ActionIncreaseSize, a.ActionDecreaseSize, a.ActionDefaultColor, a.ActionMoreColors})
      format->Add(Item(action));
  };
  auto* edit = new TMenuItem(this, "MenuItemEdit", "&Edit");
  fillEdit(edit);
  auto* format = new TMenuItem(this, "MenuItemFormat", "F&ormat");
  fillFormat(format);
  auto* help = new TMenuItem(this, "MenuItemHelp", "&Help");
  help->Add(Item(ActionHelpContents));
  for (TMenuItem* menu : {file, edit, format, help}) MainMenu->Add(menu);

  TToolBarRows bars(this);
  ToolBarDocument = bars.Add("ToolBarDocument", "Document",
                             {Item(ActionSave), Item(ActionPrint), Item(ActionSpellCheck), Item(ActionExit)});
  ToolBarClipboard = bars.Add("ToolBarClipboard", "Clipboard",
                              {Item(a.ActionCut), Item(a.ActionCopy), Item(a.ActionPaste), Item(a.ActionUndo), Item(a.ActionRedo)});
  ToolBarStyle = bars.Add("ToolBarStyle", "Style", {Item(a.ActionBold), Item(a.ActionItalic), Item(a.ActionUnderline)});
  bars.NextRow();
  ToolBarFormat = bars.Add("ToolBarFormat", "Format",
                           {Item(a.ActionLeftJustify), Item(a.ActionCenter), Item(a.ActionRightJustify), Item(a.ActionBullet),
                            Item(a.ActionNumber), Item(a.ActionOutdent), Item(a.ActionIndent), Item(a.ActionHyperlink),
                            Item(a.ActionImage)});
  // The colour button and the font box are widgets, not actions, so they cannot go through Item
  // and are placed after the buttons.
  ToolBarFormat->addWidget(a.ColorButton);
  ToolBarFormat->addWidget(a.FontBox);
  bars.Finish();
  layout->addWidget(bars.Panel());

  // The browser's context menu: the Edit and Format menus.
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  auto* popupEdit = new TMenuItem(this, "", "&Edit");
  fillEdit(popupEdit);
  auto* popupFormat = new TMenuItem(this, "", "F&ormat");
  fillFormat(popupFormat);
  PopupMenu->Add(popupEdit);
  PopupMenu->Add(popupFormat);

  FBrowserHost = new QWidget(this);
  FBrowserHost->setObjectName("PanelBrowser");
  // The stretch factor of 1 gives the browser the height left over by the tool bars.
  layout->addWidget(FBrowserHost, 1);
}

// The editor goes first, while the browser it is attached to still exists; FOwnedBrowser is
// destroyed only after this body, along with the other members.
TFormHTMLEditor::~TFormHTMLEditor() { FEditor.reset(); }

// One action may sit in several menus and tool bars, each through an item of its own. The form is
// the parent, so Qt frees the items with it.
TMenuItem* TFormHTMLEditor::Item(TAction* action) {
  auto* item = new TMenuItem(this);
  item->SetAction(action);
  return item;
}

// The order matters: the browser must exist before the editor and the keys are tied to it, the
// checker before it gets its dialog, and the subclass hook comes last so that it finds all of them
// ready.
void TFormHTMLEditor::FormCreate() {
  FBrowser = EmbedFrameBrowser(FBrowserHost, FBrowserFactory, FOwnedBrowser);
  FEditor->AttachBrowser(FBrowser);
  FEditor->SetPrompt(&QuarnelEditorPrompt());
  FActions->ReplaceContextMenu(PopupMenu);
  FActions->InstallKeys(dynamic_cast<QWidget*>(FBrowser), nullptr);
  SetCaption(CaptionWithoutFileName);
  FSpellChecker = std::make_unique<TGlobalSpellCheckerMSHTML>();
  // The smart pointer gives up the dialog here; this class keeps a plain pointer and does not
  // delete it itself.
  FSpellingDialog = CreateForm<TFormSpelling>(this).release();
  FSpellChecker->SetDialog(FSpellingDialog);
  ActionSpellCheck->SetVisible(true);
  // Open also records the address as the file name, so the caption set above becomes "Editor --
  // about:blank".
  Open("about:blank");
  InitializeSpellChecker();
}

void TFormHTMLEditor::FormShow() { FEditor->SetFocus(); }

bool TFormHTMLEditor::Execute() {
  SetPromptMode();
  return ShowModal() == mrOk;
}

// Nothing sets FPromptMode back to false, so a window that has been through Execute keeps treating
// Save as "accept and close".
void TFormHTMLEditor::SetPromptMode() {
  FPromptMode = true;
  ActionSave->SetCaption(CaptionSave);
  ActionExit->SetCaption(CaptionExit);
  // Only the Save and Exit buttons get text beside their icon. They are found by the action behind
  // each item, because the tool bar holds the items made by Item, not the actions themselves.
  for (QAction* item : ToolBarDocument->actions()) {
    auto* menuItem = dynamic_cast<TMenuItem*>(item);
    if (menuItem == nullptr || (menuItem->Action() != ActionSave && menuItem->Action() != ActionExit)) continue;
    if (auto* button = qobject_cast<QToolButton*>(ToolBarDocument->widgetForAction(item))) {
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      // A tool button would take the ampersand as a shortcut mark, so it is removed: "&Save"
      // becomes "Save".
      button->setText(QString::fromStdString(menuItem->Action()->Caption()).remove('&'));
    }
  }
}

std::string TFormHTMLEditor::GetBodyHTML() { return FEditor->GetBodyInnerHTML(); }

void TFormHTMLEditor::SetBodyHTML(const std::string& html) { FEditor->SetBodyHTML(html); }

void TFormHTMLEditor::Open(const std::string& address) {
  FEditor->Navigate(address);
  FEditor->SetFocus();
  SetFileName(address);
}

// With "a.htm" the caption reads "Editor -- a.htm"; with an empty name it is just "Editor".
void TFormHTMLEditor::SetFileName(const std::string& name) {
  FFileName = name;
  SetCaption(name.empty() ? CaptionWithoutFileName : CaptionWithFileName + name);
}

void TFormHTMLEditor::ActionSaveExecute() {
  // No file is written in prompt mode: mrOk ends the modal loop, Execute returns true and the
  // caller fetches the text itself.
  if (FPromptMode) {
    SetModalResult(mrOk);
    return;
  }
  // Only a local file is written in place; the blank page or a web page is saved as a new file.
  if (auto path = TWebBrowserEditor::LocalFileOf(FFileName))
    FEditor->SaveToFile(*path);
  else
    FEditor->SaveAs();
}

// Needs the checker that FormCreate makes, as SetUserFolder does; calling either one earlier would
// go through a null pointer.
void TFormHTMLEditor::SetDictionaryFolder(const std::string& folder) {
  FDictionaryFolder = folder;
  FSpellChecker->SetDictionaryFolder(folder);
}

void TFormHTMLEditor::SetUserFolder(const std::string& folder) {
  FUserFolder = folder;
  FSpellChecker->ConfigureUserFolder(folder);
}

bool TFormHTMLEditor::CheckSpelling(bool showEndMessage) {
  // Passed before every check, so the choice of an earlier caller does not carry over.
  FSpellChecker->SetShowEndMessage(showEndMessage);
  return FSpellChecker->CheckWebBrowser(*FBrowser);
}
