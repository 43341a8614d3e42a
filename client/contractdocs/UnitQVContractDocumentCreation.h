/*
 * Typed views of contract-document data: the accessors look up a property by its lower-case name
 * and wrap it in a class such as TQVBooleanProperty, so the objects add few fields of their own.
 * Collections follow one pattern of three classes: an item, a list with a typed GetItem, and a
 * list parent that owns the items and adds new ones. A contract's text is reached from a template
 * through its root clause, then that clause's sub-clause entries, then the clause each entry
 * places, and at last the variations of that clause. Child objects sit in unique_ptr members of
 * their owner and are handed out by reference, so a caller must not keep them longer than the
 * owner. Deletion is a flag on the item, which is why finding, counting and numbering must each
 * settle whether flagged items take part.
 */
#pragma once
// The clause library and the document templates of contracts: clauses with their sub-clause
// entries, variations and rules, the subdomain's library, document templates with their page
// properties and numbering levels, and the document revisions stored for a contract.
//
// A sub-clause entry refers to a clause by id, so one library clause can stand in many places;
// a template owns one root clause (type 1) from which its tree hangs.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVLibraryDocuments.h"

// Named only as a reference parameter of the SetRevisedBy methods, so its header is not needed
// here.
class TQVUser;

QUARNEL_DECLARE_ERROR(EQVContractDocumentError, EQuarnelError)

inline constexpr const char* SErrorNoContractClauseType = "_CErrorNoContractClauseType|Please specify a clause type.";
// These literals hold a key, a bar and then the English text. The bar has to stay, as it marks
// where the text begins.
inline constexpr const char* SErrorPublicClausesRequireName =
    "_CErrorPublicClausesRequireName|Please specify a name for this public clause.";
inline constexpr const char* SErrorVariationRequiresName =
    "_CErrorVariationRequiresName|Please specify a name for this variation.";
inline constexpr const char* SErrorMustSpecifyVariationForClause =
    "_CErrorMustSpecifyVariation|Please specify at least one variation for this clause.";
inline constexpr const char* SErrorMustSpecifyVariations = "_CErrorMustSpecifyVariations|Please select one or more variations.";
// The same key as the clause's message; the whole literal and the namespace tell them apart.
inline constexpr const char* SErrorMustSpecifyVariationForRule =
    "_CErrorMustSpecifyVariation|Please specify a variation to use for this rule.";
// A name given to data, not an error: the variation made for a clause that has none left bears it.
inline constexpr const char* SDefaultClauseVariationName = "_CDefaultClauseVariationName|(default)";
inline constexpr const char* SErrorNoLevelSpecified = "_CErrorNoLevelSpecified|Please specify a numbering level.";
// The %d takes one integer, the highest level. With GetMaxLevel's 9 the text ends in "between 1
// and 9".
inline constexpr const char* SErrorLevelOutOfRange =
    "_CErrorLevelOutOfRange|The specified level is out of range.  Levels must be between 1 and %d.";
inline constexpr const char* SErrorPrecedingLevelCountOutOfRange =
    "_CErrorPrecedingLevelCountOutOfRange|The preceding level count is out of range.";
inline constexpr const char* SErrorNoNumberingLevelStyleSpecified =
    "_CErrorNoNumberingLevelStyleSpecified|Please specify a level style.";

// Contract-document permissions: 308 use, 309 edit the library, 310 edit templates.
inline constexpr int PermissionContractDocuments = 308;
inline constexpr int PermissionContractClauseLibrary = 309;
inline constexpr int PermissionContractDocumentTemplates = 310;

// ---- Permission bases ----

// 308 for all four; edit, create and delete answer what view answers.
class TQVContractDocumentCreationBase : public TQVDataObject {
  // The second macro argument repeats the direct base from the class line. Change both together
  // when a class moves in the hierarchy.
  QV_DATA_OBJECT(TQVContractDocumentCreationBase, TQVDataObject)
};

// Templates: edit 308 and 310; create and delete answer what edit answers.
class TQVContractDocumentCreationTemplateBase : public TQVContractDocumentCreationBase {
  QV_DATA_OBJECT(TQVContractDocumentCreationTemplateBase, TQVContractDocumentCreationBase)
};

