/*
 * Builds an HTML editor from tool bars, a pop-up menu and a browser, with one set of actions
 * working on a single TWebBrowserEditor. The constructor makes the actions, the bars and an empty
 * host panel. DoCreate then adds the spell checker and the browser, connects them and loads a
 * blank page. Methods that use the spell checker or the browser therefore need DoCreate to have
 * run. HTML goes in and out through the editor object, not through the browser directly.
 */
#include "client/shell/ui/UnitFrameHTMLEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitFormSpelling.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

class TQuarnelEditorPrompt : public IWebBrowserEditorPrompt {
public:
  // The leading :: picks the global function; without it the method would call itself without end.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    return ::InputQuery(caption, prompt, value);
  }
  bool PromptForSaveFile(std::string& fileName) override {
    TFileDialogRequest request;
    request.Save = true;
    request.Filter = "HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*";
    request.DefaultExt = "htm";
    request.FileName = fileName;
    request.OverwritePrompt = true;
    if (!QuarnelPrompt().PromptForFileName(request)) return false;
    fileName = request.FileName;
    // A confirmed dialog with an empty name counts as cancelled. On a plain cancel the caller's
    // name is left as it was.
    return !fileName.empty();
  }
  void ShowInformation(const std::string& text) override {
    MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
};

// Paragraphs have no margin, so one follows the other without a gap.
const char kDefaultPage[] =
    "<html><head><style>p {margin: 0px}</style></head><body style=\"font-family: Verdana, Tahoma, Arial, "
    "Helvetica; font-size: 10pt\">%s</body></html>";

}  // namespace

// The one prompt object is made on first use and lives until the program ends, so editors can keep
// a pointer to it without owning it.
IWebBrowserEditorPrompt& QuarnelEditorPrompt() {
  static TQuarnelEditorPrompt prompt;
  return prompt;
}

// FEditor is created in the initializer list because the actions made below take a reference to
// it. It has no browser until DoCreate attaches one.
TFrameHTMLEditor::TFrameHTMLEditor(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)), FEditor(std::make_unique<TWebBrowserEditor>()) {
  SetName("FrameHTMLEditor");
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ActionList = new TActionList(this, "ActionList");
  THTMLEditorActionOptions options;
  options.RequireDesignMode = true;
  options.Hyperlink = [this] { InsertHyperlink(); };
  FActions = new THTMLEditorActions(this, ActionList, *FEditor, std::move(options));
  ActionSelectAll = ActionList->AddAction("ActionSelectAll", "&Select All");
  ActionSelectAll->SetTag(ecSelectAll);
  // The focus goes to the page first, so that after a click in the menu the user can go on working
  // with the selection.
  ActionSelectAll->OnExecute = [this](TAction*) {
    FocusEditor();
    FEditor->ExecCommand(ecSelectAll);
  };
  ActionSelectAll->OnUpdate = [this](TAction* action) { FActions->UpdateCommandAction(action); };
  ActionSpellCheck = ActionList->AddAction("ActionSpellCheck", "Check &Spelling");
  ActionSpellCheck->SetTag(19);
  ActionSpellCheck->SetImageIndex(FActions->Images->Add(GlyphIcon("\xE2\x9C\x93")));
  ActionSpellCheck->OnExecute = [this](TAction*) { CheckSpelling(true); };

  THTMLEditorActions& a = *FActions;
  // Each call makes a new menu item, so one action such as ActionCut can stand in a tool bar and
  // in the pop-up menu at the same time.
  auto item = [this](TAction* action) {
    auto* menuItem = new TMenuItem(this);
    menuItem->SetAction(action);
    return menuItem;
  };
  TToolBarRows bars(this);
  ToolBarClipboard = bars.Add("ToolBarClipboard", "Clipboard",
                              {item(a.ActionCut), item(a.ActionCopy), item(a.ActionPaste), item(a.ActionUndo), item(a.ActionRedo)});
  ToolBarStyle = bars.Add("ToolBarStyle", "Style",
                          {item(a.ActionBold), item(a.ActionItalic), item(a.ActionUnderline), item(a.ActionRemoveFormat)});
  ToolBarFormat = bars.Add("ToolBarFormat", "Format",
                           {item(a.ActionLeftJustify), item(a.ActionCenter), item(a.ActionRightJustify), item(a.ActionBullet),
                            item(a.ActionNumber), item(a.ActionOutdent), item(a.ActionIndent)});
  bars.NextRow();
  ToolBarExtras = bars.Add("ToolBarExtras", "Extras",
                           {item(a.ActionHyperlink), item(a.ActionUnlink), item(a.ActionIncreaseSize),
                            item(a.ActionDecreaseSize), item(ActionSpellCheck)});
  ToolBarExtras->addWidget(a.ColorButton);
  ToolBarExtras->addWidget(a.FontBox);
  bars.Finish();
  ApplyBackgroundColor(bars.Panel());
  layout->addWidget(bars.Panel());

  PopupMenu = new TPopupMenu(this, "PopupMenu");
  for (TAction* action : {a.ActionCut, a.ActionCopy, a.ActionPaste, a.ActionPasteTextOnly}) PopupMenu->Add(item(action));
  PopupMenu->AddSeparator();
  auto* fontStyle = new TMenuItem(this, "MenuItemFontStyle", "Font St&yle");
  for (TAction* action : {a.ActionBold, a.ActionItalic, a.ActionUnderline, a.ActionRemoveFormat}) fontStyle->Add(item(action));
  PopupMenu->Add(fontStyle);
  for (TAction* action : {a.ActionLeftJustify, a.ActionCenter, a.ActionRightJustify, a.ActionIndent, a.ActionOutdent,
                          a.ActionBullet, a.ActionNumber})
    PopupMenu->Add(item(action));
  PopupMenu->AddSeparator();
  for (TAction* action : {a.ActionHyperlink, a.ActionUnlink, a.ActionImage, a.ActionIncreaseSize, a.ActionDecreaseSize,
                          a.ActionDefaultColor, a.ActionMoreColors})
    PopupMenu->Add(item(action));
  PopupMenu->AddSeparator();
  PopupMenu->Add(item(ActionSelectAll));
  PopupMenu->Add(item(ActionSpellCheck));

  // Only a placeholder below the bars for now; DoCreate puts the browser into it.
  FBrowserHost = new QWidget(this);
  FBrowserHost->setObjectName("PanelBrowser");
  layout->addWidget(FBrowserHost, 1);
}

