/*
 * Shows the project's dated steps in a list with editors for the selected one, and keeps both in
 * step with the model FModel, which holds the rows, the selection and the edited state. The wizard
 * calls LoadTimeline on entering the page and ValidateTimeline on leaving it. User actions go to
 * the model first; then FillList rebuilds the list and SetEditing reloads the editors from what
 * the model now holds. FFilling is raised while the page writes to its own widgets, so the change
 * handlers can tell those writes from the user's typing.
 */
#include "client/projects/ui/UnitEventSetupTimelinePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQtText.h"

namespace {

std::string TimelineText(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

// Refills an editable combo without losing its text. Clearing the combo empties the edit field,
// and adding the first item to an empty combo selects it, so the text kept beforehand is put back
// last. Both steps emit editTextChanged, which is why LoadTimeline calls this with FFilling
// raised.
void FillCombo(QComboBox* combo, const std::vector<std::string>& names) {
  const QString kept = combo->currentText();
  combo->clear();
  for (const std::string& name : names) combo->addItem(Q(name));
  combo->setEditText(kept);
}

}  // namespace

// The page keeps a reference to the wizard, so the wizard must outlive it. The model is built on
// the wizard's document, and its Changed callback marks the whole wizard as changed.
TEventSetupTimelinePage::TEventSetupTimelinePage(TFormEventSetupWizard& wizard, QWidget* parent)
    : QWidget(parent), FWizard(wizard), FModel(wizard.Document()) {
  setObjectName("FrameTimeline");
  FModel.Changed = [this] { FWizard.Wizard().SetChanged(); };
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(Q(SCaptionTimelineHeader), this);
  QFont font = header->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 2);
  header->setFont(font);
  auto* text = new QLabel(Q(SCaptionTimelineText), this);
  text->setWordWrap(true);
  layout->addWidget(header);
  layout->addWidget(text);

  ListViewTimeline = new QTreeWidget(this);
  ListViewTimeline->setObjectName("ListViewTimeline");
  ListViewTimeline->setRootIsDecorated(false);
  ListViewTimeline->setHeaderLabels({"Name", "Date", "Description"});
  ListViewTimeline->header()->setStretchLastSection(true);
  ListViewTimeline->setColumnWidth(0, 200);
  ListViewTimeline->setColumnWidth(1, 150);
  layout->addWidget(ListViewTimeline, 1);

