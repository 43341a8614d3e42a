/*
 * Shows users that already exist and lets the operator tick the ones to import anyway. FModel
 * holds the batch, the ticks and the rebuilt result, while the list view is a picture of it that
 * ShowRows redraws after new input, a sort or a mass tick. A single tick goes the other way, from
 * the list row into the model by index. The result is rebuilt on OK or in the silent run, so
 * GetResult reflects the ticks only after one of those.
 */
#include "client/suppliers/ui/UnitFormQVCompanyImportDuplicates.h"

#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFormQVCompanyImportDuplicates::TFormQVCompanyImportDuplicates(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVCompanyImportDuplicates");
  SetCaption("Duplicate Users");
  SetPosition(TPosition::poScreenCenter);
  resize(700, 460);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  // Qt does not paint a plain child widget's background by default, so the white palette set below
  // would not show without this.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  auto* title = new QLabel("Duplicate Users", header);
  title->setObjectName("LabelTitle");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* text = new QLabel(
      "Some of the users you are trying to import already exist. Please check the duplicate users that you wish to "
      "import from the list below, and then click Finish.  If you do not check any users, none of the duplicates "
      "will be imported.",
      header);
  text->setObjectName("LabelText");
  text->setWordWrap(true);
  headerLayout->addWidget(title);
  headerLayout->addWidget(text);
  layout->addWidget(header);

  ActionList = new TActionList(this, "ActionList");
  ActionCheckAll = ActionList->AddAction("ActionCheckAll", "Check All");
  ActionUncheckAll = ActionList->AddAction("ActionUncheckAll", "Uncheck All");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help");
  ActionHelp->SetShortCut("F1");
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionCheckAll, ActionUncheckAll, ActionHelp}) toolbar->addAction(action);
  layout->addWidget(toolbar);

  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetCheckboxes(true);
  ListView->SetReadOnly(true);
  for (const char* caption : {"Name", "Company Name", "E-mail Address"}) ListView->AddColumn(caption, 210);
  layout->addWidget(ListView, 1);
  // Creates both buttons and sets the two members, so it must run before the connect calls below.
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);

  ActionCheckAll->OnExecute = [this](TAction*) {
    FModel.SetAllTicked(true);
    ShowRows();
  };
  ActionUncheckAll->OnExecute = [this](TAction*) {
    FModel.SetAllTicked(false);
    ShowRows();
  };
  ActionHelp->OnExecute = [](TAction*) { ShowFormHelp(CompanyImportDuplicatesHelpContext); };
  // The row index is used as the model index. This holds because ShowRows adds exactly one row per
  // model entry, in model order.
  ListView->OnItemChecked = [this](TListView*, TListItem* item) {
    // Ticks set by ShowRows itself come from the model and must not be written back to it.
    if (FShowing || !item) return;
    FModel.SetTicked(item->Index(), item->Checked());
  };
  ListView->OnColumnClick = [this](TListView*, int column) { SafeCall(this, [&] { ColumnClick(column); }); };
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TFormQVCompanyImportDuplicates::~TFormQVCompanyImportDuplicates() = default;

void TFormQVCompanyImportDuplicates::Load(const TQVImportCompanies& batch) {
  FModel.SetInput(batch);
  ShowRows();
}

bool TFormQVCompanyImportDuplicates::Execute(const TQVImportCompanies& batch) {
  Load(batch);
  return ShowModal() == mrOk;
}

bool TFormQVCompanyImportDuplicates::ExecuteSilently(const TQVImportCompanies& batch) {
  Load(batch);
  // Comes after Load so that it overrides whatever ticks the new input starts with. The list view
  // is not redrawn, as no window is shown.
  FModel.SetAllTicked(false);
  FModel.Rebuild();
  return FModel.ResultHasCompany();
}

void TFormQVCompanyImportDuplicates::ButtonOKClick() {
  FModel.Rebuild();
  // A result without a company closes the dialog as cancelled, so Execute returns true only when
  // there is something to upload.
  SetModalResult(FModel.ResultHasCompany() ? mrOk : mrCancel);
}

void TFormQVCompanyImportDuplicates::ColumnClick(int column) {
  // A second click on the same column flips the direction and a new column starts ascending.
  // FSortColumn starts at -1, so clicking column 1, 1, 2 gives ascending, descending, ascending.
  FSortAscending = column == FSortColumn ? !FSortAscending : true;
  FSortColumn = column;
  // The model is sorted rather than the list view, which keeps row numbers and model indexes equal
  // for the tick handler.
  FModel.Sort(column, FSortAscending);
  ShowRows();
}

// Rebuilds all rows from the model. FShowing stays set for the whole refill to mute OnItemChecked.
void TFormQVCompanyImportDuplicates::ShowRows() {
  FShowing = true;
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (int i = 0; i < FModel.Count(); ++i) {
    TListItem* item = ListView->AddItem(FModel.Caption(i));
    item->AddSubItem(FModel.CompanyName(i));
    item->AddSubItem(FModel.Email(i));
    item->SetChecked(FModel.Ticked(i));
  }
  ListView->EndUpdate();
  FShowing = false;
}