// Lists: the values of the first base, whatever the subclass.
class TQVContractDocumentCreationListParentBase : public TQVDataObjectListParent {
  // Lists descend from TQVDataObjectListParent and not from the first base, so they can't inherit
  // its permission answers; this class gives them again for the lists.
  QV_DATA_OBJECT(TQVContractDocumentCreationListParentBase, TQVDataObjectListParent)
};

// ---- Clauses ----

enum TQVContractClauseType : int { cctClause = 0, cctDocumentRoot = 1, cctPageBreak = 2, cctRestartNumbering = 3 };

// Gives the stored integer the type of the enum. The enumerators' numbers are what the property
// holds, so renumbering them would change the meaning of data already stored.
class TQVContractClauseTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  // The cast checks no range. The enum has int as its fixed underlying type, so a number without
  // an enumerator, such as 7, is still well defined and comes back as it is; a switch over the
  // result needs a branch for it.
  TQVContractClauseType GetValue() const { return static_cast<TQVContractClauseType>(GetAsInteger()); }
  void SetValue(TQVContractClauseType type) { SetAsInteger(type); }
};

// Clauses and sub-clauses refer to each other: a clause owns its entries, and an entry owns the
// clause it places. One side must therefore be declared before it is defined, and references and
// unique_ptr members need no more than the name.
class TQVContractSubClauses;
class TQVContractClauseVariations;
class TQVContractClauseRules;
class TQVContractClauseVariation;
class TQVContractClauseRuleSelectedVariations;

// Holds the settings of a clause but not its wording, which is kept in the variations. Even a
// clause with a single text has a variation to carry it.
class TQVContractClause : public TQVContractDocumentCreationBase {
  QV_DATA_OBJECT(TQVContractClause, TQVContractDocumentCreationBase)
public:
  // Defined outside the header because the unique_ptr members point to classes that are incomplete
  // here. An inline or defaulted destructor at this place would not compile where it has to delete
  // them.
  ~TQVContractClause() override;
  // Tells the base class which property is the object's identity. The result is a pointer so that
  // classes without an id of their own can answer nullptr.
  TQVIDProperty* GetIDProperty() override { return &GetContractClauseID(); }
  // Overridden in the classes that keep children in unique_ptr members. Fetch the children again
  // through their getters after this call and don't hold on to references taken before it.
  void ClearCache() override;
  bool Validate() override;

  // Ids and sort orders are read without a default, flags and texts with one. An unset flag reads
  // as the second argument of GetProperty, while for an unset id the caller has to allow for there
  // being no value.
  TQVIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVIDProperty>("contractclauseid"); }
  TQVContractClauseTypeProperty& GetContractClauseTypeID() {
    // The default 0 is cctClause, so a clause without a stored type counts as an ordinary one and
    // not as a root, page break or restart.
    return GetProperty<TQVContractClauseTypeProperty>("contractclausetypeid", 0);
  }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVStringProperty& GetDescription() { return GetProperty<TQVStringProperty>("description", ""); }
  // Indented and numbered default to true, the other flags to false: a new clause is indented,
  // numbered, not optional and not public until told otherwise.
  TQVBooleanProperty& GetIndented() { return GetProperty<TQVBooleanProperty>("indented", true); }
  TQVBooleanProperty& GetNumbered() { return GetProperty<TQVBooleanProperty>("numbered", true); }
  TQVBooleanProperty& GetIsOptional() { return GetProperty<TQVBooleanProperty>("isoptional", false); }
  TQVBooleanProperty& GetIsPublic() { return GetProperty<TQVBooleanProperty>("ispublic", false); }
  // Marks the clause itself as deleted. A sub-clause entry has a flag of its own, so taking a
  // clause out of one place need not touch the clause or its other places.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVForeignIDProperty& GetModifiedFromLibraryClauseID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("modifiedfromlibraryclauseid");
  }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // Made on first use (with the element when missing), carrying the clause's id.
  TQVContractSubClauses& GetSubClauses();
  TQVContractClauseVariations& GetVariations();
  TQVContractClauseRules& GetRules();
  // The text of the default variation; a clause with no variation left gets a "(default)" one.
  TQVCompressedStringProperty& GetDefaultClauseText();

private:
  // Null until the matching getter is first called. This delay matters for the tree: building
  // children along with their parent would run down through the whole document at once.
  std::unique_ptr<TQVContractSubClauses> FSubClauses;
  std::unique_ptr<TQVContractClauseVariations> FVariations;
  std::unique_ptr<TQVContractClauseRules> FRules;
};

