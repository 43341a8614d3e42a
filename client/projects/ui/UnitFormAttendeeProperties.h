#pragma once
// The attendee properties dialog: one attendee's role, flags, lot view states, spectator link,
// permission override and Wexels, bound to TAttendeeProperties over copies of the attendee and
// project texts (Cancel leaves the caller's documents as they were).

#include <string>

#include "client/projects/UnitAttendeeProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;

inline constexpr int AttendeePropertiesHelpContext = 4137;

class TFormAttendeeProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormAttendeeProperties(QWidget* owner = nullptr);
  TFormAttendeeProperties(QWidget* owner, TAttendeeRights rights);
  ~TFormAttendeeProperties() override;

  bool Execute(const std::string& attendeeXml, const std::string& projectXml);
  // Loads and fills without showing (Execute does it before the modal loop).
  void LoadAttendee(const std::string& attendeeXml, const std::string& projectXml);
  std::string GetAttendeeXML() { return FModel.GetAttendeeXML(); }
  std::string GetProjectXML() const { return FModel.GetProjectXML(); }
  std::string GetEventWexelsXML() { return FModel.GetEventWexelsXML(); }
  std::string GetWexelFormulasXML() { return FModel.GetWexelFormulasXML(); }
  TAttendeeProperties& Model() { return FModel; }

  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();
  void ComboBoxPermissionRoleChange();
  void CheckBoxDisabledClick();
  void ButtonPermissionsClick();
  void ActionWexelsExecute();
  // A press on a lot row: its state image (part 0) or its image (part 1).
  void PressLot(int row, int part);
  void SetSelectedLotState(int state);
  void ActionSetAttendeeViewStateUpdate();

  QLabel* LabelAttendeeName;
  QLabel* LabelCompanyName;
  QComboBox* ComboBoxPermissionRole;
  QCheckBox* CheckBoxDisabled;
  QCheckBox* CheckBoxOwner;
  QCheckBox* CheckBoxMessageManager;
  TAction* ActionWexels;
  TButton* ButtonWexels;
  TButton* ButtonPermissions;
  QLabel* LabelBidder;
  QComboBox* ComboBoxBidder;
  QLabel* LabelLots;
  QTreeWidget* ListViewLots;
  QMenu* PopupMenuLots;
  TAction* ActionSetAttendeeViewStateCannotViewOrBid;
  TAction* ActionSetAttendeeViewStateCanViewOnly;
  TAction* ActionSetAttendeeViewStateCanViewAndBid;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Build();
  void ShowRole();
  void ShowLots();
  void ShowBidders();
  void ShowLotRow(int row);
  int SelectedLot() const;

  TAttendeeProperties FModel;
  bool FLoading = false;
};
