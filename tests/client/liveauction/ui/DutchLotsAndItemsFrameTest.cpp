// The Dutch lots-and-items page over the stand-in's sample Dutch live event: the tree, the
// preview through the installation's style sheet, the commands with their real dialogs, and
// the dialogs' copies that only OK hands back. Each window is grabbed once at 1400x900.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "client/liveauction/ui/UnitFormDutchItemProperties.h"
#include "client/liveauction/ui/UnitFormDutchLotProperties.h"
#include "client/liveauction/ui/UnitFormLiveEventProperties.h"
#include "client/liveauction/ui/UnitFrameDutchLotsAndItems.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tools/localservice/LocalService.h"
#include "tests/TestPaths.h"

namespace {

// The bare event node that each Setup call in these tests receives beside the live event itself.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" currencyid=\"0\" significantdigits=\"2\"/>";

// A value typed into a number field, as the user leaves it.
void Type(TFloatSpinEdit* edit, const char* text) {
  // The order matters: CommitText takes over whatever text stands in the field at that moment, so
  // the text has to be in place first.
  edit->setText(text);
  edit->CommitText();
}

// Pending events are processed between show and grab so that layout and painting have caught up
// with the new size. The picture is for looking at; no expectation depends on it. The window keeps
// the 1400x900 size afterwards.
void Shot(QWidget& window, const char* name) {
  window.resize(1400, 900);
  window.show();
  QCoreApplication::processEvents();
  window.grab().save(QString("/tmp/dutch-%1.png").arg(name));
}

// Each test gets a freshly loaded event and its own frame. The folders, definitions and namespaces
// the page reads are process-wide globals, so SetUp keeps their former values and TearDown puts
// them back for the tests that follow.
class DutchLotsAndItemsFrame : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    FSavedDefinitions = GXslDefinitions;
    SetPacketKey(LocalServiceTestPacketKey());
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    GXslDefinitions = LoadDataFile(SourceDir() + "/data/xsl.ini");
    RegisterLiveEventDataObjects();
    // The frame owns the browser it gets from here; the fixture keeps only a raw pointer to read
    // the rendered page. The factory has to be registered before the frame asks for a browser, and
    // since it captures this, TearDown replaces it with an empty one.
    SetDutchLotsAndItemsBrowserFactory([this](QWidget*) {
      auto browser = std::make_unique<HeadlessBrowser>();
      Browser = browser.get();
      return browser;
    });
    // The stand-in's running Dutch auction, trimmed to one lot per window as the editor keeps it.
    Event = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(
        LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/liveevent2.xml").Xml(), true);
    // Lot 22 (Sheets) leaves window 31 for a window of its own. Removing it from the window only
    // unlinks it: the reference stays good because the lot list still holds the lot.
    TQVLiveEventLot& sheets = *Event->GetLots().FindByID("22");
    Event->GetBidWindows().FindByID("31")->RemoveLot(&sheets);
    TQVLiveEventBidWindow& second = Event->AddBidWindow();
    second.AddLot(&sheets);
    Frame = std::make_unique<TFrameDutchLotsAndItems>();
    // Connected before Setup, so a change reported during Setup is counted too. Tests can
    // therefore ask for more than zero changes, not for an exact number.
    Frame->OnChanged = [this] { ++Changes; };
    Frame->resize(1000, 600);
    Frame->show();
    Frame->Setup(*Event, Project);
  }
  void TearDown() override {
    // The frame goes first, while the event it was set up with and the globals it works with are
    // still in place.
    Frame.reset();
    SetDutchLotsAndItemsBrowserFactory({});
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    GXslDefinitions = FSavedDefinitions;
    GDebugXml = FSavedDebugXml;
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    // A scripted prompt that never came up fails the test here, as does one that came up without
    // being scripted. Tests need no closing check of their own.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // The nodes in tree order, each followed by a bar, the last one included. Nesting does not show:
  // an item is recognised only by standing after its lot.
  std::string Captions() {
    std::string result;
    for (int i = 0; i < Frame->TreeView->NodeCount(); ++i) result += Frame->TreeView->Node(i)->Text() + "|";
    return result;
  }
  // The first node with exactly this caption. ADD_FAILURE records the miss without ending the
  // test, so the caller goes on with a null node.
  TTreeNode* Find(const std::string& caption) {
    for (int i = 0; i < Frame->TreeView->NodeCount(); ++i)
      if (Frame->TreeView->Node(i)->Text() == caption) return Frame->TreeView->Node(i);
    ADD_FAILURE() << "no node " << caption;
    return nullptr;
  }
  // The actions are refreshed by hand so that an Enabled() check straight after the call speaks of
  // the new selection.
  void Select(const std::string& caption) {
    Frame->TreeView->SetSelected(Find(caption));
    Frame->UpdateActions();
  }

  // Declaration order counts: the scope refers to the prompt, and the frame to the event, so each
  // is built after what it uses and destroyed before it.
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TQVLiveEvent> Event;
  std::unique_ptr<TFrameDutchLotsAndItems> Frame;
  HeadlessBrowser* Browser = nullptr;
  int Changes = 0;

private:
  std::string FSavedNamespaces, FSavedXsl, FSavedWeb;
  TXMLNode FSavedDefinitions;
  bool FSavedDebugXml = false;
};

TEST_F(DutchLotsAndItemsFrame, TreeAndPreviewOfTheSampleAuction) {
  EXPECT_EQ(Captions(), "Steel tender auction|Coils|Coil price|Sheets|Sheet price|");
  Select("Coils");
  // The pointer is null until the frame has called the factory.
  ASSERT_NE(Browser, nullptr);
  std::string html = Browser->GetDocumentHTML();
  EXPECT_NE(html.find("Lot 1: Coils"), std::string::npos) << html;
  // Falling from 560 in steps of 5: the first interval 555-560, the last 480-485.
  EXPECT_NE(html.find("EUR 555.00-EUR 560.00"), std::string::npos) << html;
  // (560 - 480) / 5 makes 16 intervals in all.
  EXPECT_NE(html.find("EUR 480.00-EUR 485.00"), std::string::npos) << html;
  EXPECT_NE(html.find("Immediate with Bid"), std::string::npos);
  Select("Coil price");
  html = Browser->GetDocumentHTML();
  EXPECT_NE(html.find("HRC-2"), std::string::npos) << html;
  // The selected node is itself an item. The action becomes available on a lot that has no item
  // yet, as with Plates in the next test.
  EXPECT_FALSE(Frame->ActionNewDutchBidValue->Enabled());
  EXPECT_TRUE(Frame->ActionMoveDown->Enabled() == false) << "no later lot is free";
  Select("Coils");
  // Coils is the first lot, so it can only go down, changing places with Sheets. Its item could
  // not move down above, because Sheets already has one.
  EXPECT_FALSE(Frame->ActionMoveUp->Enabled());
  EXPECT_TRUE(Frame->ActionMoveDown->Enabled());
  Shot(*Frame, "lotsanditems");
}

TEST_F(DutchLotsAndItemsFrame, NewLotWithItemAndCancelledDialogsLeaveNothingBehind) {
  // A new lot touches all three lists, so all three are counted before the dialog opens and
  // compared after Cancel.
  const int lots = Event->GetLots().Count(), windows = Event->GetBidWindows().Count(),
            values = Event->GetBidValues().Count();
  Select("Steel tender auction");
  // The answer is queued before the action runs, because Execute opens the dialog and returns only
  // once it is closed. The callback plays the user, and its return value closes the dialog.
  Prompt.ExpectModal("TFormDutchLotProperties", [](IModalForm&) { return mrCancel; });
  ASSERT_TRUE(Frame->ActionNewDutchLot->Execute());
  EXPECT_EQ(Event->GetLots().Count(), lots);
  EXPECT_EQ(Event->GetBidWindows().Count(), windows);
  EXPECT_EQ(Event->GetBidValues().Count(), values) << "the dialog's temporary item went with it";

  Prompt.ExpectModal("TFormDutchLotProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormDutchLotProperties&>(modal);
    form.EditLotName->setText("Plates");
    // The number fields go through Type so that their values are committed before the intervals
    // are counted: (150 - 100) / 10 = 5.
    Type(form.EditMinimumPrice, "100");
    Type(form.EditMaximumPrice, "150");
    Type(form.EditBidInterval, "10");
    EXPECT_EQ(form.ListViewIntervals->topLevelItemCount(), 5);
    form.ActionPreview->Execute();
    Shot(form, "lotproperties");
    form.ActionOK->Execute();
    // mrNone leaves the result to the form: ActionOK has already set it.
    return mrNone;
  });
  ASSERT_TRUE(Frame->ActionNewDutchLot->Execute());
  EXPECT_EQ(Captions(), "Steel tender auction|Coils|Coil price|Sheets|Sheet price|Plates|");
  // The new lot is selected by the frame, so the item actions below apply to it without a Select.
  EXPECT_EQ(Frame->TreeView->Selected()->Text(), "Plates");
  EXPECT_TRUE(Frame->ActionNewDutchBidValue->Enabled());

