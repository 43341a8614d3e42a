/*
 * Edits supplier profile types on three tabs: field definitions, the list of profiles and
 * self-registration. The rules and the edited document live in FModel; the form supplies it with
 * callbacks for requests, questions and permissions, and shows its state. A command typically
 * reads the selected row, calls the model, refills the list, selects a row again and ends in
 * UpdateActions. This works only while list rows and FModel.Types() have the same order, because a
 * row number serves as the index into the types. Prepare loads the model before the window shows,
 * Execute commits unless the user cancelled, and the destructor closes what the constructor began.
 */
#include "client/suppliers/ui/UnitFormSMTypeProperties.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/schemas/ui/UnitFrameSchemaFieldDefinitions.h"
#include "client/schemas/ui/UnitFrameSchemas.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "client/suppliers/ui/UnitFormContractTypeWizard.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string Tr(const char* literal) { return Translate(ProfileAdministrationTextNamespace, literal); }

// Data kept on each row beyond Qt's own roles: ElementRole holds the type's schemaid, ImageRole
// the image number behind its icon.
constexpr int ElementRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

// Throws instead of returning null, so the model's callbacks need no connection test of their own.
TQuarnelServer& Server() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

// A permission that cannot be determined counts as not granted, so a failed lookup denies the
// command rather than raising an error into the model.
bool HasRight(int permission) {
  try {
    return HasSubdomainPermission(permission);
  } catch (const std::exception&) {
    return false;
  }
}

// Only the one named button counts as agreement; any other result, such as Cancel or No, gives
// false.
bool Ask(const std::string& text, TMsgDlgButtons buttons, TModalResult yes) {
  return MessageDlg(text, TMsgDlgType::mtConfirmation, buttons) == yes;
}

}  // namespace

