// The preliminary-bid dialog driven as a user drives it: keys typed into the grid (only those of
// a number get through), cells left, attendees switched, refusals shown, and Finish or Cancel
// of the modal run.

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitAttendeeBids.h"
#include "client/projects/ui/UnitFormAttendeeBids.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitStringGrid.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/AttendeeBidsTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace permission_test;
using attendee_bids_test::ProjectXml;

class AttendeeBidsForm : public ::testing::Test {
protected:
  void SetUp() override { attendee_bids_test::ServeAttendeeRoles(*World.Service); }
  void TearDown() override {
    // A scripted prompt that never came is a failure too, so a refusal that silently stops
    // happening is noticed.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }

  // Calls OnChange itself after setting the index, since that handler is what loads the attendee.
  // The handler may put the box back, so callers check the text afterwards. A failed ASSERT_GE
  // leaves only this helper, not the test that called it.
  static void Choose(TFormAttendeeBids& form, const std::string& company) {
    const int index = form.ComboBoxAttendee->findText(QString::fromStdString(company));
    ASSERT_GE(index, 0) << company;
    form.ComboBoxAttendee->SetItemIndex(index);
    form.ComboBoxAttendee->OnChange(form.ComboBoxAttendee);
  }
  // Starts at 1 because row 0 holds the headings. The match is by part of the text, first hit
  // wins, so "Wrap" finds "Lot 3: Wrap". A missing name is recorded as a failure and row 1
  // returned, which keeps the caller on a real row.
  static int RowOf(TFormAttendeeBids& form, const std::string& name) {
    for (int row = 1; row < form.Grid->RowCount(); ++row)
      if (form.Grid->CellText(0, row).find(name) != std::string::npos) return row;
    ADD_FAILURE() << name;
    return 1;
  }
  // Key presses as the keyboard sends them: to the grid, which opens the editor on the first.
  static void Keys(TFormAttendeeBids& form, const std::string& keys) {
    for (char ch : keys) {
      // Looked up again for each key: the first press goes to the grid and may open an editor, and
      // the following ones must then reach that editor.
      QWidget* target = form.Grid->indexWidget(form.Grid->currentIndex());
      if (!target) target = form.Grid;
      // Qt's key codes for letters and digits equal the upper-case character codes, so 'x' becomes
      // Qt::Key_X; backspace has a code of its own.
      const int key = ch == '\b' ? static_cast<int>(Qt::Key_Backspace) : QChar(ch).toUpper().unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(ch)));
      QApplication::sendEvent(target, &press);
    }
  }
  static std::string EditorText(TFormAttendeeBids& form) {
    auto* editor = qobject_cast<QLineEdit*>(form.Grid->indexWidget(form.Grid->currentIndex()));
    // The marker text keeps "no editor open" apart from an open editor that is empty.
    return editor ? editor->text().toStdString() : std::string("(no editor)");
  }
  // Clicks the cell, types, and clicks the first row's bid cell (the second from the first).
  static void Type(TFormAttendeeBids& form, const std::string& rowName, const std::string& keys) {
    const int row = RowOf(form, rowName);
    form.Grid->SetCell(2, row);
    Keys(form, keys);
    // The entry is only taken when the cell is left, so the target must be a different row; from
    // row 1 that is row 2.
    form.Grid->SetCell(2, row == 1 ? 2 : 1);
  }
  static TXMLNodeList BidsOn(const TXMLNode& event, const char* lotId, const char* attendee) {
    return event.SelectNodes(std::string("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '") + lotId +
                             "']/qn:bidhistory/qn:bid[@eventattendeeid = '" + attendee + "']");
  }
  // Parses the XML the form hands out instead of looking into its model, so it shows what a caller
  // would receive. The new document needs its own EnsureQnSelection before "qn:" paths work on it.
  static TXMLNode Changed(TFormAttendeeBids& form) {
    const TXMLNode event = LoadXML(form.GetEventXML());
    EnsureQnSelection(event);
    return event;
  }

  TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it holds on to it; members are destroyed in reverse, so the
  // scope ends first.
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(AttendeeBidsForm, TypingSwitchingAttendeesAndFinish) {
  TFormAttendeeBids form;
  form.LoadEvent(ProjectXml());
  EXPECT_EQ(form.Caption(), "Preliminary Bids");
  EXPECT_EQ(form.LabelTitle->text().toStdString(), "Preliminary Bids");
  EXPECT_EQ(form.GroupBoxAttendee->title().toStdString(), "Select Attendee:");
  EXPECT_EQ(form.ComboBoxAttendee->Items(), (std::vector<std::string>{"Northwind", "Harbor", "Quiet Co"}));
  EXPECT_EQ(form.ComboBoxAttendee->ItemIndex(), -1) << "no attendee at first";
  EXPECT_EQ(form.Grid->RowCount(), 2);
  EXPECT_EQ(form.Grid->CellText(2, 0), "Bid Amount");
  Keys(form, "5");
  EXPECT_EQ(EditorText(form), "(no editor)") << "nothing to edit without an attendee";

  // The owner-drawn list lines are 3 pixels taller than the default.
  QStyleOptionViewItem option;
  option.initFrom(form.ComboBoxAttendee->view());
  const QModelIndex first = form.ComboBoxAttendee->model()->index(0, 0);
  EXPECT_GE(form.ComboBoxAttendee->itemDelegate()->sizeHint(option, first).height(),
            form.ComboBoxAttendee->fontMetrics().height() + 3);

  Choose(form, "Northwind");
  form.show();
  ASSERT_EQ(form.Grid->RowCount(), 7);
  EXPECT_EQ(form.Grid->CellText(0, 5), "Lot 3: Wrap");
  EXPECT_EQ(form.Grid->CellText(2, 5), "100.00 EUR");
  // Letters never reach the cell; the amount is typed in the lot's currency.
  const int wrap = RowOf(form, "Wrap");
  form.Grid->SetCell(2, wrap);
  // The first three presses empty the amount of 100, "3" and "0" are taken and "x" is dropped,
  // leaving 30.
  Keys(form, "\b\b\b3x0");
  EXPECT_EQ(EditorText(form), "30");
  form.Grid->SetCell(2, 1);
  // The grid shows the lot's currency while the document keeps another: a stored 50 is shown as
  // 100.00 EUR, so the typed 30 is stored as 15.
  EXPECT_EQ(GetAttribute(BidsOn(form.Model().Event(), "643", "71")[0], "bidamount"), "15");
  EXPECT_EQ(form.Grid->CellText(2, wrap), "30.00 EUR");
  // The ItemBid lot's row is a total: no editor opens on it.
  form.Grid->SetCell(2, RowOf(form, "Boxes"));
  Keys(form, "7");
  EXPECT_EQ(EditorText(form), "(no editor)");
  form.grab().save(QString::fromStdString(TestOutputPath("prelim-attendee-bids.png")));

  Choose(form, "Harbor");
  EXPECT_EQ(form.Grid->RowCount(), 8);
  Type(form, "Tape", "40");
  EXPECT_EQ(BidsOn(form.Model().Event(), "646", "72").Count(), 1);

  form.ActionFinish->Execute();
  EXPECT_EQ(form.ModalResult(), mrOk);
  const TXMLNode changed = Changed(form);
  // Northwind's bid was entered before the switch to Harbor; finding it here proves that the
  // switch did not discard it. Harbor's 40 is stored as 44, converted the other way from Wrap.
  EXPECT_EQ(GetAttribute(BidsOn(changed, "643", "71")[0], "modified"), "true");
  EXPECT_EQ(GetAttribute(BidsOn(changed, "646", "72")[0], "bidamount"), "44");
  form.hide();
}

