// The project search panel.

#include "client/shell/ui/UnitFormEventSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitTarvixBrowserProjectCommands.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"

namespace {

// Has to equal the namespace bound to "qn" in BuildSearchRequest and in the selection namespaces;
// otherwise the keyword elements would belong to another vocabulary than their parent.
constexpr const char* QuarnelNodeNamespace = "quarnel-node-2.2";

// One line of the date combo: its caption and the request attributes for the earliest and latest
// date.
struct TDateKind {
  const char* Caption;
  const char* Lower;
  const char* Upper;
};
// The row number is the combo's item index, since the constructor adds the captions in this order.
// The two bound functions check against a fixed count of four, which has to change along with the
// rows.
constexpr TDateKind DateKinds[] = {
    {"Creation Date", "createdafter", "createdbefore"},
    {"Publish Date", "publishedafter", "publishedbefore"},
    {"Live Event Start Date", "occurredafter", "occurredbefore"},
    {"Close Date", "closedafter", "closedbefore"},
};

// The classification combo fetches its lines when it opens.
class TClassificationComboBox : public TComboBox {
public:
  using TComboBox::TComboBox;
  std::function<void()> OnDropDown;

protected:
  // The handler runs before the base class opens the list, so the lines it adds are already in the
  // popup.
  void showPopup() override {
    if (OnDropDown) OnDropDown();
    TComboBox::showPopup();
  }
};

// Pairs BeginUpdate with EndUpdate for a scope, also when an exception leaves it. Copying is ruled
// out because a copy would call EndUpdate a second time. The list has to outlive the object.
class TListUpdate {
public:
  explicit TListUpdate(TListView* list) : FList(list) { FList->BeginUpdate(); }
  ~TListUpdate() { FList->EndUpdate(); }
  TListUpdate(const TListUpdate&) = delete;
  TListUpdate& operator=(const TListUpdate&) = delete;

private:
  TListView* FList;
};

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// A category's caption with the names of its ancestors up to the classes element.
std::string CategoryPath(const TXMLNode& category) {
  // For "Cars" inside "Vehicles" directly below the classes element this gives "Vehicles\Cars".
  // The walk also stops at the document node, which is not an element, if no classes element is
  // met.
  std::string path = category.GetAttribute("name");
  for (TXMLNode parent = category.ParentNode(); parent && parent.NodeType() == NODE_ELEMENT;
       parent = parent.ParentNode()) {
    if (parent.BaseName() == "subdomainclasses") break;
    path = parent.GetAttribute("name") + "\\" + path;
  }
  return path;
}

}  // namespace

