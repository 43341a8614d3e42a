/*
 * Lets the user pick a schema, one of its pages and a set of fields on that page, and turns the
 * choice into an import result for a target schema. Execute runs the sequence: Prepare requests
 * the schema list and fills the controls, the modal dialog runs, then BuildResult stores the
 * outcome. Choices cascade downwards, so ChooseSchema loads a schema and calls ChoosePage, which
 * finds the page and calls FillFieldList. The rows in FRows are the shared state: list clicks and
 * actions change them, ShowRow mirrors them in the list, and UpdateOK derives the OK button from
 * them.
 */
#include "client/schemas/ui/UnitFormSchemaImportTemplate.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/schemas/UnitSchemaLayout.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitSchemaListDrawing.h"
#include "client/shell/ui/UnitFormDebugViewer.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Yields 0 when there is no GSchemaAid; Prepare then uses the contract wording, since it treats
// only type 1 as a profile.
int SchemaType() { return GSchemaAid ? GSchemaAid->GetSchemaType() : 0; }

}  // namespace

TFormSchemaImportTemplate::TFormSchemaImportTemplate(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSchemaImportTemplate");
  SetCaption(SImportTemplateCaption);
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(550, 450);
  resize(600, 480);
  // Schemas cached by ChooseSchema are filed under this tag, and the destructor hands it to
  // RemoveTag. 0 means there was no cache when the form was created, so nothing has to be removed.
  FCacheTag = GNamedXMLCache ? GNamedXMLCache->NewTag() : 0;

  auto* layout = new QVBoxLayout(this);
  LabelTitle = new QLabel(this);
  LabelTitle->setObjectName("LabelTitle");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  layout->addWidget(LabelTitle);
  LabelDescription = new QLabel(this);
  LabelDescription->setObjectName("LabelDescription");
  LabelDescription->setWordWrap(true);
  layout->addWidget(LabelDescription);

  auto* grid = new QGridLayout;
  RadioButtonCustom = new QRadioButton("Custom (domain)", this);
  RadioButtonCustom->setObjectName("RadioButtonCustom");
  // Radio buttons with the same parent exclude each other by default. Without this, Custom would
  // join the New Page and Current Page pair, and checking one of those would clear it.
  RadioButtonCustom->setAutoExclusive(false);
  RadioButtonCustom->setChecked(true);
  RadioButtonCustom->setEnabled(false);
  grid->addWidget(RadioButtonCustom, 0, 0, 1, 2);
  LabelName = new QLabel(this);
  LabelName->setObjectName("LabelName");
  grid->addWidget(LabelName, 1, 0);
  ComboBoxSchema = new QComboBox(this);
  ComboBoxSchema->setObjectName("ComboBoxSchema");
  grid->addWidget(ComboBoxSchema, 1, 1);
  auto* pageLabel = new QLabel("Page", this);
  grid->addWidget(pageLabel, 2, 0);
  ComboBoxPage = new QComboBox(this);
  ComboBoxPage->setObjectName("ComboBoxPage");
  grid->addWidget(ComboBoxPage, 2, 1);
  auto* destination = new QHBoxLayout;
  RadioButtonNewPage = new QRadioButton("New Page", this);
  RadioButtonNewPage->setObjectName("RadioButtonNewPage");
  RadioButtonCurrentPage = new QRadioButton("Current Page", this);
  RadioButtonCurrentPage->setObjectName("RadioButtonCurrentPage");
  destination->addWidget(RadioButtonNewPage);
  destination->addWidget(RadioButtonCurrentPage);
  destination->addStretch(1);
  grid->addLayout(destination, 3, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  ActionList = new TActionList(this, "ActionList");
  ActionSelect = ActionList->AddAction("ActionSelect", "Select Field", [this](TAction*) { SetSelectedRows(isChosen); });
  ActionUnselect = ActionList->AddAction("ActionUnselect", "Unselect Field", [this](TAction*) { SetSelectedRows(isNotChosen); });
  ActionSelectAll = ActionList->AddAction("ActionSelectAll", "Select All", [this](TAction*) { SetAllRows(isChosen); });
  ActionUnselectAll = ActionList->AddAction("ActionUnselectAll", "Unselect All", [this](TAction*) { SetAllRows(isNotChosen); });
  // The action reads FSource when it is triggered, so it shows the schema chosen at that moment,
  // and it does nothing while none is loaded.
  ActionSourceXML = ActionList->AddAction("ActionSourceXML", "Source XML", [this](TAction*) {
    if (FSource) ShowXMLNodeInDebugViewer(FSource);
  });
  ActionTargetXML = ActionList->AddAction("ActionTargetXML", "Target XML", [this](TAction*) {
    if (FTarget) ShowXMLNodeInDebugViewer(FTarget);
  });
  ActionSourceXML->SetVisible(GDebugXml);
  ActionTargetXML->SetVisible(GDebugXml);
  ToolBar = new TToolBar(this, "ToolBar");
  for (TAction* action : {ActionSelect, ActionUnselect, ActionSelectAll, ActionUnselectAll, ActionSourceXML, ActionTargetXML}) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    ToolBar->AddItem(item);
  }
  layout->addWidget(ToolBar);

  // The order of the images matters: ShowRow uses a row's State value directly as the image index,
  // so reordering them or renumbering the states would show the wrong mark.
  StateImages = new TImageList(this);
  for (const char* glyph : {"\xE2\x98\x90", "\xE2\x98\x91", "\xE2\x8A\x98"}) StateImages->Add(GlyphIcon(glyph));
  ListViewFields = new TListView(this, "ListViewFields");
  ListViewFields->AddColumn("Field Name", 180);
  ListViewFields->AddColumn("Type", 110);
  ListViewFields->AddColumn("Display Name", 240);
  ListViewFields->SetMultiSelect(true);
  ListViewFields->SetSmallImages(StateImages);
  // The filter goes on the viewport because a Qt item view receives its mouse events there, not on
  // the view widget itself.
  ListViewFields->viewport()->installEventFilter(this);
  ListViewFields->OnDblClick = [this](TListView*) {
    const int index = ListViewFields->ItemIndex();
    if (index >= 0) ToggleRow(index);
  };
  InstallSchemaRowDrawing(ListViewFields, [](const TXMLNode& definition) {
    return TSchemaLayout::IsDefinitionRequired(definition) ? TSchemaRowLook::srRequired : TSchemaRowLook::srNormal;
  });
  layout->addWidget(ListViewFields, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->SetModalResult(mrOk);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  buttons->addStretch(1);
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  buttons->addWidget(ButtonHelp);
  setProperty("HelpContext", ImportTemplateHelpContext);
  layout->addLayout(buttons);

  // The activated signal comes only from a user's choice, not from setCurrentIndex, clear or
  // addItem. ChooseSchema and ChoosePage can therefore set and refill the boxes without calling
  // themselves again, but code that changes a box must call them itself.
  connect(ComboBoxSchema, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { ChooseSchema(index); });
  connect(ComboBoxPage, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { ChoosePage(index); });

  SaveRestoreFormPlacement(this, "r");
  // Set only once the "r" call has returned; the destructor makes its "w" call only when this is
  // true.
  FPlacementRestored = true;
}

// An exception leaving a destructor would end the program, so a failure while storing the
// placement is swallowed. The cache tag is released afterwards and outside the try block, so that
// step still runs after such a failure.
TFormSchemaImportTemplate::~TFormSchemaImportTemplate() {
  try {
    if (FPlacementRestored) SaveRestoreFormPlacement(this, "w");
  } catch (...) {
  }
  if (GNamedXMLCache && FCacheTag != 0) GNamedXMLCache->RemoveTag(FCacheTag);
}

// Fills the dialog without showing it. Throws when no schema qualifies as a template, so Execute
// then ends before ShowModal and builds no result.
void TFormSchemaImportTemplate::Prepare(const TXMLNode& target, bool currentPageAllowed) {
  // Lives until Prepare returns or throws, so it is gone before Execute shows the dialog.
  TWaitFormScope wait(TranslatedText(SImportWaitCaption), TranslatedText(SImportWaitRetrievingInfo));
  FTarget = target;
  // A SubdomainId that is already set is kept; the supplier manager only provides the default. It
  // must be settled here because both the candidate search below and BuildResult use it.
  if (SubdomainId.empty() && GSupplierManager) SubdomainId = GSupplierManager->GetSubdomainIDText();
  const TXMLNode answer = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
      "<qn:schemas xmlns:qn=\"quarnel-node-2.2\" getglobalfields=\"1\" schematypeid=\"" + IntToStr(SchemaType()) + "\" />"));
  // The reply is parsed again from its text, so FSchemas belongs to a document of its own; without
  // an answer it becomes an empty node.
  FSchemas = answer ? LoadXML(answer.Xml()) : TXMLNode();
  FCandidates = SchemaImportCandidates(FSchemas, SubdomainId, target ? target.GetAttribute("schemaid") : std::string());
  if (FCandidates.empty()) throw EQuarnelError(TranslatedText(SNoValidTemplates));
  // Current Page is preselected when it is allowed; otherwise it is disabled and New Page is
  // checked, so one destination is set before the dialog opens.
  RadioButtonCurrentPage->setEnabled(currentPageAllowed);
  (currentPageAllowed ? RadioButtonCurrentPage : RadioButtonNewPage)->setChecked(true);
  const bool profile = SchemaType() == 1;
  const std::string upper = TranslatedText(profile ? SImportUsageUCProfile : SImportUsageUCContract);
  LabelTitle->setText(QString::fromStdString(Format(TranslatedText(SImportLabelTitle), {upper})));
  LabelDescription->setText(QString::fromStdString(
      Format(TranslatedText(SImportLabelDescription), {TranslatedText(profile ? SImportUsageLCProfile : SImportUsageLCContract)})));
  LabelName->setText(QString::fromStdString(Format(TranslatedText(SImportLabelName), {upper})));
  ComboBoxSchema->clear();
  // Candidates without a schemaid are left out, so a position in the box need not match one in
  // FCandidates. The id travels as item data, and ChooseSchema reads it from there.
  for (const TXMLNode& schema : FCandidates)
    if (schema.HasAttribute("schemaid"))
      ComboBoxSchema->addItem(QString::fromStdString(schema.GetAttribute("name")),
                              QString::fromStdString(schema.GetAttribute("schemaid")));
  // Filling the box emits no activated signal, so the first schema has to be loaded explicitly.
  if (ComboBoxSchema->count() > 0) ChooseSchema(0);
}