TEST_F(AttendeeBidsForm, RefusalsKeepTheCellTheAttendeeAndTheForm) {
  TFormAttendeeBids form;
  form.LoadEvent(ProjectXml());
  form.show();
  Choose(form, "Northwind");

  // "-" and digits pass the keys, yet "1-2" is no number: the cell keeps the focus.
  const int wrap = RowOf(form, "Wrap");
  form.Grid->SetCell(2, wrap);
  Prompt.ExpectMessageDlg("Please enter a numeric value for the bid.", mrOk);
  Keys(form, "\b\b\b1-2");
  form.Grid->SetCell(2, 1);
  // The refused move puts the grid back on the Wrap row with the bad text still in it, while the
  // document keeps the old 50.
  EXPECT_EQ(form.Grid->Row(), wrap);
  EXPECT_EQ(form.Grid->CellText(2, wrap), "1-2");
  EXPECT_EQ(GetAttribute(BidsOn(form.Model().Event(), "643", "71")[0], "bidamount"), "50");
  form.Grid->SetCell(2, wrap);
  // "1-2" is three characters, so three backspaces clear it; 8 in the lot's currency is then
  // stored as 4.
  Keys(form, "\b\b\b8");
  form.Grid->SetCell(2, 1);
  EXPECT_EQ(GetAttribute(BidsOn(form.Model().Event(), "643", "71")[0], "bidamount"), "4");

  // A partial ItemBid lot: the attendee cannot be left, nor the form finished.
  Type(form, "Small", "10");
  Prompt.ExpectMessageDlg("ItemBid lots that have partial bids", mrOk);
  Choose(form, "Harbor");
  EXPECT_EQ(form.ComboBoxAttendee->Text(), "Northwind");
  EXPECT_EQ(form.Grid->RowCount(), 7);
  // The message has to be scripted again, since each attempt to leave or finish checks the lots
  // anew and asks once.
  Prompt.ExpectMessageDlg("ItemBid lots that have partial bids", mrOk);
  form.ActionFinish->Execute();
  // mrNone means a modal run would go on, so the user can still complete the lot.
  EXPECT_EQ(form.ModalResult(), mrNone);

  // With both Small and Large filled in the lot is no longer partial: Boxes shows its total and
  // the attendee can be left.
  Type(form, "Large", "20");
  EXPECT_EQ(form.Grid->CellText(2, RowOf(form, "Boxes")), "$90.00");
  Choose(form, "Harbor");
  EXPECT_EQ(form.Grid->RowCount(), 8);
  form.hide();
}

