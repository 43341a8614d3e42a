#pragma once
// The "Contract Fields" page: the subdomain's contract field definitions in a list on the left
// and the selected one's properties rendered on the right. New, Edit and Delete change the
// collection the page was given; its owner sends it.

#include <memory>
#include <string>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QToolBar;
class QWidget;
class TAction;
class TActionList;
class TFrameQVContractFieldDefinitionsTreeView;
class TQVDataObjectWebBrowserTransformer;

inline constexpr const char* SContractFieldStyleSheet = "contracts/qvcontractfield.xsl";
inline constexpr int ContractFieldsHelpContext = 3011;

class TFrameQVContractAdministrationFields : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractAdministrationFields(QWidget* owner = nullptr);
  ~TFrameQVContractAdministrationFields() override;

  // Not owned; shows the list and the preview and clears Modified.
  void SetDefinitions(TQVSchemaFieldDefinitions* definitions);
  bool Modified() const { return FModified; }
  void UpdateActions();
  void ShowPreview();
  // The HTML of the last preview.
  const std::string& PreviewHtml() const { return FHtml; }

  void ActionNewExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();

  // The preview's browser; by default the program's own.
  TFrameBrowserFactory BrowserFactory;

  QToolBar* ToolBar;
  TFrameQVContractFieldDefinitionsTreeView* FrameTreeView;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionExportPageToExcel;
  TAction* ActionExportPageToWord;
  TAction* ActionHelp;

private:
  IWebBrowser* Browser();

  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FHtml;
  bool FModified = false;
};
