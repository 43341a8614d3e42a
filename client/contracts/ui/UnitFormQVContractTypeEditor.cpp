/*
 * Builds the contract type editor and keeps its two trees, the inspector and the details page in
 * step over one working copy of a type. Open makes that copy, fetches what hasn't been received,
 * and Refresh fills the trees from it. Before the selection in the schema tree moves, Commit
 * writes the inspector's rows into the object being left and can veto the move; afterwards the
 * inspector is bound to the new object. Focus decides which tree feeds the details page. Open must
 * come before the editing commands, since they use the working type and the definitions it sets.
 */
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"

#include "client/contracts/ui/UnitFormQVContractTriggers.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/ui/UnitContractAdministrationParts.h"
#include "client/contracts/ui/UnitContractPropertyPanelBindings.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractAdministrationFields.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"
#include "client/contracts/ui/UnitFrameQVContractFieldDefinitionsTreeView.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

// Without a permissions cache the answer is no, so commands that depend on a permission are hidden
// or disabled.
bool EditorPermission(int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); }

// Turns a missing session into an exception, so a request or an update stops here instead of
// dereferencing a null server.
TQuarnelServer& EditorServer() {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

}  // namespace

// ---- Details page ---------------------------------------------------------------------------

TFrameQVContractTypeEditorWebBrowser::TFrameQVContractTypeEditorWebBrowser(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractTypeEditorWebBrowser");
}

TFrameQVContractTypeEditorWebBrowser::~TFrameQVContractTypeEditorWebBrowser() = default;

// The browser is created on first use and reused afterwards. CanPrint and CanPrintPreview test
// WebBrowser directly, so asking whether printing is possible doesn't create one.
IWebBrowser* TFrameQVContractTypeEditorWebBrowser::Browser() {
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(this, BrowserFactory, FOwnedBrowser);
    // Reports each context menu request as handled without opening a menu.
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  return WebBrowser;
}

void TFrameQVContractTypeEditorWebBrowser::Show(TQVDataObject* dataObject, TQVSchemaFieldDefinitions* definitions) {
  // A placed field and a field definition share the field style sheet. Everything else takes the
  // type sheet, including a null object, for which both casts give null.
  const bool field = dynamic_cast<TQVSchemaField*>(dataObject) || dynamic_cast<TQVSchemaFieldDefinition*>(dataObject);
  TQVDataObjectWebBrowserTransformer transformer(field ? SContractFieldStyleSheet : SContractTypeStyleSheet);
  if (definitions) transformer.AddObjectParameter("GSchemaFieldDefinitions", *definitions);
  // A stand-alone copy: the sheets start at the document of what they show.
  std::unique_ptr<TQVDataObject> shown = dataObject ? dataObject->ClassType().CreateCopy(*dataObject) : nullptr;
  // Display gets a null pointer when nothing is selected. The returned text is kept so that Html()
  // can give back what was last shown.
  FHtml = transformer.Display(shown.get(), *Browser());
}

bool TFrameQVContractTypeEditorWebBrowser::CanPrint() { return WebBrowser && CanPrintBrowser(*WebBrowser); }
bool TFrameQVContractTypeEditorWebBrowser::CanPrintPreview() { return WebBrowser && CanPrintPreviewBrowser(*WebBrowser); }
void TFrameQVContractTypeEditorWebBrowser::Print() { PrintBrowser(*Browser(), true); }
void TFrameQVContractTypeEditorWebBrowser::PrintPreview() { PrintPreviewBrowser(*Browser()); }

// ---- Editor ---------------------------------------------------------------------------------

