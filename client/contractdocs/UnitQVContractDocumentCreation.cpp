/*
 * Implements the data objects behind contract documents: clause trees with their variations and
 * rules, document templates with numbering levels, and numbered document revisions. A parent
 * builds its child objects on first access, ties them to its own ids and holds them until
 * ClearCache destroys them, so a reference obtained before that call must not be used after it.
 * The Add methods create an item, fill in what the list owner knows, such as the parent key or the
 * next sort order, then give the item to the list and return a reference. Validate methods report
 * a problem by throwing a translated EQVContractDocumentError, not by returning false. The
 * ClassInfo constants bind classes to XML elements, item classes and permissions, and a
 * registration function at the end passes a chosen set of them to the registry.
 */
#include "client/contractdocs/UnitQVContractDocumentCreation.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

namespace {

using Cls = TQVDataObjectClass;

TPermissionConsts Documents(const Cls&) { return {PermissionContractDocuments}; }
// Asks the class passed in as self, not a fixed one, so the answer follows whatever view
// permissions that class reports. AsEdit below does the same with the edit permissions.
TPermissionConsts AsView(const Cls& self) { return self.GetViewPermissionConsts(); }
TPermissionConsts TemplateEdit(const Cls&) { return {PermissionContractDocuments, PermissionContractDocumentTemplates}; }
TPermissionConsts AsEdit(const Cls& self) { return self.GetEditPermissionConsts(); }
TPermissionConsts LibraryEdit(const Cls&) { return {PermissionContractDocuments, PermissionContractClauseLibrary}; }
// The first base's own answers, whatever class asks.
TPermissionConsts BaseView(const Cls&) { return TQVContractDocumentCreationBase::ClassInfo.GetViewPermissionConsts(); }
// Goes through the first base's descriptor, where edit is itself defined as AsView. The call
// therefore ends in Documents and yields PermissionContractDocuments alone, as BaseCreate and
// BaseDelete do too.
TPermissionConsts BaseEdit(const Cls&) { return TQVContractDocumentCreationBase::ClassInfo.GetEditPermissionConsts(); }
TPermissionConsts BaseCreate(const Cls&) {
  return TQVContractDocumentCreationBase::ClassInfo.GetCreatePermissionConsts();
}
TPermissionConsts BaseDelete(const Cls&) {
  return TQVContractDocumentCreationBase::ClassInfo.GetDeletePermissionConsts();
}

// One more than the highest sort order, deleted items included; 1 for an empty list.
template <class TList>
int NextSortOrderOf(TList& list) {
  // Starting at 1 means that an empty list, or one holding only zero or negative orders, gives 1.
  // Gaps are not filled: orders 2, 5, 3 move next to 3, then 6, and leave it at 6.
  int next = 1;
  for (int i = 0; i < list.Count(); ++i) {
    const int order = list.GetItem(i).GetSortOrder().GetAsInteger();
    if (order >= next) next = order + 1;
  }
  return next;
}

// Items flagged as deleted stay in the list, so Count() alone would overstate what is in use. The
// Validate methods rely on this figure to demand at least one live entry.
template <class TList>
int ActiveCountOf(TList& list) {
  int count = 0;
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) ++count;
  return count;
}

// A template because variations and rules offer the same four fields without the code naming a
// common type. The id and the names are written together, so they describe one and the same user.
template <class TItem>
void CopyRevisedBy(TItem& item, TQVUser& user) {
  item.GetRevisedByUserID().SetAsString(user.GetUserID().GetAsString());
  item.GetRevisedByFirstName().SetAsString(user.GetFirstName().GetAsString());
  item.GetRevisedByLastName().SetAsString(user.GetLastName().GetAsString());
  item.GetRevisedByCompanyName().SetAsString(user.GetCompanyName().GetAsString());
}

// A child made on first use that carries its owner's id.
template <class TChild>
TChild& ChildWithId(std::unique_ptr<TChild>& cache, TQVDataObject& owner, TQVForeignIDProperty& (TChild::*key)(),
                    const std::string& id) {
  // The id is written only when the child is made. If the owner's id changes later, a cached child
  // keeps the old one until ClearCache drops it and the next access builds a new child. Passing
  // the key as a member pointer lets one helper serve children whose key accessors have different
  // names.
  if (!cache) {
    cache = TChild::CreateChild(owner);
    ((*cache).*key)().SetAsString(id);
  }
  return *cache;
}

