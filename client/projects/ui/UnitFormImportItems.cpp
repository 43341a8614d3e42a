/*
 * Runs a two-page import wizard whose controls are copied into a TItemImport, the object that
 * parses the lines and builds the result. Prepare makes a fresh import and resets the controls.
 * The first page settles the file, worksheet, mode and lot type, and Next reads the file, pushes
 * the parameters and shows the preview. On the second page a parameter change rebuilds the
 * preview, while a click on a column header assigns a field. Finish passes the form itself to the
 * import, which can ask for confirmation through ConfirmWarning. FLoading mutes the handlers while
 * Prepare sets controls.
 */
#include "client/projects/ui/UnitFormImportItems.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Radio buttons that share a parent exclude each other in Qt, so the parent passed here decides
// the group. The import modes and the lot types use separate group boxes and can therefore each
// hold a choice.
QRadioButton* NewRadio(QWidget* parent, QVBoxLayout* layout, const char* name, const char* caption) {
  auto* radio = new QRadioButton(QString::fromUtf8(caption), parent);
  radio->setObjectName(name);
  layout->addWidget(radio);
  return radio;
}


const char* SCaptionNext = "_CCaptionNext|Next >";
const char* SCaptionFinish = "_CCaptionFinish|Finish";
const char* SErrorFileDoesNotExist =
    "_CErrorFileDoesNotExist|The specified file does not exist.  Please check the location and try again.";
// Shown as the only entry of the worksheet list when the workbook can't be read, not as a message
// box.
const char* SErrorInvalidExcelFile = "_CErrorInvalidExcelFile|(invalid Excel file)";
// Captions and pattern lists alternate between the bars, and semicolons part the patterns within
// one list. An added type needs both halves or the later pairs shift.
const char* SFileFilter =
    "Microsoft Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx|Delimited Files (*.txt, *.csv)|*.txt;*.csv|All Files "
    "(*.*)|*.*";

}  // namespace

