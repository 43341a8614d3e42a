// Profile administration, the profile-type wizard and the profile wizard's document without
// their windows: which types are listed, what deleting, moving and registering do to the
// document, a refused save leaving it as it was, the self-registration state, the type wizard's
// name checks and triggers, and what a form element contributes as an answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObject.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitProfileAdministration.h"
#include "client/suppliers/UnitProfileTypeWizard.h"
#include "client/suppliers/UnitProfileWizard.h"
#include "client/suppliers/UnitQVCompany.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// Types: A (stored), B (stored, the self-registration type), C (made in this run: no
// schematypeid), D without isdeleted, E carrying a deleted attribute.
const char* Document =
    "<qn:companysubdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomain=\"sample\"><qn:schemas>"
    "<qn:schemas schemaid=\"1\" schematypeid=\"1\" name=\"A\" isdeleted=\"0\" lockuponsubmission=\"1\"/>"
    "<qn:schemas schemaid=\"2\" schematypeid=\"1\" name=\"B\" isdeleted=\"0\" ismagic=\"1\"/>"
    "<qn:schemas schemaid=\"3\" name=\"C\" isdeleted=\"0\"/>"
    "<qn:schemas schemaid=\"4\" schematypeid=\"1\" name=\"D\"/>"
    "<qn:schemas schemaid=\"5\" schematypeid=\"1\" name=\"E\" isdeleted=\"0\" deleted=\"1\"/>"
    "</qn:schemas></qn:companysubdomaininfo>";

// Each test starts with the services replaced by recording lambdas and with Load already run, so
// Requests holds the loading requests before the test body begins. A test steers the services
// through Stored, Answer, Refuse and Permitted and reads the effects from Updates and Asked.
class ProfileAdministration : public ::testing::Test {
protected:
  void SetUp() override {
    // The answer is picked by the element name of the request. The stored document is parsed
    // afresh from Stored each time, so a test can change that text and call Load again to start
    // from another state.
    Model.Services.Request = [this](const std::string& request) {
      Requests.push_back(request);
      const TXMLNode element = LoadXML(request);
      if (element.NodeName() == "qn:companysubdomaininfo") return LoadXML(Stored);
      if (element.NodeName() == "qn:url") return LoadXML(std::string("<qn:url ") + Qn + ">https://x/register</qn:url>");
      return LoadXML(std::string("<qn:user ") + Qn + " subdomain=\"sample\"/>");
    };
    // The refusal is thrown before the fragment is recorded, so Updates counts accepted saves
    // alone. An accepted fragment comes back parsed as the service's answer.
    Model.Services.SendUpdate = [this](const std::string& fragment) {
      if (Refuse) throw EQuarnelError("Refused.");
      Updates.push_back(fragment);
      return LoadXML(fragment);
    };
    Model.Services.ConfirmOkCancel = [this](const std::string& text) {
      Asked.push_back(text);
      return Answer;
    };
    // The copied lambdas capture the same fixture, so the three kinds of question share one log
    // and one answer, whichever buttons the model chooses.
    Model.Services.ConfirmYesNo = Model.Services.ConfirmOkCancel;
    Model.Services.ConfirmYesCancel = Model.Services.ConfirmOkCancel;
    // Messages go into the same list as questions, so an index into Asked counts both.
    Model.Services.Inform = [this](const std::string& text) { Asked.push_back(text); };
    // Just the self-registration right can be withdrawn, through Permitted; other rights are
    // granted.
    Model.Services.HasPermission = [this](int permission) { return permission != SelfRegistrationPermission || Permitted; };
    Model.Services.UserId = [] { return std::string("42"); };
    Model.Services.SubdomainName = [] { return std::string("sample"); };
    // Load comes last because it already calls the hooks set above.
    Model.Load();
  }
  // Reads through Types(), so it gives the listed types in their order, not the whole content of
  // the container.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TXMLNode& type : Model.Types()) names.push_back(type.GetAttribute("name"));
    return names;
  }
  // Searches the listed types afresh at each call. A name that is in the document but not listed,
  // such as D, gives an empty node, just like an unknown name.
  TXMLNode Type(const std::string& name) const {
    for (const TXMLNode& type : Model.Types())
      if (type.GetAttribute("name") == name) return type;
    return {};
  }

  TProfileAdministration Model;
  // The text the service answers with for the subdomain document. Changing it has no effect on the
  // model until Load runs again.
  std::string Stored = Document;
  std::vector<std::string> Requests, Updates, Asked;
  bool Answer = true;
  // Makes the next save throw, which is how a test checks that the model's document survives a
  // failed update.
  bool Refuse = false;
  bool Permitted = true;
};