// Keeps a placed object's id and the reference to it in step: a set reference wins, else the
// reference takes the object's (maybe temporary) id.
void KeepInStep(TQVForeignIDProperty& reference, TQVIDProperty& id) {
  // Both sides hold the same id afterwards. With reference "A7" and a fresh id "T1", the id
  // becomes "A7"; with an empty reference, the reference becomes "T1". The callers run this once,
  // when they create the object, so a later change to either side is not carried over.
  if (reference.HasValue())
    id.SetAsString(reference.GetAsString());
  else
    reference.SetAsString(id.GetAsString());
}

}  // namespace

// Edit, create and delete all follow view here, so the single Documents entry decides all four
// unless a class puts its own entry in place.
const TQVDataObjectClass TQVContractDocumentCreationBase::ClassInfo =
    Cls::Of<TQVContractDocumentCreationBase>("TQVContractDocumentCreationBase")
        .WithPermissions(Cls::psView, Documents)
        .WithPermissions(Cls::psEdit, AsView)
        .WithPermissions(Cls::psCreate, AsView)
        .WithPermissions(Cls::psDelete, AsView);
// Changing a template lists the template permission beside the documents one. Create and delete go
// through AsEdit, so this one entry governs all three operations.
const TQVDataObjectClass TQVContractDocumentCreationTemplateBase::ClassInfo =
    Cls::Of<TQVContractDocumentCreationTemplateBase>("TQVContractDocumentCreationTemplateBase")
        .WithPermissions(Cls::psEdit, TemplateEdit)
        .WithPermissions(Cls::psCreate, AsEdit)
        .WithPermissions(Cls::psDelete, AsEdit);
// Pins all four permissions to the first base, so a list parent does not pick up the stricter edit
// set of the template classes.
const TQVDataObjectClass TQVContractDocumentCreationListParentBase::ClassInfo =
    Cls::Of<TQVContractDocumentCreationListParentBase>("TQVContractDocumentCreationListParentBase")
        .WithPermissions(Cls::psView, BaseView)
        .WithPermissions(Cls::psEdit, BaseEdit)
        .WithPermissions(Cls::psCreate, BaseCreate)
        .WithPermissions(Cls::psDelete, BaseDelete);

// The order of these definitions matters. Objects with dynamic initialization in one translation
// unit are built from top to bottom, and each list descriptor refers to its item descriptor, each
// owner to its list. Moving an item class below its list would hand over a descriptor that is not
// built yet.
const TQVDataObjectClass TQVContractClause::ClassInfo =
    Cls::Of<TQVContractClause>("TQVContractClause").WithElementName("qn:contractclause");
const TQVDataObjectListClass TQVContractClauseList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractClauseList>("TQVContractClauseList").WithItemClass(TQVContractClause::ClassInfo);
// The item element name appears twice, here in WithList and in the item's own WithElementName. The
// two spellings match for every list below, so a rename has to touch both.
const TQVDataObjectClass TQVContractClauses::ClassInfo = Cls::Of<TQVContractClauses>("TQVContractClauses")
                                                             .WithElementName("qn:contractclauses")
                                                             .WithList(TQVContractClauseList::ClassInfo, "qn:contractclause");
// Replaces the edit permission alone, with a pair that includes the clause library permission;
// nothing is said here about view, create or delete.
const TQVDataObjectClass TQVContractClauseLibrary::ClassInfo =
    Cls::Of<TQVContractClauseLibrary>("TQVContractClauseLibrary")
        .WithElementName("qn:contractclauselibrary")
        .WithPermissions(Cls::psEdit, LibraryEdit);

const TQVDataObjectClass TQVContractSubClause::ClassInfo =
    Cls::Of<TQVContractSubClause>("TQVContractSubClause").WithElementName("qn:contractsubclause");
const TQVDataObjectListClass TQVContractSubClauseList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractSubClauseList>("TQVContractSubClauseList")
        .WithItemClass(TQVContractSubClause::ClassInfo);
const TQVDataObjectClass TQVContractSubClauses::ClassInfo =
    Cls::Of<TQVContractSubClauses>("TQVContractSubClauses")
        .WithElementName("qn:contractsubclauses")
        .WithList(TQVContractSubClauseList::ClassInfo, "qn:contractsubclause");

const TQVDataObjectClass TQVContractClauseVariation::ClassInfo =
    Cls::Of<TQVContractClauseVariation>("TQVContractClauseVariation").WithElementName("qn:contractclausevariation");
const TQVDataObjectListClass TQVContractClauseVariationList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractClauseVariationList>("TQVContractClauseVariationList")
        .WithItemClass(TQVContractClauseVariation::ClassInfo);
