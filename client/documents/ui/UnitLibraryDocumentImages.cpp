/*
 * Paints the 16 by 16 icons of library kinds and library commands in code and serves them as two
 * shared image lists. A kind is split into its run, which picks the colour, and its offset within
 * the run, which picks the shape; a few kinds are matched on their own first. The drawing helpers
 * leave their pen and brush set on the painter, so a caller that goes on drawing must choose its
 * own. Each list is built on first request, and the kind or command number serves as the image
 * index.
 */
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

// Outlined rectangles reach one pixel beyond their width and height: the closed front (1, 4, 13,
// 9) covers x 1 to 14 and y 4 to 13. The tab is painted first so that the front overlaps its lower
// edge.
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
  // Gives four text lines, at y 5, 7, 9 and 11.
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
  // The handles sit at mid-height of the drawers, which span y 3 to 7 and y 8 to 12.
  p.drawLine(7, 5, 8, 5);
  p.drawLine(7, 10, 8, 10);
}

// Covers the lower left corner, so it must be drawn after the folder or page it marks.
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
  // The handle starts just outside the lens, whose centre is (6, 6) and radius 4.5.
  p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
}

void DrawGrid(QPainter& p, const QColor& color) {
  p.setPen(color.darker(140));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 13, 11);
  // Column lines fall at x 5, 9 and 13, row lines at y 5, 8 and 11.
  for (int x = 5; x < 14; x += 4) p.drawLine(x, 2, x, 13);
  for (int y = 5; y < 13; y += 3) p.drawLine(1, y, 14, y);
  // Fills y 3 and 4, between the top border and the first row line. Coming last, it paints over
  // the column lines there and leaves an unbroken header.
  p.fillRect(2, 3, 12, 2, color);
}

void DrawReport(QPainter& p, const QColor& color) {
  DrawPage(p, color);
  // Without an outline the bars keep their exact size, and all three end on the same base: 9 + 4,
  // 7 + 6 and 10 + 3 are each 13.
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
  // Keeps the one-pixel outlines sharp instead of blending them into neighbouring pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  int run = LibraryRunOfKind(kind);
  if (kind == LibraryKind::SearchRoot) {
    DrawSearch(p);
  } else if (kind == LibraryKind::OtherRoot) {
    // No run is numbered -1, so RunColor falls through to its default grey.
    DrawRoot(p, RunColor(-1));
  } else if (kind == LibraryKind::OtherDocument) {
    DrawPage(p, RunColor(-1));
  } else if (kind == LibraryKind::SpreadsheetTemplate) {
    DrawGrid(p, QColor(30, 130, 60));
  } else if (kind == LibraryKind::ReportTemplate) {
    DrawReport(p, QColor(200, 60, 40));
  } else if (run >= 0) {
    const QColor color = RunColor(run);
    // If the run of kind 17 is 15, the offset is 2 and the picture is an open folder in the colour
    // of run 15. An offset above 6, or a kind with a negative run and no branch above, leaves the
    // picture transparent.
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
  // The application owns the list and deletes it; the QPointer then turns null, so a later call
  // builds a new list instead of returning a dangling pointer.
  static QPointer<TImageList> images;
  if (!images) {
    images = new TImageList(QApplication::instance(), 16, 16);
    images->setObjectName("ImageListLibraryDocuments");
    // Each kind adds one picture, even a blank one, because skipping a kind would shift the index
    // of all that follow.
    for (int kind = 0; kind < LibraryKind::Count; ++kind) images->Add(QIcon(DrawLibraryKindPicture(kind)));
  }
  return images;
}

QPixmap DrawLibraryCommandPicture(int picture) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor ink(50, 50, 60);
  // A number without a case gives a fully transparent picture.
  switch (picture) {
    case lcpNewFolder:
      DrawFolder(p, RunColor(7), false);
      p.setPen(QPen(QColor(0, 130, 0), 2));
      p.drawLine(11, 1, 11, 7);
      p.drawLine(8, 4, 14, 4);
      break;
    case lcpRename:
      p.setPen(ink);
      p.setBrush(Qt::white);
      p.drawRect(1, 9, 14, 5);
      p.setPen(QPen(QColor(200, 120, 30), 2.5));
      p.drawLine(QPointF(5, 11), QPointF(13, 2));
      break;
    case lcpCut:
      p.setPen(QPen(ink, 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(1.5, 10, 4.5, 4.5));
      p.drawEllipse(QRectF(10, 10, 4.5, 4.5));
      p.drawLine(QPointF(5, 11), QPointF(11, 1));
      p.drawLine(QPointF(11, 11), QPointF(5, 1));
      break;
    case lcpCopy:
      p.translate(-2, -1);
      DrawPage(p, QColor(90, 90, 90));
      // Translations add up: the back page is moved by (-2, -1), the front one by (2, 2) in total.
      p.translate(4, 3);
      DrawPage(p, QColor(60, 120, 200));
      break;
    case lcpPaste:
      p.setPen(ink);
      p.setBrush(QColor(190, 140, 70));
      p.drawRect(2, 2, 10, 13);
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(5, 1, 4, 3);
      p.setBrush(Qt::white);
      p.drawRect(7, 6, 8, 9);
      break;
    case lcpRefresh: {
      p.setPen(QPen(QColor(20, 120, 40), 2));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
      // runs from 30 to 310 degrees, and the arrow head sits on its 30 degree end.
      p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(14, 1);
      head.lineTo(14, 7);
      head.lineTo(8.5, 5);
      head.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(20, 120, 40));
      p.drawPath(head);
      break;
    }
    case lcpNewAttachment:
      DrawPage(p, RunColor(7));
      p.setPen(QPen(QColor(0, 130, 0), 2));
      p.drawLine(12, 8, 12, 15);
      p.drawLine(9, 11.5, 15, 11.5);
      break;
    case lcpRevisions:
      p.translate(-2, -1);
      DrawPage(p, QColor(150, 150, 150));
      p.translate(2, 1);
      DrawPage(p, QColor(150, 150, 150));
      p.translate(2, 1);
      // The three pages lie at (-2, -1), (0, 0) and (2, 1); the coloured one is drawn last and so
      // lies on top.
      DrawPage(p, QColor(200, 60, 40));
      break;
    case lcpPermissions:
      p.setPen(QPen(QColor(150, 110, 0), 1.5));
      p.setBrush(QColor(240, 200, 60));
      p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
      p.drawLine(QPointF(7, 7), QPointF(14, 14));
      p.drawLine(QPointF(11, 11), QPointF(13, 9));
      p.drawLine(QPointF(13, 13), QPointF(15, 11));
      break;
    case lcpDelete:
      p.setPen(QPen(QColor(200, 30, 30), 2.5));
      p.drawLine(3, 3, 13, 13);
      p.drawLine(13, 3, 3, 13);
      break;
    case lcpSearch:
      DrawSearch(p);
      break;
  }
  return pixmap;
}

TImageList* LibraryCommandImages() {
  static QPointer<TImageList> images;
  if (!images) {
    images = new TImageList(QApplication::instance(), 16, 16);
    images->setObjectName("ImageListLibraryCommands");
    // Relies on the command numbers running from 0 to lcpCount - 1 without gaps, so that each one
    // equals its image index.
    for (int picture = 0; picture < lcpCount; ++picture) images->Add(QIcon(DrawLibraryCommandPicture(picture)));
  }
  return images;
}
