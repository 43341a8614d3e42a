/*
 * Edits a clause's rules and variations directly on the data objects, with no window involved.
 * Deleting a stored object only flags it and leaves it in its list, while a new one is removed
 * outright, so ListedVariations, RuleSelectsVariation and IsVariationForced pass over flagged
 * items. A rule with allowmultiple off forces its variation, and DeleteClauseVariation refuses to
 * delete a variation while such a rule selects it. The later functions find the clauses that need
 * a choice, turn a page's answer into a selection, and keep one shared wizard function that
 * ChooseClauseVariations calls when it is set.
 */
#include "client/contractdocs/UnitContractClauseRulesEditing.h"

#include <algorithm>

#include "client/contractdocs/UnitContractDocumentTemplatePreview.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

const std::string RulesEditingNamespace = "UnitContractClauseRulesEditing";

std::string RulesEditingText(const char* literal) { return Translate(RulesEditingNamespace, literal); }

// Without a user the earlier reviser stays in place, but the revision time is still set to now.
template <class TItem>
void Stamp(TItem& item, TQVUser* user) {
  if (user != nullptr) item.SetRevisedBy(*user);
  item.GetRevisionDateTime().SetAsDateTime(Now());
}

}  // namespace

// The two flags give the four kinds: with allowmultiple on, exclude separates NotAvailable from
// Available; with it off, exclude separates ForceExclusive from Force. For example allowmultiple
// false and exclude true is ForceExclusive.
TClauseRuleKind RuleKindOf(TQVContractClauseRule& rule) {
  const bool multiple = rule.GetAllowMultiple().GetAsBoolean();
  const bool exclude = rule.GetExclude().GetAsBoolean();
  if (multiple) return exclude ? TClauseRuleKind::NotAvailable : TClauseRuleKind::Available;
  return exclude ? TClauseRuleKind::ForceExclusive : TClauseRuleKind::Force;
}

// The copy is made through the rule's XML, so edits to it do not reach the original rule.
std::unique_ptr<TQVContractClauseRule> CopyRuleForEditing(TQVContractClauseRule* rule, TQVContractClause& clause) {
  std::unique_ptr<TQVContractClauseRule> copy = TQVContractClauseRule::Create();
  if (rule) copy->SetXML(rule->GetXML());
  // Both flags always travel, so the service never falls back to a default of its own.
  copy->GetAllowMultiple().SetAsBoolean(copy->GetAllowMultiple().GetAsBoolean());
  copy->GetExclude().SetAsBoolean(copy->GetExclude().GetAsBoolean());
  // Set after the XML is read, so the given clause's id replaces the one the source rule carried.
  copy->GetContractClauseID().SetAsString(clause.GetContractClauseID().GetAsString());
  return copy;
}

std::unique_ptr<TQVContractClauseVariation> CopyVariationForEditing(TQVContractClauseVariation* variation) {
  std::unique_ptr<TQVContractClauseVariation> copy = TQVContractClauseVariation::Create();
  if (variation) copy->SetXML(variation->GetXML());
  return copy;
}

// The pointers refer to items of the clause's own list, so they must not be used once an item has
// been removed from it.
std::vector<TQVContractClauseVariation*> ListedVariations(TQVContractClause& clause) {
  std::vector<TQVContractClauseVariation*> listed;
  TQVContractClauseVariationList& list = clause.GetVariations().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) listed.push_back(&list.GetItem(i));
  // Variations with sort orders 2, 1, 2 come out as the second, the first, the third: the stable
  // sort keeps the two equal ones in list order.
  std::stable_sort(listed.begin(), listed.end(), [](TQVContractClauseVariation* a, TQVContractClauseVariation* b) {
    return a->GetSortOrder().GetAsInteger() < b->GetSortOrder().GetAsInteger();
  });
  return listed;
}

bool RuleSelectsVariation(TQVContractClauseRule& rule, const std::string& variationId) {
  TQVContractClauseRuleSelectedVariation* entry = rule.GetSelectedVariations().FindByVariationID(variationId);
  return entry && !entry->GetIsDeleted().GetAsBoolean();
}

// A deselected entry is flagged rather than removed, so a second click finds the same entry again
// and clears the flag instead of adding a duplicate.
void ToggleRuleVariation(TQVContractClauseRule& rule, const std::string& variationId) {
  TQVContractClauseRuleSelectedVariations& entries = rule.GetSelectedVariations();
  if (TQVContractClauseRuleSelectedVariation* entry = entries.FindByVariationID(variationId)) {
    entry->GetIsDeleted().SetAsBoolean(!entry->GetIsDeleted().GetAsBoolean());
    return;
  }
  entries.AddSelectedVariation().GetContractClauseVariationID().SetAsString(variationId);
}