const TQVDataObjectClass TQVContractClauseVariations::ClassInfo =
    Cls::Of<TQVContractClauseVariations>("TQVContractClauseVariations")
        .WithElementName("qn:contractclausevariations")
        .WithList(TQVContractClauseVariationList::ClassInfo, "qn:contractclausevariation");

const TQVDataObjectClass TQVContractClauseRule::ClassInfo =
    Cls::Of<TQVContractClauseRule>("TQVContractClauseRule").WithElementName("qn:contractclauserule");
const TQVDataObjectListClass TQVContractClauseRuleList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractClauseRuleList>("TQVContractClauseRuleList")
        .WithItemClass(TQVContractClauseRule::ClassInfo);
const TQVDataObjectClass TQVContractClauseRules::ClassInfo =
    Cls::Of<TQVContractClauseRules>("TQVContractClauseRules")
        .WithElementName("qn:contractclauserules")
        .WithList(TQVContractClauseRuleList::ClassInfo, "qn:contractclauserule");

const TQVDataObjectClass TQVContractClauseRuleSelectedVariation::ClassInfo =
    Cls::Of<TQVContractClauseRuleSelectedVariation>("TQVContractClauseRuleSelectedVariation")
        .WithElementName("qn:contractclauseruleselectedvariation");
const TQVDataObjectListClass TQVContractClauseRuleSelectedVariationList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractClauseRuleSelectedVariationList>("TQVContractClauseRuleSelectedVariationList")
        .WithItemClass(TQVContractClauseRuleSelectedVariation::ClassInfo);
const TQVDataObjectClass TQVContractClauseRuleSelectedVariations::ClassInfo =
    Cls::Of<TQVContractClauseRuleSelectedVariations>("TQVContractClauseRuleSelectedVariations")
        .WithElementName("qn:contractclauseruleselectedvariations")
        .WithList(TQVContractClauseRuleSelectedVariationList::ClassInfo, "qn:contractclauseruleselectedvariation");

const TQVDataObjectClass TQVContractClauseRecursionCheck::ClassInfo =
    Cls::Of<TQVContractClauseRecursionCheck>("TQVContractClauseRecursionCheck")
        .WithElementName("qn:contractclauserecursioncheck");

const TQVDataObjectClass TQVContractDocumentTemplate::ClassInfo =
    Cls::Of<TQVContractDocumentTemplate>("TQVContractDocumentTemplate").WithElementName("qn:contractdocumenttemplate");
const TQVDataObjectClass TQVContractDocumentTemplateProperties::ClassInfo =
    Cls::Of<TQVContractDocumentTemplateProperties>("TQVContractDocumentTemplateProperties")
        .WithElementName("qn:contractdocumenttemplateproperties");
const TQVDataObjectClass TQVContractDocumentTemplateNumberingLevel::ClassInfo =
    Cls::Of<TQVContractDocumentTemplateNumberingLevel>("TQVContractDocumentTemplateNumberingLevel")
        .WithElementName("qn:contractdocumenttemplatenumberinglevel");
const TQVDataObjectListClass TQVContractDocumentTemplateNumberingLevelList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractDocumentTemplateNumberingLevelList>(
        "TQVContractDocumentTemplateNumberingLevelList")
        .WithItemClass(TQVContractDocumentTemplateNumberingLevel::ClassInfo);
const TQVDataObjectClass TQVContractDocumentTemplateNumberingLevels::ClassInfo =
    Cls::Of<TQVContractDocumentTemplateNumberingLevels>("TQVContractDocumentTemplateNumberingLevels")
        .WithElementName("qn:contractdocumenttemplatenumberinglevels")
        .WithList(TQVContractDocumentTemplateNumberingLevelList::ClassInfo, "qn:contractdocumenttemplatenumberinglevel");

const TQVDataObjectClass TQVContractDocumentRevision::ClassInfo =
    Cls::Of<TQVContractDocumentRevision>("TQVContractDocumentRevision").WithElementName("qn:contractdocumentrevision");
const TQVDataObjectListClass TQVContractDocumentRevisionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractDocumentRevisionList>("TQVContractDocumentRevisionList")
        .WithItemClass(TQVContractDocumentRevision::ClassInfo);
const TQVDataObjectClass TQVContractDocumentRevisions::ClassInfo =
    Cls::Of<TQVContractDocumentRevisions>("TQVContractDocumentRevisions")
        .WithElementName("qn:contractdocumentrevisions")
        .WithList(TQVContractDocumentRevisionList::ClassInfo, "qn:contractdocumentrevision");

// ---- Clauses ----

TQVContractClause::~TQVContractClause() = default;

