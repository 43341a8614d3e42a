#include "client/shell/ui/UnitWebBrowserObjectToImageConverter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <QUuid>
#include <QWidget>

#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool StartsWithObjectTag(const std::string& html, size_t at, const char* tag) {
  const size_t n = std::char_traits<char>::length(tag);
  if (at + n > html.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(html[at + i])) != tag[i]) return false;
  const char next = at + n < html.size() ? html[at + n] : '\0';
  return next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next));
}

int ObjectAttributeNumber(const std::string& tag, const char* name) {
  std::string lower = tag;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string key = std::string(name) + "=";
  for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
    if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1]))) continue;
    size_t p = at + key.size();
    if (p < lower.size() && (lower[p] == '"' || lower[p] == '\'')) ++p;
    int value = 0;
    bool digits = false;
    while (p < lower.size() && std::isdigit(static_cast<unsigned char>(lower[p])) && value < 100000) {
      value = value * 10 + (lower[p++] - '0');
      digits = true;
    }
    return digits ? value : 0;
  }
  return 0;
}

// Start tags of object elements in a piece of markup.
int CountObjectStartTags(const std::string& html) {
  int count = 0;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1))
    if (StartsWithObjectTag(html, at + 1, "object")) ++count;
  return count;
}

}  // namespace

std::vector<TPageObjectElement> FindObjectElements(const std::string& html) {
  std::vector<TPageObjectElement> found;
  size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    if (!StartsWithObjectTag(html, at + 1, "object")) {
      ++at;
      continue;
    }
    const size_t tagEnd = html.find('>', at);
    if (tagEnd == std::string::npos) break;
    TPageObjectElement element;
    element.Start = at;
    const std::string tag = html.substr(at, tagEnd - at + 1);
    element.Width = ObjectAttributeNumber(tag, "width");
    element.Height = ObjectAttributeNumber(tag, "height");
    // Nested objects (fallbacks) belong to the outer one.
    int depth = 1;
    size_t p = tagEnd + 1;
    size_t end = html.size();
    while (depth > 0) {
      const size_t next = html.find('<', p);
      if (next == std::string::npos) break;
      if (StartsWithObjectTag(html, next + 1, "object")) ++depth;
      else if (html.compare(next, 2, "</") == 0 && StartsWithObjectTag(html, next + 2, "object")) --depth;
      const size_t close = html.find('>', next);
      if (close == std::string::npos) break;
      p = close + 1;
      if (depth == 0) end = p;
    }
    element.Length = end - at;
    found.push_back(element);
    at = end;
  }
  return found;
}

TWebBrowserObjectToImageConverter::TWebBrowserObjectToImageConverter(IWebBrowser& browser, QWidget* view)
    : FBrowser(browser), FView(view) {}

TWebBrowserObjectToImageConverter::~TWebBrowserObjectToImageConverter() { Clear(); }

void WithPageObjectsAsImages(IWebBrowser& browser, QWidget* view, const std::function<void()>& work) {
  TWebBrowserObjectToImageConverter converter(browser, view);
  struct TRestore {
    TWebBrowserObjectToImageConverter& Converter;
    ~TRestore() { Converter.RestoreObjects(); }
  } restore{converter};
  converter.ConvertObjects();
  work();
}

void WithPageObjectsAsImagesForExport(IWebBrowser& browser, QWidget* view,
                                      const std::function<void(const TExportPage& page)>& work) {
  TWebBrowserObjectToImageConverter converter(browser, view);
  TExportPage page;
  page.Html = converter.ConvertObjectsInText();
  for (const TWebBrowserConvertedObjectRecord& record : converter.Records()) page.PictureFiles.push_back(record.FileName);
  work(page);
}

void TWebBrowserObjectToImageConverter::Clear() {
  for (const TWebBrowserConvertedObjectRecord& record : FRecords) {
    std::error_code error;
    std::filesystem::remove(record.FileName, error);
  }
  FRecords.clear();
}

