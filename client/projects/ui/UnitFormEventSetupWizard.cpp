/*
 * Builds the pages of the project setup wizard and carries values between their controls and the
 * project XML in FDocument. FWizard holds the active page and the changed state and calls back
 * through its hooks: EnterPage fills a page from the XML, ValidatePage writes it back and may
 * refuse to leave. Prepare must succeed before the window is shown. While a page is being filled,
 * FFilling keeps the change handlers quiet. Other windows take part by adding widgets through
 * PageLayout and callbacks through SetPageHandler.
 */
#include "client/projects/ui/UnitFormEventSetupWizard.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/ui/UnitFrameClassificationSelect.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/projects/UnitAttendeeServices.h"
#include "client/projects/UnitEventSetupAttendees.h"
#include "client/projects/ui/UnitEventSetupLotsPage.h"
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string S(const QString& text) { return text.toStdString(); }

// The order is fixed by EventTypeIndex and EventTypeCode, which translate between a position in
// the type box and the stored event type. A new or moved entry has to be matched there.
const char* const EventTypeNames[] = {"Standard Reverse Auction", "Sealed Bid (Reverse)", "Standard Forward Auction",
                                      "Sealed Bid (Forward)",     "Dutch Auction",        "No Live Event"};
// The position becomes the radio button's id, and the project stores it plus one: "Bidder Letter
// Only" is button 1 and is saved as companydisplaytype 2. Reordering the texts would change the
// meaning of saved projects.
const char* const CompanyDisplayNames[] = {"Bidder Name (e.g. Smith Manufacturing)",
                                           "Bidder Letter Only (e.g. Bidder A)",
                                           "Bidders Do Not See Any Competitors"};
// Stored like the company display, as position plus one, so "Do not show any bid values" at
// position 2 is saved as biddisplaytype 3.
const char* const BidDisplayNames[] = {"Show all bid values", "Show winning bid value only",
                                       "Do not show any bid values"};
// Indexed by the page constants, so the order has to follow them; BuildPages names each sheet by
// its index.
const char* const PageNames[EventSetupPageCount] = {
    "TabSheetStart",          "TabSheetEventSetup",        "TabSheetProjectFields",
    "TabSheetEventClassification", "TabSheetEventSettings", "TabSheetLotsAndItems",
    "TabSheetDutchLotsAndItems",   "TabSheetAttendees",     "TabSheetTimeline"};

// Subdomain access flags.
constexpr int AccessLiveEvents = 0;
constexpr int AccessProjectManagement = 2;
constexpr int SchemaTypeProject = 3;
constexpr int ClassificationKindProjects = 3;

QLabel* Title(QWidget* parent, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 2);
  label->setFont(font);
  return label;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  return box;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

void SetFlag(const TXMLNode& node, const char* name, bool on) { node.SetAttribute(name, on ? "1" : "0"); }

// A display value stored as value - 1 (default when absent or not a number).
int StoredIndex(const TXMLNode& node, const char* name, int defaultValue, int offset) {
  int value = 0;
  // The default is a stored value and not an index, since the offset is taken off afterwards. With
  // offset 1, a stored "3" gives index 2 and an absent value with default 2 gives index 1.
  if (!TryStrToInt(GetAttribute(node, name), value)) value = defaultValue;
  return value - offset;
}

// A currency of the locale definitions as the savings captions show it: its code, a blank and
// its symbol when it has one; empty for none.
std::string CurrencyText(const std::string& currencyId) {
  if (currencyId.empty()) return {};
  const TXMLNode locale = LoadLocaleDefinitions();
  if (!locale) return {};
  EnsureQnSelection(locale);
  const TXMLNode node =
      locale.SelectSingleNode("qn:currencies/qn:currency[@currencyid = " + XPathStringLiteral(currencyId) + "]");
  std::string currency = GetAttribute(node, "currencycode");
  const std::string symbol = GetAttribute(node, "currencysymbol");
  // A code without a symbol is returned alone. A symbol without a code is dropped, and the result
  // is then empty.
  if (!currency.empty() && !symbol.empty()) currency += " " + symbol;
  return currency;
}

}  // namespace

