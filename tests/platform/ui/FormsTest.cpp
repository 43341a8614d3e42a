/*
 * Tests the form, frame and mediator layer on a sample form that carries the common controls and
 * one frame. The fixture sets process-wide state first (language, translation manager, translation
 * hook, language switch callbacks, screen density) and puts it back afterwards. Forms mostly come
 * from CreateForm, which finishes their creation with translation, theme, font and scaling before
 * FormCreate runs; the sample form records what FormCreate saw, so the tests can check that order.
 * Modal runs use either the scripted prompt or a real event loop fed by zero timers.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

#include "UiTestSupport.h"
#include "client/core/UnitQVMediator.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/qt/QtTranslationTarget.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/ui/UnitTranslationHook.h"
#include "tests/TestPaths.h"

// A frame with one label of its own. Its class name serves as a translation namespace separate
// from the form's, and the counter shows how often a translation pass reached it.
class TFrameUiTest : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameUiTest(QWidget* parent) : TQuarnelFrame(parent) {
    setObjectName("FrameUiTest");
    LabelFrame = new QLabel("Frame text", this);
    LabelFrame->setObjectName("LabelFrame");
  }
  void Translate() override {
    TQuarnelFrame::Translate();
    ++Translations;
  }
  QLabel* LabelFrame;
  int Translations = 0;
};

// The sample form. Its constructor sets the English texts that ExpectEnglish compares against, and
// its public switches let a test steer closing without another subclass.
class TFormUiTest : public TQuarnelForm {
  Q_OBJECT

public:
  // The border style is a constructor argument because scaling at creation depends on it, so
  // setting it after CreateForm returns would be too late.
  explicit TFormUiTest(QWidget* owner = nullptr,
                       TFormBorderStyle border = TFormBorderStyle::bsSizeable)
      : TQuarnelForm(owner) {
    setObjectName("FormUiTest");
    SetCaption("Test window");
    SetBorderStyle(border);
    resize(600, 400);
    LabelTitle = new QLabel("Title", this);
    LabelTitle->setObjectName("LabelTitle");
    LabelOwnFont = new QLabel("Own font", this);
    LabelOwnFont->setObjectName("LabelOwnFont");
    // An explicit family, size and weight stop this label from simply inheriting the form's font.
    // The font test relies on 15 points and bold surviving a change of family.
    LabelOwnFont->setFont(QFont("Courier New", 15, QFont::Bold));
    ButtonOwnFont = new TButton(this, "ButtonOwnFont", "Fixed");
    ButtonOwnFont->setFont(QFont("Courier New", 9));
    ButtonOK = new TButton(this, "ButtonOK", "OK");
    ButtonOK->SetModalResult(mrOk);
    ButtonOK->SetDefault(true);
    ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
    ButtonCancel->SetModalResult(mrCancel);
    ButtonCancel->SetCancel(true);
    PanelTop = new TPanel(this, "PanelTop");
    PanelCustom = new TPanel(PanelTop, "PanelCustom");
    // A colour other than the button face, so the theme test can show that a deliberately chosen
    // colour is left alone.
    PanelCustom->SetColor(clRed);
    EditName = new QLineEdit(PanelTop);
    EditName->setObjectName("EditName");
    GroupBoxOptions = new QGroupBox("Options", this);
    GroupBoxOptions->setObjectName("GroupBoxOptions");
    ActionList = new TActionList(this, "ActionList");
    ActionSave = ActionList->AddAction("ActionSave", "&Save");
    ActionSave->SetHint("Save the file");
    ToolbarMain = new TToolBar(this, "ToolbarMain", "Toolbar");
    ListViewFiles = new TListView(this, "ListViewFiles");
    ListViewFiles->AddColumn("Name");
    ListViewFiles->AddColumn("Size");
    ComboBoxMode = new TComboBox(this, "ComboBoxMode");
    ComboBoxMode->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxMode->SetItems({"Fast", "Thorough"});
    // Selects the second item, not the first, so that a translation which replaces the items and
    // resets the selection shows up in ExpectGerman.
    ComboBoxMode->SetItemIndex(1);
    PageControl = new TPageControl(this, "PageControl");
    TabSheetGeneral = new TTabSheet(PageControl, "TabSheetGeneral", "General");
    // The frame is translated once while it is created here. The form's own translation then
    // reaches it a second time, which gives the count of 2 in the first test.
    Frame = CreateFrame<TFrameUiTest>(this);
  }

  // Handles the form's own texts first, then passes the call to the frame, which the form's pass
  // does not enter. The null check covers a call made before the constructor has assigned Frame.
  void Translate() override {
    TQuarnelForm::Translate();
    if (Frame) Frame->Translate();
    ++Translations;
  }

  QLabel* LabelTitle;
  QLabel* LabelOwnFont;
  TButton* ButtonOwnFont;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TPanel* PanelTop;
  TPanel* PanelCustom;
  QLineEdit* EditName;
  QGroupBox* GroupBoxOptions;
  TActionList* ActionList;
  TAction* ActionSave;
  TToolBar* ToolbarMain;
  TListView* ListViewFiles;
  TComboBox* ComboBoxMode;
  TPageControl* PageControl;
  TTabSheet* TabSheetGeneral;
  TFrameUiTest* Frame = nullptr;

  // What FormCreate saw.
  std::string CaptionAtCreate;
  std::string FontAtCreate;
  // Starts at a value that differs from the expected theme colour, so a FormCreate that never ran
  // fails the comparison.
  TColor ColorAtCreate = clNone;
  int WidthAtCreate = 0;
  int Translations = 0;
  bool RefuseClose = false;
  int CloseQueries = 0;
  TCloseAction ActionOnClose = TCloseAction::caHide;
  std::function<void()> OnOk;

protected:
  // Takes a snapshot instead of checking anything, because only values read at this moment prove
  // that caption, font, colour and width were already final. At 144 pixels per inch the recorded
  // width is 900, not the designed 600.
  void FormCreate() override {
    CaptionAtCreate = Caption();
    FontAtCreate = font().family().toStdString();
    ColorAtCreate = Color();
    WidthAtCreate = Width();
  }
  // Counts refused attempts as well as granted ones, so a test can tell how many times the
  // question was put.
  void FormCloseQuery(bool& canClose) override {
    ++CloseQueries;
    canClose = !RefuseClose;
  }
  void FormClose(TCloseAction& action) override { action = ActionOnClose; }
};

// A mediator has no window to take a namespace from; the name returned by ClassName selects the
// translations its Translate call uses.
class TMediatorQVUiTest : public TQVMediator {
public:
  std::string_view ClassName() const override { return "TMediatorQVUiTest"; }
  // Returns the message to show, or an empty string when the name is acceptable. In the literal,
  // the part before the first bar is the key and the rest is the English text used when no
  // translation is found.
  std::string Validate(const std::string& name) const {
    return name.empty() ? Translate("_CErrorNoName|Please enter a name.") : std::string();
  }
};

namespace {

const std::string ProgramFolder =
    SourceDir() + "/tests/platform/ui/data/program/";

// Holds the global setup shared by the form tests. Forms local to a test body are destroyed before
// this fixture is, so they still find the hook and the manager in place.
class FormsTest : public UiTest {
protected:
  // The current language is saved in the initializer list, before the body overwrites it.
  FormsTest() : FSavedLanguage(GCurrentLanguage) {
    GCurrentLanguage = "en";
    SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(ProgramFolder));
    // What the program's start-up installs (InstallFormTranslation of the shell).
    SetUiTranslationHook({[](const std::string& ns, const std::string& literal) { return ::Translate(ns, literal); },
                          [](QObject* object) { TranslateQObject(object); }});
    // Without this callback SwitchLanguage would have no route to forms that are already open.
    TLanguageSwitchCallbacks callbacks;
    callbacks.RefreshAllForms = RefreshAllQuarnelForms;
    SetLanguageSwitchCallbacks(callbacks);
    // Pins the density so that designed sizes such as 600 by 400 hold whatever screen the tests
    // run on.
    OverrideScreenPixelsPerInch(96);
  }
  // Undoes the constructor's steps in reverse order, so the hook, which calls into translation, is
  // gone before the manager is removed.
  ~FormsTest() override {
    OverrideScreenPixelsPerInch(0);
    SetLanguageSwitchCallbacks({});
    SetUiTranslationHook({});
    SetTranslationManager(nullptr);
    GCurrentLanguage = FSavedLanguage;
  }

  // Covers one property of each kind of control. The OK button's tooltip is not set in the
  // constructor, so the German one can only come from the translation data. The tab's text is
  // checked besides the sheet's caption because the tab bar holds its own copy.
  static void ExpectGerman(const TFormUiTest& form) {
    EXPECT_EQ(form.Caption(), "Testfenster");
    EXPECT_EQ(Str(form.LabelTitle->text()), "Titel");
    EXPECT_EQ(Str(form.ButtonOK->text()), "Übernehmen");
    EXPECT_EQ(Str(form.ButtonOK->toolTip()), "Annehmen");
    EXPECT_EQ(form.ActionSave->Caption(), "&Speichern");
    EXPECT_EQ(form.ActionSave->Hint(), "Datei speichern");
    EXPECT_EQ(form.TabSheetGeneral->Caption(), "Allgemein");
    EXPECT_EQ(Str(form.PageControl->TabBar()->tabText(0)), "Allgemein");
    EXPECT_EQ(Str(form.GroupBoxOptions->title()), "Optionen");
    EXPECT_EQ(form.ToolbarMain->Caption(), "Werkzeugleiste");
    EXPECT_EQ(form.ListViewFiles->Column(1).Caption, "Größe");
    EXPECT_EQ(form.ComboBoxMode->Items(), std::vector<std::string>({"Schnell", "Gründlich"}));
    EXPECT_EQ(form.ComboBoxMode->ItemIndex(), 1);
    // The frame translates itself under its own class; the form's page never reaches inside.
    EXPECT_EQ(Str(form.Frame->LabelFrame->text()), "Rahmentext");
  }

  // Compares with the constructor's literals, so it holds both for a form never translated into
  // another language and for one switched back.
  static void ExpectEnglish(const TFormUiTest& form) {
    EXPECT_EQ(form.Caption(), "Test window");
    EXPECT_EQ(Str(form.LabelTitle->text()), "Title");
    EXPECT_EQ(Str(form.ButtonOK->text()), "OK");
    EXPECT_EQ(form.ActionSave->Caption(), "&Save");
    EXPECT_EQ(form.TabSheetGeneral->Caption(), "General");
    EXPECT_EQ(form.ListViewFiles->Column(1).Caption, "Size");
    EXPECT_EQ(form.ComboBoxMode->Items(), std::vector<std::string>({"Fast", "Thorough"}));
    EXPECT_EQ(Str(form.Frame->LabelFrame->text()), "Frame text");
  }

private:
  std::string FSavedLanguage;
};

}  // namespace

TEST_F(FormsTest, AFormIsTranslatedAtItsCreationBeforeFormCreate) {
  GCurrentLanguage = "de";
  auto form = CreateForm<TFormUiTest>();
  ExpectGerman(*form);
  // The caption was already German inside FormCreate, which proves that translation comes first.
  EXPECT_EQ(form->CaptionAtCreate, "Testfenster");
  EXPECT_EQ(form->Translations, 1);
  EXPECT_EQ(form->Frame->Translations, 2);  // at its creation and through the form
}

TEST_F(FormsTest, ALanguageSwitchRetranslatesOpenFormsAndLaterFormsFollow) {
  auto form = CreateForm<TFormUiTest>();
  ExpectEnglish(*form);
  SwitchLanguage("de", false, false);
  ExpectGerman(*form);
  // One pass at creation and one from the switch.
  EXPECT_EQ(form->Translations, 2);

  // This form never sees a switch; it picks up the current language while it is being created.
  auto later = CreateForm<TFormUiTest>();
  ExpectGerman(*later);

  // English has no override file: the texts the controls were made with come back.
  SwitchLanguage("en", false, false);
  ExpectEnglish(*form);
  ExpectEnglish(*later);
}

TEST_F(FormsTest, TranslateTextUsesTheFormsClassAndFallsBackToTheEnglishText) {
  auto form = CreateForm<TFormUiTest>();
  EXPECT_EQ(form->TranslatedText("_CMessageSaved|Saved."), "Saved.");
  // Sets the variable directly, without SwitchLanguage, so the open form is not refreshed. The
  // lookups below still turn German because they read the language when called.
  GCurrentLanguage = "de";
  std::string text;
  form->TranslateText("_CMessageSaved|Saved.", text);
  EXPECT_EQ(text, "Gespeichert.");
  // Only the first bar separates key from text; later bars belong to the text. The unknown key
  // therefore yields "Nothing | here" in full.
  EXPECT_EQ(form->TranslatedText("_CNotThere|Nothing | here"), "Nothing | here");
  // The same key asked through the frame stays English, since the lookup goes by the frame's class
  // and does not fall back to the form's entry.
  EXPECT_EQ(form->Frame->TranslatedText("_CMessageSaved|Saved."), "Saved.");
}

TEST_F(FormsTest, MediatorsTranslateInTheirClassesNamespace) {
  TMediatorQVUiTest mediator;
  EXPECT_EQ(mediator.Validate(""), "Please enter a name.");
  GCurrentLanguage = "de";
  EXPECT_EQ(mediator.Validate(""), "Bitte einen Namen eingeben.");
  EXPECT_EQ(mediator.Validate("Anna"), "");
}

TEST_F(FormsTest, TheInterfaceFontChangesOnlyFontNames) {
  auto form = CreateForm<TFormUiTest>();
  EXPECT_EQ(form->FontAtCreate, UiFontName());

  TQuarnelForm::ApplyFontName(form.get(), "Quarnel Test Sans");
  EXPECT_EQ(Str(form->font().family()), "Quarnel Test Sans");
  // Controls that follow the form's font follow by themselves.
  EXPECT_EQ(Str(form->LabelTitle->font().family()), "Quarnel Test Sans");
  EXPECT_EQ(Str(form->Frame->LabelFrame->font().family()), "Quarnel Test Sans");
  // A label with its own font takes the name and keeps size and weight.
  EXPECT_EQ(Str(form->LabelOwnFont->font().family()), "Quarnel Test Sans");
  EXPECT_EQ(form->LabelOwnFont->font().pointSize(), 15);
  EXPECT_TRUE(form->LabelOwnFont->font().bold());
  // A button with its own font keeps its name.
  EXPECT_EQ(Str(form->ButtonOwnFont->font().family()), "Courier New");
}

// Works out the expected name independently: the first candidate in list order that is installed,
// or else the application's font.
TEST(UiFont, IsOneOfTheListedFontsOrTheDesktopsFont) {
  const std::string name = UiFontName();
  EXPECT_EQ(name, UiFontName());  // chosen once
  bool listed = false;
  for (const char* candidate : {"Segoe UI", "Tahoma", "MS Sans Serif"}) {
    for (const QString& family : QFontDatabase::families()) {
      if (family.compare(candidate, Qt::CaseInsensitive) == 0) {
        // The comparison ignores case, but the expected result is the candidate's spelling. The
        // flag limits the check to the first match: with both Tahoma and MS Sans Serif installed,
        // the name must be Tahoma.
        if (!listed) {
          EXPECT_EQ(name, candidate);
        }
        listed = true;
      }
    }
  }
  if (!listed) {
    EXPECT_EQ(name, Str(QApplication::font().family()));
  }
}

TEST_F(FormsTest, ThemeColoursReplaceOnlyTheButtonFace) {
  auto form = CreateForm<TFormUiTest>();
  EXPECT_EQ(form->ColorAtCreate, ThemePanelColor());
  EXPECT_EQ(ControlColor(form->PanelTop), ThemePanelColor());
  EXPECT_EQ(ControlColor(form->PageControl), ThemePanelColor());
  EXPECT_EQ(ControlColor(form->Frame), ThemePanelColor());
  EXPECT_EQ(ControlColor(form->PanelCustom), clRed);
  EXPECT_EQ(ControlColor(form->EditName), clWindow);
  EXPECT_EQ(form->palette().color(QPalette::Window), ColorToQColor(ThemePanelColor()));

  // Added after the frame got its colours, so it still has the plain button face until
  // ApplyBackgroundColor is called for it.
  auto* toolPanel = new TPanel(form->Frame, "PanelToolbar");
  EXPECT_EQ(ControlColor(toolPanel), clBtnFace);
  TQuarnelFrame::ApplyBackgroundColor(toolPanel);
  EXPECT_EQ(ControlColor(toolPanel), ThemePanelColor());
}

// The result is value times density over 96, and densities below 96 leave the value alone, so 600
// at 72 stays 600. Halves go to the even neighbour: 1 at 144 is 1.5 and gives 2, 3 is 4.5 and
// gives 4, 5 is 7.5 and gives 8.
TEST(ScaledValue, ScalesAbove96PixelsPerInchAndRoundsHalvesToEven) {
  const struct {
    int Value, PixelsPerInch, Expected;
  } cases[] = {{600, 96, 600}, {600, 72, 600}, {600, 144, 900}, {400, 144, 600},
               {600, 120, 750}, {1, 144, 2},   {3, 144, 4},     {5, 144, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(ScaledValue(c.Value, c.PixelsPerInch), c.Expected)
        << c.Value << " at " << c.PixelsPerInch;
}

TEST_F(FormsTest, OnlySizeableFormsAreScaledToTheScreen) {
  OverrideScreenPixelsPerInch(96);
  EXPECT_EQ(CreateForm<TFormUiTest>()->size(), QSize(600, 400));
  OverrideScreenPixelsPerInch(144);
  auto sizeable = CreateForm<TFormUiTest>();
  EXPECT_EQ(sizeable->size(), QSize(900, 600));
  EXPECT_EQ(sizeable->WidthAtCreate, 900);
  // Same density, but the fixed border keeps the designed size.
  auto dialog = CreateForm<TFormUiTest>(nullptr, TFormBorderStyle::bsDialog);
  EXPECT_EQ(dialog->size(), QSize(600, 400));
  // A fixed dialog that grows itself at run time.
  dialog->SetScaledClientHeight(300);
  EXPECT_EQ(dialog->ClientHeight(), 450);
  dialog->show();
  EXPECT_EQ(dialog->maximumSize(), QSize(600, 450));
}

TEST_F(FormsTest, FindComponentStopsAtFrames) {
  auto form = CreateForm<TFormUiTest>();
  // The lookup ignores case, as the lower-case name shows.
  EXPECT_EQ(form->FindComponent("labeltitle"), form->LabelTitle);
  EXPECT_EQ(form->FindComponent<TAction>("ActionSave"), form->ActionSave);
  EXPECT_EQ(form->FindComponent("FrameUiTest"), form->Frame);
  // The frame itself is found, but its label is visible only to a search that starts at the frame.
  EXPECT_EQ(form->FindComponent("LabelFrame"), nullptr);
  EXPECT_EQ(form->Frame->FindComponent("LabelFrame"), form->Frame->LabelFrame);
  EXPECT_EQ(form->FindComponent(""), nullptr);
}

// A line edit holding the focus finishes its editing, and the application reports the focus
// leaving, while its window is destroyed; by then the window's members are gone, so its handlers
// must not run.
TEST_F(FormsTest, ControlsOfAFormBeingDestroyedNoLongerReachItsHandlers) {
  // Lives in a shared pointer held by the test and the handlers, so it can still be written and
  // read after the form is gone.
  struct TLog {
    bool FormGone = false;
    int Calls = 0, CallsAfterGone = 0;
  };
  class TFormWithEdit : public TForm {
  public:
    explicit TFormWithEdit(std::shared_ptr<TLog> log) : FLog(log) {
      Edit = new QLineEdit(this);
      connect(Edit, &QLineEdit::editingFinished, this, [log] {
        ++log->Calls;
        if (log->FormGone) ++log->CallsAfterGone;
      });
      connect(qApp, &QApplication::focusChanged, this, [log] {
        if (log->FormGone) ++log->CallsAfterGone;
      });
    }
    // Runs before the base class destructors, which destroy the child edit. Any handler call after
    // this point would therefore reach a form whose own members no longer exist.
    ~TFormWithEdit() override { FLog->FormGone = true; }
    QLineEdit* Edit;

  private:
    std::shared_ptr<TLog> FLog;
  };
  auto log = std::make_shared<TLog>();
  auto form = std::make_unique<TFormWithEdit>(log);
  form->show();
  // The edit can hold the keyboard focus only in an active window, and the assertion below stops
  // the test if it does not.
  QApplication::setActiveWindow(form.get());
  form->Edit->setFocus();
  ASSERT_TRUE(form->Edit->hasFocus());
  SendKey(form->Edit, Qt::Key_1, Qt::NoModifier, "1");
  form->Edit->clearFocus();
  // Proves that the handler is connected; without this the zero at the end would mean nothing.
  EXPECT_EQ(log->Calls, 1);
  form->Edit->setFocus();
  // Leaves an unfinished edit with the focus, the state in which destruction could set off both
  // signals.
  SendKey(form->Edit, Qt::Key_2, Qt::NoModifier, "2");
  form.reset();
  EXPECT_TRUE(log->FormGone);
  EXPECT_EQ(log->CallsAfterGone, 0);
}

TEST_F(FormsTest, AScriptedModalRunClicksTheFormsButtons) {
  auto form = CreateForm<TFormUiTest>();
  Prompt.ExpectModal("TFormUiTest", [](IModalForm& modal) {
    auto& shown = dynamic_cast<TFormUiTest&>(modal);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(shown.IsModal());
    // The click supplies the result through the button's mrOk. The step then returns mrNone, so
    // the mrOk seen below comes from the button and not from the script.
    shown.ButtonOK->click();
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->CloseQueries, 1);

  // A form that refuses to close gives no result.
  form->RefuseClose = true;
  Prompt.ExpectModal("TFormUiTest", [](IModalForm&) { return mrOk; });
  EXPECT_EQ(form->ShowModal(), mrNone);
}

TEST_F(FormsTest, TheModalLoopEndsWhenAResultStands) {
  TQtPrompt qtPrompt;
  // Puts the real prompt in place of the scripted one for this scope, so ShowModal runs an actual
  // event loop.
  TQuarnelPromptScope scope(qtPrompt);
  auto form = CreateForm<TFormUiTest>();
  // Ends a loop that would never end, with a result no step gives.
  QTimer guard;
  guard.setInterval(10000);
  QObject::connect(&guard, &QTimer::timeout, form.get(), [&] { form->SetModalResult(mrAbort); });
  guard.start();
  int clicks = 0;
  form->ButtonOK->OnClick = [&](TButton*) {
    // The first click takes the result back, so the form stays open.
    if (++clicks == 1) form->SetModalResult(mrNone);
  };
  // ShowModal blocks, so input has to be queued beforehand; the timer fires once the loop runs.
  // The second click gets its own timer, so the loop takes a turn with the withdrawn result in
  // between.
  QTimer::singleShot(0, form.get(), [&] {
    form->ButtonOK->click();
    QTimer::singleShot(0, form.get(), [&] { form->ButtonOK->click(); });
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 2);

  // Escape clicks the cancel button, closing the window means Cancel.
  QTimer::singleShot(0, form.get(), [&] { SendKey(form.get(), Qt::Key_Escape); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  QTimer::singleShot(0, form.get(), [&] { form->close(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // Enter in an edit clicks the default button.
  QTimer::singleShot(0, form.get(), [&] {
    form->EditName->setFocus();
    SendKey(form->EditName, Qt::Key_Return);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
}

TEST_F(FormsTest, AVisibleFormCannotBeShownModally) {
  auto form = CreateForm<TFormUiTest>();
  form->show();
  EXPECT_THROW(form->ShowModal(), EQuarnelError);
}

TEST_F(FormsTest, ClosingFollowsTheCloseQueryAndTheCloseAction) {
  // Ownership is released because caFree makes the form delete itself; a unique_ptr would delete
  // it a second time. The QPointer turns null when that happens.
  QPointer<TFormUiTest> form = CreateForm<TFormUiTest>().release();
  form->show();
  form->RefuseClose = true;
  form->Close();
  EXPECT_TRUE(form->isVisible());
  form->RefuseClose = false;
  // The query now agrees, yet the close action alone still keeps the form open.
  form->ActionOnClose = TCloseAction::caNone;
  form->Close();
  EXPECT_TRUE(form->isVisible());
  form->ActionOnClose = TCloseAction::caHide;
  form->Close();
  EXPECT_FALSE(form->isVisible());
  form->show();
  form->ActionOnClose = TCloseAction::caFree;
  form->Close();
  // The deletion is deferred and no event loop runs here, so the pending event has to be delivered
  // by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(FormsTest, AFormMadeWithoutTheFactoryIsCompletedAtItsFirstShow) {
  GCurrentLanguage = "de";
  // Constructed directly, so the creation steps have not run: the caption stays English although
  // the language is German, until the first show completes them.
  TFormUiTest form;
  EXPECT_EQ(form.Caption(), "Test window");
  EXPECT_FALSE(form.IsCreated());
  form.show();
  EXPECT_TRUE(form.IsCreated());
  EXPECT_EQ(form.Caption(), "Testfenster");
}

// A dialog that names no place of its own opens over the middle of its owner, within the screen
// when the owner sits at its edge; one placed by its code keeps that place.
TEST_F(FormsTest, ADialogWithoutAPlaceOfItsOwnOpensCentredOnItsOwner) {
  TFormUiTest owner;
  owner.setGeometry(100, 80, 500, 400);
  owner.show();
  TFormUiTest dialog(&owner);
  // Setting only a size does not count as choosing a place, so the dialog is still centred.
  dialog.resize(240, 160);
  dialog.show();
  EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center())
      << "dialog at " << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
  dialog.hide();

  const QRect screen = owner.screen()->availableGeometry();
  // The owner is 500 by 400, so its middle now lies about 100 pixels beyond both the right and
  // bottom edges. Plain centring would put the dialog's middle off the screen. Hiding and showing
  // it again makes it find a new place.
  owner.move(screen.right() - 150, screen.bottom() - 100);
  dialog.show();
  EXPECT_TRUE(screen.contains(dialog.frameGeometry()))
      << "dialog at " << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
  dialog.hide();

  TFormUiTest placed(&owner);
  placed.resize(240, 160);
  // A move before the first show counts as the form's own place and switches the centring off.
  placed.move(12, 34);
  placed.show();
  EXPECT_EQ(placed.pos(), QPoint(12, 34));
}

// A centred form never reaches past the screen's edges where it fits: one centred over an owner
// near an edge is pushed back onto the screen; one larger than the screen keeps its size and shows
// its top left corner.
TEST_F(FormsTest, ACentredFormStaysOnTheScreen) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // Tests two opposite corners of the frame, window decoration included, which is enough for a
  // rectangle.
  const auto inside = [&](const QWidget& form) {
    const QRect frame = form.frameGeometry();
    return available.contains(frame.topLeft()) && available.contains(frame.bottomRight());
  };
  TForm large;
  large.SetPosition(TPosition::poScreenCenter);
  large.resize(available.width() + 300, available.height() + 200);
  // Read before the show, to detect any shrinking to fit the screen.
  const QSize designed = large.size();
  large.show();
  EXPECT_EQ(large.size(), designed);
  EXPECT_EQ(large.frameGeometry().topLeft(), available.topLeft())
      << large.frameGeometry().x() << "," << large.frameGeometry().y();
  TForm owner;
  owner.resize(200, 150);
  // The owner's middle is about 50 pixels from the right edge and 25 from the bottom. A 400 by 300
  // form centred there would stick out by about 150 and 125, so it has to be pushed back.
  owner.move(available.right() - 150, available.bottom() - 100);
  owner.show();
  TForm over(&owner);
  over.SetPosition(TPosition::poOwnerFormCenter);
  over.resize(400, 300);
  over.show();
  EXPECT_TRUE(inside(over)) << over.frameGeometry().x() << "," << over.frameGeometry().y();
}

#include "FormsTest.moc"