// Destroys the three child objects together with everything cached below them. The next getter
// call builds a new child with the id the clause has at that time.
void TQVContractClause::ClearCache() {
  inherited::ClearCache();
  FSubClauses.reset();
  FVariations.reset();
  FRules.reset();
}

// The type is checked first, so a public clause lacking both type and name reports the missing
// type. A name is demanded only of public clauses; others may stay unnamed.
bool TQVContractClause::Validate() {
  if (!GetContractClauseTypeID().HasValue()) throw EQVContractDocumentError(Translate(SErrorNoContractClauseType));
  if (GetIsPublic().GetAsBoolean() && !GetName().HasValue())
    throw EQVContractDocumentError(Translate(SErrorPublicClausesRequireName));
  return true;
}

TQVContractSubClauses& TQVContractClause::GetSubClauses() {
  return ChildWithId(FSubClauses, *this, &TQVContractSubClauses::GetContractClauseID,
                     GetContractClauseID().GetAsString());
}

TQVContractClauseVariations& TQVContractClause::GetVariations() {
  return ChildWithId(FVariations, *this, &TQVContractClauseVariations::GetContractClauseID,
                     GetContractClauseID().GetAsString());
}

TQVContractClauseRules& TQVContractClause::GetRules() {
  return ChildWithId(FRules, *this, &TQVContractClauseRules::GetContractClauseID, GetContractClauseID().GetAsString());
}

// Reading can change the clause: when no live variation exists, one is added under the translated
// default name and its text is returned. This also happens when all variations are deleted. With
// deleted ones at orders 1 and 2, the new one gets order 3 and is then the default, being the only
// live one.
TQVCompressedStringProperty& TQVContractClause::GetDefaultClauseText() {
  TQVContractClauseVariations& variations = GetVariations();
  TQVContractClauseVariation* variation = variations.GetDefaultVariation();
  if (variation == nullptr) {
    variation = &variations.AddVariation();
    variation->GetName().SetAsString(Translate(SDefaultClauseVariationName));
  }
  return variation->GetClauseText();
}

// The reference is taken before the move because item is empty afterwards. It stays valid since
// only the owning pointer moves, not the object. Neither a parent key nor a sort order is set
// here, unlike in AddSubClause.
TQVContractClause& TQVContractClauses::AddClause() {
  auto item = TQVContractClause::CreateNewChild(*this);
  TQVContractClause& clause = *item;
  AddItem(std::move(item));
  return clause;
}

// ---- Sub-clause entries ----

void TQVContractSubClause::ClearCache() {
  inherited::ClearCache();
  FClause.reset();
}

// Turns an entry into the clause it places, one level per call: that clause has sub-clauses of its
// own, whose entries lead to further clauses. Code that walks the tree drives this expansion, so
// it needs its own stop for a clause that contains itself.
TQVContractClause& TQVContractSubClause::GetClause() {
  if (!FClause) {
    FClause = TQVContractClause::CreateChild(*this);
    // A SubClauseID set before the first call makes this object stand for that existing clause.
    // Left empty, it takes the id of the clause just created, which links the entry to the new
    // clause.
    KeepInStep(GetSubClauseID(), FClause->GetContractClauseID());
  }
  return *FClause;
}

// Fills in the parent's id and the position, but not which clause is placed. The caller either
// sets SubClauseID to point to an existing clause or calls GetClause to work on a new one.
TQVContractSubClause& TQVContractSubClauses::AddSubClause() {
  const int order = NextSortOrder();
  auto item = TQVContractSubClause::CreateNewChild(*this);
  TQVContractSubClause& entry = *item;
  entry.GetContractClauseID().SetAsString(GetContractClauseID().GetAsString());
  entry.GetSortOrder().SetAsInteger(order);
  AddItem(std::move(item));
  return entry;
}

int TQVContractSubClauses::NextSortOrder() { return NextSortOrderOf(GetList()); }

// ---- Variations ----

bool TQVContractClauseVariation::Validate() {
  if (!GetName().HasValue()) throw EQVContractDocumentError(Translate(SErrorVariationRequiresName));
  return true;
}

void TQVContractClauseVariation::SetRevisedBy(TQVUser& user) { CopyRevisedBy(*this, user); }

// Deleted variations do not count, so a clause whose variations have all been deleted fails just
// like one that never had any.
bool TQVContractClauseVariations::Validate() {
  if (GetActiveCount() == 0) throw EQVContractDocumentError(Translate(SErrorMustSpecifyVariationForClause));
  return true;
}