// FDocument is created in the initializer list because FWizard and the lots page are both built on
// it. BuildPages has to run before the lots page is made, as that needs its sheet and its page
// layout. No project values are put into the controls here; that happens when a page is entered.
TFormEventSetupWizard::TFormEventSetupWizard(QWidget* owner)
    : TQuarnelForm(owner), FDocument(std::make_unique<TEventSetupDocument>()) {
  FWizard = std::make_unique<TEventSetupWizard>(*FDocument);
  SetName("FormEventSetupWizard");
  SetCaption(SCaptionEventSetupWizard);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);
  BuildPages();
  const TWizardButtonRow row = CreateWizardButtonRow(
      this, layout, EventSetupWizardHelpContext,
      {[this] { ActionBackExecute(); }, [this] { ActionBackUpdate(); }, [this] { ActionNextExecute(); },
       [this] { ActionNextUpdate(); }, [this] { ActionHelpExecute(); }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;

  TEventSetupPageHooks& hooks = FWizard->Hooks;
  // The hooks read the controls at the moment of the call, so the wizard sees the type and
  // workflow currently chosen on the pages, even before ValidatePage has stored them in the
  // project.
  hooks.Enter = [this](int page) { EnterPage(page); };
  hooks.Validate = [this](int page, bool forward) { return ValidatePage(page, forward); };
  hooks.ChosenEventType = [this] { return EventTypeCode(ComboBoxEventType->currentIndex()); };
  hooks.HasWorkflow = [this] { return CheckBoxHasWorkflow->isChecked(); };
  hooks.HasProjectFields = [this] { return HasProjectFields(); };

  // The lots-and-items page.
  LotsPage = new TEventSetupLotsPage(*FDocument, TabSheetLotsAndItems);
  PageLayout(PageLotsAndItems)->addWidget(LotsPage);
  // Goes straight to SetChanged and past the FFilling test, so a change the lots page reports
  // counts even while a page is being entered.
  LotsPage->OnChanged = [this] { FWizard->SetChanged(); };
  LotsPage->IsActivePage = [this] { return FWizard->ActivePage() == PageLotsAndItems; };
  // The empty second part is the Validate callback: ValidatePage tests for it and then lets the
  // page go. Another SetPageHandler call for this page would replace the Enter callback too.
  SetPageHandler(PageLotsAndItems, {[this] { LotsPage->EnterLotsPage(); }, {}});
}

TFormEventSetupWizard::~TFormEventSetupWizard() = default;

// Creates the controls of all pages once; the Enter methods later just refill them. Change
// handlers are connected at the end, when the controls they refer to exist.
void TFormEventSetupWizard::BuildPages() {
  FPageLayouts.resize(EventSetupPageCount, nullptr);
  TTabSheet* sheets[EventSetupPageCount];
  for (int page = 0; page < EventSetupPageCount; ++page) {
    sheets[page] = new TTabSheet(PageControl, PageNames[page]);
    // With the tabs hidden the user moves by Back and Next, which pass through FWizard and so
    // through the storing and checking of the page being left.
    sheets[page]->SetTabVisible(false);
  }
  TabSheetStart = sheets[PageStart];
  TabSheetEventSetup = sheets[PageEventSetup];
  TabSheetProjectFields = sheets[PageProjectFields];
  TabSheetEventClassification = sheets[PageEventClassification];
  TabSheetEventSettings = sheets[PageEventSettings];
  TabSheetLotsAndItems = sheets[PageLotsAndItems];
  TabSheetDutchLotsAndItems = sheets[PageDutchLotsAndItems];
  TabSheetAttendees = sheets[PageAttendees];
  TabSheetTimeline = sheets[PageTimeline];

  // Start: the wizard picture and the welcome text.
  {
    auto* start = new QHBoxLayout(TabSheetStart);
    ImageWizard = new QLabel(TabSheetStart);
    ImageWizard->setObjectName("ImageWizard");
    ImageWizard->setFixedWidth(160);
    ImageWizard->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    start->addWidget(ImageWizard);
    auto* texts = new QVBoxLayout();
    texts->addWidget(Title(TabSheetStart, "Create New Project Wizard"));
    auto* welcome = new QLabel(
        "This wizard guides you through the setup of a new sourcing project: its name and type, its "
        "classification and settings, its lots and items, the attendees and the timeline.\n\nClick Next to "
        "continue.",
        TabSheetStart);
    welcome->setWordWrap(true);
    texts->addWidget(welcome);
    texts->addStretch();
    start->addLayout(texts, 1);
  }

  // Setup.
  {
    auto* grid = new QGridLayout(TabSheetEventSetup);
    grid->addWidget(Title(TabSheetEventSetup, "Project Setup"), 0, 0, 1, 3);
    EditEventName = NewEdit(TabSheetEventSetup, "EditEventName");
    ComboBoxEventType = new QComboBox(TabSheetEventSetup);
    ComboBoxEventType->setObjectName("ComboBoxEventType");
    for (const char* name : EventTypeNames) ComboBoxEventType->addItem(name);
    EditShortCompanyName = NewEdit(TabSheetEventSetup, "EditShortCompanyName");
    EditLongCompanyName = NewEdit(TabSheetEventSetup, "EditLongCompanyName");
    ButtonSelectBuyer = new QPushButton("&Select...", TabSheetEventSetup);
    ButtonSelectBuyer->setObjectName("ButtonSelectBuyer");
    MemoEventDescription = new QPlainTextEdit(TabSheetEventSetup);
    MemoEventDescription->setObjectName("MemoEventDescription");
    CheckBoxDemo = NewCheckBox(TabSheetEventSetup, "CheckBoxDemo", "This is a &demonstration project");
    // A control spans columns 1 and 2 unless told otherwise. The short sponsor name passes a span
    // of 1, which leaves column 2 of row 3 free for the Select button. The buddy makes the
    // caption's shortcut key move the focus to the control.
    const auto row = [&](int r, const char* caption, QWidget* control, int span = 2) {
      auto* label = new QLabel(caption, TabSheetEventSetup);
      label->setBuddy(control);
      grid->addWidget(label, r, 0);
      grid->addWidget(control, r, 1, 1, span);
    };
    row(1, "Project &name:", EditEventName);
    row(2, "Project &type:", ComboBoxEventType);
    row(3, "Sponsor (&short name):", EditShortCompanyName, 1);
    grid->addWidget(ButtonSelectBuyer, 3, 2);
    row(4, "Sponsor (&long name):", EditLongCompanyName);
    row(5, "&Description:", MemoEventDescription);
    grid->addWidget(CheckBoxDemo, 6, 1, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    // Qt does not support exceptions that leave a slot, and the click opens a picker and parses
    // its answer, so the call goes through SafeCall.
    connect(ButtonSelectBuyer, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonSelectBuyerClick(); }); });
  }

  // Project fields: the subdomain's custom fields.
  {
    auto* fields = new QVBoxLayout(TabSheetProjectFields);
    fields->addWidget(Title(TabSheetProjectFields, "Project Fields"));
    FrameProjectFields = new TFrameQVSchemaInstanceInspector(TabSheetProjectFields);
    FrameProjectFields->setObjectName("FrameProjectFields");
    fields->addWidget(FrameProjectFields, 1);
    // Values typed into the custom fields share the change handler of the general pages, so they
    // too are ignored while a page is being filled.
    FrameProjectFields->OnValueChange = [this](QObject*) { EditEventNameChange(); };
  }

  // Classification.
  {
    auto* grid = new QGridLayout(TabSheetEventClassification);
    grid->addWidget(Title(TabSheetEventClassification, "Project Classification"), 0, 0, 1, 3);
    FrameClassificationSelect = new TFrameClassificationSelect(TabSheetEventClassification);
    FrameClassificationSelect->setObjectName("FrameClassificationSelect");
    grid->addWidget(FrameClassificationSelect, 1, 0, 1, 3);
    auto* statusLabel = new QLabel("Project &status:", TabSheetEventClassification);
    ComboBoxEventStatus = new QComboBox(TabSheetEventClassification);
    ComboBoxEventStatus->setObjectName("ComboBoxEventStatus");
    statusLabel->setBuddy(ComboBoxEventStatus);
    LabelEventStatusDescription = new QLabel(TabSheetEventClassification);
    LabelEventStatusDescription->setObjectName("LabelEventStatusDescription");
    grid->addWidget(statusLabel, 2, 0);
    grid->addWidget(ComboBoxEventStatus, 2, 1);
    grid->addWidget(LabelEventStatusDescription, 2, 2);
    LabelOriginalValue = new QLabel(TabSheetEventClassification);
    LabelOriginalValue->setObjectName("LabelOriginalValue");
    EditOriginalValue = NewEdit(TabSheetEventClassification, "EditOriginalValue");
    LabelProjectedSavings = new QLabel(TabSheetEventClassification);
    LabelProjectedSavings->setObjectName("LabelProjectedSavings");
    EditProjectedSavings = NewEdit(TabSheetEventClassification, "EditProjectedSavings");
    LabelOriginalValue->setBuddy(EditOriginalValue);
    LabelProjectedSavings->setBuddy(EditProjectedSavings);
    grid->addWidget(LabelOriginalValue, 3, 0);
    grid->addWidget(EditOriginalValue, 3, 1);
    grid->addWidget(LabelProjectedSavings, 4, 0);
    grid->addWidget(EditProjectedSavings, 4, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // The activated signal comes from a choice by the user and not from clear, addItem or
    // setCurrentIndex. Refilling the box in EnterClassificationPage therefore does not record a
    // status change.
    connect(ComboBoxEventStatus, &QComboBox::activated, this,
            [this] { SafeCall(this, [this] { ComboBoxEventStatusChange(); }); });
  }

  // Settings.
  {
    auto* grid = new QGridLayout(TabSheetEventSettings);
    grid->addWidget(Title(TabSheetEventSettings, "Project Settings"), 0, 0, 1, 2);
    RadioGroupCompanyDisplayTypeBox = new QGroupBox("What bidders see of their &competitors", TabSheetEventSettings);
    RadioGroupCompanyDisplayTypeBox->setObjectName("RadioGroupCompanyDisplayType");
    auto* radios = new QVBoxLayout(RadioGroupCompanyDisplayTypeBox);
    RadioGroupCompanyDisplayType = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
      auto* radio = new QRadioButton(CompanyDisplayNames[i], RadioGroupCompanyDisplayTypeBox);
      // With the index as id, checkedId gives the position directly, or -1 when no button is
      // checked. SelectCompanyDisplay and StoreSettingsPage both rely on this.
      RadioGroupCompanyDisplayType->addButton(radio, i);
      radios->addWidget(radio);
    }
    grid->addWidget(RadioGroupCompanyDisplayTypeBox, 1, 0, 1, 2);
    ComboBoxBidDisplayType = new QComboBox(TabSheetEventSettings);
    ComboBoxBidDisplayType->setObjectName("ComboBoxBidDisplayType");
    for (const char* name : BidDisplayNames) ComboBoxBidDisplayType->addItem(name);
    ComboBoxBidRankType = new QComboBox(TabSheetEventSettings);
    ComboBoxBidRankType->setObjectName("ComboBoxBidRankType");
    ComboBoxBidRankType->addItem("Show ranks for all bidders");
    // A starting text: EnterSettingsPage replaces item 1 with the "highest" or "lowest" wording
    // that suits the event type.
    ComboBoxBidRankType->addItem(Q(TranslatedText(STextRankLowest)));
    auto* bidLabel = new QLabel("&Bid display:", TabSheetEventSettings);
    bidLabel->setBuddy(ComboBoxBidDisplayType);
    auto* rankLabel = new QLabel("&Rank display:", TabSheetEventSettings);
    rankLabel->setBuddy(ComboBoxBidRankType);
    grid->addWidget(bidLabel, 2, 0);
    grid->addWidget(ComboBoxBidDisplayType, 2, 1);
    grid->addWidget(rankLabel, 3, 0);
    grid->addWidget(ComboBoxBidRankType, 3, 1);
    CheckBoxOrdella = NewCheckBox(TabSheetEventSettings, "CheckBoxOrdella", "&Ordella (cumulative bidding)");
    CheckBoxForum = NewCheckBox(TabSheetEventSettings, "CheckBoxForum", "Enable the &forum");
    CheckBoxInstantMessenger =
        NewCheckBox(TabSheetEventSettings, "CheckBoxInstantMessenger", "Enable the &instant messenger");
    CheckBoxHasWorkflow = NewCheckBox(TabSheetEventSettings, "CheckBoxHasWorkflow", "Project &management (workflow)");
    CheckBoxWexelFormulasEnabled =
        NewCheckBox(TabSheetEventSettings, "CheckBoxWexelFormulasEnabled", "Enable &Wexel formulas");
    // The five boxes take rows 4 to 8, which leaves r at 9 for the Advanced button and gives the
    // spare height to row 10. A further box in the list moves both down by itself.
    int r = 4;
    for (QCheckBox* box :
         {CheckBoxOrdella, CheckBoxForum, CheckBoxInstantMessenger, CheckBoxHasWorkflow, CheckBoxWexelFormulasEnabled})
      grid->addWidget(box, r++, 0, 1, 2);
    ButtonEventSettingsAdvanced = new QPushButton("&Advanced...", TabSheetEventSettings);
    ButtonEventSettingsAdvanced->setObjectName("ButtonEventSettingsAdvanced");
    connect(ButtonEventSettingsAdvanced, &QPushButton::clicked, this,
            [this] { SafeCall(this, [this] { ButtonEventSettingsAdvancedClick(); }); });
    grid->addWidget(ButtonEventSettingsAdvanced, r, 1, Qt::AlignRight);
    grid->setRowStretch(r + 1, 1);
    grid->setColumnStretch(1, 1);
    // Has its own handler because a click here is reported to FWizard as a change of the
    // competitor display and not as a plain edit. The idClicked signal is not sent by setChecked,
    // so SelectCompanyDisplay does not set it off.
    connect(RadioGroupCompanyDisplayType, &QButtonGroup::idClicked, this, [this] { RadioGroupCompanyDisplayTypeClick(); });
  }

  // Pages other windows fill.
  for (int page : {PageLotsAndItems, PageAttendees, PageTimeline}) {
    auto* pageLayout = new QVBoxLayout(sheets[page]);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // Pages not entered in FPageLayouts keep the null pointer from the resize, and PageLayout
    // hands that out for them.
    FPageLayouts[static_cast<size_t>(page)] = pageLayout;
  }
  {
    auto* dutch = new QVBoxLayout(TabSheetDutchLotsAndItems);
    LabelDutchLotsLater = new QLabel(Q(TranslatedText(SDutchLotsLater)), TabSheetDutchLotsAndItems);
    LabelDutchLotsLater->setObjectName("LabelDutchLotsLater");
    LabelDutchLotsLater->setWordWrap(true);
    dutch->addWidget(Title(TabSheetDutchLotsAndItems, "Dutch Lots and Items"));
    dutch->addWidget(LabelDutchLotsLater);
    dutch->addStretch();
    // The Dutch page is open to other windows as well, but its layout already holds the title and
    // the notice, so widgets added later come below them.
    FPageLayouts[PageDutchLotsAndItems] = dutch;
  }

  // Edits of the general pages count as changes.
  for (QLineEdit* edit : {EditEventName, EditShortCompanyName, EditLongCompanyName, EditOriginalValue,
                          EditProjectedSavings})
    connect(edit, &QLineEdit::textEdited, this, [this] { EditEventNameChange(); });
  // Unlike textEdited, activated and clicked, this signal is also sent when code sets the text.
  // Without the FFilling test in the handler, entering the setup page could mark the project as
  // changed.
  connect(MemoEventDescription, &QPlainTextEdit::textChanged, this, [this] { EditEventNameChange(); });
  for (QComboBox* combo : {ComboBoxEventType, ComboBoxBidDisplayType, ComboBoxBidRankType})
    connect(combo, &QComboBox::activated, this, [this] { EditEventNameChange(); });
  for (QCheckBox* box : {CheckBoxDemo, CheckBoxOrdella, CheckBoxForum, CheckBoxInstantMessenger, CheckBoxHasWorkflow,
                         CheckBoxWexelFormulasEnabled})
    connect(box, &QCheckBox::clicked, this, [this] { EditEventNameChange(); });
  setMinimumSize(640, 480);
}

