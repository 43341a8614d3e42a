#pragma once
// What the scorecard windows share: the dialogs' frame with its white header, title and
// description, the question on closing with changes, and the report lists with sortable columns.

#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
class TQuarnelForm;

// A white panel "PanelHeader" with LabelTitle and LabelDescriptionTitle, added to layout.
QWidget* AddScorecardHeader(QWidget* window, QBoxLayout* layout, const std::string& title,
                            const std::string& description, QLabel** titleLabel = nullptr,
                            QLabel** descriptionLabel = nullptr);
// A read-only report list with whole-row selection and the columns of the given widths; the
// window sorts it (Qt's own sorting stays off).
QTreeWidget* NewScorecardList(QWidget* parent, const char* name, const std::vector<std::pair<std::string, int>>& columns,
                              bool multiSelect);

// A dialog named, captioned and centred, with the header on top: the layout its body and button
// row go into (room below for the buttons).
QVBoxLayout* SetUpScorecardDialog(TQuarnelForm* form, const char* name, const char* caption, const std::string& title,
                                  const std::string& description);
// Closing without OK asks "Would you like to save your changes?": Yes stores (the dialog stays open
// when store fails), No discards, Cancel stays.
void AskToSaveScorecardChanges(TQuarnelForm* form, bool& canClose, const std::function<bool()>& store);
