/*
 * Wraps the item-bids frame in a modal dialog and hands it to the program as an IItemBidDialog. A
 * bid goes in as XML through Execute, is edited inside the frame, and is read back as XML through
 * the two getters, so the form keeps no copy of its own. Execute has to run first, and the caller
 * must keep the form alive until it has read the result. InstallItemBidDialog registers the
 * factory that produces the form.
 */
#include "client/liveauction/ui/UnitFormItemBidProperties.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/liveauction/ui/UnitFrameItemBidProperties.h"
#include "client/liveauction/ui/UnitLiveEventBidControls.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

TFormItemBidProperties::TFormItemBidProperties(QWidget* owner, const TFrameBrowserFactory& browser)
    : TQuarnelForm(owner) {
  SetName("FormItemBidProperties");
  SetCaption("ItemBid Properties");
  SetPosition(TPosition::poScreenCenter);
  resize(760, 520);
  auto* layout = new QVBoxLayout(this);
  LabelTitle = NewHeaderLabel(this, "ItemBid Properties");
  LabelTitle->setObjectName("LabelTitle");
  layout->addWidget(LabelTitle);
  LabelDescriptionTitle = NewBidLabel(this, "LabelDescriptionTitle", "Specify the bid amounts for each item in the lot.");
  layout->addWidget(LabelDescriptionTitle);
  FrameItemBidProperties = new TFrameItemBidProperties(this, browser);
  layout->addWidget(FrameItemBidProperties, 1);

  ActionList = new TActionList(this, "ActionList");
  // The second handler is the update step: it runs when the actions are refreshed and ties Finish
  // to the panel's total.
  ActionFinish = ActionList->AddAction(
      "ActionFinish", "&Finish", [this](TAction*) { SetModalResult(mrOk); },
      [this](TAction* a) { a->SetEnabled(FrameItemBidProperties->Panel().HasTotal()); });
  ActionCancel = ActionList->AddAction("ActionCancel", "&Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionCancel->SetShortCut("Esc");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowFormHelp(ItemBidPropertiesHelpContext); });
  ActionHelp->SetShortCut("F1");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonFinish = new TButton(this, "ButtonFinish");
  BindButton(ButtonFinish, ActionFinish);
  ButtonCancel = new TButton(this, "ButtonCancel");
  BindButton(ButtonCancel, ActionCancel);
  ButtonHelp = new TButton(this, "ButtonHelp");
  BindButton(ButtonHelp, ActionHelp);
  for (TButton* button : {ButtonFinish, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);
}

TFormItemBidProperties::~TFormItemBidProperties() = default;

bool TFormItemBidProperties::Execute(const TXMLNode& project, int lotId, bool proxyMode, bool maySubmit,
                                     const std::string& bidXml) {
  FrameItemBidProperties->LoadBid(project, lotId, proxyMode, maySubmit, bidXml);
  // Refreshed after loading, so that Finish already matches the new bid when the window appears.
  ActionList->UpdateActions();
  // Cancel and Esc end with mrCancel and so return false.
  return ShowModal() == mrOk;
}

std::string TFormItemBidProperties::GetCompletedBid() { return FrameItemBidProperties->GetBidXML(); }

std::string TFormItemBidProperties::GetBidRequest() { return FrameItemBidProperties->GetCurrentBidXML(); }

void TFormItemBidProperties::Translate() {
  TQuarnelForm::Translate();
  // The frame pointer is null until the constructor has built it.
  if (FrameItemBidProperties) FrameItemBidProperties->Translate();
}

void InstallItemBidDialog() {
  SetItemBidDialogFactory([]() -> std::unique_ptr<IItemBidDialog> {
    auto form = std::make_unique<TFormItemBidProperties>();
    // make_unique runs just the constructor, so this further step has to be called by hand. The
    // form has no owner widget; the returned pointer owns it.
    form->AfterConstruction();
    return form;
  });
}
