/*
 * Runs a paged dialog over one document item: a page for its revisions and a page for its
 * permissions, either of which can be left out. Open loads the item into FModel, which holds the
 * data and rules; handlers change the model, refill the list or grid from it and call SetChanged,
 * which unlocks the last page's finish button. List rows are bound to the model's revision nodes,
 * and grid rows map to model rows through FModelRows. After Execute returns true,
 * GetLibraryDocumentXML gives the result, and UploadChangedRevisions sends the files of revisions
 * marked as changed.
 */
#include "client/documents/ui/UnitFormLibraryDocumentWizard.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitLibraryDocumentRules.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/documents/ui/UnitFormLibraryDocumentAddRevision.h"
#include "client/documents/ui/UnitFormLibraryDocumentProperties.h"
#include "client/documents/ui/UnitFormLibraryDocumentTemplates.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDrawGrid.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextWizard = 2086;
// These numbers are also the widget indexes in PageControl, so they must match the order in which
// the constructor adds the two pages.
constexpr int PageRevisions = 0;
constexpr int PagePermissions = 1;
constexpr int RightsColumns = 6;
// The order is significant: entry i heads grid column i + 1 and stands for bit i of a row's mask.
// "_CHeaderModify" at index 2, for example, is column 3 and bit value 4.
constexpr const char* RightCaptions[RightsColumns] = {
    "_CHeaderSee|Visible",   "_CHeaderView|Read", "_CHeaderModify|Modify", "_CHeaderDelete|Delete",
    "_CHeaderSetCurrentRevision|Set Current Revision", "_CHeaderChangePermissions|Change Permissions"};
constexpr const char* SWarningResetPermissions =
    "_CWarningResetPermissions|By resetting the permissions to the defaults, you will lose any custom permissions "
    "you have set on this item.  Are you sure you want to reset the permissions?";
constexpr const char* SPromptDeleteRevision = "_CPromptDeleteRevision|Are you sure you want to delete this revision?";
constexpr const char* SUpdateTemplatesPrompt =
    "_CUpdateTemplatesPrompt|Do you want to update the templates containing this file and use the current revision? "
    "Select 'yes' to proceed in selecting templates to update with the new version of the file.";

// Revision pictures: deleted, current and locked, current, unlocked, locked.
enum { riDeleted, riCurrentLocked, riCurrent, riUnlocked, riLocked, riStates };

// Builds a 16 by 16 picture in layers: the sheet first, then a tick for the current states, a
// padlock for the locked ones or a cross for deleted. riCurrentLocked passes both the tick and the
// padlock test and so shows both.
QPixmap DrawRevisionPicture(int state, bool contract) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor paper = contract ? QColor(255, 248, 225) : QColor(250, 250, 250);
  painter.setPen(QColor(90, 90, 90));
  painter.setBrush(state == riDeleted ? QColor(220, 220, 220) : paper);
  painter.drawRect(3, 1, 9, 13);
  if (state == riCurrent || state == riCurrentLocked) {
    painter.setPen(QPen(QColor(0, 130, 0), 2));
    painter.drawLine(5, 8, 7, 11);
    painter.drawLine(7, 11, 11, 4);
  }
  if (state == riLocked || state == riCurrentLocked) {
    painter.setPen(QColor(120, 80, 0));
    painter.setBrush(QColor(230, 180, 40));
    painter.drawRect(9, 9, 6, 5);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle; it starts at
    // three o'clock and runs counter-clockwise, which gives the top half.
    painter.drawArc(10, 6, 4, 6, 0, 180 * 16);
  }
  if (state == riDeleted) {
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(4, 3, 11, 12);
    painter.drawLine(11, 3, 4, 12);
  }
  return pixmap;
}



// Prefers the plain attribute and falls back to the second one when that is empty. First and last
// name are looked up separately, so one can come from each source.
std::string NameOf(const TXMLNode& revision, const char* plain, const char* revisedBy) {
  const std::string name = revision.GetAttribute(plain);
  return name.empty() ? revision.GetAttribute(revisedBy) : name;
}

// Gives an empty node for a null item or one without data, so callers can pass
// ListViewRevisions->Selected() straight in and test the result.
TXMLNode NodeOfItem(const TListItem* item) {
  const auto* node = item ? item->DataAs<TXMLNode>() : nullptr;
  return node ? *node : TXMLNode();
}

}  // namespace

