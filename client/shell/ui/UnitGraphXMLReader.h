#pragma once
// Charts described in graph XML (elements with the prefix gr inside a page's HTML) drawn with
// QtCharts and saved as image files that the page shows.
//
// The reader scans the text for gr:graph start tags. Each one is read into a description (the
// attributes applied in the order they are met, as below), then built into a chart on the hidden
// form, drawn into a picture of the graph's width and height and written into the output folder:
// ".gif" through UnitGIFImage, ".png", ".jpg"/".jpeg" and ".bmp" in those formats.
//
// Graph files stay inside the output folder: a name from the page is reduced to its bare file
// name, and only names with one of those image extensions are written.
//
// What QtCharts cannot draw is left flat: 3D depth and elevation, and the bar styles other than
// "rectangle", "gradient" (a vertical gradient) and "cylinder" (horizontal shading). Axis title
// angles keep QtCharts' orientation; the legend's colour width is not used. Line and area series
// with points in several colours colour only their point markers; a bar series of more than 256
// bars is drawn in the series' colour.
//
// Widths and heights are kept between 1 and 4096 pixels. A QApplication must exist while a
// reader draws.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "GLOBAL/FastXMLReader.h"
#include "platform/rtl/SysUtils.h"

class QChart;
class QGraphicsScene;

// ---- Reading attribute values ---------------------------------------------------------------

// Six hexadecimal digits red, green, blue with an optional leading "#"; false for anything else.
bool ReadGraphColor(const std::string& text, QColor& color);
// A number with "." as decimal separator whatever the locale; false when unreadable.
bool ReadGraphNumber(const std::string& text, double& value);
// "yyyy-mm-dd" by position, optionally followed by a time with hours at positions 12-13,
// minutes at 15-16 and seconds at 18-19 (1-based); the seconds may be left off. False when the
// date or a time that is present is unreadable.
bool ReadGraphDateTime(const std::string& text, TDateTime& value);

// The name under which a graph file is written into the output folder: the bare file name of
// the page's name, or "" when it has no image extension (".gif", ".png", ".jpg", ".jpeg",
// ".bmp", without regard to case).
std::string GraphImageFileName(const std::string& name);
// The folder of the graph files: "graphs/" under the application-data folder.
std::string GraphImagesFolder(const std::string& applicationDataFolder);

// ---- The description of one graph -----------------------------------------------------------

struct TGraphFont {
  std::string Name;  // empty: the application's font
  int Size = 8;      // points
  QColor Color = Qt::black;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

enum TGraphAxisLocation { galLeft = 0, galRight = 1, galTop = 2, galBottom = 3 };

enum TGraphPenStyle { gpsSolid, gpsDash, gpsDot, gpsDashDot, gpsDashDotDot, gpsClear, gpsInsideFrame };

struct TGraphAxis {
  bool Visible = true;
  double Minimum = 0;
  double Maximum = 0;
  bool AutomaticMinimum = true;
  bool AutomaticMaximum = true;
  double Increment = 0;  // 0: chosen to fit the labels
  std::string Title;
  int TitleAngle = 0;  // degrees, 0..359
  TGraphFont TitleFont;
  TGraphFont LabelFont;
  bool Labels = true;
  int LabelAngle = 0;  // degrees, 0..359
  int LabelSeparation = 10;  // percent of a label's size kept free between labels
  std::string ValueFormat = "#,##0.###";
  std::string DateTimeFormat;  // empty: the short date or time format, by the label step
  QColor GridColor = QColor(128, 128, 128);
  TGraphPenStyle GridStyle = gpsDot;
};

enum TGraphSeriesType { gstPie, gstBar, gstHorizontalBar, gstLine, gstPoint, gstArea };

enum TGraphMarksStyle {
  gmsValue, gmsPercent, gmsLabel, gmsLabelPercent, gmsLabelValue, gmsLegend, gmsPercentTotal,
  gmsLabelPercentTotal, gmsXValue
};

enum TGraphPointStyle {
  gptRectangle, gptCircle, gptTriangle, gptInverseTriangle, gptCross, gptDiagonalCross, gptStar,
  gptDiamond, gptSmallDot
};

enum TGraphBarStyle {
  gbsRectangle, gbsPyramid, gbsInversePyramid, gbsCylinder, gbsEllipse, gbsArrow, gbsGradient, gbsCone
};

enum TGraphLegendAlign { glaLeft, glaRight, glaTop, glaBottom };

enum TGraphLegendTextStyle {
  gltPlain, gltLeftValue, gltRightValue, gltLeftPercent, gltRightPercent, gltXValue
};

struct TGraphMarks {
  bool Visible = false;
  QColor BackgroundColor = QColor(255, 255, 225);
  TGraphFont Font;
  bool ArrowVisible = true;
  QColor ArrowColor = QColor(128, 128, 128);
  int ArrowLength = 8;
  TGraphMarksStyle Style = gmsLabel;
};

struct TGraphPoint {
  double X = 0;
  double Y = 0;
  std::string Label;
  QColor Color;  // invalid: the series' colour (or the palette's, when each point is coloured)
};

struct TGraphSeries {
  TGraphSeriesType Type = gstBar;
  bool ShowInLegend = true;
  std::string Title;
  std::string ValueFormat = "#,##0.###";
  std::string PercentFormat = "##0.## %";
  QColor Color;
  bool XDateTime = false;
  bool YDateTime = false;
  bool ForceCircle = false;
  bool ColorEachPoint = false;
  TGraphBarStyle BarStyle = gbsRectangle;
  bool Stairs = false;
  bool PointVisible = false;
  TGraphPointStyle PointStyle = gptRectangle;
  int PointXSize = 4;
  int PointYSize = 4;
  TGraphMarks Marks;
  std::vector<TGraphPoint> Points;

