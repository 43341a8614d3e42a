// Steps 3-4 of the sourcing cycle: sealed bids on the new project (unsealed, one typed, one from the
// bidder's workbook), the sample Dutch auction run on the stand-in's clock (paused, resumed, a proxy bid
// polled in), the new project's bids optimised in two scenarios with the better one
// published, and the new project's award made in the award wizard; then their part of the
// second session.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/LiveEventBidGraph.h"
#include "client/liveauction/ui/UnitFormDutchProxyBidProperties.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "client/optimization/ui/UnitFormBidOptimizationAllocationConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationExclusionConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationScenarioProperties.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/projects/UnitQVProject.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "client/projects/ui/UnitFormEventBids.h"
#include "client/projects/ui/UnitFormExcelBidImport.h"
#include "client/projects/ui/UnitFormQVAwardManagement.h"
#include "client/projects/ui/UnitFrameQVAwardDetails.h"
#include "client/projects/ui/UnitFrameQVAwardSummary.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitNextGrid.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/ScenarioRoadSupport.h"
#include "tests/scenario/ContractAndScorecardSupport.h"
#include "tests/scenario/SourcingStepSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace scenario_cycle {
namespace {

namespace fs = std::filesystem;

// Drives the client's own windows against the local service and carries the results from step to
// step in the shared TScenarioCycle. Each step queues handlers and expected messages on the
// cycle's prompt, then runs the command that opens the window, and after it returns checks that
// the queue is used up. The sealed bids come first, because the Plates bids, the optimisation and
// the award work on the same, already unsealed project. The steps leave the published scenario's
// id and the winning company in the cycle, and the second-session check looks for them again,
// along with the bids and the auction's proxy bid.
constexpr const char* DutchProjectId = "620";

// The bids on lot 1 (Coils) of the new project: the first supplier's 1250, the second's 1190, so
// the second is the winner.
constexpr double TypedBid = 1250;
// Goes into the bidder's workbook and is typed again in the award wizard. The checks spell the
// amount out as "1,190.00" and "1,190", so a new value has to be changed there too.
constexpr double LowestBid = 1190;

// Index of the first item that holds the text anywhere, not just at its start, so "Plates" also
// finds an item with a lot number in front of it.
int ItemStartingWith(TComboBox* box, const std::string& text) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).toStdString().find(text) != std::string::npos) return i;
  // Callers test for this with a non-fatal check and go on; in a Qt combo box, index -1 means that
  // nothing is selected.
  return -1;
}

// Flattens each listed bid to lot, bidder and amount joined with bars, such as "Lot 1:
// Coils|(company)|1,250.00"; the second sub-item is left out. The strings are copies, so they can
// be checked after the window has closed.
std::vector<std::string> BidRows(TFormEventBids& form) {
  std::vector<std::string> rows;
  for (int i = 0; i < form.ListView->ItemCount(); ++i)
    rows.push_back(form.ListView->Items(i)->Caption() + "|" + form.ListView->Items(i)->SubItem(0) + "|" +
                   form.ListView->Items(i)->SubItem(2));
  return rows;
}

// Compares whole rows, so lot, company and the amount's formatting must all agree: "1,250" would
// not match "1,250.00".
bool HasRow(const std::vector<std::string>& rows, const std::string& row) {
  for (const std::string& r : rows)
    if (r == row) return true;
  return false;
}

// The bidder's workbook as the bidder fills it in another program (openpyxl): the price of lot 1
// in the cell the wizard linked it to, Bids!C4.
std::string BidderWorkbook(double amount) {
  // The file name matters beyond this function: SealedBids looks for it in the stored final
  // spreadsheet bids.
  const std::string path = StepFolder("bids") + "/rhein-bid.xlsx";
  // Path and amount reach the script as argv[1] and argv[2]. The amount travels as text, 1190 as
  // "1190.000000", and float() turns it back so that the cell holds a number, not a string.
  const std::string written = RunPython(
      "import sys\n"
      "from openpyxl import Workbook\n"
      "book = Workbook()\n"
      "sheet = book.active\n"
      "sheet.title = 'Bids'\n"
      "sheet['B3'] = 'Price'\n"
      "sheet['B4'] = 'Coils'\n"
      "sheet['C4'] = float(sys.argv[2])\n"
      "sheet['B5'] = 'Plates'\n"
      "book.save(sys.argv[1])\n"
      "print('written')\n",
      {path, std::to_string(amount)});
  // The script prints this as its last act, so the text proves that the workbook was saved. A
  // mismatch is recorded, but the path is still returned.
  EXPECT_EQ(written, "written\n");
  return path;
}

