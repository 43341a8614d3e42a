/*
 * Turns one lot of an event into a page and the prices typed there back into a bid. The event is
 * copied under a root element, FWrapper, which both stylesheets take as input: the first supplies
 * the page, the second the changes applied to it. Prices travel the other way, from the page's
 * fields into FCurrentBid, which is totalled and then drawn again by ShowLot. The actions work on
 * FWrapper, FLotId and FCurrentBid, so a browser must be set and an event shown or a bid loaded
 * before they have an effect.
 */
#include "client/liveauction/UnitItemBidPanel.h"

#include <optional>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitBidSubmission.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitQuarnelTLB.h"
#include "platform/browser/IWebBrowser.h"

namespace {

constexpr const char* QuarnelNamespace = "quarnel-node-2.2";
constexpr const char* ActionFormName = "ActionForm";

// Skips text and comment nodes, so whitespace in the XML does not count as content. An empty node
// comes back for an empty node or one without element children.
TXMLNode FirstElementChild(const TXMLNode& node) {
  TXMLNode child = node ? node.FirstChild() : TXMLNode();
  while (child && child.NodeType() != NODE_ELEMENT) child = child.NextSibling();
  return child;
}

// A number for the current bid before it is totalled: the totalling reads the user's format.
std::string TypedText(Extended value) { return FloatToStr(value, FormatSettings()); }

// The first non-empty of these names the item in an error, so an item without a name still shows
// its part number or an id.
std::string ItemCaption(const TXMLNode& item) {
  for (const char* name : {"name", "partnumber", "itemid", "internalitemid"}) {
    const std::string value = GetAttribute(item, name);
    if (!value.empty()) return value;
  }
  return {};
}

}  // namespace

// Separators are dropped wherever they stand: with "," for thousands and "." for decimals,
// "1,250.50" reads as 1250.5 and "1,2" as 12. Trimming comes afterwards, so a text of nothing but
// separators counts as empty and gives false.
bool TryParseTypedAmount(const std::string& text, Extended& value) {
  const TFormatSettings& settings = FormatSettings();
  std::string cleaned;
  for (const char c : text)
    if (c != settings.ThousandSeparator) cleaned += c;
  cleaned = Trim(cleaned);
  return !cleaned.empty() && TryStrToFloat(cleaned, value, settings);
}

TItemBidPanel::TItemBidPanel() : FCurrentBid() {
  FUtilities.SetLanguage("en");
  FRenderer = std::make_unique<TProcessXMLDisplayWebBrowser>(GLocaleDefinitions);
  TXMLNode form;
  try {
    form = GetXslFormDefinition(ItemBidFormName);
  } catch (const EQuarnelError&) {
    // Both paths stay empty here, and ShowLot tests them before it uses a sheet.
    return;
  }
  const std::string href = StringReplace(GetAttribute(form, "href"), "\\", "/", rfReplaceAll);
  const std::string parser = StringReplace(GetAttribute(form, "parser"), "\\", "/", rfReplaceAll);
  if (!href.empty()) FViewPath = GXslRootFolder + href;
  if (!parser.empty()) FParserPath = GXslRootFolder + parser;
  FWorkingDirectory = ExtractFilePath(FViewPath);
  FBaseFolder = GWebRootFolder + ExtractFilePath(href);
}

// Defined here because the header only forward-declares the renderer's class, and unique_ptr needs
// the complete type to delete it.
TItemBidPanel::~TItemBidPanel() = default;

std::string TItemBidPanel::Translate(const char* literal) const {
  return ::Translate(ItemBidPanelTextNamespace, literal);
}

std::string TItemBidPanel::SessionUserId() const {
  if (!UserId.empty()) return UserId;
  return GQuarnelServer ? GQuarnelServer->UserId() : std::string();
}

void TItemBidPanel::Tell(const std::string& text, bool error) const {
  if (OnMessage)
    OnMessage(text, error);
  else
    PostUserNotice(text);
}

