#pragma once
// The read-only metric view shared by the metric administration, the scorecard wizard and the
// scorecard editor: a metric, a collection of metrics or a scorecard through the metric style
// sheet.

#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class TQVDataObject;
class TQVScorecard;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitions;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;

inline constexpr const char* MetricAdministrationStylesheet = "MetricAdministration.xsl";

class TFrameQVScorecardMetricWebBrowser : public TQuarnelFrame {
  Q_OBJECT
public:
  explicit TFrameQVScorecardMetricWebBrowser(QWidget* parent = nullptr);
  ~TFrameQVScorecardMetricWebBrowser() override;

  void ShowMetricDefinitions(TQVScorecardMetricDefinitions* definitions);
  void ShowMetricDefinition(TQVScorecardMetricDefinition* definition);
  // Sets the statements switch.
  void ShowFieldDefinitions(TQVSchemaFieldDefinitions* definitions, bool displayingStatements);
  void ShowFieldDefinition(TQVSchemaFieldDefinition* definition);
  void ShowScorecard(TQVScorecard* scorecard);
  void ShowNothing();
  void Show(TQVDataObject* object);
  // Not owned; handed to the style sheet when set.
  void SetFieldDefinitions(TQVSchemaFieldDefinitions* definitions) { FFieldDefinitions = definitions; }
  void SetMetricDefinitions(TQVScorecardMetricDefinitions* definitions) { FMetricDefinitions = definitions; }
  void SetDisplayDisabledObjects(bool value) { FDisplayDisabledObjects = value; }
  bool DisplayDisabledObjects() const { return FDisplayDisabledObjects; }
  bool DisplayingStatements() const { return FDisplayingStatements; }
  const std::string& PageHTML() const { return FPageHTML; }

  // Tests put a headless browser in place; the program shows the WebEngine one.
  static void SetBrowserFactory(TFrameBrowserFactory factory);
  static const TFrameBrowserFactory& BrowserFactory();

  IWebBrowser* WebBrowser = nullptr;

private:
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  bool FDisplayDisabledObjects = false;
  bool FDisplayingStatements = false;
  bool FDestroying = false;
  std::string FPageHTML;
};
