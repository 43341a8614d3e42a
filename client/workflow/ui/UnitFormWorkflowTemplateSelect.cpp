/*
 * Lists the workflow templates and lets the user open one, name one to save, or delete one. Load
 * sets the mode, fetches the list from FService into FList and has FillList copy it to the tree
 * row by row, so a tree index is also an index into FList.Rows(). Whatever reorders or shortens
 * FList must call FillList afterwards to keep the two in step. In save mode the name box and the
 * tree follow each other, with FTyping breaking the circle. GetTemplateXml reads the final choice
 * from the same widgets and list.
 */
#include "client/workflow/ui/UnitFormWorkflowTemplateSelect.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextTemplateSelect = 7361;

// These literals go through TranslatedText before they are shown. SPromptOverwrite also passes
// through Format, which puts the template name in place of %s, so a translation has to keep that
// mark.
const char* const SErrorModifiedReadOnly =
    "_CErrorModifiedReadOnly|The selected template is read-only and cannot be modified.";
const char* const SErrorDeleteReadOnly = "_CErrorDeleteReadOnly|The selected template is read-only and cannot be deleted.";
const char* const SPromptOverwrite = "_CPromptOverwrite|The template \"%s\" already exists.  Are you sure you want to overwrite?";
const char* const SPromptBeforeDelete =
    "_CPromptBeforeDelete|Deleting this template will remove it for all users.  Are you sure you want to delete the "
    "selected template?";

struct TModeTexts {
  const char* Caption;
  const char* Title;
  const char* Description;
  const char* OkButton;
};

// Indexed by the value of TWorkflowTemplateMode: Open is 0 and takes the first entry, Save is 1
// and takes the second. A new mode needs its entry at the matching place.
const TModeTexts ModeTexts[] = {
    {"_CFormCaptions|Workflow Template Select", "_CTitles|Select a Workflow Template",
     "_CDescriptions|These pre-defined workflow templates allow you to build a complete project workflow in minutes!   "
     "Select the template you wish to use and click OK.",
     "_COKButtonCaptions|Open"},
    {"_CFormCaptions|Save Workflow Template", "_CTitles|Save the Workflow Template",
     "_CDescriptions|By saving a template, you can re-use this workflow for future projects.  Enter a name to save your "
     "template and click Save.",
     "_COKButtonCaptions|Save"},
};

}  // namespace

