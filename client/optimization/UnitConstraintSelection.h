#pragma once
// What the two selection frames of the rule editors hold: which items a rule covers (the entire
// package, an item group, item type or individual item, or the members of a scenario attribute
// of one of those) with the apply-individually choice and the bid type, and which bidders (any,
// one, or those of a bidder attribute). The lists come from the event document and the scenario;
// the values travel as attributes of the rule element. An option that is left remembers its
// choice in the working element until the selection is saved.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* ConstraintItemSelectNamespace = "TFrameConstraintItemSelect";
inline constexpr const char* ConstraintBidderSelectNamespace = "TFrameConstraintBidderSelect";

// One drop-down list: the captions shown and the identifiers behind them (empty when the box
// shows its placeholder line).
struct TSelectionList {
  std::vector<std::string> Captions;
  std::vector<std::string> Ids;
  int Selected = -1;
  std::string SelectedId() const { return Selected >= 0 && Selected < static_cast<int>(Ids.size()) ? Ids[Selected] : ""; }
};

// The attendees offered as bidders: enabled bidders without permission 1204 (1205 not required).
using TConstraintBidderList = std::function<TXMLNodeList(const TXMLNode& event)>;
TConstraintBidderList DefaultConstraintBidderList();

class TConstraintItemSelection {
public:
  // Options: 0 the entire package, then the six keys in this order.
  static constexpr int OptionCount = 7;
  static constexpr const char* Keys[7] = {"", "boitemgroupid", "itemgroupattributeid", "boitemid",
                                          "itemattributeid", "boitemgroupitemid", "itemgroupitemattributeid"};

  void Load(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario);
  // Another option chosen: the boxes left behind remember their choice in the element.
  void Choose(int option);
  // A line of an option's box chosen (a box that shows its placeholder keeps no selection).
  void Select(int option, int index);
  // A click on apply-individually box 1, 2 or 3 (others are unchecked).
  void ClickApply(int box, bool checked);
  void SetBidType(int index) { BidType = index; }
  void Save(const TXMLNode& target) const;

  bool IsSelectionValid() const;
  std::string GetSelectionText() const;
  int GetApplyIndividually() const;
  int GetBidType() const { return BidTypeVisible ? BidType : 0; }
  bool ApplyEnabled(int box) const;

  int Chosen = 0;
  std::array<TSelectionList, 7> Lists;  // entry 0 unused
  std::array<bool, 4> ApplyChecked{};   // boxes 1 to 3
  bool ApplyIndividuallyVisible = true;
  bool BidTypeVisible = false;
  int BidType = 0;
  bool Modified = false;
  TXMLNode Element;

private:
  void RefreshApply();
  std::array<bool, 4> FApplyEnabled{false, true, true, true};
};

class TConstraintBidderSelection {
public:
  explicit TConstraintBidderSelection(TConstraintBidderList bidders = DefaultConstraintBidderList())
      : FBidders(std::move(bidders)) {}
  static constexpr const char* Keys[3] = {"", "eventattendeeid", "eventattendeeattributeid"};

  void Load(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario);
  void Choose(int kind);
  void Select(int kind, int index);
  void Save(const TXMLNode& target) const;
  // 0 any bidder, 1 one bidder, 2 the bidders of an attribute.
  int GetSelectionKind() const { return Chosen; }
  bool IsSelectionValid() const;
  std::string GetSelectionText() const;

  int Chosen = 0;
  std::array<TSelectionList, 3> Lists;  // entry 0 unused
  bool Modified = false;
  TXMLNode Element;

private:
  TConstraintBidderList FBidders;
};

// The path caption of an item group ("North > Depot 4") and of an individual item
// ("North > Depot 4 > Pallets").
std::string ItemGroupPathCaption(const TXMLNode& group);
std::string ItemGroupItemPathCaption(const TXMLNode& entry, const TXMLNode& event);
