/*
 * Turns a company element into dialog fields and back, while flags track what has to happen to its
 * profile. LoadProfileTypes has to run before Load, which looks up the company's profile in that
 * list. ChangeProfileType, ClearProfile and EditProfile then move the flags through SetCleared,
 * measured against FReference, the index the current profile belongs to. Send writes the company
 * first because the profile or clear that follows needs the companyid from its answer.
 */
#include "client/suppliers/UnitCompanyProperties.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* PropertiesNs = "TFormCompanyProperties";
constexpr const char* PropertiesQnNamespace = "quarnel-node-2.2";

std::string PropertiesText(const char* literal) { return Translate(PropertiesNs, literal); }

}  // namespace

void TCompanyPropertiesEditor::LoadProfileTypes(const TXMLNode& answer) {
  // Emptied before the answer is read, so a null answer or one without matching profiles leaves no
  // old types behind and ends in the exception.
  FTypes.clear();
  if (answer) {
    EnsureQnSelection(answer);
    for (const TXMLNode& profile : answer.SelectNodes("qn:profile[@profiletypeid=\"2\"]"))
      FTypes.push_back({profile.GetAttribute("profileid"), profile.GetAttribute("name")});
  }
  if (FTypes.empty()) throw ECompanyPropertiesError(PropertiesText(SCompanyNoProfiles));
}

TCompanyPropertiesEditor::TFields TCompanyPropertiesEditor::Load(const TXMLNode& company) {
  const bool isNew = !company;
  // Both branches parse fresh text, so later attribute changes land in the editor's own document
  // and not in the caller's element.
  FCompany = isNew ? LoadXML(std::string("<qn:company xmlns:qn=\"") + PropertiesQnNamespace + "\" profilerevision=\"0\" />")
                   : LoadXML(company.Xml());
  TFields fields;
  fields.Name = FCompany.GetAttribute("name");
  fields.Keywords = FCompany.GetAttribute("keywords");
  fields.TypeIndex = StrToIntDef(FCompany.GetAttribute("permissionusertypeid"), 1) == 0 ? 0 : 1;
  fields.Inactive = FCompany.GetAttribute("isenabled") == "0";
  FRevision = FCompany.HasAttribute("profilerevision") ? FCompany.GetAttribute("profilerevision") : "0";
  const std::string profileId = FCompany.GetAttribute("profileid");
  // Indexes are shifted by one because 0 means no profile: a match at FTypes[2] gives ProfileIndex
  // 3. An id that is not found leaves 0, which triggers the warning below.
  for (size_t i = 0; i < FTypes.size(); ++i)
    if (!profileId.empty() && FTypes[i].ProfileID == profileId) fields.ProfileIndex = static_cast<int>(i) + 1;
  if (fields.ProfileIndex == 0 && !profileId.empty() && Warn) Warn(PropertiesText(SCompanyProfileNotFound));
  FReference = fields.ProfileIndex;
  // As the dialog starts: nothing edited, a new company's profile empty.
  FEditedProfile.clear();
  // Set before SetCleared, which reads it. A new company has index 0, so it starts cleared without
  // a forced update.
  FProfileEmpty = isNew;
  FForceUpdate = false;
  SetCleared(FProfileEmpty, fields.ProfileIndex);
  return fields;
}

void TCompanyPropertiesEditor::SetCleared(bool value, int index) {
  FCleared = value;
  // Only raises the flag; Load is what lowers it again. Choosing type 3 over reference 2 therefore
  // forces an update, and going back to 2 does not undo that.
  if ((FCleared || FProfileEmpty) && index > 0) FForceUpdate = true;
}

std::string TCompanyPropertiesEditor::ProfileIdAt(int index) const {
  return index > 0 && index <= static_cast<int>(FTypes.size()) ? FTypes[index - 1].ProfileID : std::string();
}

bool TCompanyPropertiesEditor::ChangeProfileType(int& index) {
  if (FFilling) return true;
  bool kept = true;
  // Asks only when a profile exists that has not been cleared yet. With reference 2 and a new
  // index 3, a yes clears the profile, while a no, or an unset Confirm, puts index back to 2.
  if (!FProfileEmpty && !FCleared && index != FReference) {
    if (Confirm && Confirm(PropertiesText(SCompanyPromptChangeProfileType))) {
      ClearProfile(false, index);
    } else {
      index = FReference;
      kept = false;
    }
  }
  SetCleared(index != FReference, index);
  return kept;
}