void ApplyForcedVariation(TQVContractClauseRule& rule, const std::vector<TQVContractClauseVariation*>& listed,
                          TQVContractClauseVariation* chosen) {
  TQVContractClauseRuleSelectedVariations& entries = rule.GetSelectedVariations();
  // This branch flags the rule's whole list, including entries for variations that are not listed;
  // the loop further down touches only entries of listed variations.
  if (!chosen) {
    TQVContractClauseRuleSelectedVariationList& list = entries.GetList();
    for (int i = 0; i < list.Count(); ++i) list.GetItem(i).GetIsDeleted().SetAsBoolean(true);
    return;
  }
  for (TQVContractClauseVariation* variation : listed) {
    const std::string id = variation->GetContractClauseVariationID().GetAsString();
    TQVContractClauseRuleSelectedVariation* entry = entries.FindByVariationID(id);
    // Only the chosen variation gets a new entry; the others need one only if it already exists
    // and has to be flagged.
    if (!entry && variation == chosen) {
      entry = &entries.AddSelectedVariation();
      entry->GetContractClauseVariationID().SetAsString(id);
    }
    // With A and B listed, an entry for A and B chosen, A's entry becomes deleted and B gets a new
    // entry with the flag off. Choosing A again later clears A's flag and sets B's.
    if (entry) entry->GetIsDeleted().SetAsBoolean(variation != chosen);
  }
}

// If a rule selects several variations, the order of the list decides, so pass the result of
// ListedVariations to get the lowest sort order. The rule's kind is not checked here.
TQVContractClauseVariation* ForcedVariation(TQVContractClauseRule& rule,
                                            const std::vector<TQVContractClauseVariation*>& listed) {
  for (TQVContractClauseVariation* variation : listed)
    if (RuleSelectsVariation(rule, variation->GetContractClauseVariationID().GetAsString())) return variation;
  return nullptr;
}

void StampRevision(TQVContractClauseVariation& variation, TQVUser* user) { Stamp(variation, user); }
void StampRevision(TQVContractClauseRule& rule, TQVUser* user) { Stamp(rule, user); }

// Answers nullptr as well when the subdomain has no permissions cache yet, so callers must handle
// a missing user.
TQVUser* SignedInUser() {
  if (!GQVPermissionsCache || !GQuarnelServer) return nullptr;
  TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache();
  return cache ? &cache->GetCurrentUser() : nullptr;
}

bool IsVariationForced(TQVContractClause& clause, const std::string& variationId) {
  TQVContractClauseRuleList& rules = clause.GetRules().GetList();
  for (int i = 0; i < rules.Count(); ++i) {
    TQVContractClauseRule& rule = rules.GetItem(i);
    // Force and ForceExclusive both have allowmultiple off and count here; a rule of kind
    // Available or NotAvailable never blocks a deletion.
    if (rule.GetIsDeleted().GetAsBoolean() || rule.GetAllowMultiple().GetAsBoolean()) continue;
    if (RuleSelectsVariation(rule, variationId)) return true;
  }
  return false;
}

// After a new item is dropped its reference is no longer valid, so callers must read whatever they
// still need from it beforehand.
void DropNewOrFlag(TQVDataObjectList& list, TQVDataObject& item, TQVBooleanProperty& isDeleted) {
  if (item.IsNew())
    list.Remove(item);
  else
    isDeleted.SetAsBoolean(true);
}

void DeleteClauseVariation(TQVContractClause& clause, TQVContractClauseVariation& variation) {
  const std::string id = variation.GetContractClauseVariationID().GetAsString();
  // Checked before anything is changed, so a refused deletion leaves the clause as it was.
  if (IsVariationForced(clause, id)) throw EContractClauseRulesEditingError(RulesEditingText(SErrorCannotDeleteForcedVariation));
  const bool isNew = variation.IsNew();
  TQVContractClauseRuleList& rules = clause.GetRules().GetList();
  // Rules flagged as deleted are walked too, so their entries do not keep pointing to the dropped
  // variation.
  for (int i = 0; i < rules.Count(); ++i) {
    TQVContractClauseRuleSelectedVariationList& entries = rules.GetItem(i).GetSelectedVariations().GetList();
    // Runs backwards because Remove shifts the later entries down; going forwards would skip the
    // entry after each removed one.
    for (int j = entries.Count() - 1; j >= 0; --j) {
      TQVContractClauseRuleSelectedVariation& entry = entries.GetItem(j);
      if (entry.GetContractClauseVariationID().GetAsString() != id) continue;
      // The entry follows its variation: a new one leaves no trace for the service.
      if (isNew)
        entries.Remove(entry);
      else
        entry.GetIsDeleted().SetAsBoolean(true);
    }
  }
  // Comes last because it may free the variation, whose id and new state the loop above relies on.
  DropNewOrFlag(clause.GetVariations().GetList(), variation, variation.GetIsDeleted());
}

