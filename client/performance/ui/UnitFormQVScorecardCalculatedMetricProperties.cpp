/*
 * Shows and edits one calculated metric, either as a grid of weights or as a free formula with
 * test values. The working state lives in the TCalculatedMetricEditor held by FEditor; the
 * controls hand user input to it and are then refilled from it. Load has to run before the
 * commands, since it creates that editor. FUpdating is above zero while code fills the controls,
 * and the change handlers then do nothing, so filling a grid does not count as user input. Toolbar
 * commands go through Run, which reports errors and refreshes the enabled actions. Results reach
 * the editor's Save through StoreAndValidate.
 */
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricProperties.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricRules.h"
#include "client/performance/ui/UnitFormQVScorecardMetricSelect.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QColor ColourOf(TMetricEditColour colour) {
  const TMetricEditRGB rgb = ColourRGB(colour);
  return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

// Works on a copy of the widget's palette and changes just the Base role, so the other colours
// stay as they are.
void SetBaseColour(QWidget* widget, TMetricEditColour colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, ColourOf(colour));
  widget->setPalette(palette);
}

// The parent owns the grid. Rows are added later by the fill methods.
QTableWidget* NewGrid(QWidget* parent, const char* name, const QStringList& columns) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setColumnCount(static_cast<int>(columns.size()));
  grid->setHorizontalHeaderLabels(columns);
  grid->verticalHeader()->setVisible(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

// Raises the counter for the lifetime of a scope and lowers it again even when an exception leaves
// the scope. A counter is used instead of a flag because the fill methods nest: LoadControls,
// ShowFormulaType and FillWeightGrid take it from 0 to 3, and the inner ones must not unlock the
// handlers when they return.
struct TCounter {
  int& Value;
  explicit TCounter(int& value) : Value(value) { ++Value; }
  ~TCounter() { --Value; }
};

}  // namespace

