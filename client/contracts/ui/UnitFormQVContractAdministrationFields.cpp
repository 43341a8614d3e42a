/*
 * Shows the contract fields page in its own window and reports whether the user accepted. Open
 * makes a working copy, refreshes it from the service and gives it to the page, which edits it in
 * place. Nothing is sent from here: Execute returns true for mrOk, and the caller then reads the
 * edited copy from Definitions while the form still exists.
 */
#include "client/contracts/ui/UnitFormQVContractAdministrationFields.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/contracts/ui/UnitContractAdministrationParts.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

TFormQVContractAdministrationFields::TFormQVContractAdministrationFields(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractAdministrationFields");
  SetCaption("Contract Fields");
  auto* layout = new QVBoxLayout(this);
  FrameFields = new TFrameQVContractAdministrationFields(this);
  layout->addWidget(FrameFields, 1);
  TAdministrationButtons buttons = CreateAdministrationButtons(this);
  ButtonBack = buttons.Back;
  ButtonFinish = buttons.Finish;
  ButtonCancel = buttons.Cancel;
  ButtonHelp = buttons.Help;
  layout->addLayout(buttons.Layout);
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ActionFinishExecute(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ActionCancelExecute(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowFormHelp(ContractFieldsHelpContext); });
  resize(900, 600);
}

// The destructor body runs before the members are destroyed, while Qt deletes child widgets later,
// in the base class. Without the explicit delete the page would outlive FDefinitions.
TFormQVContractAdministrationFields::~TFormQVContractAdministrationFields() {
  // The page's list points into the working collection.
  delete FrameFields;
}

void TFormQVContractAdministrationFields::Open(TQVSchemaFieldDefinitions& definitions) {
  // The caller's collection is only read, so a failed request or a cancelled window leaves it
  // unchanged.
  FDefinitions = TQVSchemaFieldDefinitions::CreateCopy(definitions);
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  RequestDataObject(*GQuarnelServer, *FDefinitions);
  FrameFields->SetDefinitions(FDefinitions.get());
}

bool TFormQVContractAdministrationFields::Execute(TQVSchemaFieldDefinitions& definitions) {
  Open(definitions);
  return ShowModal() == mrOk;
}

void TFormQVContractAdministrationFields::ActionFinishExecute() { SetModalResult(mrOk); }

void TFormQVContractAdministrationFields::ActionCancelExecute() { SetModalResult(mrCancel); }

void TFormQVContractAdministrationFields::FormCloseQuery(bool& canClose) {
  // Finish has set mrOk, so it passes without a question. For Cancel or the close box with edits,
  // Yes turns the result into mrOk, as if Finish had been pressed, No lets the edits go, and the
  // remaining answer keeps the window open.
  if (ModalResult() == mrOk || !FrameFields->Modified()) return;
  switch (QuarnelPrompt().MessageDlg(TranslatedText(SPromptSaveChanges), TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case mrYes: SetModalResult(mrOk); break;
    case mrNo: break;
    default: canClose = false; break;
  }
}
