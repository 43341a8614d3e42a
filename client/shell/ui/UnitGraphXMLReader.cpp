/*
 * Turns the gr:graph elements of an XML document into picture files, drawn with Qt Charts in a
 * hidden scene. For a graph with a filename the reader fills one description from attributes and
 * child elements, and Save hands it to a chart builder. The order there matters: series, axes and
 * legend are built, the form lays the chart out at its final size, and then markers and marks are
 * placed, because they need pixel positions. The result is rendered, encoded by its extension and
 * written. Chart and description are replaced per graph; the list of written paths lasts until
 * DeleteGeneratedFiles.
 */
#include "client/shell/ui/UnitGraphXMLReader.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QBarSeries>
#include <QStackedBarSeries>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "GLOBAL/Streams.h"
#include "client/shell/ui/UnitGIFImage.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitQtText.h"

// ---- Reading attribute values ---------------------------------------------------------------

bool ReadGraphColor(const std::string& text, QColor& color) {
  // Takes exactly six hex digits in either case, with or without a leading '#'. The colour is
  // assigned at the very end, so on any failure the caller's default survives; the attribute
  // readers rely on that.
  std::string_view digits(text);
  if (!digits.empty() && digits[0] == '#') digits.remove_prefix(1);
  if (digits.size() != 6) return false;
  uint32_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    // Each digit shifts the earlier ones up by four bits: "FF8000" gives 0xFF8000, which is split
    // below into red 255, green 128 and blue 0.
    value = value * 16 + digit;
  }
  color = QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return true;
}

bool ReadGraphNumber(const std::string& text, double& value) {
  // Leaves value untouched on failure, so callers can preset a default.
  Extended number = 0;
  if (!TryStrToFloatDot(text, number)) return false;
  // Tested after narrowing to double, so a number that only fits the wider type becomes infinite
  // and is refused here, as NaN is. Axis arithmetic further on depends on finite values.
  if (!std::isfinite(static_cast<double>(number))) return false;
  value = static_cast<double>(number);
  return true;
}