TFormQVContractTypeEditor::TFormQVContractTypeEditor(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractTypeEditor");
  SetCaption("Contract Type Editor");
  SetPosition(TPosition::poScreenCenter);
  // UpdateActions calls this function anew each time, so a replacement takes effect at the next
  // update.
  HasPermission = EditorPermission;
  ActionList = new TActionList(this, "ActionList");
  // The handler outlives this constructor, so it captures run by value; a reference would dangle
  // as soon as add returns.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, run); });
  };
  ActionDocumentTemplate = add("ActionDocumentTemplate", "&Document Template...", [this] { EditDocumentTemplate(); });
  if (!GetContractDocumentTemplateEditor()) MarkActionUnavailable(*ActionDocumentTemplate, "&Document Template...");
  ActionTriggers = add("ActionTriggers", "&Triggers...", [this] { EditTriggers(); });
  ActionViewAvailableFields = add("ActionViewAvailableFields", "&Available Fields", [this] {
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // window around it isn't shown yet, and the toggle would then go the wrong way.
    PanelAvailableFields->setVisible(PanelAvailableFields->isHidden());
    UpdateActions();
  });
  ActionViewAvailableFields->setCheckable(true);
  ActionPrintPreview = add("ActionPrintPreview", "Print Previe&w...", [this] { FrameDetails->PrintPreview(); });
  ActionPrintPreview->setVisible(false);
  ActionPrint = add("ActionPrint", "&Print...", [this] { FrameDetails->Print(); });
  ActionHelp = add("ActionHelp", "&Help", [] { ShowHelpTopic(ContractTypeEditorHelpContext); });
  ActionHelp->SetShortCut("F1");
  ActionNewSection = add("ActionNewSection", "&New Section", [this] { NewSection(); });
  ActionRemove = add("ActionRemove", "&Remove", [this] { RemoveSelected(); });
  ActionIncludeSelectedField = add("ActionIncludeSelectedField", "&Include", [this] { IncludeSelectedFields(nullptr); });
  ActionManageFields = add("ActionManageFields", "&Manage Fields...", [this] { ManageFields(); });
  ActionSave = add("ActionSave", "&Save", [this] { Save(); });
  ActionSave->SetShortCut("Ctrl+S");
  // Save sits on no toolbar. An action's shortcut works only through a widget that holds the
  // action, so the form itself takes it to make Ctrl+S respond.
  addAction(ActionSave);

  auto* layout = new QVBoxLayout(this);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionDocumentTemplate);
  ToolBar->addAction(ActionTriggers);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionViewAvailableFields);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionPrintPreview);
  ToolBar->addAction(ActionPrint);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QSplitter(Qt::Vertical, splitter);
  auto* panelFields = new QWidget(left);
  panelFields->setObjectName("PanelContractTypeFields");
  auto* fieldsLayout = new QVBoxLayout(panelFields);
  fieldsLayout->setContentsMargins(0, 0, 0, 0);
  fieldsLayout->setSpacing(0);
  auto* fieldsCaption = new QLabel("Contract Type Fields", panelFields);
  fieldsCaption->setContentsMargins(4, 2, 4, 2);
  fieldsLayout->addWidget(fieldsCaption);
  auto* sectionBar = new QToolBar(panelFields);
  sectionBar->setObjectName("ToolBarSections");
  sectionBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  sectionBar->addAction(ActionNewSection);
  sectionBar->addAction(ActionRemove);
  fieldsLayout->addWidget(sectionBar);
  FrameSchemaTreeView = new TFrameQVSchemaTreeView(panelFields);
  FrameSchemaTreeView->SetShowNumbers(false);
  fieldsLayout->addWidget(FrameSchemaTreeView, 1);
  PanelAvailableFields = new QWidget(left);
  PanelAvailableFields->setObjectName("PanelAvailableFields");
  auto* availableLayout = new QVBoxLayout(PanelAvailableFields);
  availableLayout->setContentsMargins(0, 0, 0, 0);
  availableLayout->setSpacing(0);
  auto* availableCaption = new QLabel("Available Fields", PanelAvailableFields);
  availableCaption->setContentsMargins(4, 2, 4, 2);
  availableLayout->addWidget(availableCaption);
  FrameAvailableFields = new TFrameQVContractFieldDefinitionsTreeView(PanelAvailableFields);
  FrameAvailableFields->SetDragEnabled(true);
  FrameAvailableFields->SetHideSelection(true);
  FrameAvailableFields->SetMultiSelect(true);
  availableLayout->addWidget(FrameAvailableFields, 1);
  auto* availableBar = new QToolBar(PanelAvailableFields);
  availableBar->setObjectName("ToolBarAvailableFields");
  availableBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  availableBar->addAction(ActionIncludeSelectedField);
  availableBar->addSeparator();
  availableBar->addAction(ActionManageFields);
  availableLayout->addWidget(availableBar);
  left->addWidget(panelFields);
  left->addWidget(PanelAvailableFields);
  left->setMinimumWidth(280);

  PageControlRight = new QTabWidget(splitter);
  PageControlRight->setObjectName("PageControlRight");
  PageControlRight->setTabPosition(QTabWidget::South);
  TabSheetDesign = new QWidget(PageControlRight);
  auto* designLayout = new QVBoxLayout(TabSheetDesign);
  designLayout->setContentsMargins(0, 0, 0, 0);
  FrameInspector = new TFrameQVContractInspector(TabSheetDesign);
  designLayout->addWidget(FrameInspector);
  TabSheetDetails = new QWidget(PageControlRight);
  auto* detailsLayout = new QVBoxLayout(TabSheetDetails);
  detailsLayout->setContentsMargins(0, 0, 0, 0);
  FrameDetails = new TFrameQVContractTypeEditorWebBrowser(TabSheetDetails);
  detailsLayout->addWidget(FrameDetails);
  PageControlRight->addTab(TabSheetDesign, "Design");
  PageControlRight->addTab(TabSheetDetails, "Details");
  splitter->addWidget(left);
  splitter->addWidget(PageControlRight);
  // Index 1 is the page control, so extra width goes to the pages on the right and the trees keep
  // theirs.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({300, 700});
  layout->addWidget(splitter, 1);

  TAdministrationButtons buttons = CreateAdministrationButtons(this);
  ButtonBack = buttons.Back;
  ButtonFinish = buttons.Finish;
  ButtonCancel = buttons.Cancel;
  ButtonHelp = buttons.Help;
  layout->addLayout(buttons.Layout);
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ActionFinishExecute(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ActionCancelExecute(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(ContractTypeEditorHelpContext); });

  FrameSchemaTreeView->OnChanging = [this](QObject*, TTreeNode* node, bool& allow) { FrameSchemaTreeViewChanging(node, allow); };
  FrameSchemaTreeView->OnChange = [this](QObject*, TTreeNode* node) {
    SafeCall(this, [this, node] { FrameSchemaTreeViewChange(node); });
  };
  // A drop is accepted only from the available fields tree, with a definition selected there, and
  // only over a section or a field. The root node for the type refuses it.
  FrameSchemaTreeView->OnExternalDragOver = [this](QObject*, QObject* source, int x, int y, bool& accept) {
    TTreeNode* node = dynamic_cast<TTreeNode*>(FrameSchemaTreeView->TreeView->itemAt(x, y));
    TTreeNodeHelper* helper = FrameSchemaTreeView->NodeHelper(node);
    accept = source == FrameAvailableFields->TreeView && FrameAvailableFields->SelectedDefinition() &&
             (dynamic_cast<TTreeNodeHelperSchemaPage*>(helper) || dynamic_cast<TTreeNodeHelperSchemaField*>(helper));
  };
  FrameSchemaTreeView->OnExternalDragDrop = [this](QObject*, QObject* source, int x, int y) {
    if (source != FrameAvailableFields->TreeView) return;
    TTreeNode* node = dynamic_cast<TTreeNode*>(FrameSchemaTreeView->TreeView->itemAt(x, y));
    SafeCall(this, [this, node] { IncludeSelectedFields(node); });
  };
  FrameAvailableFields->OnChange = [this](QObject*) {
    ShowDetails();
    UpdateActions();
  };
  // Both trees send their events through this form's eventFilter, which is how the editor learns
  // which tree has the focus.
  FrameAvailableFields->TreeView->installEventFilter(this);
  FrameSchemaTreeView->TreeView->installEventFilter(this);
  connect(PageControlRight, &QTabWidget::currentChanged, this, [this] { SafeCall(this, [this] { ShowDetails(); }); });
  resize(1100, 720);
}

