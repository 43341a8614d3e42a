/*
 * Carries survey sections and items over the clipboard as compressed, encrypted XML and pastes
 * them into the open survey. Copying builds an eq:clipboarddata document that brings along the
 * option sets its items use. Pasting decodes the text and merges the option sets first, because
 * that rewrites the optionsetid of the clipboard's items; only then are sections and questions
 * imported, with new ids. Document and tree are changed side by side and must keep the same order.
 */
#include "client/questionnaires/UnitQuestionnaireClipboard.h"

#include <map>
#include <set>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string ClipboardMessage(const char* literal) { return Translate(QuestionnaireEditorTextNamespace, literal); }

// Every element below (and with) the node.
void Elements(const TXMLNode& node, std::vector<TXMLNode>& out) {
  // Parents come before their children. The list is complete before a caller acts on it, so
  // elements can be removed while walking it.
  out.push_back(node);
  for (const TXMLNode& child : ChildElementsNamed(node)) Elements(child, out);
}

// The questions and cells of the elements that name an option set.
std::vector<TXMLNode> OptionSetUsers(const TXMLNode& root) {
  std::vector<TXMLNode> all;
  Elements(root, all);
  std::vector<TXMLNode> users;
  for (const TXMLNode& element : all)
    if ((element.NodeName() == "eq:question" || element.NodeName() == "eq:cell") && element.HasAttribute("optionsetid"))
      users.push_back(element);
  return users;
}

// What was deleted in the survey does not travel.
void RemoveDeletedItems(const TXMLNode& root) {
  std::vector<TXMLNode> all;
  Elements(root, all);
  for (const TXMLNode& element : all) {
    const std::string name = element.NodeName();
    if ((name == "eq:question" || name == "eq:table" || name == "eq:cell" || name == "eq:section") &&
        IsDeletedElement(element) && element.ParentNode())
      element.ParentNode().RemoveChild(element);
  }
}

// New ids for the items and the cells in them; the elements that named an item as their parent
// name its new id. The old ids are read before anything changes, so that a new id equal to an
// old one of another item moves nothing twice.
void GiveNewIds(const std::vector<TXMLNode>& items, const std::vector<TXMLNode>& children,
                TQuestionnaireEditorModel& model) {
  // With items 5 and 8, where 8 names 5 as its parent, and 20 and 21 as the next ids, the items
  // become 20 and 21 and the reference to 5 becomes 20. A parent that is not among the items stays
  // as it was.
  std::map<std::string, std::string> renamed;
  std::vector<std::pair<TXMLNode, std::string>> parents;
  for (const TXMLNode& child : children)
    if (child.HasAttribute("parentquestionid")) parents.emplace_back(child, child.GetAttribute("parentquestionid"));
  for (const TXMLNode& item : items) {
    const std::string old = item.GetAttribute("questionid");
    const std::string id = IntToStr(model.NextQuestionId());
    renamed.emplace(old, id);
    item.SetAttribute("questionid", id);
    for (const TXMLNode& cells : ChildElementsNamed(item, "eq:cells"))
      for (const TXMLNode& cell : ChildElementsNamed(cells, "eq:cell"))
        cell.SetAttribute("questionid", IntToStr(model.NextQuestionId()));
  }
  for (const auto& [child, parent] : parents) {
    const auto at = renamed.find(parent);
    if (at != renamed.end()) child.SetAttribute("parentquestionid", at->second);
  }
}

// Order counts: the same options in another order make a different set. The sets' own names are
// not compared here, as MergeOptionSets has matched them before the call.
bool SameOptionSet(const TXMLNode& a, const TXMLNode& b) {
  const std::vector<TXMLNode> left = ChildElementsNamed(a, "eq:option");
  const std::vector<TXMLNode> right = ChildElementsNamed(b, "eq:option");
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i)
    for (const char* name : {"optionid", "name", "defaultscore"})
      if (left[i].GetAttribute(name) != right[i].GetAttribute(name)) return false;
  return true;
}

