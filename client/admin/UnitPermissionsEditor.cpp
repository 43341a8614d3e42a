/*
 * Edits permission rights in two modes that share one grid: the roles of a subdomain, one column
 * per role, or an override set laid over one user's base set. A Begin call must come first; it
 * loads the XML trees and builds the rows and cell texts from them. Toggles write both the cell
 * text and the XML, while changes to the roles themselves alter the XML and rebuild the grid.
 * Touched nodes get a "modified" attribute, which later decides which roles Finish sends under the
 * lock. Override mode sends nothing and leaves its result to be fetched as XML.
 */
#include "client/admin/UnitPermissionsEditor.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/UnitMediatorQVAuditLog.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

TQuarnelServer& Session() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  return *GQuarnelServer;
}

// An empty set gives an empty role, so callers can chain from ColumnSet without checking the
// column first.
TXMLNode ParentRole(const TXMLNode& set) { return set ? set.ParentNode() : TXMLNode(); }

// Help topics by module of the role mode.
int RoleHelpContext(int module, int userType) {
  // The user type matters only for module 3; a module outside 0 to 4 has no topic and gives 0.
  switch (module) {
    case 0: return 4605;
    case 1: return 4606;
    case 2: return 4607;
    case 3: return userType == 0 ? 4570 : 4571;
    case 4: return 2402;
    default: return 0;
  }
}

}  // namespace

// Each half of the cell holds one centred square image; the result is 0 for the left one, 1 for
// the right one and -1 for a miss. With a cell from 0,0 to 100,20 and 16-pixel images, y must lie
// in 2 to 18, and x in 17 to 33 or 67 to 83, edges included.
int PermissionCellHit(int left, int top, int right, int bottom, int imageWidth, int x, int y) {
  const int w = imageWidth;
  const int half = (right - left) / 2;
  const int height = bottom - top;
  if (y < top + (height - w) / 2 || y > top + (height + w) / 2) return -1;
  if (x >= left + (half - w) / 2 && x <= left + (half + w) / 2) return 0;
  if (x >= left + half + (half - w) / 2 && x <= left + half + (half + w) / 2) return 1;
  return -1;
}

// The row lists start with the header row alone, sub-module 0 and kind -1, the same state
// BuildGrid resets them to.
TPermissionsEditor::TPermissionsEditor(IPermissionsEditorPrompts& prompts)
    : FPrompts(prompts),
      FRowSubModules{0}, FRowEnums{-1}, FLock(std::make_unique<TQuarnelUserLock>(ultPermissionRoles, NoLockApplicationID)) {}

TPermissionsEditor::~TPermissionsEditor() = default;

// A definitions node held by the editor wins over the one of the global permissions object. With
// neither, the result is empty, and BuildRows then adds no rows.
TXMLNode TPermissionsEditor::Definitions() const {
  if (FDefinitions) return FDefinitions;
  return GQuarnelPermissions ? GQuarnelPermissions->GetDefinitions() : TXMLNode();
}

// ---- Opening ------------------------------------------------------------------------------------

bool TPermissionsEditor::BeginEditRoles() {
  // Editing starts switched off: TogglePermission refuses changes until EnterEditMode has
  // succeeded.
  FOverrideMode = false;
  FEditMode = false;
  // The lock is tied to the subdomain, so its ID must be set before Lock is called; an ID that is
  // not a number falls back to NoLockApplicationID.
  FLock->SetApplicationID(StrToIntDef(Session().SubdomainId(), NoLockApplicationID));
  const int locked = FLock->Lock();
  // A read-only lock still opens the window for viewing. Any other failure ends here, before roles
  // are requested or the grid is built.
  if (locked != lcLocked && locked != lcReadOnly) return false;
  FReadOnly = locked == lcReadOnly;
  FUserType = putSponsor;
  FModule = pmoSubdomain;
  ReadOwnRoleID();
  LoadRoles();
  BuildGrid();
  FChanged = false;
  return true;
}

