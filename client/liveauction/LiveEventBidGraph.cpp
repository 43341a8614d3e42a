/*
 * Draws the bids of one auction lot from an event XML document, either as lines over time or as
 * two bars per bidder. Render stores the event and lot, then calls the subclass's Build, which
 * resets the view and feeds the bids through Update. Later polls call Update directly, which adds
 * the new bids, rescales, notifies listeners and saves an image; when the new bids cannot be added
 * to what is drawn, it falls back to Render. FIndex ties attendee ids to what is drawn, and
 * FLastBidTime marks how far the bids have been read. Both must be reset together with FView.
 */
#include "client/liveauction/LiveEventBidGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "platform/os/Folders.h"

namespace {

constexpr TGraphColor GraphColors[GraphColorCount] = {
    0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x000080, 0x00FF00, 0x008080, 0x800080,
    0xC0C0C0, 0xFFFF00, 0x800000, 0x808000, 0x000000, 0x9AC2FC, 0xC89AFC, 0xC4FC9A, 0xFCE99A, 0xFCBB9A, 0x5180F9,
    0xB4F7D6, 0xB4EFF7, 0xBCB4F7, 0x5F263F, 0x5A265F, 0x39265F, 0x265F35, 0x5F5A26, 0x5F3926};

constexpr const char* DemonstrationBidders[DemonstrationBidderCount] = {
    "_KPraxelBidders|Acme Rocket Corporation", "_KPraxelBidders|Duff Brands", "_KPraxelBidders|Brand X",
    "_KPraxelBidders|Tarvix Systems", "_KPraxelBidders|Zorin Industries"};

// Outside the demonstration, an attendee holding this permission gets no series of their own, even
// when their user type would qualify.
constexpr int PermissionNotDrawn = 1204;
constexpr TGraphColor WinningLineColor = 0x000080;

// Text that does not parse yields the fallback, so a missing or malformed attribute does not stop
// the drawing.
Extended NumberOr(const std::string& text, Extended fallback) {
  Extended value = 0;
  return TryStrToFloatDot(text, value) ? value : fallback;
}

// A rate of 0 is treated like a missing one and becomes 1, since multiplying by it would flatten
// the lot's amounts to zero.
Extended ExchangeRateOf(const TXMLNode& lot) {
  const Extended rate = NumberOr(lot.GetAttribute("exchangerate"), 1);
  return rate == 0 ? 1 : rate;
}

// The child elements of parent named name, in document order.
template <typename F>
void ForEachChild(const TXMLNode& parent, const char* name, F&& each) {
  // The next sibling is read after the callback has run, so the callback must not detach child
  // from its parent. Names are compared with their prefix, as plain text.
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) each(child);
}

// Walked rather than selected: each poll brings a new document, and an XPath context costs more
// than the few lots.
TXMLNode FindLot(const TXMLNode& event, const std::string& lotId) {
  TXMLNode found;
  ForEachChild(event, "qn:lotgroups", [&](const TXMLNode& groups) {
    ForEachChild(groups, "qn:lotgroup", [&](const TXMLNode& group) {
      ForEachChild(group, "qn:lot", [&](const TXMLNode& lot) {
        // The callbacks cannot break out of the walk, so the test on found keeps the first match
        // while the rest is passed over. With no match the result is a null node, which callers
        // test for.
        if (!found && lot.GetAttribute("internallotid") == lotId) found = lot;
      });
    });
  });
  return found;
}

TXMLNode AttendeeById(const TXMLNode& event, const std::string& attendeeId) {
  for (const TXMLNode& attendee : event.SelectNodes("qn:attendees/qn:attendee"))
    if (attendee.GetAttribute("eventattendeeid") == attendeeId) return attendee;
  return {};
}

// A package lists its member lots under qn:metalots by id; the lots themselves stand elsewhere in
// the event and are looked up with FindLot.
bool HasMetaLot(const TXMLNode& package, const std::string& lotId) {
  for (const TXMLNode& meta : package.SelectNodes("qn:metalots/qn:metalot"))
    if (meta.GetAttribute("internallotid") == lotId) return true;
  return false;
}

// The bids of the lot (or of every lot) at or after the last time, in time order. The histories
// are walked directly: each poll meets every bid of the lot once.
void CollectNewBids(const TXMLNode& lot, long long from, std::vector<std::pair<long long, TXMLNode>>& bids) {
  ForEachChild(lot, "qn:bidhistory", [&](const TXMLNode& history) {
    ForEachChild(history, "qn:bid", [&](const TXMLNode& bid) {
      const long long time = BidTimeNumber(bid.GetAttribute("biddatetime"));
      // The bound is inclusive because several bids can share one second. Bids at the last plotted
      // time therefore come back on a later poll, and AddBidPoint drops those whose point is
      // already in the series.
      if (time >= from) bids.emplace_back(time, bid);
    });
  });
}

