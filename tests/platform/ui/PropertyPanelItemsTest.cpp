// What the inspector's rows offer their descendants: a font of their own, an editor whose text
// cannot change, spin rows that may stay empty, drop-downs that open at once, option rows and a
// button handler per row.

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitNextPropertyPanel.h"

namespace {

// A drop-down that opens with its editor.
class TOpeningComboItem : public TNxComboBoxItem {
protected:
  // The base class hands the new editor to this hook, so the list is asked for with each editor
  // the row gets and no test code has to open it.
  void EditorCreated(QWidget* editor) override { DropDownAtOnce(editor); }
};

// Every test starts with a shown form and an inspector of the same size on it. The members of this
// class go before the base class's destructor runs, so its check for prompts that never came
// covers the closing of the form too.
class InspectorItemsTest : public UiTest {
protected:
  InspectorItemsTest() : Form(std::make_unique<TForm>()), Inspector(new TNextInspector(Form.get(), "Inspector")) {
    Form->resize(400, 300);
    Inspector->resize(400, 300);
    Form->show();
  }
  // Looks the editor up by object name at each call and gives nullptr when there is none. Tests
  // ask again after every edit() instead of keeping an old pointer.
  QWidget* Editor() const { return Inspector->findChild<QWidget*>("InplaceEditor"); }
  // Opens the row's editor, puts the text in and applies it.
  void Type(TNxInspectorItem* item, const std::string& text) {
    // Column 1 holds the value and column 0 the caption. This helper suits rows whose editor is
    // itself a line edit; a button row wraps its line edit in another widget and would fail the
    // check below.
    Inspector->edit(Inspector->IndexOfItem(item, 1));
    auto* edit = qobject_cast<QLineEdit*>(Editor());
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(edit, nullptr);
    // setText replaces the whole text without key events, so nothing has to be selected first.
    edit->setText(QString::fromStdString(text));
    Inspector->EndEditing();
  }

  // Declared before Inspector because members are initialised in this order and the inspector's
  // constructor takes Form.get().
  std::unique_ptr<TForm> Form;
  TNextInspector* Inspector;
};

}  // namespace

TEST_F(InspectorItemsTest, ARowsFontShowsInBothColumnsAndBoldStaysOnTheCaption) {
  auto* row = Inspector->Add<TNxTextItem>(nullptr);
  // Without a font of its own the row answers with the inspector's font.
  EXPECT_FALSE(row->HasFont());
  EXPECT_EQ(row->Font(), Inspector->font());
  QFont font = Inspector->font();
  font.setItalic(true);
  row->SetFont(font);
  // Bold is set apart from the font: the italic of the font must reach columns 0 and 1, the bold
  // column 0 alone.
  row->SetBold(true);
  QAbstractItemModel* model = Inspector->model();
  const QFont caption = model->data(Inspector->IndexOfItem(row, 0), Qt::FontRole).value<QFont>();
  const QFont value = model->data(Inspector->IndexOfItem(row, 1), Qt::FontRole).value<QFont>();
  EXPECT_TRUE(caption.italic());
  EXPECT_TRUE(caption.bold());
  EXPECT_TRUE(value.italic());
  EXPECT_FALSE(value.bold());
}

TEST_F(InspectorItemsTest, AReadOnlyEditorKeepsItsTextButItsButtonStillWorks) {
  auto* row = Inspector->Add<TNxButtonItem>(nullptr);
  row->SetAsString("kept");
  row->SetEditorReadOnly(true);
  std::vector<std::string> clicks;
  // Both handlers write to one list, so the check below also proves the order: the row's handler
  // runs before the inspector's.
  row->OnToolButtonClick = [&](TNxInspectorItem*) { clicks.push_back("row"); };
  Inspector->OnToolButtonClick = [&](TNextInspector*, TNxInspectorItem*) { clicks.push_back("inspector"); };
  Inspector->edit(Inspector->IndexOfItem(row, 1));
  ASSERT_NE(Editor(), nullptr);
  auto* edit = Editor()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  // Typed as key events on purpose: setText would change even a read-only line edit and prove
  // nothing.
  TypeText(edit, "xyz");
  EXPECT_EQ(edit->text().toStdString(), "kept");
  Editor()->findChild<QToolButton*>("Button")->click();
  EXPECT_EQ(clicks, (std::vector<std::string>{"row", "inspector"}));

  // The flag is checked on an editor opened after the change, so the open one is ended first.
  row->SetEditorReadOnly(false);
  Inspector->EndEditing();
  Inspector->edit(Inspector->IndexOfItem(row, 1));
  ASSERT_NE(Editor(), nullptr);
  EXPECT_FALSE(Editor()->findChild<QLineEdit*>()->isReadOnly());
}

