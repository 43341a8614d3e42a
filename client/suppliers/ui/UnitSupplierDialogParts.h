#pragma once
// Pieces the company windows and dialogs build alike.

class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// A page's header: a bold title over its wrapped description.
QWidget* CreateSupplierPageHeader(QWidget* parent, const char* title, const char* description);

// A "&File:" row of the form: the path's edit ("EditFile") and its "&Browse..." button ("ButtonBrowse").
void AddSupplierFileRow(QWidget* owner, QFormLayout* form, QLineEdit*& edit, QPushButton*& browse);
