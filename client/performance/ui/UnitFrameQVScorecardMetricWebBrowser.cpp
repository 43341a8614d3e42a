/*
 * Runs a data object through one XSL style sheet and displays the result in an embedded browser.
 * The typed methods hand their object to Show, which adds the switches and definition collections
 * held by the frame as parameters and keeps the returned HTML. The setters only store their value,
 * so a change appears with the next Show call. The browser comes from a factory shared by the
 * instances, which has to be set before a frame is constructed.
 */
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/xml/XmlDom.h"

namespace {

TFrameBrowserFactory& MetricBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

}  // namespace

// Frames that already exist keep the browser they were built with, since only the constructor
// reads the factory.
void TFrameQVScorecardMetricWebBrowser::SetBrowserFactory(TFrameBrowserFactory factory) {
  MetricBrowserFactory() = std::move(factory);
}

const TFrameBrowserFactory& TFrameQVScorecardMetricWebBrowser::BrowserFactory() { return MetricBrowserFactory(); }

TFrameQVScorecardMetricWebBrowser::TFrameQVScorecardMetricWebBrowser(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVScorecardMetricWebBrowser");
  WebBrowser = EmbedFrameBrowser(this, MetricBrowserFactory(), FOwnedBrowser);
}

// Show tests this flag first and returns, so a call arriving during teardown leaves the browser
// alone.
TFrameQVScorecardMetricWebBrowser::~TFrameQVScorecardMetricWebBrowser() { FDestroying = true; }

void TFrameQVScorecardMetricWebBrowser::ShowMetricDefinitions(TQVScorecardMetricDefinitions* definitions) {
  Show(definitions);
}

void TFrameQVScorecardMetricWebBrowser::ShowMetricDefinition(TQVScorecardMetricDefinition* definition) {
  Show(definition);
}

void TFrameQVScorecardMetricWebBrowser::ShowFieldDefinitions(TQVSchemaFieldDefinitions* definitions,
                                                             bool displayingStatements) {
  // The switch persists: a later ShowFieldDefinition or ShowScorecard is rendered with the value
  // set here.
  FDisplayingStatements = displayingStatements;
  Show(definitions);
}

void TFrameQVScorecardMetricWebBrowser::ShowFieldDefinition(TQVSchemaFieldDefinition* definition) {
  Show(definition);
}

void TFrameQVScorecardMetricWebBrowser::ShowScorecard(TQVScorecard* scorecard) { Show(scorecard); }

void TFrameQVScorecardMetricWebBrowser::ShowNothing() { Show(nullptr); }

void TFrameQVScorecardMetricWebBrowser::Show(TQVDataObject* object) {
  if (FDestroying || !WebBrowser) return;
  TQVDataObjectWebBrowserTransformer transformer(std::string("scorecard/") + MetricAdministrationStylesheet);
  transformer.AddParameter("GFormula", TXSLValue(LoadXML(MetricFormulaDocument(object))));
  transformer.AddParameter("GDisplayingStatements", TXSLValue(FDisplayingStatements));
  transformer.AddParameter("GDisplayDisabledObjects", TXSLValue(FDisplayDisabledObjects));
  // Read anew on each call through an unowned pointer, so the collection must stay alive while it
  // is set; when null the parameter is left out.
  if (FFieldDefinitions)
    transformer.AddParameter("GSchemaFieldDefinitions",
                             TXSLValue(TQVDataObjectsDataParser::GetXMLNode(*FFieldDefinitions)));
  if (FMetricDefinitions)
    transformer.AddParameter("GScorecardMetricDefinitions",
                             TXSLValue(TQVDataObjectsDataParser::GetXMLNode(*FMetricDefinitions)));
  FPageHTML = transformer.Display(object, *WebBrowser, false, GWebRootFolder + "scorecard/");
}