  auto* grid = new QGridLayout();
  ComboBoxTimelineEntryName = new QComboBox(this);
  ComboBoxTimelineEntryName->setObjectName("ComboBoxTimelineEntryName");
  ComboBoxTimelineEntryName->setEditable(true);
  ComboBoxTimelineDatePrefix = new QComboBox(this);
  ComboBoxTimelineDatePrefix->setObjectName("ComboBoxTimelineDatePrefix");
  ComboBoxTimelineDatePrefix->setEditable(true);
  DateTimePickerTimelineDate = new TDateTimePicker(this, "DateTimePickerTimelineDate", TDateTimeKind::dtkDate);
  CheckBoxTimelineTime = new QCheckBox(this);
  CheckBoxTimelineTime->setObjectName("CheckBoxTimelineTime");
  DateTimePickerTimelineTime = new TDateTimePicker(this, "DateTimePickerTimelineTime", TDateTimeKind::dtkTime);
  MemoTimelineEntryDescription = new QPlainTextEdit(this);
  MemoTimelineEntryDescription->setObjectName("MemoTimelineEntryDescription");
  MemoTimelineEntryDescription->setFixedHeight(70);
  auto* nameLabel = new QLabel("&Name:", this);
  nameLabel->setBuddy(ComboBoxTimelineEntryName);
  auto* dateLabel = new QLabel("Da&te:", this);
  dateLabel->setBuddy(DateTimePickerTimelineDate);
  auto* descriptionLabel = new QLabel("&Description:", this);
  descriptionLabel->setBuddy(MemoTimelineEntryDescription);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(ComboBoxTimelineEntryName, 0, 1, 1, 4);
  grid->addWidget(dateLabel, 1, 0);
  grid->addWidget(ComboBoxTimelineDatePrefix, 1, 1);
  grid->addWidget(DateTimePickerTimelineDate, 1, 2);
  auto* timeRow = new QHBoxLayout();
  timeRow->addWidget(CheckBoxTimelineTime);
  timeRow->addWidget(DateTimePickerTimelineTime, 1);
  grid->addLayout(timeRow, 1, 3, 1, 2);
  grid->addWidget(descriptionLabel, 2, 0, Qt::AlignTop);
  grid->addWidget(MemoTimelineEntryDescription, 2, 1, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(4, 1);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout();
  ButtonNewTimelineEntry = new QPushButton("Ne&w Entry", this);
  ButtonNewTimelineEntry->setObjectName("ButtonNewTimelineEntry");
  ButtonApplyTimelineEntry = new QPushButton("&Apply Changes", this);
  ButtonApplyTimelineEntry->setObjectName("ButtonApplyTimelineEntry");
  ButtonDeleteTimelineEntry = new QPushButton(Q(TimelineText(SCaptionTimelineDelete)), this);
  ButtonDeleteTimelineEntry->setObjectName("ButtonDeleteTimelineEntry");
  buttons->addStretch();
  buttons->addWidget(ButtonNewTimelineEntry);
  buttons->addWidget(ButtonApplyTimelineEntry);
  buttons->addWidget(ButtonDeleteTimelineEntry);
  layout->addLayout(buttons);

  // The signals are connected after the last widget exists, because the handlers reach across the
  // page: a change of the name text ends in UpdateActions, which uses the three buttons, and the
  // widget pointers have no initial value.
  connect(ButtonNewTimelineEntry, &QPushButton::clicked, this, [this] { ActionNewTimelineEntryExecute(); });
  connect(ButtonApplyTimelineEntry, &QPushButton::clicked, this, [this] { ActionApplyTimelineEntryExecute(); });
  connect(ButtonDeleteTimelineEntry, &QPushButton::clicked, this, [this] { ActionDeleteTimelineEntryExecute(); });
  connect(ListViewTimeline, &QTreeWidget::currentItemChanged, this, [this] { ListViewTimelineSelectItem(); });
  connect(ComboBoxTimelineEntryName, &QComboBox::editTextChanged, this, [this] { EditTimelineEntryNameChange(); });
  // QComboBox::activated fires on a choice by the user, not on setEditText. Showing an entry in
  // ShowEntry therefore does not replace its description with the catalogue's text.
  connect(ComboBoxTimelineEntryName, &QComboBox::activated, this, [this] { ComboBoxTimelineEntryNameClick(); });
  connect(ComboBoxTimelineDatePrefix, &QComboBox::editTextChanged, this, [this] { EditTimelineEntryNameChange(); });
  connect(MemoTimelineEntryDescription, &QPlainTextEdit::textChanged, this, [this] { EditTimelineEntryNameChange(); });
  connect(CheckBoxTimelineTime, &QCheckBox::clicked, this, [this] { CheckBoxTimelineTimeClick(); });
  DateTimePickerTimelineDate->OnChange = [this](TDateTimePicker*) { EditTimelineEntryNameChange(); };
  DateTimePickerTimelineTime->OnChange = [this](TDateTimePicker*) { EditTimelineEntryNameChange(); };
  // Until LoadTimeline runs, the editors stay disabled. This call already asks the model for its
  // shown values and button states, so the model must answer before it is loaded.
  SetEditing(false);
}

// Entry hook of the page. The catalogue of names and prefixes is read once and kept for later
// visits, while the model's entries are loaded again at each entry.
void TEventSetupTimelinePage::LoadTimeline() {
  if (!FModel.HasCatalogue()) {
    FModel.SetCatalogue(LoadTimelineCatalogue(GDataFolder + TimelineCatalogueFile));
    FFilling = true;
    FillCombo(ComboBoxTimelineEntryName, FModel.CatalogueNames());
    FillCombo(ComboBoxTimelineDatePrefix, FModel.CataloguePrefixes());
    FFilling = false;
  }
  FModel.Load();
  FillList();
  // The list takes the focus first; if the model allows editing, SetEditing then moves the focus
  // on to the name field. Swapping the two calls would leave it in the list.
  ListViewTimeline->setFocus();
  SetEditing(FModel.EditingEnabled());
}

// Leaving check: true lets the wizard go on. Without unapplied edits nothing is asked. Yes applies
// the editors, No runs the same action as the Delete button, and Cancel returns false with the
// edits untouched.
bool TEventSetupTimelinePage::ValidateTimeline() {
  if (!FModel.Edited()) return true;
  const TModalResult answer =
      DocumentsMessageDlg(TimelineText(SPromptSaveTimeline), TMsgDlgType::mtConfirmation, mbYesNoCancel);
  if (answer == mrYes) {
    ActionApplyTimelineEntryExecute();
    return true;
  }
  if (answer == mrNo) {
    ActionDeleteTimelineEntryExecute();
    return true;
  }
  return false;
}

// Rebuilds the list in the order of the model's rows, so a row's index in the list is its index in
// the model. A negative selection leaves no current item. The editors are not refreshed here, so
// callers follow up with SetEditing.
void TEventSetupTimelinePage::FillList() {
  // Both clear and setCurrentItem can emit currentItemChanged; without the flag,
  // ListViewTimelineSelectItem would pass these moves to the model as the user's selection.
  FFilling = true;
  ListViewTimeline->clear();
  for (const TTimelineRow& row : FModel.Rows()) {
    auto* item = new QTreeWidgetItem(ListViewTimeline);
    item->setText(0, Q(row.Caption));
    item->setText(1, Q(row.ShownDate));
    item->setText(2, Q(row.Description));
  }
  if (FModel.Selected() >= 0) ListViewTimeline->setCurrentItem(ListViewTimeline->topLevelItem(FModel.Selected()));
  FFilling = false;
  UpdateActions();
}

void TEventSetupTimelinePage::ShowEntry() {
  FFilling = true;
  const TTimelineEditorValues values = FModel.Shown();
  ComboBoxTimelineEntryName->setEditText(Q(values.Name));
  ComboBoxTimelineDatePrefix->setEditText(Q(values.Prefix));
  // Both pickers receive date and time together; EditorValues later takes the date from the first
  // and the time from the second.
  DateTimePickerTimelineDate->SetDateTime(values.Date + values.Time);
  DateTimePickerTimelineTime->SetDateTime(values.Date + values.Time);
  CheckBoxTimelineTime->setChecked(values.DisplayTime);
  MemoTimelineEntryDescription->setPlainText(Q(values.Description));
  FFilling = false;
}

// Enables or disables the editors and reloads them from the model, so text not yet applied is
// lost. Callers that need the typed values must read them before this call.
void TEventSetupTimelinePage::SetEditing(bool enabled) {
  for (QWidget* editor : std::initializer_list<QWidget*>{ComboBoxTimelineEntryName, ComboBoxTimelineDatePrefix,
                                                         DateTimePickerTimelineDate, CheckBoxTimelineTime,
                                                         MemoTimelineEntryDescription})
    editor->setEnabled(enabled);
  ShowEntry();
  // The time picker is left out of the loop above because it also depends on the check box, which
  // ShowEntry has just set. With editing on and an entry that shows no time, the picker stays
  // disabled. setChecked emits no clicked signal, so CheckBoxTimelineTimeClick does not do this.
  DateTimePickerTimelineTime->setEnabled(enabled && CheckBoxTimelineTime->isChecked());
  if (enabled) ComboBoxTimelineEntryName->setFocus();
  UpdateActions();
}

// Gathers the editors for Apply. The time is passed on even when the check box is clear;
// DisplayTime carries that choice to the model.
TTimelineEditorValues TEventSetupTimelinePage::EditorValues() const {
  TTimelineEditorValues values;
  values.Name = ComboBoxTimelineEntryName->currentText().toStdString();
  values.Prefix = ComboBoxTimelineDatePrefix->currentText().toStdString();
  values.Date = DateTimePickerTimelineDate->Date();
  values.Time = DateTimePickerTimelineTime->Time();
  values.DisplayTime = CheckBoxTimelineTime->isChecked();
  values.Description = MemoTimelineEntryDescription->toPlainText().toStdString();
  return values;
}

void TEventSetupTimelinePage::UpdateActions() {
  ButtonNewTimelineEntry->setEnabled(FModel.CanNew());
  // Apply depends on the name as typed at this moment, which the model does not hold until Apply
  // runs, so the text is handed in.
  ButtonApplyTimelineEntry->setEnabled(FModel.CanApply(ComboBoxTimelineEntryName->currentText().toStdString()));
  ButtonDeleteTimelineEntry->setEnabled(FModel.CanDelete());
  ButtonDeleteTimelineEntry->setText(Q(TimelineText(FModel.DeleteCancels() ? SCaptionTimelineCancel : SCaptionTimelineDelete)));
}

// SetEdited comes last so that the new entry counts as edited before the user types anything.
// SetEditing has already refreshed the buttons before that flag was set, hence the second
// UpdateActions.
void TEventSetupTimelinePage::ActionNewTimelineEntryExecute() {
  FModel.NewEntry();
  FillList();
  SetEditing(true);
  FModel.SetEdited();  // the editors' state was reset by SetEditing
  UpdateActions();
}

void TEventSetupTimelinePage::ActionApplyTimelineEntryExecute() {
  // The editors are read here, before SetEditing overwrites them with the model's values.
  FModel.Apply(EditorValues());
  FillList();
  SetEditing(FModel.EditingEnabled());
}

void TEventSetupTimelinePage::ActionDeleteTimelineEntryExecute() {
  // Asked before DeleteOrCancel, since that call can change the state the answer depends on. After
  // a cancel the focus goes to the name field.
  const bool cancels = FModel.DeleteCancels();
  FModel.DeleteOrCancel();
  FillList();
  SetEditing(FModel.EditingEnabled());
  if (cancels) ComboBoxTimelineEntryName->setFocus();
}

// Offers the new row to the model, which may refuse it. With no current item the row is -1. On
// refusal the list is set back to the model's selection and the editors are left alone, so the
// typed text survives.
void TEventSetupTimelinePage::ListViewTimelineSelectItem() {
  if (FFilling) return;
  const int row = ListViewTimeline->indexOfTopLevelItem(ListViewTimeline->currentItem());
  if (!FModel.Select(row)) {
    // Unapplied changes keep the selection where it was.
    FFilling = true;
    ListViewTimeline->setCurrentItem(ListViewTimeline->topLevelItem(FModel.Selected()));
    FFilling = false;
    return;
  }
  SetEditing(FModel.EditingEnabled());
}

// Shared by the text, date and time editors: a change by the user marks the entry as edited, which
// is what ValidateTimeline asks about, and refreshes the buttons, since the name decides whether
// Apply is enabled.
void TEventSetupTimelinePage::EditTimelineEntryNameChange() {
  if (FFilling) return;
  FModel.SetEdited();
  UpdateActions();
}

void TEventSetupTimelinePage::CheckBoxTimelineTimeClick() {
  EditTimelineEntryNameChange();
  DateTimePickerTimelineTime->setEnabled(CheckBoxTimelineTime->isChecked());
}

// Picking a catalogue name replaces the description with the catalogue's; a name without one
// leaves the memo as it is. FFilling is not raised, so the new text counts as an edit.
void TEventSetupTimelinePage::ComboBoxTimelineEntryNameClick() {
  const std::optional<std::string> description =
      FModel.CatalogueDescription(ComboBoxTimelineEntryName->currentText().toStdString());
  if (description) MemoTimelineEntryDescription->setPlainText(Q(*description));
}

// The page becomes a child of the tab's widget, which deletes it under Qt's ownership, so the
// caller must not delete the returned pointer. Both hooks capture the bare pointer and are valid
// only as long as the page. The leaving hook ignores its bool argument, so the check is the same
// for either value.
TEventSetupTimelinePage* InstallEventSetupTimelinePage(TFormEventSetupWizard& wizard) {
  QVBoxLayout* layout = wizard.PageLayout(PageTimeline);
  auto* page = new TEventSetupTimelinePage(wizard, layout->parentWidget());
  layout->addWidget(page);
  wizard.SetPageHandler(PageTimeline, {[page] { page->LoadTimeline(); }, [page](bool) { return page->ValidateTimeline(); }});
  return page;
}
