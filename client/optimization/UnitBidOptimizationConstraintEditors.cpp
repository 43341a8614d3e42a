/*
 * Holds the editing state of allocation, limit, exclusion and custom constraints, and of a single
 * allocation portion. Load parses the XML into an element and fills the fields, the change methods
 * keep dependent fields in step, and the Get...Xml methods write the fields back as text. The
 * element is more than input: several editors park values in it while a field is disabled. Default
 * names follow the selection until the user has typed a name. The end of the code reads and
 * compares the password for custom constraints.
 */
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"
#include "platform/xml/XmlXslt.h"

namespace {

void EnsureOp(const TXMLNode& node) {
  if (node) EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
}

std::string Tr(const char* ns, const char* literal) { return Translate(ns, literal); }

// A name made of the kind's pattern, the bidders and the items.
std::string RuleName(const char* ns, const char* pattern, const std::string& bidders, const std::string& items) {
  // An empty selection text is replaced by the undefined caption, so the name has no blank part.
  return Format(Tr(ns, pattern), {bidders.empty() ? Tr(ns, SUndefinedBidder) : bidders,
                                  items.empty() ? Tr(ns, SUndefinedItem) : items});
}

// The position in this table is the value of Units, and Validate treats 2 and 3 as the percent
// units, so the order must not change alone.
constexpr const char* LimitUnits[4] = {"units", "money", "percentunits", "percentmoney"};
// Index 0 is the empty type, which is also what a missing or unknown attribute is read as.
constexpr const char* AmountTypes[3] = {"", "min", "max"};

int IndexOf(const std::string& value, const char* const* values, int count, int absent) {
  for (int i = 0; i < count; ++i)
    if (value == values[i]) return i;
  return absent;
}

}  // namespace

// The result points into the ConstraintEditorKinds table, so the caller must not free it; a type
// without an entry gives null.
const TConstraintEditorKind* ConstraintEditorKind(int type) {
  for (const TConstraintEditorKind& kind : ConstraintEditorKinds)
    if (kind.Type == type) return &kind;
  return nullptr;
}

bool ConstraintEditorBuilt(int type) { return ConstraintEditorKind(type) != nullptr; }

// The type is used only for an empty text, which starts a new element. An existing constraint
// keeps the type it has, and it is not compared with the argument.
TXMLNode ParseConstraint(const std::string& constraintXml, int type) {
  const TXMLNode element = LoadXML(constraintXml.empty() ? Format("<op:constraint xmlns:op=\"quarnel-optimization-1.0\" "
                                                                   "constrainttypeid=\"%d\" />", {type})
                                                         : constraintXml);
  EnsureOp(element);
  return element;
}

// ---- Allocation ------------------------------------------------------------------------------------

void TAllocationConstraintEdit::Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario) {
  Constraint = ParseConstraint(constraintXml, 1);
  Event = event;
  Scenario = scenario;
  EnsureOp(Event);
  Items.ApplyIndividuallyVisible = true;
  Items.Load(Constraint, event, scenario);
  Name = Constraint.GetAttribute("name");
  NameTyped = Constraint.GetAttribute("customname") == "1";
  Tolerance = static_cast<double>(ReadAllocationTolerance(Constraint));
  MoneyUnits = Constraint.GetAttribute("units") == "money";
  // Comes after the other fields, because the rows use Event, Scenario and Tolerance, and the name
  // uses Items and NameTyped.
  Rebuild();
  Modified = false;
}

