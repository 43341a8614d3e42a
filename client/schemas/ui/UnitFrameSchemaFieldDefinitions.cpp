/*
 * Keeps the field definitions of one schema type in a single XML document and shows them as list
 * rows that hold their definition nodes. The constructor builds the controls and fetches the data;
 * RefreshList has to run before rows appear. An edit, delete or unmapping changes a node,
 * SendDefinitions posts the whole document and takes the reply as the new one, and RefreshList
 * then rebuilds the rows, because the old ones still refer to the replaced document. A hidden
 * browser renders the report that print preview and the exports read, and a form in a rendered
 * page can start an action by name.
 */
#include "client/schemas/ui/UnitFrameSchemaFieldDefinitions.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/schemas/UnitSchemaFieldDefinitionsList.h"
#include "client/schemas/UnitSchemaLayout.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.h"
#include "client/schemas/ui/UnitSchemaListDrawing.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/xml/XmlXslt.h"

namespace {

// Without a schema aid the type falls back to 0. In this frame 0 selects the contract texts and 1
// the supplier profile texts.
int SchemaType() { return GSchemaAid ? GSchemaAid->GetSchemaType() : 0; }

// Parses the reply a second time into a document of its own, so nodes kept in the frame's fields
// do not hang on the parser's result. An empty answer gives an empty node, which callers test
// before reading attributes.
TXMLNode Ask(const std::string& request) {
  const TXMLNode answer = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request));
  return answer ? LoadXML(answer.Xml()) : TXMLNode();
}

}  // namespace

