/*
 * Edits a schema with a tree of sections and fields on the left and an inspector for the selected
 * object on the right. Selecting a node drives the flow: SchemaTreeChanging saves and validates
 * the object being left and can veto the move, then SchemaTreeChange loads the new one into the
 * inspector. Adding also validates first, while removing sets FRemoving to bypass that check. The
 * schema and its field definitions belong to the caller, and Load must supply them before there is
 * anything to edit.
 */
#include "client/admin/ui/UnitFrameQVSchemaEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFrameQVSchemaEditor::TFrameQVSchemaEditor(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVSchemaEditor");
  ActionList = new TActionList(this, "ActionList");
  ActionNewSection = ActionList->AddAction("ActionNewSection", TranslatedText("New &Section"),
                                           [this](TAction*) { NewSection(); });
  ActionNewField =
      ActionList->AddAction("ActionNewField", TranslatedText("New &Field"), [this](TAction*) { NewField(); });
  ActionRemove = ActionList->AddAction("ActionRemove", TranslatedText("&Remove"), [this](TAction*) {
    RemoveSelected();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The default action gives the button its text and enabled state and runs on a click, so
  // UpdateActions needs to touch only the actions.
  const auto button = [this](TAction* action, const char* name) {
    auto* result = new QToolButton(ToolBar);
    result->setObjectName(name);
    result->setDefaultAction(action);
    ToolBar->addWidget(result);
    return result;
  };
  ButtonNewSection = button(ActionNewSection, "ButtonNewSection");
  ButtonNewField = button(ActionNewField, "ButtonNewField");
  ButtonRemove = button(ActionRemove, "ButtonRemove");
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setChildrenCollapsible(false);
  PanelTreeView = new QWidget(splitter);
  PanelTreeView->setObjectName("PanelTreeView");
  auto* panel = new QVBoxLayout(PanelTreeView);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  auto* caption = new QLabel(QString::fromStdString(TranslatedText("Fields")), PanelTreeView);
  caption->setObjectName("LabelFields");
  caption->setContentsMargins(4, 2, 4, 2);
  panel->addWidget(caption);
  FrameSchemaTreeView = new TFrameQVSchemaTreeView(PanelTreeView);
  panel->addWidget(FrameSchemaTreeView);
  FrameInspector = new TFrameQVContractInspector(splitter);
  splitter->addWidget(PanelTreeView);
  splitter->addWidget(FrameInspector);
  // Extra width goes to the inspector at index 1, while the tree keeps its size.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({216, 400});
  layout->addWidget(splitter, 1);
  UpdateActions();
}

// The tree is a child widget and is destroyed after this body, in the base class. Detaching the
// callbacks keeps a selection change during that teardown from reaching a frame that is already
// partly destroyed.
TFrameQVSchemaEditor::~TFrameQVSchemaEditor() {
  FrameSchemaTreeView->OnChanging = nullptr;
  FrameSchemaTreeView->OnChange = nullptr;
}

// Only pointers to both objects are kept, so they must outlive their use here. The definitions and
// callbacks are set before SetSchema, so that a selection made while the tree is filled can
// already find its definition and reach the inspector.
void TFrameQVSchemaEditor::Load(TQVSchema& schema, TQVSchemaFieldDefinitions& fieldDefinitions) {
  FFieldDefinitions = &fieldDefinitions;
  FrameInspector->FieldDefinitions = &fieldDefinitions;
  FSchema = &schema;
  // A stored schema that has not been received yet is fetched from the server first; a new one has
  // nothing to fetch.
  if (!schema.IsNew() && !schema.GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, schema);
  FrameSchemaTreeView->OnChanging = [this](QObject*, TTreeNode* node, bool& allow) { SchemaTreeChanging(node, allow); };
  FrameSchemaTreeView->OnChange = [this](QObject*, TTreeNode* node) { SchemaTreeChange(node); };
  FrameSchemaTreeView->SetSchema(&schema, &fieldDefinitions);
  UpdateActions();
}

void TFrameQVSchemaEditor::SetShowNumbers(bool value) { FrameSchemaTreeView->SetShowNumbers(value); }
void TFrameQVSchemaEditor::SetShowDisplayNames(bool value) { FrameSchemaTreeView->SetShowDisplayNames(value); }

// A field refers to its definition by ID only. The result is null before Load or when the ID is
// not among the definitions, so callers have to test it.
TQVSchemaFieldDefinition* TFrameQVSchemaEditor::DefinitionOf(TQVSchemaField& field) const {
  return FFieldDefinitions ? FFieldDefinitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString()) : nullptr;
}

