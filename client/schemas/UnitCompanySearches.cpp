/*
 * Keeps the saved rules as one XML document and edits it in place. The constructor reads the group
 * list from it, the look-ups walk its qn:searchrule elements, and the editing methods mark what
 * they touch with modified="true". Finish sends the whole document, but only when
 * SetModified(true) has been called, as SaveEditorRule does; it then adopts the service's answer
 * and picks the selected rule from it by name. Name conflicts are raised as exceptions before the
 * document is changed.
 */
#include "client/schemas/UnitCompanySearches.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitCompanySearchService.h"
#include "platform/rtl/SysUtils.h"

std::string CompanySearchesText(const std::string& literal) { return Translate(CompanySearchesNamespace, literal); }

namespace {

// Ids that both read as integers are compared by value, so "07" matches "7". Otherwise the texts
// must be identical, which makes two empty ids equal.
bool SameId(const std::string& a, const std::string& b) {
  int x = 0, y = 0;
  if (TryStrToInt(Trim(a), x) && TryStrToInt(Trim(b), y)) return x == y;
  return a == b;
}

// A missing or non-numeric group id counts as no group.
int GroupIdOf(const TXMLNode& rule) {
  int id = 0;
  return TryStrToInt(Trim(rule.GetAttribute("rulegroupid")), id) ? id : NoGroupId;
}

bool IsListed(const TXMLNode& rule) {
  // isdeleted compared as a number with 0: a rule without the attribute is not listed.
  if (!rule.HasAttribute("isdeleted")) return false;
  // The numeric comparison accepts "0.0" as well as "0"; text that is not a number hides the rule.
  Extended value = 0;
  return TryStrToFloatDot(Trim(rule.GetAttribute("isdeleted")), value) && value == 0;
}

// Compares the prefixed node name of direct children, so it needs no XPath set-up, and it accepts
// an empty parent. The first match wins.
TXMLNode ChildNamed(const TXMLNode& parent, const std::string& name) {
  for (TXMLNode child = parent ? parent.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) return child;
  return {};
}

}  // namespace

// Any usage other than 1 becomes 0, so FUsage can index the caption tables in UsageWord without a
// range check.
TCompanySearchesModel::TCompanySearchesModel(TXMLNode rules, int usage, TXMLNode editorRule)
    : FRules(std::move(rules)), FUsage(usage == 1 ? 1 : 0), FEditorRule(std::move(editorRule)) {
  if (FRules) EnsureQnSelection(FRules);
  const TXMLNode groups = ChildNamed(FRules, "qn:schemarulegroups");
  for (TXMLNode group = groups ? groups.FirstChild() : TXMLNode(); group; group = group.NextSibling()) {
    if (group.NodeType() != NODE_ELEMENT || group.NodeName() != "qn:schemarulegroup") continue;
    const TRuleGroupEntry entry{group.GetAttribute("name"), group.GetAttribute("rulegroupid")};
    // Names that differ only in case are one group, and the first one's id is kept: "Sales" with
    // id 3 followed by "SALES" with id 8 leaves only id 3.
    const bool known = std::any_of(FGroups.begin(), FGroups.end(),
                                   [&](const TRuleGroupEntry& e) { return CompareText(e.Name, entry.Name) == 0; });
    if (!known) FGroups.push_back(entry);
  }
  std::stable_sort(FGroups.begin(), FGroups.end(),
                   [](const TRuleGroupEntry& a, const TRuleGroupEntry& b) { return CompareText(a.Name, b.Name) < 0; });
}

std::string TCompanySearchesModel::UsageWord(bool capitalised) const {
  return CompanySearchesText(capitalised ? SFormUsageUC[static_cast<size_t>(FUsage)]
                                         : SFormUsageLC[static_cast<size_t>(FUsage)]);
}

std::string TCompanySearchesModel::RuleTypeId() const {
  return FEditorRule ? FEditorRule.GetAttribute("ruletypeid") : std::string();
}

