/*
 * Turns tree nodes, page texts and files into the plain inputs that the window's commands work
 * with, and keeps one process-wide table of callbacks. An element's name is looked up in a fixed
 * table that gives its object type and the attribute holding its id; texts from a page become
 * numbers, or nothing, before they serve as ids. The callback table is changed by a function run
 * under a mutex and handed out as a copy, so callers run the callbacks without holding the lock.
 */
#include "client/shell/UnitModuleCommands.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct TAuditLogElement {
  const char* Element;
  int ObjectType;
  const char* IdAttribute;
};

// The elements whose objects have an audit log.
const TAuditLogElement AuditLogElements[] = {
    {"qn:event", 1, "internaleventid"},       {"qn:questionnaire", 2, "eventquestionnaireid"},
    {"qn:bid", 3, "bidid"},                   {"qn:document", 4, "eventdocumentid"},
    {"qn:attachment", 5, "attachmentid"},     {"qn:company", 6, "companyid"},
    {"qn:user", 7, "userid"},                 {"qn:contract", 8, "contractid"},
    {"qn:permissionrole", 9, "permissionroleid"},
};

// The attribute that names the object to the user, by object type.
const char* ExternalIdAttribute(int objectType) {
  switch (objectType) {
    case 1: return "eventid";
    case 3: return "bidid";
    case 7: return "username";
    default: return "name";
  }
}

std::mutex GEntryPointsLock;
TModuleCommandEntryPoints GEntryPoints;

}  // namespace

TAuditLogRequest AuditLogRequestOf(const TXMLNode* element) {
  TAuditLogRequest request;
  if (!element || !*element) {
    request.ObjectType = 0;
    return request;
  }
  request.Bound = true;
  const std::string name = element->NodeName();
  for (const TAuditLogElement& entry : AuditLogElements) {
    if (name != entry.Element) continue;
    request.ObjectType = entry.ObjectType;
    // An id that is not a whole number leaves ObjectId unset while ObjectType stays set.
    request.ObjectId = PageIdentifier(element->GetAttribute(entry.IdAttribute));
    request.ExternalId = element->GetAttribute(ExternalIdAttribute(entry.ObjectType));
    break;
  }
  return request;
}

std::optional<int> PageIdentifier(const std::string& text) {
  int value = 0;
  if (!TryStrToInt(Trim(text), value)) return std::nullopt;
  return value;
}

TNavigationNode* NodeAtAbsoluteIndex(const TQuarnelNavigationTree& tree, int index) {
  if (index < 0) return nullptr;
  TNavigationNode* found = nullptr;
  int position = 0;
  // The callback cannot stop the walk, so it goes on after the hit. The index is compared before
  // it is raised, which gives the first visited node position 0.
  tree.ForEachNode([&](TNavigationNode& node) {
    if (position++ == index) found = &node;
  });
  return found;
}

TNavigationNode* ResetPasswordNode(const TQuarnelNavigationTree& tree, TNavigationNode* selected, int tag) {
  if (tag < 0) return TQuarnelNavigationTree::ConnectionNode(selected);
  return NodeAtAbsoluteIndex(tree, tag);
}

std::string WriteNodeXmlFile(const TXMLNode& element, std::string* path) {
  const std::string text = PrettyPrintXML(element ? element.Xml() : std::string());
  const std::string file = MakePrivateTempSubfolder("nodexml") + "event.xml";
  WriteNewPrivateFile(file, text);
  if (path) *path = file;
  return text;
}

std::string SendFileAsUpdate(TQuarnelServer& server, const std::string& fileName) {
  // Binary mode keeps line ends and other bytes as they stand in the file.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + fileName + "\".");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string reply;
  server.SendUpdate(text, reply);
  return reply;
}

void UpdateModuleCommandEntryPoints(const std::function<void(TModuleCommandEntryPoints&)>& change) {
  // The mutex is not recursive: change must not call this function or GetModuleCommandEntryPoints,
  // or the thread would wait for itself.
  std::lock_guard<std::mutex> guard(GEntryPointsLock);
  change(GEntryPoints);
}

TModuleCommandEntryPoints GetModuleCommandEntryPoints() {
  std::lock_guard<std::mutex> guard(GEntryPointsLock);
  return GEntryPoints;
}