namespace {

// Lets the page lay out and paint for a while (the browser draws in frames of its own).
void SettleView(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace

std::optional<QRect> TWebBrowserObjectToImageConverter::Locate(int index, int width, int height) {
  // The element's place in the view, scrolled into sight first. An object drawn by its fallback
  // content can have a box of its own smaller than its size: the content's box counts then.
  const std::optional<std::string> found = FBrowser.EvaluateScript(
      "(function(){var e=document.getElementsByTagName('object')[" + std::to_string(index) +
      "];if(!e)return null;e.scrollIntoView(true);var r=e.getBoundingClientRect(),b=[r.left,r.top,r.right,r.bottom];"
      "if(r.width<" + std::to_string(width) + "-1||r.height<" + std::to_string(height) + "-1){var k=e.getElementsByTagName('*'),u=null;"
      "for(var j=0;j<k.length;j++){var q=k[j].getBoundingClientRect();if(q.width>0&&q.height>0)"
      "u=u?[Math.min(u[0],q.left),Math.min(u[1],q.top),Math.max(u[2],q.right),Math.max(u[3],q.bottom)]:[q.left,q.top,q.right,q.bottom];}"
      "if(u)b=u;}var x=Math.min(b[0],0),y=Math.min(b[1],0);if(x||y){window.scrollBy(x,y);b=[b[0]-x,b[1]-y,b[2]-x,b[3]-y];}"
      "return b.map(Math.round).join(',');})()");
  if (!found) return std::nullopt;
  const QStringList parts = QString::fromStdString(*found).split(',');
  if (parts.size() != 4) return std::nullopt;
  return QRect(QPoint(parts[0].toInt(), parts[1].toInt()), QPoint(parts[2].toInt() - 1, parts[3].toInt() - 1));
}

std::string TWebBrowserObjectToImageConverter::Capture(int index, int& width, int& height) {
  const std::string path = ReserveUniqueTempFile(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".png");
  std::optional<QRect> place = FView ? Locate(index, width, height) : std::nullopt;
  if (place) {
    // An object without a size in its markup has the size the page gave it.
    if (width <= 0) width = std::clamp(place->width(), 0, 10000);
    if (height <= 0) height = std::clamp(place->height(), 0, 10000);
  }
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (place) {
    QWidget* window = FView->window();
    struct TSizeBack {
      QWidget* Window;
      QSize Saved;
      ~TSizeBack() {
        if (Window->size() != Saved) Window->resize(Saved);
      }
    } sizeBack{window, window->size()};
    // An object that does not fit in the visible area: the window grows for the capture, and the
    // page is laid out and drawn at the new size before the object is found again.
    const int growWidth = std::max(0, place->left() + width - FView->width());
    const int growHeight = std::max(0, place->top() + height - FView->height());
    if (growWidth > 0 || growHeight > 0) {
      window->resize(sizeBack.Saved.width() + growWidth, sizeBack.Saved.height() + growHeight);
      SettleView(400);
      place = Locate(index, width, height);
    }
    if (place) {
      const QPixmap shot = FView->grab(QRect(place->left(), place->top(), width, height));
      if (!shot.isNull()) {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, shot);
      }
    }
  }
  if (!image.save(QString::fromStdString(path), "PNG")) {
    std::remove(path.c_str());
    throw EQuarnelError("The image of a chart could not be written to " + path + ".");
  }
  return path;
}

std::string TWebBrowserObjectToImageConverter::CaptureObjects(const std::string& html) {
  const std::vector<TPageObjectElement> objects = FindObjectElements(html);
  if (objects.empty()) return html;
  // The captures scroll the page: it goes back to where the user had it.
  std::optional<std::string> scrolled;
  if (FView) try {
      if (const std::optional<std::string> at = FBrowser.EvaluateScript("Math.round(window.scrollX)+','+Math.round(window.scrollY)")) {
        const QStringList parts = QString::fromStdString(*at).split(',');
        if (parts.size() == 2) scrolled = std::to_string(parts[0].toInt()) + "," + std::to_string(parts[1].toInt());
      }
    } catch (const EBrowserTimeout&) {
      // Only where the user had the page is lost; the captures themselves raise.
    }
  struct TScrollBack {
    IWebBrowser& Browser;
    const std::optional<std::string>& Scrolled;
    ~TScrollBack() {
      try {
        if (Scrolled) Browser.ExecScript("window.scrollTo(" + *Scrolled + ")");
      } catch (...) {
        // Only the scroll position is lost.
      }
    }
  } scrollBack{FBrowser, scrolled};
  std::string converted;
  size_t copied = 0;
  // The page's live list holds the nested (fallback) objects too.
  int liveIndex = 0;
  for (const TPageObjectElement& object : objects) {
    TWebBrowserConvertedObjectRecord record;
    record.ObjectHTML = html.substr(object.Start, object.Length);
    int width = object.Width;
    int height = object.Height;
    // The captures run on the page as it is, so every object is still in its place.
    record.FileName = Capture(liveIndex, width, height);
    liveIndex += CountObjectStartTags(record.ObjectHTML);
    // The path as attribute text; readers of the markup decode it back to the file's name.
    record.ImageHTML = Format(SImageTagFormat, {HtmlEscape(record.FileName), width, height});
    converted += html.substr(copied, object.Start - copied) + record.ImageHTML;
    copied = object.Start + object.Length;
    FRecords.push_back(std::move(record));
  }
  converted += html.substr(copied);
  return converted;
}

void TWebBrowserObjectToImageConverter::ConvertObjects() {
  if (!FBrowser.HasDocument()) return;
  Clear();
  const std::string body = FBrowser.GetBodyHTML();
  const std::string converted = CaptureObjects(body);
  if (FRecords.empty()) return;
  FOriginalBody = body;
  FBrowser.SetBodyHTML(converted);
  FConverted = true;
}

std::string TWebBrowserObjectToImageConverter::ConvertObjectsInText() {
  Clear();
  if (!FBrowser.HasDocument()) return FBrowser.GetDocumentHTML();
  return CaptureObjects(FBrowser.GetDocumentHTML());
}

void TWebBrowserObjectToImageConverter::RestoreObjects() {
  if (!FConverted) return;
  // The page as it was: every image goes back to the object it replaced, in its place.
  FBrowser.SetBodyHTML(FOriginalBody);
  FConverted = false;
}
