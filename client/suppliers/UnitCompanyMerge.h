#pragma once
// Merging one company into another and comparing companies side by side: what the merge dialog
// shows and asks, the company a pick fills in, and the id list the comparison is asked for.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQVCompany;
class TQVMergeCompanies;

inline constexpr const char* NsMergeCompanies = "TFormQVMergeCompanies";
inline constexpr const char* SSelectCompany = "_CSelectCompany|<Select Company to Continue>";
inline constexpr const char* SMergePrompt =
    "_CPrompt|Bidvane will merge companies by moving all data from %s to %s and then deleting the %s company. "
    "You cannot undo this action. Are you sure you want to continue?";
inline constexpr const char* SMergeInactivePrompt =
    "_CInactivePrompt|The company you are merging into the target company is inactive so all its users will be "
    "moved to the target company and set to inactive. Are you sure you want to continue?";
inline constexpr const char* SMergeExceptionCaption = "_CExceptionCaption|Merging Companies";
inline constexpr int MergeCompaniesHelpContext = 4105;

inline constexpr const char* NsCompanyCompare = "TFormQVCompanyCompare";
inline constexpr const char* SCompanyComparisonStyleSheet = "suppliers/qvcompanycomparison.xsl";
inline constexpr int CompanyCompareHelpContext = 4663;
inline constexpr int MaxComparedCompanies = 20;
inline constexpr const char* SErrorTooManyCompaniesToCompare =
    "_CErrorTooManyCompaniesToCompare|The comparison is limited to a maximum of %d companies.  Please select "
    "fewer companies and try again.";

// The company side of a merge from a company element: companyid, name, permissionusertypeid (as
// a number) and isenabled (true exactly when the attribute is "1").
void FillMergeCompany(TQVCompany& company, const TXMLNode& element);
// The first qn:company of a picker's answer into the master company; false when there is none.
bool TakePickedMergeTarget(TQVMergeCompanies& merge, const std::string& pickedXml);

// The name shown for the target: the master's, or the translated "<Select Company to Continue>".
std::string MergeTargetCaption(TQVMergeCompanies& merge);
bool MergeTargetChosen(TQVMergeCompanies& merge);
// The inactive question is asked when the target is active and the company deleted is not.
bool MergeNeedsInactivePrompt(TQVMergeCompanies& merge);
std::string MergeFinalPrompt(TQVMergeCompanies& merge);

// The comparison's id list: the ids in selection order, an empty entry for a row without one.
std::string ComparisonIdList(const std::vector<std::string>& ids);
// The limit message with the limit, translated.
std::string TooManyCompaniesToCompareText();
