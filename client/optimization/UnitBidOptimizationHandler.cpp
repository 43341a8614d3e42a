/*
 * Turns an optimization model and a scenario into the text of a mathematical program, has it
 * solved locally or by the service, and transforms the solution into ResultText. RunScenario
 * drives the steps, each leaving members for the next. One Reader goes over the model text several
 * times and is reset before each pass. EventData is the reduced model, and its document order sets
 * the rows (item group entries) and columns (bidders) of the matrices. Both ways of solving end in
 * WriteSolution, which turns variable names back into rows and columns before TransformSolution
 * runs.
 */
#include "client/optimization/UnitBidOptimizationHandler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "GLOBAL/FastXMLWriter.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/optimization/UnitOptimizationModel.h"

namespace {

// Shared by the whole process. MatrixBlock, SolveModel and WriteSolution each read it anew, so it
// has to stay the same during a run, or the layout of the data, the solver and the solution would
// not fit together.
std::atomic<uint8_t> GSolverChoice{SolverChoiceService};

constexpr const char* AwardPrefix = "AVolumeAwarded[";

bool IsElement(TFastXMLNodeType type) { return type == fxStartElement || type == fxEmptyElement; }

// A number of the documents: absent or empty gives the default, anything else must be a number
// written with ".".
Extended RequiredNumber(const std::string& text, Extended absentValue) {
  return text.empty() ? absentValue : XmlStrToFloat(text);
}

// Freight money to 4 decimals; halves (within rounding noise) go to the even neighbour.
Extended RoundFreight(Extended value) {
  // 1.00005 scales to 10000.5 and goes to the even 10000, giving 1; 1.00015 scales to 10001.5 and
  // goes to 10002, giving 1.0002. Other fractions round to the nearest: 1.00016 also gives 1.0002.
  const Extended scaled = value * 10000.0L;
  const Extended lower = std::floor(scaled);
  const Extended fraction = scaled - lower;
  Extended rounded;
  if (std::fabs(fraction - 0.5L) < 1e-9L)
    rounded = std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
  else
    rounded = std::floor(scaled + 0.5L);
  return rounded / 10000.0L;
}

// The command text with the model id as an escaped attribute value.
std::string CommandWithModelId(const char* pattern, const std::string& modelId) {
  std::string text = pattern;
  // The pattern has to contain %s: otherwise find gives npos and replace throws. Only the first %s
  // is filled.
  const size_t at = text.find("%s");
  return text.replace(at, 2, XMLEncode(modelId));
}

// Sleeps in slices of 20 ms, so a stop request ends even a wait of 30 seconds almost at once. The
// steady clock keeps the length right when the system time is changed.
void DefaultWait(int ms, const std::atomic<bool>& stop) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Every direct or nested op:itemgroupitem of the element's subtree, in document order.
void CollectEntries(const TXMLNode& element, std::vector<TXMLNode>& entries) {
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    // Compares the name without its prefix. An entry is not searched for further entries inside
    // it.
    if (child.BaseName() == "itemgroupitem")
      entries.push_back(child);
    else
      CollectEntries(child, entries);
  }
}

// A null parent gives an empty list, and ChildNamed gives a null node, so chains of these calls
// need no checks when an element is absent.
std::vector<TXMLNode> ChildrenNamed(const TXMLNode& parent, const char* localName) {
  std::vector<TXMLNode> children;
  if (!parent) return children;
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == localName) children.push_back(child);
  return children;
}

TXMLNode ChildNamed(const TXMLNode& parent, const char* localName) {
  if (!parent) return {};
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == localName) return child;
  return {};
}

}  // namespace

uint8_t SolverChoice() { return GSolverChoice.load(); }
void SetSolverChoice(uint8_t choice) { GSolverChoice.store(choice); }

// Can only switch to the local solver, in any letter case; without the argument the choice stays
// as it was.
void ApplySolverChoiceArguments(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (LowerCase(argument) == "/lpsolve") SetSolverChoice(SolverChoiceLocal);
}

// Checks count from 1. The first 5 take 10 seconds together, the next 15 take 75 and the next 20
// take 200, so after 285 seconds of waiting the service is asked every 30 seconds.
int StatusCheckWaitMs(int check) {
  if (check <= 5) return 2000;
  if (check <= 20) return 5000;
  if (check <= 40) return 10000;
  return 30000;
}

TBidOptimizationHandler::TBidOptimizationHandler() : Folder(GApplicationFolder), Wait(DefaultWait) {}

TBidOptimizationHandler::~TBidOptimizationHandler() = default;

// Takes ownership. The session serves one run only, since SolveOnService moves it out; a later run
// makes its own unless another is set.
void TBidOptimizationHandler::SetServiceSession(std::unique_ptr<TQuarnelServer> session) {
  FServiceSession = std::move(session);
}

// ---- The model builder ---------------------------------------------------------------------------

void TBidOptimizationHandler::NumberScenario(const std::string& scenarioText) {
  // Keeps the scenario as a tree that later steps add to: the numbers here, the output file name,
  // the rendered constraints and finally the solution.
  ScenarioNode = LoadXML(scenarioText);
  EnsureSelectionNamespace(ScenarioNode, "op", "xmlns:op='quarnel-optimization-1.0'");
  const TXMLNode scenario = ChildNamed(ScenarioNode, "scenario");
  // Allocation numbers run on across constraints while constraints have their own count: two
  // constraints with two allocations each get 0 and 1, and their allocations 0, 1 and 2, 3.
  int allocation = 0;
  int number = 0;
  for (const TXMLNode& constraint : ChildrenNamed(ChildNamed(scenario, "constraints"), "constraint")) {
    constraint.SetAttribute("constraintnumber", std::to_string(number++));
    for (const TXMLNode& share : ChildrenNamed(constraint, "allocation"))
      share.SetAttribute("allocationnumber", std::to_string(allocation++));
  }
  number = 0;
  for (const TXMLNode& attribute : ChildrenNamed(ChildNamed(scenario, "attributes"), "attribute"))
    attribute.SetAttribute("attributenumber", std::to_string(number++));
}

