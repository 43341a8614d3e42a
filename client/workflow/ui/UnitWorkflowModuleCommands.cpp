/*
 * Hooks three callbacks into the shared table of module command entry points. Installing opens
 * nothing; a form is created when its callback runs. The two administrator commands share one form
 * class and differ in the mode passed, while the answer command prepares a response, shows the
 * form and saves.
 */
#include "client/workflow/ui/UnitWorkflowModuleCommands.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatusResponse.h"
#include "platform/ui/UnitForms.h"

void InstallWorkflowModuleCommands() {
  UpdateModuleCommandEntryPoints([](TModuleCommandEntryPoints& points) {
    points.WorkflowManagement = [](const TXMLNode& projectElement) {
      auto form = CreateForm<TFormWorkflowAdministrator>(GlobalSession());
      form->Execute(projectElement, WorkflowModeFull);
    };
    points.EventTriggers = [](const TXMLNode& projectElement) {
      auto form = CreateForm<TFormWorkflowAdministrator>(GlobalSession());
      form->Execute(projectElement, WorkflowModeTriggers);
    };
    points.EditActivityResponse = [](const TXMLNode& projectElement, const std::string& workflowActivityId) {
      const TActivityResponse response = PrepareActivityResponse(projectElement, GlobalSession().UserId(), workflowActivityId,
                                                                 TranslateGlobal(SResponseNotInvited));
      auto form = CreateForm<TFormWorkflowAttendeeStatusResponse>();
      // A form that is not accepted returns false before anything is sent to the service.
      if (!form->Execute(projectElement, response.Workflow, response.StatusXml)) return false;
      // The save runs first; its result is then placed in the prepared response.
      PlaceActivityResponse(response, TWorkflowService(GlobalSession()).SaveAttendeeStatus(form->GetAttendeeStatusXML()));
      return true;
    };
  });
}