namespace {

// The digits at 1-based positions [first, first + count) as a number; false unless all digits.
bool DigitsAt(const std::string& text, size_t first, size_t count, int& value) {
  // A text too short for the whole field fails before any character is read. On a later failure
  // value may hold part of the number, so callers must not use it then.
  if (text.size() < first - 1 + count) return false;
  value = 0;
  for (size_t i = first - 1; i < first - 1 + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

// Fields are taken by position: year at 1, month at 6, day at 9, hours at 12, minutes at 15,
// seconds at 18. The characters between them are not examined, so "2024-03-05T14:30" and
// "2024-03-05 14:30" read the same. The result is written only on success.
bool ReadGraphDateTime(const std::string& text, TDateTime& value) {
  int year, month, day;
  if (!DigitsAt(text, 1, 4, year) || !DigitsAt(text, 6, 2, month) || !DigitsAt(text, 9, 2, day))
    return false;
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) return false;
  TDateTime time = 0;
  // Ten characters or fewer are a date alone, at midnight. Anything longer must carry hours and
  // minutes; seconds are read from 19 characters on and are otherwise zero.
  if (text.size() > 10) {
    int hours = 0, minutes = 0, seconds = 0;
    if (!DigitsAt(text, 12, 2, hours) || !DigitsAt(text, 15, 2, minutes)) return false;
    if (text.size() >= 19 && !DigitsAt(text, 18, 2, seconds)) return false;
    if (!TryEncodeTime(hours, minutes, seconds, 0, time)) return false;
  }
  // Days and the fraction of a day add up: 14:30 contributes 14.5 / 24, about 0.604.
  value = date + time;
  return true;
}

// Gives an empty string when the extension is not one of the listed image types, and Save takes
// that as an order to write nothing. The extension is compared in lower case, but the returned
// name keeps its own spelling.
std::string GraphImageFileName(const std::string& name) {
  const std::string bare = SafeFileName(name);
  const std::string extension = LowerCase(ExtractFileExt(bare));
  static const std::set<std::string> images{".gif", ".png", ".jpg", ".jpeg", ".bmp"};
  return images.count(extension) != 0 ? bare : std::string();
}

std::string GraphImagesFolder(const std::string& applicationDataFolder) {
  return AddTrailingBackslash(applicationDataFolder) + "graphs/";
}

// ---- Description ----------------------------------------------------------------------------

QColor GraphPaletteColor(size_t index) {
  static const QColor colours[] = {
      QColor(255, 0, 0),   QColor(0, 128, 0),     QColor(255, 255, 0),   QColor(0, 0, 255),
      QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128),   QColor(0, 0, 128),
      QColor(128, 0, 0),   QColor(0, 255, 0),     QColor(128, 128, 0),   QColor(128, 0, 128),
      QColor(192, 192, 192), QColor(0, 255, 255), QColor(0, 0, 0)};
  // The palette has 15 entries and wraps round, so index 15 is red again and any index is valid.
  return colours[index % (sizeof(colours) / sizeof(colours[0]))];
}

// A colour given for the point wins, then the palette colour when each point has its own, then the
// series colour. The index must be below the number of points.
QColor TGraphSeries::PointColor(size_t index) const {
  const QColor& own = Points[index].Color;
  if (own.isValid()) return own;
  return ColorEachPoint ? GraphPaletteColor(index) : Color;
}

TGraphDescription::TGraphDescription() {
  TitleFont.Color = QColor(0, 0, 255);
  Axes[galLeft].TitleAngle = 90;
  Axes[galRight].TitleAngle = 270;
}

// ---- The hidden form ------------------------------------------------------------------------

TGraphXMLReaderForm::TGraphXMLReaderForm() : FScene(std::make_unique<QGraphicsScene>()) {
  RecreateChart();
}

// The scene owns the chart item, so destroying the scene destroys the chart as well.
TGraphXMLReaderForm::~TGraphXMLReaderForm() = default;

// Gives the form an empty chart. Pointers to the previous chart, and to the series, axes and
// overlay items inside it, are dead after this call.
void TGraphXMLReaderForm::RecreateChart() {
  if (FChart != nullptr) {
    // Removing an item from the scene gives its ownership back to the caller, which is why the
    // delete has to follow.
    FScene->removeItem(FChart);
    delete FChart;
    FChart = nullptr;
  }
  auto chart = std::make_unique<QChart>();
  chart->setBackgroundRoundness(0);
  chart->setDropShadowEnabled(false);
  chart->setBackgroundPen(Qt::NoPen);
  chart->setBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setMargins(QMargins(6, 8, 8, 4));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  // Ownership passes to the scene with addItem; FChart is only a plain pointer from here on.
  FChart = chart.release();
  FScene->addItem(FChart);
}

// Must run after the chart is built and before anything asks for pixel positions. The size is kept
// for Render.
void TGraphXMLReaderForm::Layout(int width, int height) {
  FWidth = width;
  FHeight = height;
  FChart->setGeometry(QRectF(0, 0, width, height));
  // Runs the layout at once instead of waiting for an event loop, so that the plot area and
  // mapToPosition give final values to the code that follows.
  FChart->layout()->activate();
}

QImage TGraphXMLReaderForm::Render(const QColor& background) const {
  // A chart keeps a minimum size of its own; a smaller picture shows its top left part.
  QImage image(FWidth, FHeight, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Source and target are the same rectangle, so a scene unit is one pixel and nothing is scaled.
  const QRectF area(0, 0, FWidth, FHeight);
  FScene->render(&painter, area, area);
  // The painter must let go of the image before it is returned.
  painter.end();
  return image;
}

// ---- Building the chart ---------------------------------------------------------------------

namespace {

// An empty name leaves the application's default family, and a size of zero or less becomes 8
// points. A QFont has no colour, so callers set the brush from the description's font separately.
QFont MakeFont(const TGraphFont& font) {
  QFont result;
  if (!font.Name.empty()) result.setFamily(QString::fromStdString(font.Name));
  result.setPointSize(font.Size > 0 ? font.Size : 8);
  result.setBold(font.Bold);
  result.setItalic(font.Italic);
  result.setUnderline(font.Underline);
  return result;
}

// The types whose points are placed by their own X; bars are placed by their index instead.
bool IsXY(TGraphSeriesType type) { return type == gstLine || type == gstPoint || type == gstArea; }
bool IsBar(TGraphSeriesType type) { return type == gstBar || type == gstHorizontalBar; }

std::string NumberText(const std::string& format, double value) {
  return FormatFloat(format, static_cast<Extended>(value));
}

// Dates use the general short date format, and the series' own ValueFormat applies to plain
// numbers.
std::string ValueText(const TGraphSeries& series, double value, bool dateTime) {
  if (dateTime) return FormatDateTime(FormatSettings().ShortDateFormat, value);
  return NumberText(series.ValueFormat, value);
}

// Sums absolute values, as the pie slices are sized by absolute values too; shares in texts and
// slices then agree.
double Total(const TGraphSeries& series) {
  double total = 0;
  for (const TGraphPoint& point : series.Points) total += std::fabs(point.Y);
  return total;
}

// With values 30 and -10 the total is 40, so the second point is 25 percent. A total of zero gives
// 0 rather than a division by zero.
std::string PercentText(const TGraphSeries& series, size_t index) {
  const double total = Total(series);
  const double percent = total != 0 ? std::fabs(series.Points[index].Y) / total * 100 : 0;
  return NumberText(series.PercentFormat, percent);
}

// Text of one point's legend entry. A point labelled North with value 12 gives "12 North" with the
// left value style and "North 12" with the right one; without a label the value stands alone, with
// no stray space.
std::string LegendText(const TGraphSeries& series, size_t index, TGraphLegendTextStyle style) {
  const TGraphPoint& point = series.Points[index];
  const std::string value = ValueText(series, point.Y, series.YDateTime);
  switch (style) {
    case gltPlain: return point.Label;
    case gltLeftValue: return point.Label.empty() ? value : value + " " + point.Label;
    case gltRightValue: return point.Label.empty() ? value : point.Label + " " + value;
    case gltLeftPercent: return PercentText(series, index) + " " + point.Label;
    case gltRightPercent: return point.Label + " " + PercentText(series, index);
    case gltXValue: return ValueText(series, point.X, series.XDateTime);
  }
  return point.Label;
}

// Text of the box beside a point. A point without a label shows its value wherever a label is
// called for. The legend style matters when the marks are set to repeat the legend text.
std::string MarkText(const TGraphSeries& series, size_t index, TGraphLegendTextStyle legendStyle) {
  const TGraphPoint& point = series.Points[index];
  const std::string value = ValueText(series, point.Y, series.YDateTime);
  const std::string label = point.Label.empty() ? value : point.Label;
  const std::string ofTotal =
      PercentText(series, index) + " of " + NumberText(series.ValueFormat, Total(series));
  switch (series.Marks.Style) {
    case gmsValue: return value;
    case gmsPercent: return PercentText(series, index);
    case gmsLabel: return label;
    case gmsLabelPercent: return label + " " + PercentText(series, index);
    case gmsLabelValue: return label + " " + value;
    case gmsLegend: return LegendText(series, index, legendStyle);
    case gmsPercentTotal: return ofTotal;
    case gmsLabelPercentTotal: return label + " " + ofTotal;
    case gmsXValue: return ValueText(series, point.X, series.XDateTime);
  }
  return label;
}

Qt::PenStyle PenStyle(TGraphPenStyle style) {
  switch (style) {
    case gpsDash: return Qt::DashLine;
    case gpsDot: return Qt::DotLine;
    case gpsDashDot: return Qt::DashDotLine;
    case gpsDashDotDot: return Qt::DashDotDotLine;
    case gpsClear: return Qt::NoPen;
    // Styles without a case of their own are drawn solid.
    default: return Qt::SolidLine;
  }
}

// Gradient and cylinder get shading of their own; every other bar style is filled with the plain
// colour.
QBrush BarBrush(const QColor& color, TGraphBarStyle style, bool horizontal) {
  if (style == gbsGradient) {
    // From white at the bar's far end to its colour at the base.
    QLinearGradient gradient(0, 0, horizontal ? 1 : 0, horizontal ? 0 : 1);
    // In this mode 0 to 1 spans the shape being painted, so one brush fits all bars of a set
    // whatever their length.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    // Y grows downwards, so for a vertical bar position 0 is the top; for a horizontal bar the far
    // end is position 1. Hence the swapped stops.
    gradient.setColorAt(horizontal ? 1 : 0, Qt::white);
    gradient.setColorAt(horizontal ? 0 : 1, color);
    return QBrush(gradient);
  }
  if (style == gbsCylinder) {
    // Shaded across the bar, lightest a third of the way in.
    QLinearGradient gradient(0, 0, horizontal ? 0 : 1, horizontal ? 1 : 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, color.darker(150));
    gradient.setColorAt(0.35, color.lighter(140));
    gradient.setColorAt(1, color.darker(170));
    return QBrush(gradient);
  }
  return QBrush(color);
}

// What the series of one axis put on it.
struct TAxisData {
  bool Used = false;
  bool DateTime = false;
  bool Category = false;  // bar positions: whole-number steps
  bool MarkRoom = false;  // marks stand beyond the values: automatic limits leave room
  // The limits start inverted, so the first value added sets both. Low still above High means that
  // no value came, which BuildAxis tests for.
  double Low = std::numeric_limits<double>::infinity();
  double High = -std::numeric_limits<double>::infinity();
  // Keyed by axis position and therefore sorted, as the axis needs. When several series label the
  // same position, the last one read wins.
  std::map<double, std::string> TextLabels;

  void Add(double value) {
    Used = true;
    Low = std::min(Low, value);
    High = std::max(High, value);
  }
};

constexpr size_t MaxAxisLabels = 500;
// Bars in colours of their own take one set per bar, each as long as the series; beyond this
// many bars the series is drawn in its own colour.
constexpr size_t MaxColouredBars = 256;

// Rounds a raw step up to 1, 2, 5 or 10 times a power of ten: 37 has magnitude 10 and becomes 50,
// 0.3 has magnitude 0.1 and becomes 0.5. Zero, negative and NaN input gives 1.
double NiceStep(double raw) {
  if (!(raw > 0)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (factor * magnitude >= raw * (1 - 1e-9)) return factor * magnitude;
  return 10 * magnitude;
}

double DateTimeStep(double raw) {
  static const double steps[] = {
      1.0 / 86400, 5.0 / 86400, 10.0 / 86400, 15.0 / 86400, 30.0 / 86400, 1.0 / 1440, 5.0 / 1440,
      10.0 / 1440, 15.0 / 1440, 30.0 / 1440, 1.0 / 24, 2.0 / 24, 3.0 / 24, 6.0 / 24, 12.0 / 24,
      1, 2, 7, 14, 30.4375, 91.3125, 182.625, 365.25};
  for (double step : steps)
    if (step >= raw * (1 - 1e-9)) return step;
  return NiceStep(raw / 365.25) * 365.25;
}

// Fills a chart from a description in two phases: Build before the layout, Decorate after it. It
// keeps a reference to the description and pointers into its series list, so the description must
// outlive the builder and its series list must not change meanwhile.
class TGraphChartBuilder {
public:
  TGraphChartBuilder(QChart* chart, const TGraphDescription& description)
      : FChart(chart), FDescription(description) {}

  void Build();
  // After the layout: the point markers and the marks, drawn over the plot.
  void Decorate();

private:
  struct TBuilt {
    const TGraphSeries* Series;
    // Belongs to the chart once added to it.
    QAbstractSeries* Chart;
    bool PointSets;  // bars built as one set per point, for their own colours
  };

  void BuildSeries(const TGraphSeries& series);
  void BuildAxes();
  void BuildAxis(TGraphAxisLocation location, const TAxisData& data, Qt::Alignment alignment);
  void BuildLegend();
  void DrawPointMarker(const TGraphSeries& series, size_t index, QPointF at);
  void DrawMark(const TGraphSeries& series, size_t index, QPointF anchor, QPointF direction);
  void DecoratePie(const TBuilt& built);
  QGraphicsItem* Overlay(QGraphicsItem* item);

  QChart* FChart;
  const TGraphDescription& FDescription;
  std::vector<TBuilt> FBuilt;
  // Indexed by axis location; null where no axis was built. BuildAxes makes the bottom and left
  // ones.
  std::array<QCategoryAxis*, 4> FAxes{};
};

void TGraphChartBuilder::Build() {
  const TGraphDescription& d = FDescription;
  if (!d.Title.empty()) {
    FChart->setTitle(Q(d.Title));
    FChart->setTitleFont(MakeFont(d.TitleFont));
    FChart->setTitleBrush(d.TitleFont.Color);
  }
  FChart->setBackgroundBrush(d.BackgroundColor);
  FChart->setPlotAreaBackgroundBrush(d.GraphColor);
  FChart->setPlotAreaBackgroundVisible(true);
  // Series come first because the axes take their ranges from the built list, and legend markers
  // exist only for series already in the chart.
  for (const TGraphSeries& series : d.Series) BuildSeries(series);
  BuildAxes();
  BuildLegend();
}

void TGraphChartBuilder::BuildSeries(const TGraphSeries& series) {
  const QString title = Q(series.Title);
  const size_t count = series.Points.size();
  QAbstractSeries* built = nullptr;
  bool pointSets = false;
  switch (series.Type) {
    case gstPie: {
      auto* pie = new QPieSeries();
      for (size_t i = 0; i < count; ++i) {
        // A slice cannot have a negative size, so the absolute value is used; the sign still shows
        // in the value texts.
        QPieSlice* slice = pie->append(Q(series.Points[i].Label), std::fabs(series.Points[i].Y));
        slice->setColor(series.PointColor(i));
        slice->setBorderColor(Qt::black);
        // The chart's own slice labels stay off because DecoratePie draws the marks.
        slice->setLabelVisible(false);
      }
      built = pie;
      break;
    }
    case gstBar:
    case gstHorizontalBar: {
      const bool horizontal = series.Type == gstHorizontalBar;
      // One differing colour is enough to need a set per bar. That costs count times count values,
      // 65536 at the limit of 256 bars; a longer series leaves pointSets false.
      for (size_t i = 0; i < count && count <= MaxColouredBars; ++i)
        if (series.PointColor(i) != series.Color) pointSets = true;
      QAbstractBarSeries* bars;
      if (pointSets) {
        // Each bar its own set, the others zero: stacked, so every bar keeps the full width.
        bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries())
                          : static_cast<QAbstractBarSeries*>(new QStackedBarSeries());
        for (size_t i = 0; i < count; ++i) {
          auto* set = new QBarSet(Q(series.Points[i].Label));
          // Values 4, 7, 2 become the sets (4, 0, 0), (0, 7, 0) and (0, 0, 2). Stacking the zeros
          // adds nothing, so each bar starts at the base line.
          for (size_t j = 0; j < count; ++j) set->append(j == i ? series.Points[i].Y : 0.0);
          set->setBrush(BarBrush(series.PointColor(i), series.BarStyle, horizontal));
          set->setPen(QPen(Qt::black));
          bars->append(set);
        }
      } else {
        bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                          : static_cast<QAbstractBarSeries*>(new QBarSeries());
        auto* set = new QBarSet(title);
        for (const TGraphPoint& point : series.Points) set->append(point.Y);
        set->setBrush(BarBrush(series.Color, series.BarStyle, horizontal));
        set->setPen(QPen(Qt::black));
        bars->append(set);
      }
      bars->setBarWidth(0.7);
      built = bars;
      break;
    }
    case gstLine:
    case gstPoint:
    case gstArea: {
      auto* line = new QLineSeries();
      for (size_t i = 0; i < count; ++i) {
        const TGraphPoint& point = series.Points[i];
        // A step is made by an extra point at the new X with the previous Y: (0, 3) and (1, 5)
        // become (0, 3), (1, 3), (1, 5).
        if (series.Stairs && i > 0) line->append(point.X, series.Points[i - 1].Y);
        line->append(point.X, point.Y);
      }
      if (series.Type == gstArea) {
        auto* area = new QAreaSeries(line);
        // The area series does not own its border line, so parenting makes the line go when the
        // area does.
        line->setParent(area);
        area->setBrush(series.Color);
        area->setPen(QPen(Qt::black));
        built = area;
      } else {
        QPen pen(series.Color, 2);
        // Point series draw only their markers; the pen keeps the legend's colour.
        if (series.Type == gstPoint) pen.setStyle(Qt::NoPen);
        line->setPen(pen);
        built = line;
      }
      break;
    }
  }
  // A new series type needs a case above that sets built, which would still be null here.
  built->setName(title);
  // The chart takes ownership. Axes can be attached and legend markers found only after this.
  FChart->addSeries(built);
  FBuilt.push_back({&series, built, pointSets});
}

// Gathers what the series put on each axis, builds the axes once, then ties the series to them, so
// all non-pie series share one range. Horizontal bars swap the roles: positions go on the left
// axis and values on the bottom one.
void TGraphChartBuilder::BuildAxes() {
  TAxisData left, bottom;
  for (const TBuilt& built : FBuilt) {
    const TGraphSeries& series = *built.Series;
    if (series.Type == gstPie) continue;
    TAxisData& positions = series.Type == gstHorizontalBar ? left : bottom;
    TAxisData& values = series.Type == gstHorizontalBar ? bottom : left;
    // Marked even for a series without points, so that its axes are still drawn.
    positions.Used = values.Used = true;
    if (IsBar(series.Type)) {
      positions.Category = true;
      const double n = static_cast<double>(series.Points.size());
      // Bars stand at 0 to n - 1 with half a step on either side: three bars span -0.5 to 2.5. An
      // empty series keeps the room of one bar.
      positions.Add(-0.5);
      positions.Add(std::max(n, 1.0) - 0.5);
      // Bars grow from zero, so zero has to be inside the automatic range.
      values.Add(0);
      values.MarkRoom = values.MarkRoom || series.Marks.Visible;
      values.DateTime = values.DateTime || series.YDateTime;
      for (size_t i = 0; i < series.Points.size(); ++i) {
        values.Add(series.Points[i].Y);
        if (!series.Points[i].Label.empty())
          positions.TextLabels[static_cast<double>(i)] = series.Points[i].Label;
      }
    } else {
      positions.DateTime = positions.DateTime || series.XDateTime;
      values.MarkRoom = values.MarkRoom || series.Marks.Visible;
      values.DateTime = values.DateTime || series.YDateTime;
      for (const TGraphPoint& point : series.Points) {
        positions.Add(point.X);
        values.Add(point.Y);
        if (!point.Label.empty()) positions.TextLabels[point.X] = point.Label;
      }
    }
  }
  if (bottom.Used) BuildAxis(galBottom, bottom, Qt::AlignBottom);
  if (left.Used) BuildAxis(galLeft, left, Qt::AlignLeft);
  // An axis must belong to the chart before a series can be attached to it, hence this second pass
  // after both BuildAxis calls.
  for (const TBuilt& built : FBuilt) {
    if (built.Series->Type == gstPie) continue;
    if (FAxes[galBottom] != nullptr) built.Chart->attachAxis(FAxes[galBottom]);
    if (FAxes[galLeft] != nullptr) built.Chart->attachAxis(FAxes[galLeft]);
  }
}

// Settles the limits, chooses the labels and adds the finished axis. Fixed limits from the
// description take precedence over the data, and a text label on any point replaces the numeric
// labels of the whole axis.
void TGraphChartBuilder::BuildAxis(TGraphAxisLocation location, const TAxisData& data,
                                   Qt::Alignment alignment) {
  const TGraphAxis& axis = FDescription.Axes[location];
  double low = data.Low, high = data.High;
  // No values at all give 0 to 1. A single value is widened by 1 each way, so 5 gives 4 to 6.
  if (!(low <= high)) {
    low = 0;
    high = 1;
  } else if (low == high) {
    low -= 1;
    high += 1;
  } else if (data.MarkRoom) {
    // Values from 0 to 100 reach to 112. The lower end moves only when it is negative: -50 to 100
    // has a room of 18 and becomes -68 to 118, while a base at zero stays at zero.
    const double room = (high - low) * 0.12;
    high += room;
    if (low < 0) low -= room;
  }
  double minimum = axis.AutomaticMinimum ? low : axis.Minimum;
  double maximum = axis.AutomaticMaximum ? high : axis.Maximum;
  // Mixing a fixed limit with an automatic one can turn the range round. The fixed limit is kept:
  // an automatic minimum of 10 with a fixed maximum of 5 gives 4 to 5. In the other cases the
  // maximum becomes the minimum plus 1.
  if (!(maximum > minimum)) {
    if (axis.AutomaticMinimum && !axis.AutomaticMaximum)
      minimum = maximum - 1;
    else
      maximum = minimum + 1;
  }

  auto* result = new QCategoryAxis();
  // Puts each label at its value; by default a category axis centres the text between two
  // boundaries.
  result->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  result->setRange(minimum, maximum);
  result->setStartValue(minimum);

  const QFont labelFont = MakeFont(axis.LabelFont);
  std::vector<std::pair<double, std::string>> labels;
  // Labels outside the limits are dropped, with a small tolerance so that one exactly on a limit
  // is not lost to rounding.
  if (!data.TextLabels.empty()) {
    for (const auto& [position, text] : data.TextLabels)
      if (position >= minimum - 1e-9 && position <= maximum + 1e-9) labels.emplace_back(position, text);
  } else if (std::isfinite(maximum - minimum)) {
    // Labels at the multiples of step within the limits. The loop ends after MaxAxisLabels + 1
    // entries even if the limits would allow more. Dates without a format of their own show the
    // day for steps of a day or more, else the time.
    auto labelsAt = [&](double step) {
      std::string dateFormat = axis.DateTimeFormat;
      if (data.DateTime && dateFormat.empty())
        dateFormat = step >= 1 ? FormatSettings().ShortDateFormat : FormatSettings().ShortTimeFormat;
      std::vector<std::pair<double, std::string>> result;
      // Index of the first multiple inside the range: minimum 12 with step 5 gives 2.4, so 3, and
      // the first label is 15. The tolerance keeps a minimum that is itself a multiple when the
      // division comes out slightly high.
      const double first = std::ceil(minimum / step - 1e-9);
      for (double i = first; result.size() <= MaxAxisLabels; ++i) {
        // Multiplied afresh each time, since adding the step up would gather rounding errors.
        double value = i * step;
        if (value > maximum + step * 1e-9) break;
        // Keeps a tiny remainder or a negative zero from being printed in place of 0.
        if (std::fabs(value) < step * 1e-9) value = 0;
        result.emplace_back(value, data.DateTime ? FormatDateTime(dateFormat, value)
                                                 : NumberText(axis.ValueFormat, value));
      }
      return result;
    };
    // The next larger step. The factor 1.5 carries 1 to 2, 2 to 5 and 5 to 10; for dates 1.01 is
    // just enough to reach the next table entry. Bar positions keep whole steps, because there is
    // no bar between two positions.
    auto nextStep = [&](double step) {
      const double next = data.DateTime ? DateTimeStep(step * 1.01) : NiceStep(step * 1.5);
      return data.Category ? std::max(1.0, std::round(next)) : next;
    };
    // Labels must not be denser than one per 1/MaxAxisLabels of the range.
    const double least = (maximum - minimum) / MaxAxisLabels;
    double step = axis.Increment;
    if (step > 0) {
      if (data.Category) step = std::max(1.0, std::round(step));
      // A given increment is also subject to the limit: an increment of 1 over 0 to 10000 becomes
      // 20.
      step = std::max(step, least);
    } else {
      // The smallest step whose labels fit along the axis with the separation between them.
      const bool horizontal = location == galBottom || location == galTop;
      // True when the text runs along the axis, so that its width counts and not its height: level
      // labels on a horizontal axis, or turned labels on a vertical one. An angle that is not a
      // multiple of 180 counts as turned.
      const bool across = horizontal == (axis.LabelAngle % 180 == 0);
      // The layout has not run yet, so the true axis length is unknown; 60 percent of the
      // picture's side stands in for it.
      const double length = (horizontal ? FDescription.Width : FDescription.Height) * 0.6;
      const double separation = 1 + std::max(axis.LabelSeparation, 0) / 100.0;
      QFontMetricsF metrics(labelFont);
      // The first guess assumes that each label needs only its height. With a length of 240, text
      // 15 high and a separation factor of 1.1, 14 labels fit; over 0 to 100 that is a raw step of
      // 7.14, which becomes 10.
      step = (maximum - minimum) / std::max(1.0, std::floor(length / (metrics.height() * separation)));
      step = data.DateTime ? DateTimeStep(step) : NiceStep(step);
      if (data.Category) step = std::max(1.0, std::round(step));
      step = std::max(step, least);
      // Each round measures the real labels and widens the step until they fit. In the example
      // above 11 labels need 11 * 15 * 1.1 = 181.5 of 240, so upright text passes at once. The
      // count of attempts bounds the search where even a few labels are too wide.
      for (int attempt = 0; attempt < 64; ++attempt) {
        const auto candidate = labelsAt(step);
        double extent = metrics.height();
        if (across)
          for (const auto& label : candidate)
            extent = std::max(extent, metrics.horizontalAdvance(Q(label.second)));
        if (static_cast<double>(candidate.size()) * extent * separation <= length) break;
        step = nextStep(step);
      }
    }
    labels = labelsAt(step);
  }
  // The axis keeps one category per distinct label text: repeated texts get invisible marks.
  std::set<QString> used;
  for (const auto& [position, text] : labels) {
    QString label = Q(text);
    while (used.count(label) != 0) label += QChar(0x200B);
    used.insert(label);
    // The axis accepts only rising positions. The sorted map and the rising index in labelsAt both
    // deliver them in that order.
    result->append(label, position);
  }

  // Either the switch for all axes or the axis's own can hide it. A hidden axis is still added,
  // because it also sets the range for its series.
  result->setVisible(FDescription.AxesVisible && axis.Visible);
  result->setLabelsVisible(axis.Labels);
  result->setLabelsFont(labelFont);
  result->setLabelsBrush(axis.LabelFont.Color);
  result->setLabelsAngle(-axis.LabelAngle);
  result->setLinePen(QPen(Qt::black));
  result->setMinorGridLineVisible(false);
  if (axis.GridStyle == gpsClear) {
    result->setGridLineVisible(false);
  } else {
    result->setGridLineVisible(true);
    result->setGridLinePen(QPen(axis.GridColor, 1, PenStyle(axis.GridStyle)));
  }
  if (!axis.Title.empty()) {
    result->setTitleText(Q(axis.Title));
    result->setTitleFont(MakeFont(axis.TitleFont));
    result->setTitleBrush(axis.TitleFont.Color);
  }
  // The chart takes ownership; the pointer is kept for attaching the series.
  FChart->addAxis(result, alignment);
  FAxes[location] = result;
}

// Sets the legend's looks, then relabels or hides the markers Qt made for the series. It must run
// after the series have been added.
void TGraphChartBuilder::BuildLegend() {
  const TGraphLegend& legend = FDescription.Legend;
  QLegend* chartLegend = FChart->legend();
  chartLegend->setVisible(legend.Visible);
  switch (legend.Align) {
    case glaLeft: chartLegend->setAlignment(Qt::AlignLeft); break;
    case glaRight: chartLegend->setAlignment(Qt::AlignRight); break;
    case glaTop: chartLegend->setAlignment(Qt::AlignTop); break;
    case glaBottom: chartLegend->setAlignment(Qt::AlignBottom); break;
  }
  chartLegend->setFont(MakeFont(legend.Font));
  chartLegend->setLabelColor(legend.Font.Color);
  // A legend is framed only on a background colour of its own.
  chartLegend->setBackgroundVisible(legend.BackgroundColor.isValid());
  if (legend.BackgroundColor.isValid()) {
    chartLegend->setBrush(legend.BackgroundColor);
    chartLegend->setPen(QPen(Qt::black));
  }

  // One series in the legend that colours its points lists the points; otherwise each series
  // has one entry.
  const TBuilt* pointList = nullptr;
  int shown = 0;
  for (const TBuilt& built : FBuilt)
    if (built.Series->ShowInLegend) {
      ++shown;
      pointList = &built;
    }
  // The count is tested first because pointList is null when no series is shown. With two or more
  // shown series the points are not listed.
  if (shown != 1 || !(pointList->Series->Type == gstPie || pointList->PointSets)) pointList = nullptr;

  int visible = 0;
  for (const TBuilt& built : FBuilt) {
    const QList<QLegendMarker*> markers = chartLegend->markers(built.Chart);
    // Qt gives a pie one marker per slice and a bar series one per set. In a point list, marker i
    // therefore stands for point i.
    for (qsizetype i = 0; i < markers.size(); ++i) {
      QLegendMarker* marker = markers[i];
      bool show = built.Series->ShowInLegend;
      if (&built == pointList) {
        if (static_cast<size_t>(i) < built.Series->Points.size())
          marker->setLabel(Q(LegendText(*built.Series, i, legend.TextStyle)));
      } else {
        // A series that is not listed by points is represented by its first marker, under its
        // title.
        show = show && i == 0;
        marker->setLabel(Q(built.Series->Title));
      }
      // The limit runs across all series together: with a limit of 5, a pie of 8 slices shows its
      // first 5. Hidden markers do not use it up.
      if (show && visible >= legend.MaxCount) show = false;
      if (show) ++visible;
      marker->setVisible(show);
    }
  }
}

// Makes the item a child of the chart, which then deletes it, and lifts it above the plot.
// Coordinates are therefore the chart's own, the same that plotArea and mapToPosition use.
QGraphicsItem* TGraphChartBuilder::Overlay(QGraphicsItem* item) {
  item->setParentItem(FChart);
  item->setZValue(1000);
  return item;
}

void TGraphChartBuilder::DrawPointMarker(const TGraphSeries& series, size_t index, QPointF at) {
  // The sizes are half extents, so a size of 4 draws a marker 8 pixels wide. Sizes below 1 are
  // raised to 1 to keep the marker visible.
  const double w = std::max(series.PointXSize, 1);
  const double h = std::max(series.PointYSize, 1);
  const double x = at.x(), y = at.y();
  const QColor color = series.PointColor(index);
  QPainterPath path;
  bool lines = false;
  switch (series.PointStyle) {
    case gptRectangle: path.addRect(x - w, y - h, 2 * w, 2 * h); break;
    case gptCircle: path.addEllipse(QPointF(x, y), w, h); break;
    case gptTriangle:
      path.moveTo(x, y - h);
      path.lineTo(x + w, y + h);
      path.lineTo(x - w, y + h);
      path.closeSubpath();
      break;
    case gptInverseTriangle:
      path.moveTo(x, y + h);
      path.lineTo(x + w, y - h);
      path.lineTo(x - w, y - h);
      path.closeSubpath();
      break;
    case gptDiamond:
      path.moveTo(x, y - h);
      path.lineTo(x + w, y);
      path.lineTo(x, y + h);
      path.lineTo(x - w, y);
      path.closeSubpath();
      break;
    // Fixed at 2 by 2 pixels, whatever sizes are set.
    case gptSmallDot: path.addRect(x - 1, y - 1, 2, 2); break;
    case gptCross:
    case gptDiagonalCross:
    case gptStar:
      lines = true;
      // The three line shapes share their strokes: the upright pair belongs to the cross and the
      // star, the slanted pair to the diagonal cross and the star.
      if (series.PointStyle != gptDiagonalCross) {
        path.moveTo(x - w, y);
        path.lineTo(x + w, y);
        path.moveTo(x, y - h);
        path.lineTo(x, y + h);
      }
      if (series.PointStyle != gptCross) {
        path.moveTo(x - w, y - h);
        path.lineTo(x + w, y + h);
        path.moveTo(x - w, y + h);
        path.lineTo(x + w, y - h);
      }
      break;
  }
  auto* item = new QGraphicsPathItem(path);
  // Strokes enclose no area, so their colour goes into the pen. Closed shapes are filled with it
  // and outlined in black, except the small dot, which an outline would swamp.
  if (lines) {
    item->setPen(QPen(color, 1));
  } else {
    item->setPen(series.PointStyle == gptSmallDot ? QPen(Qt::NoPen) : QPen(Qt::black));
    item->setBrush(color);
  }
  Overlay(item);
}

// Draws an arrow from the anchor and a framed text at its end. The direction must have length 1,
// since it is multiplied by the arrow length and by half the box size.
void TGraphChartBuilder::DrawMark(const TGraphSeries& series, size_t index, QPointF anchor,
                                  QPointF direction) {
  const TGraphMarks& marks = series.Marks;
  // The arrow length keeps its distance even when the arrow is not drawn; a negative length counts
  // as zero.
  const QPointF end = anchor + direction * std::max(marks.ArrowLength, 0);
  if (marks.ArrowVisible && marks.ArrowLength > 0) {
    auto* arrow = new QGraphicsLineItem(QLineF(anchor, end));
    arrow->setPen(QPen(marks.ArrowColor));
    Overlay(arrow);
  }
  auto* text = new QGraphicsSimpleTextItem(Q(MarkText(series, index, FDescription.Legend.TextStyle)));
  text->setFont(MakeFont(marks.Font));
  text->setBrush(marks.Font.Color);
  // Padding of 2 pixels at the sides and 1 above and below, so the text does not touch its frame.
  const QRectF bounds = text->boundingRect().adjusted(-2, -1, 2, 1);
  // The box touches the arrow's end on the side the arrow points from.
  const QPointF centre(end.x() + direction.x() * bounds.width() / 2,
                       end.y() + direction.y() * bounds.height() / 2);
  const QRectF box(centre.x() - bounds.width() / 2, centre.y() - bounds.height() / 2, bounds.width(),
                   bounds.height());
  auto* frame = new QGraphicsRectItem(box);
  frame->setBrush(marks.BackgroundColor);
  frame->setPen(QPen(Qt::black));
  Overlay(frame);
  // The padded bounds do not start at the item's origin; subtracting their corner puts the text
  // inside the padding.
  text->setPos(box.topLeft() - bounds.topLeft());
  // One level above the frame, whose filled background would otherwise compete with the text for
  // the same layer.
  Overlay(text)->setZValue(1001);
}

// Places a mark outside the middle of each slice. Slices were appended in the order of the points,
// so the slice index is also the point index.
void TGraphChartBuilder::DecoratePie(const TBuilt& built) {
  auto* pie = static_cast<QPieSeries*>(built.Chart);
  const QRectF plot = FChart->plotArea();
  // The pie's size is relative to the shorter side: a plot of 300 by 200 with a pie size of 0.7
  // has a radius of 70.
  const double radius = std::min(plot.width(), plot.height()) / 2 * pie->pieSize();
  const QPointF centre(plot.left() + plot.width() * pie->horizontalPosition(),
                       plot.top() + plot.height() * pie->verticalPosition());
  const QList<QPieSlice*> slices = pie->slices();
  for (qsizetype i = 0; i < slices.size(); ++i) {
    // Qt measures slice angles in degrees clockwise from twelve o'clock. With Y growing downwards,
    // sine and negative cosine turn 90 degrees into (1, 0), straight to the right.
    const double angle = (slices[i]->startAngle() + slices[i]->angleSpan() / 2) * M_PI / 180;
    const QPointF direction(std::sin(angle), -std::cos(angle));
    DrawMark(*built.Series, i, centre + direction * radius, direction);
  }
}

void TGraphChartBuilder::Decorate() {
  // Needs the finished layout. Half a pixel is added all round so that points exactly on the
  // border are not lost to rounding.
  const QRectF plot = FChart->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5);
  for (const TBuilt& built : FBuilt) {
    const TGraphSeries& series = *built.Series;
    if (series.Type == gstPie) {
      if (series.Marks.Visible) DecoratePie(built);
      continue;
    }
    for (size_t i = 0; i < series.Points.size(); ++i) {
      const TGraphPoint& point = series.Points[i];
      // Bars stand at their index even when the point carries an X of its own; this must match the
      // positions used in BuildAxes.
      const double position = IsBar(series.Type) ? static_cast<double>(i) : point.X;
      const QPointF value = series.Type == gstHorizontalBar ? QPointF(point.Y, position)
                                                            : QPointF(position, point.Y);
      const QPointF at = FChart->mapToPosition(value, built.Chart);
      // Fixed axis limits can leave points outside the plot; those get neither marker nor mark.
      if (!plot.contains(at)) continue;
      if (IsXY(series.Type) && series.PointVisible) DrawPointMarker(series, i, at);
      if (series.Marks.Visible) {
        // Marks go above the point, but below a negative bar, so that the box stands beyond the
        // bar's end and not on it. Horizontal bars use right and left in the same way.
        QPointF direction(0, point.Y < 0 && IsBar(series.Type) ? 1 : -1);
        if (series.Type == gstHorizontalBar) direction = QPointF(point.Y < 0 ? -1 : 1, 0);
        DrawMark(series, i, at, direction);
      }
    }
  }
}

// Expects the extension in lower case with its dot. Anything other than .gif, .png and .bmp is
// written as JPEG, which covers both .jpg and .jpeg. JPEG uses quality 90 and the others Qt's
// default.
std::string EncodeImage(const QImage& image, const std::string& extension) {
  if (extension == ".gif") return EncodeGIFImage(image);
  const char* format = extension == ".png" ? "PNG" : extension == ".bmp" ? "BMP" : "JPEG";
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, std::string(format) == "JPEG" ? 90 : -1))
    throw EQuarnelError(std::string("The graph image could not be encoded as ") + format);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Keyword tables: the position of the text, or -1.
int Keyword(const std::string& text, std::initializer_list<const char*> words) {
  // Callers cast the position to an enumeration or index an array with it, so the order of the
  // words must follow the order of the enumerators. The comparison is exact, including case.
  int index = 0;
  for (const char* word : words) {
    if (text == word) return index;
    ++index;
  }
  return -1;
}

// Graph sizes from the page, kept to what a picture can sensibly be.
constexpr int MaxGraphSide = 4096;

}  // namespace