// Step 3a: Bid Management on the new project: the bids unsealed, the first supplier's bid typed,
// the second supplier's imported from the workbook that supplier filled in.
void SealedBids(TScenarioCycle& cycle) {
  PickProject(cycle, cycle.ProjectId);
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  // Written before any window opens, since the import handler below needs a finished file to
  // offer.
  const std::string workbook = BidderWorkbook(LowestBid);
  // Filled inside the handler and checked after the window is gone, so it has to live outside
  // both.
  std::vector<std::string> rows;
  // Queued before the command that opens the window. The handler runs while that window is up, and
  // in turn queues the handlers of the dialogs it opens.
  prompt.ExpectModal("TFormEventBids", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormEventBids&>(modal);
    // An ASSERT macro returns without a value, so it cannot stand in a lambda that returns a
    // TModalResult. The inner lambda returns nothing: a failed ASSERT leaves it, and the outer
    // handler still gives its result.
    [&] {
      // The bids are unsealed at the designated time; then they are entered.
      cycle.Prompt->ExpectMessageDlg(
          "By unsealing the bids, project stakeholders will now be able to see the submitted bids.  This should only be "
          "done at the designated time, once all bids have been received.  Would you like to unseal the bids now?",
          mrOk);
      form.ActionUnsealBidsExecute();
      // Has to be queued before ActionCreateNewBidExecute, which opens this dialog.
      prompt.ExpectModal("TFormBidProperties", [&](IModalForm& dialog) -> TModalResult {
        auto& bid = dynamic_cast<TFormBidProperties&>(dialog);
        const int bidder = ItemStartingWith(bid.ComboBoxBidder, cycle.SupplierCompanyNames[0]);
        EXPECT_GE(bidder, 0) << "the supplier is offered as a bidder";
        bid.ComboBoxBidder->setCurrentIndex(bidder);
        // The index is set from code and the form's change handler is then called directly, bidder
        // before lot, in the order a user would fill the dialog.
        bid.ComboBoxBidderChange();
        bid.ComboBoxLot->setCurrentIndex(0);
        bid.ComboBoxLotChange();
        // QString::number gives "1250", without the grouping that the bid list shows. Its default
        // precision is six significant digits, so an amount of a million would come out as
        // "1e+06".
        bid.EditBidAmount->setText(QString::number(TypedBid));
        bid.EditBidAmount->CommitText();
        // Brings the action states up to date with the fields just filled, before the enabled
        // state is read.
        bid.ActionList->UpdateActions();
        EXPECT_TRUE(bid.ActionSubmitBid->Enabled());
        Shot(cycle, bid, "03-bid-properties");
        bid.ActionSubmitBid->Execute();
        // Handlers here return mrNone when they have run the window's own finishing action, and
        // mrOk or mrCancel when they have not.
        return mrNone;
      });
      form.ActionCreateNewBidExecute();

      // "Submit Excel File...", shown because the wizard switched spreadsheet bidding on.
      form.UpdateActions();
      ASSERT_TRUE(form.ActionUploadExcelBid->isVisible()) << "the project takes spreadsheet bids";
      prompt.ExpectModal("TFormExcelBidImport", [&](IModalForm& dialog) -> TModalResult {
        auto& import = dynamic_cast<TFormExcelBidImport&>(dialog);
        // Answers the file dialog that the button's click opens, so it is queued first.
        prompt.ExpectFileName(workbook);
        import.ButtonExcelFile->click();
        // Matches the start of the item, which lets text follow the company name; findText gives
        // -1 when nothing fits.
        const int bidder = import.ComboBoxBidder->findText(QString::fromStdString(cycle.SupplierCompanyNames[1]),
                                                           Qt::MatchStartsWith);
        EXPECT_GE(bidder, 0) << "the supplier is offered as a bidder";
        import.ComboBoxBidder->setCurrentIndex(bidder);
        import.ComboBoxBidderChange();
        import.ActionList->UpdateActions();
        EXPECT_TRUE(import.ActionFinish->Enabled());
        Shot(cycle, import, "03-bid-import");
        import.ActionFinish->Execute();
        return mrNone;
      });
      form.ActionUploadExcelBidExecute();
      // Read after both bids are in and before the finish action runs, while the list is still on
      // the open form.
      rows = BidRows(form);
      Shot(cycle, form, "03-bid-management");
      form.ActionFinishExecute();
    }();
    return mrNone;
  });
  // Runs the whole script above: the call returns when Bid Management has closed, and the checks
  // below rely on that.
  ASSERT_TRUE(Click(cycle, "ActionEventBids"));
  // False while a queued dialog or message has not come up; Pending() then names what is still
  // outstanding.
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  EXPECT_TRUE(HasRow(rows, "Lot 1: Coils|" + cycle.SupplierCompanyNames[0] + "|1,250.00")) << testing::PrintToString(rows);
  EXPECT_TRUE(HasRow(rows, "Lot 1: Coils|" + cycle.SupplierCompanyNames[1] + "|1,190.00")) << testing::PrintToString(rows);
  // The workbook itself is kept as the supplier's final spreadsheet bid.
  const std::optional<std::string> finals = cycle.Service->Store().ObjectXml({"qn:finalexcelbids", cycle.ProjectId});
  EXPECT_TRUE(finals && finals->find("rhein-bid.xlsx") != std::string::npos) << finals.value_or("(none)");
}

// Looks at the direct children and takes the first live event. It returns a reference and so has
// no "none" value, which is why a missing node throws.
TNavigationNode& LiveEventNode(TNavigationNode& project) {
  for (int i = 0; i < project.Count(); ++i)
    if (project.Child(i)->Kind() == nkLiveEvent2) return *project.Child(i);
  throw std::runtime_error("no live-event node");
}

// Parses the stored event anew on each call, so calls before and after a command show what the
// service saved and not what a window holds. Event 301 must exist in the store.
TXMLNode StoredLiveEvent(TScenarioCycle& cycle) {
  const TXMLNode event = LoadXML(*cycle.Service->Store().ObjectXml({"qn:liveevent2", "301"}));
  // Registers the qn prefix for selections; the callers' XPath expressions depend on it.
  EnsureQnSelection(event);
  return event;
}