  // The item dialog works on a copy: Cancel keeps the lot without item, yet counts as an edit.
  Prompt.ExpectModal("TFormDutchItemProperties", [](IModalForm& modal) {
    dynamic_cast<TFormDutchItemProperties&>(modal).EditItemName->setText("Dropped");
    return mrCancel;
  });
  ASSERT_TRUE(Frame->ActionNewDutchBidValue->Execute());
  EXPECT_EQ(Captions(), "Steel tender auction|Coils|Coil price|Sheets|Sheet price|Plates|");

  Prompt.ExpectModal("TFormDutchItemProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormDutchItemProperties&>(modal);
    form.EditItemName->setText("Steel plate");
    form.EditUnitSuffix->setText("t");
    Shot(form, "itemproperties");
    form.ActionFinish->Execute();
    return mrNone;
  });
  ASSERT_TRUE(Frame->ActionNewDutchBidValue->Execute());
  EXPECT_EQ(Captions(), "Steel tender auction|Coils|Coil price|Sheets|Sheet price|Plates|Steel plate|");
  std::string message;
  // Validation passes now that Plates has its item; a lot without one is refused, as the next test
  // shows.
  EXPECT_TRUE(Frame->Validate(message)) << message;
  EXPECT_GT(Changes, 0);
}

