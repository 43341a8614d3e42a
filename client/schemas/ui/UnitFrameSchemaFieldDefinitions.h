/*
 * Declares the definitions list frame together with the texts it shows. The public Action methods
 * do the work behind the tool bar, and they share the definitions document, the row nodes taken
 * from it and the mapping permission. LoadDefinitions fetches, RefreshList displays, and the
 * private SendDefinitions swaps the document for the service's reply.
 */
#pragma once
// Every field definition of the current schema type in the user's subdomain, one row each:
// create, edit, delete, remove a mapping to a global field, print and export the list. Each
// change goes to the service at once as the whole definitions document.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class QLabel;
class TAction;
class TActionList;
class TListItem;
class TListView;
class TToolBar;

// The caption literals hold a key and the English text, parted by a bar, and are passed whole to
// TranslatedText. Changing the part before the bar changes the key.
inline constexpr const char* SContractManagementSchemaTypeCaption =
    "_CContractManagementSchemaTypeCaption|Before you can add a new a contract type, you must define the custom fields "
    "to be included. A custom field can be included in one or many contract types.";
inline constexpr const char* SCompanySchemaTypeCaption =
    "_CCompanySchemaTypeCaption|Create your own custom field definitions for Supplier Management. The list is "
    "displayed alphabetically.";
// Deleting asks two questions in a row, and each exists in a contract and a profile wording. Type
// 1 takes the profile pair, any other type the contract pair.
inline constexpr const char* SPromptDeleteFieldDefinition1Contract =
    "_CPromptDeleteFieldDefinition_1|Deleting a field definition will delete all information already entered for the "
    "field definition in all contracts.\r\nAre you sure you want to delete the selected field definition?";
inline constexpr const char* SPromptDeleteFieldDefinition2Contract =
    "_CPromptDeleteFieldDefinition_2|You are about to delete a field definition and all values associated with this "
    "field completely from Contract Management for all contracts.\r\nClick OK to delete or click Cancel to cancel the "
    "deletion of this field.";
inline constexpr const char* SPromptDeleteFieldDefinition1Profile =
    "_CPromptDeleteFieldDefinition_1|Deleting a field definition will delete all information already entered for the "
    "field definition in all profile details.\r\nAre you sure you want to delete the selected field definition?";
inline constexpr const char* SPromptDeleteFieldDefinition2Profile =
    "_CPromptDeleteFieldDefinition_2|You are about to delete a field definition and all values associated with this "
    "field completely from Supplier Management for all profile details.\r\nClick OK to delete or click Cancel to "
    "cancel the deletion of this field.";
inline constexpr const char* SRemoveMapping = "_CRemoveMapping|Are you sure you want to remove the mapping of this field";
inline constexpr const char* STitleComment = "_CTitleComment|List of all custom fields";
inline constexpr const char* SContractManagementOwner = "_CContractManagement|Contract Management";
inline constexpr const char* SSupplierManagementOwner = "_CSupplierManagement|Supplier Management";
inline constexpr const char* SWaitRetrievingContractInfo = "_CWaitRetrievingContractInfo|Loading data into the report screen...";
inline constexpr const char* SDefinitionsWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr const char* SMessageNotAvailable = "_CMessageNotAvailable|This action is not available at this time.";
// Relative to GXslRootFolder, which BuildReport puts in front.
inline constexpr const char* SDefinitionsListingStyleSheet = "schemas/schemafielddefinitionslisting.xsl";

class TFrameSchemaFieldDefinitions : public TQuarnelFrame {
  Q_OBJECT

public:
  using TPermissionCheck = std::function<bool(int permission)>;
  // Tests hand in a headless browser factory and the permission check; by default the
  // WebEngine browser and the signed-in user's subdomain permissions.
  explicit TFrameSchemaFieldDefinitions(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {},
                                        TPermissionCheck permission = {});
  ~TFrameSchemaFieldDefinitions() override;

  // Replaces the held documents without touching the rows.
  void LoadDefinitions();
  // Loads the definitions first when none are held, so it can follow a send whose reply was
  // unusable.
  void RefreshList();
  // True after a successful edit, delete or unmapping. It is reset at the end of construction and
  // when an edit could not be sent.
  bool Modified() const { return FModified; }
  virtual void UpdateActions();
  // A null item means a new definition. False means the dialog was cancelled, and true does not
  // promise that the service accepted the change.
  virtual bool EditFieldDefinition(TListItem* item);

  void ActionNewExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ActionUnmapGlobalFieldExecute();
  void ActionPrintPreviewReportExecute();
  void ActionExportExecute(bool excel);
  // Does nothing while there are no definitions. The exports and the preview call it themselves.
  void BuildReport();
  // The page's ActionName and ActionData, read and cleared when a download completes.
  void WebBrowserDownloadComplete();

  bool MayMap() const { return FMayMap; }
  // Refers to the current document, which a send replaces. Nodes taken from it earlier then belong
  // to the old one.
  const TXMLNode& Definitions() const { return FDefinitions; }
  const TXMLNode& SchemaInfo() const { return FSchemaInfo; }
  const std::string& UserSubdomain() const { return FUserSubdomain; }
  IWebBrowser* Browser() const { return WebBrowser; }
  // The report's input and parameter as last transformed.
  const TXMLNode& ReportInput() const { return FReportInput; }
  const std::string& ReportOwner() const { return FReportOwner; }

  QLabel* LabelHeader;
  TListView* ListView;
  TToolBar* ToolBar;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionUnmapGlobalField;
  TAction* ActionPrintPreviewReport;
  TAction* ActionExportSchemaDefinitionsToExcel;
  TAction* ActionExportSchemaDefinitionsToWord;
  TAction* ActionViewSelectedXML;
  TAction* ActionViewGlobalXML;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void SetHeaderText();
  void SendDefinitions();
  // An index outside the list clears the selection.
  void SelectRow(int row);
  TXMLNode SelectedDefinition() const;
  // Fetched on first use, because only mapped definitions need the global fields.
  const TXMLNode& GlobalDefinitions();

  TXMLNode FUser;
  std::string FUserSubdomain;
  // Passed to the properties dialog; its field type names are replaced by translated ones when it
  // is loaded.
  TXMLNode FSchemaInfo;
  TXMLNode FDefinitions;
  TXMLNode FGlobals;
  TXMLNode FReportInput;
  std::string FReportOwner;
  bool FModified = false;
  // Settled once in the constructor, so a permission changed later has no effect on an open frame.
  bool FMayMap = false;
  // Set first in the destructor to turn away browser callbacks and report building.
  bool FDestroying = false;
  TFrameBrowserFactory FBrowserFactory;
  // As a member it is destroyed before the base class deletes the child widgets, so a browser held
  // here goes before PanelBrowser does.
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
};