// Reads only the root element, for the event id and the model type; the later passes start again
// from the kept text.
void TBidOptimizationHandler::LoadModel(const std::string& modelText) {
  FModelText = modelText;
  Reader.LoadFromString(FModelText);
  InternalEventId = 0;
  ModelTypeId = 0;
  while (Reader.Read()) {
    if (!IsElement(Reader.NodeType())) continue;
    InternalEventId = StrToIntDef(Reader.GetAttribute("internaleventid"), 0);
    ModelTypeId = static_cast<uint8_t>(StrToIntDef(Reader.GetAttribute("bomodeltypeid"), 0));
    break;
  }
  // Depends on ScenarioNode, so NumberScenario has to run before LoadModel.
  ModelKind = GetModelKind();
}

// Kind 0 works without freight, whatever the scenario selects, unless the model type is 1. The
// kind decides which freight sections are copied, where bidders can ship at first, which
// stylesheet builds the model and whether awards carry a freight amount.
uint8_t TBidOptimizationHandler::GetModelKind() const {
  if (ModelTypeId != 1) return 0;
  const int selection = ReadFreightSelectionType(ChildNamed(ScenarioNode, "scenario"), 0);
  if (selection == 1 || selection == 2) return 1;
  if (selection == 3) return 2;
  return 0;
}

void TBidOptimizationHandler::MakeOutputFileName() {
  // A new GUID for each run keeps runs from sharing a file. The same name goes to the scenario, to
  // the <!FileName!> token and to the local solver.
  OutputFileName = IncludeTrailingPathDelimiter(Folder) + NewGuidString() + ".txt";
  SetAttribute(ScenarioNode, "outputfilename", OutputFileName);
}

// Streams the model into the smaller document that becomes EventData. Only sections directly below
// the root are considered, in the order of the model, so the rows and columns derived later follow
// that order too.
void TBidOptimizationHandler::BuildEventData(std::string& text) {
  // Serves as a set: only the presence of an entry id counts.
  std::unordered_map<std::string, bool> excluded;
  for (const TXMLNode& exclude :
       ChildrenNamed(ChildNamed(ChildNamed(ScenarioNode, "scenario"), "excludeitems"), "excludeitem"))
    excluded[exclude.GetAttribute("boitemgroupitemid")] = true;

  TFastXMLWriter writer;
  const auto copyWhole = [&] {
    // A start tag is read on to the end of its element; the markup of an empty element is already
    // all of it.
    if (Reader.NodeType() == fxStartElement)
      writer.WriteRaw(Reader.ReadElementXML());
    else
      writer.WriteRaw(Reader.GetNodeMarkup());
  };
  // Reads the children of the current start element; handle sees each node at the given level.
  const auto forChildren = [&](const std::function<void()>& handle) {
    // An empty element has no end tag to stop at, so reading on from it would swallow the sections
    // after it.
    if (Reader.NodeType() != fxStartElement) return;
    const int level = Reader.GetLevel();
    while (Reader.Read()) {
      // An end tag has the level of its start tag, which finds the matching one. Nodes further
      // down reach handle as well, unless handle skips their parent.
      if (Reader.NodeType() == fxEndElement && Reader.GetLevel() == level) return;
      handle();
    }
  };

  int entryNumber = 0;
  int bidderNumber = 0;
  Reader.Reset();
  while (Reader.Read()) {
    const TFastXMLNodeType type = Reader.NodeType();
    if (type != fxStartElement && type != fxEmptyElement && type != fxEndElement) continue;
    const int level = Reader.GetLevel();
    const std::string name = Reader.GetNodeName();
    if (level == 0) {
      if (type == fxEndElement) {
        writer.WriteRaw("</" + name + ">");
      } else {
        writer.WriteRaw(Reader.GetNodeMarkup());
        if (type == fxEmptyElement) writer.WriteRaw("</" + name + ">");
      }
      continue;
    }
    if (level != 1 || type == fxEndElement) continue;
    if (name == op::Items) {
      writer.WriteNode(fxStartElement, op::Items);
      forChildren([&] {
        if (!IsElement(Reader.NodeType()) || Reader.GetNodeName() != op::Item) return;
        writer.WriteNode(fxEmptyElement, op::Item);
        for (const char* attribute : {"boitemid", "pricedper", "weight", "volume"})
          writer.WriteAttribute(attribute, Reader.GetAttribute(attribute));
        // Skips the content of the item, so its children are not offered to this handler.
        Reader.SkipElement();
      });
      writer.WriteNode(fxEndElement, op::Items);
    } else if (name == op::ItemGroups) {
      writer.WriteNode(fxStartElement, op::ItemGroups);
      // One record for each group element open in the model, outermost first. Opened tells whether
      // its start tag has been written, and thus whether an end tag is due; a group without kept
      // entries leaves no trace.
      struct TGroup {
        std::string Id;
        bool Opened = false;
      };
      std::vector<TGroup> groups;
      forChildren([&] {
        const TFastXMLNodeType childType = Reader.NodeType();
        const std::string childName = Reader.GetNodeName();
        if (childName == op::ItemGroup) {
          // An empty group is not pushed, as no end tag would come to pop it.
          if (childType == fxStartElement) groups.push_back({Reader.GetAttribute("boitemgroupid")});
          if (childType == fxEndElement && !groups.empty()) {
            if (groups.back().Opened) writer.WriteNode(fxEndElement, op::ItemGroup);
            groups.pop_back();
          }
          return;
        }
        if (!IsElement(childType) || childName != op::ItemGroupItem) return;
        const std::string entryId = Reader.GetAttribute("boitemgroupitemid");
        const std::string quantity = Reader.GetAttribute("quantity");
        // A quantity that is missing, unreadable or 0 drops the entry just like an exclusion, so
        // it never becomes a matrix row.
        const bool kept = !excluded.contains(entryId) && XmlStrToFloatDef(quantity, 0) != 0;
        if (kept) {
          // Enclosing groups without entries of their own are opened with their own id, so that
          // every entry stays inside the element of its group.
          for (size_t i = 0; i < groups.size(); ++i) {
            // For a first kept entry in group B inside group A, the start tags of A and B are
            // written and then the entry; the next entry of B finds both opened and writes only
            // itself.
            if (groups[i].Opened) continue;
            std::string groupId = groups[i].Id;
            // The innermost group takes the group id that the entry itself states, if there is
            // one. Freight rates and group adjustments later find their rows by this id.
            if (i + 1 == groups.size() && !Reader.GetAttribute("boitemgroupid").empty())
              groupId = Reader.GetAttribute("boitemgroupid");
            writer.WriteNode(fxStartElement, op::ItemGroup);
            writer.WriteAttribute("boitemgroupid", groupId);
            groups[i].Opened = true;
          }
          writer.WriteNode(fxEmptyElement, op::ItemGroupItem);
          writer.WriteAttribute("boitemgroupitemid", entryId);
          writer.WriteAttribute("boitemid", Reader.GetAttribute("boitemid"));
          // Numbers start at 1 and count only kept entries, so they have no gaps.
          writer.WriteAttribute("itemgroupitemnumber", std::to_string(++entryNumber));
          writer.WriteAttribute("quantity", quantity);
        }
        Reader.SkipElement();
      });
      writer.WriteNode(fxEndElement, op::ItemGroups);
    } else if (name == op::Attendees) {
      writer.WriteNode(fxStartElement, "op:bidders");
      forChildren([&] {
        if (!IsElement(Reader.NodeType()) || Reader.GetNodeName() != op::Attendee) return;
        // Other attendees get no column, and BuildPriceMatrices then ignores their bids and
        // freight rates.
        if (Reader.GetAttribute("isqualifiedbidder") == "1") {
          writer.WriteNode(fxEmptyElement, "op:bidder");
          writer.WriteAttribute("eventattendeeid", Reader.GetAttribute("eventattendeeid"));
          writer.WriteAttribute("biddernumber", std::to_string(++bidderNumber));
        }
        Reader.SkipElement();
      });
      writer.WriteNode(fxEndElement, "op:bidders");
    } else if (name == op::FreightSelection || name == op::CustomFields || name == op::SolverOptions) {
      // SolveOnService reads the solver options from this copy in EventData.
      copyWhole();
    } else if (name == op::FreightSheets && ModelKind != 0) {
      writer.WriteNode(fxStartElement, op::FreightSheets);
      forChildren([&] {
        if (!IsElement(Reader.NodeType()) || Reader.GetNodeName() != op::FreightSheet) return;
        // Written with a start and an end tag even for an empty sheet, where forChildren does
        // nothing.
        writer.WriteNode(fxStartElement, op::FreightSheet);
        for (const char* attribute : {"bofreightsheetid", "freightunittypeid", "maximumunits", "pricedper"})
          writer.WriteAttribute(attribute, Reader.GetAttribute(attribute));
        writer.Flush();
        // Copies node by node at any depth, end tags included, which keeps the nesting of the
        // brackets.
        forChildren([&] { writer.WriteRaw(Reader.GetNodeMarkup()); });
        writer.WriteNode(fxEndElement, op::FreightSheet);
      });
      writer.WriteNode(fxEndElement, op::FreightSheets);
    } else if (name == op::FreightBids && ModelKind != 0) {
      copyWhole();
    } else {
      // Bids end here too: the price passes read them straight from the model text, so they are
      // not needed in EventData.
      Reader.SkipElement();
    }
  }
  text = writer.GetXML();
}

