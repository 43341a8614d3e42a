#pragma once
// "Duplicate Users": the users the service found already there, each ticked to be created
// anyway; OK rebuilds the batch of the ticked ones that is uploaded again.

#include <memory>

#include "client/suppliers/UnitCompanyImport.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class TAction;
class TActionList;
class TListView;

inline constexpr int CompanyImportDuplicatesHelpContext = 3130;

class TFormQVCompanyImportDuplicates : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyImportDuplicates(QWidget* owner = nullptr);
  ~TFormQVCompanyImportDuplicates() override;

  // Copies the batch, lists its users and shows the dialog; true when closed with OK.
  bool Execute(const TQVImportCompanies& batch);
  // Without a window: every user unticked, the result rebuilt; true when it holds a company.
  bool ExecuteSilently(const TQVImportCompanies& batch);
  // The batch rebuilt from the ticks (owned by the dialog); nullptr before a rebuild.
  TQVImportCompanies* GetResult() const { return FModel.Result(); }
  TCompanyImportDuplicates& Model() { return FModel; }

  void ButtonOKClick();
  void ColumnClick(int column);

  TActionList* ActionList;
  TAction* ActionCheckAll;
  TAction* ActionUncheckAll;
  TAction* ActionHelp;
  TListView* ListView;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  void Load(const TQVImportCompanies& batch);
  void ShowRows();

  TCompanyImportDuplicates FModel;
  int FSortColumn = -1;
  bool FSortAscending = true;
  bool FShowing = false;
};