// Builds the controls first and connects the signals last, so that setting up the widgets triggers
// no handler. The Qt parents own the widgets, and the members are plain pointers to them.
TFormQVScorecardCalculatedMetricProperties::TFormQVScorecardCalculatedMetricProperties(QWidget* owner)
    : TQuarnelForm(owner) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardCalculatedMetricProperties", "Calculated Metric Properties", "Calculated Metric",
      "A calculated metric is a value derived from other metrics using either a weighted average or a custom "
      "formula.  Once a custom formula has been edited, a weighted average cannot be used without resetting.");

  auto* general = new QGroupBox("General Properties", this);
  general->setObjectName("GroupBoxGeneralProperties");
  auto* grid = new QGridLayout(general);
  EditName = new QLineEdit(general);
  EditName->setObjectName("EditName");
  EditPrompt = new QLineEdit(general);
  EditPrompt->setObjectName("EditPrompt");
  auto* nameLabel = new QLabel("&Name:", general);
  nameLabel->setBuddy(EditName);
  auto* promptLabel = new QLabel("&Prompt:", general);
  promptLabel->setBuddy(EditPrompt);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(EditName, 0, 1);
  grid->addWidget(promptLabel, 1, 0);
  grid->addWidget(EditPrompt, 1, 1);
  auto* types = new QGroupBox("&Calculation Type", general);
  types->setObjectName("RadioGroupFormulaType");
  auto* typeLayout = new QHBoxLayout(types);
  RadioWeightedAverage = new QRadioButton("Weighted Average", types);
  RadioWeightedAverage->setObjectName("RadioWeightedAverage");
  RadioCustomFormula = new QRadioButton("Custom Formula", types);
  RadioCustomFormula->setObjectName("RadioCustomFormula");
  typeLayout->addWidget(RadioWeightedAverage);
  typeLayout->addWidget(RadioCustomFormula);
  typeLayout->addStretch(1);
  grid->addWidget(types, 2, 0, 1, 2);
  auto* ranges = new QGroupBox("Ran&ges", general);
  ranges->setObjectName("GroupBoxRanges");
  auto* rangeLayout = new QHBoxLayout(ranges);
  EditMinValue = new TFloatSpinEdit(ranges, "EditMinValue");
  EditMaxValue = new TFloatSpinEdit(ranges, "EditMaxValue");
  auto* minLabel = new QLabel("&Minimum Value:", ranges);
  minLabel->setBuddy(EditMinValue);
  auto* maxLabel = new QLabel("Ma&ximum Value:", ranges);
  maxLabel->setBuddy(EditMaxValue);
  rangeLayout->addWidget(minLabel);
  rangeLayout->addWidget(EditMinValue);
  rangeLayout->addSpacing(16);
  rangeLayout->addWidget(maxLabel);
  rangeLayout->addWidget(EditMaxValue);
  rangeLayout->addStretch(1);
  grid->addWidget(ranges, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(8, 8, 8, 0);
  body->addWidget(general);

  // Each action stores a pointer to its command method and starts it through Run, so the commands
  // can raise without handling errors themselves.
  const auto action = [this](const char* name, const char* caption,
                             void (TFormQVScorecardCalculatedMetricProperties::*run)()) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  ActionInsertMetric = action("ActionInsertMetric", "&Insert Metric...", &TFormQVScorecardCalculatedMetricProperties::InsertMetric);
  ActionRemoveMetric = action("ActionRemoveMetric", "&Remove", &TFormQVScorecardCalculatedMetricProperties::RemoveMetric);
  ActionAutoWeight = action("ActionAutoWeight", "&AutoWeight", &TFormQVScorecardCalculatedMetricProperties::AutoWeight);
  ActionReset = action("ActionReset", "&Reset", &TFormQVScorecardCalculatedMetricProperties::ResetChanges);
  ActionRules = action("ActionRules", "R&ules...", &TFormQVScorecardCalculatedMetricProperties::EditRules);
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* item : {ActionInsertMetric, ActionRemoveMetric, ActionAutoWeight, ActionReset, ActionRules})
    Toolbar->addAction(item);
  body->addWidget(Toolbar);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  // The tabs are hidden because the page follows the calculation type: ShowFormulaType switches
  // it, the user does not.
  PageControl->tabBar()->hide();
  auto* weighted = new QWidget(PageControl);
  weighted->setObjectName("TabSheetWeightedAverage");
  auto* weightedLayout = new QVBoxLayout(weighted);
  GridWeightedAverage = NewGrid(weighted, "GridWeightedAverage", {"Metric", "Weight", "Allow Opt-Out"});
  GridWeightedAverage->setColumnWidth(0, 260);
  GridWeightedAverage->setColumnWidth(1, 120);
  // Whole rows are selected because the remove and automatic weight commands act on a metric, not
  // on a cell.
  GridWeightedAverage->setSelectionBehavior(QAbstractItemView::SelectRows);
  weightedLayout->addWidget(GridWeightedAverage);
  auto* custom = new QWidget(PageControl);
  custom->setObjectName("TabSheetCustomFormula");
  auto* customLayout = new QVBoxLayout(custom);
  auto* formulaLabel = new QLabel("&Formula:", custom);
  MemoCustomFormula = new QPlainTextEdit(custom);
  MemoCustomFormula->setObjectName("MemoCustomFormula");
  MemoCustomFormula->setMaximumHeight(64);
  formulaLabel->setBuddy(MemoCustomFormula);
  LabelFormulaError = new QLabel(custom);
  LabelFormulaError->setObjectName("LabelFormulaError");
  LabelFormulaError->setWordWrap(true);
  auto* valuesLabel = new QLabel("Test &Values:", custom);
  GridCustomFormulaTestValues = NewGrid(custom, "GridCustomFormulaTestValues", {"Metric Name", "Value"});
  GridCustomFormulaTestValues->setColumnWidth(0, 260);
  GridCustomFormulaTestValues->setMinimumHeight(150);
  GridCustomFormulaTestValues->setWordWrap(true);
  valuesLabel->setBuddy(GridCustomFormulaTestValues);
  customLayout->addWidget(formulaLabel);
  customLayout->addWidget(MemoCustomFormula);
  customLayout->addWidget(LabelFormulaError);
  customLayout->addWidget(valuesLabel);
  customLayout->addWidget(GridCustomFormulaTestValues, 1);
  PageControl->addTab(weighted, "Weighted Average");
  PageControl->addTab(custom, "Custom Formula");
  body->addWidget(PageControl, 1);
  layout->addLayout(body, 1);

  // The OK button is given StoreAndValidate, whose result tells whether the input was stored.
  AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel, [this] { return StoreAndValidate(); })
      ->setContentsMargins(8, 0, 8, 0);

  // Qt emits clicked for user clicks but not for setChecked, so LoadControls can set the radio
  // buttons without starting a conversion.
  connect(RadioWeightedAverage, &QRadioButton::clicked, this, [this] {
    if (FUpdating == 0) SetFormulaTypeByUser(mftWeightedAverage);
  });
  connect(RadioCustomFormula, &QRadioButton::clicked, this, [this] {
    if (FUpdating == 0) SetFormulaTypeByUser(mftCustom);
  });
  // Setting the memo text in code emits textChanged as well; the counter filters that out, and
  // FEditor is null until Load has run.
  connect(MemoCustomFormula, &QPlainTextEdit::textChanged, this, [this] {
    if (FUpdating == 0 && FEditor) CheckCustomFormula();
  });
  // The name is an input of the custom formula check, so a new name needs a new check. A weighted
  // average has no such check here.
  connect(EditName, &QLineEdit::textChanged, this, [this] {
    if (FUpdating == 0 && FEditor && FEditor->FormulaType() == mftCustom) CheckCustomFormula();
  });
  // For a weighted average the editor follows the maximum while it is typed; for a custom formula
  // the field is read when saving.
  connect(EditMaxValue, &QLineEdit::textChanged, this, [this] {
    if (FUpdating == 0 && FEditor && FEditor->FormulaType() == mftWeightedAverage) {
      FEditor->SetMaximumText(EditMaxValue->Text());
    }
  });
  // The signal also fires for items set by code, so WeightCellChanged tests the counter itself.
  connect(GridWeightedAverage, &QTableWidget::cellChanged, this,
          [this](int r, int c) { WeightCellChanged(r, c); });
  connect(GridWeightedAverage, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Column 1 holds the values. A change there recomputes the result without checking the formula
  // again.
  connect(GridCustomFormulaTestValues, &QTableWidget::cellChanged, this, [this](int, int column) {
    if (FUpdating == 0 && column == 1) ComputeTestValue();
  });
  SetWidth(640);
  SetHeight(720);
}

