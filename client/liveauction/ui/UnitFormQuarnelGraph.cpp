/*
 * Shows a lot's bids as a line or bar chart in a tool window, with a list for hiding bidders,
 * scale and 3D settings, printing and image output. A TQuarnelGraph turns the event's XML into a
 * TBidGraphView and reports back through callbacks, and Redraw rebuilds the Qt chart from that
 * view. The form owns the graph, the bidder states and the per-lot scale settings; the graph holds
 * a pointer to the states. FormCreate must run before a graph exists, and ShowLot supplies the
 * event and lot. TLiveEventGraphWindow owns one form and forwards calls to it.
 */
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QStackedBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QBarLegendMarker>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScatterSeries>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitGIFImage.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr int PermissionSeeNames = 612;
constexpr int PermissionSeeBids = 613;
constexpr int PermissionAddPulse = 1205;
constexpr int HelpContextGraph = 4315;

// The lowest byte is red and the third one blue, the reverse of the usual 0xRRGGBB order: 0x0000FF
// gives pure red.
QColor ToQColor(TGraphColor bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// TDateTime counts days from 1899-12-30.
QDateTime ToQDateTime(double days) {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  // The half added before the cast, with the sign of the value, rounds to the nearest millisecond
  // instead of cutting toward zero. For example 1.5 days is 129600000 ms, which gives 1899-12-31
  // 12:00.
  return epoch.addMSecs(static_cast<qint64>(days * 86400000.0 + (days >= 0 ? 0.5 : -0.5)));
}

// The amount mask in the chart's printf form: its decimals only.
QString AxisLabelFormat(const std::string& mask) {
  // A mask such as "0.00" has its point at index 1 and size 4, so 4 - 1 - 1 = 2 decimals and the
  // format "%.2f". A mask without a point gives "%.0f".
  const size_t point = mask.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mask.size() - point - 1);
  return QString("%.%1f").arg(decimals);
}

// The four state pictures: a filled swatch shown, a hollow one hidden; paler while not bidding.
QIcon StateIcon(int state) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  const bool shown = state == gsShown || state == gsShownNotBidding;
  const bool bidding = state == gsShown || state == gsHidden;
  const QColor colour = bidding ? QColor(0, 0, 128) : QColor(150, 150, 190);
  painter.setPen(colour);
  painter.setBrush(shown ? QBrush(colour) : QBrush(Qt::white));
  painter.drawRect(2, 2, 11, 11);
  return QIcon(picture);
}

std::string NumberText(double value) { return FormatFloat("0.########", value); }

}  // namespace

