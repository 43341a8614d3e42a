#pragma once
// The Wexel formulas of a project without widgets: the list of its custom fields and formulas
// (one qn:wexelformulas document edited as a copy and returned whole) and the editor of one
// formula: its text checked live by the formula engine, a test calculator, and the bidders and
// lots or items it applies to, one formula per bidder and lot or item.

#include <memory>
#include <string>
#include <vector>

#include "client/core/SimpleFormulaParser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* FormulaWexelsTextNamespace = "TFormFormulaWexels";
inline constexpr const char* FormulaWexelPropertiesTextNamespace = "TFormFormulaWexelProperties";

inline constexpr const char* SPromptDeleteFormula =
    "_CPromptDeleteFormula|Are you sure you want to delete the selected formula(s)?";
inline constexpr const char* SPromptDeleteCustomField =
    "_CPromptDeleteCustomField|Are you sure you want to delete the selected custom field(s)?";
inline constexpr const char* SErrorAnotherFormula =
    "_CErrorAnotherFormula|The bidder \"%s\" already has a formula associated with \"%s\".  Each bidder may only "
    "have one formula specified for each lot or item.";
inline constexpr const char* SErrorNoTestValue = "_CErrorNoTestValue|The variable \"%s\" requires a test value.";
inline constexpr const char* SCCaptionAdjustedValue = "_CCaptionAdjustedValue|Adjusted Value";
inline constexpr const char* SErrorNoFormulaName =
    "_CErrorNoFormulaName|Please specify a formula name before continuing.";
inline constexpr const char* SErrorInvalidFormula =
    "_CErrorInvalidFormula|Please enter a valid formula before continuing.";
inline constexpr const char* SWarningRankOnly =
    "_CWarningRankOnly|Formulas based at the item level require the live event to be rank only.  If you continue, "
    "this project's bid display will change to \"rank only\".  Would you like to continue creating this item-level "
    "formula?";

QUARNEL_DECLARE_ERROR(EWexelFormulaError, EQuarnelError)

// ---- The list of fields and formulas ------------------------------------------------------------

class TFormulaWexels {
public:
  // Empty text: the empty root of the project.
  void Load(const std::string& formulasXml, const TXMLNode& project);
  const TXMLNode& Root() const { return FRoot; }
  const TXMLNode& Project() const { return FProject; }

  // Not deleted, sorted by name.
  std::vector<TXMLNode> Fields() const;
  std::vector<TXMLNode> Formulas() const;
  // An editor's result in place of old, or appended under its container; marked modified.
  TXMLNode PutField(const TXMLNode& old, const std::string& fieldXml);
  TXMLNode PutFormula(const TXMLNode& old, const std::string& formulaXml);
  // Stored elements (with their id) are flagged deleted, new ones removed.
  void DeleteElements(const std::vector<TXMLNode>& elements);
  // What the preview shows: the one selected element, else the page's container (created when
  // missing).
  TXMLNode PreviewNode(bool formulasPage, const std::vector<TXMLNode>& selected);

  bool Changed() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }
  std::string GetFormulasXML() const { return FRoot.Xml(); }

private:
  TXMLNode Put(const TXMLNode& old, const std::string& xml, const char* container);
  TXMLNode Container(const char* name);

  TXMLNode FRoot;
  TXMLNode FProject;
  bool FChanged = false;
};

// ---- One formula --------------------------------------------------------------------------------

struct TFormulaCheck {
  bool Valid = false;
  std::string Error;  // empty when valid
};

struct TFormulaTestRow {
  std::string Name;
  std::string Value;
};

struct TFormulaBidderRow {
  TXMLNode Attendee;
  std::string Id;
  std::string Caption;
  bool Selected = false;
  int State = 0;  // 4 when this formula applies to something of the bidder, else 0
};

struct TFormulaTreeNode {
  std::string Caption;
  std::string Key;   // internallotid or internalitemid
  bool IsLot = true;
  int Parent = -1;   // the lot node of an item
  std::vector<int> Children;
  int State = 3;     // 1 none, 2 every, 3 no bidder selected, 4 some of the selected bidders
};

