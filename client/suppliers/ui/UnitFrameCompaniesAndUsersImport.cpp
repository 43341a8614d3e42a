// The workspace's company import: the command, and the upload with its duplicates that the
// project setup wizard also runs (class-level, no frame needed).

#include <QApplication>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyImportEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/ui/UnitFormQVCompanyFolderSelect.h"
#include "client/suppliers/ui/UnitFormQVCompanyImport.h"
#include "client/suppliers/ui/UnitFormQVCompanyImportDuplicates.h"
#include "client/suppliers/ui/UnitFormQVSupplierNetwork.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

std::string UploadTr(const char* literal) { return Translate(SCompanyImportUploadNamespace, literal); }

}  // namespace

// Only wires the callbacks; the work and both user lists are left to Run, whose result is handed
// back unchanged. The interactive flag affects just one step, the choice of duplicates; the wait
// form and the progress are the same either way.
bool TFrameCompaniesAndUsers::ImportCompanies(const TQVImportCompanies& companies, TQVUsers& usersToUse,
                                              TQVUsers& duplicatedUsers, bool interactive) {
  TCompanyImportUpload upload;
  // Looks at the global server at each slice rather than once at the start, so a connection that
  // is gone halfway raises an error instead of a null dereference.
  upload.Send = [](TQVImportCompanies& slice) {
    if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
    UpdateDataObject(*GQuarnelServer, slice);
  };
  // The upload runs on the user interface thread, so pending events are handled here to keep the
  // windows painting. Other handlers can therefore run in the middle of an import.
  upload.ProcessMessages = [] { QApplication::processEvents(); };
  // The bar is set to 0 to 100 because SetWaitProgress passes a percentage straight on as the
  // position.
  upload.ShowWait = [](const std::string& caption, const std::string& text) {
    QuarnelPrompt().ShowWait(caption, text, 5, true);
    QuarnelPrompt().SetWaitProgressMin(0);
    QuarnelPrompt().SetWaitProgressMax(100);
    QuarnelPrompt().SetWaitProgressPosition(0);
  };
  upload.SetWaitProgress = [](int percent) { QuarnelPrompt().SetWaitProgressPosition(percent); };
  upload.HideWait = [] { QuarnelPrompt().HideWait(); };
  // False stops at the duplicates; true goes on, with "again" holding the companies to send once
  // more or left untouched when there are none. A dialog without a result counts as a refusal when
  // the user was asked, but as nothing to repeat in the silent case.
  upload.ChooseDuplicates = [interactive](const TQVImportCompanies& duplicates,
                                          std::unique_ptr<TQVImportCompanies>& again) {
    const auto dialog = CreateForm<TFormQVCompanyImportDuplicates>();
    if (interactive) {
      // The wait form gives way to the question.
      QuarnelPrompt().HideWait();
      if (!dialog->Execute(duplicates) || !dialog->GetResult()) return false;
    } else {
      dialog->ExecuteSilently(duplicates);
    }
    // A copy is handed over, so that what is sent again does not depend on the dialog, which is
    // released when this callback returns.
    if (TQVImportCompanies* result = dialog->GetResult()) again = TQVImportCompanies::CreateCopy(*result);
    return true;
  };
  return upload.Run(companies, usersToUse, duplicatedUsers);
}