// The result is built after Cancel too, with ok false, so FResult reflects this run and not an
// earlier one.
bool TFormSchemaImportTemplate::Execute(const TXMLNode& target, bool currentPageAllowed) {
  Prepare(target, currentPageAllowed);
  const bool ok = ShowModal() == mrOk;
  BuildResult(ok);
  return ok;
}

// Loads the schema from the cache if possible and from the server otherwise, then refills the page
// box and selects its first page.
void TFormSchemaImportTemplate::ChooseSchema(int index) {
  ComboBoxSchema->setCurrentIndex(index);
  const std::string id = ComboBoxSchema->itemData(index).toString().toStdString();
  FSource = {};
  // The id has to parse before it is joined into the cache name and the request text.
  if (!ParseSchemaId(id)) return;
  // Id 42, for example, is cached as "local.schemaid.42".
  const std::string name = "local.schemaid." + id;
  TXMLDocument cached;
  // A cached document without a root element counts as a miss and the schema is requested again.
  if (GNamedXMLCache && GNamedXMLCache->Get(name, cached) && cached.DocumentElement()) {
    FSource = cached.DocumentElement();
  } else {
    const TXMLNode answer =
        GQuarnelServer->ParseReply(GQuarnelServer->SendRequest("<qn:schema xmlns:qn=\"quarnel-node-2.2\" schemaid=\"" + id + "\" />"));
    // With a cache, FSource is the root of the document that AssignXml filled; without one, the
    // reply is parsed into a separate document. No answer leaves FSource empty.
    if (answer && GNamedXMLCache) {
      TXMLDocument stored;
      GNamedXMLCache->AssignXml(name, answer.Xml(), stored, FCacheTag);
      FSource = stored.DocumentElement();
    } else if (answer) {
      FSource = LoadXML(answer.Xml());
    }
  }
  ComboBoxPage->clear();
  for (const TXMLNode& page : ChildElementsNamed(FSource, "qn:schemapage"))
    ComboBoxPage->addItem(QString::fromStdString(page.GetAttribute("name")),
                          QString::fromStdString(page.GetAttribute("schemapageid")));
  ChoosePage(ComboBoxPage->count() > 0 ? 0 : -1);
}

