#pragma once
// The supplier network window: the company search grid over the network's profile fields, the
// companies found in the results grid, the details of the one selected company rendered from the
// network details style sheet, and the import of the ticked companies into the subdomain.

#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QLabel;
class QSplitter;
class QStatusBar;
class TAction;
class TActionList;
class TFrameQVCompanySearchGrid;
class TFrameQVSupplierNetworkResultsGrid;
class TQVCompany;
class TQVCompanyCategory;
class TQVCompanySearch;
class TQVDataObjectWebBrowserTransformer;
class TQVSchemaFieldDefinitions;
class TQVSchemas;
class TQVSupplierNetworkFieldDefinitions;
class TQVSupplierNetworkImportedCompanies;
class TQVSupplierNetworkSchemas;
class TQVSupplierNetworkSearch;
class TToolBar;

inline constexpr const char* SSupplierNetworkDetailsStyleSheet = "suppliers/suppliernetworkdetails.xsl";
inline constexpr const char* SStatusExecutingSearch = "_CStatusExecutingSearch|Executing search...";
inline constexpr const char* SFormatSearchResults = "_CFormatSearchResults|%d results found";

// One network company shown through the details style sheet; the browser offers no context menu.
class TFrameQVSupplierNetworkDetails : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSupplierNetworkDetails(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameQVSupplierNetworkDetails() override;

  // Both stay the caller's.
  void SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas);
  // nullptr shows the empty page.
  void ShowCompany(TQVCompany* company);
  const std::string& Html() const { return FHtml; }

  IWebBrowser* WebBrowser = nullptr;

private:
  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVSchemas* FSchemas = nullptr;
  std::string FHtml;
};

class TFormQVSupplierNetwork : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVSupplierNetwork(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVSupplierNetwork() override;

  // Keeps the category (the caller's; nullptr for the root), sets the window up and shows it
  // maximised; true when at least one import from it succeeded.
  bool Execute(TQVCompanyCategory* category);
  // What Execute does before the window shows.
  void SetUp(TQVCompanyCategory* category);

  void RunSearch(TFrameQVCompanySearchGrid* sender, TQVCompanySearch& search);
  void ShowDetails();
  // Fetches the full record when it has not been received yet, or when forced.
  void FetchCompany(TQVCompany& company, bool force);
  void ActionCheckAllSuppliersExecute();
  void ActionUncheckAllSuppliersExecute();
  void ActionImportCheckedSuppliersExecute();
  void UpdateActions();
  bool Result() const { return FResult; }
  std::string StatusText() const;

  TQVSupplierNetworkSearch& Search() { return *FSearch; }
  TQVSupplierNetworkFieldDefinitions& FieldDefinitions() { return *FFieldDefinitions; }
  TQVSupplierNetworkSchemas& Schemas() { return *FSchemas; }
  TQVSupplierNetworkImportedCompanies& ImportedCompanies() { return *FImported; }

  TFrameQVCompanySearchGrid* FrameSearchGrid;
  TFrameQVSupplierNetworkResultsGrid* FrameResultsGrid;
  TFrameQVSupplierNetworkDetails* FrameDetails;
  TToolBar* ToolBarResults;
  QStatusBar* StatusBar;
  QLabel* LabelStatus;
  TActionList* ActionList;
  TAction* ActionCheckAllSuppliers;
  TAction* ActionUncheckAllSuppliers;
  TAction* ActionImportCheckedSuppliers;

private:
  void SetStatus(const std::string& text);

  std::unique_ptr<TQVSupplierNetworkSearch> FSearch;
  std::unique_ptr<TQVSupplierNetworkFieldDefinitions> FFieldDefinitions;
  std::unique_ptr<TQVSupplierNetworkSchemas> FSchemas;
  std::unique_ptr<TQVSupplierNetworkImportedCompanies> FImported;
  TQVCompanyCategory* FCategory = nullptr;
  bool FResult = false;
};
