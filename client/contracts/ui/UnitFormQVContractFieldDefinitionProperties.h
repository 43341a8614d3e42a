#pragma once
// "Contract Field": one contract field definition created or edited through the contract
// inspector. The dialog edits a copy; its result is a new object of the chosen field type's
// class, which the caller puts into its collection.

#include <memory>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class TFrameQVContractInspector;

inline constexpr const char* SErrorNoDisplayName = "_CErrorNoDisplayName|Please enter a valid display name.";

class TFormQVContractFieldDefinitionProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractFieldDefinitionProperties(QWidget* owner = nullptr);
  ~TFormQVContractFieldDefinitionProperties() override;

  // A copy of the definition (a new short text field without one), modally; true on OK.
  bool Execute(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& definitions);
  // Prepares the dialog without showing it.
  void Open(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& definitions);
  // The result once Finish succeeded.
  TQVSchemaFieldDefinition* Definition() const { return FResult.get(); }
  TQVSchemaFieldDefinition* Working() const { return FWorking.get(); }
  void ActionFinishExecute();
  void ActionCancelExecute();

  TFrameQVContractInspector* FrameInspector;
  QPushButton* ButtonFinish;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
  QPushButton* ButtonBack;

private:
  std::unique_ptr<TQVSchemaFieldDefinition> FWorking;
  std::unique_ptr<TQVSchemaFieldDefinition> FResult;
};