// The import object is made before any control, so the getters and handlers that dereference
// FImport work even before Prepare. Signals are connected last, after the initial values are set,
// so building the pages doesn't run the handlers.
TFormImportItems::TFormImportItems(QWidget* owner) : TQuarnelForm(owner), FImport(std::make_unique<TItemImport>("", 0, false)) {
  SetName("FormImportItems");
  SetCaption("Import Items");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  layout->addWidget(PageControl);

  TabSheetFile = new QWidget(PageControl);
  TabSheetFile->setObjectName("TabSheetFile");
  auto* file = new QGridLayout(TabSheetFile);
  auto* fileLabel = new QLabel("&File:", TabSheetFile);
  EditFileName = new QLineEdit(TabSheetFile);
  EditFileName->setObjectName("EditFileName");
  EditFileName->setMinimumWidth(380);
  fileLabel->setBuddy(EditFileName);
  ButtonFileName = new QPushButton("...", TabSheetFile);
  ButtonFileName->setObjectName("ButtonFileName");
  auto* sheetLabel = new QLabel("&Worksheet:", TabSheetFile);
  ComboBoxWorksheet = new QComboBox(TabSheetFile);
  ComboBoxWorksheet->setObjectName("ComboBoxWorksheet");
  sheetLabel->setBuddy(ComboBoxWorksheet);
  file->addWidget(fileLabel, 0, 0);
  file->addWidget(EditFileName, 0, 1);
  file->addWidget(ButtonFileName, 0, 2);
  file->addWidget(sheetLabel, 1, 0);
  file->addWidget(ComboBoxWorksheet, 1, 1, 1, 2);
  auto* modes = new QGroupBox(TabSheetFile);
  auto* modeLayout = new QVBoxLayout(modes);
  RadioButtonImportIntoOneLot = NewRadio(modes, modeLayout, "RadioButtonImportIntoOneLot", "Import all items into one new lot");
  RadioButtonImportIntoIndividualLots =
      NewRadio(modes, modeLayout, "RadioButtonImportIntoIndividualLots", "Import each item into its own lot");
  RadioButtonImportIntoCurrentLot = NewRadio(modes, modeLayout, "RadioButtonImportIntoCurrentLot",
                                             "Import all items into the currently selected lot");
  RadioButtonImportLotsAndItems = NewRadio(modes, modeLayout, "RadioButtonImportLotsAndItems",
                                           "Import lots and items as specified in the spreadsheet");
  RadioButtonImportIntoOneLotGroup = NewRadio(modes, modeLayout, "RadioButtonImportIntoOneLotGroup",
                                              "Import all lots and items into one new lot group");
  file->addWidget(modes, 2, 0, 1, 3);
  auto* types = new QGroupBox(TabSheetFile);
  auto* typeLayout = new QVBoxLayout(types);
  RadioButtonStandardLot = NewRadio(types, typeLayout, "RadioButtonStandardLot", "Import as Standard Lots");
  RadioButtonItemBidLot = NewRadio(types, typeLayout, "RadioButtonItemBidLot", "Import as ItemBid Lots");
  RadioButtonStandardLot->setChecked(true);
  file->addWidget(types, 3, 0, 1, 3);
  file->setRowStretch(4, 1);
  PageControl->addWidget(TabSheetFile);

  TabSheetParams = new QWidget(PageControl);
  TabSheetParams->setObjectName("TabSheetParams");
  auto* params = new QGridLayout(TabSheetParams);
  auto* delimiters = new QGroupBox("Delimiter", TabSheetParams);
  delimiters->setObjectName("RadioGroupDelimiter");
  auto* delimiterLayout = new QHBoxLayout(delimiters);
  RadioGroupDelimiter = new QButtonGroup(this);
  const char* const delimiterCaptions[] = {"Comma", "Tab", "Semicolon", "Other:"};
  // The button ids are the positions in the caption array, and ParamsChange turns them into
  // delimiters: 0 is the comma, 1 the tab, 2 the semicolon and 3 the text of EditDelimiter.
  // Reordering the captions means changing that mapping and the test for 3 below.
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(delimiterCaptions[i], delimiters);
    RadioGroupDelimiter->addButton(radio, i);
    delimiterLayout->addWidget(radio);
  }
  RadioGroupDelimiter->button(0)->setChecked(true);
  EditDelimiter = new QLineEdit(delimiters);
  EditDelimiter->setObjectName("EditDelimiter");
  EditDelimiter->setMaximumWidth(40);
  EditDelimiter->setEnabled(false);
  delimiterLayout->addWidget(EditDelimiter);
  params->addWidget(delimiters, 0, 0, 1, 4);
  auto* qualifierLabel = new QLabel("Text &Qualifier:", TabSheetParams);
  ComboBoxTextQualifier = new QComboBox(TabSheetParams);
  ComboBoxTextQualifier->setObjectName("ComboBoxTextQualifier");
  ComboBoxTextQualifier->addItems({"\"", "'", "(none)"});
  qualifierLabel->setBuddy(ComboBoxTextQualifier);
  auto* startLabel = new QLabel("&Start import at row:", TabSheetParams);
  EditStartImport = new TSpinEdit(TabSheetParams);
  EditStartImport->setObjectName("EditStartImport");
  // Rows count from 1 here, and the lower bound keeps StartRow from becoming zero or negative.
  EditStartImport->setRange(1, 1000000);
  startLabel->setBuddy(EditStartImport);
  params->addWidget(qualifierLabel, 1, 0);
  params->addWidget(ComboBoxTextQualifier, 1, 1);
  params->addWidget(startLabel, 1, 2);
  params->addWidget(EditStartImport, 1, 3);
  auto* previewLabel = new QLabel("Click on a column header to choose the field of the column:", TabSheetParams);
  params->addWidget(previewLabel, 2, 0, 1, 4);
  ListViewPreview = new QTableWidget(TabSheetParams);
  ListViewPreview->setObjectName("ListViewPreview");
  ListViewPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewPreview->verticalHeader()->setVisible(false);
  ListViewPreview->setMinimumHeight(220);
  params->addWidget(ListViewPreview, 3, 0, 1, 4);
  PageControl->addWidget(TabSheetParams);
  PopupMenuListViewParamColumns = new QMenu(this);
  PopupMenuListViewParamColumns->setObjectName("PopupMenuListViewParamColumns");

  // The callbacks come as execute and update pairs for Back and Next, followed by help. Back is
  // enabled on the second page only.
  const TWizardButtonRow row = CreateWizardButtonRow(
      this, layout, ImportItemsFileHelpContext,
      {[this] { ActionBackExecute(); }, [this] { ActionBack->SetEnabled(PageControl->currentIndex() == 1); },
       [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); }, [this] { ActionHelpExecute(); }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ActionNext->SetCaption(TranslatedText(SCaptionNext));
  SetCaption("Import Items");

  connect(EditFileName, &QLineEdit::textChanged, this, [this] { EditFileNameChange(); });
  connect(ButtonFileName, &QPushButton::clicked, this, [this] { ButtonFileNameClick(); });
  // The clicked signal comes from the user's click and not from setChecked, so Prepare can select
  // a mode without running ModeClick for each button.
  for (QRadioButton* radio : {RadioButtonImportIntoOneLot, RadioButtonImportIntoIndividualLots,
                              RadioButtonImportIntoCurrentLot, RadioButtonImportLotsAndItems,
                              RadioButtonImportIntoOneLotGroup})
    connect(radio, &QRadioButton::clicked, this, [this] { ModeClick(); });
  // Choosing "Other:" opens the edit field and moves the focus there. The preview is rebuilt at
  // once with whatever text the field already holds.
  connect(RadioGroupDelimiter, &QButtonGroup::idClicked, this, [this](int id) {
    EditDelimiter->setEnabled(id == 3);
    if (id == 3) EditDelimiter->setFocus();
    ParamsChange();
  });
  connect(EditDelimiter, &QLineEdit::textChanged, this, [this] { ParamsChange(); });
  connect(ComboBoxTextQualifier, &QComboBox::currentIndexChanged, this, [this] { ParamsChange(); });
  connect(EditStartImport, &QSpinBox::valueChanged, this, [this] { ParamsChange(); });
  connect(ListViewPreview->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ShowColumnMenu(column); });
}

