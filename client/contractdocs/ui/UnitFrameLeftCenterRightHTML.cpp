/*
 * Builds three editors in one column and gives each a helper that trims its toolbar, adds the
 * insert menu and applies its alignment. SetTexts passes the texts to the helpers, and the getters
 * return a helper's kept text until its editor has loaded, then the editor's HTML. Text styles are
 * requested from the server, converted and given to all three editors. A click in an insert menu
 * comes back to the frame, which climbs from the menu item to the editor it belongs to.
 */
#include "client/contractdocs/ui/UnitFrameLeftCenterRightHTML.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <fstream>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyleConverter.h"
#include "client/contractdocs/ui/UnitFormQVTextStyles.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Both arrays are indexed by the alignment number and must keep the same order; the index has to
// be 0 to 2.
const char* const AlignmentValues[] = {"left", "right", "center"};
const char* const AlignmentFiles[] = {"left.css", "right.css", "center.css"};

TFrameTinyMCE* AddThird(QWidget* parent, QVBoxLayout* layout, const char* name, const char* caption,
                        const TFrameBrowserFactory& factory) {
  auto* label = new QLabel(caption, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  layout->addWidget(label);
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  layout->addWidget(rule);
  auto* editor = new TFrameTinyMCE(parent, factory);
  editor->SetName(name);
  // Stretch 1 goes to the editors alone, so the three share the spare height equally while
  // captions and rules keep their own.
  layout->addWidget(editor, 1);
  return editor;
}

}  // namespace

// ---- TFrameTinyMCEAlignmentHelper ----

const char* TFrameTinyMCEAlignmentHelper::AlignmentValue(int alignment) { return AlignmentValues[alignment]; }
const char* TFrameTinyMCEAlignmentHelper::AlignmentFile(int alignment) { return AlignmentFiles[alignment]; }

// Reads the owner's insert actions and stores callbacks that capture this, so the frame must
// create its actions first and the helper must stay at one address, which holding it by unique_ptr
// ensures.
TFrameTinyMCEAlignmentHelper::TFrameTinyMCEAlignmentHelper(TFrameLeftCenterRightHTML& owner, TFrameTinyMCE& editor,
                                                           int alignment)
    : FOwner(owner), FEditor(editor), FAlignment(alignment) {
  editor.InitializeFiles(GWebRootFolder + "FrameTinyMCE/contractclause", GWebRootFolder + "FrameTinyMCE/tiny_mce");
  for (TAction* action : {editor.ActionLeftJustify, editor.ActionCenter, editor.ActionRightJustify,
                          editor.ActionFullJustify, editor.ActionBullet, editor.ActionIncreaseIndent,
                          editor.ActionDecreaseIndent, editor.ActionNumbering, editor.ActionInsertPageBreak,
                          editor.ActionTable})
    action->SetVisible(false);
  // A reference to the editor's own list: the erasing and inserting below change it directly, and
  // RebuildToolbar has to follow them.
  std::vector<QAction*>& items = editor.ToolbarItems();
  // The table drop-down goes with its action; the clipboard buttons leave the toolbar only.
  for (QAction* hidden : {static_cast<QAction*>(editor.ActionCut), static_cast<QAction*>(editor.ActionCopy),
                          static_cast<QAction*>(editor.ActionPaste)})
    items.erase(std::remove(items.begin(), items.end(), hidden), items.end());
  // The table button sits inside a QWidgetAction, so it is recognised by its default widget, not
  // by comparing action pointers.
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&editor](QAction* item) {
                               auto* widgetAction = qobject_cast<QWidgetAction*>(item);
                               return widgetAction && widgetAction->defaultWidget() == editor.ButtonTable;
                             }),
              items.end());
  editor.ExtraPopupItems() = {editor.ActionCut, editor.ActionCopy, editor.ActionPaste};
  editor.MoveTextStylesFirst();

  FInsertButton = new QToolButton(&editor);
  FInsertButton->setObjectName("ButtonInsert");
  FInsertButton->setText(QString::fromStdString(owner.ActionInsert->Caption()).remove('&'));
  FInsertButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FInsertButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(FInsertButton);
  int index = 0;
  // The position in this list becomes the field index: 0 file name, 1 page number, 2 date.
  // InsertField hands that number to TContractClauseTextBinding, so both orders have to agree.
  for (TAction* source : {owner.ActionInsertFileName, owner.ActionInsertPageNumber, owner.ActionInsertDate}) {
    // Detached from the action: the click reaches the handler with the item itself.
    QAction* item = menu->addAction(source->icon(), source->text());
    item->setObjectName(QString::fromStdString(source->Name()) + "Item");
    const int field = index++;
    QObject::connect(item, &QAction::triggered, &owner,
                     [&owner, item, field] { SafeCall(&owner, [&owner, item, field] { owner.InsertField(item, field); }); });
  }
  FInsertButton->setMenu(menu);
  auto* insertAction = new QWidgetAction(&editor);
  insertAction->setDefaultWidget(FInsertButton);
  items.insert(items.begin(), insertAction);
  editor.RebuildToolbar();
  editor.OnEditorLoaded = [this](TFrameTinyMCE*) { EditorLoaded(); };
  editor.OnUpdateActions = [this](TFrameTinyMCE*, bool ready, bool editable) { EditorUpdateActions(ready, editable); };
}