// Step 3b: the Dutch auction's live event on the stand-in's clock.
void DutchAuction(TScenarioCycle& cycle) {
  cycle.AuctionProjectId = DutchProjectId;
  TLocalService& service = *cycle.Service;
  // Turns a minute and second of the sample day's nine o'clock hour into the service's sample
  // time: (1, 0) is 09:01:00 and (6, 30) is 09:06:30.
  const auto sampleTime = [&service](int minute, int second) {
    return service.SampleTime(EncodeDateTime(2026, 10, 1, 9, minute, second, 0));
  };
  // Static, so the clock function needs no capture and the value outlives this call; atomic, so it
  // can be read from another thread while the test moves it.
  static std::atomic<TDateTime> now{0};
  // Set on every run, because a static's initialiser takes effect once per process.
  now = sampleTime(1, 0);
  service.SetClock([] { return now.load(); });
  // A failed ASSERT returns from the middle of this function. The destructor takes the test's
  // clock away on that path too, so the later steps do not run on a stopped time.
  struct TClockBack {
    TLocalService& Service;
    ~TClockBack() { Service.SetClock({}); }
  } clockBack{service};
  // Declared after clockBack and therefore destroyed before it, so these forms go while the test's
  // clock is still in place.
  TLongLivedForms longLived;
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  TFormTarvixBrowser& window = *cycle.Window();

  TNavigationNode& project = PickProject(cycle, DutchProjectId);
  TNavigationNode& live = LiveEventNode(project);
  window.FrameQuarnelTreeView->SelectNode(&live);
  TAction& pause = cycle.Command("ActionPauseEvent");
  // One command serves both directions and its caption tells the auction's state: "Pause Event"
  // while running, "Resume Event" while paused. The command states are recomputed on each turn
  // until the caption fits and the command is enabled.
  const auto reports = [&](const char* caption) {
    return TurnUntil([&] {
      window.UpdateCommandStates();
      return pause.Enabled() && pause.Caption() == caption;
    });
  };
  // Reads the text of the embedded frame, not of the outer page; a script without a result counts
  // as empty text.
  const auto livePage = [&] { return window.WebBrowser->EvaluateScript("document.body.innerText", "riaIFrame").value_or(""); };
  ASSERT_TRUE(reports("Pause Event")) << "the live page: " << livePage();
  EXPECT_EQ(livePage(), "The live event is running.");
  prompt.ExpectMessageDlg("Are you sure you want to pause this event?", mrOk);
  pause.OnExecute(&pause);
  // The attribute in the store is the proof of the pause: filled after pausing, and empty again
  // after resuming.
  EXPECT_FALSE(StoredLiveEvent(cycle).GetAttribute("pausedatetime").empty());
  ASSERT_TRUE(reports("Resume Event"));
  EXPECT_EQ(livePage(), "The live event is paused.");
  Shot(cycle, window, "03-dutch-paused");
  prompt.ExpectMessageDlg("Are you sure you want to resume this event?", mrOk);
  pause.OnExecute(&pause);
  EXPECT_TRUE(StoredLiveEvent(cycle).GetAttribute("pausedatetime").empty());
  ASSERT_TRUE(reports("Pause Event"));

  // A proxy bid of 545 for Paper Co, held until interval 3 opens at 09:06.
  window.UpdateCommandStates();
  // Opens a long-lived form and not a modal dialog, so no handler is queued; the test works on the
  // global form directly and closes it itself.
  TAction& proxy = cycle.Command("ActionSubmitProxyBid");
  proxy.OnExecute(&proxy);
  auto* form = dynamic_cast<TFormDutchProxyBidProperties*>(FormDutchProxyBidProperties);
  // The cast gives null both when the form does not exist and when the pointer holds another type;
  // everything below dereferences it.
  ASSERT_NE(form, nullptr) << "the run's one proxy-bid window";
  form->ComboBoxBidder->setCurrentIndex(form->ComboBoxBidder->findText("Paper Co"));
  form->ComboBoxBidderChange();
  // Checked after the bidder's change handler has run, since the lot is picked for that bidder.
  ASSERT_GE(form->ComboBoxLotName->count(), 1);
  form->ComboBoxLotName->setCurrentIndex(0);
  form->ComboBoxLotNameChange();
  form->ActionList->UpdateActions();
  // The clock still stands at 09:01, ahead of interval 3, so the bid is held and the message below
  // says so.
  form->EditBidAmount->setText("545");
  form->EditBidAmount->CommitText();
  Shot(cycle, *form, "03-dutch-proxy-bid");
  prompt.ExpectMessageDlg("The bid has been saved and will be submitted when its interval opens.", mrOk);
  form->ActionSaveBidExecute();
  form->close();
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();

  // The live page's project is polled beside it; Graph Settings opens the bid graph of the
  // running auction.
  TQuarnelLiveEvent& poller = *QuarnelLiveEvent();
  // The same project as DutchProjectId, which the poller reports as a number and not as text.
  ASSERT_TRUE(TurnUntil([&] { return poller.IsRunning() && poller.InternalEventId() == 620; }))
      << "the Dutch project is polled";
  ASSERT_TRUE(TurnUntil([&] {
    window.UpdateCommandStates();
    return cycle.Command("ActionGraphSettings").Enabled();
  })) << "the running auction can be graphed";
  ASSERT_TRUE(Click(cycle, "ActionGraphSettings"));
  auto* graphWindow = dynamic_cast<TLiveEventGraphWindow*>(poller.Graph());
  ASSERT_NE(graphWindow, nullptr) << "the graph window is open";
  TFormQuarnelGraph& graph = graphWindow->Form();
  // Collects the values of every series with the bidder's name, in plotting order. The result is
  // empty both when there is no graph yet and when the bidder has no points.
  const auto plotted = [&](const std::string& bidder) -> std::vector<double> {
    std::vector<double> values;
    if (!graph.Graph()) return values;
    for (const TBidGraphSeries& series : graph.Graph()->View().Series)
      if (series.Title == bidder)
        for (const TBidGraphPoint& point : series.Points) values.push_back(point.Value);
    return values;
  };
  EXPECT_EQ(plotted("Bids Inc"), (std::vector<double>{535})) << "the bid already in";
  EXPECT_TRUE(plotted("Paper Co").empty());

  // The clock moves into interval 3; the next poll brings the proxy bid into the stored live
  // event, the reply and the graph.
  now = sampleTime(6, 30);
  std::string replied;
  // Kept because the wrapper below replaces it and has to call it and put it back.
  const auto viewResponse = poller.OnResponse;
  // Listens in on the poll and then passes the reply on. Without that call the view would not
  // receive the reply, and the graph could not show the new bid.
  poller.OnResponse = [&](const TXMLNode& reply) {
    // A rough text search that skips replies without the amount; the XPath check further down ties
    // the 545 to the bidder's attendee id.
    if (reply && reply.Xml().find("545") != std::string::npos) replied = reply.Xml();
    if (viewResponse) viewResponse(reply);
  };
  poller.Poll(true);
  // Waits for the reply and the plotted point together. The outcome is not checked here, because
  // the assertions below tell which of the two was missing.
  TurnUntil([&] { return !replied.empty() && !plotted("Paper Co").empty(); }, 15);
  // The wrapper refers to local variables, so it is taken out before the first assertion that
  // could leave the function.
  poller.OnResponse = viewResponse;
  // Fatal, since the reply is parsed next and empty text would give nothing to select from.
  ASSERT_FALSE(replied.empty()) << "the poll was answered with the proxy bid";
  const TXMLNode reply = LoadXML(replied);
  EnsureQnSelection(reply);
  EXPECT_TRUE(reply.SelectSingleNode(".//qn:liveeventbid[@liveeventattendeeid = '42' and @amount = '545']"));
  bool stored = false;
  for (const TXMLNode& bid : StoredLiveEvent(cycle).SelectNodes("qn:liveeventbids/qn:liveeventbid"))
    stored = stored || (bid.GetAttribute("liveeventattendeeid") == "42" && bid.GetAttribute("amount") == "545");
  EXPECT_TRUE(stored) << "the proxy bid is the live event's";
  // Comparing the whole list also catches a bid plotted twice: {545, 545} would fail. The next
  // check does the same for the bid that was there before the poll.
  EXPECT_EQ(plotted("Paper Co"), (std::vector<double>{545})) << "the graph shows the polled bid";
  EXPECT_EQ(plotted("Bids Inc"), (std::vector<double>{535}));
  graph.ActionMoreSettingsExecute();
  graph.resize(1400, 900);
  Shot(cycle, graph, "03-dutch-graph");
  window.resize(1400, 900);
  Shot(cycle, window, "03-dutch-live");
  // Leaving the page stops the polling and closes the graph.
  window.FrameQuarnelTreeView->SelectNode(&project);
  // Selecting the project node leaves the live page, and the poller has to have stopped by the
  // time the selection returns.
  EXPECT_FALSE(poller.IsRunning());
}