// The caller still has to supply a name, as this method sets none and the variation's own Validate
// refuses an empty one.
TQVContractClauseVariation& TQVContractClauseVariations::AddVariation() {
  const int order = NextSortOrder();
  auto item = TQVContractClauseVariation::CreateNewChild(*this);
  TQVContractClauseVariation& variation = *item;
  variation.GetContractClauseID().SetAsString(GetContractClauseID().GetAsString());
  variation.GetSortOrder().SetAsInteger(order);
  AddItem(std::move(item));
  return variation;
}

int TQVContractClauseVariations::NextSortOrder() { return NextSortOrderOf(GetList()); }

int TQVContractClauseVariations::GetActiveCount() { return ActiveCountOf(GetList()); }

// The default is not stored anywhere; it is the live variation with the lowest sort order, so
// reordering or deleting variations can change it. With orders 1 (deleted), 3 and 2, the one at 2
// is returned. Null means that no live variation exists, which callers must handle.
TQVContractClauseVariation* TQVContractClauseVariations::GetDefaultVariation() {
  TQVContractClauseVariationList& list = GetList();
  TQVContractClauseVariation* best = nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractClauseVariation& variation = list.GetItem(i);
    if (variation.GetIsDeleted().GetAsBoolean()) continue;
    // The strict comparison keeps the earlier list item when two share a sort order.
    if (best == nullptr || variation.GetSortOrder().GetAsInteger() < best->GetSortOrder().GetAsInteger())
      best = &variation;
  }
  return best;
}

// ---- Rules ----

TQVContractClauseRule::~TQVContractClauseRule() = default;

void TQVContractClauseRule::ClearCache() {
  inherited::ClearCache();
  FSelectedVariations.reset();
}

// At least one live selected variation is required whether or not several are allowed; the
// AllowMultiple flag only chooses which message the user sees.
bool TQVContractClauseRule::Validate() {
  if (GetSelectedVariations().GetActiveCount() == 0)
    throw EQVContractDocumentError(Translate(GetAllowMultiple().GetAsBoolean() ? SErrorMustSpecifyVariations
                                                                               : SErrorMustSpecifyVariationForRule));
  return true;
}

TQVContractClauseRuleSelectedVariations& TQVContractClauseRule::GetSelectedVariations() {
  return ChildWithId(FSelectedVariations, *this, &TQVContractClauseRuleSelectedVariations::GetContractClauseRuleID,
                     GetContractClauseRuleID().GetAsString());
}

void TQVContractClauseRule::SetRevisedBy(TQVUser& user) { CopyRevisedBy(*this, user); }

// Swaps the qn:contractsearch element in this rule's XML for the tree held as text in the search
// data. The reference form of dynamic_cast throws std::bad_cast if the parser is of another type,
// so this works only on objects backed by TQVDataParserMSXML.
void TQVContractClauseRule::ExpandSearchData() {
  auto& parser = dynamic_cast<TQVDataParserMSXML&>(Parser());
  // Runs before the check for empty data, so the element is present afterwards even for a rule
  // without search data.
  TXMLNode search = parser.FindOrCreateNode("qn:contractsearch");
  if (!GetSearchData().HasValue()) return;
  const TXMLNode expanded = LoadXML(GetSearchData().GetAsString());
  // A DOM node belongs to the document that parsed it and has to be imported before it can be
  // placed in another. Passing true brings the whole subtree along; false would import the top
  // element without its children.
  const TXMLNode imported = search.OwnerDocument().ImportNode(expanded, true);
  search.ParentNode().ReplaceChild(imported, search);
}

// A new rule has no selected variation added here, so its Validate fails until
// AddSelectedVariation has been called on it.
TQVContractClauseRule& TQVContractClauseRules::AddRule() {
  const int order = NextSortOrder();
  auto item = TQVContractClauseRule::CreateNewChild(*this);
  TQVContractClauseRule& rule = *item;
  rule.GetContractClauseID().SetAsString(GetContractClauseID().GetAsString());
  rule.GetSortOrder().SetAsInteger(order);
  AddItem(std::move(item));
  return rule;
}

int TQVContractClauseRules::NextSortOrder() { return NextSortOrderOf(GetList()); }

// Deleted rules are expanded as well; the loop does not look at the flag.
void TQVContractClauseRules::ExpandSearchData() {
  TQVContractClauseRuleList& list = GetList();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).ExpandSearchData();
}

// Stamps the rule's id only. The caller must set the variation id, which is what FindByVariationID
// searches by; there is no sort order in this list.
TQVContractClauseRuleSelectedVariation& TQVContractClauseRuleSelectedVariations::AddSelectedVariation() {
  auto item = TQVContractClauseRuleSelectedVariation::CreateNewChild(*this);
  TQVContractClauseRuleSelectedVariation& selected = *item;
  selected.GetContractClauseRuleID().SetAsString(GetContractClauseRuleID().GetAsString());
  AddItem(std::move(item));
  return selected;
}