// The event is the first element under the root and ShowLot appends the current bid behind it, so
// this still finds the event while a bid is attached.
TXMLNode TItemBidPanel::EventElement() const { return FirstElementChild(FWrapper); }

// The result may be empty; the callers here then pass 0 as the attendee number.
std::string TItemBidPanel::GetAttendeeID() const {
  if (FWizard) return FLoadedAttendeeId;
  const TXMLNode event = EventElement();
  return event ? AttendeeIdOfUser(event, SessionUserId()) : std::string();
}

void TItemBidPanel::ClearItemBids() {
  FCurrentBid = TXMLNode();
  FHasTotal = false;
}

// The input is the wrapper's whole document, so a sheet sees the settings on the root and whatever
// is appended to it at that moment. The namespaces and the extension object must be in place
// before the transformation runs.
std::string TItemBidPanel::Transform(const std::string& path, bool withExtensions) const {
  TXSLProcessor processor = GetStylesheet(path).CreateProcessor();
  if (!withExtensions) return processor.Transform(FWrapper.OwnerDocument());
  SetDocumentSelectionNamespaces(FWrapper.OwnerDocument(), QuarnelDataNamespaceDeclarations);
  processor.AddObject(CreateXformixExtensionObject(), QuarnelExtensionsNamespace);
  return processor.Transform(FWrapper.OwnerDocument());
}

void TItemBidPanel::WrapEvent(const TXMLNode& eventNode) {
  // The wrapper holds a copy: the caller's document goes on changing with every poll.
  const TXMLNode wrapper = LoadXML(std::string("<root xmlns:qn=\"") + QuarnelNamespace + "\"/>");
  wrapper.SetAttribute("internallotid", IntToStr(FLotId));
  wrapper.SetAttribute("userid", SessionUserId());
  wrapper.SetAttribute("iswizard", FWizard ? "1" : "0");
  wrapper.SetAttribute("displayevaluator", FDisplayEvaluator ? "1" : "0");
  wrapper.SetAttribute("displayextendediteminfo", FDisplayExtendedItemInfo ? "1" : "0");
  wrapper.SetAttribute("workingdirectory", FWorkingDirectory);
  wrapper.AppendChild(eventNode.CloneNode(true));
  FWrapper = wrapper;
  EnsureQnSelection(FWrapper);
  const int type = StrToIntDef(GetAttribute(eventNode, "eventtype"), 0);
  // Types other than 1 and 2 are folded into 0; the sign of the shown percentage depends on this.
  FEventType = type == 1 || type == 2 ? type : 0;
  FWrapper.SetAttribute("updatestatus", "1");
}

