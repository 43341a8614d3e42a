/*
 * Carries out the commands of the contract management frame on the contracts selected in its grid.
 * A workflow command collects its input, adds a record (transition, override, assignment or note)
 * to the contract, sends that record rather than the whole contract, and calls Finish to fetch the
 * contract again and redraw it. Commands that open or mail something first get the full record
 * through Received. Linking, deleting, filtering and importing work on several contracts at once.
 */
#include "client/contracts/ui/UnitContractManagementCommands.h"

#include <algorithm>
#include <memory>
#include <string>

#include <QApplication>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractAttachments.h"
#include "client/contracts/UnitContractFilterPlacement.h"
#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitContractImport.h"
#include "client/contracts/UnitContractPropertiesRules.h"
#include "client/contracts/UnitContractWorkflowActions.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractEmailUtilities.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/contracts/ui/UnitContractDocumentsEntryPoints.h"
#include "client/contracts/ui/UnitFormQVContractImport.h"
#include "client/contracts/ui/UnitFormQVContractWorkflowDialogs.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttachments.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitAlertWindow.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Turns a missing connection into an error message at the moment a command needs the service. The
// global is read on each call, so no command keeps an old session. CanDelete tests the pointer
// itself, as it only answers a question and should not raise for this.
TQuarnelServer& CommandsSession() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

bool CommandConfirmed(const std::string& text) {
  return QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
         mrOk;
}

// The wait form of one operation, closed on every way out.
struct TCommandWaitScope {
  // The range is 0 to 100, so Progress takes a percentage.
  TCommandWaitScope(const std::string& caption, const std::string& text) {
    QuarnelPrompt().ShowWait(caption, text, 0, true);
    QuarnelPrompt().SetWaitProgressMin(0);
    QuarnelPrompt().SetWaitProgressMax(100);
    QuarnelPrompt().SetWaitProgressPosition(0);
  }
  ~TCommandWaitScope() { QuarnelPrompt().HideWait(); }
  static void Progress(int percent) {
    QuarnelPrompt().SetWaitProgressPosition(percent);
    // Lets the wait form repaint while the work holds this thread. User input stays out, as a
    // click handled here could start another command in the middle of the upload.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
};

}  // namespace

std::string TContractManagementCommands::Text(const char* literal) const {
  return ::Translate(SContractManagementNamespace, literal);
}

// May be null, which callers test: some commands then return quietly, others raise an error naming
// what is missing.
TQVContract* TContractManagementCommands::Selected() { return FFrame.FrameContractGrid->Model().SelectedContract(); }

// The request comes first because the row, the detail view and the command states are all drawn
// from the contract it refreshes. The new state and history thus come from the service and are not
// worked out here.
void TContractManagementCommands::Finish(TQVContract& contract) {
  RequestDataObject(CommandsSession(), contract);
  FFrame.FrameContractGrid->RefreshSelectedRows();
  FFrame.ShowItem(&contract);
  FFrame.UpdateActions();
}

