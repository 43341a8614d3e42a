#pragma once
// "Import Contracts": the shared import wizard with the contract type and owner on its first
// page. Each row becomes a contract of that type owned by that user, with its custom-field
// values, attachments and the type's triggers. On Finish the files the rows name are listed for
// the user to confirm before any row is imported. The form only builds the batch; its caller
// uploads it, with the confirmed files allowed for that upload.

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractImport.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class ICompanyPicker;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TFrameQVImport;
class TFrameQVImportRecord;
class TQVContractType;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class TQVUpdateContracts;
class TQVUser;

class TFormQVContractImport : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractImport(QWidget* owner = nullptr);
  ~TFormQVContractImport() override;

  // Keeps both (not owned), sets up and shows the wizard; true after a finished import.
  bool Execute(TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& fieldDefinitions);
  // The wizard without showing it.
  void SetUp(TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& fieldDefinitions);
  TQVUpdateContracts& Batch() { return *FBatch; }
  // The existing files the user confirmed for the last import; only these may be sent with it.
  const std::vector<std::string>& ConfirmedFiles() const { return FConfirmedFiles; }
  // Makes the user the owner; raises (keeping the previous owner) when the user cannot be one.
  void SetOwner(TQVUser& user);
  TContractImportOwner& Owner() { return FOwner; }
  TQVContractType* SelectedType() const;
  void ButtonContractOwnerClick();

  // The owner's role among the contract roles; by default the first the signed-in user may grant.
  std::function<std::string(TQVUser& user)> OwnerRole;
  // Whether the signed-in user may create contracts here (and no child subdomain is viewed).
  std::function<bool()> MayOwnContracts;

  TFrameQVImport* FrameImport;
  QGroupBox* GroupBoxContractOptions;
  QComboBox* ComboBoxContractType;
  QLineEdit* EditContractOwner;
  QPushButton* ButtonContractOwner;

private:
  void CheckGeneralPage(bool& proceed);
  // Lists the files the rows name; without any, or once they are confirmed, the import goes on.
  void ConfirmAttachmentFiles(bool& proceed);
  void BuildFieldList();
  void BeginImport();
  void ImportRecord(TFrameQVImportRecord& record, bool& accept);

  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TContractImportOwner FOwner;
  std::unique_ptr<TQVUpdateContracts> FBatch;
  std::vector<std::string> FConfirmedFiles;
  std::unique_ptr<TContractImportBuilder> FBuilder;
  std::unique_ptr<ICompanyPicker> FPicker;
};
