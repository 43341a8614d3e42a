/*
 * Runs the three modal dialogs that edit one contract trigger: sending an e-mail, setting a label
 * or changing a field. The base class builds the common window and drives the sequence, while each
 * derived dialog supplies its trigger class, its own controls and the two steps ShowTrigger and
 * StoreTrigger. Open builds a working copy from the caller's trigger and fills the controls from
 * it; OK writes the controls back into the copy, validates it and closes. The dialogs and their
 * embedded frames all work on that one copy, so Open has to run before any other step. In the
 * field change dialog an inspector helper stands between the value row and the copy.
 */
#include "client/contracts/ui/UnitFormQVContractTriggerProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContractEmailUtilities.h"
#include "client/contracts/ui/UnitFrameQVContractTriggerAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractTriggerTimes.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitQuarnelApplication.h"

using namespace contract_trigger_texts;

namespace {
// Reads the bytes as UTF-8, which is what QString::fromStdString expects.
QString QProperties(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

// ---- Shared -------------------------------------------------------------------------------------

TFormQVContractTriggerPropertiesBase::TFormQVContractTriggerPropertiesBase(QWidget* owner, const char* name,
                                                                           const char* caption, const char* title,
                                                                           const char* description, int helpContext)
    : TQuarnelForm(owner), FHelpContext(helpContext) {
  SetName(name);
  SetCaption(caption);
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(720, 640);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  auto* titleLabel = new QLabel(title, header);
  QFont bold = titleLabel->font();
  bold.setBold(true);
  titleLabel->setFont(bold);
  headerLayout->addWidget(titleLabel);
  auto* descriptionLabel = new QLabel(description, header);
  descriptionLabel->setWordWrap(true);
  headerLayout->addWidget(descriptionLabel);
  layout->addWidget(header);
  // FBody sits between the header and the button row and takes all spare height through its
  // stretch factor of 1. The derived constructors run later and fill it, so the OK row stays at
  // the bottom whatever they add.
  FBody = new QVBoxLayout();
  layout->addLayout(FBody, 1);
  // The check box and the times frame are created here but put in no layout. Each derived
  // constructor must place both, or they would lie unmanaged over the dialog's top left corner.
  CheckBoxEnabled = new QCheckBox("This trigger is &enabled", this);
  CheckBoxEnabled->setObjectName("CheckBoxEnabled");
  FrameTimes = new TFrameQVContractTriggerTimes(this);
  QHBoxLayout* buttons = AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  ButtonHelp = new QPushButton("Help", this);
  ButtonHelp->setObjectName("ButtonHelp");
  buttons->addWidget(ButtonHelp);
  // StoreTrigger refuses incomplete input by throwing, and an exception must not escape into Qt's
  // event loop, so the click runs inside SafeCall.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
}

TFormQVContractTriggerPropertiesBase::~TFormQVContractTriggerPropertiesBase() = default;

// Contract, definitions and types are kept as plain pointers and not owned, so they must outlive
// the dialog's use. A null trigger means a new one: the freshly created object is then edited as
// it is.
void TFormQVContractTriggerPropertiesBase::Open(const TQVContractTrigger* trigger, TQVContract& contract,
                                                TQVSchemaFieldDefinitions* definitions, TQVContractTypes* types) {
  FContract = &contract;
  FDefinitions = definitions;
  FTypes = types;
  // TriggerClass decides the concrete class that is created. The cast is unchecked, so an override
  // must name a class derived from TQVContractTrigger.
  FTrigger.reset(static_cast<TQVContractTrigger*>(TriggerClass().Create().release()));
  // Copying through XML separates the working copy from the caller's trigger, which therefore
  // stays unchanged on Cancel.
  if (trigger) FTrigger->SetXML(trigger->GetXML());
  // Must be read before the flag is set below. The server is asked only for a trigger that was
  // passed in, is not new and has not been received yet; without a server the copy keeps just what
  // the XML held.
  const bool received = FTrigger->GetReceived().HasValue() && FTrigger->GetReceived().GetAsBoolean();
  if (trigger && !FTrigger->IsNew() && !received && GQuarnelServer) RequestDataObject(*GQuarnelServer, *FTrigger);
  FTrigger->GetReceived().SetAsBoolean(true);
  // Whatever the source trigger held, the copy ends up belonging to this contract and to no
  // contract type.
  FTrigger->GetContractID().SetAsString(contract.GetContractID().GetAsString());
  FTrigger->GetContractTypeID().Clear();
  CheckBoxEnabled->setChecked(FTrigger->GetIsEnabled().GetAsBoolean());
  // Virtual step that reads FTrigger, FContract, FTypes and FDefinitions, so all four must be set
  // by now. It may throw, as the field change dialog does when there is no field to offer; Open
  // then ends before the times are loaded and Execute never shows the window.
  ShowTrigger();
  FrameTimes->SetCaption(TranslatedText(SCaptionTriggerExecutionTimes));
  FrameTimes->Load(*FTrigger, contract, types, definitions);
}

// True only after OK. The result stays in the dialog's own copy, so the caller has to take it from
// Trigger() before the dialog is destroyed.
bool TFormQVContractTriggerPropertiesBase::Execute(const TQVContractTrigger* trigger, TQVContract& contract,
                                                   TQVSchemaFieldDefinitions* definitions, TQVContractTypes* types) {
  Open(trigger, contract, definitions, types);
  return ShowModal() == mrOk;
}

// Validation looks at the copy, so the controls must be stored first. The dialog stays open both
// when StoreTrigger throws and when Validate returns false, because the modal result is set only
// at the very end.
void TFormQVContractTriggerPropertiesBase::ButtonOKClick() {
  FTrigger->GetIsEnabled().SetAsBoolean(CheckBoxEnabled->isChecked());
  StoreTrigger();
  if (FTrigger->Validate()) SetModalResult(mrOk);
}

void TFormQVContractTriggerPropertiesBase::ButtonHelpClick() { ShowFormHelp(FHelpContext); }

// ---- E-mail -------------------------------------------------------------------------------------

TFormQVContractEmailTriggerProperties::TFormQVContractEmailTriggerProperties(QWidget* owner)
    : TFormQVContractTriggerPropertiesBase(
          owner, "FormQVContractEmailTriggerProperties", "Contract Trigger: Send E-mail", "Contract E-mail Trigger",
          "An e-mail that is sent automatically when something occurs, such as a specific time having elapsed.", 3301) {
  auto* panel = new QGroupBox("E-mail Information", this);
  panel->setObjectName("PanelEmailInformation");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(CheckBoxEnabled);
  auto* row = new QHBoxLayout();
  auto* label = new QLabel("E-mail &Document:", panel);
  // The trailing underscore keeps this field apart from the method EditEmailDocument. The box only
  // displays the subject; changes go through the button beside it.
  EditEmailDocument_ = new QLineEdit(panel);
  EditEmailDocument_->setObjectName("EditEmailDocument");
  EditEmailDocument_->setReadOnly(true);
  label->setBuddy(EditEmailDocument_);
  ButtonEmailDocument = new QPushButton("...", panel);
  ButtonEmailDocument->setObjectName("ButtonEmailDocument");
  ButtonEmailDocument->setFixedWidth(32);
  row->addWidget(label);
  row->addWidget(EditEmailDocument_, 1);
  row->addWidget(ButtonEmailDocument);
  panelLayout->addLayout(row);
  FBody->addWidget(panel);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  // Adding the times frame to the splitter also makes the splitter its parent in place of the
  // dialog. The order of the two calls puts the times above the attendees.
  splitter->addWidget(FrameTimes);
  FrameAttendees = new TFrameQVContractTriggerAttendees(splitter);
  splitter->addWidget(FrameAttendees);
  FBody->addWidget(splitter, 1);
  connect(ButtonEmailDocument, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { EditEmailDocument(); }); });
}

