#pragma once
// The subdomain options without widgets: the password policy, e-mail settings and other options
// read from and written to the subdomain document, the e-mail enabling rule, the classification
// and status edits on the document, the page checks and the sort renumbering; and the values of
// the four small dialogs that edit a class, a category, a status and the advanced password
// settings. The windows only show these values.

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SubdomainOptionsTextNamespace = "TFormSubdomainOptions";

inline constexpr const char* SErrorClassWithoutCategories =
    "_CErrorClassWithoutCategories|The class \"%s\" does not have any categories.  All classes must have at least "
    "one category.  Please create a category for this class and try again.";
inline constexpr const char* SErrorInvalidCommonFromAddress =
    "_CErrorInvalidEmailAddress|The common FROM e-mail address is invalid.  Please correct the address and try "
    "again.";
inline constexpr const char* SErrorNoSMTPServerDetails =
    "_CErrorNoSMTPServerDetails|A server name and a server port are required when using an external SMTP server.";
inline constexpr const char* SErrorNotSoxCompliant =
    "_CErrorNotSoxCompliant|Random alphanumeric password generation is not compliant with Sarbanes Oxley password "
    "complexity. Please either select a different type of password generation or disable SOX complexity.";

// Which editor a failed check puts the focus on.
enum class TOptionsField { None, CommonAddress, SMTPServerName, SMTPServerPort };

class EOptionsFieldError : public EQuarnelError {
public:
  EOptionsFieldError(TOptionsField field, const std::string& message) : EQuarnelError(message), Field(field) {}
  TOptionsField Field;
};

// ---- Password policy --------------------------------------------------------------------------------

struct TPasswordPolicy {
  bool SavingOn = false;
  int TimeoutHours = 0, TimeoutMinutes = 0, TimeoutSeconds = 0;
  int MaximumDays = 0;
  int MinimumDays = 0;
  std::string TemporaryExpirationDays;  // empty: never
};
TPasswordPolicy LoadPasswordPolicy(const TXMLNode& subdomain);
void SavePasswordPolicy(const TXMLNode& subdomain, const TPasswordPolicy& policy);

// ---- E-mail settings --------------------------------------------------------------------------------

struct TEmailSettings {
  int FromKind = 0;  // 0 original sender, 1 common address, 2 rewrite
  std::string CommonAddress;
  bool ReplyToOriginal = false;
  bool ExternalSMTP = false;
  std::string ServerName, ServerPort = "25", UserName, Password;  // the password in the clear, only here
  int Encryption = 0;
  // What the enabling rule leaves usable.
  bool CommonEnabled = false, ReplyToEnabled = true, ExternalEnabled = true, ServerPanelEnabled = false;
};
// The SMTP password is deciphered for its masked box.
TEmailSettings LoadEmailSettings(const TXMLNode& subdomain);
// After loading and after each click of the from-address buttons and the external-SMTP box.
void ApplyEmailEnabling(TEmailSettings& settings);
void ValidateEmailSettings(const TEmailSettings& settings);
// The SMTP password is written enciphered.
void SaveEmailSettings(const TXMLNode& subdomain, const TEmailSettings& settings);

// ---- Other options ------------------------------------------------------------------------------------

struct TOtherOptions {
  std::string CurrencyName;  // empty: none
  bool SendTieNotifications = false;
  bool SSLRequired = false;
  double TaskListDueDays = 1;
};
// The currency names of the locale definitions, sorted.
std::vector<std::string> SavingsCurrencyNames(const TXMLNode& localeDefinitions);
TOtherOptions LoadOtherOptions(const TXMLNode& subdomain, const TXMLNode& localeDefinitions);
void SaveOtherOptions(const TXMLNode& subdomain, const TOtherOptions& options, const TXMLNode& localeDefinitions);

// ---- Classification and statuses on the document ------------------------------------------------------

