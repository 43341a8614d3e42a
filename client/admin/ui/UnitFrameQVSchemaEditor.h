#pragma once
// Edits one custom-field schema of the subdomain: its sections and the fields placed on them in
// the schema tree, the selected schema, section or field definition in the inspector beside it.
// The owner creates, loads, saves and frees the schema and the definitions; leaving an object
// that does not validate is refused with the object's own message.

#include <string>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QToolBar;
class QToolButton;

inline constexpr const char* SPromptDeleteSection =
    "_CPromptDeleteSection|Are you sure you want to remove the entire section and all of its contents?";
inline constexpr const char* SPromptDeleteField = "_CPromptDeleteField|Are you sure you want to remove the currently selected field?";
inline constexpr const char* SInvalidObjectToDelete = "Invalid object to delete";

class TFrameQVSchemaEditor : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSchemaEditor(QWidget* owner = nullptr);
  ~TFrameQVSchemaEditor() override;

  // Neither is owned. A stored schema not yet received complete is requested first; an error
  // there is raised to the owner.
  void Load(TQVSchema& schema, TQVSchemaFieldDefinitions& fieldDefinitions);
  void SetShowNumbers(bool value);
  void SetShowDisplayNames(bool value);
  // Applies the inspector's edits and checks the selected object; a failure is shown in an
  // error box (a silent abort shows nothing).
  bool Validate();
  void NewSection();
  void NewField();
  void RemoveSelected();
  void UpdateActions();

  QToolBar* ToolBar;
  QToolButton* ButtonNewSection;
  QToolButton* ButtonNewField;
  QToolButton* ButtonRemove;
  QWidget* PanelTreeView;
  TFrameQVSchemaTreeView* FrameSchemaTreeView;
  TFrameQVContractInspector* FrameInspector;
  TActionList* ActionList;
  TAction* ActionNewSection;
  TAction* ActionNewField;
  TAction* ActionRemove;

private:
  // Raises the object's message when the selection does not validate.
  bool CheckSelection();
  void SchemaTreeChanging(TTreeNode* node, bool& allowChange);
  void SchemaTreeChange(TTreeNode* node);
  TQVSchemaFieldDefinition* DefinitionOf(TQVSchemaField& field) const;

  TQVSchema* FSchema = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  bool FRemoving = false;
};
