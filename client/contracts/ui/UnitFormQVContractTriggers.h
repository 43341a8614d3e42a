#pragma once
// "Triggers": the triggers of one contract type, edited in the contract Triggers frame over a
// temporary contract that carries them. OK hands back the type's trigger collection.

#include <memory>

#include "client/contracts/UnitContractTriggerEditing.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class TFrameQVContractPropertiesTriggers;

class TFormQVContractTriggers : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractTriggers(QWidget* owner = nullptr);
  ~TFormQVContractTriggers() override;

  bool Execute(TQVContractType& contractType, TQVSchemaFieldDefinitions* definitions);
  // What Execute does before the window shows.
  void Open(TQVContractType& contractType, TQVSchemaFieldDefinitions* definitions);
  void ButtonOKClick();
  TQVContractTriggers* Triggers() const { return FTriggers.get(); }
  TQVContract& TemporaryContract() const { return *FContract; }

  TFrameQVContractPropertiesTriggers* FrameTriggers;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  std::unique_ptr<TQVContractType> FContractType;
  std::unique_ptr<TQVContract> FContract;
  std::unique_ptr<TQVContractTypes> FContractTypes;
  std::unique_ptr<TQVContractTriggers> FTriggers;
};
