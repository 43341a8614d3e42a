// The field definition windows driven as a user drives them, through the scripted prompt and
// against the stand-in: the sequence generator and its frame, the numeric format dialog and the
// field definition dialog in both modes, with the prompt editor on a headless browser.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QGuiApplication>
#include <QPixmap>
#include <QSpinBox>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormAutoSequenceGenerator.h"
#include "client/schemas/ui/UnitFormNumericFieldFormat.h"
#include "client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.h"
#include "client/schemas/ui/UnitFrameAutoSequenceGenerator.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Runs the sequence, numeric format and field definition windows against a local service, with
// every prompt answered by a script. Tests queue the expected prompts before the action that
// raises them, and TearDown fails if one was not asked or an unplanned one came up. The schema
// type is global state that selects the contract or the profile layout, so it must be set before a
// dialog is created. Results are read from the controls, from the XML a window returns and from
// the service's store. This helper sends real key presses, so a control's key filter sees each
// character, which setText would bypass.
void Type(QWidget* widget, const std::string& text) {
  for (char c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(widget, &press);
  }
}

// Gives the dialog a browser that needs no real engine; the parent widget it is offered is
// ignored.
TFrameBrowserFactory Headless() {
  return [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
}

class SchemaForms : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeSchemaUtilities();
    // The schema type outlives a test, so it is set to 0 both here and in TearDown; the profile
    // tests switch it to 1.
    GSchemaAid->SetSchemaType(0);
    // XML cached under a name by an earlier test would otherwise be served in this test's new
    // world.
    GNamedXMLCache->Clear();
    // The parsed reply is handed to each field definition dialog when it opens.
    Info = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest("<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\"/>"));
  }
  void TearDown() override {
    GSchemaAid->SetSchemaType(0);
    // Catches a prompt that was expected but never came up; the next line catches the opposite
    // case.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // Requests all definitions of the schema type from the service and searches the reply for the
  // id. An id that is not found gives an empty string.
  std::string StoredDefinition(const std::string& schemaType, const std::string& id) {
    const TXMLNode all = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
        "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" + schemaType +
        "\" getallfielddefinitions=\"1\"/>"));
    for (TXMLNode child = all.FirstChild(); child; child = child.NextSibling())
      if (child.GetAttribute("schemafielddefinitionid") == id) return child.Xml();
    return {};
  }
  std::unique_ptr<TFormSchemaFieldDefinitionProperties> Dialog() {
    return CreateForm<TFormSchemaFieldDefinitionProperties>(nullptr, Headless());
  }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Must follow Prompt, to which it refers: it is set up after it and destroyed before it.
  TQuarnelPromptScope Scope{Prompt};
  TXMLNode Info;
};

TEST_F(SchemaForms, GeneratorFiltersTypedCountsAndStepsWithinTheShape) {
  auto form = CreateForm<TFormAutoSequenceGenerator>();
  form->LoadSequence("<qn:autosequence xmlns:qn=\"quarnel-node-2.2\" autosequenceid=\"5\" count=\"\"/>", 0);
  // An empty stored count is shown as six zeros.
  EXPECT_EQ(form->EditCount->text(), "000000");
  EXPECT_TRUE(form->CheckBoxEnable->isChecked());
  // Enabled states are recomputed here, so this call has to come before each check of ActionOK.
  form->ActionList->UpdateActions();
  EXPECT_FALSE(form->ActionOK->Enabled()) << "nothing changed";

  form->EditCount->clear();
  Type(form->EditCount, "12-3 4");
  // The dash and the space are swallowed by the key filter, which leaves 1234.
  EXPECT_EQ(form->EditCount->text(), "1234");
  form->ActionList->UpdateActions();
  EXPECT_TRUE(form->ActionOK->Enabled());

  form->EditCount->setText("0Z9");
  // Each position steps within its own kind and carries to the left: 9 becomes 0, Z becomes A and
  // 0 becomes 1, so 0Z9 turns into 1A0 of the same length.
  EXPECT_EQ(form->IncrementSequence(), "1A0");
  form->EditCount->setText("999");
  // With 999 the carry runs out of positions, and the count may not grow to a fourth digit.
  Prompt.ExpectMessageDlg("Count value is out of range.", mrOk);
  // The failed step returns the result of the last successful one, while the edit box keeps 999.
  EXPECT_EQ(form->IncrementSequence(), "1A0") << "the text stays after a failed step";
  EXPECT_EQ(form->EditCount->text(), "999");

  form->EditPrefix->setText("PO");
  form->EditSeparator->setText("/");
  form->EditCount->setText("007");
  const TXMLNode xml = LoadXML(form->GetXml());
  EXPECT_EQ(xml.GetAttribute("autosequenceid"), "5");
  EXPECT_EQ(xml.GetAttribute("prefix"), "PO");
  // The count is text, so its leading zeros must survive into the XML.
  EXPECT_EQ(xml.GetAttribute("count"), "007");
  EXPECT_EQ(xml.GetAttribute("separator"), "/");
}

