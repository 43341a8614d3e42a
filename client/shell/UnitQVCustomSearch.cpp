/*
 * Reads, edits and writes a stored search as a tree of objects over its XML element. A search
 * hands out one root group, and a group reaches its clauses and child groups through lists that
 * are made on first use and dropped by ClearCache. When a clause list turns a stored element into
 * an object, the factory looks up the chooser for the element's name and lets it pick the class.
 * Choosers therefore have to be registered before a search that needs them is read. Asking the
 * search for its text first walks this tree to refresh the time-zone offsets.
 */
#include "client/shell/UnitQVCustomSearch.h"

#include <map>

#include "client/core/UnitQVDataObjectRegistry.h"

namespace {

// The map is a local static, so it exists from the first call on, even when a module registers its
// chooser during static initialization.
std::map<std::string, TQVSearchClauseChooser, std::less<>>& Choosers() {
  static std::map<std::string, TQVSearchClauseChooser, std::less<>> choosers;
  return choosers;
}

}  // namespace

// ---- Clauses ----------------------------------------------------------------------------------------

const TQVDataObjectClass TQVCustomSearchClause::ClassInfo =
    TQVDataObjectClass::Of<TQVCustomSearchClause>("TQVCustomSearchClause");

// The test compares descriptor addresses, so the exemption holds for exactly this class; an object
// with another descriptor goes through the inherited check.
void TQVCustomSearchClause::CheckElementName() const {
  // The base class stands for any clause element that no module knows.
  if (&ClassType() == &ClassInfo) return;
  TQVDataObject::CheckElementName();
}

int TQVCustomSearchClause::GetOperator() { return GetOperatorProperty().GetOperator(); }

void TQVCustomSearchClause::SetOperator(int code) {
  // The check comes before the write, so a refused code changes nothing. With the default set
  // 0x10FF, soIsBlank (12) passes because bit 12 is set, while soStartsWith (8) raises.
  if (code > 15 || !IsInOperatorSet(AllowedOperators(), code)) throw ESearchOperatorError(SOperatorNotAvailable);
  GetOperatorProperty().SetOperator(code);
}

// For the text abc, soContains gives %abc%, soStartsWith abc% and soEndsWith %abc. A negated
// operator yields the same pattern as its positive one, so the negation has to come from whoever
// uses the pattern.
std::string TQVCustomSearchClause::ApplyWildcards(const std::string& text) {
  switch (GetOperator()) {
    case soContains:
    case soNotContains:
      return "%" + text + "%";
    case soStartsWith:
    case soNotStartsWith:
      return text + "%";
    case soEndsWith:
    case soNotEndsWith:
      return "%" + text;
    default:
      return text;
  }
}

std::unique_ptr<TQVCustomSearchClause> TQVCustomSearchClause::CreateNewClause(const TQVDataObjectClass& cls,
                                                                              TQVDataObject& parent) {
  if (dynamic_cast<TQVSearchClauseGroup*>(&parent) != nullptr)
    return TQVDataObject::As<TQVCustomSearchClause>(cls.CreateNewChildAt(parent, "qn:searchclauses"));
  return TQVDataObject::As<TQVCustomSearchClause>(cls.CreateNewChild(parent));
}

const TQVDataObjectClass& TQVSearchClauseFactory::GetClassForNode(const TQVDataParser& node) {
  const auto& choosers = Choosers();
  const auto found = choosers.find(node.GetNodeName());
  if (found == choosers.end()) return TQVCustomSearchClause::ClassInfo;
  // The chooser gets the node itself, so elements of one name can still lead to different classes.
  return found->second(node);
}

void TQVSearchClauseFactory::RegisterChooser(std::string_view elementName, TQVSearchClauseChooser chooser) {
  // emplace leaves an existing entry as it is, so a repeated registration is dropped without an
  // error.
  Choosers().emplace(std::string(elementName), chooser);
}

bool TQVSearchClauseFactory::HasChooser(std::string_view elementName) {
  return Choosers().count(std::string(elementName)) != 0;
}

const TQVDataObjectListClass TQVSearchClauseList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSearchClauseList>("TQVSearchClauseList")
        .WithItemClass(TQVCustomSearchClause::ClassInfo);

// The class is chosen per element and the list's own item class is ignored, which lets one list
// hold clauses of different classes.
const TQVDataObjectClass& TQVSearchClauseList::GetItemClassForNode(const TQVDataParser& itemParser,
                                                                   const TQVDataObjectClass&) const {
  return TQVSearchClauseFactory::GetClassForNode(itemParser);
}

