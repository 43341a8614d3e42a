#pragma once
// What the three global-field dialogs hold: the list of a subdomain's and a user's fields with
// its changes until they are saved, the editor of one field with its checks, and the wizard that
// collects the user's own values of required fields. The dialogs bind their controls to these.

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EEmailGlobalFieldError, EQuarnelError)

inline constexpr const char* EmailGlobalFieldsTextNamespace = "TFormEmailGlobalFields";
inline constexpr const char* EmailGlobalFieldEditorTextNamespace = "TFormEmailGlobalFieldEditor";
inline constexpr const char* EmailGlobalFieldWizardTextNamespace = "TFormEmailGlobalFieldRequiredWizard";
// The subdomain permission that subdomain fields and required fields need.
inline constexpr int PermissionSubdomainGlobalFields = 510;

inline constexpr const char* SPromptDeleteUserField =
    "_CPromptDeleteUserField|Are you sure you want to delete the user field \"%s\"?";
inline constexpr const char* SPromptDeleteSubdomainField =
    "_CPromptDeleteSubdomainField|Are you sure you want to delete the subdomain field \"%s\"?\r\nWARNING: Other "
    "users in this subdomain may be using this field!";
inline constexpr const char* SPromptSaveGlobalFields =
    "_CPromptSaveChanges|Would you like to save your changes to the global fields?";
inline constexpr const char* SPromptSaveField = "_CPromptSaveChanges|Would you like to save your changes to the field?";
inline constexpr const char* SErrorFieldNameMustExist = "_CErrorFieldNameMustExist|Please enter a field name.";
inline constexpr const char* SErrorFieldNameAlphaNumericChars =
    "_CErrorFieldNameAlphaNumericChars|The field name must only contain letters and numbers.";
inline constexpr const char* SErrorFieldExists = "_CErrorFieldExists|The field \"%s\" already exists at this access level.";
inline constexpr const char* SErrorFieldNameTooLong = "_CErrorFieldNameTooLong|The field name must not be longer than 50 characters.";
inline constexpr const char* SCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SPromptCloseWithoutUpdating =
    "_CPromptCloseWithoutUpdating|Do you want to close this wizard before updating all of the fields? If you close "
    "without updating all fields, this wizard will show each time you open Email Management until they are "
    "updated. Click Yes to continue closing the wizard or click No to keep the wizard open so that you may finish "
    "updating the fields. ";
inline constexpr const char* SCaptionSubdomainLevel = "All users in the &subdomain can use this field";
inline constexpr const char* SCaptionPrivateLevel = "This field is &private -- only I can use it";

// 0 subdomain, 2 private; anything else reads as private.
int GlobalFieldAccessLevel(const TXMLNode& field);
// "<br />" and line breaks.
std::string GlobalFieldValueToText(const std::string& value);
std::string GlobalFieldTextToValue(const std::string& text);

struct TGlobalFieldRow {
  int ImageIndex = 2;  // the access level
  std::string Name;
  std::string Value;   // "<br />" shown as blanks
  std::string ID;
  TXMLNode Field;
};

class TEmailGlobalFieldList {
public:
  TEmailGlobalFieldList(TQuarnelServer& server, bool canManageSubdomainFields);

  void Load();
  // The rows, sorted by access level and then by name without regard to case.
  const std::vector<TGlobalFieldRow>& Rows() const { return FRows; }
  const TXMLNode& ListNode() const { return FList; }
  bool Modified() const { return FModified; }
  bool CanEdit(int row) const;
  bool CanDelete(int row) const;
  // The editor's result for a row (-1: a new field); the row index it now has.
  int ApplyEdit(int row, const std::string& fieldXml);
  // Asks; true when deleted.
  bool Delete(int row);
  // Sends the changes (nothing when none remain); modified is cleared.
  void Save();
  // The close prompt while modified: true when the window may close.
  bool CloseQuery(bool& saved);
  bool CanManageSubdomainFields() const { return FCanManage; }

private:
  void Fill();
  std::string Tr(const char* literal) const;

  TQuarnelServer& FServer;
  bool FCanManage;
  TXMLNode FList;
  std::vector<TGlobalFieldRow> FRows;
  bool FModified = false;
};

class TEmailGlobalFieldEditor {
public:
  // Empty fieldXml: a new private field.
  TEmailGlobalFieldEditor(const std::string& fieldXml, const TXMLNode& listNode, bool canManageSubdomainFields);

  bool AccessEnabled() const { return FCanManage; }
  bool RequiredEnabled() const { return FCanManage && FLevel == 0; }
  int Level() const { return FLevel; }
  void SetLevel(int level);
  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name);
  // CR LF lines.
  const std::string& Value() const { return FValue; }
  void SetValue(const std::string& value);
  bool Modified() const { return FModified; }
  // Raises the first failing check.
  void Validate() const;
  std::string GetFieldXML() const;
  // The close prompt while modified: true when the window may close; ok when it closes with OK.
  bool CloseQuery(bool& ok);

private:
  std::string Tr(const char* literal) const;

  TXMLNode FField;
  TXMLNode FList;
  bool FCanManage;
  int FLevel = 2;
  bool FRequired = false;
  std::string FName;
  std::string FLoadedName;
  std::string FValue;
  bool FModified = false;
};

class TEmailGlobalFieldWizard {
public:
  explicit TEmailGlobalFieldWizard(const std::string& fieldsXml);

  int Count() const { return static_cast<int>(FFields.size()); }
  int Step() const { return FStep; }
  bool Finished() const { return FStep >= Count(); }
  std::string CurrentName() const;
  std::string MainButtonCaption() const;
  bool MainButtonEnabled(const std::string& value) const { return !value.empty(); }
  // Stores the value into the current field and moves it into the result; true after the last.
  bool Advance(const std::string& value);
  std::string GetResultXML() const { return FResult.Xml(); }
  // The prompt on closing before the end: true to close (Cancel).
  bool ConfirmClose() const;

private:
  std::vector<TXMLNode> FFields;
  TXMLNode FResult;
  int FStep = 0;
};
