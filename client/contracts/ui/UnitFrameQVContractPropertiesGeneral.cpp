/*
 * Runs two tabs of the contract properties: one edits type, name and description, the other the
 * field values that the type's schema defines. Both copy nothing back until SaveToContract, and
 * both leave it to their banner whether the area can be edited. The Fields tab reads the type id
 * from the contract, not from the combo box, so after a type change General has to save before
 * Fields is loaded again. Fields then works on its own copy of the type, which must outlive the
 * inspector's binding to it.
 */
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/contracts/UnitContractPropertiesRules.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr const char* NsGeneral = "TFrameQVContractPropertiesGeneral";
constexpr const char* NsFields = "TFrameQVContractPropertiesFields";
// Feature areas of the two tabs.
constexpr int AreaGeneral = 0;
constexpr int AreaFields = 2;

QString QGeneral(const std::string& text) { return QString::fromStdString(text); }

// A flag without a value counts as not received, so the object is requested.
bool GeneralReceived(TQVBooleanProperty& received) { return received.HasValue() && received.GetAsBoolean(); }

}  // namespace

// Also used by the attendees tab. The panel is a child of tab, so the caller gets a pointer it
// need not delete.
QWidget* AddContractPropertiesHeader(QWidget* tab, QBoxLayout* layout, const std::string& title,
                                     const std::string& description) {
  auto* panel = new QWidget(tab);
  panel->setObjectName("PanelHeader");
  // Without this Qt would not paint the palette's window colour. Text and background are both
  // fixed, so the header stays readable under a dark theme.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(12, 8, 12, 8);
  auto* heading = new QLabel(QGeneral(title), panel);
  heading->setObjectName("LabelTitle");
  QFont font = heading->font();
  font.setBold(true);
  heading->setFont(font);
  auto* text = new QLabel(QGeneral(description), panel);
  text->setObjectName("LabelDescriptionTitle");
  text->setWordWrap(true);
  box->addWidget(heading);
  box->addWidget(text);
  layout->addWidget(panel);
  return panel;
}

// ---- General ------------------------------------------------------------------------------------

TFrameQVContractPropertiesGeneral::TFrameQVContractPropertiesGeneral(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesGeneral");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameLocked = new TFrameQVContractPropertiesLocked(this);
  layout->addWidget(FrameLocked);
  AddContractPropertiesHeader(this, layout, ::Translate(NsGeneral, "Contract Properties"),
                              ::Translate(NsGeneral, "Specify some general information about the contract, including the type "
                                                   "of contract, a name, and a description."));
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(12, 8, 12, 8);
  auto* section = new QLabel(QGeneral(::Translate(NsGeneral, "General Information")), body);
  section->setObjectName("LabelGeneralInformation");
  QFont bold = section->font();
  bold.setBold(true);
  section->setFont(bold);
  bodyLayout->addWidget(section);
  auto* form = new QFormLayout();
  ComboBoxContractType = new QComboBox(body);
  ComboBoxContractType->setObjectName("ComboBoxContractType");
  ComboBoxContractType->setEditable(false);
  EditContractName = new QLineEdit(body);
  EditContractName->setObjectName("EditContractName");
  MemoContractDescription = new QPlainTextEdit(body);
  MemoContractDescription->setObjectName("MemoContractDescription");
  MemoContractDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The buddy makes the letter after "&" in the label move the focus to the field, so Alt+N goes
  // to the name.
  const auto label = [body](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QGeneral(::Translate(NsGeneral, text)), body);
    l->setBuddy(buddy);
    return l;
  };
  form->addRow(label("Contract &Type: *", ComboBoxContractType), ComboBoxContractType);
  form->addRow(label("Contract &Name: *", EditContractName), EditContractName);
  form->addRow(label("Contract &Description:", MemoContractDescription), MemoContractDescription);
  bodyLayout->addLayout(form, 1);
  layout->addWidget(body, 1);

  // Filling the combo box emits this signal too. FFilling keeps those changes from reaching the
  // handler, which would otherwise announce a type the user did not pick.
  connect(ComboBoxContractType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    if (!FFilling) SafeCall(this, [this] { ComboBoxContractTypeChange(); });
  });
  // textEdited is emitted for the user's typing but not for setText, so the names ShowName puts in
  // do not count as typed.
  connect(EditContractName, &QLineEdit::textEdited, this, [this](const QString& text) {
    FNameModified = true;
    FTypedName = text.toStdString();
  });
  // The fields are updated before the listener is told, so it finds the tab in its new state.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    UpdateEnabled();
    if (OnLockChanged) OnLockChanged(this, locked);
  };
}

