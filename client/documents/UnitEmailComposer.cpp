/*
 * Turns the editor's subject and body, the recipients, the attachments and the merge fields into
 * one qn:emails batch. Prepare fills the composer in a fixed order: context, sender, global
 * fields, template, then a prepared e-mail, where later steps overwrite what earlier ones put in
 * the editor. BuildFieldProcessor merges the field definitions into FFieldSet and loads FProcessor
 * from them, so it has to run again after any change to the template or the global fields.
 * SendCommand and PreviewCommand share CheckBeforeSending and BuildEmailsXML and differ in the
 * preview flag and in the Dialogs callback that receives the batch.
 */
#include "client/documents/UnitEmailComposer.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "client/shell/UnitEmailAddresses.h"
#include "platform/os/Folders.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"
#include "client/documents/UnitDocumentsPrompt.h"

namespace {

constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";
constexpr const char* QnUri = "quarnel-node-2.2";
constexpr const char* PageFormat =
    "<html><head><style>p {margin: 0px}</style></head><body style=\"font-family: Verdana, Tahoma, Arial, "
    "Helvetica; font-size: 10pt\">%s</body></html>";
// UnwrapEmailBody recognises this wrapper by its first 14 characters, <div id="main", so the two
// must change together.
constexpr const char* WrapperStart =
    "<div id=\"main\" style=\"font-family: Verdana, Tahoma, Arial, Helvetica; font-size: 10pt\">";

// Indexed by send type: 0 to 2 are sent, 3 stands for a row that is not sent and therefore has no
// caption and no wire name.
const char* const RecipientCaptions[] = {"_KRecipientTypes|To:", "_KRecipientTypes|CC:", "_KRecipientTypes|BCC:",
                                         "_KRecipientTypes|"};
const char* const RecipientWireNames[] = {"to", "cc", "bcc", ""};

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  return StringReplace(text, from, to, rfReplaceAll);
}

// Attribute values of the batch: empty ones are left out, line breaks become blanks.
void Attr(const TXMLNode& element, std::string_view name, const std::string& value) {
  if (value.empty()) return;
  // CR LF goes first so that it becomes one blank; replacing LF first would leave the CR behind.
  element.SetAttribute(name, ReplaceAll(ReplaceAll(value, "\r\n", " "), "\n", " "));
}

TXMLNode Child(const TXMLNode& parent, std::string_view name) {
  return parent.OwnerDocument().AppendNewElement(parent, name, QnUri);
}

int IntOrZero(const std::string& text) { return StrToIntDef(Trim(text), 0); }

// The name must carry its "qn:" prefix, since the declaration of that prefix is put on the element
// itself.
TXMLNode NewQnElement(const std::string& name) {
  const TXMLNode node = LoadXML("<" + name + " " + Qn + " />");
  EnsureQnSelection(node);
  return node;
}

}  // namespace

std::string EmailPageHTML(const std::string& innerHtml) {
  std::string page = PageFormat;
  // Put in by position and not through Format, so percent signs in the body, such as those of
  // %Name% placeholders, stay as they are.
  page.replace(page.find("%s"), 2, innerHtml);
  return page;
}

std::string WrapEmailBody(const std::string& innerHtml) { return WrapperStart + innerHtml + "</div>"; }

// Takes off what WrapEmailBody put on, and returns text without the wrapper as it is. The cut is
// made after the first '>' and before the last six characters, the length of the closing tag: a
// rest of "Hi</div>" has 8 characters, of which the first 2 remain.
std::string UnwrapEmailBody(const std::string& html) {
  if (html.compare(0, 14, "<div id=\"main\"") != 0) return html;
  const size_t close = html.find('>');
  if (close == std::string::npos || html.size() < 6) return html;
  std::string rest = html.substr(close + 1);
  return rest.size() >= 6 ? rest.substr(0, rest.size() - 6) : std::string();
}

std::string TEmailComposerTexts::BodyInnerText() { return Trim(DocumentsHtmlToPlainText(FBody)); }

// ---- The composer --------------------------------------------------------------------------------

TEmailComposer::TEmailComposer(TQuarnelServer& server, IEmailComposerText& text) : FServer(server), FText(text) {
  // The default way out for a batch; since Dialogs holds it as a callback, it can be replaced. The
  // lambda captures this, so it must not outlive the composer.
  Dialogs.Send = [this](const std::string& batch) { return SendEmails(FServer, batch); };
}

// Deletes the downloaded copies, then the private folders with whatever is left in them. Errors
// are ignored because a file may be in use or may never have been written: PrepareAttachments
// notes a path before it downloads. Whoever uses the local paths of a batch must be done with them
// before the composer goes.
TEmailComposer::~TEmailComposer() {
  for (const std::string& path : FTemporaryFiles) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    ForgetRunFile(path);
  }
  for (const std::string& folder : FTemporaryFolders) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

std::string TEmailComposer::Tr(const char* literal) const { return Translate(EmailComposerTextNamespace, literal); }

// The answer is made ready for "qn:" paths here, so callers can select in it at once. It can be an
// empty node, which callers have to test for.
TXMLNode TEmailComposer::Request(const std::string& requestXml) {
  const TXMLNode answer = FServer.ParseReply(FServer.SendRequest(requestXml));
  if (answer) EnsureQnSelection(answer);
  return answer;
}

TXMLNode TEmailComposer::SendUpdateElement(const std::string& xml) {
  const TXMLNode answer = FServer.SendUpdateForItem(xml);
  if (answer) EnsureQnSelection(answer);
  return answer;
}

// The order of the steps matters. The caller's field text and the global fields must be there
// before the processor is built, the mode before LoadTemplateByID reads it, and the context before
// LoadEmail matches recipients with its attendees. False means that the user cancelled the
// question for a sender address; the later steps have then not run.
bool TEmailComposer::Prepare(int mode, const TXMLNode& context, int templateTypeID, const TXMLNode& emailXML,
                             int templateID, const std::string& fieldXML, const std::string& description) {
  FCallerFieldText = fieldXML;
  SetMode(mode);
  SetContext(context);
  if (!LoadSender()) return false;
  LoadGlobalFields();
  // LoadTemplate builds the processor again, but with neither a template id nor a type this is the
  // one build that happens.
  BuildFieldProcessor();
  // A template id wins over a type. An id of 0 counts as given but loads nothing, so the type is
  // then not looked at either.
  if (templateID >= 0) LoadTemplateByID(templateID);
  else if (templateTypeID > 0) LoadTemplateByType(templateTypeID);
  // Comes after the template because the subject and body of the e-mail are to replace those of
  // the template.
  if (emailXML) LoadEmail(emailXML);
  if (!description.empty()) FDescription = description;
  if (emailXML) {
    const TXMLNode email = LoadXML(emailXML.Xml());
    EnsureQnSelection(email);
    for (const TXMLNode& field : email.SelectNodes("qn:datafields/qn:datafield")) {
      // The value of a data field is its first element child; text and comments before it are
      // skipped. Without an element child the field is added with an empty node.
      TXMLNode node;
      for (TXMLNode child = field.FirstChild(); child; child = child.NextSibling())
        if (child.NodeType() == NODE_ELEMENT) {
          node = child;
          break;
        }
      AddDataField(field.GetAttribute("name"), node);
    }
  }
  return true;
}