// Builds the panel from top to bottom, then connects the events, then sets the starting state. The
// host may be null: the places that select a project check for it first.
TFrameEventSearch::TFrameEventSearch(QWidget* parent, IEventSearchHost* host) : TQuarnelFrame(parent), FHost(host) {
  SetName("FrameEventSearch");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroller = new QScrollArea(this);
  scroller->setObjectName("PageScroller");
  scroller->setWidgetResizable(true);
  outer->addWidget(scroller);
  auto* panel = new TPanel(scroller, "PanelSearch");
  scroller->setWidget(panel);
  auto* grid = new QGridLayout(panel);

  int row = 0;
  // The label and edit come in as references to the member pointers, which are filled here. The
  // buddy makes the letter after "&" in the caption move the focus to the edit.
  auto addEdit = [&](QLabel*& label, const char* labelName, const char* caption, QLineEdit*& edit,
                     const char* editName) {
    label = new QLabel(QString::fromUtf8(caption), panel);
    label->setObjectName(labelName);
    edit = new QLineEdit(panel);
    edit->setObjectName(editName);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
  };
  addEdit(LabelEventID, "LabelEventID", "Project &ID:", EditEventID, "EditEventID");
  addEdit(LabelAttendeeFirstName, "LabelAttendeeFirstName", "Attendee &First Name:", EditAttendeeFirstName,
          "EditAttendeeFirstName");
  addEdit(LabelAttendeeLastName, "LabelAttendeeLastName", "&Last Name:", EditAttendeeLastName, "EditAttendeeLastName");
  addEdit(LabelAttendeeCompanyName, "LabelAttendeeCompanyName", "Attendee Co&mpany:", EditAttendeeCompanyName,
          "EditAttendeeCompanyName");
  addEdit(LabelKeywords, "LabelKeywords", "&Keywords:", EditKeywords, "EditKeywords");

  LabelClassification = new QLabel("&Classification:", panel);
  LabelClassification->setObjectName("LabelClassification");
  // OnDropDown exists only in the derived class, so it is set through this local pointer before
  // the member takes the combo as a plain TComboBox.
  auto* classification = new TClassificationComboBox(panel, "ComboBoxClassification");
  classification->OnDropDown = [this] { ComboBoxClassificationDropDown(); };
  ComboBoxClassification = classification;
  ComboBoxClassification->SetStyle(TComboBoxStyle::csDropDownList);
  LabelClassification->setBuddy(ComboBoxClassification);
  grid->addWidget(LabelClassification, row, 0);
  grid->addWidget(ComboBoxClassification, row++, 1);

  LabelDateSearch = new QLabel("&Date Search:", panel);
  LabelDateSearch->setObjectName("LabelDateSearch");
  ComboBoxDateSearch = new TComboBox(panel, "ComboBoxDateSearch");
  ComboBoxDateSearch->SetStyle(TComboBoxStyle::csDropDownList);
  for (const TDateKind& kind : DateKinds) ComboBoxDateSearch->AddItem(kind.Caption);
  LabelDateSearch->setBuddy(ComboBoxDateSearch);
  grid->addWidget(LabelDateSearch, row, 0);
  grid->addWidget(ComboBoxDateSearch, row++, 1);

  auto addDate = [&](QCheckBox*& box, const char* boxName, const char* caption, QDateEdit*& picker,
                     const char* pickerName) {
    box = new QCheckBox(QString::fromUtf8(caption), panel);
    box->setObjectName(boxName);
    picker = new QDateEdit(QDate::currentDate(), panel);
    picker->setObjectName(pickerName);
    picker->setCalendarPopup(true);
    // A picker stays disabled until its box is ticked; OccurredChanged then enables it if
    // searching is allowed.
    picker->setEnabled(false);
    grid->addWidget(box, row, 0);
    grid->addWidget(picker, row++, 1);
  };
  addDate(CheckBoxOccurredAfter, "CheckBoxOccurredAfter", "Occurred &After:", EditOccurredAfter, "EditOccurredAfter");
  addDate(CheckBoxOccurredBefore, "CheckBoxOccurredBefore", "Occurred &Before:", EditOccurredBefore,
          "EditOccurredBefore");

  auto* buttons = new QHBoxLayout();
  ButtonSearch = new TButton(panel, "ButtonSearch", "&Search");
  ButtonClear = new TButton(panel, "ButtonClear", "Clea&r");
  ButtonCopySearchResults = new TButton(panel, "ButtonCopySearchResults");
  ButtonCopySearchResults->setToolTip(" Copy search results to clipboard");
  buttons->addWidget(ButtonSearch);
  buttons->addWidget(ButtonClear);
  buttons->addWidget(ButtonCopySearchResults);
  grid->addLayout(buttons, row++, 0, 1, 2);

  ListView = new TListView(panel, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetReadOnly(true);
  ListView->AddColumn("Name", 160);
  ListView->AddColumn("Start Date", 80);
  grid->addWidget(ListView, row++, 0, 1, 2);

  // Events.
  for (QLineEdit* edit : {EditEventID, EditAttendeeFirstName, EditAttendeeLastName, EditAttendeeCompanyName,
                          EditKeywords}) {
    // textChanged also fires when the program changes the text, so the buttons follow when
    // ButtonClearClick empties the fields. The connections are made after the buttons exist
    // because UpdateButtons uses them.
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      // Enter obeys the same condition as the button, so it cannot start a search without a
      // criterion.
      if (ButtonSearch->isEnabled()) ButtonSearch->Click();
    });
  }
  for (QDateEdit* picker : {EditOccurredAfter, EditOccurredBefore})
    connect(picker, &QDateEdit::dateChanged, this, [this] { UpdateButtons(); });
  connect(ComboBoxClassification, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
  connect(CheckBoxOccurredAfter, &QCheckBox::toggled, this, [this] { OccurredChanged(); });
  connect(CheckBoxOccurredBefore, &QCheckBox::toggled, this, [this] { OccurredChanged(); });
  ButtonSearch->OnClick = [this](TButton*) { ButtonSearchClick(); };
  ButtonClear->OnClick = [this](TButton*) { ButtonClearClick(); };
  ButtonCopySearchResults->OnClick = [this](TButton*) { ButtonCopySearchResultsClick(); };
  ListView->OnDblClick = [this](TListView*) { ListViewDblClick(); };
  ListView->OnColumnClick = [this](TListView*, int column) { ListViewColumnClick(column); };

  ComboBoxDateSearch->SetItemIndex(0);
  ResetClassifications();
  UpdateButtons();
  UpdateListView();
}