// Opens the override mode, which is editable at once and takes no lock. Module and user type come
// from the base set and stay fixed, since SelectTab does nothing in this mode.
void TPermissionsEditor::BeginEditPermissionSet(const std::string& baseSetXml, const std::string& overrideSetXml) {
  FOverrideMode = true;
  FEditMode = true;
  FReadOnly = false;
  FBaseSet = LoadXML(baseSetXml);
  EnsureQnSelection(FBaseSet);
  if (!overrideSetXml.empty()) {
    FOverrideSet = LoadXML(overrideSetXml);
  } else {
    // Without an existing override, an empty set is created under a temporary ID. It takes over
    // the subdomain, module and user type of the base set, each only where the base set has it.
    FOverrideSet = LoadXML("<qn:permissionset xmlns:qn=\"quarnel-node-2.2\" />");
    FOverrideSet.SetAttribute("permissionsetid", NewTemporaryID());
    for (const char* name : {"subdomainid", "permissionmoduleid", "permissionusertypeid"})
      if (FBaseSet.HasAttribute(name)) FOverrideSet.SetAttribute(name, FBaseSet.GetAttribute(name));
  }
  EnsureQnSelection(FOverrideSet);
  FModule = StrToIntDef(FBaseSet.GetAttribute("permissionmoduleid"), 0);
  FUserType = StrToIntDef(FBaseSet.GetAttribute("permissionusertypeid"), 0);
  ReadOwnRoleID();
  LoadRoles();
  BuildGrid();
  FChanged = false;
}

// An empty result means the own role is unknown, and CheckRoleChange then skips its own-role test.
void TPermissionsEditor::ReadOwnRoleID() {
  FOwnRoleID.clear();
  if (!GQuarnelPermissions || !GQuarnelServer) return;
  const TXMLNode own = GQuarnelPermissions->GetConnectionPermissions().Root().GetObjectPermissions(
      pmoSubdomain, StrToIntDef(GQuarnelServer->RootSubdomainId(), 0));
  if (own) FOwnRoleID = own.GetAttribute("permissionroleid");
}

void TPermissionsEditor::LoadRoles() {
  TQuarnelServer& session = Session();
  const std::string request =
      "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" subdomain=\"" + XMLEncode(session.Subdomain()) + "\" />";
  const std::string reply = session.SendRequest(request);
  FRolesRoot = session.ParseReply(reply);
  if (!FRolesRoot) throw EQuarnelError("The service returned no permission roles.");
  EnsureQnSelection(FRolesRoot);
  // Each set gets a copy of its role's name, because the column headers and the duplicate-name
  // test read the set and not the role.
  for (const TXMLNode& set : FRolesRoot.SelectNodes("qn:permissionrole/qn:permissionset"))
    set.SetAttribute("name", ParentRole(set).GetAttribute("name"));
}

// ---- The grid -----------------------------------------------------------------------------------

void TPermissionsEditor::SelectTab(int userType, int module) {
  if (FOverrideMode) return;
  FUserType = userType;
  FModule = module;
  BuildGrid();
}

// Lists the sets that become columns: those of the current user type and module whose role is not
// flagged as deleted. A role without the isdeleted attribute counts as not deleted.
std::vector<TXMLNode> TPermissionsEditor::ShownSets() const {
  std::vector<TXMLNode> sets;
  if (!FRolesRoot) return sets;
  for (const TXMLNode& set : FRolesRoot.SelectNodes(
           Format("qn:permissionrole[not(@isdeleted = 1)]/qn:permissionset[(@permissionusertypeid = %d) and "
                  "(@permissionmoduleid = %d)]",
                  {FUserType, FModule})))
    sets.push_back(set);
  return sets;
}

// Rebuilds everything from the XML, so it must run after each change to roles or their order.
// FRowSubModules and FRowEnums run in parallel, one entry per grid row, with row 0 as the header;
// FCells is indexed by column first, then row, and column 0 holds the row names.
void TPermissionsEditor::BuildGrid() {
  FRoleSets = ShownSets();
  FRowSubModules.assign(1, 0);
  FRowEnums.assign(1, -1);
  FFirstChildRow = 0;
  BuildRows(FModule, FUserType, false);
  const size_t rows = FRowSubModules.size();
  FCells.assign(1, std::vector<std::string>(rows));
  for (size_t r = 1; r < rows; ++r) {
    const int subModule = FRowSubModules[r];
    // A kind of -1 marks a sub-module's heading row; permission names are indented beneath it.
    FCells[0][r] = FRowEnums[r] < 0 ? SubModuleName(subModule) : "   " + PermissionName(subModule, FRowEnums[r]);
  }
  if (FOverrideMode)
    FillOverrideColumn();
  else
    FillRoleColumns();
}