// ---- The reader -----------------------------------------------------------------------------

TGraphXMLReader::TGraphXMLReader() : FForm(std::make_unique<TGraphXMLReaderForm>()) {}

TGraphXMLReader::~TGraphXMLReader() = default;

// Walks the document from its start and stops at each graph that has content; an empty graph
// element gives no picture. RenderGraph moves the reader on past the graph, so the loop resumes
// behind it. Generated paths add up over several calls.
void TGraphXMLReader::RenderGraphs(const std::string& folder) {
  FOutputFolder = folder;
  Reset();
  while (Read())
    if (NodeType() == fxStartElement && GetNodeName() == "gr:graph") RenderGraph();
}

void TGraphXMLReader::DeleteGeneratedFiles() {
  // The list is emptied afterwards, so a second call has nothing to delete.
  for (const std::string& file : FGeneratedFiles) DeleteFile(file);
  FGeneratedFiles.clear();
}

// Calls the handler for the elements inside the current one and returns on its end tag, recognised
// by level so that a nested element of the same name does not end it early. The handler must
// consume what it handles; an element it ignores is walked into, and its children reach the
// handler too. On an empty element it returns at once.
template <typename F>
void TGraphXMLReader::ReadContent(F handler) {
  if (NodeType() != fxStartElement) return;
  const int level = GetLevel();
  while (Read()) {
    if (NodeType() == fxEndElement && GetLevel() == level) return;
    if (NodeType() == fxStartElement || NodeType() == fxEmptyElement) handler(GetNodeName());
  }
}