// Inclusion is the absence of the attribute. The workbook exchange filters by not(@enabled), so
// writing any value, even 1, would leave the element out there.
void SetChecked(const TXMLNode& element, bool checked) {
  if (checked)
    element.RemoveAttribute("enabled");
  else
    element.SetAttribute("enabled", "0");
}

}  // namespace

// An item travels in a flat eq:copyquestions group with its sub-items after it as siblings; a
// section or the root travels as its whole element. PasteQuestions relies on the copied item being
// the first of its group.
std::string SurveyClipboardXml(const TSurveyNode& node, const TXMLNode& questionnaire) {
  TXMLDocument document = TXMLDocument::Create();
  const TXMLNode root = document.CreateElement("eq:clipboarddata", QuestionnaireEqNamespaceURI);
  document.SetDocumentElement(root);
  std::vector<TXMLNode> copied;
  if (node.IsItem()) {
    const TXMLNode group = document.AppendNewElement(root, "eq:copyquestions", QuestionnaireEqNamespaceURI);
    // The item, then everything below it in tree order.
    std::vector<const TSurveyNode*> nodes = {&node};
    // Inserting children right after their parent gives tree order: with A over B and C, and B
    // over D, the list grows from A to A, B, C and then to A, B, D, C. An index survives the
    // vector's growth, which an iterator would not.
    for (size_t i = 0; i < nodes.size(); ++i) {
      std::vector<const TSurveyNode*> below;
      for (const auto& child : nodes[i]->Children) below.push_back(child.get());
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, below.begin(), below.end());
    }
    for (const TSurveyNode* each : nodes) copied.push_back(group.AppendChild(document.ImportNode(each->Element, true)));
  } else {
    copied.push_back(root.AppendChild(document.ImportNode(node.Element, true)));
  }
  // This comes before the option sets are gathered, so a set used only by deleted elements inside
  // the copy is not taken along.
  for (const TXMLNode& element : copied) RemoveDeletedItems(element);
  // The option sets the copied items use, each once.
  const TXMLNode sets = document.AppendNewElement(root, "eq:optionsets", QuestionnaireEqNamespaceURI);
  std::set<std::string> added;
  for (const TXMLNode& element : copied)
    for (const TXMLNode& user : OptionSetUsers(element)) {
      const std::string id = user.GetAttribute("optionsetid");
      if (!added.insert(id).second) continue;
      if (const TXMLNode set = FindOptionSet(questionnaire, id)) sets.AppendChild(document.ImportNode(set, true));
    }
  return root.Xml();
}

std::string EncodeSurveyClipboard(const std::string& xml) { return EncryptText(CompressString(xml, true), true); }

// The clipboard may hold any text, so a failure to decrypt, expand or parse ends in the same error
// as XML with another root name or namespace.
TXMLNode DecodeSurveyClipboard(const std::string& text) {
  TXMLNode root;
  try {
    root = LoadQuestionnaireXML(ExpandString(DecryptText(Trim(text), true), true));
  } catch (const std::exception&) {
    throw EClipboardContentError(ClipboardMessage(SErrorNoSurveyClipboardContent));
  }
  if (!root || root.BaseName() != "clipboarddata" || root.NamespaceURI() != QuestionnaireEqNamespaceURI)
    throw EClipboardContentError(ClipboardMessage(SErrorNoSurveyClipboardContent));
  return root;
}

// ---- The commands ---------------------------------------------------------------------------------------

std::string TQuestionnaireClipboard::CopyNodeToClipboard(const TSurveyNode& node) const {
  return EncodeSurveyClipboard(SurveyClipboardXml(node, FModel.Questionnaire()));
}

// The text is made before anything is deleted. A section or item is deleted through the selection:
// if the model does not take the selection, nothing is deleted, yet the text is returned. For the
// root, its sections go and the root itself stays.
std::string TQuestionnaireClipboard::CutNode(TSurveyNode& node) {
  const std::string text = CopyNodeToClipboard(node);
  if (node.Kind != snkRoot) {
    if (FModel.Selected() != &node) FModel.Select(&node);
    if (FModel.Selected() == &node) FModel.Delete(false);
    return text;
  }
  std::vector<TSurveyNode*> sections;
  for (const auto& child : node.Children) sections.push_back(child.get());
  for (TSurveyNode* section : sections) FModel.Tree().DeleteNode(section);
  FModel.SetModified();
  if (FModel.OnTreeChanged) FModel.OnTreeChanged();
  return text;
}