void TFormQVContractEmailTriggerProperties::ShowTrigger() {
  EditEmailDocument_->setText(QProperties(FTrigger->GetEmailDocument().GetSubject().GetAsString()));
  FrameAttendees->SetCaption(TranslatedText(SCaptionEmailTriggerAttendees));
  FrameAttendees->Load(*FTrigger, *FContract);
}

// Hands the e-mail editor a separate XML node parsed from the document, and writes it back only if
// the editor returns true and the node still exists. On any other outcome the document and the
// displayed subject stay as they were.
void TFormQVContractEmailTriggerProperties::EditEmailDocument() {
  TQVEmailDocument& document = FTrigger->GetEmailDocument();
  TXMLNode node = LoadXML(document.GetXML());
  TQVContractType* type = FindContractTypeForTriggers(FTypes, FContract->GetContractTypeID().GetAsString());
  // Gives the editor the fields of the contract's type. This is left out when the type can't be
  // found or no definitions were passed in.
  if (type && FDefinitions) node.SetAttribute("fieldxml", TQVContractEmailUtilities::FieldXML(*type, *FDefinitions));
  // The leading :: is required: inside the class the plain name finds the member function, which
  // takes no arguments and hides the global one.
  if (!::EditEmailDocument(TXMLNode(), node, 0, node.GetAttribute("fieldxml"))) return;
  if (!node) return;
  // The ID is saved before SetXML replaces the whole content. If the document was "42" and the
  // edited XML comes back without an ID, "42" is restored; a document that had no ID before stays
  // without one.
  const std::string previousId = document.GetEmailDocumentID().GetText();
  document.SetXML(node.Xml());
  if (document.GetEmailDocumentID().GetText().empty() && !previousId.empty())
    document.GetEmailDocumentID().SetAsString(previousId);
  // The trigger holds its own reference to the document's ID, which has to follow whatever ID the
  // document ended up with.
  FTrigger->GetEmailDocumentID().SetAsString(document.GetEmailDocumentID().GetAsString());
  document.SetModified(true);
  EditEmailDocument_->setText(QProperties(document.GetSubject().GetAsString()));
}