class TQVContractClauseList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractClauseList, TQVDataObjectList)
public:
  // Narrows the return type of the base method, so callers get a TQVContractClause without a cast.
  // The list must hold items of this class only, as ItemAs is told the type and not asked for it.
  TQVContractClause& GetItem(int index) override { return ItemAs<TQVContractClause>(index); }
};

class TQVContractClauses : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractClauses, TQVContractDocumentCreationListParentBase)
public:
  TQVContractClauseList& GetList() { return GetItemsAs<TQVContractClauseList>(); }
  // Virtual, unlike the add methods of the other lists here, because this class has a subclass: an
  // override would also be reached through a reference to TQVContractClauses.
  virtual TQVContractClause& AddClause();
};

// The subdomain's library; editing it needs 309 as well.
class TQVContractClauseLibrary : public TQVContractClauses {
  // Takes its item type, list and AddClause from TQVContractClauses; what sets it apart is the
  // stricter edit permission.
  QV_DATA_OBJECT(TQVContractClauseLibrary, TQVContractClauses)
};

// ---- Sub-clause entries ----

class TQVContractSubClause : public TQVContractDocumentCreationBase {
  // Links two clauses: contractclauseid is the clause that contains, subclauseid the one placed in
  // it. If clause 12 stands under clauses 5 and 8, there are two entries, with contractclauseid 5
  // and 8 and subclauseid 12 in both.
  QV_DATA_OBJECT(TQVContractSubClause, TQVContractDocumentCreationBase)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractSubClauseID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractSubClauseID() { return GetPropertyNoDefault<TQVIDProperty>("contractsubclauseid"); }
  TQVForeignIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseid"); }
  TQVForeignIDProperty& GetSubClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("subclauseid"); }
  // The position belongs to the entry and not to the placed clause, so the same clause can come
  // first in one parent and third in another.
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // The placed clause; its id and subclauseid are kept in step when it is made.
  TQVContractClause& GetClause();

private:
  // Each entry owns a separate object, even where two entries name the same clause id. Code that
  // compares placed clauses must compare their ids and not their addresses.
  std::unique_ptr<TQVContractClause> FClause;
};

class TQVContractSubClauseList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractSubClauseList, TQVDataObjectList)
public:
  TQVContractSubClause& GetItem(int index) override { return ItemAs<TQVContractSubClause>(index); }
};

class TQVContractSubClauses : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractSubClauses, TQVContractDocumentCreationListParentBase)
public:
  // The id of the containing clause, which the owner passes on when it makes this collection. It
  // is not the id of a placed clause; that one is on the entry.
  TQVForeignIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseid"); }
  TQVContractSubClauseList& GetList() { return GetItemsAs<TQVContractSubClauseList>(); }
  TQVContractSubClause& AddSubClause();
  int NextSortOrder();
};

// ---- Variations ----

class TQVContractClauseVariation : public TQVContractDocumentCreationBase {
  // One wording of a clause, with its name, its place in the order and who last revised it.
  QV_DATA_OBJECT(TQVContractClauseVariation, TQVContractDocumentCreationBase)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractClauseVariationID(); }
  bool Validate() override;

  TQVIDProperty& GetContractClauseVariationID() {
    return GetPropertyNoDefault<TQVIDProperty>("contractclausevariationid");
  }
  TQVForeignIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVStringProperty& GetDescription() { return GetProperty<TQVStringProperty>("description", ""); }
  TQVCompressedStringProperty& GetClauseText() { return GetProperty<TQVCompressedStringProperty>("clausetext", ""); }
  // Also decides which variation is the default. With orders 3, 1, 1 the second item is chosen;
  // once that one is flagged deleted, the third takes over, and so the text from
  // GetDefaultClauseText changes with it.
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  // The reviser's names and company are kept beside the id, so they can be shown without loading
  // the user. They are separate values: a later change to the user does not by itself alter them.
  TQVForeignIDProperty& GetRevisedByUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("revisedbyuserid"); }
  TQVStringProperty& GetRevisedByFirstName() { return GetProperty<TQVStringProperty>("revisedbyfirstname", ""); }
  TQVStringProperty& GetRevisedByLastName() { return GetProperty<TQVStringProperty>("revisedbylastname", ""); }
  TQVStringProperty& GetRevisedByCompanyName() { return GetProperty<TQVStringProperty>("revisedbycompanyname", ""); }
  TQVDateTimeProperty& GetRevisionDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("revisiondatetime"); }

  void SetRevisedBy(TQVUser& user);
};