TFormLibraryDocumentWizard::TFormLibraryDocumentWizard(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLibraryDocumentWizard");
  SetCaption("Attachment Detail Wizard");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(860, 480);

  ActionList = new TActionList(this, "ActionList");
  struct TDefinition {
    TAction** Field;
    const char* Name;
    const char* Caption;
    void (TFormLibraryDocumentWizard::*Handler)();
  };
  const TDefinition definitions[] = {
      {&ActionAddRevision, "ActionAddRevision", "&Upload New Revision...",
       &TFormLibraryDocumentWizard::ActionAddRevisionExecute},
      {&ActionOpenFile, "ActionOpenFile", "&Download Revision...", &TFormLibraryDocumentWizard::ActionOpenFileExecute},
      {&ActionCurrentRevision, "ActionCurrentRevision", "Set as &Current",
       &TFormLibraryDocumentWizard::ActionCurrentRevisionExecute},
      {&ActionLockUnlock, "ActionLockUnlock", "&Lock / Unlock", &TFormLibraryDocumentWizard::ActionLockUnlockExecute},
      {&ActionDeleteRevision, "ActionDeleteRevision", "&Delete",
       &TFormLibraryDocumentWizard::ActionDeleteRevisionExecute},
      {&ActionDocumentProperties, "ActionDocumentProperties", "Attachment &Properties...",
       &TFormLibraryDocumentWizard::ActionDocumentPropertiesExecute},
      {&ActionViewTemplates, "ActionViewTemplates", "View &Templates...", nullptr},
      {&ActionAddPermissions, "ActionAddPermissions", "&Add User...",
       &TFormLibraryDocumentWizard::ActionAddPermissionsExecute},
      {&ActionDeletePermissions, "ActionDeletePermissions", "&Delete User",
       &TFormLibraryDocumentWizard::ActionDeletePermissionsExecute},
      {&ActionNext, "ActionNext", "Next >", &TFormLibraryDocumentWizard::ActionNextExecute},
      {&ActionBack, "ActionBack", "< Back", &TFormLibraryDocumentWizard::ActionBackExecute},
  };
  for (const TDefinition& d : definitions) {
    TAction* action = ActionList->AddAction(d.Name, d.Caption);
    // The handler is copied into the lambda because d refers to the local table, which is gone
    // once the constructor returns. An entry with a null handler gets its OnExecute elsewhere.
    if (d.Handler) action->OnExecute = [this, handler = d.Handler](TAction*) { (this->*handler)(); };
    *d.Field = action;
  }
  // Wired by hand because ViewTemplates takes an argument and so does not fit the table's handler
  // type; the action itself only views.
  ActionViewTemplates->OnExecute = [this](TAction*) { ViewTemplates(false); };

  FRevisionImages = new TImageList(this);
  // Plain pictures fill indexes 0 to 4 and contract pictures 5 to 9, each in the order of the
  // enum. RevisionImage counts on this layout.
  for (bool contract : {false, true})
    for (int state = 0; state < riStates; ++state) FRevisionImages->Add(QIcon(DrawRevisionPicture(state, contract)));
  FCheckImages = new TImageListCheckBoxState(this);
  FCheckImages->LoadImages();

  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  TabSheetRevisions = new QWidget(PageControl);
  TabSheetRevisions->setObjectName("TabSheetRevisions");
  auto* revisions = new QVBoxLayout(TabSheetRevisions);
  LabelTitleRevisions = NewHeaderLabel(TabSheetRevisions, "Attachment Revisions");
  LabelTitleRevisions->setObjectName("LabelTitleRevisions");
  revisions->addWidget(LabelTitleRevisions);
  ToolBarRevisions = new TToolBar(TabSheetRevisions, "ToolBarRevisions");
  ToolBarRevisions->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PopupMenuRevisions = new TPopupMenu(this, "PopupMenuRevisions");
  AddActionItems(ToolBarRevisions, PopupMenuRevisions,
                 {ActionAddRevision, ActionOpenFile, ActionCurrentRevision, ActionLockUnlock, ActionDeleteRevision,
                  ActionDocumentProperties, ActionViewTemplates});
  revisions->addWidget(ToolBarRevisions);
  ListViewRevisions = new TListView(TabSheetRevisions, "ListViewRevisions");
  ListViewRevisions->SetViewStyle(TViewStyle::vsReport);
  ListViewRevisions->SetMultiSelect(true);
  ListViewRevisions->SetReadOnly(true);
  ListViewRevisions->SetSmallImages(FRevisionImages);
  ListViewRevisions->SetPopupMenu(PopupMenuRevisions);
  ListViewRevisions->AddColumn("#", 40);
  ListViewRevisions->AddColumn("File Name", 220);
  ListViewRevisions->AddColumn("Revised By", 150);
  ListViewRevisions->AddColumn("Revision Time", 150);
  ListViewRevisions->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateRevisionActions(); };
  revisions->addWidget(ListViewRevisions, 1);
  PageControl->addWidget(TabSheetRevisions);

  TabSheetPermissions = new QWidget(PageControl);
  TabSheetPermissions->setObjectName("TabSheetPermissions");
  auto* permissions = new QVBoxLayout(TabSheetPermissions);
  LabelHeaderPermissions = NewHeaderLabel(TabSheetPermissions, "Attachment Permissions");
  LabelHeaderPermissions->setObjectName("LabelHeaderPermissions");
  permissions->addWidget(LabelHeaderPermissions);
  RadioButtonDefaultPermissions =
      new QRadioButton("&Use the permissions inherited from this item's parent folders", TabSheetPermissions);
  RadioButtonDefaultPermissions->setObjectName("RadioButtonDefaultPermissions");
  RadioButtonCustomPermissions = new QRadioButton("Specify &custom permissions for this item", TabSheetPermissions);
  RadioButtonCustomPermissions->setObjectName("RadioButtonCustomPermissions");
  auto* group = new QButtonGroup(TabSheetPermissions);
  group->addButton(RadioButtonDefaultPermissions);
  group->addButton(RadioButtonCustomPermissions);
  permissions->addWidget(RadioButtonDefaultPermissions);
  permissions->addWidget(RadioButtonCustomPermissions);
  // clicked is not emitted by setChecked, so SetCustomChoice can move the buttons without starting
  // these handlers.
  QObject::connect(RadioButtonDefaultPermissions, &QRadioButton::clicked, this,
                   [this] { SafeCall(this, [this] { RadioButtonDefaultPermissionsClick(); }); });
  QObject::connect(RadioButtonCustomPermissions, &QRadioButton::clicked, this,
                   [this] { SafeCall(this, [this] { RadioButtonCustomPermissionsClick(); }); });
  ToolBarPermissions = new TToolBar(TabSheetPermissions, "ToolBarPermissions");
  ToolBarPermissions->setToolButtonStyle(Qt::ToolButtonTextOnly);
  AddActionItems(ToolBarPermissions, nullptr, {ActionAddPermissions, ActionDeletePermissions});
  permissions->addWidget(ToolBarPermissions);
  StringGridPermissions = new TDrawGrid(TabSheetPermissions, "StringGridPermissions");
  StringGridPermissions->SetColCount(RightsColumns + 1);
  StringGridPermissions->SetFixedCols(1);
  StringGridPermissions->SetFixedRows(1);
  StringGridPermissions->SetRowCount(4);
  StringGridPermissions->OnDrawCell = [this](TDrawGrid*, int col, int row, const QRect& rect, QPainter& painter,
                                             bool) { DrawPermissionCell(col, row, rect, painter); };
  StringGridPermissions->OnMouseDown = [this](TDrawGrid* grid, Qt::MouseButton button, int x, int y) {
    int col = 0;
    int row = 0;
    if (button == Qt::LeftButton && grid->MouseToCell(x, y, col, row))
      SafeCall(this, [this, col, row] { ClickPermissionCell(col, row); });
  };
  StringGridPermissions->OnSelectCell = [this](TDrawGrid*, int, int row) { UpdatePermissionActions(row); };
  permissions->addWidget(StringGridPermissions, 1);
  PageControl->addWidget(TabSheetPermissions);

  // Column headers and widths: each right as wide as its caption, the name column the rest.
  const QFontMetrics metrics(StringGridPermissions->font());
  // Each right's column is its translated caption plus 8 pixels, and the sum is kept for
  // FitNameColumn. Captions totalling 420 pixels give 420 + 6 * 8 = 468.
  int rightsWidth = 0;
  for (int i = 0; i < RightsColumns; ++i) {
    const int width = metrics.horizontalAdvance(QString::fromStdString(Tr(RightCaptions[i]))) + 8;
    StringGridPermissions->SetColWidth(i + 1, width);
    rightsWidth += width;
  }
  FRightsWidth = rightsWidth;
  FitNameColumn();

  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonBack->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionBack->Execute(); }); };
  ButtonNext = new TButton(this, "ButtonNext", "Next >");
  ButtonNext->SetDefault(true);
  ButtonNext->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionNext->Execute(); }); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  ButtonHelp->OnClick = [](TButton*) { ShowFormHelp(HelpContextWizard); };
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  for (TButton* button : {ButtonBack, ButtonNext, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);
}

