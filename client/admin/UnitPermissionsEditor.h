#pragma once
// The permissions editor without its window: the grid of one user type and module (a column per
// role, or one override column; a row per sub-module header and permission), the cell states,
// the toggles and their refusals, the role operations, the editor lock and the saving of the
// changed roles. Questions and messages go to the window through IPermissionsEditorPrompts.
//
// Role mode edits the subdomain's roles document and sends the changed roles on Finish; override
// mode edits one user's override set against his role's set and sends nothing.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "platform/xml/XmlDom.h"

class TQuarnelUserLock;

inline constexpr const char* PermissionsFormClassName = "TFormPermissions";

inline constexpr const char* SCaptionRoleManagement = "_CFormCaptionRoleManagement|Permissions and Roles";
inline constexpr const char* STitleRoleManagement = "_CTitleRoleManagement|Manage Roles and Permissions";
inline constexpr const char* SDescriptionRoleManagement =
    "_CDescriptionRoleManagement|This screen allows you to create and modify the security permissions throughout "
    "the system.  A plus sign indicates that the role has the specified permissions, and a minus indicates the "
    "permission is denied.";
inline constexpr const char* SCaptionOverridePermissions = "_CFormCaptionOverridePermissions|Permission Overrides";
inline constexpr const char* STitleOverridePermissions = "_CTitleOverridePermissions|Override this User's Permissions";
inline constexpr const char* SDescriptionOverridePermissions =
    "_CDescriptionOverridePermissions|This screen allows you to override this user's permissions to grant or deny "
    "access differently than his or her role.";
inline constexpr const char* SOverridePermissionsHeader = "_COverridePermissionsHeader|Override Permissions";
inline constexpr const char* SHeaderAccess = "_CHeaderAccess|Access";
inline constexpr const char* SHeaderGrant = "_CHeaderGrant|Grant";
inline constexpr const char* SErrorToggleReadOnly =
    "_CErrorToggleReadOnly|You cannot make any changes, because another user currently has ownership of the editor.";
inline constexpr const char* SErrorToggleEditMode =
    "_CErrorToggleEditMode|To make any changes, you must first be in edit mode.  Click the \"Edit\" button on the "
    "toolbar to enter edit mode.";
inline constexpr const char* SErrorCannotModifyOwnRole =
    "_CErrorCannotModifyOwnRole|You cannot modify the permissions of your own system role.";
inline constexpr const char* SErrorCannotModifyThisRole =
    "_CErrorCannotModifyThisRole|You cannot modify the permissions of this role.";
inline constexpr const char* SErrorCannotGrantThisPermission =
    "_CErrorCannotGrantThisPermission|You do not have the access required to change this permission.";
inline constexpr const char* SCaptionNewRole = "_CCaptionNewRole|Create a new role";
inline constexpr const char* SPromptNewRole = "_CPromptNewRole|Enter the name for this new role:";
inline constexpr const char* SErrorDuplicateRoleName =
    "_CErrorDuplicateRoleName|A role with this name already exists.  Please try again.";
inline constexpr const char* SErrorCannotDeleteRole =
    "_CErrorCannotDeleteRole|You cannot delete a role that users are currently assigned to.";
inline constexpr const char* SPromptDeleteRole = "_CPromptDeleteRole|Are you sure you want to delete the role \"%s\"?";
inline constexpr const char* SPromptSaveExcel =
    "_CPromptSaveExcel|Before making any changes, it is recommended that you export the current configuration to "
    "Excel.  By doing so, you can keep a record of the changes you made and revert back if users are reporting "
    "problems.  Would you like to export the current configuration to Excel?";
inline constexpr const char* SPermissionsExportFilter = "Excel Files (*.xls)|*.xls|All Files (*.*)|*.*";
inline constexpr const char* PermissionRolesStylesheet = "export/PermissionRoles.xsl";

inline constexpr int PermissionGridFixedRows = 2;

// The tabs, by index.
inline constexpr const char* PermissionUserTypeTabs[] = {"Sponsor Permissions", "Bidder Permissions"};
inline constexpr const char* PermissionModuleTabs[] = {"System-wide", "Projects", "Surveys", "Contract Management",
                                                       "Supplier Performance Management"};

// Which of the two image areas of a permission cell a point hits: 0 Access, 1 Grant, -1 none.
// The rectangle is the cell's, imageWidth that of the permission images (square).
int PermissionCellHit(int left, int top, int right, int bottom, int imageWidth, int x, int y);

// The questions the editor asks the user; the window answers them with its dialogs.
class IPermissionsEditorPrompts {
public:
  virtual ~IPermissionsEditorPrompts() = default;
  // An input box; false on Cancel.
  virtual bool AskText(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // OK and Cancel; true on OK.
  virtual bool ConfirmOKCancel(const std::string& text) = 0;
  // Yes, No and Cancel: 1, 0 and -1.
  virtual int AskYesNoCancel(const std::string& text) = 0;
  // The save dialog; false on cancel.
  virtual bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName) = 0;
};

struct TPermissionActionStates {
  bool EditMode = false;
  bool ToggleAccess = false;
  bool ToggleGrant = false;
  bool NewRole = false;
  bool EditRoleProperties = false;
  bool DeleteRole = false;
  bool MoveLeft = false;
  bool MoveRight = false;
  bool Export = true;
  bool MakeDefault = false;
  bool ViewAuditLog = false;
};

