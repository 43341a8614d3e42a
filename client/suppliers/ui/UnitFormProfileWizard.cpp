/*
 * Runs a questionnaire document as a modal wizard: step 1 is a start page showing its description,
 * and later steps share one browser page that is rendered anew for the step. FDocument and FStep
 * are the shared state. Next reads the page's form, validates it, stores the answers under the
 * current step, then moves on or closes with mrOk; Back stores without validating. The base
 * address, form name and style sheet must be set before Execute, because rendering and reading the
 * form use them. InstallProfileWizard registers a factory that wraps this window.
 */
#include "client/suppliers/ui/UnitFormProfileWizard.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Versions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// A text as a script's string literal: quotes, backslashes, markup and controls escaped.
std::string JavaScriptStringLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'' || c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The element's focus: setActive from version 5.5 on, focus before it (the names compare as text).
std::string FocusScript(const std::string& formName, const std::string& browserVersion) {
  // "5.01" sorts before "5.5" and gives focus, "6.0" sorts after it and gives setActive. The
  // script still falls back to focus when the element lacks the chosen method.
  const std::string call = browserVersion < "5.5" ? "focus" : "setActive";
  return "(function(){var f=document.forms[" + JavaScriptStringLiteral(formName) +
         "];if(document.body&&document.body.focus)document.body.focus();"
         "if(f&&f.elements.length>0){var e=f.elements[0];if(e." + call + ")e." + call + "();else if(e.focus)e.focus();}"
         "window.scrollTo(0,0);})();";
}

}  // namespace

TFormProfileWizard::TFormProfileWizard(QWidget* owner, TFrameBrowserFactory browserFactory) : TQuarnelForm(owner) {
  SetName("FormProfileWizard");
  SetCaption("Profile Wizard");
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(640, 480);
  resize(820, 600);
  FBrowserVersion = GetIEVersionName();

  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  TabSheetStart = new QWidget(PageControl);
  TabSheetStart->setObjectName("TabSheetStart");
  auto* start = new QHBoxLayout(TabSheetStart);
  start->setContentsMargins(0, 0, 0, 0);
  ImageLogo = new QLabel(TabSheetStart);
  ImageLogo->setObjectName("ImageLogo");
  ImageLogo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  ImageLogo->setMinimumWidth(160);
  start->addWidget(ImageLogo);
  PanelStartBrowser = new QWidget(TabSheetStart);
  PanelStartBrowser->setObjectName("PanelStartBrowser");
  start->addWidget(PanelStartBrowser, 1);
  PageControl->addWidget(TabSheetStart);
  StartBrowser = EmbedFrameBrowser(PanelStartBrowser, browserFactory, FOwnedStartBrowser);

  TabSheetWebBrowser = new QWidget(PageControl);
  TabSheetWebBrowser->setObjectName("TabSheetWebBrowser");
  auto* sheet = new QVBoxLayout(TabSheetWebBrowser);
  sheet->setContentsMargins(0, 0, 0, 0);
  PanelWebBrowser = new QWidget(TabSheetWebBrowser);
  PanelWebBrowser->setObjectName("PanelWebBrowser");
  sheet->addWidget(PanelWebBrowser, 1);
  PageControl->addWidget(TabSheetWebBrowser);
  WebBrowser = EmbedFrameBrowser(PanelWebBrowser, browserFactory, FOwnedWebBrowser);
  if (WebBrowser) {
    // Both sheets exist all the time, so the handler checks which one is current and leaves the
    // focus alone while the start page shows.
    WebBrowser->OnDocumentComplete = [this](const std::string&) {
      if (PageControl->currentWidget() == TabSheetWebBrowser) FocusFirstElement();
    };
  }

  // The start page's picture, from the catalogue's profile wizard.
  if (GXslDefinitions) {
    // The picture is optional: a missing entry, an empty logo attribute or a file that does not
    // load leaves the label blank at its minimum width. The folder and the attribute are joined
    // without adding a separator.
    const TXMLNode entry = GXslDefinitions.SelectSingleNode("qnxsl:wizards/qnxsl:wizard[@name=\"profile\"]");
    const std::string logo = entry ? entry.GetAttribute("logo") : std::string();
    if (!logo.empty()) {
      QPixmap picture(Q(GWebRootFolder + logo));
      if (!picture.isNull()) ImageLogo->setPixmap(picture);
    }
  }

  TWizardButtonHandlers handlers;
  handlers.BackExecute = [this] { SafeCall(this, [this] { ActionBackExecute(); }); };
  // The update handlers are empty because UpdateCaptionAndButtons sets the Back and Next states
  // whenever the step changes.
  handlers.BackUpdate = [] {};
  handlers.NextExecute = [this] { SafeCall(this, [this] { ActionNextExecute(); }); };
  handlers.NextUpdate = [] {};
  handlers.HelpExecute = [] { ShowContextHelp(HelpContext); };
  const TWizardButtonRow row = CreateWizardButtonRow(this, layout, HelpContext, handlers);
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonNext->setDefault(true);
  ButtonPrint = new TButton(this, "ButtonPrint", "Print");
  // The button row is expected to be the last item of the layout, so this must run before anything
  // else is added below it. Index 0 puts Print in front of the other buttons.
  if (auto* buttons = qobject_cast<QBoxLayout*>(layout->itemAt(layout->count() - 1)->layout()))
    buttons->insertWidget(0, ButtonPrint);
  connect(ButtonPrint, &QPushButton::clicked, this, [this] {
    SafeCall(this, [this] {
      if (WebBrowser && WebBrowser->HasDocument()) PrintBrowser(*WebBrowser, true);
    });
  });
}