// A document that is already there keeps its own subject and body: the type stays 0 and the id is
// -1, so Prepare loads no template over them. An empty document is created here and handed back
// through the reference, and then the template of templateTypeID may fill the editor.
bool TEmailComposer::PrepareEmailDocument(const TXMLNode& context, TXMLNode& document, int templateTypeID,
                                          const std::string& fieldXML) {
  int preload = 0;
  if (!document) {
    document = NewQnElement("qn:emaildocument");
    document.SetAttribute("emaildocumentid", NewGuidString());
    preload = templateTypeID;
  }
  FText.SetSubject(document.GetAttribute("subject"));
  SetBodyHTML(document.GetAttribute("body"));
  return Prepare(1, context, preload, TXMLNode(), -1, fieldXML, {});
}

void TEmailComposer::StoreEmailDocument(const TXMLNode& document) {
  SetAttribute(document, "subject", FText.Subject());
  SetAttribute(document, "body", BodyHTML());
  SetAttribute(document, "ishtml", "1");
  // The field text handed in by the caller wins over that of the template; the merged set with the
  // global fields is not stored.
  SetAttribute(document, "fieldxml", !FCallerFieldText.empty() ? FCallerFieldText : FTemplateFieldText);
}

void TEmailComposer::AddDataField(const std::string& name, const TXMLNode& node) { FDataFields.emplace_back(name, node); }

void TEmailComposer::SetMode(int mode) {
  // An unknown mode falls back to 0, which keeps FMode a valid index for the three-entry tables
  // here, in FormCaption and in Title.
  FMode = mode < 0 || mode > 2 ? 0 : mode;
  const char* descriptions[] = {SDescriptionMode0, SDescriptionMode1, SDescriptionMode2};
  FDescription = Tr(descriptions[FMode]);
}

std::string TEmailComposer::FormCaption() const {
  const char* captions[] = {SCaptionMode0, SCaptionMode1, SCaptionMode2};
  std::string caption = Tr(captions[FMode]);
  const std::string name = FTemplate ? FTemplate.GetAttribute("name") : std::string();
  if (!name.empty()) caption += " -- " + name;
  return caption;
}

std::string TEmailComposer::Title() const {
  const char* titles[] = {STitleMode0, STitleMode1, STitleMode2};
  return Tr(titles[FMode]);
}

void TEmailComposer::SetContext(const TXMLNode& context) {
  FContext.Clear();
  if (context) {
    // A copy of its own, so the formatted dates added below do not show up in the caller's
    // element.
    FContext = LoadXML(context.Xml());
    EnsureQnSelection(FContext);
    AddFormattedEventDates(FContext);
  }
  FillProjectMenus();
  // Starts the recipient list afresh, so rows added before a change of context are lost. It runs
  // without a context too and then leaves the list empty.
  FillRecipientsFromContext();
}

// An invalid address of the user is asked for once: cancelling returns false, a second invalid one
// raises. A corrected address is written back to the user record, so the question does not come up
// again with the next e-mail.
bool TEmailComposer::LoadSender() {
  const TXMLNode request = NewQnElement("qn:user");
  request.SetAttribute("userid", FServer.UserId());
  request.SetAttribute("getfromroot", "1");
  const TXMLNode user = Request(request.Xml());
  if (!user) throw EEmailComposerError(Tr(SErrorInvalidAddress));
  std::string address = user.GetAttribute("email");
  if (!IsValidEmailAddressList(address)) {
    if (!DocumentsInputQuery(Tr(STitleInvalidAddress), Tr(SPromptInvalidAddress), address)) return false;
    if (!IsValidEmailAddressList(address)) throw EEmailComposerError(Tr(SErrorInvalidAddress));
    user.SetAttribute("email", address);
    SendUpdateElement(user.Xml());
  }
  FSenderName = GetUserDisplayName(user);
  FSenderAddress = address;
  return true;
}

std::string TEmailComposer::FromCaption() const { return FSenderName + " <" + FSenderAddress + ">"; }

void TEmailComposer::LoadEmail(const TXMLNode& emailXML) {
  const TXMLNode email = LoadXML(emailXML.Xml());
  EnsureQnSelection(email);
  const int typeID = IntOrZero(email.GetAttribute("emailtemplatetypeid"));
  // Must come before the subject and body below, because LoadTemplate overwrites both.
  if (typeID > 0) LoadTemplateByType(typeID);
  const std::string subject = GetNodeText(email, "qn:subject");
  if (!subject.empty()) FText.SetSubject(subject);
  const TXMLNode body = email.SelectSingleNode("qn:body");
  if (body) {
    const std::string html = body.GetAttribute("html");
    const std::string text = body.GetAttribute("text");
    // The first form that is not empty is used: the html attribute, then the text attribute, then
    // the text of the element. With none of them, the body from the template stays.
    if (!html.empty()) SetBodyHTML(html);
    else if (!text.empty()) FText.SetBodyInnerHTML(text);  // its "<br />" separators stay visible breaks
    else if (!body.Text().empty()) FText.SetBodyInnerHTML(ReplaceAll(body.Text(), "\r\n", "<br />"));
  }
  MergeRecipients(email);
  for (const TXMLNode& attachment : email.SelectNodes("qn:attachments/qn:attachment")) {
    const std::string fileName = attachment.GetAttribute("filename");
    // Prepared attachments count as local files (kind 0). The size is the one the e-mail states;
    // whether the file exists is not tested until PrepareAttachments.
    AddAttachment(ExtractFileName(fileName), fileName, {}, StrToInt64Def(attachment.GetAttribute("filesize"), 0), "-1", 0);
  }
}

// ---- Templates and field sets ----------------------------------------------------------------------

void TEmailComposer::LoadGlobalFields() {
  const std::string request = std::string("<qn:emailglobalfields ") + Qn + " />";
  FGlobalFields = Request(request);
  if (!FGlobalFields) FGlobalFields = NewQnElement("qn:emailglobalfields");
  const TXMLNode required = NewQnElement("qn:emailglobalfields");
  const std::string userID = FServer.UserId();
  for (const TXMLNode& field : FGlobalFields.SelectNodes("qn:emailglobalfield[(@isrequired = 1)]")) {
    // A required field is settled once the user has an entry of the same name, that is, one whose
    // applicationid is the user's id. Fields without such an entry are collected for the wizard.
    const std::string own = "qn:emailglobalfield[(@applicationid = " + XPathStringLiteral(userID) + ") and (@name = " +
                            XPathStringLiteral(field.GetAttribute("name")) + ")]";
    if (!FGlobalFields.SelectSingleNode(own)) AppendNodeCopy(field, required);
  }
  if (required.FirstChild() && Dialogs.RequiredFieldWizard) {
    std::string result;
    if (Dialogs.RequiredFieldWizard(required.Xml(), result) && !result.empty()) {
      std::string reply;
      FServer.SendUpdate(result, reply);
      FServer.ParseReply(reply, true);
    }
    // Fetched again so that the values just sent are in the list. This happens after a cancelled
    // wizard as well, where the list is simply read a second time.
    FGlobalFields = Request(request);
    if (!FGlobalFields) FGlobalFields = NewQnElement("qn:emailglobalfields");
  }
  std::set<std::string> seen;
  const TXMLNodeList fields = FGlobalFields.SelectNodes("qn:emailglobalfield");
  // Walks from the end so that the last entry of a name is the one marked "highest". Names are
  // compared in lower case: of "Phone" followed by "phone", the second gets the mark, and
  // BuildFieldProcessor takes only marked entries.
  for (int i = fields.Count() - 1; i >= 0; --i) {
    const std::string name = LowerCase(fields[i].GetAttribute("name"));
    if (seen.insert(name).second) fields[i].SetAttribute("highest", "true");
  }
}

