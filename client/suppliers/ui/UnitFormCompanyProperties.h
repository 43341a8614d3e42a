#pragma once
// "Company Properties": a company element with its profile of the older kind, from the
// navigation tree's company editing. Unlike company management it sends its own updates.

#include <memory>

#include "client/suppliers/UnitCompanyProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TAction;
class TActionList;

class TFormCompanyProperties : public TQuarnelForm {
  Q_OBJECT

public:
  static constexpr int HelpContext = 3110;

  explicit TFormCompanyProperties(QWidget* owner = nullptr);
  ~TFormCompanyProperties() override;

  // Loads the profile types (raises when there is none) and the element (none: a new company).
  void Prepare(const TXMLNode& company);
  // Runs the dialog; on Finish sends the company and its profile and returns the stored company.
  TXMLNode Execute(const TXMLNode& company);
  TCompanyPropertiesEditor& Editor() { return FEditor; }
  TCompanyPropertiesEditor::TFields Fields() const;
  void ActionNextExecute();
  void UpdateButtons();

  QLineEdit* EditName;
  QComboBox* ComboBoxType;
  QLineEdit* EditKeywords;
  QCheckBox* CheckBoxInactive;
  QComboBox* ComboBoxProfileType;
  QPushButton* ButtonEditProfile;
  QPushButton* ButtonClearProfile;
  QPushButton* ButtonForceUpdate;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionCancel;
  TAction* ActionHelp;

private:
  TCompanyPropertiesEditor FEditor;
};

// EditCompanyProperties of the program: this dialog on the element.
TXMLNode EditCompanyPropertiesDialog(const TXMLNode& company);
void InstallCompanyPropertiesEditor();
