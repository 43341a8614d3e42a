// The analysis window's dialogs over the stand-in's sample project over HTTPS, with the headless
// browser: the solver options saved and seen again in a second session, and values out of range
// refused by the dialog and by the service.

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationSolverOptions.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomFieldProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomFields.h"
#include "client/optimization/ui/UnitFormBidOptimizationFreightSelection.h"
#include "client/optimization/ui/UnitFormBidOptimizationSolverOptions.h"
#include "client/optimization/ui/UnitFrameBidOptimizationDataImport.h"
#include "client/optimization/ui/UnitFormBidOptimizationSetupWizard.h"
#include "client/optimization/ui/UnitFormBidOptimizationItemGroupItemDataImport.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/optimization/ScenarioTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Drives the dialogs of the analysis window against a locally started service and checks the
// result in the dialog, in the service's store and in a later session. The fixture starts the
// service and then connects the global session to it; Open builds a window on project 101, and
// NextSession drops that window before connecting again. A modal dialog is answered by a callback
// that must be queued in Prompt before the action that opens it runs. Several tests skip the
// window and work a dialog object directly, and the last one runs without the fixture or a
// service.
void Shot(QWidget& window, const std::string& name) {
  // Looks like a no-op, but an explicit resize makes Qt treat the size as chosen, so the first
  // show() keeps it instead of adjusting the window to its size hint.
  window.resize(window.width(), window.height());
  window.show();
  // Lets the pending show, resize and layout events run, so that the picture is taken of a
  // laid-out window.
  QApplication::processEvents();
  std::filesystem::create_directories("/tmp/optdlg-shots");
  window.grab().save(QString::fromStdString("/tmp/optdlg-shots/" + name));
}

// Forms opened by a test are locals of the test body, so they are gone before TearDown clears the
// browser factory. Members are destroyed in reverse order: Scope, which refers to Prompt, goes
// first, and Service goes after Loop and Prompt.
class OptimizationDialogs : public connection_test::TConnectionWorld {
protected:
  // The base set-up runs first. The globals come next, because the windows opened later depend on
  // them, and the session is connected last, since ConnectGlobalSession dereferences Service.
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    // The source tree's style sheets are plain text.
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    SetBidOptimizationAnalysisBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Service = StartTestService(true);
    ConnectGlobalSession(*Service);
  }
  // Undoes the set-up in reverse: the browser factory and the style sheet folder are put back
  // before the base class tears down its own part.
  void TearDown() override {
    SetBidOptimizationAnalysisBrowserFactory({});
    GXslRootFolder = FXslRoot;
    connection_test::TConnectionWorld::TearDown();
  }
  // The window on the steel tender in the session now signed in.
  std::unique_ptr<TFormBidOptimizationAnalysis> Open() {
    // Starts from the default services and replaces the ones that decide who the user is and what
    // he may do. User 42 gets every subdomain and project permission, while attendee permissions
    // follow the sample's own rule.
    TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
    services.UserId = [] { return std::string("42"); };
    services.SubdomainPermission = [](int) { return true; };
    services.ProjectPermission = [](int, int) { return true; };
    services.AttendeePermission = scenario_test::SampleAttendeePermission;
    auto form = std::make_unique<TFormBidOptimizationAnalysis>(nullptr, services, &Loop);
    // An EXPECT, not an ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns the form. A failed open is therefore recorded and the form is still
    // handed back.
    EXPECT_TRUE(form->Analysis().Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>")));
    return form;
  }
  // A new session, as after signing in again.
  void NextSession(std::unique_ptr<TFormBidOptimizationAnalysis>& form) {
    // The order matters: the project is closed and the window destroyed while the old session is
    // still the global one, and only then is the session replaced. The caller's pointer is null
    // afterwards until it calls Open again.
    form->Analysis().Close();
    form.reset();
    ConnectGlobalSession(*Service);
  }
  // Reads the project straight from the service's store, past the window and its session, so a
  // test sees what the service kept and not what the client holds. Each call parses a fresh copy;
  // a node from an earlier call doesn't follow later updates. The object must exist, as the result
  // is dereferenced unchecked.
  TXMLNode StoredModel() {
    const TXMLNode model = LoadXML(*Service->Store().ObjectXml({"op:event", "101"}));
    // Binds the prefix for XPath, without which the op: paths of the callers could not be resolved
    // on this document.
    EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
    return model;
  }

  std::unique_ptr<TLocalService> Service;
  TManualLoop Loop;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};

