/*
 * Edits an allocation constraint: the items on one page, and on the other the portions with their
 * shares, listed and drawn as a pie. The constraint's FEdit is the source for both views: a change
 * goes into it, and FillList then redraws list and pie from its rows. One portion is edited in a
 * second dialog, which has its own model and exchanges the portion as XML text; the constraint
 * changes when that dialog ends with OK. In both forms FLoading keeps handlers quiet while code
 * fills or commits controls.
 */
#include "client/optimization/ui/UnitFormBidOptimizationAllocationConstraint.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int AllocationHelpContext = 2300;
// Holds a row's allocation id in column 0. An empty id marks a row with no portion behind it,
// which cannot be deleted.
constexpr int IdRole = Qt::UserRole + 1;

QString QtText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The shares of the portions as a pie; the remainder's slice is pulled out unless it is all.
class TAllocationPie : public QWidget {
public:
  explicit TAllocationPie(QWidget* parent) : QWidget(parent) {
    setObjectName("Chart");
    setMinimumSize(260, 220);
  }
  // Keeps a copy, so changes to the edit's rows appear after the next call and not before.
  // update() schedules the painting and does not paint at once.
  void SetRows(const std::vector<TAllocationRow>& rows) {
    FRows = rows;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The legend takes one line of 18 pixels for each row, below the pie.
    const int labels = 18 * static_cast<int>(FRows.size());
    // Room for the remainder's slice, pulled out by a tenth of the side.
    const int side = std::max(40, static_cast<int>(std::min(width() - 20, height() - 30 - labels) / 1.25));
    const QRectF pie((width() - side) / 2.0, 10 + side * 0.12, side, side);
    // Qt measures angles counterclockwise from three o'clock, so 90 is the top of the pie.
    double start = 90;
    int index = 0;
    for (const TAllocationRow& row : FRows) {
      // Negative spans run clockwise. A first portion of 25 percent spans -90 degrees, from the
      // top to three o'clock, and the next slice starts at 0.
      const double span = -360.0 * row.Percent / 100.0;
      // Steps of 67 degrees keep neighbouring slices apart in hue: 0, 67, 134 and so on. As 67 and
      // 360 share no factor, a hue returns after 360 rows at the earliest.
      const QColor colour = QColor::fromHsv((index * 67) % 360, 150, 230);
      QRectF slice = pie;
      if (row.Remainder && row.Percent < 100) {
        // Moves the slice outwards along its middle angle; the sine is negated because y grows
        // downwards on a widget. A remainder of 50 percent after one portion of 50 starts at -90,
        // has its middle at -180 and moves straight to the left by a tenth of the side.
        const double middle = (start + span / 2) * M_PI / 180.0;
        slice.translate(std::cos(middle) * side * 0.1, -std::sin(middle) * side * 0.1);
      }
      painter.setBrush(colour);
      // drawPie counts in sixteenths of a degree, so the top is passed as 1440.
      painter.drawPie(slice, static_cast<int>(start * 16), static_cast<int>(span * 16));
      // Drawn with the brush still set for the slice, which ties the legend's square to it by
      // colour.
      painter.drawRect(QRectF(10, pie.bottom() + side * 0.12 + 8 + 18 * index, 10, 10));
      painter.drawText(QPointF(26, pie.bottom() + side * 0.12 + 18 + 18 * index), QtText(row.SliceLabel));
      start += span;
      ++index;
    }
  }

private:
  std::vector<TAllocationRow> FRows;
};

