/*
 * Drives a modal dialog whose two embedded browser panes, conflicts and chart, are drawn from one
 * model, FTimes. Load hands the XML to FTimes, Render prepares the model and writes both pages,
 * and UpdateActionStates asks FTimes which commands apply. Toolbar, popup menu and chart links
 * share the same QAction objects, whose commands change FTimes and render again inside Run. A link
 * leaves its number in FTag before its action is triggered, so that order has to hold. Input comes
 * in and the result goes out as XML text, which leaves it to the caller what becomes of the
 * changes.
 */
#include "client/workflow/ui/UnitFormWorkflowActivityTimes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitPageActionForm.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "client/workflow/ui/UnitFormWorkflowActivityEditor.h"
#include "client/workflow/ui/UnitWorkflowDialogControls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextActivityTimes = 7400;

// Held in a function-local static, so it is constructed on first use and shared by all dialogs of
// this class.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

}  // namespace

// The constructor reads the factory once for each pane, so a new factory affects dialogs created
// afterwards and not one that is already open.
void SetWorkflowActivityTimesBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// Wraps the command in Run, so that its errors are shown and the states follow it. Adding the
// action to the form is what lets FindAction reach it by object name; without that a chart link to
// it would do nothing.
QAction* TFormWorkflowActivityTimes::AddCommand(const char* name, const char* caption, std::function<void()> run) {
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
  addAction(action);
  return action;
}

TFormWorkflowActivityTimes::TFormWorkflowActivityTimes(QWidget* owner)
    : TQuarnelForm(owner), FDisplay(std::make_unique<TProcessXMLDisplay>(GLocaleDefinitions)) {
  SetName("FormWorkflowActivityTimes");
  SetCaption("Adjust Activity Times");
  SetPosition(TPosition::poScreenCenter);
  resize(1100, 720);
  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);
  LabelTitle->setText(Q("Adjust Other Activity Times"));
  LabelDescription->setText(
      Q("Select an activity in the chart and move it, or the activities that depend on it, until no activity starts "
        "before one of its dependencies has ended."));

  // Turns a member function of FTimes into a command that calls it and draws both panes again. The
  // inner lambda copies the member pointer, because the outer parameter is gone by the time the
  // action fires.
  const auto run = [this](void (TWorkflowActivityTimes::*command)()) {
    return [this, command] {
      (FTimes.*command)();
      Render();
    };
  };
  // Not built with the helper above, because a cancelled editor must leave the model and the pages
  // as they are.
  ActionEditSelectedActivity = AddCommand("ActionEditSelectedActivity", "Edit Time...", [this] { EditSelectedActivity(); });
  ActionPostponeActivity = AddCommand("ActionPostponeActivity", "&Postpone", run(&TWorkflowActivityTimes::Postpone));
  ActionCompressActivity = AddCommand("ActionCompressActivity", "&Compress", run(&TWorkflowActivityTimes::Compress));
  ActionPostponeChildren =
      AddCommand("ActionPostponeChildren", "Postpone Children", run(&TWorkflowActivityTimes::PostponeChildren));
  ActionOptimizeDependencies =
      AddCommand("ActionOptimizeDependencies", "Optimize Dependencies", run(&TWorkflowActivityTimes::OptimizeDependencies));
  // Takes the activity from FTag, which ExecuteLinkAction fills from the link. It is on neither
  // the toolbar nor the popup menu, as it has no meaning without a link's number.
  ActionSelectActivity = AddCommand("ActionSelectActivity", "Select Activity", [this] {
    FTimes.SelectActivity(FTag);
    Render();
  });
  // The mrOk set here is what Execute reports as true and what FormCloseQuery lets pass without a
  // question.
  ActionFinish = AddCommand("ActionFinish", "Finish", [this] { SetModalResult(mrOk); });

  ToolBarTimes = new QToolBar(this);
  ToolBarTimes->setObjectName("ToolBarTimes");
  ToolBarTimes->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* action : {ActionEditSelectedActivity, ActionPostponeActivity, ActionCompressActivity,
                          ActionPostponeChildren, ActionOptimizeDependencies})
    ToolBarTimes->addAction(action);
  layout->addWidget(ToolBarTimes);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("SplitterTimes");
  PanelConflicts = new QWidget(splitter);
  PanelConflicts->setObjectName("PanelConflicts");
  PanelChart = new QWidget(splitter);
  PanelChart->setObjectName("PanelChart");
  splitter->addWidget(PanelConflicts);
  splitter->addWidget(PanelChart);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  layout->addWidget(splitter, 1);
  WebBrowserConflicts = EmbedFrameBrowser(PanelConflicts, BrowserFactory(), FOwnedConflicts);
  WebBrowserChart = EmbedFrameBrowser(PanelChart, BrowserFactory(), FOwnedChart);
  // The chart's links, as the browser delivers their clicks.
  FChartLinks = std::make_unique<TPageActionFormExecutor>(WebBrowserChart, [this](const TPageActionRequest& request) {
    FInDownload = true;
    Run([&] { ExecuteLinkAction(request.Name, request.Data); });
    FInDownload = false;
  });
  PopupMenuChart = new QMenu(this);
  PopupMenuChart->setObjectName("PopupMenuChart");
  for (QAction* action : {ActionEditSelectedActivity, ActionPostponeActivity, ActionCompressActivity,
                          ActionPostponeChildren, ActionOptimizeDependencies})
    PopupMenuChart->addAction(action);
  // The window's menu, never the browser's own.
  WebBrowserChart->OnContextMenu = [this](int x, int y, bool& handled) {
    handled = true;
    // The menu shows the same actions as the toolbar, so their states are brought up to date
    // before it opens.
    UpdateActionStates();
    PopupMenuChart->popup(QPoint(x, y));
  };

  AddFinishButtons(this, layout, HelpContextActivityTimes, ButtonHelp, ButtonBack, ButtonFinish, ButtonCancel);
  // Finish closes through its action, which the conflicts may keep disabled.
  ButtonFinish->SetModalResult(mrNone);
  ButtonFinish->OnClick = [this](TButton*) {
    UpdateActionStates();
    if (ActionFinish->isEnabled()) ActionFinish->trigger();
  };
  // Nothing is loaded yet at this point, so the buttons take the default states until Load runs.
  UpdateActionStates();
}

