#pragma once
// "Profile Wizard": a questionnaire in the wizard vocabulary, a start page and one browser page
// per step rendered by the step style sheet; every Next and Back writes the page's values back
// into the document as answers.

#include <memory>
#include <string>
#include <vector>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/suppliers/UnitProfileWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QLabel;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;

class TFormProfileWizard : public TQuarnelForm {
  Q_OBJECT

public:
  static constexpr int HelpContext = 2401;

  // Tests hand in a factory of headless browsers; by default the program's browser.
  explicit TFormProfileWizard(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormProfileWizard() override;

  // The base address of the pages, the name of each step page's form and the step style sheet.
  void SetHtmlPage(const std::string& address) { FBaseAddress = address; }
  void SetFormName(const std::string& name) { FFormName = name; }
  void SetStylesheet(const std::string& path) { FStylesheet = path; }

  // Loads the document (raising for one that does not parse) and shows the wizard; true when it
  // finished.
  bool Execute(const std::string& wizardXml);
  // The document as the user left it.
  const TProfileWizardDocument& Document() const { return FDocument; }
  int CurrentStep() const { return FStep; }

  // What the buttons do, for the window and its tests.
  void Start(const std::string& wizardXml);
  void ShowStep();
  void ActionNextExecute();
  void ActionBackExecute();
  // The elements of the step page's form, in form order.
  std::vector<TWizardFormField> FormFields() const;

  QStackedWidget* PageControl;
  QWidget* TabSheetStart;
  QWidget* TabSheetWebBrowser;
  QLabel* ImageLogo;
  QWidget* PanelStartBrowser;
  QWidget* PanelWebBrowser;
  IWebBrowser* StartBrowser = nullptr;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonPrint;

private:
  void UpdateCaptionAndButtons();
  void FocusFirstElement();

  TProfileWizardDocument FDocument;
  std::string FBaseAddress;
  std::string FFormName;
  std::string FStylesheet;
  std::string FBrowserVersion;
  int FStep = 1;
  std::unique_ptr<IWebBrowser> FOwnedStartBrowser;
  std::unique_ptr<IWebBrowser> FOwnedWebBrowser;
};

// The wizard RunProfileWizard runs: this window (tests hand in headless browsers).
void InstallProfileWizard(TFrameBrowserFactory browserFactory = {});
