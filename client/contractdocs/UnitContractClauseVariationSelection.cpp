/*
 * Works out which variations of a clause may be used for a contract, holds the choice made and
 * converts choices to and from stored data objects. A document selection walks the template's
 * clause tree on first use and adds a clause selection for each ordinary clause it reaches. A
 * clause selection evaluates the clause's rules on first use and caches the variations left,
 * against which new and loaded choices are checked. The condition evaluator is shared and must be
 * set before a rule with a condition meets a contract. SaveFrom stores choices with XML copies of
 * the clauses; LoadFrom matches them by clause id.
 */
#include "client/contractdocs/UnitContractClauseVariationSelection.h"

#include <algorithm>
#include <utility>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

const std::string SelectionNamespace = "UnitContractClauseVariationSelection";

std::string SelectionText(const char* literal) { return Translate(SelectionNamespace, literal); }

// A static inside the function is built on the first call, so the evaluator can be set even while
// other files' globals are still being initialized.
TContractRuleConditionEvaluator& ConditionEvaluator() {
  static TContractRuleConditionEvaluator evaluator;
  return evaluator;
}

int SortOrderOf(TQVContractClauseVariation* variation) { return variation->GetSortOrder().GetAsInteger(); }
int SortOrderOf(TQVContractClauseRule* rule) { return rule->GetSortOrder().GetAsInteger(); }

// Before the first entry with a greater sort order, so equal orders keep insertion order.
template <class T>
int InsertSorted(std::vector<T*>& items, T* item) {
  // Relies on the items being sorted already, which holds as long as they are added through here.
  // With orders 1, 1, 3 a new item of order 1 goes to index 2, after its equals and before the 3.
  const int order = SortOrderOf(item);
  auto at = std::find_if(items.begin(), items.end(), [&](T* other) { return SortOrderOf(other) > order; });
  return static_cast<int>(items.insert(at, item) - items.begin());
}

}  // namespace

// Replaces the evaluator for all selections. Lists of available variations computed earlier stay
// cached and are not evaluated again.
void SetContractRuleConditionEvaluator(TContractRuleConditionEvaluator evaluator) {
  ConditionEvaluator() = std::move(evaluator);
}

const TContractRuleConditionEvaluator& GetContractRuleConditionEvaluator() { return ConditionEvaluator(); }

// Keeps the ids from the root down to the current clause in the caller's path, one guard per level
// of the walk. Only an ancestor with the same id is refused; the same clause in two sibling
// branches is accepted, because its id is popped when the first branch ends.
TClausePathGuard::TClausePathGuard(std::vector<std::string>& path, TQVContractClause& clause) : FPath(path) {
  const std::string id = clause.GetContractClauseID().GetAsString();
  // Throws before the push. The destructor does not run for an object whose constructor threw, so
  // nothing is popped and the path still matches the guards alive.
  if (std::find(path.begin(), path.end(), id) != path.end())
    throw EContractClauseVariationSelectionError(Format(SelectionText(SErrorClauseNestedInItself), {id}));
  FPath.push_back(id);
}

TClausePathGuard::~TClausePathGuard() { FPath.pop_back(); }

// Must run before the type, rules or sub-clauses of a clause are read. A new clause is left alone,
// as is one already received.
void RequestClauseWhenNeeded(TQVContractClause& clause) {
  if (!clause.IsNew() && !clause.GetReceived().GetAsBoolean()) {
    RequestDataObject(*GQuarnelServer, clause);
    // Cleared after the request, so that objects cached from the incomplete clause are not used
    // for the received one.
    clause.ClearCache();
  }
}

// ---- TContractClauseVariationList ----

int TContractClauseVariationList::Add(TQVContractClauseVariation* variation) {
  // A variation already listed keeps its place and its index is returned, so several rules may
  // name the same variation. Comparison is by address: entries are borrowed pointers to the
  // clause's own variations, not copies.
  const int index = IndexOf(variation);
  if (index >= 0) return index;
  return InsertSorted(FItems, variation);
}

void TContractClauseVariationList::AddList(const TContractClauseVariationList& other) {
  for (TQVContractClauseVariation* variation : other.FItems) Add(variation);
}

void TContractClauseVariationList::Assign(const TContractClauseVariationList& other) {
  // Without this test, assigning a list to itself would clear it before it is read.
  if (&other == this) return;
  Clear();
  AddList(other);
}

TQVContractClauseVariation* TContractClauseVariationList::FindByID(std::string_view id) const {
  for (TQVContractClauseVariation* variation : FItems)
    if (SameText(variation->GetContractClauseVariationID().GetAsString(), id)) return variation;
  return nullptr;
}