// Without a server or without access to live events, the project starts as one with no live event
// and the type box is locked, so the user cannot choose another type.
void TFormEventSetupWizard::FormCreate() {
  const bool liveEvents = GQuarnelServer && GQuarnelServer->HasAccessFlag(AccessLiveEvents);
  FDocument->SetEventType(liveEvents ? EventTypeReverse : EventTypeNoLiveEvent);
  ComboBoxEventType->setEnabled(liveEvents);
  // When this yields no subdomain info, HasProjectFields answers false and the classification
  // frame is loaded with an empty node in place of the subdomain's classes.
  if (GQuarnelServer) SafeCall(this, [this] { FDocument->SetSubdomainInfo(GetSubdomainInfo()); });
  const TXMLNode wizard =
      GXslDefinitions ? SelectNode(GXslDefinitions, "qnxsl:wizards/qnxsl:wizard[@name=\"eventsetuplots\"]") : TXMLNode();
  FLotsBaseHref = GetAttribute(wizard, "htmlhref");
  const std::string href = GetAttribute(wizard, "href");
  if (!href.empty()) SafeCall(this, [&] { FLotsStyleSheet = GetStylesheet(GXslRootFolder + href); });
  const std::string logo = GetAttribute(wizard, "logo");
  QPixmap picture;
  // A logo that is not configured or cannot be loaded leaves the picture label empty and does not
  // stop the wizard.
  if (!logo.empty() && picture.load(Q(GWebRootFolder + logo))) ImageWizard->setPixmap(picture);
}

