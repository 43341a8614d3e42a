/*
 * Carries out the metric commands on two collections, borrowed or owned, that the tree and the
 * view refer to by raw pointer. A save changes the object in memory, sends it to the service, puts
 * the memory back if sending throws, and then brings tree, view and commands up to date. Commands
 * started from an action pass through Run, which turns exceptions into message boxes; a direct
 * call to a public command lets them reach the caller. The enabled state of the actions, set by
 * UpdateCommands, also guards the commands themselves.
 */
#include "client/performance/ui/UnitFrameQVScorecardMetricAdministration.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricProperties.h"
#include "client/performance/ui/UnitFormQVScorecardInputMetricProperties.h"
#include "client/performance/ui/UnitFormQVScorecardStatementMetricProperties.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/performance/ui/UnitFrameQVSystemMetricTreeView.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int MetricAdministrationHelpContext = 4702;

// Throws instead of handing out a null reference; in a command started from an action, Run shows
// the text to the user.
TQuarnelServer& Server() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

TFrameQVScorecardMetricAdministration::TFrameQVScorecardMetricAdministration(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVScorecardMetricAdministration");
  // A null run leaves the action without a handler: ActionNew only carries a menu, and ActionHelp
  // gets its own connection below, outside Run.
  const auto action = [this](const char* name, const char* caption, QKeySequence key,
                             void (TFrameQVScorecardMetricAdministration::*run)()) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    if (!key.isEmpty()) {
      item->setShortcut(key);
      // Limits the key to focus inside this frame, so that Delete or F1 pressed elsewhere in the
      // window does not trigger these actions. It depends on the addAction call below, which ties
      // the action to the frame.
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (run) connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  ActionNew = action("ActionNew", "&New", {}, nullptr);
  ActionNewInputMetric = action("ActionNewInputMetric", "&Input Metric...", {},
                                &TFrameQVScorecardMetricAdministration::NewInputMetric);
  ActionNewCalculatedMetric = action("ActionNewCalculatedMetric", "&Calculated Metric...", {},
                                     &TFrameQVScorecardMetricAdministration::NewCalculatedMetric);
  ActionNewStatement =
      action("ActionNewStatement", "&Statement...", {}, &TFrameQVScorecardMetricAdministration::NewStatement);
  ActionEdit = action("ActionEdit", "&Edit", QKeySequence(Qt::ALT | Qt::Key_Return),
                      &TFrameQVScorecardMetricAdministration::EditSelected);
  ActionDisable = action("ActionDisable", "D&isable", {}, &TFrameQVScorecardMetricAdministration::DisableSelected);
  ActionEnable = action("ActionEnable", "En&able", {}, &TFrameQVScorecardMetricAdministration::EnableSelected);
  ActionDelete = action("ActionDelete", "&Delete", QKeySequence(Qt::Key_Delete),
                        &TFrameQVScorecardMetricAdministration::DeleteSelected);
  ActionHelp = action("ActionHelp", "&Help", QKeySequence(Qt::Key_F1), nullptr);
  connect(ActionHelp, &QAction::triggered, this, [this] {
    if (OnHelp)
      OnHelp();
    else
      ShowHelpTopic(MetricAdministrationHelpContext);
  });
  MenuNew = new QMenu(this);
  MenuNew->setObjectName("MenuNew");
  MenuNew->addAction(ActionNewInputMetric);
  MenuNew->addAction(ActionNewCalculatedMetric);
  MenuNew->addAction(ActionNewStatement);
  ActionNew->setMenu(MenuNew);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Toolbar->addAction(ActionNew);
  // ActionNew has no handler, so a click on its button has to open the menu at once.
  if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(ActionNew)))
    button->setPopupMode(QToolButton::InstantPopup);
  Toolbar->addAction(ActionEdit);
  Toolbar->addAction(ActionDisable);
  Toolbar->addAction(ActionEnable);
  Toolbar->addAction(ActionDelete);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionHelp);
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* panel = new QWidget(splitter);
  panel->setObjectName("PanelMetrics");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  auto* caption = new QLabel("Metrics", panel);
  caption->setObjectName("PanelMetricsCaption");
  caption->setContentsMargins(4, 3, 4, 3);
  panelLayout->addWidget(caption);
  FrameTreeView = new TFrameQVSystemMetricTreeView(panel);
  panelLayout->addWidget(FrameTreeView, 1);
  FrameBrowser = new TFrameQVScorecardMetricWebBrowser(splitter);
  splitter->addWidget(panel);
  splitter->addWidget(FrameBrowser);
  // The tree keeps its width when the window grows and the view takes the extra space.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({225, 700});
  layout->addWidget(splitter, 1);

  // With this policy the tree builds its context menu from its own actions. They are the same
  // QAction objects as on the toolbar, so UpdateCommands sets both at once.
  FrameTreeView->TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* item : {ActionNew, ActionEdit, ActionDisable, ActionEnable, ActionDelete, ActionHelp})
    FrameTreeView->TreeView->addAction(item);
  FrameTreeView->OnSelectionChange = [this](TFrameQVSystemMetricTreeView*) { TreeSelectionChange(); };
  FrameTreeView->OnDblClick = [this](TFrameQVSystemMetricTreeView*) {
    if (OnDblClick) OnDblClick(this);
  };
  UpdateCommands();
}

