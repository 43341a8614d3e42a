#pragma once
// "Schedule the Trigger Time": on which date field, how long before or after it, and whether this
// schedule runs, on one qn:companytriggertime element.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

class TFormCompanyTriggerScheduleTriggerTime : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormCompanyTriggerScheduleTriggerTime(QWidget* owner = nullptr);

  // The element (empty for a new one) and the company profile type's field definitions (asked
  // for from the service when empty); true on OK.
  bool Execute(const std::string& triggerTimeXml, const std::string& definitionsXml = {});
  void Load(const std::string& triggerTimeXml, const std::string& definitionsXml = {});
  std::string GetTriggerTimeXml() const { return FElement.Xml(); }
  // Writes the element; a refusal leaves the window open.
  void ButtonOKClick();

  QComboBox* ComboDateField;
  QSpinBox* SpinSpan;
  QComboBox* ComboUnits;
  QComboBox* ComboDirection;
  QCheckBox* CheckBoxRun;
  QCheckBox* CheckBoxExecuted;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  TXMLNode FElement;
};
