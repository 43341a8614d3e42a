#include <gtest/gtest.h>

#include <filesystem>

#include "client/admin/UnitPermissionsEditor.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/sheet/Workbook.h"
#include "tests/client/admin/AdminTestSupport.h"
#include "tools/localservice/LocalStore.h"

using namespace admin_test;

namespace {

class PermissionsEditorTest : public ::testing::Test {
protected:
  // SetEditMode switches the mode directly, without the question that EnterEditMode asks, so it
  // uses up no queued answer. The editor works with the fixture's own Prompts object, which is why
  // answers queued after this call still reach it.
  std::unique_ptr<TPermissionsEditor> Open(bool editMode = true) {
    auto editor = std::make_unique<TPermissionsEditor>(Prompts);
    EXPECT_TRUE(editor->BeginEditRoles());
    editor->SetEditMode(editMode);
    return editor;
  }
  // Column 0 holds the row captions and row 0 the role names, so the search starts at column 1. It
  // covers only the selected tab and compares the exact case. Columns move when roles are added,
  // moved or deleted, so tests look them up again each time.
  static int ColumnOf(const TPermissionsEditor& editor, const std::string& name) {
    for (int c = 1; c < editor.ColCount(); ++c)
      if (editor.Cell(c, 0) == name) return c;
    return -1;
  }
  // Heading rows carry the right number -1, so passing -1 finds the heading of a sub-module. Row 0
  // must be skipped: it reports sub-module 0 and right -1 as well and would be taken for the
  // heading of sub-module 0.
  static int RowOf(const TPermissionsEditor& editor, int subModule, int permissionEnum) {
    for (int r = 1; r < editor.RowCount(); ++r)
      if (editor.RowSubModule(r) == subModule && editor.RowEnum(r) == permissionEnum) return r;
    return -1;
  }
  static std::vector<std::string> Columns(const TPermissionsEditor& editor) {
    std::vector<std::string> names;
    for (int c = 1; c < editor.ColCount(); ++c) names.push_back(editor.Cell(c, 0));
    return names;
  }
  // Reads the XML and not the grid, so it also reaches roles on other tabs and roles marked as
  // deleted. "(none)" means that the role is not there; an attribute that is not there reads as an
  // empty string.
  static std::string Attribute(const TPermissionsEditor& editor, const std::string& roleId, const char* name) {
    const TXMLNode role = editor.RolesRoot().SelectSingleNode("qn:permissionrole[@permissionroleid = '" + roleId + "']");
    return role ? role.GetAttribute(name) : "(none)";
  }

