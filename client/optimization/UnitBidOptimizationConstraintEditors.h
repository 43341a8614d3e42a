#pragma once
// What the constraint editors edit, without their windows: the table from constraint type to
// editor, the allocation constraint with its portions (and the dialog of one portion), the limit,
// exclusion and custom constraints. Each works on its own parsed copy of the rule element, read
// against the event document and the scenario node, and hands back the element's XML text.

#include <functional>
#include <string>
#include <vector>

#include "client/optimization/UnitConstraintSelection.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SConstraintCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SConstraintCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SUndefinedBidder = "_CUndefinedBidder|Undefined Bidder";
inline constexpr const char* SUndefinedItem = "_CUndefinedItem|Undefined Item";

// ---- The editors by constraint type -----------------------------------------------------------------

struct TConstraintEditorKind {
  int Type;
  const char* ClassName;
  const char* Caption;
};
inline constexpr TConstraintEditorKind ConstraintEditorKinds[6] = {
    {0, "TFormBidOptimizationCustomConstraint", "Custom Constraint Properties"},
    {1, "TFormBidOptimizationAllocationConstraint", "Allocation Constraint"},
    {2, "TFormBidOptimizationLimitConstraint", "Limit Constraint"},
    {3, "TFormBidOptimizationQualitativeConstraint", "Qualitative Constraint"},
    {5, "TFormBidOptimizationExclusionConstraint", "Exclusion Constraint"},
    {8, "TFormBidOptimizationDiscountConstraint", "Discount / Fixed Cost Constraint"},
};
// The kind of a type; nullptr for a type without an editor.
const TConstraintEditorKind* ConstraintEditorKind(int type);
// Whether the type has an editor (every type of the table).
bool ConstraintEditorBuilt(int type);

// A rule element parsed from its text, or the default element of the type for an empty text.
TXMLNode ParseConstraint(const std::string& constraintXml, int type);

// ---- Allocation ------------------------------------------------------------------------------------

inline constexpr const char* AllocationConstraintNamespace = "TFormBidOptimizationAllocationConstraint";
inline constexpr const char* AllocationPropertiesNamespace = "TFormBidOptimizationAllocationProperties";
inline constexpr const char* SPromptDeleteAllocation = "_CPromptDeleteAllocation|Are you sure you want to delete the selected allocation?";

struct TAllocationRow {
  std::string AllocationId;  // empty: the remainder
  double Percent = 0;
  std::string AwardText;
  std::string Bidders;
  std::string BidderCount;
  std::string SliceLabel;
  bool Remainder = false;
};

class TAllocationConstraintEdit {
public:
  explicit TAllocationConstraintEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : FBidders(std::move(bidders)) {}
  void Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario);
  void Rebuild();
  std::string DefaultName() const;
  // The name follows the default while the user has not typed one.
  void RefreshName();
  bool CanAdd() const { return FSum < 100; }
  // The portion of a row (none for the remainder or an unknown id).
  TXMLNode FindPortion(const std::string& allocationId) const;
  // The portion the allocation dialog returned for the found one (empty id: none found).
  void ApplyPortion(const std::string& foundId, const std::string& portionXml);
  void DeletePortion(const std::string& allocationId);
  bool CanFinish() const;
  std::string GetConstraintXml() const;

  TXMLNode Constraint, Event, Scenario;
  TConstraintItemSelection Items;
  std::string Name;
  bool NameTyped = false;
  double Tolerance = 5;
  bool MoneyUnits = false;
  std::vector<TAllocationRow> Rows;
  bool Modified = false;

private:
  TAllocationRow MakeRow(const TXMLNode& portion, double percent, bool remainder) const;
  TConstraintBidderList FBidders;
  double FSum = 0;
};

class TAllocationPortionEdit {
public:
  explicit TAllocationPortionEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : Bidders(std::move(bidders)) {}
  void Load(const std::string& allocationXml, const TXMLNode& event, const TXMLNode& scenario, const TXMLNode& constraint);
  // After every change of the bidder frame.
  void BidderChanged();
  // The "Award to" / "Award to any number of bidders" choice.
  void SetSpecify(bool specify);
  void RefreshCount();
  bool CanFinish() const;
  std::string GetAllocationXml() const;

  TXMLNode Portion;
  TConstraintBidderSelection Bidders;
  double Percent = 0;
  double MaxPercent = 100;
  bool CountRadiosEnabled = true;
  bool SpecifyChecked = false;
  bool AnyChecked = true;
  bool KindEnabled = false;
  int KindIndex = -1;       // 0 exactly, 1 at least, 2 a maximum of
  std::string CountText;    // empty while disabled
  bool Modified = false;
};

// ---- Limit -------------------------------------------------------------------------------------------

