/*
 * Lets the user pick one of three kinds of bidder choice with radio buttons, two of which have a
 * combo box for the value. A click or combo choice goes first to FSelection, then ShowSelection
 * redraws the controls from it, and Changed marks it modified and notifies the owner. The choice
 * itself is kept in FSelection, and the controls mirror it.
 */
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"

#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"

TFrameConstraintBidderSelect::TFrameConstraintBidderSelect(QWidget* parent, TConstraintBidderList bidders)
    : TQuarnelFrame(parent), FSelection(std::move(bidders)) {
  SetName("FrameConstraintBidderSelect");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  RadioButtonAny = new QRadioButton("Any bidder", this);
  RadioButtonAny->setObjectName("RadioButtonAny");
  RadioButtonBidder = new QRadioButton("Select a specific bidder:", this);
  RadioButtonBidder->setObjectName("RadioButtonBidder");
  RadioButtonBidderAttribute = new QRadioButton("Select any bidder with the attribute:", this);
  RadioButtonBidderAttribute->setObjectName("RadioButtonBidderAttribute");
  ComboBoxBidder = new TComboBox(this, "ComboBoxBidder");
  ComboBoxBidderAttribute = new TComboBox(this, "ComboBoxBidderAttribute");
  // The index is the kind in both arrays and in FSelection.Lists, so the three must keep one
  // order; kind 0 has no combo box.
  QRadioButton* radios[3] = {RadioButtonAny, RadioButtonBidder, RadioButtonBidderAttribute};
  TComboBox* combos[3] = {nullptr, ComboBoxBidder, ComboBoxBidderAttribute};
  for (int kind = 0; kind < 3; ++kind) {
    grid->addWidget(radios[kind], kind, 0);
    // RadioButtonBidderAttributeClick serves the three buttons.
    connect(radios[kind], &QRadioButton::clicked, this, [this, kind] {
      FSelection.Choose(kind);
      ShowSelection();
      Changed();
    });
    if (!combos[kind]) continue;
    combos[kind]->SetStyle(TComboBoxStyle::csDropDownList);
    combos[kind]->setMinimumWidth(260);
    grid->addWidget(combos[kind], kind, 1);
    combos[kind]->OnChange = [this, kind](TComboBox* box) {
      FSelection.Select(kind, box->ItemIndex());
      ShowSelection();
      Changed();
    };
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch();
}

void TFrameConstraintBidderSelect::LoadSelection(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario) {
  // A combo box that reports a change while its items are replaced must not reach OnChange, so the
  // flag covers the whole load.
  FLoading = true;
  FSelection.Load(element, event, scenario);
  for (TComboBox* box : {ComboBoxBidder, ComboBoxBidderAttribute}) {
    const QSignalBlocker blocker(box);
    box->SetItems(FSelection.Lists[box == ComboBoxBidder ? 1 : 2].Captions);
  }
  ShowSelection();
  FLoading = false;
}

void TFrameConstraintBidderSelect::ShowSelection() {
  QRadioButton* radios[3] = {RadioButtonAny, RadioButtonBidder, RadioButtonBidderAttribute};
  TComboBox* combos[3] = {nullptr, ComboBoxBidder, ComboBoxBidderAttribute};
  for (int kind = 0; kind < 3; ++kind) {
    // Blocked signals keep this redraw from looking like a user's choice. With kind 1 chosen, only
    // the second button is checked and only ComboBoxBidder is enabled.
    const QSignalBlocker blocker(radios[kind]);
    radios[kind]->setChecked(kind == FSelection.Chosen);
    if (!combos[kind]) continue;
    const QSignalBlocker comboBlocker(combos[kind]);
    combos[kind]->setEnabled(kind == FSelection.Chosen);
    combos[kind]->SetItemIndex(FSelection.Lists[kind].Selected);
  }
}

void TFrameConstraintBidderSelect::Changed() {
  // Set before the test, so FLoading holds back only the callback.
  FSelection.Modified = true;
  if (!FLoading && OnChange) OnChange(this);
}
