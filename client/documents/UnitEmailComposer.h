#pragma once
// What the e-mail composer holds and does, without its window: the sender, the recipient list
// with its send types, sorting and the checks before sending, the templates and the assembled
// field set, the attachments with their limits and downloads, and the message batch handed to
// the sending routine and the preview. The window binds its controls to it and fills the hooks
// with its dialogs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/documents/ZorvaneProcessor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EEmailComposerError, EQuarnelError)

inline constexpr const char* EmailComposerTextNamespace = "TFormSendEmail";

inline constexpr const char* SCaptionMode0 = "_CArrayCaption|Send E-mail";
inline constexpr const char* SCaptionMode1 = "_CArrayCaption|E-mail Document";
inline constexpr const char* SCaptionMode2 = "_CArrayCaption|Save Template";
inline constexpr const char* STitleMode0 = "_CArrayTitle|Send an E-mail";
inline constexpr const char* STitleMode1 = "_CArrayTitle|Create and Save an E-mail Document";
inline constexpr const char* STitleMode2 = "_CArrayTitle|Create and Save an E-mail Template";
inline constexpr const char* SDescriptionMode0 =
    "_CArrayDescription|Quickly send an e-mail to some or all of the attendees in the current project. To specify "
    "the recipients, highlight the attendee and select the Send Type (To, CC, BCC).";
inline constexpr const char* SDescriptionMode1 =
    "_CArrayDescription|Create and save an e-mail to be sent at a later date.  Select an existing template or "
    "create a new message, make changes, and save the e-mail.";
inline constexpr const char* SDescriptionMode2 = "_CArrayDescription|Create or modify an e-mail template.";

inline constexpr const char* STitleInvalidAddress = "_CTitleInvalidAddress|Enter Your E-mail Address";
inline constexpr const char* SPromptInvalidAddress = "_CPromptInvalidAddress|Please enter your e-mail address.";
inline constexpr const char* SErrorInvalidAddress =
    "_CErrorInvalidAddress|The e-mail address specified is invalid.  You must enter a valid e-mail address before "
    "e-mail can be sent from you.";
inline constexpr const char* SPromptMessageSent =
    "_CPromptMessageSent|The e-mail has been sent.  Would you like to close the e-mail editor?";
inline constexpr const char* SErrorSubjectAndBodyRequired =
    "_CErrorSubjectAndBodyRequired|You must specify a subject and body before saving the document.  Please try "
    "again.";

inline constexpr const char* SCaptionAttendeeOwner = "_CCaptionAttendeeOwner| (Owner)";
inline constexpr const char* SCaptionAttendeeDisabled = "_CCaptionAttendeeDisabled| (Disabled)";
inline constexpr const char* SCaptionAddRecipient = "_CCaptionAddRecipient|Add Recipient";
inline constexpr const char* SPromptAddRecipient = "_CPromptAddRecipient|Enter the e-mail address of the new recipient:";
inline constexpr const char* SErrorInvalidRecipientAddress =
    "_CErrorInvalidEmailAddress|\"%s\" is not a valid e-mail address.  Please try again.";
inline constexpr const char* SErrorNoValidAddresses =
    "_CErrorNoValidAddresses|There are no valid e-mail addresses selected.  To select an e-mail address, click the "
    "check box to the left of the recipient.";
inline constexpr const char* SPromptValidateAddressesStart =
    "_CPromptValidateAddressesStart|The following recipients do not have a valid e-mail address specified:";
inline constexpr const char* SPromptValidateAddressesEnd =
    "_CPromptValidateAddressesEnd|These people will not receive this email.  Would you still like to continue with "
    "the other specified recipients?";
inline constexpr const char* SPromptValidateRecipientsStart =
    "_CPromptValidateRecipientsStart|The following recipients are not linked to an account:";
inline constexpr const char* SPromptValidateRecipientsEnd =
    "_CPromptValidateRecipientsEnd|Because this message uses template fields specific to a user account (e.g. "
    "first name, user name), these fields cannot be populated for these recipients.  Therefore, all user-specific "
    "fields will be ignored for these recipients.  Would you still like to continue?";