private:
  // Initialised when the fixture is constructed, which is before SetUp changes the global, so it
  // holds the folder to go back to.
  std::string FXslRoot = GXslRootFolder;
};

TEST_F(OptimizationDialogs, SolverOptionsAreSavedAndSeenInTheNextSession) {
  auto form = Open();
  ASSERT_TRUE(form->ActionSolverOptions->Enabled());
  // Queued before the action runs, because Execute opens the dialog and the callback plays the
  // user while it is open. The cast to a reference throws if a different form comes up.
  Prompt.ExpectModal("TFormBidOptimizationSolverOptions", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormBidOptimizationSolverOptions&>(modal);
    EXPECT_EQ(dialog.Caption(), "Solver Options");
    EXPECT_DOUBLE_EQ(dialog.EditIntegralityTolerance->Value(), 0.00001);
    EXPECT_EQ(dialog.ComboBoxProbing->Text(), "Moderate Probing");
    EXPECT_EQ(dialog.ComboBoxAggressiveCuts->Text(), "Auto Determine Best Strategy");
    EXPECT_FALSE(dialog.ActionFinish->Enabled()) << "nothing changed yet";
    EXPECT_FALSE(dialog.ActionBack->Enabled());
    Shot(dialog, "solver-options.png");
    // As the user picks and types.
    dialog.ComboBoxProbing->SetItemIndex(0);
    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the test emits it by hand. The same holds for textEdited after setText below. Without
    // these signals the dialog would not be told of an edit as it is when a user makes one.
    emit dialog.ComboBoxProbing->activated(0);
    dialog.ComboBoxAggressiveCuts->SetItemIndex(1);
    emit dialog.ComboBoxAggressiveCuts->activated(1);
    dialog.EditIntegralityTolerance->setText("0.0002");
    emit dialog.EditIntegralityTolerance->textEdited("0.0002");
    EXPECT_TRUE(dialog.ActionFinish->Enabled());
    dialog.ActionFinish->Execute();
    // Finish has already run inside the callback, so no further result is given here.
    return mrNone;
  });
  form->ActionSolverOptions->Execute();
  // Proves that the dialog was really opened; otherwise the expectations inside the callback would
  // have been skipped without a failure.
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  const TXMLNode kept = form->Analysis().EventXml.SelectSingleNode("op:solveroptions");
  ASSERT_TRUE(kept);
  // The probing value is the list index less one: index 0 is stored as -1, index 1 as 0, and the
  // default at index 2 as 1. The cuts list has no such shift, so its index 1 is stored as 1.
  EXPECT_EQ(kept.GetAttribute("probing"), "-1") << "No Probing";
  EXPECT_FALSE(kept.HasAttribute("modified")) << "the service's answer is kept";
  // The answer must replace the element the project already had; appending it would leave two, and
  // a single-node lookup could then find the old one.
  EXPECT_EQ(form->Analysis().EventXml.SelectNodes("op:solveroptions").Length(), 1);

  // Everything the client held is dropped here, so the values read below can only have come back
  // from the service.
  NextSession(form);
  form = Open();
  const TOptimizationSolverOptions reread = ReadSolverOptions(form->Analysis().EventXml.SelectSingleNode("op:solveroptions"));
  EXPECT_EQ(reread.Probing, -1);
  EXPECT_EQ(reread.AggressiveCuts, 1);
  EXPECT_DOUBLE_EQ(static_cast<double>(reread.IntegralityTolerance), 0.0002);
  form->Analysis().Close();
}

