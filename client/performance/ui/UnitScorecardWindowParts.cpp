/*
 * Builds the widgets the scorecard windows have in common and handles the question asked on
 * closing. SetUpScorecardDialog puts AddScorecardHeader's panel at the top of a new layout, and
 * the caller adds the rest below it. Widgets get a Qt parent here, which owns and deletes them.
 */
#include "client/performance/ui/UnitScorecardWindowParts.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* SPromptSaveScorecardChanges = "_CPromptSaveChanges|Would you like to save your changes?";

}  // namespace

QWidget* AddScorecardHeader(QWidget* window, QBoxLayout* layout, const std::string& title,
                            const std::string& description, QLabel** titleLabel, QLabel** descriptionLabel) {
  auto* panel = new QWidget(window);
  panel->setObjectName("PanelHeader");
  // A plain child widget does not paint its own background by default; without this the white
  // Window colour would not show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(12, 8, 12, 8);
  auto* heading = new QLabel(QString::fromStdString(title), panel);
  heading->setObjectName("LabelTitle");
  QFont font = heading->font();
  font.setBold(true);
  heading->setFont(font);
  auto* text = new QLabel(QString::fromStdString(description), panel);
  text->setObjectName("LabelDescriptionTitle");
  text->setWordWrap(true);
  box->addWidget(heading);
  box->addWidget(text);
  layout->addWidget(panel);
  if (titleLabel) *titleLabel = heading;
  if (descriptionLabel) *descriptionLabel = text;
  return panel;
}

QTreeWidget* NewScorecardList(QWidget* parent, const char* name, const std::vector<std::pair<std::string, int>>& columns,
                              bool multiSelect) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList labels;
  for (const auto& [caption, width] : columns) labels << QString::fromStdString(caption);
  // The labels create the columns, so they come before the widths: {"Name", 300}, {"Type", 200}
  // gives column 0 a width of 300 and column 1 a width of 200.
  list->setHeaderLabels(labels);
  for (size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(static_cast<int>(i), columns[i].second);
  // Clicks are only reported, since sorting is not enabled on the widget; a window that wants
  // sorting must handle them and set the arrow.
  list->header()->setSectionsClickable(true);
  list->header()->setSortIndicatorShown(true);
  return list;
}

QVBoxLayout* SetUpScorecardDialog(TQuarnelForm* form, const char* name, const char* caption, const std::string& title,
                                  const std::string& description) {
  form->SetName(name);
  form->SetCaption(caption);
  form->SetPosition(TPosition::poScreenCenter);
  // Becomes the form's own layout, so the form must not have one already.
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 8);
  AddScorecardHeader(form, layout, title, description);
  return layout;
}

void AskToSaveScorecardChanges(TQuarnelForm* form, bool& canClose, const std::function<bool()>& store) {
  switch (MessageDlg(form->TranslatedText(SPromptSaveScorecardChanges), TMsgDlgType::mtConfirmation,
                     TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel})) {
    case mrYes:
      // The modal result is set only after a successful store; on failure the dialog stays open
      // with its result untouched.
      canClose = store();
      if (canClose) form->SetModalResult(mrOk);
      break;
    case mrNo:
      // Here canClose keeps the value the caller passed in, so it must already be true for the
      // dialog to close.
      form->SetModalResult(mrCancel);
      break;
    // Any answer other than Yes or No, Cancel included, keeps the dialog open.
    default:
      canClose = false;
  }
}