// Returns the first match, deleted entries included, so a caller interested in live selections has
// to check the flag on the result. Null means that the variation was never selected in this rule.
TQVContractClauseRuleSelectedVariation* TQVContractClauseRuleSelectedVariations::FindByVariationID(
    const std::string& variationId) {
  TQVContractClauseRuleSelectedVariationList& list = GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetContractClauseVariationID().GetAsString() == variationId) return &list.GetItem(i);
  return nullptr;
}

int TQVContractClauseRuleSelectedVariations::GetActiveCount() { return ActiveCountOf(GetList()); }

// ---- Document templates ----

TQVContractDocumentTemplate::~TQVContractDocumentTemplate() = default;

void TQVContractDocumentTemplate::ClearCache() {
  inherited::ClearCache();
  FRootClause.reset();
  FProperties.reset();
}

// The root is an ordinary clause, told apart by the document root type. Setting that type on
// creation also satisfies the check for a type in the clause's Validate.
TQVContractClause& TQVContractDocumentTemplate::GetRootClause() {
  if (!FRootClause) {
    FRootClause = TQVContractClause::CreateChild(*this);
    FRootClause->GetContractClauseTypeID().SetValue(cctDocumentRoot);
    KeepInStep(GetRootClauseID(), FRootClause->GetContractClauseID());
  }
  return *FRootClause;
}

TQVContractDocumentTemplateProperties& TQVContractDocumentTemplate::GetProperties() {
  if (!FProperties) {
    FProperties = TQVContractDocumentTemplateProperties::CreateChild(*this);
    // Writing the key below is bookkeeping, not an edit by the user. Saving the flag and putting
    // it back keeps a mere look at the properties from making them count as modified.
    const bool modified = FProperties->IsModified();
    FProperties->GetContractDocumentTemplateID().SetAsString(GetContractDocumentTemplateID().GetAsString());
    FProperties->SetModified(modified);
  }
  return *FProperties;
}

TQVContractDocumentTemplateProperties::~TQVContractDocumentTemplateProperties() = default;

void TQVContractDocumentTemplateProperties::ClearCache() {
  inherited::ClearCache();
  FNumberingLevels.reset();
}

TQVContractDocumentTemplateNumberingLevels& TQVContractDocumentTemplateProperties::GetNumberingLevels() {
  return ChildWithId(FNumberingLevels, *this, &TQVContractDocumentTemplateNumberingLevels::GetContractDocumentTemplateID,
                     GetContractDocumentTemplateID().GetAsString());
}

// The checks build on each other: a level must be present before its range is tested, and in range
// before the preceding count is compared with it. Levels run from 1 to GetMaxLevel() inclusive.
bool TQVContractDocumentTemplateNumberingLevel::Validate() {
  if (!GetLevel().HasValue()) throw EQVContractDocumentError(Translate(SErrorNoLevelSpecified));
  const int level = GetLevel().GetAsInteger();
  if (level < 1 || level > GetMaxLevel())
    throw EQVContractDocumentError(Format(Translate(SErrorLevelOutOfRange), {GetMaxLevel()}));
  // A level can include only the levels above it, of which there are level - 1. Level 3 may
  // include 0, 1 or 2 of them, and level 1 none.
  if (GetIncludePrecedingLevelCount().GetAsInteger() >= level)
    throw EQVContractDocumentError(Translate(SErrorPrecedingLevelCountOutOfRange));
  if (!GetNumberingLevelStyleID().HasValue())
    throw EQVContractDocumentError(Translate(SErrorNoNumberingLevelStyleSpecified));
  return true;
}

// Searches by the stored level number, not by list position, because items need not be in level
// order or without gaps. Null means that the level is not defined.
TQVContractDocumentTemplateNumberingLevel* TQVContractDocumentTemplateNumberingLevels::FindByLevel(int level) {
  TQVContractDocumentTemplateNumberingLevelList& list = GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetLevel().GetAsInteger() == level) return &list.GetItem(i);
  return nullptr;
}