// Replaces the import object, so lines, column choices and results of an earlier run are dropped.
// Modes the new import doesn't allow are disabled before its initial mode is selected.
void TFormImportItems::Prepare(const std::string& currentLotXml, int eventType, bool noLotGroup) {
  FImport = std::make_unique<TItemImport>(currentLotXml, eventType, noLotGroup);
  // Setting the qualifier and the start row can emit change signals. While the flag is up,
  // ParamsChange returns at once and doesn't rebuild the preview from half-reset controls.
  FLoading = true;
  RadioButtonImportIntoCurrentLot->setEnabled(FImport->CurrentLotModeEnabled());
  RadioButtonImportIntoOneLot->setEnabled(FImport->SingleLotModesEnabled());
  RadioButtonImportIntoIndividualLots->setEnabled(FImport->SingleLotModesEnabled());
  // Modes other than the current lot and one lot fall to the lot group button here.
  switch (FImport->InitialMode()) {
    case TItemImportMode::imCurrentLot: RadioButtonImportIntoCurrentLot->setChecked(true); break;
    case TItemImportMode::imOneLot: RadioButtonImportIntoOneLot->setChecked(true); break;
    default: RadioButtonImportIntoOneLotGroup->setChecked(true); break;
  }
  ComboBoxTextQualifier->setCurrentIndex(0);
  RadioGroupDelimiter->button(0)->setChecked(true);
  // setChecked on the comma button doesn't emit idClicked, so the edit field has to be disabled by
  // hand.
  EditDelimiter->setEnabled(false);
  EditStartImport->setValue(1);
  PageControl->setCurrentIndex(0);
  FLoading = false;
  // The flag must be down by now, or ModeClick would return without passing the mode on. Both
  // handlers are called directly because the code above doesn't trigger them: the file name may
  // still be there from an earlier run, and its worksheet list is read again.
  ModeClick();
  EditFileNameChange();
}

// True only when the dialog closes with mrOk, which ActionNextExecute sets after the import's
// Finish succeeds.
bool TFormImportItems::Execute(const std::string& currentLotXml, int eventType, bool noLotGroup) {
  Prepare(currentLotXml, eventType, noLotGroup);
  return ShowModal() == mrOk;
}

// With no mode button checked, the answer is one new lot.
TItemImportMode TFormImportItems::ChosenMode() const {
  if (RadioButtonImportIntoIndividualLots->isChecked()) return TItemImportMode::imIndividualLots;
  if (RadioButtonImportIntoCurrentLot->isChecked()) return TItemImportMode::imCurrentLot;
  if (RadioButtonImportLotsAndItems->isChecked()) return TItemImportMode::imLotsAndItems;
  if (RadioButtonImportIntoOneLotGroup->isChecked()) return TItemImportMode::imOneLotGroup;
  return TItemImportMode::imOneLot;
}

