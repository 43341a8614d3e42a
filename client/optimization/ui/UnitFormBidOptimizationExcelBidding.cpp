/*
 * Shows the Excel maps of a collection and lets the user add, edit and delete them, sending
 * changes to the service as they are made instead of when the dialog closes. FRows holds one
 * pointer for each list row in the same order, so it and the tree are rebuilt together in
 * FillList. If a service call fails, the map concerned is put back before the exception goes on to
 * the action wrapper in the constructor, which handles it. FChanged records that at least one
 * change went through, and Execute returns it.
 */
#include "client/optimization/ui/UnitFormBidOptimizationExcelBidding.h"

#include <functional>

#include <QHBoxLayout>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/ui/UnitFormBidOptimizationExcelMapProperties.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int ExcelBiddingHelpContext = 2750;

}  // namespace

TFormBidOptimizationExcelBidding::TFormBidOptimizationExcelBidding(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationExcelBidding");
  SetCaption("Ruroredi Vivevirivora Excel Bidding");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(560);
  SetHeight(420);
  auto* layout = new QVBoxLayout(this);
  ActionList = new TActionList(this, "ActionList");
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(bar);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setHeaderLabels({"Name"});
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(ListView, 1);
  // Wraps each command so that an exception is handled here and does not escape into Qt's event
  // loop; the action states are refreshed whether the command worked or failed.
  const auto add = [this, bar](const char* name, const char* caption, const char* shortCut, std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateActions();
    });
    action->SetShortCut(shortCut);
    bar->addAction(action);
    ListView->addAction(action);
    return action;
  };
  ActionNewExcelMap = add("ActionNewExcelMap", "&New Excel Map...", "Ins", [this] { EditMap(true); });
  ActionEditExcelMap = add("ActionEditExcelMap", "&Edit Excel Map...", "Alt+Return", [this] { EditMap(false); });
  ActionDeleteExcelMap = add("ActionDeleteExcelMap", "&Delete Excel Map", "Del", [this] { ActionDeleteExcelMapExecute(); });
  ActionHelp = add("ActionHelp", "&Help", "F1", [] { ShowContextHelp(ExcelBiddingHelpContext); });
  ActionClose = add("ActionClose", "Close", "Alt+F4", [this] { SetModalResult(mrOk); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* close = new TButton(this);
  close->setObjectName("ButtonClose");
  BindButton(close, ActionClose);
  close->SetCancel(true);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ActionEditExcelMap->Enabled()) ActionEditExcelMap->Execute();
  });
}

// Keeps a pointer to the caller's collection, so maps must stay alive while the form uses it. This
// must run before the map actions are used, since they go through FMaps.
void TFormBidOptimizationExcelBidding::Load(TQVBidOptimizationExcelMaps& maps, const TXMLNode& model) {
  FMaps = &maps;
  FModel = model;
  FChanged = false;
  FillList();
}

bool TFormBidOptimizationExcelBidding::Execute(TQVBidOptimizationExcelMaps& maps, const TXMLNode& model) {
  Load(maps, model);
  ShowModal();
  return FChanged;
}

void TFormBidOptimizationExcelBidding::FillList() {
  ListView->clear();
  FRows.clear();
  TQVBidOptimizationExcelMapList& list = FMaps->GetMaps();
  for (int i = 0; i < list.Count(); ++i) {
    TQVBidOptimizationExcelMap& map = list.GetItem(i);
    // Maps marked as deleted stay in the collection but get no row, so a row number is not an
    // index into GetMaps. With A, B and C in the list and B deleted, row 1 is C, whose list index
    // is 2.
    if (map.GetIsDeleted().GetAsBoolean()) continue;
    FRows.push_back(&map);
    new QTreeWidgetItem(ListView, {QString::fromStdString(map.GetName().GetAsString())});
  }
  UpdateActions();
}

std::vector<TQVBidOptimizationExcelMap*> TFormBidOptimizationExcelBidding::SelectedMaps() const {
  std::vector<TQVBidOptimizationExcelMap*> maps;
  for (int row = 0; row < ListView->topLevelItemCount(); ++row)
    if (ListView->topLevelItem(row)->isSelected()) maps.push_back(FRows[static_cast<size_t>(row)]);
  return maps;
}

void TFormBidOptimizationExcelBidding::UpdateActions() {
  const size_t selected = SelectedMaps().size();
  ActionEditExcelMap->SetEnabled(selected == 1);
  ActionDeleteExcelMap->SetEnabled(selected > 0);
}

// A new map is created only after the editor is accepted, so cancelling leaves no empty entry in
// the collection.
void TFormBidOptimizationExcelBidding::EditMap(bool isNew) {
  const std::vector<TQVBidOptimizationExcelMap*> selected = SelectedMaps();
  if (!isNew && selected.size() != 1) return;
  auto editor = CreateForm<TFormBidOptimizationExcelMapProperties>(this);
  if (!editor->Execute(isNew ? nullptr : selected.front(), FModel)) return;
  const std::string xml = editor->GetEditedMap().GetXML();
  TQVBidOptimizationExcelMap* map = isNew ? &FMaps->CreateNewMap() : selected.front();
  // The old text must be saved before SetXML replaces it, as the failure branch restores an edited
  // map from it.
  const std::string before = isNew ? std::string() : map->GetXML();
  map->SetXML(xml);
  try {
    UpdateDataObject(GlobalSession(), *map);
  } catch (...) {
    // The list keeps what the service has: a new map goes, an edited one gets its text back.
    if (isNew) FMaps->RemoveMap(*map);
    else map->SetXML(before);
    throw;
  }
  FChanged = true;
  // The id is read after the update and then used to find the row again, because FillList rebuilds
  // the rows and drops the selection.
  const std::string id = map->GetExcelMapID().GetAsString();
  FillList();
  for (int row = 0; row < static_cast<int>(FRows.size()); ++row)
    if (FRows[static_cast<size_t>(row)]->GetExcelMapID().GetAsString() == id)
      ListView->setCurrentItem(ListView->topLevelItem(row));
}

void TFormBidOptimizationExcelBidding::ActionDeleteExcelMapExecute() {
  const std::vector<TQVBidOptimizationExcelMap*> selected = SelectedMaps();
  if (selected.empty()) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteExcelMaps), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  for (TQVBidOptimizationExcelMap* map : selected) {
    // A map that is still new is removed locally without a service call; the others are flagged as
    // deleted and sent as an update.
    if (map->IsNew()) {
      FMaps->RemoveMap(*map);
    } else {
      map->GetIsDeleted().SetAsBoolean(true);
      try {
        UpdateDataObject(GlobalSession(), *map);
      } catch (...) {
        // Maps handled earlier in the loop stay deleted; only this one loses its flag. The list is
        // refilled before rethrowing because FRows may still hold pointers to maps already
        // removed, which a later action would pick up.
        map->GetIsDeleted().SetAsBoolean(false);
        FillList();
        throw;
      }
    }
    FChanged = true;
  }
  FillList();
}