TFormLibraryDocumentWizard::~TFormLibraryDocumentWizard() = default;

// ---- Loading -------------------------------------------------------------------------------------

void TFormLibraryDocumentWizard::Open(const std::string& itemXml, int pages, bool isNew, const TXMLNode& userNode,
                                      const TXMLNode& parentNode, int fileTypeSet, bool reportTemplates) {
  FLoading = true;
  FFileTypeSet = fileTypeSet;
  FReportTemplates = reportTemplates;
  // FPages holds the requested pages in display order and FPagePosition indexes into it. If
  // neither bit is set the revisions page is used, so FPages.front() below has an element.
  FPages.clear();
  if (pages & WizardPageRevisions) FPages.push_back(PageRevisions);
  if (pages & WizardPagePermissions) FPages.push_back(PagePermissions);
  if (FPages.empty()) FPages.push_back(PageRevisions);
  // The model must be loaded before the rest of this method, which reads its kind, rights and
  // item.
  FModel.Load(itemXml, isNew, userNode, parentNode);
  ActionViewTemplates->SetVisible(FModel.Kind() == TLibraryDocumentWizardModel::KindDocument);
  const bool mayChange = FModel.Has(lrChangePermissions);
  RadioButtonDefaultPermissions->setEnabled(mayChange);
  RadioButtonCustomPermissions->setEnabled(mayChange);
  // Set before FillPermissionGrid, which reads the choice back from the radio buttons to decide
  // which rows to show.
  SetCustomChoice(FModel.Item().GetAttribute("hascustompermissions") == "1");
  FillRevisionList();
  FillPermissionGrid();
  SetCaptions();
  FPagePosition = 0;
  ShowPage(FPages.front());
  // Everything up to here was loading, not editing. UpdateNavigation has to run again because the
  // call inside ShowPage still saw the previous FChanged.
  FChanged = false;
  FLoading = false;
  UpdateNavigation();
}

