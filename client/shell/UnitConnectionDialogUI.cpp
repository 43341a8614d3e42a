/*
 * Answers the connection dialog's user-interface requests. Most of them, such as password,
 * confirmation, upgrade and the stored connections, go unchanged to the object Base() picks, while
 * the wait form and plain messages are shown here directly.
 */
#include "client/shell/UnitConnectionDialogUI.h"

#include <QCoreApplication>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/UnitQuarnelShellUtilitiesUI.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The wait form's "find folder" animation.
constexpr int WaitAnimation = 1;

// A value outside the listed kinds also ends up as information, because that return stands after
// the switch.
TMsgDlgType MessageType(TQuarnelMessageKind kind) {
  switch (kind) {
    case TQuarnelMessageKind::mkWarning: return TMsgDlgType::mtWarning;
    case TQuarnelMessageKind::mkError: return TMsgDlgType::mtError;
    case TQuarnelMessageKind::mkInformation: break;
  }
  return TMsgDlgType::mtInformation;
}

}  // namespace

// Chosen afresh on each call: FBase when it is set, otherwise the account services' UI.
IQuarnelServerUI& TConnectionDialogUI::Base() const { return FBase ? *FBase : AccountServicesUI(); }

bool TConnectionDialogUI::PromptPassword(const std::string& prompt, std::string& password, int& saveState) {
  return Base().PromptPassword(prompt, password, saveState);
}

bool TConnectionDialogUI::ShowBusyCursor() { return Base().ShowBusyCursor(); }

void TConnectionDialogUI::RestoreDefaultCursor() { Base().RestoreDefaultCursor(); }

// The leading :: is needed, since the unqualified name would find this member instead of the free
// function.
void TConnectionDialogUI::ShowWaitForm(const std::string& caption, const std::string& text) {
  ::ShowWaitForm(caption, text, false, WaitAnimation);
  // Handles pending events once so the form can paint before the caller carries on; other queued
  // events are handled here too.
  QCoreApplication::processEvents();
}

void TConnectionDialogUI::HideWaitForm() { ::HideWaitForm(); }

void TConnectionDialogUI::ShowMessage(const std::string& text, TQuarnelMessageKind kind) {
  MessageDlg(text, MessageType(kind), TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

bool TConnectionDialogUI::Confirm(const std::string& text) { return Base().Confirm(text); }

bool TConnectionDialogUI::OfferUpgrade(const std::string& href, bool required) {
  return Base().OfferUpgrade(href, required);
}

TXMLNode TConnectionDialogUI::CurrentConnectionNode() { return Base().CurrentConnectionNode(); }

void TConnectionDialogUI::ConnectionNodeChanged(const TXMLNode& connection) {
  Base().ConnectionNodeChanged(connection);
}

TXMLNode TConnectionDialogUI::LoadConnectionsDocument() { return Base().LoadConnectionsDocument(); }

void TConnectionDialogUI::SaveConnections() { Base().SaveConnections(); }