// Builds actions, tool bar, list and browser first, and only then checks the permission and sends
// requests, because LoadDefinitions ends in UpdateActions, which needs the actions and the list.
// UpdateActions is virtual, but while this constructor runs the version of this class is the one
// called.
TFrameSchemaFieldDefinitions::TFrameSchemaFieldDefinitions(QWidget* parent, TFrameBrowserFactory browserFactory,
                                                           TPermissionCheck permission)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  SetName("FrameSchemaFieldDefinitions");
  ActionList = new TActionList(this, "ActionList");
  ActionNew = ActionList->AddAction("ActionNew", "&New", [this](TAction*) { ActionNewExecute(); });
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit", [this](TAction*) { ActionEditExecute(); });
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete ", [this](TAction*) { ActionDeleteExecute(); });
  ActionDelete->SetShortCut("Del");
  ActionUnmapGlobalField =
      ActionList->AddAction("ActionUnmapGlobalField", "&Remove Map", [this](TAction*) { ActionUnmapGlobalFieldExecute(); });
  ActionPrintPreviewReport =
      ActionList->AddAction("ActionPrintPreviewReport", "&Print Preview", [this](TAction*) { ActionPrintPreviewReportExecute(); });
  ActionExportSchemaDefinitionsToExcel = ActionList->AddAction(
      "ActionExportSchemaDefinitionsToExcel", "Export the Field Definitions to Excel", [this](TAction*) { ActionExportExecute(true); });
  ActionExportSchemaDefinitionsToWord = ActionList->AddAction(
      "ActionExportSchemaDefinitionsToWord", "Export the Field Definitions to Word", [this](TAction*) { ActionExportExecute(false); });
  ActionViewSelectedXML = ActionList->AddAction("ActionViewSelectedXML", "View Selected XML", [this](TAction*) {
    const TXMLNode definition = SelectedDefinition();
    ShowXmlAsTextFile("Current Schema Field Definitions XML", definition ? definition.Xml() : std::string(), true);
  });
  ActionViewGlobalXML = ActionList->AddAction("ActionViewGlobalXML", "View Global XML", [this](TAction*) {
    ShowXmlAsTextFile("Schema Types XML", FSchemaInfo ? FSchemaInfo.Xml() : std::string(), true);
    ShowXmlAsTextFile("User XML", FUser ? FUser.Xml() : std::string(), true);
    ShowXmlAsTextFile("Schema Field Definitions XML", FDefinitions ? FDefinitions.Xml() : std::string(), true);
  });
  ActionViewSelectedXML->SetVisible(GDebugXml);
  ActionViewGlobalXML->SetVisible(GDebugXml);
  auto* images = new TImageList(this);
  ActionList->SetImages(images);
  const std::pair<TAction*, const char*> glyphs[] = {
      {ActionNew, "\xE2\x9C\x9A"},          {ActionEdit, "\xE2\x9C\x8E"},
      {ActionDelete, "\xE2\x9C\x95"},       {ActionUnmapGlobalField, "\xE2\x8A\x98"},
      {ActionPrintPreviewReport, "P"}, {ActionExportSchemaDefinitionsToExcel, "\xE2\x96\xA6"},
      {ActionExportSchemaDefinitionsToWord, "W"},     {ActionViewSelectedXML, "X"},
      {ActionViewGlobalXML, "G"}};
  for (const auto& [action, glyph] : glyphs) {
    action->SetImageIndex(images->Add(GlyphIcon(glyph)));
    // The caption gives the tool tip once the accelerator mark and outer blanks are gone: "&Delete
    // " becomes "Delete".
    action->setToolTip(QString::fromStdString(action->Caption()).remove('&').trimmed());
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  LabelHeader = new QLabel(this);
  LabelHeader->setObjectName("LabelHeader");
  LabelHeader->setWordWrap(true);
  layout->addWidget(LabelHeader);
  ToolBar = new TToolBar(this, "ToolBar");
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete, ActionUnmapGlobalField, ActionPrintPreviewReport,
                          ActionExportSchemaDefinitionsToExcel, ActionExportSchemaDefinitionsToWord, ActionViewSelectedXML,
                          ActionViewGlobalXML}) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    ToolBar->AddItem(item);
  }
  layout->addWidget(ToolBar);
  auto* typeImages = new TImageList(this);
  const char* typeGlyphs[] = {"a", "\xC2\xB6", "\xE2\x98\x91", "\xE2\x97\x89", "\xE2\x96\xBE", "#", "0.0",
                              "\xE2\x97\xB7", "\xE2\x99\xA3", "\xE2\x98\xB0", "\xC2\xA7", "\xE2\x8A\x95", "\xE2\x84\x96"};
  // The position in the glyph array is the field type number, since RefreshList uses
  // schemafieldtypeid directly as image index. Type 5, for example, shows "#". Inserting a glyph
  // in the middle would shift the icons of the types after it.
  for (const char* glyph : typeGlyphs) typeImages->Add(GlyphIcon(glyph));
  ListView = new TListView(this, "ListView");
  const int widths[] = {140, 110, 90, 180, 70, 70, 80, 95, 70, 80, 110, 120};
  // Captions and widths are read by the same index, so widths needs an entry for each of the
  // DefinitionColumnCount columns.
  for (int column = 0; column < DefinitionColumnCount; ++column)
    ListView->AddColumn(DefinitionColumnCaptions[column], widths[column]);
  ListView->SetSmallImages(typeImages);
  InstallSchemaRowDrawing(ListView, [](const TXMLNode& definition) {
    return TSchemaLayout::IsDefinitionRequired(definition) ? TSchemaRowLook::srRequired : TSchemaRowLook::srNormal;
  });
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  // The actions are brought up to date first, so that the Enabled test speaks for the row now
  // selected and not for an earlier one.
  ListView->OnDblClick = [this](TListView*) {
    UpdateActions();
    if (ActionEdit->Enabled()) ActionEditExecute();
  };
  layout->addWidget(ListView, 1);
  // The report's browser: print preview and the exports read the page it shows.
  PanelBrowser = new QWidget(this);
  PanelBrowser->setObjectName("PanelBrowser");
  PanelBrowser->hide();
  layout->addWidget(PanelBrowser);
  WebBrowser = EmbedFrameBrowser(PanelBrowser, FBrowserFactory, FOwnedBrowser);
  WebBrowser->OnDownloadComplete = [this] { WebBrowserDownloadComplete(); };

  // A check handed in by the caller replaces the look-up of the user's own permissions. The result
  // steers the delete and unmap rules and the fetching of global fields.
  FMayMap = permission ? permission(MapGlobalFieldsPermission) : HasSubdomainPermission(MapGlobalFieldsPermission);
  // The column goes before the first row is added. RefreshList takes the column count from the
  // list, so its rows then carry one subitem less.
  if (!FMayMap) ListView->DeleteColumn(DefinitionMappedToColumn);
  // The user is asked for first because the definitions request in LoadDefinitions carries the
  // subdomain from this answer. Without an answer the subdomain stays empty.
  FUser = Ask("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"" + XMLEncode(GQuarnelServer->UserId()) + "\" />");
  FUserSubdomain = FUser ? FUser.GetAttribute("subdomain") : std::string();
  SetHeaderText();
  if (!FDefinitions) LoadDefinitions();
  FModified = false;
}