// Merges three sources by rank. The template's own set is the base, the caller's parameters and
// fields replace those of the same name, and global fields fill in the names that are still free.
// So a template field "Phone" hides a global field "phone".
void TEmailComposer::BuildFieldProcessor() {
  TXMLNode processor = FTemplate ? FTemplate.SelectSingleNode("zv:processor") : TXMLNode();
  if (processor) {
    // Kept before anything is merged in, because UpdateTemplate saves this text: the caller's
    // fields and the global values must not end up in the stored template.
    FTemplateFieldText = processor.Xml();
    FFieldSet = TXMLDocument::Create();
    LoadXMLIntoDocument(FFieldSet, FTemplateFieldText);
  } else {
    FTemplateFieldText.clear();
    FFieldSet = TXMLDocument::Create();
    LoadXMLIntoDocument(FFieldSet, "<zv:processor xmlns:zv=\"" + std::string(QuarnelMergeFieldNamespaceURI) + "\"/>");
  }
  SetDocumentSelectionNamespaces(FFieldSet, ZorvaneSelectionNamespaces());
  const TXMLNode root = FFieldSet.DocumentElement();
  if (!FCallerFieldText.empty()) {
    const TXMLNode caller = LoadXML(FCallerFieldText);
    SetDocumentSelectionNamespaces(caller.OwnerDocument(), ZorvaneSelectionNamespaces());
    for (const char* kind : {"parameter", "field"}) {
      const std::string group = std::string("zv:") + kind + "s";
      for (const TXMLNode& item : caller.SelectNodes(group + "/zv:" + kind)) {
        const TXMLNode existing =
            root.SelectSingleNode(group + "/zv:" + kind + "[@name = " + XPathStringLiteral(item.GetAttribute("name")) + "]");
        // The item belongs to the caller's document and has to be imported before it can be placed
        // in this one.
        const TXMLNode copy = FFieldSet.ImportNode(item, true);
        if (existing) existing.ParentNode().ReplaceChild(copy, existing);
        else SelectOrCreateNode(root, group).AppendChild(copy);
      }
    }
  }
  // Global fields found in the template or caller text are old copies. Left in, they would count
  // as present below and keep the current values out.
  RemoveNodes(root, "zv:fields/zv:field[@global = \"true\"]");
  const TXMLNode fields = SelectOrCreateNode(root, "zv:fields");
  std::set<std::string> present;
  for (const TXMLNode& field : fields.SelectNodes("zv:field")) present.insert(LowerCase(field.GetAttribute("name")));
  if (FGlobalFields) {
    for (const TXMLNode& global : FGlobalFields.SelectNodes("qn:emailglobalfield[@highest = \"true\"]")) {
      if (present.count(LowerCase(global.GetAttribute("name")))) continue;
      const TXMLNode field = FFieldSet.AppendNewElement(fields, "zv:field", QuarnelMergeFieldNamespaceURI);
      field.SetAttribute("name", global.GetAttribute("name"));
      field.SetAttribute("value", global.GetAttribute("fieldvalue"));
      field.SetAttribute("group", global.GetAttribute("groupname"));
      field.SetAttribute("global", "true");
    }
  }
  // The processor is given the text of the set, so changes made to FFieldSet after this line would
  // not reach it.
  FProcessor.LoadFromXML(root.Xml());
}

TXMLNode TEmailComposer::FieldSet() const { return FFieldSet ? FFieldSet.DocumentElement() : TXMLNode(); }

void TEmailComposer::LoadTemplateByID(int id) {
  if (id > 0) {
    const TXMLNode request = NewQnElement("qn:emailtemplate");
    request.SetAttribute("emailtemplateid", IntToStr(id));
    LoadTemplate(Request(request.Xml()));
  }
  const int type = FTemplate ? IntOrZero(FTemplate.GetAttribute("emailtemplatetypeid")) : 0;
  // LoadTemplate has already set this flag but knows neither the id nor the mode, so it is worked
  // out again here: in mode 1, or with an id of 0, the template cannot be saved. The four types
  // excluded here are excluded in LoadTemplate too and must stay the same in both places.
  FSaveTemplateEnabled = id > 0 && FTemplate && FMode != 1 && type != 10 && type != 11 && type != 13 && type != 14;
}

void TEmailComposer::LoadTemplateByType(int typeID) {
  const TXMLNode request = NewQnElement("qn:emailtemplate");
  request.SetAttribute("emailtemplatetypeid", IntToStr(typeID));
  LoadTemplate(Request(request.Xml()));
}

// An empty node is a valid argument: it clears the template, the subject and the body, and the
// processor is rebuilt with the remaining field sources.
void TEmailComposer::LoadTemplate(const TXMLNode& templateNode) {
  FTemplate.Clear();
  if (templateNode) {
    FTemplate = LoadXML(templateNode.Xml());
    EnsureQnSelection(FTemplate);
    SetNodeSelectionNamespaces(FTemplate, std::string(Qn) + " " + ZorvaneSelectionNamespaces());
    FText.SetSubject(FTemplate.GetAttribute("subject"));
    SetBodyHTML(ReplaceAll(FTemplate.GetAttribute("body"), "<br /><br />", "<p></p>"));
    // The field set arrives as text in an attribute. It has to be expanded into child nodes before
    // BuildFieldProcessor runs, which looks for a zv:processor element.
    AppendXmlFromAttribute(FTemplate, "fieldxml", true);
  } else {
    FText.SetSubject({});
    FText.SetBodyInnerHTML({});
  }
  BuildFieldProcessor();
  const int type = FTemplate ? IntOrZero(FTemplate.GetAttribute("emailtemplatetypeid")) : 0;
  FSaveTemplateEnabled = FTemplate && type != 10 && type != 11 && type != 13 && type != 14;
}

// Returns the parsed library document and, through applicationID, the id held by its current
// revision, which the callers use as the e-mail template id.
TXMLNode TEmailComposer::TemplateOfLibraryDocument(const std::string& documentXml, std::string& applicationID) const {
  const TXMLNode document = LoadXML(documentXml);
  EnsureQnSelection(document);
  applicationID =
      GetAttribute(document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = 1]"),
                   "applicationid");
  return document;
}

void TEmailComposer::SelectTemplate() {
  if (!Dialogs.LibraryDocument) return;
  const std::string chosen = Dialogs.LibraryDocument(4, false);
  if (chosen.empty()) return;
  std::string applicationID;
  const TXMLNode document = TemplateOfLibraryDocument(chosen, applicationID);
  // Anything that is no number becomes -1 and is refused together with negative ids. "12" loads
  // template 12, while " 12" is refused because trimming changes it.
  const int id = StrToIntDef(applicationID, -1);
  // A library document without a numeric template id names no template to load.
  if (id < 0 || Trim(applicationID) != applicationID || applicationID.empty())
    throw EEmailComposerError(Format(Tr(SErrorTemplateNotIdentified), {document.GetAttribute("name")}));
  const TXMLNode request = NewQnElement("qn:emailtemplate");
  request.SetAttribute("emailtemplateid", IntToStr(id));
  LoadTemplate(Request(request.Xml()));
}