// Appends the rows of one module and then, recursively, those of its child modules. The top call
// passes child as false, so only that call sets FFirstChildRow.
void TPermissionsEditor::BuildRows(int module, int userType, bool child) {
  const TXMLNode definitions = Definitions();
  if (!definitions) return;
  EnsureQnSelection(definitions);
  const TXMLNode moduleNode = definitions.SelectSingleNode(
      Format("//qn:permissionmodule[(@permissionmoduleid = \"%d\") and (@permissionusertypeid = \"%d\")]",
             {module, userType}));
  if (moduleNode) {
    // Override mode on the system-wide rights of a sponsor shows only what the administrator holds.
    const bool onlyHeld = FOverrideMode && module == pmoSubdomain && userType != putBidder;
    // One bit per sub-module: sub-module 3 is shown when the bit of value 8 is set.
    const int shownSubModules = SubModuleMaskForUserType(userType, module);
    for (const TXMLNode& subModuleNode : moduleNode.SelectNodes("qn:permissionsubmodule")) {
      const int subModule = StrToIntDef(subModuleNode.GetAttribute("permissionsubmoduleid"), 0);
      // Of the sixteen sub-modules the mask knows, only those of this user type and module have
      // rows; the later ones (supplier performance, scorecards) keep theirs.
      if (subModule < 0 || (subModule < 16 && (shownSubModules & (1 << subModule)) == 0)) continue;
      bool headerAdded = false;
      // The installation's definitions write the flag as "1"; both true forms show the row.
      for (const TXMLNode& permission :
           subModuleNode.SelectNodes("qn:permission[(not(@visible)) or (@visible = \"true\") or (@visible = \"1\")]")) {
        const int permissionEnum = StrToIntDef(permission.GetAttribute("enum"), -1);
        // A kind outside a mask's 32 bits cannot be stored in a set, so it has no row.
        if (permissionEnum < 0 || permissionEnum >= PermissionMaskBits) continue;
        if (onlyHeld && !HasSubdomainPermission(PermissionConstFromEnum(subModule, permissionEnum), pmAccess)) continue;
        // The heading waits for the first permission that passes the filters, so a sub-module with
        // nothing to show leaves no heading behind.
        if (!headerAdded) {
          FRowSubModules.push_back(subModule);
          FRowEnums.push_back(-1);
          headerAdded = true;
        }
        FRowSubModules.push_back(subModule);
        FRowEnums.push_back(permissionEnum);
      }
    }
  }
  // Taken after the module's own rows and before its children add theirs. With no child rows it
  // equals the row count. It is set even when the module has no definition, which is why the
  // return comes after it.
  if (!child) FFirstChildRow = static_cast<int>(FRowSubModules.size());
  if (!moduleNode) return;
  for (const TXMLNode& childModule : moduleNode.SelectNodes("qn:childpermissionmodule"))
    BuildRows(StrToIntDef(childModule.GetAttribute("permissionmoduleid"), 0),
              StrToIntDef(childModule.GetAttribute("permissionusertypeid"), 0), true);
}

// Gives the access state and the grant state as "access,grant", for example "1,2". Heading rows
// get "0,0", and TogglePermission ignores them. Role columns pass an empty override set.
std::string TPermissionsEditor::CellText(const TXMLNode& set, const TXMLNode& overrideSet, int row) const {
  const int subModule = FRowSubModules[static_cast<size_t>(row)];
  const int permissionEnum = FRowEnums[static_cast<size_t>(row)];
  if (permissionEnum < 0) return "0,0";
  const TXMLNode node = FindOrAddPermissionNode(set, subModule);
  const TXMLNode overrideNode = overrideSet ? FindOrAddPermissionNode(overrideSet, subModule) : TXMLNode();
  const int constant = PermissionConstFromEnum(subModule, permissionEnum);
  return IntToStr(GetPermissionCellState(node, overrideNode, constant, pmAccess)) + "," +
         IntToStr(GetPermissionCellState(node, overrideNode, constant, pmGrant));
}