// The members that own the collections are destroyed before the QWidget base deletes the child
// frames, so the tree must be emptied here. The handler is dropped first because clearing can
// raise a selection change, which would run ShowSelected in the middle of the destruction.
TFrameQVScorecardMetricAdministration::~TFrameQVScorecardMetricAdministration() {
  // The tree and the view point into the collections: they go first.
  FrameTreeView->OnSelectionChange = nullptr;
  FrameTreeView->TreeView->clear();
}

// Ends a command for the user: EAbort is caught first and stays silent, other standard exceptions
// appear as an error box. The commands are updated in each of these cases, as a failed command may
// still have changed the selection or an object.
void TFrameQVScorecardMetricAdministration::Run(void (TFrameQVScorecardMetricAdministration::*command)()) {
  try {
    (this->*command)();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateCommands();
}

bool TFrameQVScorecardMetricAdministration::MayAdminister() const {
  return HasScorecardSubdomainPermission(PermissionMetricAdministration);
}

// The tree holds these settings and this frame keeps no copy, so ShowSelected and UpdateCommands
// ask the tree each time.
bool TFrameQVScorecardMetricAdministration::ShowDisabled() const { return FrameTreeView->ShowDisabled(); }
void TFrameQVScorecardMetricAdministration::SetShowDisabled(bool value) { FrameTreeView->SetShowDisabled(value); }
int TFrameQVScorecardMetricAdministration::Kinds() const { return FrameTreeView->Kinds(); }
void TFrameQVScorecardMetricAdministration::SetKinds(int kinds) { FrameTreeView->SetKinds(kinds); }

void TFrameQVScorecardMetricAdministration::SetAllowDelete(bool value) {
  FAllowDelete = value;
  UpdateCommands();
}

// Each argument is treated on its own: Load(nullptr, fields) requests the metric definitions and
// borrows the fields, which must then outlive their use here. Both requests finish before a member
// changes, so if one throws, the frame goes on showing the previous collections.
void TFrameQVScorecardMetricAdministration::Load(TQVScorecardMetricDefinitions* metricDefinitions,
                                                 TQVSchemaFieldDefinitions* fieldDefinitions) {
  std::unique_ptr<TQVScorecardMetricDefinitions> ownedMetrics;
  std::unique_ptr<TQVSchemaFieldDefinitions> ownedFields;
  if (!metricDefinitions) {
    ownedMetrics = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions xmlns:qn=\"quarnel-node-2.2\"/>", true);
    RequestDataObject(Server(), *ownedMetrics);
    metricDefinitions = ownedMetrics.get();
  }
  if (!fieldDefinitions) {
    ownedFields = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"2\"/>", true);
    RequestDataObject(Server(), *ownedFields);
    fieldDefinitions = ownedFields.get();
  }
  // The tree lets go of the previous collections before they are freed.
  FrameTreeView->TreeView->clear();
  FMetricDefinitions = metricDefinitions;
  FFieldDefinitions = fieldDefinitions;
  // The moves free the collections owned until now, or leave the owner empty when the caller
  // supplied the collection. This must come after the tree was cleared and the plain pointers were
  // switched.
  FOwnedMetricDefinitions = std::move(ownedMetrics);
  FOwnedFieldDefinitions = std::move(ownedFields);
  Refresh();
}

// The view receives the collections before the tree loads, so that a selection change raised by
// the loading already finds the new ones there. ShowSelected follows in any case, because the
// loading need not raise one.
void TFrameQVScorecardMetricAdministration::Refresh() {
  FrameBrowser->SetFieldDefinitions(FFieldDefinitions);
  FrameBrowser->SetMetricDefinitions(FMetricDefinitions);
  FrameTreeView->Load(FMetricDefinitions, FFieldDefinitions);
  ShowSelected();
  UpdateCommands();
}