TFormSMTypeProperties::TFormSMTypeProperties(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FBrowserFactory(std::move(browserFactory)) {
  // The shared schema type is the profiles' before the frames are made.
  FModel.Begin();
  // The reply is parsed and given its selection setup before the model sees it. An empty answer is
  // passed on unchanged, so the model has to expect one.
  FModel.Services.Request = [](const std::string& request) {
    TQuarnelServer& server = Server();
    TXMLNode answer = server.ParseReply(server.SendRequest(request));
    if (answer) EnsureQnSelection(answer);
    return answer;
  };
  FModel.Services.SendUpdate = [](const std::string& fragment) {
    TXMLNode answer = Server().SendUpdateForItem(fragment);
    if (answer) EnsureQnSelection(answer);
    return answer;
  };
  // The three questions differ only in their buttons; each returns true for OK or Yes alone.
  FModel.Services.ConfirmOkCancel = [](const std::string& text) { return Ask(text, mbOKCancel, mrOk); };
  FModel.Services.ConfirmYesNo = [](const std::string& text) {
    return Ask(text, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, mrYes);
  };
  FModel.Services.ConfirmYesCancel = [](const std::string& text) {
    return Ask(text, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, mrYes);
  };
  FModel.Services.Inform = [](const std::string& text) {
    MessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
  };
  FModel.Services.HasPermission = HasRight;
  FModel.Services.UserId = [] { return Server().UserId(); };
  FModel.Services.SubdomainName = [] {
    // The supplier manager's name takes precedence; the server's subdomain is used only when there
    // is no manager.
    return GSupplierManager ? GSupplierManager->GetSubdomainName() : Server().Subdomain();
  };
  // EditType runs the wizard through this member, so the way it is shown can be replaced without
  // touching the steps around it.
  RunWizard = [](TFormContractTypeWizard& wizard, const std::string& typeXml) { return wizard.Execute(typeXml); };

  SetName("FormSMTypeProperties");
  SetCaption("Supplier Administration");
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(640, 480);
  resize(780, 560);

  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  // The order in which tabs are added matters: other code tests for page 0 (field definitions) and
  // page 1 (profile design) by number.
  FrameFieldDefinitions = new TFrameSchemaFieldDefinitions(PageControl, FBrowserFactory);
  PageControl->addTab(FrameFieldDefinitions, "Field Definitions");

  TabSheetProfileDesign = new QWidget(PageControl);
  TabSheetProfileDesign->setObjectName("TabSheetProfileDesign");
  auto* design = new QVBoxLayout(TabSheetProfileDesign);
  design->addWidget(CreateSupplierPageHeader(
      TabSheetProfileDesign, "Supplier Management Profile Definition",
      "Supplier Management allows a single profile defintion by dynamically deciding which questions are applicable. "
      "However, it may be more convenient for you to create multiple profiles for internal or external use."));
  ToolBar = new QToolBar(TabSheetProfileDesign);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  design->addWidget(ToolBar);
  ListViewProfile = new QTreeWidget(TabSheetProfileDesign);
  ListViewProfile->setObjectName("ListViewProfile");
  ListViewProfile->setRootIsDecorated(false);
  ListViewProfile->setHeaderLabels({"Name", "Description"});
  ListViewProfile->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Row order is the order of the types in the document and is changed with Move Up and Move Down,
  // so the header offers no sorting.
  ListViewProfile->header()->setSectionsClickable(false);
  ListViewProfile->header()->setStretchLastSection(true);
  // The context menu is made of the actions added to the list itself further down.
  ListViewProfile->setContextMenuPolicy(Qt::ActionsContextMenu);
  design->addWidget(ListViewProfile, 1);
  PageControl->addTab(TabSheetProfileDesign, "Profile Design");

  TabSheetSelfRegistration = new QWidget(PageControl);
  TabSheetSelfRegistration->setObjectName("TabSheetSelfRegistration");
  auto* registration = new QVBoxLayout(TabSheetSelfRegistration);
  registration->addWidget(CreateSupplierPageHeader(
      TabSheetSelfRegistration, "Self-Registration",
      "Allow suppliers to self-register by filling out a specified profile through a web interface."));
  auto* state = new QHBoxLayout();
  state->addWidget(new QLabel("Self-Registration is:", TabSheetSelfRegistration));
  RadioButtonEnabled = new QRadioButton("Enabled", TabSheetSelfRegistration);
  RadioButtonEnabled->setObjectName("RadioButtonEnabled");
  RadioButtonDisabled = new QRadioButton("Disabled", TabSheetSelfRegistration);
  RadioButtonDisabled->setObjectName("RadioButtonDisabled");
  state->addWidget(RadioButtonEnabled);
  state->addWidget(RadioButtonDisabled);
  state->addStretch(1);
  registration->addLayout(state);
  registration->addWidget(new QLabel("Public Self-Registration URL:", TabSheetSelfRegistration));
  MemoURL = new QPlainTextEdit(TabSheetSelfRegistration);
  MemoURL->setObjectName("MemoURL");
  MemoURL->setReadOnly(true);
  MemoURL->setMaximumHeight(90);
  registration->addWidget(MemoURL);
  registration->addStretch(1);
  PageControl->addTab(TabSheetSelfRegistration, "Self-Registration");

  // The Profile Design commands.
  ActionList = new TActionList(this, "ActionList");
  // Registers a command whose handler is a member function. The pointer is captured by value
  // because the callback lives on after the constructor returns.
  const auto add = [this](const char* name, const char* caption, void (TFormSMTypeProperties::*run)()) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      SafeCall(this, [this, run] { (this->*run)(); });
    });
    action->SetCategory("TypesAdministrator");
    return action;
  };
  ActionNew = add("ActionNew", "&New", &TFormSMTypeProperties::ActionNewExecute);
  ActionEdit = add("ActionEdit", "&Edit", &TFormSMTypeProperties::ActionEditExecute);
  ActionDelete = add("ActionDelete", "&Delete ", &TFormSMTypeProperties::ActionDeleteExecute);
  ActionDelete->SetShortCut("Del");
  // Limits Del to the widgets the action was added to, so pressing it elsewhere, as in the field
  // definitions tab, does not delete a profile.
  ActionDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  ActionMagic = add("ActionMagic", "Register", &TFormSMTypeProperties::ActionMagicExecute);
  ActionUnlockProfiles = add("ActionUnlockProfiles", "Unlock &Profiles...", &TFormSMTypeProperties::ActionUnlockProfilesExecute);
  ActionMoveUp = add("ActionMoveUp", "Move &Up", &TFormSMTypeProperties::ActionMoveUpExecute);
  ActionMoveDown = add("ActionMoveDown", "Move &Down", &TFormSMTypeProperties::ActionMoveDownExecute);
  ActionHelp = add("ActionHelp", "Help", &TFormSMTypeProperties::ActionHelpExecute);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete}) ToolBar->addAction(action);
  ToolBar->addSeparator();
  // A separate action, because the toolbar shows another caption than the menu's "Register" and
  // ApplySelfRegistration hides only this button. It forwards to ActionMagic, and UpdateActions
  // copies the enabled state across.
  ToolButtonMagic = new QAction("Self-Registration", ToolBar);
  ToolButtonMagic->setObjectName("ToolButtonMagic");
  connect(ToolButtonMagic, &QAction::triggered, this, [this] { ActionMagic->Execute(); });
  ToolBar->addAction(ToolButtonMagic);
  ToolBar->addAction(ActionUnlockProfiles);
  ToolBar->addSeparator();
  for (TAction* action : {ActionMoveUp, ActionMoveDown}) ToolBar->addAction(action);
  // Adding the actions here fills the context menu and also makes the list a place where the Del
  // shortcut works.
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete, ActionMagic, ActionUnlockProfiles, ActionMoveUp, ActionMoveDown})
    ListViewProfile->addAction(action);

  // OK is available once either the model or the field definitions frame has changes. The second
  // callback computes this each time the action is updated.
  ActionFinish = ActionList->AddAction("ActionFinish", "OK", [this](TAction*) { SetModalResult(mrOk); },
                                       [this](TAction* a) { a->SetEnabled(FModel.Changed() || FrameFieldDefinitions->Modified()); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });

  auto* buttons = new QHBoxLayout();
  // Both debugging controls start hidden; Prepare shows them when GDebugXml is set.
  ButtonXML = new TButton(this, "ButtonXML", "XML");
  ButtonXML->setVisible(false);
  connect(ButtonXML, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonXMLClick(); }); });
  buttons->addWidget(ButtonXML);
  LabelModified = new QLabel(this);
  LabelModified->setObjectName("LabelModified");
  LabelModified->setVisible(false);
  // The developer's switch of the changed flag.
  connect(LabelModified, &QLabel::linkActivated, this, [this] {
    FModel.SetChanged(!FModel.Changed());
    SetModifiedLabel();
    UpdateActions();
  });
  buttons->addWidget(LabelModified);
  buttons->addStretch(1);
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetCancel(true);
  auto* help = new TButton(this, "ButtonHelp", "Help");
  BindButton(ButtonOK, ActionFinish);
  BindButton(ButtonCancel, ActionCancel);
  BindButton(help, ActionHelp);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(help);
  layout->addLayout(buttons);

  connect(ListViewProfile, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(ListViewProfile, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEdit->Execute(); });
  // Field definitions may have changed through the wizard while another tab was open, so page 0
  // refreshes its list whenever it comes to the front.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
    SafeCall(this, [this, page] {
      if (page == 0) FrameFieldDefinitions->RefreshList();
      UpdateActions();
    });
  });
  // Handles clicks by the user. FApplying keeps the handler quiet while ApplySelfRegistration sets
  // the buttons from code, which would otherwise lead back into it.
  const auto radio = [this](bool enabled) {
    if (FApplying) return;
    SafeCall(this, [this, enabled] { ApplySelfRegistration(enabled); });
  };
  connect(RadioButtonEnabled, &QRadioButton::clicked, this, [radio] { radio(true); });
  connect(RadioButtonDisabled, &QRadioButton::clicked, this, [radio] { radio(false); });
}

