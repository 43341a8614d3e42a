#pragma once
// What the contract properties dialog asks of each of its tabs. The dialog loads every tab at
// start and again when the tab becomes the active page, saves a tab before leaving it and
// validates it before moving forward and on Finish. A tab that edits the contract directly has
// nothing to save; a tab that cannot be wrong is always valid.

#include <functional>

class QWidget;
class TQVContract;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;

// Everything a tab may need when it is (re)loaded; each tab takes what it uses.
struct TContractPropertiesTabLoad {
  // The dialog's working copy (never null while the dialog runs).
  TQVContract* Contract = nullptr;
  // Owned by the dialog's caller.
  TQVContractTypes* ContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FieldDefinitions = nullptr;
  // The lock state the tab's banner starts in.
  bool Locked = true;
  // Tabs that render a browser view render only while they are the active page.
  bool IsActivePage = false;
};

class IContractPropertiesTab {
public:
  virtual ~IContractPropertiesTab() = default;

  virtual void LoadContract(const TContractPropertiesTabLoad& load) = 0;
  // Writes the tab's controls into the working copy.
  virtual void SaveToContract() = 0;
  // True when the tab's content may be kept; with raiseErrors the first problem is raised.
  virtual bool ValidateTab(bool raiseErrors) = 0;
  // Files the tab keeps for the contract (new revisions), uploaded after OK and before the
  // contract is sent, so that the contract refers to stored files.
  virtual void UploadPendingFiles() {}
  // The widget the dialog places on the tab's sheet.
  virtual QWidget* TabWidget() = 0;

  // Fired after the user locked (true) or unlocked (false) the tab's area.
  std::function<void(IContractPropertiesTab* sender, bool locked)> OnLockChanged;
  // Fired when the tab has stored the contract's field values on its own (document generation
  // of a new contract), so that the dialog reloads the Contract Fields tab.
  std::function<void(IContractPropertiesTab* sender)> OnContractPrepared;
};