void TEmailComposer::SaveTemplate() {
  if (DocumentsMessageDlg(Tr(SPromptSaveTemplate), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
      mrOk)
    return;
  // A loaded template is updated in place; text written without one has no record to update and
  // needs a place in the library first.
  if (FTemplate) UpdateTemplate(FTemplate);
  else SaveTemplateAs();
}

void TEmailComposer::SaveTemplateAs() {
  if (!Dialogs.LibraryDocument) return;
  const std::string chosen = Dialogs.LibraryDocument(4, true);
  if (chosen.empty()) return;
  std::string applicationID;
  const TXMLNode document = TemplateOfLibraryDocument(chosen, applicationID);
  const TXMLNode templateNode = NewQnElement("qn:emailtemplate");
  SetAttribute(templateNode, "emailtemplateid", applicationID);
  // These attributes tie the template to the library entry just chosen. Subject, body and field
  // set are added by UpdateTemplate from the editor.
  for (const char* name : {"name", "librarydocumentid", "librarydocumentfolderid", "librarydocumentrootid",
                           "librarydocumenttypeid"})
    SetAttribute(templateNode, name, document.GetAttribute(name));
  UpdateTemplate(templateNode);
}

// Works on a copy, so a refused or failed save leaves the loaded template as it was. The subject
// and the body must both hold more than blanks.
void TEmailComposer::UpdateTemplate(const TXMLNode& templateNode) {
  if (Trim(FText.Subject()).empty() || Trim(FText.BodyInnerText()).empty())
    throw EEmailComposerError(Tr(SErrorNullTitleOrBody));
  // The element as sent carries its field set only as the fieldxml text.
  const TXMLNode element = LoadXML(templateNode.Xml());
  EnsureQnSelection(element);
  SetNodeSelectionNamespaces(element, std::string(Qn) + " " + ZorvaneSelectionNamespaces());
  // The child was made by LoadTemplate from the fieldxml attribute; sent along, the field set
  // would go out twice.
  RemoveNodes(element, "zv:processor");
  element.SetAttribute("applicationtypeid", "0");
  SetAttribute(element, "subject", FText.Subject());
  element.SetAttribute("ishtml", "1");
  SetAttribute(element, "body", BodyHTML());
  SetAttribute(element, "fieldxml", FTemplateFieldText);
  const TXMLNode answer = SendUpdateElement(element.Xml());
  // The answer becomes the current template, so the editor, the field set and the save flag are
  // all taken from what the server returned.
  LoadTemplate(answer);
}

void TEmailComposer::GlobalFieldsCommand() {
  if (!Dialogs.GlobalFields || !Dialogs.GlobalFields()) return;
  // The dialog may have changed values that FProcessor still holds in their old form, hence the
  // new request and the rebuild, in this order.
  LoadGlobalFields();
  BuildFieldProcessor();
}

// Reads the editor as it stands, so the answer can change with each edit and is not kept. The body
// is searched as text without its markup.
bool TEmailComposer::UsesParameter(const std::string& name) {
  return FProcessor.IsParameterUsed(name, FText.Subject()) || FProcessor.IsParameterUsed(name, FText.BodyInnerText());
}

bool TEmailComposer::UsesField(const std::string& name) {
  return FProcessor.ContainsField(name, FText.Subject()) || FProcessor.ContainsField(name, FText.BodyInnerText());
}

std::string TEmailComposer::FieldPlaceholder(const std::string& name) { return "%" + name + "%"; }

// Lists each field once, as a pair of group and name. The two are joined as "group=name" so that
// one comparison without regard to case finds duplicates and one sort keeps the groups together.
// The first '=' splits them again: "Company=Phone" gives "Company" and "Phone", so a group name
// must not contain '='.
std::vector<std::pair<std::string, std::string>> TEmailComposer::FieldMenu() const {
  std::vector<std::pair<std::string, std::string>> entries;
  const TXMLNode root = FieldSet();
  if (!root) return entries;
  std::vector<std::string> texts;
  for (const TXMLNode& field : root.SelectNodes("zv:fields/zv:field")) {
    const std::string text = field.GetAttribute("group") + "=" + field.GetAttribute("name");
    const bool duplicate = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return SameText(t, text); });
    if (!duplicate) texts.push_back(text);
  }
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  for (const std::string& text : texts) {
    const size_t eq = text.find('=');
    entries.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  return entries;
}

// ---- Recipients ----------------------------------------------------------------------------------------

std::string TEmailComposer::SendTypeCaption(int type) {
  return Translate(EmailComposerTextNamespace, RecipientCaptions[type < 0 || type > 3 ? 3 : type]);
}

std::string TEmailComposer::SendTypeWireName(int type) { return RecipientWireNames[type < 0 || type > 3 ? 3 : type]; }

// Keeps Checked in step with SendType, so a type should not be assigned directly. Type 1 gives a
// checked row; 3 and anything out of range give type 3, unchecked.
void TEmailComposer::SetSendType(TEmailRecipient& row, int type) {
  row.SendType = type < 0 || type > 3 ? 3 : type;
  row.Checked = row.SendType < 3;
}

void TEmailComposer::FillRecipientsFromContext() {
  Recipients.clear();
  if (!FContext) return;
  for (const TXMLNode& attendee : FContext.SelectNodes("qn:attendees/qn:attendee")) {
    TEmailRecipient row;
    row.Address = attendee.GetAttribute("email");
    row.Name = GetUserDisplayName(attendee);
    const TXMLNode role = FindUserRole(attendee);
    row.Access = GetAttribute(role, "name");
    if (attendee.GetAttribute("isowner") == "1") row.Access += Tr(SCaptionAttendeeOwner);
    if (attendee.GetAttribute("isenabled") == "0") row.Access += Tr(SCaptionAttendeeDisabled);
    row.AttendeeID = attendee.GetAttribute("eventattendeeid");
    row.UserID = attendee.GetAttribute("userid");
    row.Enabled = attendee.GetAttribute("isenabled");
    row.UserType = role ? GetAttribute(role.SelectSingleNode("qn:permissionset"), "permissionusertypeid") : std::string();
    row.RoleOrder = GetAttribute(role, "sortorder");
    // Attendees start as not sent; a prepared e-mail or the user has to pick them.
    SetSendType(row, 3);
    Recipients.push_back(std::move(row));
  }
  SortRecipients();
}

// Returns the place of the new row after sorting, or -1 when the user cancels the question. An
// empty address is let through here, as the address is tested again before sending. The new row is
// a BCC recipient (type 2) and becomes the only selected one.
int TEmailComposer::AddRecipient(const TXMLNode& node, bool prompt) {
  std::string address = node ? node.GetAttribute("address") : std::string();
  if (address.empty() && prompt) {
    if (!DocumentsInputQuery(Tr(SCaptionAddRecipient), Tr(SPromptAddRecipient), address)) return -1;
  }
  if (!address.empty() && !IsValidEmailAddressList(address))
    throw EEmailComposerError(Format(Tr(SErrorInvalidRecipientAddress), {address}));
  TEmailRecipient row;
  row.Address = address;
  row.Name = node ? GetUserDisplayName(node) : std::string();
  row.Access = node ? node.GetAttribute("access") : std::string();
  row.UserID = node ? node.GetAttribute("userid") : std::string();
  SetSendType(row, 2);
  // Clearing the other marks is what makes the search after the sort work: the one selected row
  // left is the new one.
  for (TEmailRecipient& other : Recipients) other.Selected = false;
  row.Selected = true;
  Recipients.push_back(std::move(row));
  const size_t added = Recipients.size() - 1;
  // Find the new row again after sorting by marking it.
  Recipients[added].Selected = true;
  SortRecipients();
  for (size_t i = 0; i < Recipients.size(); ++i)
    if (Recipients[i].Selected) return static_cast<int>(i);
  return -1;
}

