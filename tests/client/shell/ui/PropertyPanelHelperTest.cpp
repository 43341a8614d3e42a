// The inspector binding: every row kind over each starting state of its attribute, the special
// rows (HTML, long text, date and time), the hooks on the inspector and row replacement.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/UnitNextPropertyPanelText.h"
#include "client/shell/ui/UnitFormHTMLEditorPrompt.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/shell/ui/UnitNextPropertyPanelHelper.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"

namespace {

// The data object that the rows are bound to. It declares no properties of its own; the tests ask
// for them by name.
class TInspected : public TQVDataObject {
  QV_DATA_OBJECT(TInspected, TQVDataObject)
};

// Exists only to be refused: it is a sibling of TInspected, not a descendant, so the inspector
// helper must not accept it.
class TOtherInspected : public TQVDataObject {
  QV_DATA_OBJECT(TOtherInspected, TQVDataObject)
};

}  // namespace

const TQVDataObjectClass TInspected::ClassInfo =
    TQVDataObjectClass::Of<TInspected>("TInspected").WithElementName("qn:inspected");
const TQVDataObjectClass TOtherInspected::ClassInfo =
    TQVDataObjectClass::Of<TOtherInspected>("TOtherInspected").WithElementName("qn:otherinspected");

namespace {

// Options A = 10, B = 20, C = 30.
class TStateHelper : public TNextPropertyHelperEnumeration {
  NEXT_PROPERTY_HELPER_CLASS(TStateHelper, TNextPropertyHelperEnumeration)
  void FillOptions() override {
    // The caption is what the row shows, the number is what the attribute stores: an attribute of
    // 20 appears as "B".
    AddOption("A", 10);
    AddOption("B", 20);
    AddOption("C", 30);
  }
};

}  // namespace

// Naming the parent's class info here links this class into the chain that InheritsFrom follows.
const TNextPropertyHelperClass TStateHelper::ClassInfo =
    TNextPropertyHelperClass::Of<TStateHelper>("TStateHelper", &TNextPropertyHelperEnumeration::ClassInfo);

namespace {

// Rows are added by the test's build function.
class TTestInspectorHelper : public TNextInspectorHelper {
public:
  // The base builds first, then the test's function adds its rows. Without a function the
  // inspector gets no rows from the test.
  void BuildItems() override {
    TNextInspectorHelper::BuildItems();
    if (Build) Build(*this);
  }
  // Bind measures the given object against this class and throws "invalid inspector class" when it
  // does not fit.
  const TQVDataObjectClass& DataObjectClass() const override { return TInspected::ClassInfo; }
  std::function<void(TTestInspectorHelper&)> Build;
};

// Gives each test a shown window with an inspector, an empty data object and a scripted prompt.
// The usual path is BindRows to make the rows, TypeIntoRow or ClickCheckBox to change them,
// SaveAll on the helper to write them, and Attribute to read the result.
class InspectorHelperTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The namespace declarations, the time zone and the browser factory are global settings, so
    // TearDown has to undo them or they would reach the tests that follow.
    SavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    // A fixed zone with summer time makes the conversions between local time and UTC predictable
    // on any machine.
    SetLocalTimeZone("Europe/Berlin");
    SetNxHTMLItemBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Window = std::make_unique<QWidget>();
    Window->resize(420, 320);
    // The window is the parent and owns the inspector, so the plain pointer must not be deleted.
    Inspector = new TNextInspector(Window.get(), "Inspector");
    Inspector->resize(420, 320);
    Window->show();
    Object = TInspected::Create();
  }
  void TearDown() override {
    // The helper goes first: its destructor takes its handlers off the inspector, which must still
    // exist then.
    Helper.reset();
    SetNxHTMLItemBrowserFactory({});
    SetLocalTimeZone("");
    GQVDataObjectXMLNamespaces = SavedNamespaces;
  }

  // Binds a helper whose one section holds the rows that add makes.
  void BindRows(std::function<void(TTestInspectorHelper&, TNextPropertyHelperBase* section)> add) {
    // A new helper replaces the previous one, so row pointers from an earlier call are dead
    // afterwards. The function is kept and runs again on a later Bind, so whatever it captured by
    // reference must still be alive then.
    Helper = std::make_unique<TTestInspectorHelper>();
    Helper->Build = [add](TTestInspectorHelper& helper) { add(helper, helper.AddSection("General")); };
    Helper->Bind(Inspector, *Object);
  }

  // Finds the open cell editor by its object name; null means that no cell is being edited.
  QWidget* Editor() const { return Inspector->findChild<QWidget*>("InplaceEditor"); }
  // Some editors are a line edit themselves, others contain one beside a button; both forms are
  // handled. Null when no editor is open or it has no line edit.
  QLineEdit* EditorLine() const {
    QWidget* editor = Editor();
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit;
    return editor ? editor->findChild<QLineEdit*>() : nullptr;
  }
  // Opens the row's editor, puts the text in it and ends the edit as the user would.
  void TypeIntoRow(TNxInspectorItem* item, const std::string& text) {
    // Column 1 is the value column, the one that opens an editor.
    Inspector->SetSelectedItem(item);
    Inspector->edit(Inspector->IndexOfItem(item, 1));
    QWidget* editor = Editor();
    // A failed assertion leaves only this function. The calling test goes on and may report
    // further failures that follow from this one.
    ASSERT_NE(editor, nullptr) << item->Caption();
    if (auto* combo = qobject_cast<TComboBox*>(editor)) {
      combo->SetText(text);
    } else {
      QLineEdit* edit = EditorLine();
      ASSERT_NE(edit, nullptr);
      edit->setText(QString::fromStdString(text));
    }
    // Ending the edit moves the text into the row only. The object's attribute changes later, in
    // SaveAll.
    Inspector->EndEditing();
  }
  // Sets the opposite check state through the model, because a check box row is switched without
  // opening an editor.
  void ClickCheckBox(TNxInspectorItem* item) {
    Inspector->model()->setData(Inspector->IndexOfItem(item, 1), item->AsBoolean() ? Qt::Unchecked : Qt::Checked,
                                Qt::CheckStateRole);
  }
  // An absent attribute reads as an empty text, which is how the tests recognise a removed one.
  std::string Attribute(const std::string& name) const { return Object->Parser().GetAttribute(name); }

  std::string SavedNamespaces;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt so that it is destroyed before the prompt it refers to.
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<QWidget> Window;
  TNextInspector* Inspector = nullptr;
  std::unique_ptr<TInspected> Object;
  // Declared last, so it would be the first member destroyed even if TearDown had not released it.
  std::unique_ptr<TTestInspectorHelper> Helper;
};