bool TFormLibraryDocumentWizard::Execute(const std::string& itemXml, int pages, bool isNew, const TXMLNode& userNode,
                                         const TXMLNode& parentNode, int fileTypeSet, bool reportTemplates) {
  Open(itemXml, pages, isNew, userNode, parentNode, fileTypeSet, reportTemplates);
  return ShowModal() == mrOk;
}

void TFormLibraryDocumentWizard::SetCaptions() {
  const std::string word = Tr(FModel.ItemWordLiteral());
  SetCaption(Format(Tr("_CFormTitle|%s Detail Wizard"), {word}));
  LabelTitleRevisions->setText(QString::fromStdString(Format(Tr("_CTitleRevisions|%s Revisions"), {word})));
  LabelHeaderPermissions->setText(QString::fromStdString(Format(Tr("_CTitlePermissions|%s Permissions"), {word})));
  ActionDocumentProperties->SetCaption(Format(Tr("_CTitleProperties|%s &Properties..."), {word}));
}

// The width is fitted again because the viewport's real width counts only once the grid is
// visible, and the focus is set here because FocusPage does nothing while the form is hidden.
void TFormLibraryDocumentWizard::showEvent(QShowEvent* event) {
  TQuarnelForm::showEvent(event);
  FitNameColumn();
  FocusPage();
}

void TFormLibraryDocumentWizard::resizeEvent(QResizeEvent* event) {
  TQuarnelForm::resizeEvent(event);
  FitNameColumn();
}

void TFormLibraryDocumentWizard::FitNameColumn() {
  // The name takes what the rights leave of the client width, less a vertical scroll bar.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Before the grid is visible its viewport has no settled width, so the form's width less 40 is
  // the estimate.
  const int client = StringGridPermissions->isVisible() ? StringGridPermissions->viewport()->width()
                                                        : width() - 40;
  // With a client width of 800, rights of 468 and a scroll bar of 17, the name gets 800 - 468 - 17
  // - 2 = 313. At 580 only 93 would remain, so the minimum of 120 applies and the columns exceed
  // the view.
  StringGridPermissions->SetColWidth(0, std::max(120, client - FRightsWidth - scrollBar - 2));
}

void TFormLibraryDocumentWizard::FocusPage() {
  if (!isVisible()) return;
  if (CurrentPage() == PageRevisions)
    ListViewRevisions->setFocus();
  else if (StringGridPermissions->isEnabled())
    StringGridPermissions->setFocus();
}

std::string TFormLibraryDocumentWizard::GetLibraryDocumentXML() {
  return FModel.GetLibraryDocumentXML(CustomPermissions(), FReportTemplates);
}

// Uploads one file at a time for the revisions flagged updatedfile. The flag goes only after a
// successful upload: if the third of four fails, the first two are no longer flagged, and a
// repeated call starts with the third.
void TFormLibraryDocumentWizard::UploadChangedRevisions() {
  for (const TXMLNode& revision : FModel.Revisions()) {
    if (revision.GetAttribute("updatedfile") != "true") continue;
    // Only the file goes up here; the revision travels inside the document's update, which
    // refers to the name the upload got.
    revision.SetAttribute("sendmode", "none");
    std::string reply;
    try {
      UploadAttachment(*GQuarnelServer, revision, reply);
    } catch (...) {
      // The temporary sendmode must not stay in the item's XML, so it is removed on failure as
      // well; updatedfile stays and the exception goes on to the caller.
      revision.RemoveAttribute("sendmode");
      throw;
    }
    revision.RemoveAttribute("sendmode");
    revision.RemoveAttribute("updatedfile");
  }
}

