// The import of questions: rows the shared import frame reads from a delimited file become the
// imported sections and questions; the editor adds them to its survey with new question ids.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEditor.h"
#include "client/questionnaires/UnitQuestionnaireImport.h"
#include "client/shell/UnitFrameImportData.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

// The frame's rows of the lines, the columns mapped to the fields in that order (-1 ignores one).
TXMLNode FrameRows(const std::vector<std::string>& lines, bool sections, const std::vector<int>& mapping) {
  // The mapping refers to fields by index and to columns by position, so the fields and the lines
  // are in place before any column is mapped, and the result is built last.
  TFrameImportModel frame;
  frame.Initialize(ImportQuestionsRootXml, ImportQuestionRowElement);
  // The field list depends on the flag, and so do the indexes in the mapping. With sections, 0 is
  // the section name and 1 the question; without them the question is 0.
  for (const TFrameImportField& field : QuestionImportFields(sections))
    frame.AddField(field.Caption, field.AttributeName, field.MaxLength, field.Required, field.Numeric,
                   field.DefaultValue);
  frame.Lines = lines;
  frame.RebuildPreview();
  // Columns past the end of the mapping are not touched here. For "Delivery,,note" with {0, 1},
  // the third column stays as the preview set it up.
  for (size_t column = 0; column < mapping.size(); ++column)
    frame.SetColumnFieldIndex(static_cast<int>(column), mapping[column]);
  // Nothing here depends on the outcome, so an incomplete mapping such as {1} with sections still
  // goes on to a result.
  frame.ValidateMapping();
  frame.BuildResult();
  return LoadXML(frame.GetResultXml());
}

TXMLNode Imported(const TXMLNode& rows, const TQuestionImportOptions& options) {
  const TXMLNode result = LoadXML(ImportedQuestionsXml(rows, options));
  // XPath does not take prefixes from the text of the document, so eq has to be registered before
  // a query such as "eq:question" can find anything.
  SetDocumentSelectionNamespaces(result.OwnerDocument(), "xmlns:eq=\"quarnel-questionnaire-1.0\"");
  return result;
}

// Only direct children count, so questions inside sections do not show up when the root is passed.
// The brackets keep the borders visible: a question without text gives [] and no questions give an
// empty string.
std::string Texts(const TXMLNode& parent) {
  std::string texts;
  for (const TXMLNode& question : parent.SelectNodes("eq:question"))
    texts += "[" + GetNodeText(question, "eq:name") + "]";
  return texts;
}

TEST(QuestionImport, RowsGoIntoNamedSectionsInFileOrderOrIntoTheSelectedSection) {
  // Delivery comes back after Quality, so four rows must give three sections, ordered by first
  // appearance. Doubled quotes inside a quoted field stand for one: "Q""A" is read as Q"A.
  const std::vector<std::string> lines = {"Delivery,Lead time in weeks?", "Quality,\"Certified to \"\"ISO\"\"?\"",
                                          "Delivery,Incoterms offered?", "\"Q\"\"A\",Audits per year?"};
  TQuestionImportOptions options;
  options.Sections = true;
  options.Private = true;
  const TXMLNode sections = Imported(FrameRows(lines, true, {0, 1}), options);
  EXPECT_EQ(sections.NodeName(), "eq:importedquestions");
  const TXMLNodeList found = sections.SelectNodes("eq:section");
  ASSERT_EQ(found.Length(), 3);
  EXPECT_EQ(found.Item(0).GetAttribute("name"), "Delivery");
  EXPECT_EQ(Texts(found.Item(0)), "[Lead time in weeks?][Incoterms offered?]");
  EXPECT_EQ(found.Item(1).GetAttribute("name"), "Quality");
  EXPECT_EQ(Texts(found.Item(1)), "[Certified to \"ISO\"?]");
  EXPECT_EQ(found.Item(2).GetAttribute("name"), "Q\"A") << "a quote in the name is matched as text";
  // The private option marks the new sections as well as the questions.
  EXPECT_EQ(found.Item(0).GetAttribute("private"), "1");

  // Without the section column the questions stand at the root, the first column ignored.
  options.Sections = false;
  // The same lines again, with -1 dropping the section names and the question now at index 0. All
  // four questions come out in file order.
  const TXMLNode flat = Imported(FrameRows(lines, false, {-1, 0}), options);
  EXPECT_EQ(flat.SelectNodes("eq:section").Length(), 0);
  EXPECT_EQ(Texts(flat), "[Lead time in weeks?][Certified to \"ISO\"?][Incoterms offered?][Audits per year?]");
}