// Updates the level if it exists and creates it otherwise, so repeated calls do not add
// duplicates. The preceding level count is not touched, so an existing level keeps the one it had.
TQVContractDocumentTemplateNumberingLevel& TQVContractDocumentTemplateNumberingLevels::SetLevel(
    int level, const std::string& prefix, TQVNumberingLevelStyle style, const std::string& suffix) {
  TQVContractDocumentTemplateNumberingLevel* item = FindByLevel(level);
  if (item == nullptr) {
    auto created = TQVContractDocumentTemplateNumberingLevel::CreateNewChild(*this);
    // The raw pointer is kept because created gives up ownership in AddItem, while the fields
    // below still have to be written.
    item = created.get();
    item->GetContractDocumentTemplateID().SetAsString(GetContractDocumentTemplateID().GetAsString());
    item->GetLevel().SetAsInteger(level);
    AddItem(std::move(created));
  }
  item->GetPrefix().SetAsString(prefix);
  item->GetNumberingLevelStyleID().SetValue(style);
  item->GetSuffix().SetAsString(suffix);
  return *item;
}

// Writes levels 1 to 9, one for each row, replacing the prefix, style and suffix of any that
// exist; levels beyond 9 are left as they are. The first item of each level reads I., A., 1., a.,
// 1), a), i), (a) and (i).
void TQVContractDocumentTemplateNumberingLevels::SetDefaultLevels() {
  struct TDefault {
    const char* Prefix;
    TQVNumberingLevelStyle Style;
    const char* Suffix;
  };
  static const TDefault defaults[] = {
      {"", nlsUpperRoman, "."},  {"", nlsUpperLetter, "."}, {"", nlsDecimal, "."},
      {"", nlsLowerLetter, "."}, {"", nlsDecimal, ")"},     {"", nlsLowerLetter, ")"},
      {"", nlsLowerRoman, ")"},  {"(", nlsLowerLetter, ")"}, {"(", nlsLowerRoman, ")"}};
  int level = 1;
  for (const TDefault& row : defaults) SetLevel(level++, row.Prefix, row.Style, row.Suffix);
  // Done once, after all rows are written, instead of after each SetLevel call.
  GetItems().Refresh();
}

// ---- Document revisions ----

TQVContractDocumentRevision::~TQVContractDocumentRevision() = default;

void TQVContractDocumentRevision::ClearCache() {
  inherited::ClearCache();
  FLibraryDocument.reset();
  FLibraryDocumentRevision.reset();
}

namespace {

// A set reference that differs wins; otherwise a new object's temporary id is taken over.
template <class TObject>
void FollowReference(TQVForeignIDProperty& reference, TQVIDProperty& id, TObject& object) {
  // Unlike KeepInStep, this runs on every access, so a reference assigned after the object was
  // cached still reaches it. When the reference is empty and the object is not new, neither side
  // changes, and the reference does not pick up an id by accident.
  if (reference.HasValue() && reference.GetAsString() != id.GetText())
    id.SetAsString(reference.GetAsString());
  else if (object.IsNew())
    reference.SetAsString(id.GetAsString());
}

}  // namespace

TQVLibraryDocument& TQVContractDocumentRevision::GetLibraryDocument() {
  if (!FLibraryDocument) {
    FLibraryDocument = TQVLibraryDocument::CreateChild(*this);
    FLibraryDocument->GetLibraryDocumentTypeID().SetEnumValue(3);
  }
  // Outside the creation block on purpose: the ids are compared again on each call, not just the
  // first.
  FollowReference(GetLibraryDocumentID(), FLibraryDocument->GetLibraryDocumentID(), *FLibraryDocument);
  return *FLibraryDocument;
}

TQVLibraryDocumentRevision& TQVContractDocumentRevision::GetLibraryDocumentRevision() {
  if (!FLibraryDocumentRevision) FLibraryDocumentRevision = TQVLibraryDocumentRevision::CreateChild(*this);
  TQVLibraryDocumentRevision& revision = *FLibraryDocumentRevision;
  // The revision's own id is settled before IsNew is asked, since taking over a reference changes
  // the id.
  FollowReference(GetLibraryDocumentRevisionID(), revision.GetLibraryDocumentRevisionID(), revision);
  // A new revision must belong to the same library document as this object. GetLibraryDocument
  // creates that document if needed and settles its id first, so the id copied here is the current
  // one. A revision that is not new keeps the document id it has.
  if (revision.IsNew())
    revision.GetLibraryDocumentID().SetAsString(GetLibraryDocument().GetLibraryDocumentID().GetAsString());
  return revision;
}

bool TQVContractDocumentRevision::IsValidFileType(const std::string&) { return true; }

bool TQVContractDocumentRevision::Validate() {
  if (IsNew()) {
    const std::string fileName = GetLibraryDocumentRevision().GetFileName().GetAsString();
    if (!fileName.empty()) IsValidFileType(fileName);
  }
  return true;
}