int TContractClauseVariationList::IndexOf(const TQVContractClauseVariation* variation) const {
  auto at = std::find(FItems.begin(), FItems.end(), variation);
  return at == FItems.end() ? -1 : static_cast<int>(at - FItems.begin());
}

// Sorting decides the order of evaluation, which matters because a met rule without AllowMultiple
// ends it.
void TContractClauseRuleList::Add(TQVContractClauseRule* rule) { InsertSorted(FItems, rule); }

// ---- TContractClauseVariationSelection ----

TContractClauseVariationSelection::TContractClauseVariationSelection(TQVContract* contract, TQVContractClause* clause,
                                                                     TQVSchemaFieldDefinitions* fieldDefinitions)
    : FContract(contract), FClause(clause), FFieldDefinitions(fieldDefinitions) {}

TContractClauseVariationList& TContractClauseVariationSelection::GetAvailableVariations() {
  // Once computed the list is kept, so later changes to the contract or the rules do not show in
  // it. When the computation throws, nothing is cached and the next call tries again.
  if (!FAvailableVariations) ComputeAvailableVariations();
  return *FAvailableVariations;
}

// Starts from all undeleted variations and applies the rules in sort order. Example with
// variations A, B, C: a met AllowMultiple rule naming A and B leaves A, B; a met AllowMultiple
// rule with Exclude naming B leaves A. If a met rule without AllowMultiple naming C follows, the
// result is C alone.
void TContractClauseVariationSelection::ComputeAvailableVariations() {
  auto available = std::make_unique<TContractClauseVariationList>();
  // Collected apart and subtracted only at the end, so an excluding rule also holds against
  // variations that a later AllowMultiple rule adds.
  TContractClauseVariationList withdrawn;
  bool initialSet = true;
  TQVContractClauseVariationList& variations = FClause->GetVariations().GetList();
  for (int i = 0; i < variations.Count(); ++i)
    if (!variations.GetItem(i).GetIsDeleted().GetAsBoolean()) available->Add(&variations.GetItem(i));

  TContractClauseRuleList rules;
  TQVContractClauseRuleList& ruleItems = FClause->GetRules().GetList();
  for (int i = 0; i < ruleItems.Count(); ++i)
    if (!ruleItems.GetItem(i).GetIsDeleted().GetAsBoolean()) rules.Add(&ruleItems.GetItem(i));

  for (int r = 0; r < rules.Count(); ++r) {
    TQVContractClauseRule& rule = *rules.GetItem(r);
    TContractClauseVariationList ruleVariations;
    TQVContractClauseRuleSelectedVariationList& entries = rule.GetSelectedVariations().GetList();
    for (int i = 0; i < entries.Count(); ++i) {
      TQVContractClauseRuleSelectedVariation& entry = entries.GetItem(i);
      if (entry.GetIsDeleted().GetAsBoolean()) continue;
      // Yields null when the rule names a variation the clause does not have; such an entry is
      // skipped like a deleted one. The pointer comes from the same list as the available ones, so
      // comparing addresses works.
      auto* variation = dynamic_cast<TQVContractClauseVariation*>(
          variations.FindByKey(entry.GetContractClauseVariationID().GetAsString()));
      if (variation != nullptr && !variation->GetIsDeleted().GetAsBoolean()) ruleVariations.Add(variation);
    }

    // A rule without a condition counts as met, even without a contract. With a condition but no
    // contract it counts as not met, and the evaluator is not needed.
    bool met = true;
    const std::string searchData = rule.GetSearchData().GetAsString();
    if (!searchData.empty()) {
      if (FContract == nullptr) {
        met = false;
      } else {
        const TContractRuleConditionEvaluator& evaluator = ConditionEvaluator();
        if (!evaluator)
          throw EContractClauseVariationSelectionError(
              Format(SelectionText(SErrorRuleConditionsUnavailable), {rule.GetName().GetAsString()}));
        met = evaluator(searchData, *FContract, FFieldDefinitions);
      }
    }

    const bool exclude = rule.GetExclude().GetAsBoolean();
    if (rule.GetAllowMultiple().GetAsBoolean()) {
      if (!met) continue;
      if (exclude) {
        withdrawn.AddList(ruleVariations);
      } else {
        // The first met including rule replaces the starting set of all variations; later ones add
        // to what the earlier ones chose. If that first rule has no usable variations, the set
        // becomes empty.
        if (initialSet) {
          available->Clear();
          initialSet = false;
        }
        available->AddList(ruleVariations);
      }
    } else if (met) {
      // A met rule without AllowMultiple decides alone: it discards earlier additions and
      // withdrawals and skips the remaining rules. Exclude has no effect in this branch.
      available->Assign(ruleVariations);
      withdrawn.Clear();
      break;
    } else if (exclude) {
      // Without AllowMultiple, Exclude works in the unmet case: the rule's variations are
      // withdrawn when its condition fails.
      withdrawn.AddList(ruleVariations);
    }
  }

  auto result = std::make_unique<TContractClauseVariationList>();
  for (int i = 0; i < available->Count(); ++i)
    if (withdrawn.IndexOf(available->GetItem(i)) < 0) result->Add(available->GetItem(i));
  FAvailableVariations = std::move(result);
}