TEST_F(ProfileAdministration, ListsTheTypesNotDeletedInDocumentOrder) {
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"})) << "no isdeleted, or a deleted attribute: not listed";
  // B carries ismagic="1", and that attribute decides between the two images.
  EXPECT_EQ(TProfileAdministration::ImageOf(Type("B")), ProfileImageSelfRegistration);
  EXPECT_EQ(TProfileAdministration::ImageOf(Type("A")), ProfileImageType);
  EXPECT_FALSE(Model.Changed());
  // The second request made while loading. The match needs both attributes side by side in this
  // order, so reordering them in the request text breaks this line.
  EXPECT_NE(Requests.at(1).find("subdomain=\"sample\" schematypeid=\"1\""), std::string::npos);
}

TEST_F(ProfileAdministration, DeletingRemovesATypeMadeInThisRunAndFlagsAStoredOne) {
  // C has no schematypeid, so no stored type has to be flagged and its element can simply be
  // dropped.
  ASSERT_TRUE(Model.DeleteType(Type("C")));
  EXPECT_EQ(Asked.at(0), "Are you sure you want to delete the selected item - C?\r\nNOTE: Can no longer create profile(s) "
                         "of this type, but existing profile(s) of this type will still work.");
  // A deletion is sent at once, without waiting for Commit, and asks its question first.
  ASSERT_EQ(Updates.size(), 1u);
  EXPECT_EQ(Updates[0].find("name=\"C\""), std::string::npos) << "removed from the document";
  // A has a schematypeid, so its element stays in the document with isdeleted set to 1 and drops
  // out of the list through that flag.
  ASSERT_TRUE(Model.DeleteType(Type("A")));
  const TXMLNode sent = LoadXML(Updates.at(1));
  // Called on a freshly parsed document before a path with the qn: prefix is selected from it.
  EnsureQnSelection(sent);
  const TXMLNode a = sent.SelectSingleNode("qn:schemas/qn:schemas[@name='A']");
  EXPECT_EQ(a.GetAttribute("isdeleted"), "1");
  EXPECT_EQ(a.GetAttribute("modified"), "true");
  // The update is the whole document under its root, not the single type, so the subdomain
  // attribute travels with it.
  EXPECT_EQ(sent.GetAttribute("subdomain"), "sample");
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(Model.Changed());

  // Cancelled: nothing changes; refused by the service: the document stays as it was.
  Answer = false;
  // Declining is reported by the return value, whereas a refused save below leaves as an exception
  // for the caller to handle.
  EXPECT_FALSE(Model.DeleteType(Type("B")));
  Answer = true;
  Refuse = true;
  EXPECT_THROW(Model.DeleteType(Type("B")), EQuarnelError);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
  // The flag is read again after the exception: a document marked before the save and not restored
  // would show 1 here, and B would be gone from the list.
  EXPECT_EQ(Type("B").GetAttribute("isdeleted"), "0");
}

