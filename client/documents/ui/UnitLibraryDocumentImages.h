#pragma once
// The pictures of the library kinds (0 to 67): roots, closed and open folders, linked folders and
// documents, the search root, spreadsheet and report templates. Drawn once, shared by every
// library window.

#include <QPixmap>

class TImageList;

// The shared list, made on first use and owned by the application object.
TImageList* LibraryDocumentImages();
// One kind's picture (16 by 16), drawn anew.
QPixmap DrawLibraryKindPicture(int kind);

// The pictures of the window's commands on its tool bar, by these indexes.
enum TLibraryCommandPicture {
  lcpNewFolder, lcpRename, lcpCut, lcpCopy, lcpPaste, lcpRefresh, lcpNewAttachment, lcpRevisions,
  lcpPermissions, lcpDelete, lcpSearch, lcpCount
};
TImageList* LibraryCommandImages();
QPixmap DrawLibraryCommandPicture(int picture);