// The bidder list goes to FEdit and is also kept in FBidders, because each portion dialog opened
// later is created with it.
TFormBidOptimizationAllocationConstraint::TFormBidOptimizationAllocationConstraint(QWidget* owner,
                                                                                   TConstraintBidderList bidders)
    : TFormBidOptimizationConstraintWizard(owner), FEdit(bidders), FBidders(bidders) {
  SetUpOptimizationEditor(this, "FormBidOptimizationAllocationConstraint", "Allocation Constraint", 760, 600);
  auto* layout = new QVBoxLayout(this);
  PageControl = CreateOptimizationPageControl(this);

  // Page 0: the items.
  auto* items = new QWidget(PageControl);
  items->setObjectName("TabSheetAllocationType");
  {
    auto* box = new QVBoxLayout(items);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(items, box, "Allocation Type",
                                "An allocation specifies precisely how the business of certain items is divided among "
                                "the bidders.  First specify the items to allocate.");
    auto* group = new QGroupBox("Specify the Items to Allocate", items);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintItemSelect = new TFrameConstraintItemSelect(group);
    inner->addWidget(FrameConstraintItemSelect);
    box->addWidget(group, 1);
  }
  PageControl->addWidget(items);

  // Page 1: the portions.
  auto* define = new QWidget(PageControl);
  define->setObjectName("TabSheetDefineAllocations");
  {
    auto* box = new QVBoxLayout(define);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(define, box, "Define Allocations",
                                "Add the portions of the business and the bidders qualified for each.  The share that "
                                "no portion covers is open to any bidder.");
    auto* bar = new QToolBar(define);
    bar->setObjectName("ToolBarAllocations");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    box->addWidget(bar);
    auto* row = new QHBoxLayout();
    ListView = new QTreeWidget(define);
    ListView->setObjectName("ListView");
    ListView->setRootIsDecorated(false);
    ListView->setColumnCount(3);
    ListView->setHeaderLabels({"Award %", "Bidder(s)", "# Bidders"});
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    row->addWidget(ListView, 3);
    Chart = new TAllocationPie(define);
    row->addWidget(Chart, 2);
    box->addLayout(row, 1);
    auto* group = new QGroupBox("Additional Properties", define);
    auto* form = new QFormLayout(group);
    EditName = new QLineEdit(group);
    EditName->setObjectName("EditName");
    auto* nameLabel = new QLabel("Constraint &Name:", group);
    nameLabel->setBuddy(EditName);
    form->addRow(nameLabel, EditName);
    ComboBoxAllocateUnits = new TComboBox(group, "ComboBoxAllocateUnits");
    ComboBoxAllocateUnits->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxAllocateUnits->SetItems({"Number of Units", "Total Cost"});
    auto* unitsLabel = new QLabel("Allocate &By:", group);
    unitsLabel->setBuddy(ComboBoxAllocateUnits);
    form->addRow(unitsLabel, ComboBoxAllocateUnits);
    auto* tolerance = new QHBoxLayout();
    EditTolerance = new TFloatSpinEdit(group, "EditTolerance");
    EditTolerance->SetMinValue(0);
    EditTolerance->SetMaxValue(100);
    EditTolerance->SetIncrement(1);
    EditTolerance->SetFloatFormat("#0.###");
    EditTolerance->setMaximumWidth(120);
    tolerance->addWidget(EditTolerance);
    tolerance->addWidget(new QLabel("%", group));
    tolerance->addStretch();
    auto* toleranceLabel = new QLabel("&Tolerance:", group);
    toleranceLabel->setBuddy(EditTolerance);
    form->addRow(toleranceLabel, tolerance);
    box->addWidget(group);

    ActionList = nullptr;
    PageControl->addWidget(define);
    layout->addWidget(PageControl, 1);

    // Sets ActionList, which the AddAction calls below use, so the button row has to be made
    // before them. It also comes after the page control has joined the layout, which puts the
    // buttons beneath the pages.
    ActionHelp = AddOptimizationPageButtons(this, layout, AllocationHelpContext).ActionHelp;
    ActionAddAllocation = ActionList->AddAction("ActionAddAllocation", "&Add Allocation...", [this](TAction*) { EditAllocation(true); });
    ActionAddAllocation->SetShortCut("Ctrl+N");
    ActionAddAllocation->SetHint("Create a new allocation");
    ActionEditAllocation =
        ActionList->AddAction("ActionEditAllocation", "&Edit Allocation...", [this](TAction*) { EditAllocation(false); });
    ActionEditAllocation->SetShortCut("Ctrl+Return");
    ActionEditAllocation->SetHint("Modify the selected allocation's properties");
    ActionDeleteAllocation =
        ActionList->AddAction("ActionDeleteAllocation", "&Delete Allocation", [this](TAction*) { ActionDeleteAllocationExecute(); });
    ActionDeleteAllocation->SetShortCut("Ctrl+Del");
    ActionDeleteAllocation->SetHint("Delete the selected allocation");
    // The same actions serve the toolbar and the list, whose ActionsContextMenu policy offers them
    // as its context menu.
    for (TAction* action : {ActionAddAllocation, ActionEditAllocation, ActionDeleteAllocation}) {
      bar->addAction(action);
      ListView->addAction(action);
    }
  }
  FrameConstraintItemSelect->OnChange = [this](TFrameConstraintItemSelect*) { SelectionChanged(); };
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditAllocation->Execute(); });
  connect(ListView, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  ConnectNameEdit();
  ComboBoxAllocateUnits->OnChange = [this](TComboBox*) { SelectionChanged(); };
  const auto tolerance = [this] {
    if (FLoading) return;
    const bool loading = FLoading;
    FLoading = true;
    // Committing can report a value change, which would enter this handler again; FLoading makes
    // that inner call return at once.
    EditTolerance->CommitText();
    FLoading = loading;
    FEdit.Tolerance = EditTolerance->Value();
    // The rows are derived from the edit's state, so they are rebuilt after the new tolerance is
    // stored and before the list is filled from them.
    FEdit.Rebuild();
    FillList();
    Changed();
  };
  EditTolerance->OnValueChanged = [tolerance](TFloatSpinEdit*) { tolerance(); };
}