class TQVContractClauseVariationList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractClauseVariationList, TQVDataObjectList)
public:
  TQVContractClauseVariation& GetItem(int index) override { return ItemAs<TQVContractClauseVariation>(index); }
};

class TQVContractClauseVariations : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractClauseVariations, TQVContractDocumentCreationListParentBase)
public:
  // The one list here with a validation of its own. That a clause needs at least one variation is
  // a demand on the whole collection, which no single variation could check.
  bool Validate() override;
  TQVForeignIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseid"); }
  TQVContractClauseVariationList& GetList() { return GetItemsAs<TQVContractClauseVariationList>(); }
  TQVContractClauseVariation& AddVariation();
  int NextSortOrder();
  // Needed apart from the length of the list, since variations flagged as deleted stay in it.
  int GetActiveCount();
  // The variation left with the lowest sort order, the earlier on a tie; nullptr when none.
  TQVContractClauseVariation* GetDefaultVariation();
};

// ---- Rules ----

class TQVContractClauseRule : public TQVContractDocumentCreationBase {
  // Ties a condition on the contract to the variations it concerns. The condition is in
  // searchdata, the variations in a child collection of links, so a change to one leaves the other
  // alone.
  QV_DATA_OBJECT(TQVContractClauseRule, TQVContractDocumentCreationBase)
public:
  // Out of line for the same reason as the clause's destructor: the class behind
  // FSelectedVariations is only declared up to this point.
  ~TQVContractClauseRule() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractClauseRuleID(); }
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetContractClauseRuleID() { return GetPropertyNoDefault<TQVIDProperty>("contractclauseruleid"); }
  TQVForeignIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetAllowMultiple() { return GetProperty<TQVBooleanProperty>("allowmultiple", false); }
  TQVBooleanProperty& GetExclude() { return GetProperty<TQVBooleanProperty>("exclude", false); }
  // The condition: a contract search as XML; empty is always met.
  TQVCompressedStringProperty& GetSearchData() { return GetProperty<TQVCompressedStringProperty>("searchdata", ""); }
  TQVForeignIDProperty& GetRevisedByUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("revisedbyuserid"); }
  TQVStringProperty& GetRevisedByFirstName() { return GetProperty<TQVStringProperty>("revisedbyfirstname", ""); }
  TQVStringProperty& GetRevisedByLastName() { return GetProperty<TQVStringProperty>("revisedbylastname", ""); }
  TQVStringProperty& GetRevisedByCompanyName() { return GetProperty<TQVStringProperty>("revisedbycompanyname", ""); }
  TQVDateTimeProperty& GetRevisionDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("revisiondatetime"); }

  TQVContractClauseRuleSelectedVariations& GetSelectedVariations();
  void SetRevisedBy(TQVUser& user);
  // Puts the condition, expanded, into the rule's qn:contractsearch child (left empty when the
  // rule has none), so that a style sheet can show it.
  void ExpandSearchData();

private:
  std::unique_ptr<TQVContractClauseRuleSelectedVariations> FSelectedVariations;
};

class TQVContractClauseRuleList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractClauseRuleList, TQVDataObjectList)
public:
  TQVContractClauseRule& GetItem(int index) override { return ItemAs<TQVContractClauseRule>(index); }
};

class TQVContractClauseRules : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractClauseRules, TQVContractDocumentCreationListParentBase)
public:
  TQVForeignIDProperty& GetContractClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseid"); }
  TQVContractClauseRuleList& GetList() { return GetItemsAs<TQVContractClauseRuleList>(); }
  TQVContractClauseRule& AddRule();
  int NextSortOrder();
  void ExpandSearchData();
};

// A bare link between a rule and a variation. It holds ids only; to get at the wording, look the
// variation up in the clause's variations.
class TQVContractClauseRuleSelectedVariation : public TQVContractDocumentCreationBase {
  QV_DATA_OBJECT(TQVContractClauseRuleSelectedVariation, TQVContractDocumentCreationBase)
public:
  // No id of its own: the rule id and the variation id together say which link it is. Code that
  // handles data objects in general must therefore accept nullptr from this method.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetContractClauseRuleID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseruleid");
  }
  TQVForeignIDProperty& GetContractClauseVariationID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractclausevariationid");
  }
  // FindByVariationID returns flagged links too, so a caller must read this flag before taking a
  // link as selected. It also means that a dropped variation can be selected again by clearing the
  // flag, without a second link for the same id.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVContractClauseRuleSelectedVariationList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractClauseRuleSelectedVariationList, TQVDataObjectList)
