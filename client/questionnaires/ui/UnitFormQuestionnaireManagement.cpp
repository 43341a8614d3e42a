/*
 * Lists the surveys of one project and runs the commands on them, while
 * TQuestionnaireManagementModel holds the rows and the change flag. The tool bar, the context menu
 * and a double click share the same QActions, and the survey commands pass through Run, which
 * shows an EQuarnelError and then refills the list. List items are added in the order of the
 * model's Rows, so an item index serves directly as a row index. After each refill or selection
 * change, the model decides which actions are enabled. Execute returns the model's Changed flag,
 * whichever way the window was closed.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireManagement.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireProperties.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* ManagementClassName = "TFormQuestionnaireManagement";
constexpr int HelpContextSurveyManagement = 8112;

}  // namespace

std::string TFormQuestionnaireManagement::Tr(const char* literal) const { return ::Translate(ManagementClassName, literal); }

// The model works on the given server, or on the global session when server is null. It is built
// in the initializer list, before the widgets whose handlers use it.
TFormQuestionnaireManagement::TFormQuestionnaireManagement(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner),
      FModel(std::make_unique<TQuestionnaireManagementModel>(server ? *server : GlobalSession())) {
  SetName("FormQuestionnaireManagement");
  SetCaption("Survey Management");
  SetPosition(TPosition::poScreenCenter);
  resize(820, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddImportPageHeader(this, layout, "PanelHeader", "Surveys",
                      "Surveys give administrators a powerful method to collect information from bidders as well as "
                      "scoring each bidder on factors other than price.  Create and edit questionnaires, and then "
                      "view the results with this wizard.");

  const auto action = [this](const char* name, const char* caption, const char* hint) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    a->setToolTip(Q(hint));
    a->setStatusTip(Q(hint));
    return a;
  };
  ActionCreateNewSurvey = action("ActionCreateNewSurvey", "Create &New Survey. . .", "Create a new survey for the project");
  ActionSurveyProperties = action("ActionSurveyProperties", "&Edit Survey. . .", "Edit the selected survey");
  ActionEvaluate = action("ActionEvaluate", "E&valuate. . .", "Score the responses");
  ActionSurveyResponses =
      action("ActionSurveyResponses", "View &Responses. . .", "View and manage the responses to the current survey");
  ActionDeleteSurvey = action("ActionDeleteSurvey", "&Delete Survey", "Delete the survey from the project");
  ActionFinish = action("ActionFinish", "Finish", "");
  ActionHelp = action("ActionHelp", "Help", "");

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The context menu below takes the same QAction objects, so enabling or disabling one in
  // UpdateActions affects both places.
  for (QAction* a : {ActionCreateNewSurvey, ActionSurveyProperties, ActionDeleteSurvey}) ToolBar->addAction(a);
  ToolBar->addSeparator();
  for (QAction* a : {ActionSurveyResponses, ActionEvaluate}) ToolBar->addAction(a);
  layout->addWidget(ToolBar);

  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetReadOnly(true);
  // Several rows can be selected for deletion. The edit, responses and evaluate handlers do
  // nothing unless exactly one is selected.
  ListView->SetMultiSelect(true);
  ListView->AddColumn("Name", 180);
  ListView->AddColumn("Status", 150);
  // Wide enough for the locale's date and long time.
  ListView->AddColumn("Date Revised", 170);
  ListView->AddColumn("Date Published", 170);
  layout->addWidget(ListView, 1);
  PopupMenu = new QMenu(this);
  for (QAction* a : {ActionCreateNewSurvey, ActionSurveyProperties, ActionDeleteSurvey}) PopupMenu->addAction(a);
  PopupMenu->addSeparator();
  for (QAction* a : {ActionSurveyResponses, ActionEvaluate}) PopupMenu->addAction(a);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area Qt gives this position in viewport coordinates, so it is mapped from the
  // viewport; mapping from the list itself would shift the menu.
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu->popup(ListView->viewport()->mapToGlobal(pos)); });

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(8, 8, 8, 8);
  buttons->addStretch();
  auto* help = new TButton(this, "ButtonHelp", "Help");
  auto* finish = new TButton(this, "ButtonFinish", "Finish");
  finish->setDefault(true);
  buttons->addWidget(help);
  buttons->addWidget(finish);
  layout->addLayout(buttons);
  connect(help, &QPushButton::clicked, ActionHelp, &QAction::trigger);
  connect(finish, &QPushButton::clicked, ActionFinish, &QAction::trigger);

  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  // Goes through the action, so a double click obeys the same enabled state and the same error
  // handling as the tool bar.
  ListView->OnDblClick = [this](TListView*) {
    if (ActionSurveyProperties->isEnabled()) ActionSurveyProperties->trigger();
  };
  ListView->OnColumnClick = [this](TListView*, int column) {
    FModel->ColumnClick(column);
    FillList();
  };
  connect(ActionSurveyProperties, &QAction::triggered, this, [this] {
    Run([this] {
      if (ListView->SelectedCount() == 1) EditSurvey(ListView->ItemIndex());
    });
  });
  connect(ActionSurveyResponses, &QAction::triggered, this, [this] {
    Run([this] {
      if (ListView->SelectedCount() != 1) return;
      const TSurveyListRow& row = FModel->Rows[static_cast<size_t>(ListView->ItemIndex())];
      // An id that cannot be read as a number is passed on as -1.
      RunSurveyResponseManagement(StrToIntDef(row.Survey.GetAttribute("eventquestionnaireid"), -1));
    });
  });
  connect(ActionEvaluate, &QAction::triggered, this, [this] {
    Run([this] {
      if (ListView->SelectedCount() != 1) return;
      const TSurveyListRow& row = FModel->Rows[static_cast<size_t>(ListView->ItemIndex())];
      // A true result marks the model as changed, and Execute later hands that to its caller.
      if (RunSurveyEvaluator(row.Survey.Xml(), FModel->ProjectAttendeeId(), false, false)) FModel->Changed = true;
    });
  });
  // Row -1 tells EditSurvey to create a survey.
  connect(ActionCreateNewSurvey, &QAction::triggered, this, [this] { Run([this] { EditSurvey(-1); }); });
  connect(ActionDeleteSurvey, &QAction::triggered, this, [this] { Run([this] { ActionDeleteSurveyExecute(); }); });
  connect(ActionFinish, &QAction::triggered, this, [this] { SetModalResult(mrOk); });
  connect(ActionHelp, &QAction::triggered, this, [] { ShowFormHelp(HelpContextSurveyManagement); });
}

TFormQuestionnaireManagement::~TFormQuestionnaireManagement() {
  // The child widgets are deleted by the base class, when FModel is already gone. The flag and the
  // cleared callback keep a selection change during that teardown from reaching the model.
  FDestroying = true;
  ListView->OnSelectItem = nullptr;
}

void TFormQuestionnaireManagement::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // Runs after a failure too, because the command may have changed some rows before it threw.
  FillList();
}

void TFormQuestionnaireManagement::Load(const std::string& questionnairesXml, const std::string& projectXml) {
  FModel->Load(questionnairesXml, projectXml);
  FillList();
}

bool TFormQuestionnaireManagement::Execute(const std::string& questionnairesXml, const std::string& projectXml) {
  Load(questionnairesXml, projectXml);
  ShowModal();
  // The modal result is ignored: a survey saved before the window is closed counts as a change
  // even if the user does not press Finish.
  return FModel->Changed;
}

void TFormQuestionnaireManagement::FillList() {
  // The selection follows the survey elements across the refill.
  std::vector<TXMLNode> selected;
  // After a deletion the list can still show more items than the model has rows. With five items
  // and three rows left, index 4 fails the range check instead of reading past the end.
  for (int index : ListView->SelectedIndexes())
    if (index >= 0 && index < static_cast<int>(FModel->Rows.size()))
      selected.push_back(FModel->Rows[static_cast<size_t>(index)].Survey);
  FillListSelecting(selected);
}

void TFormQuestionnaireManagement::FillListSelecting(const std::vector<TXMLNode>& selected) {
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TSurveyListRow& row : FModel->Rows) {
    TListItem* item = ListView->AddItem(row.Name);
    // The order has to match the columns after Name: Status, Date Revised, Date Published.
    for (const std::string* text : {&row.Status, &row.Revised, &row.Published}) item->AddSubItem(*text);
    // Compares the survey elements, not their names, so two surveys with the same name are told
    // apart. A survey that has left the model matches no row.
    for (const TXMLNode& survey : selected)
      if (survey == row.Survey) item->SetSelected(true);
  }
  ListView->EndUpdate();
  // Called explicitly, so the actions are right even when the refill selects nothing, as with an
  // empty list.
  UpdateActions();
}

void TFormQuestionnaireManagement::UpdateActions() {
  if (FDestroying) return;
  const TSurveyManagementStates states = FModel->States(ListView->SelectedIndexes());
  ActionCreateNewSurvey->setEnabled(states.Create);
  ActionSurveyProperties->setEnabled(states.Edit);
  ActionDeleteSurvey->setEnabled(states.Delete);
  ActionSurveyResponses->setEnabled(states.Responses);
  ActionEvaluate->setEnabled(states.Evaluate);
}

// A negative row creates a survey and a row past the end is ignored. Cancelling the wizard or the
// editor returns before the model is touched.
void TFormQuestionnaireManagement::EditSurvey(int row) {
  if (row >= static_cast<int>(FModel->Rows.size())) return;
  const std::string projectXml = FModel->Event().Xml();
  std::string surveyXml;
  std::string attendeesXml;
  // A new survey starts in the properties wizard; cancelling it creates nothing.
  if (row < 0) {
    auto wizard = CreateForm<TFormQuestionnaireProperties>(this);
    if (!wizard->Execute(qpmWizard, nullptr, projectXml)) return;
    surveyXml = wizard->GetQuestionnaireXML();
    attendeesXml = wizard->GetAttendeesXML();
  } else {
    surveyXml = FModel->Rows[static_cast<size_t>(row)].Survey.Xml();
  }
  std::string saved;
  {
    auto editor = CreateForm<TFormQuestionnaireEditor>(this);
    // Attendees come from the wizard, so they are passed for a new survey only; an existing one
    // gets a null pointer.
    if (!editor->Execute(false, surveyXml, row < 0, &projectXml, row < 0 ? &attendeesXml : nullptr)) return;
    // Copied into a string that outlives the editor's scope, because the model takes it over
    // afterwards.
    saved = editor->Model().GetXMLWithAttendees();
  }
  // The survey may end up at another index than row, and a new one has no row yet, so the returned
  // index is used to select it.
  const int index = FModel->TakeSavedSurvey(row, saved);
  FillListSelecting({FModel->Rows[static_cast<size_t>(index)].Survey});
}

// The list is not refilled here, since Run does that after the command. A direct caller has to
// call FillList, or the list goes on showing the old rows.
void TFormQuestionnaireManagement::ActionDeleteSurveyExecute() { FModel->DeleteSurveys(ListView->SelectedIndexes()); }

void InstallQuestionnaireManagement() {
  // Each call builds a new form with no owner and no server argument, so it works on the global
  // session.
  SetSurveyManagementEntryPoint([](const std::string& questionnairesXml, const std::string& projectXml) {
    auto form = CreateForm<TFormQuestionnaireManagement>();
    return form->Execute(questionnairesXml, projectXml);
  });
}