// The shown children of an element: classes under qn:subdomainclasses, categories under a class
// or category; flagged deleted ones are not shown.
std::vector<TXMLNode> ShownChildren(const TXMLNode& element);
// The new class appended to qn:subdomainclasses with sortorder = the new number of classes.
TXMLNode AddClass(const TXMLNode& subdomain, const std::string& classXml);
// The new category appended to a class or category, with the parent's class id, the parent
// category's id (none under a class) and sortorder = the parent's new number of children.
TXMLNode AddCategory(const TXMLNode& parent, const std::string& categoryXml);
// A never-stored class leaves the document; anything else is flagged deleted with every
// category below it.
void DeleteClassification(const TXMLNode& element);
// Moves among the shown siblings; false when there is no place to go.
bool MoveClassificationUp(const TXMLNode& element);
bool MoveClassificationDown(const TXMLNode& element);
// Out of its parent category, right after it.
bool MoveClassificationLeft(const TXMLNode& element);
// Into the previous shown sibling category, as its last child.
bool MoveClassificationRight(const TXMLNode& element);
// Drag and drop: a category onto a class or category of its own class that is neither the
// category, its parent nor inside it; it becomes the target's last child.
bool CanDropClassification(const TXMLNode& dragged, const TXMLNode& target);
bool DropClassification(const TXMLNode& dragged, const TXMLNode& target);
// The classes page's check.
void ValidateClasses(const TXMLNode& subdomain);

// The statuses shown in the list (not flagged deleted), in document order.
std::vector<TXMLNode> ShownStatuses(const TXMLNode& subdomain);
TXMLNode AddStatus(const TXMLNode& subdomain, const std::string& statusXml);
// Stored statuses are flagged, new ones removed.
void DeleteStatuses(const std::vector<TXMLNode>& statuses);
// Moves the selected rows of ShownStatuses one place; the selection follows (same size).
void MoveStatusesUp(const TXMLNode& subdomain, std::vector<bool>& selected);
void MoveStatusesDown(const TXMLNode& subdomain, std::vector<bool>& selected);
bool CanMoveStatusesUp(const std::vector<bool>& selected);
bool CanMoveStatusesDown(const std::vector<bool>& selected);

// Every shown class, category (1-based among its siblings, the classes root included) and status
// gets its number; a changed number is marked modified.
void RenumberSortOrders(const TXMLNode& subdomain);

// ---- The four dialogs -----------------------------------------------------------------------------

// Required, Optional, Disabled; an absent or non-numeric value is Disabled.
int ClassSettingIndex(const std::string& value);

struct TClassProperties {
  std::string Name, Description;  // the description with CR LF line breaks
  int AdminSetting = 2, BidderSetting = 2, EventSetting = 2;
};
TClassProperties LoadClassProperties(const std::string& xml);
// The element with its attributes and children, the edited attributes replaced, modified="true".
std::string ClassPropertiesXml(const std::string& xml, const TClassProperties& properties);

struct TCategoryProperties {
  std::string Name, Description;
};
TCategoryProperties LoadCategoryProperties(const std::string& xml);
std::string CategoryPropertiesXml(const std::string& xml, const TCategoryProperties& properties);

struct TStatusProperties {
  std::string Name;
  bool Published = false, Closed = false;
};
TStatusProperties LoadStatusProperties(const std::string& xml);
std::string StatusPropertiesXml(const std::string& xml, const TStatusProperties& properties);

// Finish of the class, category and status dialogs.
inline bool PropertiesFinishEnabled(bool changed, const std::string& name) { return changed && !name.empty(); }

struct TAdvancedPasswordSettings {
  int MinimumLength = 5;  // 5 to 9999
  int History = 1;        // 1 to 9999
  bool Sox = false;
  int UserNameGenerationType = 0;  // 0, 1
  int PasswordGenerationType = 0;  // 0, 1, 2
};
TAdvancedPasswordSettings LoadAdvancedPasswordSettings(const std::string& subdomainXml);
// Raises SErrorNotSoxCompliant for SOX with random alphanumeric passwords.
std::string AdvancedPasswordSettingsXml(const std::string& subdomainXml, const TAdvancedPasswordSettings& settings);
// The five attributes of the dialog's result written into the options' document.
void ApplyAdvancedPasswordSettings(const TXMLNode& subdomain, const std::string& resultXml);