// Finds the price for cells without a bid: one more than the highest bid amount, so bids of 4, 9
// and 7 give 10. Without bids it stays 0 and PlaceholderPriceFound stays false. BuildPriceMatrices
// needs the value.
void TBidOptimizationHandler::FindPlaceholderPrice() {
  PlaceholderPrice = 0;
  PlaceholderPriceFound = false;
  Extended highest = 0;
  bool inBids = false;
  Reader.Reset();
  while (Reader.Read()) {
    const TFastXMLNodeType type = Reader.NodeType();
    if (Reader.GetLevel() == 1 && Reader.GetNodeName() == op::Bids) {
      // Only a start tag opens the section; its end tag, or an empty bids element, closes it.
      inBids = type == fxStartElement;
      continue;
    }
    if (!inBids || !IsElement(type) || Reader.GetNodeName() != op::BidItem) continue;
    const Extended amount = XmlStrToFloat(Reader.GetAttribute("bidamount"));
    // The first bid is taken whatever its amount, so the initial 0 does not win over amounts that
    // are all negative.
    if (!PlaceholderPriceFound || amount > highest) highest = amount;
    PlaceholderPriceFound = true;
  }
  if (PlaceholderPriceFound) PlaceholderPrice = highest + 1;
}

// Gives -1 for an id without a row, such as an excluded entry; callers test this before they index
// a matrix.
int TBidOptimizationHandler::RowIndex(const std::string& id) const {
  const auto found = FRowIndex.find(id);
  return found == FRowIndex.end() ? -1 : found->second;
}

int TBidOptimizationHandler::BidderIndex(const std::string& id) const {
  const auto found = FBidderIndex.find(id);
  return found == FBidderIndex.end() ? -1 : found->second;
}