// Fills the model first, then the frame and the controls from it. Tolerance and units are in place
// before the list is built. FLoading stays on until the controls match the model, so none of these
// settings counts as a user's change.
void TFormBidOptimizationAllocationConstraint::LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                              const TXMLNode& scenarioXml) {
  FLoading = true;
  FEdit.Load(constraintXml, eventXml, scenarioXml);
  FrameConstraintItemSelect->SetApplyIndividuallyVisible(true);
  FrameConstraintItemSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
  // The frame's model is the one the edit saves.
  FEdit.Items = FrameConstraintItemSelect->Selection();
  EditTolerance->SetValue(FEdit.Tolerance);
  // Index 1 is "Total Cost" and 0 is "Number of Units"; ReadControls relies on the same order of
  // the combo box's items.
  ComboBoxAllocateUnits->SetItemIndex(FEdit.MoneyUnits ? 1 : 0);
  FEdit.Rebuild();
  FillList();
  ShowName();
  FLoading = false;
  ShowPage(0);
  // Cleared after ShowPage, which runs with FLoading off, so that a freshly loaded constraint
  // starts as unmodified.
  FEdit.Modified = false;
  UpdateButtons();
}

// Tolerance and portions are not read here: the tolerance handler, ApplyPortion and DeletePortion
// put them into FEdit as they change.
void TFormBidOptimizationAllocationConstraint::ReadControls() {
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.MoneyUnits = ComboBoxAllocateUnits->ItemIndex() == 1;
}

bool TFormBidOptimizationAllocationConstraint::PageComplete(int page) {
  // Taken over first because CanFinish judges the model and not the frame.
  FEdit.Items = FrameConstraintItemSelect->Selection();
  return page == 0 ? FrameConstraintItemSelect->IsSelectionValid() : FEdit.CanFinish();
}

void TFormBidOptimizationAllocationConstraint::UpdateOwnActions() {
  const bool selected = ListView->currentItem() != nullptr;
  ActionAddAllocation->SetEnabled(FEdit.CanAdd());
  ActionEditAllocation->SetEnabled(selected);
  // Edit is open to any selected row, but Delete needs an id: a row without one has no portion to
  // remove.
  ActionDeleteAllocation->SetEnabled(selected && !ListView->currentItem()->data(0, IdRole).toString().isEmpty());
}