TEST_F(SchemaForms, FrameAddsStepsAndDeletesItsSequence) {
  auto* host = new QWidget();
  // The frames below are raw pointers created on this host, which is deleted at the end of the
  // test.
  std::unique_ptr<QWidget> owner(host);
  TFrameAutoSequenceGenerator* frame = CreateFrame<TFrameAutoSequenceGenerator>(host);
  // Without a sequence there is nothing to edit, so adding is what the frame offers.
  EXPECT_TRUE(frame->ActionAdd->Enabled());
  EXPECT_FALSE(frame->ActionEdit->Enabled());

  // Runs while the modal window is open, inside the Execute of ActionAdd below, which is why the
  // form can be reached through the frame.
  Prompt.ExpectModal("TFormAutoSequenceGenerator", [&](IModalForm&) {
    TFormAutoSequenceGenerator* form = frame->GeneratorForm();
    form->EditPrefix->setText("INV");
    Type(form->EditCount, "0099");
    form->ActionOK->Execute();
    // The OK action has already set the outcome, so the script adds no result of its own.
    return mrNone;
  });
  frame->ActionAdd->Execute();
  EXPECT_EQ(frame->EditAutoSequenceValue->text(), "INV0099");
  EXPECT_TRUE(frame->Changed());
  EXPECT_FALSE(frame->ActionAdd->Enabled());
  EXPECT_TRUE(frame->ActionIncrement->Enabled());
  EXPECT_FALSE(frame->ActionDelete->Enabled()) << "not stored yet";
  frame->ActionIncrement->Execute();
  // The step keeps the prefix and the width: INV0099 becomes INV0100.
  EXPECT_EQ(frame->EditAutoSequenceValue->text(), "INV0100");

  // A stored sequence: deleting asks, then the service deletes it.
  TFrameAutoSequenceGenerator* stored = CreateFrame<TFrameAutoSequenceGenerator>(host);
  stored->SetAutoSequenceId("601");
  stored->Load();
  // Load fetches the sequence; its display text and the enabled state are set by hand, and
  // ShowHolder comes last so that it shows both.
  stored->Holder().SequenceValue = AutoSequenceText(stored->Holder().Element());
  stored->SetSequenceEnabled(true);
  stored->ShowHolder();
  ASSERT_TRUE(stored->ActionDelete->Enabled());
  Prompt.ExpectMessageDlg("Are you sure you want to delete this sequence?", mrNo);
  stored->ActionDelete->Execute();
  // Answering No must leave the object in the service's store, not just in the frame.
  EXPECT_TRUE(World.Service->Store().HasObject({"qn:autosequence", "601"}));
  Prompt.ExpectMessageDlg("Are you sure you want to delete this sequence?", mrYes);
  stored->ActionDelete->Execute();
  EXPECT_FALSE(World.Service->Store().HasObject({"qn:autosequence", "601"}));
  EXPECT_EQ(stored->EditAutoSequenceValue->text(), "");
  EXPECT_FALSE(stored->CheckBoxSequence->isChecked());
  // Deleting also clears the check box, and with the sequence switched off even Add is disabled.
  for (TAction* action : {stored->ActionAdd, stored->ActionEdit, stored->ActionDelete, stored->ActionIncrement})
    EXPECT_FALSE(action->Enabled()) << action->Name();

  // The first increment of a frame without a sequence.
  TFrameAutoSequenceGenerator* fresh = CreateFrame<TFrameAutoSequenceGenerator>(host);
  // Called directly rather than through the action. The count starts from the default of six
  // zeros, so the first step gives 000001.
  fresh->ActionStepExecute(true);
  EXPECT_EQ(fresh->EditAutoSequenceValue->text(), "000001");
}