// ---- Every row kind over every starting state ---------------------------------------------------

enum class TStart { Absent, AbsentWithDefault, Present };

// One line of the table of row kinds. Each vector with entries has three, indexed by TStart: 0 for
// an absent attribute, 1 for an absent one with a default, 2 for a stored one.
struct TRowKindCase {
  const char* Kind;
  std::string Name;
  // The property over the object, with or without the default.
  std::function<TQVProperty&(TQVDataObject&, bool withDefault)> Property;
  // Null leaves the choice of the row kind to the property's class.
  const TNextPropertyHelperClass* HelperClass;
  std::string Stored;                      // the attribute when present
  std::vector<std::string> Shown;          // the row's text per start
  std::vector<std::string> SavedUntouched;  // the attribute after saving per start ("" absent)
  // When false, SavedCleared stays empty and must not be indexed.
  bool CanClear;                           // typing an empty text (check boxes cannot)
  std::vector<std::string> SavedCleared;
  // Check box rows take no text, so an empty value here means a click and not the typing of
  // nothing.
  std::string Typed;                       // typed into the row; empty: a click
  std::vector<std::string> SavedEdited;
};

// googletest finds this overload by the argument's type and prints the kind where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TRowKindCase& c, std::ostream* out) { *out << c.Kind; }

// Delays the creation of the property until a test has its object, since each start needs a fresh
// one. The name is kept as a pointer, so it must be a literal or live equally long.
template <class P>
std::function<TQVProperty&(TQVDataObject&, bool)> PropertyOf(const char* name, TQVVariant defaultValue) {
  return [name, defaultValue](TQVDataObject& object, bool withDefault) -> TQVProperty& {
    return withDefault ? object.GetProperty<P>(name, defaultValue) : object.GetPropertyNoDefault<P>(name);
  };
}

std::vector<TRowKindCase> RowKindCases() {
  // The default is wrapped as plain text, so the row shows "Standard" and can still be typed over,
  // unlike the formatted HTML of the stored case.
  const std::string wrappedDefault = NxPlainTextHTML("Standard");
  // Dates are shown and typed in the short date format.
  const std::string march4 = DateToStr(EncodeDate(2026, 3, 4));
  const std::string march14 = DateToStr(EncodeDate(2026, 3, 14));
  const std::string may6 = DateToStr(EncodeDate(2026, 5, 6));
  // Saving writes what the row shows, even untouched. The integer row with default 3 saves "3",
  // cleared it removes the attribute in spite of the default, and typing 12 saves "12". A boolean
  // has no empty state: absent without a default shows False and saves "0". The reverse boolean
  // flips only the display, so a stored "1" shows False and one click on it saves "0".
  return {
      {"string", "name", PropertyOf<TQVStringProperty>("name", "Beta"), nullptr, "Alpha",
       {"", "Beta", "Alpha"}, {"", "Beta", "Alpha"}, true, {"", "", ""}, "Gamma", {"Gamma", "Gamma", "Gamma"}},
      {"integer", "count", PropertyOf<TQVIntegerProperty>("count", 3), nullptr, "7",
       {"", "3", "7"}, {"", "3", "7"}, true, {"", "", ""}, "12", {"12", "12", "12"}},
      {"float", "price", PropertyOf<TQVFloatProperty>("price", 1.25), nullptr, "2.5",
       {"", "1.25", "2.5"}, {"", "1.25", "2.5"}, true, {"", "", ""}, "4.75", {"4.75", "4.75", "4.75"}},
      {"boolean", "sealed", PropertyOf<TQVBooleanProperty>("sealed", true), nullptr, "1",
       {"False", "True", "True"}, {"0", "1", "1"}, false, {}, "", {"1", "0", "0"}},
      {"reverse boolean", "hidden", PropertyOf<TQVBooleanProperty>("hidden", true),
       &TNextPropertyHelperBooleanReverse::ClassInfo, "1",
       {"True", "False", "False"}, {"0", "1", "1"}, false, {}, "", {"1", "0", "0"}},
      {"enumeration", "state", PropertyOf<TQVEnumerationProperty>("state", 30), &TStateHelper::ClassInfo, "20",
       {"", "C", "B"}, {"", "30", "20"}, true, {"", "", ""}, "A", {"10", "10", "10"}},
      {"combo text", "city", PropertyOf<TQVStringProperty>("city", "Bern"),
       &TNextPropertyHelperComboBoxTextEdit::ClassInfo, "Genf",
       {"", "Bern", "Genf"}, {"", "Bern", "Genf"}, true, {"", "", ""}, "Basel", {"Basel", "Basel", "Basel"}},
      {"date", "due", PropertyOf<TQVDateProperty>("due", double(EncodeDate(2026, 3, 14))), nullptr,
       "2026-03-04T00:00:00", {"", march14, march4}, {"", "2026-03-14T00:00:00", "2026-03-04T00:00:00"}, true, {"", "", ""},
       may6, {"2026-05-06T00:00:00", "2026-05-06T00:00:00", "2026-05-06T00:00:00"}},
      // Formatted HTML cannot be typed over: the cell keeps the value.
      {"HTML", "notes", PropertyOf<TQVHTMLProperty>("notes", wrappedDefault), nullptr, "<p>Hello <b>World</b></p>",
       {"", "Standard", "Hello \r\nWorld"}, {"", wrappedDefault, "<p>Hello <b>World</b></p>"}, true,
       {"", "", "<p>Hello <b>World</b></p>"}, "x",
       {NxPlainTextHTML("x"), NxPlainTextHTML("x"), "<p>Hello <b>World</b></p>"}},
      {"long text", "remarks", PropertyOf<TQVStringProperty>("remarks", "One\r\nTwo"), &TNextPropertyHelperMemo::ClassInfo,
       "line one\r\nline two", {"", "One Two", "line one line two"}, {"", "One\r\nTwo", "line one\r\nline two"}, true,
       {"", "", ""}, "single", {"single", "single", "single"}},
  };
}

