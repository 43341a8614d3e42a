/*
 * Builds widget groups that several supplier windows share; the parent or owner passed in keeps
 * the widgets alive.
 */
#include "client/suppliers/ui/UnitSupplierDialogParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Both texts are read as UTF-8. The labels belong to the header, so deleting it removes them too.
QWidget* CreateSupplierPageHeader(QWidget* parent, const char* title, const char* description) {
  auto* header = new QWidget(parent);
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(8, 6, 8, 6);
  auto* caption = new QLabel(QString::fromUtf8(title), header);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);
  auto* text = new QLabel(QString::fromUtf8(description), header);
  text->setWordWrap(true);
  layout->addWidget(text);
  return header;
}

// Overwrites both pointers with the new widgets, which the owner deletes.
void AddSupplierFileRow(QWidget* owner, QFormLayout* form, QLineEdit*& edit, QPushButton*& browse) {
  edit = new QLineEdit(owner);
  edit->setObjectName("EditFile");
  browse = new QPushButton("&Browse...", owner);
  browse->setObjectName("ButtonBrowse");
  auto* file = new QHBoxLayout();
  file->addWidget(edit, 1);
  file->addWidget(browse);
  auto* fileLabel = new QLabel("&File:", owner);
  // The buddy makes the label's shortcut, Alt+F, move the focus to the edit.
  fileLabel->setBuddy(edit);
  form->addRow(fileLabel, file);
}
