#pragma once
// What the profile-type wizard decides: the type's name, description and flags from and into
// its element, the checks of the name, the schema element it sends when it finishes, and the
// profile-level triggers, edited on a stand-alone company and written back into the type. No
// widgets.

#include <functional>
#include <memory>
#include <string>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanyTriggers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ProfileTypeWizardTextNamespace = "TFormContractTypeWizard";
inline constexpr const char* SProfileTypeTitleCaption = "_CTitleCaption|Company Profile";
inline constexpr const char* SProfileTypeDescriptionCaption = "_CDescriptionCaption|Name the company profile and type a description.";
inline constexpr const char* SProfileTypeInformationCaption = "_CTypeInformationCaption|Company Profile Information";
inline constexpr const char* SProfileTypeWindowCaption = "_CFormProfileWizard|Company Profile -  Step %d of %d";
inline constexpr const char* SProfileTypeCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SProfileTypeCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SProfileTypeErrorFieldName = "_CErrorFDFieldName|The %s name must not be blank.";
inline constexpr const char* SProfileTypeArrayFieldName = "_CArrayFDTextFieldName|profile";
inline constexpr const char* SProfileTypeErrorDuplicateName =
    "_CErrorDuplicationProfileName|The profile name already exists. Please try again.";
inline constexpr const char* SProfileTypeWarningExpiredTriggers =
    "_CWarningDisableExpiredTriggers|Trigger execution times have been modified.  Triggers that would have been "
    "executed in the past are automatically disabled and will not be executed.";
inline constexpr const char* SProfileTypeTriggersTitle = "Company Profile Triggers";
inline constexpr const char* SProfileTypeTriggersDescription =
    "Triggers are actions that are performed automatically when something occurs, such as a date elapses.  Triggers "
    "created at the profile level will be applied to all companies that have the profile assigned.";

QUARNEL_DECLARE_ERROR(EProfileTypeNameError, EQuarnelError)

// The first page's fields.
struct TProfileTypeFields {
  std::string Name;
  std::string Description;
  bool LockUponSubmission = false;
  bool AutoNumber = true;  // "AutoNumber"; false: "Name"
  bool Required = false;
};

class TProfileTypeWizard {
public:
  TProfileTypeWizard();
  ~TProfileTypeWizard();

  // The type element (a copy is kept) and the node whose qn:schemas children are the
  // subdomain's types.
  void Load(const std::string& typeXml, const TXMLNode& existingTypes);
  TProfileTypeFields Fields() const;
  const TXMLNode& Type() const { return FType; }

  // Raises for an empty name (on the first page) and for a name another listed type has.
  void Validate(int page, const std::string& name) const;

  static std::string Caption(int page, int pageCount);
  // Finish needs a field that is not deleted and a change.
  static bool FinishEnabled(bool hasFields, bool changed) { return hasFields && changed; }

  // The stand-alone company with the type's profile triggers copied in, and the profile field
  // definitions. request asks the service for an object.
  void SetupTriggers(const std::function<void(TQVDataObject&)>& request);
  TQVCompany& Company() { return *FCompany; }
  TQVSchemaFieldDefinitions& Definitions() { return *FDefinitions; }
  // A trigger made on the triggers page belongs to the type.
  void TriggerCreated(TQVCompanyTrigger& trigger) const;

  // The schema element sent when the wizard finishes.
  static std::string SchemaToSend(const std::string& schemaXml, const std::string& schemaId,
                                  const std::string& subdomainId, const TProfileTypeFields& fields, bool modified);
  // The type element with the page's fields, the schema id (when it has none) and the profile
  // triggers; expiredTimes tells whether a changed execution time calls for the notice.
  std::string TypeXml(const TProfileTypeFields& fields, const std::string& schemaId, bool& expiredTimes);

private:
  TXMLNode FType;
  TXMLNode FExistingTypes;
  std::unique_ptr<TQVCompany> FCompany;
  std::unique_ptr<TQVCompanyProfileTriggers> FProfileTriggers;
  std::unique_ptr<TQVSchemaFieldDefinitions> FDefinitions;
};
