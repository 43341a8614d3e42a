/*
 * Carries out the server object's requests to the user: password prompts, messages, confirmations,
 * wait form, cursor and upgrade offers. InstallShellQuarnelServerUI puts the single instance in
 * place once the server object exists. Requests that concern the main window go through FHooks,
 * and a hook that is not set is skipped or answered with an empty node.
 */
#include "client/shell/ui/UnitShellQuarnelServerUI.h"

#include <QApplication>
#include <QCursor>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelUpgrade.h"
#include "client/shell/ui/UnitPasswordDialog.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The wait form's "find folder" animation.
constexpr int WaitAnimation = 1;

TMsgDlgType MessageType(TQuarnelMessageKind kind) {
  switch (kind) {
    case TQuarnelMessageKind::mkWarning: return TMsgDlgType::mtWarning;
    case TQuarnelMessageKind::mkError: return TMsgDlgType::mtError;
    case TQuarnelMessageKind::mkInformation: break;
  }
  // Information, and any value outside the cases above, ends up here.
  return TMsgDlgType::mtInformation;
}

}  // namespace

void ShowShellWaitForm(const std::string& caption, const std::string& text) {
  ::ShowWaitForm(caption, text, false, WaitAnimation);
  // Lets the form paint before the caller goes on with work that may block the event loop. Other
  // pending events are handled too, so their handlers can run inside this call.
  QCoreApplication::processEvents();
}

void ShowShellMessage(const std::string& text, TQuarnelMessageKind kind) {
  MessageDlg(text, MessageType(kind), TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

bool TShellQuarnelServerUI::PromptPassword(const std::string& prompt, std::string& password, int& saveState) {
  auto dialog = CreateForm<TPasswordDialog>();
  return dialog->ExecutePrompt(prompt, password, saveState);
}

bool TShellQuarnelServerUI::ShowBusyCursor() {
  // An override cursor already in place is left alone. Qt stacks these cursors and
  // RestoreDefaultCursor pops one, so it should be called only after a true result; otherwise it
  // removes another caller's cursor.
  if (QApplication::overrideCursor() != nullptr) return false;
  QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  return true;
}

void TShellQuarnelServerUI::RestoreDefaultCursor() { QApplication::restoreOverrideCursor(); }

void TShellQuarnelServerUI::ShowWaitForm(const std::string& caption, const std::string& text) {
  ShowShellWaitForm(caption, text);
}

void TShellQuarnelServerUI::HideWaitForm() { ::HideWaitForm(); }

void TShellQuarnelServerUI::ShowMessage(const std::string& text, TQuarnelMessageKind kind) {
  ShowShellMessage(text, kind);
}

bool TShellQuarnelServerUI::Confirm(const std::string& text) {
  // Anything other than OK counts as a refusal.
  return MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
         mrOk;
}

bool TShellQuarnelServerUI::OfferUpgrade(const std::string& href, bool required) {
  if (!GQuarnelServer) return false;
  TQuarnelUpgrade upgrade(*GQuarnelServer);
  // The hook is looked up when the upgrade asks for the close, not when the callback is set.
  upgrade.SetOnCloseMainWindow([this] {
    if (FHooks.CloseMainWindow) FHooks.CloseMainWindow();
  });
  return upgrade.OfferUpgrade(href, required);
}

TXMLNode TShellQuarnelServerUI::CurrentConnectionNode() {
  return FHooks.CurrentConnectionNode ? FHooks.CurrentConnectionNode() : TXMLNode();
}

void TShellQuarnelServerUI::ConnectionNodeChanged(const TXMLNode& connection) {
  if (FHooks.ConnectionNodeChanged) FHooks.ConnectionNodeChanged(connection);
}

TXMLNode TShellQuarnelServerUI::LoadConnectionsDocument() {
  // No file name, a missing file and a load that raises a standard exception all give the same
  // empty node, so the caller cannot tell them apart.
  if (GConnectionsFile.empty() || !FileExists(NormalizePath(GConnectionsFile))) return {};
  try {
    return LoadDataFile(GConnectionsFile);
  } catch (const std::exception&) {
    return {};
  }
}

void TShellQuarnelServerUI::SaveConnections() {
  if (FHooks.SaveConnections) FHooks.SaveConnections();
}

TShellQuarnelServerUI& ShellQuarnelServerUI() {
  // Created on first use and kept until the program ends, so the address given to SetUI does not
  // dangle while the program runs.
  static TShellQuarnelServerUI ui;
  return ui;
}

bool InstallShellQuarnelServerUI() {
  // Only the null UI is replaced; one installed earlier is kept and the result is false, as it is
  // when there is no server object yet.
  if (!GQuarnelServer || &GQuarnelServer->UI() != &NullQuarnelServerUI()) return false;
  GQuarnelServer->SetUI(&ShellQuarnelServerUI());
  return true;
}
