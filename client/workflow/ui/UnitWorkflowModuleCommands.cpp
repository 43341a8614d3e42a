#include "client/workflow/ui/UnitWorkflowModuleCommands.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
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
  });
}