bool TGraphXMLReader::NumberAttribute(const char* name, double& value) {
  return ReadGraphNumber(GetAttribute(name), value);
}

bool TGraphXMLReader::IntegerAttribute(const char* name, int& value) {
  return TryStrToInt(GetAttribute(name), value);
}

bool TGraphXMLReader::AngleAttribute(const char* name, int& value) {
  int degrees;
  if (!IntegerAttribute(name, degrees)) return false;
  // Any whole number of turns is the same angle; kept in 0..359 so that negating it or adding
  // to it cannot overflow.
  degrees %= 360;
  // The remainder keeps the sign of the dividend: -450 leaves -90, which becomes 270, while 450
  // becomes 90.
  value = degrees < 0 ? degrees + 360 : degrees;
  return true;
}

bool TGraphXMLReader::ColorAttribute(const char* name, QColor& value) {
  return ReadGraphColor(GetAttribute(name), value);
}

// The prefix selects among several fonts on one element, as in "title-font-name". Name, size and
// colour keep their values when absent, but bold, italic and underline are set by each call, so a
// missing attribute turns them off.
void TGraphXMLReader::ReadFont(const std::string& prefix, TGraphFont& font) {
  const std::string name = GetAttribute(prefix + "font-name");
  if (!name.empty()) font.Name = name;
  int size;
  if (IntegerAttribute((prefix + "font-size").c_str(), size)) font.Size = size;
  ColorAttribute((prefix + "font-color").c_str(), font.Color);
  font.Bold = GetAttribute(prefix + "font-weight") == "bold";
  font.Italic = GetAttribute(prefix + "font-style") == "italic";
  font.Underline = GetAttribute(prefix + "text-decoration") == "underline";
}

