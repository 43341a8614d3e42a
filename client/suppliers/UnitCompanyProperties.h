#pragma once
// "Company Properties" without widgets: a raw qn:company element with its one profile of the
// older kind (a profile type of profile type 2 filled in through the profile wizard). The editor
// keeps the flags that decide what is sent: the profile edited, cleared, or to be filled in again
// at the next login; Send writes the company and then its profile or a profile clear.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

QUARNEL_DECLARE_ERROR(ECompanyPropertiesError, EQuarnelError)

inline constexpr const char* SCompanyNoProfileText = "_CNoProfileText|(none)";
inline constexpr const char* SCompanyNoProfiles =
    "_CNoProfiles|No profiles exist in the system.  Please contact the server administrator.";
inline constexpr const char* SCompanyProfileNotFound =
    "_CProfileNotFound|The profile type for this specified company has been removed.  The wizard will use the "
    "default profile type.";
inline constexpr const char* SCompanyPromptChangeProfileType =
    "_CPromptChangeProfileType|WARNING: Changing the profile type will remove all profile information currently "
    "saved for this company.  Are you sure you want to clear the profile?";
inline constexpr const char* SCompanyPromptClearProfile =
    "_CPromptClearProfile|WARNING: Clearing the profile will remove allinformation currently saved for this "
    "company.  Are you sure you want to clear the profile?";
inline constexpr const char* SCompanyPromptForceUpdate =
    "_CPromptForceUpdate|This user will now be required to modify his profile the next time he or she logs in.";
inline constexpr const char* SCompanyErrorCannotManageSponsors =
    "_CErrorCannotManageSponsors|You do not have permission to modify sponsor companies.";
inline constexpr const char* SCompanyErrorCannotManageBidders =
    "_CErrorCannotManageBidders|You do not have permission to modify bidder companies.";

class TCompanyPropertiesEditor {
public:
  struct TProfileType {
    std::string ProfileID;
    std::string Name;
  };
  // What the dialog's controls hold.
  struct TFields {
    std::string Name;
    int TypeIndex = 1;  // 0 sponsor, 1 bidder
    std::string Keywords;
    bool Inactive = false;
    int ProfileIndex = 0;  // 0 "(none)", i + 1 profile type i
  };
  // The service's requests: a fragment sent as an update (answer parsed), a profile document.
  std::function<TXMLNode(const std::string& fragment)> SendUpdate;
  std::function<TXMLNode(int profileId, const std::string& companyId)> RequestProfile;
  // The profile wizard on the document's text; true on OK with the edited text.
  std::function<bool(std::string& profileXml)> RunWizard;
  // The dialog's questions (true for OK) and notices.
  std::function<bool(const std::string& text)> Confirm;
  std::function<void(const std::string& text)> Warn;
  std::function<void(const std::string& text)> Inform;

  // The profile types of the answer to qn:getprofiles; raises the no-profiles message when
  // there is none of type 2.
  void LoadProfileTypes(const TXMLNode& getProfilesAnswer);
  const std::vector<TProfileType>& ProfileTypes() const { return FTypes; }
  // The element's fields (a new company without one); warns when its profile type is gone.
  TFields Load(const TXMLNode& company);

  // The drop-down changed: asks before a stored profile is thrown away; false when the user
  // kept it, and the selection goes back to the reference one.
  bool ChangeProfileType(int& index);
  void ClearProfile(bool ask, int index);
  // The profile wizard for the selected type; true when it finished.
  bool EditProfile(int index);
  void ForceUpdate();
  void SetFilling(bool value) { FFilling = value; }
  bool Filling() const { return FFilling; }
  // Finish: the type needs its right.
  void CheckFinish(int typeIndex, const std::function<bool(int permission)>& hasPermission) const;
  // Writes the fields into the element and sends it, then the profile or a clear; the stored
  // company's element.
  TXMLNode Send(const TFields& fields);

  // Edit, Clear and Force follow the selection and the flags.
  bool EditEnabled(int index) const { return index > 0; }
  bool ClearEnabled(int index) const { return index > 0 && !FCleared && !FProfileEmpty; }
  bool ForceEnabled(int index) const { return ClearEnabled(index) && !FForceUpdate; }

  bool Cleared() const { return FCleared; }
  bool ProfileEmpty() const { return FProfileEmpty; }
  bool ForceUpdateSet() const { return FForceUpdate; }
  const std::string& EditedProfileXml() const { return FEditedProfile; }
  const std::string& ProfileRevision() const { return FRevision; }
  int ReferenceIndex() const { return FReference; }
  TXMLNode Company() const { return FCompany; }

private:
  void SetCleared(bool value, int index);
  std::string ProfileIdAt(int index) const;

  TXMLNode FCompany;
  std::vector<TProfileType> FTypes;
  int FReference = 0;
  std::string FRevision = "0";
  std::string FEditedProfile;
  bool FProfileEmpty = true;
  bool FCleared = true;
  bool FForceUpdate = false;
  bool FFilling = false;
};
