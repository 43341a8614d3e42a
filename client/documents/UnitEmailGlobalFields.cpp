/*
 * Keeps an edited copy of the global e-mail fields apart from the server until it is saved. Load
 * fetches the list, the editor turns one field into checked XML, and ApplyEdit or Delete records
 * the result by marking the field's node as new, modified or deleted. Save sends just the marked
 * nodes. The row vector is a sorted view rebuilt from the XML after each change, so row indexes do
 * not survive one. The wizard works apart from the list and gathers entered values into a result
 * element of its own.
 */
#include "client/documents/UnitEmailGlobalFields.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "client/documents/UnitDocumentsPrompt.h"

namespace {

constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";

// Prepares the parsed node for the qn: prefix, which the XPath queries in this code rely on.
TXMLNode NewQnElement(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// Accepts ASCII letters and digits only, so accented letters and blanks fail. An empty name
// passes, which is why Validate tests for that first.
bool IsAlphaNumeric(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

// A missing or non-numeric level falls back to 2, and so does a number such as 1; only 0 gives the
// subdomain level.
int GlobalFieldAccessLevel(const TXMLNode& field) {
  const int level = StrToIntDef(GetAttribute(field, "applicationtypeid"), 2);
  return level == 0 ? 0 : 2;
}

std::string GlobalFieldValueToText(const std::string& value) { return StringReplace(value, "<br />", "\r\n", rfReplaceAll); }

// CR LF pairs go first, so that each becomes one break. Replacing the bare line feeds first would
// leave a stray carriage return before every break.
std::string GlobalFieldTextToValue(const std::string& text) {
  return StringReplace(StringReplace(text, "\r\n", "<br />", rfReplaceAll), "\n", "<br />", rfReplaceAll);
}

// ---- The list ------------------------------------------------------------------------------------------

TEmailGlobalFieldList::TEmailGlobalFieldList(TQuarnelServer& server, bool canManageSubdomainFields)
    : FServer(server), FCanManage(canManageSubdomainFields) {}

std::string TEmailGlobalFieldList::Tr(const char* literal) const { return Translate(EmailGlobalFieldsTextNamespace, literal); }

void TEmailGlobalFieldList::Load() {
  FList = FServer.ParseReply(FServer.SendRequest(std::string("<qn:emailglobalfields ") + Qn + " />"));
  // Without a usable reply the list starts as an empty element, so Fill and ApplyEdit still have a
  // node to work on.
  if (!FList) FList = NewQnElement(std::string("<qn:emailglobalfields ") + Qn + " />");
  FList = LoadXML(FList.Xml());
  EnsureQnSelection(FList);
  FModified = false;
  Fill();
}

void TEmailGlobalFieldList::Fill() {
  FRows.clear();
  // Deleted fields stay in FList so that Save can report them, but they get no row.
  for (const TXMLNode& field : FList.SelectNodes("qn:emailglobalfield[not(@deleted)]")) {
    TGlobalFieldRow row;
    row.ImageIndex = GlobalFieldAccessLevel(field);
    row.Name = field.GetAttribute("name");
    row.Value = StringReplace(field.GetAttribute("fieldvalue"), "<br />", " ", rfReplaceAll);
    row.ID = field.GetAttribute("emailglobalfieldid");
    row.Field = field;
    FRows.push_back(std::move(row));
  }
  // Subdomain fields (0) come before private ones (2); within a level, names sort without regard
  // to case.
  std::stable_sort(FRows.begin(), FRows.end(), [](const TGlobalFieldRow& a, const TGlobalFieldRow& b) {
    if (a.ImageIndex != b.ImageIndex) return a.ImageIndex < b.ImageIndex;
    return CompareText(a.Name, b.Name) < 0;
  });
}

bool TEmailGlobalFieldList::CanEdit(int row) const {
  if (row < 0 || row >= static_cast<int>(FRows.size())) return false;
  return FRows[row].ImageIndex == 2 || FCanManage;
}

bool TEmailGlobalFieldList::CanDelete(int row) const {
  // A field without candelete may be deleted: only an explicit "0" keeps it.
  const TXMLNode& field = FRows[row].Field;
  return CanEdit(row) && (!field.HasAttribute("candelete") || field.GetAttribute("candelete") == "1");
}

int TEmailGlobalFieldList::ApplyEdit(int row, const std::string& fieldXml) {
  // The edited field comes from a separate document and has to be imported before it can join this
  // list's tree.
  const TXMLNode edited = FList.OwnerDocument().ImportNode(LoadXML(fieldXml), true);
  std::string id;
  if (row >= 0 && row < static_cast<int>(FRows.size())) {
    edited.SetAttribute("modified", "true");
    FList.ReplaceChild(edited, FRows[row].Field);
    id = edited.GetAttribute("emailglobalfieldid");
  } else {
    edited.SetAttribute("new", "true");
    // A new field gets its identifier here, before any server contact. A row outside the list,
    // such as -1, leads to this branch.
    id = NewGuidString();
    edited.SetAttribute("emailglobalfieldid", id);
    FList.AppendChild(edited);
  }
  FModified = true;
  Fill();
  // Sorting may have moved the field, so its new index is found by node identity rather than by
  // name.
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Field == edited) return static_cast<int>(i);
  return -1;
}

bool TEmailGlobalFieldList::Delete(int row) {
  if (!CanDelete(row)) return false;
  const TXMLNode field = FRows[row].Field;
  const char* prompt = FRows[row].ImageIndex == 2 ? SPromptDeleteUserField : SPromptDeleteSubdomainField;
  if (DocumentsMessageDlg(Format(Tr(prompt), {FRows[row].Name}), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return false;
  // A field added since loading is simply dropped, as the server has never received it. Others
  // keep their node with a mark that Save sends.
  if (field.HasAttribute("new")) FList.RemoveChild(field);
  else field.SetAttribute("deleted", "true");
  FModified = true;
  Fill();
  return true;
}

void TEmailGlobalFieldList::Save() {
  // The filtering below removes nodes, so it runs on a copy and the unchanged fields stay in
  // FList.
  const TXMLNode copy = LoadXML(FList.Xml());
  EnsureQnSelection(copy);
  // With five fields, one edited and one deleted, two remain to be sent. If the only change was a
  // field added and deleted again, none remain and no request is made.
  RemoveNodes(copy, "qn:emailglobalfield[not(@modified) and not(@new) and not(@deleted)]");
  if (copy.SelectSingleNode("qn:emailglobalfield")) {
    std::string reply;
    FServer.SendUpdate(copy.Xml(), reply);
    FServer.ParseReply(reply, true);
  }
  FModified = false;
}

bool TEmailGlobalFieldList::CloseQuery(bool& saved) {
  saved = false;
  if (!FModified) return true;
  const TModalResult answer = DocumentsMessageDlg(Tr(SPromptSaveGlobalFields), TMsgDlgType::mtConfirmation,
                                         TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrYes) {
    Save();
    saved = true;
    return true;
  }
  // No lets the window close with saved still false; Cancel keeps it open.
  return answer == mrNo;
}

// ---- The editor ----------------------------------------------------------------------------------------

TEmailGlobalFieldEditor::TEmailGlobalFieldEditor(const std::string& fieldXml, const TXMLNode& listNode,
                                                 bool canManageSubdomainFields)
    : FList(listNode), FCanManage(canManageSubdomainFields) {
  if (fieldXml.empty()) {
    FField = NewQnElement(std::string("<qn:emailglobalfield ") + Qn + " groupname=\"subdomain\" applicationtypeid=\"2\" />");
    // A new field counts as modified from the start, so closing asks about saving even if nothing
    // was typed.
    FModified = true;
  } else {
    FField = NewQnElement(fieldXml);
  }
  FLevel = GlobalFieldAccessLevel(FField);
  FRequired = FField.GetAttribute("isrequired") == "1";
  FName = FField.GetAttribute("name");
  // Kept unchanged while FName follows the input, so that Validate can tell the field's own entry
  // from a duplicate.
  FLoadedName = FName;
  FValue = GlobalFieldValueToText(FField.GetAttribute("fieldvalue"));
}

std::string TEmailGlobalFieldEditor::Tr(const char* literal) const {
  return Translate(EmailGlobalFieldEditorTextNamespace, literal);
}

void TEmailGlobalFieldEditor::SetLevel(int level) {
  // Without the permission the level stays as loaded.
  if (!FCanManage) return;
  FLevel = level == 0 ? 0 : 2;
  // Only subdomain fields can be required, so moving to the private level clears the flag.
  if (FLevel == 2) FRequired = false;
  FModified = true;
}

void TEmailGlobalFieldEditor::SetRequired(bool value) {
  if (!RequiredEnabled()) return;
  FRequired = value;
  FModified = true;
}

void TEmailGlobalFieldEditor::SetName(const std::string& name) {
  FName = name;
  FModified = true;
}

void TEmailGlobalFieldEditor::SetValue(const std::string& value) {
  FValue = value;
  FModified = true;
}

// The checks run in a fixed order and the first failure throws. As the length test follows the
// ASCII test, bytes equal characters: 50 pass, 51 do not.
void TEmailGlobalFieldEditor::Validate() const {
  if (FName.empty()) throw EEmailGlobalFieldError(Tr(SErrorFieldNameMustExist));
  if (!IsAlphaNumeric(FName)) throw EEmailGlobalFieldError(Tr(SErrorFieldNameAlphaNumericChars));
  if (FName.size() > 50) throw EEmailGlobalFieldError(Tr(SErrorFieldNameTooLong));
  if (!FList) return;
  const std::string xpath = "qn:emailglobalfield[@applicationtypeid = \"" + IntToStr(FLevel) + "\"]";
  for (const TXMLNode& other : FList.SelectNodes(xpath)) {
    if (other.HasAttribute("deleted")) continue;
    const std::string name = other.GetAttribute("name");
    // Skipping the loaded name lets a field keep its name or change its case, such as "Phone" to
    // "phone", without colliding with itself.
    if (!SameText(name, FLoadedName) && SameText(name, FName))
      throw EEmailGlobalFieldError(Format(Tr(SErrorFieldExists), {FName}));
  }
}

std::string TEmailGlobalFieldEditor::GetFieldXML() const {
  // Writing into a copy leaves FField as loaded and carries over attributes the editor does not
  // handle, such as the field's identifier.
  const TXMLNode field = LoadXML(FField.Xml());
  field.SetAttribute("name", FName);
  field.SetAttribute("fieldvalue", GlobalFieldTextToValue(FValue));
  field.SetAttribute("applicationtypeid", IntToStr(FLevel));
  field.SetAttribute("isrequired", FRequired && FLevel == 0 ? "1" : "0");
  if (!field.HasAttribute("candelete")) field.SetAttribute("candelete", "1");
  return field.Xml();
}

bool TEmailGlobalFieldEditor::CloseQuery(bool& ok) {
  ok = false;
  if (!FModified) return true;
  const TModalResult answer = DocumentsMessageDlg(Tr(SPromptSaveField), TMsgDlgType::mtConfirmation,
                                         TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrYes) {
    // A failed check throws out of here with ok still false, so the close is not confirmed.
    Validate();
    ok = true;
    return true;
  }
  return answer == mrNo;
}

// ---- The wizard ----------------------------------------------------------------------------------------

TEmailGlobalFieldWizard::TEmailGlobalFieldWizard(const std::string& fieldsXml) {
  const TXMLNode list = NewQnElement(fieldsXml);
  for (const TXMLNode& field : list.SelectNodes("qn:emailglobalfield")) FFields.push_back(field);
  FResult = NewQnElement(std::string("<qn:emailglobalfields ") + Qn + " />");
}

std::string TEmailGlobalFieldWizard::CurrentName() const {
  return Finished() ? std::string() : FFields[FStep].GetAttribute("name");
}

std::string TEmailGlobalFieldWizard::MainButtonCaption() const {
  // With three fields, steps 0 and 1 show Next and step 2 shows Finish.
  return Translate(EmailGlobalFieldWizardTextNamespace, FStep + 1 < Count() ? SCaptionNext : SCaptionFinish);
}

bool TEmailGlobalFieldWizard::Advance(const std::string& value) {
  // An empty value does not advance the wizard, so no field enters the result without one.
  if (Finished() || value.empty()) return Finished();
  const TXMLNode field = FFields[FStep];
  field.SetAttribute("fieldvalue", GlobalFieldTextToValue(value));
  // The entered value becomes a new private field whatever level the source had. These attributes
  // must be set before the import below, which copies the node as it stands.
  field.SetAttribute("applicationtypeid", "2");
  field.SetAttribute("new", "true");
  FResult.AppendChild(FResult.OwnerDocument().ImportNode(field, true));
  ++FStep;
  return Finished();
}

bool TEmailGlobalFieldWizard::ConfirmClose() const {
  return DocumentsMessageDlg(Translate(EmailGlobalFieldWizardTextNamespace, SPromptCloseWithoutUpdating),
                    TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}