TFrameEventSearch::~TFrameEventSearch() = default;

// An index outside 0 to 3, such as the -1 of a combo without a selection, falls back to the
// creation date: -1 gives "createdafter" and 2 gives "occurredafter".
const char* TFrameEventSearch::DateLowerBoundAttribute(int index) {
  return index >= 0 && index < 4 ? DateKinds[index].Lower : DateKinds[0].Lower;
}

// Uses the same rows and the same fallback as the lower bound, so one index yields a matching
// pair: 2 gives "occurredbefore".
const char* TFrameEventSearch::DateUpperBoundAttribute(int index) {
  return index >= 0 && index < 4 ? DateKinds[index].Upper : DateKinds[0].Upper;
}

// ---- State --------------------------------------------------------------------------------------

void TFrameEventSearch::SetConnection(const std::string& caption) {
  // Another connection has its own classifications, so the cached ones are dropped and fetched
  // again at the next drop-down. The comparison has to come before FConnection takes the new
  // caption.
  if (caption != FConnection) {
    FSubdomainInfo.Clear();
    ResetClassifications();
  }
  FConnection = caption;
  UpdateListView();
}

void TFrameEventSearch::SetSubdomain(const std::string& name) {
  // "default" in any letter case is stored as an empty name, so both spellings of that subdomain
  // compare equal in UpdateListView.
  FSubdomain = SameText(name, "default") ? std::string() : name;
  UpdateListView();
}

void TFrameEventSearch::SetSearchEnabled(bool allowed) {
  FSearchAllowed = allowed;
  for (QWidget* control : std::initializer_list<QWidget*>{EditEventID, EditAttendeeFirstName, EditAttendeeLastName,
                                                          EditAttendeeCompanyName, EditKeywords,
                                                          ComboBoxClassification})
    EnableEditControl(control, allowed);
  CheckBoxOccurredAfter->setEnabled(allowed);
  CheckBoxOccurredBefore->setEnabled(allowed);
  // A picker needs both the permission and its ticked box; allowing the search again does not
  // enable the picker of an unticked box.
  EditOccurredAfter->setEnabled(allowed && CheckBoxOccurredAfter->isChecked());
  EditOccurredBefore->setEnabled(allowed && CheckBoxOccurredBefore->isChecked());
  UpdateListView();
  UpdateButtons();
}

// The combo's lines and FClassificationIds run in parallel: index 0 is any classification with an
// empty id, index 1 is none with "-1". Whoever adds a line has to add its id too, or
// BuildSearchRequest sends the wrong one.
void TFrameEventSearch::ResetClassifications() {
  FClassificationIds.clear();
  ComboBoxClassification->clear();
  ComboBoxClassification->AddItem(TranslatedText(SOptionAnyClassification));
  FClassificationIds.push_back("");
  ComboBoxClassification->AddItem(TranslatedText(SOptionNoClassification));
  FClassificationIds.push_back("-1");
  ComboBoxClassification->SetItemIndex(0);
}

