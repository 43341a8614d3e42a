#include "client/shell/ui/UnitWebBrowserObjectToImageConverter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QUuid>
#include <QWidget>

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

std::string TWebBrowserObjectToImageConverter::Capture(int index, int& width, int& height) {
  const std::string path = ReserveUniqueTempFile(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".png");
  std::optional<QRect> place;
  if (FView) {
    // The element's place and size in the view, scrolled into sight first.
    const std::optional<std::string> found = FBrowser.EvaluateScript(
        "(function(){var e=document.getElementsByTagName('object')[" + std::to_string(index) +
        "];if(!e)return null;e.scrollIntoView(true);var r=e.getBoundingClientRect();"
        "return [Math.round(r.left),Math.round(r.top),Math.round(r.width),Math.round(r.height)].join(',');})()");
    if (found) {
      const QStringList parts = QString::fromStdString(*found).split(',');
      if (parts.size() == 4) {
        place = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
        // An object without a size in its markup has the size the page gave it.
        if (width <= 0) width = std::clamp(place->width(), 0, 10000);
        if (height <= 0) height = std::clamp(place->height(), 0, 10000);
      }
    }
  }
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (place) {
    QWidget* window = FView->window();
    const QSize saved = window->size();
    // An object larger than the visible area: the window grows for the capture.
    const int growWidth = std::max(0, width - FView->width());
    const int growHeight = std::max(0, height - FView->height());
    if (growWidth > 0 || growHeight > 0) {
      window->resize(saved.width() + growWidth, saved.height() + growHeight);
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QPixmap shot = FView->grab(QRect(place->left(), place->top(), width, height));
    if (!shot.isNull()) {
      QPainter painter(&image);
      painter.drawPixmap(0, 0, shot);
    }
    if (window->size() != saved) window->resize(saved);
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
  if (FView)
    if (const std::optional<std::string> at = FBrowser.EvaluateScript("Math.round(window.scrollX)+','+Math.round(window.scrollY)")) {
      const QStringList parts = QString::fromStdString(*at).split(',');
      if (parts.size() == 2) scrolled = std::to_string(parts[0].toInt()) + "," + std::to_string(parts[1].toInt());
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
    record.ImageHTML = Format(SImageTagFormat, {record.FileName, width, height});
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
