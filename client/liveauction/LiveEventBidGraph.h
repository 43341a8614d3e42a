#pragma once
// The bid graph of one lot of a running live event, as data the chart window draws: a line graph
// (each bidder's bids over time and the stair line of the leading amount) or a bar graph (per
// bidder the first and the best amount). Either works on the poller's event document, renders the
// lot once and then adds only the bids at or after the last one it plotted. No widgets: the window
// draws the series and writes the image through the writer it installs.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* GraphTextNamespace = "TFormQuarnelGraph";
inline constexpr const char* SErrorLineGraph =
    "_CErrorLineGraph|There was an error processing the line graph.  Please double-check the attendees, their "
    "access to the project and lots, and their bids.";

// Colours as 0xBBGGRR.
using TGraphColor = std::uint32_t;
inline constexpr int GraphColorCount = 31;
TGraphColor GraphColor(int n);
// Spreadsheet-column letters: 1 A, 26 Z, 27 AA.
std::string BidderLetters(int n, bool upper);
// The company name, or the alias letters (a missing bidderid is allotted in the document).
std::string GetBidderCaption(const TXMLNode& attendee, bool useAlias);
std::string TranslateGraphText(const char* literal);
// The translated demonstration bidder name of row 0..4.
std::string DemonstrationBidderName(int row);
inline constexpr int DemonstrationBidderCount = 5;

// The GIF image's palette: the 31 graph colours, then the chart's colour, its back colour, its
// title font colour and its back wall's pen colour (35 entries, 0xBBGGRR).
std::vector<TGraphColor> GraphGifPalette(TGraphColor chart, TGraphColor back, TGraphColor titleFont,
                                         TGraphColor backWallPen);
inline constexpr int GraphGifWidth = 400;
inline constexpr int GraphGifHeight = 350;

// Attendee states of the graph window's list; an attendee without an entry is in state 2.
enum TGraphAttendeeState { gsHidden = 1, gsShown = 2, gsHiddenNotBidding = 3, gsShownNotBidding = 4 };
using TGraphAttendeeStates = std::map<std::string, int>;
int GraphAttendeeState(const TGraphAttendeeStates* states, const std::string& attendeeId);

struct TBidGraphPoint {
  double X = 0;  // a local date-time (line graph) or a bar position
  double Value = 0;
  std::string Label;    // the value label (bars: abbreviated amount)
  std::string Caption;  // the bidder of a bar
  TGraphColor Color = 0;
};

struct TBidGraphSeries {
  std::string Title;
  std::string AttendeeId;
  TGraphColor Color = 0;
  bool InLegend = true;
  bool Stairs = false;
  std::vector<TBidGraphPoint> Points;
};

// What the chart shows.
struct TBidGraphView {
  bool Bars = false;
  std::string Title;
  std::string XTitle;
  std::string YTitle;
  std::string ValueMask = "#,##0.00";
  bool DateLabels = false;  // time axis in dates rather than times
  double XMin = 0, XMax = 0;
  double YMin = 0, YMax = 0;
  std::vector<TBidGraphSeries> Series;
};

class TQuarnelGraph {
public:
  TQuarnelGraph() = default;
  virtual ~TQuarnelGraph() = default;
  TQuarnelGraph(const TQuarnelGraph&) = delete;
  TQuarnelGraph& operator=(const TQuarnelGraph&) = delete;

  virtual void Rescale() = 0;
  virtual void SetValueRange(double a, double b);
  virtual void Translate();
  virtual void EnableAutoScale();
  virtual void FixScale(double max, double min);
  // Renders the lot of the event from scratch; imagePath is where the image goes.
  void Render(const TXMLNode& event, int lotId, std::string& imagePath);
  virtual void Update(const TXMLNode& event, std::string& imagePath) = 0;

  // Writes the image when a path is set and the file is not locked; failures are swallowed.
  // Format 0 is the chart at its own size (PNG), 1 a GIF of 400 x 350 in GraphGifPalette's colours.
  void SaveImage(int format = 0);
  bool BidsHidden(const TXMLNode& event) const;

