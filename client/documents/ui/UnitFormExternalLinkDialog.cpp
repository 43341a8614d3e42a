/*
 * Asks for the name and address of a document link. Both boxes feed EditChange, which decides
 * whether Finish is available; Finish then checks the completed address before the dialog ends as
 * accepted. GetLinkURL supplies the address both for that check and for the caller, so the two see
 * the same string.
 */
#include "client/documents/ui/UnitFormExternalLinkDialog.h"

#include <cctype>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextExternalLink = 0;

}  // namespace

TFormExternalLink::TFormExternalLink(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormExternalLink");
  SetCaption("External Document Link Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  LabelHeader = NewHeaderLabel(this, "External Document Link Properties");
  layout->addWidget(LabelHeader);
  LabelDescription = new QLabel("Specify the name of the document link and the destination URL.", this);
  LabelDescription->setObjectName("LabelDescription");
  layout->addWidget(LabelDescription);

  auto* grid = new QGridLayout();
  LabelLinkName = new QLabel("Name:", this);
  LabelLinkName->setObjectName("LabelLinkName");
  EditLinkName = new QLineEdit(this);
  EditLinkName->setObjectName("EditLinkName");
  LabelLinkName->setBuddy(EditLinkName);
  LabelLinkURL = new QLabel("URL:", this);
  LabelLinkURL->setObjectName("LabelLinkURL");
  EditLinkURL = new QLineEdit(this);
  EditLinkURL->setObjectName("EditLinkURL");
  EditLinkURL->setMinimumWidth(320);
  LabelLinkURL->setBuddy(EditLinkURL);
  grid->addWidget(LabelLinkName, 0, 0);
  grid->addWidget(EditLinkName, 0, 1);
  grid->addWidget(LabelLinkURL, 1, 0);
  grid->addWidget(EditLinkURL, 1, 1);
  layout->addLayout(grid);
  layout->addStretch();

  const TFinishButtonRow row = AddFinishButtonRow(this, layout, true, true);
  ButtonFinish = row.ButtonFinish;
  ButtonFinish->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonFinishClick(); }); };
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonHelp->OnClick = [](TButton*) { ShowFormHelp(HelpContextExternalLink); };

  QObject::connect(EditLinkName, &QLineEdit::textChanged, this, [this] { EditChange(); });
  QObject::connect(EditLinkURL, &QLineEdit::textChanged, this, [this] { EditChange(); });
  // Sets the starting state: both boxes are empty, so Finish begins disabled.
  EditChange();
}

bool TFormExternalLink::Execute(const std::string& name, const std::string& url) {
  EditLinkName->setText(QString::fromStdString(name));
  EditLinkURL->setText(QString::fromStdString(url));
  // textChanged does not fire when a box already holds the same text, so the button is refreshed
  // explicitly.
  EditChange();
  return ShowModal() == mrOk;
}

std::string TFormExternalLink::GetLinkName() const { return EditLinkName->text().toStdString(); }

std::string TFormExternalLink::GetLinkURL() const {
  const std::string url = Trim(EditLinkURL->text().toStdString());
  // An address with its own scheme ("mailto:", "https:") stays as typed; "host:8080" is a port.
  const std::string scheme = UrlScheme(url);
  // The length test requires at least one character after the colon, which also keeps the index
  // below within the string. The cast is needed because isdigit is undefined for negative char
  // values.
  const bool hasScheme = !scheme.empty() && scheme.size() + 1 < url.size() &&
                         !std::isdigit(static_cast<unsigned char>(url[scheme.size() + 1]));
  return hasScheme ? url : "http://" + url;
}

void TFormExternalLink::ButtonFinishClick() {
  // The method is public and can be called without the button, so the rule that both boxes are
  // filled is enforced again.
  if (!ButtonFinish->isEnabled()) return;
  // The link opens on other users' desktops: a script or data address never gets there.
  if (!IsAllowedLinkAddress(GetLinkURL())) {
    MessageDlg(TranslatedText(SErrorLinkScheme), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // The dialog stays open with the typed text intact, ready to be corrected.
    EditLinkURL->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

// Text made only of spaces counts as empty for both boxes. The trimming is just for this test:
// GetLinkName still returns the name with its spaces.
void TFormExternalLink::EditChange() {
  ButtonFinish->setEnabled(!Trim(EditLinkName->text().toStdString()).empty() &&
                           !Trim(EditLinkURL->text().toStdString()).empty());
}

// Registers a way to make the form, not a form: each call of the factory creates a new dialog and
// passes its ownership to the caller.
void InstallExternalLinkForm() {
  SetExternalLinkFormFactory([] { return std::unique_ptr<TQuarnelForm>(CreateForm<TFormExternalLink>()); });
}
