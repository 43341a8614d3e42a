#pragma once
// "Bid Confirmation": a bid shown as a page rendered from the installation's default/bidrequest.xsl,
// to be confirmed before it is sent, or the service's answer after it was sent. The page has
// the buttons: each writes the name of one of the dialog's actions into its "ActionName" field.

#include <memory>
#include <string>

#include "client/projects/UnitBidSubmission.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TAction;
class TActionList;

// The tallest the dialog grows to fit its page.
inline constexpr int BidConfirmationMaxClientHeight = 400;

// The browser of the form; without a factory set it is the program's embedded browser serving
// the web root (EmbedFrameBrowser).
void SetBidConfirmationBrowserFactory(TFrameBrowserFactory factory);

// The page of a bid (or an answer) for the project: "<root thinclient="false"/>" holding a copy
// of the node, through the cached style sheet with the project as the parameter "event".
std::string BuildBidConfirmationPage(const TXMLNode& node, const TXMLNode& event);
std::string BidConfirmationStylesheetPath();
// The web root's "default" folder, against which the page's addresses resolve.
std::string BidConfirmationBaseFolder();

class TFormBidConfirmation : public TQuarnelForm, public IBidConfirmationDialog {
  Q_OBJECT

public:
  explicit TFormBidConfirmation(QWidget* owner = nullptr);
  ~TFormBidConfirmation() override;

  // True when the dialog was closed with OK.
  bool Confirm(const TXMLNode& bid, const TXMLNode& event) override;
  void ShowBid(const TXMLNode& answer, const TXMLNode& event) override;

  void ActionOKExecute();
  void ActionCancelExecute();
  // Runs the dialog's action that the page's "ActionName" field names; anything else is ignored.
  void WebBrowserDownloadComplete();

  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionCancel;

protected:
  // Fits the client height to the page's "Main" element (at most the cap) and centres the form.
  void FormShow() override;

private:
  void Render(const TXMLNode& node);

  std::unique_ptr<IWebBrowser> FBrowser;
  TXMLNode FBidNode;
  TXMLNode FEventNode;
};
