/*
 * Lets the user choose an attendee and type that attendee's bids into a grid. The rules and the
 * values live in TAttendeeBids; the form passes user actions to it and redraws from it. Typed text
 * reaches the model through GridSetEditText, and a bad value surfaces as an EQuarnelError when the
 * user changes cell, changes attendee or finishes. The form then puts its controls back to the
 * model's state before showing the message. Because grid and delegates read the model while
 * painting, a change in the model needs InvalidateGrid to become visible.
 */
#include "client/projects/ui/UnitFormAttendeeBids.h"

#include <QAbstractItemDelegate>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/projects/UnitAttendeeBids.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitStringGrid.h"

namespace {

// The attendee list: the text 2 pixels right and 1 down, grey for attendees without 1205, and
// each line 3 pixels taller than the default.
class TAttendeeItemDelegate : public QStyledItemDelegate {
public:
  TAttendeeItemDelegate(QObject* parent, const TAttendeeBids& model) : QStyledItemDelegate(parent), FModel(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const int row = index.row();
    // A row outside the model's list is drawn as permitted rather than read out of bounds: with
    // three attendees, rows 0 to 2 are looked up and row 3 is not.
    const bool permitted =
        row < 0 || row >= static_cast<int>(FModel.Attendees().size()) || FModel.Attendees()[row].Permitted;
    QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Grey also replaces the highlighted text colour, so an attendee without permission stays
    // recognisable while selected.
    if (!permitted) color = QColor(Qt::gray);
    painter->setPen(color);
    painter->drawText(option.rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(size.height() + 3);
    return size;
  }

private:
  const TAttendeeBids& FModel;
};

// Bid cells: editable ones drawn on the window colour, the others on the button face; only the
// current editable cell opens an editor, which takes only the keys of a number.
class TBidCellDelegate : public QStyledItemDelegate {
public:
  TBidCellDelegate(TStringGrid* grid, const TAttendeeBids& model) : QStyledItemDelegate(grid), FGrid(grid), FModel(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view's index leaves out the fixed rows and columns, while the model counts them. With
    // one fixed row and no fixed column, view row 0 is model row 1 and the columns agree.
    const int col = index.column() + FGrid->FixedCols(), row = index.row() + FGrid->FixedRows();
    const bool editable = FModel.IsCellEditable(col, row);
    painter->fillRect(option.rect, option.palette.brush(editable ? QPalette::Base : QPalette::Button));
    painter->setPen(option.palette.color(editable ? QPalette::Text : QPalette::ButtonText));
    painter->drawText(option.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    if (option.state & QStyle::State_HasFocus) {
      QPen pen(option.palette.color(QPalette::Text));
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height,
      // so the frame is shrunk by one to stay inside the cell.
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int col = index.column() + FGrid->FixedCols(), row = index.row() + FGrid->FixedRows();
    // A null result keeps the view from opening an editor. The model's current cell is compared,
    // not the grid's, so no editor opens on a cell the model has not accepted as current.
    if (col != FModel.Col() || row != FModel.Row() || !FModel.CellEditable()) return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // createEditor is const but an event filter must be a non-const object, hence the cast. The
    // filter is what brings the editor's key presses to eventFilter below.
    if (editor) editor->installEventFilter(const_cast<TBidCellDelegate*>(this));
    return editor;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // Keys without a character (arrows, Delete, Enter) keep their meaning.
      if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f) {
        const ushort key = text[0].unicode();
        // Characters above 0x7f are swallowed before the cast to char, which could not hold them:
        // U+20AC never reaches AcceptsKey, while a digit such as 0x35 is put to the model.
        // Returning true ends the key press here.
        if (key > 0x7f || !FModel.AcceptsKey(static_cast<char>(key))) return true;
      }
    }
    // The base filter still has to see the remaining events, as it handles Enter, Escape, Tab and
    // the loss of focus that commit or close the editor.
    return QStyledItemDelegate::eventFilter(watched, event);
  }

private:
  TStringGrid* FGrid;
  const TAttendeeBids& FModel;
};

}  // namespace

// The model is created before the body runs because both delegates take a reference to it. The
// closing ShowTexts and ShowGrid read it while no project is loaded yet.
TFormAttendeeBids::TFormAttendeeBids(QWidget* owner) : TQuarnelForm(owner), FModel(std::make_unique<TAttendeeBids>()) {
  SetName("FormAttendeeBids");
  SetCaption("Preliminary Bids");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(640, 460);

  auto* layout = new QVBoxLayout(this);
  LabelTitle = new QLabel("Preliminary Bids", this);
  LabelTitle->setObjectName("LabelTitle");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  LabelDescriptionTitle = new QLabel(this);
  LabelDescriptionTitle->setObjectName("LabelDescriptionTitle");
  LabelDescriptionTitle->setWordWrap(true);
  layout->addWidget(LabelTitle);
  layout->addWidget(LabelDescriptionTitle);

  GroupBoxAttendee = new QGroupBox("Select Attendee:", this);
  GroupBoxAttendee->setObjectName("GroupBoxAttendee");
  auto* attendeeRow = new QHBoxLayout(GroupBoxAttendee);
  ComboBoxAttendee = new TComboBox(GroupBoxAttendee, "ComboBoxAttendee");
  ComboBoxAttendee->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxAttendee->setItemDelegate(new TAttendeeItemDelegate(ComboBoxAttendee, *FModel));
  attendeeRow->addWidget(ComboBoxAttendee);
  layout->addWidget(GroupBoxAttendee);

  Grid = new TStringGrid(this, "Grid");
  Grid->SetFixedRows(1);
  Grid->SetFixedCols(0);
  Grid->SetSize(3, 2);
  Grid->SetDefaultRowHeight(20);
  Grid->SetColWidth(AttendeeBidsNameCol, 260);
  Grid->SetColWidth(AttendeeBidsStartPriceCol, 140);
  Grid->SetColWidth(AttendeeBidsBidCol, 160);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->setItemDelegate(new TBidCellDelegate(Grid, *FModel));
  // The grid asks the model for each text when it paints, so no copy of the bids has to be kept in
  // step.
  Grid->OnGetCellText = [this](int col, int row) { return FModel->CellText(col, row); };
  Grid->OnSetEditText = [this](int col, int row, const std::string& text) { GridSetEditText(col, row, text); };
  Grid->OnSelectCell = [this](TStringGrid*, int col, int row) { GridSelectCell(col, row); };
  layout->addWidget(Grid, 1);

  ActionList = new TActionList(this, "ActionList");
  ActionFinish = ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { ActionFinishExecute(); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");
  ActionCreateNewBid = ActionList->AddAction("ActionCreateNewBid", "New Bid");
  ActionBidProperties = ActionList->AddAction("ActionBidProperties", "Bid Properties");
  ActionDeleteBid = ActionList->AddAction("ActionDeleteBid", "Delete Bid");

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonFinish = new TButton(this, "ButtonFinish");
  // Finish is given no modal result here, unlike Cancel: ActionFinishExecute sets it once the
  // model has accepted the bids, so a refused bid keeps the form open.
  ButtonFinish->SetDefault(true);
  BindButton(ButtonFinish, ActionFinish);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetCancel(true);
  ButtonCancel->SetModalResult(mrCancel);
  ButtonHelp = new TButton(this, "ButtonHelp");
  BindButton(ButtonHelp, ActionHelp);
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonHelp);
  layout->addLayout(buttons);

  ComboBoxAttendee->OnChange = [this](TComboBox*) { ComboBoxAttendeeChange(); };
  ShowTexts();
  ShowGrid();
}

// Members are destroyed before the QWidget base deletes the child widgets, so the grid, the combo
// and their delegates outlive FModel. Detaching the delegates here keeps a late paint from
// reaching a model that is gone.
TFormAttendeeBids::~TFormAttendeeBids() {
  // The delegates read the model while the view goes away.
  Grid->setItemDelegate(nullptr);
  // QComboBox does not accept a null delegate, so a plain one takes the place of the one that
  // reads the model.
  ComboBoxAttendee->setItemDelegate(new QStyledItemDelegate(ComboBoxAttendee));
}

// True after Finish. Cancel does not undo what was typed into the model, so GetEventXML is meant
// to be read only when this returns true.
bool TFormAttendeeBids::Execute(const std::string& eventXml) {
  LoadEvent(eventXml);
  return ShowModal() == mrOk;
}

std::string TFormAttendeeBids::GetEventXML() const { return FModel->GetEventXML(); }

// The model is loaded before the combo is filled, since names and delegate both depend on its
// attendee list. Item index -1 leaves the choice of an attendee to the user.
void TFormAttendeeBids::LoadEvent(const std::string& eventXml) {
  FModel->LoadEvent(eventXml);
  std::vector<std::string> names;
  for (const TBidChoice& attendee : FModel->Attendees()) names.push_back(attendee.Text);
  ComboBoxAttendee->SetItems(names);
  ComboBoxAttendee->SetItemIndex(-1);
  ShowTexts();
  ShowGrid();
}

void TFormAttendeeBids::ShowTexts() {
  const std::string caption = FModel->Caption();
  SetCaption(caption);
  LabelTitle->setText(QString::fromStdString(caption));
  LabelDescriptionTitle->setText(QString::fromStdString(FModel->Description()));
  ActionHelp->SetHelpContext(FModel->HelpContext());
}

// Brings the grid to the model's state. The row count is set before the cell, so that the target
// row exists, and FMovingBack keeps SetCell from coming back through GridSelectCell as a move by
// the user.
void TFormAttendeeBids::ShowGrid() {
  FMovingBack = true;
  Grid->SetEditing(FModel->Editing());
  Grid->SetRowCount(FModel->RowCount());
  Grid->SetCell(FModel->Col(), FModel->Row());
  FMovingBack = false;
  Grid->InvalidateGrid();
}

void TFormAttendeeBids::ShowError(const std::string& message) {
  MessageDlg(message, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

// Makes an open editor hand over its text and close, as if the user had left the cell. Choosing an
// attendee or finishing would otherwise go ahead without the text still in the editor. Without an
// open editor nothing happens.
void TFormAttendeeBids::CommitEditor() {
  QWidget* editor = Grid->indexWidget(Grid->currentIndex());
  if (!editor) return;
  QAbstractItemDelegate* delegate = Grid->itemDelegate();
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TFormAttendeeBids::CommitCurrentCell() {
  CommitEditor();
  FModel->CommitCurrentCell();
  Grid->InvalidateGrid();
}

void TFormAttendeeBids::GridSetEditText(int col, int row, const std::string& text) {
  FModel->SetEditText(col, row, text);
}

// Passes a move by the user to the model, which throws if the cell being left holds a bad value.
// Moves made by the form itself, or while the model is updating, are ignored.
void TFormAttendeeBids::GridSelectCell(int col, int row) {
  if (FMovingBack || FModel->Updating()) return;
  try {
    FModel->SelectCell(col, row);
  } catch (const EQuarnelError& error) {
    // The move is refused: the cell with the bad value stays current.
    FMovingBack = true;
    Grid->SetCell(FModel->Col(), FModel->Row());
    FMovingBack = false;
    Grid->InvalidateGrid();
    ShowError(error.what());
    return;
  }
  Grid->InvalidateGrid();
}

void TFormAttendeeBids::ComboBoxAttendeeChange() {
  // Commits first, so the open text goes to the attendee it was typed for and not to the one just
  // chosen.
  CommitEditor();
  try {
    FModel->ChooseAttendee(ComboBoxAttendee->ItemIndex());
  } catch (const EQuarnelError& error) {
    // On refusal the combo returns to the model's attendee: if the model still holds 0 after the
    // user picked 2, the combo shows 0 again.
    ComboBoxAttendee->SetItemIndex(FModel->AttendeeIndex());
    ShowGrid();
    ShowError(error.what());
    return;
  }
  ShowGrid();
  Grid->setFocus();
}

void TFormAttendeeBids::ActionFinishExecute() {
  CommitEditor();
  try {
    FModel->Finish();
  } catch (const EQuarnelError& error) {
    // ShowGrid moves the grid to the model's current cell before the message appears; returning
    // without a modal result leaves the form open for a correction.
    ShowGrid();
    ShowError(error.what());
    return;
  }
  Grid->InvalidateGrid();
  SetModalResult(mrOk);
}

void TFormAttendeeBids::ActionHelpExecute() { ShowFormHelp(FModel->HelpContext()); }

void TFormAttendeeBids::Translate() {
  TQuarnelForm::Translate();
  if (!FModel) return;
  // The caption, heading and description come from the model, so they are written again after the
  // base class has translated the form.
  ShowTexts();
  Grid->InvalidateGrid();
}
