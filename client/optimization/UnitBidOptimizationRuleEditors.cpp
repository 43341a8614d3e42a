/*
 * Holds the editing state behind the qualitative and discount constraints, discount factors,
 * attributes and adjustments, without widgets. Each Load parses an element, or starts a new one
 * from empty text, and copies its attributes into plain fields; the matching Get...Xml method
 * writes the fields back into that same element and returns its text. The Items and Bidders parts
 * load from and save to the same element, and default names are built from their selection texts,
 * so they must be loaded before RefreshName. Validate is a separate step that the Get...Xml
 * methods do not run. Load sets Modified last, once the derived fields are settled.
 */
#include "client/optimization/UnitBidOptimizationRuleEditors.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The paths in this code use the "op" prefix, so a node needs the namespace registered before it
// is queried. A null node is skipped because a scenario is optional in several editors.
void EnsureRuleOp(const TXMLNode& node) {
  if (node) EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
}

std::string RuleText(const char* ns, const char* literal) { return Translate(ns, literal); }

// An empty side is replaced by its translated "undefined" text, so a default name has both halves
// even before anything is selected.
std::string PairName(const char* ns, const char* pattern, const std::string& bidders, const std::string& items) {
  return Format(RuleText(ns, pattern), {bidders.empty() ? RuleText(ns, SUndefinedBidder) : bidders,
                                        items.empty() ? RuleText(ns, SUndefinedItem) : items});
}

TXMLNode ParseOrNew(const std::string& xml, const std::string& fallback) {
  const TXMLNode element = LoadXML(xml.empty() ? fallback : xml);
  EnsureRuleOp(element);
  return element;
}

// The apply-individually box of the qualitative and discount editors: available for any bidder
// and for the bidders of an attribute; its state waits in the element while one bidder is chosen.
void RefreshApplyBox(const TXMLNode& element, int kind, bool& checked, bool& enabled) {
  // The state is stored only if the box was available until now, so the forced false of an
  // unavailable box does not overwrite it. Going from kind 0 with a tick to kind 1 stores "1" and
  // clears the box; the next call stores nothing, and on kind 2 the "1" is read back and the tick
  // returns.
  if (enabled) element.SetAttribute("applybidderindividually", checked ? "1" : "0");
  enabled = kind == 0 || kind == 2;
  checked = enabled && element.GetAttribute("applybidderindividually") == "1";
}

}  // namespace

// ---- Qualitative ---------------------------------------------------------------------------------

void TQualitativeConstraintEdit::Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario) {
  Constraint = ParseConstraint(constraintXml, 3);
  Event = event;
  Scenario = scenario;
  EnsureRuleOp(Event);
  FieldNames.clear();
  FieldIds.clear();
  // FieldNames and FieldIds are filled side by side, so FieldIndex is valid for both.
  for (const TXMLNode& field : Event.SelectNodes("op:customfields/op:customfield[(@isnumeric = \"1\") and "
                                                 "((@firstdimension = 4) or (@seconddimension = 4))]")) {
    if (field.HasAttribute("deleted")) continue;
    FieldNames.push_back(field.GetAttribute("name"));
    FieldIds.push_back(field.GetAttribute("bocustomfieldid"));
  }
  // With no usable field the load stops here, before Items, Bidders and the remaining fields are
  // filled.
  if (FieldIds.empty()) throw EQuarnelError(RuleText(QualitativeConstraintNamespace, SErrorNoQualitativeCustomFields));
  Items.Load(Constraint, event, scenario);
  Items.BidTypeVisible = false;
  Bidders.Load(Constraint, event, scenario);
  Name = Constraint.GetAttribute("name");
  NameTyped = Constraint.GetAttribute("customname") == "1";
  // Stays -1 when no field is stored or the stored one is no longer offered; Validate then refuses
  // until a field is chosen.
  FieldIndex = -1;
  const std::string fieldId = Constraint.GetAttribute("bocustomfieldid");
  for (size_t i = 0; i < FieldIds.size(); ++i)
    if (!fieldId.empty() && FieldIds[i] == fieldId) FieldIndex = static_cast<int>(i);
  ThresholdType = Constraint.GetAttribute("thresholdtype") == "absolute" ? 1 : 0;
  // A missing or blank attribute means no bound, which differs from a bound of 0.
  const auto bound = [this](const char* name) -> std::optional<double> {
    if (!Constraint.HasAttribute(name) || Constraint.GetAttribute(name).empty()) return std::nullopt;
    return static_cast<double>(XmlStrToFloat(Constraint.GetAttribute(name)));
  };
  Minimum = bound("minimum");
  Maximum = bound("maximum");
  ApplyBidderIndividually = Constraint.GetAttribute("applybidderindividually") == "1";
  // Starting as unavailable makes the first refresh read the stored flag without writing to the
  // element.
  ApplyEnabled = false;
  RefreshApply();
  RefreshName();
  Modified = false;
}