TEST_F(DutchLotsAndItemsFrame, DeleteAsksAndCutPasteMovesTheLotWithItsItem) {
  Select("Sheets");
  // The question is matched by its full text, line break included. Answering Cancel must leave the
  // tree as it was.
  Prompt.ExpectMessageDlg(
      "Are you sure you want to delete the selected Dutch lot?\r\nWARNING: All children will be deleted.", mrCancel);
  ASSERT_TRUE(Frame->ActionDelete->Execute());
  EXPECT_EQ(Captions(), "Steel tender auction|Coils|Coil price|Sheets|Sheet price|");

  Select("Coils");
  ASSERT_TRUE(Frame->ActionCut->Execute());
  // Cutting only marks the lot; it stays in the tree until Paste.
  EXPECT_TRUE(Frame->IsCut(Frame->TreeView->Selected()));
  Select("Steel tender auction");
  Frame->Paste();
  // Pasting on the event appends the lot and its item under "Copy of" names and takes the cut
  // originals away, so Sheets moves up to first place.
  EXPECT_EQ(Captions(), "Steel tender auction|Sheets|Sheet price|Copy of Coils|Copy of Coil price|");

  Select("Sheet price");
  // An item has no children, so its question comes without the warning. Its lot stays behind
  // empty, which Validate then reports by name.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected Dutch bid value?", mrOk);
  ASSERT_TRUE(Frame->ActionDelete->Execute());
  EXPECT_EQ(Captions(), "Steel tender auction|Sheets|Copy of Coils|Copy of Coil price|");
  std::string message;
  EXPECT_FALSE(Frame->Validate(message));
  EXPECT_EQ(message, "Lot \"Sheets\" must contain an item before continuing.");
  // Moving the pasted lot up swaps the lots in the tree.
  Select("Copy of Coils");
  ASSERT_TRUE(Frame->ActionMoveUp->Execute());
  EXPECT_EQ(Captions(), "Steel tender auction|Copy of Coils|Copy of Coil price|Sheets|");
}

