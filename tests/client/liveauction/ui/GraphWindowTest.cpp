// The graph window's drawing: each bar in its bidder's colour, one drawing per rebuild with the
// hourglass taken back, and the GIF form of the image read back by giflib.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSlider>
#include <QStackedBarSeries>

#include <cstring>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/liveauction/LiveEventBidGraph.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "tests/TestFolders.h"

namespace {

// A demonstration event: three bidders on lot 7, two of them bidding.
const char* EventXml =
    "<qn:praxel xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\" eventtype=\"0\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"11\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"1\" companyname=\"North\"/>"
    "<qn:attendee eventattendeeid=\"12\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"2\" companyname=\"Harbor\"/>"
    "<qn:attendee eventattendeeid=\"13\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"3\" companyname=\"Lake\"/>"
    "</qn:attendees><qn:lotgroups><qn:lotgroup starttime=\"2026-12-15T09:00:00\" endtime=\"2026-12-15T10:00:00\">"
    "<qn:lot internallotid=\"7\" significantdigits=\"2\" startprice=\"250\"><qn:bidhistory>"
    "<qn:bid eventattendeeid=\"11\" internallotid=\"7\" bidamount=\"200\" biddatetime=\"2026-12-15T09:10:00\"/>"
    "<qn:bid eventattendeeid=\"13\" internallotid=\"7\" bidamount=\"180\" biddatetime=\"2026-12-15T09:20:00\"/>"
    "<qn:bid eventattendeeid=\"11\" internallotid=\"7\" bidamount=\"170\" biddatetime=\"2026-12-15T09:30:00\"/>"
    "</qn:bidhistory></qn:lot></qn:lotgroup></qn:lotgroups></qn:praxel>";

QColor ToQColor(TGraphColor bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

class GraphWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Form = new TFormQuarnelGraph();
    Form->AfterConstruction();
    Event = LoadXML(EventXml);
  }
  void TearDown() override { delete Form; }
  TFormQuarnelGraph* Form = nullptr;
  TXMLNode Event;
};

TEST_F(GraphWindow, EachBarTakesItsBiddersColour) {
  Form->ShowLot(Event, 7);
  Form->ActionBarGraphExecute();
  const QList<QAbstractSeries*> series = Form->Chart->chart()->series();
  ASSERT_EQ(series.size(), 1) << "the first bar behind the best one, not beside it";
  EXPECT_EQ(Form->Chart->chart()->axes().size(), 2) << "the line graph's axes are gone";
  auto* bars = qobject_cast<QStackedBarSeries*>(series[0]);
  ASSERT_NE(bars, nullptr);
  ASSERT_EQ(bars->count(), 4) << "per bidder with bars: the best amount and the first above it";
  // North (row 0: first 200, best 170) and Lake (row 2: 180 both) in attendee order, each on its
  // own place only.
  const struct {
    const char* Caption;
    int Row;
    int Place;
    double Best, AboveBest;
  } expected[] = {{"North", 0, 0, 170, 30}, {"Lake", 2, 1, 180, 0}};
  for (int i = 0; i < 2; ++i) {
    QBarSet* best = bars->barSets()[2 * i];
    QBarSet* above = bars->barSets()[2 * i + 1];
    const QColor colour = ToQColor(GraphColor(expected[i].Row)).darker(150);
    EXPECT_EQ(best->label().toStdString(), expected[i].Caption);
    EXPECT_EQ(best->borderColor(), colour);
    EXPECT_EQ(above->borderColor(), colour);
    EXPECT_EQ(best->at(expected[i].Place), expected[i].Best);
    EXPECT_EQ(above->at(expected[i].Place), expected[i].AboveBest);
    EXPECT_EQ(best->at(1 - expected[i].Place), 0.0) << "nothing on the other bidder's place";
  }
}

TEST_F(GraphWindow, ARebuildDrawsTheChartOnceAndGivesTheCursorBack) {
  Form->ShowLot(Event, 7);
  // Seen from inside the rebuild: the hourglass and the locked chart.
  TQuarnelGraph* graph = Form->Graph();
  ASSERT_NE(graph, nullptr);
  bool hourglass = false, locked = false;
  const auto scaleChanged = graph->OnScaleChanged;
  graph->OnScaleChanged = [&] {
    hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    locked = !Form->Chart->updatesEnabled();
    scaleChanged();
  };
  const int before = Form->RedrawCount();
  std::string path;
  graph->Render(Event, 7, path);
  EXPECT_TRUE(hourglass);
  EXPECT_TRUE(locked);
  EXPECT_EQ(Form->RedrawCount(), before + 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Form->Chart->updatesEnabled());
  // A rebuild that fails (a bid of a bidder the graph does not know) unlocks as well.
  const TXMLNode broken = LoadXML(EventXml);
  EnsureQnSelection(broken);
  broken.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid").SetAttribute("eventattendeeid", "99");
  EXPECT_THROW(Form->ShowLot(broken, 7), EQuarnelError);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Form->Chart->updatesEnabled());
}

