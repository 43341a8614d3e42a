/*
 * Runs a modal window in which the user enters trial values for a contract's fields. Execute calls
 * Load, which requests whatever has not been received yet, copies the contract by way of its XML
 * and binds the inspector to the copy. OK saves the inspector's values into that copy, and the
 * caller then reads it through GetContract. The contract type and the field definitions are held
 * by plain pointer, so they must outlive their use here.
 */
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplatePreviewFields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/UnitControls.h"

// Starts with a newly created contract, so that GetContract has an object to return even before
// the first Load.
TFormQVContractDocumentTemplatePreviewFields::TFormQVContractDocumentTemplatePreviewFields(QWidget* owner)
    : TQuarnelForm(owner), FContract(TQVContract::Create()) {
  SetName("FormQVContractDocumentTemplatePreviewFields");
  SetCaption("Select Contract Fields");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 10, 16, 10);
  LabelHeader = new QLabel("Contract Fields", header);
  LabelHeader->setObjectName("LabelHeader");
  QFont bold = LabelHeader->font();
  bold.setBold(true);
  LabelHeader->setFont(bold);
  LabelHeaderText = new QLabel(
      "Specify the values for the fields of the contract to test how different field values will affect the document "
      "output.",
      header);
  LabelHeaderText->setObjectName("LabelHeaderText");
  LabelHeaderText->setWordWrap(true);
  headerLayout->addWidget(LabelHeader);
  headerLayout->addWidget(LabelHeaderText);
  layout->addWidget(header);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  FrameInspector = new TFrameQVSchemaInstanceInspector(this);
  // Trial values need not be complete.
  FrameInspector->SetHighlightRequired(false);
  layout->addWidget(FrameInspector, 1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel)->setContentsMargins(16, 8, 16, 12);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(520, 480);
}

TFormQVContractDocumentTemplatePreviewFields::~TFormQVContractDocumentTemplatePreviewFields() = default;

void TFormQVContractDocumentTemplatePreviewFields::Load(TQVContract& contract, TQVContractType& contractType,
                                                       TQVSchemaFieldDefinitions* fieldDefinitions) {
  TQVSchemaInstance& values = contract.GetSchemaInstance();
  // The copy below is taken from the contract's XML, so stored values have to be received first or
  // they would be missing from it. A new instance has nothing stored to request.
  if (!values.IsNew() && !values.GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, values);
  // Detaches the inspector from the copy of an earlier Load, which the next line destroys.
  FrameInspector->Clear();
  FContract = TQVContract::Create();
  FContract->SetXML(contract.GetXML());
  FContractType = &contractType;
  FFieldDefinitions = fieldDefinitions;
  // The type is completed before its schema, because the schema is reached through the type.
  if (!contractType.IsNew() && !contractType.GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, contractType);
  TQVSchema& schema = contractType.GetSchema();
  if (!schema.IsNew() && !schema.GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, schema);
  FrameInspector->Bind(FContract->GetSchemaInstance(), &schema, fieldDefinitions);
}

bool TFormQVContractDocumentTemplatePreviewFields::Execute(TQVContract& contract, TQVContractType& contractType,
                                                          TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(contract, contractType, fieldDefinitions);
  return ShowModal() == mrOk;
}

// Saves before setting the result, because the caller reads the copy as soon as Execute returns
// true.
void TFormQVContractDocumentTemplatePreviewFields::ButtonOKClick() {
  FrameInspector->SaveAll();
  SetModalResult(mrOk);
}
