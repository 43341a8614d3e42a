// One new bid on a lot of 2 000 bids: the page's live parts rendered again (the parser style
// sheet into the page's elements, full update) and the line graph brought up to date with the
// new bid. The anchor in the same run is rendering the page alone. Goal: at most twice the anchor.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/liveauction/LiveEventBidGraph.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/MainLoop.h"
#include "tests/TestPaths.h"

namespace {

constexpr int BidCount = 2000;
constexpr int BidderCount = 20;

std::string Bid(int i) {
  const int minute = i / 60, second = i % 60;
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-15T%02d:%02d:%02d", 8 + minute / 60, minute % 60, second);
  return "<qn:bid eventattendeeid=\"" + std::to_string(100 + i % BidderCount) + "\" internallotid=\"7\" bidamount=\"" +
         std::to_string(100000 - i) + "\" biddatetime=\"" + time + "\"/>";
}

std::string EventXml(int bids) {
  std::string xml = "<qn:praxel xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\" eventtype=\"0\"><qn:attendees>";
  for (int b = 0; b < BidderCount; ++b)
    xml += "<qn:attendee eventattendeeid=\"" + std::to_string(100 + b) + "\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"" +
           std::to_string(b + 1) + "\" companyname=\"Bidder " + std::to_string(b) + "\"/>";
  xml += "</qn:attendees><qn:lotgroups><qn:lotgroup internallotgroupid=\"1\" starttime=\"2026-12-15T08:00:00\" "
         "endtime=\"2026-12-15T10:00:00\"><qn:lot internallotid=\"7\" startprice=\"100000\"><qn:bidhistory>";
  for (int i = 0; i < bids; ++i) xml += Bid(i);
  return xml + "</qn:bidhistory></qn:lot></qn:lotgroup></qn:lotgroups></qn:praxel>";
}

std::string Page() {
  return "<html><body><span id=\"quarnel_servertime\"></span><span id=\"liveeventstatus\"></span>"
         "<span id=\"lotbidcount_7\"></span><span id=\"lotlastbid_7\"></span></body></html>";
}

struct TView {
  TView() : Poller(Loop) {
    Poller.ParserStyleSheetPath = SourceDir() + "/xslroot/en/default/eventparser.xsl";
    // The sheet includes nothing: read as it stands (the data-file reader wants the packet key).
    std::ifstream file(Poller.ParserStyleSheetPath);
    const std::string sheet((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Poller.SetParserStyleSheet(LoadXML(sheet));
    Browser.LoadHTML(Page(), "/");
    Before = LoadXML(EventXml(BidCount));
    After = LoadXML(EventXml(BidCount + 1));
    std::string path;
    Graph.Render(Before, 7, path);
  }
  void RenderPage(const TXMLNode& event) {
    std::string text;
    Poller.RenderParseElements(event, &Browser, text, true);
    Poller.Renderer().UpdateBrowser(text, Browser, true);
  }
  TManualLoop Loop;
  TQuarnelLiveEvent Poller;
  HeadlessBrowser Browser;
  TQuarnelLineGraph Graph;
  TXMLNode Before, After;
};

// Over a fresh copy of the document each time, as every poll brings one: rendering the same
// document again would find it warm in the caches and the allocator.
void BM_PageAlone(benchmark::State& state) {
  TView view;
  const std::string text = EventXml(BidCount + 1);
  TXMLNode after;
  for (auto _ : state) {
    state.PauseTiming();
    after = LoadXML(text);
    state.ResumeTiming();
    view.RenderPage(after);
  }
}
BENCHMARK(BM_PageAlone)->Unit(benchmark::kMillisecond);

void BM_PageAndGraphForOneNewBid(benchmark::State& state) {
  TView view;
  const std::string text = EventXml(BidCount + 1);
  TXMLNode after;
  for (auto _ : state) {
    // The graph back at the 2 000 bids and a fresh copy of the document, made and the last one
    // freed outside the timing.
    state.PauseTiming();
    std::string path;
    view.Graph.Render(view.Before, 7, path);
    after = LoadXML(text);
    state.ResumeTiming();
    view.RenderPage(after);
    view.Graph.Update(after, path);
  }
}
BENCHMARK(BM_PageAndGraphForOneNewBid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