// Step 4 works on the new project: its Plates bids, typed in Bid Management as the Coils bids are
// (the first and third supplier), give the model a second lot with a choice of bidders.
constexpr const char* PlainScenarioName = "Lowest cost";
// The second session finds this scenario by its name, since the cycle keeps the id of the
// published one alone.
constexpr const char* ConstrainedScenarioName = "Plates to Atlas, without Rhein";
// Pairs of an index into SupplierCompanyNames and an amount. The second supplier, index 1, gets no
// Plates bid and so competes for Coils alone.
const std::vector<std::pair<int, double>> PlateBidsTyped = {{0, 2150}, {2, 2040}};

// Expects the bids to be unsealed already: no unseal question is queued here, so SealedBids must
// have run on this project.
void PlateBids(TScenarioCycle& cycle) {
  PickProject(cycle, cycle.ProjectId);
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  std::vector<std::string> rows;
  prompt.ExpectModal("TFormEventBids", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormEventBids&>(modal);
    for (const auto& [supplier, amount] : PlateBidsTyped) {
      // The two values are captured by name with initialisers, because before C++20 a lambda
      // cannot capture structured bindings directly. One handler is queued per bid and used up by
      // the create command that follows it.
      prompt.ExpectModal("TFormBidProperties", [&, supplier = supplier, amount = amount](IModalForm& dialog) -> TModalResult {
        auto& bid = dynamic_cast<TFormBidProperties&>(dialog);
        const int bidder = ItemStartingWith(bid.ComboBoxBidder, cycle.SupplierCompanyNames[supplier]);
        EXPECT_GE(bidder, 0) << "the supplier is offered as a bidder";
        bid.ComboBoxBidder->setCurrentIndex(bidder);
        bid.ComboBoxBidderChange();
        // Found by its text, because index 0, which SealedBids uses, is the Coils lot.
        const int lot = ItemStartingWith(bid.ComboBoxLot, "Plates");
        EXPECT_GE(lot, 0) << "the Plates lot is offered";
        bid.ComboBoxLot->setCurrentIndex(lot);
        bid.ComboBoxLotChange();
        bid.EditBidAmount->setText(QString::number(amount));
        bid.EditBidAmount->CommitText();
        bid.ActionList->UpdateActions();
        EXPECT_TRUE(bid.ActionSubmitBid->Enabled());
        bid.ActionSubmitBid->Execute();
        return mrNone;
      });
      form.ActionCreateNewBidExecute();
    }
    // Taken once after the loop, so it holds both Plates bids.
    rows = BidRows(form);
    form.ActionFinishExecute();
    return mrNone;
  });
  ASSERT_TRUE(Click(cycle, "ActionEventBids"));
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  EXPECT_TRUE(HasRow(rows, "Lot 2: Plates|" + cycle.SupplierCompanyNames[0] + "|2,150.00")) << testing::PrintToString(rows);
  EXPECT_TRUE(HasRow(rows, "Lot 2: Plates|" + cycle.SupplierCompanyNames[2] + "|2,040.00")) << testing::PrintToString(rows);
}