// The service is kept by reference and used by Load and DeleteExecute, so it must outlive the
// dialog.
TFormWorkflowTemplateSelect::TFormWorkflowTemplateSelect(TWorkflowService& service, QWidget* owner)
    : TQuarnelForm(owner), FService(service) {
  SetName("FormWorkflowTemplateSelect");
  SetPosition(TPosition::poScreenCenter);
  resize(620, 460);
  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto add = [this](const char* name, const char* caption) {
    auto* action = new QAction(Q(caption), this);
    action->setObjectName(name);
    ToolBar->addAction(action);
    return action;
  };
  ActionViewIcons = add("ActionViewIcons", "View &Icons");
  ActionViewList = add("ActionViewList", "View &List");
  ActionViewDetails = add("ActionViewDetails", "View &Details");
  ToolBar->addSeparator();
  ActionDelete = add("ActionDelete", "&Delete");
  ActionDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  // The three views exclude each other through SetViewStyle, not through an action group. Clicking
  // the active view would uncheck it, and SetViewStyle then sets the mark again. setChecked does
  // not emit triggered, so this does not loop.
  for (QAction* view : {ActionViewIcons, ActionViewList, ActionViewDetails}) {
    view->setCheckable(true);
    connect(view, &QAction::triggered, this, [this, view] { SetViewStyle(view); });
  }
  connect(ActionDelete, &QAction::triggered, this, [this] { DeleteExecute(); });
  layout->addWidget(ToolBar);

  ListViewTemplates = new QTreeWidget(this);
  ListViewTemplates->setObjectName("ListViewTemplates");
  ListViewTemplates->setRootIsDecorated(false);
  ListViewTemplates->setHeaderLabels({"Name", "User Last Modified", "Date Last Modified"});
  ListViewTemplates->header()->setSectionsClickable(true);
  ListViewTemplates->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ListViewTemplates->setColumnWidth(1, 180);
  ListViewTemplates->setColumnWidth(2, 150);
  ListViewTemplates->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(ListViewTemplates, 1);
  // Header section 2, the date, is value 3 of TWorkflowTemplateColumn, while sections 0 and 1 are
  // passed on unchanged.
  connect(ListViewTemplates->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    SortByColumn(section == 2 ? 3 : section);
  });
  connect(ListViewTemplates, &QTreeWidget::itemSelectionChanged, this, [this] {
    const int row = SelectedRow();
    // In save mode a picked row lends its name to the edit box. FTyping is set while the selection
    // comes from typing: without it, typing "Ba" with a template "Bath" in the list would replace
    // the two letters with the full name.
    if (!FTyping && FMode == TWorkflowTemplateMode::Save && row >= 0)
      EditTemplateName->setText(Q(FList.Rows()[static_cast<std::size_t>(row)].Name));
    UpdateControls();
  });
  connect(ListViewTemplates, &QTreeWidget::itemDoubleClicked, this, [this] { OkExecute(); });
  connect(ListViewTemplates, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu reuses the toolbar's delete action, so UpdateControls greys both together. The
    // position arrives in viewport coordinates and has to be mapped from there.
    QMenu menu(this);
    menu.addAction(ActionDelete);
    menu.exec(ListViewTemplates->viewport()->mapToGlobal(at));
  });

  auto* name = new QHBoxLayout();
  LabelTemplateName = new QLabel(Q("&Template Name:"), this);
  LabelTemplateName->setObjectName("LabelTemplateName");
  EditTemplateName = new QLineEdit(this);
  EditTemplateName->setObjectName("EditTemplateName");
  EditTemplateName->setMaxLength(100);
  LabelTemplateName->setBuddy(EditTemplateName);
  name->addWidget(LabelTemplateName);
  name->addWidget(EditTemplateName, 1);
  layout->addLayout(name);
  // textEdited fires for the user's typing and not for setText, so a name copied from the selected
  // row does not start another search. A search without a match leaves the selection as it was.
  connect(EditTemplateName, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int found = FList.FindPrefix(text.toStdString(), 0);
    if (found >= 0 && found != SelectedRow()) {
      FTyping = true;
      ListViewTemplates->setCurrentItem(ListViewTemplates->topLevelItem(found));
      FTyping = false;
    }
    UpdateControls();
  });

  auto* buttons = new QHBoxLayout();
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  ButtonOK = new TButton(this, "ButtonOK", "Open");
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  buttons->addWidget(ButtonHelp);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  ButtonHelp->OnClick = [](TButton*) { ShowFormHelp(HelpContextTemplateSelect); };
  // The button has no modal result of its own, because OkExecute may still refuse to close the
  // dialog.
  ButtonOK->OnClick = [this](TButton*) { OkExecute(); };
  SetViewStyle(ActionViewList);
}

void TFormWorkflowTemplateSelect::SetViewStyle(QAction* checked) {
  // Just the details view shows the header and the two extra columns, so sorting by a header click
  // is available there alone.
  for (QAction* view : {ActionViewIcons, ActionViewList, ActionViewDetails}) view->setChecked(view == checked);
  const bool details = checked == ActionViewDetails;
  ListViewTemplates->setHeaderHidden(!details);
  ListViewTemplates->setColumnHidden(1, !details);
  ListViewTemplates->setColumnHidden(2, !details);
}

void TFormWorkflowTemplateSelect::Load(TWorkflowTemplateMode mode) {
  FMode = mode;
  const TModeTexts& texts = ModeTexts[static_cast<int>(mode)];
  SetCaption(TranslatedText(texts.Caption));
  LabelTitle->setText(Q(TranslatedText(texts.Title)));
  LabelDescription->setText(Q(TranslatedText(texts.Description)));
  ButtonOK->SetCaption(TranslatedText(texts.OkButton));
  const bool save = mode == TWorkflowTemplateMode::Save;
  LabelTemplateName->setVisible(save);
  EditTemplateName->setVisible(save);
  // Cleared before FillList, whose closing UpdateControls decides from this text whether the save
  // button is enabled.
  EditTemplateName->clear();
  FList.Reset();
  FList.Load(FService.TemplateList());
  // Open mode starts on the first row. Save mode starts with no row, since selecting one would
  // copy its name into the empty edit box.
  FillList(save ? -1 : 0);
  if (save)
    EditTemplateName->setFocus();
  else
    ListViewTemplates->setFocus();
}