void TPermissionsEditor::FillRoleColumns() {
  const size_t rows = FRowSubModules.size();
  for (const TXMLNode& set : FRoleSets) {
    std::vector<std::string> column(rows);
    column[0] = set.GetAttribute("name");
    for (size_t r = 1; r < rows; ++r) column[r] = CellText(set, {}, static_cast<int>(r));
    FCells.push_back(std::move(column));
  }
}

// Override mode has a single value column, showing the base set combined with the override; the
// user's name goes into the top left cell.
void TPermissionsEditor::FillOverrideColumn() {
  const size_t rows = FRowSubModules.size();
  FCells[0][0] = FOverrideUserName;
  std::vector<std::string> column(rows);
  column[0] = Translate(SOverridePermissionsHeader);
  for (size_t r = 1; r < rows; ++r) column[r] = CellText(FBaseSet, FOverrideSet, static_cast<int>(r));
  FCells.push_back(std::move(column));
}

// A column or row out of range, negative ones included, raises std::out_of_range through at().
const std::string& TPermissionsEditor::Cell(int col, int row) const {
  return FCells.at(static_cast<size_t>(col)).at(static_cast<size_t>(row));
}

// Reverses CellText: "2,1" becomes 2 and 1. Text without a comma gives 0 for both, and a part that
// is not a number gives 0.
std::pair<int, int> TPermissionsEditor::CellStates(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return {0, 0};
  return {StrToIntDef(text.substr(0, comma), 0), StrToIntDef(text.substr(comma + 1), 0)};
}

// Column 0 holds the names, so column 1 belongs to the first role set. The result is empty in
// override mode and for columns out of range; role actions rely on that to do nothing.
TXMLNode TPermissionsEditor::ColumnSet(int col) const {
  if (FOverrideMode || col < 1 || col > static_cast<int>(FRoleSets.size())) return {};
  return FRoleSets[static_cast<size_t>(col - 1)];
}

TXMLNode TPermissionsEditor::ColumnRole(int col) const { return ParentRole(ColumnSet(col)); }

bool TPermissionsEditor::ColumnIsDefault(int col) const {
  const TXMLNode role = ColumnRole(col);
  return role && role.GetAttribute("isdefault") == "1";
}

// Gives the sub-module name to keep visible when its heading has scrolled away. With the
// sub-modules 4, 4, 6, 6 in successive rows past the fixed ones, the first row of 6 at the top
// gives nothing, since it is the heading itself, while the next one gives the name of 6.
std::string TPermissionsEditor::StickyHeaderText(int topRow) const {
  if (topRow < 1 || topRow >= RowCount()) return {};
  if (topRow >= PermissionGridFixedRows && FRowSubModules[static_cast<size_t>(topRow)] !=
                                               FRowSubModules[static_cast<size_t>(topRow - 1)])
    return {};
  return SubModuleName(FRowSubModules[static_cast<size_t>(topRow)]);
}

// ---- Editing ------------------------------------------------------------------------------------

void TPermissionsEditor::MarkModified(const TXMLNode& node) const {
  // The node is a handle to the document, so a const method can still change the XML.
  // ChangedRolesXML looks for this attribute on the role, so marking a set or permission node
  // alone does not get a role sent.
  if (node) node.SetAttribute("modified", "true");
}