// Puts the contract into the controls and forgets a name typed for an earlier load. The typed name
// must be dropped before ShowName, which would prefer it to the stored one. The banner is bound
// before UpdateEnabled, because its answer depends on the contract and the area.
void TFrameQVContractPropertiesGeneral::LoadContract(const TContractPropertiesTabLoad& load) {
  FrameLocked->SetLocked(load.Locked);
  FContract = load.Contract;
  FTypes = load.ContractTypes;
  FDefinitions = load.FieldDefinitions;
  FFilling = true;
  // The editor takes line feeds; the stored text has "<br />" for each break.
  MemoContractDescription->setPlainText(QGeneral(ReplaceBr(FContract->GetDescription().GetAsString(), "\n")));
  ComboBoxContractType->clear();
  const std::string typeId = FContract->GetContractTypeID().GetAsString();
  // Stays -1 when there is no type list, the contract has no type or its type is not among the
  // choices.
  int selected = -1;
  if (FTypes) {
    for (TQVContractType* type : ContractTypeChoices(*FTypes, typeId)) {
      // The item holds a bare pointer to the type. The combo box does not own it, so the type list
      // must outlive the items.
      ComboBoxContractType->addItem(QGeneral(type->GetName().GetAsString()), QVariant::fromValue(static_cast<void*>(type)));
      if (selected < 0 && !typeId.empty() && type->GetContractTypeID().GetAsString() == typeId)
        selected = ComboBoxContractType->count() - 1;
    }
  }
  // Needed for -1 as well: Qt makes the first item current when it is added to an empty combo box,
  // so a contract without a type would otherwise seem to have the first one.
  ComboBoxContractType->setCurrentIndex(selected);
  FFilling = false;
  FNameModified = false;
  FTypedName.clear();
  ShowName();
  FrameLocked->Bind(*FContract, AreaGeneral);
  UpdateEnabled();
}

// Null means that no type is chosen, and the callers here handle it.
TQVContractType* TFrameQVContractPropertiesGeneral::SelectedType() const {
  const int index = ComboBoxContractType->currentIndex();
  return index < 0 ? nullptr : static_cast<TQVContractType*>(ComboBoxContractType->itemData(index).value<void*>());
}

// Needs a contract, which both callers make sure of. Example: the user types "Lease A", picks an
// auto-name type and sees the derived name, then picks a plain type and gets "Lease A" back from
// FTypedName. Without typing, the contract's stored name returns instead.
void TFrameQVContractPropertiesGeneral::ShowName() {
  TQVContractType* type = SelectedType();
  if (IsAutoNameType(type))
    EditContractName->setText(QGeneral(AutoNameDisplay(*FContract, *type, FDefinitions, GQuarnelServer.get())));
  else
    // A name the user typed survives type changes, through an auto-name type too.
    EditContractName->setText(QGeneral(FNameModified ? FTypedName : FContract->GetName().GetAsString()));
}

// The name has one condition more than the other two fields: it stays disabled under an auto-name
// type even when the area is editable. Without a contract all three are disabled.
void TFrameQVContractPropertiesGeneral::UpdateEnabled() {
  const bool editable = FContract && FrameLocked->IsEditable();
  ComboBoxContractType->setEnabled(editable);
  EditContractName->setEnabled(editable && !IsAutoNameType(SelectedType()));
  MemoContractDescription->setEnabled(editable);
}

// Changes only what is shown. The new type id reaches the contract in SaveToContract, and the
// listener may be given null.
void TFrameQVContractPropertiesGeneral::ComboBoxContractTypeChange() {
  if (!FContract) return;
  ShowName();
  UpdateEnabled();
  if (OnContractTypeChanged) OnContractTypeChanged(this, SelectedType());
}

// With no type chosen the stored type id is cleared. Under an auto-name type the name is cleared
// too, so the derived text on screen is not stored as if it had been typed.
void TFrameQVContractPropertiesGeneral::SaveToContract() {
  if (!FContract) return;
  TQVContractType* type = SelectedType();
  if (type)
    FContract->GetContractTypeID().SetAsString(type->GetContractTypeID().GetAsString());
  else
    FContract->GetContractTypeID().Clear();
  if (IsAutoNameType(type))
    FContract->GetName().Clear();
  else
    FContract->GetName().SetAsString(EditContractName->text().toStdString());
  // Counterpart of the ReplaceBr step in LoadContract: the editor's plain text goes back to the
  // stored form.
  FContract->GetDescription().SetAsString(ContractTextToStored(MemoContractDescription->toPlainText().toStdString()));
}

// Checks what the controls show, not what the contract holds, so it also works before saving. An
// empty problem text means the tab is complete.
bool TFrameQVContractPropertiesGeneral::ValidateTab(bool raiseErrors) {
  TQVContractType* type = SelectedType();
  const std::string problem = GeneralTabProblem(IsAutoNameType(type), EditContractName->text().toStdString(), type != nullptr);
  if (problem.empty()) return true;
  if (raiseErrors) throw EQuarnelError(problem);
  return false;
}

// ---- Contract Fields ----------------------------------------------------------------------------