// Builds the display texts of one row. With a tolerance of 5, a share of 30 shows as "25 - 35%"
// and one of 98 as "93 - 100%", as the range is cut at 0 and 100.
TAllocationRow TAllocationConstraintEdit::MakeRow(const TXMLNode& portion, double percent, bool remainder) const {
  TAllocationRow row;
  // The remainder has no id, so FindPortion finds nothing for it and it cannot be replaced or
  // deleted as a portion.
  row.AllocationId = remainder ? "" : portion.GetAttribute("allocationid");
  row.Percent = percent;
  row.Remainder = remainder;
  // A full award has no range; it shows as "100%" whatever the tolerance.
  const double t = percent >= 100 ? 0 : Tolerance;
  const double low = std::max(0.0, percent - t);
  const double high = std::min(100.0, percent + t);
  row.AwardText = low != high ? FloatToStr(low) + " - " + FloatToStr(high) + "%" : FloatToStr(low) + "%";
  // A named bidder wins over a bidder attribute. An attribute can be resolved only with a
  // scenario; without one the row reads as "(any)".
  if (const std::string bidder = portion.GetAttribute("eventattendeeid"); !bidder.empty()) {
    row.Bidders = GetUserDisplayName(
        Event.SelectSingleNode("op:attendees/op:attendee[@eventattendeeid = " + XPathStringLiteral(bidder) + "]"));
  } else if (const std::string attribute = portion.GetAttribute("eventattendeeattributeid"); !attribute.empty() && Scenario) {
    EnsureOp(Scenario);
    row.Bidders = GetNodeText(Scenario, "op:scenario/op:attributes/op:attribute[(@attributetypeid = \"0\") and (@attributeid = " +
                                            XPathStringLiteral(attribute) + ")]/@name");
  } else {
    row.Bidders = Tr(AllocationConstraintNamespace, "_CCaptionUnspecifiedBidder|(any)");
  }
  row.BidderCount = portion.HasAttribute("biddercount") ? portion.GetAttribute("biddercount")
                                                        : Tr(AllocationConstraintNamespace, "_CCaptionUnlimitedBidders|(any)");
  std::string label = row.AwardText + "  " + row.Bidders;
  // 27 characters plus three dots make 30 again. Counting characters instead of bytes keeps a
  // multi-byte letter whole.
  if (Utf8CharacterCount(label) > 30) label = Utf8Left(label, 27) + "...";
  row.SliceLabel = label;
  return row;
}

// Derives Rows and the sum afresh from the constraint element, so it has to follow each change to
// the portions. Shares of 50 and 30 sum to 80 and get a remainder row of 20; from 100 on there is
// no remainder row.
void TAllocationConstraintEdit::Rebuild() {
  Rows.clear();
  FSum = 0;
  TXMLNode remainder;
  for (const TXMLNode& portion : Constraint.SelectNodes("op:allocation")) {
    if (!portion.HasAttribute("percent")) {
      // Only the first portion without a percentage serves as the remainder.
      if (!remainder) remainder = portion;
      continue;
    }
    const double percent = static_cast<double>(XmlStrToFloatDef(portion.GetAttribute("percent"), 0));
    Rows.push_back(MakeRow(portion, percent, false));
    FSum += percent;
  }
  if (FSum < 100) {
    // This element exists for editing only; GetConstraintXml strips it again.
    if (!remainder) remainder = AppendElementNS(Constraint, "op:allocation", {}, OptimizationNamespaceURI);
    Rows.push_back(MakeRow(remainder, 100 - FSum, true));
  }
  // Largest share first, with ties ordered by bidder text. The default name lists the shares in
  // this order, so it is refreshed after the sort.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TAllocationRow& a, const TAllocationRow& b) {
    if (a.Percent != b.Percent) return a.Percent > b.Percent;
    return AnsiCompareText(a.Bidders, b.Bidders) < 0;
  });
  RefreshName();
}

// Two rows of 60 and 40 add " (60 / 40)" to the name; a single row adds nothing.
std::string TAllocationConstraintEdit::DefaultName() const {
  std::string suffix;
  if (Rows.size() >= 2) {
    suffix = " (";
    for (size_t i = 0; i < Rows.size(); ++i) suffix += (i ? " / " : "") + FloatToStr(Rows[i].Percent);
    suffix += ")";
  }
  return Items.GetSelectionText() + " " + Tr(AllocationConstraintNamespace, "_CNameAllocation|Allocation") + suffix;
}

void TAllocationConstraintEdit::RefreshName() {
  if (!NameTyped) Name = DefaultName();
}

TXMLNode TAllocationConstraintEdit::FindPortion(const std::string& allocationId) const {
  // Without this check an empty id would match a portion whose allocationid is present but empty.
  if (allocationId.empty()) return {};
  return Constraint.SelectSingleNode("op:allocation[@allocationid = " + XPathStringLiteral(allocationId) + "]");
}

void TAllocationConstraintEdit::ApplyPortion(const std::string& foundId, const std::string& portionXml) {
  const TXMLNode returned = LoadXML(portionXml);
  const TXMLNode found = FindPortion(foundId);
  // A portion that limits neither the bidder nor the number of bidders says no more than the
  // remainder does. It is removed, and its share flows back: beside a portion of 60, an
  // unrestricted 40 becomes the remainder of 40.
  const bool restricted = returned.HasAttribute("eventattendeeid") || returned.HasAttribute("eventattendeeattributeid") ||
                          returned.HasAttribute("biddercount");
  if (!restricted) {
    if (found) found.ParentNode().RemoveChild(found);
  } else if (found) {
    ReplaceNode(found, returned);
  } else {
    // With no portion under the given id, the returned one is added as new.
    AppendNodeCopy(returned, Constraint, true);
  }
  Rebuild();
  Modified = true;
}