// Importing into the current lot leaves no lot type to choose, so both type buttons are cleared
// and disabled, and the earlier choice comes back with another mode. For example, with ItemBid
// checked, a click on the current lot mode remembers true and clears both; a click on individual
// lots then checks ItemBid again.
void TFormImportItems::UpdateLotTypes() {
  const bool current = ChosenMode() == TItemImportMode::imCurrentLot;
  // The choice is remembered only on entering the state. A second call in the same mode, as from
  // ActionNextExecute, would otherwise read the cleared buttons and overwrite true with false.
  if (current && !FInCurrentLotState) {
    FRememberedItemBid = RadioButtonItemBidLot->isChecked();
    for (QRadioButton* radio : {RadioButtonStandardLot, RadioButtonItemBidLot}) {
      // An auto-exclusive group doesn't let its checked button be unchecked, so exclusivity is
      // lifted for the moment of clearing.
      radio->setAutoExclusive(false);
      radio->setChecked(false);
      radio->setAutoExclusive(true);
    }
  } else if (!current && FInCurrentLotState) {
    (FRememberedItemBid ? RadioButtonItemBidLot : RadioButtonStandardLot)->setChecked(true);
  }
  FInCurrentLotState = current;
  RadioButtonStandardLot->setEnabled(!current);
  RadioButtonItemBidLot->setEnabled(!current);
}

void TFormImportItems::ModeClick() {
  if (FLoading) return;
  FImport->Mode = ChosenMode();
  UpdateLotTypes();
  ActionList->UpdateActions();
}

// Runs at each change of the text, so half-typed paths are normal here: they just leave the
// worksheet list empty and disabled. The workbook is opened only when the file exists and its name
// is that of an Excel file.
void TFormImportItems::EditFileNameChange() {
  const std::string name = EditFileName->text().toStdString();
  ComboBoxWorksheet->clear();
  // Stays true for delimited files, which have no workbook to check, so that Next depends only on
  // their existence.
  FWorkbookValid = true;
  if (FileExists(name) && IsExcelFileName(name)) {
    ComboBoxWorksheet->setEnabled(true);
    try {
      TStringList names;
      GetWorksheetNames(name, names);
      for (int i = 0; i < names.Count(); ++i) ComboBoxWorksheet->addItem(Q(names[i]));
      ComboBoxWorksheet->setCurrentIndex(0);
    } catch (const std::exception&) {
      // The failure becomes a disabled entry in the list rather than an exception leaving the text
      // handler. The cleared flag then keeps Next disabled until the name changes to something
      // usable.
      ComboBoxWorksheet->clear();
      ComboBoxWorksheet->addItem(Q(TranslatedText(SErrorInvalidExcelFile)));
      ComboBoxWorksheet->setEnabled(false);
      FWorkbookValid = false;
    }
  } else {
    ComboBoxWorksheet->setEnabled(false);
  }
  ActionList->UpdateActions();
}

// A chosen file goes in through setText, whose textChanged signal refreshes the worksheet list.
// Cancelling leaves the old name alone.
void TFormImportItems::ButtonFileNameClick() {
  TFileDialogRequest request;
  request.Title = "Import File";
  request.Filter = SFileFilter;
  request.FileName = EditFileName->text().toStdString();
  if (QuarnelPrompt().PromptForFileName(request)) EditFileName->setText(Q(request.FileName));
}

// The existence is tested again because the file may have gone since Next was enabled. The
// exception passes through ActionNextExecute before it switches pages, so the wizard stays on the
// file page.
void TFormImportItems::LoadLines() {
  const std::string name = EditFileName->text().toStdString();
  if (!FileExists(name)) throw EItemImportError(TranslatedText(SErrorFileDoesNotExist));
  // A delimited file leaves the worksheet list empty with index -1, which is raised to 0. For a
  // workbook the index is the position of the sheet in the list.
  FImport->SetLines(ReadImportFileLines(name, std::max(ComboBoxWorksheet->currentIndex(), 0)));
}

// Copies the import's parsed rows into the table cell by cell. QTableWidget::clear removes the
// header items as well, so the captions are set again from the column codes each time.
void TFormImportItems::RebuildPreview() {
  FImport->RebuildPreview();
  const auto& rows = FImport->Rows();
  ListViewPreview->clear();
  ListViewPreview->setColumnCount(FImport->ColumnCount());
  ListViewPreview->setRowCount(static_cast<int>(rows.size()));
  for (int c = 0; c < FImport->ColumnCount(); ++c) {
    ListViewPreview->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(FImport->FieldCaption(FImport->ColumnCode(c)))));
    ListViewPreview->setColumnWidth(c, 100);
  }
  // The inner loop follows the length of each row, so a row with fewer values than there are
  // columns leaves its remaining cells empty.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      ListViewPreview->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Q(rows[r][c])));
}

