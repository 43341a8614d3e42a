// The metric windows offscreen over the stand-in's sample metrics: the calculated-metric tree of a
// scorecard, "Metric Selection", "Metric Select" in the scorecard editor's settings, and the
// calculated-metric and input-metric dialogs' checks.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricProperties.h"
#include "client/performance/ui/UnitFormQVScorecardInputMetricProperties.h"
#include "client/performance/ui/UnitFormQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFormQVScorecardMetricSelect.h"
#include "client/performance/ui/UnitFrameQVScorecardCalculatedMetricTreeView.h"
#include "client/performance/ui/UnitFrameQVScorecardPropertyPanel.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/performance/ui/UnitFrameQVSystemMetricListView.h"
#include "client/performance/ui/UnitFrameQVSystemMetricTreeView.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

class MetricWindows : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    // Declares the same qn namespace as the XML literals in these tests.
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    // The cache may already exist from elsewhere. Only a cache made here is finalized in TearDown.
    FOwnCache = !GQVPermissionsCache;
    if (FOwnCache) InitializeQVPermissionsCache();
    FXslRoot = GXslRootFolder;
    FWebRoot = GWebRootFolder;
    // Takes the style sheets and web files from the source tree, so the pages are built from the
    // real ones.
    GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
    GWebRootFolder = test_paths::SourceDir() + "/webroot/";
    // Has to be set before a test creates a frame with a metric page, as the browser is made
    // through this factory.
    TFrameQVScorecardMetricWebBrowser::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    // Only an empty element that says what is wanted; the request below fills the same object.
    Metrics = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions xmlns:qn=\"quarnel-node-2.2\"/>", true);
    RequestDataObject(*GQuarnelServer, *Metrics);
    Fields = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"2\"/>", true);
    RequestDataObject(*GQuarnelServer, *Fields);
  }
  void TearDown() override {
    TFrameQVScorecardMetricWebBrowser::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GWebRootFolder = FWebRoot;
    GQVDataObjectXMLNamespaces = FSaved;
    // Emptied even when the cache isn't this fixture's own, so that no permissions reach the next
    // test. It has to come before the cache is finalized.
    GQVPermissionsCache->Clear();
    if (FOwnCache) FinalizeQVPermissionsCache();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }

  // Lists the captions of the root rows in the order shown, without their children.
  static std::vector<std::string> TopLevel(QTreeWidget& tree) {
    std::vector<std::string> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) rows.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return rows;
  }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt, which it refers to, and so destroyed before it. Metrics and Fields
  // likewise go before World, whose service filled them.
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;

private:
  std::string FSaved, FXslRoot, FWebRoot;
  bool FOwnCache = false;
};

TEST_F(MetricWindows, TheScorecardsCalculatedMetricsAreSortedAndRemovedOneByOne) {
  auto scorecard = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      "<qn:scorecard xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"1\"><qn:scorecardmetrics scorecardid=\"1\">"
      "<qn:scorecardmetric scorecardid=\"1\" scorecardmetricdefinitionid=\"8202\"/>"
      "<qn:scorecardmetric scorecardid=\"1\" scorecardmetricdefinitionid=\"8203\" isdeleted=\"1\"/>"
      "<qn:scorecardmetric scorecardid=\"1\" scorecardmetricdefinitionid=\"8201\"/>"
      "</qn:scorecardmetrics></qn:scorecard>",
      true);
  // The small first letter makes the sort order visible. By character code "OverallScore" would
  // come first, as 'O' is 79 and 'o' is 111; ignoring case, "onTimeRate" does, as 'n' comes before
  // 'v'.
  Metrics->FindByFieldName("OnTimeRate")->GetFieldName().SetAsString("onTimeRate");
  TFrameQVScorecardCalculatedMetricTreeView frame;
  int events = 0;
  // Counts the selection events. Showing the scorecard must raise exactly one, however many rows
  // it adds.
  frame.OnSelectionChange = [&events](TFrameQVScorecardCalculatedMetricTreeView*, TQVScorecardMetric*) { ++events; };
  frame.Show(scorecard.get(), Metrics.get());
  EXPECT_EQ(frame.Captions(), (std::vector<std::string>{"onTimeRate", "OverallScore"})) << "ignoring case; deleted absent";
  EXPECT_EQ(events, 1);
  frame.TreeView->setCurrentItem(frame.TreeView->topLevelItem(1));
  ASSERT_NE(frame.SelectedMetric(), nullptr);
  EXPECT_EQ(frame.SelectedMetric()->GetScorecardMetricDefinitionID().GetAsString(), "8201");
  // Selecting the row above may have raised events of its own, so the count starts again before
  // the removal.
  events = 0;
  frame.DeleteMetric(frame.SelectedMetric());
  EXPECT_EQ(frame.Captions(), (std::vector<std::string>{"onTimeRate"}));
  EXPECT_EQ(events, 1) << "a removal raises the selection event once";
  // Item 2 is the third in the XML, 8201, the one just removed. The list keeps its length and
  // order, and the row is gone from the tree only because of the flag.
  EXPECT_TRUE(scorecard->GetMetrics().GetItems().GetItem(2).GetIsDeleted().GetAsBoolean()) << "flagged, not removed";
}