// The scenario wizard of a new scenario: a name, every item, no constraint. With constraints asked
// for, the constraints page adds them before the wizard finishes.
void NewScenario(TScenarioCycle& cycle, TFormBidOptimizationAnalysis& form, const std::string& name,
                 const std::function<void(TFormBidOptimizationScenarioProperties&)>& constraints = {}) {
  TBidOptimizationAnalysis& a = form.Analysis();
  // The new scenario is made under the selected node, so My Scenarios is selected before the
  // command's state is checked.
  form.SelectNode(a.FindNodeOfKind(okMyScenarios));
  ASSERT_TRUE(form.ActionNewScenario->Enabled());
  cycle.Prompt->ExpectModal("TFormBidOptimizationScenarioProperties", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormBidOptimizationScenarioProperties&>(modal);
    wizard.EditName->setText(QString::fromStdString(name));
    // Qt emits textEdited for typing but not for setText, so the signal is sent by hand for the
    // wizard to notice the name.
    emit wizard.EditName->textEdited(QString::fromStdString(name));
    // Two steps, over the name and the items with their defaults, lead from page 0 to page 2.
    wizard.ActionNextExecute();
    wizard.ActionNextExecute();
    EXPECT_EQ(wizard.PageIndex(), 2) << "the constraints page";
    wizard.resize(1100, 700);
    // An empty function counts as false, so the plain scenario passes this page without adding
    // anything.
    if (constraints) {
      constraints(wizard);
      Shot(cycle, wizard, "04-constraints");
    }
    wizard.ActionNextExecute();
    EXPECT_EQ(wizard.PageIndex(), 3) << "the new project's model has no freight page";
    if (!constraints) Shot(cycle, wizard, "04-scenario-wizard");
    // The step past the last page finishes the wizard. The new scenario is then the selected node,
    // and Optimize reads its id from there.
    wizard.ActionNextExecute();
    return mrNone;
  });
  form.ActionNewScenario->Execute();
}

int ComboItemContaining(TComboBox* box, const std::string& text) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).toStdString().find(text) != std::string::npos) return i;
  return -1;
}

// Switches the frame to a single bidder, then picks the company and fires the change handler. A
// failed assertion leaves this helper but not its caller, which is why Optimize asks for fatal
// failures afterwards.
void PickBidder(TFrameConstraintBidderSelect& bidders, const std::string& company) {
  bidders.RadioButtonBidder->click();
  const int index = ComboItemContaining(bidders.ComboBoxBidder, company);
  ASSERT_GE(index, 0) << company << " is offered as a bidder";
  bidders.ComboBoxBidder->SetItemIndex(index);
  bidders.ComboBoxBidder->OnChange(bidders.ComboBoxBidder);
}

// On the constraints page: all of Plates to the first supplier, the second left out of the whole
// package.
void AddConstraints(TScenarioCycle& cycle, TFormBidOptimizationScenarioProperties& wizard) {
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  const std::string atlas = cycle.SupplierCompanyNames[0], rhein = cycle.SupplierCompanyNames[1];
  prompt.ExpectModal("TFormBidOptimizationAllocationConstraint", [&](IModalForm& editorModal) -> TModalResult {
    auto& editor = dynamic_cast<TFormBidOptimizationAllocationConstraint&>(editorModal);
    TFrameConstraintItemSelect& items = *editor.FrameConstraintItemSelect;
    // Radio button and combo box with index 1 belong together: the choice of an item group.
    // Optimize has checked that the model has one group per lot.
    items.RadioButtons[1]->click();
    const int plates = ComboItemContaining(items.ComboBoxes[1], "Plates");
    // The handler returns a value, so ASSERT cannot be used; the failure is recorded and the
    // editor is cancelled in place of selecting index -1.
    if (plates < 0) {
      ADD_FAILURE() << "the Plates item group is offered";
      return mrCancel;
    }
    items.ComboBoxes[1]->SetItemIndex(plates);
    items.ComboBoxes[1]->OnChange(items.ComboBoxes[1]);
    editor.UpdateButtons();
    editor.ActionNextExecute();
    // Queued from inside the outer handler, just before the command that opens the portion dialog,
    // so the two handlers nest as the windows do.
    prompt.ExpectModal("TFormBidOptimizationAllocationProperties", [&](IModalForm& portionModal) -> TModalResult {
      auto& portion = dynamic_cast<TFormBidOptimizationAllocationProperties&>(portionModal);
      // The full 100 percent, so Plates cannot be split with the cheaper third supplier.
      portion.EditPercent->SetValue(100);
      PickBidder(*portion.FrameConstraintBidderSelect, atlas);
      portion.UpdateControls();
      EXPECT_TRUE(portion.ActionFinish->Enabled());
      return mrOk;
    });
    editor.ActionAddAllocation->Execute();
    editor.UpdateButtons();
    EXPECT_TRUE(editor.ActionNext->Enabled()) << editor.EditName->text().toStdString();
    editor.ActionNextExecute();
    return mrNone;
  });
  wizard.ActionList->FindAction("ActionNewAllocationConstraint", true)->Execute();
  prompt.ExpectModal("TFormBidOptimizationExclusionConstraint", [&](IModalForm& editorModal) -> TModalResult {
    auto& editor = dynamic_cast<TFormBidOptimizationExclusionConstraint&>(editorModal);
    PickBidder(*editor.FrameConstraintBidderSelect, rhein);
    editor.ActionNextExecute();
    // The name is checked before the last step accepts it. A search from the end limited to
    // position 0 is a prefix test, so more text may follow the company.
    EXPECT_EQ(editor.EditName->text().toStdString().rfind("Exclusion: " + rhein, 0), 0u) << editor.EditName->text().toStdString();
    editor.ActionNextExecute();
    return mrNone;
  });
  wizard.ActionList->FindAction("ActionNewExclusionConstraint", true)->Execute();
  // Null when the tree is empty; the loop then does not run, and the two checks below fail with an
  // empty list.
  QTreeWidgetItem* root = wizard.TreeViewConstraints->topLevelItem(0);
  std::vector<std::string> kinds;
  // Builds labels such as "Allocation Constraints:1" from each group's caption and its number of
  // children, so one comparison covers both.
  for (int i = 0; root && i < root->childCount(); ++i)
    kinds.push_back(root->child(i)->text(0).toStdString() + ":" + std::to_string(root->child(i)->childCount()));
  EXPECT_TRUE(std::find(kinds.begin(), kinds.end(), "Allocation Constraints:1") != kinds.end()) << testing::PrintToString(kinds);
  EXPECT_TRUE(std::find(kinds.begin(), kinds.end(), "Exclusion Constraints:1") != kinds.end()) << testing::PrintToString(kinds);
}

