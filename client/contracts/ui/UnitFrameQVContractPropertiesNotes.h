#pragma once
// The "Notes" tab: the contract's notes rendered by "contracts\qvcontractnotes.xsl", and
// "Contract Note", the small dialog a note is written in (the workflow actions use it too).
// Notes are only ever added here, never edited or removed.

#include <memory>
#include <string>

#include "client/contracts/ui/IContractPropertiesTab.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QPlainTextEdit;
class TAction;
class TActionList;
class TFrameQVContractPropertiesLocked;
class TQVContractNote;
class TQVDataObjectWebBrowserTransformer;

inline constexpr const char* SContractNotesStyleSheet = "contracts/qvcontractnotes.xsl";

class TFormQVContractNoteEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractNoteEditor(QWidget* owner = nullptr);
  ~TFormQVContractNoteEditor() override;

  // Prepares the private note (a copy of the given one, or a new one for the contract) and runs
  // modally; true on Finish.
  bool Execute(TQVContractNote* note, TQVContract& contract);
  void Prepare(TQVContractNote* note, TQVContract& contract);
  TQVContractNote& GetNote() const { return *FNote; }
  // Stores the memo and validates; a problem is shown and the editor stays open.
  void ActionFinishExecute();

  QPlainTextEdit* MemoNotes;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionCancel;
  TAction* ActionHelp;

private:
  std::unique_ptr<TQVContractNote> FNote;
};

class TFrameQVContractPropertiesNotes : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesNotes(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameQVContractPropertiesNotes() override;

  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void SaveToContract() override {}
  bool ValidateTab(bool) override { return true; }
  QWidget* TabWidget() override { return this; }

  void Render();
  void ActionAddNoteExecute();
  void UpdateActions();
  const std::string& ViewHtml() const { return FHtml; }

  TFrameQVContractPropertiesLocked* FrameLocked;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionAddNote;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionHelp;

private:
  TQVContract* FContract = nullptr;
  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::string FHtml;
};
