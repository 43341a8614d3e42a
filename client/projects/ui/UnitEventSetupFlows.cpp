#include "client/projects/ui/UnitEventSetupFlows.h"

#include "client/core/UnitQuarnelServer.h"
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

bool SendWizardDocument(TFormEventSetupWizard& form, unsigned char mode,
                        const std::function<void(const std::string& xml)>& send) {
  for (;;) {
    try {
      form.SaveProjectFields();
      send(form.GetEventXML());
      return true;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& error) {
      // The document and the lock stay with the form, so nothing of the user's work is lost.
      const TModalResult answer =
          QuarnelPrompt().MessageDlg(Format(form.TranslatedText(SPromptSaveFailed), {std::string(error.what())}),
                                     TMsgDlgType::mtError,
                                     TMsgDlgButtons{TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbCancel});
      if (answer == mrRetry) continue;
      if (answer == mrIgnore && form.Execute(mode)) continue;
      return false;
    }
  }
}

bool CreateProjectInWizard(const std::function<void(const TXMLNode& project)>& showProject) {
  auto form = CreateForm<TFormEventSetupWizard>();
  InstallEventSetupChecksAndTimeline(*form);
  form->Document().LoadNewEventTemplate();
  if (!form->Execute(0)) return false;
  if (!SendWizardDocument(*form, 0, [&form](const std::string&) { form->Document().SendFinishedDocument(); }))
    return false;
  if (showProject) showProject(form->Document().EventXML());
  if (form->PublishEmailRequested()) form->EmailProjectInvitation();
  return true;
}

bool EditProjectInWizard(const TXMLNode& projectElement, unsigned char mode,
                         const std::function<void(const std::string& xml)>& sendUpdate) {
  auto form = CreateForm<TFormEventSetupWizard>();
  InstallEventSetupChecksAndTimeline(*form);
  form->Document().LoadProjectForEdit(projectElement);
  if (!form->Execute(mode)) return false;
  if (!SendWizardDocument(*form, mode, sendUpdate)) return false;
  if (form->PublishEmailRequested()) form->EmailProjectInvitation();
  return true;
}