// Decoding comes before any change, so foreign text raises with the survey untouched. A selected
// section is the place to insert before; a selected item supplies both its section and the item to
// insert before. With neither, sections go to the end and questions are refused.
void TQuestionnaireClipboard::PasteFromClipboardText(const std::string& text) {
  const TXMLNode clipboard = DecodeSurveyClipboard(text);
  EnsureQuestionnaireSelection(clipboard);
  MergeOptionSets(clipboard);
  TSurveyNode* selected = FModel.Selected();
  TSurveyNode* targetSection = nullptr;
  TSurveyNode* targetQuestion = nullptr;
  if (selected && selected->Kind == snkSection) {
    targetSection = selected;
  } else if (selected && selected->IsItem()) {
    targetQuestion = selected;
    targetSection = selected->Section();
  }
  // A copied root arrives as eq:sections with the sections in it; a single section or a question
  // group lies directly under the clipboard's root.
  const TXMLNode sections = clipboard.SelectSingleNode("eq:sections");
  const TXMLNode from = sections ? sections : clipboard;
  try {
    for (const TXMLNode& child : ChildElementsNamed(from)) {
      if (child.NodeName() == "eq:section")
        PasteSection(child, targetSection);
      else if (child.NodeName() == "eq:copyquestions")
        PasteQuestions(child, targetSection, targetQuestion);
    }
  } catch (...) {
    // Parts pasted before the failure are already in the survey, so listeners are told before the
    // error goes on.
    if (FModel.OnTreeChanged) FModel.OnTreeChanged();
    throw;
  }
  FModel.Renumber(true);
  FModel.SetModified();
  if (FModel.OnTreeChanged) FModel.OnTreeChanged();
}

// Reuses a survey set with the same name and options; otherwise adds a copy under a free name and
// the next id. With 7 as the next id, last starts at 6 and the copies get 7, 8 and so on. Users
// whose set was not on the clipboard keep their id.
void TQuestionnaireClipboard::MergeOptionSets(const TXMLNode& clipboard) {
  const TXMLNode questionnaire = FModel.Questionnaire();
  int last = NextOptionSetId(questionnaire) - 1;
  // Every user keeps the id it came with until all sets are placed.
  std::vector<std::pair<TXMLNode, std::string>> users;
  // If set 3 becomes 5 and set 5 becomes 6, rewriting the users set by set would carry those of 3
  // on to 6, hence the remembered old ids.
  for (const TXMLNode& user : OptionSetUsers(clipboard))
    if (user.ParentNode().NodeName() != "eq:optionset") users.emplace_back(user, user.GetAttribute("optionsetid"));
  std::map<std::string, std::string> renamed;
  bool added = false;
  for (const TXMLNode& sets : ChildElementsNamed(clipboard, "eq:optionsets"))
    for (const TXMLNode& set : ChildElementsNamed(sets, "eq:optionset")) {
      const std::string oldId = set.GetAttribute("optionsetid");
      const std::string name = set.GetAttribute("name");
      TXMLNode existing;
      for (const TXMLNode& own : QuestionnaireOptionSets(questionnaire))
        if (own.GetAttribute("name") == name) existing = own;
      if (existing && SameOptionSet(existing, set)) {
        renamed.emplace(oldId, existing.GetAttribute("optionsetid"));
        continue;
      }
      std::string unique = name;
      // If "Scale" is taken, "Scale 2" is tried, then "Scale 3". The survey's sets are read again
      // in each round, so copies added for earlier sets count as taken too.
      for (int n = 2;; ++n) {
        bool taken = false;
        for (const TXMLNode& own : QuestionnaireOptionSets(questionnaire)) taken = taken || own.GetAttribute("name") == unique;
        if (!taken) break;
        unique = name + " " + IntToStr(n);
      }
      TXMLNode target = questionnaire.SelectSingleNode("eq:optionsets");
      if (!target) {
        target = questionnaire.OwnerDocument().CreateElement("eq:optionsets", QuestionnaireEqNamespaceURI);
        questionnaire.InsertBefore(target, questionnaire.FirstChild());
      }
      const TXMLNode copy = target.AppendChild(questionnaire.OwnerDocument().ImportNode(set, true));
      copy.SetAttribute("name", unique);
      copy.SetAttribute("optionsetid", IntToStr(++last));
      renamed.emplace(oldId, copy.GetAttribute("optionsetid"));
      added = true;
    }
  for (const auto& [user, oldId] : users) {
    const auto at = renamed.find(oldId);
    if (at != renamed.end()) user.SetAttribute("optionsetid", at->second);
  }
  if (added) FModel.Panel().FillQuestionTypes(questionnaire);
}