void TBidOptimizationHandler::BuildPriceMatrices() {
  EnsureSelectionNamespace(EventData, "op", "xmlns:op='quarnel-optimization-1.0'");
  // The handler can run again with other data, so nothing of the earlier rows and columns may
  // remain.
  RowIds.clear();
  BidderIds.clear();
  RowQuantities.clear();
  RowPricedPer.clear();
  FRowIndex.clear();
  FBidderIndex.clear();

  std::unordered_map<std::string, TXMLNode> items;
  // With a repeated item id the first item is kept.
  for (const TXMLNode& item : ChildrenNamed(ChildNamed(EventData, "items"), "item"))
    items.try_emplace(item.GetAttribute("boitemid"), item);
  std::vector<TXMLNode> entries;
  CollectEntries(ChildNamed(EventData, "itemgroups"), entries);
  std::vector<std::string> rowItems;
  // The position in this list is the row number in RowIds, in the other row lists and in each
  // matrix.
  for (const TXMLNode& entry : entries) {
    RowIds.push_back(entry.GetAttribute("boitemgroupitemid"));
    RowQuantities.push_back(entry.GetAttribute("quantity"));
    rowItems.push_back(entry.GetAttribute("boitemid"));
    const auto item = items.find(rowItems.back());
    // An entry whose item is unknown gets an empty text, which pricedPer below reads as 1.
    RowPricedPer.push_back(item == items.end() ? std::string() : item->second.GetAttribute("pricedper"));
  }
  for (const TXMLNode& bidder : ChildrenNamed(ChildNamed(EventData, "bidders"), "bidder"))
    BidderIds.push_back(bidder.GetAttribute("eventattendeeid"));
  // A repeated id leads to its first row.
  for (size_t i = 0; i < RowIds.size(); ++i) FRowIndex.try_emplace(RowIds[i], static_cast<int>(i));
  for (size_t i = 0; i < BidderIds.size(); ++i) FBidderIndex.try_emplace(BidderIds[i], static_cast<int>(i));

  const size_t rows = RowIds.size();
  const size_t columns = BidderIds.size();
  // Until a bid is found, a cell has the placeholder price and a capacity of 0.
  UnitBids.assign(rows, std::vector<Extended>(columns, PlaceholderPrice));
  Capacities.assign(rows, std::vector<Extended>(columns, 0));
  FreightCosts.assign(rows, std::vector<Extended>(columns, 0));
  // Without freight each bidder can ship each row; with freight a bidder can ship only where a
  // rate is found below.
  CanShip.assign(rows, std::vector<int>(columns, ModelKind == 0 ? 1 : 0));
  UnitWeights.assign(rows, 0);
  UnitVolumes.assign(rows, 0);

  // Rows by item and by group (the entries directly inside it).
  std::unordered_map<std::string, std::vector<int>> rowsOfItem, rowsOfGroup;
  for (size_t row = 0; row < rows; ++row) {
    rowsOfItem[rowItems[row]].push_back(static_cast<int>(row));
    // The group is the direct parent, so a rate for an outer group does not reach entries of
    // groups nested in it.
    rowsOfGroup[entries[row].ParentNode().GetAttribute("boitemgroupid")].push_back(static_cast<int>(row));
  }
  const auto pricedPer = [&](int row) { return XmlStrToFloatDef(RowPricedPer[row], 1); };
  const auto quantity = [&](int row) { return XmlStrToFloatDef(RowQuantities[row], 0); };

  // The bids and the freight selection, read once from the model.
  struct TBidItem {
    int Column;
    std::string ItemId, EntryId;
    Extended Amount;
  };
  struct TFreightBidder {
    int Column;
    bool ByVolume;
    Extended PricedPer;
    std::vector<std::pair<std::string, Extended>> Rates;
  };
  // Bids are collected before they are applied, because item bids have to be done before entry
  // bids, in whatever order the model lists them.
  std::vector<TBidItem> bidItems;
  std::vector<TFreightBidder> freightBidders;
  std::string section;
  int bidColumn = -1;
  Reader.Reset();
  while (Reader.Read()) {
    const TFastXMLNodeType type = Reader.NodeType();
    if (type != fxStartElement && type != fxEmptyElement && type != fxEndElement) continue;
    const int level = Reader.GetLevel();
    const std::string& name = Reader.GetNodeName();
    if (level == 1) {
      // Holds the name of the open section below the root; an end tag or an empty section clears
      // it.
      section = type == fxStartElement ? name : std::string();
      continue;
    }
    if (type == fxEndElement) continue;
    if (section == op::Bids) {
      if (level == 2 && name == op::Bid) {
        // A bidder without a column gives -1, and the bid items that follow are passed over.
        bidColumn = type == fxStartElement ? BidderIndex(Reader.GetAttribute("eventattendeeid")) : -1;
      } else if (level == 3 && name == op::BidItem && bidColumn >= 0) {
        bidItems.push_back({bidColumn, Reader.GetAttribute("boitemid"), Reader.GetAttribute("boitemgroupitemid"),
                            XmlStrToFloat(Reader.GetAttribute("bidamount"))});
      }
    } else if (section == op::FreightSelection && ModelKind != 0) {
      if (level == 2 && name == "op:freightbidder") {
        const int column = type == fxStartElement ? BidderIndex(Reader.GetAttribute("eventattendeeid")) : -1;
        // Stored even when the bidder has no column: otherwise its rates would be added to the
        // bidder before it. The loop over freightBidders drops it later.
        freightBidders.push_back({column, Reader.GetAttribute("freightunittypeid") == "1",
                                  XmlStrToFloatDef(Reader.GetAttribute("pricedper"), 1), {}});
      } else if (level == 3 && name == "op:freightbidderitemgroup" && !freightBidders.empty()) {
        freightBidders.back().Rates.emplace_back(Reader.GetAttribute("boitemgroupid"),
                                                 XmlStrToFloat(Reader.GetAttribute("bidamount")));
      }
    }
  }

  // Item bids: the lowest unit price of the bidder's bids wins.
  for (const TBidItem& bid : bidItems) {
    if (bid.ItemId.empty()) continue;
    const auto found = rowsOfItem.find(bid.ItemId);
    if (found == rowsOfItem.end()) continue;
    for (int row : found->second) {
      // A bid of 50 for an item priced per 10 is 5 per unit. It takes the cell only if it is below
      // the price there, which is the placeholder at first, and it brings the full quantity of the
      // row as capacity.
      const Extended unit = FloatDivide(bid.Amount, pricedPer(row));
      if (unit < UnitBids[row][bid.Column]) {
        UnitBids[row][bid.Column] = unit;
        Capacities[row][bid.Column] = quantity(row);
      }
    }
  }
  // Entry bids override item bids of the same bidder.
  for (const TBidItem& bid : bidItems) {
    if (bid.EntryId.empty()) continue;
    const int row = RowIndex(bid.EntryId);
    if (row < 0) continue;
    // No comparison here: the entry bid replaces even a lower item bid, and of several for one
    // entry the last one stays.
    UnitBids[row][bid.Column] = FloatDivide(bid.Amount, pricedPer(row));
    Capacities[row][bid.Column] = quantity(row);
  }
  for (size_t row = 0; row < rows; ++row) {
    const auto item = items.find(rowItems[row]);
    // An unknown item keeps weight and volume 0, so its freight cost comes to 0 as well.
    if (item == items.end()) continue;
    UnitWeights[row] = ReadWeight(item->second);
    UnitVolumes[row] = ReadVolume(item->second);
  }
  for (const TFreightBidder& bidder : freightBidders) {
    if (bidder.Column < 0) continue;
    const std::vector<Extended>& measure = bidder.ByVolume ? UnitVolumes : UnitWeights;
    for (const auto& [groupId, amount] : bidder.Rates) {
      // Turns the rate into freight per unit: 30 per 100 of weight is 0.3, and an item weighing 5
      // then costs 1.5. A later rate for the same group replaces an earlier one.
      const Extended rate = FloatDivide(amount, bidder.PricedPer);
      const auto found = rowsOfGroup.find(groupId);
      if (found == rowsOfGroup.end()) continue;
      for (int row : found->second) {
        FreightCosts[row][bidder.Column] = rate * measure[row];
        CanShip[row][bidder.Column] = 1;
      }
    }
  }
  // Runs last, because adjustments are applied to the finished bid and freight matrices.
  ApplyAdjustments();
}