// Runs the scenario with the local solver; its objective value, or -1.
double RunScenario(TFormBidOptimizationAnalysis& form, const std::string& id) {
  TBidOptimizationAnalysis& a = form.Analysis();
  TOptimizationNode* node = scenario_road::FindScenarioNode(a.Root(), id);
  EXPECT_TRUE(node);
  if (!node) return -1;
  form.SelectNode(node);
  EXPECT_TRUE(form.ActionRunScenario->Enabled());
  form.ActionRunScenario->Execute();
  // All three conditions are needed: no job running, the queue idle and nothing waiting. One alone
  // could hold for a moment between two jobs.
  EXPECT_TRUE(TurnUntil([&] { return a.RunningJobId < 0 && !a.Queue().Busy() && a.Queue().Pending().empty(); }, 60));
  QCoreApplication::processEvents();
  // Looked up again by id, not reused from before the run, since the pointer may no longer be the
  // node in the tree.
  node = scenario_road::FindScenarioNode(a.Root(), id);
  const TXMLNode solution = node ? node->Element.SelectSingleNode("op:solution") : TXMLNode();
  EXPECT_TRUE(solution) << "scenario " << id << " is solved";
  if (!solution) return -1;
  EXPECT_EQ(solution.GetAttribute("status"), "1");
  // The -1 stands for "no usable result" on every path of this function, and Optimize's
  // greater-than-zero checks reject it.
  return XmlStrToFloatDef(solution.GetAttribute("objectivevalue"), -1);
}

// The model's attendee id of a company.
std::string ModelAttendee(TBidOptimizationAnalysis& a, const std::string& company) {
  const TXMLNode& event = a.EventXml;
  EnsureSelectionNamespace(event, "op", "xmlns:op='quarnel-optimization-1.0'");
  // The name goes in as a quoted XPath literal. No match gives an empty id, which Optimize treats
  // as fatal.
  return GetNodeText(event, "op:attendees/op:attendee[@companyname = " + XPathStringLiteral(company) + "]/@eventattendeeid");
}

// The text of the analysis window's page.
std::string AnalysisPage(TFormBidOptimizationAnalysis& form) {
  std::string text;
  // Tries until the page has some text, up to the limit of 10. After that the empty text is
  // returned, and the caller's own search fails on it.
  TurnUntil([&] {
    text = form.WebBrowser->EvaluateScript("document.body ? document.body.innerText : ''").value_or("");
    return !text.empty();
  }, 10);
  return text;
}