inline constexpr const char* SPromptEventFieldsCannotEvaluate =
    "_CPromptEventFieldsCannotEvaluate|This message uses template fields specific to a project (e.g. project ID, "
    "sponsor name), but no project was specified.  Therefore, all project-specific fields will be ignored for this "
    "message.  Would you still like to continue?";

inline constexpr const char* SPromptSaveTemplate =
    "_CPromptSaveTemplate|Are you sure you want to overwrite the existing template with this one?";
inline constexpr const char* SErrorNullTitleOrBody =
    "_CErrorNullTitleOrBody|Email Templates must contain a subject and message body.";
inline constexpr const char* SErrorTemplateNotIdentified =
    "_CErrorTemplateNotIdentified|The library document \"%s\" does not name an e-mail template.";
inline constexpr const char* SCaptionNoTemplateFields = "_CCaptionNoTemplateFields|(no template fields)";

inline constexpr const char* SCaptionNoAttachments = "_CCaptionNoAttachments|(no project attachments)";
inline constexpr const char* SCaptionNoDocuments = "_CCaptionNoDocuments|(no project documents)";
inline constexpr const char* SCaptionNotPublished = "_CCaptionNotPublished|%s (not published)";
inline constexpr const char* SPromptRemoveAttachment = "_CPromptRemoveAttachment|Are you sure you want to remove \"%s\"?";
inline constexpr const char* SErrorFileTooLarge =
    "_CErrorFileTooLarge|The file \"%s\" cannot be attached because it is larger than the maximum attachment size "
    "of %d MB.";
inline constexpr const char* SErrorAttachmentsTooLarge =
    "_CErrorAttachmentsTooLarge|The file \"%s\" cannot be attached, because the attachments would exceed the "
    "maximum size of %d MB.";
inline constexpr const char* SErrorLocalFileDoesNotExist =
    "_CErrorLocalFileDoesNotExist|The attachment \"%s\" does not exist.  Please remove the attachment.";

// What previews show where a temporary password goes.
inline constexpr const char* PreviewPasswordMask = "********";
inline constexpr int64_t MaxAttachmentSize = 5242880;

// The page a body is shown and sent in, and the wrapper a body read from the editor carries.
std::string EmailPageHTML(const std::string& innerHtml);
std::string WrapEmailBody(const std::string& innerHtml);
// The inner HTML of a wrapped body; other texts unchanged.
std::string UnwrapEmailBody(const std::string& html);

// One row of the recipient list; the comments give the list's column numbers.
struct TEmailRecipient {
  std::string Address;      // 1
  std::string Name;         // 2
  std::string Access;       // 3
  std::string AttendeeID;   // 4
  std::string UserID;       // 5
  int SendType = 3;         // 6: 0 To, 1 CC, 2 BCC, 3 not sent
  std::string Enabled = "-1";             // 7
  std::string UserType = "2";             // 8
  std::string RoleOrder = "2147483647";   // 9
  bool Checked = false;
  bool Selected = false;
};

// One attachment; the comments give the list's column numbers.
struct TEmailAttachment {
  std::string Caption;
  std::string FileName;    // 1
  int Kind = 0;            // 2: 0 local file, 1 project attachment, 2 project document, 3 library document
  std::string ID = "-1";   // 3
  bool LocalCopy = false;  // 4
  std::string LocalPath;   // 5
  int64_t Size = 0;        // 6
  std::string URL;         // 7
};

// An entry of the project attachment and document menus.
struct TProjectFileEntry {
  std::string Caption;
  int Tag = 0;
  bool Enabled = true;
  bool Placeholder = false;  // the "(no ...)" entry
};

// Subject and body as the window holds them.
class IEmailComposerText {
public:
  virtual ~IEmailComposerText() = default;
  virtual std::string Subject() = 0;
  virtual void SetSubject(const std::string& subject) = 0;
  // The body's inner HTML, without the wrapper.
  virtual std::string BodyInnerHTML() = 0;
  virtual void SetBodyInnerHTML(const std::string& html) = 0;
  // The body's text as the reader sees it.
  virtual std::string BodyInnerText() = 0;
};