// Open clears FChanged; an edit sets it here, and the navigation is refreshed at once because
// Finish may become available on the page being shown.
void TFormLibraryDocumentWizard::SetChanged() {
  FChanged = true;
  UpdateNavigation();
}

// ---- Navigation ----------------------------------------------------------------------------------

int TFormLibraryDocumentWizard::CurrentPage() const { return FPages.empty() ? PageRevisions : FPages[FPagePosition]; }

// Takes a page number, not a position in FPages. The two differ when only the permissions page was
// requested: it is page 1 at position 0.
void TFormLibraryDocumentWizard::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  UpdateNavigation();
  FocusPage();
}

void TFormLibraryDocumentWizard::ActionNextExecute() {
  // Leaving the revisions page needs at least one revision that is not deleted. The check comes
  // before both branches, so it also guards finishing when this is the only page.
  if (CurrentPage() == PageRevisions && !FModel.HasUndeletedRevision())
    throw EQuarnelError(Tr(SPromptAtLeastOneRevision));
  if (FPagePosition + 1 < FPages.size()) {
    ++FPagePosition;
    ShowPage(CurrentPage());
  } else {
    SetModalResult(mrOk);
  }
}

void TFormLibraryDocumentWizard::ActionBackExecute() {
  if (FPagePosition == 0) return;
  --FPagePosition;
  ShowPage(CurrentPage());
}

// Next is always available before the last page, but on the last page it becomes Finish and needs
// a change. With one page, position 0 gives 0 + 1 >= 1, so that page is the last from the start
// and Back is disabled.
void TFormLibraryDocumentWizard::UpdateNavigation() {
  const bool last = FPagePosition + 1 >= FPages.size();
  ActionNext->SetCaption(Tr(last ? "_CCaptionFinish|Finish" : "_CCaptionNext|Next >"));
  ActionNext->SetEnabled(!last || FChanged);
  ActionBack->SetEnabled(FPagePosition > 0);
  // The buttons are separate from the actions, so caption and state are copied over by hand.
  ButtonNext->setText(QString::fromStdString(ActionNext->Caption()));
  ButtonNext->setEnabled(ActionNext->Enabled());
  ButtonBack->setEnabled(ActionBack->Enabled());
}

// ---- Revisions -----------------------------------------------------------------------------------

int TFormLibraryDocumentWizard::RevisionImage(const TXMLNode& revision) const {
  // Deleted outranks the other states, and current combines with locked. A locked current revision
  // of a contract document gives 5 + 1 = 6; the same revision once deleted gives 5 + 0.
  const int base = FModel.Kind() == TLibraryDocumentWizardModel::KindContractDocument ? riStates : 0;
  const bool locked = !revision.GetAttribute("lockedbyuserid").empty();
  const bool current = revision.GetAttribute("iscurrent") == "1";
  int state = locked ? riLocked : riUnlocked;
  if (revision.GetAttribute("isdeleted") == "1")
    state = riDeleted;
  else if (current)
    state = locked ? riCurrentLocked : riCurrent;
  return base + state;
}

void TFormLibraryDocumentWizard::FillRevisionList() {
  // Taken before ClearItems, which drops the rows; the nodes themselves remain and identify the
  // same revisions in the new list.
  std::vector<TXMLNode> selected = SelectedRevisions();
  ListViewRevisions->BeginUpdate();
  ListViewRevisions->ClearItems();
  for (const TXMLNode& revision : FModel.ListedRevisions()) {
    TListItem* item = ListViewRevisions->AddItem(revision.GetAttribute("revision"));
    item->AddSubItem(LibraryFileNamePart(revision.GetAttribute("filename")));
    item->AddSubItem(NameOf(revision, "firstname", "revisedbyfirstname") + " " +
                     NameOf(revision, "lastname", "revisedbylastname"));
    item->AddSubItem(LibraryLocalTimeText(revision.GetAttribute("revisiondatetime")));
    item->SetImageIndex(RevisionImage(revision));
    item->SetData(std::make_shared<TXMLNode>(revision));
  }
  ListViewRevisions->EndUpdate();
  for (int i = 0; i < ListViewRevisions->ItemCount(); ++i) {
    TListItem* item = ListViewRevisions->Items(i);
    // Rows are matched by node, not by index, so the selection survives revisions being added or
    // left out. A revision no longer listed simply loses its selection.
    if (std::find(selected.begin(), selected.end(), RevisionOfItem(item)) != selected.end()) item->SetSelected(true);
  }
  UpdateRevisionActions();
}