// A null lot means the bids of the whole event, which a package needs because bids on its member
// lots change its total.
std::vector<TXMLNode> SelectNewBids(const TXMLNode& event, const TXMLNode& lot, const std::string& lastTime) {
  const long long from = BidTimeNumber(lastTime);
  std::vector<std::pair<long long, TXMLNode>> chosen;
  if (lot)
    CollectNewBids(lot, from, chosen);
  else
    for (const TXMLNode& each : event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) CollectNewBids(each, from, chosen);
  // The sort is stable, so bids with the same time number keep their document order.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TXMLNode> bids;
  bids.reserve(chosen.size());
  for (auto& [time, bid] : chosen) bids.push_back(std::move(bid));
  return bids;
}

TDateTime LocalTimeOf(const std::string& iso) { return iso.empty() ? 0 : ISOUTCToLocalDateTime(iso); }

// One pass over the lot's bids in document order: how many there are, a checksum of their
// attributes up to the mark (the bids plotted) and of all of them, and those after the mark.
struct TLotBids {
  // While WalkLotBids runs, this is also the position of the current bid, which is compared with
  // the mark.
  int Count = 0;
  // Over the bids before the mark, and over all of them.
  std::uint64_t MarkSum = 0;
  std::uint64_t Sum = 0;
  std::vector<TXMLNode> After;
};

// FNV-1a over what bid management may change of a plotted bid (its bidder, amount and time; a
// bid moved to another lot leaves the history), chained from the sum of the bids before it.
std::uint64_t AddBidToSum(std::uint64_t sum, const TXMLNode& bid) {
  for (const char* name : {"eventattendeeid", "bidamount", "biddatetime"}) {
    // Reading the bytes as unsigned matters: a signed char above 127 would be sign-extended and
    // flip the upper bits of the sum.
    for (const unsigned char c : bid.GetAttribute(name)) sum = (sum ^ c) * 0x100000001B3ull;
    // 0xFF does not occur in UTF-8 text, so it works as an end mark for each value. Without it "1"
    // followed by "23" would feed the same bytes as "12" followed by "3".
    sum = (sum ^ 0xFF) * 0x100000001B3ull;
  }
  return sum;
}

constexpr std::uint64_t EmptyBidSum = 0xCBF29CE484222325ull;

// With a mark of 3 and five bids, MarkSum covers the first three, After holds the last two and Sum
// covers all five. A history shorter than the mark leaves MarkSum at 0, so the caller must compare
// Count as well.
TLotBids WalkLotBids(const TXMLNode& lot, int mark) {
  TLotBids bids;
  bids.Sum = EmptyBidSum;
  ForEachChild(lot, "qn:bidhistory", [&](const TXMLNode& history) {
    ForEachChild(history, "qn:bid", [&](const TXMLNode& bid) {
      // The sum is taken before this bid is added to it, so that it covers exactly the bids in
      // front of the mark.
      if (bids.Count == mark) bids.MarkSum = bids.Sum;
      if (bids.Count >= mark) bids.After.push_back(bid);
      bids.Sum = AddBidToSum(bids.Sum, bid);
      ++bids.Count;
    });
  });
  // When no bid follows the mark, the loop ends before it can record the sum. This also covers an
  // empty history with mark 0.
  if (bids.Count == mark) bids.MarkSum = bids.Sum;
  return bids;
}

}  // namespace

// ---- Unit helpers ------------------------------------------------------------------------------

TGraphColor GraphColor(int n) { return GraphColors[((n % GraphColorCount) + GraphColorCount) % GraphColorCount]; }

// The four view colours follow the fixed ones, so the index of a GraphColors entry is the same in
// the palette.
std::vector<TGraphColor> GraphGifPalette(TGraphColor chart, TGraphColor back, TGraphColor titleFont,
                                         TGraphColor backWallPen) {
  std::vector<TGraphColor> palette(std::begin(GraphColors), std::end(GraphColors));
  palette.insert(palette.end(), {chart, back, titleFont, backWallPen});
  return palette;
}

