/*
 * Fills a dialog from a mediator and writes each edit back through it, so the lot and its bid
 * value change while the user types. Load makes the mediator and calls Fill, which copies its
 * values into the controls; a price or time edit then stores its value and calls Refresh, which
 * recomputes the intervals and redraws the preview and estimates. FFilling marks the time when the
 * form itself sets the controls, so that those changes are not stored. Execute wraps Load, the
 * modal loop and Unload, and between Unload and the next Load the edit handlers do nothing.
 */
#include "client/liveauction/ui/UnitFormDutchLotProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/liveauction/ui/UnitDutchDialogParts.h"
#include "client/projects/UnitEventAdvancedSettings.h"
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Heights given to SetScaledHeight by ApplyPreviewState; showing the preview adds 650 - 483 = 167
// to the form.
constexpr int HeightWithPreview = 650;
constexpr int HeightWithoutPreview = 483;

}  // namespace

// Builds the controls and connects them while there is no mediator yet. The edit handlers and
// ActionOKUpdate therefore test FMediator, and nothing is filled before Load.
TFormDutchLotProperties::TFormDutchLotProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormDutchLotProperties");
  SetCaption("Lot Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  AddDutchHeader(this, layout, "Lot Properties",
                 "Specify all the settings for this lot, including the name of the lot and the interval settings for "
                 "the Dutch Auction.  Preview will display all of the bid intervals for the lot.");

  auto* lotBox = new QGroupBox("Lot Settings", this);
  lotBox->setObjectName("GroupBoxLotSettings");
  auto* lotGrid = new QGridLayout(lotBox);
  EditLotName = new QLineEdit(lotBox);
  EditLotName->setObjectName("EditLotName");
  EditLotName->setMaxLength(200);
  EditLotName->setToolTip("The name of the lot");
  AddDutchRow(lotGrid, 0, 0, "LabelLotName", "Lot &Name:", EditLotName);
  EditMinimumPrice = NewDutchNumberEdit(lotBox, "EditMinimumPrice", "#0.00######", 0, 99999999, false);
  EditMinimumPrice->setToolTip("Set the Minimum Price");
  EditMaximumPrice = NewDutchNumberEdit(lotBox, "EditMaximumPrice", "#0.00######", 0, 99999999, false);
  EditMaximumPrice->setToolTip("Set the Maximum Price.");
  EditBidInterval = NewDutchNumberEdit(lotBox, "EditBidInterval", "#0.00######", 0, 99999999, false);
  EditBidInterval->setToolTip("Set the bid interval.");
  AddDutchRow(lotGrid, 1, 0, "LabelMinimumPrice", "Minimum Price:", EditMinimumPrice);
  AddDutchRow(lotGrid, 2, 0, "LabelMaximumPrice", "Maximum Price:", EditMaximumPrice);
  AddDutchRow(lotGrid, 3, 0, "LabelBidInterval", "Bid Interval:", EditBidInterval);
  layout->addWidget(lotBox);

  auto* intervalBox = new QGroupBox("Interval Settings", this);
  intervalBox->setObjectName("GroupBoxIntervalSettings");
  auto* intervalGrid = new QGridLayout(intervalBox);
  EditTimeIntervalMin = NewDutchNumberEdit(intervalBox, "EditTimeIntervalMin", "#0.######", 0, 9999, true);
  // Seconds run from 0 to 59, so a longer interval needs the minutes box as well: 90 seconds is
  // entered as 1 min and 30 sec.
  EditTimeIntervalSec = NewDutchNumberEdit(intervalBox, "EditTimeIntervalSec", "#0.######", 0, 59, true);
  auto* time = new QHBoxLayout();
  time->addWidget(EditTimeIntervalMin);
  time->addWidget(new QLabel("min", intervalBox));
  time->addWidget(EditTimeIntervalSec);
  time->addWidget(new QLabel("sec", intervalBox));
  time->addStretch();
  auto* timeLabel = new QLabel("Time Interval:", intervalBox);
  timeLabel->setObjectName("LabelTimeInterval");
  timeLabel->setBuddy(EditTimeIntervalMin);
  intervalGrid->addWidget(timeLabel, 0, 0);
  intervalGrid->addLayout(time, 0, 1);
  ComboBoxCloseType = new QComboBox(intervalBox);
  ComboBoxCloseType->setObjectName("ComboBoxCloseType");
  ComboBoxCloseType->setToolTip("Set the Closing Type");
  AddDutchRow(intervalGrid, 1, 0, "LabelCloseType", "Closing Type:", ComboBoxCloseType);
  // Adds a caption in column 2 and its value in column 3, and returns the value label. The object
  // name goes to the value, the part Refresh rewrites; the caption stays unnamed.
  const auto output = [intervalBox, intervalGrid](int row, const char* name, const char* caption) {
    auto* value = new QLabel(intervalBox);
    value->setObjectName(name);
    auto* label = new QLabel(QString::fromUtf8(caption), intervalBox);
    intervalGrid->addWidget(label, row, 2);
    intervalGrid->addWidget(value, row, 3);
    return value;
  };
  LabelIntervalCount = output(0, "LabelIntervalCount", "# of Intervals:");
  LabelEstimatedLength = output(1, "LabelEstimatedLength", "Est. Length:");
  LabelEstimatedStart = output(2, "LabelEstimatedStart", "Est. Start Time:");
  LabelEstimatedEnd = output(3, "LabelEstimatedEnd", "Est. End Time:");
  intervalGrid->setColumnStretch(3, 1);
  layout->addWidget(intervalBox);

  PanelPreview = new QGroupBox("Preview", this);
  PanelPreview->setObjectName("PanelPreview");
  auto* previewLayout = new QVBoxLayout(PanelPreview);
  ListViewIntervals = new QTreeWidget(PanelPreview);
  ListViewIntervals->setObjectName("ListViewIntervals");
  ListViewIntervals->setToolTip("View the Bid Intervals for this lot");
  ListViewIntervals->setRootIsDecorated(false);
  ListViewIntervals->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewIntervals->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewIntervals->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewIntervals->setHeaderLabels({"#", "Bid Range", "Start Time", "End Time"});
  const int widths[] = {25, 125, 175, 175};
  // The loop bound, the widths and the header labels have to agree: four columns in the same order
  // that Refresh fills them.
  for (int column = 0; column < 4; ++column) ListViewIntervals->setColumnWidth(column, widths[column]);
  previewLayout->addWidget(ListViewIntervals);
  // With stretch 1 the preview takes the spare height when the form is enlarged, while the two
  // boxes above keep their size.
  layout->addWidget(PanelPreview, 1);

  ActionList = new TActionList(this, "ActionList");
  // The second callback sets the enabled state, so each UpdateActions call makes the OK button
  // follow the mediator's modified state.
  ActionOK = ActionList->AddAction(
      "ActionOK", "OK", [this](TAction*) { ActionOKExecute(); }, [this](TAction*) { ActionOKUpdate(); });
  ActionOK->SetHint("Save changes and close the form.");
  ActionHelp = ActionList->AddAction("ActionHelp", "&Help", [](TAction*) { ShowFormHelp(DutchLotPropertiesHelpContext); });
  ActionHelp->SetHint("Show the Help Guide.");
  ActionAdvanced = ActionList->AddAction("ActionAdvanced", "&Advanced. . .", [this](TAction*) { ButtonAdvancedClick(); });
  ActionAdvanced->SetHint("Modify the Advanced Properties.");
  ActionPreview = ActionList->AddAction("ActionPreview", TranslatedText(SCaptionShowPreview),
                                        [this](TAction*) { ActionPreviewExecute(); });
  auto* buttons = new QHBoxLayout();
  ButtonAdvanced = new TButton(this, "ButtonAdvanced");
  BindButton(ButtonAdvanced, ActionAdvanced);
  ButtonPreview = new TButton(this, "ButtonPreview");
  BindButton(ButtonPreview, ActionPreview);
  buttons->addWidget(ButtonAdvanced);
  buttons->addWidget(ButtonPreview);
  buttons->addStretch();
  ButtonOK = new TButton(this, "ButtonOK");
  BindButton(ButtonOK, ActionOK);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  // Cancel has a modal result instead of an action, so it closes without Validate. It undoes
  // nothing: the edits are already in the caller's objects, and Execute returning false is the
  // sign to drop them.
  ButtonCancel->SetModalResult(mrCancel);
  ButtonHelp = new TButton(this, "ButtonHelp");
  BindButton(ButtonHelp, ActionHelp);
  for (TButton* button : {ButtonOK, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // Gives a number box its handler. The store step must come before Refresh, because the intervals
  // are computed from what the mediator holds, not from the controls. The store function is
  // captured by value since it is called long after the constructor has ended.
  const auto onChange = [this](TFloatSpinEdit* edit, std::function<void()> store) {
    edit->OnValueChanged = [this, store](TFloatSpinEdit*) {
      if (FFilling || !FMediator) return;
      SafeCall(this, [&] {
        store();
        Refresh();
      });
    };
  };
  onChange(EditMinimumPrice, [this] { FMediator->SetMinimumPrice(EditMinimumPrice->Value()); });
  onChange(EditMaximumPrice, [this] { FMediator->SetMaximumPrice(EditMaximumPrice->Value()); });
  onChange(EditBidInterval, [this] { FMediator->SetPriceInterval(EditBidInterval->Value()); });
  // Minutes and seconds form one interval in the mediator, so a change in either box sends both.
  // With 2 in the minutes box, typing 30 seconds stores the pair 2 and 30.
  const auto storeTime = [this] {
    FMediator->SetTimeInterval(DutchEditValue(EditTimeIntervalMin), DutchEditValue(EditTimeIntervalSec));
  };
  onChange(EditTimeIntervalMin, storeTime);
  onChange(EditTimeIntervalSec, storeTime);
  // The name has no part in the intervals, so only the actions are updated here and the preview
  // list is not rebuilt.
  connect(EditLotName, &QLineEdit::textChanged, this, [this] {
    if (FFilling || !FMediator) return;
    FMediator->SetLotName(EditLotName->text().toStdString());
    ActionList->UpdateActions();
  });
  // The activated signal comes from the user's choice and not from setCurrentIndex. The row index
  // is stored as the close type, so the rows must keep the order in which Fill adds them.
  connect(ComboBoxCloseType, &QComboBox::activated, this, [this](int index) {
    if (FFilling || !FMediator) return;
    FMediator->SetCloseType(index);
    ActionList->UpdateActions();
  });
  setMinimumWidth(560);
}

TFormDutchLotProperties::~TFormDutchLotProperties() = default;

// Replaces the mediator of an earlier Load, then shows the new values. The objects passed in are
// edited through the mediator and must live until Unload or the next Load.
void TFormDutchLotProperties::Load(TQVLiveEventLot& lot, TQVLiveEventBidValue* item, const TXMLNode& projectElement,
                                   TQVLiveEvent& liveEvent, TQVLiveEventBidWindow& window) {
  FMediator = std::make_unique<TMediatorQVDutchLotProperties>(lot, projectElement, liveEvent, window, item);
  Fill();
}

// Ends the editing: the controls keep their last contents, but the edit handlers now return early
// and the OK action counts as disabled.
void TFormDutchLotProperties::Unload() { FMediator.reset(); }

bool TFormDutchLotProperties::Execute(TQVLiveEventLot& lot, TQVLiveEventBidValue* item,
                                      const TXMLNode& projectElement, TQVLiveEvent& liveEvent,
                                      TQVLiveEventBidWindow& window) {
  Load(lot, item, projectElement, liveEvent, window);
  // A local guard, so that Unload runs on OK, on Cancel and also when ShowModal throws. The result
  // is compared with mrOk before the guard is destroyed.
  struct TUnload {
    TFormDutchLotProperties* Form;
    ~TUnload() { Form->Unload(); }
  } unload{this};
  return ShowModal() == mrOk;
}

// Copies the mediator's values into the controls and then draws the preview once.
void TFormDutchLotProperties::Fill() {
  // Without the flag, setting one box would store a half-filled form: putting in the new minutes
  // could send them together with the seconds left from the previous lot.
  FFilling = true;
  EditLotName->setText(Q(FMediator->GetLotName()));
  EditMinimumPrice->SetValue(FMediator->GetMinimumPrice());
  EditMaximumPrice->SetValue(FMediator->GetMaximumPrice());
  EditBidInterval->SetValue(FMediator->GetPriceInterval());
  EditTimeIntervalMin->SetValue(FMediator->GetTimeIntervalMinutes());
  EditTimeIntervalSec->SetValue(FMediator->GetTimeIntervalSeconds());
  // The form can be loaded more than once, so the rows of the last Load have to go first.
  ComboBoxCloseType->clear();
  // Rows 0 to 2 are the close types 0 to 2, which lets the row index serve as the type in both
  // directions.
  for (int type = 0; type < 3; ++type) ComboBoxCloseType->addItem(Q(FMediator->GetCloseTypeName(type)));
  ComboBoxCloseType->setCurrentIndex(FMediator->GetCloseType());
  FFilling = false;
  // Called after the flag is lowered, so the intervals are computed once for the whole set of
  // values and not once for each box.
  Refresh();
  ApplyPreviewState();
}

// Recomputes the intervals and rebuilds everything derived from them. ComputeIntervals must come
// first, as the count, the rows and the estimates are read from the mediator afterwards.
void TFormDutchLotProperties::Refresh() {
  FMediator->ComputeIntervals();
  ListViewIntervals->clear();
  for (int i = 0; i < FMediator->GetIntervalCount(); ++i) {
    const TBidInterval& row = FMediator->GetInterval(i);
    auto* item = new QTreeWidgetItem(ListViewIntervals);
    // Rows are counted from 1 for the reader: interval 0 of the mediator is shown as 1.
    item->setText(0, QString::number(i + 1));
    item->setText(1, Q(row.LowerPrice + "-" + row.UpperPrice));
    item->setText(2, Q(DateTimeToStr(row.StartTime)));
    item->setText(3, Q(DateTimeToStr(row.EndTime)));
  }
  // The ranges carry their unit: the column grows to show them whole.
  if (FMediator->GetIntervalCount() > 0) ListViewIntervals->resizeColumnToContents(1);
  LabelIntervalCount->setText(QString::number(FMediator->GetIntervalCount()));
  LabelEstimatedLength->setText(Q(FMediator->GetEstimatedLength()));
  LabelEstimatedStart->setText(Q(FMediator->GetEstimatedStart()));
  LabelEstimatedEnd->setText(Q(FMediator->GetEstimatedEnd()));
  ActionList->UpdateActions();
}

// Brings the panel, the button's caption and the height in line with FPreviewShown. The caption
// names what the next click does, so a hidden panel goes with "Show Preview". The flag is not
// reset by Load, so a reused form opens the way it was left.
void TFormDutchLotProperties::ApplyPreviewState() {
  PanelPreview->setVisible(FPreviewShown);
  ActionPreview->SetCaption(TranslatedText(FPreviewShown ? SCaptionHidePreview : SCaptionShowPreview));
  SetScaledHeight(FPreviewShown ? HeightWithPreview : HeightWithoutPreview);
}

void TFormDutchLotProperties::ActionPreviewExecute() {
  FPreviewShown = !FPreviewShown;
  ApplyPreviewState();
}

// Sets the modal result only when Validate agrees. Otherwise the mediator's message is shown and
// the dialog stays open with the user's entries.
void TFormDutchLotProperties::ActionOKExecute() {
  std::string message;
  if (!FMediator->Validate(message)) {
    QuarnelPrompt().MessageDlg(message, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  SetModalResult(mrOk);
}

// The actions can be updated while no mediator exists, hence the test before IsModified; OK is off
// then, and also while nothing has been changed.
void TFormDutchLotProperties::ActionOKUpdate() { ActionOK->SetEnabled(FMediator && FMediator->IsModified()); }

// Opens the advanced settings for this lot on top of the form. Leaving that dialog without OK
// changes nothing; otherwise its lot XML is parsed and handed to the mediator.
void TFormDutchLotProperties::ButtonAdvancedClick() {
  TFormEventAdvancedSettings dialog(this);
  if (!dialog.Execute(asmLot, FMediator->GetProjectXML(), FMediator->GetAdvancedLotXML())) return;
  const TXMLNode result = LoadXML(dialog.GetLotXML());
  FMediator->ApplyAdvancedSettings(result);
  // The settings were changed without any edit box of this form, so the OK button has to be
  // updated here.
  ActionList->UpdateActions();
}
