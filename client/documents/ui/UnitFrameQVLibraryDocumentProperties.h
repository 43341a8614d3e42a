#pragma once
// The properties frame of one library document: its name, description and revisions, with
// upload, view, download, set-as-current and remove. The host binds a document, calls
// ApplyChanges before saving and sends the document itself. The class also carries the revision
// routines every module calls for the files of its library documents.

#include <memory>

#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/shell/ui/UnitListViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TPopupMenu;
class TToolBar;

class TListViewHelperLibraryDocumentRevisions : public TListViewHelper {
  Q_OBJECT

public:
  using TListViewHelper::TListViewHelper;

  TQVLibraryDocument* Document() const { return FDocument; }
  // The document's revisions not marked deleted, highest number first.
  void Populate(TQVLibraryDocument* document);
  void Populate() override;
  int CompareItems(TListItem* item1, TListItem* item2) override;
  static TQVLibraryDocumentRevision* GetRevisionOfItem(const TListItem* item);
  // The one selected revision; nullptr, or with raise an error, otherwise.
  TQVLibraryDocumentRevision* GetSelectedRevision(bool raise);
  bool RemoveSelectedRevision(bool ask);
  void SetSelectedAsCurrent();

private:
  TQVLibraryDocument* FDocument = nullptr;
};

class TListItemHelperLibraryDocumentRevision : public TListItemHelper {
public:
  void Refresh() override;
  int GetStateIndex() override;
};

class TFrameQVLibraryDocumentProperties : public TQuarnelFrame, public TQVLibraryDocumentRevisionRoutines {
  Q_OBJECT

public:
  explicit TFrameQVLibraryDocumentProperties(QWidget* owner = nullptr);
  ~TFrameQVLibraryDocumentProperties() override;

  TQVLibraryDocument* Document() const { return FDocument; }
  void SetDocument(TQVLibraryDocument* document);
  bool ApplyChanges();
  bool RevisionsEditable() const { return FRevisionsEditable; }
  void SetRevisionsEditable(bool editable);
  void UpdateActions();
  TListViewHelperLibraryDocumentRevisions& RevisionsHelper() const { return *FRevisionsHelper; }

  void ActionUploadRevisionExecute();
  void ActionViewRevisionExecute();
  void ActionDownloadRevisionExecute();
  void ActionSetAsCurrentExecute();
  void ActionRemoveExecute();
  void ActionHelpExecute();
  void ListViewRevisionsSelectItem();

  // The revision routines with the program's file dialogs.
  static bool OpenRevision(TQVLibraryDocumentRevision& revision, bool view, bool open);
  static bool OpenCurrentRevision(TQVLibraryDocument& document, bool view, bool open);
  static TQVLibraryDocumentRevision* AddRevisionFromFile(TQVLibraryDocument& document);

  QLabel* LabelHeader;
  QLabel* LabelDescription;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  TActionList* ActionList;
  TAction* ActionUploadRevision;
  TAction* ActionViewRevision;
  TAction* ActionDownloadRevision;
  TAction* ActionSetAsCurrent;
  TAction* ActionRemove;
  TAction* ActionHelp;
  TToolBar* ToolBar;
  TPopupMenu* PopupMenu;
  TListView* ListViewRevisions;

private:
  void CheckRevisionsEditable() const;

  TQVLibraryDocument* FDocument = nullptr;
  std::unique_ptr<TListViewHelperLibraryDocumentRevisions> FRevisionsHelper;
  bool FRevisionsEditable = true;
  bool FDestroying = false;
};