TEST_F(OptimizationDialogs, AProjectWithoutOptionsGetsANewElementWithTheDefaults) {
  TFormBidOptimizationSolverOptions dialog;
  // The first argument is the stored options element, empty here, so the dialog falls back to its
  // defaults and takes the project id from the event given as the second argument.
  dialog.Load("", LoadXML("<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\"/>"));
  EXPECT_DOUBLE_EQ(dialog.EditIntegralityTolerance->Value(), 0.00001);
  EXPECT_EQ(dialog.ComboBoxProbing->ItemIndex(), 2);
  EXPECT_EQ(dialog.ComboBoxAggressiveCuts->ItemIndex(), 0);
  EXPECT_FALSE(dialog.ActionFinish->Enabled());
  dialog.ComboBoxProbing->SetItemIndex(4);
  // The XML is built from the controls as they stand, without Finish and without an activated
  // signal. Index 4 less one gives the probing value 3 expected below.
  const TXMLNode sent = LoadXML(dialog.GetOptionsXml());
  // A newly made element is spelt with capitals, unlike the stored op:solveroptions. The second
  // half of the test shows that a loaded element keeps its own spelling.
  EXPECT_EQ(sent.NodeName(), "op:SolverOptions");
  EXPECT_EQ(sent.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(sent.GetAttribute("probing"), "3");
  EXPECT_EQ(sent.GetAttribute("aggressivecuts"), "0");
  EXPECT_EQ(sent.GetAttribute("modified"), "true");

  // A stored element goes back under its own name.
  dialog.Load("<op:solveroptions xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\" probing=\"0\"/>", {});
  // The stored value 0 plus one selects index 1, the reverse of the shift used when writing.
  EXPECT_EQ(dialog.ComboBoxProbing->Text(), "Auto Determine Best Strategy");
  EXPECT_EQ(LoadXML(dialog.GetOptionsXml()).NodeName(), "op:solveroptions");
}

TEST_F(OptimizationDialogs, ToleranceOutOfRangeKeepsTheDialogOpen) {
  struct TCase {
    const char* Typed;
    bool Accepted;
  };
  // Both ends of the range are accepted, 0 as well as 0.5. The refused values lie just below, just
  // above and far above it.
  const TCase cases[] = {{"0", true}, {"0.5", true}, {"0.00001", true}, {"-0.001", false}, {"0.51", false}, {"3", false}};
  for (const TCase& c : cases) {
    // A new dialog per case, so that its modal result starts at mrNone and an earlier mrOk cannot
    // hide a refusal.
    TFormBidOptimizationSolverOptions dialog;
    dialog.Load("", LoadXML("<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\"/>"));
    dialog.EditIntegralityTolerance->setText(c.Typed);
    if (c.Accepted) {
      // The execute method is called directly, so the check runs even though setText alone has not
      // told the dialog of an edit and Finish may still be disabled.
      EXPECT_NO_THROW(dialog.ActionFinishExecute()) << c.Typed;
      EXPECT_EQ(dialog.ModalResult(), mrOk) << c.Typed;
    } else {
      // A try block instead of EXPECT_THROW, because the message matters too. ADD_FAILURE is
      // reached only if nothing was thrown, and the test then goes on to check the modal result.
      try {
        dialog.ActionFinishExecute();
        ADD_FAILURE() << c.Typed << " accepted";
      } catch (const EQuarnelError& error) {
        EXPECT_EQ(std::string(error.what()), "The integer tolerance must be a number from 0 to 0.5.") << c.Typed;
      }
      EXPECT_EQ(dialog.ModalResult(), mrNone) << c.Typed;
    }
  }
}

TEST_F(OptimizationDialogs, TheServiceRefusesOptionsOutOfRangeAndKeepsTheStoredOnes) {
  // Kept as text, so that the comparison at the end covers every attribute of the element.
  const std::string before = StoredModel().SelectSingleNode("op:solveroptions").Xml();
  // One bad attribute per entry: values beyond either end, a fraction where a whole number is
  // needed, text, and nan. The last deserves its own case because comparisons with nan are false,
  // so a test for below the minimum or above the maximum would let it pass.
  const char* const refused[] = {"probing=\"7\"", "probing=\"-2\"", "probing=\"1.5\"", "aggressivecuts=\"2\"",
                                 "integralitytolerance=\"abc\"", "integralitytolerance=\"-1\"",
                                 "integralitytolerance=\"0.75\"", "integralitytolerance=\"nan\""};
  for (const char* attribute : refused) {
    // Each entry goes out twice, as a plain request and as an update, since both routes can carry
    // the element. Eight entries make sixteen refusals, and in both routes the error surfaces in
    // the client as an exception.
    for (const bool asUpdate : {false, true}) {
      const std::string options = std::string("<op:solveroptions xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\" ") +
                                  attribute + " modified=\"true\"/>";
      try {
        if (asUpdate) {
          std::string reply;
          GQuarnelServer->SendUpdate(options, reply);
          GQuarnelServer->ParseReply(reply);
        } else {
          GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(options));
        }
        ADD_FAILURE() << attribute << " accepted";
      } catch (const std::exception& error) {
        // The catch is wide, so the message is checked as well; a failed connection would also
        // throw but would not mention the range.
        EXPECT_NE(std::string(error.what()).find("out of range"), std::string::npos) << attribute << ": " << error.what();
      }
    }
  }
  EXPECT_EQ(StoredModel().SelectSingleNode("op:solveroptions").Xml(), before);
}