TEST_F(SchemaForms, NumericFormatDialogPreviewsExamplesAndKeepsLines) {
  auto form = CreateForm<TFormNumericFieldFormat>();
  // Only queued here; the body runs when Execute opens the dialog further down, so its checks see
  // the window in its opening state.
  Prompt.ExpectModal("TFormNumericFieldFormat", [&](IModalForm&) {
    EXPECT_EQ(form->ComboBoxExamples->currentText(), "(Click to view exapmles)");
    EXPECT_TRUE(form->CheckBoxEnabled->isChecked());
    // With no pattern the sample number is shown as it is.
    EXPECT_EQ(form->LabelAfterValue->text(), "1234567890.09877");
    form->EditName->setText("Money");
    form->ActionList->UpdateActions();
    EXPECT_FALSE(form->ActionOK->Enabled()) << "an empty pattern";
    // Passes the index straight to the change handler, as if the fifth entry had been picked.
    form->ComboBoxExamplesChange(4);
    EXPECT_EQ(form->EditFilter->text(), "$,#.00");
    // The pattern groups thousands and keeps two decimals, so .09877 is rounded to .10.
    EXPECT_EQ(form->LabelAfterValue->text(), "$1,234,567,890.10");
    form->MemoDescription->setPlainText("first\nsecond");
    form->ActionList->UpdateActions();
    EXPECT_TRUE(form->ActionOK->Enabled());
    form->ActionOK->Execute();
    return mrNone;
  });
  ASSERT_TRUE(form->Execute({}));
  const TXMLNode xml = LoadXML(form->GetXml());
  // An attribute cannot be relied on to keep a line break, so it is stored as a br tag; loading
  // the XML again turns it back into a line break.
  EXPECT_EQ(xml.GetAttribute("description"), "first<br />second");
  EXPECT_EQ(xml.GetAttribute("filter"), "$,#.00");
  form->LoadFormat(xml.Xml());
  EXPECT_EQ(form->MemoDescription->toPlainText(), "first\nsecond");
}