TEST_F(DutchLotsAndItemsFrame, EditingTheLotThroughItsDialogReplacesItOnlyOnOK) {
  Select("Coils");
  Prompt.ExpectModal("TFormDutchLotProperties", [](IModalForm& modal) {
    dynamic_cast<TFormDutchLotProperties&>(modal).EditLotName->setText("Never");
    return mrCancel;
  });
  ASSERT_TRUE(Frame->ActionEditProperties->Execute());
  // The lot is looked up by its id each time instead of being held by reference, since OK may put
  // another object in its place. The id survives the edit.
  EXPECT_EQ(Event->GetLots().FindByID("21")->GetDisplayName().GetAsString(), "Coils");
  Prompt.ExpectModal("TFormDutchLotProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormDutchLotProperties&>(modal);
    form.EditLotName->setText("Hot coils");
    form.ActionOK->Execute();
    return mrNone;
  });
  ASSERT_TRUE(Frame->ActionEditProperties->Execute());
  EXPECT_EQ(Event->GetLots().FindByID("21")->GetDisplayName().GetAsString(), "Hot coils");
  EXPECT_EQ(Frame->TreeView->Selected()->Text(), "Hot coils");
}

TEST_F(DutchLotsAndItemsFrame, NewLiveEventOpensItsPropertiesAndCannotBeCancelled) {
  // An event without name, type or times, which is what makes Setup open the properties dialog.
  auto fresh = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>("<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\"/>",
                                                                      true);
  // Queued before Setup, which opens the dialog itself. The callback captures this because it
  // queues further prompts while the dialog is still open.
  Prompt.ExpectModal("TFormLiveEventProperties", [this](IModalForm& modal) {
    auto& form = dynamic_cast<TFormLiveEventProperties&>(modal);
    EXPECT_EQ(form.EditEventName->text(), "Live Event");
    EXPECT_EQ(form.ComboBoxEventType->currentText(), "Dutch Auction");
    Shot(form, "liveeventproperties");
    form.ActionNextExecute();
    EXPECT_EQ(form.ActivePage(), 1);
    // The second page is the last one, so the same action now finishes, and the calls below try to
    // close the dialog.
    EXPECT_EQ(form.ActionNext->Caption(), "Finish");
    TFrameDutchLiveEventProperties& times = *form.FrameDutchLiveEventProperties;
    EXPECT_FALSE(times.ComboBoxStartAtLot->isEnabled()) << "no lots yet";
    EXPECT_EQ(times.DateTimePickerStartTimeDate->text(), "Choose a date");
    Shot(form, "liveeventtimes");
    // Finish without a start time is refused with the initial-setup message.
    Prompt.ExpectMessageDlg("You must complete this initial setup", mrOk);
    form.ActionNextExecute();
    // Still mrNone: the refusal keeps the dialog open, and the rest of the callback goes on with
    // the same form.
    EXPECT_EQ(form.ModalResult(), mrNone);
    // The time alone does not choose the date.
    times.DateTimePickerStartTimeTime->setTime(QTime(9, 30));
    EXPECT_FALSE(times.StartTimeChosen());
    // Counted from today, so the start lies in the future whenever the test runs.
    times.DateTimePickerStartTimeDate->setDate(QDate::currentDate().addDays(10));
    EXPECT_TRUE(times.StartTimeChosen());
    EXPECT_NE(times.DateTimePickerStartTimeDate->text(), "Choose a date");
    // Accepting proxy bids wants their own date.
    times.RadioButtonAccept->click();
    Prompt.ExpectMessageDlg("Enter a start date for automatic proxy bids.", mrOk);
    form.ActionNextExecute();
    // Without proxy bids no date for them is wanted, so the next attempt goes through.
    times.RadioButtonDoNotAccept->click();
    form.ActionNextExecute();
    return mrNone;
  });
  Frame->Setup(*fresh, Project);
  // Checked before the second Setup: with the script used up, a dialog opened there would count as
  // unexpected and fail in TearDown.
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(fresh->GetName().GetAsString(), "Live Event");
  EXPECT_EQ(fresh->GetLiveEventTypeID().GetAsInteger(), LiveEventTypeDutch);
  EXPECT_TRUE(fresh->GetStartTime().HasValue());
  EXPECT_EQ(Captions(), "Live Event|");
  // Shown again, the page does not ask a second time.
  Frame->Setup(*fresh, Project);
}

}  // namespace