// With no variation there is nothing to choose. A single one needs a choice only if the clause is
// optional, between using it and leaving the clause out; two or more always need one.
bool TContractClauseVariationSelection::NeedsChoice() {
  const int count = GetAvailableVariations().Count();
  return count > 1 || (count == 1 && FClause->GetIsOptional().GetAsBoolean());
}

// A null variation means leaving the clause out, which only an optional clause permits. Both
// checks come before the assignments, so a refused call keeps the previous choice.
void TContractClauseVariationSelection::SetSelectedVariation(TQVContractClauseVariation* variation) {
  TContractClauseVariationList& available = GetAvailableVariations();
  if (variation == nullptr && !FClause->GetIsOptional().GetAsBoolean())
    throw EContractClauseVariationSelectionError(SelectionText(SErrorVariationRequired));
  if (variation != nullptr && available.IndexOf(variation) < 0)
    throw EContractClauseVariationSelectionError(SelectionText(SErrorVariationNotAvailable));
  FSelectedVariation = variation;
  FExcludeClause = variation == nullptr;
}

// Makes the other selection compute its variations if it has not yet, then copies the result
// instead of evaluating the rules again. The copied pointers still refer to the other's clause,
// which must outlive both selections.
void TContractClauseVariationSelection::Assign(TContractClauseVariationSelection& other) {
  if (&other == this) return;
  FContract = other.FContract;
  FClause = other.FClause;
  FFieldDefinitions = other.FFieldDefinitions;
  if (!FAvailableVariations) FAvailableVariations = std::make_unique<TContractClauseVariationList>();
  FAvailableVariations->Assign(other.GetAvailableVariations());
  FSelectedVariation = other.FSelectedVariation;
  FExcludeClause = other.FExcludeClause;
}

// A null item resets to no choice: no variation and not excluded.
void TContractClauseVariationSelection::LoadFrom(TQVContractClauseVariationSelection* item) {
  if (item == nullptr) {
    FSelectedVariation = nullptr;
    FExcludeClause = false;
    return;
  }
  FSelectedVariation = nullptr;
  TQVForeignIDProperty& selected = item->GetSelectedVariationID();
  // The stored id is looked up among the variations available now. If the rules have since
  // withdrawn that variation, the selection stays null rather than pointing to one that is not
  // offered.
  if (selected.HasValue()) FSelectedVariation = GetAvailableVariations().FindByID(selected.GetAsString());
  FExcludeClause = item->GetExcludeClause().GetAsBoolean();
}

// ---- TContractClauseVariationSelectionList ----

TContractClauseVariationSelection& TContractClauseVariationSelectionList::Add(TQVContract* contract,
                                                                             TQVContractClause* clause,
                                                                             TQVSchemaFieldDefinitions* fieldDefinitions) {
  // Items are held by pointer, so a reference returned here stays valid while the list grows,
  // until that item is deleted or the list is cleared.
  FItems.push_back(std::make_unique<TContractClauseVariationSelection>(contract, clause, fieldDefinitions));
  return *FItems.back();
}

void TContractClauseVariationSelectionList::Assign(TContractClauseVariationSelectionList& other) {
  if (&other == this) return;
  Clear();
  // Makes new items, then copies list and choice into each; references to the former items of this
  // list are no longer valid.
  for (auto& item : other.FItems) Add(item->Contract(), item->Clause(), item->FieldDefinitions()).Assign(*item);
}

// The index must be from 0 to Count() - 1; it is not checked here.
void TContractClauseVariationSelectionList::Delete(int index) { FItems.erase(FItems.begin() + index); }

TContractClauseVariationSelection* TContractClauseVariationSelectionList::FindByClauseID(std::string_view id) const {
  for (const auto& item : FItems)
    if (SameText(item->Clause()->GetContractClauseID().GetAsString(), id)) return item.get();
  return nullptr;
}

