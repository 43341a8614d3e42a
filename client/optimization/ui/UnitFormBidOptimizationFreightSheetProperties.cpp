/*
 * Walks the user through one freight sheet in three pages: options, brackets, then a grid that
 * ties each item group and bracket to a spreadsheet cell. Load copies the XML into FSheet and
 * fills the controls from it. From then on bracket and link commands change FSheet at once and
 * redraw from it, while the options stay in their controls until ReadOptions collects them, on
 * leaving the first page or in GetFreightSheetXml. ShowPage moves between pages, and
 * ActionNextUpdate decides whether Next or Finish is available.
 */
#include "client/optimization/ui/UnitFormBidOptimizationFreightSheetProperties.h"

#include <algorithm>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFrameExcelFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QString QF(const std::string& text) { return QString::fromStdString(text); }
constexpr const char* SCaptionNextSheet = "_CCaptionNext|Next >";
constexpr const char* SCaptionFinishSheet = "_CCaptionFinish|Finish";

// Adds a titled page to the stack and hands its layout back through body. The order of the calls
// gives the page index, and ShowPage, ActionNextUpdate and ActionNextExecute rely on 0 for
// options, 1 for brackets and 2 for the map.
QWidget* NewSheetPage(QStackedWidget* pages, const char* name, const char* title, QVBoxLayout*& body) {
  auto* page = new QWidget(pages);
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(title, page);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  layout->addWidget(label);
  body = layout;
  pages->addWidget(page);
  return page;
}

}  // namespace

