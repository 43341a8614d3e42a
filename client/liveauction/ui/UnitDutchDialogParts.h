#pragma once
// The controls the Dutch set-up dialogs share: the bold header with its text, a labelled row of
// a grid and the number fields.

#include <string>

class QGridLayout;
class QLabel;
class QVBoxLayout;
class QWidget;
class TFloatSpinEdit;

QLabel* AddDutchHeader(QWidget* form, QVBoxLayout* layout, const std::string& title, const std::string& text);
QLabel* AddDutchRow(QGridLayout* grid, int row, int column, const char* name, const std::string& caption,
                    QWidget* control);
// A number field of the format, between the bounds, that may or may not be left empty.
TFloatSpinEdit* NewDutchNumberEdit(QWidget* parent, const char* name, const char* format, double minimum,
                                   double maximum, bool allowEmpty);
// The field's value as typed so far (0 when empty).
double DutchEditValue(TFloatSpinEdit* edit);
