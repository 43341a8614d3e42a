/*
 * Checks that translations reach a tree of QObjects through their properties and are taken back
 * when the language changes. FormTree builds the tree, and the fixture installs a translation
 * manager that reads the test data folder. In the switch test, SwitchLanguage runs the
 * RefreshAllForms callback, which translates the form and then its frame, and the whole tree is
 * compared after each switch. The manager, the callbacks and GCurrentLanguage are global, so the
 * fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <string>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/qt/QtTranslationTarget.h"
#include "tests/TestPaths.h"

// Stand-ins for the widgets: plain QObjects with the properties the widgets have.
class TFormTest : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString windowTitle MEMBER FWindowTitle)
  Q_PROPERTY(QString toolTip MEMBER FToolTip)
  Q_PROPERTY(QRect geometry MEMBER FGeometry)

public:
  // The MEMBER properties read and write these fields directly, so a test can look at a field to
  // see what was set through the property system.
  QString FWindowTitle = "Test";
  QString FToolTip = "Main form";
  // Width is translated through this rectangle: German changes 400 to 480 and must leave position
  // and height alone.
  QRect FGeometry{10, 20, 400, 300};
};

class TFrameTest : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString windowTitle MEMBER FWindowTitle)
  Q_PROPERTY(QString toolTip MEMBER FToolTip)

public:
  // Marking itself as an owner makes the frame a boundary: objects below it belong to the frame
  // and not to the form around it.
  explicit TFrameTest(QObject* parent) : QObject(parent) { MarkAsTranslationOwner(this); }
  QString FWindowTitle = "Frame";
  QString FToolTip = "Frame";
};

class TLabel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text MEMBER FText)
  Q_PROPERTY(QString windowTitle MEMBER FWindowTitle)

public:
  TLabel(QObject* parent, const char* name, const char* text) : QObject(parent), FText(text) {
    setObjectName(name);
  }
  QString FText;
  QString FWindowTitle;
};

// Declares windowTitle before title, yet a translated caption must land in title. The choice
// therefore cannot follow declaration order.
class TGroupBox : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString windowTitle MEMBER FWindowTitle)
  Q_PROPERTY(QString title MEMBER FTitle)

public:
  using QObject::QObject;
  QString FWindowTitle;
  QString FTitle = "Options";
};

class TListView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList columnCaptions MEMBER FColumns)

public:
  using QObject::QObject;
  QStringList FColumns{"Name", "Size"};
};

class TComboBox : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList items MEMBER FItems)

public:
  using QObject::QObject;
  QStringList FItems{"Fast", "Thorough"};
};

// Its lines live in one string separated by newlines, unlike the list view and combo box, which
// hold string lists. Translating a single line means splitting the text and joining it again.
class TMemo : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString plainText MEMBER FText)

public:
  using QObject::QObject;
  QString FText = "First\nSecond\nThird\nFourth";
};

namespace {

const std::string FixtureProgram =
    SourceDir() + "/tests/client/core/data/translation/qtprogram/";

// A form holding a panel with a label, its own label, a group box, a list view, a combo box, a
// memo, and a frame whose label has the same name as the form's.
struct FormTree {
  // The other members are raw pointers to objects parented, directly or through the panel or
  // frame, to Form. QObject deletes them along with it, so nothing here is freed by hand.
  TFormTest Form;
  QObject* Panel;
  TLabel* LabelTitle;
  TLabel* LabelDeep;
  TGroupBox* Group;
  TListView* List;
  TComboBox* Combo;
  TMemo* Memo;
  TFrameTest* Frame;
  TLabel* FrameTitle;
  TLabel* FrameInner;

  FormTree() {
    Form.setObjectName("FormTest");
    // Makes the form the owner of what lies below it, down to the next marked object.
    MarkAsTranslationOwner(&Form);
    Panel = new QObject(&Form);
    Panel->setObjectName("PanelTop");
    // Sits below the panel and not directly below the form, so it is found only if the search goes
    // through unmarked containers.
    LabelDeep = new TLabel(Panel, "LabelDeep", "Deep");
    LabelTitle = new TLabel(&Form, "LabelTitle", "Title");
    Group = new TGroupBox(&Form);
    Group->setObjectName("GroupBoxOptions");
    List = new TListView(&Form);
    List->setObjectName("ListViewFiles");
    Combo = new TComboBox(&Form);
    Combo->setObjectName("ComboBoxMode");
    Memo = new TMemo(&Form);
    Memo->setObjectName("MemoNotes");
    Frame = new TFrameTest(Panel);
    Frame->setObjectName("FrameInner");
    // Shares its object name with the form's label. Mixing up the two owners would show as "Titel
    // (Formular)" where "Titel (Rahmen)" is expected.
    FrameTitle = new TLabel(Frame, "LabelTitle", "Title");
    FrameInner = new TLabel(Frame, "LabelInFrame", "Inner");
  }

  // What the base form does on a language change: itself, then (as an override) its frame.
  void Translate() {
    // This pass stops at the frame's children, so without the second call the two labels inside
    // the frame would stay in English.
    TranslateQObject(&Form);
    TranslateQObject(Frame);
  }
};

class QtTranslationTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedLanguage = GCurrentLanguage;
    GCurrentLanguage = "en";
    // Each test gets a manager of its own, so nothing one test made it load carries over to the
    // next.
    SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(FixtureProgram));
  }
  void TearDown() override {
    SetTranslationManager(nullptr);
    // The switch test's callback captures a local tree by reference. That tree is gone by now, so
    // the callback must be dropped before another switch could call it.
    SetLanguageSwitchCallbacks({});
    GCurrentLanguage = FSavedLanguage;
  }

private:
  std::string FSavedLanguage;
};

void ExpectEnglish(const FormTree& tree) {
  EXPECT_EQ(tree.Form.FWindowTitle, "Test");
  EXPECT_EQ(tree.Form.FToolTip, "Main form");
  EXPECT_EQ(tree.Form.FGeometry, QRect(10, 20, 400, 300));
  EXPECT_EQ(tree.LabelTitle->FText, "Title");
  EXPECT_EQ(tree.LabelDeep->FText, "Deep");
  EXPECT_EQ(tree.Group->FTitle, "Options");
  EXPECT_EQ(tree.List->FColumns, QStringList({"Name", "Size"}));
  EXPECT_EQ(tree.Combo->FItems, QStringList({"Fast", "Thorough"}));
  EXPECT_EQ(tree.Memo->FText, "First\nSecond\nThird\nFourth");
  EXPECT_EQ(tree.Frame->FWindowTitle, "Frame");
  EXPECT_EQ(tree.Frame->FToolTip, "Frame");
  EXPECT_EQ(tree.FrameTitle->FText, "Title");
  EXPECT_EQ(tree.FrameInner->FText, "Inner");
}

void ExpectGerman(const FormTree& tree) {
  EXPECT_EQ(tree.Form.FWindowTitle, "Prüfung");
  EXPECT_EQ(tree.Form.FToolTip, "Hauptformular");
  EXPECT_EQ(tree.Form.FGeometry, QRect(10, 20, 480, 300));
  EXPECT_EQ(tree.LabelTitle->FText, "Titel (Formular)");
  EXPECT_EQ(tree.LabelTitle->FWindowTitle, "");  // "text" comes first for a caption
  EXPECT_EQ(tree.LabelDeep->FText, "Tief");      // owned through the panel; names ignore case
  EXPECT_EQ(tree.Group->FTitle, "Optionen");
  EXPECT_EQ(tree.Group->FWindowTitle, "");
  EXPECT_EQ(tree.List->FColumns, QStringList({"Name (de)", "Größe"}));
  // A list may be translated in part: "Thorough" keeps its English text, as do the second and
  // fourth memo lines below.
  EXPECT_EQ(tree.Combo->FItems, QStringList({"Schnell", "Thorough"}));
  EXPECT_EQ(tree.Memo->FText, "Erste\nSecond\nDritte\nFourth");
  // The form's page reaches the frame object, never the frame's own controls.
  EXPECT_EQ(tree.Frame->FToolTip, "Rahmen (Formular)");
  EXPECT_EQ(tree.Frame->FWindowTitle, "Rahmen");
  EXPECT_EQ(tree.FrameTitle->FText, "Titel (Rahmen)");
  EXPECT_EQ(tree.FrameInner->FText, "Innen");
}

}  // namespace

TEST_F(QtTranslationTest, OwnedComponentsStopAtFrames) {
  FormTree tree;
  TQtTranslationTarget form(&tree.Form);
  EXPECT_EQ(form.ComponentClassName(), "TFormTest");
  EXPECT_EQ(form.ComponentName(), "FormTest");
  const std::vector<QObject*> owned = form.OwnedComponents();
  EXPECT_NE(std::find(owned.begin(), owned.end(), tree.LabelDeep), owned.end());
  EXPECT_NE(std::find(owned.begin(), owned.end(), tree.Frame), owned.end());
  // The frame itself belongs to the form, but its label does not.
  EXPECT_EQ(std::find(owned.begin(), owned.end(), tree.FrameTitle), owned.end());
  EXPECT_EQ(form.FindOwnedComponent("LabelInFrame"), nullptr);
  EXPECT_EQ(form.FindOwnedComponent(""), nullptr);
  auto title = form.FindOwnedComponent("labeltitle");
  ASSERT_NE(title, nullptr);
  // Two labels bear this name, and the form must return its own. The lookup also ignores case, as
  // "labeltitle" was asked for. The cast relies on the form handing out targets of its own type.
  EXPECT_EQ(static_cast<TQtTranslationTarget&>(*title).Object(), tree.LabelTitle);

  EXPECT_EQ(form.PropertyKind("Caption"), TTranslatedPropertyKind::tpkString);
  // The form declares no Width property, only geometry, so this name has to be mapped to the
  // rectangle's width.
  EXPECT_EQ(form.PropertyKind("Width"), TTranslatedPropertyKind::tpkInteger);
  EXPECT_EQ(form.PropertyKind("Text"), TTranslatedPropertyKind::tpkNone);  // no such property
  EXPECT_EQ(form.PropertyKind("Color"), TTranslatedPropertyKind::tpkNone);  // not in the table
  EXPECT_EQ(TQtTranslationTarget(tree.List).ListKind(), TTranslatedListKind::tlkColumns);
  EXPECT_EQ(TQtTranslationTarget(tree.Memo).ListKind(), TTranslatedListKind::tlkLines);
  EXPECT_EQ(TQtTranslationTarget(tree.Memo).ListCount(), 4);
  EXPECT_EQ(TQtTranslationTarget(tree.LabelTitle).ListKind(), TTranslatedListKind::tlkNone);
}

TEST_F(QtTranslationTest, LanguageSwitchRetranslatesAndRestoresTheFirstTexts) {
  FormTree tree;
  TLanguageSwitchCallbacks callbacks;
  callbacks.RefreshAllForms = [&] { tree.Translate(); };
  SetLanguageSwitchCallbacks(callbacks);

  tree.Translate();  // at creation, in English: nothing to apply
  ExpectEnglish(tree);
  // The record of the first text is made only when a text is replaced. A pass that changes nothing
  // must leave the property unset.
  EXPECT_FALSE(tree.LabelTitle->property(QuarnelUntranslatedProperty).isValid());

  SwitchLanguage("de", false, false);
  {
    SCOPED_TRACE("de");
    ExpectGerman(tree);
  }
  SwitchLanguage("fr", false, false);  // no override file
  {
    SCOPED_TRACE("fr");
    // Coming from German, a language without translations has to bring back the first texts and
    // not leave the German ones standing.
    ExpectEnglish(tree);
  }
  SwitchLanguage("de", false, false);
  {
    SCOPED_TRACE("de again");
    ExpectGerman(tree);
  }
  // Translating again in the same language keeps the first texts as they were.
  tree.Translate();
  // If the repeated pass had stored the current texts as the first ones, this switch would leave
  // "Titel (Formular)" where "Title" is expected.
  SwitchLanguage("en", false, false);
  {
    SCOPED_TRACE("en");
    ExpectEnglish(tree);
  }
}

TEST_F(QtTranslationTest, NothingHappensWithoutManager) {
  SetTranslationManager(nullptr);
  // German would change the texts if a manager were present, so the unchanged tree shows that its
  // absence is what stops the translation.
  GCurrentLanguage = "de";
  FormTree tree;
  tree.Translate();
  ExpectEnglish(tree);
  // A null object must be accepted without effect.
  TranslateQObject(nullptr);
}

#include "QtTranslationTargetTest.moc"
