#pragma once
// "Compare Companies": up to 20 companies side by side, with their profile fields and attached
// files, as the service's comparison rendered through the comparison style sheet; printed or
// exported to Word or Excel from its tool bar.

#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QWidget;
class TAction;
class TActionList;
class TQVCompanyComparison;
class TQVDataObjectWebBrowserTransformer;
class TQVSchemaFieldDefinitions;

class TFormQVCompanyCompare : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyCompare(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVCompanyCompare() override;

  // Loads and renders the comparison of the comma-separated ids, then shows the form modally;
  // true when closed with OK. The field definitions stay the caller's.
  bool Execute(const std::string& companyIds, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Execute before the window shows.
  void Load(const std::string& companyIds, TQVSchemaFieldDefinitions* fieldDefinitions);
  void UpdateActions();

  TQVCompanyComparison& Comparison() const { return *FComparison; }
  const std::string& Html() const { return FHtml; }

  IWebBrowser* WebBrowser = nullptr;
  QWidget* PanelBrowser;
  TActionList* ActionList;
  TAction* ActionPrint;
  TAction* ActionPrintPreview;
  TAction* ActionExport;
  TAction* ActionExportToWord;
  TAction* ActionExportToExcel;
  TAction* ActionHelp;

private:
  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TQVCompanyComparison> FComparison;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::string FHtml;
};