// Throws only when subject and body are both empty; either one alone is enough. The check reads
// the document that EditEmailDocument already updated, since this dialog has no other control that
// changes it.
void TFormQVContractEmailTriggerProperties::StoreTrigger() {
  FrameAttendees->Save();
  FrameTimes->SaveAll();
  TQVEmailDocument& document = FTrigger->GetEmailDocument();
  if (document.GetSubject().GetAsString().empty() && document.GetBody().GetAsString().empty())
    throw EQVContractTriggerError(TranslatedText(SErrorNoEmailDocument));
}

// ---- Label --------------------------------------------------------------------------------------

TFormQVContractLabelTriggerProperties::TFormQVContractLabelTriggerProperties(QWidget* owner)
    : TFormQVContractTriggerPropertiesBase(
          owner, "FormQVContractLabelTriggerProperties", "Contract Trigger: Set Label", "Contract Label Trigger",
          "A label that is given to the contract automatically when something occurs, such as a specific time having "
          "elapsed.",
          3302) {
  auto* panel = new QGroupBox("General Information", this);
  panel->setObjectName("PanelGeneralInformation");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(CheckBoxEnabled);
  auto* row = new QHBoxLayout();
  auto* label = new QLabel("Contract &Label:", panel);
  ComboBoxLabel = new QComboBox(panel);
  ComboBoxLabel->setObjectName("ComboBoxLabel");
  label->setBuddy(ComboBoxLabel);
  row->addWidget(label);
  row->addWidget(ComboBoxLabel, 1);
  panelLayout->addLayout(row);
  FBody->addWidget(panel);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(FrameTimes);
  FrameAttendees = new TFrameQVContractTriggerAttendees(splitter);
  splitter->addWidget(FrameAttendees);
  FBody->addWidget(splitter, 1);
}

void TFormQVContractLabelTriggerProperties::ShowTrigger() {
  ComboBoxLabel->clear();
  // Labels are added in number order, so an entry's index is its label number. StoreTrigger relies
  // on this when it saves the index directly, so the list must not be sorted or given an extra
  // leading entry.
  for (int label = 0; label < 3; ++label) ComboBoxLabel->addItem(QProperties(ContractLabelName(label)));
  // A stored 1 selects the second entry. A missing value, or one outside 0 to 2, becomes -1 and
  // leaves the box without a selection.
  const int label = FTrigger->GetContractUserTagID().HasValue() ? FTrigger->GetContractUserTagID().GetAsInteger() : -1;
  ComboBoxLabel->setCurrentIndex(label >= 0 && label < 3 ? label : -1);
  FrameAttendees->SetCaption(TranslatedText(SCaptionLabelTriggerAttendees));
  FrameAttendees->Load(*FTrigger, *FContract);
}