// Asks until the note holds more than blanks or the user cancels. The note is not cleared between
// rounds, and it is returned as typed, not trimmed: three spaces bring the warning and the
// question again. False means cancelled, and the callers then stop before adding a transition.
bool TContractManagementCommands::NoteLoop(const char* caption, const char* prompt, const char* warning, std::string& note) {
  for (;;) {
    if (!InputQueryMemo(Text(caption), Text(prompt), note)) return false;
    if (!Trim(note).empty()) return true;
    QuarnelPrompt().MessageDlg(Text(warning), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// ---- The workflow links -------------------------------------------------------------------------

void TContractManagementCommands::PerformTransition(int action) {
  // Everything an action needs is gathered before AddTransition, so each early return leaves the
  // contract unchanged. Actions without a case of their own go out with an empty note and no
  // supplier.
  TQVContract* contract = Selected();
  if (!contract) return;
  const std::string userId = CommandsSession().UserId();
  // A true result means the user must agree to an override before going on. Asking now spares him
  // typing a note that would then be dropped.
  if (TContractWorkflowActions::CheckAssignee(*contract, userId, FFrame.HasPermission(PermissionActOnOthersContracts)) &&
      !CommandConfirmed(Text(SPromptOverrideApproval)))
    return;
  std::string note;
  std::string supplierId;
  std::string revisionFile;
  switch (action) {
    case contract_workflow::caReject:
      // The prompt that also takes a revision file needs both the right to edit and a document to
      // revise. In the other cases a rejection asks for a note alone, which may not be blank.
      if (FFrame.CanEditSelectedContract() && TContractWorkflowActions::HasDocumentRevision(*contract)) {
        TFormQVContractRejectPrompt prompt;
        if (!prompt.Execute()) return;
        note = prompt.RejectNotes();
        revisionFile = prompt.RevisionFile();
      } else if (!NoteLoop(SCaptionRejectContract, SPromptRejectContract, SPromptRejectNoteRequired, note)) {
        return;
      }
      break;
    case contract_workflow::caCancel:
      if (!NoteLoop(SCaptionCancelContract, SPromptCancelContract, SPromptCancelNoteRequired, note)) return;
      break;
    case contract_workflow::caSendToSupplier: {
      // Sending without a document is possible, but only once the user has confirmed it.
      if (!TContractWorkflowActions::HasDocumentRevision(*contract) && !CommandConfirmed(Text(SPromptSubmitToSupplierWithoutDocument)))
        return;
      TFormQVContractAssignToSupplier dialog;
      TContractAssignCandidates candidates;
      // Candidates are collected without showing the dialog. Exactly one is taken at once, with no
      // note; with none or several the dialog opens and supplies both the user and the note.
      dialog.CollectCandidates(*contract, true, candidates);
      if (candidates.Count() == 1) {
        supplierId = candidates.Items().front().User->GetUserID().GetAsString();
      } else {
        if (!dialog.ExecuteInMode(*contract, true)) return;
        supplierId = dialog.SelectedUserID();
        note = dialog.AssignNote();
      }
      break;
    }
    default: break;
  }
  TQVContractStateTransition& transition = TContractWorkflowActions::AddTransition(*contract, action, note, supplierId);
  // The file is attached inside the send step and ahead of the transition, which carries the
  // revision. If attaching fails, the exception skips the update and the rejection is not sent
  // without its file.
  TContractWorkflowActions::SendRecord(contract->GetStateTransitions().GetList(), transition, [&](TQVDataObject&) {
    if (!revisionFile.empty()) AttachRejectRevision(*contract, transition, revisionFile);
    UpdateDataObject(CommandsSession(), transition);
  });
  Finish(*contract);
}

void TContractManagementCommands::AttachRejectRevision(TQVContract& contract, TQVContractStateTransition& transition,
                                                       const std::string& path) {
  // Called only when the user chose a file. Raising when no callback is installed keeps the
  // rejection from going out as if there had been none.
  const TContractDocumentsEntryPoints& entry = GetContractDocumentsEntryPoints();
  if (!entry.AttachRevisionFile) throw EQuarnelError(::Translate(SContractManagementNamespace, SErrorNoDocumentRevisionClass));
  entry.AttachRevisionFile(contract, transition, path);
}

// ---- E-mail and the contract view's files -------------------------------------------------------

namespace {

// The contract's whole record: light grid rows carry no parties, documents or revisions.
TQVContract& Received(TQVContract& contract) {
  // A contract already marked as received is not requested again. The request fills the same
  // object, so pointers to the contract held by the grid see the full record too.
  if (!contract.GetReceived().GetAsBoolean()) RequestDataObject(CommandsSession(), contract);
  return contract;
}

}  // namespace

void TContractManagementCommands::EmailContract() {
  TQVContract* contract = Selected();
  if (!contract) throw EQuarnelError(Text(SErrorOnlyEmailOneContract));
  Received(*contract);
  // A contract of a type the list does not know merges no type fields.
  std::unique_ptr<TQVContractType> noType;
  TQVContractType* type = FindContractType(FFrame.ContractTypes(), contract->GetContractTypeID().GetAsString());
  if (!type) {
    // noType owns the empty type until the mail has been sent; it is declared outside this branch
    // because type only borrows the pointer.
    noType = TQVContractType::Create();
    noType->GetReceived().SetAsBoolean(true);
    type = noType.get();
  }
  TQVContractEmailHelper helper(*contract, FFrame.FieldDefinitions(), *type);
  helper.AddRecipients(2);
  helper.Send();
}

void TContractManagementCommands::OpenAttachment(const std::string& contractDocumentId, bool viewOnly) {
  TQVContract* contract = Selected();
  if (!contract) throw EQuarnelError(Text(SErrorAttachmentNoContractSelected));
  // The full record has to be there before the search, or every id would look unknown.
  TQVContractDocumentList& documents = Received(*contract).GetDocuments().GetList();
  for (int i = 0; i < documents.Count(); ++i) {
    TQVContractDocument& document = documents.GetItem(i);
    if (document.GetContractDocumentID().GetAsString() == contractDocumentId) {
      TFrameQVContractPropertiesAttachments::OpenAttachment(*contract, document, viewOnly);
      return;
    }
  }
  throw EQuarnelError(Text(SErrorContractAttachmentNotFound));
}

void TContractManagementCommands::OpenDocumentRevision(const std::string& revisionId, bool viewOnly) {
  TQVContract* contract = Selected();
  if (!contract) throw EQuarnelError(Text(SErrorDocumentNoContractSelected));
  const TContractDocumentsEntryPoints& entry = GetContractDocumentsEntryPoints();
  // Tested before Received, so that no request is made when nothing could open the revision.
  if (!entry.OpenRevision) throw EQuarnelError(Text(SErrorNoDocumentRevisionClass));
  if (!entry.OpenRevision(Received(*contract), revisionId, viewOnly))
    throw EQuarnelError(Text(SErrorContractDocumentRevisionNotFound));
}

void TContractManagementCommands::EmailAttendee(const std::string& contractPartyAttendeeId) {
  TQVContract* contract = Selected();
  if (!contract) throw EQuarnelError(Text(SErrorEmailAttendeeNoContractSelected));
  // The attendee is looked up by the id of his place on this contract, not by user id, so an id
  // taken from another contract ends in the error below.
  TQVContractPartyAttendee* attendee = Received(*contract).GetParties().FindAttendee(contractPartyAttendeeId);
  if (!attendee) throw EQuarnelError(Text(SErrorEmailAttendeeNotFound));
  const TXMLNode email = NewEmailXML(13, "", "", "");
  // Done before the form opens, so that the user starts with the recipient filled in.
  TQVContractEmailUtilities::AddRecipient(*attendee, email, 0);
  ShowSendEmailForm(LoadXML(contract->GetXML()), email, 13);
}

void TContractManagementCommands::OverrideState() {
  TQVContract* contract = Selected();
  if (!contract) return;
  TFormQVContractOverrideState dialog;
  // Must be set before Execute, since the dialog runs inside that call and needs the frame's
  // permission check by then.
  dialog.HasPermission = FFrame.HasPermission;
  if (!dialog.Execute(*contract)) return;
  // An override is kept in the same list as the ordinary workflow transitions, so the contract has
  // one history of its states.
  TQVContractStateTransition& transition =
      TContractWorkflowActions::AddOverride(*contract, dialog.NewState(), dialog.OverrideNotes());
  TContractWorkflowActions::SendRecord(contract->GetStateTransitions().GetList(), transition,
                                       [this](TQVDataObject& record) { UpdateDataObject(CommandsSession(), record); });
  Finish(*contract);
}

void TContractManagementCommands::AssignContract() {
  TQVContract* contract = Selected();
  if (!contract) return;
  TFormQVContractAssign dialog;
  if (!dialog.Execute(*contract)) return;
  // Assignments have a history of their own, apart from the state transitions, so the record is
  // sent from that list.
  TQVContractAssignedAction& assigned =
      TContractWorkflowActions::AddAssignment(*contract, dialog.SelectedUserID(), dialog.AssignNote());
  TContractWorkflowActions::SendRecord(contract->GetAssignHistory().GetList(), assigned,
                                       [this](TQVDataObject& record) { UpdateDataObject(CommandsSession(), record); });
  Finish(*contract);
}

void TContractManagementCommands::AddNote() {
  TQVContract* contract = Selected();
  if (!contract) return;
  // The signed-in user as the viewed subdomain's permission cache knows him, roles and all.
  TContractWorkflowAccess::CheckContractFeatureEditable(TFrameQVContractPropertiesLocked::CurrentUser()(), *contract,
                                                        ContractAreaNotes);
  // The result of the check above is not used, so a refusal can stop this command only by raising;
  // the editor then never opens.
  TFormQVContractNoteEditor editor;
  if (!editor.Execute(nullptr, *contract)) return;
  // Added only after the editor was accepted, so cancelling leaves no empty note on the contract.
  // The contract id is set after SetXML, which replaces the note's content and would overwrite an
  // id set earlier.
  TQVContractNote& note = contract->GetNotes().AddNote();
  note.SetXML(editor.GetNote().GetXML());
  note.GetContractID().SetAsString(contract->GetContractID().GetAsString());
  TContractWorkflowActions::SendRecord(contract->GetNotes().GetList(), note,
                                       [this](TQVDataObject& record) { UpdateDataObject(CommandsSession(), record); });
  Finish(*contract);
}

// ---- Linking and deleting -----------------------------------------------------------------------

void TContractManagementCommands::LinkSelectedContracts(bool unlink) {
  TContractGridModel& grid = FFrame.FrameContractGrid->Model();
  const std::vector<TQVContract*> selected = grid.SelectedContracts();
  if (static_cast<int>(selected.size()) > MaximumLinkedContracts)
    throw EQuarnelError(Format(Text(SErrorTooManyLinkedContracts), {MaximumLinkedContracts}));
  std::unique_ptr<TQVContractLinks> links = TQVContractLinks::Create();
  // Links each pair of selected contracts once: j starts at i + 1, so a contract is not paired
  // with itself and no pair comes back reversed. Contracts A, B and C give A-B, A-C and B-C. The
  // number grows as n * (n - 1) / 2, so 10 contracts already make 45 links; the limit above bounds
  // this.
  for (size_t i = 0; i < selected.size(); ++i)
    for (size_t j = i + 1; j < selected.size(); ++j) {
      TQVContractLink& link = links->AddLink();
      link.GetContractID().SetAsString(selected[i]->GetContractID().GetAsString());
      link.GetLinkedContractID().SetAsString(selected[j]->GetContractID().GetAsString());
      // Unlinking sends the same pairs marked as deleted.
      link.GetIsDeleted().SetAsBoolean(unlink);
    }
  UpdateDataObject(CommandsSession(), *links);
  // The copies held here do not know the new links. Clearing the flag makes Received request the
  // whole record the next time a command needs it.
  for (TQVContract* contract : selected) contract->GetReceived().SetAsBoolean(false);
  QuarnelPrompt().MessageDlg(Text(unlink ? SMessageContractsUnlinked : SMessageContractsLinked), TMsgDlgType::mtInformation,
                             TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

bool TContractManagementCommands::CanDelete() {
  TContractGridModel& grid = FFrame.FrameContractGrid->Model();
  const std::vector<TQVContract*> selected = grid.SelectedContracts();
  if (selected.empty()) return false;
  // The general permission settles the question for the whole selection. Without it every selected
  // contract must grant the right, and the first that does not makes the answer false.
  if (FFrame.HasPermission(PermissionDeleteContracts)) return true;
  // Otherwise each contract's own right, through the user's attendee on it.
  const std::string userId = GQuarnelServer ? GQuarnelServer->UserId() : std::string();
  for (TQVContract* contract : selected) {
    // A user who is not an attendee, or a missing permission cache, counts as having no right, so
    // doubt ends in a refusal.
    TQVContractPartyAttendee* attendee = contract->FindAttendeeByUser(userId, false);
    if (!attendee || !GQVPermissionsCache ||
        !GQVPermissionsCache->HasObjectPermission(&attendee->GetPermissions(), PermissionDeleteContract, 0))
      return false;
  }
  return true;
}

void TContractManagementCommands::DeleteSelected() {
  // Checked again here, so that the command does nothing without the right even if it is called
  // while its button is enabled.
  if (!CanDelete()) return;
  TContractGridModel& grid = FFrame.FrameContractGrid->Model();
  const std::string sent = grid.DeleteSelected(true);
  // An empty answer means there is nothing to take out of the tree.
  if (sent.empty()) return;
  std::unique_ptr<TQVUpdateContracts> deleted = TQVUpdateContracts::Create();
  // The deleted contracts are read back from the sent XML into a list of their own, so the
  // clean-up below does not depend on rows the grid has given up.
  deleted->SetXML(sent);
  // Out of the folders, saved searches, filters and the last search's results alike.
  TQVContractList& list = deleted->GetList();
  for (int i = 0; i < list.Count(); ++i) FFrame.FrameTreeView->RemoveContract(list.GetItem(i));
  FFrame.RefreshActivePage(true);
}

// ---- Filters ------------------------------------------------------------------------------------

void TContractManagementCommands::ApplyFiltersToContracts(const std::vector<TQVContract*>& contracts) {
  TContractGridModel& grid = FFrame.FrameContractGrid->Model();
  TContractFilterPlacement placement(grid.FilterCollection(), grid.EnabledFilters(), &FFrame.FieldDefinitions(),
                                     FFrame.Dashboard());
  // The placement gets its access to the service and to the alert window through these callbacks,
  // which have to be set before Apply runs.
  placement.Request = [](TQVDataObject& object) { RequestDataObject(CommandsSession(), object); };
  placement.Send = [](TQVDataObject& object) { UpdateDataObject(CommandsSession(), object); };
  placement.ShowAlert = [](const std::string& text, int delay) { TAlertWindowHelper::ShowAlert(text, {}, {}, {}, delay); };
  placement.Apply(contracts);
}

// ---- Import -------------------------------------------------------------------------------------

void TContractManagementCommands::UploadImportedContracts(TQVUpdateContracts& batch,
                                                          const std::vector<std::string>& confirmedFiles) {
  // A named local, so that it lasts through the uploads below; a temporary would be gone at the
  // end of this statement.
  const TContractImportFileGrant grant(confirmedFiles);
  TQVContractList& list = batch.GetList();
  {
    // The attachments' files first, so that the contracts refer to stored files.
    std::vector<TQVLibraryDocument*> documents;
    // Collects the documents of all contracts first, which gives the total the progress is
    // measured against. Attachments without an internal document have no file to upload and are
    // skipped.
    for (int i = 0; i < list.Count(); ++i) {
      TQVContractDocumentList& attached = list.GetItem(i).GetDocuments().GetList();
      for (int d = 0; d < attached.Count(); ++d)
        if (TQVLibraryDocument* document = attached.GetItem(d).GetInternalDocument()) documents.push_back(document);
    }
    if (!documents.empty()) {
      // Shown only if there are files. It ends with this block, so its wait form is closed before
      // the one for the contracts opens.
      TCommandWaitScope wait(Text(SCaptionUploadingAttachments), Text(STextUploadingAttachments));
      for (size_t i = 0; i < documents.size(); ++i) {
        TQVLibraryDocumentRevisionRoutines::UploadNewRevisionFiles(*documents[i]);
        // Counts finished documents: with 3 of them the steps are 33, 66 and 100. Multiplying
        // before dividing matters, as whole-number division would otherwise give 0 until the last
        // one.
        TCommandWaitScope::Progress(static_cast<int>((i + 1) * 100 / documents.size()));
      }
    }
  }
  TCommandWaitScope wait(Text(SCaptionUploadingContracts), Text(STextUploadingContracts));
  // Each part goes out as an update of its own. If a later part fails, the exception leaves this
  // function and nothing here takes back the parts already sent.
  UploadContractsInBatches(
      batch, [](TQVUpdateContracts& part) { UpdateDataObject(CommandsSession(), part); }, TCommandWaitScope::Progress);
}

bool TContractManagementCommands::ImportContracts() {
  TFormQVContractImport form;
  if (!form.Execute(FFrame.ContractTypes(), FFrame.FieldDefinitions())) return false;
  TQVUpdateContracts& batch = form.Batch();
  // An accepted form without contracts counts as no import, so nothing is sent or reloaded.
  if (batch.GetList().Count() == 0) return false;
  UploadImportedContracts(batch, form.ConfirmedFiles());
  // The new contracts are in the roots' lists the next time they are shown.
  TQVContractDashboard& dashboard = FFrame.Dashboard();
  dashboard.GetMyContracts().InvalidateContracts();
  dashboard.GetAllContracts().InvalidateContracts();
  std::vector<TQVContract*> imported;
  // Borrowed from the batch inside form, so these pointers must not be kept after this function
  // returns.
  for (int i = 0; i < batch.GetList().Count(); ++i) imported.push_back(&batch.GetList().GetItem(i));
  // Runs after the upload, so that the filters work on contracts the service already has.
  ApplyFiltersToContracts(imported);
  // The grid lets go of its list before the tree reloads, so that it does not go on showing one of
  // the lists invalidated above.
  FFrame.FrameContractGrid->Model().SetContractList(nullptr);
  FFrame.FrameTreeView->ReloadCurrent();
  FFrame.RefreshActivePage(true);
  return true;
}
