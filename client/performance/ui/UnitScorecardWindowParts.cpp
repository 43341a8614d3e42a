#include "client/performance/ui/UnitScorecardWindowParts.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

QWidget* AddScorecardHeader(QWidget* window, QBoxLayout* layout, const std::string& title,
                            const std::string& description, QLabel** titleLabel, QLabel** descriptionLabel) {
  auto* panel = new QWidget(window);
  panel->setObjectName("PanelHeader");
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
  list->setHeaderLabels(labels);
  for (size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(static_cast<int>(i), columns[i].second);
  list->header()->setSectionsClickable(true);
  list->header()->setSortIndicatorShown(true);
  return list;
}