// Starts on the graph's start tag and reads all its attributes before the content, because the
// reader moves away from them. A graph without a filename is skipped whole.
void TGraphXMLReader::RenderGraph() {
  const std::string fileName = GetAttribute("filename");
  if (fileName.empty()) {
    SkipElement();
    return;
  }
  // A fresh chart and a fresh description keep titles, axes and series of the previous graph out
  // of this one.
  FForm->RecreateChart();
  FDescription = TGraphDescription();
  TGraphDescription& d = FDescription;
  d.FileName = fileName;
  d.Title = GetAttribute("title");
  ReadFont("title-", d.TitleFont);
  ColorAttribute("background-color", d.BackgroundColor);
  ColorAttribute("graph-color", d.GraphColor);
  int value;
  // Zero and negative sizes become 1, larger ones stop at 4096; an unreadable size leaves the
  // default.
  if (IntegerAttribute("width", value)) d.Width = std::clamp(value, 1, MaxGraphSide);
  if (IntegerAttribute("height", value)) d.Height = std::clamp(value, 1, MaxGraphSide);
  if (IntegerAttribute("depth", value) && value > 0) {
    d.View3D = true;
    d.Depth = value;
  }
  int elevation = 0;
  // Read while the reader still stands on the graph element; the content below moves it on.
  const bool hasElevation = IntegerAttribute("elevation", elevation);

  // Children apply in document order, and this matters: line, point and area values set the limits
  // of the bottom and left axes too. Axis settings placed after the series therefore win, while
  // those placed before are overwritten.
  ReadContent([this](const std::string& name) {
    if (name == "gr:legend")
      ReadLegend();
    else if (name == "gr:axes")
      ReadAxes();
    else if (name == "gr:series")
      ReadSeries();
  });

  if (hasElevation) {
    d.HasElevation = true;
    d.Elevation = elevation;
  }
  Save();
}

