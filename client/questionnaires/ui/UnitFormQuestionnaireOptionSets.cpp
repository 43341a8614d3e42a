/*
 * Edits a questionnaire's custom types and their options: the sets appear in the left tree, the
 * options of the selected set on the right. FModel holds the data; tree items store only ids,
 * which ItemNode turns back into model elements, and after a structural change the trees are
 * filled again from the model. FLoading is raised while code writes to the widgets, so their
 * signals are not taken for user edits. OptionsFocused tells whether deleting and moving apply to
 * a set or an option. A small dialog asks how to treat overridden scores, and the last function
 * registers the editing windows with the questionnaire editor.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireOptionSets.h"

#include <QAction>
#include <functional>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditorMultipleQuestions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int OptionSetNodeRole = Qt::UserRole + 1;
constexpr int HelpContextOptionSets = 8104;

// A command's failure is shown; the window stays open with what it holds.
void Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EQuarnelError& error) {
    // Only EQuarnelError and types derived from it stop here; other exceptions pass on to the
    // caller.
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

}  // namespace

// ---- Override Scores? -----------------------------------------------------------------------------

TFormQuestionnaireOverrideScoreDialog::TFormQuestionnaireOverrideScoreDialog(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuestionnaireOverrideScoreDialog");
  SetCaption(SOverrideScoresCaption);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  LabelText = new QLabel(Q(SOverrideScoresText), this);
  LabelText->setWordWrap(true);
  LabelText->setMinimumWidth(420);
  layout->addWidget(LabelText);
  RadioButtonResetAll = new QRadioButton(Q(SOverrideResetAll), this);
  RadioButtonResetAll->setObjectName("RadioButtonResetAll");
  RadioButtonKeepOverridden = new QRadioButton(Q(SOverrideKeepOverridden), this);
  RadioButtonKeepOverridden->setObjectName("RadioButtonKeepOverridden");
  RadioButtonUntouchedQuestions = new QRadioButton(Q(SOverrideUntouchedQuestions), this);
  RadioButtonUntouchedQuestions->setObjectName("RadioButtonUntouchedQuestions");
  // Radio buttons with the same parent exclude each other in Qt, so with this default exactly one
  // is checked from the start.
  RadioButtonResetAll->setChecked(true);
  for (QRadioButton* radio : {RadioButtonResetAll, RadioButtonKeepOverridden, RadioButtonUntouchedQuestions})
    layout->addWidget(radio);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->setDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// ResetAll is the fallback, which matches the button checked at the start. Cancel is never
// returned from here; Execute adds it for a modal result other than mrOk.
TOverrideScoresChoice TFormQuestionnaireOverrideScoreDialog::Choice() const {
  if (RadioButtonKeepOverridden->isChecked()) return TOverrideScoresChoice::KeepOverridden;
  if (RadioButtonUntouchedQuestions->isChecked()) return TOverrideScoresChoice::UntouchedQuestionsOnly;
  return TOverrideScoresChoice::ResetAll;
}

TOverrideScoresChoice TFormQuestionnaireOverrideScoreDialog::Execute() {
  return ShowModal() == mrOk ? Choice() : TOverrideScoresChoice::Cancel;
}

// ---- Survey Custom Types ----------------------------------------------------------------------------

TFormQuestionnaireOptionSets::TFormQuestionnaireOptionSets(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuestionnaireOptionSets");
  SetCaption(SOptionSetsCaption);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 520);
  auto* layout = new QVBoxLayout(this);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Adds the action to the tool bar at once, so the order of these calls and of the separators
  // between them is the order on screen.
  const auto action = [this](const char* name, const char* caption) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    ToolBar->addAction(a);
    return a;
  };
  ActionNewOptionSet = action("ActionNewOptionSet", "New Custom Type");
  ActionNewOption = action("ActionNewOption", "New Option");
  ActionDelete = action("ActionDelete", "Delete");
  ToolBar->addSeparator();
  ActionMoveUp = action("ActionMoveUp", "Move Up");
  ActionMoveDown = action("ActionMoveDown", "Move Down");
  ToolBar->addSeparator();
  ActionSave = action("ActionSave", "Save");
  ActionCheckSpelling = action("ActionCheckSpelling", "Check &Spelling");
  ActionHelp = action("ActionHelp", "Help");
  ActionClose = action("ActionClose", "Close");
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(this);
  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  LabelHeader = new QLabel(Q(" Survey Custom Types"), left);
  LabelHeader->setObjectName("LabelHeader");
  QFont bold = LabelHeader->font();
  bold.setBold(true);
  LabelHeader->setFont(bold);
  TreeViewOptionSets = new QTreeWidget(left);
  TreeViewOptionSets->setObjectName("TreeViewOptionSets");
  TreeViewOptionSets->setHeaderHidden(true);
  TreeViewOptionSets->setRootIsDecorated(false);
  leftLayout->addWidget(LabelHeader);
  leftLayout->addWidget(TreeViewOptionSets);
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  ListViewOptions = new QTreeWidget(right);
  ListViewOptions->setObjectName("ListViewOptions");
  ListViewOptions->setRootIsDecorated(false);
  ListViewOptions->setHeaderLabels({"Option", "Default Score"});
  // With the last section not stretched and column 0 set to stretch, the option name takes the
  // spare width and the score column keeps its own.
  ListViewOptions->header()->setStretchLastSection(false);
  ListViewOptions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  rightLayout->addWidget(ListViewOptions, 1);
  auto* edits = new QHBoxLayout();
  auto* nameLabel = new QLabel("Option &Name:", right);
  EditOptionName = new QLineEdit(right);
  EditOptionName->setObjectName("EditOptionName");
  nameLabel->setBuddy(EditOptionName);
  auto* scoreLabel = new QLabel("Default &Score:", right);
  EditDefaultScore = new TFloatSpinEdit(right, "EditDefaultScore");
  EditDefaultScore->setMinimumWidth(110);
  EditDefaultScore->SetMinValue(-1e9);
  EditDefaultScore->SetMaxValue(1e9);
  scoreLabel->setBuddy(EditDefaultScore);
  edits->addWidget(nameLabel);
  edits->addWidget(EditOptionName, 1);
  edits->addWidget(scoreLabel);
  edits->addWidget(EditDefaultScore);
  rightLayout->addLayout(edits);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);

  // The model puts its messages and questions through these two callbacks, so they are set before
  // a command can run.
  FModel.OnMessageDlg = [](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlg(text, type, buttons);
  };
  FModel.OnAskOverride = [this] {
    // A new dialog for each question, so an earlier answer is not carried over and the reset
    // choice is preselected again.
    TFormQuestionnaireOverrideScoreDialog dialog(this);
    return dialog.Execute();
  };

  connect(ActionNewOptionSet, &QAction::triggered, this, [this] { Run([this] { ActionNewOptionSetExecute(); }); });
  connect(ActionNewOption, &QAction::triggered, this, [this] { Run([this] { ActionNewOptionExecute(); }); });
  connect(ActionDelete, &QAction::triggered, this, [this] { Run([this] { ActionDeleteExecute(); }); });
  connect(ActionMoveUp, &QAction::triggered, this, [this] { Run([this] { ActionMoveExecute(true); }); });
  connect(ActionMoveDown, &QAction::triggered, this, [this] { Run([this] { ActionMoveExecute(false); }); });
  connect(ActionSave, &QAction::triggered, this, [this] { Run([this] { ActionSaveExecute(); }); });
  connect(ActionHelp, &QAction::triggered, this, [] { ShowFormHelp(HelpContextOptionSets); });
  // close() sends a close event, which can still be refused and leave the window open.
  connect(ActionClose, &QAction::triggered, this, [this] { close(); });
  connect(ActionCheckSpelling, &QAction::triggered, this, [this] { Run([this] { ActionCheckSpellingExecute(); }); });
  connect(TreeViewOptionSets, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { SetChanged(current, previous); });
  // Qt emits itemChanged for changes made by code as well as by the user, which is why SetRenamed
  // has to test FLoading.
  connect(TreeViewOptionSets, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { SetRenamed(item); });
  connect(ListViewOptions, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OptionChanged(current); });
  // Pressing the item that is already current emits no currentItemChanged, yet it has to switch
  // the commands to this list. The handler for the options list does the same in the other
  // direction.
  connect(TreeViewOptionSets, &QTreeWidget::itemPressed, this, [this] {
    OptionsFocused = false;
    UpdateActions();
  });
  connect(ListViewOptions, &QTreeWidget::itemPressed, this, [this] {
    OptionsFocused = true;
    UpdateActions();
  });
  // textEdited is emitted for typing but not for setText. The model gets the name with each
  // keystroke, so no commit step is needed for it as there is for the score.
  connect(EditOptionName, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (FLoading) return;
    FModel.EditOptionName(text.toStdString());
    RefreshOptionRow();
  });
  EditDefaultScore->OnValueChanged = [this](TFloatSpinEdit* sender) {
    // Keeps the value that ShowOption puts into the control from being written back to the model
    // as an edit.
    if (FLoading) return;
    FModel.EditOptionScore(sender->Value());
    RefreshOptionRow();
  };
}

std::string TFormQuestionnaireOptionSets::Tr(const char* literal) const { return TranslatedText(literal); }

// Looks the id up in the model's present sets or options, depending on the tree the item belongs
// to. A null item or an id that is no longer there gives an empty node, which callers have to test
// for.
TXMLNode TFormQuestionnaireOptionSets::ItemNode(QTreeWidgetItem* item) const {
  if (!item) return {};
  const std::string id = item->data(0, OptionSetNodeRole).toString().toStdString();
  if (item->treeWidget() == TreeViewOptionSets) {
    for (const TXMLNode& set : FModel.Sets())
      if (set.GetAttribute("optionsetid") == id) return set;
  } else {
    for (const TXMLNode& option : FModel.Options())
      if (option.GetAttribute("optionid") == id) return option;
  }
  return {};
}

void TFormQuestionnaireOptionSets::Load(const std::string& questionnaireXml, int decimals) {
  FModel.Load(questionnaireXml, decimals);
  // Builds the display format from the number of decimals: 2 gives "0.##", and zero or a negative
  // number gives "0." with no optional digits.
  EditDefaultScore->SetFloatFormat("0." + std::string(decimals > 0 ? decimals : 0, '#'));
  FillSets();
  UpdateActions();
}

bool TFormQuestionnaireOptionSets::Execute(const std::string& questionnaireXml, int decimals) {
  Load(questionnaireXml, decimals);
  ShowModal();
  // Reports whether something was saved, not how the window closed, so changes saved before
  // closing still reach the caller.
  return FModel.Saved();
}

void TFormQuestionnaireOptionSets::FillSets() {
  // A counter instead of a flag, so guarded sections may nest without the inner one ending the
  // protection of the outer. It stays raised through setData and setFlags too, as both can emit
  // itemChanged.
  ++FLoading;
  TreeViewOptionSets->clear();
  for (const TXMLNode& set : FModel.Sets()) {
    auto* item = new QTreeWidgetItem(TreeViewOptionSets, {Q(set.GetAttribute("name"))});
    item->setData(0, OptionSetNodeRole, Q(set.GetAttribute("optionsetid")));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  --FLoading;
  // Restores the current item under the guard, so SetChanged does not run. The options therefore
  // have to be filled by the explicit call that follows.
  SetSelectedSetItem(FModel.SelectedSet());
  FillOptions();
}

void TFormQuestionnaireOptionSets::SetSelectedSetItem(const TXMLNode& set) {
  ++FLoading;
  for (int i = 0; i < TreeViewOptionSets->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = TreeViewOptionSets->topLevelItem(i);
    // Matches by id, since the items are new after a refill. An empty set matches nothing and
    // leaves the current item as it is.
    if (set && item->data(0, OptionSetNodeRole).toString().toStdString() == set.GetAttribute("optionsetid"))
      TreeViewOptionSets->setCurrentItem(item);
  }
  --FLoading;
}

void TFormQuestionnaireOptionSets::FillOptions() {
  ++FLoading;
  ListViewOptions->clear();
  for (const TXMLNode& option : FModel.Options()) {
    auto* item = new QTreeWidgetItem(ListViewOptions, {Q(option.GetAttribute("name")), Q(option.GetAttribute("defaultscore"))});
    item->setData(0, OptionSetNodeRole, Q(option.GetAttribute("optionid")));
  }
  --FLoading;
  // As in FillSets, the guarded selection does not trigger OptionChanged, so ShowOption is called
  // directly to load the edit fields.
  SetSelectedOptionItem(FModel.SelectedOption());
  ShowOption();
}

void TFormQuestionnaireOptionSets::SetSelectedOptionItem(const TXMLNode& option) {
  ++FLoading;
  // Cleared first, so that an empty option, or one whose id is not in the list, leaves no item
  // current.
  ListViewOptions->setCurrentItem(nullptr);
  for (int i = 0; i < ListViewOptions->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewOptions->topLevelItem(i);
    if (option && item->data(0, OptionSetNodeRole).toString().toStdString() == option.GetAttribute("optionid"))
      ListViewOptions->setCurrentItem(item);
  }
  --FLoading;
}

void TFormQuestionnaireOptionSets::ShowOption() {
  ++FLoading;
  const TXMLNode option = FModel.SelectedOption();
  // Without a selected option both fields are disabled and emptied, so there is nothing to type
  // into that the model could not place.
  EditOptionName->setEnabled(static_cast<bool>(option));
  EditDefaultScore->setEnabled(static_cast<bool>(option));
  EditOptionName->setText(Q(option ? option.GetAttribute("name") : std::string()));
  // A score that is missing or cannot be read is shown as 0. The attribute itself is not changed
  // by this, because FLoading is raised.
  EditDefaultScore->SetValue(option ? XmlStrToFloatDef(option.GetAttribute("defaultscore"), 0) : 0);
  --FLoading;
  UpdateActions();
}

void TFormQuestionnaireOptionSets::RefreshOptionRow() {
  QTreeWidgetItem* item = ListViewOptions->currentItem();
  const TXMLNode option = FModel.SelectedOption();
  // Updates the one row in place. Calling FillOptions here would go through ShowOption, whose
  // setText moves the cursor to the end of the name field on every keystroke.
  if (!item || !option) return;
  ++FLoading;
  item->setText(0, Q(option.GetAttribute("name")));
  item->setText(1, Q(option.GetAttribute("defaultscore")));
  --FLoading;
  // An edit can change what the model reports as modified, and the Save action depends on that.
  UpdateActions();
}

void TFormQuestionnaireOptionSets::SetChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (FLoading) return;
  // Has to come before SelectSet: a score typed but not yet taken over belongs to the option that
  // is still selected in the model.
  EditDefaultScore->CommitText();
  // The model may refuse to leave the current set. The options on the right then still belong to
  // it and are not refilled; only the tree's current item is put back. With no previous item, the
  // model's selected set is used.
  if (!FModel.SelectSet(ItemNode(current))) {
    // Refused: the selection goes back to the set being edited.
    SetSelectedSetItem(ItemNode(previous) ? ItemNode(previous) : FModel.SelectedSet());
    return;
  }
  FillOptions();
}

void TFormQuestionnaireOptionSets::OptionChanged(QTreeWidgetItem* current) {
  if (FLoading) return;
  // A null current item becomes an empty node, and ShowOption then disables the fields if the
  // model has no selected option.
  FModel.SelectOption(ItemNode(current));
  ShowOption();
}

void TFormQuestionnaireOptionSets::SetRenamed(QTreeWidgetItem* item) {
  if (FLoading) return;
  const TXMLNode set = ItemNode(item);
  if (!set) return;
  const std::string name = item->text(0).toStdString();
  if (!FModel.RenameSet(set, name)) {
    // The guard is needed because setText emits itemChanged again, which would bring the refused
    // rename back into this method.
    ++FLoading;
    item->setText(0, Q(set.GetAttribute("name")));
    --FLoading;
    // The old name is already restored; the item opens for editing again so the user can try
    // another.
    TreeViewOptionSets->editItem(item);
  }
  UpdateActions();
}

void TFormQuestionnaireOptionSets::ActionNewOptionSetExecute() {
  EditDefaultScore->CommitText();
  const TXMLNode set = FModel.NewOptionSet();
  // An empty node means no set was created, so the trees are left alone.
  if (!set) return;
  FillSets();
  OptionsFocused = false;
  // FillSets has made the model's selected set the current item, and that item is opened for
  // naming.
  if (QTreeWidgetItem* item = TreeViewOptionSets->currentItem()) TreeViewOptionSets->editItem(item);
}

void TFormQuestionnaireOptionSets::ActionNewOptionExecute() {
  EditDefaultScore->CommitText();
  if (!FModel.NewOption()) return;
  FillOptions();
  OptionsFocused = true;
  // Puts the cursor in the name field, so the new option can be named at once.
  EditOptionName->setFocus();
}

// The real keyboard focus decides first, and both edit fields count as part of the options. When
// neither side has it, for example while a set's inline name editor is open, the side recorded
// last in OptionsFocused applies.
bool TFormQuestionnaireOptionSets::FocusedOnOptions() const {
  if (ListViewOptions->hasFocus() || EditOptionName->hasFocus() || EditDefaultScore->hasFocus()) return true;
  if (TreeViewOptionSets->hasFocus()) return false;
  return OptionsFocused;
}

void TFormQuestionnaireOptionSets::ActionDeleteExecute() {
  // Stored, not just tested, because UpdateActions below reads OptionsFocused and has to enable
  // the actions for the same side.
  OptionsFocused = FocusedOnOptions();
  if (OptionsFocused) {
    // The list is refilled only when the model reports a deletion; on false the rows stay as they
    // are.
    if (FModel.DeleteOption(FModel.SelectedOption())) FillOptions();
  } else if (FModel.DeleteSet(FModel.SelectedSet())) {
    FillSets();
  }
  UpdateActions();
}

void TFormQuestionnaireOptionSets::ActionMoveExecute(bool up) {
  // Needed before the refill, since FillOptions reloads the score field from the model and would
  // overwrite text not yet taken over.
  EditDefaultScore->CommitText();
  OptionsFocused = FocusedOnOptions();
  if (OptionsFocused) {
    if (FModel.MoveOption(FModel.SelectedOption(), up)) FillOptions();
  } else if (FModel.MoveSet(FModel.SelectedSet(), up)) {
    FillSets();
  }
  UpdateActions();
}

void TFormQuestionnaireOptionSets::ActionSaveExecute() {
  EditDefaultScore->CommitText();
  // Caught here and not left to Run, so that UpdateActions still runs after a failed save.
  try {
    FModel.Save();
  } catch (const EOptionSetsError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateActions();
}

void TFormQuestionnaireOptionSets::UpdateActions() {
  // Tells whether the selected element can move up or down within its own list. With A, B and C,
  // selecting A gives false for up and true for down; a single element gives false for both. The
  // empty test has to come before front() and back().
  const auto neighbour = [this](bool up) {
    // Relies on the stored OptionsFocused, so a caller that changes sides has to set it before
    // calling UpdateActions.
    const std::vector<TXMLNode> list = OptionsFocused ? FModel.Options() : FModel.Sets();
    const TXMLNode selected = OptionsFocused ? FModel.SelectedOption() : FModel.SelectedSet();
    if (!selected || list.empty()) return false;
    return up ? !list.front().IsSameNode(selected) : !list.back().IsSameNode(selected);
  };
  ActionNewOption->setEnabled(static_cast<bool>(FModel.SelectedSet()));
  ActionDelete->setEnabled(static_cast<bool>(OptionsFocused ? FModel.SelectedOption() : FModel.SelectedSet()));
  ActionMoveUp->setEnabled(neighbour(true));
  ActionMoveDown->setEnabled(neighbour(false));
  ActionSave->setEnabled(FModel.Modified());
}

void TFormQuestionnaireOptionSets::FormCloseQuery(bool& canClose) {
  // Has to precede CloseQuery, so that a score still being typed counts as a change when the model
  // decides about closing.
  EditDefaultScore->CommitText();
  canClose = FModel.CloseQuery();
}

void TFormQuestionnaireOptionSets::ActionCheckSpellingExecute() {
  // Created on first use and kept hidden; later checks reuse the same editor.
  if (!FSpellingEditor) {
    FSpellingEditor = CreateFrame<TFrameHTMLEditor>(this, QuestionnaireEditorBrowserFactory());
    FSpellingEditor->hide();
  }
  // The model hands over one text at a time and the callback may replace it. Returning false
  // reports that the spelling check of that text did not complete.
  const bool done = FModel.CheckSpelling([this](std::string& text) {
    // The text is plain, so it is escaped first; a name such as "A < B" would otherwise be read as
    // markup.
    FSpellingEditor->SetHTML(TFrameHTMLEditor::WrapHTML(HtmlEscape(text)));
    if (!FSpellingEditor->CheckSpelling(false)) return false;
    const std::string corrected = HtmlToSingleLine(FSpellingEditor->GetHTML());
    // An empty result leaves the original text in place, so a name cannot be wiped out by the
    // round trip through HTML.
    if (!corrected.empty()) text = corrected;
    return true;
  });
  // Done even when the check was broken off, because texts handled before that may already be
  // corrected. Only the closing message depends on done.
  FillSets();
  if (done)
    MessageDlg(::Translate("TFormQuestionnaireOptionSets", SPromptSpellCheckComplete), TMsgDlgType::mtInformation,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// ---- The editor's seams -----------------------------------------------------------------------------

void InstallQuestionnaireEditorDialogs() {
  TQuestionnaireEditorDialogs dialogs;
  dialogs.EditOptionSets = [](const std::string& xml, int decimals, TQuestionnaireOptionSetsResult& result) {
    TFormQuestionnaireOptionSets form;
    // When nothing was saved the result stays untouched and false is returned. Otherwise the
    // values are copied out before the form, a local object, is destroyed.
    if (!form.Execute(xml, decimals)) return false;
    result.QuestionsChanged = form.QuestionsChanged();
    result.OptionSetsXML = form.OptionSetsXML();
    result.QuestionnaireXML = form.QuestionnaireXML();
    return true;
  };
  dialogs.EditMultipleQuestions = [](const std::string& xml, int digits, std::string& edited) {
    TFormQuestionnaireEditorMultipleQuestions form;
    // The edited text is assigned only after the form reports success, so on false the caller's
    // string keeps its value.
    if (!form.Execute(xml, digits)) return false;
    edited = form.GetQuestionnaireXML();
    return true;
  };
  SetQuestionnaireEditorDialogs(std::move(dialogs));
}