void DeleteClauseRule(TQVContractClause& clause, TQVContractClauseRule& rule) {
  DropNewOrFlag(clause.GetRules().GetList(), rule, rule.GetIsDeleted());
}

// A clause that is not public shows its text even when it has a name, as does a public clause
// without a name.
std::string ClauseCaption(TQVContractClause& clause) {
  std::string text = clause.GetName().GetAsString();
  if (!clause.GetIsPublic().GetAsBoolean() || text.empty()) {
    // Reading the default text of a clause without variations would add one to it.
    TQVContractClauseVariation* variation = clause.GetVariations().GetDefaultVariation();
    text = variation ? HtmlToSingleLine(variation->GetClauseText().GetAsString()) : std::string();
  }
  return EllipsizeText(text, ClauseCaptionLength);
}

std::vector<TContractClauseVariationSelection*> ClausesNeedingChoice(TContractDocumentVariationSelection& selection) {
  std::vector<TContractClauseVariationSelection*> needing;
  TContractClauseVariationSelectionList& list = selection.GetClauseSelections();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).NeedsChoice()) needing.push_back(&list.GetItem(i));
  return needing;
}

// The selected state wins over the others, so a selected clause that still lacks its choice shows
// 1, not 2.
int ClauseSelectionStateImage(TContractClauseVariationSelection& selection, bool selected) {
  if (selected) return 1;
  return selection.NeedsChoice() && !selection.HasChoice() ? 2 : 3;
}

void ApplyVariationAnswer(TContractClauseVariationSelection& selection, const std::string& answer) {
  if (answer.empty()) return;
  TQVContractClauseVariation* variation = nullptr;
  // The answer "-1", a selection without a clause and an id not found all leave the variation at
  // nullptr, which is then set as the choice.
  if (answer != "-1" && selection.Clause())
    variation = selection.Clause()->GetVariations().GetList().FindByKeyAs<TQVContractClauseVariation>(answer);
  selection.SetSelectedVariation(variation);
}

std::vector<TQVContractClause*> ListedLibraryClauses(TQVContractClauseLibrary& library) {
  std::vector<TQVContractClause*> listed;
  TQVContractClauseList& list = library.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) listed.push_back(&list.GetItem(i));
  std::stable_sort(listed.begin(), listed.end(), [](TQVContractClause* a, TQVContractClause* b) {
    return AnsiCompareText(a->GetName().GetAsString(), b->GetName().GetAsString()) < 0;
  });
  return listed;
}

namespace {

// A static inside the function is built on first use, so a wizard can be installed during start-up
// whatever the order in which other static objects are set up.
TContractClauseSelectionWizard& Wizard() {
  static TContractClauseSelectionWizard wizard;
  return wizard;
}

}  // namespace

// Replaces the wizard installed before; passing an empty function brings back the automatic choice
// in ChooseClauseVariations.
void SetContractClauseSelectionWizard(TContractClauseSelectionWizard wizard) { Wizard() = std::move(wizard); }

const TContractClauseSelectionWizard& GetContractClauseSelectionWizard() { return Wizard(); }

bool ChooseClauseVariations(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
                            TContractDocumentVariationSelection& selection, TQVSchemaFieldDefinitions* fieldDefinitions) {
  if (Wizard()) return Wizard()(contract, documentTemplate, selection, fieldDefinitions);
  // The fallback asks nothing and cannot be cancelled, so the answer is true; the contract and the
  // field definitions play no part in it.
  TContractDocumentTemplatePreview::ChooseFirstVariations(selection);
  return true;
}

const TQVDataObjectClass TQVContractClauseLibraryDisabled::ClassInfo =
    TQVDataObjectClass::Of<TQVContractClauseLibraryDisabled>("TQVContractClauseLibraryDisabled")
        .WithElementName("qn:contractclauselibrarydisabled");