// Step 4a: "Optimization..." on the new project: its model is built from its lots and bids; two
// scenarios run, the cheaper one published.
void Optimize(TScenarioCycle& cycle) {
  const uint8_t choice = SolverChoice();
  ApplySolverChoiceArguments({"/lpsolve"});
  // Puts the earlier solver choice back on every way out, so the choice made for this step does
  // not leak into later ones.
  struct TChoiceBack {
    uint8_t Choice;
    ~TChoiceBack() { SetSolverChoice(Choice); }
  } choiceBack{choice};
  // The bids were unsealed in Bid Management; the project's node knows it once refreshed.
  PickProject(cycle, cycle.ProjectId);
  ASSERT_TRUE(Click(cycle, "ActionRefresh"));
  // The project is fetched from the list on each turn, because a refresh may replace its node.
  ASSERT_TRUE(TurnUntil([&] {
    TNavigationNode* project = ListedProject(cycle, cycle.ProjectId);
    return project && !project->Element().GetAttribute("unsealeddatetime").empty();
  })) << "the refreshed project is unsealed";
  PickProject(cycle, cycle.ProjectId);
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  std::string plainId, constrainedId, published;
  // Negative until a scenario has been solved, so a run that did not happen cannot pass for a
  // cost.
  double plainCost = -1, constrainedCost = -1;
  prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    // As in SealedBids, this lambda lets the assertions return. ActionClose stands after it and so
    // still closes the analysis window when one fails.
    [&] {
      EnsureSelectionNamespace(a.EventXml, "op", "xmlns:op='quarnel-optimization-1.0'");
      EXPECT_EQ(a.EventXml.SelectNodes("op:itemgroups/op:itemgroup").Count(), 2) << "a group per lot";
      const std::string atlas = ModelAttendee(a, cycle.SupplierCompanyNames[0]);
      const std::string rhein = ModelAttendee(a, cycle.SupplierCompanyNames[1]);
      ASSERT_FALSE(atlas.empty());
      ASSERT_FALSE(rhein.empty());
      NewScenario(cycle, form, PlainScenarioName);
      TOptimizationNode* node = a.Selected();
      ASSERT_TRUE(node && node->Kind == okScenario);
      plainId = node->Element.GetAttribute("boscenarioid");
      plainCost = RunScenario(form, plainId);
      EXPECT_TRUE(TurnUntil([&] { return AnalysisPage(form).find("Optimal") != std::string::npos; }))
          << "the scenario's page shows its result: " << AnalysisPage(form);
      NewScenario(cycle, form, ConstrainedScenarioName, [&](TFormBidOptimizationScenarioProperties& wizard) {
        AddConstraints(cycle, wizard);
      });
      // An assertion inside NewScenario or AddConstraints ends just that helper, so the failure
      // has to be asked for here before the selected node is used.
      if (::testing::Test::HasFatalFailure()) return;
      node = a.Selected();
      ASSERT_TRUE(node && node->Kind == okScenario);
      constrainedId = node->Element.GetAttribute("boscenarioid");
      ASSERT_NE(constrainedId, plainId);
      constrainedCost = RunScenario(form, constrainedId);
      node = scenario_road::FindScenarioNode(a.Root(), constrainedId);
      ASSERT_TRUE(node);
      // The test is that no award in the solution carries the excluded supplier's attendee id.
      EXPECT_FALSE(node->Element.SelectSingleNode("op:solution/op:award[@eventattendeeid = " + XPathStringLiteral(rhein) + "]"))
          << "the second supplier is excluded";
      // The better of the two goes to Published Scenarios.
      ASSERT_GT(plainCost, 0);
      ASSERT_GT(constrainedCost, 0);
      // On equal cost the plain scenario is taken.
      published = plainCost <= constrainedCost ? plainId : constrainedId;
      form.SelectNode(scenario_road::FindScenarioNode(a.Root(), published));
      ASSERT_TRUE(form.ActionPublishScenario->Enabled());
      prompt.ExpectMessageDlg(
          "By publishing this scenario, all project administrators and spectators can see this scenario, and the "
          "scenario cannot be modified unless it is unpublished.  Are you sure you would like to publish this "
          "scenario?",
          mrOk);
      form.ActionPublishScenario->Execute();
      // Publishing moves the scenario, so it is found again by id before its parent is checked.
      node = scenario_road::FindScenarioNode(a.Root(), published);
      ASSERT_TRUE(node);
      EXPECT_EQ(node->Parent->Kind, okPublished);
      // Takes the window out of a maximised state first, so that the size given next applies.
      form.setWindowState(Qt::WindowNoState);
      form.resize(1400, 900);
      Shot(cycle, form, "04-optimization");
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  ASSERT_TRUE(Click(cycle, "ActionDecisionAnalysis"));
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  // By the bid amounts, the free choice is 1190 for Coils and 2040 for Plates, 3230 in all. The
  // constraints leave the first supplier's 1250 and 2150, which is 3400. The small margin allows
  // for solver rounding and for equal costs.
  EXPECT_LT(plainCost, constrainedCost + 1e-6) << "the constraints cost something";
  cycle.OptimizationScenarioId = published;
}

constexpr double AwardProjectedSavings = 140;
// Checked on the award page as formatted text, "140.00" and "60.00", so a change to either saving
// needs the matching text changed as well.
constexpr double AwardImplementedSavings = 60;

// The award wizard's details row of a company; -1 when it is not listed.
int AwardRow(TFrameQVAwardDetails& details, const std::string& company) {
  // Rows without an attendee are passed over, and the company name must match in full.
  for (int row = 0; row < details.Grid->RowCount(); ++row)
    if (TQVEventAttendee* attendee = details.Helper->GetRowAttendee(row))
      if (attendee->GetCompanyName().GetAsString() == company) return row;
  return -1;
}

// Step 4b: the award wizard on the new project: the lowest sealed bid's supplier is awarded.
void Award(TScenarioCycle& cycle) {
  PickProject(cycle, cycle.ProjectId);
  // The winner is set from the known bids and not read from the wizard; the second session looks
  // for the same name.
  cycle.WinningCompanyName = cycle.SupplierCompanyNames[1];
  cycle.WinningCompanyId = cycle.SupplierCompanyIds[1];
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormQVAwardManagement&>(modal);
    TFrameQVAwardDetails& details = *wizard.FrameAwardDetails;
    const int row = AwardRow(details, cycle.WinningCompanyName);
    EXPECT_GE(row, 0) << "the winner is listed";
    if (row < 0) return mrCancel;
    // Shown explicitly, because the cell is edited through a real in-place editor and that needs a
    // visible grid.
    wizard.show();
    // Column 4 holds the amount and column 0 the tick that marks the row as awarded.
    details.Grid->SelectCell(4, row);
    details.Grid->edit(details.Grid->IndexOf(4, row));
    auto* editor = qobject_cast<QLineEdit*>(details.Grid->InplaceEditor());
    EXPECT_NE(editor, nullptr);
    if (!editor) return mrCancel;
    editor->setText(QString::number(LowestBid));
    // Return is what commits an in-place editor; setting its text alone leaves the grid's value as
    // it was.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"));
    QApplication::sendEvent(editor, &press);
    // Qt's item delegates queue the commit on Return, so the events are processed before the cell
    // is read.
    QApplication::processEvents();
    EXPECT_TRUE(details.Grid->AsBoolean(0, row)) << "the amount ticks the row";
    // The grid shows no decimals here, unlike the bid list's "1,190.00".
    EXPECT_EQ(details.Grid->Cell(4, row), "1,190");
    Shot(cycle, wizard, "04-award-details");
    wizard.ActionNext->Execute();
    // The savings the buyer books with the award.
    TFrameQVAwardSummary& summary = *wizard.FrameAwardSummary;
    summary.EditProjectedSavings->SetValue(AwardProjectedSavings);
    summary.EditImplementedSavings->SetValue(AwardImplementedSavings);
    EXPECT_TRUE(wizard.ActionFinish->Execute());
    return mrNone;
  });
  ASSERT_TRUE(Click(cycle, "ActionAwardManagement"));
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();

  // The project's Award page shows what was booked.
  TNavigationNode& project = PickProject(cycle, cycle.ProjectId);
  TNavigationNode* award = nullptr;
  for (int i = 0; i < project.Count(); ++i)
    if (project.Child(i)->Kind() == nkEventAward) award = project.Child(i);
  ASSERT_NE(award, nullptr) << "the project lists its award";
  cycle.Window()->FrameQuarnelTreeView->SelectNode(award);
  std::string page;
  // The page loads on its own time, so the test waits for a caption that belongs to the award
  // page; the figures are checked after that.
  EXPECT_TRUE(TurnUntil([&] {
    page = cycle.Window()->WebBrowser->EvaluateScript("document.body ? document.body.innerText : ''").value_or("");
    return page.find("Implemented savings") != std::string::npos;
  })) << page;
  EXPECT_NE(page.find(cycle.ProjectName), std::string::npos) << page;
  EXPECT_NE(page.find("140.00"), std::string::npos) << "the projected savings: " << page;
  EXPECT_NE(page.find("60.00"), std::string::npos) << "the implemented savings: " << page;
  cycle.Window()->resize(1400, 900);
  Shot(cycle, *cycle.Window(), "04-award-page");
}

}  // namespace