TFormProfileWizard::~TFormProfileWizard() {
  // The handler captures this form. Clearing it here, before the members and child widgets are
  // destroyed, keeps a late document event from reaching a form that is half gone.
  if (WebBrowser) WebBrowser->OnDocumentComplete = nullptr;
}

void TFormProfileWizard::Start(const std::string& wizardXml) {
  // Loading comes first, so a document that raises leaves the step and the visible page as they
  // were. Nothing is rendered here; Execute calls ShowStep for that.
  FDocument.Load(wizardXml);
  FStep = 1;
  PageControl->setCurrentWidget(TabSheetStart);
  UpdateCaptionAndButtons();
}

bool TFormProfileWizard::Execute(const std::string& wizardXml) {
  Start(wizardXml);
  ShowStep();
  return ShowModal() == mrOk;
}

void TFormProfileWizard::ShowStep() {
  if (FStep <= 1) {
    if (StartBrowser) ShowHtmlInBrowser(*StartBrowser, FDocument.Description(), FBaseAddress, false);
    return;
  }
  if (WebBrowser) ShowHtmlInBrowser(*WebBrowser, FDocument.StepHtml(FStep, FStylesheet), FBaseAddress, false);
}

void TFormProfileWizard::UpdateCaptionAndButtons() {
  SetCaption(FDocument.Caption(FStep));
  ButtonPrint->setEnabled(TProfileWizardDocument::PrintEnabled(FStep));
  ActionNext->SetCaption(FDocument.NextCaption(FStep));
  ActionBack->SetEnabled(TProfileWizardDocument::BackEnabled(FStep));
}

// Pairs a snapshot of the page with a script that lists disabled elements. The result is empty
// without a browser or when no form matches, and Validate and StoreAnswers then receive an empty
// list.
std::vector<TWizardFormField> TFormProfileWizard::FormFields() const {
  std::vector<TWizardFormField> fields;
  if (!WebBrowser) return fields;
  // The fields as the page holds them now: the Next and Back buttons are not the page's own clicks.
  const TBrowserSnapshot snapshot = WebBrowser->ReadSnapshot();
  // The first match wins and -1 means none. The id counts only for a form without a name, so a
  // form with another name is passed over even if its id fits.
  int form = -1;
  for (size_t i = 0; i < snapshot.Forms.size() && form < 0; ++i)
    if (snapshot.Forms[i].Name == FFormName || (snapshot.Forms[i].Name.empty() && snapshot.Forms[i].Id == FFormName))
      form = static_cast<int>(i);
  if (form < 0) return fields;
  // The page's disabled elements by name; a browser that runs no script has none.
  std::set<std::string> disabled;
  const std::optional<std::string> names = WebBrowser->EvaluateScript(
      "(function(){var f=document.forms[" + JavaScriptStringLiteral(FFormName) +
      "];if(!f)return '';var r=[];for(var i=0;i<f.elements.length;i++)if(f.elements[i].disabled&&f.elements[i].name)"
      "r.push(f.elements[i].name);return r.join('\\n');})()");
  if (names) {
    size_t start = 0;
    // Splits the names at line feeds. For "a\nb" the rounds take 0 to 1 and 2 to 3, then start is
    // 4, past the size of 3, and the loop ends. The min turns a failed find into the end of the
    // text, and empty pieces are dropped.
    while (start <= names->size()) {
      const size_t end = std::min(names->find('\n', start), names->size());
      if (end > start) disabled.insert(names->substr(start, end - start));
      start = end + 1;
    }
  }
  for (const TBrowserField& field : snapshot.Fields) {
    if (field.Form != form) continue;
    TWizardFormField item;
    // Select elements report "select-one" or "select-multiple", so a prefix test covers both.
    // Types such as "checkbox" or "text" become "input".
    item.Tag = field.Type.rfind("select", 0) == 0 ? "select" : field.Type == "textarea" ? "textarea" : "input";
    item.Type = field.Type;
    item.Name = field.Name;
    item.Value = field.Value;
    item.Checked = field.Checked;
    // The match is by name, so when one element of a group sharing a name is disabled, the whole
    // group is marked disabled.
    item.Disabled = disabled.count(field.Name) > 0;
    fields.push_back(std::move(item));
  }
  return fields;
}