public:
  TQVContractClauseRuleSelectedVariation& GetItem(int index) override {
    return ItemAs<TQVContractClauseRuleSelectedVariation>(index);
  }
};

class TQVContractClauseRuleSelectedVariations : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractClauseRuleSelectedVariations, TQVContractDocumentCreationListParentBase)
public:
  TQVForeignIDProperty& GetContractClauseRuleID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractclauseruleid");
  }
  TQVContractClauseRuleSelectedVariationList& GetList() {
    return GetItemsAs<TQVContractClauseRuleSelectedVariationList>();
  }
  TQVContractClauseRuleSelectedVariation& AddSelectedVariation();
  // Deleted items included; exact comparison.
  TQVContractClauseRuleSelectedVariation* FindByVariationID(const std::string& variationId);
  int GetActiveCount();
};

// Asks whether putting parentclauseid inside childclauseid would nest a clause in itself.
class TQVContractClauseRecursionCheck : public TQVContractDocumentCreationBase {
  // A question in the form of a data object: two clause ids go in, the answer comes back in
  // result. Example: clause 8 already lies inside clause 5. With parent 5 and child 8 the question
  // is whether 5 may go into 8, and that would put 5 inside itself.
  QV_DATA_OBJECT(TQVContractClauseRecursionCheck, TQVContractDocumentCreationBase)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetParentClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("parentclauseid"); }
  TQVForeignIDProperty& GetChildClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("childclauseid"); }
  // Reads false while no answer has been filled in, which looks the same as "no recursion". Rely
  // on it only after the check has been carried out.
  TQVBooleanProperty& GetResult() { return GetProperty<TQVBooleanProperty>("result", false); }
};

// ---- Document templates ----

class TQVContractDocumentTemplateNumberingLevels;

// The page set-up of one template: three header texts, three footer texts and the numbering
// levels.
class TQVContractDocumentTemplateProperties : public TQVContractDocumentCreationTemplateBase {
  QV_DATA_OBJECT(TQVContractDocumentTemplateProperties, TQVContractDocumentCreationTemplateBase)
public:
  ~TQVContractDocumentTemplateProperties() override;
  // Has no id of its own; contractdocumenttemplateid says which template the properties belong to.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  TQVForeignIDProperty& GetContractDocumentTemplateID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractdocumenttemplateid");
  }
  TQVCompressedStringProperty& GetHeaderLeft() { return Html("headerleft"); }
  TQVCompressedStringProperty& GetHeaderCenter() { return Html("headercenter"); }
  TQVCompressedStringProperty& GetHeaderRight() { return Html("headerright"); }
  TQVCompressedStringProperty& GetFooterLeft() { return Html("footerleft"); }
  TQVCompressedStringProperty& GetFooterCenter() { return Html("footercenter"); }
  TQVCompressedStringProperty& GetFooterRight() { return Html("footerright"); }
  TQVBooleanProperty& GetHeaderSuppressFirstPage() {
    return GetProperty<TQVBooleanProperty>("headersuppressfirstpage", false);
  }
  TQVBooleanProperty& GetFooterSuppressFirstPage() {
    return GetProperty<TQVBooleanProperty>("footersuppressfirstpage", false);
  }

  // The levels hang from the page properties and not from the template itself, so the way to them
  // is GetProperties().GetNumberingLevels(). The object stays owned by FNumberingLevels.
  TQVContractDocumentTemplateNumberingLevels& GetNumberingLevels();

private:
  // Keeps the six header and footer slots alike: the same property type, and an empty text when
  // nothing is stored.
  TQVCompressedStringProperty& Html(const char* name) { return GetProperty<TQVCompressedStringProperty>(name, ""); }
  std::unique_ptr<TQVContractDocumentTemplateNumberingLevels> FNumberingLevels;
};