TEST_F(MetricWindows, MetricSelectionOffersEnabledMetricsAndWaitsForAChoice) {
  auto dialog = CreateForm<TFormQVScorecardMetricSelect>();
  dialog->Load(Metrics.get(), Fields.get(), true, mkInputMetrics | mkCalculatedMetrics);
  // Each row is given as its caption and kind joined by '|'. Input metrics come before calculated
  // ones, and each kind is sorted by itself.
  EXPECT_EQ(dialog->FrameListView->RowTexts(),
            (std::vector<std::string>{"DeliveryScore|Input Metric", "QualityScore|Input Metric",
                                      "ScoreRemarks|Input Metric", "OnTimeRate|Calculated Metric",
                                      "OverallScore|Calculated Metric"}))
      << "no statement, nothing disabled";
  EXPECT_FALSE(dialog->ButtonOK->isEnabled());
  // Sends the list's signal directly with no item, standing for a double-click on the empty part
  // of the list.
  emit dialog->FrameListView->ListView->itemDoubleClicked(nullptr, 0);
  EXPECT_EQ(dialog->ModalResult(), mrNone) << "a double-click on nothing leaves the dialog open";
  // Row 0 is an input metric and row 3 a calculated one, so the choice spans both kinds.
  dialog->FrameListView->ListView->topLevelItem(0)->setSelected(true);
  dialog->FrameListView->ListView->topLevelItem(3)->setSelected(true);
  EXPECT_TRUE(dialog->ButtonOK->isEnabled());
  ASSERT_EQ(dialog->GetSelected().size(), 2u);
  // The selection mixes objects of two classes behind one base pointer, so a caller has to find
  // out the class of each one.
  EXPECT_NE(dynamic_cast<TQVSchemaFieldDefinition*>(dialog->GetSelected()[0]), nullptr);
  EXPECT_NE(dynamic_cast<TQVScorecardMetricDefinition*>(dialog->GetSelected()[1]), nullptr);
  // Loading again replaces the rows instead of adding to them: the five from before become two.
  dialog->Load(Metrics.get(), Fields.get(), false, mkCalculatedMetrics);
  EXPECT_EQ(dialog->FrameListView->RowTexts().size(), 2u) << "calculated metrics alone";
}

