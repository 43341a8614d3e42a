#pragma once
// The Attachments page of company management: the files that answer the attachment fields of
// the company's profiles, added and edited in "File Properties", their revisions managed in
// "Attachment Revisions", and viewed. Everything changes the company's schema instance in
// memory; the caller uploads and sends it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/suppliers/UnitCompanyAttachments.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QTreeWidget;
class TAction;
class TActionList;
class TQVSchemas;

class TFrameQVCompanyAttachments : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyAttachments(QWidget* parent = nullptr);
  ~TFrameQVCompanyAttachments() override;

  void SetCompany(TQVCompany& company, TQVSchemaFieldDefinitions* definitions, bool readOnly);
  void SetPageActive(bool active);
  void Fill();
  void UpdateActions();
  TQVSchemaInstanceDocument* Selected() const;

  // The dialogs; by default the program's. Each returns the edited copy's XML.
  std::function<bool(TQVSchemaInstanceDocument& attachment, const std::vector<TQVSchemaFieldDefinition*>& fields,
                     int schemaType, std::string& resultXml)>
      EditAttachment;
  std::function<bool(TQVSchemaInstanceDocument& attachment, std::string& resultXml)> ManageRevisions;

  QTreeWidget* ListView;
  TActionList* ActionList;
  TAction* ActionAddFile;
  TAction* ActionProperties;
  TAction* ActionManageRevisions;
  TAction* ActionViewAttachment;

private:
  void AddFile();
  void Properties();
  void Revisions();
  void View();
  std::vector<TQVSchemaFieldDefinition*> Offered(TQVSchemaInstanceDocument* attachment);
  void Select(TQVSchemaInstanceDocument* attachment);

  TQVCompany* FCompany = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TQVSchemas> FSchemas;
  bool FReadOnly = false;
  bool FActive = true;
  bool FDestroying = false;
};
