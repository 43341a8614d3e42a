#pragma once
// "Import Companies and Users": the shared import wizard with the import options (what is
// imported, the company type, the users' role) on its first page and, when profiles are offered,
// a page of profile types to assign. The form only builds the batch; its caller uploads it.

#include <memory>
#include <string>
#include <vector>

#include "client/suppliers/UnitCompanyImport.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class TComboBox;
class TFrameQVImport;
class TListView;
class TQVCompany;
class TQVSchemaFieldDefinitions;
class TQVSchemas;
class TQVSubdomainInformation;
class TTabSheet;

inline constexpr int CompanyImportHelpContext = 3120;

// The import type, company type and role.
class TFrameQVCompanyImportAdditionalOptions : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyImportAdditionalOptions(QWidget* parent = nullptr);

  // True, or raises the translated message.
  bool Validate();
  int GetImportType() const;
  void SetImportType(int type);
  int GetCompanyType() const;
  void SetCompanyType(int type);
  // The selected role; nullptr when none.
  const TCompanyImportRole* GetRole() const;
  // The users button's caption and state, and the company type, from the company (or none).
  void SetCompany(TQVCompany* company);
  void SetOptionsEnabled(bool enabled);
  // The qn:permissionroles the role box lists (tests hand in their own before SetCompanyType).
  TXMLNode Roles;
  std::function<bool(const TXMLNode& role)> MayAssign = CurrentUserMayAssignRole;

  QRadioButton* RadioUsers;
  QRadioButton* RadioCompanies;
  QRadioButton* RadioCompaniesAndUsers;
  TComboBox* ComboBoxCompanyType;
  TComboBox* ComboBoxRole;

private:
  void FillRoles();
  void UpdateBoxes();
  std::vector<TCompanyImportRole> FRoles;
  bool FHasCompany = false;
  bool FOptionsEnabled = true;
};

// The profile types to tick.
class TFrameQVCompanyImportProfiles : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyImportProfiles(QWidget* parent = nullptr);
  void SetSchemas(TQVSchemas* schemas);
  std::vector<TQVSchema*> GetTickedSchemas() const { return FChoice.TickedSchemas(); }
  TCompanyImportProfileChoice& Choice() { return FChoice; }

  TListView* ListView;

private:
  void ShowRows();
  TCompanyImportProfileChoice FChoice;
  bool FShowing = false;
};

class TFormQVCompanyImport : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyImport(QWidget* owner = nullptr);
  ~TFormQVCompanyImport() override;

  // Requests what the wizard needs, sets it up and shows it; true after a finished import.
  bool Execute(TQVCompany* company, bool withProfiles, bool bidderOnly);
  TQVImportCompanies& Batch() { return *FBatch; }
  // The wizard without the requests (Execute runs it after them).
  void SetUp();

  TFrameQVImport* FrameImport;
  TFrameQVCompanyImportAdditionalOptions* FrameOptions;
  TFrameQVCompanyImportProfiles* FrameProfiles;
  QWidget* PanelProfiles;
  QGroupBox* GroupBoxOptions;

  // What Execute requested (tests fill them before SetUp).
  std::unique_ptr<TQVSchemaFieldDefinitions> FieldDefinitions;
  std::unique_ptr<TQVSchemas> Schemas;
  std::unique_ptr<TQVSubdomainInformation> SubdomainInformation;
  TQVCompany* Company = nullptr;
  bool WithProfiles = false;
  bool BidderOnly = false;

private:
  void CheckGeneralPage(bool& proceed);
  void BeginImport();
  void ImportRecord(TFrameQVImportRecord& record);

  std::unique_ptr<TQVImportCompanies> FBatch;
  std::unique_ptr<TCompanyImportBuilder> FBuilder;
  TTabSheet* FProfilesPage = nullptr;
};

// Puts the project setup wizard's company import in place (UnitFrameCompaniesAndUsersImport.cpp).
void InstallCompanyImport();
