#pragma once
// Collects several attachments at once, local files or library documents, and hands them to the
// caller as one qn:attachments text; the caller uploads or links each one. Nothing is sent here.

#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TButton;
class TListItem;
class TListView;
class TPopupMenu;
class TToolBar;

inline constexpr const char* SCaptionPublished = "_CPublished|Published";
inline constexpr const char* SCaptionUnpublished = "_CUnpublished|Unpublished";

class TFormUploadAttachments : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormUploadAttachments(QWidget* owner = nullptr);

  // Starts with an empty collection; true when the user pressed Finish.
  bool Execute();
  // What Execute does before the dialog shows.
  void Open();
  std::string GetAttachmentXML() const;

  void ActionAddAttachmentExecute();
  void ActionAddDocumentExecute();
  void ActionEditAttachmentExecute();
  void ActionRemoveAttachmentExecute();
  void SetPublishStatus(bool published);
  void SelectAllAttachments(bool select);
  void UpdatePublishControls();
  void UpdateActions();
  // Clears the list, adds a row per attachment in document order, then sorts.
  void RebuildList();
  void ListViewAttachmentsColumnClick(int column);

  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }
  const TXMLNode& Attachments() const { return FAttachments; }
  // The element a row is bound to.
  static TXMLNode ElementOfItem(const TListItem* item);

  TActionList* ActionList;
  TAction* ActionAddAttachment;
  TAction* ActionAddDocument;
  TAction* ActionEditAttachment;
  TAction* ActionRemoveAttachment;
  TAction* ActionPublish;
  TAction* ActionUnpublish;
  TAction* ActionSelectAll;
  TAction* ActionSelectNone;
  TAction* ActionHelp;
  TToolBar* ToolBar;
  TPopupMenu* PopupMenu;
  TListView* ListViewAttachments;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  std::vector<TXMLNode> SelectedElements() const;
  TXMLNode NewAttachment() const;
  std::string Tr(const char* literal) const { return TranslatedText(literal); }

  TXMLNode FAttachments;
  int FSortColumn = 0;
  bool FSortAscending = true;
};
