/*
 * Builds the labels and the captioned amount group of the bid windows, with Qt parents owning the
 * widgets.
 */
#include "client/liveauction/ui/UnitLiveEventBidControls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/FloatSpinEdit.h"

QLabel* NewBidLabel(QWidget* parent, const char* name, const char* text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  // The buddy takes the focus when the label's shortcut is pressed, Alt+A for "Bid &Amount:".
  if (buddy) label->setBuddy(buddy);
  return label;
}

TFloatSpinEdit* AddBidAmountBox(QWidget* owner, QVBoxLayout* layout, const char* caption, const char* name) {
  auto* box = new QGroupBox(caption, owner);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  auto* edit = new TFloatSpinEdit(box, "EditBidAmount");
  edit->setToolTip("The amount of the bid");
  // Two decimals at least and eight at most: 1.5 shows as 1.50.
  edit->SetFloatFormat("#0.00######");
  edit->SetIncrement(1);
  row->addWidget(NewBidLabel(box, "LabelBidAmount", "Bid &Amount:", edit));
  row->addWidget(edit, 1);
  row->addWidget(NewBidLabel(box, "LabelCurrency", "(in the currency of the lot)"));
  layout->addWidget(box);
  return edit;
}
