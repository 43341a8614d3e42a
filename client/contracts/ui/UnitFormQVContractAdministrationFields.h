#pragma once
// "Contract Fields": the Contract Fields page in a small window of its own, over a working copy
// of the field definitions brought up to the service's state. On OK the caller sends
// Definitions and copies the answer back.

#include <memory>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class TFrameQVContractAdministrationFields;

class TFormQVContractAdministrationFields : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractAdministrationFields(QWidget* owner = nullptr);
  ~TFormQVContractAdministrationFields() override;

  bool Execute(TQVSchemaFieldDefinitions& definitions);
  void Open(TQVSchemaFieldDefinitions& definitions);
  TQVSchemaFieldDefinitions* Definitions() const { return FDefinitions.get(); }
  void ActionFinishExecute();
  void ActionCancelExecute();

  TFrameQVContractAdministrationFields* FrameFields;
  QPushButton* ButtonFinish;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
  QPushButton* ButtonBack;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TQVSchemaFieldDefinitions> FDefinitions;
};