TFrameQVContractPropertiesFields::TFrameQVContractPropertiesFields(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesFields");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameLocked = new TFrameQVContractPropertiesLocked(this);
  layout->addWidget(FrameLocked);
  AddContractPropertiesHeader(this, layout, ::Translate(NsFields, "Contract Fields"),
                              ::Translate(NsFields, "Specify the values for the fields of the contract, as defined by the "
                                                  "contract type."));
  ActionList = new TActionList(this, "ActionList");
  // FrameInspector is created further down, but the handler reads the member only when the action
  // runs.
  ActionExpandAll = ActionList->AddAction("ActionExpandAll", ::Translate(NsFields, "&Expand All"),
                                          [this](TAction*) { FrameInspector->ExpandAll(); });
  ActionCollapseAll = ActionList->AddAction("ActionCollapseAll", ::Translate(NsFields, "&Collapse All"),
                                            [this](TAction*) { FrameInspector->CollapseAll(); });
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionExpandAll);
  toolbar->addAction(ActionCollapseAll);
  layout->addWidget(toolbar);
  FrameInspector = new TFrameQVSchemaInstanceInspector(this);
  FrameInspector->setObjectName("FrameInspector");
  layout->addWidget(FrameInspector, 1);
  // The locked argument alone does not decide: a locked contract can still be in a state that
  // allows editing this area, so IsEditable is asked.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    FrameInspector->setEnabled(FrameLocked->IsEditable());
    if (OnLockChanged) OnLockChanged(this, locked);
  };
}

// FTypeCopy is destroyed before the base class destructor deletes the child widgets, so the
// inspector has to let go of it here.
TFrameQVContractPropertiesFields::~TFrameQVContractPropertiesFields() {
  // The inspector points into the type copy.
  FrameInspector->Clear();
}

// Binds the inspector to the contract's own values and a private copy of its type. Whatever is not
// loaded yet is requested on the way: first the values, then the type copy, then its schema.
// Without a type id, or when the type is not in the list, the tab stays unbound, so saving does
// nothing and validation returns false.
void TFrameQVContractPropertiesFields::LoadContract(const TContractPropertiesTabLoad& load) {
  // Must come before FTypeCopy is reset or replaced below, as the inspector would otherwise point
  // into a deleted copy.
  FrameInspector->Clear();
  FContract = load.Contract;
  FDefinitions = load.FieldDefinitions;
  FrameLocked->SetLocked(load.Locked);
  FrameLocked->Bind(*FContract, AreaFields);
  const std::string typeId = FContract->GetContractTypeID().GetAsString();
  if (typeId.empty()) {
    FTypeCopy.reset();
    return;
  }
  TQuarnelServer* session = GQuarnelServer.get();
  TQVSchemaInstance& values = FContract->GetSchemaInstance();
  // New objects are not requested, nor are those already received. Without a server session the
  // tab uses what is in memory.
  if (session && !values.IsNew() && !GeneralReceived(values.GetReceived())) RequestDataObject(*session, values);
  TQVContractType* type = load.ContractTypes ? FindContractType(*load.ContractTypes, typeId) : nullptr;
  if (!type) {
    FTypeCopy.reset();
    return;
  }
  // MakeNamingFieldRequired changes the type it is given. Working on a copy keeps that change out
  // of the shared type list.
  std::unique_ptr<TQVContractType> copy = TQVContractType::CreateCopy(*type);
  if (session && !copy->IsNew() && !GeneralReceived(copy->GetReceived())) RequestDataObject(*session, *copy);
  TQVSchema& schema = copy->GetSchema();
  if (session && !schema.IsNew() && !GeneralReceived(schema.GetReceived())) RequestDataObject(*session, schema);
  // Runs after the requests, so that it works on the loaded schema, and before Bind, so that the
  // inspector gets the field as required.
  if (FDefinitions) MakeNamingFieldRequired(*copy, *FDefinitions);
  FTypeCopy = std::move(copy);
  // The inspector receives a pointer to the schema inside FTypeCopy, which therefore has to stay
  // until the next Clear.
  FrameInspector->Bind(values, &FTypeCopy->GetSchema(), FDefinitions);
  FrameInspector->setEnabled(FrameLocked->IsEditable());
}

// The inspector was bound to the contract's own schema instance, so SaveAll writes straight into
// the contract. The quick instance is updated afterwards because it has to follow the saved
// values.
void TFrameQVContractPropertiesFields::SaveToContract() {
  if (!FContract || !FrameInspector->IsBound()) return;
  FrameInspector->SaveAll();
  if (FDefinitions) FContract->UpdateQuickSchemaInstance(*FDefinitions);
}

// Without a bound type the page is not complete, but nothing is raised: General names the
// missing type.
bool TFrameQVContractPropertiesFields::ValidateTab(bool raiseErrors) {
  if (!FrameInspector->IsBound()) return false;
  return FrameInspector->Validate(raiseErrors);
}