// Child widgets would normally be deleted by the QWidget base, after FContractType is already
// gone. Deleting the inspector and the schema tree here lets them go while the working type still
// exists. The filters come off first so that focus events during teardown can't reach the form's
// handlers.
TFormQVContractTypeEditor::~TFormQVContractTypeEditor() {
  FrameAvailableFields->TreeView->removeEventFilter(this);
  FrameSchemaTreeView->TreeView->removeEventFilter(this);
  // The trees and the inspector point into the working type.
  delete FrameInspector;
  delete FrameSchemaTreeView;
}

// Only watches the focus and passes each event on to the base class, so the trees still react as
// usual. Leaving the schema tree needs no handling; leaving the available fields tree does,
// because the Design tab has to come back.
bool TFormQVContractTypeEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    const bool in = event->type() == QEvent::FocusIn;
    if (watched == FrameAvailableFields->TreeView) {
      SafeCall(this, [this, in] { in ? AvailableFieldsEnter() : AvailableFieldsExit(); });
    } else if (in && watched == FrameSchemaTreeView->TreeView) {
      SafeCall(this, [this] { SchemaTreeEnter(); });
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// The caller's type is only read, and a null one starts a new type. The type list and the
// definitions are kept as pointers, so both must outlive their use by the editor.
void TFormQVContractTypeEditor::Open(TQVContractType* contractType, TQVContractTypes& contractTypes,
                                     TQVSchemaFieldDefinitions& definitions) {
  // On a second Open the inspector may still be bound to the previous working type, which the next
  // line destroys, so its rows are written out first.
  FrameInspector->SaveAll();
  FContractType = TQVContractType::Create();
  if (contractType) FContractType->SetXML(contractType->GetXML());
  // A new type has nothing to fetch, and a received one is complete enough to use. The schema
  // carries its own flags and gets its own check below, since a type can be received while its
  // schema isn't.
  if (!FContractType->IsNew() && !FContractType->GetReceived().GetAsBoolean()) RequestDataObject(EditorServer(), *FContractType);
  TQVContractSchema& schema = FContractType->GetSchema();
  if (!schema.IsNew() && !schema.GetReceived().GetAsBoolean()) RequestDataObject(EditorServer(), schema);
  FContractType->GetReceived().SetAsBoolean(true);
  schema.GetReceived().SetAsBoolean(true);
  schema.GetName().SetAsString(FContractType->GetName().GetAsString());
  FDefinitions = &definitions;
  FContractTypes = &contractTypes;
  FrameInspector->FieldDefinitions = &definitions;
  Refresh();
  // Taken last, so that fetched data, the schema's name and anything Refresh fills in count as the
  // starting state and not as the user's changes.
  FOpenedXml = FContractType->GetXML();
}

bool TFormQVContractTypeEditor::HasChanges() {
  FrameInspector->SaveAll();
  return ContractTypeXmlDiffers(FOpenedXml, FContractType->GetXML());
}

bool TFormQVContractTypeEditor::Execute(TQVContractType* contractType, TQVContractTypes& contractTypes,
                                        TQVSchemaFieldDefinitions& definitions) {
  Open(contractType, contractTypes, definitions);
  return ShowModal() == mrOk;
}

// The available tree is filled with all definitions and then loses those already placed. With
// definitions A, B and C and a schema that uses B, it ends up offering A and C.
void TFormQVContractTypeEditor::Refresh() {
  TQVContractSchema& schema = FContractType->GetSchema();
  FrameSchemaTreeView->SetSchema(&schema, FDefinitions);
  FrameAvailableFields->SetDefinitions(FDefinitions);
  FrameAvailableFields->RemoveSchemaDefinitions(schema);
  // Selecting the first node fills the inspector through OnChange. If a node is selected already,
  // or the tree is empty, no selection is made here, so the handler is called directly.
  if (!FrameSchemaTreeView->TreeView->Selected() && FrameSchemaTreeView->TreeView->GetFirstNode())
    FrameSchemaTreeView->TreeView->SetSelected(FrameSchemaTreeView->TreeView->GetFirstNode());
  else
    FrameSchemaTreeViewChange(FrameSchemaTreeView->TreeView->Selected());
  UpdateActions();
}

// The root node stands for the schema in the tree, but the user edits the contract type there, so
// the type is returned in its place.
TQVDataObject* TFormQVContractTypeEditor::SelectedObject() const {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  if (!helper) return nullptr;
  if (dynamic_cast<TTreeNodeHelperSchema*>(helper)) return FContractType.get();
  return helper->DataObject();
}

void TFormQVContractTypeEditor::UpdateActions() {
  const bool clauses = HasPermission(PermissionClauseLibrary);
  ActionDocumentTemplate->setVisible(clauses);
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  ActionRemove->SetEnabled(dynamic_cast<TTreeNodeHelperSchemaPage*>(helper) || dynamic_cast<TTreeNodeHelperSchemaField*>(helper));
  // Include places fields at the current selection and so needs one in each tree. Dropping has its
  // own test in OnExternalDragOver, based on the node under the pointer.
  ActionIncludeSelectedField->SetEnabled(FrameAvailableFields->SelectedDefinition() && FrameSchemaTreeView->IsPageSelected());
  ActionManageFields->SetEnabled(HasPermission(PermissionContractTypesAndFields));
  ActionViewAvailableFields->setChecked(!PanelAvailableFields->isHidden());
  ActionPrint->SetEnabled(FrameDetails->CanPrint());
  ActionPrintPreview->SetEnabled(FrameDetails->CanPrintPreview());
}

// Renders only while the Details page is in front. Switching to that page calls this again, so
// skipped updates are caught up then.
void TFormQVContractTypeEditor::ShowDetails() {
  if (!FContractType || PageControlRight->currentWidget() != TabSheetDetails) return;
  TQVDataObject* shown = FAvailableFieldsFocused ? FrameAvailableFields->SelectedDefinition() : SelectedObject();
  FrameDetails->Show(shown, FDefinitions);
}

// Runs while the old node is still selected, so Commit works on the object being left. Exceptions
// end here and become a veto: EAbort silently, others with their message.
void TFormQVContractTypeEditor::FrameSchemaTreeViewChanging(TTreeNode*, bool& allowChange) {
  // During a removal the selected object is on its way out. Validating it could block the very
  // change that deleting its node causes.
  if (FRemoving) return;
  try {
    allowChange = Commit();
  } catch (const EAbort&) {
    allowChange = false;
  } catch (const std::exception& error) {
    allowChange = false;
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // The node being left is redrawn so that it shows the values just committed.
  if (allowChange)
    if (TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper()) helper->RefreshNode();
}

// Binds the inspector to the object behind the node. A node that matches none of the three kinds
// leaves the inspector's binding alone, but the details and the actions are still updated.
void TFormQVContractTypeEditor::FrameSchemaTreeViewChange(TTreeNode* node) {
  TTreeNodeHelper* helper = FrameSchemaTreeView->NodeHelper(node);
  if (dynamic_cast<TTreeNodeHelperSchema*>(helper)) {
    EditContractType(*FrameInspector, *FContractType);
  } else if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    FrameInspector->EditSection(page->Page());
  } else if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    TQVSchemaFieldDefinition* definition = FDefinitions->FindByID(field->Field().GetSchemaFieldDefinitionID().GetAsString());
    EditSchemaField(*FrameInspector, field->Field(), definition, *FContractType);
  }
  ShowDetails();
  UpdateActions();
}