// Subject and body kept as texts; the text of the body is its plain-text form.
class TEmailComposerTexts : public IEmailComposerText {
public:
  std::string Subject() override { return FSubject; }
  void SetSubject(const std::string& subject) override { FSubject = subject; }
  std::string BodyInnerHTML() override { return FBody; }
  void SetBodyInnerHTML(const std::string& html) override { FBody = html; }
  std::string BodyInnerText() override;

private:
  std::string FSubject;
  std::string FBody;
};

// The dialogs the composer opens; the window fills them with its own.
struct TEmailComposerDialogs {
  // The required-field wizard over a qn:emailglobalfields text; true with the result's XML.
  std::function<bool(const std::string& fieldsXml, std::string& resultXml)> RequiredFieldWizard;
  // The global fields list; true when saved.
  std::function<bool()> GlobalFields;
  // The library window: mode, saving; the chosen document's XML, empty when cancelled.
  std::function<std::string(int mode, bool saveMode)> LibraryDocument;
  // The preview window over a batch.
  std::function<void(const std::string& batchXml)> Preview;
  // The sending routine; by default SendEmails of the session.
  std::function<bool(const std::string& batchXml)> Send;
};

class TEmailComposer {
public:
  TEmailComposer(TQuarnelServer& server, IEmailComposerText& text);
  // Deletes the downloaded attachment files.
  ~TEmailComposer();
  TEmailComposer(const TEmailComposer&) = delete;
  TEmailComposer& operator=(const TEmailComposer&) = delete;

  TEmailComposerDialogs Dialogs;

  // ---- Opening ----
  // Steps of Execute up to showing the window; false when the sender's address prompt was
  // cancelled (the window is not shown then).
  bool Prepare(int mode, const TXMLNode& context, int templateTypeID, const TXMLNode& emailXML, int templateID,
               const std::string& fieldXML, const std::string& description);
  // For an e-mail document: a new one when document is empty; subject and body go into the
  // texts. Then Prepare in mode 1. The document to pass to StoreEmailDocument.
  bool PrepareEmailDocument(const TXMLNode& context, TXMLNode& document, int templateTypeID,
                            const std::string& fieldXML);
  void StoreEmailDocument(const TXMLNode& document);
  void AddDataField(const std::string& name, const TXMLNode& node);

  void SetMode(int mode);
  int Mode() const { return FMode; }
  std::string FormCaption() const;
  std::string Title() const;
  const std::string& Description() const { return FDescription; }

  void SetContext(const TXMLNode& context);
  const TXMLNode& Context() const { return FContext; }
  bool LoadSender();
  const std::string& SenderName() const { return FSenderName; }
  const std::string& SenderAddress() const { return FSenderAddress; }
  std::string FromCaption() const;
  void LoadEmail(const TXMLNode& email);

  // ---- Templates and fields ----
  void LoadGlobalFields();
  const TXMLNode& GlobalFields() const { return FGlobalFields; }
  void BuildFieldProcessor();
  void LoadTemplateByID(int id);
  void LoadTemplateByType(int typeID);
  void LoadTemplate(const TXMLNode& templateNode);
  const TXMLNode& TemplateNode() const { return FTemplate; }
  const std::string& TemplateFieldText() const { return FTemplateFieldText; }
  bool SaveTemplateEnabled() const { return FSaveTemplateEnabled; }
  void SelectTemplate();
  void SaveTemplate();
  void SaveTemplateAs();
  void UpdateTemplate(const TXMLNode& templateNode);
  void GlobalFieldsCommand();
  bool UsesParameter(const std::string& name);
  bool UsesField(const std::string& name);
  // The Insert Field menu: (group, name) in order; empty means "(no template fields)".
  std::vector<std::pair<std::string, std::string>> FieldMenu() const;
  static std::string FieldPlaceholder(const std::string& name);
  TXMLNode FieldSet() const;
  TZorvaneProcessor& Processor() { return FProcessor; }