// Unhooks the browser before the members are destroyed, so a download that completes late cannot
// call into a half-destroyed frame. FDestroying also stops BuildReport and
// WebBrowserDownloadComplete if they are still reached.
TFrameSchemaFieldDefinitions::~TFrameSchemaFieldDefinitions() {
  FDestroying = true;
  if (WebBrowser != nullptr) WebBrowser->OnDownloadComplete = nullptr;
}

// Types other than 0 and 1 have no introduction, and the label is then emptied.
void TFrameSchemaFieldDefinitions::SetHeaderText() {
  const int type = SchemaType();
  const char* text = type == 0 ? SContractManagementSchemaTypeCaption : type == 1 ? SCompanySchemaTypeCaption : nullptr;
  LabelHeader->setText(text ? QString::fromStdString(TranslatedText(text)) : QString());
}

void TFrameSchemaFieldDefinitions::resizeEvent(QResizeEvent* event) {
  TQuarnelFrame::resizeEvent(event);
  SetHeaderText();
}

// Fetches the schema info and then the definitions, replacing whatever was held, local changes
// included. The rows are left alone, so a caller that wants to show the new state follows with
// RefreshList.
void TFrameSchemaFieldDefinitions::LoadDefinitions() {
  const int type = SchemaType();
  FSchemaInfo = Ask("<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" + IntToStr(type) + "\" />");
  if (FSchemaInfo)
    ReplaceSchemaFieldTypes(FSchemaInfo, type, [this](int fieldType) {
      // A type number past the end of the name table yields an empty name instead of reading
      // beyond it.
      return fieldType < static_cast<int>(SchemaFieldTypeNames.size()) ? TranslatedText(SchemaFieldTypeNames[fieldType])
                                                                        : std::string();
    });
  FDefinitions = Ask("<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomain=\"" + XMLEncode(FUserSubdomain) +
                     "\" schematypeid=\"" + IntToStr(type) + "\" getglobalfields=\"0\" />");
  UpdateActions();
}

// Fetches the global fields on first use and keeps them for the life of the frame. LoadDefinitions
// does not drop them. While the answer is empty, each call asks the service again.
const TXMLNode& TFrameSchemaFieldDefinitions::GlobalDefinitions() {
  if (!FGlobals)
    FGlobals = Ask("<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomain=\"" + XMLEncode(FUserSubdomain) +
                   "\" schematypeid=\"" + IntToStr(SchemaType()) + "\" getglobalfields=\"1\" />");
  return FGlobals;
}