// Writes all parameters to the import, not just the changed one, and then rebuilds the preview.
// Qualifier index 2, "(none)", becomes an empty string.
void TFormImportItems::ParamsChange() {
  if (FLoading) return;
  const int id = RadioGroupDelimiter->checkedId();
  FImport->Delimiter = id == 0 ? "," : id == 1 ? "\t" : id == 2 ? ";" : EditDelimiter->text().toStdString();
  const int qualifier = ComboBoxTextQualifier->currentIndex();
  FImport->Qualifier = qualifier == 0 ? "\"" : qualifier == 1 ? "'" : "";
  FImport->StartRow = EditStartImport->value();
  RebuildPreview();
}

// Changes the field of one column without parsing again, since the cell texts don't depend on it.
// Only the header caption is renewed.
void TFormImportItems::SetColumnField(int column, int code) {
  FImport->SetColumnCode(column, code);
  if (auto* header = ListViewPreview->horizontalHeaderItem(column)) header->setText(Q(FImport->FieldCaption(code)));
}

// The menu is filled anew at each click, because its check mark and the column its entries act on
// belong to the clicked column. Codes the import doesn't offer are left out.
void TFormImportItems::ShowColumnMenu(int column) {
  PopupMenuListViewParamColumns->clear();
  auto* group = new QActionGroup(PopupMenuListViewParamColumns);
  for (int code = 0; code < ImportFieldCount; ++code) {
    if (!FImport->FieldOffered(code)) continue;
    QAction* entry = PopupMenuListViewParamColumns->addAction(Q(FImport->FieldCaption(code)));
    entry->setCheckable(true);
    entry->setChecked(FImport->ColumnCode(column) == code);
    group->addAction(entry);
    // popup returns before the user chooses, so the column and code are captured by value and stay
    // right after this method ends.
    connect(entry, &QAction::triggered, this, [this, column, code] { SetColumnField(column, code); });
  }
  QHeaderView* header = ListViewPreview->horizontalHeader();
  // The section position takes horizontal scrolling into account, and the header's height as y
  // puts the menu just below the clicked header.
  const QPoint at(header->sectionViewportPosition(column), header->height());
  PopupMenuListViewParamColumns->popup(header->viewport()->mapToGlobal(at));
}

// The loaded lines stay in the import, but the next press of Next reads the file again, so a
// different file or worksheet takes effect.
void TFormImportItems::ActionBackExecute() {
  PageControl->setCurrentIndex(0);
  ActionNext->SetCaption(TranslatedText(SCaptionNext));
  ActionList->UpdateActions();
}

// On the first page this loads and previews the file; on the second it finishes the import.
void TFormImportItems::ActionNextExecute() {
  if (PageControl->currentIndex() == 0) {
    LoadLines();
    FImport->Mode = ChosenMode();
    // Needed even if no parameter was touched: it passes the controls' values to the import that
    // Prepare created and parses the newly loaded lines.
    ParamsChange();
    UpdateLotTypes();
    PageControl->setCurrentIndex(1);
    ActionNext->SetCaption(TranslatedText(SCaptionFinish));
    ActionList->UpdateActions();
    return;
  }
  FImport->Mode = ChosenMode();
  // Type 2 stands for ItemBid lots and 1 for the rest. In the current lot mode both buttons are
  // cleared, so the value is 1.
  FImport->LotType = RadioButtonItemBidLot->isChecked() ? 2 : 1;
  // When Finish returns false, the dialog stays open on the parameter page with its settings.
  if (FImport->Finish(*this)) SetModalResult(mrOk);
}

// The file is checked on the first page only. The second page can be reached only after a
// successful load, so Next is simply enabled there.
void TFormImportItems::ActionNextUpdate() {
  if (PageControl->currentIndex() == 1) {
    ActionNext->SetEnabled(true);
    return;
  }
  ActionNext->SetEnabled(FileExists(EditFileName->text().toStdString()) && FWorkbookValid);
}

void TFormImportItems::ActionHelpExecute() {
  ShowContextHelp(PageControl->currentIndex() == 0 ? ImportItemsFileHelpContext : ImportItemsParamsHelpContext);
}

// Called back by the import through IItemImportQuestions; only OK counts as consent.
bool TFormImportItems::ConfirmWarning(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) == mrOk;
}