TXMLNode TFormLibraryDocumentWizard::RevisionOfItem(const TListItem* item) const { return NodeOfItem(item); }

TXMLNode TFormLibraryDocumentWizard::SelectedRevision() const { return NodeOfItem(ListViewRevisions->Selected()); }

std::vector<TXMLNode> TFormLibraryDocumentWizard::SelectedRevisions() const {
  std::vector<TXMLNode> selected;
  for (int index : ListViewRevisions->SelectedIndexes())
    if (const TXMLNode revision = NodeOfItem(ListViewRevisions->Items(index))) selected.push_back(revision);
  return selected;
}

// The states come from the single node of SelectedRevision even when several rows are selected;
// with none selected the model is given an empty node.
void TFormLibraryDocumentWizard::UpdateRevisionActions() {
  const TXMLNode selected = SelectedRevision();
  const TRevisionActionStates states =
      FModel.RevisionActions(selected, LibrarySubdomainPermission(PermissionTakeOverLocks));
  ActionAddRevision->SetEnabled(states.AddRevision);
  ActionOpenFile->SetEnabled(states.OpenFile);
  ActionCurrentRevision->SetEnabled(states.CurrentRevision);
  ActionLockUnlock->SetEnabled(states.LockUnlock);
  ActionDeleteRevision->SetEnabled(states.DeleteRevision);
  ActionDocumentProperties->SetEnabled(states.DocumentProperties);
  ActionViewTemplates->SetEnabled(states.ViewTemplates);
  ActionLockUnlock->SetCaption(Tr(TLibraryDocumentWizardModel::LockCaptionLiteral(selected)));
}