// The placement is saved only if FormCreate restored it first, so a form that never got that far
// does not overwrite the stored one. End pairs with the Begin in the constructor.
TFormSMTypeProperties::~TFormSMTypeProperties() {
  if (FPlacementRestored) SaveRestoreFormPlacement(this, "w+");
  FModel.End();
}

void TFormSMTypeProperties::FormCreate() {
  SaveRestoreFormPlacement(this, "r+");
  FPlacementRestored = true;
}

// Brings the window to the state of a freshly loaded document. The model is loaded first, since
// the list and the self-registration tab both read from it.
void TFormSMTypeProperties::Prepare() {
  SetCaption(Tr(SProfileAdministrationCaption));
  FModel.Load();
  PageControl->setCurrentIndex(0);
  FrameFieldDefinitions->RefreshList();
  FillList();
  // The stored setting takes the same path as a click, so the radio buttons, URL and toolbar
  // button cannot disagree with the model.
  ApplySelfRegistration(FModel.DocumentSelfRegistration());
  ButtonXML->setVisible(GDebugXml);
  LabelModified->setVisible(GDebugXml);
  // Comes after the filling steps, so that anything they mark as changed does not pass for an edit
  // by the user. The label and actions are then updated from the cleared flag.
  FModel.SetChanged(false);
  SetModifiedLabel();
  UpdateActions();
}