TEST_F(OptimizationDialogs, ANewCustomFieldWithItsDataIsSavedAndSeenInTheNextSession) {
  auto form = Open();
  ASSERT_TRUE(form->ActionCustomFields->Enabled());
  Prompt.ExpectModal("TFormBidOptimizationCustomFields", [&](IModalForm& modal) -> TModalResult {
    auto& list = dynamic_cast<TFormBidOptimizationCustomFields&>(modal);
    // The checks sit in a lambda that is called at once, because ASSERT macros return without a
    // value while the callback must return a modal result. A failed ASSERT leaves the inner lambda
    // only, and the callback still returns.
    [&] {
      EXPECT_EQ(list.Caption(), "Custom Fields");
      ASSERT_EQ(list.ListView->topLevelItemCount(), 2);
      EXPECT_EQ(list.ListView->topLevelItem(0)->text(0).toStdString(), "Mill of origin") << "sorted by name";
      EXPECT_FALSE(list.ActionFinish->Enabled());
      Shot(list, "optwiz-custom-fields.png");
      // Queued from inside the running callback of the list, just before New opens the second
      // dialog. The two modals are nested, as they are for a user.
      Prompt.ExpectModal("TFormBidOptimizationCustomFieldProperties", [&](IModalForm& fieldModal) -> TModalResult {
        auto& field = dynamic_cast<TFormBidOptimizationCustomFieldProperties&>(fieldModal);
        [&] {
          EXPECT_TRUE(field.RadioButtonFieldTypeNumeric->isChecked()) << "a new field opens as numeric";
          // The dialog starts as numeric with no default value, so Next refuses. The test then
          // turns the field into a text field, which gets past the same page without a default.
          EXPECT_THROW(field.ActionNextExecute(), EQuarnelError) << "numeric without a default";
          field.EditName->setText("Grade");
          field.RadioButtonFieldTypeText->setChecked(true);
          // Index 2 makes the items the field's first dimension, so the data page gets one column
          // per item, 20 in the sample, and a single row headed Value. The index is also what is
          // stored as firstdimension.
          field.ComboBoxFirstDimension->setCurrentIndex(2);
          field.MemoDescription->setPlainText("Steel grade\nper item");
          Shot(field, "optwiz-custom-field-properties.png");
          field.ActionNextExecute();
          ASSERT_EQ(field.PageIndex(), 1);
          QTableWidget* grid = field.FrameData->Grid;
          ASSERT_EQ(grid->rowCount(), 1);
          EXPECT_EQ(grid->verticalHeaderItem(0)->text().toStdString(), "Value");
          ASSERT_EQ(grid->columnCount(), 20);
          EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "1. Hot-rolled coil");
          grid->item(0, 0)->setText("S355");
          Shot(field, "optwiz-custom-field-data.png");
          ASSERT_TRUE(field.ActionNext->Enabled());
          // On the data page, the last one, Next completes the dialog instead of turning a page;
          // the list shows the new field right after.
          field.ActionNextExecute();
        }();
        return mrNone;
      });
      list.ActionNew->Execute();
      ASSERT_EQ(list.ListView->topLevelItemCount(), 3);
      // The new field is in row 0 because Grade sorts before Mill of origin. The line break typed
      // in the description appears as two spaces in the list, while the stored attribute holds it
      // as a br tag.
      EXPECT_EQ(list.ListView->topLevelItem(0)->text(1).toStdString(), "Steel grade  per item");
      ASSERT_TRUE(list.ActionFinish->Enabled());
      list.ActionFinish->Execute();
    }();
    return mrNone;
  });
  form->ActionCustomFields->Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  const TXMLNode stored = StoredModel().SelectSingleNode("op:customfields/op:customfield[@name = 'Grade']");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.GetAttribute("firstdimension"), "2");
  EXPECT_EQ(stored.GetAttribute("description"), "Steel grade<br />per item");
  // Item 301 is the sample's first item, the one behind grid column 0 where S355 was typed, so
  // this checks that a column maps back to the right item.
  EXPECT_EQ(stored.SelectSingleNode("op:data[@boitemid = '301']").GetAttribute("value"), "S355");
  EXPECT_EQ(StoredModel().SelectNodes("op:customfields/op:customfield[@bocustomfieldid = '801']/op:data").Length(), 3)
      << "the unchanged field keeps its rows";

  NextSession(form);
  form = Open();
  EXPECT_TRUE(form->Analysis().EventXml.SelectSingleNode("op:customfields/op:customfield[@name = 'Grade']/op:data"));
  form->Analysis().Close();
}