// An index of -1 means the schema has no pages and leaves FSourcePage empty. The field list is
// rebuilt in either case, so marks set on the previous page are lost.
void TFormSchemaImportTemplate::ChoosePage(int index) {
  if (index >= 0) ComboBoxPage->setCurrentIndex(index);
  FSourcePage = index < 0 ? TXMLNode() : SchemaImportPage(FSource, ComboBoxPage->itemData(index).toString().toStdString());
  FillFieldList();
}

// Builds one list item per row in the same order, so list index i always stands for FRows[i].
// ShowRow, SetSelectedRows and ToggleRow rely on this; sorting or filtering only the list would
// change the wrong fields.
void TFormSchemaImportTemplate::FillFieldList() {
  ListViewFields->BeginUpdate();
  ListViewFields->ClearItems();
  FRows = SchemaImportRows(FSourcePage, FTarget);
  for (const TSchemaImportRow& row : FRows) {
    TListItem* item = ListViewFields->AddItem(TSchemaLayout::DefinitionCaption(row.Definition));
    // A missing or non-numeric type becomes -1, and the range check then leaves the Type column
    // blank instead of reading outside SchemaFieldTypeNames. A number at or beyond the table's
    // size is treated the same way.
    const int type = StrToIntDef(row.Definition.GetAttribute("schemafieldtypeid"), -1);
    item->AddSubItem(type >= 0 && type < static_cast<int>(SchemaFieldTypeNames.size())
                         ? TranslatedText(SchemaFieldTypeNames[type])
                         : std::string());
    item->AddSubItem(HtmlToSingleLine(row.Definition.GetAttribute("displayname")));
    SetListItemXml(item, row.Definition);
  }
  ListViewFields->EndUpdate();
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i) ShowRow(i);
  UpdateOK();
}