// Builds the actions, toolbar, chart, bidder list and settings panel, then connects the signals.
// No graph exists yet when it returns; FormCreate attaches the first one through the reset action.
TFormQuarnelGraph::TFormQuarnelGraph(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuarnelGraph");
  SetCaption("Graph");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setMinimumSize(GraphDesignMinimumWidth, 332);
  resize(381, 431);
  setProperty("HelpContext", HelpContextGraph);

  ActionList = new TActionList(this, "ActionList");
  ActionReset = ActionList->AddAction("ActionReset", "&Reset", [this](TAction*) { ActionResetExecute(); });
  ActionReset->SetHint("Reset the graph to the default settings");
  ActionClose = ActionList->AddAction("ActionClose", "&Close", [this](TAction*) { hide(); });
  ActionClose->SetHint("Close this window");
  ActionClose->SetShortCut("Ctrl+F4");
  ActionMoreSettings =
      ActionList->AddAction("ActionMoreSettings", "&Settings", [this](TAction*) { ActionMoreSettingsExecute(); });
  ActionMoreSettings->SetHint("Display additional settings");
  ActionLineGraph = ActionList->AddAction("ActionLineGraph", "&Line Graph", [this](TAction*) { ActionLineGraphExecute(); });
  ActionLineGraph->SetHint("Display a line graph");
  ActionBarGraph = ActionList->AddAction("ActionBarGraph", "&Bar Graph", [this](TAction*) { ActionBarGraphExecute(); });
  ActionBarGraph->SetHint("Display a bar graph");
  ActionApply = ActionList->AddAction("ActionApply", "&Apply", [this](TAction*) { ActionApplyExecute(); });
  ActionApply->SetHint("Apply the current settings to the document");
  ActionPrint = ActionList->AddAction("ActionPrint", "&Print", [this](TAction*) { ActionPrintExecute(); });
  ActionPrint->SetHint("Print the current graph to the printer");
  ActionPrint->SetShortCut("Ctrl+P");
  // OnHelp is read at the time of the click, so a handler may be set or replaced after
  // construction; an empty one is skipped.
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) {
    if (OnHelp) OnHelp();
  });
  for (TAction* action : {ActionMoreSettings, ActionLineGraph, ActionBarGraph}) action->setCheckable(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolbarGraph = new QToolBar(this);
  ToolbarGraph->setObjectName("ToolbarGraph");
  ToolbarGraph->setWindowTitle("Graph Toolbar");
  ToolbarGraph->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ButtonGraphType = new QToolButton(ToolbarGraph);
  ButtonGraphType->setObjectName("ButtonGraphType");
  ButtonGraphType->setText("Graph &Type");
  ButtonGraphType->setToolTip("Change the type of graph to display");
  ButtonGraphType->setPopupMode(QToolButton::InstantPopup);
  auto* typeMenu = new QMenu(ButtonGraphType);
  typeMenu->addAction(ActionLineGraph);
  typeMenu->addAction(ActionBarGraph);
  ButtonGraphType->setMenu(typeMenu);
  ToolbarGraph->addWidget(ButtonGraphType);
  ToolbarGraph->addAction(ActionMoreSettings);
  ToolbarGraph->addAction(ActionPrint);
  ToolbarGraph->addSeparator();
  ToolbarGraph->addAction(ActionApply);
  ToolbarGraph->addAction(ActionReset);
  ToolbarGraph->addSeparator();
  ToolbarGraph->addAction(ActionHelp);
  layout->addWidget(ToolbarGraph);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout();
  Chart = new QChartView(this);
  Chart->setObjectName("Chart");
  Chart->setRenderHint(QPainter::Antialiasing);
  Chart->chart()->setBackgroundBrush(QColor(0xEF, 0xEF, 0xEF));
  Chart->chart()->legend()->setAlignment(Qt::AlignBottom);
  Chart->setMinimumHeight(180);
  left->addWidget(Chart, 1);
  GroupBoxAttendees = new QGroupBox("Bidders to View:", this);
  GroupBoxAttendees->setObjectName("GroupBoxAttendees");
  auto* attendeesLayout = new QVBoxLayout(GroupBoxAttendees);
  ListViewAttendees = new QListWidget(GroupBoxAttendees);
  ListViewAttendees->setObjectName("ListViewAttendees");
  ListViewAttendees->setMaximumHeight(110);
  attendeesLayout->addWidget(ListViewAttendees);
  left->addWidget(GroupBoxAttendees);
  body->addLayout(left, 1);

  PanelSettings = new QGroupBox("Graph &Settings:", this);
  PanelSettings->setObjectName("PanelSettings");
  PanelSettings->setFixedWidth(GraphSettingsPanelWidth);
  auto* settings = new QFormLayout(PanelSettings);
  CheckBoxAutoScale = new QCheckBox("Auto Scale", PanelSettings);
  CheckBoxAutoScale->setObjectName("CheckBoxAutoScale");
  CheckBoxAutoScale->setChecked(true);
  settings->addRow(CheckBoxAutoScale);
  SpinEditScaleMax = new TDoubleSpinEdit(PanelSettings);
  SpinEditScaleMax->setObjectName("SpinEditScaleMax");
  SpinEditScaleMin = new TDoubleSpinEdit(PanelSettings);
  SpinEditScaleMin->setObjectName("SpinEditScaleMin");
  // Both edits start disabled to match the checked auto scale box. CheckBoxAutoScaleClick switches
  // them over together with the box.
  for (QDoubleSpinBox* edit : {SpinEditScaleMax, SpinEditScaleMin}) {
    edit->setRange(-1e12, 1e12);
    edit->setDecimals(1);
    edit->setSingleStep(1);
    edit->setEnabled(false);
  }
  settings->addRow("&Max:", SpinEditScaleMax);
  settings->addRow("Mi&n:", SpinEditScaleMin);
  // The view's track bars, each under its label in the narrow panel.
  settings->setRowWrapPolicy(QFormLayout::WrapAllRows);
  // The start value is set before valueChanged is connected, so building the panel does not reach
  // TrackBarChange and is not taken for a change made by the user.
  const auto trackBar = [&](const char* name, const char* label, int maximum, int ticks, int value) {
    auto* bar = new QSlider(Qt::Horizontal, PanelSettings);
    bar->setObjectName(name);
    bar->setRange(0, maximum);
    bar->setTickInterval(ticks);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setValue(value);
    settings->addRow(label, bar);
    connect(bar, &QSlider::valueChanged, this, [this] { SafeCall(this, [this] { TrackBarChange(); }); });
    return bar;
  };
  TrackBarDepth = trackBar("TrackBarDepth", "&Depth:", 100, 10, 0);
  TrackBarPerspective = trackBar("TrackBarPerspective", "&Perspective:", 100, 10, 100);
  TrackBarElevation = trackBar("TrackBarElevation", "&Elevation:", 360, 36, 360);
  TrackBarRotation = trackBar("TrackBarRotation", "&Rotation:", 360, 36, 360);
  // The view turns about the chart's middle, which moves with the window's size.
  connect(Chart->chart(), &QGraphicsWidget::geometryChanged, this, [this] { Apply3DView(); });
  PanelSettings->hide();
  body->addWidget(PanelSettings);
  layout->addLayout(body, 1);

  connect(ListViewAttendees, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { SafeCall(this, [&] { ToggleAttendee(ListViewAttendees->row(item)); }); });
  // The clicked signal comes from the user only, not from setChecked. Code that changes the box
  // itself therefore has to call CheckBoxAutoScaleClick afterwards, as LoadScaleSettings and
  // ActionResetExecute do.
  connect(CheckBoxAutoScale, &QCheckBox::clicked, this, [this] { SafeCall(this, [&] { CheckBoxAutoScaleClick(); }); });
  // Unlike clicked, valueChanged also fires when code sets a value, which is why the methods that
  // fill these edits block their signals first.
  for (QDoubleSpinBox* edit : {SpinEditScaleMax, SpinEditScaleMin})
    connect(edit, &QDoubleSpinBox::valueChanged, this,
            [this, edit] { SafeCall(this, [&] { SpinEditScaleChange(edit); }); });
}

TFormQuarnelGraph::~TFormQuarnelGraph() = default;

void TFormQuarnelGraph::FormCreate() { ActionResetExecute(); }

// The form keeps ownership. The pointer is null before the first AttachGraph and dangles once the
// graph type changes or a reset replaces the graph, so callers should not keep it.
TQuarnelGraph* TFormQuarnelGraph::Graph() const { return FGraph.get(); }

// ---- Graphs ------------------------------------------------------------------------------------

