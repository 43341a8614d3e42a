#pragma once
// "Attachment Properties": a file attachment's name, description and revisions, edited in the
// library-document properties frame over a private copy. OK writes the frame back and
// validates; the caller takes the copy (GetDocument) into its own document.

#include <memory>

#include "client/documents/UnitQVLibraryDocuments.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class TFrameQVLibraryDocumentProperties;

class TFormQVLibraryDocumentProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVLibraryDocumentProperties(QWidget* owner = nullptr);
  ~TFormQVLibraryDocumentProperties() override;

  bool Execute(TQVLibraryDocument& document);
  // What Execute does before the window shows.
  void Open(TQVLibraryDocument& document);
  TQVLibraryDocument& GetDocument() const { return *FDocument; }
  void SetRevisionsEditable(bool editable);
  void ActionOKExecute();

  TFrameQVLibraryDocumentProperties* FrameLibraryDocumentProperties;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  std::unique_ptr<TQVLibraryDocument> FDocument;
};