// Runs the table against the inspector, one test instance per row kind.
class RowKindTest : public InspectorHelperTest, public ::testing::WithParamInterface<TRowKindCase> {
protected:
  // Makes a fresh object and binds one row to it. The attribute is set before the property is
  // requested, so the row loads the stored value. The returned pointer belongs to the helper and
  // lasts until the next bind.
  TNextPropertyHelper* BindCase(TStart start) {
    const TRowKindCase& c = GetParam();
    Object = TInspected::Create();
    if (start == TStart::Present) Object->Parser().SetAttribute(c.Name, c.Stored);
    TQVProperty& property = c.Property(*Object, start == TStart::AbsentWithDefault);
    TNextPropertyHelper* row = nullptr;
    BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
      row = helper.AddProperty(section, c.Kind, c.HelperClass, property);
    });
    return row;
  }
  static std::string Shown(TNxInspectorItem* item) {
    // A check box row is compared by its state, written as the words used in the table.
    if (item->IsCheckBox()) return item->AsBoolean() ? "True" : "False";
    return item->DisplayText();
  }
};

// Takes each start through up to three rounds: save untouched, save cleared, save edited. Each
// round binds anew, because the save before it has already changed the object.
TEST_P(RowKindTest, LoadsAndSavesEachStartingState) {
  const TRowKindCase& c = GetParam();
  for (TStart start : {TStart::Absent, TStart::AbsentWithDefault, TStart::Present}) {
    // The enumerator's value is the index into the vectors of the case, so the order of TStart and
    // the order of the table entries belong together.
    const size_t s = static_cast<size_t>(start);
    SCOPED_TRACE(std::string(c.Kind) + " start " + std::to_string(s));

    TNextPropertyHelper* row = BindCase(start);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Shown(row->Item()), c.Shown[s]);
    Helper->SaveAll();
    EXPECT_EQ(Attribute(c.Name), c.SavedUntouched[s]) << "untouched";

    if (c.CanClear) {
      row = BindCase(start);
      TypeIntoRow(row->Item(), "");
      Helper->SaveAll();
      EXPECT_EQ(Attribute(c.Name), c.SavedCleared[s]) << "cleared";
    }

    row = BindCase(start);
    // A check box is flipped from its loaded state, so the expected result depends on the start:
    // absent goes from "0" to "1", the other two from "1" to "0".
    if (c.Typed.empty()) {
      ClickCheckBox(row->Item());
    } else {
      TypeIntoRow(row->Item(), c.Typed);
    }
    Helper->SaveAll();
    EXPECT_EQ(Attribute(c.Name), c.SavedEdited[s]) << "edited";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RowKindTest, ::testing::ValuesIn(RowKindCases()),
                         [](const auto& info) {
                           std::string name = info.param.Kind;
                           // googletest does not accept spaces in test names, so "reverse boolean"
                           // becomes "reverse_boolean". The cast matters because isalnum is
                           // undefined for negative char values.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(InspectorHelperTest, TheRowKindFollowsThePropertyClassUnlessTheCallerNamesOne) {
  // Pairs a property with the class the caller names, null for none, and the class the factory
  // should pick.
  struct TCase {
    std::function<TQVProperty&(TQVDataObject&)> Property;
    const TNextPropertyHelperClass* Given;
    const TNextPropertyHelperClass* Expected;
  };
  // Several property classes share a row kind: bit sets are edited as integers, time spans as
  // floats, foreign ids and compressed strings as plain strings. The last entry names the memo for
  // a string property, and that choice wins over the string row.
  const std::vector<TCase> cases = {
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVBitwiseProperty>("bits"); }, nullptr,
       &TNextPropertyHelperInteger::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVTimeSpanProperty>("span"); }, nullptr,
       &TNextPropertyHelperFloat::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVBooleanProperty>("flag"); }, nullptr,
       &TNextPropertyHelperBoolean::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVEnumerationProperty>("kind"); },
       nullptr, &TNextPropertyHelperEnumeration::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVHTMLProperty>("body"); }, nullptr,
       &TNextPropertyHelperHTML::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVDateProperty>("day"); }, nullptr,
       &TNextPropertyHelperDate::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVDateTimeProperty>("at"); }, nullptr,
       &TNextPropertyHelperDateTime::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVForeignIDProperty>("ref"); }, nullptr,
       &TNextPropertyHelperString::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVCompressedStringProperty>("z"); },
       nullptr, &TNextPropertyHelperString::ClassInfo},
      {[](TQVDataObject& o) -> TQVProperty& { return o.GetPropertyNoDefault<TQVStringProperty>("text"); },
       &TNextPropertyHelperMemo::ClassInfo, &TNextPropertyHelperMemo::ClassInfo},
  };
  for (const TCase& c : cases) {
    const TNextPropertyHelperClass& cls = TNextPropertyHelperFactory::HelperClassFor(c.Property(*Object), c.Given);
    // Compares addresses, as each helper class has one static ClassInfo object that stands for it.
    EXPECT_EQ(&cls, c.Expected) << cls.ClassName();
  }
  // The class itself names only the enumeration helper as its parent, so this also checks that the
  // chain continues up to the combo box helper.
  EXPECT_TRUE(TStateHelper::ClassInfo.InheritsFrom(TNextPropertyHelperComboBox::ClassInfo));
}