TEST_F(ProfileAdministration, MovesFollowTheDocumentOrder) {
  // Row numbers count the listed types, so with A, B and C the first is 0 and the last is 2,
  // although D and E follow in the document.
  EXPECT_FALSE(Model.CanMoveUp(0));
  EXPECT_FALSE(Model.CanMoveDown(2));
  // The return value is the row where the moved type now stands, so the caller can keep it
  // selected: B goes from row 1 to row 2.
  EXPECT_EQ(Model.MoveDown(1), 2) << "the last but one goes to the end";
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
  // Appended after E and D too: it is the container's last element now.
  EXPECT_EQ(Model.TypesNode().LastChild().GetAttribute("name"), "B");
  // C is not the type that was moved, but it changed places with B and is marked as well as saved
  // order requires.
  EXPECT_EQ(Type("C").GetAttribute("modified"), "true");
  // From A, C, B the move up gives A, B, C with B at row 1; moving row 0 down then gives B, A, C
  // with A at row 1.
  EXPECT_EQ(Model.MoveUp(2), 1);
  EXPECT_EQ(Model.MoveDown(0), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_TRUE(Updates.empty()) << "the order goes with OK";
}

TEST_F(ProfileAdministration, RegisteringAsksWhenAnotherTypeIsTheSelfRegistrationType) {
  // B already is the self-registration type, so there is nothing to register.
  EXPECT_FALSE(Model.CanRegister(Type("B")));
  Answer = false;
  // Answering no leaves the method before anything is switched and returns false.
  EXPECT_FALSE(Model.RegisterType(Type("A")));
  EXPECT_EQ(Asked.at(0), Text(SProfileAdministrationWarnRegMod));
  Answer = true;
  ASSERT_TRUE(Model.RegisterType(Type("A")));
  // Counted over the whole container, unlisted types included: one type at most may carry the flag
  // after the switch.
  EXPECT_EQ(Model.Document().SelectNodes("qn:schemas/qn:schemas[@ismagic=\"1\"]").Count(), 1);
  // The former type keeps the attribute with the value 0; it is not removed.
  EXPECT_EQ(Type("B").GetAttribute("ismagic"), "0");
  Model.Commit();
  // After Commit two updates have gone out: the chosen type, then the whole document, recognised
  // by its root element.
  ASSERT_EQ(Updates.size(), 2u);
  EXPECT_NE(Updates[0].find("name=\"A\""), std::string::npos) << "the chosen type is sent first";
  EXPECT_EQ(LoadXML(Updates[1]).NodeName(), "qn:companysubdomaininfo");
}

TEST_F(ProfileAdministration, TheSelfRegistrationStateIsWrittenOnlyWhenItChanged) {
  // Absent counts as enabled.
  EXPECT_TRUE(Model.SelfRegistration());
  // The returned view tells the window which controls to enable or show. Its address is the text
  // of the qn:url element answered by the Request hook.
  TProfileAdministration::TSelfRegistrationView view = Model.ApplySelfRegistration(true);
  EXPECT_TRUE(view.RadiosEnabled && view.MemoEnabled && view.RegisterVisible);
  EXPECT_EQ(view.Url, "https://x/register");
  // Applying true matches the state shown, but the attribute was missing, so the commit still has
  // to write it as 1.
  Model.Commit();
  EXPECT_EQ(LoadXML(Updates.back()).GetAttribute("supplierselfregistrationenabled"), "1") << "absent: written";

  // Replacing zero characters inserts the attribute in front of subdomain=. The element name also
  // contains "subdomain", but no equals sign follows it there, so the root's attribute is the
  // first match.
  Stored = std::string(Document).replace(std::string(Document).find("subdomain="), 0,
                                         "supplierselfregistrationenabled=\"1\" ");
  Model.Load();
  Model.ApplySelfRegistration(true);
  Model.Commit();
  EXPECT_FALSE(LoadXML(Updates.back()).HasAttribute("modified")) << "the same state: the root is not marked";
  // Going from 1 to 0 is a real change: the value is rewritten and the root is marked as modified.
  Model.ApplySelfRegistration(false);
  Model.Commit();
  EXPECT_EQ(LoadXML(Updates.back()).GetAttribute("supplierselfregistrationenabled"), "0");
  EXPECT_EQ(LoadXML(Updates.back()).GetAttribute("modified"), "true");

  // There is no new Load after this, so the right is looked up when the state is applied. Without
  // it the three controls are off even though the state asked for is enabled.
  Permitted = false;
  view = Model.ApplySelfRegistration(true);
  EXPECT_FALSE(view.RadiosEnabled);
  EXPECT_FALSE(view.MemoEnabled);
  EXPECT_FALSE(view.RegisterVisible);
}

TEST_F(ProfileAdministration, CancelAsksOnlyAfterAChange) {
  EXPECT_TRUE(Model.MayCancel());
  EXPECT_TRUE(Asked.empty());
  // A move counts as a change although nothing has been sent yet, so cancelling now has to ask,
  // and the answer becomes the result.
  Model.MoveDown(0);
  Answer = false;
  EXPECT_FALSE(Model.MayCancel());
  EXPECT_EQ(Asked.back(), "Discard changes you have made?");
}

TEST_F(ProfileAdministration, ANewTypeTakesTheStoredSchemaIdAlsoInItsTriggers) {
  // The provisional id GUID-1 stands in the type, in its trigger container and in the trigger,
  // since the wizard writes it before the service has given a number.
  const std::string typeXml = std::string("<qn:schemas ") + Qn +
                              " schemaid=\"GUID-1\" name=\"N\"><qn:companyprofiletriggers schemaid=\"GUID-1\">"
                              "<qn:companytrigger companytriggerid=\"T1\" schemaid=\"GUID-1\"/></qn:companyprofiletriggers></qn:schemas>";
  // The empty node means that no existing type is being replaced. 77 is the schema id to put in
  // place of the provisional one, and 7 is the subdomain id.
  Model.ApplyType({}, typeXml, "77", "7");
  const TXMLNode sent = LoadXML(Updates.at(0));
  EnsureQnSelection(sent);
  const TXMLNode type = sent.SelectSingleNode("qn:schemas/qn:schemas[@name='N']");
  ASSERT_TRUE(type);
  EXPECT_EQ(type.GetAttribute("schemaid"), "77");
  EXPECT_EQ(type.GetAttribute("subdomainid"), "7");
  // The wizard's text had no isdeleted attribute. It must be added here, because a type without it
  // is not listed, as D shows.
  EXPECT_EQ(type.GetAttribute("isdeleted"), "0");
  // A trigger left with GUID-1 would point to a schema that does not exist under that id.
  EXPECT_EQ(type.SelectSingleNode("qn:companyprofiletriggers/qn:companytrigger").GetAttribute("schemaid"), "77");
  EXPECT_EQ(Names().back(), "N");
}

// ---- The profile-type wizard ----------------------------------------------------------------

class ProfileTypeWizard : public ::testing::Test {
protected:
  // The namespace text is a global shared with other tests in the same program, so it is saved
  // before being overwritten and TearDown puts it back.
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
    // local-name() finds the container without a bound prefix. The parsed document is not kept in
    // a variable, so Existing alone holds on to the tree.
    Existing = LoadXML(Document).SelectSingleNode("*[local-name()='schemas']");
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }
  TXMLNode Existing;
  std::string FSaved;
};