  // ---- Recipients ----
  std::vector<TEmailRecipient> Recipients;
  static std::string SendTypeCaption(int type);
  static std::string SendTypeWireName(int type);
  void SetSendType(TEmailRecipient& row, int type);
  // Index of the new row, -1 when the prompt was cancelled.
  int AddRecipient(const TXMLNode& node, bool prompt);
  void MergeRecipients(const TXMLNode& email);
  void SetSelectedSendType(int type);
  // The double click: the type after the first selected row's type.
  void CycleSelectedSendType();
  // A click on the row's check box.
  void ToggleChecked(int row);
  void SelectAllBidders();
  void ClickColumn(int column);
  void SortRecipients();
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }
  int CompareRecipients(const TEmailRecipient& a, const TEmailRecipient& b) const;
  // The three checks; false when one refused (a Cancel), raises for no valid address.
  bool CheckBeforeSending();

  // ---- Attachments ----
  std::vector<TEmailAttachment> Attachments;
  std::vector<TProjectFileEntry> ProjectDocumentEntries;
  std::vector<TProjectFileEntry> ProjectAttachmentEntries;
  void CheckAttachmentSize(const std::string& fileName, int64_t size) const;
  int AddAttachment(const std::string& name, const std::string& fileName, const std::string& url, int64_t size,
                    const std::string& id, int kind);
  void AddLocalFiles(const std::vector<std::string>& paths);
  void AddProjectAttachment(int tag);
  void AddProjectDocument(int tag);
  void AddLibraryDocument();
  // Asks; true when removed.
  bool RemoveAttachment(int index);
  void PrepareAttachments();
  const std::vector<std::string>& TemporaryFiles() const { return FTemporaryFiles; }

  // ---- Batch, sending, saving ----
  std::string BuildEmailsXML(bool preview);
  // Checks, builds and sends; true when the user then chose to close the window.
  bool SendCommand();
  void PreviewCommand();
  // Mode 1's Save check; raises when subject or body text are empty.
  void CheckSave();

  IEmailComposerText& Text() { return FText; }
  std::string BodyHTML() { return WrapEmailBody(FText.BodyInnerHTML()); }
  void SetBodyHTML(const std::string& html) { FText.SetBodyInnerHTML(UnwrapEmailBody(html)); }

private:
  std::string Tr(const char* literal) const;
  TXMLNode Request(const std::string& requestXml);
  TXMLNode SendUpdateElement(const std::string& xml);
  void FillRecipientsFromContext();
  void FillProjectMenus();
  TXMLNode ContextAttendee(const std::string& attendeeID) const;
  TXMLNode TemplateOfLibraryDocument(const std::string& documentXml, std::string& applicationID) const;
  // Batch pieces.
  void WriteEmailStart(const TXMLNode& email, const std::string& userID);
  void WriteFrom(const TXMLNode& email);
  void WriteTail(const TXMLNode& email, const std::string& subject, const std::string& body);
  std::string Sensitivity(const std::string& text, int copy);
  void WriteRecipientMessage(const TXMLNode& root, const TEmailRecipient& row, int copy, bool carriesBCC,
                             const TXMLNode& users, const std::string& subject, const std::string& body);
  void PreparePasswords(const TXMLNode& users, bool preview);

  TQuarnelServer& FServer;
  IEmailComposerText& FText;
  int FMode = 0;
  TXMLNode FContext;
  TXMLNode FTemplate;
  TXMLDocument FFieldSet;
  TZorvaneProcessor FProcessor;
  TXMLNode FGlobalFields;
  std::string FTemplateFieldText;
  std::string FCallerFieldText;
  std::string FSenderName;
  std::string FSenderAddress;
  std::string FDescription;
  std::vector<std::pair<std::string, TXMLNode>> FDataFields;
  std::vector<std::string> FTemporaryFiles;
  // The folders made for downloads whose name was taken; removed with the composer.
  std::vector<std::string> FTemporaryFolders;
  int FSortColumn = 2;
  bool FSortAscending = true;
  bool FSaveTemplateEnabled = false;

public:
  bool AutoBCC = false;
  bool ReadReceipt = false;
};