// The link executor and the context menu handler both call back into this form. They are taken
// away first, while the browsers, which are members, still exist.
TFormWorkflowActivityTimes::~TFormWorkflowActivityTimes() {
  FChartLinks.reset();
  for (IWebBrowser* browser : {WebBrowserChart, WebBrowserConflicts})
    if (browser) {
      browser->OnContextMenu = {};
      ForgetViewFileOf(*browser);
    }
}

// Catches std::exception and shows its text. The states are recomputed after a failure as well,
// since a command may have changed part of the model before it threw.
void TFormWorkflowActivityTimes::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateActionStates();
}

// Searches the actions added to the form, case sensitive, and returns null for an unknown name.
QAction* TFormWorkflowActivityTimes::FindAction(const std::string& name) const {
  for (QAction* action : actions())
    if (action->objectName().toStdString() == name) return action;
  return nullptr;
}

// Render comes first because it calls FTimes.Prepare, and the states should be read from the
// prepared model.
void TFormWorkflowActivityTimes::Load(const TXMLNode& project, const TXMLNode& catalogue, const std::string& workflowXml) {
  FTimes.Load(project, catalogue, workflowXml);
  Render();
  UpdateActionStates();
}

// Load is called outside Run, so an error in the incoming XML reaches the caller instead of a
// message box.
bool TFormWorkflowActivityTimes::Execute(const TXMLNode& project, const TXMLNode& catalogue, const std::string& workflowXml) {
  Load(project, catalogue, workflowXml);
  return ShowModal() == mrOk;
}

std::string TFormWorkflowActivityTimes::GetWorkflowXML() const { return FTimes.Workflow().Xml(); }