TEST(QuestionImport, TheTypeAndFlagsGoToEveryQuestionAndAStatementTakesNoAnswerFlags) {
  struct TCase {
    TImportQuestionType Type;
    bool Flags;
    const char* Expected;  // type private required allowcomment allowattachments canscore weight maxscore
  };
  // Weight and maxscore follow from scoring: with it on, both are 10; with it off, the weight is 0
  // and maxscore is absent. The statement has the flags set like the long answer, yet keeps only
  // private.
  const TCase cases[] = {
      {iqtShortAnswer, false, "smalltext 0 0 0 0 0 0 -"},
      {iqtLongAnswer, true, "longtext 1 1 1 1 1 10 10"},
      {iqtStatement, true, "statement 1 0 0 0 0 0 -"},
  };
  // One set of rows serves all the cases, since each import builds a document of its own from it.
  const TXMLNode rows = FrameRows({"Question one"}, false, {0});
  for (const TCase& c : cases) {
    TQuestionImportOptions options;
    options.Type = c.Type;
    options.Private = options.Required = options.AllowComment = options.AllowAttachments = options.CanScore = c.Flags;
    const TXMLNode question = Imported(rows, options).SelectSingleNode("eq:question");
    std::string facts = question.GetAttribute("type");
    // The order of these names has to match the order of the values in Expected.
    for (const char* name : {"private", "required", "allowcomment", "allowattachments", "canscore", "weight"})
      facts += " " + question.GetAttribute(name);
    // HasAttribute tells a missing maxscore, shown as a dash, from one that is present but empty.
    facts += " " + (question.HasAttribute("maxscore") ? question.GetAttribute("maxscore") : std::string("-"));
    EXPECT_EQ(facts, c.Expected);
    EXPECT_EQ(question.GetAttribute("canautoscore"), "0");
  }
}

TEST(QuestionImport, EmptyAndInvalidRowsAreRefusedOrLeftOutOnConfirmation) {
  // For files that must be refused outright: being asked at all is the failure. The return value
  // is there only to satisfy the callback's type.
  const auto never = [](const std::string&) -> bool {
    ADD_FAILURE() << "no question expected";
    return false;
  };
  // Lines without values are no rows; a file of them has nothing to import.
  EXPECT_THROW(ValidateImportedRows(FrameRows({",", ""}, true, {0, 1}), never), EQuarnelError);
  // Caught by hand because the message matters too. Both rows hold values, so they count as rows,
  // but neither has a question; the failure after the call is reached only when nothing was
  // thrown.
  try {
    ValidateImportedRows(FrameRows({"Delivery,,note", "Quality,,note"}, true, {0, 1}), never);
    ADD_FAILURE();
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("There are no valid questions to import."), std::string::npos)
        << error.what();
  }
  // One row of three without its question: the user decides.
  const std::vector<std::string> lines = {"Delivery,Lead time?", "Quality,", "Quality,Audits?"};
  std::string asked;
  const TXMLNode rows = FrameRows(lines, true, {0, 1});
  // Answering no makes the validation return false, and the prompt is kept for the checks below.
  EXPECT_FALSE(ValidateImportedRows(rows, [&](const std::string& prompt) {
    asked = prompt;
    return false;
  }));
  // rfind with position 0 can match only at the start, so a result of 0 means the prompt begins
  // with this text. Of three rows, "Quality," lacks its question, which gives 1 invalid and 2
  // remaining.
  EXPECT_EQ(asked.rfind("There are 1 records that are invalid.", 0), 0u) << asked;
  EXPECT_NE(asked.find("the remaining 2 records"), std::string::npos) << asked;
  EXPECT_EQ(rows.ChildNodes().Length(), 3) << "going back keeps the rows";
  // The same rows are validated again, which works only because the refusal before left them
  // alone.
  EXPECT_TRUE(ValidateImportedRows(rows, [](const std::string&) { return true; }));
  // A row without its question that had stayed in would read as [][Audits?]. The braces set the
  // first option, Sections, and leave the others at their defaults.
  EXPECT_EQ(Texts(Imported(rows, {true}).SelectSingleNode("eq:section[@name = 'Quality']")), "[Audits?]");

  // A section column left unmapped takes the default name; a long text is kept whole.
  const std::string longText(5000, 'x');
  // The only column is mapped to field 1, the question, so no column supplies a section name.
  const TXMLNode defaulted = Imported(FrameRows({longText}, true, {1}), {true});
  EXPECT_EQ(GetNodeText(defaulted, "eq:section/@name"), "Section");
  EXPECT_EQ(GetNodeText(defaulted, "eq:section/eq:question/eq:name"), longText);
}

