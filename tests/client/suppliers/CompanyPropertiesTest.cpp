// "Company Properties" without its window: the profile type on loading, the change-type and
// clear questions, the wizard's profile, Finish's rights, and what is sent in which order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/suppliers/UnitCompanyProperties.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// Puts recording lambdas in place of the server, the wizard and the message boxes, then drives a
// TCompanyPropertiesEditor and compares what was recorded. Sent, Requested, Wizard and Asked grow
// in call order during one test, while WizardOK and ConfirmOK decide how the wizard and the
// question end. Profile types are addressed by list index: 0 is "(none)", and with the types
// loaded here 1 is profile 9 and 2 is profile 10. GoogleTest builds a new fixture for each test,
// so neither logs nor editor state carry over.
class CompanyProperties : public ::testing::Test {
protected:
  void SetUp() override {
    // Echoes the fragment as the answer. A company sent without an id comes back as 9720, which
    // shows whether the fragments after it use the id from the answer.
    Editor.SendUpdate = [this](const std::string& fragment) {
      Sent.push_back(fragment);
      const TXMLNode answer = LoadXML(fragment);
      if (answer.NodeName() == "qn:company" && answer.GetAttribute("companyid").empty()) answer.SetAttribute("companyid", "9720");
      return answer;
    };
    // Logged as type/company, so type 9 for company 9201 reads "9/9201". Revision 4 differs from
    // the revision 3 that tests load, which shows when the editor has taken over the answer's
    // revision. The answer carries no companyid, so the one the wizard logs was added by the
    // editor.
    Editor.RequestProfile = [this](int profileId, const std::string& companyId) {
      Requested.push_back(std::to_string(profileId) + "/" + companyId);
      return LoadXML(std::string("<qn:profile ") + Qn + " profileid=\"" + std::to_string(profileId) +
                     "\" revision=\"4\" resultdata=\"x\" stored=\"" + (companyId == "0" ? "blank" : "company") + "\"/>");
    };
    // Logs the profile as it was handed over, then passes the changed text back through the
    // reference, even when WizardOK makes the run fail.
    Editor.RunWizard = [this](std::string& xml) {
      const TXMLNode profile = LoadXML(xml);
      Wizard.push_back(profile.GetAttribute("stored") + " " + profile.GetAttribute("companyid") + " " +
                       (profile.HasAttribute("resultdata") ? "with" : "without") + " resultdata");
      profile.SetAttribute("answer", "filled");
      xml = profile.Xml();
      return WizardOK;
    };
    Editor.Confirm = [this](const std::string& text) {
      Asked.push_back(text);
      return ConfirmOK;
    };
    Editor.Warn = [this](const std::string& text) { Asked.push_back(text); };
    Editor.Inform = [this](const std::string& text) { Asked.push_back(text); };
    Editor.LoadProfileTypes(LoadXML(std::string("<qn:getprofiles ") + Qn + ">"
                                    "<qn:profile profileid=\"5\" profiletypeid=\"1\" name=\"Buyer profile\"/>"
                                    "<qn:profile profileid=\"9\" profiletypeid=\"2\" name=\"Company profile\"/>"
                                    "<qn:profile profileid=\"10\" profiletypeid=\"2\" name=\"Short form\"/>"
                                    "</qn:getprofiles>"));
  }
  TXMLNode Company(const std::string& attributes) { return LoadXML(std::string("<qn:company ") + Qn + " " + attributes + "/>"); }

  TCompanyPropertiesEditor Editor;
  std::vector<std::string> Sent, Requested, Wizard, Asked;
  bool WizardOK = true;
  bool ConfirmOK = true;
};

TEST_F(CompanyProperties, OnlyProfileTypesOfKindTwoAreOfferedAndAGoneTypeWarns) {
  ASSERT_EQ(Editor.ProfileTypes().size(), 2u);
  EXPECT_EQ(Editor.ProfileTypes()[1].Name, "Short form");
  TCompanyPropertiesEditor none;
  // An answer with no profiles at all is an error, not an empty list.
  EXPECT_THROW(none.LoadProfileTypes(LoadXML(std::string("<qn:getprofiles ") + Qn + "/>")), ECompanyPropertiesError);

  // Type 77 is not in the loaded list, so loading goes on with index 0 and exactly one warning.
  TCompanyPropertiesEditor::TFields fields = Editor.Load(Company("companyid=\"9201\" name=\"Nordwerk\" profileid=\"77\""));
  EXPECT_EQ(fields.ProfileIndex, 0) << "(none)";
  EXPECT_EQ(Asked, (std::vector<std::string>{Text(SCompanyProfileNotFound)}));
  fields = Editor.Load(Company("companyid=\"9201\" profileid=\"10\" permissionusertypeid=\"0\" isenabled=\"0\""));
  // Profile 10 is index 2 here but ProfileTypes()[1] above, because only the index counts
  // "(none)".
  EXPECT_EQ(fields.ProfileIndex, 2);
  EXPECT_EQ(fields.TypeIndex, 0);
  EXPECT_TRUE(fields.Inactive);
  EXPECT_TRUE(Editor.ClearEnabled(2)) << "a stored profile may be cleared";
}