void TFormQuarnelGraph::AttachGraph(std::unique_ptr<TQuarnelGraph> graph, int type) {
  // The new graph gets the form's path, flags and callbacks before it renders anything, because it
  // starts with none of the old graph's settings. States points into the form, so later changes to
  // FStates need no further call.
  FGraphType = type;
  graph->ImagePath = FImagePath;
  graph->States = &FStates;
  graph->UseAliases = FUseAliases;
  graph->HideUnpublishedBids = FHideUnpublishedBids;
  // The view argument is ignored: WriteImage draws the chart as it stands in the form, so the
  // saved picture has the same look and 3D settings as the window.
  graph->ImageWriter = [this](const TBidGraphView&, const std::string& path, int format) { WriteImage(path, format); };
  graph->OnChanged = [this] { Redraw(); };
  graph->OnBusy = [this](bool busy) { SetBusy(busy); };
  graph->OnImageSaved = [this] {
    if (OnImageSaved) OnImageSaved();
  };
  graph->OnScaleChanged = [this] { GraphScaleChanged(); };
  graph->OnAttendeeBid = [this](const std::string& id) { GraphAttendeeBid(id); };
  // The graph is stored before its scale is set, since GraphScaleChanged reads FGraph and must
  // find the new graph there. The assignment also destroys the previous graph.
  FGraph = std::move(graph);
  if (CheckBoxAutoScale->isChecked())
    FGraph->AutoScale = true;
  else
    FGraph->FixScale(SpinEditScaleMax->value(), SpinEditScaleMin->value());
  // The two type actions are not in an exclusive group, so both check marks are set by hand here.
  ActionLineGraph->setChecked(type == 1);
  ActionBarGraph->setChecked(type == 2);
  // Untouched 3D settings: the bars stand out, the lines lie flat.
  if (!FUser3D) SetTrackBar(TrackBarDepth, type == 2 ? 20 : 0);
  RenderCurrent();
}

bool TFormQuarnelGraph::Is3D() const { return TrackBarDepth->value() > 0; }

// Sets a track bar from code. While FSetting3D is above zero, TrackBarChange does not record a
// user choice, so AttachGraph may still pick the depth for the graph type. The view is applied
// again at the end because setValue emits nothing when the value stays the same.
void TFormQuarnelGraph::SetTrackBar(QSlider* bar, int value) {
  ++FSetting3D;
  bar->setValue(value);
  --FSetting3D;
  Apply3DView();
}

void TFormQuarnelGraph::TrackBarChange() {
  // Once the user has moved a track bar, switching between line and bar graph leaves the depth
  // alone until the next reset.
  if (FSetting3D == 0) FUser3D = true;
  Apply3DView();
}

namespace {
// An angle of a track bar (0 to 360, 360 facing the viewer) as a turn of -75 to 75 degrees: a
// chart seen edge-on shows nothing.
double ViewAngle(int value) {
  // Examples: 360 and 0 both give no turn, 330 gives 30 degrees, and 90 gives 270, which becomes
  // -90 and is then limited to -75. The result is in radians.
  double turn = std::fmod(360.0 - value, 360.0);
  if (turn > 180) turn -= 360;
  return std::clamp(turn, -75.0, 75.0) * M_PI / 180;
}
}  // namespace

void TFormQuarnelGraph::Apply3DView() {
  if (!TrackBarDepth || !Chart) return;
  QChart* chart = Chart->chart();
  const bool threeD = Is3D();
  // With a depth of zero the chart is flat, so the other three track bars have no effect and are
  // disabled.
  for (QSlider* bar : {TrackBarElevation, TrackBarPerspective, TrackBarRotation}) bar->setEnabled(threeD);
  // The slab is created once and then reused; the scene owns it. Later calls only change its
  // visibility, rectangle and transform.
  if (!FDepthSlab) {
    // The chart's depth: a slab behind it, drawn in the scene below the chart.
    FDepthSlab = Chart->scene()->addRect(QRectF(), QPen(QColor(0x90, 0x90, 0x90)), QBrush(QColor(0xC8, 0xC8, 0xC8)));
    FDepthSlab->setZValue(chart->zValue() - 1);
  }
  FDepthSlab->setVisible(threeD);
  if (!threeD) {
    chart->setTransform(QTransform());
    return;
  }
  // Depth: the slab lies back and up by the depth's share of the chart's size.
  const QSizeF size = chart->size();
  // At full depth the slab is shifted by 8 percent of the shorter side. A depth of 20 on a 500 by
  // 400 chart gives 0.2 * 0.08 * 400 = 6.4 units to the right and up.
  const double reach = TrackBarDepth->value() / 100.0 * 0.08 * std::min(size.width(), size.height());
  FDepthSlab->setRect(QRectF(QPointF(0, 0), size).translated(reach, -reach));
  // Elevation tilts the chart about its horizontal middle, rotation turns it about its vertical
  // one, seen from a distance the perspective sets (100: far, almost orthogonal).
  const bool orthogonal =
      TrackBarElevation->value() == 360 && TrackBarRotation->value() == 360 && TrackBarPerspective->value() == 100;
  // With all three bars at their end positions the chart gets the identity transform, not a matrix
  // that is merely close to it, and only the shifted slab shows the depth.
  if (orthogonal) {
    chart->setTransform(QTransform());
    FDepthSlab->setTransform(QTransform());
    return;
  }
  // The viewing distance runs from 1.2 times the longer side at perspective 0 to 21.2 times at
  // 100. It divides the projective terms below, so a larger distance means weaker foreshortening.
  const double distance = std::max(size.width(), size.height()) * (1.2 + TrackBarPerspective->value() * 0.2);
  const double tilt = ViewAngle(TrackBarElevation->value());
  const double turn = ViewAngle(TrackBarRotation->value());
  // The third column holds the projective terms: Qt divides the mapped x and y by the resulting w,
  // so one half of the chart shrinks and the other grows. The cosine shortens the tilted direction
  // itself.
  const QTransform aboutX(1, 0, 0, 0, std::cos(tilt), -std::sin(tilt) / distance, 0, 0, 1);
  const QTransform aboutY(std::cos(turn), 0, -std::sin(turn) / distance, 0, 1, 0, 0, 0, 1);
  const QPointF middle(size.width() / 2, size.height() / 2);
  // Qt applies the factors from left to right: the middle moves to the origin, the chart is tilted
  // and turned there, and then it moves back. Without the two translations it would swing about
  // its top left corner.
  const QTransform view = QTransform::fromTranslate(-middle.x(), -middle.y()) * aboutX * aboutY *
                         QTransform::fromTranslate(middle.x(), middle.y());
  chart->setTransform(view);
  FDepthSlab->setTransform(view);
}

