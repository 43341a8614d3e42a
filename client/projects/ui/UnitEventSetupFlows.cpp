/*
 * Both flows make a fresh wizard, install the page handlers before loading the document, and put
 * the save into OnSave. The invitation is opened after Execute has returned true, so a cancelled
 * wizard mails nothing.
 */
#include "client/projects/ui/UnitEventSetupFlows.h"

#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitForms.h"

bool CreateProjectInWizard(const std::function<void(const TXMLNode& project)>& showProject) {
  auto form = CreateForm<TFormEventSetupWizard>();
  InstallEventSetupChecksAndTimeline(*form);
  form->Document().LoadNewEventTemplate();
  TFormEventSetupWizard& wizard = *form;
  wizard.OnSave = [&wizard] {
    wizard.SaveProjectFields();
    wizard.Document().SendFinishedDocument();
  };
  if (!form->Execute(0)) return false;
  if (showProject) showProject(form->Document().EventXML());
  if (form->PublishEmailRequested()) form->EmailProjectInvitation();
  return true;
}

bool EditProjectInWizard(const TXMLNode& projectElement, unsigned char mode,
                         const std::function<void(const std::string& xml)>& sendUpdate) {
  auto form = CreateForm<TFormEventSetupWizard>();
  InstallEventSetupChecksAndTimeline(*form);
  form->Document().LoadProjectForEdit(projectElement);
  TFormEventSetupWizard& wizard = *form;
  // The handler holds references to this call's wizard and parameter, and the wizard ends with the
  // call. SaveProjectFields comes first because GetEventXML has to contain the field values that
  // are sent.
  wizard.OnSave = [&wizard, &sendUpdate] {
    wizard.SaveProjectFields();
    sendUpdate(wizard.GetEventXML());
  };
  if (!form->Execute(mode)) return false;
  if (form->PublishEmailRequested()) form->EmailProjectInvitation();
  return true;
}