// Rebuilds the rows from FDefinitions, loading it first if a failed parse or a reset left it
// empty. Clearing the items loses the selection, so callers that want it back use SelectRow
// afterwards.
void TFrameSchemaFieldDefinitions::RefreshList() {
  ListView->BeginUpdate();
  ListView->ClearItems();
  if (!FDefinitions) LoadDefinitions();
  TDefinitionRowContext context{FSchemaInfo, {}, FMayMap, [this](const std::string& literal) { return TranslatedText(literal); }};
  for (const TXMLNode& definition : ListedDefinitions(FDefinitions)) {
    // The global fields cost a request of their own, so they are fetched only when the user may
    // map and a definition with a usable mapfieldid turns up. A list without mappings never asks
    // for them.
    if (FMayMap && ParseSchemaId(definition.GetAttribute("mapfieldid"))) context.Globals = GlobalDefinitions();
    const std::vector<std::string> texts = DefinitionRowTexts(definition, context);
    TListItem* item = ListView->AddItem(texts[0]);
    for (int column = 1; column < ListView->ColumnCount(); ++column) item->AddSubItem(texts[column]);
    // A missing or non-numeric type becomes -1, which matches no image.
    item->SetImageIndex(StrToIntDef(definition.GetAttribute("schemafieldtypeid"), -1));
    // The row carries the node itself. SelectedDefinition and EditFieldDefinition read it back
    // from here to know what to change.
    SetListItemXml(item, definition);
  }
  ListView->EndUpdate();
  UpdateActions();
}

TXMLNode TFrameSchemaFieldDefinitions::SelectedDefinition() const { return GetListItemXml(ListView->Selected()); }

// Edit needs just a selected definition, while delete and unmap have rules that also depend on the
// mapping permission. The execute methods of those two repeat the same test, as they can be
// reached without a fresh update.
void TFrameSchemaFieldDefinitions::UpdateActions() {
  const TXMLNode definition = SelectedDefinition();
  ActionEdit->SetEnabled(static_cast<bool>(definition));
  ActionDelete->SetEnabled(CanDeleteDefinition(definition, FMayMap));
  ActionUnmapGlobalField->SetEnabled(CanUnmapDefinition(definition, FMayMap));
}

// Posts the whole document and adopts the reply in its place. Nodes taken from the old document,
// those in the rows included, no longer belong to FDefinitions afterwards, so RefreshList must
// follow. A reply that cannot be parsed leaves FDefinitions empty, and RefreshList then loads it
// again. If SendUpdate throws, the local document stays as it was.
void TFrameSchemaFieldDefinitions::SendDefinitions() {
  FDefinitions.SetAttribute("getglobalfields", "0");
  std::string reply;
  GQuarnelServer->SendUpdate(FDefinitions.Xml(), reply);
  const TXMLNode answer = GQuarnelServer->ParseReply(reply);
  FDefinitions = answer ? LoadXML(answer.Xml()) : TXMLNode();
}

// Clears the selection first, so an index of -1 or one past the end simply leaves no row selected.
void TFrameSchemaFieldDefinitions::SelectRow(int row) {
  ListView->clearSelection();
  if (row < 0 || row >= ListView->ItemCount()) return;
  ListView->SetItemIndex(row);
  ListView->Items(row)->SetSelected(true);
  ListView->scrollTo(ListView->model()->index(row, 0));
}

