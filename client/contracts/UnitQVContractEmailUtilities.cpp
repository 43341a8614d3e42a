/*
 * Builds the XML of an e-mail about a contract, with recipients, attached files and links, and
 * opens the send form on it. Two further pieces make merge fields work: one document holding the
 * contract's values, and a field list whose select paths point into that document, so the two must
 * change together. The helper class keeps one mail for one contract: start with a reset, add to
 * it, then send. Attached files belong to the mail and are deleted when the helper resets or is
 * destroyed.
 */
#include "client/contracts/UnitQVContractEmailUtilities.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/documents/UnitQVZorvaneProcessor.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "platform/os/Folders.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"

namespace {

// An empty value leaves the attribute out altogether instead of writing it empty.
void SetWhenNotEmpty(const TXMLNode& node, const char* name, const std::string& value) {
  if (!value.empty()) node.SetAttribute(name, value);
}

// Joined by ", " without a trailing separator.
void AppendListed(std::string& list, const std::string& item) {
  if (!list.empty()) list += ", ";
  list += item;
}

// Each pair is a field's name and the path of its value, read from the root of the document that
// BuildMergeDocument makes. The qn:user and qn:externalparty paths must match the elements and
// attributes created there.
constexpr const char* FixedFields[8][2] = {
    {"Contract:Name", "@name"},
    {"Contract:Description", "@description"},
    {"Contract:Type", "qn:contracttype/@name"},
    {"Owner:FirstName", "qn:contracttype/qn:user/@firstname"},
    {"Owner:LastName", "qn:contracttype/qn:user/@lastname"},
    {"Owner:Company", "qn:contracttype/qn:user/@companyname"},
    {"ExternalParty:CompanyName", "qn:externalparty/@companyname"},
    {"ExternalParty:AttendeeName", "qn:externalparty/@attendeename"},
};

// A field name becomes an attribute name and a step of the field's select: only a plain XML name
// may, so that no name can change what the select reads.
bool IsPlainFieldName(const std::string& name) {
  if (name.empty()) return false;
  const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  // The first character is held to a stricter test than the rest: "Net-2" passes, while "2Net" and
  // "-Net" fail.
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

TXMLNode TQVContractEmailUtilities::NewEmail() { return NewEmailXML(0, "", "", ""); }

// Recipients are appended without looking for duplicates, so adding the same attendee twice lists
// them twice.
void TQVContractEmailUtilities::AddRecipient(TQVContractPartyAttendee& attendee, const TXMLNode& email, int kind) {
  const TXMLNode recipients = SelectOrCreateNode(email, "qn:recipients", QuarnelNodeNamespaceURI);
  const TXMLNode recipient = recipients.OwnerDocument().CreateElement("qn:recipient", QuarnelNodeNamespaceURI);
  recipients.AppendChild(recipient);
  SetWhenNotEmpty(recipient, "firstname", attendee.GetFirstName().GetAsString());
  SetWhenNotEmpty(recipient, "lastname", attendee.GetLastName().GetAsString());
  SetWhenNotEmpty(recipient, "companyname", attendee.GetCompanyName().GetAsString());
  SetWhenNotEmpty(recipient, "address", attendee.GetEmail().GetAsString());
  // A kind outside 0 to 2 falls back to entry 0, so -1 or 5 never indexes past the table.
  SetWhenNotEmpty(recipient, "type", SContractEmailRecipientTypes[kind >= 0 && kind <= 2 ? kind : 0]);
}

void TQVContractEmailUtilities::AddAllRecipients(TQVContract& contract, const TXMLNode& email, int kind) {
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int p = 0; p < parties.Count(); ++p) {
    TQVContractPartyAttendeeList& attendees = parties.GetItem(p).GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a)
      if (!attendees.GetItem(a).GetIsDeleted().GetAsBoolean()) AddRecipient(attendees.GetItem(a), email, kind);
  }
}

// A document with a library ID travels as a file, any other as a link in the body. Either way the
// mail can stay as it was, when there is no revision, address or file to use.
void TQVContractEmailUtilities::AddDocument(TQVContractDocument& document, const TXMLNode& email) {
  if (document.GetLibraryDocumentID().HasValue())
    AddDocumentFile(document, email);
  else
    AddDocumentLink(document, email);
}