void TFormQuarnelGraph::RenderCurrent() {
  if (!FGraph) return;
  // Without an event there is nothing to compute, but the chart still has to be redrawn so that it
  // shows the newly attached graph's view and not the last one.
  if (!FEvent) {
    Redraw();
    return;
  }
  std::string path;
  // Render needs a string for the path, and its content is dropped here.
  FGraph->Render(FEvent, FLotId, path);
}

void TFormQuarnelGraph::ActionLineGraphExecute() {
  if (FGraphType == 1) {
    // Choosing a checkable action that is already checked clears its mark, so it is set again. The
    // graph itself is kept.
    ActionLineGraph->setChecked(true);
    return;
  }
  AttachGraph(std::make_unique<TQuarnelLineGraph>(), 1);
}

void TFormQuarnelGraph::ActionBarGraphExecute() {
  if (FGraphType == 2) {
    ActionBarGraph->setChecked(true);
    return;
  }
  AttachGraph(std::make_unique<TQuarnelBarGraph>(), 2);
}

void TFormQuarnelGraph::ShowLot(const TXMLNode& event, int lotId) {
  // The order matters: the bidder list looks for bids on FLotId and the scale settings are looked
  // up by it, so both come after the assignment, and rendering comes last to use the refreshed
  // states and scale.
  FEvent = event;
  if (FEvent) EnsureQnSelection(FEvent);
  FLotId = lotId;
  FillAttendees();
  LoadScaleSettings();
  RenderCurrent();
}

void TFormQuarnelGraph::UpdateGraph(const TXMLNode& event) {
  FEvent = event;
  if (FEvent) EnsureQnSelection(FEvent);
  if (!FGraph || !FEvent) return;
  std::string path;
  // A graph that already holds an event is updated in place, while one attached before any event
  // arrived needs a full render first. The bidder list and the scale settings are not reloaded
  // here, unlike in ShowLot.
  if (FGraph->EventNode())
    FGraph->Update(FEvent, path);
  else
    FGraph->Render(FEvent, FLotId, path);
}

// Passes the form's own FEvent by reference, so ShowLot assigns the node to itself and only the
// lot really changes.
void TFormQuarnelGraph::SetLot(int lotId) { ShowLot(FEvent, lotId); }

void TFormQuarnelGraph::SetImageFileName(const std::string& path) {
  FImagePath = path;
  if (FGraph) FGraph->ImagePath = path;
}

// ---- Permissions -------------------------------------------------------------------------------

namespace {
TXMLNode SessionAttendee(const TXMLNode& event) {
  if (!event || !GQuarnelServer) return {};
  EnsureQnSelection(event);
  return event.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(GQuarnelServer->UserId()) +
                                "]");
}
}  // namespace

void TFormQuarnelGraph::CheckNamePermission(const TXMLNode& event) {
  const TXMLNode attendee = SessionAttendee(event);
  // True only when the session's user is found among the attendees and lacks the permission. If
  // the value is unchanged, the method returns before the costly refill and render; otherwise
  // ShowLot runs after the flag is set so that list and chart use it.
  const bool value = attendee && !UserHasPermission(attendee, PermissionSeeNames);
  if (value == FUseAliases) return;
  SetUseAliases(value);
  if (FEvent) ShowLot(FEvent, FLotId);
}

void TFormQuarnelGraph::CheckBidsPermission(const TXMLNode& event) {
  const TXMLNode attendee = SessionAttendee(event);
  const bool value = attendee && !UserHasPermission(attendee, PermissionSeeBids);
  if (value == FHideUnpublishedBids) return;
  SetHideUnpublishedBids(value);
  if (FEvent) ShowLot(FEvent, FLotId);
}

// Updates the flag, the graph and the captions in the list, but does not render;
// CheckNamePermission does that afterwards through ShowLot.
void TFormQuarnelGraph::SetUseAliases(bool value) {
  FUseAliases = value;
  if (FGraph) FGraph->UseAliases = value;
  FillAttendees();
}

void TFormQuarnelGraph::SetHideUnpublishedBids(bool value) {
  FHideUnpublishedBids = value;
  if (FGraph) FGraph->HideUnpublishedBids = value;
  // While unpublished bids are hidden, the whole legend goes with them, not just single markers.
  Chart->chart()->legend()->setVisible(!value);
}

// ---- Bidders -----------------------------------------------------------------------------------