void TGraphXMLReader::ReadLegend() {
  TGraphLegend& legend = FDescription.Legend;
  // A legend element shows the legend unless it says "false" outright; a missing attribute counts
  // as visible.
  legend.Visible = GetAttribute("visible") != "false";
  ReadFont("", legend.Font);
  ColorAttribute("background-color", legend.BackgroundColor);
  IntegerAttribute("color-width", legend.ColorWidth);
  IntegerAttribute("max-count", legend.MaxCount);
  const int align = Keyword(GetAttribute("align"), {"left", "right", "top", "bottom"});
  // An unknown word leaves the default, here and for the other keyword attributes.
  if (align >= 0) legend.Align = static_cast<TGraphLegendAlign>(align);
  const int style = Keyword(GetAttribute("style"), {"plain", "left-value", "right-value",
                                                    "left-percent", "right-percent", "x-value"});
  if (style >= 0) legend.TextStyle = static_cast<TGraphLegendTextStyle>(style);
  SkipElement();
}

void TGraphXMLReader::ReadAxes() {
  FDescription.AxesVisible = GetAttribute("visible") != "false";
  ReadContent([this](const std::string& name) {
    if (name == "gr:axis") ReadAxis();
  });
}

void TGraphXMLReader::ReadAxis() {
  // The position of the word is used directly as the index of the axis, so the words must stay in
  // the order of the axis locations.
  const int location = Keyword(GetAttribute("location"), {"left", "right", "top", "bottom"});
  if (location < 0) {
    SkipElement();
    return;
  }
  TGraphAxis& axis = FDescription.Axes[location];
  const std::string visible = GetAttribute("visible");
  // A missing attribute keeps the present setting, and any word other than "true" hides the axis.
  if (!visible.empty()) axis.Visible = visible == "true";
  double number;
  if (NumberAttribute("maximum", number)) {
    // A maximum below the stored minimum pulls the minimum down with it, so the pair stays
    // ordered; a minimum attribute read next may still change it. The second half mirrors this
    // against a fixed maximum. Equal limits are spread later by BuildAxis.
    if (number < axis.Minimum) axis.Minimum = number;
    axis.Maximum = number;
    axis.AutomaticMaximum = false;
  } else {
    axis.AutomaticMaximum = true;
  }
  if (NumberAttribute("minimum", number)) {
    if (!axis.AutomaticMaximum && number > axis.Maximum) axis.Maximum = number;
    axis.Minimum = number;
    axis.AutomaticMinimum = false;
  } else {
    axis.AutomaticMinimum = true;
  }
  if (NumberAttribute("increment", number)) axis.Increment = number;
  const std::string title = GetAttribute("title");
  if (!title.empty()) axis.Title = title;
  AngleAttribute("title-angle", axis.TitleAngle);
  ReadFont("title-", axis.TitleFont);
  ReadFont("label-", axis.LabelFont);
  const std::string labels = GetAttribute("labels");
  if (!labels.empty()) axis.Labels = labels == "true";
  AngleAttribute("label-angle", axis.LabelAngle);
  IntegerAttribute("label-separation", axis.LabelSeparation);
  const std::string valueFormat = GetAttribute("value-format");
  if (!valueFormat.empty()) axis.ValueFormat = valueFormat;
  const std::string dateTimeFormat = GetAttribute("date-time-format");
  if (!dateTimeFormat.empty()) axis.DateTimeFormat = dateTimeFormat;
  ColorAttribute("grid-color", axis.GridColor);
  const int grid = Keyword(GetAttribute("grid-style"), {"solid", "dash", "dot", "dash-dot",
                                                        "dash-dot-dot", "none", "inside-frame"});
  if (grid >= 0) axis.GridStyle = static_cast<TGraphPenStyle>(grid);
  SkipElement();
}

