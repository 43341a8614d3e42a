/*
 * Shared building blocks for the optimisation dialogs: free functions that keep no state and work
 * on the form, layout or widgets handed to them. Widgets are made with a Qt parent, the form or
 * the header panel, which deletes them, so the returned pointers must not outlive the form.
 * Turning a page and setting the button states are separate steps, and the states belong after the
 * turn because they are read from the page then showing.
 */
#include "client/optimization/ui/UnitOptimizationDialogParts.h"

#include <algorithm>

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

TOptimizationDialogHeader AddOptimizationDialogHeader(QWidget* form, QBoxLayout* layout, const char* title,
                                                      const char* description) {
  TOptimizationDialogHeader header{};
  header.Panel = new QFrame(form);
  header.Panel->setObjectName("PanelHeader");
  // A child widget leaves its background to its parent unless this is set, so without it the white
  // palette below would not show.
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
  // A null or empty description hides the label, which then takes no room in the box.
  header.Description->setVisible(description && *description);
  box->addWidget(header.Description);
  layout->addWidget(header.Panel);
  auto* line = new QFrame(form);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  return header;
}

void SetUpOptimizationEditor(TForm* form, const char* name, const char* caption, int width, int height) {
  form->SetName(name);
  form->SetCaption(caption);
  form->SetBorderStyle(TFormBorderStyle::bsSizeable);
  form->SetPosition(TPosition::poScreenCenter);
  form->SetWidth(width);
  form->SetHeight(height);
}

QStackedWidget* CreateOptimizationPageControl(QWidget* form) {
  auto* pages = new QStackedWidget(form);
  pages->setObjectName("PageControl");
  return pages;
}

void TurnOptimizationPage(TQuarnelForm* form, QStackedWidget* pages, TAction* next, int index) {
  pages->setCurrentIndex(index);
  // With three pages, index 2 gives the Finish caption, 0 and 1 give Next.
  next->SetCaption(
      form->TranslatedText(index == pages->count() - 1 ? SConstraintCaptionFinish : SConstraintCaptionNext));
}

void EnableOptimizationPageButtons(QStackedWidget* pages, TAction* back, TAction* next, bool nextEnabled) {
  // Index 0 and the -1 of an empty stack both disable Back.
  back->SetEnabled(pages->currentIndex() > 0);
  next->SetEnabled(nextEnabled);
}

void ShowOptimizationName(QLineEdit* edit, const std::string& name) {
  if (edit->text().toStdString() != name) edit->setText(QString::fromStdString(name));
}

void FitOptimizationGridColumns(QTableWidget* grid, int width) {
  for (int column = 0; column < grid->columnCount(); ++column) {
    grid->resizeColumnToContents(column);
    // The width acts as a minimum: with 80, contents needing 120 give 120 and contents needing 50
    // give 80.
    grid->setColumnWidth(column, std::max(width, grid->columnWidth(column)));
  }
}