// An attendee id decides alone when it is given; the address is compared only without one. So a
// recipient with an unknown id becomes a new row even if its address is already in the list. The
// search starts afresh for each recipient because AddRecipient sorts the list and moves the rows.
void TEmailComposer::MergeRecipients(const TXMLNode& email) {
  for (const TXMLNode& recipient : email.SelectNodes("qn:recipients/qn:recipient")) {
    const std::string attendeeID = recipient.GetAttribute("eventattendeeid");
    const std::string address = recipient.GetAttribute("address");
    int match = -1;
    for (size_t i = 0; i < Recipients.size() && match < 0; ++i) {
      if (!attendeeID.empty()) {
        if (SameText(Recipients[i].AttendeeID, attendeeID)) match = static_cast<int>(i);
      } else if (!address.empty() && SameText(Recipients[i].Address, address)) {
        match = static_cast<int>(i);
      }
    }
    if (match < 0) {
      match = AddRecipient(recipient, false);
      if (match < 0) continue;
      Recipients[match].UserID = recipient.GetAttribute("userid");
    }
    // The reference stays good to the end of the pass, as SetSendType does not sort.
    TEmailRecipient& row = Recipients[match];
    // An unknown type is not sent.
    const std::string type = recipient.GetAttribute("type");
    const int index = RecipientTypeIndex(type);
    SetSendType(row, index > 3 ? 3 : index);
    // A prepared recipient that is not selected is not sent either.
    if (recipient.GetAttribute("isselected") == "0") SetSendType(row, 3);
  }
}

void TEmailComposer::SetSelectedSendType(int type) {
  for (TEmailRecipient& row : Recipients)
    if (row.Selected) SetSendType(row, type);
  // Sorted once after the loop; sorting inside it would move rows that are still to be visited.
  SortRecipients();
}

void TEmailComposer::CycleSelectedSendType() {
  const auto first = std::find_if(Recipients.begin(), Recipients.end(), [](const TEmailRecipient& r) { return r.Selected; });
  if (first == Recipients.end()) return;
  // The first selected row sets the step for the whole selection: if it is CC (1), all selected
  // rows become BCC (2), whatever they were. After 3 it starts again at 0.
  SetSelectedSendType((first->SendType + 1) % 4);
}

void TEmailComposer::ToggleChecked(int row) {
  if (row < 0 || row >= static_cast<int>(Recipients.size())) return;
  TEmailRecipient& r = Recipients[row];
  // Unchecking does not remember the type, so a To row that is unchecked and checked again comes
  // back as BCC. The list is not sorted here, which keeps the row at the index the caller passed.
  SetSendType(r, r.SendType < 3 ? 3 : 2);
}

TXMLNode TEmailComposer::ContextAttendee(const std::string& attendeeID) const {
  if (!FContext || attendeeID.empty()) return {};
  return FContext.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " + XPathStringLiteral(attendeeID) + "]");
}

// Sets the mark on each row anew, so it replaces the earlier selection. Rows without an attendee
// id find no attendee in the context and are deselected; the others need an enabled attendee with
// one of the two permissions.
void TEmailComposer::SelectAllBidders() {
  if (!FContext) return;
  for (TEmailRecipient& row : Recipients) {
    const TXMLNode attendee = ContextAttendee(row.AttendeeID);
    row.Selected = attendee && attendee.GetAttribute("isenabled") == "1" &&
                   (UserHasPermission(attendee, 1205) || UserHasPermission(attendee, 1204));
  }
}

void TEmailComposer::ClickColumn(int column) {
  // Column 0 stands for the send type, which is kept as sort column 6. Mapping it before the
  // comparison lets a second click on column 0 reverse the order.
  if (column == 0) column = 6;
  if (column == FSortColumn) FSortAscending = !FSortAscending;
  else {
    FSortColumn = column;
    FSortAscending = true;
  }
  SortRecipients();
}

namespace {
std::string ColumnText(const TEmailRecipient& row, int column) {
  switch (column) {
    case 1: return row.Address;
    case 2: return row.Name;
    case 3: return row.Access;
    case 4: return row.AttendeeID;
    case 5: return row.UserID;
    case 7: return row.Enabled;
    case 8: return row.UserType;
    case 9: return row.RoleOrder;
    default: return TEmailComposer::SendTypeCaption(row.SendType);
  }
}
int Sign(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }
int64_t Number(const std::string& text) { return StrToInt64Def(Trim(text), 0); }
}  // namespace

// Column 3 sorts by rank before text: enabled attendees first, then user type, role order and the
// access text. With Enabled "1" in a and "0" in b the difference is 0 - 1, so a comes first. The
// other columns except 6 compare as text, which puts an id "10" before "9".
int TEmailComposer::CompareRecipients(const TEmailRecipient& a, const TEmailRecipient& b) const {
  int result = 0;
  if (FSortColumn == 6) {
    result = Sign(a.SendType - b.SendType);
  } else if (FSortColumn == 3) {
    result = Sign(Number(b.Enabled) - Number(a.Enabled));
    if (result == 0) result = Sign(Number(a.UserType) - Number(b.UserType));
    if (result == 0) result = Sign(Number(a.RoleOrder) - Number(b.RoleOrder));
    if (result == 0) result = Sign(CompareText(a.Access, b.Access));
  } else {
    result = Sign(CompareText(ColumnText(a, FSortColumn), ColumnText(b, FSortColumn)));
  }
  // Reversing the sign leaves a tie at 0, so equal rows keep their order in both directions.
  return FSortAscending ? result : -result;
}

void TEmailComposer::SortRecipients() {
  // Stable, so the previous order survives among equal rows: sorting by name and then by send type
  // leaves the names in order within each type.
  std::stable_sort(Recipients.begin(), Recipients.end(),
                   [this](const TEmailRecipient& a, const TEmailRecipient& b) { return CompareRecipients(a, b) < 0; });
}