// A node named "root" stands for the kept wrapper, and FWrapper itself is then updated; any other
// node is wrapped afresh. The typed fields are rewritten with refreshCode 0 alone, so other codes
// leave the user's text as it is.
void TItemBidPanel::ShowLot(const TXMLNode& eventNode, int lotId, int refreshCode) {
  if (!eventNode || !FBrowser) return;
  const int previous = FLotId;
  FLotId = lotId;
  if (eventNode.NodeName() != "root") {
    WrapEvent(eventNode);
  } else {
    FWrapper.SetAttribute("displayextendediteminfo", FDisplayExtendedItemInfo ? "1" : "0");
    // The caller's code counts only while the lot stays the same: code 2 for the lot already shown
    // gives "2", for another lot "0". A freshly wrapped event keeps the "1" set by WrapEvent.
    FWrapper.SetAttribute("updatestatus", IntToStr(previous == lotId ? refreshCode : 0));
  }
  FWrapper.SetAttribute("internallotid", IntToStr(lotId));
  // Typed values of another lot are dropped.
  if (FCurrentBid && StrToIntDef(GetAttribute(FCurrentBid, "internallotid"), 0) != lotId) ClearItemBids();
  TXMLNode appended;
  if (FCurrentBid) appended = FWrapper.AppendChild(FCurrentBid.CloneNode(true));
  // Takes the appended copy out again on every way out, exceptions included. Otherwise the next
  // rendering would find two bids under the root.
  struct TRemove {
    const TXMLNode& Wrapper;
    TXMLNode& Child;
    ~TRemove() {
      if (Child) Wrapper.RemoveChild(Child);
    }
  } remove{FWrapper, appended};

  // The page is loaded anew only if the browser has no document or its token is not the one noted
  // after the last load. In other cases the page stays and just the second sheet's output is
  // applied.
  if (!FViewPath.empty() &&
      (!FBrowser->HasDocument() || FPageToken.empty() || FBrowser->RenderingToken() != FPageToken)) {
    ShowHtmlInBrowser(*FBrowser, Transform(FViewPath, false), FBaseFolder, false);
    FPageToken = FBrowser->RenderingToken();
  }
  std::string output;
  if (!FParserPath.empty()) try {
      output = Transform(FParserPath, true);
    } catch (const EAbort&) {
      // An abort goes on to the caller. Other errors are reported and leave the output empty, so
      // the page is not updated but the fields below still are.
      throw;
    } catch (const std::exception& error) {
      Tell(error.what(), true);
    }
  if (!output.empty()) {
    FRenderer->SetContextDocument(FWrapper);
    FRenderer->UpdateBrowser(output, *FBrowser, true);
  }
  if (refreshCode == 0) {
    // The typed fields show the current bid again.
    const TXMLNode lot = TItemBidUtilities::FindLot(EventElement(), lotId);
    if (lot)
      for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
      const std::string id = GetAttribute(item, "internalitemid");
      const TXMLNode itemBid =
          FCurrentBid ? SelectNode(FCurrentBid, "qn:itembid[@internalitemid = " + XPathStringLiteral(id) + "]")
                      : TXMLNode();
      const std::string amount = GetAttribute(itemBid, "bidamount");
      // The bid holds XML numbers and the field shows the user's format: 1250.5 appears as
      // "1250,5" with a decimal comma. An empty amount empties the field.
      WriteField("EditItemBid_" + id, amount.empty() ? std::string() : TypedText(XmlStrToFloat(amount)));
    }
    try {
      FBrowser->ExecScript(
          "try { var l = document.getElementById('LinkUpdateItemBids'); if (l) l.click(); } catch (e) {}");
    } catch (const std::exception&) {
    }
  }
}

void TItemBidPanel::Refresh() {
  if (FWrapper) ShowLot(FWrapper, FLotId, 0);
  FocusPage();
}

void TItemBidPanel::FocusPage() {
  if (FBrowser && FBrowser->HasDocument()) FBrowser->SetFocus();
}

