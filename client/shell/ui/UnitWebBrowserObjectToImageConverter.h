#pragma once
// Printing a page, or handing its markup to Word or Excel, would lose the charts that controls
// draw inside it: the converter replaces every object element of the page a browser shows by an
// image of its capture, and puts the page back afterwards. Callers: create on the browser,
// ConvertObjects, print, RestoreObjects on every path out, free (which deletes the image files).
// Exports take the swapped markup as text instead (ConvertObjectsInText): the browser writes
// only into pages it rendered itself, and a service's page must stay as it is.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

#include "client/core/UnitQuarnelBrowserOutput.h"

class IWebBrowser;
class QWidget;

inline constexpr const char* SImageTagFormat = "<img src=\"%s\" width=\"%d\" height=\"%d\" />";

struct TWebBrowserConvertedObjectRecord {
  std::string ObjectHTML;
  std::string ImageHTML;
  std::string FileName;
};

class TWebBrowserObjectToImageConverter {
public:
  // The view is the widget that shows the browser's page (captures come from it); without one
  // the images are white.
  explicit TWebBrowserObjectToImageConverter(IWebBrowser& browser, QWidget* view = nullptr);
  ~TWebBrowserObjectToImageConverter();

  // In the page itself.
  void ConvertObjects();
  // The page's markup (its document element) with every object replaced by the img of its
  // capture; the page is left as it is and RestoreObjects has nothing to put back.
  std::string ConvertObjectsInText();
  void RestoreObjects();
  // Deletes the image files still there and forgets the records.
  void Clear();
  const std::vector<TWebBrowserConvertedObjectRecord>& Records() const { return FRecords; }

private:
  // Captures the objects of html, the i-th of the page's live object list being the one at
  // liveIndex; html with each replaced by its img.
  std::string CaptureObjects(const std::string& html);
  // The image file of the page's index-th object; a size of 0 is taken from the page.
  std::string Capture(int index, int& width, int& height);
  // The object's rectangle in the view, after scrolling it into sight; none without an answer.
  std::optional<QRect> Locate(int index, int width, int height);

  IWebBrowser& FBrowser;
  QWidget* FView;
  std::vector<TWebBrowserConvertedObjectRecord> FRecords;
  std::string FOriginalBody;
  bool FConverted = false;
};

// Runs work (a print) with the page's objects swapped for images of themselves in the page, and
// puts the page back after, whichever way work ends.
void WithPageObjectsAsImages(IWebBrowser& browser, QWidget* view, const std::function<void()>& work);
// Runs work (an export) on the page's markup in which every object is the img of its capture,
// with those image files; the page shown stays untouched and the files are removed after.
void WithPageObjectsAsImagesForExport(IWebBrowser& browser, QWidget* view,
                                      const std::function<void(const TExportPage& page)>& work);

// The object elements of a page's markup, in document order, outermost only: the start offset,
// the length of the element's markup, and its width and height attributes (0 when absent).
struct TPageObjectElement {
  size_t Start = 0;
  size_t Length = 0;
  int Width = 0;
  int Height = 0;
};
std::vector<TPageObjectElement> FindObjectElements(const std::string& html);
