#pragma once
// The "General Information *" and "Contract Fields *" tabs of the contract properties dialog.
// General edits the contract's type, name and description; Contract Fields the values of the
// fields the type's schema defines. An auto-name type names its contracts from one of its fields:
// the name cannot be typed then, and that field becomes required in Contract Fields.

#include <functional>
#include <memory>
#include <string>

#include "client/contracts/ui/IContractPropertiesTab.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TFrameQVContractPropertiesLocked;
class TFrameQVSchemaInstanceInspector;
class TQVContractType;

// The white header of a properties tab with its title and description, added to layout.
QWidget* AddContractPropertiesHeader(QWidget* tab, QBoxLayout* layout, const std::string& title,
                                     const std::string& description);

class TFrameQVContractPropertiesGeneral : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesGeneral(QWidget* parent = nullptr);

  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void SaveToContract() override;
  bool ValidateTab(bool raiseErrors) override;
  QWidget* TabWidget() override { return this; }

  TQVContractType* SelectedType() const;
  void ComboBoxContractTypeChange();

  // Fired when the user picks another type, after the name was shown again.
  std::function<void(TFrameQVContractPropertiesGeneral* sender, TQVContractType* type)> OnContractTypeChanged;

  TFrameQVContractPropertiesLocked* FrameLocked;
  QComboBox* ComboBoxContractType;
  QLineEdit* EditContractName;
  QPlainTextEdit* MemoContractDescription;

private:
  void ShowName();
  void UpdateEnabled();

  TQVContract* FContract = nullptr;
  TQVContractTypes* FTypes = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  bool FFilling = false;
  // The user typed into the name since the tab was loaded, and what.
  bool FNameModified = false;
  std::string FTypedName;
};

class TFrameQVContractPropertiesFields : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesFields(QWidget* parent = nullptr);
  ~TFrameQVContractPropertiesFields() override;

  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void SaveToContract() override;
  bool ValidateTab(bool raiseErrors) override;
  QWidget* TabWidget() override { return this; }

  // The tab's own copy of the contract's type (null while no type is chosen).
  TQVContractType* TypeCopy() const { return FTypeCopy.get(); }

  TFrameQVContractPropertiesLocked* FrameLocked;
  TFrameQVSchemaInstanceInspector* FrameInspector;
  TActionList* ActionList;
  TAction* ActionExpandAll;
  TAction* ActionCollapseAll;

private:
  TQVContract* FContract = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TQVContractType> FTypeCopy;
};
