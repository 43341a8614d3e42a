#pragma once
// Which elements under a navigation node get nodes where the plain rule (every element of the
// kind's name without a node yet) does not hold: what a user may see of a project's lots,
// attendees, documents, attachments and surveys, and which company profiles are listed. All
// selections skip elements that already carry treenode and keep document order.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

struct TNavigationRuleContext {
  TXMLNode Project;               // the owner project's element (qn:event or qn:rfi); may be empty
  bool InChildSubdomain = false;  // below a subdomain node: no per-user limits
  std::string UserId;             // the session's user id
};

// The project's attendee of the user; nothing when none.
TXMLNode FindUserAttendee(const TXMLNode& project, const std::string& userId);

// True when the kind has a rule of its own here.
bool HasNavigationRule(int kind);
// The elements under parent that get nodes of the kind.
std::vector<TXMLNode> SelectNavigationChildren(int kind, const TXMLNode& parent, const TNavigationRuleContext& context);