// The scorecard editor's picker: input metrics and statements, no Delete, nothing disabled; OK
// only on an enabled metric, and a metric disabled through the frame takes OK away at once.
TEST_F(MetricWindows, MetricSelectInTheEditorsSettings) {
  auto dialog = CreateForm<TFormQVScorecardMetricAdministrationSelect>();
  dialog->SetKinds(mkInputMetrics | mkStatements);
  dialog->SetAllowDelete(false);
  dialog->Load(Metrics.get(), Fields.get());
  // Refers to the frame inside the dialog, so it may be used only while the dialog lives.
  TFrameQVScorecardMetricAdministration& frame = *dialog->FrameMetricAdministration;
  QTreeWidget& tree = *frame.FrameTreeView->TreeView;
  EXPECT_EQ(TopLevel(tree), (std::vector<std::string>{"Input Metrics", "Statements"}));
  EXPECT_EQ(frame.FrameTreeView->GroupCaptions(TSystemMetricKind::Input),
            (std::vector<std::string>{"DeliveryScore", "QualityScore", "ScoreRemarks"}))
      << "the disabled ResponseTime is not listed";
  EXPECT_EQ(frame.FrameTreeView->GroupCaptions(TSystemMetricKind::Statement), (std::vector<std::string>{"ScoringGuidance"}));
  EXPECT_FALSE(dialog->ButtonOK->isEnabled()) << "a group is selected";
  EXPECT_EQ(dialog->GetSelectedMetric(), nullptr);
  EXPECT_FALSE(frame.ActionDelete->isVisible());
  EXPECT_FALSE(frame.ActionNewCalculatedMetric->isVisible());
  EXPECT_TRUE(frame.ActionNewInputMetric->isEnabled()) << "the sample user administers metrics";
  EXPECT_NE(frame.FrameBrowser->PageHTML().find("Input Metrics"), std::string::npos);

  // Child 2 is ScoreRemarks, by the order of the captions checked above.
  tree.setCurrentItem(frame.FrameTreeView->GroupNode(TSystemMetricKind::Input)->child(2));
  EXPECT_TRUE(dialog->ButtonOK->isEnabled());
  // Runs only when the variable names a folder for pictures. The rounds of event handling let
  // layout and painting finish before the grab, and the result of save isn't checked, so a picture
  // that can't be written doesn't fail the test.
  if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
    dialog->show();
    dialog->setGeometry(0, 0, 900, 620);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    dialog->grab().save(QString::fromStdString(std::string(folder) + "/metrics-metric-select.png"));
    dialog->hide();
  }
  // Compares pointers: the dialog hands out the very object in Fields, not a copy of it.
  EXPECT_EQ(dialog->GetSelectedMetric(), Fields->FindByFieldName("ScoreRemarks"));
  EXPECT_NE(frame.FrameBrowser->PageHTML().find("Remarks"), std::string::npos);
  // Queued before the trigger, because the question is asked and answered inside that call.
  Prompt.ExpectMessageDlg("disable the selected metric", mrOk);
  frame.ActionDisable->trigger();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_FALSE(dialog->ButtonOK->isEnabled()) << "the disabled metric left the tree";
  EXPECT_EQ(frame.FrameTreeView->GroupCaptions(TSystemMetricKind::Input),
            (std::vector<std::string>{"DeliveryScore", "QualityScore"}));

  // With ScoreRemarks gone, child 0 is still DeliveryScore. This one is refused, so its flag must
  // stay set in the check below.
  tree.setCurrentItem(frame.FrameTreeView->GroupNode(TSystemMetricKind::Input)->child(0));
  Prompt.ExpectMessageDlg("cannot be disabled because it is in use", mrOk);
  frame.ActionDisable->trigger();
  // Reads a second set from the service. Looking at Fields would only show the change made in
  // memory, not that it was sent.
  auto again = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"2\"/>", true);
  RequestDataObject(*GQuarnelServer, *again);
  EXPECT_FALSE(again->FindByFieldName("ScoreRemarks")->GetIsEnabled().GetAsBoolean()) << "sent at once";
  EXPECT_TRUE(again->FindByFieldName("DeliveryScore")->GetIsEnabled().GetAsBoolean());
}

