#pragma once
// The setup wizard's model: its own copy of the event document, the three lists (items, item
// groups or destinations, freight sheets) bound to their elements, the commands on them and the
// update document that carries only what was created, changed or deleted. The window
// (ui/UnitFormBidOptimizationSetupWizard) shows the rows and opens the dialogs.

#include <set>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationSetupWizardNamespace = "TFormBidOptimizationSetupWizard";
inline constexpr const char* SErrorItemGroupWithoutItems =
    "_CErrorItemGroupWithoutItems|\"%s. %s\" has no items with quantities.  Please add at least one item and quantity "
    "information before continuing.";
inline constexpr const char* SPromptDeleteItem = "_CPromptDeleteItem|Are you sure you want to delete the specified item(s)?";
inline constexpr const char* SPromptDeleteItemGroup =
    "_CPromptDeleteItemGroup|Are you sure you want to delete the specified item group(s)?";
inline constexpr const char* SPromptDeleteFreightSheet =
    "_CPromptDeleteFreightSheet|Are you sure you want to delete the specified freight sheet(s)?";

// The pages and lists: 0 items, 1 item groups, 2 freight sheets.
enum TSetupList : int { slItems = 0, slItemGroups = 1, slFreightSheets = 2 };

class TBidOptimizationSetupWizard {
public:
  // Parses the event document (empty: an empty op:event) and fills the lists.
  void Load(const std::string& eventXml);
  TXMLNode Root() const { return FRoot; }
  // `internaleventid` as the lock's application id; -1 when missing or not a number.
  int LockApplicationId() const;

  // 0 simple, 1 freight; the page set follows (page 2 only for freight).
  int ModelType() const { return FModelType; }
  void SetModelType(int type);
  const std::set<int>& Pages() const { return FPages; }
  void SetPages(const std::set<int>& pages);
  int FirstPage() const;
  // The page before or after in the set; -1 when there is none.
  int PreviousPage(int page) const;
  int NextPage(int page) const;

  bool Modified = false;
  bool ReadOnly = false;

  // ---- Rows ----
  const std::vector<TXMLNode>& Rows(TSetupList list) const { return FRows[list]; }
  int RowCount(TSetupList list) const { return static_cast<int>(FRows[list].size()); }
  // The texts of a row's columns (caption first).
  std::vector<std::string> RowTexts(TSetupList list, int row) const;
  void Refill(TSetupList list);

  // ---- Commands ----
  // The XML a new element starts from (items and item groups; freight sheets start empty).
  std::string NewElementXml(TSetupList list) const;
  // The dialog's result in place of the row's element; the row index stays.
  void ReplaceRow(TSetupList list, int row, const std::string& xml);
  // The dialog's result appended to its list; answers the new row's index.
  int AppendRow(TSetupList list, const std::string& xml);
  // Deleted flags on the rows' elements (and, for items, on their item-group entries); the rows go.
  void DeleteRows(TSetupList list, std::vector<int> rows);
  // Moves the row one place; answers its new index.
  int MoveRow(TSetupList list, int row, bool up);
  // `id` = position (and modified) where they differ.
  void Renumber(TSetupList list);

  // ---- Imports ----
  void MergeImportedItems(const std::string& importXml);
  void MergeImportedItemGroups(const std::string& itemGroupsXml);
  // The result's op:itemgroups in place of the document's.
  void MergeImportedQuantities(const std::string& eventXml);

  // Leaving the item-groups page: renumbers, then raises SErrorItemGroupWithoutItems for the
  // first group without an entry with a quantity other than 0.
  void ValidateItemGroups();
  // Writes the model type, renumbers and answers the update document's text.
  std::string GetUpdateXml();

private:
  TXMLNode ListElement(TSetupList list, bool create);

  TXMLNode FRoot;
  int FModelType = 0;
  std::set<int> FPages{0, 1, 2};
  std::set<int> FRequestedPages{0, 1, 2};
  std::vector<TXMLNode> FRows[3];
};
