#pragma once
// "Import from Dezuveze Zazazaroz": the ticked supplier-network companies become bidder
// companies with their users in a chosen folder, optionally with profiles assigned and with the
// network's profile values mapped onto the subdomain's own profile fields, and go to the
// workspace's import upload.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class TFrameQVCompanyImportProfiles;
class TFrameQVImportListView;
class TFrameQVImportRecord;
class TPageControl;
class TQVCompanies;
class TQVCompanyCategory;
class TQVImportCompanies;
class TQVSchemaFieldDefinitions;
class TQVSchemas;
class TQVSupplierNetworkFieldDefinitions;
class TQVSupplierNetworkSchemas;
class TSupplierNetworkImportBuilder;
class TTabSheet;

inline constexpr int ImportSupplierNetworkHelpContext = 4661;
inline constexpr const char* SCaptionProfileOptionsShown = "_CCaptionProfileOptions|<< Profile &Options";
inline constexpr const char* SCaptionProfileOptionsHidden = "_CCaptionProfileOptions|Profile &Options >>";

class TFormQVImportSupplierNetworkCompanies : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVImportSupplierNetworkCompanies(QWidget* owner = nullptr);
  ~TFormQVImportSupplierNetworkCompanies() override;

  // All four stay the caller's; true when the window closed with OK.
  bool Execute(TQVCompanies& companies, TQVCompanyCategory* category, TQVSupplierNetworkFieldDefinitions& definitions,
               TQVSupplierNetworkSchemas& schemas);
  // Execute's steps before the window shows.
  void Prepare();
  void SetCompanies(TQVCompanies& companies);
  void SetCategory(TQVCompanyCategory* category);
  void Setup();

  void ButtonSelectFolderClick();
  void ButtonAdvancedOptionsClick();
  void ButtonOKClick();
  void RebuildImportFields();

  TQVImportCompanies& Batch() { return *FBatch; }
  TQVCompanyCategory* Category() const { return FCategory.get(); }
  const std::vector<std::string>& Lines() const { return FLines; }
  // The upload of the batch (the program: the workspace's upload with duplicate handling).
  std::function<bool(TQVImportCompanies& batch)> Upload;

  // Asked of the service by Prepare (tests may fill them and skip it).
  std::unique_ptr<TQVSchemas> ProfileTypes;
  std::unique_ptr<TQVSchemaFieldDefinitions> ProfileFieldDefinitions;
  std::string BidderRoleId;

  QLineEdit* EditFolder;
  QPushButton* ButtonSelectFolder;
  QPushButton* ButtonAdvancedOptions;
  QGroupBox* GroupBoxGeneral;
  TPageControl* PageControlAdvancedOptions;
  TTabSheet* TabSheetAssignProfiles;
  TTabSheet* TabSheetImportFields;
  TFrameQVCompanyImportProfiles* FrameProfiles;
  TFrameQVImportListView* FrameImportListView;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

private:
  void BeginImport();
  void ImportRecord(TFrameQVImportRecord& record);
  void EndImport();

  TQVCompanies* FCompanies = nullptr;
  TQVSupplierNetworkFieldDefinitions* FNetworkDefinitions = nullptr;
  TQVSupplierNetworkSchemas* FNetworkSchemas = nullptr;
  std::unique_ptr<TQVImportCompanies> FBatch;
  std::unique_ptr<TQVCompanyCategory> FCategory;
  std::unique_ptr<TSupplierNetworkImportBuilder> FBuilder;
  std::vector<std::string> FLines;
  // Right 1401: profiles may be assigned and profile values imported.
  bool FMayManageProfiles = false;
};
