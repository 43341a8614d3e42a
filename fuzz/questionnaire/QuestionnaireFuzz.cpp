// A survey text as the service or a file may send it, through the module's reader and the models
// of its windows: numbering, identifiers, weights, the custom types and several questions at
// once. Bad text must end in the module's error, never a crash or a loop; numbering must be
// stable (a second pass changes nothing).
//
// Seeds: fuzz/questionnaire/seeds (the stand-in's sample survey and template, small edge cases).

#include <cstddef>
#include <cstdint>
#include <string>

#include <functional>

#include "client/questionnaires/UnitQuestionnaireMultipleQuestions.h"
#include "client/questionnaires/UnitQuestionnairePanel.h"
#include "client/questionnaires/UnitQuestionnaireSurveyTree.h"
#include "client/questionnaires/UnitQuestionnaireOptionSets.h"
#include "client/questionnaires/UnitQuestionnaireWeights.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TXMLNode root;
  try {
    root = QuestionnaireRoot(LoadQuestionnaireXML(text));
  } catch (const EQuarnelError&) {
    return 0;
  }
  RenumberQuestionnaire(root);
  const std::string numbered = root.Xml();
  RenumberQuestionnaire(root);
  FuzzRequire(root.Xml() == numbered, "numbering is stable");
  try {
    TQuestionIdAllocator ids;
    const int first = ids.Next(root);
    FuzzRequire(ids.Next(root) == first + 1, "identifiers count on");
    (void)NextOptionSetId(root);
  } catch (const EQuestionnaireError&) {
    // the largest identifier has no successor
  }
  (void)AutoWeight(root);
  (void)SectionWeightsAreValid(root);
  TSectionWeightPanel panel;
  for (const TXMLNode& section : QuestionnaireSections(root, true)) {
    panel.Show(root, section);
    panel.ClickCustom();
    panel.ClickAutomatic();
  }
  MigrateQuestionWeights(root);

  TQuestionnaireOptionSetsModel optionSets;
  optionSets.OnMessageDlg = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return mrOk; };
  optionSets.OnAskOverride = [] { return TOverrideScoresChoice::UntouchedQuestionsOnly; };
  try {
    optionSets.Load(root.Xml(), 2);
    for (const TXMLNode& set : optionSets.Sets()) {
      if (!optionSets.SelectSet(set)) break;
      for (const TXMLNode& option : optionSets.Options()) {
        optionSets.SelectOption(option);
        optionSets.EditOptionScore(1.5);
      }
    }
    optionSets.Save();
  } catch (const EQuarnelError&) {
  }

  TQuestionnaireMultipleQuestionsModel questions;
  questions.Load(root.Xml(), 2);
  std::vector<int> all;
  for (int i = 0; i < static_cast<int>(questions.Rows().size()); ++i) all.push_back(i);
  questions.SetSelection(all);
  for (int tag = 0; tag < MultipleQuestionTagCount; ++tag) (void)questions.DisplayValue(tag);
  for (const std::string& choice : questions.Choices(mqtType)) questions.Apply(mqtType, choice);

  // The survey editor's tree and panel: every node shown and written back, every node's place
  // restored in the document and every item moved down and up again; a section's items are then
  // in the document in the tree's pre-order (a document from elsewhere need not be before).
  TSurveyTree tree;
  tree.Build(root, "survey");
  tree.Renumber();
  TQuestionPanel panelOfEditor;
  panelOfEditor.FillQuestionTypes(root);
  std::string error;
  for (TSurveyNode* node : tree.Nodes()) {
    panelOfEditor.Show(node->Element, node->Kind, 2);
    if (panelOfEditor.TypeNames.size() > 1) panelOfEditor.SetType(static_cast<int>(panelOfEditor.TypeNames.size()) - 1);
    (void)panelOfEditor.Save(error, 7.02);
  }
  for (TSurveyNode* node : tree.Nodes()) tree.InsertTreeNodeData(node);
  for (TSurveyNode* node : tree.Nodes()) {
    if (!node->IsItem()) continue;
    if (TSurveyTree::CanMoveDown(node)) tree.MoveDown(node);
    if (TSurveyTree::CanMoveUp(node)) tree.MoveUp(node);
  }
  for (const auto& section : tree.Root()->Children) {
    std::vector<TSurveyNode*> order;
    const std::function<void(TSurveyNode*)> walk = [&](TSurveyNode* node) {
      for (const auto& child : node->Children) {
        order.push_back(child.get());
        walk(child.get());
      }
    };
    walk(section.get());
    size_t at = 0;
    for (const TXMLNode& item : ChildElementsNamed(section->Element))
      if (at < order.size() && item.IsSameNode(order[at]->Element)) ++at;
    FuzzRequire(at == order.size(), "the document keeps the tree's order");
  }
  return 0;
}
