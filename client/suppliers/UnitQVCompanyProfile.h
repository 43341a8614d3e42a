#pragma once
// Company profiles: a filled-in record of a profile type (a company-profile schema) assigned to
// one company, with how far the company got and how the buyer judged it.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"

class TQVSchema;

inline constexpr const char* SStatusTextAssigned = "_CStatusTextAssigned|Assigned";
inline constexpr const char* SStatusTextSaved = "_CStatusTextSaved|Saved";
inline constexpr const char* SStatusTextSubmitted = "_CStatusTextSubmitted|Submitted";
inline constexpr const char* SUserTextBy = "_CUserTextBy|by";
inline constexpr const char* SStatusTextOn = "_CStatusTextOn|on";
inline constexpr const char* SArrayBooleanNotRequired = "_CArrayBoolean|Not Required";
inline constexpr const char* SArrayBooleanRequired = "_CArrayBoolean|Required";

// Completion and review statuses.
inline constexpr int pcsAssigned = 0;
inline constexpr int pcsSaved = 1;
inline constexpr int pcsSubmitted = 2;
inline constexpr int prsVerified = 0;
inline constexpr int prsUnverified = 1;
inline constexpr int prsRejected = 2;
// The only profile status the client writes: on the submitted profiles the imports create.
inline constexpr int ImportedProfileStatus = 4;

// Shows "Required" / "Not Required" untranslated.
class TQVCompanyProfileIsRequiredProperty : public TQVBooleanProperty {
public:
  using TQVBooleanProperty::TQVBooleanProperty;
  std::string GetDisplayText() const override;
};

class TQVCompanyProfileStatusProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// The users a profile's revisedby and submittedby name.
class TQVCompanyProfileUsers : public TQVUsers {
  QV_DATA_OBJECT(TQVCompanyProfileUsers, TQVUsers)

public:
  TQVForeignIDProperty& GetCompanyProfileID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyprofileid"); }
};

class TQVCompanyProfile : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanyProfile, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetCompanyProfileID(); }
  void ClearCache() override;

  TQVIDProperty& GetCompanyProfileID() { return GetPropertyNoDefault<TQVIDProperty>("companyprofileid"); }
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVCompanyProfileIsRequiredProperty& GetIsRequired() {
    return GetProperty<TQVCompanyProfileIsRequiredProperty>("isrequired", true);
  }
  TQVBooleanProperty& GetLockUponSubmission() { return GetPropertyNoDefault<TQVBooleanProperty>("lockuponsubmission"); }
  TQVSchemaInstanceCompletionStatusProperty& GetCompletionStatusID() {
    return GetPropertyNoDefault<TQVSchemaInstanceCompletionStatusProperty>("completionstatusid");
  }
  TQVSchemaInstanceReviewStatusProperty& GetReviewStatusID() {
    return GetPropertyNoDefault<TQVSchemaInstanceReviewStatusProperty>("reviewstatusid");
  }
  TQVCompanyProfileStatusProperty& GetProfileStatusID() {
    return GetPropertyNoDefault<TQVCompanyProfileStatusProperty>("profilestatusid");
  }
  TQVDateTimeProperty& GetAssignmentTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("assignmenttime"); }
  TQVDateTimeProperty& GetRevisionTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("revisiontime"); }
  TQVForeignIDProperty& GetRevisedBy() { return GetPropertyNoDefault<TQVForeignIDProperty>("revisedby"); }
  TQVDateTimeProperty& GetSubmissionTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("submissiontime"); }
  TQVForeignIDProperty& GetSubmittedBy() { return GetPropertyNoDefault<TQVForeignIDProperty>("submittedby"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  // Made on first use, carrying the profile's id.
  TQVCompanyProfileUsers& GetUsers();

  // Status word, " by <user>" and " on <short date>"; empty without a completion status.
  std::string GetStatusText();
  // Submitted and locked upon submission.
  bool IsLocked();

private:
  std::string ByPart(TQVForeignIDProperty& userId);
  std::string OnPart(TQVDateTimeProperty& time) const;

  std::unique_ptr<TQVCompanyProfileUsers> FUsers;
};

class TQVCompanyProfileList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanyProfileList, TQVDataObjectList)

public:
  TQVCompanyProfile& GetItem(int index) override { return ItemAs<TQVCompanyProfile>(index); }
  // The first profile, in list order, whose schemaid equals the text exactly.
  TQVCompanyProfile* FindBySchemaID(const std::string& schemaId);
};

class TQVCompanyProfiles : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanyProfiles, TQVDataObjectListParent)

public:
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  virtual TQVCompanyProfileList& GetList() { return GetItemsAs<TQVCompanyProfileList>(); }
  // A new profile of the list's company.
  virtual TQVCompanyProfile& AddProfile();
  // Assigns the profile type: assigned and unverified, revised now by the user.
  virtual TQVCompanyProfile& AddProfileForSchema(TQVSchema& schema, TQVUser& user);
};

// The same list, for assigning profile types to several companies in one request.
class TQVCompanyAssignProfiles : public TQVCompanyProfiles {
  QV_DATA_OBJECT(TQVCompanyAssignProfiles, TQVCompanyProfiles)
};
