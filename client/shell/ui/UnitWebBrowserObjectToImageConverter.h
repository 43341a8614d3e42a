#pragma once
// Printing a page, or handing its markup to Word or Excel, would lose the charts that controls
// draw inside it: the converter replaces every object element of the page a browser shows by an
// image of its capture, and puts the page back afterwards. Callers: create on the browser,
// ConvertObjects, export or print, RestoreObjects on every path out, free (which deletes the
// image files).

#include <functional>
#include <string>
#include <vector>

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

  void ConvertObjects();
  void RestoreObjects();
  // Deletes the image files still there and forgets the records.
  void Clear();
  const std::vector<TWebBrowserConvertedObjectRecord>& Records() const { return FRecords; }

private:
  std::string Capture(int index, int width, int height);

  IWebBrowser& FBrowser;
  QWidget* FView;
  std::vector<TWebBrowserConvertedObjectRecord> FRecords;
  std::string FOriginalBody;
  bool FConverted = false;
};

// Runs work with the page's objects swapped for images of themselves (the image files' names
// handed in), and puts the page back after, whichever way work ends.
void WithPageObjectsAsImages(IWebBrowser& browser, QWidget* view,
                             const std::function<void(const std::vector<std::string>& images)>& work);

// The object elements of a page's markup, in document order, outermost only: the start offset,
// the length of the element's markup, and its width and height attributes (0 when absent).
struct TPageObjectElement {
  size_t Start = 0;
  size_t Length = 0;
  int Width = 0;
  int Height = 0;
};
std::vector<TPageObjectElement> FindObjectElements(const std::string& html);