void TFrameEventSearch::OccurredChanged() {
  EditOccurredAfter->setEnabled(FSearchAllowed && CheckBoxOccurredAfter->isChecked());
  EditOccurredBefore->setEnabled(FSearchAllowed && CheckBoxOccurredBefore->isChecked());
  UpdateButtons();
}

// Searching needs at least one criterion. A classification counts from item 1 on, because item 0
// means any; the date kind alone does not count, since it has no effect until one of the date
// boxes is ticked.
void TFrameEventSearch::UpdateButtons() {
  const bool criterion = !Text(EditEventID).empty() || !Text(EditAttendeeFirstName).empty() ||
                         !Text(EditAttendeeLastName).empty() || !Text(EditAttendeeCompanyName).empty() ||
                         !Text(EditKeywords).empty() || CheckBoxOccurredAfter->isChecked() ||
                         CheckBoxOccurredBefore->isChecked() || ComboBoxClassification->ItemIndex() > 0;
  ButtonSearch->setEnabled(FSearchAllowed && criterion);
  ButtonClear->setEnabled(ButtonSearch->isEnabled() || (FSearchAllowed && FHasResults));
  ButtonCopySearchResults->setEnabled(FHasResults);
}

// Results can be used only while the panel points at the place they were found. After a search on
// connection A, switching to B disables the list, and going back to A enables it again with its
// lines still there.
void TFrameEventSearch::UpdateListView() {
  // The subdomain "default" is kept as empty, so only the connection must be named.
  ListView->setEnabled(FSearchAllowed && FHasResults && !FSearchConnection.empty() &&
                       FSearchConnection == FConnection && FSearchSubdomain == FSubdomain);
}

// ---- Classifications ------------------------------------------------------------------------------

