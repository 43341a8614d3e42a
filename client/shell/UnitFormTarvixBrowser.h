#pragma once
// The main window: module tabs, menus and tool bars, the docked panels around the central
// browser, the status bar, the drawn title bar, the panel layout kept in the settings document
// and the saving of the connections when it closes.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QStatusBar;
class QtWebEngineBrowser;
class TActionList;
class TApplicationEvents;
class TDockablePanel;
class TDockSite;
class TMenuItem;
class TPageControl;
class TPanel;
class TTabSheet;
class TToolBar;

class TFormTarvixBrowser : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormTarvixBrowser(QWidget* owner = nullptr);
  ~TFormTarvixBrowser() override;

  TPageControl* PageControl = nullptr;
  TTabSheet* TabsheetSourcing = nullptr;
  TTabSheet* TabsheetSupplierManagement = nullptr;
  TTabSheet* TabsheetContractManagement = nullptr;
  TTabSheet* TabsheetSupplierPerformanceManagement = nullptr;
  TTabSheet* TabsheetLumivax = nullptr;
  TDockSite* DockSite = nullptr;  // DockTop, DockLeft and DockRight around PanelWebBrowser
  TToolBar* Toolbar = nullptr;
  TToolBar* ToolbarEvent = nullptr;
  TToolBar* ToolbarLiveEvent = nullptr;
  TToolBar* ToolbarMainMenu = nullptr;
  TPanel* PanelWebBrowser = nullptr;
  QtWebEngineBrowser* WebBrowser = nullptr;
  TDockablePanel* PanelTreeView = nullptr;
  TDockablePanel* PanelNavigation = nullptr;
  TDockablePanel* PanelPulseView = nullptr;
  TDockablePanel* PanelItemBidView = nullptr;
  TDockablePanel* PanelEventSearch = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  TToolBar* ToolbarSystem = nullptr;
  TMenuItem* ButtonSystemMinimize = nullptr;
  TMenuItem* ButtonSystemRestore = nullptr;
  TMenuItem* ButtonSystemMaximize = nullptr;
  TMenuItem* ButtonSystemClose = nullptr;
  TActionList* ActionList = nullptr;
  TActionList* ActionListWebBrowser = nullptr;
  TApplicationEvents* ApplicationEvents = nullptr;

  void InitializeView();
  void UpdateCaption();
  // Writes the connections, the user options and the layout into the connections file.
  void SaveConnections();
  // Status panel 0 while a request of the session runs, and "Ready" once none runs any more.
  void QuarnelServerTransmittingData(const std::string& data);
  void QuarnelServerTransmittedData();
  // Status panel 1: the encryption of the global session.
  void UpdateSecurityStatus();
  void MaximizeToWorkArea();
  void RestoreNormalBounds();
  bool Maximized() const { return FMaximized; }
  bool Closing() const { return FClosing; }

  // Where a point in client coordinates lies on the drawn frame, as the system's hit-test codes
  // (HTLEFT 10 ... HTBOTTOMRIGHT 17); 0 inside the rectangle inset by the border. A point on an
  // edge counts as outside.
  static int FrameHitTest(int x, int y, int width, int height, int border);

  // The caption's build suffix from the lines of "version.txt".
  static std::string BuildSuffix(const std::string& versionText);
  // The settings document with the connections of connectionsXml (attributes only, without the
  // session's identity and without passwords the user did not choose to keep).
  static TXMLNode BuildSettingsDocument(const TXMLNode& connections);

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildLayout();
  void LoadUserOptions();
  void LoadLayout();
  void SaveLayout(const TXMLNode& settingsRoot) const;
  void SetStatusReady();
  void PageControlChange();

  bool FMaximized = false;
  bool FClosing = false;
  bool FShown = false;
  QRect FNormalBounds;
  int FBorderWidth = 3;
};
