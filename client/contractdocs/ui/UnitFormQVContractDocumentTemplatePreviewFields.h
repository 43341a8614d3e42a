#pragma once
// "Select Contract Fields": trial values for the preview contract's custom fields, on a copy of
// the contract handed back on OK. Trial values need not be complete, so nothing is validated.

#include <memory>

#include "client/contracts/UnitQVContract.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPushButton;
class TFrameQVSchemaInstanceInspector;
class TQVContractType;
class TQVSchemaFieldDefinitions;

class TFormQVContractDocumentTemplatePreviewFields : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractDocumentTemplatePreviewFields(QWidget* owner = nullptr);
  ~TFormQVContractDocumentTemplatePreviewFields() override;

  // True when closed with OK; the copy then holds the values entered.
  bool Execute(TQVContract& contract, TQVContractType& contractType, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Binds the inspector to a fresh copy without showing the window.
  void Load(TQVContract& contract, TQVContractType& contractType, TQVSchemaFieldDefinitions* fieldDefinitions);
  TQVContract& GetContract() { return *FContract; }
  void ButtonOKClick();

  QLabel* LabelHeader;
  QLabel* LabelHeaderText;
  TFrameQVSchemaInstanceInspector* FrameInspector;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  std::unique_ptr<TQVContract> FContract;
  TQVContractType* FContractType = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
};