// For callers that need no user lists: both are local and dropped on return. An exception from the
// upload leaves before the message is shown.
bool TFrameCompaniesAndUsers::UploadImportedCompanies(const TQVImportCompanies& companies, bool interactive) {
  std::unique_ptr<TQVUsers> usersToUse = TQVUsers::Create();
  std::unique_ptr<TQVUsers> duplicated = TQVUsers::Create();
  const bool result = ImportCompanies(companies, *usersToUse, *duplicated, interactive);
  MessageDlg(UploadTr(SPromptImportComplete), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
  return result;
}

void TFrameCompaniesAndUsers::BuildImportCommands() {
  // In Qt an invalid QVariant removes a dynamic property, so this takes the mark off the action
  // instead of storing an empty value.
  ActionImportUsers->setProperty("quarnelUnavailable", QVariant());
  ActionImportUsers->SetHint("");
  // A node that is no folder, such as a search, still enables the command, because ImportUsers
  // then asks for the folder.
  ActionImportUsers->OnUpdate = [this](TAction* a) {
    const TTreeNode* node = TreeViewCategories->Selected();
    a->SetEnabled(node && NodeKind(node) != TWorkspaceNodeKind::wnDashboard);
  };
  ActionImportUsers->OnExecute = [this](TAction*) { SafeCall(this, [this] { ImportUsers(); }); };
  ActionSupplierNetwork->setProperty("quarnelUnavailable", QVariant());
  ActionSupplierNetwork->SetHint("");
  ActionSupplierNetwork->OnUpdate = [this](TAction* a) { a->SetEnabled(WorkspaceEnables(CommandState()).SupplierNetwork); };
  ActionSupplierNetwork->OnExecute = [this](TAction*) { SafeCall(this, [this] { OpenSupplierNetwork(); }); };
}

void TFrameCompaniesAndUsers::OpenSupplierNetwork() {
  TTreeNode* node = TreeViewCategories->Selected();
  const std::string categoryId = node && NodeXml(node) ? NodeXml(node).GetAttribute("categoryid") : std::string();
  std::unique_ptr<TQVCompanyCategory> category;
  // A node without a "categoryid", or no selected node at all, stands for the root. Otherwise a
  // bare category is made that carries just its ID, which is all that is set before the form
  // opens.
  if (categoryId.empty()) {
    category = TQVCompanyCategoryRoot::Create();
  } else {
    category = TQVCompanyCategory::Create();
    category->GetCategoryID().SetAsString(categoryId);
  }
  const auto form = CreateForm<TFormQVSupplierNetwork>(this, CompanyBrowserFactory);
  if (!form->Execute(category.get())) return;
  // The mark goes before the refresh, so that the refresh finds the root category as not yet
  // received.
  if (FRootCategoryXml) FRootCategoryXml.RemoveAttribute("received");
  ActionRefreshExecute();
}

void TFrameCompaniesAndUsers::ImportUsers() {
  TTreeNode* node = TreeViewCategories->Selected();
  if (!node) return;
  std::unique_ptr<TQVCompany> preset;
  const std::vector<int> rows = SelectedRows();
  // A company is preset only for a single selected company row. Two selected rows, or one row of
  // another kind, open the form without a preset.
  if (rows.size() == 1 && rows[0] < FRows->Count() && FRows->IsCompanyRow(rows[0])) {
    const TXMLNode row = FRows->RowXml(rows[0]);
    preset = TQVCompany::Create();
    preset->GetCompanyID().SetAsString(row.GetAttribute("companyid"));
    preset->GetName().SetAsString(row.GetAttribute("name"));
    // A missing or non-numeric attribute gives 1: "3" becomes 3, while "" becomes 1.
    preset->GetPermissionUserTypeID().SetAsInteger(StrToIntDef(row.GetAttribute("permissionusertypeid"), 1));
  }
  // Companies are filed in the selected folder; from a node that is no folder (a search, the
  // classification) the user chooses the folder.
  const TWorkspaceNodeKind kind = NodeKind(node);
  std::string categoryId = NodeXml(node) ? NodeXml(node).GetAttribute("categoryid") : std::string();
  if (kind != TWorkspaceNodeKind::wnFolder && kind != TWorkspaceNodeKind::wnRootCategory) {
    const auto folders = CreateForm<TFormQVCompanyFolderSelect>(this);
    if (!folders->Execute()) return;
    TQVCompanyCategory* folder = folders->SelectedFolder();
    // Choosing the root leaves the ID empty, just as starting from a node without a category does,
    // and the batch then gets no target folder from here.
    categoryId = folder && !dynamic_cast<TQVCompanyCategoryRoot*>(folder) ? folder->GetCategoryID().GetAsString()
                                                                          : std::string();
  }
  const auto form = CreateForm<TFormQVCompanyImport>(this);
  if (!form->Execute(preset.get(), true, false)) return;
  TQVImportCompanies& batch = form->Batch();
  TQVImportCompanyList& list = batch.GetList();
  // When the batch holds nothing but the preset company, that company itself was not changed by
  // the import, so its modified flag is cleared. The IDs are compared because the single entry
  // could also be another company.
  if (preset && list.Count() == 1 && list.GetItem(0).GetCompanyID().GetAsString() == preset->GetCompanyID().GetAsString())
    list.GetItem(0).SetModified(false);
  if (!categoryId.empty()) batch.GetImportIntoCategoryID().SetAsString(categoryId);
  // The tree shows the new companies whether or not the upload got through.
  struct TAfter {
    TFrameCompaniesAndUsers* Frame;
    TTreeNode* Node;
    std::string CategoryId;
    // Runs on return and also when the upload throws. Exceptions are swallowed because one that
    // leaves a destructor ends the program.
    ~TAfter() {
      try {
        // With a target folder, or from the root node, the tree is refreshed at once. In the
        // remaining case, such as the root chosen from a search, only the received mark is dropped
        // and the view stays as it is.
        if (!CategoryId.empty() || Frame->IsRootCategory(Node)) {
          Frame->FRootCategoryXml.RemoveAttribute("received");
          Frame->ActionRefreshExecute();
        } else if (Frame->FRootCategoryXml) {
          Frame->FRootCategoryXml.RemoveAttribute("received");
        }
      } catch (const std::exception&) {
      }
    }
  } after{this, node, categoryId};
  UploadImportedCompanies(batch, true);
}

// The registered function returns false only when the import form is cancelled. True with usersXml
// untouched means that there are no users to take over.
void InstallCompanyImport() {
  SetCompanyImportForProject([](std::string& usersXml) {
    const auto form = CreateForm<TFormQVCompanyImport>();
    if (!form->Execute(nullptr, false, true)) return false;
    std::unique_ptr<TQVUsers> usersToUse = TQVUsers::Create();
    std::unique_ptr<TQVUsers> duplicated = TQVUsers::Create();
    // Passing false settles duplicates without a question, as the setup wizard is the window in
    // front.
    TFrameCompaniesAndUsers::ImportCompanies(form->Batch(), *usersToUse, *duplicated, false);
    // Without IDs there is nobody to ask for, so the request is skipped. Otherwise the IDs
    // collected by the upload select the users whose full data the next request brings.
    if (usersToUse->GetUserIDs().GetAsString().empty()) return true;
    RequestDataObject(*GQuarnelServer, *usersToUse);
    usersXml = usersToUse->GetXML();
    return true;
  });
}