void TFrameTinyMCEAlignmentHelper::SetText(const std::string& text) {
  // The display form is what is kept, so GetText returns that form even before the editor has
  // loaded.
  FText = TContractClauseTextBinding::DocumentFieldsForDisplay(text);
  FEditor.SetHTML(FText, false);
}

std::string TFrameTinyMCEAlignmentHelper::GetText() { return FLoaded ? FEditor.GetHTML() : FText; }

// For alignment 2 this writes center.css with body {text-align: center} into the editor's
// temporary folder and has the page load it. The file name is appended directly, so the folder
// path must end in a separator.
void TFrameTinyMCEAlignmentHelper::EditorLoaded() {
  const std::string path = FEditor.TemporaryFolder() + AlignmentFile(FAlignment);
  {
    // The inner block closes the stream, so the file is written out before the script asks for it.
    std::ofstream css(path, std::ios::binary | std::ios::trunc);
    css << "body {text-align: " << AlignmentValue(FAlignment) << "}\r\n";
  }
  FEditor.ExecScript("window.TinyMCE.activeEditor.dom.loadCSS(" + TFrameTinyMCE::ScriptStringLiteral(path) + ")");
  FLoaded = true;
}

void TFrameTinyMCEAlignmentHelper::EditorUpdateActions(bool ready, bool editable) {
  FInsertButton->setEnabled(!FInsertButton->menu()->actions().isEmpty() && ready && editable);
}

// ---- TFrameLeftCenterRightHTML ----

TFrameLeftCenterRightHTML::TFrameLeftCenterRightHTML(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FTextStyles(TQVTextStyles::Create()) {
  SetName("FrameLeftCenterRightHTML");
  ActionList = new TActionList(this, "ActionList");
  // These actions have no handlers; the helpers copy their captions, icons and names into each
  // editor's own menu, so they must exist before the helpers are made.
  ActionInsert = ActionList->AddAction("ActionInsert", "Insert");
  ActionInsertFileName = ActionList->AddAction("ActionInsertFileName", "&File Name");
  ActionInsertPageNumber = ActionList->AddAction("ActionInsertPageNumber", "&Page Number");
  ActionInsertDate = ActionList->AddAction("ActionInsertDate", "&Date");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameLeftJustified = AddThird(this, layout, "FrameLeftJustified", "Left Justified", browserFactory);
  FrameCentered = AddThird(this, layout, "FrameCentered", "Centered", browserFactory);
  FrameRightJustified = AddThird(this, layout, "FrameRightJustified", "Right Justified", browserFactory);
  // Slots run left, centre, right but alignment numbers run left, right, centre, so slot 1 takes
  // alignment 2 and slot 2 takes alignment 1.
  FHelpers[0] = std::make_unique<TFrameTinyMCEAlignmentHelper>(*this, *FrameLeftJustified, 0);
  FHelpers[1] = std::make_unique<TFrameTinyMCEAlignmentHelper>(*this, *FrameCentered, 2);
  FHelpers[2] = std::make_unique<TFrameTinyMCEAlignmentHelper>(*this, *FrameRightJustified, 1);
  LoadTextStyles();
  // Styles changed from one editor are reloaded into all three, so they keep offering the same
  // set.
  for (auto& helper : FHelpers)
    helper->Editor().OnTextStyles = [this](TFrameTinyMCE*, bool& changed) {
      changed = ExecuteTextStyles();
      if (changed) LoadTextStyles();
    };
}

// Defined here because unique_ptr needs the complete TQVTextStyles to delete it, and the header
// only declares that class.
TFrameLeftCenterRightHTML::~TFrameLeftCenterRightHTML() = default;

void TFrameLeftCenterRightHTML::LoadTextStyles() {
  if (!GQuarnelServer) return;
  FTextStyles = TQVTextStyles::Create();
  RequestDataObject(*GQuarnelServer, *FTextStyles);
  std::unique_ptr<TTextStyles> styles = TTextStyleConverter::Convert(*FTextStyles);
  for (auto& helper : FHelpers) helper->Editor().SetTextStyles(*styles);
}

void TFrameLeftCenterRightHTML::SetTexts(const std::string& left, const std::string& center, const std::string& right) {
  FHelpers[0]->SetText(left);
  FHelpers[1]->SetText(center);
  FHelpers[2]->SetText(right);
}

std::string TFrameLeftCenterRightHTML::GetLeftText() { return FHelpers[0]->GetText(); }
std::string TFrameLeftCenterRightHTML::GetCenterText() { return FHelpers[1]->GetText(); }
std::string TFrameLeftCenterRightHTML::GetRightText() { return FHelpers[2]->GetText(); }

// Works for whichever editor the click came from: the climb goes from the item through its menu
// and button up to the nearest TFrameTinyMCE.
void TFrameLeftCenterRightHTML::InsertField(QObject* item, int fieldIndex) {
  TFrameTinyMCE* editor = nullptr;
  for (QObject* owner = item; owner != nullptr && editor == nullptr; owner = owner->parent())
    editor = qobject_cast<TFrameTinyMCE*>(owner);
  const bool ours = editor == FrameLeftJustified || editor == FrameCentered || editor == FrameRightJustified;
  if (editor == nullptr || !ours) throw EQuarnelError(SErrorEditorNotFoundFromButton);
  editor->CallScriptFunction("InsertDocumentField", {TContractClauseTextBinding::DocumentFieldName(fieldIndex),
                                                     TContractClauseTextBinding::DocumentFieldDisplayName(fieldIndex)});
}
