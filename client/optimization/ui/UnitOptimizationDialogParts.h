#pragma once
// What the optimisation dialogs share: the white header with its bold title and description, the
// wizard's Back, Next, Cancel and Help row with Back and Next bound to the dialog's handlers, and
// the paged editors' window, page control, page turning and name box.

#include <string>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/ui/UnitWizardButtons.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QStackedWidget;
class QWidget;
class TAction;
class TForm;
class TQuarnelForm;

struct TOptimizationDialogHeader {
  QWidget* Panel;
  QLabel* Title;
  QLabel* Description;
};

// The header panel appended to layout; the description may be empty.
TOptimizationDialogHeader AddOptimizationDialogHeader(QWidget* form, QBoxLayout* layout, const char* title,
                                                      const char* description);

// The editors' window: named, captioned, sizeable and centred on the screen.
void SetUpOptimizationEditor(TForm* form, const char* name, const char* caption, int width, int height);

// The "PageControl" the editor's pages are added to.
QStackedWidget* CreateOptimizationPageControl(QWidget* form);

// Shows page index; Next reads Finish on the last page (in the form's language).
void TurnOptimizationPage(TQuarnelForm* form, QStackedWidget* pages, TAction* next, int index);

// Back past the first page; Next as the page's own check says.
void EnableOptimizationPageButtons(QStackedWidget* pages, TAction* back, TAction* next, bool nextEnabled);

// The name into its box only when it differs, so that a typing user keeps the caret.
void ShowOptimizationName(QLineEdit* edit, const std::string& name);

// Gives every column of a grid at least its width, and more where its header or a cell (a
// caption row's "(fixed load rate)") needs it to be shown whole.
void FitOptimizationGridColumns(QTableWidget* grid, int width);

// The paged editors' button row: Back and Next turn the form's pages, Help opens its topic; the
// row's actions and buttons go to the form's members of those names (ActionHelp is left to the
// forms that keep it).
template <class Form>
TWizardButtonRow AddOptimizationPageButtons(Form* form, QBoxLayout* layout, int helpContext) {
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      form, layout, helpContext,
      {[form] { form->ActionBackExecute(); }, [form] { form->UpdateButtons(); }, [form] { form->ActionNextExecute(); },
       [form] { form->UpdateButtons(); }, [helpContext] { ShowContextHelp(helpContext); }});
  form->ActionList = buttons.ActionList;
  form->ActionBack = buttons.ActionBack;
  form->ActionNext = buttons.ActionNext;
  form->ButtonBack = buttons.ButtonBack;
  form->ButtonFinish = buttons.ButtonNext;
  form->ButtonCancel = buttons.ButtonCancel;
  form->ButtonHelp = buttons.ButtonHelp;
  return buttons;
}