void TQualitativeConstraintEdit::RefreshApply() {
  RefreshApplyBox(Constraint, Bidders.GetSelectionKind(), ApplyBidderIndividually, ApplyEnabled);
}

std::string TQualitativeConstraintEdit::DefaultName() const {
  return PairName(QualitativeConstraintNamespace, "_CFormatName|Qualitative: %s / %s", Bidders.GetSelectionText(),
                  Items.GetSelectionText());
}

// A name the user typed is kept; otherwise the name follows the current selections, so this has to
// run again after a selection changes.
void TQualitativeConstraintEdit::RefreshName() {
  if (!NameTyped) Name = DefaultName();
}

// A minimum or a maximum alone is enough, and a bound of 0 counts as given because the optional is
// tested, not its value.
void TQualitativeConstraintEdit::Validate() const {
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(FieldIds.size()))
    throw EQuarnelError(RuleText(QualitativeConstraintNamespace, SErrorNoQualitativeCustomField));
  if (!Minimum && !Maximum) throw EQuarnelError(RuleText(QualitativeConstraintNamespace, SErrorNoMinOrMax));
}

// The method is const, yet it changes the element: Constraint is a handle, and the attributes are
// written to the node it refers to.
std::string TQualitativeConstraintEdit::GetConstraintXml() const {
  Items.Save(Constraint);
  Bidders.Save(Constraint);
  Constraint.SetAttribute("name", Name);
  Constraint.SetAttribute("customname", NameTyped ? "1" : "0");
  SetAttribute(Constraint, "bocustomfieldid",
               FieldIndex >= 0 && FieldIndex < static_cast<int>(FieldIds.size()) ? FieldIds[FieldIndex] : "");
  Constraint.SetAttribute("thresholdtype", ThresholdType == 1 ? "absolute" : "average");
  // An absent bound is passed on as empty text, which Load reads back as no bound.
  SetAttribute(Constraint, "minimum", Minimum ? FloatToXmlStr(*Minimum) : "");
  SetAttribute(Constraint, "maximum", Maximum ? FloatToXmlStr(*Maximum) : "");
  // An unavailable box is written as "0", which also replaces a "1" that the element was
  // remembering for a later change of selection.
  Constraint.SetAttribute("applybidderindividually", ApplyEnabled && ApplyBidderIndividually ? "1" : "0");
  return Constraint.Xml();
}

// ---- Discount ------------------------------------------------------------------------------------

void TDiscountConstraintEdit::Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario) {
  Constraint = ParseConstraint(constraintXml, 8);
  Event = event;
  Scenario = scenario;
  EnsureRuleOp(Event);
  EnsureRuleOp(Scenario);
  // May be null when the event has no currency; FactorRow then shows money amounts as plain
  // numbers.
  Currency = Event.SelectSingleNode("op:currency");
  Bidders.Load(Constraint, event, scenario);
  Name = Constraint.GetAttribute("name");
  NameTyped = Constraint.GetAttribute("customname") == "1";
  ApplyBidderIndividually = Constraint.GetAttribute("applybidderindividually") == "1";
  ApplyEnabled = false;
  RefreshApply();
  RefreshName();
  Modified = false;
}

void TDiscountConstraintEdit::RefreshApply() {
  RefreshApplyBox(Constraint, Bidders.GetSelectionKind(), ApplyBidderIndividually, ApplyEnabled);
}

