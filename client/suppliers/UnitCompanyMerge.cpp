/*
 * Fills company objects from XML and derives the merge dialog's texts and the comparison's id list
 * from the values given. A pick runs from TakePickedMergeTarget through FillMergeCompany into the
 * master company, and the caption and both prompts read it back from there, so the merge object is
 * the shared state.
 */
#include "client/suppliers/UnitCompanyMerge.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string TrMerge(const char* literal) { return Translate(NsMergeCompanies, literal); }

}  // namespace

void FillMergeCompany(TQVCompany& company, const TXMLNode& element) {
  company.GetCompanyID().SetAsString(element.GetAttribute("companyid"));
  company.GetName().SetAsString(element.GetAttribute("name"));
  company.GetPermissionUserTypeID().SetAsInteger(StrToIntDef(element.GetAttribute("permissionusertypeid"), 0));
  company.GetIsEnabled().SetAsBoolean(element.GetAttribute("isenabled") == "1");
}

bool TakePickedMergeTarget(TQVMergeCompanies& merge, const std::string& pickedXml) {
  if (pickedXml.empty()) return false;
  const TXMLNode picked = LoadXML(pickedXml);
  EnsureQnSelection(picked);
  // The root is tested first because ".//qn:company" finds only nodes below it. Without a match
  // the function returns before filling, so an earlier target stays in place.
  const TXMLNode company = picked.NodeName() == "qn:company" ? picked : picked.SelectSingleNode(".//qn:company");
  if (!company) return false;
  FillMergeCompany(merge.GetMasterCompany(), company);
  return true;
}

bool MergeTargetChosen(TQVMergeCompanies& merge) { return !merge.GetMasterCompany().GetCompanyID().GetText().empty(); }

std::string MergeTargetCaption(TQVMergeCompanies& merge) {
  const std::string name = merge.GetMasterCompany().GetName().GetText();
  return name.empty() ? TrMerge(SSelectCompany) : name;
}

bool MergeNeedsInactivePrompt(TQVMergeCompanies& merge) {
  return merge.GetMasterCompany().GetIsEnabled().GetAsBoolean() && !merge.GetSlaveCompany().GetIsEnabled().GetAsBoolean();
}

std::string MergeFinalPrompt(TQVMergeCompanies& merge) {
  const std::string slave = merge.GetSlaveCompany().GetName().GetText();
  // The prompt has three %s, so the slave's name goes in twice: data moves from A to B, then A is
  // deleted.
  return Format(TrMerge(SMergePrompt), {slave, merge.GetMasterCompany().GetName().GetText(), slave});
}

std::string ComparisonIdList(const std::vector<std::string>& ids) {
  std::string list;
  // Ids {"12", "", "7"} give "12,,7", and no ids give an empty string.
  for (size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + ids[i];
  return list;
}

std::string TooManyCompaniesToCompareText() {
  return Format(Translate(NsCompanyCompare, SErrorTooManyCompaniesToCompare), {MaxComparedCompanies});
}