// Can be called at any time after Load. It prepares the model for the current moment, notes how
// far the chart is scrolled and then replaces both pages, so the position has to be read before
// the new chart is shown.
void TFormWorkflowActivityTimes::Render() {
  FTimes.Prepare(FClock ? FClock() : NowUTC());
  const TXMLNode workflow = FTimes.Workflow();
  // Zero is the fallback for a first display and for a script that times out; the block below
  // overwrites it when the page answers.
  workflow.SetAttribute("scrolltop", "0");
  // Only the scroll position is kept: a chart page that does not answer starts at the top.
  if (WebBrowserChart && WebBrowserChart->HasDocument()) try {
      // The script returns text, and text that is not an integer counts as 0. An error other than
      // the timeout leaves Render.
      if (const std::optional<std::string> top = WebBrowserChart->EvaluateScript("String(document.body ? document.body.scrollTop : 0)"))
        workflow.SetAttribute("scrolltop", IntToStr(StrToIntDef(*top, 0)));
    } catch (const EBrowserTimeout&) {
    }
  if (!WebBrowserChart) return;
  const std::string base = GWebRootFolder + WorkflowViewsFolder;
  // Both pages come from the same prepared model; the flag picks the chart (false) or the
  // conflicts (true).
  ShowHtmlInBrowser(*WebBrowserChart, FDisplay->ProcessWideText(RenderActivityTimes(FTimes, false), false), base, false);
  ShowHtmlInBrowser(*WebBrowserConflicts, FDisplay->ProcessWideText(RenderActivityTimes(FTimes, true), false), base, false);
}

// The Finish button is set apart from its action because the two are not connected.
// ActionSelectActivity is left out on purpose of the link check, which lets it through in either
// state.
void TFormWorkflowActivityTimes::UpdateActionStates() {
  const TActivityTimesStates states = FTimes.Workflow() ? FTimes.States() : TActivityTimesStates{};
  ActionEditSelectedActivity->setEnabled(states.Edit);
  ActionPostponeActivity->setEnabled(states.Postpone);
  ActionCompressActivity->setEnabled(states.Compress);
  ActionPostponeChildren->setEnabled(states.PostponeChildren);
  ActionOptimizeDependencies->setEnabled(states.Optimize);
  ActionFinish->setEnabled(states.Finish);
  ButtonFinish->setEnabled(states.Finish);
}

// An unknown name is ignored, and empty data keeps the previous tag. For ActionSelectActivity with
// data "7", FTag becomes 7 and the triggered action calls FTimes.SelectActivity(7). Data that is
// not a number gives tag 0.
void TFormWorkflowActivityTimes::ExecuteLinkAction(const std::string& name, const std::string& data) {
  QAction* action = FindAction(name);
  if (!action) return;
  if (!data.empty()) FTag = StrToIntDef(data, 0);
  UpdateActionStates();
  if (!action->isEnabled() && action != ActionSelectActivity) {
    QuarnelPrompt().MessageDlg(TranslateGlobal(SPromptActionNotAvailable), TMsgDlgType::mtInformation,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  action->trigger();
}

// The editor gets the activity as text, so cancelling changes nothing here. The mask holds one bit
// for each page; 2 has just bit 1 set, which opens the editor on a single page.
void TFormWorkflowActivityTimes::EditSelectedActivity() {
  const TXMLNode selected = FTimes.Selected();
  if (!selected) return;
  auto editor = CreateForm<TFormWorkflowActivityEditor>(this);
  editor->SetOpenedByTimes(true);
  editor->SetClock(FClock);
  if (!editor->Execute(FTimes.Project(), FTimes.Workflow(), FTimes.Catalogue(), selected.Xml(), 2)) return;
  FTimes.ReplaceSelected(editor->GetActivityXML());
  Render();
}

// Finishing, or closing with nothing changed, leaves canClose as it came in. Otherwise the changes
// would be lost, so only Yes lets the dialog close.
void TFormWorkflowActivityTimes::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FTimes.Changed()) return;
  canClose = QuarnelPrompt().MessageDlg(::Translate(ActivityTimesNamespace, SPromptActivityCanClose), TMsgDlgType::mtConfirmation,
                                        TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}
