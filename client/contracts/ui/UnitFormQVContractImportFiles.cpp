/*
 * Shows the attachment files named by an import in a report list and returns whether the user
 * agreed to them. It neither filters nor stores the decision per file: OK covers the whole list,
 * and the caller picks out the files that exist.
 */
#include "client/contracts/ui/UnitFormQVContractImportFiles.h"

#include <string>

#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"

TFormQVContractImportFiles::TFormQVContractImportFiles(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractImportFiles");
  SetCaption(ContractImportText(SCaptionConfirmAttachmentFiles));
  SetPosition(TPosition::poScreenCenter);
  resize(720, 380);
  auto* layout = new QVBoxLayout(this);
  LabelPrompt = new QLabel(QString::fromStdString(ContractImportText(SPromptConfirmAttachmentFiles)), this);
  LabelPrompt->setObjectName("LabelPrompt");
  LabelPrompt->setWordWrap(true);
  layout->addWidget(LabelPrompt);
  ListViewFiles = new TListView(this, "ListViewFiles");
  ListViewFiles->SetViewStyle(TViewStyle::vsReport);
  ListViewFiles->AddColumn(ContractImportText(SColumnAttachmentFile), 480);
  ListViewFiles->AddColumn(ContractImportText(SColumnAttachmentRecord), 80);
  ListViewFiles->AddColumn(ContractImportText(SColumnAttachmentExists), 80);
  layout->addWidget(ListViewFiles, 1);
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  ButtonOK->SetCaption(ContractImportText(SButtonConfirmAttachmentFiles));
}

// The list is emptied first, so a second call does not show the files of the first. Missing files
// are listed too, marked as not existing, so that the user sees which rows name them.
bool TFormQVContractImportFiles::Execute(const std::vector<TContractImportFile>& files) {
  ListViewFiles->ClearItems();
  for (const TContractImportFile& file : files) {
    // The sub-items must follow the column order set up in the constructor: path, record, exists.
    TListItem* item = ListViewFiles->AddItem(file.Path);
    item->AddSubItem(std::to_string(file.Record));
    item->AddSubItem(ContractImportText(file.Exists ? SAttachmentExistsYes : SAttachmentExistsNo));
  }
  return ShowModal() == mrOk;
}