// Sets the contract id but no version numbers; AddMajorRevision and AddMinorRevision build on it
// and fill those in.
TQVContractDocumentRevision& TQVContractDocumentRevisions::AddRevision() {
  auto item = TQVContractDocumentRevision::CreateNewChild(*this);
  TQVContractDocumentRevision& revision = *item;
  revision.GetContractID().SetAsString(GetContractID().GetAsString());
  AddItem(std::move(item));
  return revision;
}

TQVContractDocumentRevision& TQVContractDocumentRevisions::AddMajorRevision() {
  TQVContractDocumentRevisionList& list = GetList();
  int major = 1;
  for (int i = 0; i < list.Count(); ++i) {
    const int number = list.GetItem(i).GetMajorVersionNumber().GetAsInteger();
    if (number >= major) major = number + 1;
  }
  TQVContractDocumentRevision& revision = AddRevision();
  revision.GetMajorVersionNumber().SetAsInteger(major);
  revision.GetMinorVersionNumber().SetAsInteger(0);
  return revision;
}

TQVContractDocumentRevision& TQVContractDocumentRevisions::AddMinorRevision(TQVContractDocumentRevision& base) {
  const int major = base.GetMajorVersionNumber().GetAsInteger();
  TQVContractDocumentRevisionList& list = GetList();
  int minor = 1;
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractDocumentRevision& revision = list.GetItem(i);
    if (revision.GetMajorVersionNumber().GetAsInteger() != major) continue;
    const int number = revision.GetMinorVersionNumber().GetAsInteger();
    if (number >= minor) minor = number + 1;
  }
  TQVContractDocumentRevision& revision = AddRevision();
  revision.GetMajorVersionNumber().SetAsInteger(major);
  revision.GetMinorVersionNumber().SetAsInteger(minor);
  return revision;
}

// The first flagged revision in list order wins if several carry the flag; null means that none is
// final.
TQVContractDocumentRevision* TQVContractDocumentRevisions::GetFinalRevision() {
  TQVContractDocumentRevisionList& list = GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetIsFinalRevision().GetAsBoolean()) return &list.GetItem(i);
  return nullptr;
}

// A final revision takes precedence over higher numbers: with 1.2 final and 2.0 not, 1.2 is
// current. Without a final one, the highest version is chosen, and null is returned for an empty
// list.
TQVContractDocumentRevision* TQVContractDocumentRevisions::GetCurrentRevision() {
  if (TQVContractDocumentRevision* final = GetFinalRevision()) return final;
  TQVContractDocumentRevisionList& list = GetList();
  TQVContractDocumentRevision* best = nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractDocumentRevision& revision = list.GetItem(i);
    if (best == nullptr) {
      best = &revision;
      continue;
    }
    const int major = revision.GetMajorVersionNumber().GetAsInteger();
    const int bestMajor = best->GetMajorVersionNumber().GetAsInteger();
    // Minor numbers count only between equal majors; otherwise 1.9 would beat 2.0. On a full tie
    // the earlier item stays.
    if (major > bestMajor ||
        (major == bestMajor &&
         revision.GetMinorVersionNumber().GetAsInteger() > best->GetMinorVersionNumber().GetAsInteger()))
      best = &revision;
  }
  return best;
}

// Registration is a listed set, so a new data object class has to be added here by hand to be
// registered. The loop runs over pointers because an initializer list of the descriptors
// themselves would copy them.
void RegisterContractDocumentDataObjects() {
  for (const TQVDataObjectClass* cls : {&TQVContractClause::ClassInfo,
                                        &TQVContractSubClauses::ClassInfo,
                                        &TQVContractSubClause::ClassInfo,
                                        &TQVContractClauseLibrary::ClassInfo,
                                        &TQVContractDocumentTemplate::ClassInfo,
                                        &TQVContractDocumentRevision::ClassInfo,
                                        &TQVContractDocumentRevisions::ClassInfo,
                                        &TQVContractDocumentTemplateNumberingLevel::ClassInfo,
                                        &TQVContractDocumentTemplateNumberingLevels::ClassInfo,
                                        &TQVContractDocumentTemplateProperties::ClassInfo,
                                        &TQVContractClauseRecursionCheck::ClassInfo,
                                        &TQVContractClauseVariation::ClassInfo,
                                        &TQVContractClauseVariations::ClassInfo,
                                        &TQVContractClauseRule::ClassInfo,
                                        &TQVContractClauseRules::ClassInfo,
                                        &TQVContractClauseRuleSelectedVariation::ClassInfo,
                                        &TQVContractClauseRuleSelectedVariations::ClassInfo})
    RegisterDataObjectClass(*cls);
}