TFormBidOptimizationFreightSheetProperties::TFormBidOptimizationFreightSheetProperties(QWidget* owner)
    : TQuarnelForm(owner) {
  SetName("FormBidOptimizationFreightSheetProperties");
  SetCaption("Freight Sheet Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(900);
  SetHeight(600);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Freight Sheet Properties",
                              "Freight costs vary based upon the amount of the shipping container being filled.  Specify "
                              "the brackets in which the bidders may provide a rate.");
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, BidOptimizationFreightSheetHelpContext,
      {[this] { ActionBackExecute(); }, [this] { ActionBack->SetEnabled(PageIndex() > 0); },
       [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); },
       [] { ShowContextHelp(BidOptimizationFreightSheetHelpContext); }});
  ActionList = buttons.ActionList;
  ActionBack = buttons.ActionBack;
  ActionNext = buttons.ActionNext;
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonNext = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  // Wraps each bracket and map command so that an exception ends in HandleException instead of
  // escaping through Qt's signal dispatch, and the buttons are refreshed even after a failure. run
  // is captured by value because the stored callback outlives this call.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateBracketActions();
    });
  };

  // Page 0: the options.
  QVBoxLayout* body = nullptr;
  NewSheetPage(PageControl, "TabSheetOptions", "Freight Sheet Properties", body);
  {
    auto* form = new QFormLayout();
    EditName = new QLineEdit(this);
    EditName->setObjectName("EditName");
    EditName->setMaxLength(255);
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(EditName);
    form->addRow(nameLabel, EditName);
    body->addLayout(form);
    RadioButtonFreightUnitTypeWeight = new QRadioButton("This freight sheet is based on &weight", this);
    RadioButtonFreightUnitTypeWeight->setObjectName("RadioButtonFreightUnitTypeWeight");
    RadioButtonFreightUnitTypeWeight->setChecked(true);
    RadioButtonFreightUnitTypeVolume = new QRadioButton("This freight sheet is based on &volume", this);
    RadioButtonFreightUnitTypeVolume->setObjectName("RadioButtonFreightUnitTypeVolume");
    body->addWidget(RadioButtonFreightUnitTypeWeight);
    body->addWidget(RadioButtonFreightUnitTypeVolume);
    auto* pricedRow = new QHBoxLayout();
    auto* pricedLabel = new QLabel("The freight rates are &priced per", this);
    EditPricedPer = new TFloatSpinEdit(this, "EditPricedPer");
    for (TFloatSpinEdit* edit : {EditPricedPer}) {
      edit->SetFloatFormat("#0.########");
      edit->SetIncrement(1);
      edit->SetMinValue(0);
      edit->SetMaxValue(99999999);
    }
    pricedLabel->setBuddy(EditPricedPer);
    pricedRow->addWidget(pricedLabel);
    pricedRow->addWidget(EditPricedPer);
    pricedRow->addWidget(new QLabel("freight unit(s)", this));
    pricedRow->addStretch();
    body->addLayout(pricedRow);
    auto* maximumRow = new QHBoxLayout();
    auto* maximumLabel = new QLabel("Maximum &units per shipment:", this);
    EditMaximumUnits = new TFloatSpinEdit(this, "EditMaximumUnits");
    EditMaximumUnits->SetFloatFormat("#0.########");
    EditMaximumUnits->SetIncrement(1);
    EditMaximumUnits->SetMinValue(0);
    EditMaximumUnits->SetMaxValue(99999999);
    EditMaximumUnits->SetAllowNulls(true);
    maximumLabel->setBuddy(EditMaximumUnits);
    maximumRow->addWidget(maximumLabel);
    maximumRow->addWidget(EditMaximumUnits);
    maximumRow->addStretch();
    body->addLayout(maximumRow);
    body->addStretch();
    // Marks the sheet as changed, which Finish on the last page depends on. FLoading keeps the
    // values that Load writes into the controls from counting as edits.
    const auto changed = [this] {
      if (FLoading) return;
      FSheet.Modified = true;
      ActionNextUpdate();
    };
    connect(EditName, &QLineEdit::textChanged, this, changed);
    // The two buttons share a parent and so exclude each other: choosing volume also toggles
    // weight off, and one connection sees either change.
    connect(RadioButtonFreightUnitTypeWeight, &QRadioButton::toggled, this, changed);
    connect(EditPricedPer, &QLineEdit::textEdited, this, changed);
    connect(EditMaximumUnits, &QLineEdit::textEdited, this, changed);
  }

  // Page 1: the brackets.
  NewSheetPage(PageControl, "TabSheetBrackets", "Freight Brackets", body);
  {
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBarBrackets");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionNewFreightBracket = add("ActionNewFreightBracket", "&New Freight Bracket...",
                                  [this] { ActionNewFreightBracketPartialLoadExecute(); });
    ActionNewFreightBracketPartialLoad = add("ActionNewFreightBracketPartialLoad", "&Partial Load...",
                                             [this] { ActionNewFreightBracketPartialLoadExecute(); });
    ActionNewFreightBracketFullLoad =
        add("ActionNewFreightBracketFullLoad", "&Fixed Load Rate...", [this] { ActionNewFreightBracketFullLoadExecute(); });
    ActionEditFreightBracket =
        add("ActionEditFreightBracket", "&Edit Freight Bracket...", [this] { ActionEditFreightBracketExecute(); });
    ActionDeleteFreightBracket =
        add("ActionDeleteFreightBracket", "&Delete Freight Bracket", [this] { ActionDeleteFreightBracketExecute(); });
    auto* menu = new QMenu(this);
    menu->setObjectName("MenuNewFreightBracket");
    menu->addAction(ActionNewFreightBracketPartialLoad);
    menu->addAction(ActionNewFreightBracketFullLoad);
    ActionNewFreightBracket->setMenu(menu);
    bar->addAction(ActionNewFreightBracket);
    // The tool button exists only once the action is in the bar. MenuButtonPopup splits it, so a
    // click runs the action and the arrow opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(ActionNewFreightBracket)))
      button->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addAction(ActionEditFreightBracket);
    bar->addAction(ActionDeleteFreightBracket);
    body->addWidget(bar);
    ListViewFreightBrackets = new QTreeWidget(this);
    ListViewFreightBrackets->setObjectName("ListViewFreightBrackets");
    ListViewFreightBrackets->setRootIsDecorated(false);
    ListViewFreightBrackets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewFreightBrackets->setHeaderLabels({"Freight Bracket"});
    ListViewFreightBrackets->setColumnWidth(0, 500);
    body->addWidget(ListViewFreightBrackets, 1);
    connect(ListViewFreightBrackets, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateBracketActions(); });
    // Goes through the action rather than the method, so a double-click gets the same exception
    // handling and refresh as the button.
    connect(ListViewFreightBrackets, &QTreeWidget::itemDoubleClicked, this, [this] {
      if (ActionEditFreightBracket->Enabled()) ActionEditFreightBracket->Execute();
    });
  }

  // Page 2: the spreadsheet map.
  NewSheetPage(PageControl, "TabSheetExcelMap", "Map the Brackets to an Excel sheet", body);
  {
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBarExcelMap");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionOpenExcelFile = add("ActionOpenExcelFile", "&Open Excel File...", [this] { ActionOpenExcelFileExecute(); });
    ActionLinkCells = add("ActionLinkCells", "&Link Cell(s)", [this] { ActionLinkCellsExecute(); });
    ActionLinkCells->SetHint("Link the selected cells in the Excel grid to the selected cells in the freight grid");
    ActionRemoveLinks = add("ActionRemoveLinks", "&Remove Link(s)", [this] { ActionRemoveLinksExecute(); });
    for (TAction* action : {ActionOpenExcelFile, ActionLinkCells, ActionRemoveLinks}) bar->addAction(action);
    body->addWidget(bar);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("Splitter");
    GridFreight = new QTableWidget(split);
    GridFreight->setObjectName("GridFreight");
    GridFreight->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Allows one rectangle at a time, since ActionLinkCellsExecute uses just the first selected
    // range.
    GridFreight->setSelectionMode(QAbstractItemView::ContiguousSelection);
    FrameExcelFile = CreateFrame<TFrameExcelFile>(split);
    split->setStretchFactor(1, 1);
    body->addWidget(split, 1);
  }
}