void TCompanyPropertiesEditor::ClearProfile(bool ask, int index) {
  if (ask && !(Confirm && Confirm(PropertiesText(SCompanyPromptClearProfile)))) return;
  FEditedProfile.clear();
  FProfileEmpty = true;
  SetCleared(true, index);
}

bool TCompanyPropertiesEditor::EditProfile(int index) {
  const std::string profileId = ProfileIdAt(index);
  if (profileId.empty() || !RequestProfile || !RunWizard) return false;
  std::string companyId = FCompany.GetAttribute("companyid");
  if (companyId.empty()) companyId = "0";
  TXMLNode document;
  // Text from an earlier wizard run is reused only for the type it was made with. Otherwise the
  // document is requested, under company "0" once the profile counts as cleared.
  if (!FEditedProfile.empty() && index == FReference)
    document = LoadXML(FEditedProfile);
  else
    document = RequestProfile(StrToIntDef(profileId, 0), FCleared ? "0" : companyId);
  if (!document) return false;
  document.RemoveAttribute("resultdata");
  document.SetAttribute("companyid", companyId);
  std::string xml = document.Xml();
  // No member has changed up to here, so cancelling the wizard keeps the earlier profile and
  // flags.
  if (!RunWizard(xml)) return false;
  FEditedProfile = xml;
  FRevision = LoadXML(xml).GetAttribute("revision");
  FReference = index;
  // Has to precede SetCleared, which would otherwise see an empty profile with an index above 0
  // and force an update.
  FProfileEmpty = false;
  SetCleared(false, index);
  return true;
}

void TCompanyPropertiesEditor::ForceUpdate() {
  FForceUpdate = true;
  if (Inform) Inform(PropertiesText(SCompanyPromptForceUpdate));
}

void TCompanyPropertiesEditor::CheckFinish(int typeIndex, const std::function<bool(int permission)>& hasPermission) const {
  if (typeIndex == 0 && !hasPermission(501)) throw ECompanyPropertiesError(PropertiesText(SCompanyErrorCannotManageSponsors));
  if (typeIndex == 1 && !hasPermission(502)) throw ECompanyPropertiesError(PropertiesText(SCompanyErrorCannotManageBidders));
}

TXMLNode TCompanyPropertiesEditor::Send(const TFields& fields) {
  FCompany.SetAttribute("name", fields.Name);
  FCompany.SetAttribute("permissionusertypeid", std::to_string(fields.TypeIndex));
  FCompany.SetAttribute("isenabled", fields.Inactive ? "0" : "1");
  FCompany.SetAttribute("keywords", fields.Keywords);
  const std::string profileId = ProfileIdAt(fields.ProfileIndex);
  if (profileId.empty())
    FCompany.RemoveAttribute("profileid");
  else
    FCompany.SetAttribute("profileid", profileId);
  // A forced update sends "0" whatever revision is held: with FRevision "5" the company still goes
  // out with "0".
  FCompany.SetAttribute("profilerevision", FForceUpdate ? "0" : FRevision);
  const TXMLNode answer = SendUpdate(FCompany.Xml());
  if (!answer) throw ECompanyPropertiesError("The service did not return the company.");
  const std::string companyId = answer.GetAttribute("companyid");
  // Edited text takes precedence over a clear. A new company whose profile was never touched is
  // still marked cleared, so a clear follows it.
  if (!FEditedProfile.empty()) {
    const TXMLNode profile = LoadXML(FEditedProfile);
    profile.SetAttribute("companyid", companyId);
    if (FForceUpdate) profile.SetAttribute("updaterevision", "false");
    SendUpdate(profile.Xml());
  } else if (FCleared) {
    const TXMLNode clear = LoadXML(std::string("<qn:clearprofile xmlns:qn=\"") + PropertiesQnNamespace + "\"/>");
    clear.SetAttribute("companyid", companyId);
    SendUpdate(clear.Xml());
  }
  return answer;
}
