/*
 * Answers a connection dialog's user-interface calls by showing wait forms and messages through
 * the shell's own functions and handing everything else, results included, to the interface that
 * Base picks.
 */
#include "client/shell/ui/UnitConnectionDialogUI.h"

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/shell/ui/UnitShellQuarnelServerUI.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// Chosen anew on each call; the account services' interface is asked for only while FBase is
// unset.
IQuarnelServerUI& TConnectionDialogUI::Base() const { return FBase ? *FBase : AccountServicesUI(); }

bool TConnectionDialogUI::PromptPassword(const std::string& prompt, std::string& password, int& saveState) {
  return Base().PromptPassword(prompt, password, saveState);
}

bool TConnectionDialogUI::ShowBusyCursor() { return Base().ShowBusyCursor(); }

void TConnectionDialogUI::RestoreDefaultCursor() { Base().RestoreDefaultCursor(); }

// Bypasses Base, so an interface set in FBase does not see wait forms; ShowMessage does the same.
void TConnectionDialogUI::ShowWaitForm(const std::string& caption, const std::string& text) {
  ShowShellWaitForm(caption, text);
}

// The leading :: selects the free function; without it the method would call itself endlessly.
void TConnectionDialogUI::HideWaitForm() { ::HideWaitForm(); }

void TConnectionDialogUI::ShowMessage(const std::string& text, TQuarnelMessageKind kind) {
  ShowShellMessage(text, kind);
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

// No document is passed along, so Base itself must know what to save.
void TConnectionDialogUI::SaveConnections() { Base().SaveConnections(); }