std::vector<TXMLNode> TCompanySearchesModel::RuleElements() const {
  std::vector<TXMLNode> rules;
  for (TXMLNode child = FRules ? FRules.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:searchrule") rules.push_back(child);
  return rules;
}

// The match is exact, including case, and takes in deleted rules, so their names still count as
// conflicts. The name is turned into an XPath literal because it may contain quotes.
std::vector<TXMLNode> TCompanySearchesModel::RulesNamed(const std::string& name) const {
  std::vector<TXMLNode> found;
  if (!FRules) return found;
  for (const TXMLNode& rule : FRules.SelectNodes("qn:searchrule[@name=" + XPathStringLiteral(name) + "]"))
    found.push_back(rule);
  return found;
}

// "Any" is left out only when every rule is ungrouped, since it would list the same rules as "No
// group". With no rules at all, "Any" is offered so that the list has a first line. With both
// sorts of rule, both lines come before the groups.
std::vector<TRuleGroupEntry> TCompanySearchesModel::SearchGroupEntries() const {
  bool someGrouped = false;
  bool someUngrouped = false;
  for (const TXMLNode& rule : RuleElements()) {
    if (rule.HasAttribute("rulegroupid") && !rule.GetAttribute("rulegroupid").empty()) {
      someGrouped = true;
    } else {
      someUngrouped = true;
    }
  }
  std::vector<TRuleGroupEntry> entries;
  if (someGrouped || !someUngrouped) entries.push_back({CompanySearchesText(SAnyGroup), IntToStr(AnyGroupId)});
  if (someUngrouped) entries.push_back({CompanySearchesText(SNoGroup), IntToStr(NoGroupId)});
  entries.insert(entries.end(), FGroups.begin(), FGroups.end());
  return entries;
}

std::vector<TXMLNode> TCompanySearchesModel::RulesOfGroup(int groupId) const {
  std::vector<TXMLNode> rules;
  for (const TXMLNode& rule : RuleElements())
    if (IsListed(rule) && (groupId == AnyGroupId || GroupIdOf(rule) == groupId)) rules.push_back(rule);
  return rules;
}

// The index is into FGroups, not into SearchGroupEntries, whose extra first lines would shift it.
// It is -1 when the rule has no group or its group is not in the list.
int TCompanySearchesModel::EditorRuleGroupIndex() const {
  const std::string id = FEditorRule ? FEditorRule.GetAttribute("rulegroupid") : std::string();
  if (id.empty()) return -1;
  for (size_t i = 0; i < FGroups.size(); ++i)
    if (SameId(FGroups[i].Id, id)) return static_cast<int>(i);
  return -1;
}

// Always throws. A deleted rule gets its own message, because the user cannot see the rule that
// holds the name.
void TCompanySearchesModel::RaiseNameConflict(const TXMLNode& other) const {
  throw ECompanySearchNameConflict(
      CompanySearchesText(other.GetAttribute("isdeleted") == "1" ? SNameIsDeleted : SNameInUse));
}

// The rule's own id is passed over, so saving an unchanged name succeeds. All conflicts are
// checked before the first attribute is written, so a refused name leaves the rule as it was.
void TCompanySearchesModel::Rename(const TXMLNode& rule, const std::string& newName) {
  const std::string name = Trim(newName);
  for (const TXMLNode& other : RulesNamed(name))
    if (!SameId(other.GetAttribute("ruleid"), rule.GetAttribute("ruleid"))) RaiseNameConflict(other);
  rule.SetAttribute("name", name);
  rule.SetAttribute("modified", "true");
  FRules.SetAttribute("modified", "true");
}

// The element stays in the document so that the deletion is sent with it; IsListed then keeps it
// out of RulesOfGroup.
void TCompanySearchesModel::Delete(const TXMLNode& rule) {
  rule.SetAttribute("isdeleted", "1");
  rule.SetAttribute("modified", "true");
  FRules.SetAttribute("modified", "true");
}

// Rules of type "1" belong to the user, and other types to the subdomain. The type is the editor
// rule's, so an absent editor rule gives the subdomain.
std::string TCompanySearchesModel::OwnerId() const {
  if (GQuarnelServer == nullptr) return {};
  return RuleTypeId() == "1" ? GQuarnelServer->UserId() : GQuarnelServer->SubdomainId();
}

// A blank name changes nothing and returns an empty entry.
TRuleGroupEntry TCompanySearchesModel::AddGroup(const std::string& name) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return {};
  for (const TRuleGroupEntry& group : FGroups)
    if (group.Name == trimmed) throw ECompanySearchNameConflict(CompanySearchesText(SGroupInUse));
  TXMLNode groups = ChildNamed(FRules, "qn:schemarulegroups");
  if (!groups) groups = AppendElement(FRules, "qn:schemarulegroups");
  const TXMLNode group = AppendElement(groups, "qn:schemarulegroup");
  // Ids count downwards, so groups added through this model differ from one another and a rule can
  // refer to one before the document is sent.
  const TRuleGroupEntry entry{trimmed, IntToStr(FNextGroupId--)};
  group.SetAttribute("modified", "true");
  group.SetAttribute("rulegroupid", entry.Id);
  SetAttribute(group, "schematypeid", FRules.GetAttribute("schematypeid"));
  SetAttribute(group, "ruletypeid", FRules.GetAttribute("ruletypeid"));
  SetAttribute(group, "ownerid", OwnerId());
  group.SetAttribute("name", trimmed);
  FGroups.push_back(entry);
  std::stable_sort(FGroups.begin(), FGroups.end(),
                   [](const TRuleGroupEntry& a, const TRuleGroupEntry& b) { return CompareText(a.Name, b.Name) < 0; });
  return entry;
}

