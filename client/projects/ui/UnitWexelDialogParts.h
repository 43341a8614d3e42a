#pragma once
// What the Wexel dialogs share: the bold header with its text, and the state images of their
// lists and trees (0 unchecked, 1 checked, 2 checked greyed, 3 not available, 4 partly).

#include <string>

#include <QIcon>

#include "client/shell/ui/UnitWizardButtons.h"

class QAbstractItemDelegate;
class QLabel;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;
class QWidget;

QLabel* AddWexelHeader(QWidget* form, QVBoxLayout* layout, const std::string& title, const std::string& text,
                       QLabel** textLabel = nullptr);
// A page of a wizard's hidden-tab pages: its header and a text-only tool bar under it.
struct TWexelPage {
  QWidget* Sheet;
  QVBoxLayout* Layout;
  QToolBar* ToolBar;
};
TWexelPage AddWexelPage(QStackedWidget* pages, const char* name, const std::string& title, const std::string& text);
QIcon WexelStateIcon(int state);
// A text shortened character by character, with "...", until it fits the width.
QString ElideByCharacters(const QString& text, const QFontMetrics& metrics, int width);
// The cells of number grids: the editor takes digits, "-" and the locale's decimal separator
// only, and a text wider than its cell is shortened character by character.
QAbstractItemDelegate* NewNumberCellDelegate(QObject* parent);

// The wizard row's actions and buttons as the form's members of the same names.
template <class TForm>
void TakeWizardButtonRow(TForm& form, const TWizardButtonRow& row) {
  form.ActionList = row.ActionList;
  form.ActionBack = row.ActionBack;
  form.ActionNext = row.ActionNext;
  form.ActionHelp = row.ActionHelp;
  form.ButtonBack = row.ButtonBack;
  form.ButtonNext = row.ButtonNext;
  form.ButtonCancel = row.ButtonCancel;
  form.ButtonHelp = row.ButtonHelp;
}