void TQVContractEmailUtilities::AddDocumentFile(TQVContractDocument& document, const TXMLNode& email) {
  TQVLibraryDocumentRevision* revision = document.GetLibraryDocument().GetCurrentRevision();
  if (!revision) return;
  // For a new document this is a local path that is copied; for a stored one it is what the server
  // downloads from.
  const std::string source = revision->GetURL().GetAsString();
  if (source.empty()) return;
  // The name comes from the service: a plain base name in the run's own folder.
  const std::string target = GetTempFolder() + SafeFileName(revision->GetFileName().GetAsString());
  bool done = false;
  try {
    if (document.IsNew()) {
      // With the error code overload a failed copy ends in done being false instead of an
      // exception. A file of that name already in the folder is replaced.
      std::error_code error;
      done = std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error) && !error;
    } else if (GQuarnelServer) {
      done = DownloadToFile(*GQuarnelServer, source, target);
    }
  } catch (const std::exception&) {
    done = false;  // the document is left out
  }
  // Only a file that was really written is recorded and attached. Without a server a stored
  // document ends here too.
  if (!done) return;
  RecordWrittenFile(target);
  AddAttachment(target, email);
}

void TQVContractEmailUtilities::AddDocumentLink(TQVContractDocument& document, const TXMLNode& email) {
  const std::string address = document.GetExternalLinkURL().GetAsString();
  if (address.empty()) return;
  // Building the link as XML lets the serialiser escape the address and the text, so an ampersand
  // in the address cannot break the markup.
  const TXMLNode anchorDoc = LoadXML("<a/>");
  anchorDoc.SetAttribute("href", address);
  anchorDoc.SetText(document.GetExternalLinkText().GetAsString());
  const TXMLNode body = SelectOrCreateNode(email, "qn:body", QuarnelNodeNamespaceURI);
  // New links go after the HTML already there, each on its own line; a missing body is created
  // first and counts as empty.
  const std::string html = body.GetAttribute("html") + "<br />" + anchorDoc.Xml();
  body.SetAttribute("html", html);
  body.SetAttribute("text", html);
}

// The mail takes over the file: DeleteAttachmentFiles later removes whatever path is listed here,
// so pass a copy that may be deleted, not a user's original.
void TQVContractEmailUtilities::AddAttachment(const std::string& filePath, const TXMLNode& email) {
  const TXMLNode attachments = SelectOrCreateNode(email, "qn:attachments", QuarnelNodeNamespaceURI);
  const TXMLNode attachment = attachments.OwnerDocument().CreateElement("qn:attachment", QuarnelNodeNamespaceURI);
  attachments.AppendChild(attachment);
  long long size = 0;
  // A size that cannot be read is recorded as 0, and the file is still attached.
  if (!TQVLibraryDocumentRevision::ReadLocalFileSize(filePath, size)) size = 0;
  // The full path is stored, not just the name, because DeleteAttachmentFiles finds the file
  // through this attribute.
  attachment.SetAttribute("filename", filePath);
  attachment.SetAttribute("filesize", std::to_string(size));
  RegisterAttachmentFile(filePath);
}

// Deletes the files but leaves the attachment elements in place, so the mail should be dropped or
// replaced afterwards.
void TQVContractEmailUtilities::DeleteAttachmentFiles(const TXMLNode& email) {
  // The helper's constructor gets here through Reset before any mail exists.
  if (!email) return;
  for (const TXMLNode& attachment : email.SelectNodes("qn:attachments/qn:attachment")) {
    const std::string path = attachment.GetAttribute("filename");
    if (path.empty()) continue;
    // A file that is already gone or cannot be removed does not stop the loop, and its path is
    // unregistered all the same.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    UnregisterAttachmentFile(path);
  }
}