// No browser and a failed read both give nullopt, which the callers treat as an empty field.
std::optional<std::string> TItemBidPanel::ReadField(const std::string& id) const {
  if (!FBrowser) return std::nullopt;
  try {
    return FBrowser->GetElementValue(id);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A failed write is ignored, so a page may lack one of the fields.
void TItemBidPanel::WriteField(const std::string& id, const std::string& value) {
  if (!FBrowser) return;
  try {
    FBrowser->SetElementValue(id, value);
  } catch (const std::exception&) {
  }
}

// The new bid is built aside and replaces FCurrentBid at the end, so an error on the way leaves
// the old one whole. Without a wrapper or the lot, the current bid is left alone too.
void TItemBidPanel::ReadItemBidsFromPage(bool strict) {
  if (!FWrapper) return;
  const TXMLNode lot = TItemBidUtilities::FindLot(EventElement(), FLotId);
  if (!lot) return;
  const TXMLNode bid = TItemBidUtilities::NewCurrentBid();
  bid.SetAttribute("internallotid", IntToStr(FLotId));
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
    const std::string id = GetAttribute(item, "internalitemid");
    const std::string typed = ReadField("EditItemBid_" + id).value_or(std::string());
    Extended value = 0;
    const bool number = TryParseTypedAmount(typed, value);
    // Zero is a valid price. An empty field is no error even when strict; its item simply gets no
    // entry in the bid.
    if (!number || value < 0) {
      if (strict && !Trim(typed).empty())
        throw EItemBidError(Format(Translate(SErrorItemPriceNotValid), {typed, ItemCaption(item)}));
      continue;
    }
    const TXMLNode itemBid = AppendElement(bid, "qn:itembid");
    itemBid.SetAttribute("internalitemid", id);
    itemBid.SetAttribute("bidamount", TypedText(value));
  }
  FCurrentBid = FUtilities.ComputeLotBidFromItemBids(lot, bid);
  EnsureQnSelection(FCurrentBid);
  FHasTotal = FCurrentBid.HasAttribute("bidamount");
}

// The prices in the page are not read: the items are computed from the last bid, and typed values
// that were not applied are replaced.
void TItemBidPanel::ApplyPercentToItemBids(bool negate, Extended p) {
  const TXMLNode bid = TItemBidUtilities::NewCurrentBid();
  bid.SetAttribute("internallotid", IntToStr(FLotId));
  FUtilities.ApplyPercentOffLastBid(EventElement(), bid, FLotId, StrToIntDef(GetAttendeeID(), 0), p, negate);
  FCurrentBid = bid;
  FHasTotal = FCurrentBid.HasAttribute("bidamount");
}

// Code 2 updates the totals without rewriting the fields the user is typing in.
void TItemBidPanel::ActionItemBidChange() {
  ReadItemBidsFromPage();
  ShowLot(FWrapper, FLotId, 2);
}

void TItemBidPanel::ActionResetBids() {
  ClearItemBids();
  ShowLot(FWrapper, FLotId, 0);
}

// The prices must be read before drawing, since code 0 rewrites the fields from the current bid.
// Text that is no valid price is left out of the bid and does not survive this.
void TItemBidPanel::ActionExtendItemInformation() {
  ReadItemBidsFromPage();
  FDisplayExtendedItemInfo = true;
  ShowLot(FWrapper, FLotId, 0);
}

void TItemBidPanel::ActionReduceItemInformation() {
  ReadItemBidsFromPage();
  FDisplayExtendedItemInfo = false;
  ShowLot(FWrapper, FLotId, 0);
}

// Text that is no number changes nothing. The two fields are written after ShowLot, because its
// update of the page could replace them.
void TItemBidPanel::ActionApplyNewLotBid() {
  const std::string typed = ReadField("EditNewLotBid").value_or(std::string());
  Extended amount = 0;
  if (!TryParseTypedAmount(typed, amount)) return;
  const Extended p =
      FUtilities.PercentOffForNewLotBid(EventElement(), FLotId, StrToIntDef(GetAttendeeID(), 0), amount);
  ApplyPercentToItemBids(false, p);
  ShowLot(FWrapper, FLotId, 0);
  WriteField("EditNewLotBid", typed);
  // p is a fraction and the field shows percent, with the sign turned for types 1 and 2: a p of
  // -0.05 is shown as 5 there and as -5 for type 0.
  const Extended shown = FEventType == 1 || FEventType == 2 ? -p * 100 : p * 100;
  WriteField("EditPercentOffLot", FormatFloat(BuildAmountFormatMask(3, false), shown, FormatSettings()));
}

void TItemBidPanel::ActionApplyPercentOffLot() {
  const std::string typed = ReadField("EditPercentOffLot").value_or(std::string());
  Extended percent = 0;
  if (!TryParseTypedAmount(typed, percent)) return;
  // The field holds percent, the calculation takes a fraction: 5 becomes 0.05.
  ApplyPercentToItemBids(true, percent / 100);
  ShowLot(FWrapper, FLotId, 0);
  const std::string total = GetAttribute(FCurrentBid, "bidamount");
  WriteField("EditNewLotBid", total.empty() ? std::string() : TypedText(XmlStrToFloat(total)));
  WriteField("EditPercentOffLot", typed);
}

std::string TItemBidPanel::GetCurrentBidXML() {
  ReadItemBidsFromPage(true);
  const TXMLNode request = FUtilities.BuildItemBidRequest(EventElement(), FLotId, StrToIntDef(GetAttendeeID(), 0),
                                                          FCurrentBid);
  return request.Xml();
}

void TItemBidPanel::ActionSubmitBid() {
  // The request is built first, as it needs the current bid that is cleared below; an invalid
  // price raises its error here, before anything is changed.
  const TXMLNode request = LoadXML(GetCurrentBidXML());
  const TXMLNode aside = FCurrentBid;
  const bool hadTotal = FHasTotal;
  // While the submitter runs the panel has no current bid, so a ShowLot made in the meantime draws
  // none. If the submitter refuses or throws, the bid and its total flag are put back and the page
  // is not redrawn.
  ClearItemBids();
  bool sent = false;
  try {
    sent = OnSubmitBid && OnSubmitBid(EventElement(), request);
  } catch (...) {
    FCurrentBid = aside;
    FHasTotal = hadTotal;
    throw;
  }
  if (!sent) {
    FCurrentBid = aside;
    FHasTotal = hadTotal;
    return;
  }
  // The page's fields follow the emptied bid.
  ShowLot(FWrapper, FLotId, 0);
}

bool TItemBidPanel::ExecuteActionByName(const std::string& name) {
  if (name == "ActionItemBidChange") ActionItemBidChange();
  else if (name == "ActionSubmitBid") {
    // Without a submitter the action counts as not available, and RunPageAction tells the user so.
    if (!OnSubmitBid) return false;
    ActionSubmitBid();
  } else if (name == "ActionResetBids") ActionResetBids();
  else if (name == "ActionApplyNewLotBid") ActionApplyNewLotBid();
  else if (name == "ActionApplyPercentOffLot") ActionApplyPercentOffLot();
  else if (name == "ActionExtendItemInformation") ActionExtendItemInformation();
  else if (name == "ActionReduceItemInformation") ActionReduceItemInformation();
  else return false;
  return true;
}

void TItemBidPanel::RunPageAction() {
  if (!FBrowser || !FBrowser->HasForm(ActionFormName)) return;
  const std::string name = FBrowser->GetFormFieldValue(ActionFormName, "ActionName").value_or(std::string());
  if (name.empty()) return;
  // The fields are emptied even when the action throws, so the next read of the form does not run
  // it a second time. Errors are swallowed because an exception leaving a destructor would end the
  // program.
  struct TClear {
    IWebBrowser& Browser;
    ~TClear() {
      try {
        Browser.SetFormFieldValue(ActionFormName, "ActionName", "");
        Browser.SetFormFieldValue(ActionFormName, "ActionValue", "");
      } catch (...) {
      }
    }
  } clear{*FBrowser};
  if (!ExecuteActionByName(name))
    Tell(Translate(SMessageNotAvailable), false);
}

// Turns a stored amount into the one the bidder entered. With formulas enabled that is the
// wexelamount; otherwise the factors are applied to the bidamount first and the lot's exchange
// rate second. FLotId, the wrapper and the factors must be set before the call.
void TItemBidPanel::ConvertAmountForEntry(const TXMLNode& element) const {
  if (FAmountsAsEntered || !element) return;
  const TXMLNode event = EventElement();
  if (GetAttribute(event, "wexelformulasenabled") == "1") {
    if (element.HasAttribute("wexelamount")) element.SetAttribute("bidamount", element.GetAttribute("wexelamount"));
    return;
  }
  if (!element.HasAttribute("bidamount")) return;
  const TXMLNode lot = TItemBidUtilities::FindLot(event, FLotId);
  const Extended amount = XmlStrToFloat(element.GetAttribute("bidamount"));
  const Extended entered = ConvertByNodeExchangeRate(
      lot, true, ApplyWexelFactors(true, amount, FWexelPercent, FWexelNominal));
  element.SetAttribute("bidamount", FloatToXmlStr(entered));
}

void TItemBidPanel::LoadBid(const TXMLNode& eventNode, int lotId, bool displayEvaluator, bool amountsAsEntered,
                            const std::string& bidXml) {
  FWizard = true;
  FDisplayEvaluator = displayEvaluator;
  FAmountsAsEntered = amountsAsEntered;
  // The wrapper is made anew for this event.
  FWrapper = TXMLNode();
  // Without a token ShowLot loads the page anew instead of updating the one of the previous event.
  FPageToken.clear();
  ClearItemBids();
  FLoadedBid = TXMLNode();
  FLoadedAttendeeId.clear();
  // A blank bid still means wizard mode, but with no bidder: GetAttendeeID is then empty.
  if (!Trim(bidXml).empty()) {
    FLotId = lotId;
    FLoadedBid = LoadXML(bidXml);
    EnsureQnSelection(FLoadedBid);
    FLoadedAttendeeId = GetAttribute(FLoadedBid, "eventattendeeid");
    FWexelPercent = FWexelNominal = 0;
    SumAttendeeWexelFactors(eventNode, StrToIntDef(FLoadedAttendeeId, 0), lotId, FWexelPercent, FWexelNominal);
    // A lot bid without item bids leaves nothing to start from.
    if (!FirstElementChild(FLoadedBid)) {
      FLoadedBid.RemoveAttribute("bidamount");
      FLoadedBid.RemoveAttribute("wexelamount");
    }
  }
  // The conversions read the event through the wrapper.
  FLotId = lotId;
  WrapEvent(eventNode);
  if (FLoadedBid) {
    // The conversion works on a copy. FLoadedBid keeps its amounts and ids as loaded, since
    // GetBidXML takes the ids from it later.
    const TXMLNode bid = TItemBidUtilities::NewCurrentBid();
    CopyAttributes(FLoadedBid, bid);
    ConvertAmountForEntry(bid);
    for (TXMLNode child = FLoadedBid.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT) continue;
      const TXMLNode copy = bid.AppendChild(child.CloneNode(true));
      ConvertAmountForEntry(copy);
      // The totalling reads the user's format.
      if (copy.HasAttribute("bidamount")) copy.SetAttribute("bidamount", TypedText(XmlStrToFloat(copy.GetAttribute("bidamount"))));
    }
    // Set after the attributes are copied, so the lot asked for wins over the one in the loaded
    // bid. With a different lot here ShowLot would drop the bid as another lot's.
    bid.SetAttribute("internallotid", IntToStr(lotId));
    FCurrentBid = FUtilities.ComputeLotBidFromItemBids(TItemBidUtilities::FindLot(EventElement(), lotId), bid);
    EnsureQnSelection(FCurrentBid);
    FHasTotal = FCurrentBid.HasAttribute("bidamount");
  }
  ShowLot(FWrapper, lotId, 0);
}

