/*
 * Adapts a plain window to the shared placement code, and shows XML to a developer by saving it as
 * a text file and opening that.
 */
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacementOld(QWidget* window, const std::string& mode) {
  if (!window) throw EAssertionFailed(SAssertionFailed);
  // The adapter lives only for this call; the cast selects the overload that takes the placement
  // interface.
  TWidgetPlacementWindow placement(window);
  return SaveRestoreFormPlacementOld(static_cast<IPlacementWindow*>(&placement), mode);
}

std::string ShowXmlAsTextFile(const std::string& name, const std::string& xml, bool indent) {
  // Every level still open goes with it, not only its own.
  struct TCloseWaitForm {
    // Runs on return and on an exception alike. The guard is declared before ShowWaitForm, so a
    // failure inside that call is covered too.
    ~TCloseWaitForm() { HideWaitFormCompletely(); }
  } closeWaitForm;
  ShowWaitForm("Please Wait", SBuildingXmlTextFile);
  const std::string path = DeveloperTextFilePath(XMLDecode(name));
  TStringList lines;
  lines.SetText(indent ? IndentXMLText(xml) : xml);
  lines.SaveToFile(path);
  // Registered once saving has succeeded and before opening, so the file is known even if
  // ShellOpen raises.
  RegisterClientWrittenFile(path);
  ShellOpen(path);
  return path;
}