// Rebuilds list and pie from FEdit.Rows, which has to be up to date. Clearing the tree also drops
// the current row, so Edit and Delete have to be updated afterwards.
void TFormBidOptimizationAllocationConstraint::FillList() {
  // Without the blocker, clearing and filling would raise currentItemChanged and update the
  // buttons from a half-built list.
  const QSignalBlocker blocker(ListView);
  ListView->clear();
  for (const TAllocationRow& row : FEdit.Rows) {
    auto* item = new QTreeWidgetItem(ListView, {QtText(row.AwardText), QtText(row.Bidders), QtText(row.BidderCount)});
    item->setData(0, IdRole, QtText(row.AllocationId));
    // Shown in the disabled text colour, though the row can still be selected and edited.
    if (row.Remainder)
      for (int column = 0; column < 3; ++column) item->setForeground(column, palette().color(QPalette::Disabled, QPalette::Text));
  }
  // The middle column is left out, as it stretches over the remaining width.
  for (int column : {0, 2}) ListView->resizeColumnToContents(column);
  Chart->SetRows(FEdit.Rows);
  ShowName();
}

// Opens the portion dialog for a new portion or for the selected row. What decides is whether
// FindPortion finds the id, not add: without a match the dialog starts from empty XML and
// ApplyPortion gets an empty id.
void TFormBidOptimizationAllocationConstraint::EditAllocation(bool add) {
  std::string id;
  if (!add) {
    if (!ListView->currentItem()) return;
    id = ListView->currentItem()->data(0, IdRole).toString().toStdString();
  }
  const TXMLNode found = FEdit.FindPortion(id);
  auto dialog = CreateForm<TFormBidOptimizationAllocationProperties>(this, FBidders);
  // The portion is handed over as text, so what is changed in the dialog reaches FEdit through
  // ApplyPortion after OK, and Cancel leaves the portion as it was.
  if (!dialog->EditAllocation(found ? found.Xml() : "", FEdit.Event, FEdit.Scenario, FEdit.Constraint)) return;
  FEdit.ApplyPortion(found ? id : "", dialog->GetAllocationXml());
  FillList();
  Changed();
}

void TFormBidOptimizationAllocationConstraint::ActionDeleteAllocationExecute() {
  QTreeWidgetItem* item = ListView->currentItem();
  if (!item || item->data(0, IdRole).toString().isEmpty()) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteAllocation), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The id is read from the row before FillList clears the tree, which destroys the item.
  FEdit.DeletePortion(item->data(0, IdRole).toString().toStdString());
  FillList();
  Changed();
}

// ---- One portion --------------------------------------------------------------------------------------