void TFormQuarnelGraph::FillAttendees() {
  FFilling = true;
  // The destructor ends the filling on each way out, including the return without an event and an
  // exception. Otherwise the list would stay frozen with its updates disabled.
  struct TClear {
    bool& Flag;
    QListWidget* List;
    ~TClear() {
      Flag = false;
      List->setUpdatesEnabled(true);
    }
  } clear{FFilling, ListViewAttendees};
  ListViewAttendees->setUpdatesEnabled(false);
  // Only the rows are cleared. FStates keeps its entries by attendee id, so a hidden bidder is
  // still hidden when the list is filled again.
  ListViewAttendees->clear();
  if (!FEvent) return;
  int row = 0;
  for (const TXMLNode& attendee : SelectBiddingAttendees(FEvent, false, false, true)) AddAttendeeItem(attendee, row++);
}

void TFormQuarnelGraph::AddAttendeeItem(const TXMLNode& attendee, int row) {
  const bool demonstration = FEvent.NodeName() == "qn:praxel";
  std::string caption = demonstration && row < DemonstrationBidderCount ? DemonstrationBidderName(row)
                                                                         : GetBidderCaption(attendee, FUseAliases);
  // Passing the list to the constructor appends the item and gives the list ownership, so
  // row(item) is already valid further down.
  auto* item = new QListWidgetItem(QString::fromStdString(caption), ListViewAttendees);
  const std::string id = attendee.GetAttribute("eventattendeeid");
  item->setData(Qt::UserRole, QString::fromStdString(id));
  // A bidder counts as bidding in a demonstration, with the permission, or with at least one bid
  // on the current lot. The metadata is searched only when the first two do not apply.
  bool bidding = demonstration || UserHasPermission(attendee, PermissionAddPulse);
  if (!bidding)
    for (const TXMLNode& bid : attendee.SelectNodes("qn:metadata/qn:bid"))
      if (bid.GetAttribute("internallotid") == IntToStr(FLotId)) bidding = true;
  const int s = GraphAttendeeState(&FStates, id);
  // Keeps the shown or hidden half of the stored state and works out the bidding half anew. A
  // bidder stored as gsHiddenNotBidding who has since bid on this lot becomes gsHidden, not
  // gsShown.
  const int state = (s == gsHidden || s == gsHiddenNotBidding) ? (bidding ? gsHidden : gsHiddenNotBidding)
                                                               : (bidding ? gsShown : gsShownNotBidding);
  SetAttendeeState(ListViewAttendees->row(item), state);
}

void TFormQuarnelGraph::SetAttendeeState(int row, int state) {
  QListWidgetItem* item = ListViewAttendees->item(row);
  if (!item) return;
  item->setIcon(StateIcon(state));
  item->setData(Qt::UserRole + 1, state);
  const std::string id = item->data(Qt::UserRole).toString().toStdString();
  // gsShown is the default and is stored by having no entry, so the map does not grow with bidders
  // in their normal state. The graph reads the same map through its States pointer.
  if (state == gsShown)
    FStates.erase(id);
  else
    FStates[id] = state;
}

void TFormQuarnelGraph::ToggleAttendee(int row) {
  QListWidgetItem* item = ListViewAttendees->item(row);
  if (!item) return;
  const int state = item->data(Qt::UserRole + 1).toInt();
  // Rows in one of the two not-bidding states ignore the click; they become switchable once
  // GraphAttendeeBid or a refill marks the bidder as bidding.
  if (state != gsShown && state != gsHidden) return;
  SetAttendeeState(row, state == gsShown ? gsHidden : gsShown);
  RenderCurrent();
}

void TFormQuarnelGraph::GraphAttendeeBid(const std::string& attendeeId) {
  for (int row = 0; row < ListViewAttendees->count(); ++row) {
    QListWidgetItem* item = ListViewAttendees->item(row);
    if (item->data(Qt::UserRole).toString().toStdString() != attendeeId) continue;
    // The state is read once before both tests, so at most one of them applies. The row changes to
    // the bidding form of its state and stays shown or hidden as before; no render is started from
    // here.
    const int state = item->data(Qt::UserRole + 1).toInt();
    if (state == gsHiddenNotBidding) SetAttendeeState(row, gsHidden);
    if (state == gsShownNotBidding) SetAttendeeState(row, gsShown);
  }
}

// ---- Scale -------------------------------------------------------------------------------------

void TFormQuarnelGraph::GraphScaleChanged() {
  // Shows the graph's own limits in the edits. With the signals blocked, SpinEditScaleChange does
  // not run, so computed limits are neither handed back to the graph as fixed ones nor stored for
  // the lot.
  ++FSuppressStore;
  const QSignalBlocker blockMax(SpinEditScaleMax);
  const QSignalBlocker blockMin(SpinEditScaleMin);
  SpinEditScaleMax->setValue(FGraph->View().YMax);
  SpinEditScaleMin->setValue(FGraph->View().YMin);
  --FSuppressStore;
}

void TFormQuarnelGraph::CheckBoxAutoScaleClick() {
  ++FSuppressStore;
  struct TRelease {
    int& Count;
    ~TRelease() { --Count; }
  } release{FSuppressStore};
  const bool automatic = CheckBoxAutoScale->isChecked();
  SpinEditScaleMax->setEnabled(!automatic);
  SpinEditScaleMin->setEnabled(!automatic);
  if (FGraph) {
    if (automatic)
      FGraph->EnableAutoScale();
    else
      FGraph->FixScale(SpinEditScaleMax->value(), SpinEditScaleMin->value());
  }
  // Stores only if no caller has raised the count. A user's click goes from 0 to 1, drops to 0 for
  // the store, then returns to 1 for the release. Called from LoadScaleSettings the count is still
  // 1 here, so reading settings does not write them back.
  --FSuppressStore;
  StoreScaleSettings();
  ++FSuppressStore;
}

