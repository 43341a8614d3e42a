/*
 * Builds the modal dialog in which one contract note is written, and the contract tab that shows
 * the notes and adds new ones. The dialog works on a private note that it owns, so the contract is
 * touched only after Finish, when the tab copies that note over as XML. The tab renders the
 * contract through a style sheet into an embedded browser that is created on the first render.
 * LoadContract has to run before the tab can render or add anything, and the print commands also
 * wait for the browser. Adding a note passes the lock banner's check first and ends with a new
 * render.
 */
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* NsNotes = "TFrameQVContractPropertiesNotes";
constexpr const char* NsNoteEditor = "TFormQVContractNoteEditor";
// LoadContract hands this number to the lock banner, which decides from it whether CheckEditable
// lets a note be added.
constexpr int AreaNotes = 7;
constexpr int HelpContextNotes = 3025;
constexpr int HelpContextNoteEditor = 3026;

QString QNotes(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---- Contract Note ------------------------------------------------------------------------------

TFormQVContractNoteEditor::TFormQVContractNoteEditor(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractNoteEditor");
  SetCaption(::Translate(NsNoteEditor, "Contract Note"));
  SetPosition(TPosition::poScreenCenter);
  resize(520, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  AddContractPropertiesHeader(this, layout, ::Translate(NsNoteEditor, "Contract Note"),
                              ::Translate(NsNoteEditor, "Enter the note in the space provided and click Finish."));
  auto* body = new QVBoxLayout();
  body->setContentsMargins(12, 8, 12, 0);
  auto* section = new QLabel(QNotes(::Translate(NsNoteEditor, "Note")), this);
  section->setObjectName("LabelNote");
  QFont bold = section->font();
  bold.setBold(true);
  section->setFont(bold);
  body->addWidget(section);
  MemoNotes = new QPlainTextEdit(this);
  MemoNotes->setObjectName("MemoNotes");
  MemoNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body->addWidget(MemoNotes, 1);
  layout->addLayout(body, 1);

  ActionList = new TActionList(this, "ActionList");
  // The editor has one page: Back is never available, whatever the idle update finds.
  ActionBack = ActionList->AddAction(
      "ActionBack", ::Translate(NsNoteEditor, "< Back"), [](TAction*) {}, [](TAction* a) { a->SetEnabled(false); });
  // Disabled here as well as in the update handler, because the button loop below reads
  // isEnabled() before an idle update has had a chance to run.
  ActionBack->SetEnabled(false);
  // ActionFinishExecute reports a bad note by an exception. SafeCall catches it around the whole
  // method, so the modal result stays unset and the dialog remains open with the text intact.
  ActionFinish = ActionList->AddAction("ActionFinish", ::Translate(NsNoteEditor, "Finish"),
                                       [this](TAction*) { SafeCall(this, [this] { ActionFinishExecute(); }); });
  ActionCancel = ActionList->AddAction("ActionCancel", ::Translate(NsNoteEditor, "Cancel"), [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", ::Translate(NsNoteEditor, "Help"), [](TAction*) { ShowFormHelp(HelpContextNoteEditor); });
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(12, 0, 12, 0);
  buttons->addStretch(1);
  for (TAction* action : {ActionBack, ActionFinish, ActionCancel, ActionHelp}) {
    // Dropping the first six characters removes "Action", so "ActionFinish" gives the button name
    // "ButtonFinish". An action added to this loop needs that prefix too.
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    button->setEnabled(action->isEnabled());
    // Enter presses Finish only while the focus is outside the memo, as QPlainTextEdit takes the
    // key for a new line.
    if (action == ActionFinish) button->setDefault(true);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // GetNote dereferences FNote without a test, so a note has to exist even before Prepare is
  // called.
  FNote = TQVContractNote::Create();
}

// Defined here, where the note's class is complete. The header only declares it, and unique_ptr
// needs the full type to delete it.
TFormQVContractNoteEditor::~TFormQVContractNoteEditor() = default;

// Starts from a fresh note on each call, so nothing is left from an earlier run. A given note is
// copied through its XML and is not changed by the editing; with null, the new note gets just the
// contract's id. Callers fetch the result through GetNote.
void TFormQVContractNoteEditor::Prepare(TQVContractNote* note, TQVContract& contract) {
  FNote = TQVContractNote::Create();
  if (note)
    FNote->SetXML(note->GetXML());
  else
    FNote->GetContractID().SetAsString(contract.GetContractID().GetAsString());
  // Only a note without a user gets the signed-in one, so a copied note keeps its author.
  if (!FNote->GetUserID().HasValue()) {
    TQVUser& user = TFrameQVContractPropertiesLocked::CurrentUser()();
    FNote->SetFromUser(user);
  }
  // The memo takes line feeds; the stored text has "<br />" for each break.
  MemoNotes->setPlainText(QNotes(ReplaceBr(FNote->GetNotes().GetAsString(), "\n")));
}

bool TFormQVContractNoteEditor::Execute(TQVContractNote* note, TQVContract& contract) {
  Prepare(note, contract);
  return ShowModal() == mrOk;
}

// The order matters: the text and time are stored first so that Validate sees the finished note,
// and the modal result comes last so that an exception keeps the dialog open.
void TFormQVContractNoteEditor::ActionFinishExecute() {
  FNote->GetNotes().SetAsString(ContractTextToStored(MemoNotes->toPlainText().toStdString()));
  // A time that is already there is kept, so finishing a copy of an older note does not give it a
  // new date.
  if (!FNote->GetNoteTime().HasValue()) FNote->GetNoteTime().SetAsUTCDateTime(NowUTC());
  FNote->Validate();
  SetModalResult(mrOk);
}

// ---- Notes tab ----------------------------------------------------------------------------------

TFrameQVContractPropertiesNotes::TFrameQVContractPropertiesNotes(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  setObjectName("FrameQVContractPropertiesNotes");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameLocked = new TFrameQVContractPropertiesLocked(this);
  layout->addWidget(FrameLocked);
  AddContractPropertiesHeader(this, layout, ::Translate(NsNotes, "Contract Notes"),
                              ::Translate(NsNotes, "Below are the list of notes that users have entered for this contract.  To "
                                                 "add a new note, click the Add Note button."));
  ActionList = new TActionList(this, "ActionList");
  ActionAddNote = ActionList->AddAction("ActionAddNote", ::Translate(NsNotes, "&Add Note..."),
                                        [this](TAction*) { SafeCall(this, [this] { ActionAddNoteExecute(); }); });
  ActionPrintPreview = ActionList->AddAction("ActionPrintPreview", ::Translate(NsNotes, "Print Preview"), [this](TAction*) {
    // WebBrowser is null until the first Render, so the print handlers test it themselves and do
    // not rely on the action being disabled.
    SafeCall(this, [this] { if (WebBrowser) PrintPreviewBrowser(*WebBrowser); });
  });
  ActionPrint = ActionList->AddAction("ActionPrint", ::Translate(NsNotes, "&Print"), [this](TAction*) {
    SafeCall(this, [this] { if (WebBrowser) PrintBrowser(*WebBrowser, true); });
  });
  ActionPrint->SetShortCut("Ctrl+P");
  ActionHelp = ActionList->AddAction("ActionHelp", ::Translate(NsNotes, "&Help"), [](TAction*) { ShowHelpTopic(HelpContextNotes); });
  ActionHelp->SetShortCut("F1");
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionAddNote, ActionPrintPreview, ActionPrint, ActionHelp}) toolbar->addAction(action);
  layout->addWidget(toolbar);
  PanelBrowser = new QWidget(this);
  PanelBrowser->setObjectName("PanelBrowser");
  layout->addWidget(PanelBrowser, 1);
  // Passes the banner's event on with the tab as sender, so a listener can tell which tab was
  // locked or unlocked.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    if (OnLockChanged) OnLockChanged(this, locked);
  };
  // With no contract and no browser yet, this leaves Add Note and both print actions disabled.
  UpdateActions();
}

TFrameQVContractPropertiesNotes::~TFrameQVContractPropertiesNotes() = default;

// The contract must not be null, since Bind takes it by reference. Rendering is skipped for a page
// that is not in front, which avoids creating a browser for it; Render must then be called when
// the page is shown. The last UpdateActions covers that case, as Render would otherwise have done
// it.
void TFrameQVContractPropertiesNotes::LoadContract(const TContractPropertiesTabLoad& load) {
  FContract = load.Contract;
  FrameLocked->SetLocked(load.Locked);
  if (load.IsActivePage) Render();
  FrameLocked->Bind(*FContract, AreaNotes);
  UpdateActions();
}

void TFrameQVContractPropertiesNotes::Render() {
  if (!FContract) return;
  // The browser and the transformer are each made once and reused by later renders. FOwnedBrowser
  // is handed to EmbedFrameBrowser alongside the factory, while WebBrowser is the pointer used
  // from here on.
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, FBrowserFactory, FOwnedBrowser);
    // Marking the event as handled keeps the browser's own context menu from opening.
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SContractNotesStyleSheet);
  FHtml = FTransformer->Display(FContract, *WebBrowser);
  UpdateActions();
}

void TFrameQVContractPropertiesNotes::UpdateActions() {
  ActionAddNote->SetEnabled(FContract != nullptr);
  ActionPrint->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
}

void TFrameQVContractPropertiesNotes::ActionAddNoteExecute() {
  if (!FContract) return;
  // Checked before the dialog opens, so a user without access is refused before typing a note. The
  // exception ends up in the action's SafeCall.
  FrameLocked->CheckEditable();
  TFormQVContractNoteEditor editor(window());
  if (!editor.Execute(nullptr, *FContract)) return;
  // Reached only after Finish, so cancelling leaves no empty note in the contract.
  TQVContractNote& note = FContract->GetNotes().AddNote();
  note.SetXML(editor.GetNote().GetXML());
  // Written after SetXML, which would otherwise have the last word on the id.
  note.GetContractID().SetAsString(FContract->GetContractID().GetAsString());
  Render();
}
