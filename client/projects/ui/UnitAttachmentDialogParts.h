/*
 * Builds the widgets common to both dialogs: a read-only, multi-select report list with the
 * caller's columns, and a button row whose buttons are stored in the dialog's own fields.
 */
#pragma once
// What the download and publish dialogs share: the attachment list and the Finish, Cancel and
// Help row bound to the dialog's actions.

#include <QBoxLayout>

#include <initializer_list>
#include <utility>

#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitListView.h"

inline TListView* NewAttachmentsListView(QWidget* owner, QBoxLayout* layout,
                                         std::initializer_list<std::pair<const char*, int>> columns) {
  auto* list = new TListView(owner, "ListViewAttachments");
  list->SetViewStyle(TViewStyle::vsReport);
  list->SetReadOnly(true);
  list->SetMultiSelect(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (const auto& [caption, width] : columns) list->AddColumn(caption, width);
  // The stretch factor gives the list the spare height of the layout.
  layout->addWidget(list, 1);
  return list;
}

// TDialog needs accessible ButtonFinish, ButtonCancel, ButtonHelp, ActionFinish and ActionHelp
// members, with both actions created before this call. Cancel is bound to no action here.
template <class TDialog>
void AddAttachmentDialogButtons(TDialog& dialog, QBoxLayout* layout) {
  const TFinishButtonRow row = AddFinishButtonRow(&dialog, layout, true, true);
  dialog.ButtonFinish = row.ButtonFinish;
  dialog.ButtonCancel = row.ButtonCancel;
  dialog.ButtonHelp = row.ButtonHelp;
  BindButton(dialog.ButtonFinish, dialog.ActionFinish);
  BindButton(dialog.ButtonHelp, dialog.ActionHelp);
}
