/*
 * Runs the shared page flow of the rule editors and leaves their content to virtual methods.
 * EditConstraint loads and shows the dialog, Next turns pages until the last one validates and
 * closes, and GetConstraintXml reads the controls once more before it builds the XML.
 * SelectionChanged and Changed do nothing while FLoading is set.
 */
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"

#include <QLineEdit>
#include <QStackedWidget>

#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/UnitActions.h"

std::string TFormBidOptimizationConstraintWizard::GetConstraintXml() {
  ReadControls();
  return EditedXml();
}

bool TFormBidOptimizationConstraintWizard::EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                          const TXMLNode& scenarioXml) {
  LoadConstraint(constraintXml, eventXml, scenarioXml);
  return ShowModal() == mrOk;
}

int TFormBidOptimizationConstraintWizard::PageIndex() const { return PageControl->currentIndex(); }

void TFormBidOptimizationConstraintWizard::ShowPage(int index) {
  TurnOptimizationPage(this, PageControl, ActionNext, index);
  PageShown(index);
  UpdateButtons();
}

void TFormBidOptimizationConstraintWizard::ActionNextExecute() {
  // With three pages, indexes 0 and 1 move on and index 2 falls through to finish. An exception
  // from Validate skips SetModalResult, so the dialog stays open.
  if (PageIndex() < PageControl->count() - 1) {
    ShowPage(PageIndex() + 1);
    return;
  }
  ReadControls();
  Validate();
  SetModalResult(mrOk);
}

void TFormBidOptimizationConstraintWizard::ActionBackExecute() {
  if (PageIndex() > 0) ShowPage(PageIndex() - 1);
}

void TFormBidOptimizationConstraintWizard::UpdateButtons() {
  if (!ActionNext) return;
  EnableOptimizationPageButtons(PageControl, ActionBack, ActionNext, PageComplete(PageIndex()));
  UpdateOwnActions();
}

void TFormBidOptimizationConstraintWizard::SelectionChanged() {
  if (FLoading) return;
  ReadControls();
  RefreshName();
  ShowName();
  Changed();
}

void TFormBidOptimizationConstraintWizard::Changed() {
  if (FLoading) return;
  Modified() = true;
  UpdateButtons();
}

void TFormBidOptimizationConstraintWizard::ShowName() {
  if (EditName) ShowOptimizationName(EditName, EditedName());
}

void TFormBidOptimizationConstraintWizard::ConnectNameEdit() {
  // textEdited fires on typing but not on setText, so a name set by code is not marked as typed.
  connect(EditName, &QLineEdit::textEdited, this, [this](const QString& text) {
    EditedName() = text.toStdString();
    NameTyped() = true;
    Changed();
  });
}