  // The colour a point is drawn in.
  QColor PointColor(size_t index) const;
};

struct TGraphLegend {
  bool Visible = true;
  TGraphFont Font;
  QColor BackgroundColor;  // invalid: no background and no frame
  int ColorWidth = 12;
  int MaxCount = 10;
  TGraphLegendAlign Align = glaRight;
  TGraphLegendTextStyle TextStyle = gltLeftValue;
};

struct TGraphDescription {
  std::string FileName;
  std::string Title;  // shown when not empty
  TGraphFont TitleFont;
  QColor BackgroundColor = Qt::white;
  QColor GraphColor = Qt::white;
  int Width = 300;
  int Height = 200;
  bool View3D = false;
  int Depth = 0;  // percent, with View3D
  bool HasElevation = false;
  int Elevation = 0;
  TGraphLegend Legend;
  bool AxesVisible = true;
  std::array<TGraphAxis, 4> Axes;  // by TGraphAxisLocation
  std::vector<TGraphSeries> Series;

  TGraphDescription();
};

// The chart colours given to series and points in turn.
QColor GraphPaletteColor(size_t index);

// ---- The hidden form and the reader ---------------------------------------------------------

// Holds the chart being drawn. No window: the chart lives in a graphics scene of its own.
class TGraphXMLReaderForm {
public:
  TGraphXMLReaderForm();
  ~TGraphXMLReaderForm();
  TGraphXMLReaderForm(const TGraphXMLReaderForm&) = delete;
  TGraphXMLReaderForm& operator=(const TGraphXMLReaderForm&) = delete;

  // Frees the chart and makes a new, empty one: white background and panel, no frame.
  void RecreateChart();
  QChart* Chart() const { return FChart; }
  // Gives the chart this size and lays it out at once.
  void Layout(int width, int height);
  // The laid-out chart drawn into a picture of its size on the background colour.
  QImage Render(const QColor& background) const;

private:
  std::unique_ptr<QGraphicsScene> FScene;
  QChart* FChart = nullptr;  // owned by the scene
  int FWidth = 1;
  int FHeight = 1;
};

class TGraphXMLReader : public TFastXMLReader {
public:
  TGraphXMLReader();
  ~TGraphXMLReader() override;

  // Sets the output folder, rewinds and renders every gr:graph start tag of the text. A file
  // that cannot be written raises EFCreateError; the graphs before it stay written and listed.
  void RenderGraphs(const std::string& folder);
  // Deletes every file written so far (errors ignored) and empties the list.
  void DeleteGeneratedFiles();

  const std::string& OutputFolder() const { return FOutputFolder; }
  // Full paths of the files written, in order.
  const std::vector<std::string>& GeneratedFiles() const { return FGeneratedFiles; }
  // The last graph read and its chart (kept until the next graph).
  const TGraphDescription& Description() const { return FDescription; }
  QChart* Chart() const { return FForm->Chart(); }
  TGraphXMLReaderForm& Form() { return *FForm; }

protected:
  void RenderGraph();

private:
  void ReadFont(const std::string& prefix, TGraphFont& font);
  void ReadLegend();
  void ReadAxes();
  void ReadAxis();
  void ReadSeries();
  void ReadMarks(TGraphSeries& series);
  void ReadValue(TGraphSeries& series);
  void ApplyPointRanges(const TGraphSeries& series);
  // The attribute read as a number, a whole number or a colour; false when absent or unreadable.
  bool NumberAttribute(const char* name, double& value);
  bool IntegerAttribute(const char* name, int& value);
  // An angle in degrees, brought into 0..359.
  bool AngleAttribute(const char* name, int& value);
  bool ColorAttribute(const char* name, QColor& value);
  // Calls the handler for every element start (or empty element) until the end tag of the
  // current start element; nothing on an empty element.
  template <typename F>
  void ReadContent(F handler);
  void Save();

  std::vector<std::string> FGeneratedFiles;
  std::unique_ptr<TGraphXMLReaderForm> FForm;
  std::string FOutputFolder;
  TGraphDescription FDescription;
};