// ---- Enumerations and dates ---------------------------------------------------------------------

TEST_F(InspectorHelperTest, AnEnumerationValueNotAmongTheOptionsIsNoSelectionAndSavingRemovesIt) {
  // The options are 10, 20 and 30, so 99 matches none of them.
  Object->Parser().SetAttribute("state", "99");
  TNextPropertyHelper* row = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    row = helper.AddProperty(section, "State", &TStateHelper::ClassInfo,
                             Object->GetPropertyNoDefault<TQVEnumerationProperty>("state"));
  });
  auto* state = static_cast<TStateHelper*>(row);
  EXPECT_EQ(state->ComboBoxItem().ItemIndex(), -1);
  EXPECT_EQ(state->ComboBoxItem().Style(), TNxComboBoxStyle::dsDropDownList);
  // Captions are matched without regard to case, so "b" finds B with 20. An unknown caption gives
  // -1, which is therefore of no use as the value of a real option.
  EXPECT_EQ(state->FindValueByCaption("b"), 20);
  EXPECT_EQ(state->FindValueByCaption("D"), -1);
  // No selection is saved as no value: the unknown 99 is lost from the object although nobody
  // edited the row.
  Helper->SaveAll();
  EXPECT_EQ(Attribute("state"), "");
}

TEST_F(InspectorHelperTest, DateAndTimeRowsShowLocalTimeAndAnEmptiedTimeSavesMidnight) {
  // 09:30 UTC is 10:30 in Berlin in winter.
  Object->Parser().SetAttribute("starts", "2026-03-04T09:30:00");
  // Late in the evening in UTC, so that the local day in Berlin is already the next one and a
  // wrong conversion would show.
  Object->Parser().SetAttribute("due", "2026-03-04T23:30:00");
  TNextPropertyHelper* row = nullptr;
  TNextPropertyHelper* due = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    row = helper.AddProperty(section, "Start", nullptr, Object->GetPropertyNoDefault<TQVDateTimeProperty>("starts"));
    due = helper.AddProperty(section, "Due", nullptr, Object->GetPropertyNoDefault<TQVDateProperty>("due"));
  });
  // A date-and-time property is one helper with two rows, Item for the day and TimeItem for the
  // time. The caption gets a suffix on each.
  auto* dateTime = static_cast<TNextPropertyHelperDateTime*>(row);
  ASSERT_NE(dateTime->TimeItem(), nullptr);
  EXPECT_EQ(dateTime->Item()->Caption(), "Start (Date)");
  EXPECT_EQ(dateTime->TimeItem()->Caption(), "Start (Time)");
  EXPECT_EQ(dateTime->TimeItem()->Parent(), dateTime->Item()->Parent());
  // Either row leads back to the same helper, so code that starts from the time row reaches the
  // whole property.
  EXPECT_EQ(TNextPropertyHelperBase::FromItem(dateTime->TimeItem()), row);
  EXPECT_EQ(dateTime->Item()->DisplayText(), DateToStr(EncodeDate(2026, 3, 4)));
  EXPECT_EQ(dateTime->TimeItem()->DisplayText(), TimeToStr(EncodeTime(10, 30, 0, 0)));
  // A date row shows the stored day, not the local one (00:30 on the 5th in Berlin).
  EXPECT_EQ(due->Item()->DisplayText(), DateToStr(EncodeDate(2026, 3, 4)));

  TypeIntoRow(dateTime->TimeItem(), "");
  EXPECT_EQ(dateTime->TimeItem()->AsString(), "");
  Helper->SaveAll();
  // The day on display, 4 March, stays and the time falls back to 00:00. Berlin is one hour ahead
  // of UTC in winter, so the stored moment lies on the day before.
  EXPECT_EQ(Attribute("starts"), "2026-03-03T23:00:00");  // local midnight

  // A date row typed in summer with a time: local, stored as UTC.
  TypeIntoRow(dateTime->Item(), DateToStr(EncodeDate(2026, 7, 1)));
  // Berlin is two hours ahead of UTC in July, so 08:15 is stored as 06:15. The offset follows the
  // typed date, not the one loaded before.
  TypeIntoRow(dateTime->TimeItem(), TimeToStr(EncodeTime(8, 15, 0, 0)));
  Helper->SaveAll();
  EXPECT_EQ(Attribute("starts"), "2026-07-01T06:15:00");
}

// ---- HTML and long-text rows --------------------------------------------------------------------