// Checks the selected object in the tree; with nothing selected there is nothing to refuse and the
// answer is true. Failure comes in two forms, a false result or an exception, and Validate merges
// them into one.
bool TFrameQVSchemaEditor::CheckSelection() {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  if (!helper || !helper->DataObject()) return true;
  // Edits still pending in the inspector must reach the objects before these are validated.
  FrameInspector->SaveAll();
  auto* fieldHelper = dynamic_cast<TTreeNodeHelperSchemaField*>(helper);
  TQVSchemaFieldDefinition* definition = fieldHelper ? DefinitionOf(fieldHelper->Field()) : nullptr;
  // The inspector edits the definition, not the field, so the required flag is copied over: a
  // definition required for the schema type makes the field required too. This precedes the
  // field's validation, which then sees the current value.
  if (fieldHelper && definition)
    fieldHelper->Field().GetIsRequired().SetAsBoolean(definition->GetIsRequiredForSchemaType().GetAsBoolean());
  if (!helper->DataObject()->Validate()) return false;
  if (definition) {
    try {
      definition->Validate();
    } catch (const ESchemaFieldTypeMismatch&) {
      // A stored type its class does not carry is no fault of the user's.
    }
  }
  return true;
}

bool TFrameQVSchemaEditor::Validate() {
  try {
    return CheckSelection();
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return false;
  }
}

void TFrameQVSchemaEditor::SchemaTreeChanging(TTreeNode*, bool& allowChange) {
  // Deleting a node can move the selection. Validating then would check the very object being
  // removed and could block its removal, so allowChange is left as it came.
  if (FRemoving) return;
  allowChange = Validate();
  // The check has just saved the inspector's edits, so the node being left is redrawn to show
  // them.
  if (allowChange)
    if (TTreeNodeHelper* left = FrameSchemaTreeView->SelectedHelper()) left->RefreshNode();
}

// Picks the inspector's content by the kind of helper. A field is edited through its definition; a
// null helper matches no branch and leaves the inspector as it is.
void TFrameQVSchemaEditor::SchemaTreeChange(TTreeNode* node) {
  TTreeNodeHelper* helper = FrameSchemaTreeView->NodeHelper(node);
  if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    if (TQVSchemaFieldDefinition* definition = DefinitionOf(field->Field())) FrameInspector->EditFieldDefinition(*definition);
  } else if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    FrameInspector->EditSection(page->Page());
  } else if (auto* schema = dynamic_cast<TTreeNodeHelperSchema*>(helper)) {
    FrameInspector->EditSchema(schema->Schema());
  }
  UpdateActions();
}

void TFrameQVSchemaEditor::UpdateActions() {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  ActionNewSection->SetEnabled(true);
  ActionNewField->SetEnabled(FrameSchemaTreeView->IsPageSelected());
  // A cast of a null helper gives null, so Remove is disabled without a selection as well as on
  // the schema's own node.
  ActionRemove->SetEnabled(dynamic_cast<TTreeNodeHelperSchemaPage*>(helper) ||
                           dynamic_cast<TTreeNodeHelperSchemaField*>(helper));
}