  // Editors are created inside the test bodies, so they are gone before these two members, which
  // they use, are destroyed.
  TAdminWorld World;
  TScriptedEditorPrompts Prompts;
};

TEST_F(PermissionsEditorTest, TabsShowTheirRolesAndCellStates) {
  auto editor = Open(false);
  EXPECT_EQ(editor->OwnRoleID(), "1");
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Administrator", "Buyer", "Supplier Manager"}));
  const int buyer = ColumnOf(*editor, "Buyer");
  EXPECT_TRUE(editor->ColumnIsDefault(buyer));
  // A cell holds the access state and then the grant state, 1 for yes and 2 for no. Buyer has
  // access 1023, bits 0 to 9, and grant 3, bits 0 and 1. Right 0 is in both and reads "1,1"; right
  // 5 is only in the first and reads "1,2". A heading has no state and reads "0,0".
  EXPECT_EQ(editor->Cell(buyer, RowOf(*editor, 0, 0)), "1,1");
  EXPECT_EQ(editor->Cell(buyer, RowOf(*editor, 0, 5)), "1,2");
  EXPECT_EQ(editor->Cell(buyer, RowOf(*editor, 0, -1)), "0,0");
  EXPECT_EQ(editor->Cell(0, 1), "Sub 0");
  EXPECT_EQ(editor->Cell(0, 2), "   P101");
  // The first argument is the user type and the second the module, so this is module 1 as bidders
  // have it.
  editor->SelectTab(1, 1);
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Project Bidder", "Project Spectator"}));
  editor->SelectTab(0, 4);
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Scorecard Author"}));
}

TEST_F(PermissionsEditorTest, RowsFollowVisibilityAndChildModules) {
  auto editor = Open(false);
  editor->SetDefinitions(permission_test::QnElement(
      "<qn:permissiondefinitions>"
      "<qn:permissionmodule permissionmoduleid=\"1\" permissionusertypeid=\"0\">"
      "<qn:permissionsubmodule permissionsubmoduleid=\"5\" name=\"Project\">"
      "<qn:permission enum=\"0\" name=\"a\"/><qn:permission enum=\"1\" name=\"b\" visible=\"false\"/>"
      "<qn:permission enum=\"2\" name=\"c\" visible=\"true\"/></qn:permissionsubmodule>"
      "<qn:permissionsubmodule permissionsubmoduleid=\"6\" name=\"Hidden\">"
      "<qn:permission enum=\"0\" name=\"d\" visible=\"false\"/></qn:permissionsubmodule>"
      // A bidder's sub-module: not one a sponsor's project module shows.
      "<qn:permissionsubmodule permissionsubmoduleid=\"11\" name=\"Bidder\">"
      "<qn:permission enum=\"0\" name=\"f\"/></qn:permissionsubmodule>"
      "<qn:childpermissionmodule permissionmoduleid=\"2\" permissionusertypeid=\"0\"/>"
      "</qn:permissionmodule>"
      "<qn:permissionmodule permissionmoduleid=\"2\" permissionusertypeid=\"0\">"
      "<qn:permissionsubmodule permissionsubmoduleid=\"8\" name=\"Questionnaire\">"
      "<qn:permission enum=\"3\" name=\"e\" visible=\"1\"/></qn:permissionsubmodule>"
      "</qn:permissionmodule></qn:permissiondefinitions>"));
  editor->SelectTab(0, 1);
  // Row 0 is the fixed row. In sub-module 5, right 0 has no visible attribute and is shown, right
  // 1 is hidden and right 2 is shown. Sub-module 6 loses its heading too, because its only right
  // is hidden. Sub-module 8 comes in through the child module, where "1" counts as visible just as
  // "true" does.
  const std::vector<std::pair<int, int>> expected = {{0, -1}, {5, -1}, {5, 0}, {5, 2}, {8, -1}, {8, 3}};
  // Stops here when the count differs, because the loop uses the grid's row count to index the
  // expected list.
  ASSERT_EQ(editor->RowCount(), static_cast<int>(expected.size()));
  for (int r = 0; r < editor->RowCount(); ++r) {
    EXPECT_EQ(editor->RowSubModule(r), expected[static_cast<size_t>(r)].first) << r;
    EXPECT_EQ(editor->RowEnum(r), expected[static_cast<size_t>(r)].second) << r;
  }
  // Row 4 is the heading of sub-module 8, the first row that comes from the child module.
  EXPECT_EQ(editor->FirstChildRow(), 4);
  // The second fixed row names the sub-module at the top, except while a header row is at the top.
  EXPECT_EQ(editor->StickyHeaderText(2), "Sub 5");
  // Row 4 is itself a heading, so repeating its name above it would show it twice. At row 5 the
  // heading has scrolled away and the name comes back.
  EXPECT_EQ(editor->StickyHeaderText(4), "");
  EXPECT_EQ(editor->StickyHeaderText(5), "Sub 8");
}

TEST_F(PermissionsEditorTest, RoleModeTogglesAlternateAndMarkTheRole) {
  auto editor = Open(false);
  const int buyer = ColumnOf(*editor, "Buyer");
  const int row = RowOf(*editor, 0, 0);
  // Outside edit mode a toggle is refused with an exception, not silently ignored.
  EXPECT_THROW(editor->TogglePermission(buyer, row, pmAccess), EQuarnelError);
  // The answer -1 cancels and leaves the editor in view mode; 0 goes on into edit mode without an
  // export.
  Prompts.YesNoCancel = {-1, 0};
  EXPECT_FALSE(editor->EnterEditMode());
  EXPECT_TRUE(editor->EnterEditMode());
  // A heading row cannot be toggled: the call gives 0 and must not count as a change.
  EXPECT_EQ(editor->TogglePermission(buyer, RowOf(*editor, 0, -1), pmAccess), 0);
  EXPECT_FALSE(editor->Changed());
  // Access and grant toggle separately. The cell goes from "1,1" to "2,1" here, to "2,2" with the
  // grant, and to "1,2" when access comes back.
  EXPECT_EQ(editor->TogglePermission(buyer, row, pmAccess), 2);
  EXPECT_EQ(editor->Cell(buyer, row), "2,1");
  EXPECT_EQ(editor->TogglePermission(buyer, row, pmGrant), 2);
  EXPECT_EQ(editor->TogglePermission(buyer, row, pmAccess), 1);
  EXPECT_EQ(editor->Cell(buyer, row), "1,2");
  EXPECT_TRUE(editor->Changed());
  // A change marks the permission element, its set and its role. The marks on the way up matter
  // because a save picks whole roles by them; the administrator's role, which was not touched,
  // must stay unmarked.
  const TXMLNode set = editor->ColumnSet(buyer);
  EXPECT_EQ(set.GetAttribute("modified"), "true");
  EXPECT_EQ(set.ParentNode().GetAttribute("modified"), "true");
  EXPECT_EQ(set.SelectSingleNode("qn:permission[@permissionsubmoduleid = 0]").GetAttribute("modified"), "true");
  EXPECT_EQ(Attribute(*editor, "1", "modified"), "");
}

TEST_F(PermissionsEditorTest, RefusalsLeaveTheGridAsItWas) {
  auto editor = Open();
  // Three different reasons for a refusal, each with its own message: the role is the
  // administrator's own, the role holds rights the administrator cannot grant, or the
  // administrator lacks this one right.
  struct TCase {
    const char* Role;
    int SubModule;
    const char* Message;
  } cases[] = {
      {"Administrator", 0, "You cannot modify the permissions of your own system role."},
      // Its rights include supplier administration, which the administrator cannot grant.
      {"Supplier Manager", 13, "You cannot modify the permissions of this role."},
      {"Buyer", 14, "You do not have the access required to change this permission."},
  };
  for (const TCase& c : cases) {
    const int col = ColumnOf(*editor, c.Role);
    const int row = RowOf(*editor, c.SubModule, 0);
    // The cell text is kept so that the test can show that the refused toggle changed nothing
    // before it threw.
    const std::string before = editor->Cell(col, row);
    try {
      editor->TogglePermission(col, row, pmAccess);
      ADD_FAILURE() << c.Role << " was changed";
    } catch (const EQuarnelError& error) {
      EXPECT_EQ(error.what(), std::string(c.Message)) << c.Role;
    }
    EXPECT_EQ(editor->Cell(col, row), before) << c.Role;
  }
  EXPECT_FALSE(editor->Changed());
  // The space after the name matters: without it the search would also find a longer element name
  // that begins the same way, such as qn:permissionroles.
  EXPECT_TRUE(editor->ChangedRolesXML().find("qn:permissionrole ") == std::string::npos);
}

TEST_F(PermissionsEditorTest, OverrideTogglesSwitchBetweenInheritedAndExplicit) {
  // The role grants kinds 0 and 2; the override already decides kind 3 as granted (the role denies it)
  // and kind 2 as granted (what the role says anyway).
  const std::string base =
      permission_test::WithQn(permission_test::SetXml("qn:permissionset", "30", 0, 0, {{0, permission_test::Bits({0, 2})}}));
  const std::string over = permission_test::WithQn(permission_test::SetXml("qn:permissionset", "ov", 0, 0,
                              {{0, permission_test::Bits({2, 3}), 0, permission_test::Bits({2, 3}), 0}}));
  auto editor = std::make_unique<TPermissionsEditor>(Prompts);
  editor->SetOverrideUserName("Pat O'Neil");
  // The role's own set comes first and the user's override second. The grid then has one column of
  // states beside the captions.
  editor->BeginEditPermissionSet(base, over);
  ASSERT_EQ(editor->ColCount(), 2);
  EXPECT_EQ(editor->Cell(0, 0), "Pat O'Neil");
  EXPECT_EQ(editor->Cell(1, 0), "Override Permissions");
  // Here 1 and 2 are an explicit yes and no, while 3 and 4 are a yes and no inherited from the
  // role. A toggle on an inherited state sets the opposite explicitly, and a toggle on an explicit
  // state goes back to the role. Right 0, granted by the role, goes 3, 2, 3; right 2, explicitly
  // granted although the role grants it too, goes 1, 3, 2.
  struct TCase {
    int Enum;
    int Right;
    std::vector<int> States;  // the state before and after each toggle
  } cases[] = {
      {0, pmAccess, {3, 2, 3}},
      {1, pmAccess, {4, 1, 4}},
      {2, pmAccess, {1, 3, 2}},
      {3, pmAccess, {1, 4, 1}},
      {1, pmGrant, {4, 1, 4}},
  };
  for (const TCase& c : cases) {
    const int row = RowOf(*editor, 0, c.Enum);
    // Reads the state from the cell text each time, so the value returned by the toggle and the
    // grid are checked against each other.
    const auto state = [&] {
      const auto states = TPermissionsEditor::CellStates(editor->Cell(1, row));
      return c.Right == pmAccess ? states.first : states.second;
    };
    EXPECT_EQ(state(), c.States[0]) << c.Enum;
    for (size_t i = 1; i < c.States.size(); ++i) {
      EXPECT_EQ(editor->TogglePermission(1, row, c.Right), c.States[i]) << c.Enum << " step " << i;
      EXPECT_EQ(state(), c.States[i]) << c.Enum << " step " << i;
    }
  }
  EXPECT_TRUE(editor->Changed());
  // The override now decides kind 2 as denied and kind 3 as granted; the role is untouched.
  const TXMLNode result = LoadXML(editor->GetPermissionSetXML());
  EnsureQnSelection(result);
  const TXMLNode node = result.SelectSingleNode("qn:permission[@permissionsubmoduleid = 0]");
  // The mask tells which rights the override decides, and the value tells how. Mask bits 2 and 3
  // with value bit 3 alone mean that right 2 is denied and right 3 granted. Rights 0 and 1 ended
  // as inherited, so they are in neither.
  EXPECT_EQ(ParsePermissionMask(node.GetAttribute("accesspermissionsmask")), permission_test::Bits({2, 3}));
  EXPECT_EQ(ParsePermissionMask(node.GetAttribute("accesspermissions")), permission_test::Bits({3}));
  EXPECT_EQ(node.GetAttribute("modified"), "true");
}

TEST_F(PermissionsEditorTest, OverrideModeOnSystemRightsSkipsWhatTheAdministratorLacks) {
  const std::string base = permission_test::WithQn(permission_test::SetXml("qn:permissionset", "30", 0, 0, {}));
  // Role mode does list right 0 of sub-module 14. This shows that the row missing below is left
  // out by override mode and not by the definitions.
  auto roles = Open(false);
  EXPECT_GT(RowOf(*roles, 14, 0), 0);
  auto editor = std::make_unique<TPermissionsEditor>(Prompts);
  // An empty second text means that the user has no override yet, so the editor makes a new set
  // from the role's.
  editor->BeginEditPermissionSet(base, "");
  // Of sub-module 14 the administrator holds only the portal right (1502): its row and the
  // sub-module's heading stay, the right it lacks (1501) is skipped.
  EXPECT_EQ(RowOf(*editor, 14, 0), -1);
  EXPECT_GT(RowOf(*editor, 14, 1), 0);
  EXPECT_GT(RowOf(*editor, 14, -1), 0);
  EXPECT_GT(RowOf(*editor, 0, 0), 0);
  // A new override set takes the base set's identity attributes and a temporary id.
  const TXMLNode created = LoadXML(editor->GetPermissionSetXML());
  EXPECT_EQ(created.GetAttribute("permissionmoduleid"), "0");
  EXPECT_FALSE(created.GetAttribute("permissionsetid").empty());
}

TEST(PermissionCellClicks, OnlyTheTwoImageAreasCount) {
  // The cell is 100 wide and 20 high with images of 16. Their centres lie at a quarter and three
  // quarters of the width, 25 and 75, and at half the height, 10. With 8 to each side the areas
  // are 17 to 33 and 67 to 83 across and 2 to 18 down. The edges count as inside, so 17 and 83 hit
  // while 16 and 84 miss.
  struct TCase {
    int X, Y, Expected;
  } cases[] = {
      {17, 2, 0}, {33, 18, 0}, {25, 10, 0},  {16, 10, -1}, {34, 10, -1}, {67, 10, 1},
      {83, 10, 1}, {84, 10, -1}, {25, 1, -1}, {25, 19, -1}, {50, 10, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PermissionCellHit(0, 0, 100, 20, 16, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
  // The same hit in a cell that does not start at 0: the centre of the first image is 200 + 25
  // across and 40 + 10 down.
  EXPECT_EQ(PermissionCellHit(200, 40, 300, 60, 16, 225, 50), 0);
}

TEST_F(PermissionsEditorTest, NewRolesNeedANameUniqueInItsExactCase) {
  auto editor = Open();
  // The first name is taken, so the editor reports the error and asks again, which uses the second
  // answer. "buyer" passes because it differs from "Buyer" in case.
  Prompts.Texts = {{true, "Buyer"}, {true, "buyer"}};
  ASSERT_TRUE(editor->NewRole());
  EXPECT_EQ(Prompts.Errors, std::vector<std::string>({"A role with this name already exists.  Please try again."}));
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Administrator", "Buyer", "Supplier Manager", "buyer"}));
  // The new role is added at the right end. It has no id until the service has stored it, and it
  // takes its user type from the selected tab.
  const TXMLNode role = editor->ColumnRole(4);
  EXPECT_EQ(role.GetAttribute("sortorder"), "5");  // three roles shown, plus two
  EXPECT_FALSE(role.HasAttribute("permissionroleid"));
  EXPECT_EQ(role.GetAttribute("isdefault"), "0");
  EXPECT_EQ(editor->ColumnSet(4).GetAttribute("permissionusertypeid"), "0");
  // A rename compares with the other roles only: another role's name is refused, the role's
  // own name (also in another case) is not; Cancel changes nothing.
  Prompts.Texts = {{true, "Administrator"}, {false, ""}};
  // The first answer is refused and the second cancels, so the rename gives false and one more
  // error is recorded.
  EXPECT_FALSE(editor->RenameRole(ColumnOf(*editor, "Buyer")));
  EXPECT_EQ(Prompts.Errors.size(), 2u);
  Prompts.Texts = {{true, "Supplier Manager"}, {true, "Buyer"}};
  // "Buyer" is accepted as the role's own name although a role "buyer" exists, since the
  // comparison minds the case. The refused first answer raises the error count to three.
  EXPECT_TRUE(editor->RenameRole(ColumnOf(*editor, "Buyer")));
  EXPECT_EQ(Prompts.Errors.size(), 3u);
  EXPECT_EQ(Attribute(*editor, "3", "name"), "Buyer");
  Prompts.Texts = {{true, "Purchasing"}};
  EXPECT_TRUE(editor->RenameRole(ColumnOf(*editor, "Buyer")));
  EXPECT_EQ(Attribute(*editor, "3", "name"), "Purchasing");
  // A rename touches no right, yet the role's permission set is marked as modified too.
  EXPECT_EQ(editor->ColumnSet(ColumnOf(*editor, "Purchasing")).GetAttribute("modified"), "true");
}

TEST_F(PermissionsEditorTest, MovesRenumberOnlyTheTwoRolesAndOneDefaultRemains) {
  auto editor = Open();
  // The result is the role's new column. Roles 4 and 3 trade places and now have sort orders 2 and
  // 3.
  EXPECT_EQ(editor->MoveRoleLeft(3), 2);
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Administrator", "Supplier Manager", "Buyer"}));
  EXPECT_EQ(Attribute(*editor, "4", "sortorder"), "2");
  EXPECT_EQ(Attribute(*editor, "3", "sortorder"), "3");
  EXPECT_EQ(Attribute(*editor, "1", "sortorder"), "1");
  // A role that did not take part keeps its number and stays unmarked, so a save does not send it.
  EXPECT_EQ(Attribute(*editor, "1", "modified"), "");
  // Column numbers follow the present order: column 1 is the Administrator, who trades places with
  // the Supplier Manager.
  EXPECT_EQ(editor->MoveRoleRight(1), 2);
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Supplier Manager", "Administrator", "Buyer"}));
  EXPECT_EQ(Attribute(*editor, "1", "sortorder"), "2");
  EXPECT_EQ(Attribute(*editor, "4", "sortorder"), "1");

  // The action is off for Buyer because it is already the default.
  EXPECT_FALSE(editor->UpdateActions(ColumnOf(*editor, "Buyer"), 2).MakeDefault);
  editor->MakeDefault(ColumnOf(*editor, "Supplier Manager"));
  int defaults = 0;
  for (int c = 1; c < editor->ColCount(); ++c) defaults += editor->ColumnIsDefault(c) ? 1 : 0;
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(Attribute(*editor, "3", "isdefault"), "0");
  // The role that loses the default must be marked as well; otherwise a save would send the new
  // default and leave the old one standing.
  EXPECT_EQ(Attribute(*editor, "3", "modified"), "true");
  // The bidder's default of the same module is another tab's.
  EXPECT_EQ(Attribute(*editor, "2", "isdefault"), "1");
}

TEST_F(PermissionsEditorTest, DeletingAskTheServiceOnlyForStoredRoles) {
  auto editor = Open();
  World.Service->ClearRequests();
  try {
    // The service is asked before the user is. It refuses here, so no confirmation may appear,
    // which the empty list of questions below shows.
    editor->DeleteRole(ColumnOf(*editor, "Administrator"));
    ADD_FAILURE() << "a role in use was deleted";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), "You cannot delete a role that users are currently assigned to.");
  }
  EXPECT_TRUE(Prompts.Asked.empty());
  // Supplier Manager is tried twice: the first answer declines and the role stays, the second
  // deletes it.
  Prompts.Confirmations = {false, true};
  EXPECT_FALSE(editor->DeleteRole(ColumnOf(*editor, "Supplier Manager")));
  EXPECT_EQ(Prompts.Asked.back(), "Are you sure you want to delete the role \"Supplier Manager\"?");
  EXPECT_TRUE(editor->DeleteRole(ColumnOf(*editor, "Supplier Manager")));
  // A stored role stays in the XML with a deletion mark, so that the save can tell the service
  // about it, and only its column goes.
  EXPECT_EQ(Attribute(*editor, "4", "isdeleted"), "1");
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Administrator", "Buyer"}));
  // One question each for the Administrator, the declined attempt and the confirmed one: the
  // answer is not remembered between attempts.
  EXPECT_EQ(World.RequestsOf("candeletepermissionrole").size(), 3u);

  Prompts.Texts = {{true, "Temporary"}};
  ASSERT_TRUE(editor->NewRole());
  World.Service->ClearRequests();
  Prompts.Confirmations = {true};
  EXPECT_TRUE(editor->DeleteRole(ColumnOf(*editor, "Temporary")));
  EXPECT_TRUE(World.RequestsOf("candeletepermissionrole").empty());
  // The service has never heard of this role, so its element is removed outright instead of being
  // marked.
  EXPECT_FALSE(editor->RolesRoot().SelectSingleNode("qn:permissionrole[@name = 'Temporary']"));
}

TEST_F(PermissionsEditorTest, FinishSendsOnlyChangedRolesAndKeepsThemWhenTheSaveFails) {
  {
    // This editor lives in an inner block and is destroyed before the second one opens, so the
    // checks at the end see what the service stored and not what is left in memory.
    auto editor = Open();
    EXPECT_EQ(editor->TogglePermission(ColumnOf(*editor, "Buyer"), RowOf(*editor, 0, 5), pmAccess), 2);
    Prompts.Texts = {{true, "Auditor"}};
    ASSERT_TRUE(editor->NewRole());
    Prompts.Confirmations = {true};
    ASSERT_TRUE(editor->DeleteRole(ColumnOf(*editor, "Supplier Manager")));
    // Making the new role the default also takes the default from Buyer, which has already been
    // changed by the toggle above.
    editor->MakeDefault(ColumnOf(*editor, "Auditor"));

    const TXMLNode sent = LoadXML(editor->ChangedRolesXML());
    std::vector<std::string> names;
    // Siblings that are not elements, such as white space, are passed over. Supplier Manager has
    // to be in the list although its column is gone, since its deletion must be sent.
    for (TXMLNode role = sent.FirstChild(); role; role = role.NextSibling())
      if (role.NodeType() == NODE_ELEMENT) names.push_back(role.GetAttribute("name"));
    EXPECT_EQ(names, std::vector<std::string>({"Buyer", "Supplier Manager", "Auditor"}));

    // The queued error answers the next save. The marks must outlive that failure, because a
    // second save finds its roles by them.
    World.Service->PushStatusHead(TLocalService::ErrorHead("The roles could not be saved."));
    EXPECT_THROW(editor->SaveRoles(), EQuarnelError);
    EXPECT_TRUE(editor->Changed());
    EXPECT_EQ(Attribute(*editor, "3", "modified"), "true");
    // Requests of the failed save are dropped, so the single update counted below is the one sent
    // by Finish.
    World.Service->ClearRequests();
    EXPECT_TRUE(editor->Finish());
    const std::vector<std::string> updates = World.RequestsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].find("Administrator"), std::string::npos);
    EXPECT_NE(updates[0].find("Auditor"), std::string::npos);
  }
  // Reloaded: the new role has an id and is the default, the deleted one is gone, the bit is off.
  auto editor = Open(false);
  EXPECT_EQ(Columns(*editor), std::vector<std::string>({"Administrator", "Buyer", "Auditor"}));
  const TXMLNode auditor = editor->ColumnRole(ColumnOf(*editor, "Auditor"));
  EXPECT_TRUE(IsIntegerText(auditor.GetAttribute("permissionroleid")));
  EXPECT_TRUE(editor->ColumnIsDefault(ColumnOf(*editor, "Auditor")));
  EXPECT_FALSE(editor->ColumnIsDefault(ColumnOf(*editor, "Buyer")));
  // Access was switched off above, and right 5 was never grantable for Buyer, so both states are
  // 2.
  EXPECT_EQ(editor->Cell(ColumnOf(*editor, "Buyer"), RowOf(*editor, 0, 5)), "2,2");
  EXPECT_EQ(editor->RolesRoot().SelectSingleNode("qn:permissionrole[@modified]"), TXMLNode());
}