TEST_F(InspectorHelperTest, TextTypedIntoAnHTMLRowIsWrappedAndFormattedHTMLIsReadOnly) {
  TNextPropertyHelper* row = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    row = helper.AddProperty(section, "Notes", nullptr, Object->GetPropertyNoDefault<TQVHTMLProperty>("notes"));
  });
  auto& item = static_cast<TNxHTMLItem&>(*row->Item());
  TypeIntoRow(&item, "a<b & 'c'");
  // Typed text is data, not markup: "<" and "&" are escaped, the apostrophe needs no escape here.
  // The surrounding element marks the value as plain text, and the row later relies on it to allow
  // typing.
  EXPECT_EQ(item.GetHTML(),
            "<nx:plaintext xmlns:nx=\"next-inspector-helper-1.0\">a&lt;b &amp; 'c'</nx:plaintext>");
  EXPECT_TRUE(item.IsPlainText());
  EXPECT_EQ(item.AsString(), "a<b & 'c'");
  // Opens the cell again to see that the wrapped value can still be edited.
  Inspector->edit(Inspector->IndexOfItem(&item, 1));
  ASSERT_NE(EditorLine(), nullptr);
  EXPECT_FALSE(EditorLine()->isReadOnly());
  Inspector->EndEditing();
  Helper->SaveAll();
  EXPECT_EQ(Attribute("notes"), item.GetHTML());

  // Without the wrapper the value counts as formatted. The row shows its text, one line per
  // paragraph and with entities decoded, but typing there would destroy the markup, so the line
  // edit is read-only.
  item.SetHTML("<p>One</p><p>Two &amp; more</p>");
  EXPECT_FALSE(item.IsPlainText());
  EXPECT_EQ(item.AsString(), "One\r\nTwo & more");
  Inspector->edit(Inspector->IndexOfItem(&item, 1));
  ASSERT_NE(EditorLine(), nullptr);
  EXPECT_TRUE(EditorLine()->isReadOnly());
  Inspector->EndEditing();
  // Opening and closing the cell must not write the shown text back over the markup.
  EXPECT_EQ(item.GetHTML(), "<p>One</p><p>Two &amp; more</p>");
}

TEST_F(InspectorHelperTest, TheHTMLRowsEllipsisOpensTheEditorWindowAndKeepsItsHTMLOnOKOnly) {
  // Starts from a wrapped plain text to see what the editor window is given for it.
  Object->Parser().SetAttribute("notes", NxPlainTextHTML("a<b"));
  TNextPropertyHelper* row = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    row = helper.AddProperty(section, "Notes", nullptr, Object->GetPropertyNoDefault<TQVHTMLProperty>("notes"));
  });
  auto& item = static_cast<TNxHTMLItem&>(*row->Item());
  // The click runs the modal window and returns only after it has closed, so the expected dialog
  // has to be registered with the prompt beforehand.
  auto clickEllipsis = [&] {
    Inspector->edit(Inspector->IndexOfItem(&item, 1));
    ASSERT_NE(Editor(), nullptr);
    auto* button = Editor()->findChild<QToolButton*>("Button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    button->click();
  };
  // Looks through the open forms. The null result also serves, further down, to show that the
  // window has been freed.
  auto editorForm = [] {
    for (TForm* form : TForm::Forms())
      if (auto* prompt = qobject_cast<TFormHTMLEditorPrompt*>(form)) return prompt;
    return static_cast<TFormHTMLEditorPrompt*>(nullptr);
  };

  // Runs while the window is up. It returns mrNone in both rounds, so the outcome comes from the
  // button that was clicked.
  Prompt.ExpectModal("TFormHTMLEditorPrompt", [&](IModalForm&) {
    TFormHTMLEditorPrompt* form = editorForm();
    auto* browser = static_cast<HeadlessBrowser*>(form->FrameHTMLEditor->Browser());
    EXPECT_TRUE(browser->IsDesignMode());
    // Given without the wrapper.
    EXPECT_EQ(browser->GetBodyText(), "a<b");
    browser->SetBodyHTML("<p>rich <b>text</b></p>");
    form->ButtonOK->Click();
    return mrNone;
  });
  clickEllipsis();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(item.GetHTML(), "<p>rich <b>text</b></p>");
  // The change to bold starts a new line in the shown text, just as "Hello \r\nWorld" does in the
  // table of row kinds.
  EXPECT_EQ(item.AsString(), "rich \r\ntext");

  Prompt.ExpectModal("TFormHTMLEditorPrompt", [&](IModalForm&) {
    TFormHTMLEditorPrompt* form = editorForm();
    // The same steps with Cancel: the changed body is thrown away and the row keeps the HTML from
    // the first round.
    static_cast<HeadlessBrowser*>(form->FrameHTMLEditor->Browser())->SetBodyHTML("<p>dropped</p>");
    form->ButtonCancel->Click();
    return mrNone;
  });
  clickEllipsis();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(item.GetHTML(), "<p>rich <b>text</b></p>");
  EXPECT_EQ(editorForm(), nullptr);  // freed
  // Until here only the row has changed; this call carries its HTML into the attribute.
  Helper->SaveAll();
  EXPECT_EQ(Attribute("notes"), "<p>rich <b>text</b></p>");
}

TEST_F(InspectorHelperTest, ALongTextRowJoinsItsLinesAndItsDialogEditsTheWholeText) {
  Object->Parser().SetAttribute("remarks", "line one\r\nline two");
  TNextPropertyHelper* row = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    row = helper.AddProperty(section, "Remarks", &TNextPropertyHelperMemo::ClassInfo,
                             Object->GetPropertyNoDefault<TQVStringProperty>("remarks"));
  });
  auto& item = static_cast<TNxMemoItem&>(*row->Item());
  EXPECT_EQ(item.AsString(), "line one line two");
  // Opening and closing the cell keeps both lines.
  Inspector->edit(Inspector->IndexOfItem(&item, 1));
  // The cell shows the lines joined by a space. If closing it without a change wrote that text
  // back, the line break would be lost.
  Inspector->EndEditing();
  EXPECT_EQ(item.GetFullText(), "line one\r\nline two");

  Prompt.ExpectModal("TFormNxMemoEditor", [&](IModalForm&) {
    TFormNxMemoEditor* dialog = nullptr;
    // The dialog is created inside the row's own code, so it has to be looked up among the open
    // forms.
    for (TForm* form : TForm::Forms())
      if (auto* memo = qobject_cast<TFormNxMemoEditor*>(form)) dialog = memo;
    EXPECT_EQ(dialog->Caption(), "Long Text Editor");
    EXPECT_EQ(dialog->LabelCaption->text().toStdString(), "Remarks");
    // The memo control works with "\n" alone. The breaks turn back into "\r\n" on the way to the
    // row, as the saved attribute below shows.
    EXPECT_EQ(dialog->Memo->toPlainText().toStdString(), "line one\nline two");
    EXPECT_EQ(dialog->ButtonOK->geometry(), QRect(185, 308, 75, 25));
    // The picture is kept for looking at; nothing compares it.
    dialog->grab().save(QString::fromStdString(TestOutputPath("insp-memo-dialog.png")));
    dialog->Memo->setPlainText("first\nsecond\nthird");
    dialog->ButtonOK->Click();
    return mrNone;
  });
  Inspector->edit(Inspector->IndexOfItem(&item, 1));
  // Blocks until the handler above has clicked OK, so the row already has the new text on the next
  // line.
  Editor()->findChild<QToolButton*>("Button")->click();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(item.AsString(), "first second third");
  Helper->SaveAll();
  EXPECT_EQ(Attribute("remarks"), "first\r\nsecond\r\nthird");

  // Typing into the cell replaces the whole text by one line.
  TypeIntoRow(&item, "just one");
  // The cell holds one line, so the three lines from the dialog are replaced as a whole and not
  // merged with the typed text.
  EXPECT_EQ(item.GetFullText(), "just one");
}