void TFormEventSetupWizard::SetServer(TQuarnelServer* server) { FDocument->SetServer(server); }

// One handler is kept per page, and a later call replaces the earlier one. For the Dutch lots page
// the mere presence of a handler, even one without callbacks, lifts the refusal in ValidatePage.
void TFormEventSetupWizard::SetPageHandler(int page, TEventSetupPageHandler handler) {
  FPageHandlers[page] = std::move(handler);
}

// Null for an index out of range and for the pages that build their own controls, such as the
// start and setup pages; callers have to pick a page that is open to other windows.
QVBoxLayout* TFormEventSetupWizard::PageLayout(int page) const {
  return page >= 0 && page < EventSetupPageCount ? FPageLayouts[static_cast<size_t>(page)] : nullptr;
}

// Does all of Execute except showing the window. False means that FWizard refused to start in this
// mode; caption and page are then left alone and the window must not be shown.
bool TFormEventSetupWizard::Prepare(unsigned char mode) {
  AfterConstruction();
  if (!FWizard->Start(mode, GAdministratorView)) return false;
  // Mode 2 sets the messenger box from the project at once, without waiting for EnterSettingsPage.
  // An absent attribute counts as switched on, as it does there.
  if (mode == 2)
    CheckBoxInstantMessenger->setChecked(GetAttribute(FDocument->EventXML(), "isinstantmessengerenabled") != "0");
  if (!FWizard->Caption().empty()) SetCaption(FWizard->Caption());
  PageControl->SetActivePageIndex(FWizard->ActivePage());
  return true;
}

bool TFormEventSetupWizard::Execute(unsigned char mode) {
  if (!Prepare(mode)) return false;
  return ShowModal() == mrOk;
}

// Takes the starting page through the same steps as a page change once the window is being shown.
void TFormEventSetupWizard::FormShow() { SafeCall(this, [this] { PageControlChange(); }); }

void TFormEventSetupWizard::PageControlChange() {
  // Comes before the test below, because it is entering the lots page that can leave an edit for
  // TakeEntryEdit to report.
  FWizard->PageChanged();
  // Entering a page is no edit, except the first lot group the lots page asked for.
  if (LotsPage && LotsPage->TakeEntryEdit()) FWizard->SetChanged();
  ShowActivePage();
}

// Brings the window in line with FWizard, which holds the active page: sheet, size, caption and
// buttons. Call it after anything that may have moved the page.
void TFormEventSetupWizard::ShowActivePage() {
  PageControl->SetActivePageIndex(FWizard->ActivePage());
  // The Dutch lots page shows its tool bar above a tree and a preview side by side: the window
  // grows to hold them (and keeps a larger size the user gave it).
  const bool dutch = FWizard->ActivePage() == PageDutchLotsAndItems;
  setMinimumSize(dutch ? QSize(900, 560) : QSize(640, 480));
  // Each side is raised on its own: a window of 1000 by 500 becomes 1000 by 560. On leaving the
  // Dutch page just the minimum goes down, so the window keeps its size.
  if (dutch && (width() < 900 || height() < 560)) resize(std::max(width(), 900), std::max(height(), 560));
  // In modes 0 and 1 the caption is taken anew for each page; in other modes the one set by
  // Prepare stays.
  if (FWizard->Mode() == 0 || FWizard->Mode() == 1) SetCaption(FWizard->Caption());
  ActionList->UpdateActions();
}

// Finish has already passed the page checks, so it closes without a question. Any other way of
// closing is left to ConfirmClose.
void TFormEventSetupWizard::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk) return;
  canClose = FWizard->ConfirmClose();
}

void TFormEventSetupWizard::FormClose(TCloseAction&) { FWizard->SetClosing(); }

// Next reaches ValidatePage through the hooks, and a page may refuse by raising, as the
// classification page does with EAbort. The modal result is set just when Next reports the end,
// and this is what closes the window with a true result from Execute.
void TFormEventSetupWizard::ActionNextExecute() {
  try {
    const bool finished = FWizard->Next();
    ShowActivePage();
    if (finished) SetModalResult(mrOk);
  } catch (...) {
    // A check that raises keeps the user on the page.
    ShowActivePage();
    HandleException(this, std::current_exception());
  }
}