TEST_F(PermissionsEditorTest, RequestValuesAreEscaped) {
  // The quote would end the attribute early if the value were pasted in as it stands, and "evil"
  // would become an attribute of its own. The name is set before opening because the load request
  // already carries it.
  GQuarnelServer->SetSubdomain("acme\" evil=\"1");
  auto editor = Open();
  const std::vector<std::string> loads = World.RequestsOf("permissionroles");
  ASSERT_FALSE(loads.empty());
  // Parsing the request proves more than a text search would: it has to be well-formed and give
  // back the very same value.
  const TXMLNode request = LoadXML(loads.back());
  EXPECT_EQ(request.GetAttribute("subdomain"), "acme\" evil=\"1");
  EXPECT_FALSE(request.HasAttribute("evil"));
}

TEST_F(PermissionsEditorTest, AnotherUsersLockOpensReadOnly) {
  // The lock has to be in the store before the editor opens, so that opening runs into it and puts
  // the question whose answer is scripted on the next line.
  World.Service->Store().Lock("grant", ultPermissionRoles, "7", "elsewhere", "43");
  World.LockUI.Answers = {lcReadOnly};
  auto editor = std::make_unique<TPermissionsEditor>(Prompts);
  // Choosing read-only still opens the editor, so the call gives true and ReadOnly tells the
  // difference.
  ASSERT_TRUE(editor->BeginEditRoles());
  EXPECT_TRUE(editor->ReadOnly());
  const int buyer = ColumnOf(*editor, "Buyer");
  // Everything that would change the roles is off, while exporting and viewing the audit log only
  // read and stay on.
  const TPermissionActionStates states = editor->UpdateActions(buyer, 2);
  EXPECT_FALSE(states.EditMode);
  EXPECT_FALSE(states.ToggleAccess);
  EXPECT_FALSE(states.NewRole);
  EXPECT_TRUE(states.Export);
  EXPECT_TRUE(states.ViewAuditLog);
  try {
    // The toggle is also called directly, because the refusal must not depend on the disabled
    // action alone.
    editor->TogglePermission(buyer, RowOf(*editor, 0, 0), pmAccess);
    ADD_FAILURE();
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(),
                 "You cannot make any changes, because another user currently has ownership of the editor.");
  }
  // Cancel in the lock dialog does not open the editor.
  World.LockUI.Answers = {lcCancel};
  TPermissionsEditor declined(Prompts);
  EXPECT_FALSE(declined.BeginEditRoles());
}