// Raises an error when the current user may not make the change; it returns normally otherwise.
// Only the sponsor's system-wide rights are checked here, other modules and user types pass at
// once. The user needs the right to grant the target set as a whole and also the grant right for
// the permission itself.
void TPermissionsEditor::CheckRoleChange(int col, int permission) const {
  if (FUserType != putSponsor || FModule != pmoSubdomain) return;
  TXMLNode target;
  if (FOverrideMode) {
    // The override column has no role of its own: the user's role set stands for it.
    target = FBaseSet;
  } else {
    target = ColumnSet(col);
    // A newly created role has no ID yet, so without the test for an empty own ID it could be
    // taken for the user's own role.
    if (!FOwnRoleID.empty() && ParentRole(target).GetAttribute("permissionroleid") == FOwnRoleID)
      throw EQuarnelError(Translate(SErrorCannotModifyOwnRole));
  }
  TXMLNode granter;
  if (GQuarnelPermissions) granter = GQuarnelPermissions->GetConnectionPermissions().Root().GetCurrentUserPermissionSet();
  if (!CanGrantPermissionSet(granter, target)) throw EQuarnelError(Translate(SErrorCannotModifyThisRole));
  if (!HasSubdomainPermission(permission, pmGrant)) throw EQuarnelError(Translate(SErrorCannotGrantThisPermission));
}

// Moves one right of a cell to its next state and returns the new state, or 0 for a row or column
// that cannot be toggled. Heading rows return before the mode checks, so clicking them raises no
// error even when read-only.
int TPermissionsEditor::TogglePermission(int col, int row, int right) {
  if (row < 1 || row >= RowCount() || col < 1 || col >= ColCount()) return 0;
  const int permissionEnum = FRowEnums[static_cast<size_t>(row)];
  if (permissionEnum < 0) return 0;
  if (FReadOnly) throw EQuarnelError(Translate(SErrorToggleReadOnly));
  if (!FEditMode) throw EQuarnelError(Translate(SErrorToggleEditMode));
  const int subModule = FRowSubModules[static_cast<size_t>(row)];
  const int constant = PermissionConstFromEnum(subModule, permissionEnum);
  const std::pair<int, int> states = CellStates(Cell(col, row));
  const int current = right == pmAccess ? states.first : states.second;

  int next = current;
  // Roles switch between 1 and 2. With an override, the cell alternates between an explicit state
  // and the one following the base set: if the base alone gives 1 or 3, the cell goes 3, 2, 3;
  // otherwise it goes 4, 1, 4. State 0 stays as it is.
  if (!FOverrideMode) {
    if (current == 1) next = 2;
    else if (current == 2) next = 1;
  } else if (current == 1 || current == 2) {
    const int baseAlone = GetPermissionCellState(FindOrAddPermissionNode(FBaseSet, subModule), {}, constant, right);
    next = (baseAlone == 1 || baseAlone == 3) ? 3 : 4;
  } else if (current == 3) {
    next = 2;
  } else if (current == 4) {
    next = 1;
  }
  // Comes before any write, so a refusal leaves both the cell text and the XML as they were.
  CheckRoleChange(col, constant);
  if (next == current) return current;

  // Only the toggled right changes; the other half of the cell text is written back as it was
  // read.
  std::pair<int, int> updated = states;
  (right == pmAccess ? updated.first : updated.second) = next;
  FCells[static_cast<size_t>(col)][static_cast<size_t>(row)] = IntToStr(updated.first) + "," + IntToStr(updated.second);
  if (!FOverrideMode) {
    const TXMLNode set = ColumnSet(col);
    const TXMLNode node = FindOrAddPermissionNode(set, subModule);
    if (SetPermissionCellState(node, {}, constant, next, right)) {
      MarkModified(node);
      MarkModified(set);
      MarkModified(ParentRole(set));
      FChanged = true;
    }
  } else {
    const TXMLNode overrideNode = FindOrAddPermissionNode(FOverrideSet, subModule);
    // The base set is passed along for the combined state, but only the override node is marked as
    // modified.
    if (SetPermissionCellState(FindOrAddPermissionNode(FBaseSet, subModule), overrideNode, constant, next, right)) {
      MarkModified(overrideNode);
      FChanged = true;
    }
  }
  return next;
}

// Repeats the prompt until the name is unique among the shown columns or the user cancels; the
// rejected name is offered again. The comparison is case-sensitive. When renaming, the role's own
// set is left out, so confirming the old name is accepted.
bool TPermissionsEditor::AskRoleName(std::string& name, const TXMLNode& renamed) {
  for (;;) {
    if (!FPrompts.AskText(Translate(SCaptionNewRole), Translate(SPromptNewRole), name)) return false;
    bool duplicate = false;
    for (const TXMLNode& set : FRoleSets)
      if (!(renamed && set == renamed) && set.GetAttribute("name") == name) duplicate = true;
    if (!duplicate) return true;
    FPrompts.ShowError(Translate(SErrorDuplicateRoleName));
  }
}