void TFormQuarnelGraph::SpinEditScaleChange(QDoubleSpinBox* edit) {
  // A disabled edit belongs to auto scale, and its value must not fix the scale.
  if (edit->isEnabled() && FGraph) FGraph->FixScale(SpinEditScaleMax->value(), SpinEditScaleMin->value());
  StoreScaleSettings();
}

void TFormQuarnelGraph::LoadScaleSettings() {
  ++FSuppressStore;
  struct TRelease {
    int& Count;
    ~TRelease() { --Count; }
  } release{FSuppressStore};
  const TXMLNode entry = FScaleSettings ? FScaleSettings.SelectSingleNode(
                                              "qn:lot[@internallotid = \"" + IntToStr(FLotId) + "\"]")
                                        : TXMLNode();
  // A lot without an entry is on auto scale, which matches StoreScaleSettings removing the entry
  // in that case.
  const bool automatic = !entry || entry.GetAttribute("autoscale") == "1";
  if (!automatic) {
    const QSignalBlocker blockMax(SpinEditScaleMax);
    const QSignalBlocker blockMin(SpinEditScaleMin);
    double value = 0;
    // A limit that cannot be read as a number leaves the edit at its present value.
    if (TryStrToFloat(entry.GetAttribute("max"), value)) SpinEditScaleMax->setValue(value);
    if (TryStrToFloat(entry.GetAttribute("min"), value)) SpinEditScaleMin->setValue(value);
  }
  if (CheckBoxAutoScale->isChecked() != automatic) {
    CheckBoxAutoScale->setChecked(automatic);
    CheckBoxAutoScaleClick();
  }
}

void TFormQuarnelGraph::StoreScaleSettings() {
  if (FSuppressStore > 0) return;
  const bool automatic = CheckBoxAutoScale->isChecked();
  // Auto scale is the default, so no settings document is created just to record it.
  if (!FScaleSettings && automatic) return;
  if (!FScaleSettings) {
    FScaleSettings = LoadXML("<qn:lots xmlns:qn=\"quarnel-node-2.2\" />");
    EnsureQnSelection(FScaleSettings);
  }
  // There is at most one entry per lot: an existing one is reused, and a new one is appended only
  // when the search finds none.
  TXMLNode entry = FScaleSettings.SelectSingleNode("qn:lot[@internallotid = \"" + IntToStr(FLotId) + "\"]");
  if (automatic) {
    if (entry) FScaleSettings.RemoveChild(entry);
    return;
  }
  if (!entry) {
    entry = AppendElement(FScaleSettings, "qn:lot");
    entry.SetAttribute("internallotid", IntToStr(FLotId));
  }
  entry.SetAttribute("autoscale", "0");
  entry.SetAttribute("min", FloatToStr(SpinEditScaleMin->value()));
  entry.SetAttribute("max", FloatToStr(SpinEditScaleMax->value()));
}

// ---- Other actions -----------------------------------------------------------------------------

void TFormQuarnelGraph::ActionMoreSettingsExecute() {
  // isHidden tells whether the panel itself was hidden, so the answer also holds while the window
  // is not on the screen; isVisible would be false then.
  const bool show = PanelSettings->isHidden();
  PanelSettings->setVisible(show);
  ActionMoreSettings->setChecked(show);
  if (show) {
    setMinimumWidth(GraphDesignMinimumWidth + GraphSettingsPanelWidth);
    resize(width() + GraphSettingsPanelWidth, height());
  } else {
    resize(width() - GraphSettingsPanelWidth, height());
    setMinimumWidth(GraphDesignMinimumWidth);
  }
}

void TFormQuarnelGraph::ActionApplyExecute() {
  if (FGraph) FGraph->SaveImage(0);
}

void TFormQuarnelGraph::ActionPrintExecute() {
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter(&printer);
  const QRect page = painter.viewport();
  QSize size = Chart->size();
  // Fits the chart to the page without distorting it: 400 by 300 on a page of 1000 by 800 becomes
  // 1000 by 750. The page rectangle is read before the viewport is replaced, and the window then
  // maps chart coordinates onto it.
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.setViewport(page.x(), page.y(), size.width(), size.height());
  painter.setWindow(Chart->rect());
  Chart->render(&painter);
}

void TFormQuarnelGraph::ActionResetExecute() {
  SetTrackBar(TrackBarDepth, 0);
  SetTrackBar(TrackBarPerspective, 100);
  SetTrackBar(TrackBarRotation, 360);
  SetTrackBar(TrackBarElevation, 360);
  // Cleared after the track bars are set and before the graph is attached, so that AttachGraph is
  // free to choose the depth again.
  FUser3D = false;
  resize(350 + (PanelSettings->isHidden() ? 0 : GraphSettingsPanelWidth), 440);
  FStates.clear();
  FillAttendees();
  // The handler also removes the current lot's stored fixed scale. FStates is emptied earlier, and
  // the refill puts back only the bidders who are not bidding.
  if (!CheckBoxAutoScale->isChecked()) {
    CheckBoxAutoScale->setChecked(true);
    CheckBoxAutoScaleClick();
  }
  // Zero matches neither type, so ActionLineGraphExecute cannot return early and builds a fresh
  // line graph even when one is already shown.
  FGraphType = 0;
  ActionLineGraphExecute();
}

void TFormQuarnelGraph::Translate() {
  TQuarnelForm::Translate();
  // Only the demonstration names depend on the language; other captions come from the event. The
  // smaller of the two counts keeps both the row and the name index in range.
  if (FEvent && FEvent.NodeName() == "qn:praxel")
    for (int row = 0; row < std::min(ListViewAttendees->count(), DemonstrationBidderCount); ++row)
      ListViewAttendees->item(row)->setText(QString::fromStdString(DemonstrationBidderName(row)));
  if (FGraph) FGraph->Translate();
}