void TFormEventSetupWizard::ActionBackExecute() {
  try {
    // Back also stores the page being left, so it can raise like Next and needs the same handling.
    FWizard->Back();
    ShowActivePage();
  } catch (...) {
    ShowActivePage();
    HandleException(this, std::current_exception());
  }
}

// Navigation is asked for on each update and not kept, since the chosen event type and the
// workflow box can change between two updates and the caption and state of Next depend on its
// answer.
void TFormEventSetupWizard::ActionNextUpdate() {
  const TEventSetupNavigation navigation = FWizard->Navigation();
  const int page = FWizard->ActivePage();
  ActionNext->SetCaption(navigation.NextCaption(page));
  ActionNext->SetEnabled(navigation.NextEnabled(page));
}

void TFormEventSetupWizard::ActionBackUpdate() { ActionBack->SetEnabled(FWizard->Navigation().BackEnabled(FWizard->ActivePage())); }

int TFormEventSetupWizard::ActiveHelpContext() const {
  switch (FWizard->ActivePage()) {
    case PageAttendees:
      return AttendeesPageHelpContext;
    default:
      return EventSetupWizardHelpContext;
  }
}

void TFormEventSetupWizard::ActionHelpExecute() { ShowContextHelp(ActiveHelpContext()); }

// The shared change handler of the general pages, not just of the name. Values that EnterPage puts
// into the controls are not edits, so it does nothing while FFilling is set.
void TFormEventSetupWizard::EditEventNameChange() {
  if (FFilling) return;
  FWizard->SetChanged();
  ActionList->UpdateActions();
}

void TFormEventSetupWizard::RadioGroupCompanyDisplayTypeClick() {
  if (FFilling) return;
  FWizard->SetCompetitorDisplayChanged();
  ActionList->UpdateActions();
}

void TFormEventSetupWizard::EnterPage(int page) {
  PageControl->SetActivePageIndex(page);
  FFilling = true;
  // Clears FFilling on every way out, including an exception from a page's Enter method. If the
  // flag stayed set, later edits by the user would no longer count as changes.
  struct TFillingEnd {
    bool& Flag;
    ~TFillingEnd() { Flag = false; }
  } fillingEnd{FFilling};
  switch (page) {
    case PageEventSetup: EnterSetupPage(); break;
    case PageProjectFields: EnterProjectFieldsPage(); break;
    case PageEventClassification: EnterClassificationPage(); break;
    case PageEventSettings: EnterSettingsPage(); break;
    default: break;
  }
  // Runs after the form has filled its own controls and still within the FFilling span, so a
  // handler may set general controls without marking the project as changed.
  const auto handler = FPageHandlers.find(page);
  if (handler != FPageHandlers.end() && handler->second.Enter) handler->second.Enter();
}