// Edits the definition of the given row, or creates one when item is null, since the dialog then
// starts from an empty string. Returns false only when the dialog is cancelled; a failed send is
// reported in a message and still returns true.
bool TFrameSchemaFieldDefinitions::EditFieldDefinition(TListItem* item) {
  auto dialog = CreateForm<TFormSchemaFieldDefinitionProperties>(nullptr, FBrowserFactory);
  if (!FSchemaInfo) LoadDefinitions();
  const TXMLNode old = GetListItemXml(item);
  if (!dialog->Execute(old ? old.Xml() : std::string(), FSchemaInfo, false, false, false)) return false;
  // The dialog returns text that is parsed into another document, so the node has to be imported
  // before it can be placed in FDefinitions.
  const TXMLNode edited = FDefinitions.OwnerDocument().ImportNode(LoadXML(dialog->GetDefinitionXml()), true);
  TXMLNode placed;
  // The old node is replaced only while it is still a direct child of the current document. A new
  // definition, or one whose node has been detached, is appended.
  if (old && old.ParentNode() == FDefinitions)
    placed = ReplaceNode(old, edited);
  else
    placed = FDefinitions.AppendChild(edited);
  placed.SetAttribute("modified", "true");
  // The name is read before sending, because the reply replaces the document that placed belongs
  // to. It is the key for finding the row again below.
  const std::string fieldName = placed.GetAttribute("fieldname");
  FModified = true;
  try {
    SendDefinitions();
  } catch (const std::exception& error) {
    // The list shows the service's state again.
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    FModified = false;
    // Emptying the document drops the rejected change, and the reload fetches the stored
    // definitions, so there is nothing modified left.
    FDefinitions = {};
    LoadDefinitions();
  }
  RefreshList();
  for (int row = 0; row < ListView->ItemCount(); ++row) {
    const std::string caption = ListView->Items(row)->Caption();
    // A caption may end in an asterisk, so the name "Budget" finds both "Budget" and "Budget*".
    // The comparison ignores case and the first match is selected.
    if (SameText(caption, fieldName) || SameText(caption, fieldName + "*")) {
      SelectRow(row);
      break;
    }
  }
  UpdateActions();
  return true;
}

void TFrameSchemaFieldDefinitions::ActionNewExecute() { EditFieldDefinition(nullptr); }

void TFrameSchemaFieldDefinitions::ActionEditExecute() {
  if (ListView->Selected() != nullptr) EditFieldDefinition(ListView->Selected());
}

// Asks twice before deleting, with wording chosen by the schema type, and either Cancel leaves
// everything unchanged.
void TFrameSchemaFieldDefinitions::ActionDeleteExecute() {
  const TXMLNode definition = SelectedDefinition();
  if (!CanDeleteDefinition(definition, FMayMap)) return;
  const bool profile = SchemaType() == 1;
  const TMsgDlgButtons buttons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
  if (MessageDlg(TranslatedText(profile ? SPromptDeleteFieldDefinition1Profile : SPromptDeleteFieldDefinition1Contract),
                 TMsgDlgType::mtWarning, buttons) != mrOk)
    return;
  if (MessageDlg(TranslatedText(profile ? SPromptDeleteFieldDefinition2Profile : SPromptDeleteFieldDefinition2Contract),
                 TMsgDlgType::mtWarning, buttons) != mrOk)
    return;
  // The position is noted while the row still exists. After the refresh RowAfterDelete works out
  // the row to select from this position and the new count.
  const int position = ListView->ItemIndex();
  DeleteDefinition(definition);
  ListView->DeleteItem(position);
  SendDefinitions();
  RefreshList();
  SelectRow(RowAfterDelete(position, ListView->ItemCount()));
  FModified = true;
  UpdateActions();
}