void TGraphXMLReader::ReadSeries() {
  const int type =
      Keyword(GetAttribute("type"), {"pie", "bar", "horizontal-bar", "line", "point", "area"});
  if (type < 0) {
    SkipElement();
    return;
  }
  // This reference is good only until another series is added to the list.
  TGraphSeries& series = FDescription.Series.emplace_back();
  const size_t number = FDescription.Series.size();
  series.Type = static_cast<TGraphSeriesType>(type);
  // Defaults follow the place in the document: the first series is red and called "Series1". The
  // attributes below may replace both.
  series.Color = GraphPaletteColor(number - 1);
  series.Title = "Series" + std::to_string(number);
  series.ShowInLegend = GetAttribute("legend") != "false";
  const std::string title = GetAttribute("title");
  if (!title.empty()) series.Title = title;
  const std::string valueFormat = GetAttribute("value-format");
  if (!valueFormat.empty()) series.ValueFormat = valueFormat;
  const std::string percentFormat = GetAttribute("percent-format");
  if (!percentFormat.empty()) series.PercentFormat = percentFormat;
  ColorAttribute("color", series.Color);
  // Both flags must be set before the values are read, because ReadValue chooses between date and
  // number by them.
  series.XDateTime = GetAttribute("x-date-time") == "true";
  series.YDateTime = GetAttribute("y-date-time") == "true";
  if (series.Type == gstPie) {
    series.ColorEachPoint = true;
    series.ForceCircle = GetAttribute("force-circle") == "true";
  } else {
    series.ColorEachPoint = GetAttribute("color-each-point") == "true";
  }
  if (IsBar(series.Type)) {
    const int style = Keyword(GetAttribute("bar-style"), {"rectangle", "pyramid", "inverse-pyramid",
                                                          "cylinder", "ellipse", "arrow",
                                                          "gradient", "cone"});
    if (style >= 0) series.BarStyle = static_cast<TGraphBarStyle>(style);
  }
  if (series.Type == gstLine || series.Type == gstArea)
    series.Stairs = GetAttribute("stairs") == "true";
  if (IsXY(series.Type)) {
    // Point series show markers by default, as they would otherwise be empty; line and area series
    // show them only on request.
    series.PointVisible = series.Type == gstPoint;
    const std::string visible = GetAttribute("point-visible");
    if (!visible.empty()) series.PointVisible = visible == "true";
    const int style = Keyword(GetAttribute("point-style"), {"rectangle", "circle", "triangle",
                                                            "inverse-triangle", "cross", "x",
                                                            "star", "diamond", "small-dot"});
    if (style >= 0) series.PointStyle = static_cast<TGraphPointStyle>(style);
    IntegerAttribute("point-x-size", series.PointXSize);
    IntegerAttribute("point-y-size", series.PointYSize);
  }
  // The handler finds the series by index for each child and so holds no reference into the list.
  const size_t index = FDescription.Series.size() - 1;
  ReadContent([this, index](const std::string& name) {
    TGraphSeries& current = FDescription.Series[index];
    if (name == "gr:marks")
      ReadMarks(current);
    else if (name == "gr:value")
      ReadValue(current);
  });
}