TEST_F(SchemaForms, ContractDialogGeneratesNamesLaysOutTypesAndRefusesFinish) {
  auto dialog = Dialog();
  dialog->Open({}, Info, false, false, false);
  EXPECT_FALSE(dialog->PanelPrompt->isVisibleTo(dialog.get()));
  EXPECT_TRUE(dialog->EditFieldName->isReadOnly());
  // Integer is not among the nine types offered for a new contract definition.
  EXPECT_EQ(dialog->ComboBoxFieldType->count(), 9);
  EXPECT_EQ(dialog->ComboBoxFieldType->findText("Integer"), -1);
  EXPECT_EQ(dialog->ButtonFinish->text(), "Finish");
  EXPECT_FALSE(dialog->ButtonBack->isEnabled());

  dialog->EditDisplayName->setText("2nd Delivery Date!");
  // The edit handler is called directly, since the text was set by code and not typed.
  dialog->DisplayNameEdited();
  // The leading digit, the spaces and the exclamation mark are dropped, and the case of what
  // remains is kept: "2nd Delivery Date!" gives ndDeliveryDate.
  EXPECT_EQ(dialog->EditFieldName->text(), "ndDeliveryDate");
  dialog->EditDisplayName->setText("Notes");
  dialog->DisplayNameEdited();
  // The plain name cannot be used, so an underscore and a counter are added.
  EXPECT_EQ(dialog->EditFieldName->text(), "Notes_1");
  dialog->EditDisplayName->setText("Contract number");
  dialog->DisplayNameEdited();
  EXPECT_EQ(dialog->EditFieldName->text(), "Contractnumber_1") << "the stored ContractNumber, in any case";

  // Finish refusals focus their control.
  dialog->show();
  // Qt reports a focus widget only for the active window, so the focus checks need the dialog
  // shown and activated.
  QApplication::setActiveWindow(dialog.get());
  // A try block instead of EXPECT_THROW, because the message is checked too. This refusal comes as
  // an exception, whereas the later ones come as message boxes.
  try {
    dialog->ActionFinishExecute();
    ADD_FAILURE() << "no type";
  } catch (const EFieldDefinitionError& error) {
    EXPECT_STREQ(error.what(), "The Field Type must be selected.");
  }
  EXPECT_EQ(QApplication::focusWidget(), dialog->ComboBoxFieldType);

  dialog->SelectType(fdtLongText);
  EXPECT_TRUE(dialog->EditMinimum->isEnabled());
  EXPECT_FALSE(dialog->EditFieldWidth->isEnabled());
  dialog->EditMinimum->setText("300");
  // A length of 300 is above the limit for text types and is cut to 255 as soon as it is set.
  EXPECT_EQ(dialog->EditMinimum->text(), "255") << "clamped for text types";
  dialog->SelectType(fdtNumeric);
  EXPECT_TRUE(dialog->PanelNumericFormat->isVisibleTo(dialog.get()));
  EXPECT_EQ(dialog->LabelNumericFormat->text(), "<no format>");
  dialog->EditDefaultValue->setText("12,5");
  // A comma is not accepted as the decimal separator; the dialog stays open with the focus on the
  // offending value.
  Prompt.ExpectMessageDlg("The value in the \"12,5\" field is not of a numeric type.", mrOk);
  dialog->ActionFinishExecute();
  EXPECT_EQ(QApplication::focusWidget(), dialog->EditDefaultValue);
  dialog->EditDefaultValue->setText("12.50");

  // The numeric format dialog's result goes into the definition and is stored on Finish.
  Prompt.ExpectModal("TFormNumericFieldFormat", [&](IModalForm& modal) {
    auto* format = dynamic_cast<TFormNumericFieldFormat*>(&modal);
    format->EditName->setText("Two decimals");
    format->EditFilter->setText("0.00");
    // Here the script itself ends the dialog with OK, without going through its OK action.
    return mrOk;
  });
  dialog->ActionNumericFormat->Execute();
  EXPECT_EQ(dialog->LabelNumericFormat->text(), "0.00");
  dialog->SelectType(fdtSequence);
  EXPECT_FALSE(dialog->EditMinimum->isVisibleTo(dialog.get()));
  EXPECT_FALSE(dialog->CheckBoxRequired->isEnabled());
  // A sequence field cannot be finished before its sequence exists.
  Prompt.ExpectMessageDlg("The sequence must be generated.", mrOk);
  dialog->ActionFinishExecute();
  // Going to Sequence and back must lose neither the default value nor the numeric format, as the
  // checks after Finish show.
  dialog->SelectType(fdtNumeric);
  dialog->ActionFinishExecute();
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  // The entered 12.50 is normalised to 12.5 in the edit box as well as in the XML.
  EXPECT_EQ(dialog->EditDefaultValue->text(), "12.5") << "rewritten";
  const TXMLNode d = LoadXML(dialog->GetDefinitionXml());
  EXPECT_EQ(d.GetAttribute("fieldname"), "Contractnumber_1");
  EXPECT_EQ(d.GetAttribute("defaultvalue"), "12.5");
  // The id shows that Finish stored the format as an object of its own, to which the definition
  // refers; the pattern is kept in the definition beside it.
  const std::string formatId = d.GetAttribute("numericfieldformatid");
  ASSERT_FALSE(formatId.empty());
  EXPECT_TRUE(World.Service->Store().HasObject({"qn:numericfieldformat", formatId}));
  EXPECT_EQ(d.GetAttribute("numericfieldformat"), "0.00");
  dialog->hide();
}