void TAllocationConstraintEdit::DeletePortion(const std::string& allocationId) {
  // The freed share moves to the remainder when Rebuild sums the portions again.
  if (const TXMLNode found = FindPortion(allocationId)) found.ParentNode().RemoveChild(found);
  Rebuild();
  Modified = true;
}

bool TAllocationConstraintEdit::CanFinish() const {
  // A lone remainder row means that nothing has been allocated yet, so there is nothing to save.
  return Modified && !Name.empty() && (Rows.size() > 1 || (Rows.size() == 1 && !Rows[0].Remainder));
}

std::string TAllocationConstraintEdit::GetConstraintXml() const {
  // Saving into a clone leaves the remainder element in place for the open editor.
  const TXMLNode copy = Constraint.CloneNode(true);
  Items.Save(copy);
  copy.SetAttribute("name", Name);
  copy.SetAttribute("customname", NameTyped ? "1" : "0");
  copy.SetAttribute("tolerance", FloatToXmlStr(Tolerance));
  copy.SetAttribute("units", MoneyUnits ? "money" : "units");
  // The remainder follows from the other percentages and is created again on loading, so it is not
  // stored.
  for (const TXMLNode& portion : copy.SelectNodes("op:allocation[not(@percent)]")) copy.RemoveChild(portion);
  return copy.Xml();
}

// ---- One portion --------------------------------------------------------------------------------------

void TAllocationPortionEdit::Load(const std::string& allocationXml, const TXMLNode& event, const TXMLNode& scenario,
                                  const TXMLNode& constraint) {
  // An empty text starts a new portion with a fresh id, which later lets the constraint editor
  // find it.
  Portion = LoadXML(allocationXml.empty() ? NewAllocationXml(NewGuidString()) : allocationXml);
  EnsureOp(Portion);
  double others = 0;
  const std::string id = Portion.GetAttribute("allocationid");
  if (constraint) {
    EnsureOp(constraint);
    // The portion's own share is left out, so it can keep what it has. Others of 30 and 25 leave a
    // maximum of 45, which is also the starting value for a portion without a percentage. The
    // editor's remainder element has no id and is passed over.
    for (const TXMLNode& portion : constraint.SelectNodes("op:allocation[@allocationid]"))
      if (portion.GetAttribute("allocationid") != id)
        others += static_cast<double>(XmlStrToFloatDef(portion.GetAttribute("percent"), 0));
  }
  MaxPercent = std::max(0.0, 100 - others);
  Percent = Portion.HasAttribute("percent") ? static_cast<double>(XmlStrToFloatDef(Portion.GetAttribute("percent"), 0))
                                            : MaxPercent;
  Bidders.Load(Portion, event, scenario);
  if (Portion.HasAttribute("biddercount")) {
    // A count that is no whole number is refused before the dialog shows.
    (void)StrToInt(Portion.GetAttribute("biddercount"));
    SpecifyChecked = true;
    AnyChecked = false;
  } else {
    SpecifyChecked = false;
    AnyChecked = true;
  }
  BidderChanged();
  // Must stay last, because BidderChanged marks the portion as modified.
  Modified = false;
}

void TAllocationPortionEdit::BidderChanged() {
  // For selection kind 1 a bidder count does not apply, so neither radio is checked. As "any" is
  // not checked either, RefreshCount leaves the count attributes in the element, and a change to
  // another kind brings them back from there.
  if (Bidders.GetSelectionKind() == 1) {
    CountRadiosEnabled = false;
    SpecifyChecked = AnyChecked = false;
  } else {
    CountRadiosEnabled = true;
    SpecifyChecked = Portion.HasAttribute("biddercount");
    AnyChecked = !SpecifyChecked;
  }
  RefreshCount();
  Modified = true;
}

// Ignored while the radios are disabled. Choosing "any" deletes the stored count, so a later
// return to "specify" starts at 1.
void TAllocationPortionEdit::SetSpecify(bool specify) {
  if (!CountRadiosEnabled) return;
  SpecifyChecked = specify;
  AnyChecked = !specify;
  RefreshCount();
  Modified = true;
}

