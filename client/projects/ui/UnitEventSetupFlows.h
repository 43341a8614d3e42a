#pragma once
// The two ways the main window drives the project wizard: creating a project from the service's
// template, and editing one aspect of a project (mode 1 properties, 2 attendees, 3 lots and
// items, 4 timeline, 5 project fields). A save that fails after Finish keeps the wizard, its
// document and its lock: the user sends again, goes back into the wizard, or gives up. When the
// user asked to e-mail the bidders on publishing, the invitation opens once the save is stored.

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

class TFormEventSetupWizard;

inline constexpr const char* SPromptSaveFailed =
    "The project could not be saved:\n\n%s\n\nClick Retry to send it again, Ignore to return to the wizard, or "
    "Cancel to discard your changes.";

// Sends the finished document (the project fields first); on a failure asks what to do, and
// runs the wizard again in the mode when the user goes back. True once sent.
bool SendWizardDocument(TFormEventSetupWizard& form, unsigned char mode,
                        const std::function<void(const std::string& xml)>& send);

// The creation flow; showProject gets the project as the service stored it (the tree shows it).
// True when it was saved.
bool CreateProjectInWizard(const std::function<void(const TXMLNode& project)>& showProject);
// The edit flow on the project's element; sendUpdate sends the finished text, replaces the
// tree's node by the answer and refreshes it. True when the user finished and it was saved.
bool EditProjectInWizard(const TXMLNode& projectElement, unsigned char mode,
                         const std::function<void(const std::string& xml)>& sendUpdate);