// Rebuilds the tree in the order of FList. A row number outside the list, such as -1, selects
// nothing; as no selection signal need follow in that case, UpdateControls is called directly.
void TFormWorkflowTemplateSelect::FillList(int select) {
  ListViewTemplates->clear();
  for (const TWorkflowTemplateRow& row : FList.Rows())
    ListViewTemplates->addTopLevelItem(new QTreeWidgetItem({Q(row.Name), Q(row.User), Q(row.Date)}));
  if (select >= 0 && select < ListViewTemplates->topLevelItemCount())
    ListViewTemplates->setCurrentItem(ListViewTemplates->topLevelItem(select));
  UpdateControls();
}

int TFormWorkflowTemplateSelect::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ListViewTemplates->selectedItems();
  return selected.isEmpty() ? -1 : ListViewTemplates->indexOfTopLevelItem(selected.front());
}

void TFormWorkflowTemplateSelect::SortByColumn(int column) {
  const int row = SelectedRow();
  // Sorting moves the rows, so the selection is remembered by its element and looked up again
  // afterwards. If row 0 is selected and sorting moves its element to row 4, FillList gets 4; with
  // nothing selected it gets -1.
  const TXMLNode chosen = row >= 0 ? FList.Rows()[static_cast<std::size_t>(row)].Element : TXMLNode();
  FList.SortBy(static_cast<TWorkflowTemplateColumn>(column));
  int again = -1;
  for (std::size_t i = 0; i < FList.Rows().size(); ++i)
    if (chosen && FList.Rows()[i].Element == chosen) again = static_cast<int>(i);
  FillList(again);
}

void TFormWorkflowTemplateSelect::UpdateControls() {
  const bool enabled = FMode == TWorkflowTemplateMode::Save ? !EditTemplateName->text().isEmpty() : SelectedRow() >= 0;
  ButtonOK->setEnabled(enabled);
  ActionDelete->setEnabled(SelectedRow() >= 0);
}

void TFormWorkflowTemplateSelect::OkExecute() {
  // A double click on a row arrives here too, without passing the button, so the enabled state is
  // worked out anew and tested.
  UpdateControls();
  if (!ButtonOK->isEnabled()) return;
  if (FMode == TWorkflowTemplateMode::Save) {
    const std::string name = EditTemplateName->text().toStdString();
    const int row = FList.FindName(name);
    // An existing name is tested for read-only before the overwrite question, so the user is not
    // asked about something that is then refused. A new name, or open mode, goes straight to
    // closing.
    if (row >= 0) {
      if (FList.Rows()[static_cast<std::size_t>(row)].ReadOnly) {
        QuarnelPrompt().MessageDlg(TranslatedText(SErrorModifiedReadOnly), TMsgDlgType::mtError,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return;
      }
      if (QuarnelPrompt().MessageDlg(Format(TranslatedText(SPromptOverwrite), {name}), TMsgDlgType::mtConfirmation,
                                     TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
        return;
    }
  }
  SetModalResult(mrOk);
}

void TFormWorkflowTemplateSelect::DeleteExecute() {
  const int row = SelectedRow();
  if (row < 0) return;
  // A reference into FList, valid until Remove below changes the rows; its last use is the call to
  // the service.
  const TWorkflowTemplateRow& chosen = FList.Rows()[static_cast<std::size_t>(row)];
  if (chosen.ReadOnly) {
    QuarnelPrompt().MessageDlg(TranslatedText(SErrorDeleteReadOnly), TMsgDlgType::mtError,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptBeforeDelete), TMsgDlgType::mtWarning,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The service is asked first. If that call raises, the row stays in the list and the tree.
  FService.DeleteTemplate(chosen.Element.GetAttribute("workflowtemplateid"));
  FList.Remove(row);
  FillList(-1);
}

bool TFormWorkflowTemplateSelect::Execute(TWorkflowTemplateMode mode) {
  Load(mode);
  return ShowModal() == mrOk;
}

// Open mode returns the selected element as it came from the service, or an empty string without a
// selection. Save mode builds the XML from the name box and the list.
std::string TFormWorkflowTemplateSelect::GetTemplateXml() const {
  if (FMode == TWorkflowTemplateMode::Save) return SaveModeTemplateXml(FList, EditTemplateName->text().toStdString());
  const int row = SelectedRow();
  return row < 0 ? std::string() : FList.Rows()[static_cast<std::size_t>(row)].Element.Xml();
}