TFormBidOptimizationAllocationProperties::TFormBidOptimizationAllocationProperties(QWidget* owner,
                                                                                   TConstraintBidderList bidders)
    : TQuarnelForm(owner), FEdit(bidders) {
  SetName("FormBidOptimizationAllocationProperties");
  SetCaption("Allocation Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(560);
  SetHeight(520);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Allocation Properties",
                              "Specify the share of the business, the bidders qualified for it and how many of them "
                              "share it.");
  auto* percentGroup = new QGroupBox("Specify the Percent to Award", this);
  auto* percentRow = new QHBoxLayout(percentGroup);
  auto* percentLabel = new QLabel("Award &Percent:", percentGroup);
  EditPercent = new TFloatSpinEdit(percentGroup, "EditPercent");
  // Just the lower limit is fixed here. The upper one depends on the portion being edited and is
  // set in LoadAllocation.
  EditPercent->SetMinValue(0);
  EditPercent->SetIncrement(1);
  EditPercent->SetFloatFormat("#0.######");
  EditPercent->setMaximumWidth(120);
  percentLabel->setBuddy(EditPercent);
  percentRow->addWidget(percentLabel);
  percentRow->addWidget(EditPercent);
  percentRow->addWidget(new QLabel("%", percentGroup));
  percentRow->addStretch();
  layout->addWidget(percentGroup);
  auto* bidderGroup = new QGroupBox("Specify the Bidders Qualified for this Allocation", this);
  auto* bidderBox = new QVBoxLayout(bidderGroup);
  FrameConstraintBidderSelect = new TFrameConstraintBidderSelect(bidderGroup, bidders);
  bidderBox->addWidget(FrameConstraintBidderSelect);
  layout->addWidget(bidderGroup, 1);
  auto* countGroup = new QGroupBox("Specify the Number of Bidders to Share this Allocation", this);
  auto* countBox = new QVBoxLayout(countGroup);
  RadioButtonBidderCountAny = new QRadioButton("Award to any number of bidders", countGroup);
  RadioButtonBidderCountAny->setObjectName("RadioButtonBidderCountAny");
  countBox->addWidget(RadioButtonBidderCountAny);
  auto* countRow = new QHBoxLayout();
  RadioButtonBidderCountSpecify = new QRadioButton("Award to", countGroup);
  RadioButtonBidderCountSpecify->setObjectName("RadioButtonBidderCountSpecify");
  ComboBoxBidderCount = new TComboBox(countGroup, "ComboBoxBidderCount");
  ComboBoxBidderCount->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidderCount->SetItems({"exactly", "at least", "a maximum of"});
  EditBidderCount = new QLineEdit(countGroup);
  EditBidderCount->setObjectName("EditBidderCount");
  EditBidderCount->setMaximumWidth(100);
  // The validator keeps letters and zero from being accepted, but an empty field counts as
  // unfinished input and can still be read by ReadControls.
  EditBidderCount->setValidator(new QIntValidator(1, 9999999, EditBidderCount));
  countRow->addWidget(RadioButtonBidderCountSpecify);
  countRow->addWidget(ComboBoxBidderCount);
  countRow->addWidget(EditBidderCount);
  countRow->addWidget(new QLabel("bidder(s)", countGroup));
  countRow->addStretch();
  countBox->addLayout(countRow);
  layout->addWidget(countGroup);

  // The wizard's button row serves a form with a single page: Back stays disabled, and the next
  // action becomes Finish and closes the dialog with mrOk, the result EditAllocation tests for.
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, AllocationHelpContext,
      {[] {}, [this] { ActionBack->SetEnabled(false); }, [this] { SetModalResult(mrOk); },
       [this] {
         ReadControls();
         ActionFinish->SetEnabled(FEdit.CanFinish());
       },
       [] { ShowHelpContents(); }});
  ActionList = buttons.ActionList;
  ActionBack = buttons.ActionBack;
  ActionFinish = buttons.ActionNext;
  ActionFinish->SetCaption("Finish");
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonFinish = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  ActionBack->SetEnabled(false);

  FrameConstraintBidderSelect->OnChange = [this](TFrameConstraintBidderSelect*) {
    if (FLoading) return;
    // Saves the count settings before BidderChanged works on them, since ShowCount then writes the
    // model's state back over the controls.
    ReadControls();
    FEdit.BidderChanged();
    ShowCount();
  };
  for (QRadioButton* radio : {RadioButtonBidderCountAny, RadioButtonBidderCountSpecify})
    connect(radio, &QRadioButton::clicked, this, [this, radio] {
      if (FLoading) return;
      // Comes before SetSpecify, so the kind and count on screen are stored while KindEnabled
      // still describes them.
      ReadControls();
      FEdit.SetSpecify(radio == RadioButtonBidderCountSpecify);
      ShowCount();
    });
  const auto changed = [this] {
    if (FLoading) return;
    FEdit.Modified = true;
    UpdateControls();
  };
  EditPercent->OnValueChanged = [changed](TFloatSpinEdit*) { changed(); };
  connect(EditPercent, &QLineEdit::textEdited, this, changed);
  ComboBoxBidderCount->OnChange = [changed](TComboBox*) { changed(); };
  connect(EditBidderCount, &QLineEdit::textEdited, this, changed);
}

