/*
 * Lists a company's triggers and shows the selected one, or the whole collection if none is
 * selected, as HTML beside the list. Initialize supplies the company and must run before anything
 * else is used. Tree items hold trigger IDs instead of pointers, because a server answer or an
 * edit can replace the trigger objects; SelectedTrigger looks the ID up afresh each time. Creating
 * and editing go through replaceable functions that return XML. Changes are made to the company in
 * memory and recorded in FModified.
 */
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerWizard.h"
#include "client/suppliers/ui/UnitFormQVCompanyEmailTriggerProperties.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string TriggersText(const char* literal) { return Translate(NsTriggersPage, literal); }

inline constexpr const char* SReasonNoTriggerWizard = "_CReasonNoTriggerWizard|Not available yet in this installation.";

// Tree images: e-mail triggers 0, field-change triggers 2.
QIcon TriggerIcon(QWidget* widget, bool fieldChange) {
  return widget->style()->standardIcon(fieldChange ? QStyle::SP_FileDialogDetailedView : QStyle::SP_MessageBoxInformation);
}

// Exactly these two spellings count as true; an empty text or "True" does not.
bool IsTrueText(const std::string& text) { return text == "1" || text == "true"; }

// The program's e-mail trigger window.
bool EditInWindow(TQVCompanyTrigger* trigger, TQVCompany& company, TQVSchemaFieldDefinitions* definitions,
                  std::string& resultXml) {
  // The form's own trigger supplies the XML, and a cancel leaves resultXml untouched, which is
  // also what the callers expect from any replacement.
  TFormQVCompanyEmailTriggerProperties form;
  if (!form.Execute(trigger, company, definitions)) return false;
  resultXml = form.GetTrigger().GetXML();
  return true;
}

}  // namespace

TFrameQVCompanyPropertiesTriggers::TFrameQVCompanyPropertiesTriggers(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVCompanyPropertiesTriggers");
  EditEmailTrigger = EditInWindow;
  // The wizard's candidates are the trigger's own actors; the company's users come with the company.
  EditFieldChangeTrigger = [this](const std::string& triggerXml, std::string& resultXml) {
    // The company and definitions are read when the wizard opens, not when the function is set,
    // since neither is known yet in the constructor. Missing ones are passed as empty texts.
    TFormCompanyTriggerWizard wizard;
    const std::string company = FCompany ? FCompany->GetXML() : std::string();
    if (!wizard.Execute(CandidateActorsXml(triggerXml), triggerXml, company,
                        FDefinitions ? FDefinitions->GetXML() : std::string()))
      return false;
    resultXml = wizard.GetTriggerXml();
    return true;
  };
  ActionList = new TActionList(this, "ActionList");
  const auto action = [this](const char* name, const char* caption) {
    TAction* made = ActionList->AddAction(name, caption);
    return made;
  };
  ActionNewTrigger = action("ActionNewTrigger", "&New Trigger...");
  ActionEditTrigger = action("ActionEditTrigger", "&Edit...");
  ActionEditTrigger->SetShortCut("Ctrl+Return");
  ActionDeleteTrigger = action("ActionDeleteTrigger", "&Delete");
  ActionEnableTrigger = action("ActionEnableTrigger", "Ena&bled");
  ActionNewTrigger->OnExecute = [this](TAction*) { SafeCall(this, [this] { NewTrigger(); }); };
  ActionEditTrigger->OnExecute = [this](TAction*) { SafeCall(this, [this] { EditTrigger(); }); };
  ActionDeleteTrigger->OnExecute = [this](TAction*) { SafeCall(this, [this] { DeleteTrigger(); }); };
  ActionEnableTrigger->OnExecute = [this](TAction*) { SafeCall(this, [this] { EnableTrigger(); }); };
  for (TAction* a : {ActionNewTrigger, ActionEditTrigger, ActionDeleteTrigger, ActionEnableTrigger})
    a->OnUpdate = [this](TAction*) { UpdateActions(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarTriggers");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* a : {ActionNewTrigger, ActionEditTrigger, ActionDeleteTrigger, ActionEnableTrigger}) toolbar->addAction(a);
  layout->addWidget(toolbar);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  TreeView = new QTreeWidget(splitter);
  TreeView->setObjectName("TreeViewTriggers");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(TreeView);
  splitter->addWidget(PanelBrowser);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({320, 960});
  PanelBrowser->setMinimumWidth(200);
  layout->addWidget(splitter, 1);

  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
    // FillTree clears and selects while this flag is set and does the same three steps itself at
    // the end, so they are not run for half-built lists.
    if (FFilling) return;
    SafeCall(this, [this] {
      // Loading comes first because the answer can change the trigger's class and caption, which
      // the restyling and the view then show. All items are restyled because the grey of a
      // disabled one depends on whether it is selected.
      LoadSelected();
      RestyleItems();
      RefreshView();
    });
  });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditTrigger->Execute(); });
}