void RunBidSteps(TScenarioCycle& cycle) {
  SealedBids(cycle);
  // A failed assertion ends SealedBids but not its caller, so the failure is asked for before the
  // auction starts.
  if (::testing::Test::HasFatalFailure()) return;
  DutchAuction(cycle);
}

// The order counts: the Plates bids give the model its second lot, and the award comes after the
// optimisation has used the bids.
void RunOptimizationAndAwardSteps(TScenarioCycle& cycle) {
  PlateBids(cycle);
  if (::testing::Test::HasFatalFailure()) return;
  Optimize(cycle);
  if (::testing::Test::HasFatalFailure()) return;
  Award(cycle);
}

// Reopens each window and compares it with what the first session left in the cycle. Nothing is
// changed: bids and award are cancelled, and the analysis is closed without running a scenario.
void CheckBidsInSecondSession(TScenarioCycle& cycle) {
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  // The sealed bids, in Bid Management.
  PickProject(cycle, cycle.ProjectId);
  std::vector<std::string> rows;
  prompt.ExpectModal("TFormEventBids", [&](IModalForm& modal) -> TModalResult {
    rows = BidRows(dynamic_cast<TFormEventBids&>(modal));
    return mrCancel;
  });
  ASSERT_TRUE(Click(cycle, "ActionEventBids"));
  EXPECT_TRUE(HasRow(rows, "Lot 1: Coils|" + cycle.SupplierCompanyNames[0] + "|1,250.00")) << testing::PrintToString(rows);
  EXPECT_TRUE(HasRow(rows, "Lot 1: Coils|" + cycle.SupplierCompanyNames[1] + "|1,190.00")) << testing::PrintToString(rows);
  // The award, in the award wizard.
  PickProject(cycle, cycle.ProjectId);
  prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm& modal) -> TModalResult {
    TFrameQVAwardDetails& details = *dynamic_cast<TFormQVAwardManagement&>(modal).FrameAwardDetails;
    const int row = AwardRow(details, cycle.WinningCompanyName);
    EXPECT_GE(row, 0);
    if (row < 0) return mrCancel;
    EXPECT_TRUE(details.Grid->AsBoolean(0, row)) << "the winner stays awarded";
    EXPECT_EQ(details.Grid->Cell(4, row), "1,190");
    return mrCancel;
  });
  ASSERT_TRUE(Click(cycle, "ActionAwardManagement"));
  // The new project's scenarios, in the analysis window: the published one, and the constrained
  // one with both its constraints.
  PickProject(cycle, cycle.ProjectId);
  prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TOptimizationNode* node = scenario_road::FindScenarioNode(form.Analysis().Root(), cycle.OptimizationScenarioId);
    EXPECT_TRUE(node) << "the published scenario is listed";
    if (node) {
      EXPECT_EQ(node->Parent->Kind, okPublished);
    }
    // Found by name, as its id is not in the cycle unless it was the one published.
    TOptimizationNode* constrained = scenario_road::FindNamed(form.Analysis().Root(), okScenario, ConstrainedScenarioName);
    EXPECT_TRUE(constrained) << "the constrained scenario is listed";
    if (constrained) {
      // Copied before the expansion, because the node is looked up by it again afterwards and the
      // old pointer is not relied on.
      const std::string id = constrained->Element.GetAttribute("boscenarioid");
      form.ItemOf(constrained)->setExpanded(true);
      constrained = scenario_road::FindScenarioNode(form.Analysis().Root(), id);
      std::vector<std::string> constraints;
      for (const TXMLNode& c : constrained->Element.SelectNodes("op:scenario/op:constraints/op:constraint"))
        constraints.push_back(c.GetAttribute("constrainttypeid"));
      // Sorted so that the stored order does not matter: "5", "1" passes as well as "1", "5",
      // while a missing or doubled constraint fails.
      std::sort(constraints.begin(), constraints.end());
      EXPECT_EQ(constraints, (std::vector<std::string>{"1", "5"})) << "the allocation and the exclusion are kept";
    }
    form.ActionClose->Execute();
    return mrNone;
  });
  ASSERT_TRUE(Click(cycle, "ActionDecisionAnalysis"));
  // Covers all three windows opened above, since each queued its own handler.
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  // The Dutch auction's proxy bid.
  bool stored = false;
  // Read from this session's store, so it shows that the bid submitted by the poll was saved with
  // the live event.
  for (const TXMLNode& bid : StoredLiveEvent(cycle).SelectNodes("qn:liveeventbids/qn:liveeventbid"))
    stored = stored || (bid.GetAttribute("liveeventattendeeid") == "42" && bid.GetAttribute("amount") == "545");
  EXPECT_TRUE(stored);
}

}  // namespace scenario_cycle
