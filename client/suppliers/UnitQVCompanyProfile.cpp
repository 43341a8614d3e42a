/*
 * Builds a company's profiles and turns each one's state into a status line and a lock decision.
 * AddProfile stamps the company id on a new profile, and AddProfileForSchema builds on it to fill
 * in the fields taken from a schema and a user. Each profile caches a child that holds user
 * records, and GetStatusText looks names up there, so a user must be in that child before the
 * status line can name them. ClearCache drops the child and the next GetUsers call makes a new
 * one.
 */
#include "client/suppliers/UnitQVCompanyProfile.h"

#include "client/schemas/UnitQVSchema.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVCompanyProfileUsers::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyProfileUsers>("TQVCompanyProfileUsers").WithElementName("qn:companyprofileusers");
const TQVDataObjectClass TQVCompanyProfile::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyProfile>("TQVCompanyProfile").WithElementName("qn:companyprofile");
const TQVDataObjectListClass TQVCompanyProfileList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanyProfileList>("TQVCompanyProfileList").WithItemClass(TQVCompanyProfile::ClassInfo);
const TQVDataObjectClass TQVCompanyProfiles::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyProfiles>("TQVCompanyProfiles")
        .WithElementName("qn:companyprofiles")
        .WithList(TQVCompanyProfileList::ClassInfo, "qn:companyprofile");
const TQVDataObjectClass TQVCompanyAssignProfiles::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyAssignProfiles>("TQVCompanyAssignProfiles").WithElementName("qn:companyassignprofiles");

namespace {

// The text after the "|" of a literal.
std::string LiteralText(const char* literal) {
  const std::string text = literal;
  // The cut is at the first bar: "_CArrayBoolean|Required" gives "Required", and a literal without
  // a bar comes back whole.
  const size_t bar = text.find('|');
  return bar == std::string::npos ? text : text.substr(bar + 1);
}

}  // namespace

std::string TQVCompanyProfileIsRequiredProperty::GetDisplayText() const {
  if (!HasValueOrDefault()) return {};
  return LiteralText(GetAsBoolean() ? SArrayBooleanRequired : SArrayBooleanNotRequired);
}

void TQVCompanyProfile::ClearCache() {
  // This destroys the child, so references taken from GetUsers earlier must not be used
  // afterwards.
  FUsers.reset();
  TQVDataObject::ClearCache();
}

TQVCompanyProfileUsers& TQVCompanyProfile::GetUsers() {
  if (FUsers == nullptr) {
    FUsers = TQVCompanyProfileUsers::CreateChild(*this);
    // The id is copied once, at creation; a profile id set later does not reach a child that is
    // already cached.
    FUsers->GetCompanyProfileID().SetAsString(GetCompanyProfileID().GetAsString());
  }
  return *FUsers;
}

std::string TQVCompanyProfile::ByPart(TQVForeignIDProperty& userId) {
  TQVUser* user = GetUsers().FindUser(userId.GetAsString());
  // A user missing from this profile's own list drops the whole part, including the word "by".
  if (user == nullptr) return {};
  return Format(" %s %s", {Translate(SUserTextBy), user->GetDisplayNameWithCompany()});
}

std::string TQVCompanyProfile::OnPart(TQVDateTimeProperty& time) const {
  if (!time.HasValue()) return {};
  // The leading space lets the parts be appended directly to the status word; "ddddd" asks for the
  // short date format.
  return Format(" %s %s", {Translate(SStatusTextOn), FormatDateTime("ddddd", time.GetAsDateTime())});
}

std::string TQVCompanyProfile::GetStatusText() {
  TQVSchemaInstanceCompletionStatusProperty& status = GetCompletionStatusID();
  if (!status.HasValue()) return {};
  // Assigned and saved profiles report the reviser and revision time, submitted ones the submitter
  // and submission time; an unknown code gives empty text.
  switch (status.GetAsInteger()) {
    case pcsAssigned: return Translate(SStatusTextAssigned) + ByPart(GetRevisedBy()) + OnPart(GetRevisionTime());
    case pcsSaved: return Translate(SStatusTextSaved) + ByPart(GetRevisedBy()) + OnPart(GetRevisionTime());
    case pcsSubmitted:
      return Translate(SStatusTextSubmitted) + ByPart(GetSubmittedBy()) + OnPart(GetSubmissionTime());
    default: return {};
  }
}

bool TQVCompanyProfile::IsLocked() {
  // Each flag is tested for a value before it is read, so a missing flag or status means not
  // locked.
  return GetLockUponSubmission().HasValue() && GetLockUponSubmission().GetAsBoolean() &&
         GetCompletionStatusID().HasValue() &&
         GetCompletionStatusID().GetAsInteger() == pcsSubmitted;
}

TQVCompanyProfile* TQVCompanyProfileList::FindBySchemaID(const std::string& schemaId) {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i).GetSchemaID().GetText() == schemaId) return &GetItem(i);
  return nullptr;
}

TQVCompanyProfile& TQVCompanyProfiles::AddProfile() {
  TQVCompanyProfileList& list = GetList();
  std::unique_ptr<TQVCompanyProfile> profile = TQVCompanyProfile::CreateNewChild(*this);
  profile->GetCompanyID().SetAsString(GetCompanyID().GetAsString());
  return list.GetItem(AddItem(std::move(profile)));
}

TQVCompanyProfile& TQVCompanyProfiles::AddProfileForSchema(TQVSchema& schema, TQVUser& user) {
  TQVCompanyProfile& profile = AddProfile();
  profile.GetSchemaID().SetAsString(schema.GetSchemaID().GetAsString());
  profile.GetRevisionTime().SetAsDateTime(Now());
  profile.GetRevisedBy().SetAsString(user.GetUserID().GetAsString());
  // The user's record goes into the profile's own list because ByPart resolves the revisedby id
  // there.
  TQVUser& copy = profile.GetUsers().AddUser();
  copy.SetXML(user.GetXML());
  profile.GetCompletionStatusID().SetAsInteger(pcsAssigned);
  profile.GetReviewStatusID().SetAsInteger(prsUnverified);
  profile.GetName().SetAsString(schema.GetName().GetAsString());
  profile.GetIsRequired().SetAsBoolean(schema.GetIsRequired().GetAsBoolean());
  // When the schema leaves this unset the profile's copy stays unset too, and IsLocked then
  // returns false.
  if (schema.GetLockUponSubmission().HasValue())
    profile.GetLockUponSubmission().SetAsBoolean(schema.GetLockUponSubmission().GetAsBoolean());
  return profile;
}