int TFormBidOptimizationFreightSheetProperties::PageIndex() const { return PageControl->currentIndex(); }

void TFormBidOptimizationFreightSheetProperties::Load(const std::string& freightSheetXml, const TXMLNode& model) {
  FSheet.Load(freightSheetXml, model);
  FLoading = true;
  EditName->setText(QF(FSheet.Options.Name));
  (FSheet.Options.Volume ? RadioButtonFreightUnitTypeVolume : RadioButtonFreightUnitTypeWeight)->setChecked(true);
  EditPricedPer->SetValue(FSheet.Options.PricedPer);
  if (FSheet.Options.MaximumUnits)
    EditMaximumUnits->SetValue(*FSheet.Options.MaximumUnits);
  else
    EditMaximumUnits->SetNull(true);
  FLoading = false;
  FillBrackets();
  FrameExcelFile->NewWorkbook();
  ShowPage(0);
  EditName->setFocus();
  // Cleared once everything is filled in, so opening a sheet is not a change and Finish stays
  // disabled until something is edited.
  FSheet.Modified = false;
  ActionNextUpdate();
}

bool TFormBidOptimizationFreightSheetProperties::Execute(const std::string& freightSheetXml, const TXMLNode& model) {
  Load(freightSheetXml, model);
  return ShowModal() == mrOk;
}

// Copies the first page into FSheet. Both number boxes commit their text before their values are
// read.
void TFormBidOptimizationFreightSheetProperties::ReadOptions() {
  EditPricedPer->CommitText();
  EditMaximumUnits->CommitText();
  FSheet.Options.Name = EditName->text().toStdString();
  FSheet.Options.Volume = RadioButtonFreightUnitTypeVolume->isChecked();
  FSheet.Options.PricedPer = EditPricedPer->Value();
  // Reset first, so that emptying the box removes an earlier maximum: with 500 stored and the box
  // now null, the result is no maximum, which is not the same as 0.
  FSheet.Options.MaximumUnits.reset();
  if (!EditMaximumUnits->IsNull()) FSheet.Options.MaximumUnits = EditMaximumUnits->Value();
}

// Rebuilds the list so that row n shows bracket n of FSheet, the index that edit and delete pass
// back. Clearing drops the selection, so the actions are refreshed at the end.
void TFormBidOptimizationFreightSheetProperties::FillBrackets() {
  ListViewFreightBrackets->clear();
  for (int row = 0; row < static_cast<int>(FSheet.Brackets().size()); ++row)
    new QTreeWidgetItem(ListViewFreightBrackets, {QF(FSheet.BracketCaption(row))});
  UpdateBracketActions();
}

// Walks the rows from top to bottom, so the indexes ascend whatever the order of the clicks: row 2
// and then row 0 gives 0, 2.
std::vector<int> TFormBidOptimizationFreightSheetProperties::SelectedBrackets() const {
  std::vector<int> rows;
  for (int row = 0; row < ListViewFreightBrackets->topLevelItemCount(); ++row)
    if (ListViewFreightBrackets->topLevelItem(row)->isSelected()) rows.push_back(row);
  return rows;
}

