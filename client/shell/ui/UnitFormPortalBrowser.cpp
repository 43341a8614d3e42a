/*
 * Shows portal pages in one window wrapped around a browser that a factory makes.
 * InstallPortalBrowser keeps the factory and registers an opener; a page given to that opener
 * makes the window if there is none and goes on to OpenPage, which shows the window before it
 * navigates. The factory and a guarded pointer to the window share one static state, and Qt
 * empties that pointer when the window is destroyed, so the next page finds no window and makes
 * another.
 */
#include "client/shell/ui/UnitFormPortalBrowser.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

namespace {

struct TPortalState {
  TPortalBrowserFactory Factory;
  QPointer<TFormPortalBrowser> Window;
};

TPortalState& State() {
  static TPortalState state;
  return state;
}

std::unique_ptr<IWebBrowser> NewWebEngineBrowser(QWidget* window) {
  return std::make_unique<QtWebEngineBrowser>(window);
}

}  // namespace

bool IsPortalAddress(const std::string& url) {
  const std::string lower = LowerCase(url);
  return lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
}

TFormPortalBrowser::TFormPortalBrowser(const TPortalBrowserFactory& factory, QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormPortalBrowser");
  SetCaption("Bidvane");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  std::unique_ptr<IWebBrowser> browser = (factory ? factory : TPortalBrowserFactory(NewWebEngineBrowser))(this);
  FBrowser = browser.get();
  if (auto* widget = dynamic_cast<QWidget*>(browser.get())) {
    widget->setParent(this);
    layout->addWidget(widget);
    // Without the release both the unique_ptr and the parent window would delete the widget.
    browser.release();  // the window owns its widgets
  } else {
    FOwnedBrowser = std::move(browser);
  }
  // The window closes from inside too: without a window manager it has no title bar.
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(6, 4, 6, 6);
  buttons->addStretch();
  ButtonClose = new TButton(this, "ButtonClose", "Close");
  ButtonClose->SetCancel(true);
  ButtonClose->OnClick = [this](TButton*) { close(); };
  buttons->addWidget(ButtonClose);
  layout->addLayout(buttons);
  FBrowser->SetNavigationFilter(IsPortalAddress);
  FBrowser->OnTitleChange = [this](const std::string& title) {
    if (!title.empty()) SetCaption(title);
  };
  resize(1024, 768);
}

TFormPortalBrowser::~TFormPortalBrowser() = default;

void TFormPortalBrowser::FormClose(TCloseAction& action) {
  // A window the user closes is gone: the next page makes a new one.
  action = TCloseAction::caFree;
}

void TFormPortalBrowser::OpenPage(const TPortalPage& page) {
  Show();
  raise();
  activateWindow();
  FBrowser->Navigate(page.Url, page.PostData, page.Headers);
}

void InstallPortalBrowser(TPortalBrowserFactory factory) {
  State().Factory = std::move(factory);
  SetPortalBrowserOpener([](const TPortalPage& page) {
    TPortalState& state = State();
    if (!state.Window) {
      // The factory is read here, so installing another one affects the next window, not one
      // already open.
      auto window = CreateForm<TFormPortalBrowser>(state.Factory);
      state.Window = window.release();  // freed by Qt when the user closes it
    }
    state.Window->OpenPage(page);
  });
}

TFormPortalBrowser* PortalBrowserWindow() { return State().Window.data(); }

void ReleasePortalBrowser() {
  if (State().Window) State().Window->close();
  // The closed window is deleted later; clearing the pointer makes PortalBrowserWindow return
  // nullptr at once.
  State().Window.clear();
}