// Goes from errors to questions: no valid address at all raises, while each doubtful point is put
// to the user, and any answer other than OK stops the sending. It changes nothing, so it can run
// before a preview and again before the real sending.
bool TEmailComposer::CheckBeforeSending() {
  const TMsgDlgButtons okCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
  int valid = 0;
  std::string failing;
  for (const TEmailRecipient& row : Recipients) {
    if (!row.Checked) continue;
    // Rows with a bad address are listed for the user by name. After an OK they are left out of
    // the batch, since BuildEmailsXML tests the address again.
    if (IsValidEmailAddressList(row.Address)) ++valid;
    else failing += row.Name + "\r\n";
  }
  if (valid == 0) throw EEmailComposerError(Tr(SErrorNoValidAddresses));
  if (!failing.empty() &&
      DocumentsMessageDlg(Tr(SPromptValidateAddressesStart) + "\r\n\r\n" + failing + "\r\n" + Tr(SPromptValidateAddressesEnd),
                 TMsgDlgType::mtConfirmation, okCancel) != mrOk)
    return false;
  if (UsesParameter("Recipient")) {
    std::string unlinked;
    for (const TEmailRecipient& row : Recipients)
      if (row.Checked && row.UserID.empty()) unlinked += row.Address + "\r\n";
    if (!unlinked.empty() &&
        DocumentsMessageDlg(Tr(SPromptValidateRecipientsStart) + "\r\n\r\n" + unlinked + "\r\n" + Tr(SPromptValidateRecipientsEnd),
                   TMsgDlgType::mtConfirmation, okCancel) != mrOk)
      return false;
  }
  if (!FContext && UsesParameter("Event") &&
      DocumentsMessageDlg(Tr(SPromptEventFieldsCannotEvaluate), TMsgDlgType::mtConfirmation, okCancel) != mrOk)
    return false;
  return true;
}

// ---- Attachments ---------------------------------------------------------------------------------------

void TEmailComposer::FillProjectMenus() {
  ProjectDocumentEntries.clear();
  ProjectAttachmentEntries.clear();
  if (!FContext) return;
  for (const TXMLNode& document : FContext.SelectNodes("qn:eventpackage/qn:documents/qn:document")) {
    TProjectFileEntry entry;
    entry.Caption = document.GetAttribute("name");
    entry.Tag = IntOrZero(document.GetAttribute("eventdocumentid"));
    // A missing publishtypeid counts as 0, so such a document is shown as not published and cannot
    // be chosen.
    if (IntOrZero(document.GetAttribute("publishtypeid")) < 2) {
      entry.Caption = Format(Tr(SCaptionNotPublished), {entry.Caption});
      entry.Enabled = false;
    }
    ProjectDocumentEntries.push_back(entry);
  }
  // An empty menu gets one line that says so. It is marked as a placeholder, which keeps its tag
  // of 0 from being taken for a document id when entries are switched on or off.
  if (ProjectDocumentEntries.empty()) ProjectDocumentEntries.push_back({Tr(SCaptionNoDocuments), 0, false, true});
  for (const TXMLNode& attachment : FContext.SelectNodes("qn:eventpackage/qn:attachments/qn:attachment[@isprivate = \"0\"]")) {
    TProjectFileEntry entry;
    entry.Caption = attachment.GetAttribute("name");
    entry.Tag = IntOrZero(attachment.GetAttribute("attachmentid"));
    ProjectAttachmentEntries.push_back(entry);
  }
  if (ProjectAttachmentEntries.empty()) ProjectAttachmentEntries.push_back({Tr(SCaptionNoAttachments), 0, false, true});
}

// The limit applies to the single file and to the sum with the attachments already listed;
// reaching it exactly is allowed. The 5 in both messages is a fixed number, so it must be changed
// along with MaxAttachmentSize.
void TEmailComposer::CheckAttachmentSize(const std::string& fileName, int64_t size) const {
  if (size > MaxAttachmentSize) throw EEmailComposerError(Format(Tr(SErrorFileTooLarge), {ExtractFileName(fileName), 5}));
  int64_t total = size;
  for (const TEmailAttachment& attachment : Attachments) {
    total += attachment.Size;
    if (total > MaxAttachmentSize)
      throw EEmailComposerError(Format(Tr(SErrorAttachmentsTooLarge), {ExtractFileName(fileName), 5}));
  }
}

int TEmailComposer::AddAttachment(const std::string& name, const std::string& fileName, const std::string& url,
                                  int64_t size, const std::string& id, int kind) {
  // Checked before the list is touched, so a refused file leaves the attachments as they were.
  CheckAttachmentSize(fileName, size);
  TEmailAttachment attachment;
  attachment.Caption = name;
  attachment.FileName = fileName;
  attachment.Kind = kind;
  attachment.ID = id;
  // Kind 0 is a file on this machine and is used where it lies. Kinds 1 to 3 (project attachment,
  // project document, library document) have only a URL until PrepareAttachments fetches them.
  attachment.LocalCopy = kind == 0;
  attachment.LocalPath = kind == 0 ? fileName : std::string();
  attachment.Size = size;
  attachment.URL = url;
  Attachments.push_back(std::move(attachment));
  std::stable_sort(Attachments.begin(), Attachments.end(),
                   [](const TEmailAttachment& a, const TEmailAttachment& b) { return CompareText(a.Caption, b.Caption) < 0; });
  // Sorting may have moved the new entry, so it is looked up again by caption, file name and kind.
  for (size_t i = 0; i < Attachments.size(); ++i)
    if (Attachments[i].Caption == name && Attachments[i].FileName == fileName && Attachments[i].Kind == kind) return static_cast<int>(i);
  return -1;
}

void TEmailComposer::AddLocalFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A file whose size cannot be read is listed with size 0; if it does not exist,
    // PrepareAttachments raises before the batch is finished. A file over the limit ends the loop,
    // and the ones before it stay attached.
    AddAttachment(ExtractFileName(path), path, {}, error ? 0 : static_cast<int64_t>(size), "-1", 0);
  }
}

void TEmailComposer::AddProjectAttachment(int tag) {
  if (!FContext) return;
  const TXMLNode attachment =
      FContext.SelectSingleNode("qn:eventpackage/qn:attachments/qn:attachment[@attachmentid = \"" + IntToStr(tag) + "\"]");
  if (!attachment) return;
  AddAttachment(attachment.GetAttribute("name"), attachment.GetAttribute("filename"), GetAttachmentLinkUrl(attachment, true),
                StrToInt64Def(attachment.GetAttribute("filesize"), 0), attachment.GetAttribute("attachmentid"), 1);
  // Reached only when AddAttachment did not raise, so a file that was too large can still be
  // chosen later. RemoveAttachment switches the entry on again.
  for (TProjectFileEntry& entry : ProjectAttachmentEntries)
    if (!entry.Placeholder && entry.Tag == tag) entry.Enabled = false;
}

void TEmailComposer::AddProjectDocument(int tag) {
  if (!FContext) return;
  const TXMLNode document =
      FContext.SelectSingleNode("qn:eventpackage/qn:documents/qn:document[@eventdocumentid = \"" + IntToStr(tag) + "\"]");
  if (!document) return;
  // Project documents are sent as PDF, hence the added extension and the size taken from pdfsize.
  AddAttachment(document.GetAttribute("name"), document.GetAttribute("name") + ".pdf", GetAttachmentLinkUrl(document, true),
                StrToInt64Def(document.GetAttribute("pdfsize"), 0), document.GetAttribute("eventdocumentid"), 2);
  for (TProjectFileEntry& entry : ProjectDocumentEntries)
    if (!entry.Placeholder && entry.Tag == tag) entry.Enabled = false;
}

void TEmailComposer::AddLibraryDocument() {
  if (!Dialogs.LibraryDocument) return;
  const std::string chosen = Dialogs.LibraryDocument(1, false);
  if (chosen.empty()) return;
  const TXMLNode document = LoadXML(chosen);
  EnsureQnSelection(document);
  const TXMLNode revision =
      document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = 1]");
  // Caption and id come from the document, but file name, link and size from its current revision.
  // Kind 3 has no menu entry to switch off.
  AddAttachment(document.GetAttribute("name"), GetAttribute(revision, "filename"), GetAttribute(revision, "href"),
                StrToInt64Def(GetAttribute(revision, "filesize"), 0), document.GetAttribute("librarydocumentid"), 3);
}