bool TPermissionsEditor::NewRole() {
  std::string name;
  if (!AskRoleName(name)) return false;
  const TXMLDocument document = FRolesRoot.OwnerDocument();
  // Appended after the existing roles and given no permissionroleid; DeleteRole takes the missing
  // ID to mean that the service has never stored it.
  const TXMLNode role = FRolesRoot.AppendChild(document.CreateElement("qn:permissionrole", QuarnelNodeNamespaceURI));
  role.SetAttribute("name", name);
  role.SetAttribute("isdeleted", "0");
  role.SetAttribute("modified", "true");
  role.SetAttribute("sortorder", IntToStr(ColCount() + 1));
  role.SetAttribute("isdefault", "0");
  const TXMLNode set = role.AppendChild(document.CreateElement("qn:permissionset", QuarnelNodeNamespaceURI));
  set.SetAttribute("name", name);
  // ShownSets filters by these two attributes, so without them the new role would get no column.
  set.SetAttribute("permissionmoduleid", IntToStr(FModule));
  set.SetAttribute("permissionusertypeid", IntToStr(FUserType));
  set.SetAttribute("modified", "true");
  BuildGrid();
  FChanged = true;
  return true;
}

bool TPermissionsEditor::RenameRole(int col) {
  const TXMLNode set = ColumnSet(col);
  if (!set) return false;
  std::string name = set.GetAttribute("name");
  if (!AskRoleName(name, set)) return false;
  set.SetAttribute("name", name);
  MarkModified(set);
  // Set and role each carry the name: the grid reads the one on the set, the delete prompt the one
  // on the role.
  ParentRole(set).SetAttribute("name", name);
  MarkModified(ParentRole(set));
  BuildGrid();
  FChanged = true;
  return true;
}

bool TPermissionsEditor::DeleteRole(int col) {
  const TXMLNode set = ColumnSet(col);
  if (!set) return false;
  const TXMLNode role = ParentRole(set);
  const std::string id = role.GetAttribute("permissionroleid");
  // A role the service has never stored has no users and nothing to flag.
  const bool stored = !id.empty() && StrToIntDef(id, -1) >= 0;
  // The service is asked before the user is, so the confirmation appears only for a role that can
  // be deleted. An answer without a candelete attribute counts as a refusal.
  if (stored) {
    TQuarnelServer& session = Session();
    const std::string reply = session.SendRequest(
        "<qn:candeletepermissionrole xmlns:qn=\"quarnel-node-2.2\" permissionroleid=\"" + XMLEncode(id) + "\" />");
    const TXMLNode answer = session.ParseReply(reply, true);
    TXMLNode verdict = answer;
    // The attribute may sit on a nested element of the answer, so it is searched for when the top
    // node lacks it.
    if (verdict && !verdict.HasAttribute("candelete")) verdict = verdict.SelectSingleNode("descendant-or-self::*[@candelete]");
    if (!verdict || verdict.GetAttribute("candelete") != "1") throw EQuarnelError(Translate(SErrorCannotDeleteRole));
  }
  if (!FPrompts.ConfirmOKCancel(Format(Translate(SPromptDeleteRole), {role.GetAttribute("name")}))) return false;
  if (stored) {
    // A stored role stays in the tree, flagged, so that ChangedRolesXML can report the deletion;
    // ShownSets hides it from the grid. An unstored role is simply removed.
    role.SetAttribute("isdeleted", "1");
    role.SetAttribute("modified", "1");
  } else {
    role.ParentNode().RemoveChild(role);
  }
  BuildGrid();
  FChanged = true;
  return true;
}

