#pragma once
// The list of e-mail global fields: the subdomain's and the user's own, with Add, Edit and
// Delete; changes are sent when the window closes with Finish (or Yes to the save prompt).

#include <functional>
#include <memory>

#include "client/documents/UnitEmailGlobalFields.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QHBoxLayout;
class TButton;
class TListView;

inline constexpr int HelpContextGlobalFields = 3201;

// Finish, Cancel (closes the form) and Help, right-aligned: the buttons of the global field dialogs.
QHBoxLayout* GlobalFieldDialogButtons(TQuarnelForm* form, TButton*& finish, TButton*& cancel, TButton*& help,
                                      std::function<void()> onFinish);

class TFormEmailGlobalFields : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEmailGlobalFields(QWidget* owner = nullptr);
  ~TFormEmailGlobalFields() override;

  // Loads, shows modally; true when closed with Finish or saved on closing.
  bool Execute();
  // Execute's load without the window (tests).
  void Load();
  TEmailGlobalFieldList& List() { return *FList; }

  void ActionAddExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ButtonFinishClick();
  void UpdateActions();
  void FillList(int selectRow = -1);

  TListView* ListViewFields;
  TButton *ButtonAdd, *ButtonEdit, *ButtonDelete, *ButtonFinish, *ButtonCancel, *ButtonHelp;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TEmailGlobalFieldList> FList;
  bool FSaved = false;
};