std::string TDiscountConstraintEdit::DefaultName() const {
  const std::string bidders = Bidders.GetSelectionText();
  return Format(RuleText(DiscountConstraintNamespace, "_CFormatName|Discount: %s"),
                {bidders.empty() ? RuleText(DiscountConstraintNamespace, SUndefinedBidder) : bidders});
}

void TDiscountConstraintEdit::RefreshName() {
  if (!NameTyped) Name = DefaultName();
}

// Queried afresh on each call, in document order. The indexes given to ApplyFactor and
// DeleteFactors are positions in this list, so positions taken before a deletion may point at
// other factors afterwards.
TXMLNodeList TDiscountConstraintEdit::Factors() const { return Constraint.SelectNodes("op:factor"); }

// Builds the display texts of one factor. A factor with no item selection is shown as the entire
// package, and an amount or minimum that is zero, missing or unreadable leaves its text empty.
TDiscountFactorRow TDiscountConstraintEdit::FactorRow(const TXMLNode& factor) const {
  TDiscountFactorRow row;
  const TXMLNode model = Scenario ? Scenario.SelectSingleNode("op:scenario") : TXMLNode();
  row.Items = SelectionCaption(factor, model, Event);
  if (row.Items.empty()) row.Items = RuleText(DiscountConstraintNamespace, "_CEntirePackage|Entire Package");
  const auto money = [this](Extended value) {
    return Currency ? FormatNodeCurrencyAmount(Currency, true, value) : FloatToStr(value);
  };
  const Extended amount = XmlStrToFloatDef(factor.GetAttribute("discountamount"), 0);
  // The sign is shown as stored: an amount of -5 that is not in money gives "-5%", and the factor
  // editor reads that as a discount.
  if (amount != 0)
    row.Discount = factor.GetAttribute("discountunits") == "money" ? money(amount) : FloatToStr(amount) + "%";
  const Extended minimum = XmlStrToFloatDef(factor.GetAttribute("minimum"), 0);
  if (minimum != 0) row.Minimum = factor.GetAttribute("minimumunits") == "money" ? money(minimum) : FloatToStr(minimum);
  return row;
}

// An index outside the list, such as -1, adds the factor at the end instead of replacing one.
void TDiscountConstraintEdit::ApplyFactor(int index, const std::string& factorXml) {
  const TXMLNode returned = LoadXML(factorXml);
  const TXMLNodeList factors = Factors();
  TXMLNode placed;
  if (index >= 0 && index < factors.Length())
    placed = ReplaceNode(factors[index], returned);
  else
    placed = AppendNodeCopy(returned, Constraint, true);
  // The flag goes on the node that now sits in the constraint, which is the one GetConstraintXml
  // returns.
  placed.SetAttribute("modified", "true");
  Modified = true;
}

// Indexes are looked up in the one list read before the first removal, and those out of range are
// ignored. Dropping duplicates keeps a factor from being detached twice: {2, 0, 2} becomes {0, 2}.
void TDiscountConstraintEdit::DeleteFactors(std::vector<int> indexes) {
  const TXMLNodeList factors = Factors();
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int index : indexes)
    if (index >= 0 && index < factors.Length()) DetachNode(factors[index]);
  Modified = true;
}

// At least one factor needs a discount amount other than zero; factors that carry only a minimum
// do not satisfy this.
void TDiscountConstraintEdit::Validate() const {
  if (!Constraint.SelectSingleNode("op:factor[(@discountamount) and (@discountamount != 0)]"))
    throw EQuarnelError(RuleText(DiscountConstraintNamespace, SErrorDiscountFactorRequired));
}

std::string TDiscountConstraintEdit::GetConstraintXml() const {
  Bidders.Save(Constraint);
  Constraint.SetAttribute("name", Name);
  Constraint.SetAttribute("customname", NameTyped ? "1" : "0");
  Constraint.SetAttribute("applybidderindividually", ApplyEnabled && ApplyBidderIndividually ? "1" : "0");
  int number = 0;
  // Numbers are assigned anew from 1 in document order, which closes the gaps left by deleted
  // factors.
  for (const TXMLNode& factor : Factors()) factor.SetAttribute("number", std::to_string(++number));
  return Constraint.Xml();
}