// Returns the column where the role ends up, so the selection can follow it; a column that cannot
// move comes back unchanged. Moving column 3 gives it sort order 2 and its neighbour 3.
int TPermissionsEditor::MoveRoleLeft(int col) {
  if (col <= 1 || col >= ColCount()) return col;
  const TXMLNode moved = ColumnRole(col);
  const TXMLNode other = ColumnRole(col - 1);
  // InsertBefore takes the node from its old place, so no separate removal is needed. The node
  // order matters as well as sortorder, because the columns are rebuilt from the tree.
  moved.ParentNode().InsertBefore(moved, other);
  moved.SetAttribute("sortorder", IntToStr(col - 1));
  other.SetAttribute("sortorder", IntToStr(col));
  MarkModified(moved);
  MarkModified(other);
  BuildGrid();
  FChanged = true;
  return col - 1;
}

int TPermissionsEditor::MoveRoleRight(int col) {
  if (col < 1 || col >= ColCount() - 1) return col;
  const TXMLNode stays = ColumnRole(col);
  const TXMLNode next = ColumnRole(col + 1);
  // The right neighbour is put in front of the role, which has the same effect as moving the role
  // behind it.
  next.ParentNode().InsertBefore(next, stays);
  stays.SetAttribute("sortorder", IntToStr(col + 1));
  next.SetAttribute("sortorder", IntToStr(col));
  MarkModified(stays);
  MarkModified(next);
  BuildGrid();
  FChanged = true;
  return col + 1;
}

void TPermissionsEditor::MakeDefault(int col) {
  const TXMLNode chosen = ColumnSet(col);
  if (!chosen) return;
  // Clears the old default among the shown roles and sets the new one. Roles that already have the
  // right value are skipped, and so are others without the attribute, so that only real changes
  // are marked for sending.
  for (const TXMLNode& set : FRoleSets) {
    const TXMLNode role = ParentRole(set);
    const std::string wanted = set == chosen ? "1" : "0";
    if (set != chosen && role.GetAttribute("isdefault") != "1") continue;
    if (role.GetAttribute("isdefault") == wanted) continue;
    role.SetAttribute("isdefault", wanted);
    MarkModified(role);
    MarkModified(set);
  }
  BuildGrid();
  FChanged = true;
}

bool TPermissionsEditor::EnterEditMode() {
  // Offers an export of the present state before editing starts. Yes enters edit mode only if the
  // export completes, No enters it directly, and Cancel, a negative answer, leaves the mode as it
  // was.
  const int answer = FPrompts.AskYesNoCancel(Translate(SPromptSaveExcel));
  if (answer > 0) {
    if (ExportToExcel()) FEditMode = true;
  } else if (answer == 0) {
    FEditMode = true;
  }
  return FEditMode;
}

TPermissionActionStates TPermissionsEditor::UpdateActions(int col, int row) const {
  TPermissionActionStates states;
  const bool editable = !FReadOnly && FEditMode;
  const bool roleMode = !FOverrideMode;
  const bool permissionRow = row >= PermissionGridFixedRows && row < RowCount() &&
                             FRowSubModules[static_cast<size_t>(row)] == FRowSubModules[static_cast<size_t>(row - 1)];
  // Available only until edit mode is on; the changing actions become available after that.
  states.EditMode = !FReadOnly && !FEditMode;
  states.ToggleAccess = states.ToggleGrant = editable && col > 0 && permissionRow;
  states.NewRole = editable && roleMode;
  states.EditRoleProperties = states.DeleteRole = editable && roleMode && col > 0;
  states.MoveLeft = editable && roleMode && col > 1;
  states.MoveRight = editable && roleMode && col > 0 && col < ColCount() - 1;
  states.MakeDefault = editable && roleMode && col > 0 && !ColumnIsDefault(col);
  const TXMLNode role = ColumnRole(col);
  // Needs neither edit mode nor write access, but it needs a role with an ID. The override column
  // has no role, so the action stays off there.
  states.ViewAuditLog = col > 0 && role && !role.GetAttribute("permissionroleid").empty();
  return states;
}

// ---- Leaving ------------------------------------------------------------------------------------

