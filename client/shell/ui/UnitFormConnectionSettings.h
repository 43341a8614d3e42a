#pragma once
// The connection settings dialog: the transport, the encryption and the proxy of one connection,
// and the test whether the service can be reached with them. The values live in its mediator;
// the controls show them and pass the user's changes on.

#include <memory>
#include <string>

#include "client/shell/UnitMediatorConnectionSettings.h"
#include "client/shell/ui/UnitConnectionDialogUI.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TButton;

class TFormConnectionSettings : public TQuarnelForm {
  Q_OBJECT

public:
  // ui: what the test's private session asks (nullptr: the global session's UI).
  explicit TFormConnectionSettings(QWidget* owner = nullptr, IQuarnelServerUI* ui = nullptr);

  void SetSettingsXml(const std::string& xml);
  std::string GetSettingsXml();
  // Marks the settings changed and shows the dialog modally; true when closed with Finish.
  bool Execute();
  bool TestConnection(bool raiseOnFailure);
  const std::string& ConnectionError() const { return FMediator.ConnectionError(); }
  TMediatorConnectionSettings& Mediator() { return FMediator; }
  int HelpContext() const { return ConnectionSettingsHelpContext; }

  // The buttons' handlers.
  void ButtonFinishClick();
  void ButtonTestClick();
  void ButtonHelpClick();

  QLabel* LabelHeader;
  QLabel* LabelIEVersionCaption;
  QLabel* LabelIEVersion;
  QLabel* LabelWindowsVersionCaption;
  QLabel* LabelWindowsVersion;
  QGroupBox* RadioGroupTransport;
  QRadioButton* RadioButtonTransport[3];
  QGroupBox* RadioGroupEncryption;
  QRadioButton* RadioButtonEncryption[2];
  QLineEdit* EditProxyServerAddress;
  QLineEdit* EditProxyServerPort;
  QLineEdit* EditProxyServerUserName;
  QLineEdit* EditProxyServerPassword;
  QCheckBox* CheckBoxProxySafe;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonTest;

protected:
  void FormCreate() override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Shows the mediator's values.
  void ShowSettings();

  TConnectionDialogUI FUI;
  TMediatorConnectionSettings FMediator;
  QButtonGroup* FTransportGroup;
  QButtonGroup* FEncryptionGroup;
};
