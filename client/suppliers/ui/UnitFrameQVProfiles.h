#pragma once
// The Profiles page of company management: the company's profiles in a grid, assigned in
// "Assign Company Profile", viewed, edited and reviewed on the service's profile editor page in
// "Company Profile Editor", locked, unlocked and deleted, and their users e-mailed.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/suppliers/UnitCompanyManagement.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QListWidget;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TFrameSchemaEditor;
class TQVSchemas;

// The profile grid: the profiles that are not deleted, one row each, sorted by a column.
class TProfilesGridHelper {
public:
  explicit TProfilesGridHelper(QTreeWidget* grid) : FGrid(grid) {}
  void Fill(TQVCompanyProfiles& profiles);
  TQVCompanyProfile* Selected() const;
  void Redraw(TQVCompanyProfile& profile);

private:
  static void SetRow(class QTreeWidgetItem* item, TQVCompanyProfile& profile);
  QTreeWidget* FGrid;
};

class TFormQVCompanyAssignProfiles : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyAssignProfiles(QWidget* owner = nullptr);
  ~TFormQVCompanyAssignProfiles() override;
  // Works on a copy of the list; true on OK.
  bool Execute(TQVCompanyProfiles& profiles, TQVCompany* company);
  TQVCompanyProfiles& GetProfiles() const { return *FProfiles; }
  // Execute before the window shows.
  void Prepare(TQVCompanyProfiles& profiles, TQVCompany* company);
  void ActionOKExecute();

  QTreeWidget* ListView;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionCancel;
  TAction* ActionHelp;

private:
  std::unique_ptr<TQVCompanyProfiles> FProfiles;
  std::unique_ptr<TQVSchemas> FSchemas;
};

// The service's profile editor page for one profile document: 0 view, 1 edit, 2 review.
class TFormCompanyProfileEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormCompanyProfileEditor(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  bool Execute(const TXMLNode& profileDocument, int mode);
  // Execute before the window shows: the caption and the page.
  void Prepare(const TXMLNode& profileDocument, int mode);

  TFrameSchemaEditor* FrameSchemaEditor;
};

class TFrameQVProfiles : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVProfiles(QWidget* parent = nullptr);
  ~TFrameQVProfiles() override;

  void SetCompany(TQVCompany& company, bool readOnly);
  void SetPageActive(bool active);
  void UpdateActions();
  TProfilesGridHelper& Grid() { return *FGrid; }

  // The windows the page opens; by default the program's.
  std::function<bool(TQVCompanyProfiles& profiles, TQVCompany& company, std::unique_ptr<TQVCompanyProfiles>& chosen)>
      AssignProfiles;
  std::function<void(const TXMLNode& document, int mode)> OpenProfileEditor;
  std::function<void(const TXMLNode& email, const TXMLNode& context, int templateType)> SendEmail;
  // The editor window's browser (tests hand in a headless one).
  TFrameBrowserFactory BrowserFactory;

  QTreeWidget* GridProfiles;
  TActionList* ActionList;
  TAction* ActionAssignProfile;
  TAction* ActionViewProfile;
  TAction* ActionReviewProfile;
  TAction* ActionEditProfile;
  TAction* ActionLockProfile;
  TAction* ActionUnlockProfile;
  TAction* ActionDeleteProfile;
  TAction* ActionEmailUsers;

private:
  void Assign();
  void Open(int mode);
  void Review();
  void SetLocked(bool locked);
  void Delete();
  void Compose(TQVCompanyProfile* profile, int templateType, const std::string& submitterType);
  TXMLNode ProfileDocument(TQVCompanyProfile& profile);
  void RefreshCompanyProfileData();

  TQVCompany* FCompany = nullptr;
  bool FReadOnly = false;
  bool FActive = true;
  std::unique_ptr<TProfilesGridHelper> FGrid;
};