// For the root node the type's name is copied to the schema before the schema is validated, so
// both carry the same name. For other nodes the section or field validates itself.
bool TFormQVContractTypeEditor::Commit() {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  if (!helper) return true;
  FrameInspector->SaveAll();
  if (dynamic_cast<TTreeNodeHelperSchema*>(helper)) {
    TQVContractSchema& schema = FContractType->GetSchema();
    schema.GetName().SetAsString(FContractType->GetName().GetAsString());
    return schema.Validate();
  }
  return helper->DataObject()->Validate();
}

void TFormQVContractTypeEditor::NewSection() {
  Commit();
  TTreeNodeHelperSchemaPage* page = FrameSchemaTreeView->AddPage();
  // AddPage may give no page, and the selection then stays where it is.
  if (page) FrameSchemaTreeView->TreeView->SetSelected(page->Node());
}

void TFormQVContractTypeEditor::RemoveSelected() {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteSection), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
      return;
    // The flag must be cleared on both ways out. Left set after an exception, it would make later
    // selection changes skip Commit and its veto.
    FRemoving = true;
    try {
      FrameSchemaTreeView->DeletePage(page);
    } catch (...) {
      FRemoving = false;
      throw;
    }
    FRemoving = false;
    // A section can hold many fields, so the available tree is rebuilt from the definitions and
    // the remaining schema, as in Refresh.
    FrameAvailableFields->SetDefinitions(FDefinitions);
    FrameAvailableFields->RemoveSchemaDefinitions(FContractType->GetSchema());
  } else if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptRemoveField), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
      return;
    // The id is copied out first, because the field and its helper can't be relied on once
    // DeleteField has run.
    const std::string definitionId = field->Field().GetSchemaFieldDefinitionID().GetAsString();
    FRemoving = true;
    try {
      FrameSchemaTreeView->DeleteField(field);
    } catch (...) {
      FRemoving = false;
      throw;
    }
    FRemoving = false;
    // Only one definition becomes free, so a single node is put back and the rest of the tree
    // keeps its state.
    FrameAvailableFields->EnsureDefinitionNode(definitionId);
  } else {
    throw EQuarnelError(SInvalidObjectToDelete);
  }
  FrameSchemaTreeViewChange(FrameSchemaTreeView->TreeView->Selected());
}