TEST_F(OptimizationDialogs, TheServiceRefusesABadSetupUpdateAndKeepsTheModel) {
  const std::string before = StoredModel().Xml();
  const std::string head = "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\">";
  // Each entry is a whole update body for project 101. Among them are a negative quantity, a group
  // row pointing at item 999 and an item with an empty name.
  const char* const refused[] = {
      "<op:itemgroups><op:itemgroup boitemgroupid=\"401\" id=\"1\" name=\"Plant North\" modified=\"true\">"
      "<op:itemgroupitem boitemgroupitemid=\"501\" boitemid=\"301\" quantity=\"-5\"/></op:itemgroup></op:itemgroups>",
      "<op:itemgroups><op:itemgroup boitemgroupid=\"401\" id=\"1\" name=\"Plant North\" modified=\"true\">"
      "<op:itemgroupitem boitemgroupitemid=\"x\" boitemid=\"999\" quantity=\"5\"/></op:itemgroup></op:itemgroups>",
      "<op:items><op:item boitemid=\"398\" deleted=\"true\"/></op:items>",
      "<op:items><op:item boitemid=\"AB-12\" id=\"21\" name=\"\" modified=\"true\"/></op:items>",
      "<op:freightsheets><op:freightsheet bofreightsheetid=\"701\" id=\"1\" name=\"Road freight\" modified=\"true\"/></op:freightsheets>",
  };
  // Any exception counts as a refusal here, whatever its message. The real guard is the comparison
  // after the loop: the whole model must be unchanged, so an update may not be applied in part
  // before it is refused.
  for (const char* lists : refused) {
    try {
      std::string reply;
      GQuarnelServer->SendUpdate(head + lists + "</op:event>", reply);
      GQuarnelServer->ParseReply(reply);
      ADD_FAILURE() << lists << " accepted";
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(StoredModel().Xml(), before);
}

TEST_F(OptimizationDialogs, QuantitiesPastedIntoTheGridLandOnTheRightPairsOrNotAtAll) {
  const TXMLNode model = StoredModel();
  TFormBidOptimizationDataImportQuantities dialog;
  dialog.Load(model, 1, 2);
  QTableWidget* grid = dialog.Frame->Grid;
  ASSERT_EQ(grid->rowCount(), 20) << "items as rows";
  ASSERT_EQ(grid->columnCount(), 3) << "groups as columns";
  EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "700");
  EXPECT_TRUE(dialog.Frame->ActionRound->Visible());
  EXPECT_TRUE(dialog.Frame->ActionRound->Checked());
  // The spreadsheet lists Plant South before Plant North.
  grid->setCurrentCell(0, 0);
  // Moves Plant North one place to the right, so the columns now read South, North, East. The
  // values pasted next must follow the headers and not the original order of the groups.
  dialog.Frame->ActionMoveColumnRight->Execute();
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "2. Plant South");
  // The paste is expected to fill from the top left cell, so the current cell is set again after
  // the column was moved.
  grid->setCurrentCell(0, 0);
  // Two rows of two cells in a spreadsheet's clipboard form, with tabs between cells and a line
  // end after each row. In row 0, 510 goes to Plant South and 710.4 to Plant North, where rounding
  // makes it 710.
  QGuiApplication::clipboard()->setText("510\t710.4\r\n18000\t30000\r\n");
  dialog.Frame->ActionPasteExecute();
  EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "710") << "rounded";
  QGuiApplication::clipboard()->setText("1\t2\t3\t4\r\n");
  // The size is checked before anything is written: had the paste begun, the first cell would now
  // hold 1 instead of 510.
  EXPECT_THROW(dialog.Frame->ActionPasteExecute(), EQuarnelError) << "four columns do not fit three";
  EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "510") << "nothing written";
  dialog.resize(900, 600);
  Shot(dialog, "optwiz-import-quantities.png");
  dialog.ActionFinishExecute();
  const TXMLNode result = LoadXML(dialog.GetXml());
  EnsureSelectionNamespace(result, "op", "xmlns:op='quarnel-optimization-1.0'");
  // Looked up by group id, not by column. Plant North, group 401, must get 710 although it stood
  // second in the grid, and Plant South, group 402, must get 510. Group 403 lay outside the two
  // pasted columns and must not be marked as modified.
  EXPECT_EQ(result.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='401']/op:itemgroupitem[@boitemid='301']")
                .GetAttribute("quantity"),
            "710");
  EXPECT_EQ(result.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='402']/op:itemgroupitem[@boitemid='301']")
                .GetAttribute("quantity"),
            "510");
  EXPECT_FALSE(result.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='403']/@modified")) << "untouched";
}