// ---- Groups -----------------------------------------------------------------------------------------

const TQVDataObjectClass TQVSearchClauseGroup::ClassInfo =
    TQVDataObjectClass::Of<TQVSearchClauseGroup>("TQVSearchClauseGroup").WithElementName("qn:searchclausegroup");

const TQVDataObjectListClass TQVSearchClauseGroupList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSearchClauseGroupList>("TQVSearchClauseGroupList")
        .WithItemClass(TQVSearchClauseGroup::ClassInfo);

TQVSearchClauseGroup& TQVSearchClauseGroupList::GetGroup(int index) { return ItemAs<TQVSearchClauseGroup>(index); }

// References obtained earlier from Clauses or ChildGroups are invalid after this call; the next
// access makes new lists.
void TQVSearchClauseGroup::ClearCache() {
  TQVDataObject::ClearCache();
  FClauses.reset();
  FChildGroups.reset();
}

TQVSearchClauseList& TQVSearchClauseGroup::Clauses() {
  if (!FClauses) FClauses = TQVSearchClauseList::Create(*this, lsBuildAll, "qn:searchclauses/*");
  return *FClauses;
}

TQVSearchClauseGroupList& TQVSearchClauseGroup::ChildGroups() {
  if (!FChildGroups) FChildGroups = TQVSearchClauseGroupList::Create(*this, lsBuildAll, "qn:searchclausegroup");
  return *FChildGroups;
}

TQVCustomSearchClause& TQVSearchClauseGroup::AddClause(const TQVDataObjectClass& cls) {
  std::unique_ptr<TQVCustomSearchClause> clause = TQVCustomSearchClause::CreateNewClause(cls, *this);
  TQVSearchClauseList& clauses = Clauses();
  // The move leaves the local pointer empty, so the clause is fetched back through the index that
  // Add returns.
  return clauses.GetClause(clauses.Add(std::move(clause)));
}

TQVSearchClauseGroup& TQVSearchClauseGroup::AddChildGroup() {
  TQVSearchClauseGroupList& groups = ChildGroups();
  return groups.GetGroup(groups.Add(TQVSearchClauseGroup::CreateNewChild(*this)));
}

// ---- Searches ---------------------------------------------------------------------------------------

const TQVDataObjectClass TQVCustomSearch::ClassInfo =
    TQVDataObjectClass::Of<TQVCustomSearch>("TQVCustomSearch").WithElementName("qn:customsearch");

void TQVCustomSearch::ClearCache() {
  TQVDataObject::ClearCache();
  FRootGroups.reset();
}

// Though const, this call can change the element: the offsets are rewritten, and a search without
// a group gains an empty one through RootGroup.
std::string TQVCustomSearch::GetXML() const {
  // The offsets belong to the moment the text is made; the cache it fills is not the data.
  const_cast<TQVCustomSearch*>(this)->RefreshTimeZoneOffsets();
  return TQVDataObject::GetXML();
}

TQVSearchClauseGroup& TQVCustomSearch::RootGroup() {
  if (!FRootGroups) FRootGroups = TQVSearchClauseGroupList::Create(*this, lsBuildAll, "qn:searchclausegroup");
  // The count is tested on each call, not just when the list is made, so GetGroup(0) has an item
  // even if the list was emptied since.
  if (FRootGroups->Count() == 0) FRootGroups->Add(TQVSearchClauseGroup::CreateNewChild(*this));
  return FRootGroups->GetGroup(0);
}

namespace {

// Handles the group's own clauses, then recurses into each child group. A clause class without an
// offset inherits the empty RefreshTimeZoneOffset and is passed over.
void RefreshGroup(TQVSearchClauseGroup& group) {
  TQVSearchClauseList& clauses = group.Clauses();
  for (int i = 0; i < clauses.Count(); ++i) clauses.GetClause(i).RefreshTimeZoneOffset();
  TQVSearchClauseGroupList& groups = group.ChildGroups();
  for (int i = 0; i < groups.Count(); ++i) RefreshGroup(groups.GetGroup(i));
}

}  // namespace

void TQVCustomSearch::RefreshTimeZoneOffsets() { RefreshGroup(RootGroup()); }

// The base clause class is left out: it has no element name, and stored clauses get their class
// from the factory.
void RegisterSearchDataObjects() {
  RegisterDataObjectClass(TQVSearchClauseGroup::ClassInfo);
  RegisterDataObjectClass(TQVCustomSearch::ClassInfo);
}
