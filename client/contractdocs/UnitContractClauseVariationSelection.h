#pragma once
// The variation choices of one contract document: for every text clause of the template, the
// variations its rules leave available, the author's choice among them (or leaving an optional
// clause out), the completeness test.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"

class TQVContract;
class TQVSchemaFieldDefinitions;
class TQVContractClauseVariationSelection;
class TQVContractDocumentVariationSelection;

QUARNEL_DECLARE_ERROR(EContractClauseVariationSelectionError, EQuarnelError)

inline constexpr const char* SErrorVariationRequired =
    "_CErrorVariationRequired|A variation is required for this clause.  Please specify a variation.";
inline constexpr const char* SErrorVariationNotAvailable =
    "_CErrorVariationNotAvailable|The specified variation is not available for this clause.";
inline constexpr const char* SErrorRuleConditionsUnavailable =
    "_CErrorRuleConditionsUnavailable|The rule \"%s\" has a condition, and conditions on contract fields "
    "cannot be evaluated in this version.";
inline constexpr const char* SErrorClauseNestedInItself =
    "_CErrorClauseNestedInItself|The clause \"%s\" is placed inside itself.";

// Decides whether a rule's condition (its searchdata, a stored contract search) holds for the
// contract. The program installs the contract search evaluator; without one a rule with a
// condition raises a clear error.
using TContractRuleConditionEvaluator =
    std::function<bool(const std::string& searchData, TQVContract& contract, TQVSchemaFieldDefinitions* definitions)>;
void SetContractRuleConditionEvaluator(TContractRuleConditionEvaluator evaluator);
const TContractRuleConditionEvaluator& GetContractRuleConditionEvaluator();

// Raises SErrorClauseNestedInItself when the clause's id is already on the walk's path; the
// guard takes it off again when it goes. Every clause-tree walk uses it.
class TClausePathGuard {
public:
  TClausePathGuard(std::vector<std::string>& path, TQVContractClause& clause);
  ~TClausePathGuard();
  TClausePathGuard(const TClausePathGuard&) = delete;
  TClausePathGuard& operator=(const TClausePathGuard&) = delete;

private:
  std::vector<std::string>& FPath;
};

// Fetches the clause when it is not new and not yet received.
void RequestClauseWhenNeeded(TQVContractClause& clause);

// Ascending sortorder, equal sort orders in insertion order; not owning; an object at most once.
class TContractClauseVariationList {
public:
  int Add(TQVContractClauseVariation* variation);
  void AddList(const TContractClauseVariationList& other);
  void Assign(const TContractClauseVariationList& other);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TQVContractClauseVariation* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }
  // Compared without regard to case.
  TQVContractClauseVariation* FindByID(std::string_view id) const;
  int IndexOf(const TQVContractClauseVariation* variation) const;

private:
  std::vector<TQVContractClauseVariation*> FItems;
};

class TContractClauseRuleList {
public:
  void Add(TQVContractClauseRule* rule);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TQVContractClauseRule* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }

private:
  std::vector<TQVContractClauseRule*> FItems;
};

class TContractClauseVariationSelection {
public:
  TContractClauseVariationSelection(TQVContract* contract, TQVContractClause* clause,
                                    TQVSchemaFieldDefinitions* fieldDefinitions);

  TQVContract* Contract() const { return FContract; }
  TQVContractClause* Clause() const { return FClause; }
  TQVSchemaFieldDefinitions* FieldDefinitions() const { return FFieldDefinitions; }
  TQVContractClauseVariation* SelectedVariation() const { return FSelectedVariation; }
  bool ExcludeClause() const { return FExcludeClause; }

  // Computed on first use, then kept.
  TContractClauseVariationList& GetAvailableVariations();
  bool NeedsChoice();
  bool HasChoice() const { return FSelectedVariation != nullptr || FExcludeClause; }
  // nil leaves an optional clause out; the selection is unchanged after a refusal.
  void SetSelectedVariation(TQVContractClauseVariation* variation);
  void Assign(TContractClauseVariationSelection& other);
  // Takes a stored choice when its variation is still available (else none); nil clears both.
  // Never fails.
  void LoadFrom(TQVContractClauseVariationSelection* item);

private:
  void ComputeAvailableVariations();
  TQVContract* FContract;
  TQVContractClause* FClause;
  TQVSchemaFieldDefinitions* FFieldDefinitions;
  std::unique_ptr<TContractClauseVariationList> FAvailableVariations;
  TQVContractClauseVariation* FSelectedVariation = nullptr;
  bool FExcludeClause = false;
};

