/*
 * Shows one auto sequence and passes the user's actions on to a TAutoSequenceHolder, which keeps
 * the data. An action changes the holder first, and ShowHolder then copies its text and enabled
 * state to the controls and updates the actions, so the controls hold no state of their own.
 * FHolder points either to the frame's own holder or to one the host attaches. The single
 * generator form serves adding and editing, and its generator also does the stepping.
 */
#include "client/schemas/ui/UnitFrameAutoSequenceGenerator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormAutoSequenceGenerator.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFrameAutoSequenceGenerator::TFrameAutoSequenceGenerator(QWidget* parent)
    : TQuarnelFrame(parent), FForm(CreateForm<TFormAutoSequenceGenerator>()) {
  SetName("FrameAutoSequenceGenerator");
  // The in-class initializer has already pointed FHolder at FOwnHolder here. Without a schema aid
  // the type id is 0 until SetAutoSequenceTypeId changes it.
  FHolder->AutoSequenceTypeId = GSchemaAid ? GSchemaAid->GetSchemaType() : 0;

  ActionList = new TActionList(this, "ActionList");
  ActionIncrement = ActionList->AddAction("ActionIncrement", "&Increment", [this](TAction*) { ActionStepExecute(true); });
  ActionDecrement = ActionList->AddAction("ActionDecrement", "&Decrement", [this](TAction*) { ActionStepExecute(false); });
  ActionAdd = ActionList->AddAction("ActionAdd", "&Add", [this](TAction*) { ActionAddExecute(); });
  ActionAdd->SetHint("Create a new auto sequence");
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit", [this](TAction*) { ActionEditExecute(); });
  ActionEdit->SetHint("Modify the selected auto sequence");
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete", [this](TAction*) { ActionDeleteExecute(); });
  ActionDelete->SetHint("Delete the selected auto sequence");
  ActionDelete->SetShortCut("Del");
  ActionEnable = ActionList->AddAction("ActionEnable", "&Enabled", [this](TAction*) { ActionEnableExecute(); });
  ActionXML = ActionList->AddAction("ActionXML", "XML", [this](TAction*) {
    ShowXmlAsTextFile("FAutoSequenceXML", GetXml(), true);
  });
  ActionXML->SetVisible(GDebugXml);
  auto* images = new TImageList(this);
  ActionList->SetImages(images);
  const std::pair<TAction*, const char*> glyphs[] = {{ActionIncrement, "+"}, {ActionDecrement, "\xE2\x88\x92"},
                                                     {ActionAdd, "\xE2\x9C\x9A"},  {ActionEdit, "\xE2\x9C\x8E"},
                                                     {ActionDelete, "\xE2\x9C\x95"}, {ActionXML, "X"}};
  for (const auto& [action, glyph] : glyphs) {
    action->SetImageIndex(images->Add(GlyphIcon(glyph)));
    action->setToolTip(QString::fromStdString(action->Caption()).remove('&'));
  }
  // The update handler of each of these actions refreshes the whole group, as their states come
  // from one ActionStates call.
  for (TAction* action : {ActionAdd, ActionEdit, ActionDelete, ActionIncrement, ActionDecrement})
    action->OnUpdate = [this](TAction*) { UpdateActions(); };

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  CheckBoxSequence = new QCheckBox("&Sequence:", this);
  CheckBoxSequence->setObjectName("CheckBoxSequence");
  // Uses clicked, which Qt sends for a user's click but not for setChecked, so ShowHolder can set
  // the box without toggling the sequence again.
  connect(CheckBoxSequence, &QCheckBox::clicked, this, [this] { ActionEnable->Execute(); });
  layout->addWidget(CheckBoxSequence);
  PanelMain = new QWidget(this);
  PanelMain->setObjectName("PanelMain");
  auto* main = new QHBoxLayout(PanelMain);
  main->setContentsMargins(0, 0, 0, 0);
  EditAutoSequenceValue = new QLineEdit(PanelMain);
  EditAutoSequenceValue->setObjectName("EditAutoSequenceValue");
  EditAutoSequenceValue->setReadOnly(true);
  EditAutoSequenceValue->setMaxLength(255);
  main->addWidget(EditAutoSequenceValue, 1);
  ToolBar = new TToolBar(PanelMain, "ToolBar");
  for (TAction* action : {ActionIncrement, ActionDecrement, ActionAdd, ActionEdit, ActionDelete, ActionXML}) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    ToolBar->AddItem(item);
  }
  main->addWidget(ToolBar);
  layout->addWidget(PanelMain, 1);
  UpdateActions();
}

