#pragma once
// The Wexel factor dialogs: the assignment of factors to one attendee per lot, and the editor
// of one factor. Both bind their controls to the models of client/projects/UnitWexelFactors.h.

#include <string>

#include "client/projects/UnitWexelFactors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolBar;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;

inline constexpr int WexelFactorsHelpContext = 4145;

class TFormWexelFactorProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormWexelFactorProperties(QWidget* owner = nullptr);
  // Empty text: a new factor.
  bool Execute(const std::string& factorXml);
  // Loads without showing (Execute does it before the modal loop).
  void LoadFactor(const std::string& factorXml);
  std::string GetFactorXML() { return FModel.GetFactorXML(); }
  const TWexelFactorEditor& Model() const { return FModel; }

  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QLineEdit* EditName;
  QRadioButton* RadioNominal;
  QRadioButton* RadioPercent;
  TFloatSpinEdit* EditAmount;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  TWexelFactorEditor FModel;
  bool FLoading = false;
};

class TFormAttendeeWexels : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormAttendeeWexels(QWidget* owner = nullptr);
  bool Execute(const std::string& projectXml, const std::string& eventAttendeeId);
  void LoadProject(const std::string& projectXml, const std::string& eventAttendeeId);
  std::string GetEventWexelsXML() { return FModel.GetEventWexelsXML(); }
  TAttendeeWexels& Model() { return FModel; }

  // A press on the state image of a row.
  void PressRowState(int row);
  void ActionCreateWexelFactorExecute();
  void ActionWexelPropertiesExecute();
  void ActionDeleteFactorExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QTreeWidget* ListView;
  QComboBox* ComboBoxLots;
  QToolBar* ToolBar;
  TAction* ActionCreateWexelFactor;
  TAction* ActionWexelProperties;
  TAction* ActionDeleteFactor;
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
  void ShowRows(int selectRow = -1);
  void ShowLots();
  void EditFactor(int row);
  int SelectedRow() const;

  TAttendeeWexels FModel;
  bool FFilling = false;
};