class TFormulaWexelProperties {
public:
  TFormulaWexelProperties();
  ~TFormulaWexelProperties();

  // Empty text: a new formula of the project. formulas: the formulas document the formula
  // belongs to (its other formulas and its fields); bidders: see WexelBidders.
  void Load(const std::string& formulaXml, const TXMLNode& formulas, const TXMLNode& project,
            std::vector<TXMLNode> bidders);
  const TXMLNode& Formula() const { return FFormula; }

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name);
  int Level() const { return FLevel; }  // 0 lots, 1 items
  // Dutch projects keep their formulas on lots.
  bool LevelFixed() const { return FLevelFixed; }
  // Rebuilds the variables, checks the formula and recomputes the test.
  void SetLevel(int level);
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& text);
  const std::string& FormulaText() const { return FFormulaText; }
  // Checks the formula and recomputes the test.
  void SetFormulaText(const std::string& text);
  bool Changed() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }

  // "BidAmount" and the fields this level may use, in document order.
  const std::vector<std::string>& InsertFieldNames() const { return FVariables; }
  static std::string VariableToken(const std::string& name) { return "%" + name + "%"; }
  const TFormulaCheck& Check() const { return FCheck; }

  // The test grid without its last row (the adjusted value, TestResult).
  const std::vector<TFormulaTestRow>& TestRows() const { return FTestRows; }
  void SetTestValue(int row, const std::string& text);
  const std::string& TestResult() const { return FTestResult; }

  // Raises EWexelFormulaError for an empty name or an empty or invalid formula.
  void CheckFirstPage() const;
  // An item formula in a project whose bid display is not rank only asks first.
  bool NeedsRankOnlyWarning() const;

  // ---- Bidders and lots or items ----
  void FillBidders();
  const std::vector<TFormulaBidderRow>& Bidders() const { return FBidders; }
  void SelectBidder(int row, bool selected);
  void SelectAllBidders(bool selected);
  bool AnyBidderSelected() const;
  // Rebuilds the tree keeping the nodes that match the filter (case-insensitive).
  void FillTree(const std::string& filter = {});
  const std::vector<TFormulaTreeNode>& Tree() const { return FTree; }
  // A press on a node's state image: 1 or 4 applies, 2 removes, 3 does nothing. Raises
  // EWexelFormulaError when another formula holds the node for a selected bidder; the bidders
  // before that one keep their change.
  void PressNode(int node);
  void CheckAll();
  void CheckNone();

  std::string GetFormulaXML();

private:
  void BuildVariables();
  void ShowFormulaCheck();
  void ComputeTest();
  void FillTestRows();
  void RefreshTreeStates();
  int LeafState(const TFormulaTreeNode& node) const;
  int SummaryState(const TFormulaTreeNode& lot) const;
  void RefreshBidderState(TFormulaBidderRow& row) const;
  void SetNodeApplied(int node, bool apply);
  void SetLeafApplied(int node, bool apply);
  std::string LevelAttribute() const { return FLevel == 1 ? "internalitemid" : "internallotid"; }
  std::string NodeCaption(const TFormulaTreeNode& node) const;

  std::unique_ptr<TSimpleFormulaParser> FParser;
  TXMLNode FFormula;
  TXMLNode FFormulas;
  TXMLNode FProject;
  std::vector<TXMLNode> FBidderNodes;
  std::string FName;
  int FLevel = 0;
  bool FLevelFixed = false;
  std::string FDescription;
  std::string FFormulaText;
  bool FChanged = false;
  std::vector<std::string> FVariables;
  TFormulaCheck FCheck;
  std::vector<TFormulaTestRow> FTestRows;
  std::string FTestResult;
  std::vector<TFormulaBidderRow> FBidders;
  std::vector<TFormulaTreeNode> FTree;
  std::string FFilter;
};
