#include "client/documents/ui/UnitLibraryDocumentImages.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "client/documents/UnitLibraryDocumentRules.h"
#include "platform/ui/UnitActions.h"

namespace {

// One colour per library, so a folder shows which library it lies in.
QColor RunColor(int run) {
  switch (run) {
    case 0: return QColor(150, 90, 40);     // contracts
    case 7: return QColor(220, 170, 40);    // attachments
    case 15: return QColor(60, 120, 200);   // document templates
    case 22: return QColor(60, 160, 90);    // survey templates
    case 29: return QColor(200, 90, 60);    // e-mail templates
    case 38: return QColor(120, 80, 170);
    case 45: return QColor(40, 150, 150);
    case 52: return QColor(170, 60, 110);
    case 59: return QColor(110, 140, 40);
    default: return QColor(128, 128, 128);  // resources and other libraries
  }
}

void DrawFolder(QPainter& p, const QColor& color, bool open) {
  p.setPen(color.darker(160));
  p.setBrush(color.lighter(130));
  p.drawRect(1, 3, 6, 2);
  if (!open) {
    p.setBrush(color);
    p.drawRect(1, 4, 13, 9);
    return;
  }
  p.setBrush(color.darker(110));
  p.drawRect(1, 4, 12, 9);
  QPainterPath flap;
  flap.moveTo(3, 7);
  flap.lineTo(15, 7);
  flap.lineTo(13, 13);
  flap.lineTo(1, 13);
  flap.closeSubpath();
  p.setBrush(color.lighter(115));
  p.drawPath(flap);
}

void DrawPage(QPainter& p, const QColor& accent) {
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::white);
  QPainterPath page;
  page.moveTo(3, 1);
  page.lineTo(10, 1);
  page.lineTo(13, 4);
  page.lineTo(13, 14);
  page.lineTo(3, 14);
  page.closeSubpath();
  p.drawPath(page);
  p.setPen(accent);
  for (int y = 5; y <= 11; y += 2) p.drawLine(5, y, 11, y);
}

void DrawRoot(QPainter& p, const QColor& color) {
  // A cabinet with two drawers.
  p.setPen(color.darker(170));
  p.setBrush(color);
  p.drawRect(2, 1, 11, 13);
  p.setBrush(color.lighter(150));
  p.drawRect(4, 3, 7, 4);
  p.drawRect(4, 8, 7, 4);
  p.setPen(Qt::black);
  p.drawLine(7, 5, 8, 5);
  p.drawLine(7, 10, 8, 10);
}

void DrawLinkMark(QPainter& p) {
  p.setPen(QColor(20, 20, 20));
  p.setBrush(Qt::white);
  p.drawRect(0, 9, 6, 6);
  p.setPen(QPen(QColor(0, 0, 180), 1.2));
  p.drawLine(1, 14, 5, 10);
  p.drawLine(3, 10, 5, 10);
  p.drawLine(5, 10, 5, 12);
}

void DrawSearch(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  p.setPen(QPen(QColor(80, 50, 20), 2.5));
  p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
}

void DrawGrid(QPainter& p, const QColor& color) {
  p.setPen(color.darker(140));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 13, 11);
  for (int x = 5; x < 14; x += 4) p.drawLine(x, 2, x, 13);
  for (int y = 5; y < 13; y += 3) p.drawLine(1, y, 14, y);
  p.fillRect(2, 3, 12, 2, color);
}

void DrawReport(QPainter& p, const QColor& color) {
  DrawPage(p, color);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRect(5, 9, 2, 4);
  p.drawRect(8, 7, 2, 6);
  p.drawRect(11, 10, 1, 3);
}

}  // namespace

QPixmap DrawLibraryKindPicture(int kind) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  int run = LibraryRunOfKind(kind);
  if (kind == LibraryKind::SearchRoot) {
    DrawSearch(p);
  } else if (kind == LibraryKind::OtherRoot) {
    DrawRoot(p, RunColor(-1));
  } else if (kind == LibraryKind::OtherDocument) {
    DrawPage(p, RunColor(-1));
  } else if (kind == LibraryKind::SpreadsheetTemplate) {
    DrawGrid(p, QColor(30, 130, 60));
  } else if (kind == LibraryKind::ReportTemplate) {
    DrawReport(p, QColor(200, 60, 40));
  } else if (run >= 0) {
    const QColor color = RunColor(run);
    switch (kind - run) {
      case 0: DrawRoot(p, color); break;
      case 1: DrawFolder(p, color, false); break;
      case 2: DrawFolder(p, color, true); break;
      case 3: DrawFolder(p, color, false); DrawLinkMark(p); break;
      case 4: DrawFolder(p, color, true); DrawLinkMark(p); break;
      case 5: DrawPage(p, color); break;
      case 6: DrawPage(p, color); DrawLinkMark(p); break;
    }
  }
  return pixmap;
}

TImageList* LibraryDocumentImages() {
  static QPointer<TImageList> images;
  if (!images) {
    images = new TImageList(QApplication::instance(), 16, 16);
    images->setObjectName("ImageListLibraryDocuments");
    for (int kind = 0; kind < LibraryKind::Count; ++kind) images->Add(QIcon(DrawLibraryKindPicture(kind)));
  }
  return images;
}
