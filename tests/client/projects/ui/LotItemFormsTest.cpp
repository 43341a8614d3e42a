// The item, lot and lot-group properties dialogs driven as a user drives them; each is grabbed
// once to /tmp for a look.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace projects_test;

TXMLNode Parse(const std::string& xml) {
  TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// The dialog is shown and fitted to its contents before the grab, so the picture has the final
// layout. The name becomes part of the file: "item" gives itemdialogs-item.png.
void GrabItemDialog(QWidget& form, const char* name) {
  form.show();
  form.adjustSize();
  form.grab().save(QString::fromStdString(TestOutputPath(QString("itemdialogs-%1.png").arg(name).toStdString())));
}

class LotItemForms : public ::testing::Test {
protected:
  // Runs after each test of the fixture and fails it if a scripted prompt was never asked or an
  // unscripted one turned up. A test can therefore queue an answer and leave the proof that it was
  // used to this check.
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  TScriptedQuarnelPrompt Prompt;
  // Must stay below Prompt: members are built in order and destroyed in reverse, so the scope ends
  // while the prompt it refers to still exists.
  TQuarnelPromptScope Scope{Prompt};
};

}  // namespace

TEST_F(LotItemForms, ItemDialogStoresInProjectCurrency) {
  TFormItemProperties form;
  // Prices are typed in the user's currency and stored divided by this rate: the 100 entered below
  // is stored as 100 / 2 = 50.
  form.SetExchangeRate(2);
  form.SetEventXML("<qn:event " + Qn + " eventtype=\"2\"/>");
  // The project type decides the wording: with type 2 the ceiling price field is labelled as a
  // floor price.
  EXPECT_EQ(form.LabelCeilingPrice->text().toStdString(), "&Floor Price:");
  Prompt.ExpectModal("TFormItemProperties", [&](IModalForm&) {
    EXPECT_FALSE(form.ActionFinish->Enabled());
    form.EditItemName->setText("Bolt");
    EXPECT_TRUE(form.ActionFinish->Enabled());
    form.EditStartPrice->setText("100");
    form.EditCeilingPrice->setText("120");
    form.EditWeight->setText("3");
    form.MemoDescription->setPlainText("first\nsecond");
    // A floor of 120 above the start price of 100 is refused by an exception, and the dialog stays
    // usable. Clearing the field then lets the same Finish pass, and the attribute is expected to
    // be empty.
    EXPECT_NE(ErrorOf([&] { form.ActionFinish->Execute(); }).find("The floor price must be"), std::string::npos);
    form.EditCeilingPrice->setText("");
    form.ActionFinish->Execute();
    return form.ModalResult();
  });
  ASSERT_TRUE(form.Execute());
  const TXMLNode item = Parse(form.GetItemXML());
  EXPECT_EQ(GetAttribute(item, "startprice"), "50");
  EXPECT_EQ(GetAttribute(item, "ceilingprice"), "");
  EXPECT_EQ(GetAttribute(item, "weight"), "3");
  // The line break of the memo is stored as markup and must turn back into a line break when the
  // item is loaded again below.
  EXPECT_EQ(GetAttribute(item, "description"), "first<br />second");
  EXPECT_EQ(GetAttribute(item, "modified"), "true");

  TFormItemProperties again;
  again.SetQuantityEditable(false);
  again.SetItemXML(item.Xml());
  // This dialog is given no rate of its own, yet the stored 50 has to appear as 100 again, so the
  // round trip covers the conversion as well as the text.
  EXPECT_EQ(again.EditStartPrice->Value(), 100);
  EXPECT_EQ(again.MemoDescription->toPlainText().toStdString(), "first\nsecond");
  EXPECT_FALSE(again.EditPricedPer->isEnabled());
  EXPECT_FALSE(again.EditEstimatedUnits->isEnabled());
  GrabItemDialog(again, "item");
}