// ---- TContractDocumentVariationSelection ----

TContractDocumentVariationSelection::TContractDocumentVariationSelection(TQVContract* contract,
                                                                         TQVContractDocumentTemplate* documentTemplate,
                                                                         TQVSchemaFieldDefinitions* fieldDefinitions)
    : FContract(contract), FTemplate(documentTemplate), FFieldDefinitions(fieldDefinitions) {}

TContractClauseVariationSelectionList& TContractDocumentVariationSelection::GetClauseSelections() {
  if (!FClauseSelections) {
    auto list = std::make_unique<TContractClauseVariationSelectionList>();
    // AddClause adds to FClauseSelections directly, so the empty list has to be in place before
    // the walk starts. Without a template it stays empty.
    std::swap(list, FClauseSelections);
    try {
      std::vector<std::string> path;
      if (FTemplate != nullptr) AddClause(FTemplate->GetRootClause(), path);
    } catch (...) {
      // A partly filled list would pass for a complete one on the next call; dropping it makes
      // that call walk the tree again.
      FClauseSelections.reset();
      throw;
    }
  }
  return *FClauseSelections;
}

// Lists a clause before its sub-clauses: a root holding A (with sub-clause A1) and B gives A, A1,
// B.
void TContractDocumentVariationSelection::AddClause(TQVContractClause& clause, std::vector<std::string>& path) {
  RequestClauseWhenNeeded(clause);
  // Lives until the method returns, so the id stays in the path during the recursion below.
  TClausePathGuard guard(path, clause);
  const TQVContractClauseType type = clause.GetContractClauseTypeID().GetValue();
  if (type == cctClause) FClauseSelections->Add(FContract, &clause, FFieldDefinitions);
  // A document root gets no selection but its sub-clauses are visited; for other types the walk
  // ends here.
  if (type != cctClause && type != cctDocumentRoot) return;
  TQVContractSubClauseList& entries = clause.GetSubClauses().GetList();
  for (int i = 0; i < entries.Count(); ++i)
    if (!entries.GetItem(i).GetIsDeleted().GetAsBoolean()) AddClause(entries.GetItem(i).GetClause(), path);
}

// Clauses that need no choice do not count against completeness, so a document without clauses is
// complete.
bool TContractDocumentVariationSelection::IsComplete() {
  TContractClauseVariationSelectionList& list = GetClauseSelections();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).NeedsChoice() && !list.GetItem(i).HasChoice()) return false;
  return true;
}

bool TContractDocumentVariationSelection::NeedsAnyChoice() {
  TContractClauseVariationSelectionList& list = GetClauseSelections();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).NeedsChoice()) return true;
  return false;
}

void TContractDocumentVariationSelection::Assign(TContractDocumentVariationSelection& other) {
  if (&other == this) return;
  FContract = other.FContract;
  FTemplate = other.FTemplate;
  FFieldDefinitions = other.FFieldDefinitions;
  TContractClauseVariationSelectionList& source = other.GetClauseSelections();
  // Starts with an empty list instead of calling the getter, which would walk the template only
  // for the result to be replaced.
  if (!FClauseSelections) FClauseSelections = std::make_unique<TContractClauseVariationSelectionList>();
  FClauseSelections->Assign(source);
}

// Driven by the template's clauses, not by the stored items: a clause with no stored item is reset
// to no choice, and a stored item whose clause is not in the template is ignored.
void TContractDocumentVariationSelection::LoadFrom(TQVContractDocumentVariationSelection& stored) {
  TContractClauseVariationSelectionList& list = GetClauseSelections();
  TQVContractClauseVariationSelections& items = stored.GetSelections();
  for (int i = 0; i < list.Count(); ++i) {
    TContractClauseVariationSelection& selection = list.GetItem(i);
    selection.LoadFrom(items.FindByClauseID(selection.Clause()->GetContractClauseID().GetAsString()));
  }
}

// ---- The stored form ----

const TQVDataObjectClass TQVContractClauseVariationSelection::ClassInfo =
    TQVDataObjectClass::Of<TQVContractClauseVariationSelection>("TQVContractClauseVariationSelection")
        .WithElementName("qn:contractclausevariationselection");
// Objects at namespace scope are initialized from top to bottom within a file, so the item class
// above is ready when it is passed here. Keep this order: item, list, then the container naming
// the list.
const TQVDataObjectListClass TQVContractClauseVariationSelectionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractClauseVariationSelectionList>("TQVContractClauseVariationSelectionList")
        .WithItemClass(TQVContractClauseVariationSelection::ClassInfo);
