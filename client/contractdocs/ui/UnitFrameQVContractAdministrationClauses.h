#pragma once
// "Clause Library": the subdomain's public clauses in a list beside the rendered selection, with
// adding, editing and removing (each sent to the service at once); the same frame in "Contract
// Clause Library" picks clauses for a template; and the page shown when the library is not
// available to the user.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QListWidget;
class QPushButton;
class QToolBar;
class TAction;
class TActionList;
class TFunctionWebBrowserActionList;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class TWebBrowserLinkExecutor;

inline constexpr const char* SContractClausesStyleSheet = "contracts/qvcontractclauses.xsl";
inline constexpr int ClauseLibraryHelpContext = 3027;
inline constexpr const char* SErrorCannotEditSelectedClause =
    "_CErrorCannotEditSelectedClause|The selected clause cannot be edited.";
inline constexpr const char* SPromptRemoveClauses = "_CPromptRemove|Are you sure you want to remove the selected clause(s)?";
inline constexpr const char* SErrorContractClauseNotFound =
    "_CErrorContractClauseNotFound|The specified contract clause was not found.";
inline constexpr const char* SErrorNoClauseSelected =
    "_CErrorNoClauseSelected|Please select one or more clauses from the list and try again.";

class TFrameQVContractAdministrationClauses : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractAdministrationClauses(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameQVContractAdministrationClauses() override;

  // Keeps the references, fetches the library and lists it.
  void SetLibrary(TQVContractClauseLibrary* library, TQVContractTypes* contractTypes,
                  TQVSchemaFieldDefinitions* fieldDefinitions);
  // Lists the library as it is in memory.
  void RefreshList();
  void ShowSelection();
  void UpdateActions();
  // Copies of the selected clauses, kept by the frame.
  TQVContractClauses& GetSelectedClauses();
  void SetListDoubleClick(std::function<void()> handler) { FDoubleClick = std::move(handler); }
  // A library object of the frame's own, for hosts that keep none.
  TQVContractClauseLibrary& OwnLibrary();

  void NewClause();
  void EditClause();
  void RemoveClauses();
  bool GoToClause(const std::string& id);
  std::vector<TQVContractClause*> SelectedLibraryClauses() const;
  std::vector<TQVContractClause*> ListedClauses() const { return FListed; }
  // Makes the listed clause of that id the only selected one; false when it is not listed.
  bool SelectClause(const std::string& id);
  const std::string& PageHtml() const { return FPageHtml; }

  // Whether the signed-in user holds a subdomain permission; by default the permission cache.
  std::function<bool(int permission)> HasPermission;

  QToolBar* Toolbar;
  QListWidget* ListView;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionRemove;
  TAction* ActionPrint;
  TAction* ActionExportToExcel;
  TAction* ActionExportToWord;
  TAction* ActionHelp;
  TAction* ActionWebBrowserGoToClause;

private:
  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FLinkActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  TQVContractClauseLibrary* FLibrary = nullptr;
  std::unique_ptr<TQVContractClauseLibrary> FOwnedLibrary;
  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  std::unique_ptr<TQVContractClauses> FSelection;
  std::vector<TQVContractClause*> FListed;
  std::function<void()> FDoubleClick;
  std::string FTextStylesCSS;
  std::string FPageHtml;
  bool FLoading = false;
};

class TFrameQVContractAdministrationClausesDisabled : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractAdministrationClausesDisabled(QWidget* parent = nullptr,
                                                         TFrameBrowserFactory browserFactory = {});
  ~TFrameQVContractAdministrationClausesDisabled() override;
  // Renders the page; nothing is asked of the service.
  void Refresh();
  const std::string& PageHtml() const { return FPageHtml; }

  IWebBrowser* WebBrowser = nullptr;

private:
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FPageHtml;
};

class TFormQVContractClauseLibrary : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractClauseLibrary(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVContractClauseLibrary() override;

  // Fetches the library into the frame; true when closed with OK.
  bool Execute(TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions);
  void Open(TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Copies of the chosen clauses, valid while the window lives.
  TQVContractClauses& GetChosenClauses();
  // Takes the selection; false (message shown) without one.
  bool ButtonOKClick();

  TFrameQVContractAdministrationClauses* Frame;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  std::unique_ptr<TQVContractClauseLibrary> FLibrary;
  TQVContractClauses* FChosen = nullptr;
};

// The library's tab of the contract administration window and the template outline's clause
// picker (the start-up hub calls it).
void InstallContractClauseLibraryWindows();