TFrameHTMLEditor::~TFrameHTMLEditor() {
  // The editor gives the browser its handler back while the browser is still there.
  FEditor.reset();
}

std::string TFrameHTMLEditor::WrapHTML(const std::string& body) {
  std::string page = kDefaultPage;
  // The search runs before the body is inserted, so it finds the template's own mark. A body that
  // itself contains %s, or any other percent sign, goes in unchanged, because no formatting takes
  // place.
  page.replace(page.find("%s"), 2, body);
  return page;
}

// The order matters: the browser must exist before the editor is attached to it and before the
// keys are installed, and the editor must be attached before it loads a page.
void TFrameHTMLEditor::DoCreate() {
  TQuarnelFrame::DoCreate();
  FSpellChecker = std::make_unique<TGlobalSpellCheckerMSHTML>();
  ConfigureProgramSpellChecker(*FSpellChecker);
  // The frame is passed as the dialog's owner, so the unique_ptr gives it up and FSpellingDialog
  // is only a plain pointer to it.
  FSpellingDialog = CreateForm<TFormSpelling>(this).release();
  FSpellChecker->SetDialog(FSpellingDialog);
  FSpellChecker->OnIgnoreWord = IgnoreTemplateFieldWord;
  FBrowser = EmbedFrameBrowser(FBrowserHost, FBrowserFactory, FOwnedBrowser);
  FEditor->AttachBrowser(FBrowser);
  FEditor->SetPrompt(&QuarnelEditorPrompt());
  FActions->ReplaceContextMenu(PopupMenu);
  // The cast gives null for a browser that is not a widget. PreviousControl and NextControl are
  // read when the key is pressed, so the owner may set them after creation; while one is null, the
  // focus stays in the editor for that direction.
  FActions->InstallKeys(dynamic_cast<QWidget*>(FBrowser), [this](bool backwards) {
    QWidget* target = backwards ? PreviousControl : NextControl;
    if (target != nullptr) target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  });
  FEditor->LoadHTML(WrapHTML(""));
  FEditor->SetDesignMode(false);
  // Waits for the blank page, so creation doesn't end with its load still under way.
  FEditor->WaitForDocument();
}

void TFrameHTMLEditor::SetHTML(const std::string& text) { FEditor->LoadHTML(text.empty() ? WrapHTML("") : text); }

std::string TFrameHTMLEditor::GetHTML() { return FEditor->GetHTML(); }

void TFrameHTMLEditor::SetReadOnly(bool readOnly) { FEditor->SetDesignMode(!readOnly); }

void TFrameHTMLEditor::FocusEditor() { FActions->FocusEditor(); }

// The frame accepts focus by click and Tab but has nothing to type into itself, so it hands the
// focus on to the page.
void TFrameHTMLEditor::focusInEvent(QFocusEvent* event) {
  TQuarnelFrame::focusInEvent(event);
  FocusEditor();
}

void TFrameHTMLEditor::InsertHyperlink() {
  THyperlinkTexts texts{TranslatedText(STitleExternalURL), TranslatedText(SPromptExternalURL),
                        TranslatedText(STitleCreateHyperlink), TranslatedText(SPromptCreateHyperlink)};
  FEditor->InsertHyperlink(texts);
}

// Uses the checker and the browser without a test for null, so it may be called only after
// DoCreate.
bool TFrameHTMLEditor::CheckSpelling(bool showEndMessage) {
  FSpellChecker->SetShowEndMessage(showEndMessage);
  return FSpellChecker->CheckWebBrowser(*FBrowser);
}

void TFrameHTMLEditor::ActionCheckSpellingExecute() {
  // Passing false turns off the checker's own end message, so the user sees just the one below.
  // After a cancel there is none at all.
  if (!CheckSpelling(false)) return;
  MessageDlg(TranslatedText(SPromptSpellCheckComplete), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// For the word FirstName in %FirstName%, the start moves by -1 and the end by 1, the range reads
// %FirstName% and ignore becomes true. Otherwise ignore keeps the value it came with, so an
// earlier decision is not undone.
void TFrameHTMLEditor::IgnoreTemplateFieldWord(TGlobalSpellChecker& sender, const std::string& word, bool& ignore) {
  ITextRange* range = sender.GetCurrentRange();
  if (range == nullptr) return;
  const int before = range->MoveStart(-1);
  const int after = range->MoveEnd(1);
  if (range->Text() == "%" + word + "%") ignore = true;
  // The range belongs to the checker and must cover the bare word again. The moves are undone by
  // the counts returned, not by a fixed 1: at the very start of a page the start can't move,
  // before is 0, and moving it by 1 would cut off the first letter.
  range->MoveEnd(-after);
  range->MoveStart(-before);
}
