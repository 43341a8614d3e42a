#pragma once
// The profile-type wizard: the type's name, description and flags; its pages and fields in the
// schema editor frame; the triggers every company holding the profile gets. The schema goes to
// the service when the wizard finishes; the caller stores the type from GetTypeXml.

#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/suppliers/UnitProfileTypeWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TFrameQVCompanyPropertiesTriggers;
class TFrameSchemas;

class TFormContractTypeWizard : public TQuarnelForm {
  Q_OBJECT

public:
  static constexpr int PageCount = 3;

  explicit TFormContractTypeWizard(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormContractTypeWizard() override;

  // The caller's part before Execute: the schema frame's ids and the existing types.
  void SetExistingTypes(const TXMLNode& types) { FExistingTypes = types; }
  // True when the wizard finished.
  bool Execute(const std::string& typeXml);
  // Execute's set-up without the modal loop, for the window's tests.
  void Start(const std::string& typeXml);
  std::string GetTypeXml();
  TProfileTypeWizard& Wizard() { return FWizard; }
  int Page() const;
  bool Modified() const { return FModified; }

  void ActionFinishExecute();
  void ActionBackExecute();
  void ActionHelpExecute();
  void UpdateButtons();

  QStackedWidget* PageControl;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QComboBox* ComboBoxIdentifiers;
  QCheckBox* CheckBoxRequired;
  QCheckBox* CheckBoxLock;
  TFrameSchemas* FrameSchemas;
  TFrameQVCompanyPropertiesTriggers* FrameTriggers;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  void FormShow() override;

private:
  TProfileTypeFields PageFields() const;
  void GoToPage(int page);
  void SaveSchema();

  TProfileTypeWizard FWizard;
  TXMLNode FExistingTypes;
  bool FModified = false;
  bool FFilling = false;
};
