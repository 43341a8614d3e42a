#pragma once
// "Clone Project": the new name, the new start time and the parts of the project the service
// copies into the new one.

#include <string>

#include "client/projects/UnitCloneEvent.h"
#include "client/projects/UnitProjectCommands.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class TAction;
class TActionList;
class TButton;

inline constexpr int CloneEventHelpContext = 0;

class TFormCloneEvent : public TQuarnelForm, public ICloneEventDialog {
  Q_OBJECT

public:
  explicit TFormCloneEvent(QWidget* owner = nullptr);

  // Loads the source project (telling the user when its name is cut), reads the subdomain
  // information and shows the form; true on OK.
  bool Execute(const std::string& xml) override;
  std::string GetCloneXML() override;

  // Loads the source without showing the form.
  void LoadSource(const std::string& xml);
  void SetSubdomainInfo(const TXMLNode& info) { FSubdomainInfo = info; }
  // The check boxes as parts, and back with their dependencies applied.
  TCloneEventParts Parts() const;
  void CheckBoxAttendeesClick();
  // The start the pickers show, as local time.
  TDateTime StartTime() const;
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QLabel* LabelEventName;
  QLineEdit* EditEventName;
  QLabel* LabelStartTime;
  QDateEdit* DateTimePickerStartDate;
  QTimeEdit* DateTimePickerStartTime;
  QGroupBox* GroupBoxComponents;
  QCheckBox* CheckBoxLotsAndItems;
  QCheckBox* CheckBoxAttendees;
  QCheckBox* CheckBoxBids;
  QCheckBox* CheckBoxEventPackage;
  QCheckBox* CheckBoxEventForum;
  QCheckBox* CheckBoxEventMessages;
  QCheckBox* CheckBoxMirevoSurveys;
  QCheckBox* CheckBoxSurveyResponsesAndEvaluations;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowParts(const TCloneEventParts& parts);

  TCloneEvent FClone;
  TXMLNode FSubdomainInfo;
};