void TAllocationPortionEdit::RefreshCount() {
  // KindEnabled still describes the state before the change here. The entered values must be
  // stored before it is recomputed, or the branch below would reload old ones over them.
  if (KindEnabled) SetAttribute(Portion, "biddercounttype", AmountTypes[std::clamp(KindIndex, 0, 2)]);
  if (KindEnabled) SetAttribute(Portion, "biddercount", Trim(CountText));
  KindEnabled = CountRadiosEnabled && SpecifyChecked;
  if (KindEnabled) {
    KindIndex = IndexOf(Portion.GetAttribute("biddercounttype"), AmountTypes, 3, 0);
    // A missing or unreadable count becomes 1.
    const int count = StrToIntDef(Portion.GetAttribute("biddercount"), 1);
    CountText = std::to_string(count);
  } else {
    KindIndex = -1;
    CountText.clear();
  }
  if (AnyChecked) {
    Portion.RemoveAttribute("biddercounttype");
    Portion.RemoveAttribute("biddercount");
  }
}

bool TAllocationPortionEdit::CanFinish() const {
  // A blank count blocks finishing only while its field is enabled.
  return Modified && Bidders.IsSelectionValid() && !(KindEnabled && Trim(CountText).empty());
}

std::string TAllocationPortionEdit::GetAllocationXml() const {
  // The method is const but still writes to the element that Portion refers to, so a call changes
  // the working data.
  Portion.SetAttribute("percent", FloatToXmlStr(Percent));
  Bidders.Save(Portion);
  if (SpecifyChecked && KindEnabled) {
    SetAttribute(Portion, "biddercounttype", AmountTypes[std::clamp(KindIndex, 0, 2)]);
    const double count = static_cast<double>(XmlStrToFloatDef(Trim(CountText), 1));
    // Fractions are cut off, so "3.7" is saved as 3; an unreadable text is saved as 1.
    Portion.SetAttribute("biddercount", std::to_string(static_cast<long long>(std::trunc(count))));
  } else {
    // This also clears a count that was kept in the element while selection kind 1 had it
    // disabled.
    Portion.RemoveAttribute("biddercounttype");
    Portion.RemoveAttribute("biddercount");
  }
  return Portion.Xml();
}

// ---- Limit -------------------------------------------------------------------------------------------

void TLimitConstraintEdit::Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario) {
  Constraint = ParseConstraint(constraintXml, 2);
  Event = event;
  Scenario = scenario;
  Items.Load(Constraint, event, scenario);
  Bidders.Load(Constraint, event, scenario);
  Name = Constraint.GetAttribute("name");
  NameTyped = Constraint.GetAttribute("customname") == "1";
  AmountType = IndexOf(Constraint.GetAttribute("amounttype"), AmountTypes, 3, 0);
  Units = IndexOf(Constraint.GetAttribute("units"), LimitUnits, 4, 0);
  Amount = static_cast<double>(XmlStrToFloatDef(Constraint.GetAttribute("amount"), 0));
  ApplyBidderIndividually = Constraint.GetAttribute("applybidderindividually") == "1";
  ApplyAwardedBidders = Constraint.GetAttribute("applyawardedbidders") == "1";
  // Starting as enabled makes UpdateChecks write the loaded values to the element before it
  // decides which checks apply.
  ApplyBidderIndividuallyEnabled = ApplyAwardedBiddersEnabled = true;
  UpdateChecks();
  RefreshName();
  Modified = false;
}

// The element remembers a check while it is disabled. If "individually" is checked under kind 2
// and the kind becomes 1, the element keeps "1" and the field is cleared; back at kind 2 it is
// checked again. Storing must therefore come before the enabled flag changes.
void TLimitConstraintEdit::UpdateChecks() {
  const int kind = Bidders.GetSelectionKind();
  if (ApplyBidderIndividuallyEnabled) Constraint.SetAttribute("applybidderindividually", ApplyBidderIndividually ? "1" : "0");
  ApplyBidderIndividuallyEnabled = kind == 2;
  ApplyBidderIndividually = ApplyBidderIndividuallyEnabled && Constraint.GetAttribute("applybidderindividually") == "1";
  if (ApplyAwardedBiddersEnabled) Constraint.SetAttribute("applyawardedbidders", ApplyAwardedBidders ? "1" : "0");
  ApplyAwardedBiddersEnabled = kind != 1;
  ApplyAwardedBidders = ApplyAwardedBiddersEnabled && Constraint.GetAttribute("applyawardedbidders") == "1";
}

