/*
 * Implements the clipboard interface on QClipboard, using each format string as a MIME type name.
 * Every operation fetches the clipboard through one helper and handles its null result, so the
 * class itself holds no state. Writing replaces the whole content, which is why removing one
 * format means rebuilding the others.
 */
#include "client/core/qt/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <memory>

namespace {

// The cast fails for a missing application and for a plain QCoreApplication, neither of which can
// supply a clipboard.
QClipboard* Clipboard() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return QGuiApplication::clipboard();
}

QString FormatName(const std::string& format) { return QString::fromStdString(format); }

}  // namespace

bool TQtClipboard::HasFormat(const std::string& format) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  const QMimeData* mime = clipboard->mimeData();
  return mime != nullptr && mime->hasFormat(FormatName(format));
}

bool TQtClipboard::GetData(const std::string& format, std::string& data) {
  data.clear();
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  const QMimeData* mime = clipboard->mimeData();
  if (mime == nullptr || !mime->hasFormat(FormatName(format))) return false;
  const QByteArray bytes = mime->data(FormatName(format));
  // The explicit size keeps zero bytes inside binary data.
  data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

bool TQtClipboard::SetData(const std::string& format, const std::string& data) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  // A fresh object holding one format: the other formats on the clipboard are gone afterwards.
  auto mime = std::make_unique<QMimeData>();
  mime->setData(FormatName(format), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  // The clipboard takes the data over.
  clipboard->setMimeData(mime.release());
  return true;
}

void TQtClipboard::ClearFormat(const std::string& format) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return;
  const QMimeData* mime = clipboard->mimeData();
  if (mime == nullptr || !mime->hasFormat(FormatName(format))) return;
  // The clipboard hands out its data as const, so the remaining formats are copied first and then
  // set together. Removing text/html from text/html and text/plain leaves a new object with
  // text/plain.
  auto rest = std::make_unique<QMimeData>();
  for (const QString& other : mime->formats()) {
    if (other != FormatName(format)) rest->setData(other, mime->data(other));
  }
  if (rest->formats().isEmpty()) {
    clipboard->clear();
  } else {
    clipboard->setMimeData(rest.release());
  }
}

void TQtClipboard::Clear() {
  if (QClipboard* clipboard = Clipboard()) clipboard->clear();
}

TQtClipboard& QtSystemClipboard() {
  static TQtClipboard clipboard;
  return clipboard;
}