TEST_F(CompanyProperties, ChangingTheTypeAsksAndCancelKeepsTheProfile) {
  Editor.Load(Company("companyid=\"9201\" profileid=\"9\""));
  ConfirmOK = false;
  int index = 2;
  // The index goes in by reference: on a refusal the editor sets it from 2 back to 1, the position
  // of profile 9.
  EXPECT_FALSE(Editor.ChangeProfileType(index));
  EXPECT_EQ(index, 1) << "back to the type it had";
  EXPECT_FALSE(Editor.Cleared());
  ConfirmOK = true;
  index = 2;
  EXPECT_TRUE(Editor.ChangeProfileType(index));
  EXPECT_TRUE(Editor.Cleared());
  EXPECT_TRUE(Editor.ProfileEmpty());
  // Back to the reference type: no longer cleared, and no second question.
  index = 1;
  EXPECT_TRUE(Editor.ChangeProfileType(index));
  EXPECT_FALSE(Editor.Cleared());
  // The two entries are the refused and the accepted question; the return to index 1 added none.
  EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(CompanyProperties, TheWizardStartsFromTheStoredOrABlankProfile) {
  Editor.Load(Company("companyid=\"9201\" profileid=\"9\" profilerevision=\"3\""));
  ASSERT_TRUE(Editor.EditProfile(1));
  EXPECT_EQ(Requested, (std::vector<std::string>{"9/9201"}));
  // The fake answer had resultdata, so the editor must have removed it before the wizard ran.
  EXPECT_EQ(Wizard, (std::vector<std::string>{"company 9201 without resultdata"}));
  EXPECT_EQ(Editor.ProfileRevision(), "4");
  // Again on the same type: the edited profile, not asked for again.
  ASSERT_TRUE(Editor.EditProfile(1));
  EXPECT_EQ(Requested.size(), 1u);
  // Cleared: a blank profile of company 0.
  Editor.ClearProfile(false, 1);
  // After clearing, the company's own profile must not come back, so the request names company 0
  // although 9201 is still loaded.
  ASSERT_TRUE(Editor.EditProfile(2));
  EXPECT_EQ(Requested.back(), "10/0");
  WizardOK = false;
  EXPECT_FALSE(Editor.EditProfile(1));
}

TEST_F(CompanyProperties, FinishNeedsTheRightOfTheCompanyType) {
  const auto only501 = [](int permission) { return permission == 501; };
  EXPECT_NO_THROW(Editor.CheckFinish(0, only501));
  // The try block lets the message be compared as well as the type; ADD_FAILURE catches the case
  // where nothing is thrown.
  try {
    Editor.CheckFinish(1, only501);
    ADD_FAILURE() << "a bidder company without 502";
  } catch (const ECompanyPropertiesError& error) {
    EXPECT_EQ(error.what(), Text(SCompanyErrorCannotManageBidders));
  }
  EXPECT_THROW(Editor.CheckFinish(0, [](int) { return false; }), ECompanyPropertiesError);
}

TEST_F(CompanyProperties, WhatIsSentInWhichOrder) {
  struct TCase {
    const char* Name;
    bool NewCompany;
    bool Edit;
    bool Force;
    std::vector<std::string> Sent;  // element names, with the attributes that matter
  } cases[] = {
      {"a new bidder without a profile", true, false, false, {"qn:company rev=0", "qn:clearprofile 9720"}},
      {"a stored company left alone", false, false, false, {"qn:company rev=3"}},
      {"an edited profile", false, true, false, {"qn:company rev=4", "qn:profile 9201"}},
      {"forced to fill in again", false, true, true, {"qn:company rev=0", "qn:profile 9201 updaterevision=false"}},
  };
  // One editor serves all cases, so Load has to drop what the case before left behind: the second
  // case would otherwise still send the clearprofile of the first.
  for (const TCase& c : cases) {
    Sent.clear();
    TCompanyPropertiesEditor::TFields fields =
        Editor.Load(c.NewCompany ? TXMLNode() : Company("companyid=\"9201\" profileid=\"9\" profilerevision=\"3\""));
    fields.Name = "Nordwerk";
    if (c.NewCompany) fields.ProfileIndex = 0;
    if (c.Edit) ASSERT_TRUE(Editor.EditProfile(1));
    if (c.Force) Editor.ForceUpdate();
    // The company goes first because its answer supplies the id for what follows: the new bidder
    // has none until 9720 comes back, and clearprofile then carries it.
    const TXMLNode answer = Editor.Send(fields);
    std::vector<std::string> names;
    for (const std::string& fragment : Sent) {
      const TXMLNode element = LoadXML(fragment);
      std::string row = element.NodeName();
      if (row == "qn:company") row += " rev=" + element.GetAttribute("profilerevision");
      else row += " " + element.GetAttribute("companyid");
      if (element.GetAttribute("updaterevision") == "false") row += " updaterevision=false";
      names.push_back(row);
    }
    EXPECT_EQ(names, c.Sent) << c.Name;
    // The name comes from the company's answer, even where a profile was the last fragment sent.
    EXPECT_EQ(answer.GetAttribute("name"), "Nordwerk");
  }
  // "(none)" removes the company's profile type.
  Sent.clear();
  TCompanyPropertiesEditor::TFields fields = Editor.Load(Company("companyid=\"9201\" profileid=\"9\""));
  fields.ProfileIndex = 0;
  Editor.Send(fields);
  EXPECT_FALSE(LoadXML(Sent.front()).HasAttribute("profileid"));
  // The loaded company had no isenabled attribute; it counts as active and is sent with an
  // explicit "1".
  EXPECT_EQ(LoadXML(Sent.front()).GetAttribute("isenabled"), "1");
}

}  // namespace