TEST_F(ProfileTypeWizard, NamesAreCheckedAgainstTheOtherTypes) {
  TProfileTypeWizard wizard;
  // The list in Existing contains A too. The edited type has the same schemaid, 1, and that is how
  // its own entry is told from a real duplicate.
  wizard.Load(std::string("<qn:schemas ") + Qn + " schemaid=\"1\" name=\"A\"/>", Existing);
  struct TCase {
    int Page;
    const char* Name;
    const char* Error;
  };
  // Blank names are refused on page 0 and accepted on page 1, while the duplicate check is also
  // active on page 2.
  const TCase cases[] = {
      {0, "", "The profile name must not be blank."},
      {1, "", ""},  // blank only matters on the first page
      {0, "A", ""},  // its own name
      {2, "B", "The profile name already exists. Please try again."},
      {0, "E", ""},  // a type with a deleted attribute does not count
      {0, "C", "The profile name already exists. Please try again."},
  };
  // The text stays empty when Validate returns normally, so an empty Error means "accepted". An
  // exception of another type is not caught and fails the test.
  for (const TCase& c : cases) {
    std::string error;
    try {
      wizard.Validate(c.Page, c.Name);
    } catch (const EProfileTypeNameError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error) << c.Page << " " << c.Name;
  }
  EXPECT_FALSE(TProfileTypeWizard::FinishEnabled(false, true)) << "no field left";
  EXPECT_FALSE(TProfileTypeWizard::FinishEnabled(true, false)) << "nothing changed";
  // The page index starts at 0 and the step shown starts at 1, so page 1 of 3 reads as step 2.
  EXPECT_EQ(TProfileTypeWizard::Caption(1, 3), "Company Profile -  Step 2 of 3");
}

