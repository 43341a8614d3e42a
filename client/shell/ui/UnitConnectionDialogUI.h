#pragma once
// What the connection dialogs give their private sessions to ask and show: the shared wait form
// and message boxes through the prompt, everything else (busy cursor, password prompts, upgrade
// offers, the tree's connection node) from the global session's UI.

#include <string>

#include "client/core/UnitQuarnelServerUI.h"

class TConnectionDialogUI : public IQuarnelServerUI {
public:
  // base: the UI the other questions go to; nullptr: the global session's (or the null UI).
  explicit TConnectionDialogUI(IQuarnelServerUI* base = nullptr) : FBase(base) {}

  bool PromptPassword(const std::string& prompt, std::string& password, int& saveState) override;
  bool ShowBusyCursor() override;
  void RestoreDefaultCursor() override;
  // The shared wait form with its animation and no progress bar; pending events are processed
  // so that it paints before the synchronous request.
  void ShowWaitForm(const std::string& caption, const std::string& text) override;
  void HideWaitForm() override;
  void ShowMessage(const std::string& text, TQuarnelMessageKind kind) override;
  bool Confirm(const std::string& text) override;
  bool OfferUpgrade(const std::string& href, bool required) override;
  TXMLNode CurrentConnectionNode() override;
  void ConnectionNodeChanged(const TXMLNode& connection) override;
  TXMLNode LoadConnectionsDocument() override;
  void SaveConnections() override;

private:
  IQuarnelServerUI& Base() const;
  IQuarnelServerUI* FBase;
};