  const TBidGraphView& View() const { return FView; }
  TXMLNode EventNode() const { return FEvent; }
  int LotId() const { return FLotId; }
  const std::string& LastBidTime() const { return FLastBidTime; }

  std::string ImagePath;
  bool AutoScale = true;
  bool UseAliases = false;
  bool HideUnpublishedBids = false;
  // Owned by the graph window.
  TGraphAttendeeStates* States = nullptr;
  // Draws the view into the image file; installed by the window.
  std::function<void(const TBidGraphView& view, const std::string& path, int format)> ImageWriter;
  // A rebuild begins (true) and ends (false, on every path out): the window shows the hourglass
  // and draws the chart once at the end.
  std::function<void(bool busy)> OnBusy;
  // The chart is to be drawn again from View().
  std::function<void()> OnChanged;
  std::function<void()> OnImageSaved;
  std::function<void()> OnScaleChanged;
  std::function<void(const std::string& attendeeId)> OnAttendeeBid;

protected:
  // Draws the whole view of FEvent's lot FLotId.
  virtual void Build() = 0;
  void Changed();
  bool Demonstration() const;

  TBidGraphView FView;
  TXMLNode FEvent;
  int FLotId = -1;
  std::string FLastBidTime;
  bool FForward = false;
  Extended FStartPrice = 0;
  Extended FExchangeRate = 1;
  bool FHasStartPrice = false;
  bool FRendering = false;
};

class TQuarnelLineGraph : public TQuarnelGraph {
public:
  void Rescale() override;
  void Update(const TXMLNode& event, std::string& imagePath) override;

  TDateTime StartTime() const { return FStart; }
  TDateTime EndTime() const { return FEnd; }

private:
  void Build() override;
  void BuildAttendeeIndex();
  void SetupAxes();
  void CreateSeries();
  void LoadLotSettings();
  void ComputeTimeRange();
  bool AddNewBids();
  bool AddLotBids(const TXMLNode& lot);
  bool AddPackageBids(const TXMLNode& package);
  bool AddPackageBid(const TXMLNode& package, const TXMLNode& bid, const std::string& attendeeId,
                     const std::string& time);
  bool SumPackageAmount(const TXMLNode& package, const std::string& attendeeId, const std::string& time,
                        Extended discount, Extended& total);
  bool AddBidPoint(int row, const std::string& time, Extended amount);
  void ClearSeries();
  int RowOf(const std::string& attendeeId) const;
  bool Taken(const TXMLNode& attendee) const;
  TXMLNode Lot() const;

  // Attendee id and series number ("" while the attendee has none).
  std::vector<std::pair<std::string, std::string>> FIndex;
  TDateTime FStart = 0, FEnd = 0;
  Extended FMaximum = 0, FMinimum = 0;
  bool FHasPlottedValue = false;
  // The lot's bids plotted so far (in document order) and a checksum over their attributes, so
  // that a bid changed anywhere among them is seen; a mark of RebuildMark asks for a rebuild.
  static constexpr int RebuildMark = -1;
  int FMarkCount = 0;
  std::uint64_t FMarkSum = 0;
};

class TQuarnelBarGraph : public TQuarnelGraph {
public:
  void Rescale() override;
  void EnableAutoScale() override;
  void FixScale(double max, double min) override;
  void Update(const TXMLNode& event, std::string& imagePath) override;

  TBidGraphSeries& FirstSeries() { return FView.Series[0]; }
  TBidGraphSeries& BestSeries() { return FView.Series[1]; }

private:
  void Build() override;
  bool AddNewBids();
  bool AddBid(const std::string& attendeeId, bool force, Extended amount);
  std::string GetBarCaption(int row) const;
  void AutomaticMaximum();

  std::vector<TXMLNode> FAttendees;
  // Attendee id and "" until the bidder has bars, then "0".
  std::vector<std::pair<std::string, std::string>> FIndex;
};

// The bid time's digits as one number ("2026-12-15T09:00:00" -> 20261215090000); 0 for none.
long long BidTimeNumber(const std::string& isoText);
