#pragma once
// The saved rules of one schema type and rule type as the saved rules dialog works on them: the
// rule groups, the rules listed for a group, renaming and deleting rules, new groups with
// temporary ids, and saving the editor's rule under a name and a group. The rules document is
// shared with the rule editor; changes stay in it (marked modified) until a save sends it.

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

QUARNEL_DECLARE_ERROR(ECompanySearchNameConflict, EQuarnelError)

inline constexpr const char* CompanySearchesNamespace = "TFormCompanySearches";
inline constexpr const char* SCompanySearchesCaption = "Company Searches";
inline constexpr std::array<const char*, 2> SFormUsageUC = {"_CArrayFormUsageUC|Search",
                                                            "_CArrayFormUsageUC|Visibility Rule"};
inline constexpr std::array<const char*, 2> SFormUsageLC = {"_CArrayFormUsageLC|search",
                                                            "_CArrayFormUsageLC|visibility rule"};
inline constexpr const char* SAnyGroup = "_CAnyGroup|<All Groups>";
inline constexpr const char* SNoGroup = "_CNoGroup|<No Group Assigned>";
inline constexpr const char* SRuleName = "_CRuleName|%s Name";
inline constexpr const char* SLoadRule = "_CLoadRule|Load %s";
inline constexpr const char* SSaveRule = "_CSaveRule|Save %s";
inline constexpr const char* SNewRule = "_CNewRule|<new %s>";
inline constexpr const char* SNameIsDeleted = "_CNameIsDeleted|Name is already being used by a deleted search rule";
inline constexpr const char* SNameInUse = "_CNameInUse|Name is already being used";
inline constexpr const char* SConfirmDelete = "_CConfirmDelete|Confirm Deletion (cannot be undone)";
inline constexpr const char* SEnterPrompt = "_CEnterPrompt|Enter New Group Name";
inline constexpr const char* SNamePrompt = "_CName|Name";
inline constexpr const char* SGroupInUse = "_CInUse|Name is already in use.";

inline constexpr int AnyGroupId = -2;
inline constexpr int NoGroupId = -3;
inline constexpr int FirstTemporaryGroupId = -101;

std::string CompanySearchesText(const std::string& literal);

struct TRuleGroupEntry {
  std::string Name;
  std::string Id;
};

class TCompanySearchesModel {
public:
  // usage: 0 search, 1 visibility rule (the editor's mode); editorRule: the editor's rule root.
  TCompanySearchesModel(TXMLNode rules, int usage, TXMLNode editorRule);

  const TXMLNode& Rules() const { return FRules; }
  const TXMLNode& EditorRule() const { return FEditorRule; }
  std::string UsageWord(bool capitalised) const;
  std::string RuleTypeId() const;

  // The groups sorted by name; a second group of a name is left out.
  const std::vector<TRuleGroupEntry>& Groups() const { return FGroups; }
  // <All Groups> (when some rule has a group or none lacks one), <No Group Assigned> (when
  // some rule lacks one), then the groups.
  std::vector<TRuleGroupEntry> SearchGroupEntries() const;
  // Rules not deleted (isdeleted 0), in document order, of the group (-2 all, -3 none).
  std::vector<TXMLNode> RulesOfGroup(int groupId) const;
  // The group entry of the editor's rule among Groups(); -1 when it has none.
  int EditorRuleGroupIndex() const;

  // Trimmed; another rule of the name refuses with ECompanySearchNameConflict.
  void Rename(const TXMLNode& rule, const std::string& newName);
  void Delete(const TXMLNode& rule);
  // Trimmed; empty does nothing (an empty entry back); a name in use raises
  // ECompanySearchNameConflict with SGroupInUse.
  TRuleGroupEntry AddGroup(const std::string& name);

  // The save of OK in save usage: name checks, the target rule and its body.
  void SaveEditorRule(const std::string& name, const std::string& groupId);
  // The rest of OK: sends a modified document and takes the renewed one; selects the rule of
  // the name. Errors raise and leave the document as it was.
  void Finish(const std::string& name);
  const TXMLNode& SelectedRule() const { return FSelectedRule; }

  void SetModified(bool modified);
  bool Modified() const { return FModified; }

  // The owner of new groups and saved rules: the subdomain, or the user for rule type "1".
  std::string OwnerId() const;

private:
  std::vector<TXMLNode> RuleElements() const;
  std::vector<TXMLNode> RulesNamed(const std::string& name) const;
  [[noreturn]] void RaiseNameConflict(const TXMLNode& other) const;

  TXMLNode FRules;
  int FUsage;
  TXMLNode FEditorRule;
  std::vector<TRuleGroupEntry> FGroups;
  int FNextGroupId = FirstTemporaryGroupId;
  bool FModified = false;
  TXMLNode FSelectedRule;
};
