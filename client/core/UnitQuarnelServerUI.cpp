/*
 * Plays the desktop shell from prepared data: a question takes the front entry of its queue, and
 * an exhausted queue counts as a refusal. Each override logs its call before it decides anything,
 * so refused calls show up in Calls too. The flags and counters beside the log hold state a test
 * can check directly, such as the wait-form depth.
 */
#include "client/core/UnitQuarnelServerUI.h"

IQuarnelServerUI& NullQuarnelServerUI() {
  static TNullQuarnelServerUI instance;
  return instance;
}

bool TScriptedQuarnelServerUI::PromptPassword(const std::string& prompt, std::string& password,
                                              int& saveState) {
  Calls.push_back("PromptPassword " + prompt + " " + std::to_string(saveState));
  PromptSaveStates.push_back(saveState);
  if (PasswordAnswers.empty()) return false;
  TPasswordAnswer answer = PasswordAnswers.front();
  PasswordAnswers.pop_front();
  // A refused prompt still uses up its queue entry, and the caller's password and saveState stay
  // as they came in.
  if (!answer.Ok) return false;
  password = answer.Password;
  // As the dialog does: the box decides only when it was offered.
  if (saveState != PasswordSaveStateNotOffered) saveState = answer.SaveState;
  return true;
}

bool TScriptedQuarnelServerUI::ShowBusyCursor() {
  Calls.push_back("ShowBusyCursor");
  // A second request while the busy cursor is shown returns false, so only the caller that got
  // true owes the restore.
  if (!CursorIsDefault || BusyCursorShown) return false;
  BusyCursorShown = true;
  ++BusyCursorShows;
  return true;
}

void TScriptedQuarnelServerUI::RestoreDefaultCursor() {
  Calls.push_back("RestoreDefaultCursor");
  BusyCursorShown = false;
}

void TScriptedQuarnelServerUI::ShowWaitForm(const std::string& caption, const std::string& text) {
  Calls.push_back("ShowWaitForm " + caption + " " + text);
  ++WaitFormDepth;
}

void TScriptedQuarnelServerUI::HideWaitForm() {
  Calls.push_back("HideWaitForm");
  // An unmatched hide is logged but leaves the depth at 0 instead of making it negative.
  if (WaitFormDepth > 0) --WaitFormDepth;
}

void TScriptedQuarnelServerUI::ShowMessage(const std::string& text, TQuarnelMessageKind kind) {
  Calls.push_back("ShowMessage " + std::to_string(static_cast<int>(kind)) + " " + text);
}

bool TScriptedQuarnelServerUI::Confirm(const std::string& text) {
  Calls.push_back("Confirm " + text);
  if (ConfirmAnswers.empty()) return false;
  const bool answer = ConfirmAnswers.front();
  ConfirmAnswers.pop_front();
  return answer;
}

bool TScriptedQuarnelServerUI::OfferUpgrade(const std::string& href, bool required) {
  Calls.push_back("OfferUpgrade " + href + " " + (required ? "1" : "0"));
  if (UpgradeAnswers.empty()) return false;
  const bool answer = UpgradeAnswers.front();
  UpgradeAnswers.pop_front();
  return answer;
}

TXMLNode TScriptedQuarnelServerUI::CurrentConnectionNode() {
  Calls.push_back("CurrentConnectionNode");
  return CurrentConnection;
}

void TScriptedQuarnelServerUI::ConnectionNodeChanged(const TXMLNode& connection) {
  Calls.push_back("ConnectionNodeChanged " + connection.GetAttribute("name"));
  ++ConnectionNodeChangedCount;
}

TXMLNode TScriptedQuarnelServerUI::LoadConnectionsDocument() {
  Calls.push_back("LoadConnectionsDocument");
  return ConnectionsDocument;
}

void TScriptedQuarnelServerUI::SaveConnections() {
  Calls.push_back("SaveConnections");
  ++SaveConnectionsCount;
}

int TScriptedQuarnelServerUI::CountCalls(const std::string& prefix) const {
  int count = 0;
  for (const std::string& call : Calls) {
    // compare clips the range to the length of the call, so a call shorter than the prefix does
    // not match. An empty prefix counts every call.
    if (call.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}