bool TEmailComposer::RemoveAttachment(int index) {
  if (index < 0 || index >= static_cast<int>(Attachments.size())) return false;
  const TEmailAttachment& attachment = Attachments[index];
  if (DocumentsMessageDlg(Format(Tr(SPromptRemoveAttachment), {attachment.Caption}), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return false;
  // Taken before the erase below, after which the attachment reference no longer refers to this
  // entry.
  const int tag = IntOrZero(attachment.ID);
  std::vector<TProjectFileEntry>* group =
      attachment.Kind == 1 ? &ProjectAttachmentEntries : attachment.Kind == 2 ? &ProjectDocumentEntries : nullptr;
  if (group)
    for (TProjectFileEntry& entry : *group)
      if (!entry.Placeholder && entry.Tag == tag) entry.Enabled = true;
  // A copy that was already downloaded stays on disk until the destructor deletes it.
  Attachments.erase(Attachments.begin() + index);
  return true;
}

// Gives each attachment a file on this machine. It runs once per e-mail in a batch, so copies that
// still exist are skipped and a file is fetched for the first e-mail only; a copy that has
// vanished is fetched again.
void TEmailComposer::PrepareAttachments() {
  for (size_t i = 0; i < Attachments.size(); ++i) {
    TEmailAttachment& attachment = Attachments[i];
    if (attachment.Kind >= 1 && attachment.Kind <= 3) {
      if (attachment.LocalCopy && !attachment.LocalPath.empty() && FileExists(attachment.LocalPath)) continue;
      std::string path = LocalPathForServiceName(GetTempFolder(), ExtractFileName(attachment.FileName));
      // Another attachment of the same name keeps its own file: this one goes into a folder of its own.
      const bool claimed = std::any_of(Attachments.begin(), Attachments.end(), [&](const TEmailAttachment& other) {
        return &other != &attachment && other.LocalPath == path;
      });
      // A file already in the temporary folder may belong to something else, so it is not
      // overwritten. Two attachments called "plan.pdf" thus end up in different folders and both
      // keep their name, which WriteTail takes from the path.
      if (claimed || FileExists(path)) {
        FTemporaryFolders.push_back(MakePrivateTempSubfolder("attachment"));
        path = LocalPathForServiceName(FTemporaryFolders.back(), ExtractFileName(attachment.FileName));
      }
      // Noted before the download, so a file left half written by an error is deleted as well.
      FTemporaryFiles.push_back(path);
      DownloadToFile(FServer, attachment.URL, path);
      RecordWrittenFile(path);
      RegisterClientWrittenFile(path);
      attachment.LocalPath = path;
      attachment.LocalCopy = true;
    } else if (!FileExists(attachment.FileName)) {
      throw EEmailComposerError(Format(Tr(SErrorLocalFileDoesNotExist), {attachment.FileName}));
    }
  }
}

// ---- The batch -----------------------------------------------------------------------------------------

void TEmailComposer::WriteEmailStart(const TXMLNode& email, const std::string& userID) {
  Attr(email, "internaleventid", FContext ? FContext.GetAttribute("internaleventid") : std::string());
  Attr(email, "userid", userID);
}

void TEmailComposer::WriteFrom(const TXMLNode& email) {
  const TXMLNode from = Child(email, "qn:from");
  Attr(from, "name", FSenderName);
  Attr(from, "address", FSenderAddress);
}

// Expects subject and body with their fields already replaced. The body goes out twice, as a full
// HTML page in an attribute and as plain text in the element.
void TEmailComposer::WriteTail(const TXMLNode& email, const std::string& subject, const std::string& body) {
  if (ReadReceipt) {
    const TXMLNode receipt = Child(email, "qn:readreceipt");
    Attr(receipt, "name", FSenderName);
    Attr(receipt, "address", FSenderAddress);
  }
  const TXMLNode subjectNode = Child(email, "qn:subject");
  // Attr is not used here since this is element text, so the line breaks are replaced by hand to
  // keep the subject on one line.
  subjectNode.SetText(ReplaceAll(ReplaceAll(subject, "\r\n", " "), "\n", " "));
  const TXMLNode bodyNode = Child(email, "qn:body");
  Attr(bodyNode, "html", EmailPageHTML(body));
  const std::string plain = DocumentsHtmlToPlainText(body);
  if (!plain.empty()) bodyNode.SetText(plain);
  if (!Attachments.empty()) {
    // The local paths written below do not exist for downloaded kinds until this call has run.
    PrepareAttachments();
    const TXMLNode list = Child(email, "qn:attachments");
    for (const TEmailAttachment& attachment : Attachments) {
      const TXMLNode item = Child(list, "qn:attachment");
      Attr(item, "filename", attachment.LocalPath);
      Attr(item, "name", ExtractFileName(attachment.LocalPath));
    }
  }
}

// Tells whether the text reads differently for the recipient and for the sender's own copy, by
// processing it in both modes: equal results give "0", different ones "1". It leaves AutoBCCMode
// at "1", so the caller has to set the mode it needs afterwards.
std::string TEmailComposer::Sensitivity(const std::string& text, int copy) {
  if (copy == 1 || !FProcessor.IsParameterUsed("AutoBCCMode", text)) return "0";
  FProcessor.SetParameter("AutoBCCMode", "0");
  const std::string recipientText = FProcessor.Process(text);
  FProcessor.SetParameter("AutoBCCMode", "1");
  const std::string senderText = FProcessor.Process(text);
  return recipientText != senderText ? "1" : "0";
}

// Writes one qn:email for one row. Copy 0 is addressed to the recipient; copy 1 goes only to the
// sender, as BCC. With carriesBCC, copy 0 takes the sender along as BCC, which saves the second
// message.
void TEmailComposer::WriteRecipientMessage(const TXMLNode& root, const TEmailRecipient& row, int copy, bool carriesBCC,
                                           const TXMLNode& users, const std::string& subject, const std::string& body) {
  if (users) {
    TXMLNode user;
    if (!row.UserID.empty()) user = users.SelectSingleNode("qn:user[@userid = " + XPathStringLiteral(row.UserID) + "]");
    // Set even when no user was found, so that the data of the previous recipient does not appear
    // in this message.
    FProcessor.SetParameterNode("Recipient", user);
  }
  const TXMLNode email = Child(root, "qn:email");
  WriteEmailStart(email, row.UserID);
  email.SetAttribute("hidepreview", IntToStr(copy));
  email.SetAttribute("sensitivesubject", Sensitivity(subject, copy));
  email.SetAttribute("sensitivebody", Sensitivity(body, copy));
  WriteFrom(email);
  const bool autoBCCMode = UsesParameter("AutoBCCMode");
  // Must stay below the two Sensitivity calls, which leave the mode at "1"; without it copy 0
  // would be written with the sender's text.
  if (autoBCCMode) FProcessor.SetParameter("AutoBCCMode", IntToStr(copy));
  const TXMLNode recipients = Child(email, "qn:recipients");
  if (copy == 0) {
    const TXMLNode to = Child(recipients, "qn:recipient");
    to.SetAttribute("type", "to");
    Attr(to, "name", row.Name);
    Attr(to, "address", row.Address);
  }
  if ((carriesBCC || copy == 1) && AutoBCC) {
    const TXMLNode bcc = Child(recipients, "qn:recipient");
    bcc.SetAttribute("type", "bcc");
    Attr(bcc, "name", FSenderName);
    Attr(bcc, "address", FSenderAddress);
    // The sender gets a copy for each recipient; this tells which recipient it belongs to.
    Attr(bcc, "originalrecipient", row.Name + " <" + row.Address + ">");
  }
  WriteTail(email, FProcessor.Process(subject, TMergeTarget::PlainText), FProcessor.Process(body, TMergeTarget::Html));
}

// Does nothing unless the text really uses the "Password" field. Outside a preview it has a
// lasting effect: each user listed with a temporary password gets a new one on the server. Calling
// it with preview off just to look at a batch would therefore change passwords.
void TEmailComposer::PreparePasswords(const TXMLNode& users, bool preview) {
  if (!FProcessor.FieldExists("Password") || !UsesField("Password")) return;
  const TXMLNodeList list = users.SelectNodes("qn:user[@temporarypassword != \"\"]");
  for (const TXMLNode& user : list) {
    if (preview) {
      // A preview shows the mask in place of the password and sends no reset.
      user.SetAttribute("temporarypassword", PreviewPasswordMask);
      continue;
    }
    const TXMLNode request = NewQnElement("qn:userresetpassword");
    request.SetAttribute("userid", user.GetAttribute("userid"));
    auto reset = TQVDataObjectFactory::CreateObjectFromXML<TQVUserResetPassword>(request.Xml(), false);
    UpdateDataObject(FServer, *reset);
    user.SetAttribute("temporarypassword", reset->GetTemporaryPassword().GetAsString());
  }
  if (preview) return;
  // Deciphered only here, in memory, for the batch that goes to the sending routine.
  for (const TXMLNode& user : list) {
    const std::string enciphered = user.GetAttribute("temporarypassword");
    if (!enciphered.empty()) user.SetAttribute("temporarypassword", DecryptString(enciphered));
  }
}

// Builds one of two forms. If the text does not use "Recipient", a single e-mail carries all
// recipients; otherwise each row gets a message of its own with its own field values. The
// processor's parameters are set first because both forms, and the tests in Sensitivity, depend on
// them.
std::string TEmailComposer::BuildEmailsXML(bool preview) {
  const TXMLNode root = NewQnElement("qn:emails");
  const std::string subject = FText.Subject();
  const std::string body = WrapEmailBody(FText.BodyInnerHTML());
  const bool perRecipient = UsesParameter("Recipient");
  if (FProcessor.ParameterExists("Event") || FProcessor.ParameterExists("Contract") ||
      FProcessor.ParameterExists("CompanyProfile")) {
    for (const char* name : {"Event", "Contract", "CompanyProfile"})
      if (FProcessor.ParameterExists(name)) FProcessor.SetParameterNode(name, FContext);
  }
  // Runs after the context parameters, so a data field named "Event" replaces the context under
  // that name.
  for (const auto& [name, node] : FDataFields)
    if (FProcessor.ParameterExists(name)) FProcessor.SetParameterNode(name, node);
  // Set both ways because the processor is kept between batches: a preview would otherwise leave
  // its "1" for the sending that follows.
  if (FProcessor.ParameterExists("PreviewMode")) FProcessor.SetParameter("PreviewMode", preview ? "1" : "0");

  // Pointers into Recipients, so nothing may add to the list or sort it until the batch is
  // finished.
  std::vector<const TEmailRecipient*> rows;
  for (const TEmailRecipient& row : Recipients)
    if (row.SendType < 3 && IsValidEmailAddressList(row.Address)) rows.push_back(&row);

  if (!perRecipient) {
    const TXMLNode email = Child(root, "qn:email");
    // A shared message belongs to a user only if the list holds a single row; otherwise the id is
    // left out.
    WriteEmailStart(email, Recipients.size() == 1 ? Recipients.front().UserID : std::string());
    email.SetAttribute("sensitivesubject", "0");
    email.SetAttribute("sensitivebody", "0");
    WriteFrom(email);
    const TXMLNode recipients = Child(email, "qn:recipients");
    for (const TEmailRecipient* row : rows) {
      const TXMLNode item = Child(recipients, "qn:recipient");
      item.SetAttribute("type", SendTypeWireName(row->SendType));
      Attr(item, "name", row->Name);
      Attr(item, "address", row->Address);
    }
    if (AutoBCC) {
      const TXMLNode bcc = Child(recipients, "qn:recipient");
      bcc.SetAttribute("type", "bcc");
      Attr(bcc, "name", FSenderName);
      Attr(bcc, "address", FSenderAddress);
    }
    WriteTail(email, FProcessor.Process(subject, TMergeTarget::PlainText), FProcessor.Process(body, TMergeTarget::Html));
    return root.Xml();
  }

  TXMLNode users;
  if (FProcessor.ParameterExists("Recipient")) {
    // One request fetches all the users at once. Rows without a user id are skipped, and if none
    // has one, no request is sent and users stays empty.
    const TXMLNode request = NewQnElement("qn:users");
    for (const TEmailRecipient* row : rows) {
      if (row->UserID.empty()) continue;
      Child(request, "qn:user").SetAttribute("userid", row->UserID);
    }
    if (request.FirstChild()) {
      users = Request(request.Xml());
      if (users) PreparePasswords(users, preview);
    }
  }
  // Two messages per row are needed only if the sender's copy can differ. With three rows this
  // gives six e-mails, otherwise three that take the sender along as BCC.
  const bool twoCopies = AutoBCC && UsesParameter("AutoBCCMode");
  for (const TEmailRecipient* row : rows) {
    if (twoCopies) {
      WriteRecipientMessage(root, *row, 0, false, users, subject, body);
      WriteRecipientMessage(root, *row, 1, false, users, subject, body);
    } else {
      WriteRecipientMessage(root, *row, 0, true, users, subject, body);
    }
  }
  return root.Xml();
}

bool TEmailComposer::SendCommand() {
  if (!CheckBeforeSending()) return false;
  const std::string batch = BuildEmailsXML(false);
  // An error raised here passes through to the caller, so the message below appears only after the
  // batch was handed over.
  Dialogs.Send(batch);
  // The result is the answer to the closing message, not the success of the sending: false after a
  // Cancel here still means that the e-mails went out.
  return DocumentsMessageDlg(Tr(SPromptMessageSent), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
         mrOk;
}

void TEmailComposer::PreviewCommand() {
  if (!CheckBeforeSending()) return;
  // Asks the same questions as a real sending, but builds with the preview flag, so no password is
  // reset. The attachments are fetched all the same, since WriteTail needs their local paths.
  const std::string batch = BuildEmailsXML(true);
  if (Dialogs.Preview) Dialogs.Preview(batch);
}

void TEmailComposer::CheckSave() {
  // The body is tested as text without markup, so one that holds nothing but empty tags counts as
  // empty.
  if (Trim(FText.Subject()).empty() || Trim(FText.BodyInnerText()).empty())
    throw EEmailComposerError(Tr(SErrorSubjectAndBodyRequired));
}