// giflib reads the file back: 400 x 350, every pixel one of the graph palette's colours.
TEST_F(GraphWindow, TheGifImageKeepsToTheGraphPalette) {
  Form->ShowLot(Event, 7);
  const test_folders::TScratchFolder folder;
  const std::string path = (folder.Path() / "graph.gif").string();
  ASSERT_TRUE(Form->WriteImage(path, 1));
  Form->WriteImage(TestOutputPath("graph-window.png"), 0);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, GraphGifWidth);
  EXPECT_EQ(gif->SHeight, GraphGifHeight);
  std::set<QRgb> allowed;
  for (const TGraphColor colour : GraphGifPalette(0xFFFFFF, 0xEFEFEF, 0, 0)) allowed.insert(ToQColor(colour).rgb());
  const ColorMapObject* map = gif->SColorMap;
  ASSERT_NE(map, nullptr);
  std::set<QRgb> used;
  const GifByteType* raster = gif->SavedImages[0].RasterBits;
  for (int i = 0; i < gif->SWidth * gif->SHeight; ++i) {
    const GifColorType& c = map->Colors[raster[i]];
    used.insert(qRgb(c.Red, c.Green, c.Blue));
  }
  DGifCloseFile(gif, &error);
  for (const QRgb colour : used) EXPECT_TRUE(allowed.count(colour)) << std::hex << colour;
  EXPECT_TRUE(used.count(qRgb(0xFF, 0xFF, 0xFF))) << "the white background";
  EXPECT_GT(used.size(), 3u) << "the chart is drawn, not only its background";
}

// The 3D settings: a depth gives the chart a slab behind it and opens the view's other track bars; the
// elevation and rotation turn the view, which is orthogonal again at 360, 360 and 100; the bar
// graph stands out by 20 until the user moves a bar, and Reset lays everything flat.
TEST_F(GraphWindow, TheDepthElevationAndRotationShapeTheChartsView) {
  Form->resize(500, 440);
  Form->ShowLot(Event, 7);
  QChart* chart = Form->Chart->chart();
  chart->setGeometry(QRectF(0, 0, 400, 300));
  // The slab behind the chart, seen where it shows.
  const auto slab = [&]() -> const QGraphicsRectItem* {
    for (QGraphicsItem* item : Form->Chart->scene()->items())
      if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
          rect && !rect->parentItem() && rect->zValue() < chart->zValue() && rect->isVisible())
        return rect;
    return nullptr;
  };
  EXPECT_FALSE(Form->Is3D());
  EXPECT_EQ(slab(), nullptr);
  EXPECT_FALSE(Form->TrackBarElevation->isEnabled());

  Form->ActionBarGraphExecute();
  EXPECT_EQ(Form->TrackBarDepth->value(), 20) << "untouched settings: the bars stand out";
  ASSERT_NE(slab(), nullptr);
  EXPECT_GT(slab()->rect().x(), 0) << "back by the depth";
  EXPECT_TRUE(Form->TrackBarElevation->isEnabled());
  EXPECT_TRUE(chart->transform().isIdentity()) << "seen from the front";
  Form->ActionLineGraphExecute();
  EXPECT_EQ(Form->TrackBarDepth->value(), 0);

  Form->TrackBarDepth->setValue(40);
  Form->TrackBarElevation->setValue(330);
  EXPECT_FALSE(chart->transform().isIdentity());
  EXPECT_NE(chart->transform().m23(), 0) << "tilted about the horizontal axis, in perspective";
  Form->TrackBarElevation->setValue(360);
  Form->TrackBarRotation->setValue(30);
  EXPECT_NE(chart->transform().m13(), 0) << "turned about the vertical axis";
  Form->TrackBarRotation->setValue(360);
  EXPECT_TRUE(chart->transform().isIdentity()) << "orthogonal at 360, 360 and 100";
  // The user's depth stays over a switch of the graph type.
  Form->ActionBarGraphExecute();
  EXPECT_EQ(Form->TrackBarDepth->value(), 40);

  Form->ActionResetExecute();
  EXPECT_EQ(Form->TrackBarDepth->value(), 0);
  EXPECT_EQ(Form->TrackBarElevation->value(), 360);
  EXPECT_EQ(Form->TrackBarRotation->value(), 360);
  EXPECT_EQ(Form->TrackBarPerspective->value(), 100);
  EXPECT_EQ(slab(), nullptr);
  EXPECT_TRUE(chart->transform().isIdentity());
  Form->ActionBarGraphExecute();
  EXPECT_EQ(Form->TrackBarDepth->value(), 20) << "Reset forgets the user's settings";
}

}  // namespace