void TDiscountFactorEdit::Load(const std::string& factorXml, const TXMLNode& event, const TXMLNode& scenario) {
  Factor = ParseOrNew(factorXml, "<op:factor xmlns:op=\"quarnel-optimization-1.0\" />");
  Items.ApplyIndividuallyVisible = false;
  Items.Load(Factor, event, scenario);
  Items.BidTypeVisible = false;
  // The signed amount is split into a size and a direction: "-7.5" gives Amount 7.5 with Discount
  // set, "3" gives 3 with Discount clear. Zero counts as a discount, so a new factor starts that
  // way.
  const double v = static_cast<double>(XmlStrToFloatDef(Factor.GetAttribute("discountamount"), 0));
  Amount = std::fabs(v);
  Discount = v <= 0;
  Monetary = Factor.GetAttribute("discountunits") == "money";
  Minimum = static_cast<double>(XmlStrToFloatDef(Factor.GetAttribute("minimum"), 0));
  MinimumMonetary = Factor.GetAttribute("minimumunits") == "money";
  Modified = false;
}

// A factor with only a minimum passes here, but the constraint's own Validate still wants a
// non-zero amount in some factor.
void TDiscountFactorEdit::Validate() const {
  if (Amount == 0 && Minimum == 0) throw EQuarnelError(RuleText(DiscountFactorNamespace, SErrorNoDiscountOrMinimum));
}

std::string TDiscountFactorEdit::GetFactorXml() const {
  Items.Save(Factor);
  // The sign of Amount is ignored because Discount alone decides the direction. Sizes above two
  // billion are cut to that limit.
  const double size = std::clamp(std::fabs(Amount), 0.0, 2000000000.0);
  // Zero is left without a sign, so "-0" is not written.
  Factor.SetAttribute("discountamount", FloatToXmlStr(Discount && size != 0 ? -size : size));
  Factor.SetAttribute("discountunits", Monetary ? "money" : "percent");
  Factor.SetAttribute("minimum", FloatToXmlStr(std::clamp(Minimum, 0.0, 2000000000.0)));
  Factor.SetAttribute("minimumunits", MinimumMonetary ? "money" : "units");
  // Written after Items.Save, so this value stands whatever the selection part stored.
  Factor.SetAttribute("bidtype", "0");
  return Factor.Xml();
}

// ---- Attributes ----------------------------------------------------------------------------------

TConstraintBidderList TAttributePropertiesEdit::DefaultBidders() {
  // Returns a function rather than a list, so FillRows asks for the bidders of the event it is
  // working on. It captures nothing and can outlive the caller.
  return [](const TXMLNode& event) {
    EnsureRuleOp(event);
    return SelectBiddingAttendees(event, true, false, true, "op:attendees/op:attendee");
  };
}

void TAttributePropertiesEdit::Load(const std::string& attributeXml, const TXMLNode& event, const TXMLNode& scenario) {
  Attribute = ParseOrNew(attributeXml, NewAttributeXml(NewGuidString()));
  Event = event;
  Scenario = scenario;
  EnsureRuleOp(Event);
  EnsureRuleOp(Scenario);
  // Links to attributes that the scenario does not contain are taken out of the edited element
  // before the members are read. Without a scenario every link to another attribute goes.
  for (const TXMLNode& link : Attribute.SelectNodes("op:attributelink[@attributeid]")) {
    const std::string child = link.GetAttribute("attributeid");
    if (!Scenario || !Scenario.SelectSingleNode("op:scenario/op:attributes/op:attribute[@attributeid = " +
                                                XPathStringLiteral(child) + "]"))
      DetachNode(link);
  }
  // An unreadable type becomes 0 and an out-of-range one moves to the nearest end, so 7 becomes 3.
  Type = std::clamp(StrToIntDef(Attribute.GetAttribute("attributetypeid"), 0), 0, 3);
  Name = Attribute.GetAttribute("name");
  Description = ReplaceBr(Attribute.GetAttribute("description"), "\n");
  Filter.clear();
  // Members has to be rebuilt before the rows, because FillRows takes each tick from it.
  RebuildMembers();
  FillRows();
  Modified = false;
}