// Called when a page is left, with forward false for Back. Setup, classification and settings are
// stored in both directions, so going back does not lose input. Project fields are stored just on
// the way forward; on Back their values stay in the frame. False or an exception refuses the move.
bool TFormEventSetupWizard::ValidatePage(int page, bool forward) {
  switch (page) {
    case PageEventSetup:
      // The required-name check of the page checks joins here.
      StoreSetupPage();
      break;
    case PageEventClassification: StoreClassificationPage(forward); break;
    case PageProjectFields:
      if (forward) StoreProjectFieldsPage();
      break;
    case PageEventSettings: StoreSettingsPage(); break;
    case PageDutchLotsAndItems:
      // Without a registered handler the Dutch page has nothing but its notice, so Next is refused
      // here while Back stays possible.
      if (forward && !FPageHandlers.count(page)) {
        QuarnelPrompt().MessageDlg(TranslatedText(SDutchLotsRefused), TMsgDlgType::mtError,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return false;
      }
      break;
    default: break;
  }
  const auto handler = FPageHandlers.find(page);
  if (handler != FPageHandlers.end() && handler->second.Validate) return handler->second.Validate(forward);
  return true;
}

// ---- Setup ----------------------------------------------------------------------------------------

void TFormEventSetupWizard::EnterSetupPage() {
  const TXMLNode& event = FDocument->EventXML();
  EditEventName->setFocus();
  EditEventName->setText(Q(GetAttribute(event, "name")));
  const int index = EventTypeIndex(FDocument->EventType());
  // An index beyond the box, from a type the list does not offer, falls back to the first entry.
  ComboBoxEventType->setCurrentIndex(index >= ComboBoxEventType->count() ? 0 : index);
  EditShortCompanyName->setText(Q(GetAttribute(event, "buyershortname")));
  EditLongCompanyName->setText(Q(GetAttribute(event, "buyerlongname")));
  // The sponsor names stay locked until the project has a buyer company; ButtonSelectBuyerClick
  // unlocks them once one is chosen.
  const bool sponsor = !GetAttribute(event, "buyercompanyid").empty();
  EditShortCompanyName->setEnabled(sponsor);
  EditLongCompanyName->setEnabled(sponsor);
  // StoreSetupPage makes the opposite conversion with the same "\n", so a description keeps its
  // line breaks through any number of visits.
  MemoEventDescription->setPlainText(Q(ReplaceBr(GetAttribute(event, "description"), "\n")));
  CheckBoxDemo->setChecked(GetAttribute(event, "isdemo") == "1");
  CheckBoxDemo->setEnabled(true);
  if (!HasCompanyPicker()) ButtonSelectBuyer->setToolTip(Q(TranslatedText(SSponsorPickerMissing)));
  ButtonSelectBuyer->setEnabled(HasCompanyPicker());
  FDocument->SetSetupEventType(FDocument->EventType());
}

// Writes all fields whether or not they were edited, and does not report a change; the change
// handlers have done that already. An empty project name is stored as it is.
void TFormEventSetupWizard::StoreSetupPage() {
  const TXMLNode& event = FDocument->EventXML();
  event.SetAttribute("buyershortname", S(EditShortCompanyName->text()));
  event.SetAttribute("buyerlongname", S(EditLongCompanyName->text()));
  event.SetAttribute("name", S(EditEventName->text()));
  event.SetAttribute("description", ReplaceWithBr(S(MemoEventDescription->toPlainText()), "\n"));
  event.SetAttribute("eventtype", std::to_string(EventTypeCode(ComboBoxEventType->currentIndex())));
  SetFlag(event, "isdemo", CheckBoxDemo->isChecked());
}

// The picker is created on first use and kept for later clicks. The pointer is used without a
// test, so a picker must be available; EnterSetupPage disables the button when there is none.
ICompanyPicker& TFormEventSetupWizard::GetCompaniesAndUsersForm() {
  if (!FCompaniesAndUsersForm) FCompaniesAndUsersForm = CreateCompanyPicker();
  return *FCompaniesAndUsersForm;
}

void TFormEventSetupWizard::ButtonSelectBuyerClick() {
  std::string text;
  // A cancelled picker and an empty answer both leave the project and the controls as they were.
  if (!GetCompaniesAndUsersForm().SelectCompaniesOrUsers(2, text) || text.empty()) return;
  const TXMLNode answer = LoadXML(text);
  EnsureQnSelection(answer);
  // The answer may be the company itself or a wrapper around it. From a wrapper the first company
  // is taken and any others are ignored.
  const TXMLNode company = answer.NodeName() == "qn:company" ? answer : answer.SelectSingleNode(".//qn:company");
  if (!company) return;
  // The id has no control on the page and so goes into the project at once, while the two names
  // wait in their edits for StoreSetupPage.
  FDocument->EventXML().SetAttribute("buyercompanyid", GetAttribute(company, "companyid"));
  const QString name = Q(GetAttribute(company, "name"));
  EditLongCompanyName->setText(name);
  // The full name also serves as a first short name, and the focus is put there so that the user
  // can shorten it.
  EditShortCompanyName->setText(name);
  EditLongCompanyName->setEnabled(true);
  EditShortCompanyName->setEnabled(true);
  EditShortCompanyName->setFocus();
  // Needed here because setText does not send textEdited, so the new names would not count as a
  // change by themselves.
  FWizard->SetChanged();
  ActionList->UpdateActions();
}

void TFormEventSetupWizard::ButtonEventSettingsAdvancedClick() {
  TFormEventAdvancedSettings dialog(this);
  // The dialog works on the project as text, so cancelling it changes nothing.
  if (!dialog.Execute(0, FDocument->EventXML().Xml(), "")) return;
  // The whole project node is replaced, so a node taken from EventXML before this call must not be
  // used after it.
  FDocument->ReplaceEventXML(dialog.GetEventXML());
  FWizard->SetChanged();
  ActionList->UpdateActions();
}

// ---- Classification -------------------------------------------------------------------------------

void TFormEventSetupWizard::EnterClassificationPage() {
  const TXMLNode& event = FDocument->EventXML();
  const bool demo = GetAttribute(event, "isdemo") == "1";
  if (demo) {
    FrameClassificationSelect->setEnabled(false);
    FrameClassificationSelect->Load("", TXMLNode(), ClassificationKindProjects);
    // A demonstration project shows an empty, disabled frame. Clearing the flag makes the frame
    // load again from the project if the user later takes the demonstration mark away.
    FClassificationLoaded = false;
  } else if (!FClassificationLoaded) {
    FrameClassificationSelect->setEnabled(true);
    const TXMLNode current = event.SelectSingleNode("qn:subdomainclassification");
    std::string text;
    if (current) {
      text = current.Xml();
    } else {
      // A project without a classification gets an empty one, tied to it by its internaleventid,
      // so that the frame has a document to work on. It enters the project just when
      // StoreClassificationPage appends the frame's result.
      const TXMLNode empty = LoadXML(
          "<qn:subdomainclassification xmlns:qn=\"quarnel-node-2.2\" subdomainclassdatatypeid=\"2\" />");
      empty.SetAttribute("applicationid", GetAttribute(event, "internaleventid"));
      text = empty.Xml();
    }
    const TXMLNode& info = FDocument->SubdomainInfo();
    FrameClassificationSelect->Load(text, info ? info.SelectSingleNode("qn:subdomainclasses") : TXMLNode(),
                                    ClassificationKindProjects);
    // On a later visit the frame is not loaded again and keeps the user's choice, even one that
    // StoreClassificationPage has not taken over.
    FClassificationLoaded = true;
  }
  EditOriginalValue->setEnabled(!demo);
  EditProjectedSavings->setEnabled(!demo);

  ComboBoxEventStatus->clear();
  FStatusIds.clear();
  int selected = -1;
  // StatusEntries also sets selected, where -1 leaves the box without a choice. FStatusIds is
  // filled in step with the box, so a position in one is a position in the other.
  for (const TEventStatusEntry& entry : FDocument->StatusEntries(selected)) {
    ComboBoxEventStatus->addItem(Q(entry.Name));
    FStatusIds.push_back(entry.StatusID);
  }
  ComboBoxEventStatus->setCurrentIndex(selected);
  UpdateStatusDescription();

  // The project's currency, else the subdomain's savings currency; without either the captions
  // go without the brackets.
  std::string currency = CurrencyText(GetAttribute(event, "currencyid"));
  // The fallback also applies when the project names a currency that the locale definitions do not
  // know, since CurrencyText is empty in that case too.
  if (currency.empty()) currency = CurrencyText(GetAttribute(FDocument->SubdomainInfo(), "savingscurrencyid"));
  const auto caption = [&currency](const std::string& format) {
    const std::string text = Format(format, {currency});
    return currency.empty() ? StringReplace(text, " ()", "", rfReplaceAll) : text;
  };
  LabelOriginalValue->setText(Q(caption(TranslatedText(SCaptionSavingsOriginalValue))));
  LabelProjectedSavings->setText(Q(caption(TranslatedText(SCaptionSavingsProjectedSavings))));
  // Reads isEnabled, so it must follow the setEnabled calls above. A demonstration project or an
  // absent attribute gives an empty field. A value of 1234.5 is shown as 1,234.50, and a text that
  // is not a number as 0.00.
  const auto figure = [&](QLineEdit* edit, const char* name) {
    const std::string value = GetAttribute(event, name);
    edit->setText(!edit->isEnabled() || !GetAttributeNode(event, name)
                      ? QString()
                      : Q(FormatFloat(",#0.00", XmlStrToFloatDef(value, 0))));
  };
  figure(EditOriginalValue, "originalvalue");
  figure(EditProjectedSavings, "projectedsavings");
}

// Empty when no status is chosen, so callers need no test of their own for an index of -1.
std::string TFormEventSetupWizard::ChosenStatusID() const {
  const int index = ComboBoxEventStatus->currentIndex();
  return index >= 0 && index < static_cast<int>(FStatusIds.size()) ? FStatusIds[static_cast<size_t>(index)]
                                                                   : std::string();
}

void TFormEventSetupWizard::UpdateStatusDescription() {
  LabelEventStatusDescription->setText(Q(FDocument->StatusDescription(ChosenStatusID())));
}

void TFormEventSetupWizard::ComboBoxEventStatusChange() {
  // The change and its time, in UTC, go into the document at once and not first when the page is
  // left.
  FDocument->ChangeStatus(ChosenStatusID(), DateTimeToISO(NowUTC()));
  UpdateStatusDescription();
  EditEventNameChange();
}

void TFormEventSetupWizard::StoreClassificationPage(bool forward) {
  const TXMLNode& event = FDocument->EventXML();
  const bool demo = GetAttribute(event, "isdemo") == "1";
  // Thrown before anything is written, so a refused Next leaves the project as it was. Back skips
  // the check, and so does a demonstration project, whose frame is disabled.
  if (forward && !demo && !FrameClassificationSelect->ValidateRequired()) throw EAbort();
  if (ComboBoxEventStatus->currentIndex() >= 0) event.SetAttribute("eventstatusid", ChosenStatusID());
  // The status is stored for a demonstration project too, but a classification and figures it
  // already has stay untouched and reappear when the mark is removed.
  if (demo) return;
  if (FClassificationLoaded) {
    // Old classifications are all removed before the new one is appended, so the project ends up
    // with a single one however often the page is left.
    for (const TXMLNode& old : event.SelectNodes("qn:subdomainclassification")) event.RemoveChild(old);
    const TXMLNode chosen = LoadXML(FrameClassificationSelect->GetXML());
    event.AppendChild(chosen);
    if (FrameClassificationSelect->IsModified()) FWizard->SetChanged();
  }
  // Undoes the display format: "1,234.50" becomes "1234.50" before it is parsed. An empty field
  // removes the attribute, so the next visit shows an empty field again and not 0.00.
  const auto figure = [&](QLineEdit* edit, const char* name) {
    const std::string text = Trim(S(edit->text()));
    if (text.empty()) {
      event.RemoveAttribute(name);
      return;
    }
    std::string plain;
    for (const char c : text)
      if (c != ',' && c != ' ') plain += c;
    event.SetAttribute(name, FloatToXmlStr(XmlStrToFloat(plain)));
  };
  figure(EditOriginalValue, "originalvalue");
  figure(EditProjectedSavings, "projectedsavings");
}

// ---- Settings -------------------------------------------------------------------------------------

void TFormEventSetupWizard::SelectCompanyDisplay(int index) {
  // An exclusive QButtonGroup does not let its checked button be unchecked, so exclusiveness is
  // lifted while all are cleared. An index without a button, such as -1, then leaves none checked.
  RadioGroupCompanyDisplayType->setExclusive(false);
  for (QAbstractButton* button : RadioGroupCompanyDisplayType->buttons()) button->setChecked(false);
  RadioGroupCompanyDisplayType->setExclusive(true);
  if (QAbstractButton* button = RadioGroupCompanyDisplayType->button(index)) button->setChecked(true);
}

void TFormEventSetupWizard::EnterSettingsPage() {
  const TXMLNode& event = FDocument->EventXML();
  const int type = FDocument->EventType();
  // The rules are asked with the type chosen in the box, while the Dutch case at the end goes by
  // the type the document reports.
  const int chosen = EventTypeCode(ComboBoxEventType->currentIndex());
  const bool admin = GAdministratorView;
  const bool projectManagement = GQuarnelServer && GQuarnelServer->HasAccessFlag(AccessProjectManagement);
  const TEventSettingsRules rules =
      FDocument->SettingsRules(chosen, admin, admin && GQuarnelServer && HasSubdomainPermission(113), projectManagement);
  ComboBoxBidRankType->setItemText(1, Q(TranslatedText(rules.RankTypeHighest ? STextRankHighest : STextRankLowest)));
  // Either the project's own values are shown or the presets of the rules. The rank is stored
  // without an offset, so its position equals the stored value, unlike the two display types.
  if (rules.LoadDisplayValues) {
    SelectCompanyDisplay(StoredIndex(event, "companydisplaytype", 2, 1));
    ComboBoxBidDisplayType->setCurrentIndex(StoredIndex(event, "biddisplaytype", 2, 1));
    ComboBoxBidRankType->setCurrentIndex(StoredIndex(event, "bidranktype", 0, 0));
  } else {
    SelectCompanyDisplay(rules.PresetCompanyDisplayIndex);
    ComboBoxBidDisplayType->setCurrentIndex(rules.PresetBidDisplayIndex);
    ComboBoxBidRankType->setCurrentIndex(rules.PresetBidRankIndex);
  }
  CheckBoxOrdella->setChecked(GetAttribute(event, "iscumulative") == "1");
  CheckBoxForum->setChecked(GetAttribute(event, "isforumenabled") == "1");
  // Absent means on for the messenger, while the other flags here are on just when stored as "1".
  CheckBoxInstantMessenger->setChecked(GetAttribute(event, "isinstantmessengerenabled") != "0");
  CheckBoxWexelFormulasEnabled->setChecked(GetAttribute(event, "wexelformulasenabled") == "1");
  CheckBoxWexelFormulasEnabled->setVisible(rules.WexelFormulasVisible);
  CheckBoxWexelFormulasEnabled->setEnabled(!rules.WexelFormulasForcedOn);
  // The forced states have to come after the stored values are loaded, or loading would overwrite
  // them. The same holds for the two boxes switched off below.
  if (rules.WexelFormulasForcedOn) CheckBoxWexelFormulasEnabled->setChecked(true);
  CheckBoxOrdella->setEnabled(rules.OrdellaEnabled);
  if (rules.OrdellaForcedOff) CheckBoxOrdella->setChecked(false);
  CheckBoxInstantMessenger->setEnabled(rules.InstantMessengerEnabled);
  if (!rules.InstantMessengerEnabled) CheckBoxInstantMessenger->setChecked(false);
  RadioGroupCompanyDisplayTypeBox->setEnabled(rules.DisplayControlsEnabled);
  ComboBoxBidDisplayType->setEnabled(rules.DisplayControlsEnabled);
  ComboBoxBidRankType->setEnabled(rules.DisplayControlsEnabled);
  CheckBoxHasWorkflow->setEnabled(rules.WorkflowEnabled);
  CheckBoxHasWorkflow->setChecked(rules.WorkflowEnabled && GetAttribute(event, "hasworkflow") == "1");
  // A disabled widget does not take the focus, so the Advanced button gets it when the display
  // controls are locked.
  if (rules.DisplayControlsEnabled)
    RadioGroupCompanyDisplayTypeBox->setFocus();
  else
    ButtonEventSettingsAdvanced->setFocus();
  if (type == EventTypeDutch) {
    // A Dutch auction shows no competitor choice at all. With checkedId then at -1,
    // StoreSettingsPage keeps an existing companydisplaytype and writes "2" where there is none.
    SelectCompanyDisplay(-1);
    ComboBoxBidDisplayType->setCurrentIndex(rules.PresetBidDisplayIndex);
    ComboBoxBidRankType->setCurrentIndex(rules.PresetBidRankIndex);
  }
}

void TFormEventSetupWizard::StoreSettingsPage() {
  const TXMLNode& event = FDocument->EventXML();
  // An enabled control with a choice writes it: index 2 with offset 1 is stored as "3". A locked
  // or empty one leaves the stored value alone and supplies the default just where the attribute
  // is missing, so presets shown in locked controls do not replace saved settings.
  const auto store = [&](const char* name, bool enabled, int index, int offset, const char* absent) {
    if (enabled && index >= 0)
      event.SetAttribute(name, std::to_string(index + offset));
    else if (!GetAttributeNode(event, name))
      event.SetAttribute(name, absent);
  };
  const bool display = RadioGroupCompanyDisplayTypeBox->isEnabled();
  store("companydisplaytype", display, RadioGroupCompanyDisplayType->checkedId(), 1, "2");
  store("biddisplaytype", ComboBoxBidDisplayType->isEnabled(), ComboBoxBidDisplayType->currentIndex(), 1, "2");
  store("bidranktype", ComboBoxBidRankType->isEnabled(), ComboBoxBidRankType->currentIndex(), 0, "0");
  // Unlike the values above, the flags are written even when their boxes are locked. A state
  // forced by the rules, such as cumulative bidding switched off, thus reaches the project.
  SetFlag(event, "iscumulative", CheckBoxOrdella->isChecked());
  SetFlag(event, "isforumenabled", CheckBoxForum->isChecked());
  SetFlag(event, "isinstantmessengerenabled", CheckBoxInstantMessenger->isChecked());
  SetFlag(event, "hasworkflow", CheckBoxHasWorkflow->isChecked());
  SetFlag(event, "wexelformulasenabled", CheckBoxWexelFormulasEnabled->isChecked());
}

// ---- Project fields -------------------------------------------------------------------------------

TQVSchema* TFormEventSetupWizard::GetProjectSchema() {
  // A flag and not the pointer marks the request as made, because having no schema is a valid
  // answer. It is set before the request, so a request that raises is not repeated and later calls
  // return null.
  if (!FProjectSchemaRequested) {
    FProjectSchemaRequested = true;
    const std::string id = GetAttribute(FDocument->SubdomainInfo(), "projectschemaid");
    if (!id.empty()) {
      auto schema = TQVSchema::Create();
      schema->GetSchemaID().SetAsString(id);
      RequestDataObject(FDocument->Server(), *schema);
      FProjectSchema = std::move(schema);
    }
  }
  return FProjectSchema.get();
}

// Fetched on first use. The member is set after the request has succeeded, so unlike the schema a
// failed request is tried again on the next call.
TQVSchemaFieldDefinitions* TFormEventSetupWizard::GetProjectFieldDefinitions() {
  if (!FProjectFieldDefinitions) {
    auto definitions = TQVSchemaFieldDefinitions::Create();
    definitions->GetSchemaTypeID().SetAsInteger(SchemaTypeProject);
    RequestDataObject(FDocument->Server(), *definitions);
    FProjectFieldDefinitions = std::move(definitions);
  }
  return FProjectFieldDefinitions.get();
}

// Null when the subdomain has no project schema. A project with a schemainstanceid gets its saved
// values; one without starts with an instance that knows just its schema and gets its id through
// SaveProjectFields.
TQVSchemaInstance* TFormEventSetupWizard::GetProjectFieldsInstance() {
  if (!FProjectFieldsInstance) {
    TQVSchema* schema = GetProjectSchema();
    if (!schema) return nullptr;
    auto instance = TQVSchemaInstance::Create();
    instance->GetSchemaID().SetAsString(schema->GetSchemaID().GetAsString());
    const std::string id = GetAttribute(FDocument->EventXML(), "schemainstanceid");
    if (!id.empty()) {
      instance->GetSchemaInstanceID().SetAsString(id);
      RequestDataObject(FDocument->Server(), *instance);
    }
    FProjectFieldsInstance = std::move(instance);
  }
  return FProjectFieldsInstance.get();
}

bool TFormEventSetupWizard::HasProjectFields() {
  // Has to come before GetProjectSchema, which asks just once: a call made while the subdomain
  // info is still missing would settle on having no schema for the life of the window.
  if (!FDocument->SubdomainInfo()) return false;
  TQVSchema* schema = GetProjectSchema();
  return schema && schema->HasVisibleFields();
}

void TFormEventSetupWizard::EnterProjectFieldsPage() {
  TQVSchema* schema = GetProjectSchema();
  // The frame is bound once. Binding it again on a later visit would not be needed, as it keeps
  // the entered values, including those left there by Back.
  if (!schema || FProjectFieldsBound) return;
  FrameProjectFields->Bind(*GetProjectFieldsInstance(), schema, GetProjectFieldDefinitions());
  FProjectFieldsBound = true;
}

void TFormEventSetupWizard::StoreProjectFieldsPage() {
  if (!FProjectFieldsBound) return;
  // SaveAll moves the frame's values into the instance, so it must precede IsModified. The check
  // comes last, so that even when it raises, the input is saved in the instance and counted as a
  // change.
  FrameProjectFields->SaveAll();
  if (FProjectFieldsInstance->IsModified()) FWizard->SetChanged();
  FrameProjectFields->Validate(true);
}

// The leading :: selects the free function; the plain name would find this method, which takes no
// argument.
bool TFormEventSetupWizard::EmailProjectInvitation() { return ::EmailProjectInvitation(FDocument->EventXML()); }

void TFormEventSetupWizard::SaveProjectFields() {
  // No instance exists when the fields page was not entered, and a schemainstanceid the project
  // already has then stays as it is.
  if (!FProjectFieldsInstance) return;
  UpdateDataObject(FDocument->Server(), *FProjectFieldsInstance);
  // The id is read after the update, since a new instance was created without one. Send the
  // project XML after this call, or it will lack the link to its fields.
  FDocument->EventXML().SetAttribute("schemainstanceid", FProjectFieldsInstance->GetSchemaInstanceID().GetAsString());
}
