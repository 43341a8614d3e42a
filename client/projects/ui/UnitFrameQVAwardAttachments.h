#pragma once
// The award wizard's attachments and notes pages, and the note editor. Both pages show their
// collections through a style sheet in an embedded browser whose links run the page's actions.

#include <memory>
#include <string>
#include <vector>

#include "client/projects/UnitAwardManagement.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitListViewHelper.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QPlainTextEdit;
class TAction;
class TActionList;

inline constexpr const char* SAwardAttachmentsStylesheet = "awards/AwardAttachments.xsl";
inline constexpr const char* SAwardNotesStylesheet = "awards/AwardNotes.xsl";
inline constexpr const char* SPromptRemove = "_CPromptRemove|Are you sure you want to remove the selected attachment(s)?";
inline constexpr const char* SPromptDeleteNote = "_CPromptDeleteNote|Are you sure you want to delete this note?";

// The pages' browser; without a factory it is the program's embedded browser.
void SetAwardBrowserFactory(TFrameBrowserFactory factory);

// The attachments list: one item per listed award document, captioned with its display name.
class TListViewHelperAwardAttachments : public TListViewHelper {
  Q_OBJECT

public:
  using TListViewHelper::TListViewHelper;
  void Populate(const std::vector<TQVEventAwardDocument*>& documents);
  static TQVEventAwardDocument* DocumentOfItem(const TListItem* item);
};

class TListItemHelperAwardAttachment : public TListItemHelper {
public:
  void Refresh() override;
};

class TFrameQVAwardAttachments : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVAwardAttachments(QWidget* parent = nullptr);
  ~TFrameQVAwardAttachments() override;

  void SetAward(TQVEventAward* award);
  void UploadFiles();
  void LoadList();
  void ShowPage();
  void SetActions();
  void ActionNewExecute();
  void ActionRemoveExecute();
  void ActionRenameExecute();
  // The end of an in-place rename of the item; text becomes the caption shown.
  void RenameItem(TListItem* item, std::string& text);
  void ActionWebBrowserGetDocumentExecute();
  std::vector<TQVEventAwardDocument*> SelectedDocuments() const;
  TQVEventAwardDocument* ItemDocument(int row) const;

  static TQVEventAwardDocument& AddAttachmentFromFile(TQVEventAward& award, const std::string& path) {
    return AddAwardAttachmentFromFile(award, path);
  }
  static bool OpenAwardDocument(TQVEventAward& award, TQVEventAwardDocument& document, bool viewOnly) {
    return OpenAwardDocumentOf(award, document, viewOnly);
  }

  TListView* ListView;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionRemove;
  TAction* ActionRename;
  TAction* ActionWebBrowserGetDocument;
  std::unique_ptr<TWebBrowserLinkExecutor> LinkExecutor;
  // The last page shown.
  std::string PageHtml;

private:
  TQVEventAward* FAward = nullptr;
  std::vector<TQVEventAwardDocument*> FListed;
  std::unique_ptr<TListViewHelperAwardAttachments> FHelper;
  std::unique_ptr<IWebBrowser> FBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FActions;
  bool FLoading = false;
};

class TFrameQVAwardNotes : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVAwardNotes(QWidget* parent = nullptr);
  ~TFrameQVAwardNotes() override;

  void SetAward(TQVEventAward* award);
  void ShowPage();
  // Edits the note (nullptr: a new one) in the note editor.
  void EditNote(TQVEventAwardNote* note);
  void ActionEditAwardNoteExecute();
  void ActionDeleteAwardNoteExecute();

  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionAddAwardNote;
  TAction* ActionExportToWord;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionEditAwardNote;
  TAction* ActionDeleteAwardNote;
  std::unique_ptr<TWebBrowserLinkExecutor> LinkExecutor;
  std::string PageHtml;

private:
  TQVEventAwardNote* LinkNote() const;

  TQVEventAward* FAward = nullptr;
  std::unique_ptr<IWebBrowser> FBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FActions;
};

class TFormQVAwardNoteEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVAwardNoteEditor(QWidget* owner = nullptr);
  ~TFormQVAwardNoteEditor() override;

  bool Execute(TQVEventAwardNote* note, TQVEventAward& award);
  TQVEventAwardNote& GetNote() { return FCopy.Note(); }
  void ActionFinishExecute();

  QPlainTextEdit* MemoNotes;
  TActionList* ActionList;
  TAction* ActionFinish;
  TAction* ActionCancel;

private:
  TAwardNoteWorkingCopy FCopy;
};