// The menu command passes null as the target, while a drop passes the node under the pointer. Both
// trees stop updating during the loop, and each BeginUpdate is matched by an EndUpdate on the
// normal and on the exception path.
void TFormQVContractTypeEditor::IncludeSelectedFields(TTreeNode* target) {
  FrameAvailableFields->BeginUpdate();
  FrameSchemaTreeView->BeginUpdate();
  TTreeNodeHelperSchemaField* last = nullptr;
  try {
    for (TQVSchemaFieldDefinition* definition : FrameAvailableFields->SelectedDefinitions()) {
      TTreeNodeHelperSchemaField* added = FrameSchemaTreeView->AddField(*definition, target);
      // A definition the schema tree doesn't take stays on offer. If the second of three is
      // refused, the first and third move across and the third ends up selected.
      if (!added) continue;
      last = added;
      FrameAvailableFields->RemoveDefinitionNode(definition->GetSchemaFieldDefinitionID().GetAsString());
    }
  } catch (...) {
    FrameSchemaTreeView->EndUpdate();
    FrameAvailableFields->EndUpdate();
    throw;
  }
  FrameSchemaTreeView->EndUpdate();
  FrameAvailableFields->EndUpdate();
  if (last) {
    FrameSchemaTreeView->TreeView->SetSelected(last->Node());
    // Moving the focus goes through eventFilter: the available tree's exit brings the Design tab
    // back, and the schema tree's entry switches the details to the placed field.
    FrameSchemaTreeView->TreeView->setFocus();
  }
  UpdateActions();
}