// Asks FSheet which commands suit the current selection. Next is refreshed too, because adding the
// first bracket or deleting the last one changes whether page 1 can be left.
void TFormBidOptimizationFreightSheetProperties::UpdateBracketActions() {
  const std::vector<int> selected = SelectedBrackets();
  ActionNewFreightBracketFullLoad->SetEnabled(FSheet.CanAddFullLoad());
  ActionEditFreightBracket->SetEnabled(FSheet.CanEdit(selected));
  ActionDeleteFreightBracket->SetEnabled(FSheet.CanDelete(selected));
  ActionNextUpdate();
}

// Repeats the prompt until ReadBracketValue accepts the text and the minimum is not taken. text
// supplies the first suggestion and is kept between rounds, so a rejected entry comes back for
// correction. value is written only on success. except is the bracket being edited, passed so that
// keeping its own minimum is no duplicate; a new bracket passes an empty node.
bool TFormBidOptimizationFreightSheetProperties::AskMinimum(std::string& text, const TXMLNode& except, double& value) {
  for (;;) {
    if (!QuarnelPrompt().InputQuery(TranslatedText(SCaptionEditFreightBracket), TranslatedText(SPromptEditFreightBracket),
                                    text))
      return false;
    const std::optional<double> read = TBidOptimizationFreightSheetProperties::ReadBracketValue(text);
    if (!read) {
      QuarnelPrompt().MessageDlg(TranslatedText(SErrorInvalidFreightBracketValue), TMsgDlgType::mtError,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK});
      continue;
    }
    // Two brackets from the same load would make one of them unreachable: asked again.
    if (FSheet.IsDuplicate(*read, except)) {
      QuarnelPrompt().MessageDlg(TranslatedText(SErrorDuplicateFreightBracket), TMsgDlgType::mtError,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK});
      continue;
    }
    value = *read;
    return true;
  }
}

void TFormBidOptimizationFreightSheetProperties::ActionNewFreightBracketPartialLoadExecute() {
  std::string text;
  double value = 0;
  if (!AskMinimum(text, {}, value)) return;
  const int row = FSheet.AddPartialLoad(value);
  FillBrackets();
  // Looked up after FillBrackets, since that call deletes and recreates the items; row is the
  // position AddPartialLoad reported for the new bracket.
  ListViewFreightBrackets->setCurrentItem(ListViewFreightBrackets->topLevelItem(row));
}

void TFormBidOptimizationFreightSheetProperties::ActionEditFreightBracketExecute() {
  const std::vector<int> selected = SelectedBrackets();
  if (!FSheet.CanEdit(selected)) return;
  const TXMLNode bracket = FSheet.Brackets()[static_cast<size_t>(selected.front())];
  // A minimum that is missing or unreadable is offered as 0.
  std::string text = FloatToStr(XmlStrToFloatDef(bracket.GetAttribute("minimum"), 0));
  double value = 0;
  if (!AskMinimum(text, bracket, value)) return;
  FSheet.EditBracket(selected.front(), value);
  FillBrackets();
}

void TFormBidOptimizationFreightSheetProperties::ActionNewFreightBracketFullLoadExecute() {
  if (!FSheet.CanAddFullLoad()) return;
  FSheet.AddFullLoad();
  FillBrackets();
}

void TFormBidOptimizationFreightSheetProperties::ActionDeleteFreightBracketExecute() {
  const std::vector<int> selected = SelectedBrackets();
  if (!FSheet.CanDelete(selected)) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteFreightBracket), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The rows go over in a single call, because deleting one by one would shift the indexes still
  // to come: with 1 and 3 selected, removing row 1 turns the old row 3 into row 2.
  FSheet.DeleteBrackets(selected);
  FillBrackets();
}

// Draws one row per item group and one column per bracket, so 3 groups and 4 brackets give 12
// cells. clear removes items, headers and selection but keeps the dimensions, hence the new
// counts. The grid is only a view: its selection is read back, its texts are not.
void TFormBidOptimizationFreightSheetProperties::BuildMap() {
  const int columns = static_cast<int>(FSheet.Brackets().size());
  const int rows = static_cast<int>(FSheet.ItemGroups().size());
  GridFreight->clear();
  GridFreight->setColumnCount(columns);
  GridFreight->setRowCount(rows);
  QStringList headers;
  for (int column = 0; column < columns; ++column) headers << QF(FSheet.BracketCaption(column));
  GridFreight->setHorizontalHeaderLabels(headers);
  QStringList groups;
  for (int row = 0; row < rows; ++row) groups << QF(FSheet.ItemGroupHeader(row));
  GridFreight->setVerticalHeaderLabels(groups);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      GridFreight->setItem(row, column, new QTableWidgetItem(QF(FSheet.MapCellText(row, column))));
  GridFreight->verticalHeader()->setMaximumWidth(250);
  FitOptimizationGridColumns(GridFreight, 120);
}