// Defined here, where the generator form's header is included, because the unique_ptr needs the
// complete type to delete the form and the frame's header only declares it.
TFrameAutoSequenceGenerator::~TFrameAutoSequenceGenerator() = default;

// Null goes back to the frame's own holder, so FHolder is not null afterwards. An attached holder
// stays the host's: the frame keeps only the pointer, and the holder must live as long as it is
// attached.
void TFrameAutoSequenceGenerator::AttachHolder(TAutoSequenceHolder* holder) {
  FHolder = holder != nullptr ? holder : &FOwnHolder;
  ShowHolder();
}

// Leaves the controls as they are; Load is the variant that also shows the result.
void TFrameAutoSequenceGenerator::LoadSequence() { FHolder->LoadSequence(GQuarnelServer.get()); }

void TFrameAutoSequenceGenerator::Load() {
  LoadSequence();
  ShowHolder();
}

void TFrameAutoSequenceGenerator::ShowHolder() {
  EditAutoSequenceValue->setText(QString::fromStdString(FHolder->SequenceValue));
  CheckBoxSequence->setChecked(FHolder->SequenceEnabled);
  UpdateActions();
}

void TFrameAutoSequenceGenerator::UpdateActions() {
  const TAutoSequenceActionStates states = FHolder->ActionStates();
  ActionAdd->SetEnabled(states.Add);
  ActionEdit->SetEnabled(states.Edit);
  ActionDelete->SetEnabled(states.Delete);
  ActionIncrement->SetEnabled(states.Increment);
  ActionDecrement->SetEnabled(states.Decrement);
  ActionEnable->SetChecked(FHolder->SequenceEnabled);
  // The panel is greyed out only when a sequence element exists but is disabled. With no element
  // it stays enabled, because the Add button sits on it and could not be reached otherwise.
  PanelMain->setEnabled(!FHolder->Element() || FHolder->SequenceEnabled);
}

// An empty XML string makes the form start a new sequence, while editing passes the holder's
// present XML. Cancelling returns before Accept, so the holder keeps what it had.
void TFrameAutoSequenceGenerator::Open(bool add) {
  if (!FForm->Execute(add ? std::string() : FHolder->GetXml(), FHolder->AutoSequenceTypeId)) return;
  FHolder->Accept(FForm->GetXml());
  ShowHolder();
}

void TFrameAutoSequenceGenerator::ActionAddExecute() { Open(true); }
void TFrameAutoSequenceGenerator::ActionEditExecute() { Open(false); }

// Stepping uses the generator inside the form without showing the form. When Step reports failure,
// the range error is shown and the controls are left untouched.
void TFrameAutoSequenceGenerator::ActionStepExecute(bool up) {
  if (!FHolder->Step(FForm->Generator(), up)) {
    MessageDlg(::Translate(AutoSequenceTextNamespace, SOutOfRangeError), TMsgDlgType::mtError,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  ShowHolder();
}

void TFrameAutoSequenceGenerator::ActionDeleteExecute() {
  if (MessageDlg(TranslatedText(SDeleteSequenceMessage), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
    return;
  // Reached only after Yes; any other way of closing the question keeps the sequence. The server
  // is dereferenced here, so it must exist by then.
  FHolder->Delete(*GQuarnelServer);
  ShowHolder();
}

void TFrameAutoSequenceGenerator::ActionEnableExecute() {
  // Qt has already flipped the box when the click arrives, so a refused toggle has to clear it.
  // ShowHolder then sets it from the holder in either case.
  if (!FHolder->ToggleEnabled()) CheckBoxSequence->setChecked(false);
  ShowHolder();
}