// With three steps, Next goes from 1 to 2 and from 2 to 3, and on 3 it closes the window with
// mrOk. The start page has no form, so validation and storing are skipped there.
void TFormProfileWizard::ActionNextExecute() {
  if (PageControl->currentWidget() == TabSheetWebBrowser) {
    const std::vector<TWizardFormField> fields = FormFields();
    if (const auto missing = FDocument.Validate(FStep, fields)) {
      MessageDlg(missing->Message, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
      if (WebBrowser)
        WebBrowser->ExecScript("(function(){var e=document.getElementsByName(" + JavaScriptStringLiteral(missing->Control) +
                               ")[0];if(e&&e.focus)e.focus();})();");
      return;
    }
    // Must run before FStep changes, since the answers are filed under the step they were given
    // on.
    FDocument.StoreAnswers(FStep, fields);
  }
  if (FStep >= FDocument.StepCount()) {
    SetModalResult(mrOk);
    return;
  }
  ++FStep;
  // The sheet is switched before rendering so that a document completing during ShowStep already
  // finds it current and gets its first element focused.
  PageControl->setCurrentWidget(TabSheetWebBrowser);
  ShowStep();
  UpdateCaptionAndButtons();
}

void TFormProfileWizard::ActionBackExecute() {
  if (FStep < 2) return;
  // Answers are kept without validation, so a user can leave a half-filled page backwards; Next
  // checks that step again when it is left forwards.
  FDocument.StoreAnswers(FStep, FormFields());
  --FStep;
  if (FStep < 2) PageControl->setCurrentWidget(TabSheetStart);
  ShowStep();
  UpdateCaptionAndButtons();
}

void TFormProfileWizard::FocusFirstElement() {
  if (WebBrowser) WebBrowser->ExecScript(FocusScript(FFormName, FBrowserVersion));
}

// ---- The program's profile wizard ----------------------------------------------------------------

namespace {

// Adapts the window to the IProfileWizard interface. The form is a member without an owner widget,
// so the answers behind ResultDocument stay available after Execute for as long as this object
// lives.
class TProgramProfileWizard : public IProfileWizard {
public:
  explicit TProgramProfileWizard(const TFrameBrowserFactory& browserFactory) : FForm(nullptr, browserFactory) {}
  void SetHtmlPage(const std::string& path) override { FForm.SetHtmlPage(path); }
  void SetFormName(const std::string& name) override { FForm.SetFormName(name); }
  void SetStylesheet(const std::string& path) override { FForm.SetStylesheet(path); }
  bool Execute(const std::string& wizardXml) override { return FForm.Execute(wizardXml); }
  TXMLNode ResultDocument() const override { return FForm.Document().Document(); }

private:
  TFormProfileWizard FForm;
};

}  // namespace

void InstallProfileWizard(TFrameBrowserFactory browserFactory) {
  // The lambda keeps its own copy of the browser factory, and each call makes a new wizard, so no
  // step or answer carries over between runs.
  SetProfileWizardFactory([browserFactory] { return std::make_unique<TProgramProfileWizard>(browserFactory); });
}