TEST_F(LotItemForms, LotDialogPackagesMembers) {
  const std::string event = "<qn:event " + Qn +
                            " eventtype=\"0\"><qn:lotgroups><qn:lotgroup>"
                            "<qn:lot lotid=\"1\" name=\"Standard\" lottypeid=\"1\" internallotid=\"A\"/>"
                            "<qn:lot lotid=\"2\" name=\"ItemBid\" lottypeid=\"2\" internallotid=\"B\"/>"
                            "</qn:lotgroup></qn:lotgroups></qn:event>";
  TFormLotProperties form;
  // An empty lot XML with type 3 opens a new Pakkor lot, and the lots of the project are offered
  // as its members.
  form.Load("", event, 3);
  EXPECT_EQ(form.Caption(), "Pakkor Lot Properties");
  EXPECT_TRUE(form.ButtonAdvanced->isEnabled());
  ASSERT_EQ(form.ListViewLots->count(), 2);
  EXPECT_EQ(form.ListViewLots->item(1)->text().toStdString(), "Lot 2: ItemBid");
  form.EditLotName->setText("Package");
  EXPECT_TRUE(form.ActionFinish->Enabled());
  // A name alone enables Finish, but the member check runs on the click and refuses a lot with
  // nothing ticked.
  EXPECT_NE(ErrorOf([&] { form.ActionFinish->Execute(); }).find("A Pakkor lot must contain at least one lot."),
            std::string::npos);
  // Ticks the second lot, so the metalot must carry internal id B. An implementation that stored
  // the first lot would give A.
  form.ListViewLots->item(1)->setCheckState(Qt::Checked);
  form.ActionFinish->Execute();
  EXPECT_EQ(form.ModalResult(), mrOk);
  const TXMLNode lot = Parse(form.GetLotXML());
  EXPECT_EQ(GetAttribute(lot.SelectSingleNode("qn:metalots/qn:metalot"), "internallotid"), "B");
  EXPECT_EQ(GetAttribute(lot, "package"), "true");
  GrabItemDialog(form, "lot");

  TFormLotProperties standard;
  standard.Load("<qn:lot " + Qn + " name=\"L\" originalexchangerate=\"1.5\" minimumbiddecrement=\"5\"/>", event, 1);
  EXPECT_FALSE(standard.PanelPakkorLots->isVisibleTo(&standard));
  // The stored decrement of 5 is shown times the original rate: 5 * 1.5 = 7.5. Reading the XML
  // back without an edit must return 5, not the displayed number.
  EXPECT_EQ(standard.EditMinimumBidDecrement->Value(), 7.5);
  EXPECT_FALSE(standard.ActionFinish->Enabled());  // nothing changed yet
  EXPECT_EQ(GetAttribute(Parse(standard.GetLotXML()), "minimumbiddecrement"), "5");
  GrabItemDialog(standard, "lot-standard");
}

TEST_F(LotItemForms, LotDialogTakesTheAdvancedSettingsOnOkOnly) {
  const std::string event = "<qn:event " + Qn + " eventtype=\"0\" paymentterms=\"Net 30\"><qn:lotgroups><qn:lotgroup>"
                            "<qn:lot lotid=\"1\" name=\"L\" lottypeid=\"1\" internallotid=\"A\"/>"
                            "</qn:lotgroup></qn:lotgroups></qn:event>";
  TFormLotProperties form;
  form.Load("<qn:lot " + Qn + " name=\"L\" internallotid=\"A\"/>", event, 1);
  // Builds a script for the nested dialog. Both variants type the new terms, but just the OK
  // variant runs the dialog's own action and returns the result it set; Cancel is returned
  // straight away. The reference cast throws if another dialog opens.
  const auto setTerms = [](TModalResult answer) {
    return [answer](IModalForm& dialogForm) {
      auto& dialog = dynamic_cast<TFormEventAdvancedSettings&>(dialogForm);
      dialog.ComboBoxPaymentTerms->SetText("Net 60");
      if (answer == mrOk) dialog.ActionOK->Execute();
      return answer == mrOk ? dialog.ModalResult() : answer;
    };
  };
  Prompt.ExpectModal("TFormEventAdvancedSettings", setTerms(mrCancel));
  form.ButtonAdvanced->click();
  // The typed terms must not reach the lot after Cancel. The project's "Net 30" does not show up
  // in the lot either.
  EXPECT_EQ(GetAttribute(Parse(form.GetLotXML()), "paymentterms"), "");
  Prompt.ExpectModal("TFormEventAdvancedSettings", setTerms(mrOk));
  form.ButtonAdvanced->click();
  // Accepted settings count as a change of the lot, and its other attributes, such as the name,
  // must survive the merge.
  EXPECT_TRUE(form.ActionFinish->Enabled());
  const TXMLNode lot = Parse(form.GetLotXML());
  EXPECT_EQ(GetAttribute(lot, "paymentterms"), "Net 60");
  EXPECT_EQ(GetAttribute(lot, "name"), "L");
}