std::string TLimitConstraintEdit::DefaultName() const {
  return RuleName(LimitConstraintNamespace, "_CFormatName|Limit: %s / %s", Bidders.GetSelectionText(),
                  Items.GetSelectionText());
}

void TLimitConstraintEdit::RefreshName() {
  if (!NameTyped) Name = DefaultName();
}

// The bounds themselves pass: 0 in all units and 100 in the percent units. GetConstraintXml does
// not call this, so the caller has to do so before saving.
void TLimitConstraintEdit::Validate() const {
  if (Amount < 0) throw EQuarnelError(Tr(LimitConstraintNamespace, SErrorAmountBelowZero));
  if ((Units == 2 || Units == 3) && Amount > 100) throw EQuarnelError(Tr(LimitConstraintNamespace, SErrorPercentOverMax));
}

std::string TLimitConstraintEdit::GetConstraintXml() const {
  Items.Save(Constraint);
  Bidders.Save(Constraint);
  Constraint.SetAttribute("name", Name);
  Constraint.SetAttribute("customname", NameTyped ? "1" : "0");
  // The clamp keeps an index outside the table, such as -1 for no choice, from reading past its
  // ends.
  SetAttribute(Constraint, "amounttype", AmountTypes[std::clamp(AmountType, 0, 2)]);
  Constraint.SetAttribute("amount", FloatToXmlStr(Amount));
  Constraint.SetAttribute("units", LimitUnits[std::clamp(Units, 0, 3)]);
  // A disabled check reads as false and is saved as 0, whatever value the element had remembered.
  Constraint.SetAttribute("applybidderindividually", ApplyBidderIndividually ? "1" : "0");
  Constraint.SetAttribute("applyawardedbidders", ApplyAwardedBidders ? "1" : "0");
  return Constraint.Xml();
}

// ---- Exclusion ---------------------------------------------------------------------------------------

void TExclusionConstraintEdit::Load(const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario) {
  Constraint = ParseConstraint(constraintXml, 5);
  Event = event;
  Scenario = scenario;
  Items.Load(Constraint, event, scenario);
  // The bid type is not this kind's: the element keeps what it had.
  Items.BidTypeVisible = false;
  Bidders.Load(Constraint, event, scenario);
  Name = Constraint.GetAttribute("name");
  NameTyped = Constraint.GetAttribute("customname") == "1";
  const int count = StrToIntDef(Constraint.GetAttribute("maxbidders"), 0);
  // A positive maxbidders is what marks the multi-way type. With maxbidders="3" the remembered
  // count is 3, and RefreshType then puts "3" into the text.
  MultiWay = count > 0;
  RememberedCount = std::max(1, count);
  // Must be false before RefreshType, which fills the text only on the step from disabled to
  // enabled.
  CountEnabled = false;
  CountText.clear();
  RefreshType();
  RefreshName();
  Modified = false;
}

// Acts on the change between enabled and disabled only, so a repeated call does not overwrite a
// count being typed.
void TExclusionConstraintEdit::RefreshType() {
  const int kind = Bidders.GetSelectionKind();
  // The type is not remembered: after kind 1 it stays off until SetMultiWay turns it on again.
  if (kind == 1) MultiWay = false;
  TypeEnabled = kind != 1;
  const bool enable = TypeEnabled && MultiWay;
  if (enable && !CountEnabled) {
    CountText = std::to_string(RememberedCount);
  } else if (!enable && CountEnabled) {
    // Keeps the typed count for the next time the field is enabled, rounded and at least 1; an
    // unreadable text keeps the previous count.
    RememberedCount = std::max(1, static_cast<int>(std::lround(XmlStrToFloatDef(Trim(CountText), RememberedCount))));
    CountText.clear();
  }
  CountEnabled = enable;
}

void TExclusionConstraintEdit::SetMultiWay(bool multiWay) {
  if (!TypeEnabled) return;
  // Set before RefreshType, which derives the state of the count field from it.
  MultiWay = multiWay;
  RefreshType();
  RefreshName();
  Modified = true;
}

std::string TExclusionConstraintEdit::DefaultName() const {
  return RuleName(ExclusionConstraintNamespace, "_CFormatName|Exclusion: %s / %s", Bidders.GetSelectionText(),
                  Items.GetSelectionText());
}

void TExclusionConstraintEdit::RefreshName() {
  if (!NameTyped) Name = DefaultName();
}

