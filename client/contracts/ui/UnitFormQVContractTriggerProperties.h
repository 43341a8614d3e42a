#pragma once
// The properties dialogs of the three contract trigger kinds: "Contract Trigger: Send E-mail",
// "Contract Trigger: Set Label" and "Contract Field Change Trigger". Each edits its own working
// copy of the trigger and hands it back on OK; nothing is sent.

#include <functional>
#include <memory>
#include <string>

#include "client/contracts/UnitContractTriggerEditing.h"
#include "client/shell/ui/UnitNextPropertyPanelHelper.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TFrameQVContractTriggerAttendees;
class TFrameQVContractTriggerTimes;
class TNextInspector;
class TNextPropertyHelperSchemaInstanceValueHelper;

inline constexpr const char* SCaptionTriggerExecutionTimes =
    "_CCaptionTriggerExecutionTimes|Specify the time(s) the trigger will execute";
inline constexpr const char* SCaptionLabelTriggerAttendees =
    "_CCaptionTriggerAttendees|Specify the attendees whose label will be changed";
inline constexpr const char* SCaptionEmailTriggerAttendees = "_CCaptionTriggerAttendees|E-mail Recipients";
inline constexpr const char* STriggerProperties = "_CTriggerProperties|Properties";
inline constexpr const char* SNewFieldValue = "_CNewFieldValue|New Field Value:";

// What the three dialogs share: the working copy, the times frame and the OK step.
class TFormQVContractTriggerPropertiesBase : public TQuarnelForm {
  Q_OBJECT

public:
  TFormQVContractTriggerPropertiesBase(QWidget* owner, const char* name, const char* caption, const char* title,
                                       const char* description, int helpContext);
  ~TFormQVContractTriggerPropertiesBase() override;
  TQVContractTrigger& Trigger() const { return *FTrigger; }
  // Prepares the copy and the controls without showing the window.
  void Open(const TQVContractTrigger* trigger, TQVContract& contract, TQVSchemaFieldDefinitions* definitions,
            TQVContractTypes* types);
  bool Execute(const TQVContractTrigger* trigger, TQVContract& contract, TQVSchemaFieldDefinitions* definitions,
               TQVContractTypes* types);
  // The controls into the copy, then its validation; closes with OK when both pass.
  void ButtonOKClick();
  void ButtonHelpClick();

  QCheckBox* CheckBoxEnabled;
  TFrameQVContractTriggerTimes* FrameTimes;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

protected:
  virtual const TQVDataObjectClass& TriggerClass() const = 0;
  virtual void ShowTrigger() = 0;
  virtual void StoreTrigger() = 0;
  // The dialog's own controls go into this layout, above the embedded frames.
  QVBoxLayout* FBody;
  TQVContract* FContract = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVContractTypes* FTypes = nullptr;
  std::unique_ptr<TQVContractTrigger> FTrigger;

private:
  int FHelpContext;
};

class TFormQVContractEmailTriggerProperties : public TFormQVContractTriggerPropertiesBase {
  Q_OBJECT

public:
  explicit TFormQVContractEmailTriggerProperties(QWidget* owner = nullptr);
  void EditEmailDocument();

  QLineEdit* EditEmailDocument_;
  QPushButton* ButtonEmailDocument;
  TFrameQVContractTriggerAttendees* FrameAttendees;

protected:
  const TQVDataObjectClass& TriggerClass() const override { return TQVContractEmailTrigger::ClassInfo; }
  void ShowTrigger() override;
  void StoreTrigger() override;
};

class TFormQVContractLabelTriggerProperties : public TFormQVContractTriggerPropertiesBase {
  Q_OBJECT

public:
  explicit TFormQVContractLabelTriggerProperties(QWidget* owner = nullptr);

  QComboBox* ComboBoxLabel;
  TFrameQVContractTriggerAttendees* FrameAttendees;

protected:
  const TQVDataObjectClass& TriggerClass() const override { return TQVContractLabelTrigger::ClassInfo; }
  void ShowTrigger() override;
  void StoreTrigger() override;
};

// The value row of the chosen field, bound to the trigger through a one-value schema instance.
class TNextInspectorHelperContractFieldChangeTrigger : public TNextInspectorHelper {
public:
  TNextInspectorHelperContractFieldChangeTrigger();
  ~TNextInspectorHelperContractFieldChangeTrigger() override;
  const TQVDataObjectClass& DataObjectClass() const override { return TQVContractFieldChangeTrigger::ClassInfo; }
  void BuildItems() override;
  void Clear() override;
  void SaveAll() override;
  // Keeps what was typed for the previous field, then shows the field's stored value.
  void SetField(TQVSchemaField* field, TQVSchemaFieldDefinition* definition);
  TQVSchemaInstanceValue* Value() const { return FValue; }

private:
  TQVSchemaField* FField = nullptr;
  TQVSchemaFieldDefinition* FDefinition = nullptr;
  std::unique_ptr<TQVSchemaInstance> FInstance;
  TQVSchemaInstanceValue* FValue = nullptr;
  std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper> FValueHelper;
};

class TFormQVContractFieldChangeTriggerProperties : public TFormQVContractTriggerPropertiesBase {
  Q_OBJECT

public:
  explicit TFormQVContractFieldChangeTriggerProperties(QWidget* owner = nullptr);
  ~TFormQVContractFieldChangeTriggerProperties() override;
  void ComboBoxFieldSelect();
  TNextInspectorHelperContractFieldChangeTrigger& InspectorHelper() { return *FInspectorHelper; }

  QComboBox* ComboBoxField;
  TNextInspector* Inspector;

protected:
  const TQVDataObjectClass& TriggerClass() const override { return TQVContractFieldChangeTrigger::ClassInfo; }
  void ShowTrigger() override;
  void StoreTrigger() override;

private:
  std::vector<TContractTriggerFieldChoice> FChoices;
  std::unique_ptr<TNextInspectorHelperContractFieldChangeTrigger> FInspectorHelper;
};
