#pragma once

class QLabel;
class QVBoxLayout;
class QWidget;
class TFloatSpinEdit;

// Controls the live-event bid windows share.
QLabel* NewBidLabel(QWidget* parent, const char* name, const char* text, QWidget* buddy = nullptr);
// The "Bid Amount" box of a bid window: a captioned group with the amount edit (in the lot's
// currency), added to layout; returns the edit.
TFloatSpinEdit* AddBidAmountBox(QWidget* owner, QVBoxLayout* layout, const char* caption, const char* name);
