#pragma once
// "Confirm Attachment Files": the files an import's rows name as attachments, each with its
// record and whether it exists, shown before anything is sent. Only what the user confirms here
// may be uploaded: a workbook from elsewhere could name any file of this computer.

#include <vector>

#include "client/contracts/UnitContractImport.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class TButton;
class TListView;

class TFormQVContractImportFiles : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractImportFiles(QWidget* owner = nullptr);

  // Lists the files and shows the window modally; true when the user confirmed them.
  bool Execute(const std::vector<TContractImportFile>& files);

  QLabel* LabelPrompt;
  TListView* ListViewFiles;
  TButton* ButtonOK;
  TButton* ButtonCancel;
};