std::vector<std::string> TBidOptimizationHandler::AttributeMembers(int attributeType,
                                                                   const std::string& attributeId) const {
  std::vector<std::string> members;
  const TXMLNode attributes = ChildNamed(ChildNamed(ScenarioNode, "scenario"), "attributes");
  // A bidder attribute's child attributes name members of it too; each attribute counts once,
  // so a stored cycle ends.
  std::vector<std::string> pending{attributeId}, visited;
  while (!pending.empty()) {
    const std::string id = pending.back();
    pending.pop_back();
    if (std::find(visited.begin(), visited.end(), id) != visited.end()) continue;
    visited.push_back(id);
    for (const TXMLNode& attribute : ChildrenNamed(attributes, "attribute")) {
      // The type has to match along with the id, so an id used for an attribute of another type is
      // not taken.
      if (attribute.GetAttribute("attributeid") != id || StrToIntDef(attribute.GetAttribute("attributetypeid"), -1) != attributeType)
        continue;
      for (const TXMLNode& link : ChildrenNamed(attribute, "attributelink")) {
        // Only attributes of type 0 lead on to further attributes; for the other types a link
        // counts only through its applicationid.
        if (attributeType == 0 && !link.GetAttribute("attributeid").empty())
          pending.push_back(link.GetAttribute("attributeid"));
        else if (!link.GetAttribute("applicationid").empty())
          members.push_back(link.GetAttribute("applicationid"));
      }
    }
  }
  // The same member can be listed more than once; the callers remove repeats.
  return members;
}

// A bidder id comes before an attribute, and only when both are empty are all columns meant. A
// given id that is unknown selects nothing, not everything.
std::vector<int> TBidOptimizationHandler::SelectedColumns(const TXMLNode& adjustment) const {
  std::vector<int> columns;
  const std::string bidder = adjustment.GetAttribute("eventattendeeid");
  const std::string attribute = adjustment.GetAttribute("eventattendeeattributeid");
  if (!bidder.empty()) {
    if (BidderIndex(bidder) >= 0) columns.push_back(BidderIndex(bidder));
  } else if (!attribute.empty()) {
    for (const std::string& member : AttributeMembers(0, attribute))
      if (BidderIndex(member) >= 0) columns.push_back(BidderIndex(member));
  } else {
    for (size_t i = 0; i < BidderIds.size(); ++i) columns.push_back(static_cast<int>(i));
  }
  std::sort(columns.begin(), columns.end());
  // A bidder reached through two linked attributes must be listed once, or a percentage would be
  // added to its cells twice.
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  return columns;
}

// The first filled attribute in the chain below decides and the others are ignored: entry, group,
// item, then the three kinds of attributes. Without any of them the adjustment is for all rows.
std::vector<int> TBidOptimizationHandler::SelectedRows(const TXMLNode& adjustment) const {
  std::vector<int> rows;
  std::vector<TXMLNode> entries;
  CollectEntries(ChildNamed(EventData, "itemgroups"), entries);
  const auto addEntriesWhere = [&](const std::function<bool(const TXMLNode&)>& test) {
    for (const TXMLNode& entry : entries)
      if (test(entry) && RowIndex(entry.GetAttribute("boitemgroupitemid")) >= 0)
        rows.push_back(RowIndex(entry.GetAttribute("boitemgroupitemid")));
  };
  const auto inList = [](const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  // The direct parent in EventData, as in BuildPriceMatrices, so a group adjustment does not reach
  // nested groups.
  const auto groupOf = [](const TXMLNode& entry) { return entry.ParentNode().GetAttribute("boitemgroupid"); };
  if (const std::string id = adjustment.GetAttribute("boitemgroupitemid"); !id.empty()) {
    if (RowIndex(id) >= 0) rows.push_back(RowIndex(id));
  } else if (const std::string group = adjustment.GetAttribute("boitemgroupid"); !group.empty()) {
    addEntriesWhere([&](const TXMLNode& entry) { return groupOf(entry) == group; });
  } else if (const std::string item = adjustment.GetAttribute("boitemid"); !item.empty()) {
    addEntriesWhere([&](const TXMLNode& entry) { return entry.GetAttribute("boitemid") == item; });
  } else if (const std::string a1 = adjustment.GetAttribute("itemgroupattributeid"); !a1.empty()) {
    const std::vector<std::string> groups = AttributeMembers(1, a1);
    addEntriesWhere([&](const TXMLNode& entry) { return inList(groups, groupOf(entry)); });
  } else if (const std::string a2 = adjustment.GetAttribute("itemattributeid"); !a2.empty()) {
    const std::vector<std::string> linked = AttributeMembers(2, a2);
    addEntriesWhere([&](const TXMLNode& entry) { return inList(linked, entry.GetAttribute("boitemid")); });
  } else if (const std::string a3 = adjustment.GetAttribute("itemgroupitemattributeid"); !a3.empty()) {
    for (const std::string& member : AttributeMembers(3, a3))
      if (RowIndex(member) >= 0) rows.push_back(RowIndex(member));
  } else {
    for (size_t i = 0; i < RowIds.size(); ++i) rows.push_back(static_cast<int>(i));
  }
  std::sort(rows.begin(), rows.end());
  // Repeats would apply a percentage twice to the same row.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TBidOptimizationHandler::ApplyAdjustments() {
  const size_t rows = RowIds.size();
  const size_t columns = BidderIds.size();
  // Holds the percentage factor of each cell until the last loop turns it into the adjusted price.
  AdjustedBids.assign(rows, std::vector<Extended>(columns, 1.0L));
  TExtendedMatrix freightFactor(rows, std::vector<Extended>(columns, 1.0L));
  const TXMLNode adjustments = ChildNamed(ChildNamed(ScenarioNode, "scenario"), "adjustments");
  for (const TXMLNode& adjustment : ChildrenNamed(adjustments, "adjustment")) {
    const int bidType = StrToIntDef(adjustment.GetAttribute("bidtype"), 0);
    const bool money = adjustment.GetAttribute("units") == "money";
    Extended amount = RequiredNumber(adjustment.GetAttribute("amount"), 0);
    // Percentages become fractions to add to the factor. A missing amount is 0: it changes nothing
    // as a percentage but sets the price to 0 as money.
    if (!money) amount /= 100;
    const std::vector<int> selectedColumns = SelectedColumns(adjustment);
    for (int row : SelectedRows(adjustment)) {
      for (int column : selectedColumns) {
        // Type 0 changes bids, 1 changes freight and 2 both; a missing type counts as 0.
        if (bidType == 0 || bidType == 2) {
          // Money replaces the price, and the last one stays; percentages add up. So +10 and -5
          // percent make 1.05, and a price of 20 becomes 21. Money is set even where no bid
          // exists, while Capacities and CanShip stay as they are.
          if (money)
            UnitBids[row][column] = amount;
          else
            AdjustedBids[row][column] += amount;
        }
        if (bidType == 1 || bidType == 2) {
          if (money)
            FreightCosts[row][column] = amount;
          else
            freightFactor[row][column] += amount;
        }
      }
    }
  }
  for (size_t row = 0; row < rows; ++row)
    for (size_t column = 0; column < columns; ++column) {
      // Multiplying at the end makes percentages work on the final price whatever the order of the
      // adjustments: 10 percent and a money amount of 8 give 8.8 either way.
      AdjustedBids[row][column] = UnitBids[row][column] * AdjustedBids[row][column];
      FreightCosts[row][column] = FreightCosts[row][column] * freightFactor[row][column];
    }
}

void TBidOptimizationHandler::BuildModelText(const TXMLNode& scenarioNode, std::string& text) {
  if (GDebugXml && GMSXMLCache) GMSXMLCache->ClearTemplates();
  // Custom constraints come with the scenario from the service: their sheets run under the
  // policy for service data (no files, no network, no includes).
  const auto render = [&](const TXMLNode& constraint, const char* sheetAttribute, const char* outputAttribute) {
    const std::string sheet = ReplaceBr(constraint.GetAttribute(sheetAttribute), "\r\n");
    // Without a stylesheet the output attribute keeps what the scenario brought.
    if (sheet.empty()) return;
    TXSLProcessor processor = TXSLTemplate::Compile(LoadXML(sheet), TXSLPolicy::ServiceData).CreateProcessor();
    processor.AddParameter("GEvent", EventData);
    processor.AddParameter("GScenarioRoot", scenarioNode);
    // The result is stored in the scenario tree, which is also the source of the transformation at
    // the end; the constraints therefore have to be rendered before it.
    SetAttribute(constraint, outputAttribute, processor.Transform(scenarioNode));
  };
  const TXMLNode constraints = ChildNamed(ChildNamed(scenarioNode, "scenario"), "constraints");
  for (const TXMLNode& constraint : ChildrenNamed(constraints, "constraint")) {
    // Only constraints of type 0 bring stylesheets of their own to run.
    if (ReadConstraintType(constraint) != 0) continue;
    render(constraint, "constraintxsl", "constraint");
    render(constraint, "dataxsl", "data");
  }
  // The kind is the index into the list of stylesheets, and a value above 2 falls back to the
  // first.
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + ModelBuilderStylesheets[ModelKind > 2 ? 0 : ModelKind])
                                .CreateProcessor();
  processor.AddParameter("GEvent", EventData);
  processor.AddParameter("GScenarioRoot", scenarioNode);
  text = processor.Transform(scenarioNode);
}