TEST_F(SchemaForms, OptionListEditsTheDefinitionAndDropsOptionsForOtherTypes) {
  auto dialog = Dialog();
  dialog->Open(StoredDefinition("0", "105"), Info, false, false, false);
  EXPECT_EQ(dialog->CurrentTypeId(), fdtDropdownBox);
  EXPECT_FALSE(dialog->ComboBoxFieldType->isEnabled()) << "a placed definition is in use";
  ASSERT_EQ(dialog->ListViewOptions->ItemCount(), 3);
  EXPECT_EQ(dialog->ComboBoxDefaultValue->count(), 3);
  dialog->UpdateOptionActions();
  EXPECT_TRUE(dialog->ActionNew->Enabled());
  EXPECT_FALSE(dialog->ActionDelete->Enabled()) << "nothing selected";

  // Adds a fourth row with a placeholder caption, which the edit that follows replaces.
  dialog->ActionNewOptionExecute();
  ASSERT_EQ(dialog->ListViewOptions->ItemCount(), 4);
  EXPECT_EQ(dialog->ListViewOptions->Items(3)->Caption(), "New Field Definition Option");
  dialog->OptionEdited(3, "Scotland");
  // Renaming an option must reach the default value choices at the same index.
  EXPECT_EQ(dialog->ComboBoxDefaultValue->itemText(3), "Scotland");
  dialog->ListViewOptions->SetItemIndex(1);
  dialog->UpdateOptionActions();
  EXPECT_TRUE(dialog->ActionMoveUp->Enabled());
  dialog->ActionMoveOptionExecute(true);
  EXPECT_EQ(dialog->ListViewOptions->Items(0)->Caption(), "New York");
  // The selection moves with the option, so the deletion below acts on New York.
  EXPECT_EQ(dialog->ListViewOptions->ItemIndex(), 0);
  Prompt.ExpectMessageDlg("Are you sure you want to delete \"New York\"?", mrCancel);
  dialog->ActionDeleteOptionExecute();
  EXPECT_EQ(dialog->ListViewOptions->ItemCount(), 4);
  Prompt.ExpectMessageDlg("Are you sure you want to delete \"New York\"?", mrOk);
  dialog->ActionDeleteOptionExecute();
  EXPECT_EQ(dialog->ListViewOptions->ItemCount(), 3);
  const TXMLNode& definition = dialog->Properties().Definition();
  // New York has left the list but stays in the XML with a deletion mark, because it is a stored
  // option.
  EXPECT_EQ(GetAttribute(definition.SelectSingleNode("*[@optionvalue='New York']"), "isdeleted"), "1");

  // Another type: Finish deletes the stored options and drops the new one.
  dialog->ActionFinishUpdate();
  EXPECT_TRUE(dialog->ActionFinish->Enabled());
  // Changes the type from code, although the combo box is disabled for the user.
  dialog->SelectType(fdtShortText);
  dialog->ActionFinishExecute();
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  const TXMLNode d = LoadXML(dialog->GetDefinitionXml());
  EXPECT_EQ(d.GetAttribute("fieldname"), "GoverningLaw") << "a stored definition keeps its field name";
  // England and Wales, New York and Ontario are all marked as deleted, whereas Scotland was never
  // stored and is removed altogether.
  EXPECT_EQ(d.SelectNodes("*").Length(), 3) << "the three stored options stay as deleted";
  EXPECT_EQ(d.SelectNodes("*[@isdeleted='1']").Length(), 3);
  EXPECT_FALSE(d.SelectSingleNode("*[@optionvalue='Scotland']"));
  EXPECT_EQ(dialog->ListViewOptions->ItemCount(), 0);
}