// Compares the two spin editors on the same steps: the base class fills an emptied field with "0"
// on losing the focus, the enhanced one leaves it empty. The difference matters because an empty
// field means no value, which is not the same as zero.
TEST_F(InspectorHelperTest, AnEmptySpinEditorStaysEmptyWhenItLosesTheFocus) {
  struct TCase {
    bool Enhanced;
    std::string Expected;
  };
  for (const TCase& c : std::vector<TCase>{{true, ""}, {false, "0"}}) {
    std::unique_ptr<TNxSpinEdit> edit = c.Enhanced ? std::make_unique<TNxSpinEditEnhanced>(Window.get())
                                                   : std::make_unique<TNxSpinEdit>(Window.get());
    edit->SetFloatFormat("0");
    edit->show();
    edit->setText("");
    // The focus events are sent straight to the widget, so the result does not depend on whether
    // the test window really gets the focus.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(edit.get(), &in);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(edit.get(), &out);
    EXPECT_EQ(edit->Text(), c.Expected) << (c.Enhanced ? "enhanced" : "platform");
  }
}

TEST_F(InspectorHelperTest, TheEllipsisGlyphIsThreeBlackDotsOnTransparentFuchsia) {
  TNxEllipsesButtonItem item;
  const QImage& bitmap = item.GlyphBitmap();
  ASSERT_EQ(bitmap.size(), QSize(16, 12));
  const QColor fuchsia(255, 0, 255);
  // A sample point and whether it should be black.
  struct TPixel {
    int X, Y;
    bool Dot;
  };
  // Samples two opposite corners of each dot, such as 2,5 and 3,6, and points just outside them. A
  // dot that is shifted or grows towards one of those points therefore fails.
  const std::vector<TPixel> pixels = {{2, 5, true},  {3, 6, true},  {7, 5, true},   {8, 6, true},
                                      {12, 5, true}, {13, 6, true}, {1, 5, false},  {4, 5, false},
                                      {9, 6, false}, {14, 5, false}, {2, 4, false}, {12, 7, false}};
  for (const TPixel& p : pixels)
    EXPECT_EQ(bitmap.pixelColor(p.X, p.Y), p.Dot ? QColor(Qt::black) : fuchsia) << p.X << "," << p.Y;
  // Fuchsia is the transparent colour of the button's picture.
  const QImage shown = item.Glyph().toImage().convertToFormat(QImage::Format_ARGB32);
  // A corner of the background must be fully transparent and a dot fully opaque in the picture
  // that the button really gets.
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(2, 5)), 255);
}

// ---- The hooks ----------------------------------------------------------------------------------

TEST_F(InspectorHelperTest, TabEndsTheEditWithoutTypingATabAndEditsAreReported) {
  // Collects the captions of the reported rows in order, so both the number and the sequence of
  // reports are checked.
  std::vector<std::string> edited;
  TNextPropertyHelper* name = nullptr;
  TNextPropertyHelper* sealed = nullptr;
  // Built by hand and not through BindRows, because the edit handler is to be in place before the
  // rows are bound.
  Helper = std::make_unique<TTestInspectorHelper>();
  Helper->OnItemEdited = [&](TNxInspectorItem* item) { edited.push_back(item->Caption()); };
  Helper->Build = [&](TTestInspectorHelper& helper) {
    TNextPropertyHelperBase* section = helper.AddSection("General");
    // The short form on the section names no row kind, so the property's class decides.
    name = section->AddChildProperty("Name", Object->GetPropertyNoDefault<TQVStringProperty>("name"));
    sealed = section->AddChildProperty("Sealed", Object->GetPropertyNoDefault<TQVBooleanProperty>("sealed"));
  };
  Helper->Bind(Inspector, *Object);

  Inspector->edit(Inspector->IndexOfItem(name->Item(), 1));
  QLineEdit* edit = EditorLine();
  ASSERT_NE(edit, nullptr);
  edit->setText("Typed");
  // The event carries the text "\t" like a real key press. If the helper did not take the key, the
  // line edit could insert the tab and the value would no longer be "Typed".
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QApplication::sendEvent(edit, &tab);
  // The editor has closed in answer to the key, so the edit pointer must not be used from here on.
  EXPECT_FALSE(Inspector->IsEditing());
  EXPECT_EQ(name->Item()->AsString(), "Typed");
  // Two clicks bring the box back to its first state and are still reported twice: the report
  // follows each edit, not the net change.
  ClickCheckBox(sealed->Item());
  ClickCheckBox(sealed->Item());
  EXPECT_EQ(edited, (std::vector<std::string>{"Name", "Sealed", "Sealed"}));
}