// Finish sends the update; a refusal of the service leaves the wizard open with every edit.
TEST_F(OptimizationDialogs, ARefusedSetupKeepsTheWizardOpenWithItsEdits) {
  const TXMLNode model = LoadXML(StoredModel().Xml());
  // Dropping the id turns locking off, so the wizard can be worked without a project lock.
  model.RemoveAttribute("internaleventid");
  TFormBidOptimizationSetupWizard wizard;
  // Only pages 0 and 1 are asked for, which makes the item groups page the last one; Next on it
  // therefore saves.
  wizard.Load(model.Xml(), {0, 1});
  int sent = 0;
  bool refuse = true;
  std::string update;
  // Stands in for sending the update. It counts the calls and keeps the XML before it throws, so
  // the refused update can be looked at too.
  wizard.OnSave = [&](const std::string& xml) {
    ++sent;
    update = xml;
    if (refuse) throw EQuarnelError("An item group lists the item 301, which the model does not hold.");
  };
  wizard.SelectRow(slItems, 0);
  Prompt.ExpectMessageDlg("Are you sure you want to delete the specified item(s)?", mrOk);
  wizard.ActionDeleteItem->Execute();
  wizard.ActionNextExecute();
  ASSERT_EQ(wizard.PageIndex(), 1);
  // The refusal passes through Next to the caller, and the modal result stays unset because the
  // save did not return.
  EXPECT_THROW(wizard.ActionNextExecute(), EQuarnelError);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(wizard.ModalResult(), mrNone) << "still open";
  EXPECT_EQ(wizard.ListViewItems->topLevelItemCount(), 19) << "the deletion is kept";
  // A deleted item is sent along with a deleted mark instead of being left out, so the receiver
  // can tell a deletion from an item not mentioned.
  EXPECT_NE(update.find("deleted=\"true\""), std::string::npos);
  refuse = false;
  // The second attempt makes no new edit. It succeeds with the changes still held from the first,
  // which is the point of leaving the wizard open.
  wizard.ActionNextExecute();
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(wizard.ModalResult(), mrOk);
}