std::string TPermissionsEditor::ChangedRolesXML() const {
  if (!FRolesRoot) return {};
  // Works on a deep copy, because the pruning below would otherwise take the unchanged roles out
  // of the grid's own tree.
  const TXMLNode copy = FRolesRoot.CloneNode(true);
  for (TXMLNode role = copy.FirstChild(); role;) {
    // Fetched before the removal, since a removed node no longer leads to its siblings.
    const TXMLNode next = role.NextSibling();
    // Any value of the attribute counts, so the "1" written by DeleteRole works like the "true"
    // written elsewhere.
    if (role.NodeType() != NODE_ELEMENT ||
        (role.NodeName() == "qn:permissionrole" && !role.HasAttribute("modified")))
      copy.RemoveChild(role);
    role = next;
  }
  return copy.Xml();
}

void TPermissionsEditor::SaveRoles() {
  if (FOverrideMode) return;
  TQuarnelServer& session = Session();
  std::string reply;
  session.SendUpdate(ChangedRolesXML(), reply);
  session.ParseReply(reply);
}

bool TPermissionsEditor::Finish() {
  if (FOverrideMode) return true;
  // The lock is checked again just before saving; if it no longer holds, nothing is sent and the
  // result is false.
  if (!FLock->CheckLock()) return false;
  SaveRoles();
  return true;
}

std::string TPermissionsEditor::GetPermissionSetXML() const { return FOverrideSet ? FOverrideSet.Xml() : std::string(); }

// Gives the style sheet the same structure in both modes: in role mode the whole role tree, in
// override mode a single made-up role holding the effective set.
std::string TPermissionsEditor::ExportSourceXML() const {
  if (!FOverrideMode) return FRolesRoot ? FRolesRoot.Xml() : std::string();
  // Built with the DOM: the user's name and the set reach the wrapper as data, never as markup.
  const TXMLNode effective = BuildEffectivePermissionSet(FBaseSet, FOverrideSet);
  const TXMLNode roles = LoadXML("<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" />");
  const TXMLDocument document = roles.OwnerDocument();
  const TXMLNode role = roles.AppendChild(document.CreateElement("qn:permissionrole", QuarnelNodeNamespaceURI));
  for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
           {"permissionroleid", "1"}, {"name", FOverrideUserName}, {"permissionsetid", "1"}, {"isdeleted", "0"},
           {"originalroletypeid", "0"}, {"sortorder", "1"}, {"isdefault", "0"}})
    role.SetAttribute(name, value);
  const TXMLNode set = role.AppendChild(document.CreateElement("qn:permissionset", QuarnelNodeNamespaceURI));
  if (effective) {
    for (const TXMLNode& attribute : effective.Attributes()) set.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    // The children belong to another document, so each is imported with its whole subtree before
    // it is appended.
    for (const TXMLNode& child : effective.ChildNodes()) set.AppendChild(document.ImportNode(child, true));
  }
  return roles.Xml();
}

// Returns false only when the user chooses no file; other failures are raised as exceptions, so
// EnterEditMode is not passed a false success.
bool TPermissionsEditor::ExportToExcel() {
  std::string fileName;
  if (!FPrompts.ChooseSaveFile(SPermissionsExportFilter, "xls", fileName)) return false;
  // Tested before the transformation, so a file open elsewhere is reported before any work is
  // done.
  CheckExportFileFree(fileName, std::string(ClassName()));
  const TXMLNode source = LoadXML(ExportSourceXML());
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + PermissionRolesStylesheet).CreateProcessor();
  const TXMLNode definitions = Definitions();
  if (definitions) processor.AddParameter("GPermissionsINI", TXSLValue(definitions));
  // Module and user type are passed only for an override; in role mode both parameters are empty
  // text.
  processor.AddParameter("GPermissionModuleID",
                         TXSLValue(FOverrideMode ? FBaseSet.GetAttribute("permissionmoduleid") : std::string()));
  processor.AddParameter("GPermissionUserTypeID",
                         TXSLValue(FOverrideMode ? FBaseSet.GetAttribute("permissionusertypeid") : std::string()));
  WriteWorkbookFile(processor.Transform(source), fileName);
  ShellOpen(fileName);
  return true;
}

int TPermissionsEditor::HelpContext() const { return FOverrideMode ? 3114 : RoleHelpContext(FModule, FUserType); }