// Gives each test an editor with questionnaire 5 open for event 101, on a signed-in world of its
// own, so that changes to the survey do not carry over between tests.
class QuestionImportEditor : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    projects_test::TDataObjectTest::SetUp();
    // The world comes before the lines that use GQuarnelServer, and the editor is then built on
    // that server.
    World = std::make_unique<permission_test::TSignedInWorld>();
    GQuarnelServer->SetSubdomainAccess(63);
    GQuarnelServer->SetSubdomainVersion(8.3);
    Editor = std::make_unique<TQuestionnaireEditorModel>(*GQuarnelServer);
    const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can rely
    // on an open survey.
    ASSERT_TRUE(Editor->Open(false, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"5\"/>",
                             false, &project, nullptr));
  }
  void TearDown() override {
    // Taken down in reverse: the editor was built on the server, so it goes before the world, and
    // the base class comes last.
    Editor.reset();
    World.reset();
    projects_test::TDataObjectTest::TearDown();
  }
  // Gives the first match in the tree's order, or null when there is none. The node belongs to the
  // editor's tree, so the pointer must not be deleted or kept beyond the editor.
  TSurveyNode* Find(const std::function<bool(TSurveyNode*)>& match) {
    for (TSurveyNode* node : Editor->Tree().Nodes())
      if (match(node)) return node;
    return nullptr;
  }
  std::unique_ptr<permission_test::TSignedInWorld> World;
  TScriptedDocumentsPrompt Prompt;
  std::unique_ptr<TQuestionnaireEditorModel> Editor;
};

TEST_F(QuestionImportEditor, ImportedQuestionsJoinTheSectionOfTheSelectionAndNewSectionsComeLast) {
  ASSERT_TRUE(Editor->Select(Editor->Tree().Root()));
  EXPECT_EQ(Editor->ImportTargetSection(), nullptr) << "the survey itself is selected";
  // A sub-question selected: its section takes the questions.
  TSurveyNode* sub = Find([](TSurveyNode* node) { return node->IsItem() && node->Parent && node->Parent->IsItem(); });
  ASSERT_NE(sub, nullptr);
  // The target section is worked out from the current selection, so selecting comes first.
  ASSERT_TRUE(Editor->Select(sub));
  TSurveyNode* section = Editor->ImportTargetSection();
  ASSERT_EQ(section, sub->Section());
  // Both counts are taken before anything is imported; they are the base for the checks of what
  // was added.
  const size_t before = section->Children.size();
  const size_t sectionsBefore = Editor->Tree().Root()->Children.size();
  // A copy of the name, used further down to import a section called the same.
  const std::string firstSection = Editor->Tree().Root()->Children.front()->Element.GetAttribute("name");

  const TXMLNode flat = FrameRows({"Pallet size?", "Packaging waste?"}, false, {0});
  // Default options import questions without sections, so the section to receive them has to be
  // passed in.
  Editor->AddImportedQuestions(ImportedQuestionsXml(flat, {}), section);
  ASSERT_EQ(section->Children.size(), before + 2);
  // The last child is "Packaging waste?", the second of the two; the first, "Pallet size?", sits
  // at index before. The id check below therefore compares the two new questions with each other.
  TSurveyNode* added = section->Children.back().get();
  EXPECT_EQ(added->Element.GetAttribute("type"), "smalltext");
  EXPECT_FALSE(added->Element.GetAttribute("questionid").empty());
  EXPECT_NE(added->Element.GetAttribute("questionid"),
            section->Children[before]->Element.GetAttribute("questionid"));
  EXPECT_FALSE(added->Element.GetAttribute("number").empty()) << "renumbered";
  EXPECT_TRUE(Editor->Modified());
  EXPECT_TRUE(Editor->QuestionsModified());

  // A section named like an existing one is still a new section, after the last.
  const TXMLNode named = FrameRows({firstSection + ",Again?"}, true, {0, 1});
  // No target is passed, since the import brings its own section.
  Editor->AddImportedQuestions(ImportedQuestionsXml(named, {true}), nullptr);
  ASSERT_EQ(Editor->Tree().Root()->Children.size(), sectionsBefore + 1);
  TSurveyNode* last = Editor->Tree().Root()->Children.back().get();
  EXPECT_EQ(last->Kind, snkSection);
  EXPECT_EQ(last->Element.GetAttribute("name"), firstSection);
  ASSERT_EQ(last->Children.size(), 1u);
  // The new section has to be in the survey's XML as well as in the tree, or the two would no
  // longer agree.
  EXPECT_EQ(last->Element.ParentNode().NodeName(), "eq:sections");
}

}  // namespace