TFrameQVCompanyPropertiesTriggers::~TFrameQVCompanyPropertiesTriggers() = default;

// May be called again for another company: the pointers are replaced, while the schemas and the
// browser are made once and reused. The company and definitions are not owned and must stay alive
// as long as the frame uses them.
void TFrameQVCompanyPropertiesTriggers::Initialize(TQVCompany& company, TQVSchemaFieldDefinitions* definitions,
                                                   bool readOnly) {
  FCompany = &company;
  FDefinitions = definitions;
  FReadOnly = readOnly;
  if (!FSchemas) {
    FSchemas = TQVSchemas::Create();
    FSchemas->GetSchemaTypeID().SetAsInteger(1);
    if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FSchemas);
  }
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory, FOwnedBrowser);
    // Reporting the click as handled keeps the browser's own context menu from opening.
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  FillTree();
  // Cleared last, so that filling and loading do not count as a change by the user.
  FModified = false;
}

void TFrameQVCompanyPropertiesTriggers::SetActive(bool value) {
  FActive = value;
  UpdateActions();
}

// Returns null without a company, without a current item, or when the ID is no longer in the list.
// The pointer is good only until the list is next refreshed or the trigger removed, so fetch it
// again after such a step.
TQVCompanyTrigger* TFrameQVCompanyPropertiesTriggers::SelectedTrigger() {
  QTreeWidgetItem* item = TreeView->currentItem();
  if (!item || !FCompany) return nullptr;
  const std::string id = item->data(0, Qt::UserRole).toString().toStdString();
  TQVCompanyTriggerList& list = FCompany->GetTriggers().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetCompanyTriggerID().GetAsString() == id) return &list.GetItem(i);
  return nullptr;
}

void TFrameQVCompanyPropertiesTriggers::StyleItem(QTreeWidgetItem* item, TQVCompanyTrigger& trigger) {
  const bool fieldChange = dynamic_cast<TQVCompanyFieldChangeTrigger*>(&trigger) != nullptr;
  item->setText(0, QString::fromStdString(TriggerCaption(trigger, FDefinitions)));
  item->setIcon(0, TriggerIcon(this, fieldChange));
  // A disabled trigger is italic, and grey as well unless it is the current item, where grey would
  // be hard to read on the highlight. Enabled ones get the plain font and an empty brush, which
  // also undoes an earlier disabled look.
  const bool disabled = !trigger.GetIsEnabled().GetAsBoolean();
  QFont font = TreeView->font();
  font.setItalic(disabled);
  item->setFont(0, font);
  // Grey unless selected.
  item->setForeground(0, disabled && item != TreeView->currentItem() ? QBrush(Qt::gray) : QBrush());
}

void TFrameQVCompanyPropertiesTriggers::FillTree() {
  // Selecting the first item below would otherwise set off the selection handler before the list
  // is complete.
  FFilling = true;
  TreeView->clear();
  for (TQVCompanyTrigger* trigger : ShownTriggers(FCompany->GetTriggers().GetList())) {
    auto* item = new QTreeWidgetItem(TreeView);
    item->setData(0, Qt::UserRole, QString::fromStdString(trigger->GetCompanyTriggerID().GetAsString()));
    StyleItem(item, *trigger);
  }
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  FFilling = false;
  // The selection handler was held back above, so its steps are made up for here, once, for the
  // item that ended up current.
  LoadSelected();
  RestyleItems();
  RefreshView();
  UpdateActions();
}