std::string TBidOptimizationHandler::MatrixBlock(int placeholder) const {
  const auto value = [&](size_t row, size_t column) -> std::string {
    switch (placeholder) {
      case 0: return FloatToXmlStr(AdjustedBids[row][column]);
      // Rounds only the written text; the matrix keeps its full precision.
      case 1: return FloatToXmlStr(RoundFreight(FreightCosts[row][column]));
      case 2: return std::to_string(CanShip[row][column]);
      default: return FloatToXmlStr(Capacities[row][column]);
    }
  };
  std::string block;
  const uint8_t choice = SolverChoice();
  // Both solvers get a table: a header such as " B7 B9 :=" and then a line for each entry such as
  // " I12 4.5 10". Values stand in the order of the header, so both loops have to go through
  // BidderIds alike.
  if (choice == SolverChoiceLocal || choice == SolverChoiceService) {
    for (const std::string& bidder : BidderIds) block += " B" + bidder;
    block += " :=\r\n";
    for (size_t row = 0; row < RowIds.size(); ++row) {
      block += " I" + RowIds[row];
      for (size_t column = 0; column < BidderIds.size(); ++column) block += " " + value(row, column);
      block += "\r\n";
    }
  } else {
    // For other choices there are only values, one on each line and row by row, so the reader has
    // to know the order.
    for (size_t row = 0; row < RowIds.size(); ++row)
      for (size_t column = 0; column < BidderIds.size(); ++column) block += value(row, column) + "\r\n";
  }
  return block;
}

// Puts the matrices into the transformed text. A token that the text does not contain changes
// nothing.
void TBidOptimizationHandler::FillPlaceholders(const std::string& modelText, std::string& text) {
  const auto anyCase = static_cast<TReplaceFlag>(rfReplaceAll | rfIgnoreCase);
  text = StringReplace(modelText, "<!AdjustedBidData!>", MatrixBlock(0), anyCase);
  text = StringReplace(text, "<!FreightBidData!>", MatrixBlock(1), anyCase);
  text = StringReplace(text, "<!CanShipData!>", MatrixBlock(2), anyCase);
  text = StringReplace(text, "<!CapacityData!>", MatrixBlock(3), rfReplaceAll);
  text = StringReplace(text, "<!FileName!>", OutputFileName, anyCase);
}

// ---- Solving ----------------------------------------------------------------------------------------

void TBidOptimizationHandler::RunScenario(const std::string& modelText, const std::string& scenarioText) {
  // The order is fixed by what each step reads: the model kind needs the scenario, the event data
  // needs the kind, and the matrices need the event data and the placeholder price.
  StartTime = Now();
  // Cleared at the start, so a run that fails does not leave the result of the one before.
  ResultText.clear();
  NumberScenario(scenarioText);
  LoadModel(modelText);
  MakeOutputFileName();
  std::string eventText;
  BuildEventData(eventText);
  EventData = LoadXML(eventText);
  FindPlaceholderPrice();
  BuildPriceMatrices();
  BuildModelText(ScenarioNode, ModelText);
  std::string text;
  FillPlaceholders(ModelText, text);
  ModelText = std::move(text);
  SolveModel(ModelText);
}

