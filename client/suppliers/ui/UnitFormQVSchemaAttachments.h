#pragma once
// The attachment windows of company profiles: "File Properties" (one attachment and its current
// revision), "Attachment Revisions" (the revision manager) and "Revision Properties" (one
// revision). Each works on a copy and hands it back on OK; the upload of pending files is the
// revision manager's class routine, run by whoever saves the schema instance.

#include <memory>
#include <string>
#include <vector>

#include "client/suppliers/UnitCompanyAttachments.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TAction;
class TActionList;

// The dates and notes both dialogs share.
class TRevisionDateControls {
public:
  void Build(QWidget* owner, class QFormLayout* form);
  void Show(const TRevisionEdit& edit);
  void Read(TRevisionEdit& edit) const;

  QDateEdit* DateEffective = nullptr;
  QDateEdit* DateExpiration = nullptr;
  QCheckBox* CheckBoxNeverExpires = nullptr;
  QPlainTextEdit* MemoNotes = nullptr;
};

class TFormQVSchemaAttachmentProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVSchemaAttachmentProperties(QWidget* owner = nullptr);
  ~TFormQVSchemaAttachmentProperties() override;
  bool Execute(TQVSchemaInstanceDocument& attachment, const std::vector<TQVSchemaFieldDefinition*>& fields,
               int schemaType);
  TQVSchemaInstanceDocument& GetAttachment() const { return *FAttachment; }
  void Prepare(TQVSchemaInstanceDocument& attachment, const std::vector<TQVSchemaFieldDefinition*>& fields,
               int schemaType);
  // Stores, then validates; closes with OK when valid (the copy keeps what was stored).
  void ActionOKExecute();
  bool NewFileMode() const { return FNewFile; }

  QLineEdit* EditFile;
  QPushButton* ButtonBrowse;
  QComboBox* ComboBoxField;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  TRevisionDateControls Dates;

private:
  std::unique_ptr<TQVSchemaInstanceDocument> FAttachment;
  TQVSchemaInstanceDocumentRevision* FRevision = nullptr;
  std::vector<std::string> FFieldIDs;
  bool FNewFile = false;
  bool FNameEdited = false;
};

class TFormQVSchemaAttachmentRevisionProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVSchemaAttachmentRevisionProperties(QWidget* owner = nullptr);
  ~TFormQVSchemaAttachmentRevisionProperties() override;
  bool Execute(TQVSchemaInstanceDocumentRevision& revision, TQVSchemaInstanceDocument& attachment);
  TQVSchemaInstanceDocumentRevision& GetRevision() const { return *FRevision; }
  void Prepare(TQVSchemaInstanceDocumentRevision& revision);
  void ActionOKExecute();

  QLineEdit* EditFile;
  QPushButton* ButtonBrowse;
  TRevisionDateControls Dates;

private:
  std::unique_ptr<TQVSchemaInstanceDocumentRevision> FRevision;
  bool FNew = false;
};

class TFormQVSchemaAttachmentRevisions : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVSchemaAttachmentRevisions(QWidget* owner = nullptr);
  ~TFormQVSchemaAttachmentRevisions() override;
  bool Execute(TQVSchemaInstanceDocument& attachment);
  TQVSchemaInstanceDocument& GetAttachment() const { return *FAttachment; }
  void Prepare(TQVSchemaInstanceDocument& attachment);
  void Fill();
  TQVSchemaInstanceDocumentRevision* SelectedRevision() const;

  // Uploads every pending file of the instance behind the wait form; a failure stops the run.
  static void UploadPendingRevisions(TQVSchemaInstance& instance);

  QTreeWidget* ListViewRevisions;
  TActionList* ActionList;
  TAction* ActionNewRevision;
  TAction* ActionEditProperties;
  TAction* ActionDownload;
  TAction* ActionCurrent;
  TAction* ActionFinish;
  TAction* ActionCancel;

  // The revision dialog; by default the program's.
  std::function<bool(TQVSchemaInstanceDocumentRevision& revision, TQVSchemaInstanceDocument& attachment,
                     std::string& resultXml)>
      EditRevision;

private:
  void NewRevision();
  void EditSelected();
  void ToggleCurrent();

  std::unique_ptr<TQVSchemaInstanceDocument> FAttachment;
};