void TFormSMTypeProperties::Execute() {
  Prepare();
  // Every result other than mrCancel commits, and the commit happens after the window has closed.
  if (ShowModal() != mrCancel) FModel.Commit();
}

// OK closes without a question; every other way out asks the model. canClose is set to false
// beforehand, so the window stays open if MayCancel fails before it gives an answer.
void TFormSMTypeProperties::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk) return;
  canClose = false;
  SafeCall(this, [this, &canClose] { canClose = FModel.MayCancel(); });
}

// Rebuilds all rows from the model. This loses the selection, so callers that want to keep it must
// read the index first and call SelectIndex afterwards.
void TFormSMTypeProperties::FillList() {
  // Clearing and filling would otherwise fire currentItemChanged and run UpdateActions on a
  // half-built list. The earlier blocking state is put back at the end rather than simply switched
  // off.
  const bool blocked = ListViewProfile->blockSignals(true);
  ListViewProfile->clear();
  for (const TXMLNode& type : FModel.Types()) {
    auto* item = new QTreeWidgetItem(ListViewProfile);
    item->setText(0, Q(type.GetAttribute("name")));
    item->setText(1, Q(type.GetAttribute("description")));
    const int image = TProfileAdministration::ImageOf(type);
    item->setData(0, ImageRole, image);
    item->setIcon(0, style()->standardIcon(image == ProfileImageSelfRegistration ? QStyle::SP_DialogApplyButton
                                                                                 : QStyle::SP_FileIcon));
    item->setData(0, ElementRole, Q(type.GetAttribute("schemaid")));
  }
  for (int column = 0; column < 2; ++column) {
    ListViewProfile->resizeColumnToContents(column);
    // Keeps the fitted width between 50 and 300 pixels: a 420 pixel description column is set to
    // 300, a 20 pixel one to 50.
    ListViewProfile->setColumnWidth(column, std::clamp(ListViewProfile->columnWidth(column), 50, 300));
  }
  ListViewProfile->blockSignals(blocked);
  SetModifiedLabel();
  UpdateActions();
}

// Gives -1 when no row is current, which SelectedType and SelectIndex both accept.
int TFormSMTypeProperties::SelectedIndex() const {
  QTreeWidgetItem* item = ListViewProfile->currentItem();
  return item ? ListViewProfile->indexOfTopLevelItem(item) : -1;
}

