// The bid properties dialog driven as a user drives it: the proxy-bid window submitting through
// the bid pipeline to the stand-in (and the bid seen on reload), and the modal editor with its
// publish warning.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitBidProperties.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "client/projects/ui/UnitFormDorvikBids.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace permission_test;

// Stands in for the confirmation dialog so that SubmitProxyBid can run without a window. It
// consents at once and keeps the XML it was handed, which the test reads after the pipeline has
// returned.
class TScriptedConfirmation : public IBidConfirmationDialog {
public:
  // Both strings stay empty until the matching call arrives, so a non-empty Shown proves that the
  // pipeline got past the confirmation and had an answer to show.
  std::string Confirmed, Shown;
  bool Confirm(const TXMLNode& bid, const TXMLNode&) override {
    Confirmed = bid.Xml();
    return true;
  }
  void ShowBid(const TXMLNode& answer, const TXMLNode&) override { Shown = answer.Xml(); }
};

// Gives each test a fresh signed-in world and a scripted prompt. A test queues the dialogs it
// expects before the step that opens them, and TearDown fails it if one was not asked or an
// unplanned one appeared.
class BidPropertiesForm : public ::testing::Test {
protected:
  // Role 11 defined here is the role that Project() later gives the attendees. The two must keep
  // the same number, or the bidders would carry a role this world does not define.
  void SetUp() override {
    World.Service->SetAnswer("permissionroles", RolesXml({{11, 1, 1, {{11, Bits({4})}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // The running project of the stand-in; its attendees are made qualified bidders here.
  TXMLNode Project() {
    const TXMLNode event = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"610\"/>"));
    // The qn: prefix has to be known to the document before the prefixed paths below are selected.
    EnsureQnSelection(event);
    // The sample's bidders (role 7) take this world's bidder role; the buyer keeps his own.
    for (const TXMLNode& attendee : event.SelectNodes("qn:attendees/qn:attendee[qn:permissions/@permissionroleid = '7']")) {
      // The old permissions node goes first, so that the one appended below is the attendee's
      // replacement role and not a second entry beside role 7.
      attendee.RemoveChild(attendee.SelectSingleNode("qn:permissions"));
      attendee.SetAttribute("isenabled", "1");
      // The new permissions are tied to the attendee's own user id. A missing or non-numeric
      // userid becomes 0 instead of stopping the loop.
      AppendNodeCopy(LoadXML(PermissionsXml(55, 1, 11, StrToIntDef(attendee.GetAttribute("userid"), 0))), attendee);
    }
    // The proxy window shows each lot's decrement.
    for (const TXMLNode& lot : event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot"))
      if (!lot.HasAttribute("minimumbiddecrement")) lot.SetAttribute("minimumbiddecrement", "0.5");
    return event;
  }
  // Picks an entry by its exact text and then calls the change handler itself, so the form reacts
  // as it would to a user's choice. A missing text fails the test, but ASSERT_GE only leaves this
  // function and the calling test runs on.
  static void Choose(TComboBox* box, const std::string& text) {
    const int index = box->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    box->SetItemIndex(index);
    if (box->OnChange) box->OnChange(box);
  }

  TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it is built from it. Members are destroyed in reverse order, so
  // the scope ends while the prompt it refers to still exists.
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(BidPropertiesForm, AProxyBidGoesThroughThePipelineAndIsSeenOnReload) {
  const TXMLNode event = Project();
  TFormBidProperties form;
  TScriptedConfirmation confirmation;
  std::string submitted;
  // The form only hands over the bid's XML. This handler does the sending, in the place of the
  // shell, and keeps a copy so that the form's output can be compared with what the service
  // stores.
  form.OnSubmitBid = [&](TFormBidProperties*, const std::string& bidXml) {
    submitted = bidXml;
    SubmitProxyBid(*GQuarnelServer, event, bidXml, confirmation);
  };
  form.ShowProxyBid(event.Xml(), {}, bpmProxyBid);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.Caption(), "Submit a Proxy Bid");
  // isVisibleTo asks whether the panel would show within the form, so the result does not depend
  // on the form itself being on the screen.
  EXPECT_FALSE(form.PanelBidTime->isVisibleTo(&form));
  EXPECT_TRUE(form.PanelBidValues->isVisibleTo(&form));
  EXPECT_FALSE(form.ButtonDorvikBids->isVisibleTo(&form)) << "not a Dorvik project";
  EXPECT_EQ(form.ComboBoxLot->Text(), "");
  EXPECT_EQ(form.ComboBoxLot->Items(), std::vector<std::string>{"(select an attendee first)"});
  // The action states are recomputed by hand before they are read, since the test does not wait
  // for the application to do it.
  form.ActionList->UpdateActions();
  EXPECT_FALSE(form.ActionSubmitBid->Enabled());

  Choose(form.ComboBoxBidder, "Northwind Packaging");
  EXPECT_EQ(form.ComboBoxLot->Items().size(), 6u) << "the excluded Lumora lot is left out";
  Choose(form.ComboBoxLot, "Lot 2: Shipping boxes");
  EXPECT_TRUE(form.ButtonItemBids->isVisibleTo(&form));
  EXPECT_FALSE(form.ButtonItemBids->isEnabled());
  EXPECT_EQ(form.ButtonItemBids->toolTip().toStdString(), "not available in this version");
  EXPECT_FALSE(form.EditBidAmount->isEnabled());
  form.ActionList->UpdateActions();
  EXPECT_FALSE(form.ActionSubmitBid->Enabled()) << "an ItemBid lot needs its item bids";

  Choose(form.ComboBoxLot, "Lot 1: Folding cartons");
  EXPECT_DOUBLE_EQ(form.EditBidAmount->Value(), 200) << "the bidder's last bid";
  EXPECT_EQ(form.LabelCurrency->text().toStdString(), "(in the currency of the lot)");
  form.ActionList->UpdateActions();
  ASSERT_TRUE(form.ActionSubmitBid->Enabled());
  EXPECT_EQ(form.ActionSubmitBid->Caption(), "Submit Bid");
  EXPECT_EQ(form.LabelStartLowBid->text().toStdString(), "---");
  // This is the 0.5 that Project() writes on lots without a decrement, formatted as money.
  EXPECT_EQ(form.LabelMinBidDecrement->text().toStdString(), "$0.50");
  form.grab().save(QString::fromStdString(TestOutputPath("b64-proxy-bid.png")));

  form.EditBidAmount->SetValue(185.5);
  form.ActionSubmitBid->Execute();
  // The form writes the amount as typed, 185.5, while the reloaded bid further down reads 185.50.
  // The two texts differ though the amount is the same, so neither check can be copied to the
  // other place.
  EXPECT_EQ(GetAttribute(LoadXML(submitted), "bidamount"), "185.5");
  ASSERT_FALSE(confirmation.Shown.empty()) << "the pipeline posted the bid";
  // The id is taken from the answer, because the bid has to be found again among the others in the
  // lot's history.
  const std::string bidId = GetAttribute(LoadXML(confirmation.Shown), "bidid");

  const TXMLNode again = Project();
  const TXMLNode stored = SelectNode(again, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '611']/qn:bidhistory/"
                                            "qn:bid[@bidid = " + XPathStringLiteral(bidId) + "]");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.GetAttribute("eventattendeeid"), "71");
  EXPECT_EQ(stored.GetAttribute("bidamount"), "185.50");

  // The shell refreshes the running project; the choices stay.
  form.UpdateEvent(again);
  EXPECT_EQ(form.ComboBoxBidder->Text(), "Northwind Packaging");
  form.Close();
}

TEST_F(BidPropertiesForm, TheModalEditorAsksBeforeChangingAnUnpublishedBidAfterPublication) {
  const TXMLNode event = Project();
  // The warning needs both halves of this setup: a project whose bids are published and a bid that
  // is not.
  event.SetAttribute("havebidspublished", "1");
  const std::string bid =
      "<qn:bid xmlns:qn=\"quarnel-node-2.2\" eventattendeeid=\"71\" internallotid=\"613\" bidamount=\"5\" "
      "biddatetime=\"2026-12-15T09:02:00\" ispublished=\"0\"/>";
  // The prompt constants hold a prefix up to the first '|', and the user sees only the rest.
  // Without a '|', find gives npos, npos + 1 wraps to 0 and the whole text is kept.
  const std::string Published = std::string(SPromptAlreadyPublished).substr(std::string(SPromptAlreadyPublished).find('|') + 1);
  TFormBidProperties form;
  // The script is queued before Execute, which runs it while the dialog is open. It captures by
  // reference, so form and Published must still exist then.
  Prompt.ExpectModal("TFormBidProperties", [&](IModalForm&) {
    EXPECT_EQ(form.Caption(), "Bid Properties");
    EXPECT_TRUE(form.PanelBidTime->isVisibleTo(&form));
    EXPECT_FALSE(form.PanelBidValues->isVisibleTo(&form));
    EXPECT_EQ(form.ActionSubmitBid->Caption(), "Finish");
    EXPECT_EQ(form.ActionClose->Caption(), "Cancel");
    EXPECT_EQ(form.ComboBoxLot->Text(), "Lot 3: Pallet wrap");
    EXPECT_DOUBLE_EQ(form.EditBidAmount->Value(), 10) << "5 at rate 2";
    EXPECT_FALSE(form.CheckBoxPreliminaryBid->isEnabled());
    form.grab().save(QString::fromStdString(TestOutputPath("b64-bid-properties.png")));
    form.EditBidAmount->SetValue(12);
    // Each answer is queued right before the click that needs it. The first click is cancelled and
    // must leave the modal result untouched, so that the second can still finish the same dialog.
    Prompt.ExpectMessageDlg(Published, mrCancel);
    form.ActionSubmitBid->Execute();
    EXPECT_EQ(form.ModalResult(), mrNone) << "Cancel keeps the dialog open";
    Prompt.ExpectMessageDlg(Published, mrOk);
    form.ActionSubmitBid->Execute();
    // The script returns mrNone and Execute must still report true, so the outcome has to come
    // from the Finish action.
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(event.Xml(), bid, bpmBidProperties));
  const TXMLNode written = LoadXML(form.GetBidXML());
  // The dialog converts back on the way out: the 12 typed at rate 2 is written as 6, just as the
  // stored 5 was shown as 10.
  EXPECT_EQ(GetAttribute(written, "bidamount"), "6");
  EXPECT_EQ(GetAttribute(written, "ispreliminary"), "0");
  EXPECT_EQ(GetAttribute(written, "biddatetime"), "2026-12-15T09:02:00");
}

}  // namespace

namespace {

TEST_F(BidPropertiesForm, TheDorvikToolWindowPlacesItsBidThroughTheService) {
  const TXMLNode event = Project();
  TFormBidProperties form;
  form.OnSubmitBid = [](TFormBidProperties*, const std::string&) {};
  form.ShowProxyBid(event.Xml(), {}, bpmProxyBid);
  EXPECT_FALSE(form.ButtonDorvikBids->isVisibleTo(&form));
  // The tool is offered to a fixed set of projects only.
  const TXMLNode dorvik = LoadXML(event.Xml());
  // The id is changed on a reparsed copy, so event keeps 610 and can be given back to the form
  // below.
  dorvik.SetAttribute("internaleventid", "10121");
  form.UpdateEvent(dorvik);
  EXPECT_TRUE(form.ButtonDorvikBids->isVisibleTo(&form));
  // The tool sends its request for the project it was given; the stand-in holds project 610.
  form.UpdateEvent(event);
  // The handler is called directly because the button is hidden for project 610.
  form.ButtonDorvikBidsClick();
  TFormDorvikBids* tool = form.DorvikBidsForm;
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->isVisible());
  EXPECT_EQ(tool->Caption(), "DorvikBids");
  EXPECT_EQ(tool->ComboBoxItem->Items(), (std::vector<std::string>{"Large box", "Small box"}));
  tool->ActionList->UpdateActions();
  EXPECT_FALSE(tool->ActionPlaceBid->Enabled());
  Choose(tool->ComboBoxBidder, "Northwind Packaging");
  Choose(tool->ComboBoxItem, "Large box");
  EXPECT_DOUBLE_EQ(tool->EditBidAmount->Value(), 20) << "the bidder's current price";
  ASSERT_TRUE(tool->ActionPlaceBid->Enabled());
  tool->grab().save(QString::fromStdString(TestOutputPath("b64-dorvik.png")));

  tool->EditBidAmount->SetValue(25);
  Prompt.ExpectMessageDlg("Are you sure you want to place a bid for 25?", mrCancel);
  tool->ActionPlaceBid->Execute();
  EXPECT_EQ(World.RequestsOf("dorvikbid").size(), 0u) << "nothing sent on Cancel";
  // The prompts are answered in the order queued: first the question, then the report that comes
  // after the request has been sent.
  Prompt.ExpectMessageDlg("Are you sure you want to place a bid for 25?", mrOk);
  Prompt.ExpectMessageDlg("1 lot bids were adjusted.", mrOk);
  tool->ActionPlaceBid->Execute();
  EXPECT_EQ(GetAttribute(SelectNode(Project(), "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = 'b2']"),
                         "bidamount"),
            "125");

  // A bidder without item-level bids: the reason, nothing sent.
  Choose(tool->ComboBoxBidder, "Lakeside Films");
  // This bidder has no item price to start from, so the amount in the question is 0. The refusal
  // comes only after the question has been answered with OK.
  Prompt.ExpectMessageDlg("Are you sure you want to place a bid for 0?", mrOk);
  // The accepted bid above is still in the request log. Without clearing it, the count of 0 below
  // would fail.
  World.Service->ClearRequests();
  EXPECT_EQ(projects_test::ErrorOf([&] { tool->ActionPlaceBidExecute(); }),
            "The user has not placed any bids on any lot with this item in it.  DorvikBids can only adjust existing "
            "lot bids.");
  EXPECT_EQ(World.RequestsOf("dorvikbid").size(), 0u);
  form.Close();
}

}  // namespace
