#pragma once
// Puts the administration module's windows where the shell calls them from; the program does it
// once at start-up.

#include <string>

#include "platform/xml/XmlDom.h"

void InstallAdminCommandEntryPoints();

// The audit-log object type, identifier attribute and external name of a tree node's element;
// false for an element the audit log does not know.
struct TAuditLogNodeObject {
  int ObjectType = 0;
  std::string ObjectId;
  std::string ExternalId;
};
bool AuditLogObjectOfNode(const TXMLNode& element, const std::string& displayName, TAuditLogNodeObject& object);