void TFormBidOptimizationFreightSheetProperties::ActionOpenExcelFileExecute() {
  TFileDialogRequest request;
  request.Filter = "Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx";
  request.DefaultExt = "xls";
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  FrameExcelFile->LoadFromFile(request.FileName);
}

void TFormBidOptimizationFreightSheetProperties::ActionLinkCellsExecute() {
  TGridRect source;
  GetNormalizedGridSelection(FrameExcelFile->Grid, source);
  const QList<QTableWidgetSelectionRange> ranges = GridFreight->selectedRanges();
  // Without a selected target or an active sheet there is nothing to link, and FSheet stays as it
  // is.
  if (ranges.isEmpty() || !FrameExcelFile->GetActiveSheet()) return;
  const QTableWidgetSelectionRange& range = ranges.front();
  // The target is passed by its corners, column before row, but the source as a start cell and a
  // size. Both ends of the source count, hence the + 1: columns 2 to 4 in row 5 give a width of 3
  // and a height of 1.
  FSheet.LinkCells({range.leftColumn(), range.topRow(), range.rightColumn(), range.bottomRow()}, source.Left, source.Top,
                   source.Right - source.Left + 1, source.Bottom - source.Top + 1, FrameExcelFile->ActiveSheetName());
  BuildMap();
  ActionNextUpdate();
}

// Works from the freight grid alone, so links can be removed without opening the workbook they
// point to. The redraw afterwards also clears the selection.
void TFormBidOptimizationFreightSheetProperties::ActionRemoveLinksExecute() {
  for (const QTableWidgetSelectionRange& range : GridFreight->selectedRanges())
    FSheet.RemoveLinks({range.leftColumn(), range.topRow(), range.rightColumn(), range.bottomRow()});
  BuildMap();
  ActionNextUpdate();
}

// Rebuilds the map on each entry to page 2, because brackets may have changed on page 1 since it
// was last drawn. The index is not checked here; the callers keep it within 0 to 2.
void TFormBidOptimizationFreightSheetProperties::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  if (index == 2) BuildMap();
  ActionBack->SetEnabled(index > 0);
  ActionNextUpdate();
}

void TFormBidOptimizationFreightSheetProperties::ActionNextUpdate() {
  if (!ActionNext) return;
  const int page = PageIndex();
  ActionNext->SetCaption(TranslatedText(page < 2 ? SCaptionNextSheet : SCaptionFinishSheet));
  // The options page is always open to Next, as ActionNextExecute validates it on the click. The
  // brackets page needs at least one bracket. The map page needs FSheet.Modified, so an unchanged
  // sheet cannot be finished, while missing links do not hold it back.
  ActionNext->SetEnabled(page == 0 || (page == 1 && !FSheet.Brackets().empty()) || (page == 2 && FSheet.Modified));
}

void TFormBidOptimizationFreightSheetProperties::ActionNextExecute() {
  const int page = PageIndex();
  if (page == 0) {
    ReadOptions();
    std::string focus;
    try {
      FSheet.ValidateOptions(focus);
    } catch (...) {
      // focus carries an object name, so the names given to the edits in the constructor must
      // match those ValidateOptions uses. Rethrowing keeps the wizard on this page and leaves the
      // message to the caller.
      if (QWidget* control = findChild<QWidget*>(QF(focus))) control->setFocus();
      throw;
    }
  }
  if (page < 2) {
    ShowPage(page + 1);
    return;
  }
  SetModalResult(mrOk);
}

// Going back loses nothing: brackets and links are already in FSheet, and the options are still in
// their controls.
void TFormBidOptimizationFreightSheetProperties::ActionBackExecute() {
  if (PageIndex() > 0) ShowPage(PageIndex() - 1);
}

// Reads the options again, so the XML matches the controls even if they changed after the first
// page was last left.
std::string TFormBidOptimizationFreightSheetProperties::GetFreightSheetXml() {
  ReadOptions();
  return FSheet.GetFreightSheetXml();
}