void TFormSchemaImportTemplate::ShowRow(int row) {
  if (TListItem* item = ListViewFields->Items(row)) item->SetImageIndex(FRows[row].State);
}

// Each row is redrawn from its own State after the call, not from the requested state, so the list
// shows what SetImportRowState actually left there.
void TFormSchemaImportTemplate::SetSelectedRows(int state) {
  for (int index : ListViewFields->SelectedIndexes()) {
    SetImportRowState(FRows[index], state);
    ShowRow(index);
  }
  UpdateOK();
}

void TFormSchemaImportTemplate::SetAllRows(int state) {
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
    SetImportRowState(FRows[i], state);
    ShowRow(i);
  }
  UpdateOK();
}

// Double clicks and clicks on the state image both end here; an index outside FRows is ignored.
void TFormSchemaImportTemplate::ToggleRow(int row) {
  if (row < 0 || row >= static_cast<int>(FRows.size())) return;
  ToggleImportRow(FRows[row]);
  ShowRow(row);
  UpdateOK();
}

// OK is available only while at least one row is chosen, so every path that changes or rebuilds
// FRows has to finish with this call.
void TFormSchemaImportTemplate::UpdateOK() { ButtonOK->setEnabled(AnyImportRowChosen(FRows)); }

// Reads the destination button, source page and rows as they stand now, so it must run after the
// dialog has closed and before anything refills the rows.
void TFormSchemaImportTemplate::BuildResult(bool ok) {
  FResult = SchemaImportResult(ok, RadioButtonNewPage->isChecked(), FSource, FSourcePage, FRows, SubdomainId);
}

bool TFormSchemaImportTemplate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewFields->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The image area is taken as the first 20 pixels of column 0. If the cell starts at x = 0, a
    // press at 12 toggles the row, while one at 25 goes on to the normal selection handling. A
    // press below the last row gives an invalid index and is passed on too.
    const QModelIndex index = ListViewFields->indexAt(mouse->position().toPoint());
    // A click on the state image: the row alone is selected and toggles.
    if (index.isValid() && mouse->position().x() < ListViewFields->visualRect(index).left() + 20 &&
        index.column() == 0) {
      ListViewFields->clearSelection();
      ListViewFields->SetItemIndex(index.row());
      ListViewFields->Items(index.row())->SetSelected(true);
      ToggleRow(index.row());
      // Consuming the press keeps the list view from applying its own selection logic on top of
      // the selection just made.
      return true;
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// The base class handles the resize first; the columns are then fitted to the list again.
void TFormSchemaImportTemplate::resizeEvent(QResizeEvent* event) {
  TQuarnelForm::resizeEvent(event);
  FitListViewColumns(ListViewFields);
}
