#include "client/projects/ui/UnitProjectEntryPoints.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitProjectCommands.h"
#include "client/projects/ui/UnitFormCloneEvent.h"
#include "client/projects/ui/UnitFormEventMessages.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

void ProjectMessages(TQuarnelNavigationTree&, TNavigationNode& project) {
  auto form = CreateForm<TFormEventMessages>();
  EditProjectMessages(GlobalSession(), project.Element().GetAttribute("internaleventid"), *form,
                      [](const std::exception& error) {
                        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
                      });
}

void CloneEvent(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  auto form = CreateForm<TFormCloneEvent>();
  const TXMLNode clone = CloneProject(GlobalSession(), project.Element(), *form);
  form.reset();
  if (clone) AddClonedProjectToTree(tree, project, clone);
}

}  // namespace

void InstallProjectCommandEntryPoints() {
  TProjectCommandEntryPoints points;
  points.EventMessages = ProjectMessages;
  points.CloneEvent = CloneEvent;
  SetProjectCommandEntryPoints(std::move(points));
}