// Starts from the contract's own XML and adds the type, owner, external parties and custom fields
// below its root. The contract object is not given these additions, though its schema instance may
// be loaded on the way.
TXMLNode TQVContractEmailUtilities::BuildMergeDocument(TQVContract& contract, TQVContractType& type,
                                                       TQVSchemaFieldDefinitions& definitions) {
  const TXMLNode root = LoadXML(contract.GetXML());
  // Declares the qn prefix for selects on this document, which the field paths use.
  SetDocumentSelectionNamespaces(root.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  // The type's XML is parsed into a document of its own, so it must be imported before it can be
  // appended here; true copies the whole subtree.
  const TXMLNode typeNode = root.OwnerDocument().ImportNode(LoadXML(type.GetXML()), true);
  root.AppendChild(typeNode);
  const TXMLNode owner = root.OwnerDocument().CreateElement("qn:user", QuarnelNodeNamespaceURI);
  typeNode.AppendChild(owner);
  // Without an owner the qn:user element stays, but has no attributes.
  if (TQVContractPartyAttendee* attendee = contract.GetOwner()) {
    owner.SetAttribute("firstname", attendee->GetFirstName().GetAsString());
    owner.SetAttribute("lastname", attendee->GetLastName().GetAsString());
    owner.SetAttribute("companyname", attendee->GetCompanyName().GetAsString());
  }
  const TXMLNode external = root.OwnerDocument().CreateElement("qn:externalparty", QuarnelNodeNamespaceURI);
  root.AppendChild(external);
  std::string companies, attendeeNames;
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int p = 0; p < parties.Count(); ++p) {
    TQVContractParty& party = parties.GetItem(p);
    // The check for a value comes before the number is read, so a party with no user type is
    // skipped like one of another type.
    if (party.GetIsDeleted().GetAsBoolean() || !party.GetPermissionUserTypeID().HasValue() ||
        party.GetPermissionUserTypeID().GetAsInteger() != 1)
      continue;
    AppendListed(companies, party.GetName().GetAsString());
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a) {
      TQVContractPartyAttendee& attendee = attendees.GetItem(a);
      if (attendee.GetIsDeleted().GetAsBoolean()) continue;
      // Attendees of all the parties that pass go into one list: two parties with two attendees
      // each give four names separated by commas.
      AppendListed(attendeeNames, attendee.GetFirstName().GetAsString() + " " + attendee.GetLastName().GetAsString());
    }
  }
  if (!companies.empty()) external.SetAttribute("companyname", companies);
  if (!attendeeNames.empty()) external.SetAttribute("attendeename", attendeeNames);
  const TXMLNode fields = root.OwnerDocument().CreateElement("qn:schemafields", QuarnelNodeNamespaceURI);
  root.AppendChild(fields);
  TQVSchemaInstance& instance = contract.GetSchemaInstance();
  // The instance is fetched only when it has not been received yet, is not new, and there is a
  // server to ask. Otherwise the values it already holds are used.
  if (!(instance.GetReceived().HasValue() && instance.GetReceived().GetAsBoolean()) && !instance.IsNew() && GQuarnelServer)
    RequestDataObject(*GQuarnelServer, instance);
  TQVSchemaInstanceValueList& values = instance.GetValues();
  for (int i = 0; i < values.Count(); ++i) {
    TQVSchemaInstanceValue& value = values.GetItem(i);
    TQVSchemaFieldDefinition* definition = definitions.FindByID(value.GetSchemaFieldDefinitionID().GetAsString());
    if (!definition) continue;
    const std::string name = definition->GetFieldName().GetAsString();
    // FieldXML applies the same name test, so both sides leave out the same fields.
    if (!IsPlainFieldName(name)) continue;
    std::string text;
    if (auto* date = dynamic_cast<TQVSchemaInstanceValueDate*>(&value))
      text = date->GetDateValue().HasValue() ? FormatDateTime("dddddd", date->GetDateValue().GetAsDateTime()) : std::string();
    else
      text = value.GetDisplayText(*definition);
    // The field name is the attribute name, so of two values whose definitions share a name the
    // later one stays.
    fields.SetAttribute(name, text);
  }
  return root;
}

