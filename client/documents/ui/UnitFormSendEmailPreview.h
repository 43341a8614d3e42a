#pragma once
// The preview of a message batch: one message a page, rendered with email/email.xsl as each
// recipient will get it; hidden copies (hidepreview="1") are skipped.

#include <functional>
#include <memory>
#include <string>

#include "client/documents/UnitEmailPreviewPages.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlXslt.h"

class IWebBrowser;
class QLabel;
class QLineEdit;
class TButton;

inline constexpr const char* SCaptionEmailPreview = "E-mail Preview";
inline constexpr const char* SMessageCountFormatOf = "_CMessageCountFormatOf|of";
inline constexpr const char* SErrorInvalidPageNumber = "_CErrorInvalidPageNumber|Please enter a page number from 1 to %d.";

class TFormSendEmailPreview : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSendEmailPreview(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormSendEmailPreview() override;

  void Execute(const std::string& batchXml);
  // Execute without the modal window (tests).
  void Load(const std::string& batchXml);
  void ShowPage(int n);
  int Page() const { return FPage; }
  int Count() const { return FPages.Count(); }
  // The page box's entry; false (and the page kept) when refused.
  bool GoToPageText(const std::string& text);
  void UpdateControls();
  // The page's file action after a download completed.
  void CheckPageAction();
  IWebBrowser* Browser() const { return FBrowser; }

  QLabel *LabelMessage, *LabelCount;
  QLineEdit* EditPage;
  TButton *ButtonBack, *ButtonNext, *ButtonPrint, *ButtonClose, *ButtonHelp;

private:
  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  IWebBrowser* FBrowser = nullptr;
  QWidget* FBrowserHost = nullptr;
  TEmailPreviewPages FPages;
  int FPage = 0;
  TXSLTemplate FStylesheet;
};