TEST_F(InspectorHelperTest, FocusFirstEditableSelectsTheFirstUsableRowBelowTheTopWithoutAnEditor) {
  TNextPropertyHelper* hidden = nullptr;
  TNextPropertyHelper* disabled = nullptr;
  TNextPropertyHelper* usable = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    // A null section puts this row at the top level. It is visible and enabled, yet the search
    // passes over it because it looks only below the top.
    helper.AddProperty(nullptr, "Top", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("top"));
    hidden = helper.AddProperty(section, "Hidden", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("h"));
    disabled = helper.AddProperty(section, "Disabled", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("d"));
    usable = helper.AddProperty(section, "Usable", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("u"));
  });
  hidden->Item()->SetVisible(false);
  disabled->SetEnabled(false);
  // Clears the selection, so that whatever is selected afterwards was chosen by the call.
  Inspector->SetSelectedItem(nullptr);
  Helper->FocusFirstEditable();
  EXPECT_EQ(Inspector->SelectedItem(), usable->Item());
  EXPECT_TRUE(usable->GetEnabled());
  // The row is selected without going into edit mode.
  EXPECT_FALSE(Inspector->IsEditing());

  // Nothing to select: the selection stays.
  usable->SetEnabled(false);
  // With Usable disabled as well, no row below the top qualifies. Top is still usable but is not
  // taken as a fallback.
  Inspector->SetSelectedItem(nullptr);
  Helper->FocusFirstEditable();
  EXPECT_EQ(Inspector->SelectedItem(), nullptr);
}

TEST_F(InspectorHelperTest, ReplacePropertyPutsTheNewRowInTheOldPlaceOrDoesNothingWithoutARow) {
  Object->Parser().SetAttribute("old", "kept");
  TNextPropertyHelper* first = nullptr;
  TNextPropertyHelper* last = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    first = helper.AddProperty(section, "First", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("first"));
    helper.AddProperty(section, "Value", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("old"));
    last = helper.AddProperty(section, "Last", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("last"));
  });
  // Taken before any replacement, as the later checks are relative to these counts.
  const int rows = Inspector->Count();
  const int helpers = Helper->HelperCount();
  auto& amount = Object->GetPropertyNoDefault<TQVIntegerProperty>("amount");
  // The property "absent" belongs to the object but has no row. The result is null and the rows
  // stay as they are.
  EXPECT_EQ(Helper->ReplaceProperty(Object->GetPropertyNoDefault<TQVStringProperty>("absent"), amount, nullptr),
            nullptr);
  EXPECT_EQ(Inspector->Count(), rows);

  TNextPropertyHelper* replaced =
      Helper->ReplaceProperty(Object->GetPropertyNoDefault<TQVStringProperty>("old"), amount, nullptr);
  ASSERT_NE(replaced, nullptr);
  // No class was named, so the new row's kind comes from the integer property and not from the
  // string row it replaces.
  EXPECT_NE(dynamic_cast<TNextPropertyHelperInteger*>(replaced), nullptr);
  EXPECT_EQ(Inspector->Count(), rows);
  EXPECT_EQ(Helper->HelperCount(), helpers + 1);  // the old helper stays until Clear
  // Caption, parent and index are taken over from the old row, so the neighbours First and Last
  // keep their places 0 and 2.
  EXPECT_EQ(replaced->Item()->Caption(), "Value");
  EXPECT_EQ(replaced->Item()->Parent(), first->Item()->Parent());
  EXPECT_EQ(replaced->Item()->Index(), 1);
  EXPECT_EQ(last->Item()->Index(), 2);
  EXPECT_EQ(Helper->FindHelper(amount), replaced);
  // The old helper is still counted but can no longer be found by its property.
  EXPECT_EQ(Helper->FindHelper(Object->GetPropertyNoDefault<TQVStringProperty>("old")), nullptr);
  TypeIntoRow(replaced->Item(), "5");
  Helper->SaveAll();
  EXPECT_EQ(Attribute("amount"), "5");
  // The replaced row takes no further part in saving, so the old attribute keeps its value.
  EXPECT_EQ(Attribute("old"), "kept");

  // Both rows of a date-and-time property give way.
  auto& when = Object->GetPropertyNoDefault<TQVDateTimeProperty>("when");
  // Adds two rows at the top level, one for the date and one for the time. Replacing them by one
  // string row lowers the count by 1.
  Helper->AddProperty(nullptr, "When", nullptr, when);
  const int withBoth = Inspector->Count();
  Helper->ReplaceProperty(when, Object->GetPropertyNoDefault<TQVStringProperty>("note"), nullptr);
  EXPECT_EQ(Inspector->Count(), withBoth - 1);
  // The two rows stood at the end, so their replacement is now the last item.
  TypeIntoRow(Inspector->Item(Inspector->Count() - 1), "text");
  Helper->SaveAll();
  EXPECT_EQ(Attribute("when"), "");
  EXPECT_EQ(Attribute("note"), "text");
}