TEST_F(OptimizationDialogs, TheSetupWizardsPagesAndButtonsFollowTheModelTypeAndTheChanges) {
  // Without internaleventid locking is off.
  std::string xml = StoredModel().Xml();
  const TXMLNode model = LoadXML(xml);
  model.RemoveAttribute("internaleventid");
  TFormBidOptimizationSetupWizard wizard;
  wizard.Load(model.Xml(), {0, 1, 2});
  EXPECT_TRUE(wizard.ActionNext->Enabled()) << "items are listed";
  wizard.ActionNextExecute();
  ASSERT_EQ(wizard.PageIndex(), 1);
  EXPECT_EQ(wizard.ActionNewItemGroup->Caption(), "&New Destination...");
  EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Next >") << "a freight model has three pages";
  // click() acts as the user does and fires the button's handlers. Leaving the freight type
  // removes the third page, so the caption of Next changes on the page already shown.
  wizard.RadioButtonModelTypeSimple->click();
  EXPECT_EQ(wizard.ActionNewItemGroup->Caption(), "&New Item Group...");
  EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish") << "the item-groups page is now the last";
  EXPECT_TRUE(wizard.ActionNext->Enabled()) << "the model type changed";
  EXPECT_TRUE(wizard.ActionImportItemGroupQuantities->Enabled()) << "groups are listed";
  wizard.RadioButtonModelTypeFreight->click();
  wizard.ActionNextExecute();
  ASSERT_EQ(wizard.PageIndex(), 2);
  // The flag is written directly to test the button rule alone, so UpdateButtons has to be called
  // by hand to apply it.
  wizard.Wizard().Modified = false;
  wizard.UpdateButtons();
  EXPECT_FALSE(wizard.ActionNext->Enabled()) << "Finish waits for a change";
  // Modified is set first to show that read-only wins: with a change present the button would
  // otherwise be enabled.
  wizard.Wizard().Modified = true;
  wizard.Wizard().ReadOnly = true;
  wizard.UpdateButtons();
  EXPECT_FALSE(wizard.ActionNext->Enabled()) << "never in read-only mode";
  wizard.ActionBackExecute();
  wizard.ActionBackExecute();
  EXPECT_EQ(wizard.PageIndex(), 0);
  // Selection rules of the lists.
  wizard.SelectRow(slItems, 19);
  EXPECT_TRUE(wizard.ActionMoveItemUp->Enabled());
  EXPECT_FALSE(wizard.ActionMoveItemDown->Enabled()) << "the last row";
  // Adds a second row to the selection of row 19. Editing needs exactly one row, deleting takes
  // several.
  wizard.ListViewItems->topLevelItem(0)->setSelected(true);
  EXPECT_FALSE(wizard.ActionEditItemProperties->Enabled()) << "two rows";
  EXPECT_TRUE(wizard.ActionDeleteItem->Enabled());
  Prompt.ExpectMessageDlg("Are you sure you want to delete the specified item(s)?", mrOk);
  wizard.ActionDeleteItem->Execute();
  // The first and the last of 20 rows are gone, which leaves 18. The former second item moves up,
  // and its number in the first column is worked out anew.
  EXPECT_EQ(wizard.ListViewItems->topLevelItemCount(), 18);
  EXPECT_EQ(wizard.ListViewItems->topLevelItem(0)->text(0).toStdString(), "1") << "renumbered captions";
  EXPECT_EQ(wizard.ListViewItems->topLevelItem(0)->text(1).toStdString(), "Cold-rolled sheet");

  TFormBidOptimizationSetupWizard empty;
  empty.Load("", {0, 1, 2});
  EXPECT_FALSE(empty.ActionNext->Enabled()) << "no items yet";
  EXPECT_EQ(empty.PageIndex(), 0);
}