// Joins a contract type, a clause tree and the page properties. Only the root clause is held here;
// the clauses below it are reached through sub-clause entries.
class TQVContractDocumentTemplate : public TQVContractDocumentCreationTemplateBase {
  QV_DATA_OBJECT(TQVContractDocumentTemplate, TQVContractDocumentCreationTemplateBase)
public:
  ~TQVContractDocumentTemplate() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractDocumentTemplateID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractDocumentTemplateID() {
    return GetPropertyNoDefault<TQVIDProperty>("contractdocumenttemplateid");
  }
  TQVForeignIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid"); }
  TQVForeignIDProperty& GetRootClauseID() { return GetPropertyNoDefault<TQVForeignIDProperty>("rootclauseid"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // The root clause (type 1), its id kept in step with rootclauseid.
  TQVContractClause& GetRootClause();
  // Made without marking the properties modified.
  TQVContractDocumentTemplateProperties& GetProperties();

private:
  std::unique_ptr<TQVContractClause> FRootClause;
  std::unique_ptr<TQVContractDocumentTemplateProperties> FProperties;
};

// How a level's number is written: the fourth item reads 4, D, d, IV or iv, in the order of the
// enumerators. The numbers are stored in numberinglevelstyleid, so they must not be reassigned.
enum TQVNumberingLevelStyle : int {
  nlsDecimal = 0,
  nlsUpperLetter = 1,
  nlsLowerLetter = 2,
  nlsUpperRoman = 3,
  nlsLowerRoman = 4
};

class TQVContractDocumentTemplateNumberingLevelStyleProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  TQVNumberingLevelStyle GetValue() const { return static_cast<TQVNumberingLevelStyle>(GetAsInteger()); }
  void SetValue(TQVNumberingLevelStyle style) { SetAsInteger(style); }
};

// Describes how clauses at one depth are numbered: prefix, number in the chosen style, suffix.
class TQVContractDocumentTemplateNumberingLevel : public TQVContractDocumentCreationTemplateBase {
  QV_DATA_OBJECT(TQVContractDocumentTemplateNumberingLevel, TQVContractDocumentCreationTemplateBase)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractDocumentTemplateNumberingLevelID(); }
  bool Validate() override;
  // The upper bound of the level range, which starts at 1. Static, so the bound can be had without
  // a level object, for instance to fill in the out-of-range message.
  static int GetMaxLevel() { return 9; }

  TQVIDProperty& GetContractDocumentTemplateNumberingLevelID() {
    return GetPropertyNoDefault<TQVIDProperty>("contractdocumenttemplatenumberinglevelid");
  }
  TQVForeignIDProperty& GetContractDocumentTemplateID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractdocumenttemplateid");
  }
  TQVIntegerProperty& GetLevel() { return GetPropertyNoDefault<TQVIntegerProperty>("level"); }
  // No default here, unlike the clause type: 0 is nlsDecimal, a real choice, and a default of 0
  // would hide that no style had been given.
  TQVContractDocumentTemplateNumberingLevelStyleProperty& GetNumberingLevelStyleID() {
    return GetPropertyNoDefault<TQVContractDocumentTemplateNumberingLevelStyleProperty>("numberinglevelstyleid");
  }
  // Prefix and suffix use the non-trimmed string type because a space at either end is part of the
  // numbering. With prefix "(", style nlsLowerLetter and suffix ")", the third item reads "(c)".
  TQVNonTrimmedStringProperty& GetPrefix() { return GetProperty<TQVNonTrimmedStringProperty>("prefix", ""); }
  TQVNonTrimmedStringProperty& GetSuffix() { return GetProperty<TQVNonTrimmedStringProperty>("suffix", ""); }
  // How many of the levels above are shown along with this one; 0 gives the level's own number
  // alone. Level 3 has just two levels before it, so 2 is the most that has a meaning there.
  // SetLevel has no parameter for it: set it on the item that SetLevel returns.
  TQVIntegerProperty& GetIncludePrecedingLevelCount() {
    return GetProperty<TQVIntegerProperty>("includeprecedinglevelcount", 0);
  }
};

class TQVContractDocumentTemplateNumberingLevelList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractDocumentTemplateNumberingLevelList, TQVDataObjectList)
public:
  TQVContractDocumentTemplateNumberingLevel& GetItem(int index) override {
    return ItemAs<TQVContractDocumentTemplateNumberingLevel>(index);
  }
};

