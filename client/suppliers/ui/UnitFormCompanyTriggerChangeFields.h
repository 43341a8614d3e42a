#pragma once
// "Fields to Change Wizard": which profile field a field-change trigger sets, and to which value,
// on one qn:companytriggerchangefield element.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class TFormCompanyTriggerChangeFields : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormCompanyTriggerChangeFields(QWidget* owner = nullptr);

  // The element (empty for a new one) and the candidate field definitions; true on OK.
  bool Execute(const std::string& changeFieldXml, const std::string& candidatesXml);
  void Load(const std::string& changeFieldXml, const std::string& candidatesXml);
  std::string GetChangeFieldXml() const { return FElement.Xml(); }
  // Writes the element; a value that does not fit raises and leaves the window open.
  void ButtonOKClick();
  // The value as the dialog writes it.
  std::string ValueText() const;

  QComboBox* ComboField;
  QStackedWidget* StackValue;
  QComboBox* ComboValue;
  QDateEdit* DateValue;
  QLineEdit* EditValue;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  void FieldChanged();
  TXMLNode Definition() const;
  std::string TypeCode() const;

  TXMLNode FElement;
  TXMLNode FCandidates;
  int FLastField = -1;
  bool FNew = false;
  bool FChanged = false;
  bool FLoading = false;
};