void TFrameQVSchemaEditor::NewSection() {
  // The current object must be valid before a section is added, because selecting the new page
  // means leaving that object.
  if (!FSchema || !Validate()) return;
  if (TTreeNodeHelperSchemaPage* page = FrameSchemaTreeView->AddPage()) {
    FrameSchemaTreeView->TreeView->SetSelected(page->Node());
    // Focus follows the selection, since it is the selection change that puts the new page into
    // the inspector.
    FrameInspector->FocusInspector();
  }
}

void TFrameQVSchemaEditor::NewField() {
  if (!FSchema || !FFieldDefinitions || !Validate()) return;
  TTreeNodeHelper* selected = FrameSchemaTreeView->SelectedHelper();
  // The search goes up from the selected node, so the new field lands in the page that holds it;
  // without such a page nothing is created.
  TTreeNodeHelperSchemaPage* page = selected ? selected->FindAncestor<TTreeNodeHelperSchemaPage>() : nullptr;
  if (!page) return;
  std::unique_ptr<TQVShortTextSchemaFieldDefinition> created =
      TQVShortTextSchemaFieldDefinition::CreateNewChild(*FFieldDefinitions);
  // The new definition takes its schema type from the collection it is about to join.
  created->GetSchemaTypeID().SetAsInteger(FFieldDefinitions->GetSchemaTypeID().GetAsInteger());
  const int index = FFieldDefinitions->Add(std::move(created));
  // Add takes ownership and leaves created empty, so the definition is fetched again through the
  // returned index.
  TQVSchemaFieldDefinition& definition = FFieldDefinitions->GetDefinitions().GetItem(index);
  // At the end of the page that holds the selection, not after a selected field.
  if (TTreeNodeHelperSchemaField* field = FrameSchemaTreeView->AddField(definition, page->Node())) {
    FrameSchemaTreeView->TreeView->SetSelected(field->Node());
    FrameInspector->FocusInspector();
  }
}

// Asks for confirmation, points the inspector at the parent object, and only then deletes, so that
// the inspector does not hold on to something about to be freed. Declining leaves everything as it
// was.
void TFrameQVSchemaEditor::RemoveSelected() {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  const TMsgDlgButtons okCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
  if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    if (MessageDlg(TranslatedText(SPromptDeleteSection), TMsgDlgType::mtConfirmation, okCancel) != mrOk) return;
    // The inspector lets go of the page before a new one is freed.
    FrameInspector->EditSchema(page->Schema());
    FRemoving = true;
    try {
      FrameSchemaTreeView->DeletePage(page);
    } catch (...) {
      // Without this reset a failed deletion would leave later selection changes unvalidated.
      FRemoving = false;
      throw;
    }
    FRemoving = false;
    // Done after the flag is cleared, so this selection passes through the normal check and loads
    // the first node into the inspector.
    FrameSchemaTreeView->TreeView->SetSelected(FrameSchemaTreeView->TreeView->GetFirstNode());
  } else if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    if (MessageDlg(TranslatedText(SPromptDeleteField), TMsgDlgType::mtConfirmation, okCancel) != mrOk) return;
    // The definition and its new state are looked up now, because the field that leads to them is
    // gone after DeleteField.
    TQVSchemaFieldDefinition* definition = DefinitionOf(field->Field());
    const bool newDefinition = definition && definition->IsNew();
    if (TTreeNodeHelperSchemaPage* owner = field->PageHelper()) FrameInspector->EditSection(owner->Page());
    FRemoving = true;
    try {
      FrameSchemaTreeView->DeleteField(field);
    } catch (...) {
      FRemoving = false;
      throw;
    }
    FRemoving = false;
    // A definition made for the field and never stored goes with it.
    if (newDefinition) FFieldDefinitions->GetDefinitions().Remove(*definition);
  } else {
    // Reached when the selection is neither a section nor a field; UpdateActions disables Remove
    // in that case, so this guards direct calls.
    throw EQuarnelError(SInvalidObjectToDelete);
  }
  UpdateActions();
}