std::string TExclusionConstraintEdit::GetConstraintXml() const {
  Items.Save(Constraint);
  Bidders.Save(Constraint);
  Constraint.SetAttribute("name", Name);
  Constraint.SetAttribute("customname", NameTyped ? "1" : "0");
  if (MultiWay) {
    const double count = CountEnabled ? static_cast<double>(XmlStrToFloatDef(Trim(CountText), RememberedCount)) : RememberedCount;
    // Halves round away from zero, so "2.5" is saved as 3, and "0" is raised to 1. Both arguments
    // of max must be long, the type lround returns.
    Constraint.SetAttribute("maxbidders", std::to_string(std::max(1L, std::lround(count))));
  } else {
    // Load takes a missing attribute as not multi-way.
    Constraint.RemoveAttribute("maxbidders");
  }
  return Constraint.Xml();
}

// ---- Custom --------------------------------------------------------------------------------------------

std::string TCustomConstraintEdit::SkeletonStylesheet() {
  // The starting point for both stylesheets: text output and an empty template for op:scenario,
  // which yields nothing until it is filled in.
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:op=\"quarnel-optimization-1.0\">\n"
         "\n"
         "\t<xsl:output method=\"text\"/>\n"
         "\n"
         "\t<xsl:param name=\"GEvent\"/>\n"
         "\n"
         "\t<xsl:template match=\"op:scenario\">\n"
         "\t</xsl:template>\n"
         "\n"
         "</xsl:stylesheet>";
}

void TCustomConstraintEdit::Load(const std::string& constraintXml, const TXMLNode& event) {
  // Unlike ParseConstraint, this has no starting element for an empty text, so the caller must
  // pass a complete constraint.
  Constraint = LoadXML(constraintXml);
  EnsureOp(Constraint);
  Event = event;
  Name = Constraint.GetAttribute("name");
  // XML parsers turn raw line breaks in attribute values into spaces, so the texts are stored with
  // break marks and converted here.
  Description = ReplaceBr(Constraint.GetAttribute("description"), "\n");
  ConstraintText = ReplaceBr(Constraint.GetAttribute("constraintxsl"), "\n");
  DataText = ReplaceBr(Constraint.GetAttribute("dataxsl"), "\n");
  if (ConstraintText.empty()) ConstraintText = SkeletonStylesheet();
  if (DataText.empty()) DataText = SkeletonStylesheet();
  Modified = false;
}

// Parses and compiles both texts without running them. A blank text passes, and the first failure
// is thrown again under a message that tells which of the two it concerns.
void TCustomConstraintEdit::CheckStylesheets() const {
  const auto check = [](const std::string& text, const char* message) {
    if (Trim(text).empty()) return;
    try {
      (void)TXSLTemplate::Compile(LoadXML(text), TXSLPolicy::ServiceData);
    } catch (const std::exception& error) {
      throw EQuarnelError(Format(Tr(CustomConstraintNamespace, message), {std::string(error.what())}));
    }
  };
  check(ConstraintText, SErrorInvalidConstraintText);
  check(DataText, SErrorInvalidDataText);
}

std::string TCustomConstraintEdit::GetConstraintXml() const {
  const auto br = [](std::string text) {
    // Carriage returns go first, so "\r\n" becomes a single break mark with nothing left over, and
    // Load turns it back into "\n".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return ReplaceWithBr(text, "\n");
  };
  Constraint.SetAttribute("name", Name);
  Constraint.SetAttribute("description", br(Description));
  Constraint.SetAttribute("constraintxsl", br(ConstraintText));
  Constraint.SetAttribute("dataxsl", br(DataText));
  return Constraint.Xml();
}

std::string TCustomConstraintEdit::EventText() const { return Event ? PrettyPrintXML(Event.Xml()) : std::string(); }

// A missing key and a missing value both give an empty text, which CustomConstraintPasswordMatches
// refuses.
std::string StoredCustomConstraintPassword() {
  TRegistry registry(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(std::string("\\") + CustomConstraintPasswordKey)) return {};
  return registry.ValueExists(CustomConstraintPasswordValue) ? registry.ReadString(CustomConstraintPasswordValue) : "";
}

bool CustomConstraintPasswordMatches(const std::string& entered, const std::string& stored) {
  if (stored.empty() || entered.empty()) return false;
  // The stored text is in encrypted form, so the entry is encrypted the same way and the results
  // are compared; the stored one is not decrypted.
  return EncryptText(entered, true) == stored;
}
