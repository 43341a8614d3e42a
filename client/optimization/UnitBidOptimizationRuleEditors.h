#pragma once
// What the qualitative and discount constraint editors, the discount factor dialog, the attribute
// dialog and the adjustment dialog edit, without their windows. Each works on its own parsed copy
// of its element, read against the event document and the scenario node, and hands back the
// element's XML text.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/optimization/UnitConstraintSelection.h"
#include "platform/xml/XmlDom.h"

// ---- Qualitative ---------------------------------------------------------------------------------

inline constexpr const char* QualitativeConstraintNamespace = "TFormBidOptimizationQualitativeConstraint";
inline constexpr const char* SErrorNoQualitativeCustomFields =
    "_CErrorNoCustomFields|Qualitative constraints are based on numeric custom fields based on bidders, but no qualifying "
    "fields have been defined yet.  Please define the required custom fields and try again.";
inline constexpr const char* SErrorNoQualitativeCustomField =
    "_CErrorNoCustomField|Please specify a custom field to use as the quality and try again.";
inline constexpr const char* SErrorNoMinOrMax = "_CErrorNoMinOrMax|Please specify a minimum or maximum value and try again.";

class TQualitativeConstraintEdit {
public:
  explicit TQualitativeConstraintEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : Bidders(std::move(bidders)) {}
  // Raises the missing-custom-fields message when the model has no numeric bidder field.
  void Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario);
  // After loading and after every change of the bidder frame.
  void RefreshApply();
  std::string DefaultName() const;
  void RefreshName();
  bool CanFinish() const { return Modified && Bidders.IsSelectionValid(); }
  void Validate() const;
  std::string GetConstraintXml() const;

  TXMLNode Constraint, Event, Scenario;
  TConstraintItemSelection Items;
  TConstraintBidderSelection Bidders;
  std::vector<std::string> FieldNames, FieldIds;
  int FieldIndex = -1;
  int ThresholdType = 0;  // 0 average, 1 absolute
  std::optional<double> Minimum, Maximum;
  std::string Name;
  bool NameTyped = false;
  bool ApplyBidderIndividually = false, ApplyEnabled = true;
  bool Modified = false;
};

// ---- Discount ------------------------------------------------------------------------------------

inline constexpr const char* DiscountConstraintNamespace = "TFormBidOptimizationDiscountConstraint";
inline constexpr const char* DiscountFactorNamespace = "TFormBidOptimizationDiscountFactorProperties";
inline constexpr const char* SPromptDeleteFactor = "_CPromptDeleteFactor|Are you sure you want to delete the selected factor(s)?";
inline constexpr const char* SErrorDiscountFactorRequired =
    "_CErrorDiscountFactorRequired|You must have at least one discount factor with a discount amount specified.  Please try again.";
inline constexpr const char* SErrorNoDiscountOrMinimum =
    "_CErrorNoDiscountOrMinimum|You must first specify either a discount / additional cost or a minimum required amount before "
    "continuing.  Please try again.";

struct TDiscountFactorRow {
  std::string Items, Discount, Minimum;
};

class TDiscountConstraintEdit {
public:
  explicit TDiscountConstraintEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : Bidders(std::move(bidders)) {}
  void Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario);
  void RefreshApply();
  std::string DefaultName() const;
  void RefreshName();
  TXMLNodeList Factors() const;
  TDiscountFactorRow FactorRow(const TXMLNode& factor) const;
  // The factor dialog's result: appended (index -1) or in place of the factor at index.
  void ApplyFactor(int index, const std::string& factorXml);
  void DeleteFactors(std::vector<int> indexes);
  bool CanFinish() const { return !Name.empty() && !Factors().Empty(); }
  void Validate() const;
  std::string GetConstraintXml() const;

  TXMLNode Constraint, Event, Scenario, Currency;
  TConstraintBidderSelection Bidders;
  std::string Name;
  bool NameTyped = false;
  bool ApplyBidderIndividually = false, ApplyEnabled = true;
  bool Modified = false;
};

