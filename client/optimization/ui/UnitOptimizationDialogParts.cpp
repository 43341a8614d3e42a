#include "client/optimization/ui/UnitOptimizationDialogParts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TOptimizationDialogHeader AddOptimizationDialogHeader(QWidget* form, QBoxLayout* layout, const char* title,
                                                      const char* description) {
  TOptimizationDialogHeader header{};
  header.Panel = new QFrame(form);
  header.Panel->setObjectName("PanelHeader");
  header.Panel->setAutoFillBackground(true);
  QPalette palette = header.Panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header.Panel->setPalette(palette);
  auto* box = new QVBoxLayout(header.Panel);
  header.Title = new QLabel(QString::fromUtf8(title), header.Panel);
  header.Title->setObjectName("LabelHeader");
  QFont bold = header.Title->font();
  bold.setBold(true);
  header.Title->setFont(bold);
  box->addWidget(header.Title);
  header.Description = new QLabel(QString::fromUtf8(description), header.Panel);
  header.Description->setObjectName("LabelDescription");
  header.Description->setWordWrap(true);
  header.Description->setVisible(description && *description);
  box->addWidget(header.Description);
  layout->addWidget(header.Panel);
  auto* line = new QFrame(form);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  return header;
}