class TQVContractDocumentTemplateNumberingLevels : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractDocumentTemplateNumberingLevels, TQVContractDocumentCreationListParentBase)
public:
  TQVForeignIDProperty& GetContractDocumentTemplateID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractdocumenttemplateid");
  }
  TQVContractDocumentTemplateNumberingLevelList& GetList() {
    return GetItemsAs<TQVContractDocumentTemplateNumberingLevelList>();
  }
  // Takes the numbering level, which starts at 1, and not a position in the list. The result is a
  // pointer, so test it before use; SetLevel is the choice when the item should be added if
  // missing.
  TQVContractDocumentTemplateNumberingLevel* FindByLevel(int level);
  // The level's item, appended when missing; its preceding-level count stays.
  TQVContractDocumentTemplateNumberingLevel& SetLevel(int level, const std::string& prefix,
                                                     TQVNumberingLevelStyle style, const std::string& suffix);
  void SetDefaultLevels();
};

// ---- Document revisions ----

class TQVContractDocumentRevision : public TQVContractDocumentCreationBase {
  // Joins a contract to a stored file under a version number of two parts. The file itself belongs
  // to a library document and one of its revisions, which this object names by id.
  QV_DATA_OBJECT(TQVContractDocumentRevision, TQVContractDocumentCreationBase)
public:
  ~TQVContractDocumentRevision() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractDocumentRevisionID(); }
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetContractDocumentRevisionID() {
    return GetPropertyNoDefault<TQVIDProperty>("contractdocumentrevisionid");
  }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetLibraryDocumentID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid");
  }
  TQVForeignIDProperty& GetLibraryDocumentRevisionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentrevisionid");
  }
  TQVIntegerProperty& GetMajorVersionNumber() { return GetPropertyNoDefault<TQVIntegerProperty>("majorversionnumber"); }
  TQVIntegerProperty& GetMinorVersionNumber() { return GetPropertyNoDefault<TQVIntegerProperty>("minorversionnumber"); }
  TQVBooleanProperty& GetIsFinalRevision() { return GetProperty<TQVBooleanProperty>("isfinalrevision", false); }
  // A deleted revision keeps its version number, so that number is not given out a second time.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // The stored file's library document (type 3) and revision; ids kept in step on each call.
  TQVLibraryDocument& GetLibraryDocument();
  // The library revision is held apart from the library document, in a member of its own, so
  // either can be fetched without first asking for the other.
  TQVLibraryDocumentRevision& GetLibraryDocumentRevision();
  // Looks at the minor number alone: 3.0 is a major revision, 3.1 is not. Set the version numbers
  // before asking.
  bool IsMajorRevision() { return GetMinorVersionNumber().GetAsInteger() == 0; }
  // Every file type is accepted.
  static bool IsValidFileType(const std::string& fileName);

private:
  std::unique_ptr<TQVLibraryDocument> FLibraryDocument;
  std::unique_ptr<TQVLibraryDocumentRevision> FLibraryDocumentRevision;
};

class TQVContractDocumentRevisionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractDocumentRevisionList, TQVDataObjectList)
public:
  TQVContractDocumentRevision& GetItem(int index) override { return ItemAs<TQVContractDocumentRevision>(index); }
};

class TQVContractDocumentRevisions : public TQVContractDocumentCreationListParentBase {
  QV_DATA_OBJECT(TQVContractDocumentRevisions, TQVContractDocumentCreationListParentBase)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractDocumentRevisionList& GetList() { return GetItemsAs<TQVContractDocumentRevisionList>(); }
  TQVContractDocumentRevision& AddRevision();
  // Numbers one above the highest, deleted revisions included: major n+1.0, minor m.n+1.
  TQVContractDocumentRevision& AddMajorRevision();
  // The base tells which major number to stay within. Given 1.0, 1.1, a deleted 1.2 and 2.0, a
  // minor revision based on 1.0 becomes 1.3, while AddMajorRevision would give 3.0.
  TQVContractDocumentRevision& AddMinorRevision(TQVContractDocumentRevision& base);
  // A pointer, as a contract may have no final revision yet; GetCurrentRevision covers that case.
  // With 1.0, 1.1 and 2.0, of which 1.1 is final, the current one is 1.1 although 2.0 is higher;
  // with none final it is 2.0.
  TQVContractDocumentRevision* GetFinalRevision();
  // The final one, else the highest major and minor number; nullptr for an empty list.
  TQVContractDocumentRevision* GetCurrentRevision();
};

// Registers the classes above with the data-object registry (qn:contractclauses stays out: it is
// never loaded by element name).
void RegisterContractDocumentDataObjects();
