#pragma once
// "Profile Administration": the field definitions of company profiles, the profile types with
// their order and the self-registration type, and whether suppliers may register themselves.

#include <functional>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/suppliers/UnitProfileAdministration.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TFrameSchemaFieldDefinitions;
class QAction;
class QToolBar;
class TFormContractTypeWizard;

class TFormSMTypeProperties : public TQuarnelForm {
  Q_OBJECT

public:
  static constexpr int ProfileDesignHelpContext = 4652;

  // Switches the shared schema type to company profiles (until the destructor) and clears the
  // named cache. Tests hand in a factory of headless browsers.
  explicit TFormSMTypeProperties(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormSMTypeProperties() override;

  // Loads the settings, shows the dialog and on OK sends them.
  void Execute();
  // Execute's loading, for the window's tests.
  void Prepare();
  TProfileAdministration& Model() { return FModel; }

  // The wizard a new or edited type runs in; by default the program's. It gets the wizard with
  // its schema frame set up and returns whether it finished.
  std::function<bool(TFormContractTypeWizard& wizard, const std::string& typeXml)> RunWizard;

  void FillList();
  // The element of the selected row; none without one.
  TXMLNode SelectedType() const;
  int SelectedIndex() const;
  void SelectIndex(int index);
  void UpdateActions();
  void ApplySelfRegistration(bool enabled);

  void ActionNewExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ActionMagicExecute();
  void ActionUnlockProfilesExecute();
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void ActionHelpExecute();
  void ButtonXMLClick();

  QTabWidget* PageControl;
  TFrameSchemaFieldDefinitions* FrameFieldDefinitions;
  QWidget* TabSheetProfileDesign;
  QWidget* TabSheetSelfRegistration;
  QToolBar* ToolBar;
  // The toolbar's "Self-Registration" button runs ActionMagic; it shows only while suppliers may
  // register.
  QAction* ToolButtonMagic;
  QTreeWidget* ListViewProfile;
  QRadioButton* RadioButtonEnabled;
  QRadioButton* RadioButtonDisabled;
  QPlainTextEdit* MemoURL;
  QLabel* LabelModified;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonXML;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionMagic;
  TAction* ActionUnlockProfiles;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionHelp;
  TAction* ActionFinish;
  TAction* ActionCancel;

protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;

private:
  void EditType(const TXMLNode& type);
  void SetModifiedLabel();

  TProfileAdministration FModel;
  TFrameBrowserFactory FBrowserFactory;
  bool FApplying = false;
  bool FPlacementRestored = false;
};
