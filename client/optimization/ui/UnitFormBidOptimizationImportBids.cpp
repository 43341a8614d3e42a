/*
 * Lets the user choose how bids reach the optimization: directly from the event, or from the
 * bidders' uploaded Excel files with a map, a freight sheet and a set of bidders. Load has to run
 * first: it queries the server twice, fills FImport and offers its choices in the controls.
 * UpdateControls derives what is enabled or shown from the buttons, check boxes and FImport, and
 * ActionFinishExecute relies on that state when it gathers the choices for FImport.Finish.
 */
#include "client/optimization/ui/UnitFormBidOptimizationImportBids.h"

#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QString QI(const std::string& text) { return QString::fromStdString(text); }

// The help's base page: the form sets no topic of its own.
constexpr int ImportBidsHelpContext = 0;

}  // namespace

TFormBidOptimizationImportBids::TFormBidOptimizationImportBids(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationImportBids");
  SetCaption("Import Bids");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(620);
  SetHeight(540);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(
      this, layout, "Import Bids from the Live Event",
      "With this tool, you can import bids from the live event or sealed bid in this project.  You can re-import the "
      "bids directly, or if you have Excel Bidding enabled, you may import the bids from the uploaded Excel files.");
  RadioButtonImportBidsDirectly =
      new QRadioButton("Import the latest bids &directly from the live event or sealed bid", this);
  RadioButtonImportBidsDirectly->setObjectName("RadioButtonImportBidsDirectly");
  RadioButtonImportExcelBids = new QRadioButton("Import the latest &Excel bids from each bidder:", this);
  RadioButtonImportExcelBids->setObjectName("RadioButtonImportExcelBids");
  layout->addWidget(RadioButtonImportBidsDirectly);
  layout->addWidget(RadioButtonImportExcelBids);
  auto* options = new QGridLayout();
  options->setContentsMargins(24, 0, 0, 0);
  CheckBoxIncludeItemBids = new QCheckBox("Include &item bids using the Excel map:", this);
  CheckBoxIncludeItemBids->setObjectName("CheckBoxIncludeItemBids");
  ComboBoxItemBidExcelMap = new QComboBox(this);
  ComboBoxItemBidExcelMap->setObjectName("ComboBoxItemBidExcelMap");
  CheckBoxIncludeFreightBids = new QCheckBox("Include &freight bids using the freight sheet:", this);
  CheckBoxIncludeFreightBids->setObjectName("CheckBoxIncludeFreightBids");
  ComboBoxFreightSheet = new QComboBox(this);
  ComboBoxFreightSheet->setObjectName("ComboBoxFreightSheet");
  options->addWidget(CheckBoxIncludeItemBids, 0, 0);
  options->addWidget(ComboBoxItemBidExcelMap, 0, 1);
  options->addWidget(CheckBoxIncludeFreightBids, 1, 0);
  options->addWidget(ComboBoxFreightSheet, 1, 1);
  options->setColumnStretch(1, 1);
  layout->addLayout(options);
  auto* biddersLabel = new QLabel("Import bids from the following &bidders:", this);
  biddersLabel->setContentsMargins(24, 0, 0, 0);
  layout->addWidget(biddersLabel);
  ListViewBidders = new QTreeWidget(this);
  ListViewBidders->setObjectName("ListViewBidders");
  ListViewBidders->setRootIsDecorated(false);
  ListViewBidders->setHeaderLabels({"Bidder"});
  biddersLabel->setBuddy(ListViewBidders);
  layout->addWidget(ListViewBidders, 1);
  CreateFinishButtonRow(*this, layout, ImportBidsHelpContext);
  ActionBack->SetEnabled(false);
  // clicked reports the user's clicks but not setChecked, so code that switches a button itself,
  // as Load and RadioButtonImportExcelBidsClick do, has to call UpdateControls afterwards.
  connect(RadioButtonImportBidsDirectly, &QRadioButton::clicked, this, [this] { UpdateControls(); });
  connect(RadioButtonImportExcelBids, &QRadioButton::clicked, this, [this] {
    try {
      RadioButtonImportExcelBidsClick();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  });
  connect(CheckBoxIncludeItemBids, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  connect(CheckBoxIncludeFreightBids, &QCheckBox::clicked, this, [this] { UpdateControls(); });
}

TFormBidOptimizationImportBids::~TFormBidOptimizationImportBids() = default;

void TFormBidOptimizationImportBids::Load(const TXMLNode& eventRoot) {
  TQuarnelServer& session = GlobalSession();
  auto maps = TQVBidOptimizationExcelMaps::Create();
  maps->GetInternalEventID().SetAsString(GetAttribute(eventRoot, "internaleventid"));
  RequestDataObject(session, *maps);
  // FImport.Load below receives a plain pointer, so ownership of the maps stays here.
  FMaps = std::move(maps);
  const TXMLNode question = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" />");
  question.SetAttribute("internaleventid", GetAttribute(eventRoot, "internaleventid"));
  const TXMLNode answer = session.ParseReply(session.SendRequest(question.Xml()), false);
  // Whether Excel bids are allowed comes from the server's answer, not from eventRoot. Only the
  // exact text 1 means yes.
  FImport.Load(eventRoot, FMaps.get(), GetAttribute(answer, "allowexcelbids") == "1");

  // The user sees the caption, and the Id travels along as item data for ActionFinishExecute to
  // read back. Without maps the box stays empty with index -1, so none can be chosen.
  ComboBoxItemBidExcelMap->clear();
  if (FImport.ItemBidMapsAvailable())
    for (const TBidOptimizationImportBids::TChoice& choice : FImport.MapChoices())
      ComboBoxItemBidExcelMap->addItem(QI(choice.Caption), QI(choice.Id));
  ComboBoxFreightSheet->clear();
  if (FImport.FreightSheetsAvailable())
    for (const TBidOptimizationImportBids::TChoice& choice : FImport.FreightSheetChoices())
      ComboBoxFreightSheet->addItem(QI(choice.Caption), QI(choice.Id));
  ListViewBidders->clear();
  for (const TBidOptimizationImportBids::TChoice& choice : FImport.BidderChoices()) {
    auto* row = new QTreeWidgetItem(ListViewBidders, {QI(choice.Caption)});
    row->setData(0, Qt::UserRole, QI(choice.Id));
    row->setCheckState(0, Qt::Unchecked);
  }
  RadioButtonImportBidsDirectly->setChecked(true);
  UpdateControls();
}

bool TFormBidOptimizationImportBids::Execute(const TXMLNode& eventRoot) {
  Load(eventRoot);
  return ShowModal() == mrOk;
}

// Works from the current state alone, so it can follow any change. With Excel import chosen, maps
// available and the item box unticked, for example, the check box is enabled but its map list is
// not.
void TFormBidOptimizationImportBids::UpdateControls() {
  const bool excel = RadioButtonImportExcelBids->isChecked();
  ListViewBidders->setEnabled(excel);
  // A disabled list shows no rows.
  for (int row = 0; row < ListViewBidders->topLevelItemCount(); ++row) ListViewBidders->topLevelItem(row)->setHidden(!excel);
  CheckBoxIncludeItemBids->setEnabled(FImport.ItemBidMapsAvailable() && excel);
  ComboBoxItemBidExcelMap->setEnabled(CheckBoxIncludeItemBids->isEnabled() && CheckBoxIncludeItemBids->isChecked());
  const bool freight = FImport.FreightSheetsAvailable();
  // Without freight sheets the freight controls disappear, whereas the item bid controls are
  // merely disabled without maps.
  CheckBoxIncludeFreightBids->setVisible(freight);
  ComboBoxFreightSheet->setVisible(freight);
  CheckBoxIncludeFreightBids->setEnabled(excel);
  ComboBoxFreightSheet->setEnabled(excel && CheckBoxIncludeFreightBids->isChecked());
}

// If CheckExcelChoice throws, the choice falls back to direct import, the controls follow, and the
// exception goes on to the handler in the constructor.
void TFormBidOptimizationImportBids::RadioButtonImportExcelBidsClick() {
  try {
    FImport.CheckExcelChoice();
  } catch (...) {
    RadioButtonImportBidsDirectly->setChecked(true);
    UpdateControls();
    throw;
  }
  UpdateControls();
}

void TFormBidOptimizationImportBids::ActionFinishExecute() {
  // An enabled map box already implies that Excel import and the item check box are on, because
  // UpdateControls made it so; only the index is left to test.
  const bool mapChosen = ComboBoxItemBidExcelMap->isEnabled() && ComboBoxItemBidExcelMap->currentIndex() >= 0;
  // isHidden tells whether the box itself was hidden, so unlike isVisible it does not depend on
  // the dialog being on screen.
  const bool sheetChosen = !ComboBoxFreightSheet->isHidden() && ComboBoxFreightSheet->isEnabled() &&
                           ComboBoxFreightSheet->currentIndex() >= 0;
  std::vector<std::string> bidders;
  // Ticks survive a switch back to direct import, so they count only while the list is enabled.
  if (ListViewBidders->isEnabled())
    for (int row = 0; row < ListViewBidders->topLevelItemCount(); ++row)
      if (ListViewBidders->topLevelItem(row)->checkState(0) == Qt::Checked)
        bidders.push_back(ListViewBidders->topLevelItem(row)->data(0, Qt::UserRole).toString().toStdString());
  // An empty string stands for no choice. With Excel import, a chosen map, freight unticked and
  // two of three bidders ticked, Finish gets false, true, the map's Id, an empty string and two
  // Ids.
  FImport.Finish(RadioButtonImportBidsDirectly->isChecked(), RadioButtonImportExcelBids->isChecked(),
                 mapChosen ? ComboBoxItemBidExcelMap->currentData().toString().toStdString() : std::string(),
                 sheetChosen ? ComboBoxFreightSheet->currentData().toString().toStdString() : std::string(), bidders);
  // Reached only when Finish returns normally; an exception leaves the dialog open with the
  // choices intact.
  SetModalResult(mrOk);
}

// Finish stays available whatever is selected; the choices are handed to FImport.Finish on the
// click.
void TFormBidOptimizationImportBids::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(true);
}

void TFormBidOptimizationImportBids::ActionHelpExecute() { ShowFormHelp(ImportBidsHelpContext); }
