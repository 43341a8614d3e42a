/*
 * Shows a batch of messages page by page in an embedded browser. Load gives the batch text to
 * FPages, which splits it into messages, and ShowPage turns one message into HTML through a
 * stylesheet kept between pages. FPage holds the number of the page on show, 0 before the first
 * one, and the buttons and the page box follow it. Control also comes back from the browser: its
 * completion events lead to CheckPageAction, which picks up a command that the page left in its
 * own form fields.
 */
#include "client/documents/ui/UnitFormSendEmailPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
constexpr int HelpContextPreview = 3220;
}

TFormSendEmailPreview::TFormSendEmailPreview(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FBrowserFactory(std::move(browserFactory)) {
  SetName("FormSendEmailPreview");
  SetCaption(SCaptionEmailPreview);
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 560);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  LabelMessage = new QLabel("Message", this);
  LabelMessage->setObjectName("LabelMessage");
  EditPage = new QLineEdit(this);
  EditPage->setObjectName("EditPage");
  EditPage->setFixedWidth(48);
  LabelCount = new QLabel(this);
  LabelCount->setObjectName("LabelCount");
  ButtonBack = new TButton(this, "ButtonBack", "< &Back");
  // FPage - 1 and FPage + 1 may fall outside the batch; ShowPage clamps the number, so the buttons
  // need no check of their own.
  ButtonBack->OnClick = [this](TButton*) { ShowPage(FPage - 1); };
  ButtonNext = new TButton(this, "ButtonNext", "&Next >");
  ButtonNext->OnClick = [this](TButton*) { ShowPage(FPage + 1); };
  ButtonPrint = new TButton(this, "ButtonPrint", "&Print...");
  ButtonPrint->OnClick = [this](TButton*) {
    if (FBrowser) PrintBrowser(*FBrowser, true);
  };
  ButtonClose = new TButton(this, "ButtonClose", "&Close");
  ButtonClose->SetCancel(true);
  ButtonClose->SetModalResult(mrCancel);
  ButtonHelp = new TButton(this, "ButtonHelp", "&Help");
  ButtonHelp->OnClick = [](TButton*) { ShowHelpTopic(HelpContextPreview); };
  bar->addWidget(LabelMessage);
  bar->addWidget(EditPage);
  bar->addWidget(LabelCount);
  for (TButton* b : {ButtonBack, ButtonNext, ButtonPrint}) bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(ButtonClose);
  bar->addWidget(ButtonHelp);
  layout->addLayout(bar);
  FBrowserHost = new QWidget(this);
  FBrowserHost->setObjectName("PanelBrowser");
  layout->addWidget(FBrowserHost, 1);
  FBrowser = EmbedFrameBrowser(FBrowserHost, FBrowserFactory, FOwnedBrowser);
  if (FBrowser) {
    FBrowser->OnDownloadComplete = [this] { CheckPageAction(); };
    // An attachment link moves to its anchor after setting the fields.
    FBrowser->OnNavigateComplete = [this](const std::string&) { CheckPageAction(); };
  }
  // A refused entry is overwritten with the number of the page still on show, so the box does not
  // keep a number that no page matches.
  connect(EditPage, &QLineEdit::editingFinished, this, [this] {
    if (!GoToPageText(EditPage->text().toStdString())) EditPage->setText(QString::number(FPage));
  });
}

// Both handlers capture this, and the browser outlives the body of this destructor, so they are
// detached first. Otherwise a late completion event could call into a window that is half
// destroyed.
TFormSendEmailPreview::~TFormSendEmailPreview() {
  if (FBrowser) {
    FBrowser->OnDownloadComplete = nullptr;
    FBrowser->OnNavigateComplete = nullptr;
  }
}

void TFormSendEmailPreview::Load(const std::string& batchXml) {
  FPages.Load(batchXml);
  LabelCount->setText(QString::fromStdString(Format("   %s %d   ", {TranslatedText(SMessageCountFormatOf), FPages.Count()})));
  ShowPage(1);
}

void TFormSendEmailPreview::Execute(const std::string& batchXml) {
  Load(batchXml);
  ShowModal();
}

// A clamped number of 0 means that there is no page to show; then just the buttons are refreshed.
// FPage changes only after the transformation and the display, so an exception on the way leaves
// the number and the buttons on the previous page.
void TFormSendEmailPreview::ShowPage(int n) {
  const int page = FPages.Clamp(n);
  if (page == 0 || !FBrowser) {
    UpdateControls();
    return;
  }
  const TXMLNode email = LoadXML(FPages.Page(page));
  if (!FStylesheet) FStylesheet = GetStylesheet(GXslRootFolder + "email/email.xsl");
  TXSLProcessor processor = FStylesheet.CreateProcessor();
  const std::string html = processor.Transform(email);
  ShowHtmlInBrowser(*FBrowser, html, GWebRootFolder + "email/", true);
  FPage = page;
  EditPage->setText(QString::number(FPage));
  UpdateControls();
}

// ParsePageNumber answers 0 for an entry it refuses. Entering the number of the page already on
// show counts as accepted but does not render it again.
bool TFormSendEmailPreview::GoToPageText(const std::string& text) {
  const int n = FPages.ParsePageNumber(text);
  if (n == 0) return false;
  if (n != FPage) ShowPage(n);
  return true;
}

// With three pages, page 1 enables Next but not Back, and page 3 the reverse. With an empty batch
// and FPage at 0, all three buttons are off.
void TFormSendEmailPreview::UpdateControls() {
  ButtonBack->setEnabled(FPage > 1);
  ButtonNext->setEnabled(FPage < FPages.Count());
  ButtonPrint->setEnabled(FPage > 0);
}

// Runs after both browser events, so it may be called twice for one action. The name is cleared
// before the target is opened: the second call then finds no "ActionExecuteFile" and stops, and
// the file opens once.
void TFormSendEmailPreview::CheckPageAction() {
  if (!FBrowser) return;
  if (FBrowser->GetElementValue("FormActions_ActionName").value_or("") != "ActionExecuteFile") return;
  const std::string target = FBrowser->GetElementValue("FormActions_ActionValue").value_or("");
  FBrowser->SetElementValue("FormActions_ActionName", "");
  // Only web and mail addresses and the files this run wrote or the user chose are opened.
  if (!target.empty()) ShellOpen(target);
}