// ---- Drawing -----------------------------------------------------------------------------------

void TFormQuarnelGraph::SetBusy(bool busy) {
  if (busy) {
    // Busy calls may nest: the cursor and the frozen chart are set by the first and undone by the
    // last. For example true, true, Redraw, false, false draws once, at the final false.
    if (FBusy++ == 0) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      Chart->setUpdatesEnabled(false);
    }
    return;
  }
  // A surplus false is ignored, so the count never goes below zero and the override cursor is not
  // restored twice.
  if (FBusy == 0 || --FBusy > 0) return;
  Chart->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
  if (FRedrawPending) Redraw();
}

void TFormQuarnelGraph::Redraw() {
  // A rebuild draws the chart once, when it is done.
  FRedrawPending = FBusy > 0;
  if (FRedrawPending) return;
  ++FRedrawCount;
  QChart* chart = Chart->chart();
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    // removeAxis hands ownership back to the caller, so the axis has to be deleted here. The
    // series need no such step, as removeAllSeries deletes them.
    chart->removeAxis(axis);
    delete axis;
  }
  chart->setTitle(QString());
  if (!FGraph) return;
  const TBidGraphView& view = FGraph->View();
  QFont titleFont("Arial", 8, QFont::Bold);
  auto* valueAxis = new QValueAxis();
  valueAxis->setTitleText(QString::fromStdString(view.YTitle));
  valueAxis->setTitleFont(titleFont);
  valueAxis->setLabelFormat(AxisLabelFormat(view.ValueMask));
  double low = view.YMin, high = view.YMax;
  // An empty or reversed range would leave the axis without height; limits of 0 and 0 become 0 to
  // 1.
  if (high <= low) high = low + 1;
  valueAxis->setRange(low, high);
  chart->addAxis(valueAxis, Qt::AlignLeft);
  if (view.Bars) {
    auto* categories = new QBarCategoryAxis();
    categories->setTitleText(QString::fromStdString(view.XTitle));
    categories->setTitleFont(titleFont);
    QStringList names;
    // names.size() is the index of the current point, because the name is appended only after its
    // text is built. A bar view must therefore hold two series with the bidders in the same order,
    // firsts in 0 and bests in 1.
    for (const TBidGraphPoint& point : view.Series[0].Points)
      names << QString::fromStdString(point.Caption + " (" + view.Series[1].Points[names.size()].Label + ")");
    if (names.isEmpty()) names << QString();
    categories->append(names);
    chart->addAxis(categories, Qt::AlignBottom);
    // The first bar behind the best one, each in its bidder's colour. Qt Charts puts two bar
    // series side by side, so one stacked series draws both: per bidder the best amount and, on
    // top of it, what the first amount lies above it (the best never exceeds the first); each set
    // holds zero on every other bidder's place. The legend names the bidders.
    const std::vector<TBidGraphPoint>& firsts = view.Series[0].Points;
    const std::vector<TBidGraphPoint>& bests = view.Series[1].Points;
    auto* series = new QStackedBarSeries();
    std::vector<QBarSet*> tops;
    // With firsts of 120 and 100 and bests of 100 and 90, the first bidder gets the sets (100, 0)
    // and (20, 0), the second (0, 90) and (0, 10). The columns then reach 120 and 100, each split
    // at the best amount.
    for (size_t b = 0; b < firsts.size() && b < bests.size(); ++b) {
      const QColor colour = ToQColor(bests[b].Color);
      const auto barSet = [&](const QString& label, double value, const QColor& from, const QColor& to) {
        auto* set = new QBarSet(label);
        for (size_t k = 0; k < firsts.size(); ++k) *set << (k == b ? value : 0.0);
        QLinearGradient gradient(0, 0, 1, 0);
        // In object mode the gradient runs from 0 to 1 across each bar, so the shading fits
        // whatever width the bar has.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        set->setBrush(gradient);
        set->setBorderColor(colour.darker(150));
        series->append(set);
        return set;
      };
      barSet(QString::fromStdString(bests[b].Caption), bests[b].Value, colour.lighter(130), colour.darker(130));
      tops.push_back(barSet(QString::fromStdString(view.Series[0].Title), std::max(0.0, firsts[b].Value - bests[b].Value),
                            colour.lighter(190), colour.lighter(150)));
    }
    series->setBarWidth(0.7);
    chart->addSeries(series);
    series->attachAxis(categories);
    series->attachAxis(valueAxis);
    // The markers exist only once the series is in the chart. Those of the upper parts are hidden
    // so that each bidder appears once in the legend. A bar series has bar markers, which makes
    // the cast valid.
    for (QLegendMarker* marker : chart->legend()->markers(series))
      if (std::find(tops.begin(), tops.end(), static_cast<QBarLegendMarker*>(marker)->barset()) != tops.end())
        marker->setVisible(false);
    return;
  }
  auto* timeAxis = new QDateTimeAxis();
  timeAxis->setTitleText(QString::fromStdString(view.XTitle));
  timeAxis->setTitleFont(titleFont);
  timeAxis->setFormat(view.DateLabels ? "dd.MM.yy" : "HH:mm");
  timeAxis->setTickCount(5);
  const double start = view.XMin;
  // One day has 1440 minutes, so a single moment or an empty range is widened to one minute.
  const double end = view.XMax > view.XMin ? view.XMax : view.XMin + 1.0 / 1440;
  timeAxis->setRange(ToQDateTime(start), ToQDateTime(end));
  chart->addAxis(timeAxis, Qt::AlignBottom);
  for (size_t s = 0; s < view.Series.size(); ++s) {
    const TBidGraphSeries& data = view.Series[s];
    QXYSeries* series = nullptr;
    if (data.Stairs) {
      auto* line = new QLineSeries();
      // An amount holds until the next bid, so each point first repeats the old value at the new
      // time. Values 50 at 10:00 and 60 at 10:05 give (10:00, 50), (10:05, 50), (10:05, 60), and
      // the last value is then drawn on to the right edge.
      for (size_t i = 0; i < data.Points.size(); ++i) {
        const double x = ToQDateTime(data.Points[i].X).toMSecsSinceEpoch();
        if (i > 0) line->append(x, data.Points[i - 1].Value);
        line->append(x, data.Points[i].Value);
      }
      if (!data.Points.empty()) line->append(ToQDateTime(end).toMSecsSinceEpoch(), data.Points.back().Value);
      line->setPen(QPen(ToQColor(data.Color), 2));
      series = line;
    } else {
      auto* points = new QScatterSeries();
      points->setMarkerSize(7);
      for (const TBidGraphPoint& point : data.Points) points->append(ToQDateTime(point.X).toMSecsSinceEpoch(), point.Value);
      points->setColor(ToQColor(data.Color));
      points->setBorderColor(ToQColor(data.Color).darker());
      series = points;
    }
    series->setName(QString::fromStdString(data.Title));
    chart->addSeries(series);
    // A series can be attached to axes only after it has been added to the chart; its legend
    // markers also exist only from then on.
    series->attachAxis(timeAxis);
    series->attachAxis(valueAxis);
    if (!data.InLegend)
      for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
  }
}