inline constexpr const char* LimitConstraintNamespace = "TFormBidOptimizationLimitConstraint";
inline constexpr const char* SErrorAmountBelowZero = "_CErrorAmountBelowZero|Please enter an amount greater than or equal to zero and try again.";
inline constexpr const char* SErrorPercentOverMax =
    "_CErrorPercentOverMax|For percent limits, the amount must be between 0 and 100.  Please adjust the amount and try again.";

class TLimitConstraintEdit {
public:
  explicit TLimitConstraintEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : Bidders(std::move(bidders)) {}
  void Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario);
  // After loading and after every change of the bidder frame.
  void UpdateChecks();
  std::string DefaultName() const;
  void RefreshName();
  // Raises the translated message for an amount out of range.
  void Validate() const;
  std::string GetConstraintXml() const;

  TXMLNode Constraint, Event, Scenario;
  TConstraintItemSelection Items;
  TConstraintBidderSelection Bidders;
  std::string Name;
  bool NameTyped = false;
  int AmountType = 0;  // exactly, at least, no more than
  int Units = 0;       // units, money, percentunits, percentmoney
  double Amount = 0;
  bool ApplyBidderIndividually = false, ApplyBidderIndividuallyEnabled = true;
  bool ApplyAwardedBidders = false, ApplyAwardedBiddersEnabled = true;
  bool Modified = false;
};

// ---- Exclusion ---------------------------------------------------------------------------------------

inline constexpr const char* ExclusionConstraintNamespace = "TFormBidOptimizationExclusionConstraint";

class TExclusionConstraintEdit {
public:
  explicit TExclusionConstraintEdit(TConstraintBidderList bidders = DefaultConstraintBidderList()) : Bidders(std::move(bidders)) {}
  void Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario);
  // After loading, every bidder change and every click of the two radio buttons.
  void RefreshType();
  void SetMultiWay(bool multiWay);
  std::string DefaultName() const;
  void RefreshName();
  std::string GetConstraintXml() const;

  TXMLNode Constraint, Event, Scenario;
  TConstraintItemSelection Items;
  TConstraintBidderSelection Bidders;
  std::string Name;
  bool NameTyped = false;
  bool MultiWay = false;
  bool TypeEnabled = true;
  bool CountEnabled = false;
  int RememberedCount = 1;
  std::string CountText;  // empty while disabled
  bool Modified = false;
};

// ---- Custom --------------------------------------------------------------------------------------------

inline constexpr const char* CustomConstraintNamespace = "TFormBidOptimizationCustomConstraint";
inline constexpr const char* SCustomConstraintWarning =
    "_CWarning|WARNING: Creation of custom constraints are for those with experience in mixed integer linear programming "
    "and mathematical optimization.  Invalid constraints can destroy models!  Are you sure you want to continue?";
inline constexpr const char* SCustomConstraintPasswordPrompt = "_CPasswordPrompt|Enter the Password:";
inline constexpr const char* SCustomConstraintPasswordError = "_CPasswordError|Invalid password.  Please try again.";
inline constexpr const char* SErrorNoCustomConstraintPassword =
    "_CErrorNoPassword|Custom constraints are not set up in this installation: it keeps no password for them.";
inline constexpr const char* SErrorInvalidConstraintText = "_CErrorInvalidConstraintText|The constraint text is not a valid style sheet: %s";
inline constexpr const char* SErrorInvalidDataText = "_CErrorInvalidDataText|The data text is not a valid style sheet: %s";
// Where the installation keeps the enciphered password of the custom constraint editor.
inline constexpr const char* CustomConstraintPasswordKey = "Software\\Quarnel\\TarvixBrowser\\Optimization";
inline constexpr const char* CustomConstraintPasswordValue = "CustomConstraintPassword";

class TCustomConstraintEdit {
public:
  // The style sheet shown for an empty constraint or data text.
  static std::string SkeletonStylesheet();
  void Load(const std::string& constraintXml, const TXMLNode& event);
  bool CanFinish() const { return Modified && !Description.empty() && !ConstraintText.empty(); }
  // Both style sheets compile under the policy for sheets from outside the installation; raises
  // the translated message with the processor's (its line included) otherwise.
  void CheckStylesheets() const;
  std::string GetConstraintXml() const;
  // The event document re-indented for the read-only view.
  std::string EventText() const;

  TXMLNode Constraint, Event;
  std::string Name, Description, ConstraintText, DataText;
  bool Modified = false;
};

// The stored (enciphered) password of the installation; empty when none is kept.
std::string StoredCustomConstraintPassword();
// The entry enciphered as the stored form is, and compared with it.
bool CustomConstraintPasswordMatches(const std::string& entered, const std::string& stored);
