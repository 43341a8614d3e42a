#pragma once
// The "Document" tab of a contract: the contract document's numbered revisions (major ones
// generated from the type's template or uploaded, minor ones uploaded under them) in a grid, with
// opening, e-mail, the final flag and deletion. Local copies of stored revisions and generated
// files live in folders of their own and go when the tab does. The dialog's caller uploads the
// new revisions' files (UploadPendingRevisions) and sends the contract.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitContractDocumentRevisionRows.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/IContractPropertiesTab.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class QTableWidget;
class TAction;
class TActionList;
class TFrameQVContractPropertiesLocked;
class TQVSchemaFieldDefinitions;

inline constexpr int ContractDocumentsHelpContext = 3030;
inline constexpr int ContractAreaDocuments = 4;

// Drives the grid: its rows, the local files to delete, the rights and the commands on rows.
class TContractDocumentRevisionsGridHelper {
public:
  explicit TContractDocumentRevisionsGridHelper(QTableWidget& grid);
  void SetContract(TQVContract& contract);
  void Load();
  int AddRevisionRow(TQVContractDocumentRevision& revision);
  void RememberTempFile(const std::string& path) { FTemp.Remember(path); }
  std::string GetLocalFile(TQVContractDocumentRevision& revision);
  void OpenRevision(TQVContractDocumentRevision& revision);
  void CompareSelected();
  void EmailSelected();
  void DeleteSelected(bool confirm);
  void ToggleFinalRevision();
  std::vector<TQVContractDocumentRevision*> SelectedRevisions() const;
  TQVContractDocumentRevision* FirstSelectedRevision() const;
  void SelectRevision(TQVContractDocumentRevision& revision);
  const TContractDocumentRevisionRows& Rows() const { return FRows; }
  TContractTempFiles& TempFiles() { return FTemp; }
  std::function<TContractAccess()> Access = [] { return TContractAccess::Current(); };
  TQVContract* Contract() const { return FContract; }

private:
  void Draw();

  QTableWidget* FGrid;
  TQVContract* FContract = nullptr;
  TContractDocumentRevisionRows FRows;
  TContractTempFiles FTemp;
};

class TFrameQVContractPropertiesDocuments : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesDocuments(QWidget* parent = nullptr);
  ~TFrameQVContractPropertiesDocuments() override;

  // The tab protocol.
  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void LoadContract(TQVContract& contract, TQVContractTypes* contractTypes, bool locked,
                    TQVSchemaFieldDefinitions* fieldDefinitions);
  void SaveToContract() override {}
  bool ValidateTab(bool) override { return true; }
  QWidget* TabWidget() override { return this; }
  void UploadPendingFiles() override { UploadPendingRevisions(); }

  void UploadPendingRevisions();
  static void OpenRevisionFile(TQVContract& contract, TQVContractDocumentRevision& revision, bool viewOnly);
  static void FillRevisionFromFile(TQVContractDocumentRevision& revision, const std::string& path) {
    TContractDocumentRevisionRules::FillRevisionFromFile(revision, path);
  }

  void UpdateActions();
  void ActionUploadDocumentExecute();
  void UploadNewRevision(TQVContractDocumentRevision& major);
  void ActionGenerateDocumentExecute();
  void ActionCompareExecute() { FHelper->CompareSelected(); }
  void ActionEmailExecute() { FHelper->EmailSelected(); }
  void ActionMarkAsFinalRevisionExecute();
  void ActionDeleteExecute();
  void GridCellClicked(int row, int column);

  TContractDocumentRevisionsGridHelper& Helper() const { return *FHelper; }
  // The checklist; by default the program's window. True with the generated file's path.
  std::function<bool(TQVContract&, TQVContractType&, TContractDocumentVariationSelection&, TQVSchemaFieldDefinitions*,
                     std::string& previewFile)>
      RunChecklist;

  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  TFrameQVContractPropertiesLocked* FrameLocked;
  QTableWidget* Grid;
  TActionList* ActionList;
  TAction* ActionAddDocument;
  TAction* ActionUploadDocument;
  TAction* ActionGenerateDocument;
  TAction* ActionCompare;
  TAction* ActionEmail;
  TAction* ActionMarkAsFinalRevision;
  TAction* ActionDelete;
  TAction* ActionHelp;

private:
  std::string AskForFile();
  TQVContractType* ContractType() const;

  TQVContract* FContract = nullptr;
  TQVContractTypes* FTypes = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TContractDocumentRevisionsGridHelper> FHelper;
};

// Gives contract management this Document tab and the revisions that rejections carry.
void InstallContractDocumentsEntryPoints();