void TCompanySearchesModel::SaveEditorRule(const std::string& newName, const std::string& groupId) {
  const std::string name = Trim(newName);
  const std::string editorId = FEditorRule.GetAttribute("ruleid");
  TXMLNode byId;
  if (!editorId.empty()) {
    for (const TXMLNode& rule : RuleElements())
      if (SameId(rule.GetAttribute("ruleid"), editorId)) {
        byId = rule;
        break;
      }
  }
  const std::vector<TXMLNode> named = RulesNamed(name);
  // A rule appended by an earlier OK whose sending failed is saved again, not made twice.
  const TXMLNode pending = named.size() == 1 && named.front().GetAttribute("ruleid").empty() &&
                                   named.front().GetAttribute("modified") == "true"
                               ? named.front()
                               : TXMLNode();
  // With one rule of that name, it may only be the editor's own: saving rule 7 as "B" while rule 9
  // is "B" raises. With two or more, the one found by id is passed over and another raises.
  if (!pending) {
    for (const TXMLNode& other : named)
      if (named.size() >= 2 ? !(byId && other == byId) : !SameId(other.GetAttribute("ruleid"), editorId))
        RaiseNameConflict(other);
  }

  // Saving under a new name keeps the old rule and makes another.
  TXMLNode target = pending;
  // The existing element is reused only when both id and name match. Rule 7, "Asia", saved as
  // "Europe" leaves 7 alone and appends an element without a ruleid.
  if (!target) target = byId && FEditorRule.GetAttribute("name") == name ? byId : AppendElement(FRules, "qn:searchrule");
  target.SetAttribute("name", name);
  target.SetAttribute("modified", "true");
  SetAttribute(target, "ruletypeid", RuleTypeId());
  SetAttribute(target, "rulegroupid", groupId);
  SetAttribute(target, "ownerid", OwnerId());
  while (const TXMLNode old = ChildNamed(target, "qn:search")) target.RemoveChild(old);
  // The old qn:search elements are gone by now, so the target ends with just the editor's
  // criteria, or with none if the editor has none. A copy is added, leaving the editor's rule
  // whole.
  if (const TXMLNode search = ChildNamed(FEditorRule, "qn:search")) AppendNodeCopy(search, target, true);
  SetModified(true);
}

void TCompanySearchesModel::Finish(const std::string& name) {
  TXMLNode rules = FRules;
  // The flag is cleared only after a usable answer. If sending fails, the edited document and the
  // flag both stay, so a second attempt sends the same changes.
  if (FModified) {
    rules = SendCompanySearchRules(FRules);
    if (!rules) throw EQuarnelError("The service answered no saved rules.");
    // The renewed document may be freshly loaded, and the qn: path below needs this preparation.
    EnsureQnSelection(rules);
    FModified = false;
  }
  FRules = rules;
  // Looked up by name because a newly appended rule had no ruleid before sending. The selection is
  // empty when no rule has that name.
  FSelectedRule = FRules.SelectSingleNode("./qn:searchrule[@name=" + XPathStringLiteral(name) + "]");
}

// Keeps the flag that Finish tests in step with the attribute on the document; without a document
// only the flag changes.
void TCompanySearchesModel::SetModified(bool modified) {
  FModified = modified;
  if (!FRules) return;
  if (modified) {
    FRules.SetAttribute("modified", "true");
  } else {
    FRules.RemoveAttribute("modified");
  }
}