// Looks the row number up in a fresh list of types. No selection or a row beyond the list gives an
// empty node, which callers test as false.
TXMLNode TFormSMTypeProperties::SelectedType() const {
  const int index = SelectedIndex();
  const std::vector<TXMLNode> types = FModel.Types();
  return index >= 0 && index < static_cast<int>(types.size()) ? types[static_cast<size_t>(index)] : TXMLNode();
}

// An index out of range, such as -1 for an emptied list, leaves the selection alone; the actions
// are still brought up to date.
void TFormSMTypeProperties::SelectIndex(int index) {
  if (index >= 0 && index < ListViewProfile->topLevelItemCount())
    ListViewProfile->setCurrentItem(ListViewProfile->topLevelItem(index));
  UpdateActions();
}

// Has to run after any change of selection, model or tab, as it is what keeps the commands in step
// with them. The model decides what may be registered, unlocked or moved, and the move tests are
// skipped without a selected type, so they never see index -1.
void TFormSMTypeProperties::UpdateActions() {
  const TXMLNode type = SelectedType();
  const int index = SelectedIndex();
  ActionNew->SetEnabled(true);
  ActionEdit->SetEnabled(static_cast<bool>(type));
  ActionDelete->SetEnabled(static_cast<bool>(type));
  ActionMagic->SetEnabled(FModel.CanRegister(type));
  ToolButtonMagic->setEnabled(ActionMagic->Enabled());
  ActionUnlockProfiles->SetEnabled(TProfileAdministration::CanUnlock(type));
  ActionMoveUp->SetEnabled(static_cast<bool>(type) && FModel.CanMoveUp(index));
  ActionMoveDown->SetEnabled(static_cast<bool>(type) && FModel.CanMoveDown(index));
  // Runs the action's own update callback, so that OK follows the changed flags.
  ActionList->FindAction("ActionFinish", true)->Update();
}

// The text is a link in both states, so that the label can be clicked to switch the flag either
// way.
void TFormSMTypeProperties::SetModifiedLabel() {
  LabelModified->setText(FModel.Changed() ? "<a href=\"#\">dbg: modified</a>" : "<a href=\"#\">dbg:</a>");
}

// The model records the choice and returns what the tab should look like; the form only carries
// that out.
void TFormSMTypeProperties::ApplySelfRegistration(bool enabled) {
  const TProfileAdministration::TSelfRegistrationView view = FModel.ApplySelfRegistration(enabled);
  // Marks the changes to the radio buttons as coming from code until both are set.
  FApplying = true;
  RadioButtonEnabled->setEnabled(view.RadiosEnabled);
  RadioButtonDisabled->setEnabled(view.RadiosEnabled);
  RadioButtonEnabled->setChecked(enabled);
  RadioButtonDisabled->setChecked(!enabled);
  FApplying = false;
  MemoURL->setEnabled(view.MemoEnabled);
  // When self-registration is off, the text is left as it was and only the memo's enabled state
  // changes.
  if (enabled) MemoURL->setPlainText(Q(view.Url));
  ToolButtonMagic->setVisible(view.RegisterVisible);
  SetModifiedLabel();
  UpdateActions();
}

