#pragma once
// "Company Searches": the saved rules dialog behind the rule editor's Load... and Save...: pick
// a saved rule of a group to load, or name the current rule, choose or add its group and save
// it, which sends the whole saved-rules document to the service. The rules and their changes are
// the model's (UnitCompanySearches.h).

#include <memory>
#include <string>

#include "client/schemas/UnitCompanySearches.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QLineEdit;
class TButton;
class TComboBox;
class TListView;
class TPageControl;
class TTabSheet;

class TFormCompanySearches : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormCompanySearches(QWidget* owner = nullptr);
  ~TFormCompanySearches() override;

  // Sets the dialog up and shows it modally; true when closed with OK.
  bool Execute(bool loadUsage, const TXMLNode& rules, int usage, const TXMLNode& editorRule);
  TXMLNode GetRulesDocument() const;
  TXMLNode GetSelectedRule() const;
  void SetModified(bool modified);

  // Without showing: the setting up Execute does.
  void SetUp(bool loadUsage, const TXMLNode& rules, int usage, const TXMLNode& editorRule);
  void FillList();
  void UpdateOK();
  void ListViewEdited(int index, std::string& text);
  void DeleteSelected();
  void ButtonAddGroupClick();
  // OK: saves (save usage), sends a modified document and picks the rule; errors are shown and
  // keep the dialog open.
  void ButtonOKClick();
  TCompanySearchesModel* Model() const { return FModel.get(); }

  TPageControl* PageControl;
  TTabSheet* TabLoad;
  TComboBox* ComboSearchGroup;
  TListView* ListViewSearches;
  TTabSheet* TabSave;
  QLabel* LabelOldNameLabel;
  QLabel* LabelOldName;
  QLabel* LabelNewName;
  QLineEdit* EditNewName;
  QLabel* LabelSaveGroup;
  TComboBox* ComboSaveGroup;
  TButton* ButtonAddGroup;
  TButton* ButtonOK;
  TButton* ButtonCancel;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void FormClose(TCloseAction& action) override;

private:
  void FillSaveGroups(const std::string& selectId);
  std::string PlacementName() const;

  std::unique_ptr<TCompanySearchesModel> FModel;
  std::vector<TRuleGroupEntry> FSearchGroups;
  bool FLoadUsage = true;
  int FChanging = 0;
  bool FPlacementRestored = false;
};