TEST_F(SchemaForms, ProfilePromptFormatsOnlyWhenFocusedLinksSafelyAndSpellChecks) {
  GSchemaAid->SetSchemaType(1);
  auto dialog = Dialog();
  dialog->Open(StoredDefinition("1", "201"), Info, false, false, false);
  // The cast holds because Dialog() always passes the headless factory.
  auto* browser = static_cast<HeadlessBrowser*>(dialog->Browser());
  EXPECT_TRUE(dialog->PanelPrompt->isVisibleTo(dialog.get()));
  EXPECT_FALSE(dialog->EditDisplayName->isVisibleTo(dialog.get()));
  EXPECT_FALSE(dialog->EditFieldName->isReadOnly());
  EXPECT_TRUE(dialog->CheckBoxPrivate->isVisibleTo(dialog.get()));
  EXPECT_EQ(dialog->PromptHtml(), "D-U-N-S number");
  EXPECT_EQ(dialog->ComboBoxFieldType->findText("Attachment") >= 0, true);
  EXPECT_EQ(dialog->ComboBoxFieldType->findText("Sequence"), -1);

  THTMLEditorActions& actions = dialog->EditActions();
  // Set once for both checks below, so that only the change of focus can alter whether Bold is
  // enabled.
  browser->SetCommandState("Bold", {true, true, false, {}});
  dialog->ControlFocused(dialog->EditFieldName);
  actions.ActionBold->Update();
  EXPECT_FALSE(actions.ActionBold->Enabled()) << "another control has the focus";
  dialog->FocusPrompt();
  EXPECT_TRUE(dialog->BrowserActive());
  actions.ActionBold->Update();
  EXPECT_TRUE(actions.ActionBold->Enabled());
  dialog->ActionExternalURL->Update();
  EXPECT_TRUE(dialog->ActionExternalURL->Enabled());

  // A link over the selection: the scheme is added, the text stays text.
  dialog->Editor().SetBodyHTML("<p>see a&lt;b&gt; here</p>");
  auto range = browser->CreateTextRange(TTextRangeSource::trBody);
  // The search works on the displayed text, so it looks for a<b> although the markup holds the
  // escaped form.
  ASSERT_TRUE(range->FindText("a<b>", 100000, 0));
  range->Select();
  Prompt.ExpectInputQuery("Please enter the URL of the link", true, "www.example.com");
  dialog->ActionExternalUrlExecute();
  EXPECT_EQ(dialog->PromptHtml(),
            "<p>see <a href=\"http://www.example.com\" target=\"_blank\">a&lt;b&gt;</a> here</p>");
  // An address with a scheme other than http, https or mailto is refused with a message.
  Prompt.ExpectInputQuery("Please enter the URL of the link", true, "javascript:alert(1)");
  Prompt.ExpectMessageDlg("A link may lead to a web (http, https) or e-mail (mailto) address only.", mrOk);
  dialog->ActionExternalUrlExecute();

  // Nothing selected: the link text is asked for again while empty; Cancel inserts nothing.
  dialog->Editor().SetBodyHTML("<p>x</p>");
  browser->ClearSelection();
  Prompt.ExpectInputQuery("Please enter the URL of the link", true, "mailto:buyer@example.com");
  Prompt.ExpectInputQuery("Please enter the text of the link:", true, "");
  // The false answer stands for Cancel; the empty text before it only makes the dialog ask again.
  Prompt.ExpectInputQuery("Please enter the text of the link:", false);
  dialog->ActionExternalUrlExecute();
  EXPECT_EQ(dialog->PromptHtml(), "<p>x</p>");

  // A library document links its current revision, proposing its file name.
  dialog->PickLibraryDocument = [] {
    // The current revision is the second one, so code that simply took the first would link
    // old.pdf and fail.
    return std::string(
        "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\"><qn:librarydocumentrevisions>"
        "<qn:librarydocumentrevision iscurrent=\"0\" href=\"https://files.example.com/old.pdf\" filename=\"old.pdf\"/>"
        "<qn:librarydocumentrevision iscurrent=\"1\" href=\"https://files.example.com/new.pdf\" filename=\"new.pdf\"/>"
        "</qn:librarydocumentrevisions></qn:librarydocument>");
  };
  Prompt.ExpectInputQuery("Please enter the text of the link:", true, "new.pdf");
  dialog->ActionLibraryLinkExecute();
  EXPECT_NE(dialog->PromptHtml().find("href=\"https://files.example.com/new.pdf\""), std::string::npos);

  // A spell check that changes nothing leaves the modified flag alone.
  dialog->Editor().SetBodyHTML("<p>the house</p>");
  // Cleared after the new body is set, so that only the spell check itself could raise it again.
  dialog->Properties().Modified = false;
  // No answer is queued for an end message, so it is switched off.
  dialog->SpellChecker().SetShowEndMessage(false);
  dialog->ActionSpellCheckExecute();
  EXPECT_FALSE(dialog->Properties().Modified);

  // Profile mode: the typed field name 'Notes' is reserved.
  dialog->EditFieldName->setText("Notes");
  // Finish stays disabled for the reserved name; no counter is added, because in this mode the
  // user types the field name.
  dialog->ActionFinishUpdate();
  EXPECT_FALSE(dialog->ActionFinish->Enabled());
}