TEST_F(AttendeeBidsForm, ExecuteHandsBackTheDocumentOnlyOnFinish) {
  struct TCase {
    const char* EventAttributes;
    bool Finish;
    const char* Caption;
  } const cases[] = {{"", true, "Preliminary Bids"}, {"eventtype=\"1\"", false, "Sealed Bids"}};
  for (const TCase& c : cases) {
    TFormAttendeeBids form;
    std::string seenCaption;
    // The callback runs inside Execute below, with the form that is being shown. It returns mrNone
    // so that the result comes from the button clicked, not from the script.
    Prompt.ExpectModal("TFormAttendeeBids", [&](IModalForm& modal) {
      auto& shown = dynamic_cast<TFormAttendeeBids&>(modal);
      seenCaption = shown.Caption();
      Choose(shown, "Harbor");
      Type(shown, "Tape", "40");
      if (c.Finish) {
        shown.ButtonFinish->Click();
        return mrNone;
      }
      shown.ButtonCancel->Click();
      return mrNone;
    });
    EXPECT_EQ(form.Execute(ProjectXml(c.EventAttributes)), c.Finish) << c.Caption;
    EXPECT_EQ(seenCaption, c.Caption);
    // Finish doubles as the project kind here: the finished case is the plain project with help
    // page 4210, the cancelled one the sealed project with 4300. A new case that breaks this
    // pairing needs its own help column.
    EXPECT_EQ(form.ActionHelp->HelpContext(), c.Finish ? 4210 : 4300);
    if (c.Finish) {
      EXPECT_EQ(BidsOn(Changed(form), "646", "72").Count(), 1);
    }
  }
}

}  // namespace