// Discount factors always concern the item bid: the bid-type box stays hidden and bidtype is 0.
class TDiscountFactorEdit {
public:
  void Load(const std::string& factorXml, const TXMLNode& event, const TXMLNode& scenario);
  void Validate() const;
  std::string GetFactorXml() const;

  TXMLNode Factor;
  TConstraintItemSelection Items;
  double Amount = 0;       // the size; the sign follows Discount
  bool Discount = true;    // false: an additional cost
  bool Monetary = false;   // false: percent
  double Minimum = 0;
  bool MinimumMonetary = false;  // false: units
  bool Modified = false;
};

// ---- Attributes ----------------------------------------------------------------------------------

inline constexpr const char* AttributePropertiesNamespace = "TFormBidOptimizationAttributeProperties";
inline constexpr const char* SErrorAttributeBidder =
    "_CErrorBidder|The bidder \"%s\" is specified more than once in one or more child attributes. Please make sure all "
    "bidders are only defined once.";
inline constexpr const char* SErrorAttributeAttribute =
    "_CErrorAttribute|The attribute \"%s\" is specified more than once in one or more child attributes. Please make sure "
    "all attributes are only defined once.";

struct TAttributeRow {
  std::string Caption, Id;
  int Kind = 0;  // 0 bidder, 1 item group, 2 item, 3 individual item, 4 attribute
  bool Checked = false;
};

class TAttributePropertiesEdit {
public:
  // The bidders listed: disabled ones included, holders of 1204 left out, 1205 not required.
  static TConstraintBidderList DefaultBidders();
  explicit TAttributePropertiesEdit(TConstraintBidderList bidders = DefaultBidders()) : FBidders(std::move(bidders)) {}
  void Load(const std::string& attributeXml, const TXMLNode& event, const TXMLNode& scenario);
  // Another type: every link goes, the filter is cleared and the list refilled.
  void SetType(int type);
  // The checks of the listed rows into links (rows filtered out keep theirs).
  void SaveChecks();
  void ApplyFilter(const std::string& text);
  void CheckAll(bool checked);
  void SetChecked(int row, bool checked);
  bool CanFinish() const { return !Name.empty() && Modified; }
  // Bidder attributes: every bidder and attribute at most once below any root; raises.
  void Validate();
  std::string GetAttributeXml();

  TXMLNode Attribute, Event, Scenario;
  int Type = 0;
  std::string Name, Description, Filter;
  std::vector<TAttributeRow> Rows;
  std::set<std::string> Members;
  bool Modified = false;

private:
  void FillRows();
  void RebuildMembers();
  TConstraintBidderList FBidders;
};

// ---- Adjustments ---------------------------------------------------------------------------------

inline constexpr const char* AdjustmentPropertiesNamespace = "TFormBidOptimizationAdjustmentProperties";
inline constexpr const char* SErrorFixedAmountOnBothItemAndFreight =
    "_CErrorFixedAmountOnBothItemAndFreight|You cannot specify a fixed adjustment on \"item + freight\".  Please either "
    "select the bid time as either item only or freight only. If you would like both the item bid and freight bid to be "
    "this specified cost, simply create an adjustment for each bid type.";

class TAdjustmentPropertiesEdit {
public:
  explicit TAdjustmentPropertiesEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : Bidders(std::move(bidders)) {}
  // An exact amount that is not a number raises before anything is shown.
  void Load(const std::string& adjustmentXml, const TXMLNode& event, const TXMLNode& scenario);
  std::string DefaultName() const;
  void RefreshName();
  bool CanFinish() const { return Bidders.IsSelectionValid() && (Modified || Items.Modified || Bidders.Modified); }
  void Validate() const;
  std::string GetAdjustmentXml() const;

  TXMLNode Adjustment, Event, Scenario;
  TConstraintItemSelection Items;
  TConstraintBidderSelection Bidders;
  bool Exact = false;
  double Percent = 0;    // -100 to 100
  double BidAmount = 0;
  std::string Name;
  bool NameTyped = false;
  bool Modified = false;
};
