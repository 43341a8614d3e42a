/*
 * Edits the triggers of one contract type by putting them on a temporary contract, which the
 * triggers frame then works on. Open has to run before ButtonOKClick, because it builds the type
 * copy, the contract and the type list that the frame and the conversion back rely on. OK turns
 * the contract's triggers into a collection again and keeps it in FTriggers. The caller's type
 * isn't written here, so the caller carries the result over itself.
 */
#include "client/contracts/ui/UnitFormQVContractTriggers.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/contracts/ui/UnitFrameQVContractPropertiesTriggers.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFormQVContractTriggers::TFormQVContractTriggers(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractTriggers");
  SetCaption("Triggers");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  FrameTriggers = new TFrameQVContractPropertiesTriggers(this);
  layout->addWidget(FrameTriggers, 1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TFormQVContractTriggers::~TFormQVContractTriggers() = default;

void TFormQVContractTriggers::Open(TQVContractType& contractType, TQVSchemaFieldDefinitions* definitions) {
  FContractType = TQVContractType::CreateCopy(contractType);
  FContract = ContractForTypeTriggers(*FContractType);
  FContractTypes = TQVContractTypes::Create();
  if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FContractTypes);
  // The frame finds the type by its id: the working copy stands in for the stored one, so that
  // fields placed but not yet saved can be chosen too.
  TQVContractTypeList& list = FContractTypes->GetList();
  const std::string typeId = FContractType->GetContractTypeID().GetAsString();
  // Runs from the end so that removing an item can't make the loop skip one or read past the
  // shortened list.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (list.GetItem(i).GetContractTypeID().GetAsString() == typeId) list.Remove(list.GetItem(i));
  TQVContractType& copy = FContractTypes->AddType();
  copy.SetXML(FContractType->GetXML());
  copy.GetReceived().SetAsBoolean(true);
  copy.GetSchema().GetReceived().SetAsBoolean(true);
  FrameTriggers->Load(*FContract, definitions, true, true, FContractTypes.get());
}

bool TFormQVContractTriggers::Execute(TQVContractType& contractType, TQVSchemaFieldDefinitions* definitions) {
  Open(contractType, definitions);
  return ShowModal() == mrOk;
}

void TFormQVContractTriggers::ButtonOKClick() {
  // The frame's entries have to reach FContract before the conversion below reads it.
  FrameTriggers->Save();
  std::unique_ptr<TQVContractTriggers> result = TypeTriggersFromContract(*FContract, FContractType.get());
  // A failed validation leaves the window open and FTriggers untouched, so Triggers() stays null
  // until a result has passed.
  if (!result->Validate()) return;
  FTriggers = std::move(result);
  SetModalResult(mrOk);
}
