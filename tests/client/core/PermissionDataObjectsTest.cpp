// The typed permission objects: mask properties, sets and their entries, roles, and a user's
// permissions tested against roles.

#include <gtest/gtest.h>

#include "PermissionTestSupport.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVPermissions.h"

using namespace permission_test;

namespace {

// Builds the permission objects from small XML fragments and checks how a permission number is
// resolved. In the numbers used here the hundreds choose the submodule and the last two digits the
// bit: 501 is submodule 4, bit 0, and 603 is submodule 5, bit 2. Masks are tested first, then
// sets, roles and a user's permissions, each level resting on the one before. Objects come from
// the factory in a unique_ptr, and references taken from them are valid only while that owner
// lives.
class PermissionDataObjectsTest : public ::testing::Test {
protected:
  TPermissionWorld World;

  template <class T>
  static std::unique_ptr<T> Make(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<T>(WithQn(xml), true);
  }
  // A single role with id 3, granting access to 501 and 502 (submodule 4, bits 0 and 1) and to 603
  // (submodule 5, bit 2). No grant permissions are given.
  static std::unique_ptr<TQVPermissionRoles> Roles(int module) {
    return Make<TQVPermissionRoles>(RolesXml({{3, module, 0, {{4, Bits({0, 1})}, {5, Bits({2})}}}}, module));
  }
  // Turns an expected failure into its text. Other exception types pass through and fail the test,
  // and "(no failure)" matches none of the expected messages.
  template <class F>
  static std::string FailureText(F&& call) {
    try {
      call();
    } catch (const EQVPermissionError& error) {
      return error.Message();
    }
    return "(no failure)";
  }
};

// Text is the mask exactly as it stands in the attribute, so signed and unsigned spellings can
// both be tried.
struct TBitCase {
  const char* Text;
  int Permission;
  bool Expected;
};

class PermissionBitwisePropertyTest : public PermissionDataObjectsTest, public ::testing::WithParamInterface<TBitCase> {};

TEST_P(PermissionBitwisePropertyTest, HasBit) {
  const TBitCase c = GetParam();
  auto entry = Make<TQVPermissionSetPermission>(std::string("<qn:permission accesspermissions=\"") + c.Text + "\"/>");
  // For "6" and 1203 the last digits 03 mean bit 2, worth 4; 6 is 4 + 2, so the bit is set.
  EXPECT_EQ(entry->GetAccessPermissions().HasBit(c.Permission), c.Expected);
}

// Permission 532 means bit 31. Both -2147483648 and 2147483648 set just that bit in 32 bits, while
// 2147483647 sets all the others. With -1 every bit is set, so a false result there can come only
// from the range check.
INSTANTIATE_TEST_SUITE_P(Table, PermissionBitwisePropertyTest,
                         ::testing::Values(TBitCase{"1", 501, true}, TBitCase{"1", 502, false},
                                           TBitCase{"6", 1203, true}, TBitCase{"-2147483648", 532, true},
                                           TBitCase{"2147483648", 532, true}, TBitCase{"2147483647", 532, false},
                                           // Bits outside the mask: never set, never a shift of 32 or more.
                                           TBitCase{"-1", 533, false}, TBitCase{"-1", 599, false},
                                           TBitCase{"-1", 500, false}, TBitCase{"-1", -501, false}));

TEST_F(PermissionDataObjectsTest, MasksReadZeroWhenAbsentAndRefuseOtherText) {
  auto entry = Make<TQVPermissionSetPermission>("<qn:permission grantpermissions=\"x\"/>");
  EXPECT_EQ(entry->GetAccessPermissions().GetAsInteger(), 0);
  EXPECT_FALSE(entry->GetAccessPermissionsMask().HasBit(501));
  // The bad text does not stop the object from being created; it fails when the value is read as a
  // number.
  EXPECT_THROW(entry->GetGrantPermissions().GetAsInteger(), EConvertError);
  // Compares addresses: choosing by method must return the same property object as the named
  // getter, not a copy.
  EXPECT_EQ(&entry->GetPermissions(pmAccess), &entry->GetAccessPermissions());
  EXPECT_EQ(&entry->GetPermissionsMask(pmGrant), &entry->GetGrantPermissionsMask());
  EXPECT_EQ(FailureText([&] { entry->GetPermissions(2); }), "Unknown permission method");
  EXPECT_EQ(FailureText([&] { entry->GetPermissionsMask(-1); }), "Unknown permission method");
}

TEST_F(PermissionDataObjectsTest, SetEntriesAreFoundOrAddedUnmodified) {
  auto set = Make<TQVPermissionSet>(SetXml("qn:permissionset", "77", 0, 0, {{4, 3}}));
  EXPECT_EQ(set->GetPermission(4).GetAccessPermissions().GetAsInteger(), 3);
  EXPECT_EQ(set->GetPermissionList().Count(), 1);

  // Submodule 13 is not in the set, so the lookup creates the entry. Asking again must find that
  // same object and not add a third.
  TQVPermissionSetPermission& added = set->GetPermission(13);
  EXPECT_EQ(set->GetPermissionList().Count(), 2);
  EXPECT_EQ(&set->GetPermission(13), &added);
  EXPECT_EQ(added.GetPermissionSetID().GetText(), "77");
  EXPECT_EQ(added.GetPermissionSubModuleID().GetAsInteger(), 13);
  // Merely looking up a permission must not mark the data as changed, even though an entry was
  // added and shows in the XML.
  EXPECT_FALSE(added.IsModified());
  EXPECT_EQ(set->GetXML().find("permissionsubmoduleid=\"13\"") != std::string::npos, true);

  // The mask 3 holds bits 0 and 1, so 502 (bit 1) is granted and 503 (bit 2, worth 4) is not.
  EXPECT_TRUE(set->HasPermission(502, pmAccess));
  EXPECT_FALSE(set->HasPermission(503, pmAccess));
  EXPECT_FALSE(set->IsPermissionMasked(502, pmAccess));
  EXPECT_EQ(FailureText([&] { set->HasPermission(502, 7); }), "Unknown permission method");
  EXPECT_EQ(set->GetPermissionList().Count(), 2) << "an unknown method adds nothing";
}

TEST_F(PermissionDataObjectsTest, RolesAndTheirSets) {
  auto roles = Roles(0);
  EXPECT_EQ(roles->GetRoleList().Count(), 1);
  // The pointer refers into roles and must not be deleted; an unknown id gives null.
  TQVPermissionRole* role = roles->FindRole("3");
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(roles->FindRole("4"), nullptr);
  EXPECT_EQ(role->GetName().GetAsString(), "Role 3");
  EXPECT_FALSE(role->GetIsDefault().GetAsBoolean());
  EXPECT_EQ(role->GetSortOrder().GetAsInteger(), 3);
  EXPECT_TRUE(role->HasPermission(501, pmAccess));
  EXPECT_TRUE(role->HasPermission(603, pmAccess));
  // Access and grant are separate masks, so the access bit for 501 says nothing about granting it.
  EXPECT_FALSE(role->HasPermission(501, pmGrant));

  // The role takes its set's id.
  auto bare = Make<TQVPermissionRole>("<qn:permissionrole permissionroleid=\"8\"><qn:permissionset permissionsetid=\"80\"/>"
                                      "</qn:permissionrole>");
  // Empty at first: the id is copied from the nested set only when GetPermissionSet is called, so
  // the order of these three checks matters.
  EXPECT_EQ(bare->GetPermissionSetID().GetText(), "");
  EXPECT_EQ(bare->GetPermissionSet().GetPermissionSetID().GetText(), "80");
  EXPECT_EQ(bare->GetPermissionSetID().GetText(), "80");
  auto empty = Make<TQVPermissionRole>("<qn:permissionrole permissionroleid=\"9\"/>");
  // Called for its side effect alone.
  empty->GetPermissionSet();
  EXPECT_EQ(empty->GetXML().find("qn:permissionset") != std::string::npos, true) << "created on first use";
}

TEST_F(PermissionDataObjectsTest, PermissionsAgainstUnfittingRolesRaiseTheRoleTexts) {
  auto roles = Roles(0);
  auto projectRoles = Roles(1);
  // The arguments used here include module 0 and role 3, which fit the roles above. The cases that
  // follow break one condition each: the module, the presence of a role, and the role's existence.
  auto permissions = Make<TQVPermissions>(PermissionsXml(7, 0, 3, 42));
  EXPECT_TRUE(permissions->HasPermission(502, *roles, pmAccess));
  EXPECT_EQ(FailureText([&] { permissions->HasPermission(502, *projectRoles, pmAccess); }),
            "Incorrect permission roles were specified.");
  auto projectPermissions = Make<TQVPermissions>(PermissionsXml(55, 1, 3, 42));
  EXPECT_EQ(FailureText([&] { projectPermissions->HasPermission(601, *roles, pmAccess); }),
            "Incorrect permission roles were specified.");
  auto roleless = Make<TQVPermissions>("<qn:permissions permissionmoduleid=\"0\"/>");
  EXPECT_EQ(FailureText([&] { roleless->HasPermission(501, *roles, pmAccess); }),
            "No role has been defined for this permission yet.");
  auto unknown = Make<TQVPermissions>(PermissionsXml(7, 0, 4, 42));
  EXPECT_EQ(FailureText([&] { unknown->HasPermission(501, *roles, pmAccess); }),
            "The specified permission role could not be found.");
  // Here the role is handed over directly, so no lookup takes place; it is refused because the
  // permissions name role 4 and not 3.
  EXPECT_EQ(FailureText([&] { unknown->HasPermissionInRole(501, *roles->FindRole("3"), pmAccess); }),
            "An incorrect permission role was specified.");
}

TEST_F(PermissionDataObjectsTest, AnOverrideThatMasksAPermissionDecidesIt) {
  auto roles = Roles(0);
  TQVPermissionRole& role = *roles->FindRole("3");
  // The override takes 501 away (masked, bit clear), decides 503 on, and leaves 502 to the role.
  auto permissions = Make<TQVPermissions>(
      PermissionsXml(7, 0, 3, 42, {{4, Bits({2}), 0, Bits({0, 2}), 0}}));
  // The override has mask 5 (bits 0 and 2) and value 4 (bit 2); the role has 3 (bits 0 and 1). For
  // 501 bit 0 is masked and clear, so the role's grant is lost. For 502 bit 1 is not masked and
  // the role decides. For 503 bit 2 is masked and set, although the role lacks it.
  EXPECT_FALSE(permissions->HasPermissionInRole(501, role, pmAccess));
  EXPECT_TRUE(permissions->HasPermissionInRole(502, role, pmAccess));
  EXPECT_TRUE(permissions->HasPermissionInRole(503, role, pmAccess));
  EXPECT_FALSE(permissions->HasPermissionInRole(501, role, pmGrant));
  // The same answer must come out when the role is found by its id first.
  EXPECT_TRUE(permissions->HasPermission(503, *roles, pmAccess));
}

TEST_F(PermissionDataObjectsTest, RegisteredInOrderAndLoadedByElementName) {
  RegisterPermissionDataObjects();
  const TQVDataObjectRegistry& registry = QVDataObjectRegistry();
  const char* names[] = {"qn:permissionroles", "qn:permissionrole", "qn:permissionset", "qn:permission",
                         "qn:permissions"};
  // Starts below the lowest index, so a first entry at 0 passes.
  int previous = -1;
  for (const char* name : names) {
    const int index = registry.IndexOf(name);
    ASSERT_GE(index, 0) << name;
    // Strictly rising positions pin the order of registration; other entries may stand in between.
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  auto object = CreateRegisteredDataObject(RolesXml({{3}}, 2));
  // The loader returns a base pointer, so the actual type is proved here before the static_cast
  // below relies on it.
  ASSERT_NE(dynamic_cast<TQVPermissionRoles*>(object.get()), nullptr);
  EXPECT_EQ(static_cast<TQVPermissionRoles&>(*object).GetPermissionModuleID().GetAsInteger(), 2);
}

}  // namespace