TEST_F(InspectorItemsTest, ASpinRowStaysEmptyOnlyWhenItAllowsIt) {
  struct TCase {
    bool AllowEmpty;
    std::string Typed;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      // A row that cannot be empty keeps its value when its text is emptied.
      {true, "", ""}, {false, "", "7"}, {true, "4.5", "4.5"}, {false, "4.5", "4.5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.AllowEmpty ? "empty allowed, " : "no empty, ") + "typed '" + c.Typed + "'");
    // Drops the row of the previous case; its pointer must not be used after this.
    Inspector->ClearItems();
    auto* spin = Inspector->Add<TNxSpinItem>(nullptr);
    spin->SetAllowEmpty(c.AllowEmpty);
    // Every case starts from 7, so for {false, "", "7"} the emptied text is refused and the old
    // value returns.
    spin->SetAsString("7");
    Type(spin, c.Typed);
    EXPECT_EQ(spin->AsString(), c.Expected);
    EXPECT_EQ(spin->DisplayText(), c.Expected);
  }
}

// The inspector's number cells are number fields: a typed text that is no number is reported and
// the row keeps its value; a number in the locale's format is taken.
TEST_F(InspectorItemsTest, ASpinRowKeepsItsValueForATextThatIsNoNumber) {
  auto* spin = Inspector->Add<TNxSpinItem>(nullptr);
  spin->SetAsString("7");
  Inspector->edit(Inspector->IndexOfItem(spin, 1));
  auto* edit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  // The selection makes the first key replace the 7; without it the typed letters would join the
  // old text.
  edit->selectAll();
  TypeText(edit, "12x5");
  // The field takes the x while typing; the refusal comes when the editing ends.
  EXPECT_EQ(edit->text().toStdString(), "12x5");
  // Must be announced before EndEditing, because the message comes up inside that call.
  Prompt.ExpectMessageDlg("'12x5' is not a valid floating point value", mrOk);
  Inspector->EndEditing();
  EXPECT_EQ(spin->AsString(), "7");
  // The comma groups thousands here and is gone from the stored value: 1,234.5 becomes 1234.5.
  Type(spin, "1,234.5");
  EXPECT_EQ(spin->AsString(), "1234.5");
}

TEST_F(InspectorItemsTest, ADropDownCanOpenItsListWithTheEditor) {
  auto* plain = Inspector->Add<TNxComboBoxItem>(nullptr);
  auto* opening = Inspector->Add<TOpeningComboItem>(nullptr);
  for (TNxComboBoxItem* item : {static_cast<TNxComboBoxItem*>(plain), static_cast<TNxComboBoxItem*>(opening)})
    item->Lines() = {"One", "Two"};

  Inspector->edit(Inspector->IndexOfItem(plain, 1));
  // Events run before the check for the plain row too, so a list that opened late would be
  // noticed.
  QCoreApplication::processEvents();
  auto* combo = qobject_cast<QComboBox*>(Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->view()->isVisible());
  Inspector->EndEditing();

  Inspector->edit(Inspector->IndexOfItem(opening, 1));
  QCoreApplication::processEvents();
  combo = qobject_cast<QComboBox*>(Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->view()->isVisible());
  // Closes the popup before the fixture destroys the form.
  combo->hidePopup();
}

TEST_F(InspectorItemsTest, OptionRowsCheckOneAtATimeAmongTheirSiblings) {
  auto* section = Inspector->Add<TNxTextItem>(nullptr);
  auto* first = Inspector->Add<TNxRadioItem>(section);
  auto* second = Inspector->Add<TNxRadioItem>(section);
  auto* other = Inspector->Add<TNxRadioItem>(nullptr);  // another level
  other->SetChecked(true);
  second->SetAlignment(TNxAlignment::taRightJustify);
  QAbstractItemModel* model = Inspector->model();
  EXPECT_EQ(model->data(Inspector->IndexOfItem(second, 1), Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));

  first->SetChecked(true);
  // Goes through the model with the check state role, as a click in the view does, not through
  // SetChecked. Checking second clears first, its sibling under section, while other, which has no
  // parent row, keeps its check.
  model->setData(Inspector->IndexOfItem(second, 1), Qt::Checked, Qt::CheckStateRole);
  EXPECT_FALSE(first->Checked());
  EXPECT_TRUE(second->Checked());
  EXPECT_TRUE(other->Checked());
  // A click on the checked option leaves it checked.
  model->setData(Inspector->IndexOfItem(second, 1), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_TRUE(second->Checked());
  EXPECT_EQ(model->data(Inspector->IndexOfItem(second, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
}