// Serves both New and Edit: an empty node means a new type, which starts from the model's template
// and gets no schema ID. Nothing in the model changes until the wizard has been confirmed.
void TFormSMTypeProperties::EditType(const TXMLNode& type) {
  TFormContractTypeWizard wizard(this, FBrowserFactory);
  const std::string input = type ? type.Xml() : TProfileAdministration::NewTypeXml();
  if (type) wizard.FrameSchemas->SetSchemaID(type.GetAttribute("schemaid"));
  // Without a supplier manager the wizard gets an empty subdomain ID.
  wizard.FrameSchemas->SetSubdomainID(GSupplierManager ? GSupplierManager->GetSubdomainIDText() : std::string());
  wizard.SetExistingTypes(FModel.TypesNode());
  if (!RunWizard(wizard, input)) return;
  const std::string typeXml = wizard.GetTypeXml();
  // Read before FillList, which clears the selection.
  const int index = SelectedIndex();
  FModel.ApplyType(type, typeXml, wizard.FrameSchemas->SchemaID(), wizard.FrameSchemas->SubdomainID());
  // The wizard may have altered the schema behind the type, so the definitions are loaded again
  // before either list is redrawn.
  FrameFieldDefinitions->LoadDefinitions();
  FrameFieldDefinitions->RefreshList();
  FillList();
  // An edited type keeps its row, while a new one is looked for at the end: with three profiles
  // before, the list now has four rows and row 3 is selected.
  SelectIndex(type ? index : ListViewProfile->topLevelItemCount() - 1);
}

void TFormSMTypeProperties::ActionNewExecute() { EditType({}); }

void TFormSMTypeProperties::ActionEditExecute() {
  if (const TXMLNode type = SelectedType()) EditType(type);
}

void TFormSMTypeProperties::ActionDeleteExecute() {
  const TXMLNode type = SelectedType();
  if (!type) return;
  const int index = SelectedIndex();
  ListViewProfile->setUpdatesEnabled(false);
  // Turns repainting back on at every exit, including a refused deletion or an exception; without
  // it the list would stay frozen.
  struct TThaw {
    QTreeWidget* List;
    ~TThaw() { List->setUpdatesEnabled(true); }
  } thaw{ListViewProfile};
  if (!FModel.DeleteType(type)) return;
  FillList();
  // Selects the row that moved into the gap, or the new last row. Deleting row 2 of three leaves
  // two rows, and min(2, 1) gives row 1; deleting the only row gives -1 and selects nothing.
  SelectIndex(std::min(index, ListViewProfile->topLevelItemCount() - 1));
}

// The current type takes over self-registration. Only the icons are changed in place, so the
// selection survives without a refill: the current row gets the mark and all others lose it.
void TFormSMTypeProperties::ActionMagicExecute() {
  const TXMLNode type = SelectedType();
  if (!FModel.CanRegister(type) || !FModel.RegisterType(type)) return;
  for (int i = 0; i < ListViewProfile->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewProfile->topLevelItem(i);
    const bool chosen = item == ListViewProfile->currentItem();
    item->setData(0, ImageRole, chosen ? ProfileImageSelfRegistration : ProfileImageType);
    item->setIcon(0, style()->standardIcon(chosen ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon));
  }
  SetModifiedLabel();
  UpdateActions();
}

void TFormSMTypeProperties::ActionUnlockProfilesExecute() {
  const TXMLNode type = SelectedType();
  // The condition that enables the action is tested again, so calling the handler directly does
  // not bypass it.
  if (TProfileAdministration::CanUnlock(type)) FModel.UnlockProfiles(type);
}

// The model returns the row to select after the move. It is kept in a local because the refill
// drops the selection, and selecting it again lets the user move the same profile several times in
// a row.
void TFormSMTypeProperties::ActionMoveUpExecute() {
  const int index = FModel.MoveUp(SelectedIndex());
  FillList();
  SelectIndex(index);
}

void TFormSMTypeProperties::ActionMoveDownExecute() {
  const int index = FModel.MoveDown(SelectedIndex());
  FillList();
  SelectIndex(index);
}

void TFormSMTypeProperties::ActionHelpExecute() {
  const int page = PageControl->currentIndex();
  // Only the profile design has a topic of its own; the others open the help's contents.
  ShowContextHelp(page == 1 ? ProfileDesignHelpContext : 0);
}

// Shows the document as the model holds it at that moment, not as the service last stored it.
void TFormSMTypeProperties::ButtonXMLClick() { ShowXmlAsTextFile("FXML", FModel.Document().Xml(), true); }