TEST_F(PermissionsEditorTest, ExportsWriteAWorkbookAndQuoteNamesAsData) {
  const std::string file = GDataFolder + "roles.xls";
  auto editor = Open(false);
  // The answer 1 asks for an export before editing. The first file name is empty, which stands for
  // a cancelled save dialog, and edit mode is then not entered either. The second time the file is
  // written and edit mode follows.
  Prompts.YesNoCancel = {1, 1};
  Prompts.Files = {"", file};
  EXPECT_FALSE(editor->EnterEditMode());
  EXPECT_TRUE(editor->EnterEditMode());
  // Only the export that was completed opens its file.
  EXPECT_EQ(World.Opened.size(), 1u);
  TSheetWorkbook book;
  book.LoadFromFile(file);
  ASSERT_GE(book.SheetCount(), 2);
  const TSheetWorksheet& system = book.Sheet(0);
  EXPECT_EQ(system.Name(), "Sponsor - System-wide");
  EXPECT_EQ(system.RawText(1, 0), "Administrator");
  EXPECT_EQ(system.RawText(1, 1), "Access");
  // Cells are given as column, then row. Each role takes two columns, access and grant, so
  // Administrator has 1 and 2 and Buyer 3 and 4. The rights start in row 2, which puts P106, the
  // sixth, in row 7.
  EXPECT_EQ(system.RawText(0, 2), "Sub 0: P101");
  // Buyer: access 1023 and grant 3 in sub-module 0, so P106 is held but not grantable.
  EXPECT_EQ(system.RawText(3, 7), "+");
  EXPECT_EQ(system.RawText(4, 7), "-");

  auto override = std::make_unique<TPermissionsEditor>(Prompts);
  // The name holds a quote, an ampersand and angle brackets, so it survives only if it is escaped
  // when it is written into the XML.
  override->SetOverrideUserName("Ann \"A&B\" <Admin>");
  override->BeginEditPermissionSet(permission_test::WithQn(permission_test::SetXml("qn:permissionset", "30", 0, 0, {{0, 5}})),
                                   "");
  const TXMLNode roles = LoadXML(override->ExportSourceXML());
  EnsureQnSelection(roles);
  const TXMLNode role = roles.SelectSingleNode("qn:permissionrole");
  ASSERT_TRUE(role);
  EXPECT_EQ(role.GetAttribute("name"), "Ann \"A&B\" <Admin>");
  // With no override given, the exported access value is the role's own, 5.
  EXPECT_EQ(role.SelectSingleNode("qn:permissionset/qn:permission").GetAttribute("accesspermissions"), "5");
  Prompts.Files = {GDataFolder + "override.xls"};
  EXPECT_TRUE(override->ExportToExcel());
  // The help topic depends on how the editor was opened, for an override or for roles.
  EXPECT_EQ(override->HelpContext(), 3114);
  EXPECT_EQ(editor->HelpContext(), 4605);
}

}  // namespace
