#include "client/admin/ui/UnitAdminEntryPoints.h"

#include "client/admin/UnitQVAuditLog.h"
#include "client/admin/ui/UnitFormPermissions.h"
#include "client/admin/ui/UnitFormQVAuditLog.h"
#include "client/admin/ui/UnitFormReportManager.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitForms.h"

namespace {

struct TNodeKind {
  const char* Element;
  int ObjectType;
  const char* IdAttribute;
  const char* NameAttribute;
};

// The elements of the tree whose objects have an audit log.
const TNodeKind NodeKinds[] = {
    {"qn:event", altProject, "internaleventid", "eventid"},
    {"qn:eventquestionnaire", altSurvey, "eventquestionnaireid", "name"},
    {"qn:questionnaire", altSurvey, "eventquestionnaireid", "name"},
    {"qn:bid", altBid, "bidid", ""},
    {"qn:document", altDocument, "eventdocumentid", "name"},
    {"qn:attachment", altAttachment, "attachmentid", "filename"},
    {"qn:company", altCompany, "companyid", "name"},
    {"qn:user", altUser, "userid", ""},
    {"qn:contract", altContract, "contractid", "externalid"},
    {"qn:permissionrole", altPermissionRole, "permissionroleid", "name"},
};

// A window without owner that frees itself when closed.
void ShowAuditLog(TQVAuditLogSearch& search, bool runAtOnce) {
  auto* form = new TFormQVAuditLog();
  form->AfterConstruction();
  try {
    form->ShowSearch(search, runAtOnce);
  } catch (...) {
    form->deleteLater();
    throw;
  }
}

}  // namespace

bool AuditLogObjectOfNode(const TXMLNode& element, const std::string& displayName, TAuditLogNodeObject& object) {
  if (!element) return false;
  const std::string name = element.NodeName();
  for (const TNodeKind& kind : NodeKinds) {
    if (name != kind.Element) continue;
    object.ObjectType = kind.ObjectType;
    object.ObjectId = element.GetAttribute(kind.IdAttribute);
    object.ExternalId = displayName;
    if (object.ExternalId.empty() && *kind.NameAttribute) object.ExternalId = element.GetAttribute(kind.NameAttribute);
    return !object.ObjectId.empty();
  }
  return false;
}

void InstallAdminCommandEntryPoints() {
  TAdminCommandEntryPoints points;
  points.ViewAuditLog = [](const TXMLNode& element, const std::string& displayName) {
    TAuditLogNodeObject object;
    if (!AuditLogObjectOfNode(element, displayName, object)) return;
    auto search = TQVAuditLogSearch::Create();
    search->GetObjectTypeID().SetEnumValue(object.ObjectType);
    search->GetObjectID().SetAsInteger(StrToIntDef(object.ObjectId, 0));
    search->GetObjectExternalID().SetAsString(object.ExternalId);
    ShowAuditLog(*search, true);
  };
  points.ViewUserActivityAuditLog = [](const std::string& userId, const std::string& userName) {
    auto search = TQVAuditLogSearch::Create();
    search->GetObjectTypeID().SetEnumValue(altNone);
    search->GetUserID().SetAsInteger(StrToIntDef(userId, 0));
    search->GetObjectExternalID().SetAsString(userName);
    ShowAuditLog(*search, true);
  };
  points.AuditLogSearch = [] {
    auto search = TQVAuditLogSearch::Create();
    ShowAuditLog(*search, false);
  };
  points.EditPermissionRoles = [] {
    auto form = CreateForm<TFormPermissions>();
    return form->EditRoles();
  };
  points.ReportManager = [] { ShowReportManager(); };
  SetAdminCommandEntryPoints(std::move(points));
}