// Removes the link to the global field after one Yes or No question. The position is taken before
// RefreshList rebuilds the rows, so that a row near the old place can be selected again.
void TFrameSchemaFieldDefinitions::ActionUnmapGlobalFieldExecute() {
  const TXMLNode definition = SelectedDefinition();
  if (!CanUnmapDefinition(definition, FMayMap)) return;
  if (MessageDlg(TranslatedText(SRemoveMapping), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
    return;
  const int position = ListView->ItemIndex();
  UnmapDefinition(definition);
  SendDefinitions();
  RefreshList();
  SelectRow(RowAfterDelete(position, ListView->ItemCount()));
  FModified = true;
  UpdateActions();
}

// Transforms the definitions with the listing style sheet and shows the page in the hidden
// browser. The input and the owner text are kept in fields so they can be inspected after the run.
void TFrameSchemaFieldDefinitions::BuildReport() {
  if (FDestroying || !FDefinitions) return;
  if (GDebugXml && GMSXMLCache) GMSXMLCache->ClearTemplates();
  FReportInput = DefinitionsReportInput(FDefinitions, TranslatedText(STitleComment), FormatDateTime("c", Now()));
  const int type = SchemaType();
  FReportOwner = type == 0 ? TranslatedText(SContractManagementOwner)
                           : type == 1 ? TranslatedText(SSupplierManagementOwner) : std::string();
  // Without a style sheet html stays empty and is still handed to the browser, so an earlier
  // report is not left there to be printed or exported.
  std::string html;
  const TXSLTemplate sheet = GetStylesheet(GXslRootFolder + SDefinitionsListingStyleSheet);
  if (sheet) {
    TXSLProcessor processor = sheet.CreateProcessor();
    processor.AddParameter("AFieldsOwner", FReportOwner.c_str());
    html = processor.Transform(FReportInput);
  }
  ShowHtmlInBrowser(*WebBrowser, html, GWebRootFolder + "schemas/", false);
}

void TFrameSchemaFieldDefinitions::ActionPrintPreviewReportExecute() {
  if (!FDefinitions) return;
  // The wait form belongs to this scope and covers both the rendering and the preview call.
  TWaitFormScope wait(TranslatedText(SDefinitionsWaitCaption), TranslatedText(SWaitRetrievingContractInfo));
  BuildReport();
  if (WebBrowser->HasDocument() && CanPrintPreviewBrowser(*WebBrowser)) PrintPreviewBrowser(*WebBrowser);
}

// The exports read the page in the browser, so the report is built anew first and reflects the
// current definitions.
void TFrameSchemaFieldDefinitions::ActionExportExecute(bool excel) {
  BuildReport();
  if (excel)
    ExportBrowserToExcel(*WebBrowser);
  else
    ExportBrowserToWord(*WebBrowser);
}

// Lets a rendered page start one of the frame's actions through the fields ActionName and
// ActionData of its first form. Forms after the first are ignored.
void TFrameSchemaFieldDefinitions::WebBrowserDownloadComplete() {
  // Only pages this client rendered may name actions, and only the frame's own.
  if (FDestroying || WebBrowser->RenderingToken().empty()) return;
  const TBrowserSnapshot snapshot = WebBrowser->Snapshot();
  if (snapshot.Forms.empty()) return;
  std::string name, data;
  for (const TBrowserField& field : snapshot.Fields) {
    if (field.Form != 0) continue;
    // A field counts by its name, or by its id when it has no name. Of several fields with the
    // same key the first non-empty value wins.
    const std::string key = !field.Name.empty() ? field.Name : field.Id;
    if (key == "ActionName" && name.empty()) name = field.Value;
    if (key == "ActionData" && data.empty()) data = field.Value;
  }
  const std::string formName = !snapshot.Forms[0].Name.empty() ? snapshot.Forms[0].Name : snapshot.Forms[0].Id;
  for (const char* field : {"ActionName", "ActionData"}) {
    // The fields are emptied before the action runs, so the same request is not carried out again
    // at the next completed download. A failure on one field is swallowed, so the other is still
    // cleared and the action still runs.
    try {
      WebBrowser->SetFormFieldValue(formName, field, "");
    } catch (...) {
    }
  }
  if (name.empty()) return;
  TAction* action = ActionList->FindAction(name, true);
  if (action == nullptr) return;
  // ActionData has to be a whole number and becomes the action's tag: "12" sets the tag to 12,
  // while "abc" ends here without running anything. An empty value leaves the tag as it is.
  if (!data.empty()) {
    int tag = 0;
    if (!TryStrToInt(data, tag)) return;
    action->SetTag(tag);
  }
  if (!action->Execute())
    MessageDlg(TranslatedText(SMessageNotAvailable), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}