// On true the caller fetches the portion with GetAllocationXml while the dialog still exists.
bool TFormBidOptimizationAllocationProperties::EditAllocation(const std::string& allocationXml, const TXMLNode& eventXml,
                                                              const TXMLNode& scenarioXml, const TXMLNode& constraintElement) {
  LoadAllocation(allocationXml, eventXml, scenarioXml, constraintElement);
  return ShowModal() == mrOk;
}

void TFormBidOptimizationAllocationProperties::LoadAllocation(const std::string& allocationXml, const TXMLNode& eventXml,
                                                              const TXMLNode& scenarioXml, const TXMLNode& constraintElement) {
  FLoading = true;
  FEdit.Load(allocationXml, eventXml, scenarioXml, constraintElement);
  FrameConstraintBidderSelect->LoadSelection(FEdit.Portion, eventXml, scenarioXml);
  // The frame's model is the one the edit saves.
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  // Set before the value, so the new percentage meets this portion's limit and not the one from an
  // earlier load.
  EditPercent->SetMaxValue(FEdit.MaxPercent);
  EditPercent->SetValue(FEdit.Percent);
  // Has to follow SetValue: ShowCount ends in UpdateControls, which reads the percentage back into
  // FEdit and would otherwise replace the loaded one with the edit's old value.
  ShowCount();
  FLoading = false;
  FEdit.Modified = false;
  UpdateControls();
}

// Brings the controls into FEdit. CommitText runs with FLoading on because a value change it
// reports would otherwise lead through UpdateControls back into this method.
void TFormBidOptimizationAllocationProperties::ReadControls() {
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  const bool loading = FLoading;
  FLoading = true;
  EditPercent->CommitText();
  FLoading = loading;
  // Limits the share to what the portion may take: with MaxPercent 40, a value of 55 is stored as
  // 40.
  FEdit.Percent = std::min(EditPercent->Value(), FEdit.MaxPercent);
  // While the kind is disabled, its controls are not the user's choice, so the model keeps its own
  // values.
  if (FEdit.KindEnabled) {
    FEdit.KindIndex = ComboBoxBidderCount->ItemIndex();
    FEdit.CountText = EditBidderCount->text().toStdString();
  }
}

// Shows the model's choice of bidder count. All controls are written before UpdateControls at the
// end, because that reads them back into FEdit; a control filled later would put its old content
// into the model.
void TFormBidOptimizationAllocationProperties::ShowCount() {
  const bool loading = FLoading;
  FLoading = true;
  for (QRadioButton* radio : {RadioButtonBidderCountAny, RadioButtonBidderCountSpecify}) {
    // Qt does not let the checked button of an exclusive group be unchecked by code. Exclusiveness
    // is therefore off while both states are set, which allows neither to be checked, and returns
    // afterwards.
    radio->setAutoExclusive(false);
    radio->setEnabled(FEdit.CountRadiosEnabled);
  }
  RadioButtonBidderCountAny->setChecked(FEdit.AnyChecked);
  RadioButtonBidderCountSpecify->setChecked(FEdit.SpecifyChecked);
  for (QRadioButton* radio : {RadioButtonBidderCountAny, RadioButtonBidderCountSpecify}) radio->setAutoExclusive(true);
  ComboBoxBidderCount->setEnabled(FEdit.KindEnabled);
  ComboBoxBidderCount->SetItemIndex(FEdit.KindIndex);
  EditBidderCount->setEnabled(FEdit.KindEnabled);
  // Setting the text by code does not raise textEdited, so this does not mark the portion as
  // modified.
  EditBidderCount->setText(QtText(FEdit.CountText));
  FLoading = loading;
  UpdateControls();
}

void TFormBidOptimizationAllocationProperties::UpdateControls() {
  // There is nothing to enable until the button row has supplied the action.
  if (!ActionFinish) return;
  ReadControls();
  ActionFinish->SetEnabled(FEdit.CanFinish());
}

std::string TFormBidOptimizationAllocationProperties::GetAllocationXml() {
  // Reads once more, so a percentage typed but not yet committed is part of the XML.
  ReadControls();
  return FEdit.GetAllocationXml();
}
