#pragma once
// A page of the service in which a schema instance is filled in or a schema edited, under a tool
// bar with one Close button. The host hands in the address and form data from the service and
// closes its window when the frame raises OnClose. The page may ask for that itself through
// window.external.close(), honoured only from the server the frame loaded.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class TAction;
class TActionList;
class TToolBar;

inline constexpr const char* SCloseConfirm = "_CCloseConfirm|Any unsaved work will not be saved. Are you sure you want to close?";
inline constexpr const char* SSchemaEditorAddressRefused = "Only http and https addresses can be shown: %s";

// "scheme://host:port" of an http or https address, the port filled in; empty for anything else.
std::string SchemaEditorOrigin(const std::string& address);

class TFrameSchemaEditor : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameSchemaEditor(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameSchemaEditor() override;

  // Raises for an address that is not http or https.
  void Navigate(const std::string& address, bool closeWithoutConfirmation, const std::string& postData);
  void ActionCloseExecute();
  // The page asked to close (window.external.close()); honoured only from the loaded server.
  void ExternalClose(const std::string& pageAddress);

  std::function<void(TFrameSchemaEditor* sender)> OnClose;
  bool CloseWithoutConfirmation() const { return FCloseWithoutConfirmation; }
  IWebBrowser* Browser() const { return WebBrowser; }
  // The title a page's close call writes begins with this text and a colon.
  const std::string& CloseToken() const { return FCloseToken; }

  TToolBar* ToolBar;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionClose;

private:
  void InstallExternalObject();

  bool FCloseWithoutConfirmation = false;
  std::string FOrigin;
  std::string FCloseToken;
  int FMaskDepth = 0;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
};