TEST_F(LotItemForms, LotGroupDialogMovesTheEndWithTheStart) {
  TFormLotGroupProperties form;
  form.Load("", "<qn:event " + Qn + " eventtype=\"4\"/>");
  EXPECT_TRUE(form.ActionFinish->Enabled());  // a new group can be finished without an edit
  EXPECT_FALSE(form.EditAutoExtendMinutes->isEnabled());
  EXPECT_EQ(form.EditAutoExtendMinutes->value(), 2);
  EXPECT_EQ(form.CheckBoxLocked->text().toStdString(), "&Undetermined Date");
  const TLotGroupValues before = form.ShownValues();
  // Times are counted in days, so 1.0 / 24 is one hour.
  form.SetEnd(before.End + 1.0 / 24);  // editing the end keeps the duration for a moved start
  form.DateTimePickerStartTime->setTime(form.DateTimePickerStartTime->time().addSecs(3600));
  // End and start have each moved by one hour, so their distance is what it was before. The
  // tolerance of 1e-6 days is about a tenth of a second.
  EXPECT_NEAR(form.ShownValues().End - form.ShownValues().Start, before.End - before.Start, 1e-6);
  form.ActionMoreExecute();
  EXPECT_EQ(form.ButtonMore->text().toStdString(), "<< &Less Options");
  form.EditLotGroupName->setText("Morning");
  // With the date undetermined the pickers are disabled, and the group is written with a pending
  // time in place of a start time.
  form.CheckBoxLocked->click();
  EXPECT_FALSE(form.DateTimePickerStartDate->isEnabled());
  form.ActionFinish->Execute();
  const TXMLNode group = Parse(form.GetLotGroupXML());
  EXPECT_EQ(GetAttribute(group, "starttime"), "");
  EXPECT_FALSE(GetAttribute(group, "pendingtime").empty());
  EXPECT_EQ(GetAttribute(group, "name"), "Morning");
  GrabItemDialog(form, "lotgroup");

  TFormLotGroupProperties sealed;
  sealed.Load("", "<qn:event " + Qn + " eventtype=\"1\" havebidspublished=\"1\" servertime=\"2020-01-01T00:00:00\"/>");
  // Cancelling the warning must stop Finish before the form gets its OK result, so the same dialog
  // can be finished again below.
  Prompt.ExpectMessageDlg("Re-opening a sealed bid event will unpublish the bids.", mrCancel);
  sealed.ActionFinish->Execute();
  EXPECT_NE(sealed.ModalResult(), mrOk);
  Prompt.ExpectMessageDlg("Re-opening a sealed bid event will unpublish the bids.", mrOk);
  // Puts the end a whole day before the start. The warning queued above must still be used up, so
  // it is asked first and the time check refuses afterwards.
  sealed.SetEnd(sealed.ShownValues().Start - 1);
  EXPECT_NE(ErrorOf([&] { sealed.ActionFinish->Execute(); }).find("end time must be after its start"), std::string::npos);
}
