#pragma once
// "Graph": the bids of one lot of a running live event as a line or a bar graph on Qt Charts. The
// bidders can be shown or hidden, the value range set by hand, the chart printed, and the image
// the page shows written on request. The live-event poller makes the window through its graph
// factory and feeds it every new copy of the event document.

#include <memory>
#include <string>

#include "client/liveauction/LiveEventBidGraph.h"
#include "client/liveauction/LiveEventGraph.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QChart;
class QChartView;
class QDoubleSpinBox;
class QGroupBox;
class QListWidget;
class QGraphicsRectItem;
class QListWidgetItem;
class QSlider;
class QToolBar;
class QToolButton;
class TAction;
class TActionList;

inline constexpr int GraphSettingsPanelWidth = 136;
inline constexpr int GraphDesignMinimumWidth = 230;

class TFormQuarnelGraph : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQuarnelGraph(QWidget* owner = nullptr);
  ~TFormQuarnelGraph() override;

  void ShowLot(const TXMLNode& event, int lotId);
  void UpdateGraph(const TXMLNode& event);
  void SetLot(int lotId);
  void SetImageFileName(const std::string& path);
  void CheckNamePermission(const TXMLNode& event);
  void CheckBidsPermission(const TXMLNode& event);
  void SetUseAliases(bool value);
  void SetHideUnpublishedBids(bool value);
  void FillAttendees();
  void SetAttendeeState(int row, int state);
  // A click on a shown (2) or hidden (1) bidder turns it; states 3 and 4 stay.
  void ToggleAttendee(int row);
  void Translate() override;

  void ActionLineGraphExecute();
  void ActionBarGraphExecute();
  void ActionMoreSettingsExecute();
  void ActionApplyExecute();
  void ActionPrintExecute();
  void ActionResetExecute();
  void CheckBoxAutoScaleClick();
  void SpinEditScaleChange(QDoubleSpinBox* edit);

  int GraphType() const { return FGraphType; }
  TQuarnelGraph* Graph() const;
  const TGraphAttendeeStates& States() const { return FStates; }
  bool UseAliases() const { return FUseAliases; }
  bool HideUnpublishedBids() const { return FHideUnpublishedBids; }
  // Draws the view into the image file: format 0 a PNG at the chart's size, 1 a GIF of 400 x 350
  // in the graph's palette; false when it could not be written.
  bool WriteImage(const std::string& path, int format = 0);
  // Times the chart was drawn; a rebuild draws it once.
  int RedrawCount() const { return FRedrawCount; }

  std::function<void()> OnImageSaved;
  std::function<void()> OnHelp;

  TActionList* ActionList = nullptr;
  TAction* ActionReset = nullptr;
  TAction* ActionClose = nullptr;
  TAction* ActionMoreSettings = nullptr;
  TAction* ActionLineGraph = nullptr;
  TAction* ActionBarGraph = nullptr;
  TAction* ActionApply = nullptr;
  TAction* ActionPrint = nullptr;
  TAction* ActionHelp = nullptr;
  QToolBar* ToolbarGraph = nullptr;
  QToolButton* ButtonGraphType = nullptr;
  QChartView* Chart = nullptr;
  QGroupBox* GroupBoxAttendees = nullptr;
  QListWidget* ListViewAttendees = nullptr;
  QGroupBox* PanelSettings = nullptr;
  QCheckBox* CheckBoxAutoScale = nullptr;
  QDoubleSpinBox* SpinEditScaleMax = nullptr;
  QDoubleSpinBox* SpinEditScaleMin = nullptr;
  // The 3D view: depth 0 (flat) to 100, elevation and rotation 0 to 360 (360 faces the viewer),
  // perspective 0 (near) to 100 (far).
  QSlider* TrackBarDepth = nullptr;
  QSlider* TrackBarPerspective = nullptr;
  QSlider* TrackBarElevation = nullptr;
  QSlider* TrackBarRotation = nullptr;
  // Whether the chart is drawn in 3D, and how it is seen.
  bool Is3D() const;
  // The track bars changed by the user (their change handler).
  void TrackBarChange();

protected:
  void FormCreate() override;

private:
  void AttachGraph(std::unique_ptr<TQuarnelGraph> graph, int type);
  // Draws the chart with the track bars' depth and view.
  void Apply3DView();
  // Sets a track bar's value without counting it as the user's change.
  void SetTrackBar(QSlider* bar, int value);
  bool FUser3D = false;
  QGraphicsRectItem* FDepthSlab = nullptr;  // owned by the chart's scene
  int FSetting3D = 0;
  void AddAttendeeItem(const TXMLNode& attendee, int row);
  void GraphAttendeeBid(const std::string& attendeeId);
  void GraphScaleChanged();
  void LoadScaleSettings();
  void StoreScaleSettings();
  void Redraw();
  void RenderCurrent();
  // The hourglass and the chart's update lock while a graph rebuilds.
  void SetBusy(bool busy);

  int FGraphType = 0;
  std::unique_ptr<TQuarnelGraph> FGraph;
  TGraphAttendeeStates FStates;
  TXMLNode FEvent;
  int FLotId = -1;
  std::string FImagePath;
  TXMLNode FScaleSettings;
  bool FUseAliases = false;
  bool FHideUnpublishedBids = false;
  bool FFilling = false;
  int FSuppressStore = 0;
  int FBusy = 0;
  bool FRedrawPending = false;
  int FRedrawCount = 0;
};

// The poller's graph window: a TFormQuarnelGraph made on first use.
class TLiveEventGraphWindow : public ILiveEventGraph {
public:
  TLiveEventGraphWindow();
  ~TLiveEventGraphWindow() override;
  void SetWidth(int width) override;
  void SetImageFileName(const std::string& path) override;
  void SetOnHelp(std::function<void()> handler) override;
  void SetOnImageSaved(std::function<void()> handler) override;
  void CheckNamePermission(const TXMLNode& event) override;
  void CheckBidsPermission(const TXMLNode& event) override;
  void ShowLot(const TXMLNode& event, int lotId) override;
  void SetLot(int lotId) override;
  void UpdateGraph(const TXMLNode& event) override;
  void ShowAndBringToFront() override;
  TFormQuarnelGraph& Form() { return *FForm; }

private:
  TFormQuarnelGraph* FForm;
};