TEST_F(ProfileTypeWizard, ANewTypeAsksForNoTriggersAndTakesItsTriggersBack) {
  TProfileTypeWizard wizard;
  // The schemaid is not a number, which marks the type as not stored yet.
  wizard.Load(std::string("<qn:schemas ") + Qn + " schemaid=\"6F1C-GUID\" isrequired=\"1\" autonumber=\"0\"/>", Existing);
  EXPECT_TRUE(wizard.Fields().Required);
  EXPECT_FALSE(wizard.Fields().AutoNumber);
  std::vector<std::string> asked;
  // SetupTriggers hands each object it wants filled to the callback. Nothing is answered here; the
  // test just records what was asked for.
  wizard.SetupTriggers([&](TQVDataObject& object) { asked.push_back(object.GetXML()); });
  ASSERT_EQ(asked.size(), 1u) << "only the field definitions";
  EXPECT_NE(asked[0].find("schemafielddefinitions"), std::string::npos);
  TQVCompanyTrigger& trigger = wizard.Company().GetTriggers().AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
  // Gives the new trigger the schema id of the type being edited, so both can later be renumbered
  // together.
  wizard.TriggerCreated(trigger);
  EXPECT_EQ(trigger.GetSchemaID().GetAsString(), "6F1C-GUID");
  TProfileTypeFields fields;
  fields.Name = "New";
  // Starts as true so that the false expected below proves that TypeXml wrote the result.
  bool expired = true;
  const TXMLNode type = LoadXML(wizard.TypeXml(fields, "99", expired));
  EnsureQnSelection(type);
  EXPECT_FALSE(expired);
  EXPECT_EQ(type.GetAttribute("name"), "New");
  // The triggers are written back into one container; a second one would leave two competing sets.
  EXPECT_EQ(type.SelectNodes("qn:companyprofiletriggers").Count(), 1);
  const TXMLNode copied = type.SelectSingleNode("qn:companyprofiletriggers/qn:companytrigger");
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied.GetAttribute("companyid"), "");
  // A stored type asks for its triggers as well.
  TProfileTypeWizard stored;
  // A numeric schemaid counts as stored, so the triggers are requested in addition to the field
  // definitions.
  stored.Load(std::string("<qn:schemas ") + Qn + " schemaid=\"21\"/>", Existing);
  asked.clear();
  stored.SetupTriggers([&](TQVDataObject& object) { asked.push_back(object.GetXML()); });
  EXPECT_EQ(asked.size(), 2u);
}

TEST(ProfileTypeSchema, TheSchemaSentCarriesThePagesFields) {
  TProfileTypeFields fields;
  fields.Name = "N";
  fields.Description = "D";
  fields.Required = true;
  fields.AutoNumber = false;
  fields.LockUponSubmission = true;
  // The last argument says whether the page's fields were changed. The values are written either
  // way, as 1 or 0, and false just keeps the modified mark away.
  const TXMLNode schema = LoadXML(TProfileTypeWizard::SchemaToSend(std::string("<qn:schema ") + Qn + "><qn:schemapage/></qn:schema>",
                                                                   "G", "7", fields, false));
  EXPECT_EQ(schema.GetAttribute("schematypeid"), "1");
  EXPECT_EQ(schema.GetAttribute("isrequired"), "1");
  EXPECT_EQ(schema.GetAttribute("autonumber"), "0");
  EXPECT_EQ(schema.GetAttribute("lockuponsubmission"), "1");
  EXPECT_FALSE(schema.HasAttribute("modified")) << "the page's fields were not changed";
  // The pages inside the schema must survive when the root's attributes are set.
  EXPECT_TRUE(schema.HasChildNodes());
}

