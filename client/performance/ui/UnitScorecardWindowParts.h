#pragma once
// What the scorecard windows share: the white header with its title and description, and the
// report lists with sortable columns.

#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QTreeWidget;
class QWidget;

// A white panel "PanelHeader" with LabelTitle and LabelDescriptionTitle, added to layout.
QWidget* AddScorecardHeader(QWidget* window, QBoxLayout* layout, const std::string& title,
                            const std::string& description, QLabel** titleLabel = nullptr,
                            QLabel** descriptionLabel = nullptr);
// A read-only report list with whole-row selection and the columns of the given widths; the
// window sorts it (Qt's own sorting stays off).
QTreeWidget* NewScorecardList(QWidget* parent, const char* name, const std::vector<std::pair<std::string, int>>& columns,
                              bool multiSelect);
