/*
 * Gives each window test a server, a scripted prompt and headless pages. SetUp installs the
 * browser factory and the documents prompt before a test creates its form. TearDown takes the
 * factory away again and fails the test for prompts that were scripted but not asked, and for
 * those that came unexpectedly.
 */
#pragma once
// The survey editor's window tests: pages in the headless browser, scripted prompts that must
// all be asked, a subdomain that allows surveys.

#include <gtest/gtest.h>

#include <QTreeWidgetItem>

#include <memory>
#include <string>

#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"

class TEditorWindowFixture : public ::testing::Test {
protected:
  explicit TEditorWindowFixture(const char* serverName) : Server{serverName} {}
  void SetUp() override {
    SetQuestionnaireEditorBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    InstallDocumentsPrompt();
    Server.SetSubdomainAccess(63);
    Server.SetSubdomainVersion(8.3);
  }
  void TearDown() override {
    SetQuestionnaireEditorBrowserFactory({});
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    for (const auto& call : Prompt.Unexpected) ADD_FAILURE() << "unexpected prompt: " << call;
  }
  // Finds the survey node by its question id first and then asks the form for its tree item,
  // giving null when no item has that id.
  static QTreeWidgetItem* Item(TFormQuestionnaireEditor& form, const std::string& questionId) {
    for (TSurveyNode* node : form.Model().Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == questionId) return form.ItemOf(node);
    return nullptr;
  }
  TQuarnelServer Server;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt, so it is destroyed first and never outlives the prompt it refers to.
  TQuarnelPromptScope Scope{Prompt};
};