// Weights are stripped from the copy, both the attribute and the eq:weights elements. The section
// goes before the target, or to the end without one; document and tree get the same target so that
// their orders agree.
void TQuestionnaireClipboard::PasteSection(const TXMLNode& section, TSurveyNode* targetSection) {
  TSurveyTree& tree = FModel.Tree();
  const TXMLNode sections = tree.Root()->Element;
  const TXMLNode copy = sections.OwnerDocument().ImportNode(section, true);
  copy.RemoveAttribute("weight");
  std::vector<TXMLNode> all;
  Elements(copy, all);
  for (const TXMLNode& element : all)
    if (element.NodeName() == "eq:weights") element.ParentNode().RemoveChild(element);
  std::vector<TXMLNode> items;
  for (const TXMLNode& child : ChildElementsNamed(copy))
    if (IsQuestionItem(child)) items.push_back(child);
  GiveNewIds(items, items, FModel);
  sections.InsertBefore(copy, targetSection ? targetSection->Element : TXMLNode());
  tree.MarkCreated(copy);
  tree.AddNode(copy, tree.Root(), targetSection);
}

// The first element becomes a sibling before the target question, or the last item of the section
// when there is none. The other elements are its sub-items, which find it through their
// parentquestionid.
void TQuestionnaireClipboard::PasteQuestions(const TXMLNode& group, TSurveyNode* targetSection,
                                             TSurveyNode* targetQuestion) {
  if (!targetSection) throw EClipboardContentError(ClipboardMessage(SErrorCannotPasteQuestion));
  TSurveyTree& tree = FModel.Tree();
  const TXMLNode copy = targetSection->Element.OwnerDocument().ImportNode(group, true);
  const std::vector<TXMLNode> elements = ChildElementsNamed(copy);
  if (elements.empty()) return;
  GiveNewIds(elements, elements, FModel);
  const TXMLNode first = elements.front();
  TSurveyNode* parent = targetQuestion ? targetQuestion->Parent : targetSection;
  // The first item gives up the parent it had at its old place. This must follow GiveNewIds, which
  // would otherwise rename the target's parent id if it equalled an old id of a pasted item.
  if (targetQuestion && targetQuestion->Element.HasAttribute("parentquestionid"))
    first.SetAttribute("parentquestionid", targetQuestion->Element.GetAttribute("parentquestionid"));
  else
    first.RemoveAttribute("parentquestionid");
  // The pasted items take the inclusion of the place they go to.
  SetChecked(first, parent->Checked);
  for (size_t i = 1; i < elements.size(); ++i) SetChecked(elements[i], targetSection->Checked);
  targetSection->Element.InsertBefore(first, targetQuestion ? targetQuestion->Element : TXMLNode());
  // The sub-items are put at the section's end for now; they have to be in the document before
  // AddNode builds their nodes, and InsertTreeNodeData then settles their place.
  for (size_t i = 1; i < elements.size(); ++i) targetSection->Element.AppendChild(elements[i]);
  for (const TXMLNode& element : elements) tree.MarkCreated(element);
  // The node is built with the sub-items below it; the document follows the tree.
  TSurveyNode* node = tree.AddNode(first, parent, targetQuestion);
  if (node) tree.InsertTreeNodeData(node);
}