TEST_F(MetricWindows, TheCustomFormulaIsColouredWhileTyping) {
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricProperties>();
  dialog->Load(Metrics->FindByFieldName("OnTimeRate"), Metrics.get(), Fields.get());
  EXPECT_TRUE(dialog->RadioCustomFormula->isChecked());
  // Reads the colour afresh at each call, so the same check works after each change of the text.
  const auto base = [&dialog] { return dialog->MemoCustomFormula->palette().color(QPalette::Base); };
  // The light green stands for a formula that is accepted, the light red further down for one with
  // an error.
  EXPECT_EQ(base(), QColor(204, 255, 204));
  // Names between percent signs refer to metrics. DeliveryScore exists and Missing doesn't, so the
  // label has to name the second. Setting the text is enough to start the check; no button is
  // pressed.
  dialog->MemoCustomFormula->setPlainText("%DeliveryScore% * %Missing%");
  EXPECT_EQ(base(), QColor(255, 204, 204));
  EXPECT_NE(dialog->LabelFormulaError->text().toStdString().find("Missing"), std::string::npos);
  dialog->MemoCustomFormula->setPlainText("%DeliveryScore% * 2");
  EXPECT_EQ(base(), QColor(204, 255, 204));
  EXPECT_TRUE(dialog->LabelFormulaError->text().isEmpty());

  Prompt.ExpectMessageDlg("cannot be converted to a weighted average", mrCancel);
  // A real click, so that the button's handler runs and asks. After Cancel both the choice and the
  // text have to be as they were.
  dialog->RadioWeightedAverage->click();
  EXPECT_TRUE(dialog->RadioCustomFormula->isChecked()) << "Cancel keeps the custom formula";
  EXPECT_EQ(dialog->MemoCustomFormula->toPlainText().toStdString(), "%DeliveryScore% * 2");
}

TEST_F(MetricWindows, TheInputMetricDialogAsksForAPromptFirst) {
  auto dialog = CreateForm<TFormQVScorecardInputMetricProperties>();
  TQVSchemaFieldDefinition* delivery = Fields->FindByFieldName("DeliveryScore");
  // Makes two faults at once, an empty prompt and a name that QualityScore already has, so that
  // the first message shows which check comes first.
  delivery->GetDisplayName().Clear();
  delivery->GetFieldName().SetAsString("QualityScore");
  dialog->Load(delivery, Fields.get(), Metrics.get());
  EXPECT_GT(dialog->FrameInspector->NextInspector->Count(), 4);
  Prompt.ExpectMessageDlg("The Prompt field is required.", mrOk);
  EXPECT_FALSE(dialog->StoreAndValidate()) << "the prompt before the name that is taken";
  // Corrects the dialog's own definition; the name is still taken, so the second fault is now the
  // one reported.
  dialog->GetDefinition().GetDisplayName().SetAsString("Delivery");
  // Shows the definition again so that the inspector holds the new prompt too, and not the empty
  // one it was loaded with.
  dialog->FrameInspector->ShowDefinition(&dialog->GetDefinition());
  Prompt.ExpectMessageDlg("A metric with this same name already exists.", mrOk);
  EXPECT_FALSE(dialog->StoreAndValidate());
  EXPECT_FALSE(dialog->FrameInspector->Modified());
  EXPECT_TRUE(Prompt.Done());
}