void TGraphXMLReader::ReadMarks(TGraphSeries& series) {
  TGraphMarks& marks = series.Marks;
  // The presence of the element turns the marks on unless it says "false".
  marks.Visible = GetAttribute("visible") != "false";
  ColorAttribute("background-color", marks.BackgroundColor);
  ReadFont("", marks.Font);
  marks.ArrowVisible = GetAttribute("arrow-visible") != "false";
  ColorAttribute("arrow-color", marks.ArrowColor);
  IntegerAttribute("arrow-length", marks.ArrowLength);
  const int style = Keyword(GetAttribute("style"),
                            {"value", "percent", "label", "label-percent", "label-value", "legend",
                             "percent-total", "label-percent-total", "x-value"});
  if (style >= 0) marks.Style = static_cast<TGraphMarksStyle>(style);
  SkipElement();
}

// Accepts either a "value" alone or an "x-value" and "y-value" pair, the former taking precedence.
// A value that cannot be read drops the point altogether.
void TGraphXMLReader::ReadValue(TGraphSeries& series) {
  auto read = [](const std::string& text, bool dateTime, double& value) {
    return dateTime ? ReadGraphDateTime(text, value) : ReadGraphNumber(text, value);
  };
  TGraphPoint point;
  point.Label = GetAttribute("name");
  ColorAttribute("color", point.Color);
  bool added = false;
  double y;
  if (read(GetAttribute("value"), series.YDateTime, y)) {
    // A value without an X stands at the next whole position: 0, 1, 2 and so on. Dropped points
    // leave no gap, since only stored ones are counted.
    point.X = static_cast<double>(series.Points.size());
    point.Y = y;
    added = true;
  } else {
    double x;
    if (read(GetAttribute("x-value"), series.XDateTime, x) &&
        read(GetAttribute("y-value"), series.YDateTime, y)) {
      point.X = x;
      point.Y = y;
      added = true;
    }
  }
  // Done for rejected points too, so the reader stands behind the element in every case. The
  // attributes had to be read before.
  SkipElement();
  if (!added) return;
  series.Points.push_back(std::move(point));
  // After the point is stored, because ApplyPointRanges looks at the first point and needs at
  // least one.
  if (IsXY(series.Type)) ApplyPointRanges(series);
}

// Sets the bottom and left limits after each added point. A lone point (3, 7) fixes them to 2 to 4
// and 6 to 8; once the X values differ, that axis is automatic again, and likewise for Y. Only
// this series is compared, so the last one to receive a point decides.
void TGraphXMLReader::ApplyPointRanges(const TGraphSeries& series) {
  auto apply = [&](TGraphAxis& axis, auto coordinate) {
    const double first = coordinate(series.Points.front());
    bool equal = true;
    for (const TGraphPoint& point : series.Points) equal = equal && coordinate(point) == first;
    if (equal) {
      axis.Minimum = first - 1;
      axis.Maximum = first + 1;
      axis.AutomaticMinimum = axis.AutomaticMaximum = false;
    } else {
      axis.AutomaticMinimum = axis.AutomaticMaximum = true;
    }
  };
  apply(FDescription.Axes[galBottom], [](const TGraphPoint& p) { return p.X; });
  apply(FDescription.Axes[galLeft], [](const TGraphPoint& p) { return p.Y; });
}

// Draws the description and writes the picture. Build, Layout and Decorate must run in this order,
// as Decorate asks the laid-out chart for positions.
void TGraphXMLReader::Save() {
  TGraphChartBuilder builder(FForm->Chart(), FDescription);
  builder.Build();
  FForm->Layout(FDescription.Width, FDescription.Height);
  builder.Decorate();

  const std::string name = GraphImageFileName(FDescription.FileName);
  // Without an output folder or an image file name the chart is still built, but no picture is
  // written.
  if (name.empty() || FOutputFolder.empty()) return;
  const std::string folder = AddTrailingBackslash(FOutputFolder);
  ForceDirectories(folder);
  const std::string path = folder + name;
  // Encoded before the file is opened, so an encoding error raises without leaving an empty file.
  const std::string bytes =
      EncodeImage(FForm->Render(FDescription.BackgroundColor), LowerCase(ExtractFileExt(name)));
  TFileStream stream(path, fmCreate);
  stream.WriteString(bytes);
  // Noted once the bytes are written, for DeleteGeneratedFiles to remove later.
  FGeneratedFiles.push_back(path);
}