// Pictures of the windows for a person to look at: run with --gtest_also_run_disabled_tests and
// SCHEMA_SCREENSHOTS set to a folder.
TEST_F(SchemaForms, DISABLED_Screenshots) {
  const char* folder = std::getenv("SCHEMA_SCREENSHOTS");
  ASSERT_NE(folder, nullptr);
  const std::string dir = folder;
  // Shows a window, lets it paint, saves its picture as a PNG named after it and hides it again.
  auto save = [&](QWidget* window, const std::string& name) {
    window->show();
    // The real browser paints a little later.
    for (int i = 0; i < 80; ++i) {
      QApplication::processEvents();
      // Eighty rounds of 50 ms give each window about four seconds, with events handled in between
      // so that painting can go on.
      usleep(50000);
    }
    // The screen's picture shows what the real browser painted (under Xvfb); grab() does not.
    QScreen* screen = window->screen();
    // Only the xcb platform with a known screen takes the screen's picture; otherwise the widget
    // draws itself.
    const QPixmap picture = QGuiApplication::platformName() == "xcb" && screen != nullptr
                                ? screen->grabWindow(window->winId())
                                : window->grab();
    picture.save(QString::fromStdString(dir + "/" + name + ".png"));
    window->hide();
  };
  auto generator = CreateForm<TFormAutoSequenceGenerator>();
  generator->LoadSequence(*World.Service->Store().ObjectXml({"qn:autosequence", "601"}), 0);
  save(generator.get(), "autosequence");
  auto format = CreateForm<TFormNumericFieldFormat>();
  format->LoadFormat(*World.Service->Store().ObjectXml({"qn:numericfieldformat", "501"}));
  save(format.get(), "numericformat");
  auto contract = Dialog();
  contract->Open(StoredDefinition("0", "105"), Info, false, false, false);
  save(contract.get(), "definition-contract-options");
  auto sequence = Dialog();
  sequence->Open(StoredDefinition("0", "113"), Info, false, false, false);
  save(sequence.get(), "definition-contract-sequence");
  auto numeric = Dialog();
  numeric->Open(StoredDefinition("0", "107"), Info, false, false, false);
  save(numeric.get(), "definition-contract-numeric");
  // Must come before the form is created, so that it opens in the profile layout.
  GSchemaAid->SetSchemaType(1);
  // No headless factory is passed here, unlike in Dialog(), because the picture should show a
  // painted prompt editor.
  auto profile = CreateForm<TFormSchemaFieldDefinitionProperties>();
  profile->Open(StoredDefinition("1", "202"), Info, false, false, false);
  save(profile.get(), "definition-profile");
}

}  // namespace
