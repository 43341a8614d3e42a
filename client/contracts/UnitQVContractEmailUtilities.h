#pragma once
// A qn:email prepared for a contract before the composer opens on it: the contract's attendees as
// recipients, its documents as attachments (copied or downloaded into the run's temporary folder)
// or links, the merge document that gives the template fields their values and the field set
// ("fieldxml") that lists those fields.

#include <memory>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/xml/XmlDom.h"

// Recipient kinds: 0 "to", 1 "cc", 2 "bcc".
inline constexpr const char* SContractEmailRecipientTypes[3] = {"to", "cc", "bcc"};

class TQVContractEmailUtilities {
public:
  static TXMLNode NewEmail();
  static void AddRecipient(TQVContractPartyAttendee& attendee, const TXMLNode& email, int kind);
  static void AddAllRecipients(TQVContract& contract, const TXMLNode& email, int kind);
  // A library document is attached as a file, anything else added as a link.
  static void AddDocument(TQVContractDocument& document, const TXMLNode& email);
  static void AddDocumentFile(TQVContractDocument& document, const TXMLNode& email);
  static void AddDocumentLink(TQVContractDocument& document, const TXMLNode& email);
  static void AddAttachment(const std::string& filePath, const TXMLNode& email);
  static void DeleteAttachmentFiles(const TXMLNode& email);
  // A copy of the contract element with the type, the owner, the external parties and the custom
  // field texts added; the root of its own document.
  static TXMLNode BuildMergeDocument(TQVContract& contract, TQVContractType& type, TQVSchemaFieldDefinitions& definitions);
  // The field set of the type as the e-mail's fieldxml.
  static void SetFieldXML(TQVContractType& type, const TXMLNode& email, TQVSchemaFieldDefinitions& definitions);
  static std::string FieldXML(TQVContractType& type, TQVSchemaFieldDefinitions& definitions);
  // The composer in send mode on the merge document; true when sent.
  static bool Send(TQVContract& contract, TQVContractType& type, TQVSchemaFieldDefinitions& definitions, const TXMLNode& email);
};

// One e-mail under preparation for a contract; its attachment files go when it resets or ends.
class TQVContractEmailHelper {
public:
  TQVContractEmailHelper(TQVContract& contract, TQVSchemaFieldDefinitions& definitions, TQVContractType& type);
  ~TQVContractEmailHelper();
  TQVContractEmailHelper(const TQVContractEmailHelper&) = delete;
  TQVContractEmailHelper& operator=(const TQVContractEmailHelper&) = delete;
  void Reset();
  void AddRecipients(int kind);
  bool Send();
  const TXMLNode& Email() const { return FEmail; }

private:
  TQVContract* FContract;
  TQVSchemaFieldDefinitions* FDefinitions;
  TQVContractType* FType;
  TXMLNode FEmail;
};
