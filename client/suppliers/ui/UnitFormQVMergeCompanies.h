#pragma once
// "Merging Companies": the company being deleted (the merge's slave) and the target company the
// user picks, which keeps everything of the other. Sending the merge is the caller's step.

#include <functional>
#include <memory>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class ICompanyPicker;
class QLabel;
class TAction;
class TActionList;
class TButton;
class TQVMergeCompanies;

class TFormQVMergeCompanies : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVMergeCompanies(QWidget* owner = nullptr);
  ~TFormQVMergeCompanies() override;

  // Shows the names, runs modally; true when closed with OK. The merge object stays the caller's.
  bool Execute(TQVMergeCompanies& merge);
  // Execute before the window shows.
  void Prepare(TQVMergeCompanies& merge);
  void ShowNames();

  void ActionSelectTargetExecute();
  void ActionOKExecute();

  // The picker the target comes from; by default the program's company and user picker.
  std::function<std::unique_ptr<ICompanyPicker>()> PickerFactory;

  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  QLabel* LabelMergeCompany;
  QLabel* LabelMergeCompanyName;
  QLabel* LabelTargetCompany;
  QLabel* LabelTargetName;
  TButton* ButtonSelectTarget;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonFinish;
  TActionList* ActionList;
  TAction* ActionSelectTarget;
  TAction* ActionOK;
  TAction* ActionHelp;

private:
  TQVMergeCompanies* FMerge = nullptr;
};