// ---- The profile wizard's document ------------------------------------------------------------

TEST(ProfileWizardFields, WhatEachElementContributes) {
  struct TCase {
    TWizardFormField Field;
    const char* Value;
  };
  // The two flags are checked and disabled. Text is trimmed at both ends, with inner spaces kept;
  // an unchecked box or radio button gives nothing, and a disabled element gives nothing even when
  // it holds text. Tag names match in either case.
  const TCase cases[] = {
      {{"input", "text", "control1", "  a b  ", false, false}, "a b"},
      {{"INPUT", "checkbox", "control1", "True", false, false}, ""},
      {{"input", "checkbox", "control1", "True", true, false}, "True"},
      {{"input", "radio", "control1", "Large", false, false}, ""},
      {{"input", "radio", "control1", "Large", true, false}, "Large"},
      {{"input", "text", "control1", "kept", false, true}, ""},
      {{"SELECT", "select-one", "control1", " North ", false, false}, "North"},
      {{"textarea", "textarea", "control1", "\r\nline\r\n", false, false}, "line"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WizardFieldValue(c.Field), c.Value) << c.Field.Type << " " << c.Field.Value;
}

TEST(ProfileWizardDocument, StepsAnswersAndCaptions) {
  TProfileWizardDocument document;
  // The text holds one wiz:step but the wizard counts two steps, so the questions are reached as
  // step 2.
  document.Load("<w xmlns:wiz=\"loftnine-wizard-1.0\" name=\"P\"><wiz:step><wiz:category>"
                "<wiz:question id=\"1\" name=\"One\" required=\"1\"><wiz:answer>old</wiz:answer></wiz:question>"
                "<wiz:question id=\"2\" name=\"Two\"/></wiz:category></wiz:step></w>");
  EXPECT_EQ(document.StepCount(), 2);
  EXPECT_EQ(document.Caption(2), "P Wizard -- Step 2 of 2");
  EXPECT_EQ(document.NextCaption(1), "Next >");
  EXPECT_EQ(document.NextCaption(2), "Finish");
  // Two spaces are trimmed to nothing, so a required question with this input counts as
  // unanswered.
  const std::vector<TWizardFormField> blank = {{"input", "text", "control1", "  ", false, false}};
  const auto missing = document.Validate(2, blank);
  ASSERT_TRUE(missing);
  // The control to focus is named by the prefix "control" and the question's id, here 1.
  EXPECT_EQ(missing->Control, "control1");
  EXPECT_EQ(missing->Message, "Please enter a value in the \"One\" field.");
  // Several elements of one name give several answers; a name without the prefix is used whole.
  document.StoreAnswers(2, {{"input", "text", "control2", "x", false, false},
                            {"input", "text", "control2", "y", false, false},
                            {"input", "text", "1", "z", false, false},
                            {"input", "text", "control9", "lost", false, false}});
  std::vector<std::string> answers;
  for (const TXMLNode& answer : document.Step(2).SelectNodes("wiz:category/wiz:question/wiz:answer"))
    answers.push_back(answer.GetAttribute("") + answer.ParentNode().GetAttribute("id") + "=" + answer.Text());
  // The order is that of the questions in the document: the answer to question 1 comes first
  // although it was submitted after those to question 2.
  EXPECT_EQ(answers, (std::vector<std::string>{"1=z", "2=x", "2=y"})) << "the old answer is gone";
  // New answers must be created in the wizard's namespace, or paths with the wiz: prefix would not
  // find them.
  EXPECT_EQ(document.Step(2).SelectSingleNode("wiz:category/wiz:question/wiz:answer").NamespaceURI(), WizardNamespaceURI);
  EXPECT_THROW(document.Load("<not xml"), std::exception);
}

}  // namespace