// Counts like spreadsheet columns: 1 gives A, 26 gives Z, 27 gives AA and 28 gives AB. The n - 1
// is needed because this numbering has no zero digit; 0 and negative numbers give an empty string.
std::string BidderLetters(int n, bool upper) {
  std::string letters;
  while (n > 0) {
    letters.insert(letters.begin(), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return letters;
}

// With aliases on, an attendee without a numeric bidderid gets the lowest free one, and it is
// written into the document. Later calls on that document then return the same letters, and the id
// counts as taken for the other attendees. With 1, 2 and 4 in use, the new id is 3 and the caption
// C.
std::string GetBidderCaption(const TXMLNode& attendee, bool useAlias) {
  if (!useAlias) return attendee.GetAttribute("companyname");
  int id = 0;
  if (!TryStrToInt(attendee.GetAttribute("bidderid"), id)) {
    std::set<int> taken;
    const TXMLNode list = attendee.ParentNode();
    if (list)
      for (const TXMLNode& other : list.SelectNodes("qn:attendee")) {
        int value = 0;
        if (TryStrToInt(other.GetAttribute("bidderid"), value)) taken.insert(value);
      }
    id = 1;
    while (taken.count(id)) ++id;
    attendee.SetAttribute("bidderid", IntToStr(id));
  }
  return BidderLetters(id, true);
}

std::string TranslateGraphText(const char* literal) { return Translate(GraphTextNamespace, literal); }

std::string DemonstrationBidderName(int row) {
  return row >= 0 && row < DemonstrationBidderCount ? TranslateGraphText(DemonstrationBidders[row]) : std::string();
}

// A missing map and an attendee who is not in it both count as shown, so the map need hold just
// the exceptions.
int GraphAttendeeState(const TGraphAttendeeStates* states, const std::string& attendeeId) {
  if (!states) return gsShown;
  const auto found = states->find(attendeeId);
  return found == states->end() ? gsShown : found->second;
}

// Packs the digits into one number that sorts by time: 2020-05-01T10:20:30 becomes 20200501102030.
// Reading stops at the first other character, such as a dot or a Z, so fractions of a second are
// dropped. Empty text gives 0, which as a lower bound lets the whole history through.
long long BidTimeNumber(const std::string& isoText) {
  long long value = 0;
  for (char c : isoText) {
    if (c == 'T' || c == '-' || c == ':') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// ---- TQuarnelGraph -----------------------------------------------------------------------------

void TQuarnelGraph::SetValueRange(double a, double b) {
  FView.YMin = std::min(a, b);
  FView.YMax = std::max(a, b);
  if (AutoScale && OnScaleChanged) OnScaleChanged();
}

// Captions are translated while the graph is built, so a change of language takes a full render of
// the same event and lot.
void TQuarnelGraph::Translate() {
  if (!FEvent) return;
  std::string path;
  Render(FEvent, FLotId, path);
}

void TQuarnelGraph::EnableAutoScale() {
  AutoScale = true;
  Rescale();
  Changed();
}

void TQuarnelGraph::FixScale(double max, double min) {
  AutoScale = false;
  SetValueRange(max, min);
  Changed();
}

// Saving is best effort: with no path or writer, a locked file or a writer that throws, the graph
// on screen stays valid and OnImageSaved is not called.
void TQuarnelGraph::SaveImage(int format) {
  if (ImagePath.empty() || !ImageWriter) return;
  if (FileExists(ImagePath) && IsFileLocked(ImagePath)) return;
  try {
    ImageWriter(FView, ImagePath, format);
  } catch (const std::exception&) {
    return;
  }
  if (OnImageSaved) OnImageSaved();
}

// A missing havebidspublished attribute counts as unpublished, because anything but "1" hides the
// bids.
bool TQuarnelGraph::BidsHidden(const TXMLNode& event) const {
  return HideUnpublishedBids && event.GetAttribute("havebidspublished") != "1";
}

bool TQuarnelGraph::Demonstration() const { return FEvent && FEvent.NodeName() == "qn:praxel"; }

void TQuarnelGraph::Changed() {
  if (OnChanged) OnChanged();
}

// FRendering tells Update that it runs inside a rebuild and must not start another one, which
// would recurse without end. The two guard objects reset the flag and the busy state even when
// Build throws. They are destroyed in reverse order, so OnBusy(false) is called while FRendering
// is still set.
void TQuarnelGraph::Render(const TXMLNode& event, int lotId, std::string& imagePath) {
  FRendering = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FRendering};
  FEvent = event;
  EnsureQnSelection(FEvent);
  const std::string type = event.GetAttribute("eventtype");
  // In a forward event the leading bid is the highest, otherwise the lowest. This picks the value
  // the winning line follows.
  FForward = type == "2" || type == "3";
  FLotId = lotId;
  if (OnBusy) OnBusy(true);
  struct TDone {
    const std::function<void(bool)>& Busy;
    ~TDone() {
      if (Busy) Busy(false);
    }
  } done{OnBusy};
  Build();
  imagePath = ImagePath;
}

// ---- TQuarnelLineGraph -------------------------------------------------------------------------

void TQuarnelLineGraph::Build() {
  FLastBidTime.clear();
  FMarkCount = 0;
  FMarkSum = 0;
  BuildAttendeeIndex();
  SetupAxes();
  CreateSeries();
  LoadLotSettings();
  std::string path;
  Update(FEvent, path);
}

bool TQuarnelLineGraph::Taken(const TXMLNode& attendee) const {
  if (Demonstration()) return attendee.GetAttribute("attendeeaccess") == "3";
  return GetUserPermissionUserType(attendee) == 1 && !UserHasPermission(attendee, PermissionNotDrawn);
}

// The second half of an entry is the text of the attendee's series number, empty until
// CreateSeries fills it. The row also picks the colour; as the index does not depend on the lot, a
// bidder keeps the same colour from lot to lot within an event.
void TQuarnelLineGraph::BuildAttendeeIndex() {
  FIndex.clear();
  for (const TXMLNode& attendee : FEvent.SelectNodes("qn:attendees/qn:attendee")) {
    const bool drawn = Demonstration() ? attendee.GetAttribute("attendeeaccess") == "3"
                                       : attendee.SelectSingleNode("qn:metadata/qn:bid") || Taken(attendee);
    if (drawn) FIndex.emplace_back(attendee.GetAttribute("eventattendeeid"), std::string());
  }
}

void TQuarnelLineGraph::SetupAxes() {
  FView = TBidGraphView();
  FView.Bars = false;
  FView.XTitle = TranslateGraphText("_CCaptionTime|Time");
  FView.YTitle = TranslateGraphText("_CCaptionBidAmount|Price");
}

// Returns -1 for an attendee outside the index, which AddBidPoint reports as a bid it cannot
// place.
int TQuarnelLineGraph::RowOf(const std::string& attendeeId) const {
  for (size_t i = 0; i < FIndex.size(); ++i)
    if (FIndex[i].first == attendeeId) return static_cast<int>(i);
  return -1;
}

// Takes the enabled attendees who are not excluded from the lot, plus excluded ones who have a bid
// on it.
void TQuarnelLineGraph::CreateSeries() {
  const std::string lot = IntToStr(FLotId);
  const TXMLNodeList attendees = FEvent.SelectNodes(
      "qn:attendees/qn:attendee[(@isenabled = 1) and ((not(qn:exclude[@internallotid = \"" + lot +
      "\"])) or (qn:metadata/qn:bid[@internallotid = \"" + lot + "\"]))]");
  TBidGraphSeries winning;
  winning.Title = TranslateGraphText(FForward ? "_CCaptionWinningSeriesForward|Start/High Bid"
                                              : "_CCaptionWinningSeriesReverse|Start/Low Bid");
  winning.Stairs = true;
  winning.Color = WinningLineColor;
  // The winning line must stay at index 0, where AddBidPoint finds it with front(). Bidder series
  // therefore start at 1.
  FView.Series.push_back(winning);
  int i = 0;
  for (const TXMLNode& attendee : attendees) {
    if (Taken(attendee)) {
      const std::string id = attendee.GetAttribute("eventattendeeid");
      const int row = RowOf(id);
      if (row >= 0) {
        FIndex[row].second = IntToStr(static_cast<int>(FView.Series.size()));
        TBidGraphSeries series;
        series.AttendeeId = id;
        series.Title = GetBidderCaption(attendee, UseAliases);
        if (series.Title.empty() && Demonstration() && i < DemonstrationBidderCount)
          series.Title = DemonstrationBidderName(i);
        series.Color = GraphColor(row);
        // A series left out of the legend still exists, so bids of a hidden attendee find their
        // row and do not force a rebuild.
        series.InLegend = GraphAttendeeState(States, id) == gsShown;
        FView.Series.push_back(series);
      }
    }
    // Counts skipped attendees too, so a demonstration name goes by position in the selection
    // rather than by series number.
    ++i;
  }
}

TXMLNode TQuarnelLineGraph::Lot() const { return FindLot(FEvent, IntToStr(FLotId)); }

void TQuarnelLineGraph::LoadLotSettings() {
  const TXMLNode lot = Lot();
  FExchangeRate = ExchangeRateOf(lot);
  FHasStartPrice = lot && lot.HasAttribute("startprice");
  FStartPrice = FHasStartPrice ? ApplyExchangeRate(true, FExchangeRate, NumberOr(lot.GetAttribute("startprice"), 0)) : 0;
  FHasPlottedValue = false;
  // Without a start price these begin at 0 as a mere placeholder; AddBidPoint overwrites both with
  // the first plotted value.
  FMaximum = FMinimum = FStartPrice;
  const TXMLNode group = lot ? lot.ParentNode() : TXMLNode();
  FStart = LocalTimeOf(GetAttribute(group, "starttime"));
  FView.ValueMask = BuildAmountFormatMask(lot ? GetNodeSignificantDigits(lot) : 2, false);
}

void TQuarnelLineGraph::ClearSeries() {
  for (TBidGraphSeries& series : FView.Series) series.Points.clear();
}

// Adds to the existing drawing where it can. A false result from AddNewBids outside a render leads
// to a full rebuild, while inside one it means that even a fresh build cannot place the bids, so
// an error is thrown instead of recursing.
void TQuarnelLineGraph::Update(const TXMLNode& event, std::string& imagePath) {
  FEvent = event;
  EnsureQnSelection(FEvent);
  if (BidsHidden(event)) {
    ClearSeries();
    // The cleared bids come back with a rebuild once they are shown again.
    FMarkCount = RebuildMark;
    imagePath = ImagePath;
    Changed();
    SaveImage();
    return;
  }
  // Must come before AddNewBids, which puts the first point of the winning line at FStart.
  ComputeTimeRange();
  if (AddNewBids()) {
    Rescale();
    imagePath = ImagePath;
    Changed();
    SaveImage();
    return;
  }
  if (FRendering) throw EQuarnelError(TranslateGraphText(SErrorLineGraph));
  Render(event, FLotId, imagePath);
}

// During a preliminary phase the axis runs from the first bid in the document to the due date.
// With no bids it shrinks to the due date, and when the first bid is later than that, the end
// moves to the latest bid. Otherwise the lot group's own start and end apply.
void TQuarnelLineGraph::ComputeTimeRange() {
  const TXMLNode lot = Lot();
  const TXMLNode group = lot ? lot.ParentNode() : TXMLNode();
  const bool preliminary = FEvent.GetAttribute("havebidspublished") == "0" &&
                           FEvent.GetAttribute("acceptpreliminarybids") == "1" &&
                           GetAttribute(lot, "acceptpreliminarybids") != "0";
  if (preliminary) {
    FEnd = LocalTimeOf(FEvent.GetAttribute("preliminarybidduedate"));
    const TXMLNodeList bids = lot ? lot.SelectNodes("qn:bidhistory/qn:bid") : TXMLNodeList();
    if (bids.Empty()) {
      FStart = FEnd;
    } else {
      FStart = LocalTimeOf(bids[0].GetAttribute("biddatetime"));
      if (FStart > FEnd) {
        std::string greatest;
        for (const TXMLNode& bid : bids) greatest = std::max(greatest, bid.GetAttribute("biddatetime"));
        FEnd = LocalTimeOf(greatest);
      }
    }
  } else {
    FStart = LocalTimeOf(GetAttribute(group, "starttime"));
    FEnd = LocalTimeOf(GetAttribute(group, "endtime"));
  }
}

bool TQuarnelLineGraph::AddNewBids() {
  const TXMLNode lot = Lot();
  // With no lot there is nothing to draw, which counts as success; returning false would make a
  // build throw.
  if (!lot) return true;
  return lot.GetAttribute("package") == "true" ? AddPackageBids(lot) : AddLotBids(lot);
}

// Each poll brings the whole history again: only the bids after the last one plotted are drawn.
// Bid management may delete or change bids; a history whose plotted part no longer sums as it did,
// or whose new bids are older than the last plotted, is drawn again from scratch.
bool TQuarnelLineGraph::AddLotBids(const TXMLNode& lot) {
  if (FMarkCount == RebuildMark) return false;
  const TLotBids bids = WalkLotBids(lot, FMarkCount);
  // A shorter history, or one changed anywhere before the mark, no longer sums as it did.
  if (FMarkCount > 0 && (bids.Count < FMarkCount || bids.MarkSum != FMarkSum)) return false;
  std::vector<std::pair<long long, TXMLNode>> added;
  added.reserve(bids.After.size());
  const long long last = BidTimeNumber(FLastBidTime);
  for (const TXMLNode& bid : bids.After) {
    const long long time = BidTimeNumber(bid.GetAttribute("biddatetime"));
    // The winning line carries a running extreme and grows at its end, so a late arrival with an
    // earlier time cannot be slotted in.
    if (FMarkCount > 0 && time < last) return false;
    added.emplace_back(time, bid);
  }
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [time, bid] : added)
    if (!AddBidPoint(RowOf(bid.GetAttribute("eventattendeeid")), bid.GetAttribute("biddatetime"),
                     NumberOr(bid.GetAttribute("bidamount"), 0)))
      return false;
  // The mark moves once the whole batch is drawn. A failure halfway needs no undoing, because the
  // rebuild that follows starts again from 0.
  FMarkCount = bids.Count;
  FMarkSum = bids.Sum;
  return true;
}

// The package total changes with bids on the package and with bids on its member lots. For a
// member bid, the attendee's latest package bid up to that moment supplies the discount, and the
// new total is plotted at the time of the member bid. Bids on unrelated lots are passed over.
bool TQuarnelLineGraph::AddPackageBids(const TXMLNode& package) {
  const std::string packageId = package.GetAttribute("internallotid");
  for (const TXMLNode& bid : SelectNewBids(FEvent, TXMLNode(), FLastBidTime)) {
    const std::string time = bid.GetAttribute("biddatetime");
    const std::string attendeeId = bid.GetAttribute("eventattendeeid");
    const std::string lotId = bid.GetAttribute("internallotid");
    if (lotId == packageId) {
      if (!AddPackageBid(package, bid, attendeeId, time)) return false;
    } else if (HasMetaLot(package, lotId)) {
      TXMLNode last;
      for (const TXMLNode& own : package.SelectNodes("qn:bidhistory/qn:bid"))
        if (own.GetAttribute("eventattendeeid") == attendeeId && own.GetAttribute("biddatetime") <= time) last = own;
      if (last && !AddPackageBid(package, last, attendeeId, time)) return false;
    }
  }
  return true;
}

bool TQuarnelLineGraph::AddPackageBid(const TXMLNode& package, const TXMLNode& bid, const std::string& attendeeId,
                                      const std::string& time) {
  const Extended discount = NumberOr(bid.GetAttribute("biddiscount"), 0);
  Extended total = 0;
  // An attendee who has not yet bid on the whole package has no total to plot. That is a normal
  // state, so it must not trigger a rebuild.
  if (!SumPackageAmount(package, attendeeId, time, discount, total)) return true;
  return AddBidPoint(RowOf(attendeeId), time, total);
}

// Adds up the attendee's latest bid on each member lot at the given time. It returns false as soon
// as a lot or a bid is missing, and total is then a partial sum that must not be used.
bool TQuarnelLineGraph::SumPackageAmount(const TXMLNode& package, const std::string& attendeeId,
                                         const std::string& time, Extended discount, Extended& total) {
  total = 0;
  for (const TXMLNode& meta : package.SelectNodes("qn:metalots/qn:metalot")) {
    const TXMLNode lot = FindLot(FEvent, meta.GetAttribute("internallotid"));
    if (!lot) return false;
    TXMLNode last;
    for (const TXMLNode& bid : lot.SelectNodes("qn:bidhistory/qn:bid"))
      if (bid.GetAttribute("eventattendeeid") == attendeeId && bid.GetAttribute("biddatetime") <= time) last = bid;
    if (!last) return false;
    Extended amount = NumberOr(last.GetAttribute("bidamount"), 0);
    const Extended s = amount >= 0 ? 1 : -1;
    // The sign makes a discount lower the value on both sides of zero: with 10 percent, 200
    // becomes 180 and -200 becomes -220.
    amount = amount * (1 - s * discount / 100);
    if (lot.GetAttribute("perunitpricing") == "1") {
      const TXMLNode item = lot.SelectSingleNode("qn:items/qn:item");
      const Extended per = NumberOr(GetAttribute(item, "pricedper"), 1);
      // A unit price is scaled to the whole quantity: 180 priced per 100 with a quantity of 500
      // gives 900. A pricedper of 0 skips the division.
      amount = (per == 0 ? amount : amount / per) * NumberOr(GetAttribute(item, "quantity"), 1);
    }
    total += amount;
  }
  return true;
}

// Plots a bid on its bidder's line and extends the winning line. In a forward event with start
// price 100, bids of 120 and 110 give a winning line of 100, 120, 120. A false result means the
// attendee has no row or no series.
bool TQuarnelLineGraph::AddBidPoint(int row, const std::string& time, Extended amount) {
  if (time > FLastBidTime) FLastBidTime = time;
  if (row < 0 || FIndex[row].second.empty()) return false;
  TBidGraphSeries& series = FView.Series[StrToInt(FIndex[row].second)];
  const double t = LocalTimeOf(time);
  const double v = static_cast<double>(ApplyExchangeRate(true, FExchangeRate, amount));
  for (const TBidGraphPoint& point : series.Points)
    if (point.X == t && point.Value == v) return true;
  if (!series.InLegend) {
    const int state = GraphAttendeeState(States, series.AttendeeId);
    if (state == gsShownNotBidding) series.InLegend = true;
    // An attendee shown as not bidding joins the drawing with this bid; a hidden one is just
    // reported. The series reference stays in use after the callback, so the handler must not
    // rebuild FView.Series.
    if ((state == gsHiddenNotBidding || state == gsShownNotBidding) && OnAttendeeBid) OnAttendeeBid(series.AttendeeId);
  }
  if (series.InLegend) {
    series.Points.push_back(TBidGraphPoint{t, v, {}, {}, series.Color});
    // Bids of hidden attendees do not reach this point, so they leave the extremes and the value
    // scale as they are.
    const bool nothingYet = !FHasStartPrice && !FHasPlottedValue;
    if (nothingYet || v > FMaximum) FMaximum = v;
    if (nothingYet || v < FMinimum) FMinimum = v;
    FHasPlottedValue = true;
  }
  std::vector<TBidGraphPoint>& winning = FView.Series.front().Points;
  // With a start price the stair line starts from it at the opening, once it has a point.
  if (winning.empty() && FHasStartPrice)
    winning.push_back(TBidGraphPoint{FStart, static_cast<double>(FStartPrice), {}, {}, WinningLineColor});
  if (FHasPlottedValue || FHasStartPrice)
    winning.push_back(
        TBidGraphPoint{t, static_cast<double>(FForward ? FMaximum : FMinimum), {}, {}, WinningLineColor});
  return true;
}

// The time axis follows the event even while the value scale is fixed. With a start price of 100
// and bids up to 120, the automatic range is 90 to 121.2: 1 percent above the maximum, and the
// lower of 1 percent below the minimum and 10 percent below the start price.
void TQuarnelLineGraph::Rescale() {
  if (!FEvent) return;
  ComputeTimeRange();
  FView.XMin = FStart;
  FView.XMax = std::max(FStart, FEnd);
  // Times are counted in days, so a span of more than three days switches to date labels.
  FView.DateLabels = FEnd - FStart > 3;
  if (!AutoScale) return;
  const double top = static_cast<double>(FMaximum + std::fabs(FMaximum * 0.01));
  double bottom = static_cast<double>(FMinimum - std::fabs(FMinimum * 0.01));
  if (FHasStartPrice) bottom = std::min(bottom, static_cast<double>(FStartPrice - std::fabs(FStartPrice * 0.1)));
  SetValueRange(top, bottom);
}

// ---- TQuarnelBarGraph --------------------------------------------------------------------------

void TQuarnelBarGraph::Build() {
  FLastBidTime.clear();
  const TXMLNode lot = FindLot(FEvent, IntToStr(FLotId));
  if (lot) FLotId = StrToIntDef(lot.GetAttribute("internallotid"), FLotId);
  FExchangeRate = ExchangeRateOf(lot);
  FHasStartPrice = lot && lot.HasAttribute("startprice");
  FStartPrice = FHasStartPrice ? ApplyExchangeRate(true, FExchangeRate, NumberOr(lot.GetAttribute("startprice"), 0)) : 0;
  FView = TBidGraphView();
  FView.Bars = true;
  FView.ValueMask = BuildAmountFormatMask(lot ? GetNodeSignificantDigits(lot) : 2, false);
  FView.YTitle = TranslateGraphText("_CCaptionBarGraphLeftAxis|Bid Amount");
  FView.XTitle = TranslateGraphText("_CCaptionBarGraphBottomAxis|Bidder");
  if (AutoScale) FView.YMin = 0, FView.YMax = static_cast<double>(FStartPrice);
  TBidGraphSeries first;
  first.Title = TranslateGraphText("_CCaptionBarGraphHighestSeries|First Bid");
  TBidGraphSeries best;
  best.Title = TranslateGraphText("_CCaptionBarGraphLowestSeries|Best Bid");
  FView.Series = {first, best};
  FAttendees.clear();
  FIndex.clear();
  // FAttendees and FIndex are filled side by side, so one row number serves both.
  for (const TXMLNode& attendee : SelectBiddingAttendees(FEvent, false, false, true)) {
    FAttendees.push_back(attendee);
    FIndex.emplace_back(attendee.GetAttribute("eventattendeeid"), std::string());
  }
  std::string path;
  // While bids are hidden the build ends without bars and with FLastBidTime empty, so the first
  // Update after publication places the full history.
  if (!BidsHidden(FEvent)) Update(FEvent, path);
}

void TQuarnelBarGraph::Update(const TXMLNode& event, std::string& imagePath) {
  FEvent = event;
  EnsureQnSelection(FEvent);
  if (BidsHidden(event)) {
    // Rendering again removes bars drawn while the bids were visible. Build does not call back
    // into Update in this state, so the notification and the image are handled here.
    if (!FRendering) Render(event, FLotId, imagePath);
    imagePath = ImagePath;
    Changed();
    SaveImage();
    return;
  }
  // A bid that cannot be placed rebuilds the graph once; the rebuild skips such bids.
  if (AddNewBids() || FRendering) {
    Rescale();
    imagePath = ImagePath;
    Changed();
    SaveImage();
    return;
  }
  Render(event, FLotId, imagePath);
}

// The lower bound is fixed before the loop while FLastBidTime moves on inside it, so bids that are
// out of time order in the document are still placed. A package reads the bids of the whole event
// and skips those on unrelated lots.
bool TQuarnelBarGraph::AddNewBids() {
  const TXMLNode lot = FindLot(FEvent, IntToStr(FLotId));
  if (!lot) return true;
  const bool package = lot.GetAttribute("package") == "true";
  const long long from = BidTimeNumber(FLastBidTime);
  const TXMLNodeList bids = package ? FEvent.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid")
                                    : lot.SelectNodes("qn:bidhistory/qn:bid");
  const std::string packageId = lot.GetAttribute("internallotid");
  bool ok = true;
  for (const TXMLNode& bid : bids) {
    const std::string time = bid.GetAttribute("biddatetime");
    if (BidTimeNumber(time) < from) continue;
    if (time > FLastBidTime) FLastBidTime = time;
    const std::string attendeeId = bid.GetAttribute("eventattendeeid");
    bool placed = true;
    if (!package) {
      placed = AddBid(attendeeId, FForward, NumberOr(bid.GetAttribute("bidamount"), 0));
    } else if (bid.GetAttribute("internallotid") == packageId) {
      placed = AddBid(attendeeId, false, NumberOr(bid.GetAttribute("bidamount"), 0));
    } else if (HasMetaLot(lot, bid.GetAttribute("internallotid"))) {
      // For a bid on a member lot, the package total is read from the attendee's metadata rather
      // than summed. Without an entry for the package the bid is passed over and still counts as
      // placed.
      const TXMLNode attendee = AttendeeById(FEvent, attendeeId);
      TXMLNode entry;
      for (const TXMLNode& meta : attendee ? attendee.SelectNodes("qn:metadata/qn:bid") : TXMLNodeList())
        if (meta.GetAttribute("internallotid") == packageId) entry = meta;
      if (entry) {
        const Extended total = NumberOr(entry.GetAttribute("totalbid"), 0);
        const Extended s = total >= 0 ? 1 : -1;
        const Extended divisor = 1 - s * NumberOr(bid.GetAttribute("bidamount"), 0) / 100;
        placed = AddBid(attendeeId, false, total) && AddBid(attendeeId, true, divisor == 0 ? total : total / divisor);
      }
    }
    if (!placed) {
      ok = false;
      // In an update the first failure is enough to ask for a rebuild; within the rebuild the loop
      // goes on so that the other bidders still get their bars.
      if (!FRendering) return false;
    }
  }
  return ok;
}

std::string TQuarnelBarGraph::GetBarCaption(int row) const {
  std::string caption = GetBidderCaption(FAttendees[row], UseAliases);
  if (caption.empty() && row < DemonstrationBidderCount) caption = DemonstrationBidderName(row);
  return caption;
}

// Returns false just when the attendee has no row. Hidden attendees give true, because their bids
// are left out on purpose and a rebuild would not change that.
bool TQuarnelBarGraph::AddBid(const std::string& attendeeId, bool force, Extended amount) {
  const int state = GraphAttendeeState(States, attendeeId);
  if ((state == gsHiddenNotBidding || state == gsShownNotBidding) && OnAttendeeBid) OnAttendeeBid(attendeeId);
  if (state == gsHidden || state == gsHiddenNotBidding) return true;
  int row = -1;
  for (size_t i = 0; i < FIndex.size(); ++i)
    if (FIndex[i].first == attendeeId) row = static_cast<int>(i);
  if (row < 0) return false;
  // Rows without bars take no space on the axis. If rows 0 and 2 have bars and row 3 gets its
  // first bid, one earlier row is empty and the bar lands at position 2.
  int position = row;
  for (int i = 0; i < row; ++i)
    if (FIndex[i].second.empty()) --position;
  // Must be read before the next line marks the row. The "0" is just a non-empty marker here, not
  // a series number as in the line graph.
  const bool hadBars = !FIndex[row].second.empty();
  FIndex[row].second = "0";
  const double v = static_cast<double>(amount * FExchangeRate);
  TBidGraphSeries& first = FirstSeries();
  TBidGraphSeries& best = BestSeries();
  if (hadBars) {
    for (size_t k = 0; k < first.Points.size(); ++k) {
      if (first.Points[k].X != position) continue;
      // Both series hold their points in the same order, so one index k serves both. Unforced bids
      // of 100, 90 and 95 leave first at 100 and best at 90: the second lowers best, and the third
      // lies between the two and changes nothing. With force, first takes over a value that is not
      // below best.
      if (v >= best.Points[k].Value) {
        if (force || v > first.Points[k].Value) {
          first.Points[k].Value = v;
          first.Points[k].Label = FormatAbbreviatedNumber(v);
        }
      } else {
        best.Points[k].Value = v;
        best.Points[k].Label = FormatAbbreviatedNumber(v);
      }
      break;
    }
    return true;
  }
  const TGraphColor color = GraphColor(row);
  for (TBidGraphSeries* series : {&first, &best}) {
    for (TBidGraphPoint& point : series->Points)
      if (point.X >= position) point.X += 1;
    TBidGraphPoint point{static_cast<double>(position), v, FormatAbbreviatedNumber(v), GetBarCaption(row), color};
    const auto at = std::find_if(series->Points.begin(), series->Points.end(),
                                 [&](const TBidGraphPoint& p) { return p.X > position; });
    series->Points.insert(at, point);
  }
  return true;
}

void TQuarnelBarGraph::AutomaticMaximum() {
  double top = static_cast<double>(FStartPrice);
  for (const TBidGraphSeries& series : FView.Series)
    for (const TBidGraphPoint& point : series.Points) top = std::max(top, point.Value);
  // The margin uses the absolute value so that it also lies above a negative maximum: 100 gives
  // 110 and -100 gives -90.
  FView.YMax = top + std::fabs(top) * 0.1;
}

// The bottom is the lower of 30 percent below the start price and 10 percent below the lowest best
// bid: a start price of 100 and a lowest bid of 60 give 54. Without bars the maximum is left as it
// was.
void TQuarnelBarGraph::Rescale() {
  if (!FEvent || !AutoScale) return;
  double bottom = static_cast<double>(FStartPrice - FStartPrice * 0.3);
  if (!BestSeries().Points.empty()) {
    AutomaticMaximum();
    double m = BestSeries().Points.front().Value;
    for (const TBidGraphPoint& point : BestSeries().Points) m = std::min(m, point.Value);
    bottom = std::min(bottom, m - m * 0.1);
  }
  if (bottom != FView.YMin) FView.YMin = bottom;
  if (OnScaleChanged) OnScaleChanged();
}

void TQuarnelBarGraph::EnableAutoScale() {
  // Rescale leaves the maximum alone while there are no bars, so it is set here first; otherwise a
  // previously fixed maximum would remain.
  AutomaticMaximum();
  TQuarnelGraph::EnableAutoScale();
}

void TQuarnelBarGraph::FixScale(double max, double min) { TQuarnelGraph::FixScale(max, min); }