TFormQVScorecardCalculatedMetricProperties::~TFormQVScorecardCalculatedMetricProperties() = default;

// EAbort ends a command silently, while other exceptions are shown as a message. The actions are
// updated in either case, because a command may have changed the rows before it raised.
void TFormQVScorecardCalculatedMetricProperties::Run(void (TFormQVScorecardCalculatedMetricProperties::*command)()) {
  if (!command) return;
  try {
    (this->*command)();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateActions();
}

// Both lists are dereferenced here and must not be null; the form keeps plain pointers to them, so
// they have to outlive its use. The editor must have loaded the definition before LoadControls
// reads it back.
void TFormQVScorecardCalculatedMetricProperties::Load(TQVScorecardMetricDefinition* definition,
                                                      TQVScorecardMetricDefinitions* metricDefinitions,
                                                      TQVSchemaFieldDefinitions* fieldDefinitions) {
  FMetricDefinitions = metricDefinitions;
  FFieldDefinitions = fieldDefinitions;
  FEditor = std::make_unique<TCalculatedMetricEditor>(*metricDefinitions, *fieldDefinitions);
  FEditor->Load(definition);
  LoadControls();
}

// True means the dialog was closed with OK; any other result gives false.
bool TFormQVScorecardCalculatedMetricProperties::Execute(TQVScorecardMetricDefinition* definition,
                                                         TQVScorecardMetricDefinitions* metricDefinitions,
                                                         TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(definition, metricDefinitions, fieldDefinitions);
  return ShowModal() == mrOk;
}

// Fills the fields from the editor's definition, not from the object passed to Load, so
// ResetChanges can use it too. The counter stays up through the nested calls.
void TFormQVScorecardCalculatedMetricProperties::LoadControls() {
  TCounter updating(FUpdating);
  TQVScorecardMetricDefinition& definition = FEditor->Definition();
  EditName->setText(QString::fromStdString(definition.GetFieldName().GetAsString()));
  EditPrompt->setText(QString::fromStdString(definition.GetDisplayName().GetAsString()));
  const int type = definition.GetFormulaTypeID().GetAsInteger();
  // The buttons exclude each other, and Qt ignores unchecking the one that is checked. Changing to
  // a custom formula therefore takes effect on the second line, which checks one button and
  // thereby clears the other.
  RadioWeightedAverage->setChecked(type == mftWeightedAverage);
  RadioCustomFormula->setChecked(type == mftCustom);
  // A property without a value becomes an empty field instead of 0, so "no limit" and "limit 0"
  // stay distinct.
  for (auto [edit, property] : {std::pair{EditMinValue, &definition.GetMinimumValue()},
                                std::pair{EditMaxValue, &definition.GetMaximumValue()}}) {
    if (property->HasValue())
      edit->setText(QString::fromStdString(TCalculatedMetricEditor::Num(property->GetAsFloat())));
    else
      edit->SetNull(true);
  }
  // ShowFormulaType picks the page by the editor's type, so the stored type has to be applied
  // first.
  FEditor->ApplyFormulaType(type);
  ShowFormulaType();
}

// Brings the page in line with the editor's current type and refills it. The memo text is set
// while the counter is up, which silences textChanged, so the check is called explicitly.
void TFormQVScorecardCalculatedMetricProperties::ShowFormulaType() {
  TCounter updating(FUpdating);
  if (FEditor->FormulaType() == mftWeightedAverage) {
    PageControl->setCurrentIndex(0);
    FillWeightGrid();
  } else {
    PageControl->setCurrentIndex(1);
    MemoCustomFormula->setPlainText(QString::fromStdString(FEditor->Definition().GetFormula().GetAsString()));
    CheckCustomFormula();
  }
  UpdateActions();
}

// Clicking the type already in use does nothing, which also spares a needless conversion. The page
// is switched after the editor has converted, because ShowFormulaType reads the new state from it.
void TFormQVScorecardCalculatedMetricProperties::SetFormulaTypeByUser(int formulaType) {
  if (!FEditor || formulaType == FEditor->FormulaType()) return;
  try {
    if (formulaType == mftWeightedAverage) {
      // CanConvertToWeightedAverage takes no text, so the memo's current content is put into the
      // definition before asking.
      FEditor->Definition().GetFormula().SetAsString(MemoCustomFormula->toPlainText().toStdString());
      bool clear = false;
      if (!FEditor->CanConvertToWeightedAverage()) {
        if (MessageDlg(TranslatedText(SPromptConvertToWeightedAverage), TMsgDlgType::mtWarning, mbOKCancel) != mrOk) {
          // The click has already moved the mark to the other button. Checking this one again
          // restores the pair when the user cancels.
          TCounter updating(FUpdating);
          RadioCustomFormula->setChecked(true);
          return;
        }
        // Clearing is requested just when the formula cannot be converted and the user has agreed
        // to lose it.
        clear = true;
      }
      FEditor->ConvertToWeightedAverage(clear);
    } else {
      FEditor->ConvertToCustomFormula();
    }
    ShowFormulaType();
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Rebuilds the rows from the editor, since one new weight can move several others: raising a fixed
// weight from 40 to 60 drops two automatic rows from 30 to 20 each. Replaced items are deleted by
// the table.
void TFormQVScorecardCalculatedMetricProperties::FillWeightGrid() {
  TCounter updating(FUpdating);
  const int selected = GridWeightedAverage->currentRow();
  const std::vector<TWeightRow> rows = FEditor->WeightRows();
  GridWeightedAverage->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const TWeightRow& row = rows[i];
    const int r = static_cast<int>(i);
    auto* name = new QTableWidgetItem(QString::fromStdString(row.Name));
    name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    auto* weight = new QTableWidgetItem(QString::fromStdString(row.WeightText));
    auto* optOut = new QTableWidgetItem();
    // The total row is for display: its weight cannot be edited and it gets no check box.
    if (row.IsTotal) {
      weight->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      optOut->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      QFont font = name->font();
      font.setBold(true);
      name->setFont(font);
      weight->setFont(font);
    } else {
      weight->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
      optOut->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      optOut->setCheckState(row.OptOutAllowed ? Qt::Checked : Qt::Unchecked);
    }
    for (QTableWidgetItem* item : {name, weight, optOut}) item->setBackground(ColourOf(row.Colour));
    GridWeightedAverage->setItem(r, 0, name);
    GridWeightedAverage->setItem(r, 1, weight);
    GridWeightedAverage->setItem(r, 2, optOut);
  }
  // The selection returns to the same position, not to the same metric. With index 3 selected and
  // three rows left, nothing is selected again.
  if (selected >= 0 && selected < GridWeightedAverage->rowCount()) GridWeightedAverage->selectRow(selected);
}

// Rows from the builder's count onwards are not metrics and are skipped. The grid is refilled
// after a refusal too, which puts the stored weight back in place of the rejected text. The
// counter keeps that refill from calling this handler again.
void TFormQVScorecardCalculatedMetricProperties::WeightCellChanged(int row, int column) {
  if (FUpdating > 0 || !FEditor || row >= FEditor->Builder().Count()) return;
  try {
    if (column == 1)
      FEditor->AcceptWeight(row, GridWeightedAverage->item(row, 1)->text().toStdString());
    else if (column == 2)
      FEditor->AcceptOptOut(row, GridWeightedAverage->item(row, 2)->checkState() == Qt::Checked);
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  FillWeightGrid();
  UpdateActions();
}

// Both actions need a selected metric row on the weighted page. A current row can remain without a
// selection, so both are tested. The type test comes first and protects the access to FEditor when
// it is null.
void TFormQVScorecardCalculatedMetricProperties::UpdateActions() {
  const bool weighted = FEditor && FEditor->FormulaType() == mftWeightedAverage;
  const int row = GridWeightedAverage->currentRow();
  const bool metricRow = weighted && row >= 0 && row < FEditor->Builder().Count() &&
                         !GridWeightedAverage->selectedItems().isEmpty();
  ActionAutoWeight->setEnabled(metricRow);
  ActionRemoveMetric->setEnabled(metricRow);
}

// A weighted average takes the chosen metrics as new rows, while a custom formula receives their
// wrapped names as text at the cursor, replacing selected text.
void TFormQVScorecardCalculatedMetricProperties::InsertMetric() {
  auto dialog = CreateForm<TFormQVScorecardMetricSelect>();
  if (!dialog->Execute(FMetricDefinitions, FFieldDefinitions, true, mkInputMetrics | mkCalculatedMetrics)) return;
  const std::vector<TQVDataObject*> chosen = dialog->GetSelected();
  if (FEditor->FormulaType() == mftWeightedAverage) {
    FEditor->InsertMetrics(chosen);
    FillWeightGrid();
    return;
  }
  QTextCursor cursor = MemoCustomFormula->textCursor();
  bool first = true;
  for (TQVDataObject* object : chosen) {
    TSystemMetric metric;
    // Objects that cannot be described are skipped. The flag changes after a real insertion, so a
    // skipped first object leaves no leading space.
    if (!DescribeSystemMetric(object, metric)) continue;
    cursor.insertText(QString::fromStdString((first ? "" : " ") + TQVScorecardMetricDefinitions::WrapVariable(metric.Name)));
    first = false;
  }
  // textCursor returned a copy, so it is set back to leave the visible cursor behind the inserted
  // names. No check is called here because each insertion emits textChanged.
  MemoCustomFormula->setTextCursor(cursor);
}

// The range test excludes both a missing selection and the total row, before the user is asked.
void TFormQVScorecardCalculatedMetricProperties::RemoveMetric() {
  const int row = GridWeightedAverage->currentRow();
  if (row < 0 || row >= FEditor->Builder().Count()) return;
  if (MessageDlg(TranslatedText(SPromptRemoveWeightedAverage), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  FEditor->RemoveMetric(row);
  FillWeightGrid();
}

// The row is passed on as it is; UpdateActions enables this action just for a selected metric row.
void TFormQVScorecardCalculatedMetricProperties::AutoWeight() {
  const int row = GridWeightedAverage->currentRow();
  FEditor->AutoWeight(row);
  FillWeightGrid();
}

// Once the editor is reset, all fields are loaded again, including name, prompt and range, because
// the reset may change the calculation type as well.
void TFormQVScorecardCalculatedMetricProperties::ResetChanges() {
  if (MessageDlg(TranslatedText(SPromptResetMetric), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  FEditor->Reset();
  LoadControls();
}

// The memo's text is handed over first because the rules dialog works on the editor's definition.
// Accepted rules are copied back as XML; cancelling leaves the definition's rules untouched.
void TFormQVScorecardCalculatedMetricProperties::EditRules() {
  FEditor->PrepareRules(MemoCustomFormula->toPlainText().toStdString());
  auto dialog = CreateForm<TFormQVScorecardCalculatedMetricRules>();
  if (!dialog->Execute(&FEditor->Definition(), FFieldDefinitions, FMetricDefinitions)) return;
  FEditor->Definition().GetRules().SetXML(dialog->GetRules().GetXML());
  if (FEditor->FormulaType() == mftCustom) CheckCustomFormula();
}

// The message label doubles as state: RefreshTestValues treats an empty text as a usable formula,
// and StoreAndValidate passes the text to Save. It must therefore be set before the test values
// are refreshed.
void TFormQVScorecardCalculatedMetricProperties::CheckCustomFormula() {
  TFormulaCheckResult result;
  {
    TCounter updating(FUpdating);
    result = FEditor->CheckCustomFormula(EditName->text().toStdString(), MemoCustomFormula->toPlainText().toStdString());
    LabelFormulaError->setText(QString::fromStdString(result.Message));
    SetBaseColour(MemoCustomFormula, result.Colour);
  }
  RefreshTestValues();
}

// While the formula has an error the old rows stay, so values already typed survive a half-written
// formula. Otherwise there is one row per name and a last row for the result: two names give three
// rows.
void TFormQVScorecardCalculatedMetricProperties::RefreshTestValues() {
  if (LabelFormulaError->text().isEmpty() == false) return;
  {
    TCounter updating(FUpdating);
    const std::vector<std::string> names = FEditor->TestValueNames();
    const int rows = static_cast<int>(names.size()) + 1;
    // The texts are collected before setRowCount, which deletes the items of rows it cuts off.
    // They are matched again by row position, not by name.
    std::vector<QString> values;
    for (int i = 0; i < GridCustomFormulaTestValues->rowCount(); ++i) {
      QTableWidgetItem* value = GridCustomFormulaTestValues->item(i, 1);
      values.push_back(value ? value->text() : QString());
    }
    GridCustomFormulaTestValues->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
      const bool last = i == rows - 1;
      auto* name = new QTableWidgetItem(QString::fromStdString(
          last ? TranslatedText(SCaptionCalculatedValue) : names[static_cast<size_t>(i)]));
      name->setFlags(Qt::ItemIsEnabled);
      QString kept = !last && i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)] : QString();
      // Text that does not read as a number is not carried over, so such a cell starts empty.
      if (!TCalculatedMetricEditor::ReadNumber(kept.toStdString())) kept.clear();
      auto* value = new QTableWidgetItem(kept);
      // The result cell can be selected, for instance to copy it, but not edited.
      value->setFlags(last ? (Qt::ItemIsSelectable | Qt::ItemIsEnabled)
                           : (Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable));
      if (last) {
        QFont font = name->font();
        font.setBold(true);
        name->setFont(font);
        value->setFont(font);
      }
      GridCustomFormulaTestValues->setItem(i, 0, name);
      GridCustomFormulaTestValues->setItem(i, 1, value);
    }
    GridCustomFormulaTestValues->setCurrentCell(0, 1);
  }
  // The cells were filled while the handler was silenced, so the result is computed explicitly.
  ComputeTestValue();
}

// Needs the layout made by RefreshTestValues, where both cells of each row exist and the last row
// is the result. The grid has no rows before the first refresh, hence the early return.
void TFormQVScorecardCalculatedMetricProperties::ComputeTestValue() {
  const int rows = GridCustomFormulaTestValues->rowCount();
  if (rows == 0) return;
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < rows - 1; ++i)
    values.emplace_back(GridCustomFormulaTestValues->item(i, 0)->text().toStdString(),
                        GridCustomFormulaTestValues->item(i, 1)->text().toStdString());
  // Writing the result changes a cell in column 1, which would call this method again without the
  // counter.
  TCounter updating(FUpdating);
  GridCustomFormulaTestValues->item(rows - 1, 1)->setText(QString::fromStdString(FEditor->ComputeTestValue(values)));
  // The result text may wrap over several lines, so the row height is adapted to it.
  GridCustomFormulaTestValues->resizeRowToContents(rows - 1);
}

// True means Save returned without raising. EAbort gives false without a message, and other errors
// are shown first. Both the OK button and the question on closing use this method.
bool TFormQVScorecardCalculatedMetricProperties::StoreAndValidate() {
  try {
    // Leaving the current cell makes Qt commit a weight that is still being typed.
    // WeightCellChanged then passes it to the editor before Save runs.
    GridWeightedAverage->setCurrentItem(nullptr);
    FEditor->Save(EditName->text().toStdString(), EditPrompt->text().toStdString(), EditMinValue->Text(),
                  EditMaxValue->Text(), MemoCustomFormula->toPlainText().toStdString(),
                  LabelFormulaError->text().toStdString());
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

// After OK there is nothing to ask, and canClose keeps its value. In other cases the user is asked
// about the changes, with StoreAndValidate as the step that saves them.
void TFormQVScorecardCalculatedMetricProperties::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk) return;
  AskToSaveScorecardChanges(this, canClose, [this] { return StoreAndValidate(); });
}
