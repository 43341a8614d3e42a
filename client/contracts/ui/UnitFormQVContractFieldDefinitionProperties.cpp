/*
 * Edits one contract field definition through an inspector that works on a private copy. Opening
 * makes the copy and hands it to the inspector. Finish writes the inspector's values into it,
 * rebuilds it as an object of the class for the chosen field type, and keeps that as the result
 * only once it has passed validation. The definition passed in is only read, so Cancel or a failed
 * Finish leaves it as it was.
 */
#include "client/contracts/ui/UnitFormQVContractFieldDefinitionProperties.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/contracts/ui/UnitContractAdministrationParts.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr int ContractFieldHelpContext = 3011;

}  // namespace

TFormQVContractFieldDefinitionProperties::TFormQVContractFieldDefinitionProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractFieldDefinitionProperties");
  SetCaption("Contract Field");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(CreateAdministrationHeader(
      this, "Contract Field",
      "Specify the name and type of field, and then specify the additional properties based on the field type."));
  FrameInspector = new TFrameQVContractInspector(this);
  layout->addWidget(FrameInspector, 1);
  TAdministrationButtons buttons = CreateAdministrationButtons(this);
  buttons.Layout->setContentsMargins(8, 0, 8, 0);
  ButtonBack = buttons.Back;
  ButtonFinish = buttons.Finish;
  ButtonCancel = buttons.Cancel;
  ButtonHelp = buttons.Help;
  layout->addLayout(buttons.Layout);
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ActionFinishExecute(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ActionCancelExecute(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowFormHelp(ContractFieldHelpContext); });
  resize(560, 520);
}

// Left to Qt, the inspector would be deleted as a child widget in the base class destructor, after
// FWorking is gone.
TFormQVContractFieldDefinitionProperties::~TFormQVContractFieldDefinitionProperties() {
  // The inspector's rows point into the working copy.
  delete FrameInspector;
}

void TFormQVContractFieldDefinitionProperties::Open(TQVSchemaFieldDefinition* definition,
                                                    TQVSchemaFieldDefinitions& definitions) {
  // Dropped first, so that cancelling a reopened dialog leaves no result from the previous run.
  FResult.reset();
  if (definition) {
    FWorking = TQVDataObject::As<TQVSchemaFieldDefinition>(definition->ClassType().Create());
    FWorking->SetXML(definition->GetXML());
  } else {
    FWorking = TQVShortTextSchemaFieldDefinition::Create();
  }
  FWorking->GetSchemaTypeID().SetAsInteger(0);
  FrameInspector->FieldDefinitions = &definitions;
  FrameInspector->EditFieldDefinition(*FWorking);
}

bool TFormQVContractFieldDefinitionProperties::Execute(TQVSchemaFieldDefinition* definition,
                                                       TQVSchemaFieldDefinitions& definitions) {
  Open(definition, definitions);
  return ShowModal() == mrOk;
}

// The user may have changed the field type, while FWorking still has the class it was opened with;
// its XML is therefore moved into a new object of the right class. An exception on the way leaves
// FResult empty and the modal result unset.
void TFormQVContractFieldDefinitionProperties::ActionFinishExecute() {
  FrameInspector->SaveAll();
  const int type = FWorking->GetSchemaFieldTypeID().HasValue() ? FWorking->GetSchemaFieldTypeID().GetAsInteger() : 0;
  std::unique_ptr<TQVSchemaFieldDefinition> result =
      TQVDataObject::As<TQVSchemaFieldDefinition>(TQVSchemaFieldDefinitionFactory::GetClassForFieldType(type).Create());
  result->SetXML(FWorking->GetXML());
  // Set again after SetXML: when the working copy has no type, the class was chosen for 0, and the
  // result must say 0 too.
  result->GetSchemaFieldTypeID().SetAsInteger(type);
  if (result->GetDisplayName().GetAsString().empty()) throw EQuarnelError(TranslatedText(SErrorNoDisplayName));
  result->Validate();
  FResult = std::move(result);
  SetModalResult(mrOk);
}

void TFormQVContractFieldDefinitionProperties::ActionCancelExecute() { SetModalResult(mrCancel); }