std::string TItemBidPanel::GetBidXML() {
  ReadItemBidsFromPage(true);
  if (!FCurrentBid) return {};
  const TXMLNode request = LoadXML(GetCurrentBidXML());
  EnsureQnSelection(request);
  // The entered amount is noted in wexelamount on the bid and its items before CompleteBidAmounts
  // works on them.
  request.SetAttribute("wexelamount", request.GetAttribute("bidamount"));
  for (const TXMLNode& itemBid : request.SelectNodes("qn:itembid"))
    itemBid.SetAttribute("wexelamount", itemBid.GetAttribute("bidamount"));
  const TXMLNode result = CompleteBidAmounts(request, EventElement(), StrToIntDef(GetAttendeeID(), 0));
  EnsureQnSelection(result);
  if (FLoadedBid) {
    for (const TXMLNode& attribute : FLoadedBid.Attributes())
      if (!result.HasAttribute(attribute.NodeName())) result.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    for (const TXMLNode& itemBid : result.SelectNodes("qn:itembid")) {
      // Items are matched by internalitemid, not by position, because the new bid may leave out
      // items that the loaded one had.
      const TXMLNode loaded = SelectNode(FLoadedBid, "qn:itembid[@internalitemid = " +
                                                         XPathStringLiteral(itemBid.GetAttribute("internalitemid")) + "]");
      itemBid.SetAttribute("itembidid", GetAttribute(loaded, "itembidid"));
    }
  }
  return result.Xml();
}
