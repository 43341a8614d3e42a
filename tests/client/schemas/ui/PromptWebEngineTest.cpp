// The profile-mode display prompt on the real browser in design mode: it opens with the
// definition's display name, formats the selection through the dialog's actions and gives the
// HTML back for the definition.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// Runs one end-to-end case: it signs in a test world, fetches field definition 203 through the
// server object, opens the properties dialog on it and makes the prompt bold through the dialog's
// own action. The real browser reacts asynchronously, so steps that wait for focus, an enabled
// action or changed HTML poll through WaitFor, which pumps Qt events until the condition holds or
// the time runs out. The scripted prompt is in place before the dialog is created, and the global
// schema type set at the start goes back to 0 at the end.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

TEST(PromptWebEngine, TheDesignModePromptFormatsAndReturnsItsHtml) {
  permission_test::TSignedInWorld world;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  InitializeSchemaUtilities();
  GSchemaAid->SetSchemaType(1);
  const TXMLNode info = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest("<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\"/>"));
  const TXMLNode all = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
      "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"1\" getallfielddefinitions=\"1\"/>"));
  std::string xml;
  // If no definition has this id, xml stays empty and the assertion below ends the test before a
  // dialog is opened on nothing.
  for (TXMLNode child = all.FirstChild(); child; child = child.NextSibling())
    if (child.GetAttribute("schemafielddefinitionid") == "203") xml = child.Xml();
  ASSERT_FALSE(xml.empty());

  auto dialog = CreateForm<TFormSchemaFieldDefinitionProperties>();
  dialog->Open(xml, info, false, false, false);
  EXPECT_TRUE(dialog->Editor().IsDesignMode());
  EXPECT_EQ(dialog->PromptHtml(), "Diverse supplier");
  dialog->show();
  dialog->FocusPrompt();
  // EvaluateScript hands its result back as text, hence the comparison with "true". Selecting
  // before the page has focus could leave the command without effect.
  ASSERT_TRUE(WaitFor([&] { return dialog->Browser()->EvaluateScript("document.hasFocus()") == "true"; }));
  dialog->Editor().ExecCommand(ecSelectAll);
  TAction* bold = dialog->EditActions().ActionBold;
  // Enabled() only reports the last computed state, so every pass calls Update() first.
  ASSERT_TRUE(WaitFor([&] {
    bold->Update();
    return bold->Enabled();
  })) << "the prompt is the active control";
  // Cleared right before the command, so a set flag afterwards can only come from the formatting
  // and not from opening the dialog.
  dialog->Properties().Modified = false;
  bold->Execute();
  ASSERT_TRUE(WaitFor([&] { return dialog->PromptHtml().find("<b>") != std::string::npos; })) << dialog->PromptHtml();
  EXPECT_TRUE(dialog->Properties().Modified);
  // Parsing the written XML undoes the attribute's escaping, so the display name can be compared
  // with the raw HTML, tags included.
  const TXMLNode written = LoadXML(dialog->GetDefinitionXml());
  EXPECT_EQ(written.GetAttribute("displayname"), dialog->PromptHtml());
  dialog->hide();
  GSchemaAid->SetSchemaType(0);
  EXPECT_TRUE(prompt.Unexpected.empty());
}

}  // namespace
