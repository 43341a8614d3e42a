/*
 * Declares a frame with a list view and four attachment actions over an attachment collection that
 * it owns. The list helper fills the list view and can turn a list item back into its attachment.
 * The helper holds just a plain pointer to a collection, so that collection has to outlive the
 * helper's use of it.
 */
#pragma once
// The attachments of one forum question on the submit and edit dialogs: a copy of the question's
// attachments that the dialog writes back with SaveToQuestion.

#include <memory>

#include "client/projects/UnitQVForum.h"
#include "client/shell/ui/UnitListViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TToolBar;

class TListViewHelperForumQuestionAttachments : public TListViewHelper {
  Q_OBJECT

public:
  using TListViewHelper::TListViewHelper;
  void Populate(TQVForumQuestionAttachments* attachments);
  void Populate() override;
  static TQVForumQuestionAttachment* AttachmentOfItem(const TListItem* item);

private:
  // Not owned, and null at first.
  TQVForumQuestionAttachments* FAttachments = nullptr;
};

class TListItemHelperForumQuestionAttachment : public TListItemHelper {
public:
  void Refresh() override;
};

class TFrameEventForumQuestionAttachments : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameEventForumQuestionAttachments(QWidget* owner = nullptr);
  ~TFrameEventForumQuestionAttachments() override;

  void LoadFromQuestion(const TXMLNode& question);
  void SaveToQuestion();
  // Static, so it needs no frame and works on the collection passed in, not on FAttachments.
  static void UploadFiles(TQVForumQuestionAttachments& attachments);
  // The frame keeps ownership; callers must not delete the result or use it after the frame is
  // gone.
  TQVForumQuestionAttachments* GetAttachments() const { return FAttachments.get(); }

  // The files become new attachments (what the open dialog's choice does).
  void AddFiles(const std::vector<std::string>& paths);
  void LoadList();
  void SetActions();

  void ActionAddAttachmentExecute();
  void ActionDeleteAttachmentExecute();
  void ActionViewAttachmentExecute();
  void ActionDownloadAttachmentExecute();

  TActionList* ActionList;
  TAction* ActionAddAttachment;
  TAction* ActionDeleteAttachment;
  TAction* ActionViewAttachment;
  TAction* ActionDownloadAttachment;
  TToolBar* ToolBar;
  TListView* ListView;

private:
  TQVForumQuestionAttachment* SelectedAttachment() const;

  TXMLNode FQuestion;
  std::unique_ptr<TQVForumQuestionAttachments> FAttachments;
  // Declared after FAttachments so that it is destroyed before the collection.
  std::unique_ptr<TListViewHelperForumQuestionAttachments> FHelper;
};