// Collects the linked ids, preferring attributeid and falling back to applicationid when that is
// missing or blank. Both sorts of id share one set.
void TAttributePropertiesEdit::RebuildMembers() {
  Members.clear();
  for (const TXMLNode& link : Attribute.SelectNodes("op:attributelink"))
    Members.insert(link.HasAttribute("attributeid") && !link.GetAttribute("attributeid").empty()
                       ? link.GetAttribute("attributeid")
                       : link.GetAttribute("applicationid"));
}

// Rebuilds the visible rows for the current type, with ticks taken from Members. Ticks that exist
// only in Rows are lost, so SaveChecks has to run first if they are to survive.
void TAttributePropertiesEdit::FillRows() {
  Rows.clear();
  const auto add = [this](std::string caption, std::string id, int kind) {
    TAttributeRow row{std::move(caption), std::move(id), kind, false};
    row.Checked = Members.count(row.Id) > 0;
    Rows.push_back(std::move(row));
  };
  if (Type == 0) {
    if (FBidders)
      for (const TXMLNode& attendee : FBidders(Event))
        add(GetUserDisplayName(attendee), attendee.GetAttribute("eventattendeeid"), 0);
    // The edited attribute is left out so that it cannot be linked to itself, and deleted
    // attributes are not offered.
    const std::string self = Attribute.GetAttribute("attributeid");
    if (Scenario)
      for (const TXMLNode& other : Scenario.SelectNodes("op:scenario/op:attributes/op:attribute[@attributetypeid = \"0\"]"))
        if (other.GetAttribute("attributeid") != self && !other.HasAttribute("deleted"))
          add(other.GetAttribute("name"), other.GetAttribute("attributeid"), 4);
  } else if (Type == 1) {
    // The double slash finds groups at any depth, so nested groups get rows as well.
    for (const TXMLNode& group : Event.SelectNodes("op:itemgroups//op:itemgroup"))
      add(ItemGroupPathCaption(group), group.GetAttribute("boitemgroupid"), 1);
  } else if (Type == 2) {
    for (const TXMLNode& item : Event.SelectNodes("op:items/op:item"))
      add(item.GetAttribute("name"), item.GetAttribute("boitemid"), 2);
  } else {
    for (const TXMLNode& entry : Event.SelectNodes("op:itemgroups//op:itemgroup/op:itemgroupitem"))
      add(ItemGroupItemPathCaption(entry, Event), entry.GetAttribute("boitemgroupitemid"), 3);
  }
  // Other attributes (kind 4) come after the bidders; within each part captions are ordered
  // without regard to case, and equal captions keep their document order.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TAttributeRow& a, const TAttributeRow& b) {
    if ((a.Kind == 4) != (b.Kind == 4)) return b.Kind == 4;
    return AnsiCompareText(a.Caption, b.Caption) < 0;
  });
  // The filter is a case-insensitive substring match, so "nor" keeps "North". Hidden rows leave
  // Rows only; their links and Members entries remain.
  if (!Filter.empty()) {
    const std::string needle = AnsiLowerCase(Filter);
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(),
                              [&needle](const TAttributeRow& row) {
                                return AnsiLowerCase(row.Caption).find(needle) == std::string::npos;
                              }),
               Rows.end());
  }
}

// Brings the links in line with the ticks by acting only where a row and Members disagree. Links
// of rows hidden by the filter are not touched. Members is rebuilt at the end, so calling this
// again without new ticks changes nothing.
void TAttributePropertiesEdit::SaveChecks() {
  for (const TAttributeRow& row : Rows) {
    const char* key = row.Kind == 4 ? "attributeid" : "applicationid";
    const bool member = Members.count(row.Id) > 0;
    if (row.Checked && !member) {
      AppendElementNS(Attribute, "op:attributelink", {}, OptimizationNamespaceURI).SetAttribute(key, row.Id);
    } else if (!row.Checked && member) {
      for (const TXMLNode& link : Attribute.SelectNodes(std::string("op:attributelink[@") + key + " = " +
                                                        XPathStringLiteral(row.Id) + "]"))
        DetachNode(link);
    }
  }
  RebuildMembers();
}

