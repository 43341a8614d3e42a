#pragma once
// The two ways the main window drives the project wizard: creating a project from the service's
// template, and editing one aspect of a project (mode 1 properties, 2 attendees, 3 lots and
// items, 4 timeline, 5 project fields). The project is sent when Finish closes the wizard: a send
// that fails is told while the wizard, its document and its lock are still there, for another
// Finish or a Cancel. When the user asked to e-mail the bidders on publishing, the invitation
// opens once the save is stored.

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

// The creation flow; showProject gets the project as the service stored it (the tree shows it).
// True when it was saved.
bool CreateProjectInWizard(const std::function<void(const TXMLNode& project)>& showProject);
// The edit flow on the project's element; sendUpdate sends the finished text, replaces the
// tree's node by the answer and refreshes it. True when the user finished and it was saved.
bool EditProjectInWizard(const TXMLNode& projectElement, unsigned char mode,
                         const std::function<void(const std::string& xml)>& sendUpdate);