// Keyed by the clause's id (lookups find the first); owns its selections.
class TContractClauseVariationSelectionList {
public:
  TContractClauseVariationSelection& Add(TQVContract* contract, TQVContractClause* clause,
                                         TQVSchemaFieldDefinitions* fieldDefinitions);
  void Assign(TContractClauseVariationSelectionList& other);
  void Clear() { FItems.clear(); }
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  TContractClauseVariationSelection& GetItem(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  // Without regard to case; nullptr when absent.
  TContractClauseVariationSelection* FindByClauseID(std::string_view id) const;

private:
  std::vector<std::unique_ptr<TContractClauseVariationSelection>> FItems;
};

class TContractDocumentVariationSelection {
public:
  TContractDocumentVariationSelection(TQVContract* contract, TQVContractDocumentTemplate* documentTemplate,
                                      TQVSchemaFieldDefinitions* fieldDefinitions);

  TQVContract* Contract() const { return FContract; }
  TQVContractDocumentTemplate* Template() const { return FTemplate; }
  TQVSchemaFieldDefinitions* FieldDefinitions() const { return FFieldDefinitions; }

  // Built on first use by a walk of the template's tree, in document order.
  TContractClauseVariationSelectionList& GetClauseSelections();
  bool IsComplete();
  bool NeedsAnyChoice();
  void Assign(TContractDocumentVariationSelection& other);
  // Every clause selection takes the stored item of its clause, or none.
  void LoadFrom(TQVContractDocumentVariationSelection& stored);

private:
  void AddClause(TQVContractClause& clause, std::vector<std::string>& path);
  TQVContract* FContract;
  TQVContractDocumentTemplate* FTemplate;
  TQVSchemaFieldDefinitions* FFieldDefinitions;
  std::unique_ptr<TContractClauseVariationSelectionList> FClauseSelections;
};

// ---- The stored form: the choices kept by the template editor between previews ----
// Made stand-alone by their users, so they are not registered by element name.

class TQVContractClauseVariationSelection : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractClauseVariationSelection, TQVDataObject)
public:
  ~TQVContractClauseVariationSelection() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractClauseID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVIDProperty>("contractclauseid"); }
  TQVForeignIDProperty& GetSelectedVariationID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("selectedvariationid");
  }
  TQVBooleanProperty& GetExcludeClause() { return GetProperty<TQVBooleanProperty>("excludeclause", false); }
  // Copies of the clause's element and of its available variations' elements when saved.
  TQVContractClause& GetClause();
  TQVContractClauseVariations& GetVariations();

  void SaveFrom(TContractClauseVariationSelection& selection);

private:
  std::unique_ptr<TQVContractClause> FClause;
  std::unique_ptr<TQVContractClauseVariations> FVariations;
};

class TQVContractClauseVariationSelectionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractClauseVariationSelectionList, TQVDataObjectList)
public:
  TQVContractClauseVariationSelection& GetItem(int index) override {
    return ItemAs<TQVContractClauseVariationSelection>(index);
  }
};

class TQVContractClauseVariationSelections : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractClauseVariationSelections, TQVDataObjectListParent)
public:
  TQVContractClauseVariationSelectionList& GetList() { return GetItemsAs<TQVContractClauseVariationSelectionList>(); }
  virtual TQVContractClauseVariationSelection& AddSelection();
  // Exact comparison, through the list's key index; nullptr when absent.
  TQVContractClauseVariationSelection* FindByClauseID(std::string_view id);
};

class TQVContractDocumentVariationSelection : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractDocumentVariationSelection, TQVDataObject)
public:
  ~TQVContractDocumentVariationSelection() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  // Made on first access.
  TQVContractClauseVariationSelections& GetSelections();
  // Replaces the stored items with one per clause selection, in order.
  void SaveFrom(TContractDocumentVariationSelection& selection);

private:
  std::unique_ptr<TQVContractClauseVariationSelections> FSelections;
};