const TQVDataObjectClass TQVContractClauseVariationSelections::ClassInfo =
    TQVDataObjectClass::Of<TQVContractClauseVariationSelections>("TQVContractClauseVariationSelections")
        .WithElementName("qn:contractclausevariationselections")
        .WithList(TQVContractClauseVariationSelectionList::ClassInfo, "qn:contractclausevariationselection");
const TQVDataObjectClass TQVContractDocumentVariationSelection::ClassInfo =
    TQVDataObjectClass::Of<TQVContractDocumentVariationSelection>("TQVContractDocumentVariationSelection")
        .WithElementName("qn:contractdocumentvariationselection");

TQVContractClauseVariationSelection::~TQVContractClauseVariationSelection() = default;

// The child objects are made on demand by the getters and made anew after this call. References
// obtained from GetClause or GetVariations before it must not be used any more.
void TQVContractClauseVariationSelection::ClearCache() {
  inherited::ClearCache();
  FClause.reset();
  FVariations.reset();
}

TQVContractClause& TQVContractClauseVariationSelection::GetClause() {
  if (!FClause) FClause = TQVContractClause::CreateChild(*this);
  return *FClause;
}

TQVContractClauseVariations& TQVContractClauseVariationSelection::GetVariations() {
  if (!FVariations) FVariations = TQVContractClauseVariations::CreateChild(*this);
  return *FVariations;
}

// Stores the choice together with the clause and its available variations as they are at this
// moment, so later edits of the clause do not reach the stored item.
void TQVContractClauseVariationSelection::SaveFrom(TContractClauseVariationSelection& selection) {
  TQVContractClause& clause = *selection.Clause();
  GetContractClauseID().SetAsString(clause.GetContractClauseID().GetAsString());
  if (TQVContractClauseVariation* chosen = selection.SelectedVariation())
    GetSelectedVariationID().SetAsString(chosen->GetContractClauseVariationID().GetAsString());
  else
    GetSelectedVariationID().Clear();
  // Kept besides the id because an empty id alone is ambiguous: with the flag set the clause is
  // left out, without it no variation was chosen.
  GetExcludeClause().SetAsBoolean(selection.ExcludeClause());
  // The copies are taken as text: the stored item must not share nodes with the clause.
  GetClause().SetXML(clause.GetXML());
  TContractClauseVariationList& available = selection.GetAvailableVariations();
  TQVContractClauseVariations& copies = GetVariations();
  // Saving again into the same item replaces the copies instead of adding to them.
  copies.GetList().Clear();
  for (int i = 0; i < available.Count(); ++i) {
    auto copy = TQVContractClauseVariation::CreateNewChild(copies);
    copy->SetXML(available.GetItem(i)->GetXML());
    copies.AddItem(std::move(copy));
  }
}

TQVContractClauseVariationSelection& TQVContractClauseVariationSelections::AddSelection() {
  auto item = TQVContractClauseVariationSelection::CreateNewChild(*this);
  // The reference is taken before the item is moved into the list, as the local pointer cannot be
  // used afterwards.
  TQVContractClauseVariationSelection& selection = *item;
  AddItem(std::move(item));
  return selection;
}

TQVContractClauseVariationSelection* TQVContractClauseVariationSelections::FindByClauseID(std::string_view id) {
  return GetList().FindByKeyAs<TQVContractClauseVariationSelection>(id);
}

TQVContractDocumentVariationSelection::~TQVContractDocumentVariationSelection() = default;

// Also ends the life of the clause selections reached through GetSelections, which makes a new
// object on its next call.
void TQVContractDocumentVariationSelection::ClearCache() {
  inherited::ClearCache();
  FSelections.reset();
}

TQVContractClauseVariationSelections& TQVContractDocumentVariationSelection::GetSelections() {
  if (!FSelections) FSelections = TQVContractClauseVariationSelections::CreateChild(*this);
  return *FSelections;
}

void TQVContractDocumentVariationSelection::SaveFrom(TContractDocumentVariationSelection& selection) {
  TContractClauseVariationSelectionList& list = selection.GetClauseSelections();
  TQVContractClauseVariationSelections& items = GetSelections();
  // Drops the former items first, so the stored form holds exactly one item per selection in the
  // list, in the order of the walk.
  items.GetList().Clear();
  for (int i = 0; i < list.Count(); ++i) items.AddSelection().SaveFrom(list.GetItem(i));
}