// A lock held by someone else stops a new revision unless the user may take over locks, and then
// only after a confirmation. AppendRevision runs only once the dialog has been accepted.
void TFormLibraryDocumentWizard::ActionAddRevisionExecute() {
  if (const TXMLNode locked = FModel.RevisionLockedByOther()) {
    const std::string first = NameOf(locked, "firstname", "revisedbyfirstname");
    const std::string last = NameOf(locked, "lastname", "revisedbylastname");
    if (!LibrarySubdomainPermission(PermissionTakeOverLocks))
      throw EQuarnelError(Format(Tr(SErrorRevisionLocked), {first, last}));
    if (MessageDlg(Format(Tr(SPromptRevisionLocked), {first, last}), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
      return;
  }
  auto dialog = CreateForm<TFormLibraryDocumentAddRevision>(this);
  if (!dialog->Execute(FModel.NewRevisionXml(), FFileTypeSet, FReportTemplates)) return;
  const TXMLNode revision = FModel.AppendRevision(dialog->GetRevisionXML());
  FillRevisionList();
  // Leaves just the new revision selected, undoing the old selection that FillRevisionList
  // restored.
  for (int i = 0; i < ListViewRevisions->ItemCount(); ++i)
    ListViewRevisions->Items(i)->SetSelected(RevisionOfItem(ListViewRevisions->Items(i)) == revision);
  SetChanged();
  UpdateRevisionActions();
}

void TFormLibraryDocumentWizard::ActionOpenFileExecute() {
  const TXMLNode revision = SelectedRevision();
  if (!revision) return;
  // A revision with an id goes through SaveRevisionAs; one without an id is opened straight from
  // the path in its filename attribute.
  if (revision.HasAttribute("librarydocumentrevisionid"))
    SaveRevisionAs(revision, true);
  else
    ShellOpen(revision.GetAttribute("filename"));
}

// The templates prompt follows only for KindDocument, and after the change has been recorded, so
// answering No still keeps the new current revision.
void TFormLibraryDocumentWizard::ActionCurrentRevisionExecute() {
  FModel.SetCurrent(SelectedRevisions());
  FillRevisionList();
  SetChanged();
  if (FModel.Kind() == TLibraryDocumentWizardModel::KindDocument &&
      MessageDlg(Tr(SUpdateTemplatesPrompt), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes)
    ViewTemplates(true);
}

void TFormLibraryDocumentWizard::ActionLockUnlockExecute() {
  FModel.ToggleLocks(SelectedRevisions());
  FillRevisionList();
  SetChanged();
}

void TFormLibraryDocumentWizard::ActionDeleteRevisionExecute() {
  const TXMLNode revision = SelectedRevision();
  if (!revision) return;
  // The result is not used, so a refusal has to come as an exception. Checking before the prompt
  // means the user is not asked to confirm a deletion that would then be refused.
  FModel.CheckDeletable(revision, LibrarySubdomainPermission(PermissionTakeOverLocks));
  if (MessageDlg(Tr(SPromptDeleteRevision) + "\n" + "You cannot undo this action!", TMsgDlgType::mtWarning,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FModel.DeleteRevision(revision);
  FillRevisionList();
  SetChanged();
}

void TFormLibraryDocumentWizard::ActionDocumentPropertiesExecute() {
  auto dialog = CreateForm<TFormLibraryDocumentProperties>(this);
  if (!dialog->Execute(FModel.Item().Xml(), FModel.Has(lrModify))) return;
  const TXMLNode changed = LoadXML(dialog->GetDocumentXML());
  // Only these two attributes are taken over from the dialog's parsed copy. Replacing the whole
  // element would detach the revision nodes that the list rows hold.
  CopyAttribute(changed, "name", FModel.Item());
  CopyAttribute(changed, "description", FModel.Item());
  SetChanged();
}

// Update mode asks about all revisions of the model, viewing only about the selected one. The
// method does not call SetChanged; in update mode ActionCurrentRevisionExecute has already done
// so.
void TFormLibraryDocumentWizard::ViewTemplates(bool updateMode) {
  const std::vector<TXMLNode> revisions =
      updateMode ? FModel.Revisions() : std::vector<TXMLNode>{SelectedRevision()};
  std::string templatesXml;
  {
    IQuarnelPrompt& prompt = QuarnelPrompt();
    prompt.ShowWait(Tr("_CWaitCaption|Please Wait"), Tr("_CWaitLocating|Locating templates. . ."), 0, false);
    // Hides the wait window when the block is left, also when the server call throws.
    struct THide {
      IQuarnelPrompt& Prompt;
      ~THide() { Prompt.HideWait(); }
    } hide{prompt};
    bool any = false;
    // If no revision has an id, or nothing is selected, the server is not asked and the user gets
    // the no-templates message.
    for (const TXMLNode& revision : revisions) any = any || (revision && revision.HasAttribute("librarydocumentrevisionid"));
    if (any) {
      const TXMLNode answer = GQuarnelServer->ParseReply(
          GQuarnelServer->SendRequest(TLibraryDocumentWizardModel::TemplatesRequestXml(revisions)));
      if (answer && answer.HasChildNodes()) templatesXml = answer.Xml();
    }
  }
  if (templatesXml.empty()) {
    ShowMessage(Tr(SNoTemplatesPrompt));
    return;
  }
  auto dialog = CreateForm<TFormLibraryDocumentTemplates>(this);
  if (!dialog->Execute(templatesXml, FModel.Item().Xml(), updateMode)) return;
  // One list travels with the item: a later choice replaces an earlier one.
  for (TXMLNode child = FModel.Item().FirstChild(); child;) {
    // Fetched before RemoveChild, since a removed node no longer leads to its siblings.
    const TXMLNode next = child.NextSibling();
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:questionnairetemplates")
      FModel.Item().RemoveChild(child);
    child = next;
  }
  AppendNodeCopy(LoadXML(dialog->GetTemplateXML()), FModel.Item());
}

// ---- Permissions ---------------------------------------------------------------------------------

bool TFormLibraryDocumentWizard::CustomPermissions() const { return RadioButtonCustomPermissions->isChecked(); }

void TFormLibraryDocumentWizard::SetCustomChoice(bool custom) {
  RadioButtonCustomPermissions->setChecked(custom);
  RadioButtonDefaultPermissions->setChecked(!custom);
}

// Rebuilds the visible rows from the model. Hidden rows are skipped, so FModelRows records each
// visible row's 1-based number in the model; if the second of four rows is hidden, it holds 1, 3,
// 4. FRows and FModelRows must stay the same length.
void TFormLibraryDocumentWizard::FillPermissionGrid() {
  const bool custom = CustomPermissions();
  StringGridPermissions->setEnabled(custom);
  FRows.clear();
  FModelRows.clear();
  const std::vector<TPermissionRow> rows = FModel.PermissionRows(custom);
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].Hidden) {
      FRows.push_back(rows[i]);
      FModelRows.push_back(static_cast<int>(i) + 1);
    }
  StringGridPermissions->SetRowCount(1 + static_cast<int>(FRows.size()));
  StringGridPermissions->InvalidateGrid();
  UpdatePermissionActions(StringGridPermissions->Row());
}

void TFormLibraryDocumentWizard::UpdatePermissionActions(int row) {
  const bool mayChange = CustomPermissions() && FModel.Has(lrChangePermissions);
  ActionAddPermissions->SetEnabled(mayChange);
  // Only rows past the first three of the model can be deleted. The test uses the model's number:
  // with 1, 3, 4 in FModelRows, grid row 3 is model row 4 and can be deleted, though its grid
  // number is 3.
  ActionDeletePermissions->SetEnabled(mayChange && row >= 1 && row <= static_cast<int>(FRows.size()) &&
                                      FModelRows[row - 1] > 3);
}

// Returns -1 outside the rights cells, otherwise 1 for checked plus 2 for read-only. With mask 5,
// columns 1 and 3 are checked and column 2 is not; if the row is read-only, column 3 gives 1 + 2 =
// 3.
int TFormLibraryDocumentWizard::PermissionCell(int col, int row) const {
  if (col < 1 || col > RightsColumns || row < 1 || row > static_cast<int>(FRows.size())) return -1;
  const TPermissionRow& entry = FRows[row - 1];
  const bool checked = (entry.Mask & (1 << (col - 1))) != 0;
  const bool readOnly = entry.ReadOnly || !StringGridPermissions->isEnabled();
  return (checked ? 1 : 0) + (readOnly ? 2 : 0);
}

std::string TFormLibraryDocumentWizard::PermissionRowCaption(int row) const {
  if (row == 0) return {};
  if (row < 1 || row > static_cast<int>(FRows.size())) return {};
  return FRows[row - 1].Caption;
}

void TFormLibraryDocumentWizard::ClickPermissionCell(int col, int row) {
  const int state = PermissionCell(col, row);
  // 0 and 1 are the writable states. Passing this test also proves that row is in range, so
  // FModelRows[row - 1] is valid.
  if (state != 0 && state != 1) return;
  if (FModel.ClickPermissionCell(CustomPermissions(), col, FModelRows[row - 1])) SetChanged();
  FillPermissionGrid();
}

void TFormLibraryDocumentWizard::DrawPermissionCell(int col, int row, const QRect& rect, QPainter& painter) {
  const QPalette& colours = StringGridPermissions->palette();
  const bool fixed = row == 0 || col == 0;
  painter.fillRect(rect, fixed ? colours.color(QPalette::Button)
                               : (StringGridPermissions->isEnabled() ? colours.color(QPalette::Base)
                                                                     : colours.color(QPalette::Button)));
  if (row == 0 || col == 0) {
    const std::string text = row == 0 ? (col == 0 ? std::string() : Tr(RightCaptions[col - 1]))
                                      : PermissionRowCaption(row);
    const QString shown =
        painter.fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight, rect.width() - 4);
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, shown);
    return;
  }
  const int state = PermissionCell(col, row);
  if (state < 0) return;
  // States 0 to 3 use icons 1 to 4. Subtracting 8 below centres the 16 pixel picture in the cell.
  const QPixmap picture = FCheckImages->Icon(state + 1).pixmap(16, 16);
  painter.drawPixmap(rect.center().x() - 8, rect.center().y() - 8, picture);
}

// The radio button has already switched when the click arrives, so a refusal must switch it back
// to custom.
void TFormLibraryDocumentWizard::RadioButtonDefaultPermissionsClick() {
  if (FLoading) return;
  if (MessageDlg(Tr(SWarningResetPermissions), TMsgDlgType::mtWarning,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) {
    SetCustomChoice(true);
    return;
  }
  SetCustomChoice(false);
  FModel.ResetToInherited();
  FillPermissionGrid();
  SetChanged();
}

// The inherited permissions are copied before the refill, so that the grid shows the custom rows
// resulting from the copy.
void TFormLibraryDocumentWizard::RadioButtonCustomPermissionsClick() {
  if (FLoading) return;
  SetCustomChoice(true);
  FModel.CopyInheritedToCustom();
  FillPermissionGrid();
  SetChanged();
}

void TFormLibraryDocumentWizard::ActionAddPermissionsExecute() {
  std::unique_ptr<ICompanyPicker> picker = CreateCompanyPicker();
  std::string users;
  if (!picker->SelectCompaniesOrUsers(cpmPickUsers, users) || users.empty()) return;
  bool added = false;
  try {
    added = FModel.AddUsers(users);
  } catch (...) {
    // The users added before the refused one stay.
    FillPermissionGrid();
    SetChanged();
    throw;
  }
  // When AddUsers reports that nothing was added, neither the grid nor the change flag is touched.
  if (!added) return;
  SetChanged();
  FillPermissionGrid();
}

void TFormLibraryDocumentWizard::ActionDeletePermissionsExecute() {
  const int row = StringGridPermissions->Row();
  // Repeats the row test of UpdatePermissionActions, which also keeps the indexing below in range.
  // FRows is read before FillPermissionGrid clears it.
  if (row < 1 || row > static_cast<int>(FRows.size()) || FModelRows[row - 1] <= 3) return;
  if (!FModel.DeleteUser(FRows[row - 1].UserId)) return;
  SetChanged();
  FillPermissionGrid();
}