void TFrameEventSearch::ComboBoxClassificationDropDown() {
  THourglass hourglass;
  // Fetched once and kept until SetConnection sees another caption. An empty answer is not
  // remembered, so the next drop-down asks again.
  if (!FSubdomainInfo) {
    FSubdomainInfo = GetSubdomainInfo();
    if (FSubdomainInfo) SetDocumentSelectionNamespaces(FSubdomainInfo.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  }
  // The caption has to be read before the reset, which empties the combo.
  const std::string current = ComboBoxClassification->Text();
  ResetClassifications();
  if (FSubdomainInfo) {
    // The double slash finds categories at any depth, and CategoryPath makes the nesting visible
    // in one flat list. The "qn" prefix works because it was bound to the document after fetching.
    for (const TXMLNode& category : FSubdomainInfo.SelectNodes("qn:subdomainclasses//qn:subdomaincategory")) {
      ComboBoxClassification->AddItem(CategoryPath(category));
      FClassificationIds.push_back(category.GetAttribute("subdomaincategoryid"));
    }
  }
  // The choice is found again by its caption; if that line no longer exists, findText gives -1 and
  // the selection returns to item 0.
  const int index = ComboBoxClassification->findText(QString::fromStdString(current));
  ComboBoxClassification->SetItemIndex(index >= 0 ? index : 0);
}

// ---- Searching ------------------------------------------------------------------------------------

std::string TFrameEventSearch::BuildSearchRequest() const {
  // Built as a document: every criterion is an attribute value, escaped by the writer.
  const TXMLNode search = LoadXML("<qn:eventsearch xmlns:qn=\"quarnel-node-2.2\" />");
  SetAttribute(search, "eventid", Text(EditEventID));
  SetAttribute(search, "firstname", Text(EditAttendeeFirstName));
  SetAttribute(search, "lastname", Text(EditAttendeeLastName));
  SetAttribute(search, "companyname", Text(EditAttendeeCompanyName));
  const int classification = ComboBoxClassification->ItemIndex();
  // Item 0 adds no classification to the request, while item 1 sends "-1". The upper check keeps
  // the index within the id list.
  if (classification > 0 && classification < static_cast<int>(FClassificationIds.size()))
    SetAttribute(search, "subdomaincategoryid", FClassificationIds[static_cast<size_t>(classification)]);

  std::string keywords = Text(EditKeywords);
  // Commas and semicolons become spaces, so "red, blue;green" turns into "red  blue green" and
  // yields three keywords. The double space makes an empty piece, which the length check below
  // skips.
  for (char& c : keywords)
    if (c == ',' || c == ';') c = ' ';
  // Input made up of separators alone, such as ", ;", adds neither keywords nor the two flags that
  // go with them.
  if (!Trim(keywords).empty()) {
    size_t start = 0;
    while (start < keywords.size()) {
      size_t end = keywords.find(' ', start);
      // The last word has no space after it, so the end of the text closes it; start then lies
      // past the end and the loop stops.
      if (end == std::string::npos) end = keywords.size();
      if (end > start) {
        const TXMLNode keyword = AppendElementNS(search, "qn:keyword", "", QuarnelNodeNamespace);
        keyword.SetAttribute("keyword", keywords.substr(start, end - start));
      }
      start = end + 1;
    }
    search.SetAttribute("searcheventname", "1");
    search.SetAttribute("searchlotnames", "1");
  }
  const int kind = ComboBoxDateSearch->ItemIndex();
  // The date kind names the attribute and the box decides whether it is sent. With kind 1 and both
  // boxes ticked the request has "publishedafter" and "publishedbefore".
  if (CheckBoxOccurredAfter->isChecked())
    search.SetAttribute(DateLowerBoundAttribute(kind), PickerDateAsUTC(EditOccurredAfter));
  if (CheckBoxOccurredBefore->isChecked())
    search.SetAttribute(DateUpperBoundAttribute(kind), PickerDateAsUTC(EditOccurredBefore));
  return search.Xml();
}

void TFrameEventSearch::ButtonSearchClick() {
  // Remembers where the search was made, so that UpdateListView can tell whether the results still
  // belong to the current connection and subdomain.
  FSearchConnection = FConnection;
  FSearchSubdomain = FSubdomain;
  const std::string request = BuildSearchRequest();
  TQuarnelServer& session = GlobalSession();
  FReply = session.ParseReply(session.SendRequest(request));
  // The prefix has to be bound before ShowResults selects "qn:event" nodes. A missing reply is
  // passed over here and ends as the line for no results.
  if (FReply) SetDocumentSelectionNamespaces(FReply.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  ShowResults();
  // Comes after ShowResults, which sets the FHasResults that the Clear and Copy buttons depend on.
  UpdateButtons();
}

void TFrameEventSearch::ShowResults() {
  {
    // The inner block ends the list's update before UpdateListView runs at the end of the method.
    TListUpdate update(ListView);
    ListView->ClearItems();
    const std::string wantedId = Text(EditEventID);
    if (FReply) {
      // The "or-self" part also catches a reply whose top element is itself the event.
      for (const TXMLNode& event : FReply.SelectNodes("descendant-or-self::qn:event")) {
        TListItem* item = ListView->AddItem(
            Format("%s: %s", {event.GetAttribute("eventid"), event.GetAttribute("name")}));
        SetListItemXml(item, event);
        item->SetImageIndex(0);
        // The sub items are the local date for display, the name, and the start time as received.
        // The list has two columns; the later sub items serve ListViewCompare, because ISO times
        // of one form sort by time as text and local dates may not.
        const std::string start = event.GetAttribute("starttime");
        item->AddSubItem(start.empty() ? std::string()
                                       : FormatDateTime("ddddd", UTCToLocalDateTime(ISOToDateTime(start))));
        item->AddSubItem(event.GetAttribute("name"));
        item->AddSubItem(start);
        // A search for an exact project id goes straight to that project, without waiting for a
        // double click.
        if (FHost && !wantedId.empty() && event.GetAttribute("eventid") == wantedId)
          FHost->SelectProjectById(event.GetAttribute("internaleventid"), true);
      }
    }
    // Counted before the line for no results is added; otherwise that line would pass for a result
    // and enable copying and the list.
    FHasResults = ListView->ItemCount() > 0;
    if (!FHasResults) {
      TListItem* item = ListView->AddItem(TranslatedText(SCaptionNoResults));
      item->SetImageIndex(-1);
      item->AddSubItem("");
    }
  }
  UpdateListView();
}

void TFrameEventSearch::ButtonClearClick() {
  {
    TListUpdate update(ListView);
    ListView->ClearItems();
  }
  // Reset before the fields are emptied, because their change signals call UpdateButtons, which
  // reads this flag.
  FHasResults = false;
  for (QLineEdit* edit : {EditEventID, EditAttendeeFirstName, EditAttendeeLastName, EditAttendeeCompanyName,
                          EditKeywords})
    edit->clear();
  CheckBoxOccurredAfter->setChecked(false);
  CheckBoxOccurredBefore->setChecked(false);
  UpdateButtons();
  UpdateListView();
}

// ---- The result list ------------------------------------------------------------------------------

void TFrameEventSearch::ListViewDblClick() {
  // Without a selected line or a host there is nothing to open; a line that carries no event is
  // skipped below.
  TListItem* item = ListView->Selected();
  if (!item || !FHost) return;
  const TXMLNode event = GetListItemXml(item);
  if (event) FHost->SelectProjectById(event.GetAttribute("internaleventid"), true);
}

// Column 0 sorts by key 2, the name without the id in front, and column 1 by key 3, the start time
// as received. Clicking the same column again reverses the order; changing to the other starts
// ascending.
void TFrameEventSearch::ListViewColumnClick(int column) {
  const int key = column == 0 ? 2 : 3;
  FAscending = key == FSortKey ? !FAscending : true;
  FSortKey = key;
  SortItems();
}

// The key counts sub items from 1, so key 2 reads SubItem(1). A key below 1 means no sorting:
// everything compares equal and the order stays. Letter case is ignored.
int TFrameEventSearch::ListViewCompare(const TListItem* item1, const TListItem* item2) const {
  if (FSortKey < 1) return 0;
  const int result = CompareText(item1->SubItem(FSortKey - 1), item2->SubItem(FSortKey - 1));
  return FAscending ? result : -result;
}

void TFrameEventSearch::SortItems() {
  struct TRow {
    std::string Caption;
    std::vector<std::string> SubItems;
    int Image;
    TXMLNode Xml;
    bool Selected;
  };
  std::vector<const TListItem*> order;
  for (int i = 0; i < ListView->ItemCount(); ++i) order.push_back(ListView->Items(i));
  // A stable sort keeps equal rows in their previous order, so sorting by date and then by name
  // leaves projects of the same name in date order.
  std::stable_sort(order.begin(), order.end(),
                   [this](const TListItem* a, const TListItem* b) { return ListViewCompare(a, b) < 0; });
  // The rows are copied out first, because ClearItems removes the items that the pointers in order
  // refer to.
  std::vector<TRow> rows;
  for (const TListItem* item : order)
    rows.push_back({item->Caption(), item->SubItems(), item->ImageIndex(), GetListItemXml(item), item->Selected()});
  TListUpdate update(ListView);
  ListView->ClearItems();
  for (const TRow& row : rows) {
    TListItem* item = ListView->AddItem(row.Caption);
    // The new item needs its event node again, or a double click on it would find no project to
    // select. The selection mark is carried over in the same way below.
    if (row.Xml) SetListItemXml(item, row.Xml);
    item->SetImageIndex(row.Image);
    for (const std::string& sub : row.SubItems) item->AddSubItem(sub);
    if (row.Selected) item->SetSelected(true);
  }
}

void TFrameEventSearch::ButtonCopySearchResultsClick() { CopyListViewToClipboard(*ListView); }