void TFormQVContractTypeEditor::ManageFields() {
  TFormQVContractAdministrationFields form;
  // Sent before the window closes, so that a refused change keeps what the user entered.
  form.OnSave = [&form] { UpdateDataObject(EditorServer(), *form.Definitions()); };
  // A cancelled window leaves the definitions as they were.
  if (!form.Execute(*FDefinitions)) return;
  // Written into the existing object, so pointers to it stay valid. It belongs to the caller,
  // which means that cancelling the editor later doesn't undo this change.
  FDefinitions->SetXML(form.Definitions()->GetXML());
  Refresh();
}

void TFormQVContractTypeEditor::Save() {
  if (!Commit()) return;
  UpdateDataObject(EditorServer(), *FContractType);
  // If the schema doesn't count as received after the update, it is fetched before Refresh builds
  // the trees from it.
  if (!FContractType->GetSchema().GetReceived().GetAsBoolean()) RequestDataObject(EditorServer(), FContractType->GetSchema());
  Refresh();
}

void TFormQVContractTypeEditor::EditDocumentTemplate() {
  if (!GetContractDocumentTemplateEditor()) return;
  // Commits first so that the template editor works on a type that holds the inspector's current
  // values.
  if (!Commit()) return;
  GetContractDocumentTemplateEditor()(*FContractType, FContractTypes, FDefinitions);
}