// Every column of the freight selection grid is as wide as its caption row says, so that the
// fixed load rate's "(fixed load rate)" is shown whole.
TEST(FreightSelectionWindow, EveryBracketColumnFitsItsCaption) {
  // No fixture here, so the test saves both globals itself and puts them back at the end.
  const std::string xslRoot = GXslRootFolder;
  const bool debugXml = GDebugXml;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  GDebugXml = true;
  // One bidder, one item group and one freight sheet with three brackets, so the grid stays small.
  // The first two brackets have minimums of 0 and 1500; the third has none and supplies the fixed
  // load rate.
  const TXMLNode event = LoadXML(R"(<op:event xmlns:op="quarnel-optimization-1.0" bomodeltypeid="1">
  <op:items><op:item boitemid="1" id="1" name="Coil" weight="1000" volume="2"/></op:items>
  <op:itemgroups><op:itemgroup boitemgroupid="10" id="1" name="Steel">
    <op:itemgroupitem boitemgroupitemid="100" boitemgroupid="10" boitemid="1" quantity="1000"/></op:itemgroup></op:itemgroups>
  <op:attendees><op:attendee eventattendeeid="7" isqualifiedbidder="1" isenabled="1" companyname="Steel Co"/></op:attendees>
  <op:bids><op:bid eventattendeeid="7"><op:biditem boitemid="1" bidamount="10"/></op:bid></op:bids>
  <op:freightsheets><op:freightsheet bofreightsheetid="50" name="Road" freightunittypeid="0" maximumunits="10000" pricedper="100">
    <op:freightbrackets><op:freightbracket bofreightsheetbracketid="51" minimum="0"/><op:freightbracket bofreightsheetbracketid="52" minimum="1500"/>
      <op:freightbracket bofreightsheetbracketid="53"/></op:freightbrackets></op:freightsheet></op:freightsheets>
  <op:freightbids><op:freightbid eventattendeeid="7" bofreightsheetid="50">
    <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="51" bidamount="6"/>
    <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="52" bidamount="5"/>
    <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="53" bidamount="300"/></op:freightbid></op:freightbids>
</op:event>)");
  const TXMLNode scenario = LoadXML("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" boscenarioid=\"1\" "
                                    "name=\"Freight\"><op:scenario freightselectiontypeid=\"2\" shipmentcount=\"1\"/></qn:scenario>");
  EnsureSelectionNamespace(event, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
  TFreightSelectionServices services;
  services.Carriers = [](const TXMLNode& model) { return model.SelectNodes("op:attendees/op:attendee"); };
  // The form gets its permission answer from here: qualified bidders pass for permission 1205, and
  // any other number is denied.
  services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
    return permission == 1205 && attendee.GetAttribute("isqualifiedbidder") == "1";
  };
  TFormBidOptimizationFreightSelection form(nullptr, services);
  form.Load({}, event, scenario, 1, 2);
  QTableWidget* grid = form.Grid;
  // Row 0 holds the captions that the loop reads; on an empty grid item(0, column) would be null
  // and the loop would crash.
  ASSERT_GT(grid->rowCount(), 0);
  bool fixed = false;
  for (int column = 1; column < grid->columnCount(); ++column) {
    const QString caption = grid->item(0, column)->text();
    SCOPED_TRACE(caption.toStdString());
    fixed = fixed || caption == "(fixed load rate)";
    // The text and the cell's margins at either side.
    EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(caption) + 6);
  }
  // Makes sure the loop really met the widest caption; without this the test could pass on a grid
  // that never showed the fixed load rate.
  EXPECT_TRUE(fixed);
  GXslRootFolder = xslRoot;
  GDebugXml = debugXml;
}

}  // namespace