class TPermissionsEditor : public TQVObject {
public:
  explicit TPermissionsEditor(IPermissionsEditorPrompts& prompts);
  ~TPermissionsEditor() override;
  std::string_view ClassName() const override { return PermissionsFormClassName; }

  // ---- Opening ----
  // Role mode: takes the editor lock, loads the roles and builds the sponsor system-wide tab.
  // False when the lock was declined (nothing loaded).
  bool BeginEditRoles();
  // Override mode on the base set and the override set (a new one when empty).
  void BeginEditPermissionSet(const std::string& baseSetXml, const std::string& overrideSetXml);
  // The permission definitions; the global service's unless set.
  void SetDefinitions(const TXMLNode& definitions) { FDefinitions = definitions; }
  TXMLNode Definitions() const;

  // ---- The tab and the grid ----
  void SelectTab(int userType, int module);
  void BuildGrid();
  int UserType() const { return FUserType; }
  int Module() const { return FModule; }
  int ColCount() const { return static_cast<int>(FCells.size()); }
  int RowCount() const { return static_cast<int>(FRowSubModules.size()); }
  const std::string& Cell(int col, int row) const;
  // The row's sub-module and enumeration (-1 for a header row and row 0).
  int RowSubModule(int row) const { return FRowSubModules.at(static_cast<size_t>(row)); }
  int RowEnum(int row) const { return FRowEnums.at(static_cast<size_t>(row)); }
  int FirstChildRow() const { return FFirstChildRow; }
  // The access and grant states of a cell's text ("1,2").
  static std::pair<int, int> CellStates(const std::string& text);
  // The role set of a column (1..), nothing for column 0 or in override mode.
  TXMLNode ColumnSet(int col) const;
  TXMLNode ColumnRole(int col) const;
  bool ColumnIsDefault(int col) const;
  // The sticky header's text for the top visible row.
  std::string StickyHeaderText(int topRow) const;

  // ---- Editing ----
  // The new state of the right (0 access, 1 grant); raises a refusal.
  int TogglePermission(int col, int row, int right);
  // Asks for a role name until no other role on the tab has it (renamed: the set being renamed
  // is not another); false on Cancel.
  bool AskRoleName(std::string& name, const TXMLNode& renamed = {});
  bool NewRole();
  bool RenameRole(int col);
  bool DeleteRole(int col);
  // The column selected afterwards.
  int MoveRoleLeft(int col);
  int MoveRoleRight(int col);
  void MakeDefault(int col);
  // Asks whether to export first; true when edit mode is on afterwards.
  bool EnterEditMode();
  TPermissionActionStates UpdateActions(int col, int row) const;

  // ---- Leaving ----
  // The text SaveRoles sends inside qn:update: the roles document with only the changed roles.
  std::string ChangedRolesXML() const;
  void SaveRoles();
  // Checks the lock, saves; false when the lock was lost.
  bool Finish();
  std::string GetPermissionSetXML() const;
  // The workbook of the current configuration, through the file dialog; false on cancel.
  bool ExportToExcel();
  // The source document and the parameters the export's style sheet gets.
  std::string ExportSourceXML() const;
  // The help topic of the window's state.
  int HelpContext() const;

  bool OverrideMode() const { return FOverrideMode; }
  bool EditMode() const { return FEditMode; }
  void SetEditMode(bool on) { FEditMode = on; }
  bool ReadOnly() const { return FReadOnly; }
  bool Changed() const { return FChanged; }
  void SetChanged(bool on) { FChanged = on; }
  const std::string& OverrideUserName() const { return FOverrideUserName; }
  void SetOverrideUserName(std::string name) { FOverrideUserName = std::move(name); }
  const std::string& OwnRoleID() const { return FOwnRoleID; }
  TXMLNode RolesRoot() const { return FRolesRoot; }
  TXMLNode BaseSet() const { return FBaseSet; }
  TXMLNode OverrideSet() const { return FOverrideSet; }
  TQuarnelUserLock& Lock() { return *FLock; }

private:
  void LoadRoles();
  void ReadOwnRoleID();
  void BuildRows(int module, int userType, bool child);
  void FillRoleColumns();
  void FillOverrideColumn();
  std::string CellText(const TXMLNode& set, const TXMLNode& overrideSet, int row) const;
  void CheckRoleChange(int col, int permission) const;
  void MarkModified(const TXMLNode& node) const;
  std::vector<TXMLNode> ShownSets() const;

  IPermissionsEditorPrompts& FPrompts;
  bool FOverrideMode = false;
  bool FEditMode = false;
  bool FReadOnly = false;
  bool FChanged = false;
  int FUserType = 0;
  int FModule = 0;
  TXMLNode FDefinitions;
  TXMLNode FRolesRoot;
  TXMLNode FBaseSet;
  TXMLNode FOverrideSet;
  std::vector<TXMLNode> FRoleSets;
  std::vector<int> FRowSubModules;
  std::vector<int> FRowEnums;
  int FFirstChildRow = 0;
  std::vector<std::vector<std::string>> FCells;  // [col][row]
  std::string FOwnRoleID;
  std::string FOverrideUserName;
  std::unique_ptr<TQuarnelUserLock> FLock;
};
