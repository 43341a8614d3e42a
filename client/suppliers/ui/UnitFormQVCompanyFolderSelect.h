#pragma once
// "Select Folder": one company folder chosen from the folder tree ("All Categories" included).

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class TFrameQVCompanyFolderSelect;
class TQVCompanyCategory;

inline constexpr const char* SErrorMustSelectFolder = "_CErrorMustSelectFolder|Please select a folder.";

class TFormQVCompanyFolderSelect : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyFolderSelect(QWidget* owner = nullptr);

  // Loads the folders and shows the form; true when closed with OK.
  bool Execute();
  // The chosen folder (the root object for "All Categories"); nullptr without one.
  TQVCompanyCategory* SelectedFolder() const;

  void ButtonOKClick();

  TFrameQVCompanyFolderSelect* Frame;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};
