/*
 * Shows a project's bidders in a list and opens the windows that work on their bids, with one
 * shared model collecting the result. Execute loads the model XML, fetches the Excel maps for the
 * same project and then runs the window modally. The bid editor's XML goes back into FManagement,
 * from which the caller can take the update XML after Finish. Load must run before either action,
 * since both work on FManagement and FMaps.
 */
#include "client/optimization/ui/UnitFormBidOptimizationBidManagement.h"

#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/ui/UnitFormBidOptimizationExcelBidding.h"
#include "client/optimization/ui/UnitFormBidOptimizationItemBidProperties.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFormBidOptimizationBidManagement::TFormBidOptimizationBidManagement(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationBidManagement");
  SetCaption("Bid Management");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(640);
  SetHeight(480);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Bid Management",
                              "Review and change the bids of each bidder, or map the bidders' Excel files to the items.");
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(bar);
  ListViewAttendees = new QTreeWidget(this);
  ListViewAttendees->setObjectName("ListViewAttendees");
  ListViewAttendees->setRootIsDecorated(false);
  ListViewAttendees->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewAttendees->setHeaderLabels({"Bidder", "Access"});
  ListViewAttendees->setColumnWidth(0, 340);
  ListViewAttendees->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(ListViewAttendees, 1);
  // The row has to be built at this point: the lines below use ActionBack and ActionList, which
  // nothing else in this constructor sets.
  CreateFinishButtonRow(*this, layout, BidOptimizationBidManagementHelpContext);
  ActionBack->SetEnabled(false);
  // run is copied into the action's handler because it is called long after add has returned. An
  // exception ends in HandleException instead of passing out through Qt's event code, and
  // UpdateActions runs either way.
  const auto add = [this, bar](const char* name, const char* caption, const char* shortCut, std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateActions();
    });
    if (*shortCut) action->SetShortCut(shortCut);
    bar->addAction(action);
    ListViewAttendees->addAction(action);
    return action;
  };
  ActionEditItemBid = add("ActionEditItemBid", "&Edit Bids...", "Ctrl+Return", [this] { ActionEditItemBidExecute(); });
  ActionExcelBidding = add("ActionExcelBidding", "E&xcel Bidding...", "", [this] { ActionExcelBiddingExecute(); });
  connect(ListViewAttendees, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double-click goes through the action, so it gets the same error handling as the toolbar and
  // does nothing while several rows are selected.
  connect(ListViewAttendees, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ActionEditItemBid->Enabled()) ActionEditItemBid->Execute();
  });
}

// Defined here, where the maps class is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
TFormBidOptimizationBidManagement::~TFormBidOptimizationBidManagement() = default;

void TFormBidOptimizationBidManagement::Load(const std::string& modelXml) {
  FManagement.Load(modelXml);
  // The model is loaded first because it supplies the event id. The request fills a local object
  // that moves into FMaps after it returns, so a request that raises leaves the earlier maps in
  // place.
  auto maps = TQVBidOptimizationExcelMaps::Create();
  maps->GetInternalEventID().SetAsString(FManagement.InternalEventId());
  RequestDataObject(GlobalSession(), *maps);
  FMaps = std::move(maps);
  FillList();
}

bool TFormBidOptimizationBidManagement::Execute(const std::string& modelXml) {
  Load(modelXml);
  return ShowModal() == mrOk;
}

void TFormBidOptimizationBidManagement::FillList() {
  ListViewAttendees->clear();
  for (const TBidOptimizationBidManagement::TBidder& bidder : FManagement.Bidders()) {
    auto* row = new QTreeWidgetItem(ListViewAttendees,
                                    {QString::fromStdString(bidder.Caption), QString::fromStdString(bidder.Access)});
    // The id travels with the row, so an action finds its bidder by id and not by row number or
    // caption.
    row->setData(0, Qt::UserRole, QString::fromStdString(bidder.EventAttendeeId));
  }
  UpdateActions();
}

std::string TFormBidOptimizationBidManagement::SelectedBidder() const {
  const QList<QTreeWidgetItem*> selected = ListViewAttendees->selectedItems();
  // No selection and a multiple one both give an empty id: with two bidders marked, UpdateActions
  // disables Edit Bids and ActionEditItemBidExecute returns at once.
  if (selected.size() != 1) return {};
  return selected.front()->data(0, Qt::UserRole).toString().toStdString();
}

void TFormBidOptimizationBidManagement::UpdateActions() {
  ActionEditItemBid->SetEnabled(!SelectedBidder().empty());
  ActionBack->SetEnabled(false);
}

void TFormBidOptimizationBidManagement::ActionEditItemBidExecute() {
  const std::string bidder = SelectedBidder();
  if (bidder.empty()) return;
  auto dialog = CreateForm<TFormBidOptimizationItemBidProperties>(this);
  // Cancel returns before ApplyBidEntry, so the model keeps the bids it had.
  if (!dialog->Execute(bidder, FManagement.Model(), FMaps.get())) return;
  FManagement.ApplyBidEntry(dialog->GetBidsXml(), dialog->GetFreightBidsXml());
}

void TFormBidOptimizationBidManagement::ActionExcelBiddingExecute() {
  auto window = CreateForm<TFormBidOptimizationExcelBidding>(this);
  window->Execute(*FMaps, FManagement.Model());
}

void TFormBidOptimizationBidManagement::ActionFinishExecute() { SetModalResult(mrOk); }

// Finish stays available even when no bid was changed, so a true result from Execute does not mean
// that there is something to update.
void TFormBidOptimizationBidManagement::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(true);
}

void TFormBidOptimizationBidManagement::ActionHelpExecute() { ShowFormHelp(BidOptimizationBidManagementHelpContext); }