bool TFormQuarnelGraph::WriteImage(const std::string& path, int format) {
  QSize size = Chart->size();
  // A chart not laid out yet (the window never shown) is drawn at the image's own size.
  if (size.width() < 200 || size.height() < 150) {
    Chart->resize(GraphGifWidth, GraphGifHeight);
    size = Chart->size();
  }
  // Format 1 is the GIF with its fixed size; other formats are written as PNG at the size of the
  // chart view.
  if (format == 1) size = QSize(GraphGifWidth, GraphGifHeight);
  std::error_code ignored;
  // An error here is not reported by itself: if the folder is missing, saving the file below fails
  // and the method returns false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    // The chart is laid out at the image's size and its scene drawn: a view never shown has not
    // laid its chart out, and the GIF has a size of its own.
    QChart* chart = Chart->chart();
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const QRectF kept = chart->geometry();
    // Changing the geometry also raises geometryChanged, so Apply3DView fits the slab and the
    // turned view to the image size. Activating the layout places the axes and the plot at once
    // instead of at the next event.
    chart->setGeometry(area);
    if (chart->layout()) chart->layout()->activate();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Chart->scene()->render(&painter, area, area);
    painter.end();
    // The old geometry is put back only for a chart on the screen, again with its layout and 3D
    // view.
    if (Chart->isVisible() && kept.isValid()) {
      chart->setGeometry(kept);
      if (chart->layout()) chart->layout()->activate();
    }
  }
  if (format != 1) return image.save(QString::fromStdString(path), "PNG");
  // The GIF keeps to the graph's own colours (no reduction of its own): the chart's white, its
  // grey back and back wall, black titles and pens.
  std::vector<uint32_t> palette;
  for (const TGraphColor colour : GraphGifPalette(0xFFFFFF, 0xEFEFEF, 0x000000, 0x000000))
    palette.push_back(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
  const std::string bytes = EncodeGIFImage(image, palette);
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write counts as a failure, not only one that writes nothing.
  return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// ---- The poller's window -----------------------------------------------------------------------

TLiveEventGraphWindow::TLiveEventGraphWindow() : FForm(new TFormQuarnelGraph()) { FForm->AfterConstruction(); }

// The form is created without a parent widget, so no Qt object deletes it and this class has to.
TLiveEventGraphWindow::~TLiveEventGraphWindow() { delete FForm; }

void TLiveEventGraphWindow::SetWidth(int width) {
  // Zero and negative widths are ignored, and smaller ones are raised to the form's minimum, which
  // is larger while the settings panel is open. The height stays.
  if (width > 0) FForm->resize(std::max(width, FForm->minimumWidth()), FForm->height());
}
void TLiveEventGraphWindow::SetImageFileName(const std::string& path) { FForm->SetImageFileName(path); }
void TLiveEventGraphWindow::SetOnHelp(std::function<void()> handler) { FForm->OnHelp = std::move(handler); }
void TLiveEventGraphWindow::SetOnImageSaved(std::function<void()> handler) { FForm->OnImageSaved = std::move(handler); }
void TLiveEventGraphWindow::CheckNamePermission(const TXMLNode& event) { FForm->CheckNamePermission(event); }
void TLiveEventGraphWindow::CheckBidsPermission(const TXMLNode& event) { FForm->CheckBidsPermission(event); }
void TLiveEventGraphWindow::ShowLot(const TXMLNode& event, int lotId) { FForm->ShowLot(event, lotId); }
void TLiveEventGraphWindow::SetLot(int lotId) { FForm->SetLot(lotId); }
void TLiveEventGraphWindow::UpdateGraph(const TXMLNode& event) { FForm->UpdateGraph(event); }
void TLiveEventGraphWindow::ShowAndBringToFront() {
  // The window is shown first, since raising and activating have an effect only on a visible
  // window.
  FForm->show();
  FForm->raise();
  FForm->activateWindow();
}