TEST_F(InspectorHelperTest, RebindingRestoresTheFirstInspectorsHandlersAndAWrongClassIsRefused) {
  std::vector<std::string> calls;
  // The inspector has handlers of its own before the helper is bound. The helper must call them
  // while it is attached and put them back when it leaves.
  Inspector->OnKeyDown = [&](TNextInspector*, int&, Qt::KeyboardModifiers) { calls.push_back("key down"); };
  Inspector->OnKeyPress = [&](TNextInspector*, char32_t&) { calls.push_back("key press"); };
  Inspector->OnEdit = [&](TNextInspector*, TNxInspectorItem*, bool& accept, const std::string&) {
    calls.push_back("edit");
    // Refusing the edit leaves a visible trace, which shows below that this very handler is in
    // place again.
    accept = false;
  };
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    helper.AddProperty(section, "Name", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("name"));
  });
  // Hooked: the inspector's own handlers still run behind the helper's.
  char32_t tab = U'\t';
  Inspector->OnKeyPress(Inspector, tab);
  // The helper turns the Tab character into 0, so that it is not typed, and then still calls the
  // handler set above.
  EXPECT_EQ(tab, 0u);
  EXPECT_EQ(calls, std::vector<std::string>{"key press"});

  auto* second = new TNextInspector(Window.get(), "Second");
  // Binding to another inspector releases the first and runs the stored build function again, so
  // the second gets the same two rows: the section and Name.
  Helper->Bind(second, *Object);
  EXPECT_EQ(Inspector->Count(), 2);  // the first keeps its rows; the helper moved on
  EXPECT_EQ(second->Count(), 2);
  calls.clear();
  tab = U'\t';
  Inspector->OnKeyPress(Inspector, tab);
  EXPECT_EQ(tab, U'\t');  // the inspector's own handler again: no Tab swallowed
  int key = Qt::Key_A;
  Inspector->OnKeyDown(Inspector, key, Qt::NoModifier);
  bool accept = true;
  Inspector->OnEdit(Inspector, nullptr, accept, "x");
  // The false value can come only from the test's own handler, which shows that it is back on the
  // first inspector.
  EXPECT_FALSE(accept);
  EXPECT_EQ(calls, (std::vector<std::string>{"key press", "key down", "edit"}));
  // The hooks have moved along: this inspector had no key handler of its own and has one now.
  ASSERT_TRUE(second->OnKeyPress);

  // An object of another class: refused, and the inspector stays as it was.
  auto other = TOtherInspected::Create();
  // A try block is used because the message is compared as well as the type.
  try {
    Helper->Bind(Inspector, *other);
    ADD_FAILURE() << "bound an object of another class";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), "invalid inspector class");
  }
  // The class is checked before anything is released, so the helper stays bound to the second
  // inspector with its rows intact.
  EXPECT_EQ(Helper->Inspector(), second);
  EXPECT_EQ(second->Count(), 2);
  Helper.reset();
  // This inspector had no handler before, so restoring it leaves the handler empty.
  EXPECT_FALSE(second->OnKeyPress);  // unhooked on destruction
}

TEST_F(InspectorHelperTest, DisabledAndReadOnlyRowsAreNotSaved) {
  Object->Parser().SetAttribute("a", "one");
  Object->Parser().SetAttribute("b", "two");
  TNextPropertyHelper* a = nullptr;
  TNextPropertyHelper* b = nullptr;
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    a = helper.AddProperty(section, "A", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("a"));
    b = helper.AddProperty(section, "B", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("b"));
  });
  // Changes the rows directly, without an editor, so the test is about saving alone.
  a->Item()->SetAsString("changed");
  b->Item()->SetAsString("changed");
  // The row already shows "changed" when it becomes read-only, and SaveAll still skips it: the
  // state at the time of saving decides.
  b->SetReadOnly(true);
  Helper->SaveAll();
  EXPECT_EQ(Attribute("a"), "changed");
  EXPECT_EQ(Attribute("b"), "two");
  // Disabling makes the rows read-only too. The text set next reaches the row but not the
  // attribute, which stays at the value from the first save.
  Helper->DisableAll();
  EXPECT_FALSE(a->GetEnabled());
  EXPECT_TRUE(a->GetReadOnly());
  a->Item()->SetAsString("again");
  Helper->SaveAll();
  EXPECT_EQ(Attribute("a"), "changed");
}

TEST_F(InspectorHelperTest, ScreenshotOfTheBoundInspector) {
  // Fills a window with one row of most kinds; the check is only that the pictures can be written.
  Object->Parser().SetAttribute("name", "Steel beams");
  Object->Parser().SetAttribute("count", "12");
  Object->Parser().SetAttribute("starts", "2026-03-04T09:30:00");
  Object->Parser().SetAttribute("notes", "<p>Delivery <b>free</b></p>");
  Object->Parser().SetAttribute("remarks", "line one\r\nline two");
  BindRows([&](TTestInspectorHelper& helper, TNextPropertyHelperBase* section) {
    helper.AddProperty(section, "Name", nullptr, Object->GetPropertyNoDefault<TQVStringProperty>("name"));
    helper.AddProperty(section, "Count", nullptr, Object->GetPropertyNoDefault<TQVIntegerProperty>("count"));
    helper.AddProperty(section, "Price", nullptr, Object->GetPropertyNoDefault<TQVFloatProperty>("price"));
    // Sealed and State have no attribute here, so their rows show the defaults: True, and B for
    // 20.
    helper.AddProperty(section, "Sealed", nullptr, Object->GetProperty<TQVBooleanProperty>("sealed", true));
    helper.AddProperty(section, "State", &TStateHelper::ClassInfo,
                       Object->GetProperty<TQVEnumerationProperty>("state", 20));
    helper.AddProperty(section, "Start", nullptr, Object->GetPropertyNoDefault<TQVDateTimeProperty>("starts"));
    helper.AddProperty(section, "Notes", nullptr, Object->GetPropertyNoDefault<TQVHTMLProperty>("notes"));
    helper.AddProperty(section, "Remarks", &TNextPropertyHelperMemo::ClassInfo,
                       Object->GetPropertyNoDefault<TQVStringProperty>("remarks"));
  });
  // Lets pending layout and paint work finish, so that the picture shows the rows in their final
  // places.
  QApplication::processEvents();
  EXPECT_TRUE(Window->grab().save(QString::fromStdString(TestOutputPath("insp-inspector-rows.png"))));
  // Counted from 0 the rows are the section, Name, Count, Price, Sealed, State, two for Start,
  // then Notes. Item 8 is therefore the HTML row, pictured with its editor open; adding a row
  // before it shifts this number.
  Inspector->edit(Inspector->IndexOfItem(Inspector->Item(8), 1));
  QApplication::processEvents();
  EXPECT_TRUE(Window->grab().save(QString::fromStdString(TestOutputPath("insp-inspector.png"))));
}

}  // namespace