void TAttributePropertiesEdit::SetType(int type) {
  type = std::clamp(type, 0, 3);
  if (type == Type) return;
  // The existing links name objects of the old type and would mean nothing under the new one, so
  // they are dropped, as is the filter. Choosing the current type again returns earlier and keeps
  // them.
  for (const TXMLNode& link : Attribute.SelectNodes("op:attributelink")) DetachNode(link);
  Members.clear();
  Filter.clear();
  Type = type;
  FillRows();
  Modified = true;
}

void TAttributePropertiesEdit::ApplyFilter(const std::string& text) {
  // Stores the ticks before the rows are replaced; otherwise whatever was ticked under the
  // previous filter would be lost.
  SaveChecks();
  Filter = text;
  FillRows();
}

// Works on the visible rows only, so with a filter set the hidden ones keep their state. The links
// follow at the next SaveChecks.
void TAttributePropertiesEdit::CheckAll(bool checked) {
  for (TAttributeRow& row : Rows)
    if (row.Checked != checked) {
      row.Checked = checked;
      Modified = true;
    }
}

void TAttributePropertiesEdit::SetChecked(int row, bool checked) {
  if (row < 0 || row >= static_cast<int>(Rows.size()) || Rows[row].Checked == checked) return;
  Rows[row].Checked = checked;
  Modified = true;
}

void TAttributePropertiesEdit::Validate() {
  // The walk below reads link elements, not rows, so current ticks must be written first.
  SaveChecks();
  if (Type != 0) return;
  const std::string self = Attribute.GetAttribute("attributeid");
  // The attribute's stored element stands for the one being edited wherever the check meets it.
  const auto resolve = [this, &self](const std::string& id) -> TXMLNode {
    if (id == self) return Attribute;
    if (!Scenario) return {};
    return Scenario.SelectSingleNode("op:scenario/op:attributes/op:attribute[@attributeid = " + XPathStringLiteral(id) + "]");
  };
  const auto bidderName = [this](const std::string& id) {
    return GetUserDisplayName(Event.SelectSingleNode("op:attendees/op:attendee[@eventattendeeid = " + XPathStringLiteral(id) + "]"));
  };
  // Walks everything reachable from one attribute and raises as soon as a bidder or an attribute
  // turns up twice. If A links to B and C and both link to D, the second D raises. The sets are
  // new for each root, so two unrelated attributes may share a bidder.
  const auto checkRoot = [&](const TXMLNode& root) {
    std::set<std::string> bidders;
    std::set<std::string> attributes{root.GetAttribute("attributeid")};
    std::function<void(const TXMLNode&)> visit = [&](const TXMLNode& attribute) {
      for (const TXMLNode& link : attribute.SelectNodes("op:attributelink[@applicationid]")) {
        const std::string id = link.GetAttribute("applicationid");
        if (!bidders.insert(id).second)
          throw EQuarnelError(Format(RuleText(AttributePropertiesNamespace, SErrorAttributeBidder), {bidderName(id)}));
      }
      for (const TXMLNode& link : attribute.SelectNodes("op:attributelink[@attributeid]")) {
        const std::string id = link.GetAttribute("attributeid");
        const TXMLNode child = resolve(id);
        // The id is recorded before the child is visited, which ends the walk on a cycle: with A
        // to B to A, the root A is already in the set and the second meeting raises.
        if (!attributes.insert(id).second)
          throw EQuarnelError(Format(RuleText(AttributePropertiesNamespace, SErrorAttributeAttribute),
                                     {child ? child.GetAttribute("name") : id}));
        // A link to an attribute the scenario no longer has names nobody.
        if (child) visit(child);
      }
    };
    visit(root);
  };
  bool seen = false;
  if (Scenario)
    for (const TXMLNode& stored : Scenario.SelectNodes("op:scenario/op:attributes/op:attribute")) {
      if (stored.GetAttribute("attributeid") == self) {
        seen = true;
        checkRoot(Attribute);
      } else if (StrToIntDef(stored.GetAttribute("attributetypeid"), 0) == 0) {
        checkRoot(stored);
      }
    }
  // A new attribute is not in the scenario yet, and there may be no scenario at all, so it is then
  // checked on its own.
  if (!seen) checkRoot(Attribute);
}