// A prompt typed into the inspector is kept in its plain-text wrapper, and one written in the HTML
// editor as HTML: the metric pages show the text a user reads, never the markup around it.
TEST_F(MetricWindows, MetricPagesShowPromptsAsTheirText) {
  // Character codes are turned back just once, so "&lt;" becomes "<", and the tags drop out. The
  // end of a paragraph counts as a blank: "delivery</b></p><p>of" reads "delivery of".
  const struct {
    const char* Stored;
    const char* Shown;
    const char* Why;
  } cases[] = {
      {"<nx:plaintext xmlns:nx=\"next-inspector-helper-1.0\">Rate &lt; 5 &amp; \"on time\"</nx:plaintext>",
       "Rate < 5 & \"on time\"", "typed into the inspector"},
      {"<p>Score the <b>delivery</b></p><p>of the month</p>", "Score the delivery of the month", "formatted in the editor"},
      {"Delivery &amp; returns", "Delivery & returns", "stored without a wrapper"},
  };
  auto frame = std::make_unique<TFrameQVScorecardMetricWebBrowser>();
  frame->SetFieldDefinitions(Fields.get());
  TQVSchemaFieldDefinition* delivery = Fields->FindByFieldName("DeliveryScore");
  for (const auto& c : cases) {
    delivery->GetDisplayName().SetAsString(c.Stored);
    // The page for one metric and the page listing them all are both checked, as either could show
    // the raw markup.
    for (const bool single : {true, false}) {
      if (single)
        frame->ShowFieldDefinition(delivery);
      else
        frame->ShowFieldDefinitions(Fields.get(), false);
      const std::string text = frame->WebBrowser->GetBodyText();
      EXPECT_NE(text.find(c.Shown), std::string::npos) << c.Why << (single ? ", alone: " : ", listed: ") << text;
      // Real tags don't appear in the body text. Finding "plaintext" or "<p>" there would mean
      // that the markup had been escaped and shown to the user as words.
      EXPECT_EQ(text.find("plaintext"), std::string::npos) << c.Why << ": " << text;
      EXPECT_EQ(text.find("<p>"), std::string::npos) << c.Why << ": " << text;
    }
  }
}

// An edited input metric is saved before its dialog closes: with the service gone the failure is
// shown while the dialog is still open with the typed prompt, and the list keeps the stored metric.
TEST_F(MetricWindows, AFailedMetricSaveKeepsTheDialogOpenWithTheEdit) {
  TFrameQVScorecardMetricAdministration frame(nullptr);
  frame.Load(Metrics.get(), Fields.get());
  QTreeWidgetItem* group = frame.FrameTreeView->GroupNode(TSystemMetricKind::Input);
  ASSERT_NE(group, nullptr);
  // Looks the metric up by its caption, so the test doesn't depend on its place in the group.
  for (int i = 0; i < group->childCount(); ++i)
    if (group->child(i)->text(0) == "DeliveryScore") frame.FrameTreeView->TreeView->setCurrentItem(group->child(i));
  ASSERT_TRUE(frame.ActionEdit->isEnabled());
  const std::string before = Fields->FindByFieldName("DeliveryScore")->GetDisplayName().GetAsString();
  QPointer<TFormQVScorecardInputMetricProperties> dialog;  // null once the dialog is gone
  // Only queued here: the function runs while the dialog is open, inside the trigger of ActionEdit
  // below. The value it returns ends the modal call.
  Prompt.ExpectModal("TFormQVScorecardInputMetricProperties", [&](IModalForm& modal) -> TModalResult {
    dialog = dynamic_cast<TFormQVScorecardInputMetricProperties*>(&modal);
    dialog->GetDefinition().GetDisplayName().SetAsString("Delivery on time");
    dialog->FrameInspector->ShowDefinition(&dialog->GetDefinition());
    // Stopped only once the dialog is open and edited, so that the save started by OK is the
    // request that fails.
    World.Service->Stop();
    dialog->ButtonOK->click();
    return dialog->ModalResult();
  });
  std::string promptWithTheMessage;
  // Called as a prompt comes up. It notes the typed text only if the dialog still exists and is
  // still modal at that moment; otherwise the string stays empty and the check below fails.
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Kind == TPromptKind::pkMessageDlg && dialog && dialog->IsModal()) promptWithTheMessage = dialog->GetDefinition().GetDisplayName().GetAsString();
  };
  Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
  frame.ActionEdit->trigger();
  // The function refers to local variables, while Prompt belongs to the fixture and outlives them,
  // so it has to be taken off before the test ends.
  Prompt.OnPrompt = nullptr;
  EXPECT_EQ(promptWithTheMessage, "Delivery on time") << "the dialog had closed before its save failed";
  // The dialog edits a definition of its own, so after the failed save the one in the list must
  // still have its old prompt.
  EXPECT_EQ(Fields->FindByFieldName("DeliveryScore")->GetDisplayName().GetAsString(), before);
}

}  // namespace