void TFrameQVCompanyPropertiesTriggers::LoadSelected() {
  TQVCompanyTrigger* trigger = SelectedTrigger();
  // Details are fetched at most until the trigger is marked as received. A new trigger is unknown
  // to the server, so there is nothing to request for it.
  if (!trigger || trigger->IsNew() || IsTrueText(trigger->GetReceived().GetText()) || !GQuarnelServer) return;
  // The answer replaces the element, and may name another class: the list reads it again.
  RequestDataObject(*GQuarnelServer, *trigger);
  // After this, trigger pointers taken earlier may be stale, which is why RestyleItems and
  // RefreshView look the triggers up again.
  FCompany->GetTriggers().GetList().Refresh();
}

void TFrameQVCompanyPropertiesTriggers::RestyleItems() {
  // Taken anew from the company and matched to the items by ID, as loading may have replaced the
  // objects since the tree was filled.
  const std::vector<TQVCompanyTrigger*> shown = ShownTriggers(FCompany->GetTriggers().GetList());
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = TreeView->topLevelItem(i);
    for (TQVCompanyTrigger* trigger : shown)
      if (trigger->GetCompanyTriggerID().GetAsString() == item->data(0, Qt::UserRole).toString().toStdString())
        StyleItem(item, *trigger);
  }
}

// FillTree has already made the first trigger current and shown it. Moving to the wanted one then
// fires the selection handler, which loads and shows that one. An unknown ID leaves the first
// trigger selected.
void TFrameQVCompanyPropertiesTriggers::Select(const std::string& triggerId) {
  FillTree();
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
    if (TreeView->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString() == triggerId)
      TreeView->setCurrentItem(TreeView->topLevelItem(i));
}

void TFrameQVCompanyPropertiesTriggers::RefreshView() {
  // The transformer is created once and kept, but its parameters are set on each call because the
  // company's users and the modified state may have changed.
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SCompanyTriggersStyleSheet);
  if (FDefinitions) FTransformer->AddObjectParameter("GSchemaFieldDefinitions", *FDefinitions);
  if (FSchemas) FTransformer->AddObjectParameter("GSchemas", *FSchemas);
  FTransformer->AddObjectParameter("GCompanyUsers", FCompany->GetUsers());
  bool modifiedProfiles = false;
  TQVCompanyProfileList& profiles = FCompany->GetProfiles().GetList();
  // Stops at the first modified profile, since one is enough to set the parameter: with profiles
  // unmodified, modified, unmodified, the third is not looked at.
  for (int i = 0; i < profiles.Count() && !modifiedProfiles; ++i) modifiedProfiles = profiles.GetItem(i).IsModified();
  FTransformer->AddStringParameter("GModifiedProfiles", modifiedProfiles ? "true" : "");
  TQVDataObject* shown = SelectedTrigger();
  if (!shown) shown = &FCompany->GetTriggers();
  // The HTML is kept in FHtml in both cases; without a browser it is only produced, not displayed.
  FHtml = WebBrowser ? FTransformer->Display(shown, *WebBrowser) : FTransformer->TransformToHTML(shown);
}

void TFrameQVCompanyPropertiesTriggers::UpdateActions() {
  const bool mayAdd = FActive && !FReadOnly && FCompany;
  // Leaving this null on an inactive or read-only page is what disables deleting, enabling and
  // editing, with no separate test for each.
  TQVCompanyTrigger* selected = mayAdd ? SelectedTrigger() : nullptr;
  ActionNewTrigger->SetEnabled(mayAdd);
  ActionDeleteTrigger->SetEnabled(selected != nullptr);
  ActionEnableTrigger->SetEnabled(selected != nullptr);
  ActionEnableTrigger->SetChecked(selected && selected->GetIsEnabled().GetAsBoolean());
  // Only field-change triggers need the wizard function. If it has been emptied, editing such a
  // trigger is disabled with the reason as the hint, while e-mail triggers stay editable.
  const bool wizardMissing = selected && dynamic_cast<TQVCompanyFieldChangeTrigger*>(selected) && !EditFieldChangeTrigger;
  ActionEditTrigger->SetEnabled(selected != nullptr && !wizardMissing);
  ActionEditTrigger->SetHint(wizardMissing ? TriggersText(SReasonNoTriggerWizard) : "");
}