bool TFrameQVScorecardMetricAdministration::SelectedMetric(TSystemMetric& metric) const {
  return FrameTreeView->SelectedMetric(metric);
}

bool TFrameQVScorecardMetricAdministration::IsGroupSelected() const { return FrameTreeView->IsGroupSelected(); }

// Called from the tree's selection handling, where an exception must not travel back through Qt's
// signal code, so errors are shown here instead of in Run. OnChange still fires after such an
// error.
void TFrameQVScorecardMetricAdministration::TreeSelectionChange() {
  try {
    ShowSelected();
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateCommands();
  if (OnChange) OnChange(this);
}

// Three cases in order: a metric shows itself, neither metric nor group shows an empty view, and a
// group shows its whole list.
void TFrameQVScorecardMetricAdministration::ShowSelected() {
  FrameBrowser->SetDisplayDisabledObjects(ShowDisabled());
  TSystemMetric metric;
  if (FrameTreeView->SelectedMetric(metric)) {
    FrameBrowser->Show(metric.Object);
    return;
  }
  if (!FrameTreeView->IsGroupSelected()) {
    FrameBrowser->ShowNothing();
    return;
  }
  // The dereference relies on the IsGroupSelected test above. Inputs and statements live in the
  // same field collection; the flag passed to the view tells which of the two to list.
  switch (*FrameTreeView->SelectedGroup()) {
    case TSystemMetricKind::Calculated:
      FrameBrowser->ShowMetricDefinitions(FMetricDefinitions);
      break;
    case TSystemMetricKind::Input:
      FrameBrowser->ShowFieldDefinitions(FFieldDefinitions, false);
      break;
    case TSystemMetricKind::Statement:
      FrameBrowser->ShowFieldDefinitions(FFieldDefinitions, true);
      break;
  }
}

// The rules sit in MetricAdministrationCommands, which gets a null metric when a group or nothing
// is selected. New and Edit are only greyed out, while the other metric commands can also be
// hidden. The command methods test isEnabled, so a state left stale here would let a command run
// or block it wrongly.
void TFrameQVScorecardMetricAdministration::UpdateCommands() {
  TSystemMetric metric;
  const bool selected = FrameTreeView->SelectedMetric(metric);
  const TMetricAdministrationCommands commands =
      MetricAdministrationCommands(MayAdminister(), Kinds(), FAllowDelete, selected ? &metric : nullptr);
  ActionNew->setEnabled(commands.New);
  ActionNewInputMetric->setEnabled(commands.NewInputMetric);
  ActionNewInputMetric->setVisible(commands.NewInputMetric);
  ActionNewCalculatedMetric->setEnabled(commands.NewCalculatedMetric);
  ActionNewCalculatedMetric->setVisible(commands.NewCalculatedMetric);
  ActionNewStatement->setEnabled(commands.NewStatement);
  ActionNewStatement->setVisible(commands.NewStatement);
  ActionEdit->setEnabled(commands.Edit);
  ActionDelete->setEnabled(commands.Delete);
  ActionDelete->setVisible(commands.DeleteVisible);
  ActionDisable->setEnabled(commands.Disable);
  ActionDisable->setVisible(commands.DisableVisible);
  ActionEnable->setEnabled(commands.Enable);
  ActionEnable->setVisible(commands.EnableVisible);
}

// Sorting comes first because a save may have changed the name. ShowSelected is called directly,
// since selecting the row that is already selected need not raise a change and the view would keep
// the old content. With null the current selection stays. Rows that appear or vanish need
// ReloadGroup before this call.
void TFrameQVScorecardMetricAdministration::AfterChange(TQVDataObject* select) {
  FrameTreeView->Sort();
  if (select) FrameTreeView->SelectObject(select);
  ShowSelected();
  UpdateCommands();
}

// Runs after the metric itself was saved and sends the whole definition collection as a separate
// request, but only if a formula changed. An input metric renamed from A to B with maximum 20
// arrives as "A", "B", true, 20. The names may also be equal, because a new maximum alone can
// change a formula.
void TFrameQVScorecardMetricAdministration::UpdateDependentFormulas(const std::string& oldName,
                                                                    const std::string& newName, bool hasMaximum,
                                                                    Extended maximum) {
  if (!FMetricDefinitions) return;
  if (!UpdateFormulasForMetric(*FMetricDefinitions, oldName, newName, hasMaximum, maximum)) return;
  UpdateDataObject(Server(), *FMetricDefinitions);
  FrameTreeView->ReloadGroup(TSystemMetricKind::Calculated);
}

// ---- Input metrics -----------------------------------------------------------------------------------

TQVSchemaFieldDefinition* TFrameQVScorecardMetricAdministration::SaveFieldDefinition(
    TQVSchemaFieldDefinition* definition, const TQVSchemaFieldDefinition& edited,
    const std::function<std::unique_ptr<TQVSchemaFieldDefinition>()>& create) {
  // A null definition means a new metric. The list takes ownership of the created object before it
  // is filled, and target remains a plain pointer into the list.
  TQVSchemaFieldDefinition* target = definition;
  if (!target) {
    std::unique_ptr<TQVSchemaFieldDefinition> added = create();
    target = added.get();
    FFieldDefinitions->Add(std::move(added));
  }
  // The snapshot must be taken before SetXML overwrites the object; the catch below restores an
  // edited definition from it.
  const std::string before = target->GetXML();
  target->SetXML(edited.GetXML());
  // Set after SetXML, which brings in the dialog's content, so that the stored definition carries
  // the same schema type that Load asks for.
  target->GetSchemaTypeID().SetAsInteger(2);
  try {
    UpdateDataObject(Server(), *target);
  } catch (...) {
    // A refused new metric does not linger in the list; an edited one keeps what was saved.
    if (!definition)
      FFieldDefinitions->GetDefinitions().Remove(*target);
    else
      target->SetXML(before);
    // The caller's target stays null after a throw. As a refused new object has left the list,
    // another save from the same dialog starts again with create and leaves no duplicate.
    throw;
  }
  return target;
}

// The method is public, so it tests the action itself; a direct call then obeys the same
// permission and kind rules as the menu.
void TFrameQVScorecardMetricAdministration::NewInputMetric() {
  if (!ActionNewInputMetric->isEnabled()) return;
  EditInputMetric(nullptr);
}

// Edits the given input metric, or a new one when definition is null. The dialog's OnSave does the
// storing while Execute is still running, which is why its lambda may capture these locals by
// reference.
void TFrameQVScorecardMetricAdministration::EditInputMetric(TQVSchemaFieldDefinition* definition) {
  if (!FFieldDefinitions) return;
  std::unique_ptr<TQVNumericSchemaFieldDefinition> temporary;
  TQVSchemaFieldDefinition* edited = definition;
  if (!edited) {
    // Only supplies the dialog's starting values, such as the range 0 to 10. This object never
    // joins the list; SaveFieldDefinition creates the one that does.
    temporary = TQVDataObjectFactory::CreateObjectFromXML<TQVNumericSchemaFieldDefinition>(
        "<qn:schemafielddefinition xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"2\" schemafieldtypeid=\"6\" "
        "minimum=\"0\" maximum=\"10\"/>",
        true);
    edited = temporary.get();
  }
  // Read before the dialog, because saving overwrites the definition and the formulas must be
  // searched for the former name.
  const std::string oldName = definition ? definition->GetFieldName().GetAsString() : std::string();
  auto dialog = CreateForm<TFormQVScorecardInputMetricProperties>();
  // Saved before the dialog closes, so that a refused save keeps what the user entered.
  TQVSchemaFieldDefinition* target = nullptr;
  dialog->OnSave = [&] {
    target = SaveFieldDefinition(definition, dialog->GetDefinition(), [&] {
      // The class follows the field type in the dialog at the moment of saving, which need not be
      // the type of the temporary above.
      const int type = dialog->GetDefinition().GetSchemaFieldTypeID().GetAsInteger();
      return TQVDataObject::As<TQVSchemaFieldDefinition>(
          TQVSchemaFieldDefinitionFactory::GetClassForFieldType(type).CreateNewChild(*FFieldDefinitions));
    });
  };
  // The test of target also covers a dialog that was accepted without a completed save.
  if (!dialog->Execute(edited, FFieldDefinitions, FMetricDefinitions) || !target) return;
  if (!definition) {
    FrameTreeView->ReloadGroup(TSystemMetricKind::Input);
  } else {
    // The 0 passed without a maximum is only a filler; hasMaximum tells the formula update whether
    // the number counts.
    const bool hasMaximum = target->GetMaximum().HasValue();
    UpdateDependentFormulas(oldName, target->GetFieldName().GetAsString(), hasMaximum,
                            hasMaximum ? target->GetMaximum().GetAsFloat() : 0);
  }
  AfterChange(target);
}

// ---- Statements --------------------------------------------------------------------------------------

void TFrameQVScorecardMetricAdministration::NewStatement() {
  if (!ActionNewStatement->isEnabled()) return;
  EditStatement(nullptr);
}

// Follows the path of the input metrics with two differences: the dialog itself receives the null
// definition of a new statement, and an edit is not followed by UpdateDependentFormulas.
void TFrameQVScorecardMetricAdministration::EditStatement(TQVSchemaFieldDefinition* definition) {
  if (!FFieldDefinitions) return;
  auto dialog = CreateForm<TFormQVScorecardStatementMetricProperties>();
  TQVSchemaFieldDefinition* target = nullptr;
  dialog->OnSave = [&] {
    target =
        SaveFieldDefinition(definition, dialog->GetDefinition(), [this]() -> std::unique_ptr<TQVSchemaFieldDefinition> {
          return TQVStatementSchemaFieldDefinition::CreateNewChild(*FFieldDefinitions);
        });
  };
  if (!dialog->Execute(definition, FFieldDefinitions, FMetricDefinitions) || !target) return;
  if (!definition) FrameTreeView->ReloadGroup(TSystemMetricKind::Statement);
  AfterChange(target);
}

// ---- Calculated metrics ------------------------------------------------------------------------------

void TFrameQVScorecardMetricAdministration::NewCalculatedMetric() {
  if (!ActionNewCalculatedMetric->isEnabled()) return;
  EditCalculatedMetric(nullptr);
}

// Unlike the field definitions, a calculated metric is saved after the dialog has closed. The new
// object is added only then, so cancelling leaves the collection untouched.
void TFrameQVScorecardMetricAdministration::EditCalculatedMetric(TQVScorecardMetricDefinition* definition) {
  if (!FMetricDefinitions || !FFieldDefinitions) return;
  const std::string oldName = definition ? definition->GetFieldName().GetAsString() : std::string();
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricProperties>();
  if (!dialog->Execute(definition, FMetricDefinitions, FFieldDefinitions)) return;
  TQVScorecardMetricDefinition* target = definition ? definition : &FMetricDefinitions->AddDefinition();
  const std::string before = target->GetXML();
  target->SetXML(dialog->GetDefinition().GetXML());
  try {
    UpdateDataObject(Server(), *target);
  } catch (...) {
    // Same undo as in SaveFieldDefinition: a refused new definition leaves the collection, an
    // edited one gets its earlier XML back.
    if (!definition)
      FMetricDefinitions->GetItems().Remove(*target);
    else
      target->SetXML(before);
    throw;
  }
  if (!definition) {
    FrameTreeView->ReloadGroup(TSystemMetricKind::Calculated);
  } else {
    // Other calculated metrics may refer to this one by name, so an edit updates their formulas
    // just as for an input metric.
    const bool hasMaximum = target->GetMaximumValue().HasValue();
    UpdateDependentFormulas(oldName, target->GetFieldName().GetAsString(), hasMaximum,
                            hasMaximum ? target->GetMaximumValue().GetAsFloat() : 0);
  }
  AfterChange(target);
}

// ---- Commands on the selection -----------------------------------------------------------------------

void TFrameQVScorecardMetricAdministration::EditSelected() {
  TSystemMetric metric;
  if (!ActionEdit->isEnabled() || !FrameTreeView->SelectedMetric(metric)) return;
  // Inputs and statements share one definition class, so the kind, not the pointer, has to choose
  // the dialog.
  switch (metric.Kind) {
    case TSystemMetricKind::Input:
      EditInputMetric(metric.FieldDefinition());
      break;
    case TSystemMetricKind::Statement:
      EditStatement(metric.FieldDefinition());
      break;
    case TSystemMetricKind::Calculated:
      EditCalculatedMetric(metric.MetricDefinition());
      break;
  }
}

// The checks run from cheap to costly and before the question, so the user is not asked to confirm
// a deletion that would be refused: first the local rules, then the service's list of scorecards
// using the metric, then the prompt.
void TFrameQVScorecardMetricAdministration::DeleteSelected() {
  TSystemMetric metric;
  if (!ActionDelete->isEnabled() || !FrameTreeView->SelectedMetric(metric) || !FMetricDefinitions) return;
  // No result is tested, so a refusal has to arrive as an exception, which ends the command before
  // anything has changed.
  CheckMetricMayBeDeleted(metric, *FMetricDefinitions);
  if (!metric.Object->IsNew()) {
    auto uses = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricScorecards>(
        "<qn:scorecardmetricscorecards xmlns:qn=\"quarnel-node-2.2\"/>", true);
    // Only one of the two IDs is filled. MetricDefinition() is null for inputs and statements,
    // which are looked up by their field definition ID instead.
    if (TQVScorecardMetricDefinition* calculated = metric.MetricDefinition())
      uses->GetScorecardMetricID().SetAsString(calculated->GetScorecardMetricDefinitionID().GetAsString());
    else
      uses->GetSchemaFieldDefinitionID().SetAsString(metric.FieldDefinition()->GetSchemaFieldDefinitionID().GetAsString());
    RequestDataObject(Server(), *uses);
    if (uses->GetItems().Count() > 0) throw EQuarnelError(TranslatedText(SErrorCannotDeleteMetricUsedInScorecard));
  }
  if (MessageDlg(TranslatedText(SPromptDeleteMetric), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // The reference is bound to the flag inside the selected object, whichever class it has, so
  // setting it changes what is sent and the catch can take it back.
  TQVBooleanProperty& deleted = metric.MetricDefinition() ? metric.MetricDefinition()->GetIsDeleted()
                                                          : metric.FieldDefinition()->GetIsDeleted();
  deleted.SetAsBoolean(true);
  try {
    UpdateDataObject(Server(), *metric.Object);
  } catch (...) {
    deleted.SetAsBoolean(false);
    throw;
  }
  // The reload drops the row of the deleted metric, so the selection moves to its group. The kind
  // comes from the local metric, which does not depend on the row.
  FrameTreeView->ReloadGroup(metric.Kind);
  FrameTreeView->SelectGroup(metric.Kind);
  AfterChange(nullptr);
}

// Disables the selected metric after the local check and a confirmation. In contrast to deleting,
// the service is not asked first which scorecards use it.
void TFrameQVScorecardMetricAdministration::DisableSelected() {
  TSystemMetric metric;
  if (!ActionDisable->isEnabled() || !FrameTreeView->SelectedMetric(metric) || !FMetricDefinitions) return;
  CheckMetricMayBeDisabled(metric, *FMetricDefinitions);
  if (MessageDlg(TranslatedText(SPromptDisableMetric), TMsgDlgType::mtConfirmation, mbOKCancel) == mrOk) {
    TQVBooleanProperty& enabled = metric.MetricDefinition() ? metric.MetricDefinition()->GetIsEnabled()
                                                            : metric.FieldDefinition()->GetIsEnabled();
    enabled.SetAsBoolean(false);
    try {
      UpdateDataObject(Server(), *metric.Object);
    } catch (...) {
      // The action was enabled for an enabled metric, so true is the value to return to when the
      // service refuses.
      enabled.SetAsBoolean(true);
      throw;
    }
    // Without disabled metrics in the tree the group takes the selection.
    if (!ShowDisabled()) {
      FrameTreeView->ReloadGroup(metric.Kind);
      FrameTreeView->SelectGroup(metric.Kind);
      AfterChange(nullptr);
    } else {
      // The row stays in the tree when disabled metrics are shown, so the metric keeps the
      // selection and the group needs no reload.
      AfterChange(metric.Object);
    }
  }
  UpdateCommands();
  // Reached after a successful save and after a cancelled question; the early return, a refused
  // check or a failed save skip it.
  if (OnAfterDisable) OnAfterDisable(this);
}

void TFrameQVScorecardMetricAdministration::EnableSelected() {
  TSystemMetric metric;
  // Enabling needs neither a check against the formulas nor a confirmation, so the collection of
  // metric definitions is not required here.
  if (!ActionEnable->isEnabled() || !FrameTreeView->SelectedMetric(metric)) return;
  TQVBooleanProperty& enabled = metric.MetricDefinition() ? metric.MetricDefinition()->GetIsEnabled()
                                                          : metric.FieldDefinition()->GetIsEnabled();
  enabled.SetAsBoolean(true);
  try {
    UpdateDataObject(Server(), *metric.Object);
  } catch (...) {
    enabled.SetAsBoolean(false);
    throw;
  }
  // The metric was picked from the tree and its row is already there, so it is sorted and selected
  // again without reloading the group.
  AfterChange(metric.Object);
}
