/*
 * Feeds small gr:graph texts to TGraphXMLReader and checks the results at three levels: the parsed
 * description, the live QChart and the image files on disk. The first tests call the attribute
 * parsers directly, and the others go through a fixture that gives each test its own temporary
 * folder and its own reader. Render loads a text and draws its graphs, after which the helpers
 * look into the reader for axes, mark texts and legend entries. Several tests render more than
 * once with the same reader, so they also check that settings of an earlier graph do not leak into
 * the next.
 */
#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QValueAxis>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/Streams.h"
#include "client/shell/ui/UnitGraphXMLReader.h"

namespace fs = std::filesystem;

namespace {

// ---- Attribute values -----------------------------------------------------------------------

TEST(GraphAttributeTest, Colours) {
  // Six hex digits are needed, in either case and with an optional # in front. Rgb counts only in
  // the readable rows.
  struct TCase {
    const char* Text;
    bool Readable;
    QRgb Rgb;
  } cases[] = {
      {"ff0000", true, qRgb(255, 0, 0)},  {"#00FF00", true, qRgb(0, 255, 0)},
      {"#0a0B0c", true, qRgb(10, 11, 12)}, {"fff", false, 0},
      {"#1234567", false, 0},             {"gg0000", false, 0},
      {"", false, 0},                     {"# 12345", false, 0},
  };
  for (const TCase& c : cases) {
    // The odd starting colour shows that a refused text leaves the caller's value as it was.
    QColor color(1, 2, 3);
    EXPECT_EQ(ReadGraphColor(c.Text, color), c.Readable) << c.Text;
    EXPECT_EQ(color.rgb(), c.Readable ? c.Rgb : qRgb(1, 2, 3)) << c.Text;
  }
}

TEST(GraphAttributeTest, NumbersUseADotInEveryLocale) {
  // Under these settings the dot groups thousands and the comma marks decimals. Reading 3.5 as 3.5
  // and refusing 3,5 therefore proves that the parser does not follow the current locale.
  TFormatSettings german = FormatSettings();
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  TFormatSettingsScope scope(german);
  struct TCase {
    const char* Text;
    bool Readable;
    double Value;
  } cases[] = {{"3.5", true, 3.5},   {"-0.25", true, -0.25}, {"1e2", true, 100},
               {"3,5", false, 0},    {"abc", false, 0},      {"", false, 0},
               {"1.5.2", false, 0}};
  for (const TCase& c : cases) {
    // No row expects -7, so a parser that reports success without storing a number is caught.
    double value = -7;
    EXPECT_EQ(ReadGraphNumber(c.Text, value), c.Readable) << c.Text;
    if (c.Readable) {
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
  }
}

TEST(GraphAttributeTest, DateTimesByPosition) {
  // A TDateTime counts days, with the time as a fraction: 10:20:30 is 37230 of 86400 seconds,
  // about 0.4309. Date and time can therefore simply be added.
  const TDateTime day = EncodeDate(2024, 3, 5);
  struct TCase {
    const char* Text;
    bool Readable;
    TDateTime Value;
  } cases[] = {
      {"2024-03-05", true, day},
      {"2024-03-05T10:20:30", true, day + EncodeTime(10, 20, 30, 0)},
      {"2024-03-05 10:20:30.500Z", true, day + EncodeTime(10, 20, 30, 0)},
      {"2024-03-05T10:20", true, day + EncodeTime(10, 20, 0, 0)},
      {"2024/03/05", true, day},  // only the positions count
      {"2024-13-01", false, 0},
      {"24-03-05", false, 0},
      {"2024-03-05Txx:20:30", false, 0},
      {"2024-03-05T25:00:00", false, 0},
      {"", false, 0},
  };
  for (const TCase& c : cases) {
    TDateTime value = -1;
    EXPECT_EQ(ReadGraphDateTime(c.Text, value), c.Readable) << c.Text;
    if (c.Readable) {
      // 1e-9 of a day is under a tenth of a millisecond. That allows for rounding, yet would
      // reveal the half second of the .500Z row, which has to be dropped.
      EXPECT_NEAR(value, c.Value, 1e-9) << c.Text;
    }
  }
}

TEST(GraphAttributeTest, FileNamesAreBareImageNames) {
  // Both kinds of slash end a folder part, and what follows the last one is the name. An empty
  // Expected means refused: x.gif.sh fails because its last extension decides, and g because it
  // has none.
  struct TCase {
    const char* Name;
    const char* Expected;
  } cases[] = {
      {"g.gif", "g.gif"},           {"c:\\x\\g.gif", "g.gif"},  {"../../etc/x.png", "x.png"},
      {"/abs/path/G.GIF", "G.GIF"}, {"a.jpeg", "a.jpeg"},       {"a.JPG", "a.JPG"},
      {"b.bmp", "b.bmp"},           {"page.html", ""},          {"g", ""},
      {"dir/", ""},                 {"..", ""},                 {"x.gif.sh", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(GraphImageFileName(c.Name), c.Expected) << c.Name;
  // The separator is added only when the data folder does not already end in one.
  EXPECT_EQ(GraphImagesFolder("/home/u/.local/share/Quarnel/"), "/home/u/.local/share/Quarnel/graphs/");
  EXPECT_EQ(GraphImagesFolder("/data"), "/data/graphs/");
}

// ---- Rendering ------------------------------------------------------------------------------

class GraphReaderTest : public ::testing::Test {
protected:
  // FFolder is only named here, not created, so tests that find files in it also show that the
  // reader makes the folder. It ends in a slash because the tests append file names to it
  // directly.
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/graphtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FRoot = pattern;
    FFolder = FRoot + "/graphs/";
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // The text has to be loaded before it can be rendered. An exception from writing a file passes
  // straight through to the test.
  void Render(const std::string& text) {
    FReader.LoadFromString(text);
    FReader.RenderGraphs(FFolder);
  }
  // The text of one graph element with the given attributes and content.
  static std::string Graph(const std::string& attributes, const std::string& content = "") {
    // Writes a separate end tag even when the content is empty, because a self-closing graph
    // element is not rendered. Attributes go in unescaped, so the caller supplies valid markup.
    return "<gr:graph " + attributes + ">" + content + "</gr:graph>";
  }
  static std::string Head(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // Cuts the result to what was really read: a short file gives fewer bytes and one that cannot
    // be opened gives an empty string, so a comparison fails plainly.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }
  const TGraphAxis& Axis(TGraphAxisLocation location) const {
    // Refers into the reader's description, so it shows the graph rendered last.
    return FReader.Description().Axes[location];
  }
  QValueAxis* ChartAxis(Qt::Orientation orientation) const {
    const auto axes = FReader.Chart()->axes(orientation);
    // Null when there is no axis in that direction or the first one is of another kind.
    // QCategoryAxis derives from QValueAxis, so axes with named labels pass the cast as well.
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
  }
  // The texts of the marks drawn over the chart, in drawing order.
  std::vector<std::string> MarkTexts() const {
    std::vector<std::string> texts;
    // The z value above 1000 tells the marks from other text items among the chart's children.
    for (QGraphicsItem* item : FReader.Chart()->childItems())
      if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text != nullptr && text->zValue() > 1000)
        texts.push_back(text->text().toStdString());
    return texts;
  }
  // The labels of the visible legend entries.
  std::vector<std::string> LegendLabels() const {
    std::vector<std::string> labels;
    // Hidden markers are passed over, since an entry kept out of the legend may still exist as a
    // marker.
    for (QLegendMarker* marker : FReader.Chart()->legend()->markers())
      if (marker->isVisible()) labels.push_back(marker->label().toStdString());
    return labels;
  }

  std::string FRoot;
  std::string FFolder;
  // GoogleTest builds a new fixture for each test, so the reader keeps its state between the
  // Render calls of one test but not from one test to the next.
  TGraphXMLReader FReader;
};

TEST_F(GraphReaderTest, OnlyStartTagsWithAFileNameAreRendered) {
  // Each element fails for its own reason: no name, a self-closing tag despite a good name, a
  // title alone, an empty name, and an extension that is not an image's.
  Render("<html><gr:graph/><gr:graph filename=\"empty.png\"/>" + Graph("title=\"none\"") +
         Graph("filename=\"\"") + Graph("filename=\"page.html\"") + "</html>");
  EXPECT_TRUE(FReader.GeneratedFiles().empty());
  EXPECT_FALSE(fs::exists(FFolder + "empty.png"));
  EXPECT_FALSE(fs::exists(FFolder + "page.html"));
}

TEST_F(GraphReaderTest, FilesAreWrittenInTheOutputFolderUnderTheirBareNames) {
  Render("<p>" + Graph("filename=\"c:\\x\\g.gif\"") + Graph("filename=\"../g.png\"") +
         Graph("filename=\"sub/g.bmp\"") + Graph("filename=\"g.jpg\"") + "</p>");
  EXPECT_EQ(FReader.OutputFolder(), FFolder);
  // The list follows the order of the elements in the text, so the vectors can be compared whole.
  const std::vector<std::string> expected{FFolder + "g.gif", FFolder + "g.png", FFolder + "g.bmp",
                                          FFolder + "g.jpg"};
  EXPECT_EQ(FReader.GeneratedFiles(), expected);
  for (const std::string& path : expected) EXPECT_TRUE(fs::exists(path)) << path;
  // This is where ../g.png would have landed if its folder part had been followed.
  EXPECT_FALSE(fs::exists(FRoot + "/g.png"));
  // Each in the format its name says.
  EXPECT_EQ(Head(FFolder + "g.gif", 6), "GIF87a");
  // The hex escape stops at P, which is no hex digit, so the literal is the four bytes 0x89, P, N
  // and G.
  EXPECT_EQ(Head(FFolder + "g.png", 4), "\x89PNG");
  EXPECT_EQ(Head(FFolder + "g.bmp", 2), "BM");
  EXPECT_EQ(Head(FFolder + "g.jpg", 2), "\xFF\xD8");
}

TEST_F(GraphReaderTest, ImagesHaveTheGraphSizeAndBackground) {
  // Without a size the image is 300 by 200. An unreadable width falls back to 300, a height of -5
  // is raised to 1, and a width of 100000 is cut to 4096.
  struct TCase {
    const char* Name;
    const char* Size;
    int Width;
    int Height;
  } cases[] = {{"d.png", "", 300, 200},
               {"s.gif", "width=\"120\" height=\"90\"", 120, 90},
               {"b.bmp", "width=\"64\" height=\"48\"", 64, 48},
               {"x.png", "width=\"wide\" height=\"-5\"", 300, 1},
               {"h.png", "width=\"100000\" height=\"30\"", 4096, 30}};
  for (const TCase& c : cases) {
    Render(Graph(std::string("filename=\"") + c.Name + "\" background-color=\"#336699\" " + c.Size));
    QImage image(QString::fromStdString(FFolder + c.Name));
    ASSERT_FALSE(image.isNull()) << c.Name;
    EXPECT_EQ(image.width(), c.Width) << c.Name;
    EXPECT_EQ(image.height(), c.Height) << c.Name;
    // Opposite corners lie outside the plot area, so they show the background, and together they
    // show that it fills the whole image.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x33, 0x66, 0x99)) << c.Name;
    EXPECT_EQ(image.pixel(c.Width - 1, c.Height - 1), qRgb(0x33, 0x66, 0x99)) << c.Name;
  }
}

TEST_F(GraphReaderTest, BarsAreDrawnInTheirColours) {
  // Both formats keep these few flat colours exactly, so the same pixel checks can serve for each.
  for (const char* name : {"bars.png", "bars.gif"}) {
    Render(Graph(std::string("filename=\"") + name + "\" width=\"300\" height=\"200\" graph-color=\"ffffcc\"",
                 "<gr:legend visible=\"false\"/><gr:series type=\"bar\" color=\"#0000ff\"><gr:data>"
                 "<gr:value value=\"4\" name=\"a\"/><gr:value value=\"8\" name=\"b\" color=\"00ff00\"/>"
                 "</gr:data></gr:series>"));
    QImage image(QString::fromStdString(FFolder + name));
    ASSERT_FALSE(image.isNull());
    QChart* chart = FReader.Chart();
    ASSERT_EQ(chart->series().size(), 1);
    QAbstractSeries* bars = chart->series().first();
    // The bars stand at x = 0 and x = 1 with heights 4 and 8. Probing at y = 2 and y = 4 hits each
    // halfway up, while y = 6 over the first bar is above its top but still inside the plot.
    const QPointF first = chart->mapToPosition(QPointF(0, 2), bars);
    const QPointF second = chart->mapToPosition(QPointF(1, 4), bars);
    const QPointF above = chart->mapToPosition(QPointF(0, 6), bars);
    EXPECT_EQ(image.pixel(first.toPoint()), qRgb(0, 0, 255)) << name;
    EXPECT_EQ(image.pixel(second.toPoint()), qRgb(0, 255, 0)) << name;
    EXPECT_EQ(image.pixel(above.toPoint() + QPoint(3, 0)), qRgb(255, 255, 204)) << name;  // plot area
  }
}

TEST_F(GraphReaderTest, PointMarkersFollowTheTypeAndTheAttribute) {
  // Point series show markers unless told otherwise, whereas line and area series show them only
  // on request. The area row is filled in the plot's own colour, so a magenta pixel can come only
  // from the marker.
  struct TCase {
    const char* Series;
    bool Marker;
  } cases[] = {
      {"type=\"point\"", true},
      {"type=\"point\" point-style=\"diamond\" point-x-size=\"6\"", true},
      {"type=\"point\" point-visible=\"false\"", false},
      {"type=\"line\"", false},
      {"type=\"line\" point-visible=\"true\" point-style=\"circle\"", true},
      {"type=\"area\" point-visible=\"true\" color=\"ffffcc\"", true},
  };
  for (const TCase& c : cases) {
    Render(Graph("filename=\"p.png\" graph-color=\"ffffcc\"",
                 std::string("<gr:legend visible=\"false\"/><gr:series ") + c.Series +
                     "><gr:data><gr:value value=\"5\" color=\"#ff00ff\"/></gr:data></gr:series>"));
    QImage image(QString::fromStdString(FFolder + "p.png"));
    ASSERT_FALSE(image.isNull());
    QChart* chart = FReader.Chart();
    // One point: both axes are fixed around it, so it stands in the middle of the plot.
    const QPoint at = chart->mapToPosition(QPointF(0, 5), chart->series().first()).toPoint();
    EXPECT_NEAR(at.x(), chart->plotArea().center().x(), 1) << c.Series;
    // The value's magenta differs from the pale graph colour, so one pixel beside the point tells
    // whether a marker covers it.
    EXPECT_EQ(image.pixel(at + QPoint(1, 1)), c.Marker ? qRgb(255, 0, 255) : qRgb(255, 255, 204)) << c.Series;
  }
}

TEST_F(GraphReaderTest, UnwritableFileRaisesAndKeepsTheEarlierGraphs) {
  fs::create_directories(FFolder + "b.png");  // a folder where the second file should go
  // Rendering stops at the first file that cannot be created, so c.png is not attempted, while
  // a.png stays both on disk and in the list.
  EXPECT_THROW(Render(Graph("filename=\"a.png\"") + Graph("filename=\"b.png\"") + Graph("filename=\"c.png\"")),
               EFCreateError);
  EXPECT_EQ(FReader.GeneratedFiles(), std::vector<std::string>{FFolder + "a.png"});
  EXPECT_TRUE(fs::exists(FFolder + "a.png"));
  EXPECT_FALSE(fs::exists(FFolder + "c.png"));
}

TEST_F(GraphReaderTest, DeleteGeneratedFilesIgnoresMissingFiles) {
  Render(Graph("filename=\"a.png\"") + Graph("filename=\"b.gif\""));
  ASSERT_EQ(FReader.GeneratedFiles().size(), 2u);
  // Removed behind the reader's back: deletion must pass over the gap, go on to b.gif and still
  // empty the list.
  fs::remove(FFolder + "a.png");
  FReader.DeleteGeneratedFiles();
  EXPECT_TRUE(FReader.GeneratedFiles().empty());
  EXPECT_FALSE(fs::exists(FFolder + "b.gif"));
  // Rendering again rewinds the text.
  FReader.RenderGraphs(FFolder);
  EXPECT_EQ(FReader.GeneratedFiles().size(), 2u);
}

// ---- What the vocabulary sets ---------------------------------------------------------------

TEST_F(GraphReaderTest, LineWithOnePointGetsAFixedRangeAroundIt) {
  Render(Graph("filename=\"l.png\"",
               "<gr:series type=\"line\"><gr:data><gr:value value=\"5\"/></gr:data></gr:series>"));
  // A single point has no extent of its own, so the axis is fixed one unit to either side: y = 5
  // gives 4 to 6.
  EXPECT_FALSE(Axis(galLeft).AutomaticMinimum);
  EXPECT_DOUBLE_EQ(Axis(galLeft).Minimum, 4);
  EXPECT_DOUBLE_EQ(Axis(galLeft).Maximum, 6);
  EXPECT_DOUBLE_EQ(Axis(galBottom).Minimum, -1);  // x = 0, the point's index
  EXPECT_DOUBLE_EQ(Axis(galBottom).Maximum, 1);
  QValueAxis* vertical = ChartAxis(Qt::Vertical);
  ASSERT_NE(vertical, nullptr);
  EXPECT_DOUBLE_EQ(vertical->min(), 4);
  EXPECT_DOUBLE_EQ(vertical->max(), 6);
}

TEST_F(GraphReaderTest, SecondDistinctPointMakesTheAxesAutomaticAgain) {
  // The first point fixes left to 4 to 6 and bottom to 1 to 3. The second differs only in y, so
  // left becomes automatic and follows the data from 5 to 7, while bottom keeps its fixed range.
  Render(Graph("filename=\"l.png\"",
               "<gr:series type=\"point\"><gr:data><gr:value x-value=\"2\" y-value=\"5\"/>"
               "<gr:value x-value=\"2\" y-value=\"7\"/></gr:data></gr:series>"));
  EXPECT_FALSE(Axis(galBottom).AutomaticMinimum);  // all x still equal
  EXPECT_DOUBLE_EQ(Axis(galBottom).Minimum, 1);
  EXPECT_DOUBLE_EQ(Axis(galBottom).Maximum, 3);
  EXPECT_TRUE(Axis(galLeft).AutomaticMinimum);
  EXPECT_TRUE(Axis(galLeft).AutomaticMaximum);
  QValueAxis* vertical = ChartAxis(Qt::Vertical);
  ASSERT_NE(vertical, nullptr);
  EXPECT_DOUBLE_EQ(vertical->min(), 5);
  EXPECT_DOUBLE_EQ(vertical->max(), 7);
}

TEST_F(GraphReaderTest, AxisLimits) {
  // Minimum and Maximum keep their numbers even while the matching Automatic flag is set. In the
  // first row, 20 to 30 is followed by a maximum of 10: the minimum drops to 10 with it, then
  // turns automatic because the second element does not give one.
  struct TCase {
    const char* Axes;
    double Minimum;
    double Maximum;
    bool AutomaticMinimum;
    bool AutomaticMaximum;
  } cases[] = {
      // A maximum below the minimum lowers the minimum first; the absent minimum is automatic.
      {"<gr:axis location=\"left\" minimum=\"20\" maximum=\"30\"/><gr:axis location=\"left\" maximum=\"10\"/>",
       10, 10, true, false},
      // A minimum above a fixed maximum raises the maximum first.
      {"<gr:axis location=\"left\" maximum=\"10\" minimum=\"15\"/>", 15, 15, false, false},
      // Above an automatic maximum it does not.
      {"<gr:axis location=\"left\" minimum=\"15\"/>", 15, 0, false, true},
      {"<gr:axis location=\"left\" minimum=\"-2.5\" maximum=\"7.5\"/>", -2.5, 7.5, false, false},
      // Given again without limits: both automatic, values kept.
      {"<gr:axis location=\"left\" minimum=\"1\" maximum=\"9\"/><gr:axis location=\"left\"/>", 1, 9, true, true},
      {"<gr:axis location=\"left\" minimum=\"x\" maximum=\"4,5\"/>", 0, 0, true, true},
  };
  // Each row expects a fresh start: the third finds its maximum at 0 and automatic again, although
  // the second had fixed it at 15.
  for (const TCase& c : cases) {
    Render(Graph("filename=\"a.png\"", std::string("<gr:axes>") + c.Axes + "</gr:axes>"));
    EXPECT_DOUBLE_EQ(Axis(galLeft).Minimum, c.Minimum) << c.Axes;
    EXPECT_DOUBLE_EQ(Axis(galLeft).Maximum, c.Maximum) << c.Axes;
    EXPECT_EQ(Axis(galLeft).AutomaticMinimum, c.AutomaticMinimum) << c.Axes;
    EXPECT_EQ(Axis(galLeft).AutomaticMaximum, c.AutomaticMaximum) << c.Axes;
  }
}

TEST_F(GraphReaderTest, FixedLimitsReachTheChartAndAutomaticOnesFollowTheData) {
  const std::string data =
      "<gr:series type=\"bar\"><gr:data><gr:value value=\"3\"/><gr:value value=\"12\"/></gr:data></gr:series>";
  Render(Graph("filename=\"a.png\"", "<gr:axes><gr:axis location=\"left\" minimum=\"-5\" maximum=\"50\"/></gr:axes>" + data));
  ASSERT_NE(ChartAxis(Qt::Vertical), nullptr);
  EXPECT_DOUBLE_EQ(ChartAxis(Qt::Vertical)->min(), -5);
  EXPECT_DOUBLE_EQ(ChartAxis(Qt::Vertical)->max(), 50);
  // Without the axes element the limits -5 and 50 must be gone, and the scale comes from the bars
  // 3 and 12.
  Render(Graph("filename=\"a.png\"", data));
  EXPECT_DOUBLE_EQ(ChartAxis(Qt::Vertical)->min(), 0);  // bars stand on zero
  EXPECT_DOUBLE_EQ(ChartAxis(Qt::Vertical)->max(), 12);
  // Bars at x = 0 and x = 1 get half a category of room on each side, hence -0.5 to 1.5.
  EXPECT_DOUBLE_EQ(ChartAxis(Qt::Horizontal)->min(), -0.5);
  EXPECT_DOUBLE_EQ(ChartAxis(Qt::Horizontal)->max(), 1.5);
}

TEST_F(GraphReaderTest, AxisAppearance) {
  Render(Graph("filename=\"a.png\"",
               "<gr:axes><gr:axis location=\"bottom\" visible=\"false\"/><gr:axis location=\"left\" "
               "labels=\"no\" title=\"Amount\" title-font-weight=\"bold\" label-font-size=\"11\" "
               "label-font-weight=\"bold\" grid-style=\"none\" value-format=\"0.00\" increment=\"2\"/>"
               "<gr:axis location=\"left\" label-font-color=\"ff0000\"/><gr:axis location=\"middle\" visible=\"false\"/>"
               "</gr:axes><gr:series type=\"line\"><gr:data><gr:value value=\"1\"/><gr:value value=\"4\"/></gr:data></gr:series>"));
  const TGraphAxis& left = Axis(galLeft);
  // The left axis is described by two elements. Hidden labels, title, size 11 and grid style come
  // from the first and survive the second, which does not mention them. Font weight is different:
  // leaving it out means not bold.
  EXPECT_FALSE(left.Labels);
  EXPECT_EQ(left.Title, "Amount");
  EXPECT_EQ(left.LabelFont.Size, 11);
  EXPECT_FALSE(left.LabelFont.Bold);  // the second element switched it off again
  EXPECT_FALSE(left.TitleFont.Bold);
  EXPECT_EQ(left.LabelFont.Color, QColor(255, 0, 0));
  EXPECT_EQ(left.GridStyle, gpsClear);
  EXPECT_DOUBLE_EQ(left.Increment, 2);
  EXPECT_FALSE(Axis(galBottom).Visible);
  // The location middle matches no axis, so its visible="false" must not fall on some other one.
  EXPECT_TRUE(Axis(galTop).Visible);
  QValueAxis* vertical = ChartAxis(Qt::Vertical);
  ASSERT_NE(vertical, nullptr);
  EXPECT_FALSE(vertical->labelsVisible());
  EXPECT_FALSE(vertical->isGridLineVisible());
  EXPECT_EQ(vertical->titleText().toStdString(), "Amount");
  EXPECT_FALSE(ChartAxis(Qt::Horizontal)->isVisible());
  // Labels every increment in the value format.
  auto* categories = qobject_cast<QCategoryAxis*>(vertical);
  ASSERT_NE(categories, nullptr);
  QStringList expected{"2.00", "4.00"};
  EXPECT_EQ(categories->categoriesLabels(), expected);
  // Axes hidden as a whole.
  Render(Graph("filename=\"a.png\"", "<gr:axes visible=\"false\"/><gr:series type=\"line\"><gr:data><gr:value value=\"1\"/></gr:data></gr:series>"));
  EXPECT_FALSE(FReader.Description().AxesVisible);
  // The axis still exists in the chart and is merely hidden, so it can be queried here.
  EXPECT_FALSE(ChartAxis(Qt::Vertical)->isVisible());
}

TEST_F(GraphReaderTest, AnglesAreReadAsWholeTurnsRemoved) {
  // Angles come from the page: the extreme ones must neither overflow nor reach the chart raw.
  const struct {
    const char* Text;
    // Degrees end up between 0 and 359: -90 becomes 270 and 450 becomes 90. The largest int leaves
    // 127 after 5965232 whole turns, and the smallest leaves -128, which is 232.
    int Degrees;
  } cases[] = {{"45", 45}, {"-90", 270}, {"450", 90}, {"-720", 0},
               {"2147483647", 127}, {"-2147483648", 232}};
  for (const auto& c : cases) {
    Render(Graph("filename=\"a.png\"",
                 std::string("<gr:axes><gr:axis location=\"bottom\" label-angle=\"") + c.Text +
                     "\" title-angle=\"" + c.Text + "\"/></gr:axes><gr:series type=\"line\"><gr:data>"
                     "<gr:value value=\"1\"/><gr:value value=\"4\"/></gr:data></gr:series>"));
    EXPECT_EQ(Axis(galBottom).LabelAngle, c.Degrees) << c.Text;
    EXPECT_EQ(Axis(galBottom).TitleAngle, c.Degrees) << c.Text;
    QValueAxis* horizontal = ChartAxis(Qt::Horizontal);
    ASSERT_NE(horizontal, nullptr) << c.Text;
    // The chart receives the angle with its sign reversed, so 45 in the text is -45 on the Qt
    // axis.
    EXPECT_EQ(horizontal->labelsAngle(), -c.Degrees) << c.Text;
  }
}

TEST_F(GraphReaderTest, PointLabelsNameTheCategoryAxis) {
  Render(Graph("filename=\"a.png\"",
               "<gr:series type=\"bar\"><gr:data><gr:value value=\"1\" name=\"North\"/>"
               "<gr:value value=\"2\" name=\"South\"/><gr:value value=\"3\" name=\"North\"/></gr:data></gr:series>"));
  auto* categories = qobject_cast<QCategoryAxis*>(ChartAxis(Qt::Horizontal));
  ASSERT_NE(categories, nullptr);
  const QStringList labels = categories->categoriesLabels();
  ASSERT_EQ(labels.size(), 3);  // a repeated name keeps its own category
  EXPECT_EQ(labels[0].toStdString(), "North");
  EXPECT_EQ(labels[1].toStdString(), "South");
  // QCategoryAxis wants unique labels, so the second North has to carry something extra. The test
  // fixes only how it begins.
  EXPECT_TRUE(labels[2].startsWith("North"));
}

TEST_F(GraphReaderTest, GraphAttributes) {
  Render(Graph("filename=\"a.png\" title=\"Bids\" title-font-size=\"12\" title-font-style=\"italic\" "
               "depth=\"15\" elevation=\"345\" graph-color=\"#eeeeee\""));
  // A reference into the reader, valid for the checks up to the next Render. A depth above zero is
  // what turns View3D on, as the graph with depth 0 below confirms.
  const TGraphDescription& d = FReader.Description();
  EXPECT_EQ(FReader.Chart()->title().toStdString(), "Bids");
  EXPECT_EQ(d.TitleFont.Size, 12);
  EXPECT_TRUE(d.TitleFont.Italic);
  EXPECT_TRUE(d.View3D);
  EXPECT_EQ(d.Depth, 15);
  EXPECT_TRUE(d.HasElevation);
  EXPECT_EQ(d.Elevation, 345);
  EXPECT_EQ(d.GraphColor, QColor(0xee, 0xee, 0xee));
  Render(Graph("filename=\"a.png\" title=\"\" depth=\"0\""));
  EXPECT_TRUE(FReader.Chart()->title().isEmpty());
  EXPECT_FALSE(FReader.Description().View3D);
  // Elevation was given in the first graph only, so the flag must be cleared for the second.
  EXPECT_FALSE(FReader.Description().HasElevation);
}

TEST_F(GraphReaderTest, LegendWithoutAttributesIsVisibleAndPlain) {
  Render(Graph("filename=\"a.png\"", "<gr:legend/><gr:series type=\"line\" title=\"L\"/>"));
  const TGraphLegend& legend = FReader.Description().Legend;
  EXPECT_TRUE(legend.Visible);
  EXPECT_FALSE(legend.Font.Bold);
  EXPECT_FALSE(legend.Font.Italic);
  EXPECT_FALSE(legend.Font.Underline);
  EXPECT_TRUE(FReader.Chart()->legend()->isVisible());
  // A series without points still has its entry, under its title.
  EXPECT_EQ(LegendLabels(), std::vector<std::string>{"L"});

  // A hidden legend still has its remaining attributes read into the description.
  Render(Graph("filename=\"a.png\"", "<gr:legend visible=\"false\" font-weight=\"bold\" align=\"middle\" "
                                     "style=\"right-percent\" max-count=\"3\"/>"));
  EXPECT_FALSE(FReader.Description().Legend.Visible);
  EXPECT_FALSE(FReader.Chart()->legend()->isVisible());
  EXPECT_TRUE(FReader.Description().Legend.Font.Bold);
  EXPECT_EQ(FReader.Description().Legend.Align, glaRight);  // an unknown keyword changes nothing
  EXPECT_EQ(FReader.Description().Legend.TextStyle, gltRightPercent);
  EXPECT_EQ(FReader.Description().Legend.MaxCount, 3);
}

TEST_F(GraphReaderTest, LegendListsThePointsOfASingleColouredSeries) {
  // The values add up to 100, so in the legend each percentage equals its value.
  const std::string pie =
      "<gr:series type=\"pie\"><gr:data><gr:value value=\"30\" name=\"Apples\"/><gr:value value=\"50\" "
      "name=\"Pears\"/><gr:value value=\"20\" name=\"Figs\"/></gr:data></gr:series>";
  struct TCase {
    const char* Legend;
    std::vector<std::string> Labels;
  } cases[] = {
      {"", {"30 Apples", "50 Pears", "20 Figs"}},
      {"<gr:legend style=\"plain\"/>", {"Apples", "Pears", "Figs"}},
      {"<gr:legend style=\"right-value\" max-count=\"2\"/>", {"Apples 30", "Pears 50"}},
      {"<gr:legend style=\"left-percent\"/>", {"30 % Apples", "50 % Pears", "20 % Figs"}},
  };
  // With one series coloured point by point, the legend lists points instead of series. The limit
  // of two entries in the third row drops Figs.
  for (const TCase& c : cases) {
    Render(Graph("filename=\"p.png\"", c.Legend + pie));
    EXPECT_EQ(LegendLabels(), c.Labels) << c.Legend;
  }
  // Two series in the legend: one entry each; a series kept out of it has none.
  Render(Graph("filename=\"p.png\"", pie + "<gr:series type=\"line\" title=\"Trend\"/>"
                                           "<gr:series type=\"line\" title=\"Hidden\" legend=\"false\"/>"));
  // With a second series in the legend, the pie gives up its entries per point for a single one.
  // It has no title, so it is called Series1 after its position.
  EXPECT_EQ(LegendLabels(), (std::vector<std::string>{"Series1", "Trend"}));
}

TEST_F(GraphReaderTest, MarksTexts) {
  // The total is 40, so the marks read 75 % and 25 %. The second value has no name, and its number
  // stands in for the label, which is why label-value yields "10 10".
  const std::string data =
      "<gr:data><gr:value value=\"30\" name=\"A\"/><gr:value value=\"10\"/></gr:data>";
  struct TCase {
    const char* Style;
    TGraphMarksStyle Expected;
    std::vector<std::string> Texts;
  } cases[] = {
      {"value", gmsValue, {"30", "10"}},
      {"percent", gmsPercent, {"75 %", "25 %"}},
      {"label", gmsLabel, {"A", "10"}},
      {"label-percent", gmsLabelPercent, {"A 75 %", "10 25 %"}},
      {"label-value", gmsLabelValue, {"A 30", "10 10"}},
      {"legend", gmsLegend, {"30 A", "10"}},
      {"percent-total", gmsPercentTotal, {"75 % of 40", "25 % of 40"}},
      {"label-percent-total", gmsLabelPercentTotal, {"A 75 % of 40", "10 25 % of 40"}},
      {"x-value", gmsXValue, {"0", "1"}},
      {"sideways", gmsLabel, {"A", "10"}},  // unknown: the default stays
  };
  for (const TCase& c : cases) {
    Render(Graph("filename=\"m.png\"", std::string("<gr:series type=\"bar\"><gr:marks style=\"") + c.Style +
                                           "\"/>" + data + "</gr:series>"));
    // Checks the drawn texts and the parsed style separately, so a failure tells whether reading
    // or drawing went wrong.
    EXPECT_EQ(MarkTexts(), c.Texts) << c.Style;
    EXPECT_EQ(FReader.Description().Series[0].Marks.Style, c.Expected) << c.Style;
  }
  // Marks appear only when the series has a marks element that is not hidden. Both ways of having
  // none are covered here.
  Render(Graph("filename=\"m.png\"", "<gr:series type=\"bar\"><gr:marks visible=\"false\"/>" + data + "</gr:series>"));
  EXPECT_TRUE(MarkTexts().empty());
  Render(Graph("filename=\"m.png\"", "<gr:series type=\"bar\">" + data + "</gr:series>"));
  EXPECT_TRUE(MarkTexts().empty());
}

TEST_F(GraphReaderTest, SeriesValues) {
  // The decimal comma is set to show that values inside a whole graph ignore the locale too.
  TFormatSettings german = FormatSettings();
  german.DecimalSeparator = ',';
  TFormatSettingsScope scope(german);
  Render(Graph("filename=\"v.png\"",
               "<gr:series type=\"point\" y-date-time=\"true\" title=\"D\"><gr:data>"
               "<gr:value value=\"2024-01-02\" name=\"first\"/><gr:value value=\"soon\" x-value=\"7\" y-value=\"2024-01-05T12:00:00\"/>"
               "<gr:value x-value=\"8\"/><gr:value value=\"3.5\"/></gr:data></gr:series>"
               "<gr:series type=\"line\"><gr:data><gr:value value=\"3.5\"/><gr:value value=\"3,5\"/>"
               "<gr:value x-value=\"2.25\" y-value=\"-1\" color=\"#102030\"/></gr:data></gr:series>"
               "<gr:series type=\"spline\"><gr:data><gr:value value=\"1\"/></gr:data></gr:series>"));
  const auto& series = FReader.Description().Series;
  ASSERT_EQ(series.size(), 2u);  // an unknown type draws nothing
  EXPECT_EQ(FReader.Chart()->series().size(), 2);
  // Of four values two remain. The unreadable "soon" gives way to the y-value beside it, while the
  // third has no y at all and the fourth, 3.5, is no date.
  ASSERT_EQ(series[0].Points.size(), 2u);
  // Without an x-value the point takes its index, here 0.
  EXPECT_DOUBLE_EQ(series[0].Points[0].X, 0);
  EXPECT_DOUBLE_EQ(series[0].Points[0].Y, EncodeDate(2024, 1, 2));
  EXPECT_EQ(series[0].Points[0].Label, "first");
  EXPECT_DOUBLE_EQ(series[0].Points[1].X, 7);
  // Noon is half a day, hence the 0.5.
  EXPECT_DOUBLE_EQ(series[0].Points[1].Y, EncodeDate(2024, 1, 5) + 0.5);
  // The value 3,5 is dropped, so the point given by x-value and y-value comes second.
  ASSERT_EQ(series[1].Points.size(), 2u);
  EXPECT_DOUBLE_EQ(series[1].Points[0].Y, 3.5);
  EXPECT_DOUBLE_EQ(series[1].Points[1].X, 2.25);
  EXPECT_EQ(series[1].PointColor(1), QColor(0x10, 0x20, 0x30));
  // A point without a colour of its own takes that of its series.
  EXPECT_EQ(series[1].PointColor(0), series[1].Color);
}

TEST_F(GraphReaderTest, ExtremeValuesStillRender) {
  // From -1e308 to 1e308 the span exceeds the largest double, about 1.8e308, and becomes infinite.
  // An increment of 1e-300 would also ask for a hopeless number of labels. Rendering has to finish
  // all the same and write its file.
  Render(Graph("filename=\"x.png\"",
               "<gr:axes><gr:axis location=\"left\" increment=\"1e-300\"/></gr:axes>"
               "<gr:series type=\"line\"><gr:data><gr:value value=\"1e308\"/><gr:value value=\"-1e308\"/>"
               "</gr:data></gr:series><gr:series type=\"bar\" color-each-point=\"true\"><gr:data>" +
               [] {
                 std::string values;
                 for (int i = 0; i < 300; ++i) values += "<gr:value value=\"" + std::to_string(i) + "\"/>";
                 return values;
               }() +
               "</gr:data></gr:series>"));
  EXPECT_EQ(FReader.GeneratedFiles().size(), 1u);
  // Large series are kept whole, with no points thinned out.
  EXPECT_EQ(FReader.Description().Series[1].Points.size(), 300u);
}

TEST_F(GraphReaderTest, SeriesAttributesByType) {
  // The elements mix attributes that suit their type with some that do not, and the latter must
  // leave the defaults alone.
  Render(Graph("filename=\"s.png\"",
               "<gr:series type=\"bar\" color=\"00ff00\" color-each-point=\"true\" bar-style=\"cylinder\" "
               "stairs=\"true\" point-visible=\"true\"><gr:data><gr:value value=\"1\"/><gr:value value=\"2\" "
               "color=\"#ffffff\"/></gr:data></gr:series>"
               "<gr:series type=\"line\" stairs=\"true\" point-style=\"star\" point-x-size=\"6\" legend=\"false\"/>"
               "<gr:series type=\"point\" point-style=\"hexagon\" point-visible=\"yes\"/>"
               "<gr:series type=\"pie\" force-circle=\"true\" bar-style=\"cone\"/>"));
  const auto& series = FReader.Description().Series;
  ASSERT_EQ(series.size(), 4u);
  EXPECT_EQ(series[0].BarStyle, gbsCylinder);
  EXPECT_FALSE(series[0].Stairs);  // not a bar attribute
  EXPECT_FALSE(series[0].PointVisible);
  EXPECT_EQ(series[0].PointColor(0), GraphPaletteColor(0));  // each point coloured
  // A colour given on the value wins over the colouring of each point.
  EXPECT_EQ(series[0].PointColor(1), QColor(255, 255, 255));
  EXPECT_TRUE(series[1].Stairs);
  EXPECT_EQ(series[1].PointStyle, gptStar);
  EXPECT_EQ(series[1].PointXSize, 6);
  EXPECT_FALSE(series[1].PointVisible);
  EXPECT_FALSE(series[1].ShowInLegend);
  // A series without a colour takes the palette entry of its position, 1 for the second series.
  EXPECT_EQ(series[1].Color, GraphPaletteColor(1));
  // The unknown hexagon leaves the default shape in place.
  EXPECT_EQ(series[2].PointStyle, gptRectangle);
  EXPECT_FALSE(series[2].PointVisible);  // given, and not "true"
  EXPECT_TRUE(series[3].ForceCircle);
  // A pie colours its slices separately without being asked.
  EXPECT_TRUE(series[3].ColorEachPoint);
  // The cone is ignored, as bar-style has no effect on a pie.
  EXPECT_EQ(series[3].BarStyle, gbsRectangle);
}

}  // namespace