void TFrameQVCompanyPropertiesTriggers::NewTrigger() {
  // The dialog works on a separate trigger, so a cancel leaves the company without a trace of it.
  // OnTriggerCreated gets its turn before the dialog opens, so what it sets is already there for
  // the user to see.
  std::unique_ptr<TQVCompanyEmailTrigger> fresh = TQVCompanyEmailTrigger::Create();
  fresh->GetCompanyTriggerTypeID().SetValue(cttEmail);
  if (OnTriggerCreated) OnTriggerCreated(this, *fresh);
  std::string xml;
  if (!EditEmailTrigger(fresh.get(), *FCompany, FDefinitions, xml)) return;
  TQVCompanyTriggers& triggers = FCompany->GetTriggers();
  TQVCompanyTrigger& added = triggers.AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
  added.SetXML(xml);
  FModified = true;
  // The ID is read after SetXML, which may have brought in another one than the trigger was added
  // with.
  Select(added.GetCompanyTriggerID().GetAsString());
}

void TFrameQVCompanyPropertiesTriggers::EditTrigger() {
  TQVCompanyTrigger* trigger = SelectedTrigger();
  if (!trigger) return;
  // Checked before the window opens, so that nobody fills in changes to a profile-level trigger
  // that this page does not accept.
  CheckCompanyLevel(*trigger, SErrorCannotEditProfileLevelTrigger);
  std::string xml;
  // The trigger's class decides which editor runs. Either one returning false ends the command
  // with the trigger and FModified unchanged.
  if (dynamic_cast<TQVCompanyFieldChangeTrigger*>(trigger)) {
    if (!EditFieldChangeTrigger || !EditFieldChangeTrigger(trigger->GetXML(), xml)) return;
  } else if (!EditEmailTrigger(trigger, *FCompany, FDefinitions, xml)) {
    return;
  }
  // Copied out before the refresh below, after which the trigger pointer must no longer be used.
  const std::string id = trigger->GetCompanyTriggerID().GetAsString();
  trigger->SetXML(xml);
  FModified = true;
  // The list is read again: the edited trigger may have changed its class.
  FCompany->GetTriggers().GetList().Refresh();
  Select(id);
}

void TFrameQVCompanyPropertiesTriggers::DeleteTrigger() {
  TQVCompanyTrigger* trigger = SelectedTrigger();
  // Unlike editing and enabling, which return quietly without a selection, deleting reports it as
  // an error.
  if (!trigger) throw EQVCompanyTriggerError(TriggersText(SErrorNoTriggerSelectedToDelete));
  CheckCompanyLevel(*trigger, SErrorCannotDeleteProfileLevelTrigger);
  if (MessageDlg(TriggersText(SPromptDeleteTrigger), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  FCompany->GetTriggers().RemoveTrigger(*trigger);
  FModified = true;
  // The removed trigger must not be touched any more; the rebuilt list selects its first item, or
  // shows the whole collection when none is left.
  FillTree();
}

void TFrameQVCompanyPropertiesTriggers::EnableTrigger() {
  TQVCompanyTrigger* trigger = SelectedTrigger();
  if (!trigger) return;
  CheckCompanyLevel(*trigger, SErrorCannotSetProfileLevelTriggerState);
  // Flips the stored state instead of reading the action's check mark, which UpdateActions then
  // sets from the trigger.
  trigger->GetIsEnabled().SetAsBoolean(!trigger->GetIsEnabled().GetAsBoolean());
  FModified = true;
  // The class and ID stay the same, so restyling the one item is enough and the selection is kept,
  // where FillTree would jump to the first trigger.
  if (QTreeWidgetItem* item = TreeView->currentItem()) StyleItem(item, *trigger);
  RefreshView();
  UpdateActions();
}
