/*
 * Edits an attachment's properties on a private copy, so that Cancel leaves the caller's document
 * untouched. Execute calls Open, which copies the document and hands the copy to the frame, and
 * then runs the window modally; OK closes it only when the frame accepts its changes. Nothing here
 * writes back to the document passed in, so after a true result the caller has to read the copy.
 */
#include "client/contracts/ui/UnitFormQVLibraryDocumentProperties.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFormQVLibraryDocumentProperties::TFormQVLibraryDocumentProperties(QWidget* owner)
    : TQuarnelForm(owner), FDocument(TQVLibraryDocument::Create()) {
  SetName("FormQVLibraryDocumentProperties");
  SetCaption("Attachment Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(620, 520);
  auto* layout = new QVBoxLayout(this);
  FrameLibraryDocumentProperties = new TFrameQVLibraryDocumentProperties(this);
  layout->addWidget(FrameLibraryDocumentProperties, 1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ActionOKExecute(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TFormQVLibraryDocumentProperties::~TFormQVLibraryDocumentProperties() {
  // The frame holds the copy; it lets go before the copy is freed.
  FrameLibraryDocumentProperties->SetDocument(nullptr);
}

void TFormQVLibraryDocumentProperties::Open(TQVLibraryDocument& document) {
  // Detached first, because the assignment below frees the copy the frame still points to.
  FrameLibraryDocumentProperties->SetDocument(nullptr);
  FDocument = TQVLibraryDocument::CreateCopy(document);
  FrameLibraryDocumentProperties->SetDocument(FDocument.get());
}

bool TFormQVLibraryDocumentProperties::Execute(TQVLibraryDocument& document) {
  Open(document);
  return ShowModal() == mrOk;
}

void TFormQVLibraryDocumentProperties::SetRevisionsEditable(bool editable) {
  FrameLibraryDocumentProperties->SetRevisionsEditable(editable);
}

void TFormQVLibraryDocumentProperties::ActionOKExecute() {
  // A false result leaves the window open with the input still in it.
  if (FrameLibraryDocumentProperties->ApplyChanges()) SetModalResult(mrOk);
}