std::string TAttributePropertiesEdit::GetAttributeXml() {
  Attribute.SetAttribute("attributetypeid", std::to_string(Type));
  Attribute.SetAttribute("name", Name);
  std::string description = Description;
  // Carriage returns go first, so a line end of "\r\n" turns into one break.
  description.erase(std::remove(description.begin(), description.end(), '\r'), description.end());
  Attribute.SetAttribute("description", ReplaceWithBr(description, "\n"));
  SaveChecks();
  return Attribute.Xml();
}

// ---- Adjustments ---------------------------------------------------------------------------------

void TAdjustmentPropertiesEdit::Load(const std::string& adjustmentXml, const TXMLNode& event, const TXMLNode& scenario) {
  Adjustment = ParseOrNew(adjustmentXml, NewAdjustmentXml(NewGuidString()));
  Event = event;
  Scenario = scenario;
  Items.ApplyIndividuallyVisible = false;
  Items.Load(Adjustment, event, scenario);
  Bidders.Load(Adjustment, event, scenario);
  Exact = Adjustment.GetAttribute("units") == "money";
  if (Exact) {
    // Only one of the two numbers is used: BidAmount for money, Percent otherwise, and the other
    // is set to 0.
    BidAmount = static_cast<double>(XmlStrToFloat(Adjustment.GetAttribute("amount")));
    Percent = 0;
  } else {
    // A percent attribute takes precedence over amount when the element has one; GetAdjustmentXml
    // writes only amount.
    const std::string stored = Adjustment.HasAttribute("percent") ? Adjustment.GetAttribute("percent") : Adjustment.GetAttribute("amount");
    Percent = std::clamp(static_cast<double>(XmlStrToFloatDef(stored, 0)), -100.0, 100.0);
    BidAmount = 0;
  }
  Name = Adjustment.GetAttribute("name");
  NameTyped = Adjustment.GetAttribute("customname") == "1";
  RefreshName();
  // A new adjustment counts as modified from the start, so it can be kept without a further
  // change.
  Modified = adjustmentXml.empty();
}

std::string TAdjustmentPropertiesEdit::DefaultName() const {
  return PairName(AdjustmentPropertiesNamespace, "_CFormatName|Adjustment: %s / %s", Bidders.GetSelectionText(),
                  Items.GetSelectionText());
}

void TAdjustmentPropertiesEdit::RefreshName() {
  if (!NameTyped) Name = DefaultName();
}

// Only a money amount is refused for bid type 2; a percentage passes with any bid type.
void TAdjustmentPropertiesEdit::Validate() const {
  if (Exact && Items.GetBidType() == 2)
    throw EQuarnelError(RuleText(AdjustmentPropertiesNamespace, SErrorFixedAmountOnBothItemAndFreight));
}

std::string TAdjustmentPropertiesEdit::GetAdjustmentXml() const {
  Items.Save(Adjustment);
  Bidders.Save(Adjustment);
  Adjustment.SetAttribute("name", Name);
  Adjustment.SetAttribute("customname", NameTyped ? "1" : "0");
  if (Exact) {
    Adjustment.SetAttribute("amount", FloatToXmlStr(BidAmount));
    Adjustment.SetAttribute("units", "money");
  } else {
    // Limited again because Percent may have been changed since Load; 150 is stored as 100.
    Adjustment.SetAttribute("amount", FloatToXmlStr(std::clamp(Percent, -100.0, 100.0)));
    Adjustment.SetAttribute("units", "percent");
  }
  // Without this, an old percent attribute would win over the amount just written at the next
  // Load.
  Adjustment.RemoveAttribute("percent");
  return Adjustment.Xml();
}
