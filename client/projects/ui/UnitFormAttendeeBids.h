#pragma once
// "Preliminary Bids" (or "Sealed Bids"): one attendee's bids typed into a grid, one row per lot
// and one per item of an ItemBid lot. Every change is made in the project document handed in,
// which the caller takes back with GetEventXML after Finish.

#include <memory>
#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QGroupBox;
class QLabel;
class TAction;
class TActionList;
class TAttendeeBids;
class TButton;
class TComboBox;
class TStringGrid;

class TFormAttendeeBids : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormAttendeeBids(QWidget* owner = nullptr);
  ~TFormAttendeeBids() override;

  // Loads the project and shows the form modally; true on Finish.
  bool Execute(const std::string& eventXml);
  // The changed project document (empty without one).
  std::string GetEventXML() const;

  // The handlers, public for tests as the user's actions.
  void LoadEvent(const std::string& eventXml);
  void ComboBoxAttendeeChange();
  void ActionFinishExecute();
  void ActionHelpExecute();
  void Translate() override;

  const TAttendeeBids& Model() const { return *FModel; }
  TAttendeeBids& Model() { return *FModel; }

  QLabel* LabelTitle = nullptr;
  QLabel* LabelDescriptionTitle = nullptr;
  QGroupBox* GroupBoxAttendee = nullptr;
  TComboBox* ComboBoxAttendee = nullptr;
  TStringGrid* Grid = nullptr;
  TButton* ButtonFinish = nullptr;
  TButton* ButtonCancel = nullptr;
  TButton* ButtonHelp = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionFinish = nullptr;
  TAction* ActionHelp = nullptr;
  // Declared without handlers.
  TAction* ActionCreateNewBid = nullptr;
  TAction* ActionBidProperties = nullptr;
  TAction* ActionDeleteBid = nullptr;

private:
  void GridSelectCell(int col, int row);
  void GridSetEditText(int col, int row, const std::string& text);
  void CommitEditor();
  void CommitCurrentCell();
  void ShowTexts();
  void ShowGrid();
  void ShowError(const std::string& message);

  std::unique_ptr<TAttendeeBids> FModel;
  // Set while the grid's current cell is moved by the form, not the user.
  bool FMovingBack = false;
};