void TFormQVContractTypeEditor::ActionFinishExecute() {
  if (Commit()) SetModalResult(mrOk);
}

void TFormQVContractTypeEditor::EditTriggers() {
  // Uses SaveAll and not Commit, so the selected object needn't be valid for its triggers to be
  // edited.
  FrameInspector->SaveAll();
  // Reading gives a field without an id a temporary one, so times can refer to unsaved fields.
  TQVSchemaPageList& pages = FContractType->GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p)
    for (int f = 0; f < pages.GetItem(p).GetFields().Count(); ++f) pages.GetItem(p).GetFields().GetItem(f).GetSchemaFieldID().GetAsString();
  TFormQVContractTriggers window;
  if (!window.Execute(*FContractType, FDefinitions)) return;
  // The window owns its collection and is destroyed on return, so the content is carried over as
  // XML and no pointer is kept.
  FContractType->GetTriggers().SetXML(window.Triggers()->GetXML());
  FContractType->SetModified(true);
  Refresh();
}

void TFormQVContractTypeEditor::ActionCancelExecute() { SetModalResult(mrCancel); }

// A result of OK has been committed already and closes without a question. An unchanged type
// closes as cancelled; otherwise the user chooses between keeping the changes, dropping them and
// staying.
void TFormQVContractTypeEditor::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk) return;
  if (!HasChanges()) {
    SetModalResult(mrCancel);
    return;
  }
  switch (QuarnelPrompt().MessageDlg(TranslatedText(SPromptSaveChanges), TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case mrYes: {
      // Stays false if Commit throws or refuses, and the window then remains open with the entries
      // intact. On success the result is the same as for Finish: the caller may take the copy, and
      // nothing is sent from here.
      bool committed = false;
      try {
        committed = Commit();
      } catch (const EAbort&) {
      } catch (const std::exception& error) {
        ShowMessage(error.what());
      }
      if (committed) {
        SetModalResult(mrOk);
      } else {
        canClose = false;
      }
      break;
    }
    case mrNo: SetModalResult(mrCancel); break;
    default: canClose = false; break;
  }
}

void TFormQVContractTypeEditor::AvailableFieldsEnter() {
  // Set before ShowDetails, which reads the flag to choose between the two trees.
  FAvailableFieldsFocused = true;
  ShowDetails();
  UpdateActions();
  // Remembered before the switch to Details, since afterwards the Design page is no longer
  // current. AvailableFieldsExit uses it to return only users who came from Design.
  FDesignWasActive = PageControlRight->currentWidget() == TabSheetDesign;
  PageControlRight->setCurrentWidget(TabSheetDetails);
  PageControlRight->setTabVisible(PageControlRight->indexOf(TabSheetDesign), false);
}

void TFormQVContractTypeEditor::AvailableFieldsExit() {
  UpdateActions();
  // The Design tab has to be visible again before it can be made current. FAvailableFieldsFocused
  // stays set, so the details keep showing the available field until the schema tree takes the
  // focus.
  PageControlRight->setTabVisible(PageControlRight->indexOf(TabSheetDesign), true);
  if (FDesignWasActive) PageControlRight->setCurrentWidget(TabSheetDesign);
}

void TFormQVContractTypeEditor::SchemaTreeEnter() {
  // Cleared first, so that the details switch back to the object selected in the schema tree.
  FAvailableFieldsFocused = false;
  ShowDetails();
  UpdateActions();
}