// No selection clears the stored label instead of throwing, so whether a trigger without a label
// is accepted is left to Validate.
void TFormQVContractLabelTriggerProperties::StoreTrigger() {
  if (ComboBoxLabel->currentIndex() < 0)
    FTrigger->GetContractUserTagID().Clear();
  else
    FTrigger->GetContractUserTagID().SetAsInteger(ComboBoxLabel->currentIndex());
  FrameTimes->SaveAll();
  FrameAttendees->Save();
}

// ---- Field change -------------------------------------------------------------------------------

TNextInspectorHelperContractFieldChangeTrigger::TNextInspectorHelperContractFieldChangeTrigger() = default;

// The value helper was created on a value that FInstance owns, so it is released before the
// instance and the base class go.
TNextInspectorHelperContractFieldChangeTrigger::~TNextInspectorHelperContractFieldChangeTrigger() { FValueHelper.reset(); }

// Rebuilds the single section from the current field. Without a field, definition and value the
// section is still added but stays empty.
void TNextInspectorHelperContractFieldChangeTrigger::BuildItems() {
  BeginUpdate();
  try {
    Clear();
    TNextPropertyHelperSection* section =
        AddSection(Translate("TFrameQVSchemaInstanceInspector", STriggerProperties));
    if (FDefinition && FField && FValue) {
      // The helper class is picked from the field's definition, so the row's editor suits the kind
      // of field chosen.
      const auto& helperClass = TNextPropertyHelperSchemaInstanceValueHelperFactory::HelperClassFor(*FDefinition);
      FValueHelper = helperClass.Create(*section, *FValue, *FDefinition, *FField);
      FValueHelper->SetHighlightRequired(false);
      FValueHelper->UpdateCaption();
      // Set after UpdateCaption so that the general "new value" caption is the one that remains;
      // the field's name already shows in the combo box.
      if (TNxInspectorItem* row = FValueHelper->Row())
        row->SetCaption(Translate("TFrameQVSchemaInstanceInspector", SNewFieldValue));
    }
    section->SetExpanded(true);
  } catch (...) {
    // Ends the update on the failure path too, because every BeginUpdate needs its EndUpdate
    // before the exception travels on.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Drops the value helper but keeps the field, definition and value, which BuildItems needs right
// after calling this.
void TNextInspectorHelperContractFieldChangeTrigger::Clear() {
  TNextInspectorHelper::Clear();
  FValueHelper.reset();
}

// Moves the typed text on in three steps, each using the result of the one before: the open cell
// editor is closed, the value helper writes into FValue, and FValue is written into the trigger.
// Does nothing until a field has been set and a trigger bound.
void TNextInspectorHelperContractFieldChangeTrigger::SaveAll() {
  if (!FDefinition || !FValue || !DataObject()) return;
  if (Inspector()) Inspector()->EndEditing();
  if (FValueHelper) FValueHelper->SaveValue();
  SaveFieldChangeValue(static_cast<TQVContractTrigger&>(*DataObject()), *FDefinition, *FValue);
}

// SaveAll must come first, while FDefinition and FValue still describe the previous field; after
// the assignments below its entry could no longer be stored.
void TNextInspectorHelperContractFieldChangeTrigger::SetField(TQVSchemaField* field, TQVSchemaFieldDefinition* definition) {
  SaveAll();
  FField = field;
  FDefinition = definition;
  // Released before FInstance is replaced, because it was created on a value inside the old
  // instance.
  FValueHelper.reset();
  FInstance = TQVSchemaInstance::Create();
  // FValue points into FInstance and is not owned, so the two are always replaced together. A null
  // definition gives a null value, and BuildItems then shows an empty section.
  FValue = definition ? &FInstance->AddValue(*definition) : nullptr;
  if (FValue && DataObject()) LoadFieldChangeValue(static_cast<TQVContractTrigger&>(*DataObject()), *definition, *FValue);
  BuildItems();
}

TFormQVContractFieldChangeTriggerProperties::TFormQVContractFieldChangeTriggerProperties(QWidget* owner)
    : TFormQVContractTriggerPropertiesBase(
          owner, "FormQVContractFieldChangeTriggerProperties", "Contract Field Change Trigger",
          "Contract Field Change Trigger",
          "A field value that is set automatically when something occurs, such as a specific time having elapsed.", 3303),
      FInspectorHelper(std::make_unique<TNextInspectorHelperContractFieldChangeTrigger>()) {
  auto* panel = new QGroupBox("Field Information", this);
  panel->setObjectName("PanelFieldInformation");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(CheckBoxEnabled);
  auto* row = new QHBoxLayout();
  auto* label = new QLabel("Field to Change:", panel);
  ComboBoxField = new QComboBox(panel);
  ComboBoxField->setObjectName("ComboBoxField");
  label->setBuddy(ComboBoxField);
  row->addWidget(label);
  row->addWidget(ComboBoxField, 1);
  panelLayout->addLayout(row);
  Inspector = new TNextInspector(panel, "Inspector");
  Inspector->setColumnWidth(0, 200);
  Inspector->setMinimumHeight(90);
  panelLayout->addWidget(Inspector, 1);
  FBody->addWidget(panel, 1);
  FBody->addWidget(FrameTimes, 1);
  // The activated signal fires only when the user picks an entry, not on setCurrentIndex.
  // ShowTrigger therefore has to call SetField itself for the field that is selected at the start.
  connect(ComboBoxField, qOverload<int>(&QComboBox::activated), this,
          [this] { SafeCall(this, [this] { ComboBoxFieldSelect(); }); });
}

// The helper is bound to the inspector widget and to FTrigger, both of which are destroyed later
// by the base classes, so it has to go first.
TFormQVContractFieldChangeTriggerProperties::~TFormQVContractFieldChangeTriggerProperties() { FInspectorHelper.reset(); }

// Combo entries and FChoices are filled in step, so entry i always stands for FChoices[i]; the
// other methods index FChoices with the combo's current index.
void TFormQVContractFieldChangeTriggerProperties::ShowTrigger() {
  ComboBoxField->clear();
  FChoices = ContractTriggerChangeFields(FindContractTypeForTriggers(FTypes, FContract->GetContractTypeID().GetAsString()),
                                         FDefinitions);
  if (FChoices.empty()) throw EQVContractTriggerError(TranslatedText(SErrorNoFields));
  int selected = -1;
  for (size_t i = 0; i < FChoices.size(); ++i) {
    ComboBoxField->addItem(QProperties(FChoices[i].FieldName));
    // Matches by field ID, not by name. If the second of three choices has the trigger's ID,
    // selected becomes 1; with no match it stays -1 and the box starts without a selection.
    if (FChoices[i].Field->GetSchemaFieldID().GetAsString() == FTrigger->GetSchemaFieldID().GetAsString())
      selected = static_cast<int>(i);
  }
  ComboBoxField->setCurrentIndex(selected);
  // Binding comes before SetField, which loads the stored value from the bound trigger and would
  // otherwise find none.
  FInspectorHelper->Bind(Inspector, *FTrigger);
  if (selected >= 0)
    FInspectorHelper->SetField(FChoices[static_cast<size_t>(selected)].Field, FChoices[static_cast<size_t>(selected)].Definition);
}

void TFormQVContractFieldChangeTriggerProperties::ComboBoxFieldSelect() {
  Inspector->EndEditing();
  const int index = ComboBoxField->currentIndex();
  // Also keeps -1 from being cast to size_t, where it would turn into a huge index into FChoices.
  if (index < 0) return;
  FInspectorHelper->SetField(FChoices[static_cast<size_t>(index)].Field, FChoices[static_cast<size_t>(index)].Definition);
}

// A field must be chosen, so a missing selection throws before anything here is written to the
// trigger. After that the field's ID, its value and the times are stored in turn.
void TFormQVContractFieldChangeTriggerProperties::StoreTrigger() {
  const int index = ComboBoxField->currentIndex();
  if (index < 0) throw EQVContractTriggerError(TranslatedText(SErrorNoFieldSelected));
  FTrigger->GetSchemaFieldID().SetAsString(FChoices[static_cast<size_t>(index)].Field->GetSchemaFieldID().GetAsString());
  FInspectorHelper->SaveAll();
  FrameTimes->SaveAll();
}