void TBidOptimizationHandler::SolveModel(const std::string& text) {
  // A stop asked for while the model was being built is forgotten; a cancelled run is not.
  StopRequested = FCancelled.load();
  switch (SolverChoice()) {
    case SolverChoiceLocal: SolveLocally(text); break;
    case SolverChoiceService: SolveOnService(text); break;
    // With another choice the run ends after building ModelText, and ResultText stays empty.
    default: break;
  }
}

// Called back by the local solver; go tells it whether to continue. A stop request is tested
// before the time limit, so it takes effect at the next call and not at the next report.
void TBidOptimizationHandler::LocalProgress(bool& go) {
  if (StopRequested || !OnProgress) {
    go = !StopRequested;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A zero time means that nothing has been reported in this run yet, so the first call goes
  // through; later ones are dropped until the interval has passed.
  if (FLastLocalProgress != std::chrono::steady_clock::time_point{} &&
      now - FLastLocalProgress < std::chrono::milliseconds(LocalProgressIntervalMs)) {
    go = true;
    return;
  }
  FLastLocalProgress = now;
  // Keeps its default values: locally the listener learns only that the solver is still working,
  // and may stop it.
  TScenarioProgress progress;
  OnProgress(&progress, go);
  // Remembers the listener's refusal for the calls that follow.
  StopRequested = !go;
}

void TBidOptimizationHandler::SolveLocally(const std::string& text) {
  // Created on first use and kept for later runs, so whatever differs from run to run is set again
  // below. The callback holds this handler, which has to outlive the solver's work.
  if (!LPSolver) LPSolver = CreateScenarioSolverHandler([this](TBaseSolver&, TSolverProgress*, bool& go) { LocalProgress(go); });
  LPSolver->SetOutputFileName(OutputFileName);
  LPSolver->SetCancelCheck([this] { return FCancelled.load(); });
  FLastLocalProgress = {};
  LPSolver->LoadModelText(text, smfMathProg);
  LPSolver->Execute();
  std::string result;
  LPSolver->GetSolutionXml(result);
  // Taken before WriteSolution, which needs it for the total time.
  EndTime = Now();
  WriteSolution(result);
}

// Sends one command and splits the reply: answer is the first child of the root, and attached is
// the unpacked CDATA section right after it. An error attribute in the answer becomes an
// exception.
void TBidOptimizationHandler::SendSolverCommand(TQuarnelServer& session, const std::string& command,
                                                const std::string* modelText, std::string& attached,
                                                TXMLNode& answer) {
  // Emptied before sending, so a reply without an answer or attachment leaves nothing of the
  // previous reply behind.
  attached.clear();
  answer.Clear();
  const TXMLNode envelope = LoadXML(SolveRequestEnvelopeXml);
  // The command is parsed as a document of its own, so it has to be imported before the envelope
  // can take it.
  envelope.AppendChild(envelope.OwnerDocument().ImportNode(LoadXML(command), true));
  // The model text goes after the command, the same place where an attachment is looked for in the
  // reply.
  if (modelText != nullptr) AppendPackedCData(envelope, *modelText);
  const TXMLNode root = session.ParseReply(session.SendRequest(envelope.Xml()), true);
  if (!root) return;
  answer = root.FirstChild();
  if (!answer) return;
  if (const std::string error = GetAttribute(answer, "error"); !error.empty()) throw EQuarnelError(error);
  const TXMLNode packed = answer.NextSibling();
  // Undoes the packing from the outside in: decryption comes first, then expansion.
  if (packed && packed.NodeType() == NODE_CDATA_SECTION)
    attached = ExpandString(DecryptText(packed.NodeValue(), true), true);
}

void TBidOptimizationHandler::SolveOnService(const std::string& text) {
  // A session set from outside is used up here; otherwise a copy of the global session is made for
  // this worker thread. In both cases it ends with this method.
  std::unique_ptr<TQuarnelServer> session = std::move(FServiceSession);
  if (!session) {
    session = std::make_unique<TQuarnelServer>();
    session->CopyFrom(GlobalSession(), TQuarnelServerCopyMode::cmWorkerThread);
  }
  const TXMLNode command = LoadXML(SolveModelCommandXml);
  const TXMLNode options = ChildNamed(EventData, "solveroptions");
  for (const char* option : {"integralitytolerance", "aggressivecuts", "probing"})
    SetAttribute(command, option, GetAttribute(options, option));
  std::string attached;
  TXMLNode answer;
  SendSolverCommand(*session, command.Xml(), &text, attached, answer);
  // The later commands name the model by this id.
  const std::string modelId = GetAttribute(answer, "modelid");

  for (int check = 1;; ++check) {
    // Waits before asking, so even the first status check comes 2 seconds after the model was
    // sent; a stop request cuts the wait short.
    Wait(StatusCheckWaitMs(check), StopRequested);
    SendSolverCommand(*session, CommandWithModelId(CheckModelCommandXml, modelId), nullptr, attached, answer);
    const int status = StrToInt(GetAttribute(answer, "status"));
    // Tested before the stop request, so a model that has meanwhile reached one of these statuses
    // is closed without being cancelled.
    if (status == 3 || status == 4 || status == 5) break;
    bool go = !StopRequested;
    if (go && OnProgress) {
      TScenarioProgress progress;
      // Numbers in XML are written with "." whatever the user's locale.
      progress.FeasibleSolutionFound = GetAttribute(answer, "feasiblesolutionfound") == "1";
      progress.ObjectiveValue = XmlStrToFloatDef(GetAttribute(answer, "objectivevalue"), 0);
      progress.RelaxedObjectiveValue = XmlStrToFloatDef(GetAttribute(answer, "relaxedobjectivevalue"), 0);
      progress.ExecutionSeconds = XmlStrToFloatDef(GetAttribute(answer, "executionseconds"), 0);
      OnProgress(&progress, go);
    }
    if (!go) {
      // After cancelling, the loop is left without another status check, and the model is still
      // closed below.
      SendSolverCommand(*session, CommandWithModelId(CancelModelCommandXml, modelId), nullptr, attached, answer);
      break;
    }
  }
  // Sent after a finish and after a cancel alike. Each command empties attached, so the text
  // handed to WriteSolution is the one that comes with the reply to this close command.
  SendSolverCommand(*session, CommandWithModelId(CloseModelCommandXml, modelId), nullptr, attached, answer);
  EndTime = Now();
  WriteSolution(attached);
}

// Builds one solution document from the output of either solver: first the status and figures,
// then the awards and infeasibility reports, then the remaining variables. It reads the result
// several times and relies on RowIds, BidderIds and the matrices still being those of this run.
void TBidOptimizationHandler::WriteSolution(const std::string& solverResult) {
  const bool service = SolverChoice() == SolverChoiceService;
  TFastXMLWriter writer;
  TFastXMLReader result;
  result.LoadFromString(solverResult);
  writer.WriteNode(fxStartElement, op::Solution);
  writer.WriteAttribute("xmlns:op", OptimizationNamespaceURI);
  writer.WriteAttribute("solver", service ? "CPLEX" : "LPSolve");
  // Moves to the first element, which carries the status. If the text has none, the solution gets
  // status 0 and no figures.
  while (result.Read())
    if (IsElement(result.NodeType())) break;
  if (IsElement(result.NodeType())) {
    int status = StrToIntDef(result.GetAttribute("status"), 0);
    const std::string error = result.GetAttribute("error");
    // Only a service status of 0 is replaced; another status is passed on as the solver gave it.
    if (service && status == 0 && error.find("1217") != std::string::npos) status = ssInfeasible;
    writer.WriteAttribute("status", std::to_string(status));
    for (const char* attribute : {"objectivevalue", "iterationcount", "constraintcount", "branchcount", "error"})
      writer.WriteAttribute(attribute, result.GetAttribute(attribute));
    writer.WriteAttribute("solvertime", result.GetAttribute("executionseconds"));
  } else {
    writer.WriteAttribute("status", "0");
  }
  // The times are in days, so the factor of 86400 gives seconds: 0.001 days are 86.4.
  writer.WriteAttribute("totaltime", FloatToXmlStr((EndTime - StartTime) * 86400.0L));

  // Searching backwards from position 0 can match only at the start of the name.
  const auto isAward = [&] { return result.GetAttribute("name").rfind(AwardPrefix, 0) == 0; };
  // Awards and the infeasibility report.
  result.Reset();
  while (result.Read()) {
    const TFastXMLNodeType type = result.NodeType();
    if (!IsElement(type)) continue;
    const std::string& name = result.GetNodeName();
    if (name == "variable" && isAward()) {
      const std::string variable = result.GetAttribute("name");
      const size_t comma = variable.find(',');
      const size_t close = variable.find(']');
      // Skips the prefix and the letter I. In AVolumeAwarded[I12,B7] the row id starts at 16, the
      // comma is at 18 and the bracket at 21: the row id is 2 characters from 16, and the bidder
      // id is 1 character from 20, after the comma and the B.
      const size_t rowStart = std::string_view(AwardPrefix).size() + 1;
      if (comma == std::string::npos || close == std::string::npos || comma < rowStart || close < comma + 2) continue;
      const int row = RowIndex(variable.substr(rowStart, comma - rowStart));
      const int column = BidderIndex(variable.substr(comma + 2, close - comma - 2));
      // An id that has no row or column in this run gives no award.
      if (row < 0 || column < 0) continue;
      writer.WriteNode(fxEmptyElement, op::Award);
      writer.WriteAttribute("boitemgroupitemid", RowIds[row]);
      writer.WriteAttribute("eventattendeeid", BidderIds[column]);
      // The price comes from the matrix and not from the solver; the solver's value is used only
      // as the quantity.
      writer.WriteAttribute("bidamount", FloatToXmlStr(AdjustedBids[row][column]));
      // Rounded the same way as in MatrixBlock, so the award shows the freight the solver worked
      // with.
      if (ModelKind == 1) writer.WriteAttribute("freightbidamount", FloatToXmlStr(RoundFreight(FreightCosts[row][column])));
      writer.WriteAttribute("quantity", result.GetAttribute("value"));
    } else if (name == "infeasibility") {
      writer.WriteNode(type, "op:infeasibility");
      writer.CopyAttributes(result);
      // An empty report has no end tag, so reading on would swallow the elements after it.
      if (type != fxStartElement) continue;
      const int level = result.GetLevel();
      while (result.Read()) {
        const TFastXMLNodeType inner = result.NodeType();
        if (inner == fxText) {
          writer.WriteNode(fxText, result.ReadElementText());
          continue;
        }
        if (inner != fxStartElement && inner != fxEmptyElement && inner != fxEndElement) continue;
        // Names get the op: prefix, as the solution's elements are in that namespace while the
        // solver's names are taken over without one.
        writer.WriteNode(inner, "op:" + result.GetNodeName());
        if (inner != fxEndElement) writer.CopyAttributes(result);
        // Tested after writing, so the end tag of the report itself is also in the output.
        if (inner == fxEndElement && result.GetLevel() == level) break;
      }
    }
  }
  // Every other variable.
  writer.WriteNode(fxStartElement, "op:variables");
  // A second pass, so that the other variables stand together in one element after the awards.
  result.Reset();
  while (result.Read()) {
    if (!IsElement(result.NodeType()) || result.GetNodeName() != "variable" || isAward()) continue;
    writer.WriteNode(fxEmptyElement, "op:variable");
    writer.WriteAttribute("name", result.GetAttribute("name"));
    writer.WriteAttribute("value", result.GetAttribute("value"));
  }
  writer.WriteNode(fxEndElement, "op:variables");
  writer.WriteNode(fxEndElement, op::Solution);
  TransformSolution(writer.GetXML());
}

void TBidOptimizationHandler::TransformSolution(const std::string& solution) {
  const TXMLNode parsed = LoadXML(solution);
  // The list is complete before the loop starts, so removing nodes does not disturb it. An earlier
  // solution that came with the scenario would otherwise remain beside the new one.
  for (const TXMLNode& old : ChildrenNamed(ScenarioNode, "solution"))
    if (old.NamespaceURI() == OptimizationNamespaceURI) ScenarioNode.RemoveChild(old);
  // The solution was parsed as a separate document and has to be imported first.
  const TXMLNode added = ScenarioNode.AppendChild(ScenarioNode.OwnerDocument().ImportNode(parsed, true));
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + SolutionStylesheet).CreateProcessor();
  processor.AddParameter("GEvent", EventData);
  processor.AddParameter("GScenarioRoot", ScenarioNode);
  // Starts from the node inside the scenario and not from the parsed copy, so the stylesheet can
  // also reach the scenario around it.
  ResultText = processor.Transform(added);
}