std::string TQVContractEmailUtilities::FieldXML(TQVContractType& type, TQVSchemaFieldDefinitions& definitions) {
  std::unique_ptr<TQVZorvaneProcessor> processor = TQVZorvaneProcessor::Create();
  // Both lists are emptied before filling, so anything the new processor starts with does not
  // reach the result.
  TQVZorvaneProcessorParameterList& parameters = processor->GetParameters().Items();
  while (parameters.Count() > 0) parameters.Remove(parameters.GetItem(parameters.Count() - 1));
  processor->GetParameters().AddParameter("Contract");
  TQVZorvaneProcessorFieldList& fields = processor->GetFields().Items();
  while (fields.Count() > 0) fields.Remove(fields.GetItem(fields.Count() - 1));
  for (const auto& field : FixedFields) processor->GetFields().AddField(field[0], "Contract", "Contract", field[1]);
  // The type has to be loaded before its schema is looked at, since the schema is taken from the
  // type; the schema is then fetched by a request of its own.
  if (!(type.GetReceived().HasValue() && type.GetReceived().GetAsBoolean()) && !type.IsNew() && GQuarnelServer)
    RequestDataObject(*GQuarnelServer, type);
  TQVContractSchema& schema = type.GetSchema();
  if (!(schema.GetReceived().HasValue() && schema.GetReceived().GetAsBoolean()) && schema.GetSchemaID().HasValue() &&
      !schema.IsNew() && GQuarnelServer)
    RequestDataObject(*GQuarnelServer, schema);
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    // A deleted page hides all its fields, even those not marked deleted themselves.
    if (pages.GetItem(p).GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& placed = pages.GetItem(p).GetFields();
    for (int f = 0; f < placed.Count(); ++f) {
      if (placed.GetItem(f).GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldDefinition* definition = definitions.FindByID(placed.GetItem(f).GetSchemaFieldDefinitionID().GetAsString());
      if (!definition) continue;
      const std::string name = definition->GetFieldName().GetAsString();
      if (!IsPlainFieldName(name)) continue;
      // A definition named Region is offered as "Custom:Region" and reads
      // "qn:schemafields/@Region", the attribute BuildMergeDocument writes for it.
      processor->GetFields().AddField("Custom:" + name, "Contract", "Contract", "qn:schemafields/@" + name);
    }
  }
  return processor->GetXML();
}

void TQVContractEmailUtilities::SetFieldXML(TQVContractType& type, const TXMLNode& email, TQVSchemaFieldDefinitions& definitions) {
  email.SetAttribute("fieldxml", FieldXML(type, definitions));
}

// The merge document is built at this moment, so it shows the contract as it is now. The field
// list is not set here; call SetFieldXML first, as the helper's Send does.
bool TQVContractEmailUtilities::Send(TQVContract& contract, TQVContractType& type, TQVSchemaFieldDefinitions& definitions,
                                     const TXMLNode& email) {
  const TXMLNode merge = BuildMergeDocument(contract, type, definitions);
  return ShowSendEmailForm(merge, email, 0);
}

// The helper stores plain pointers to all three arguments, so they must outlive it.
TQVContractEmailHelper::TQVContractEmailHelper(TQVContract& contract, TQVSchemaFieldDefinitions& definitions,
                                               TQVContractType& type)
    : FContract(&contract), FDefinitions(&definitions), FType(&type) {
  Reset();
}

TQVContractEmailHelper::~TQVContractEmailHelper() {
  // Destructors are noexcept by default, so an exception leaving this one would end the program.
  try {
    TQVContractEmailUtilities::DeleteAttachmentFiles(FEmail);
  } catch (...) {
  }
}

void TQVContractEmailHelper::Reset() {
  // The files must go while the old mail still lists them; once FEmail is replaced, their paths
  // are lost.
  TQVContractEmailUtilities::DeleteAttachmentFiles(FEmail);
  FEmail = TQVContractEmailUtilities::NewEmail();
}

void TQVContractEmailHelper::AddRecipients(int kind) { TQVContractEmailUtilities::AddAllRecipients(*FContract, FEmail, kind); }

// The attached files are left on disk after sending, whatever the result, until the next Reset or
// the destructor.
bool TQVContractEmailHelper::Send() {
  TQVContractEmailUtilities::SetFieldXML(*FType, FEmail, *FDefinitions);
  return TQVContractEmailUtilities::Send(*FContract, *FType, *FDefinitions, FEmail);
}
