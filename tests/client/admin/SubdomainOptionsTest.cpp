// The subdomain options' reading and writing of the subdomain document, the enabling and page
// rules, the classification and status edits, the renumbering and the four small dialogs' values.

#include <gtest/gtest.h>

#include "client/admin/UnitSubdomainOptions.h"
#include "client/core/UnitQuarnelCipher.h"
#include "platform/xml/XmlDom.h"
#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

// The values are picked for the tests below: 3723 seconds is 1 hour, 2 minutes and 3 seconds,
// class 2 has nothing but a deleted category, and category 121 lies two levels below its class.
// Changing a number here changes expectations further down.
constexpr const char* Sample = R"(<qn:subdomaininfo xmlns:qn="quarnel-node-2.2" cansavepasswords="1"
    forcepasswordchangedays="30" temporarypasswordexpirationdays="2.5" forcepasswordtimeoutseconds="3723"
    savingscurrencyid="2" sslrequired="1" minpasswordlength="3">
  <qn:subdomainclasses>
    <qn:subdomainclass subdomainclassid="1" name="Region" sortorder="1">
      <qn:subdomaincategory subdomaincategoryid="11" subdomainclassid="1" name="North" sortorder="1"/>
      <qn:subdomaincategory subdomaincategoryid="12" subdomainclassid="1" name="South" sortorder="2">
        <qn:subdomaincategory subdomaincategoryid="121" subdomainclassid="1" parentcategoryid="12" name="Far south" sortorder="1"/>
      </qn:subdomaincategory>
    </qn:subdomainclass>
    <qn:subdomainclass subdomainclassid="2" name="Gone" sortorder="2">
      <qn:subdomaincategory subdomaincategoryid="21" name="Old" deleted="true"/>
    </qn:subdomainclass>
  </qn:subdomainclasses>
  <qn:eventstatuses>
    <qn:eventstatus eventstatusid="1" name="Draft" sortorder="1"/>
    <qn:eventstatus eventstatusid="2" name="Open" sortorder="2"/>
    <qn:eventstatus eventstatusid="3" name="Closed" sortorder="3"/>
  </qn:eventstatuses>
  <qn:subdomainemailsettings subdomainemailfromaddresstypeid="1" fromemailaddresscommonaddress="buy@acme.example"
      useexternalsmtpserver="1" externalsmtpservername="smtp.acme.example" externalsmtpserverport="587"/>
</qn:subdomaininfo>)";

// The currencies are not in alphabetical order, which makes the sorting visible, and one name
// contains double quotes, which a lookup by name has to survive.
constexpr const char* Locale = R"(<qn:locale xmlns:qn="quarnel-node-2.2"><qn:currencies>
  <qn:currency currencyid="1" currencyname="US Dollar"/><qn:currency currencyid="2" currencyname="Euro"/>
  <qn:currency currencyid="3" currencyname="Pound &quot;Sterling&quot;"/></qn:currencies></qn:locale>)";

class SubdomainOptions : public ::testing::Test {
protected:
  // Every test parses its own copy of the sample, so edits made by one test do not reach another.
  // The qn prefix is prepared here, before the helpers below run paths that use it.
  SubdomainOptions() : Doc(LoadXML(Sample)) { EnsureQnSelection(Doc); }
  TXMLNode Node(const std::string& xpath) const { return Doc.SelectSingleNode(xpath); }
  // Searches at any depth, because the move and drop tests change a category's parent and must
  // still find it by id afterwards.
  TXMLNode Category(const std::string& id) const {
    return Node("//qn:subdomaincategory[@subdomaincategoryid = '" + id + "']");
  }
  std::vector<std::string> Names(const std::vector<TXMLNode>& list) const {
    std::vector<std::string> names;
    for (const TXMLNode& node : list) names.push_back(node.GetAttribute("name"));
    return names;
  }
  TXMLNode Doc;
};

// Loads the stored policy, changes it and saves it back, checking the conversion between seconds
// and hours, minutes and seconds in both directions. A zero means "no limit set" and is stored by
// removing the attribute.
TEST_F(SubdomainOptions, PasswordPolicyConvertsAndZerosRemove) {
  TPasswordPolicy policy = LoadPasswordPolicy(Doc);
  EXPECT_TRUE(policy.SavingOn);
  EXPECT_EQ(policy.TimeoutHours, 1);
  EXPECT_EQ(policy.TimeoutMinutes, 2);
  EXPECT_EQ(policy.TimeoutSeconds, 3);
  EXPECT_EQ(policy.MaximumDays, 30);
  EXPECT_EQ(policy.TemporaryExpirationDays, "2.5");

  policy.MaximumDays = 0;
  policy.TemporaryExpirationDays = "0";
  // Minutes and seconds stay at 2 and 3, so the saved total is 7200 + 120 + 3 = 7323.
  policy.TimeoutHours = 2;
  policy.SavingOn = false;
  SavePasswordPolicy(Doc, policy);
  EXPECT_FALSE(Doc.HasAttribute("forcepasswordchangedays"));
  EXPECT_FALSE(Doc.HasAttribute("temporarypasswordexpirationdays"));
  EXPECT_EQ(Doc.GetAttribute("forcepasswordtimeoutseconds"), "7323");
  EXPECT_EQ(Doc.GetAttribute("cansavepasswords"), "0");
  // An empty text has to be treated like "0". The attribute is already gone, so this checks that
  // saving does not bring it back as an empty one.
  policy.TemporaryExpirationDays = "";
  SavePasswordPolicy(Doc, policy);
  EXPECT_FALSE(Doc.HasAttribute("temporarypasswordexpirationdays"));
}

// The kind of from address decides which fields are enabled, and disabling a field can also change
// its value. The table therefore checks the enabled state and the resulting content side by side.
TEST_F(SubdomainOptions, EmailEnablingFollowsTheFromAddressKind) {
  struct Case {
    int Kind;
    bool External;
    bool CommonEnabled, ReplyToEnabled, ReplyToChecked, ExternalEnabled, ExternalChecked;
    const char* Port;
  };
  // Every case starts with external SMTP switched on, so the last one shows it being switched off.
  // Kind 0 ticks the reply-to box while disabling it, whereas kind 1 leaves it enabled and
  // unticked.
  const Case cases[] = {
      {0, true, false, false, true, true, true, "587"},
      {1, true, true, true, false, true, true, "587"},
      {2, true, false, true, false, false, false, ""},  // Rewrite empties the SMTP fields, the port too
  };
  for (const Case& c : cases) {
    // Loaded anew for every case, because ApplyEmailEnabling clears fields in the settings it is
    // given and a cleared port would spoil the next case.
    TEmailSettings settings = LoadEmailSettings(Doc);
    settings.FromKind = c.Kind;
    settings.ExternalSMTP = c.External;
    ApplyEmailEnabling(settings);
    EXPECT_EQ(settings.CommonEnabled, c.CommonEnabled) << c.Kind;
    EXPECT_EQ(settings.ReplyToEnabled, c.ReplyToEnabled) << c.Kind;
    EXPECT_EQ(settings.ReplyToOriginal, c.ReplyToChecked) << c.Kind;
    EXPECT_EQ(settings.ExternalEnabled, c.ExternalEnabled) << c.Kind;
    EXPECT_EQ(settings.ExternalSMTP, c.ExternalChecked) << c.Kind;
    EXPECT_EQ(settings.ServerPort, c.Port) << c.Kind;
    // The sample has an address, so it is empty afterwards exactly when the rules disabled the
    // field and cleared it.
    EXPECT_EQ(settings.CommonAddress.empty(), !c.CommonEnabled) << c.Kind;
  }
}

TEST_F(SubdomainOptions, EmailChecksAndTheSMTPPasswordTravelsEnciphered) {
  // The key has to be in place before the password is saved, and it must stay the same until the
  // password has been read back.
  SetPacketKey("subdomain-options-test-key");
  TEmailSettings settings = LoadEmailSettings(Doc);
  settings.CommonAddress = "not an address";
  try {
    ValidateEmailSettings(settings);
    // Reached only when the validation let the bad address pass.
    ADD_FAILURE();
  } catch (const EOptionsFieldError& error) {
    EXPECT_EQ(error.Field, TOptionsField::CommonAddress);
  }
  // The address is corrected first, so that the next error can come from nothing but the missing
  // port. The sample's server name is still filled in, which shows that a name alone is not
  // enough.
  settings.CommonAddress = "buy@acme.example";
  settings.ServerPort.clear();
  try {
    ValidateEmailSettings(settings);
    ADD_FAILURE();
  } catch (const EOptionsFieldError& error) {
    EXPECT_EQ(error.Field, TOptionsField::SMTPServerPort);
    EXPECT_EQ(std::string(error.what()),
              "A server name and a server port are required when using an external SMTP server.");
  }
  settings.ServerPort = "25";
  settings.Password = "s3cret";
  ValidateEmailSettings(settings);
  SaveEmailSettings(Doc, settings);
  const TXMLNode email = Node("qn:subdomainemailsettings");
  // Searches the whole document and not just the one attribute, so a plain copy of the password
  // anywhere else would be noticed too.
  EXPECT_EQ(Doc.Xml().find("s3cret"), std::string::npos);
  EXPECT_EQ(DecryptString(email.GetAttribute("externalsmtpserverpassword")), "s3cret");
  EXPECT_EQ(email.GetAttribute("subdomainemailencryptionid"), "0");
  // Loading deciphers the password again, so the settings in memory hold the plain text while the
  // document holds the enciphered one.
  EXPECT_EQ(LoadEmailSettings(Doc).Password, "s3cret");
}

TEST_F(SubdomainOptions, OtherOptionsFindTheCurrencyByComparingNotByPath) {
  const TXMLNode locale = LoadXML(Locale);
  // The names come back in alphabetical order, not in the order of the locale document.
  EXPECT_EQ(SavingsCurrencyNames(locale), (std::vector<std::string>{"Euro", "Pound \"Sterling\"", "US Dollar"}));
  TOtherOptions options = LoadOtherOptions(Doc, locale);
  EXPECT_EQ(options.CurrencyName, "Euro");
  EXPECT_TRUE(options.SSLRequired);
  EXPECT_EQ(options.TaskListDueDays, 1) << "absent: one day";
  // Put into a path as a double-quoted literal, this name would end the literal early. Comparing
  // the names one by one avoids that, and id 3 below proves that the right currency was found.
  options.CurrencyName = "Pound \"Sterling\"";  // a quote in the name
  options.TaskListDueDays = 2.5;
  SaveOtherOptions(Doc, options, locale);
  EXPECT_EQ(Doc.GetAttribute("savingscurrencyid"), "3");
  EXPECT_EQ(Doc.GetAttribute("tasklistupcomingdays"), "2.5");
  // No name chosen means no savings currency, which is stored by removing the attribute rather
  // than by writing an empty id.
  options.CurrencyName.clear();
  SaveOtherOptions(Doc, options, locale);
  EXPECT_FALSE(Doc.HasAttribute("savingscurrencyid"));
}

TEST_F(SubdomainOptions, ClassesAndCategoriesAreAddedDeletedAndChecked) {
  // The class whose only category is flagged deleted has none.
  EXPECT_EQ([&] {
    // Turns the exception into its text, so that one comparison covers both the throw and the
    // message. If nothing is thrown, the empty string fails the comparison.
    try {
      ValidateClasses(Doc);
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string();
  }(), "The class \"Gone\" does not have any categories.  All classes must have at least one category.  Please create "
       "a category for this class and try again.");

  // The document already holds classes numbered 1 and 2, so the new one is placed last with 3; the
  // deleted category inside class 2 does not matter here.
  const TXMLNode added = AddClass(Doc, "<qn:subdomainclass xmlns:qn=\"quarnel-node-2.2\" name=\"New\"/>");
  EXPECT_EQ(added.GetAttribute("sortorder"), "3");
  const TXMLNode underNew = AddCategory(added, "<qn:subdomaincategory xmlns:qn=\"quarnel-node-2.2\" name=\"A\"/>");
  EXPECT_FALSE(underNew.HasAttribute("subdomainclassid")) << "the class was never stored";
  EXPECT_FALSE(underNew.HasAttribute("parentcategoryid"));
  // Category 12 belongs to a stored class, so the new child takes over class id 1 and records 12
  // as its parent. It follows category 121, which has number 1, and so gets 2.
  const TXMLNode nested = AddCategory(Category("12"), "<qn:subdomaincategory xmlns:qn=\"quarnel-node-2.2\" name=\"B\"/>");
  EXPECT_EQ(nested.GetAttribute("subdomainclassid"), "1");
  EXPECT_EQ(nested.GetAttribute("parentcategoryid"), "12");
  EXPECT_EQ(nested.GetAttribute("sortorder"), "2");

  DeleteClassification(underNew);  // a new category stays, flagged
  EXPECT_EQ(underNew.GetAttribute("deleted"), "true");
  // This class never had an id, so it can be taken out of the document at once. Region has an id
  // and is merely flagged below, together with its categories.
  DeleteClassification(added);  // a new class goes
  EXPECT_FALSE(Node("qn:subdomainclasses/qn:subdomainclass[@name = 'New']"));
  // Category 121 hangs below category 12 and not directly below Region, so checking it shows that
  // the flag is passed on through every level.
  DeleteClassification(Node("qn:subdomainclasses/qn:subdomainclass[@name = 'Region']"));
  EXPECT_EQ(Category("121").GetAttribute("deleted"), "true") << "flagged all the way down";
}

// The moves build on one another, so their order matters: each starts from the arrangement left by
// the one before. At the end all categories are back in their first places, which the renumbering
// must recognise.
TEST_F(SubdomainOptions, MovesChangeTheDocumentAndOnlyChangedNumbersAreMarked) {
  // North is the first of its siblings; a move that has nowhere to go returns false.
  EXPECT_FALSE(MoveClassificationUp(Category("11")));
  EXPECT_TRUE(MoveClassificationUp(Category("12")));
  EXPECT_EQ(Names(ShownChildren(Node("qn:subdomainclasses/qn:subdomainclass"))), (std::vector<std::string>{"South", "North"}));
  // Moving left takes the category out of South and puts it directly behind South, giving the
  // order South, Far south, North under Region.
  EXPECT_TRUE(MoveClassificationLeft(Category("121")));
  EXPECT_EQ(Category("121").ParentNode().GetAttribute("name"), "Region");
  EXPECT_EQ(Category("121").PreviousSibling().GetAttribute("name"), "South") << "right after its old parent";
  EXPECT_FALSE(MoveClassificationLeft(Category("121"))) << "under a class already";
  // Moving right is the reverse: the category becomes a child of the sibling before it, which is
  // South again.
  EXPECT_TRUE(MoveClassificationRight(Category("121")));
  EXPECT_EQ(Category("121").ParentNode().GetAttribute("name"), "South");
  EXPECT_TRUE(MoveClassificationDown(Category("12")));

  // Numbers are compared after all the moves, not during them. North and South have swapped twice
  // and match their stored 1 and 2 again, so neither is marked as modified.
  RenumberSortOrders(Doc);
  EXPECT_EQ(Category("11").GetAttribute("sortorder"), "1");
  EXPECT_EQ(Category("12").GetAttribute("sortorder"), "2");
  EXPECT_FALSE(Category("11").HasAttribute("modified")) << "back where its number says";
  EXPECT_EQ(Category("121").GetAttribute("sortorder"), "1");
  EXPECT_FALSE(Category("121").HasAttribute("modified"));
}

TEST_F(SubdomainOptions, OnlyCategoriesDropIntoTheirOwnClassOutsideThemselves) {
  // Class 2 gets a shown category to drop on.
  AddCategory(Node("qn:subdomainclasses/qn:subdomainclass[@subdomainclassid = '2']"),
              "<qn:subdomaincategory xmlns:qn=\"quarnel-node-2.2\" name=\"New\"/>");
  const TXMLNode region = Node("qn:subdomainclasses/qn:subdomainclass[@subdomainclassid = '1']");
  // The new category has no id yet, so it has to be found by name.
  const TXMLNode fresh = Node("//qn:subdomaincategory[@name = 'New']");
  struct Case {
    TXMLNode Dragged, Target;
    bool Accepted;
    const char* Why;
  } cases[] = {
      {Category("11"), Category("12"), true, "a sibling category"},
      {Category("121"), region, true, "its class"},
      {Category("121"), Category("11"), true, "a category of the same class"},
      {Category("11"), region, false, "its current parent"},
      {Category("12"), Category("121"), false, "inside itself"},
      {Category("12"), Category("12"), false, "itself"},
      {Category("11"), fresh, false, "another class"},
      {region, Category("11"), false, "a class is not dragged"},
      {Category("11"), Node("qn:subdomainclasses"), false, "the root takes no category"},
  };
  // CanDropClassification just answers and moves nothing, so the nodes collected in the table keep
  // their places for every case.
  for (const Case& c : cases) EXPECT_EQ(CanDropClassification(c.Dragged, c.Target), c.Accepted) << c.Why;

  EXPECT_FALSE(DropClassification(Category("12"), Category("121")));
  EXPECT_EQ(Category("121").ParentNode().GetAttribute("name"), "South") << "a refused drop changes nothing";
  ASSERT_TRUE(DropClassification(Category("121"), Category("11")));
  EXPECT_EQ(Category("121").ParentNode().GetAttribute("name"), "North");
  // Its parent is now category 11 while the attribute still says 12, so code that needs the
  // current parent after a move must go by the nesting and not by this attribute.
  EXPECT_EQ(Category("121").GetAttribute("parentcategoryid"), "12") << "a move rewrites no id";
}

TEST_F(SubdomainOptions, StatusMovesKeepTheSelectionAndStopAtTheEnds) {
  struct Case {
    std::vector<bool> Selected;
    bool Up, Down;
  };
  // A selected first row blocks moving up and a selected last row blocks moving down, for the
  // selection as a whole. With nothing selected neither move is offered.
  const Case cases[] = {
      {{true, false, true}, false, false},  // first and last row selected
      {{false, true, false}, true, true},
      {{false, false, false}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanMoveStatusesUp(c.Selected), c.Up);
    EXPECT_EQ(CanMoveStatusesDown(c.Selected), c.Down);
  }
  // Open and Closed are selected and move above Draft. The flags belong to row positions, so the
  // function must update them as well; otherwise the selection would stay on rows 2 and 3.
  std::vector<bool> selected{false, true, true};
  MoveStatusesUp(Doc, selected);
  EXPECT_EQ(Names(ShownStatuses(Doc)), (std::vector<std::string>{"Open", "Closed", "Draft"}));
  EXPECT_EQ(selected, (std::vector<bool>{true, true, false}));
  // Uses the flags as the upward move left them, so the original order returns only if those flags
  // were right.
  MoveStatusesDown(Doc, selected);
  EXPECT_EQ(Names(ShownStatuses(Doc)), (std::vector<std::string>{"Draft", "Open", "Closed"}));

  const TXMLNode added = AddStatus(Doc, "<qn:eventstatus xmlns:qn=\"quarnel-node-2.2\" name=\"New\"/>");
  // Draft has an id and stays in the document with isdeleted set, while the status added just now
  // is removed entirely. Neither is shown afterwards.
  DeleteStatuses({ShownStatuses(Doc)[0], added});
  EXPECT_EQ(Names(ShownStatuses(Doc)), (std::vector<std::string>{"Open", "Closed"}));
  EXPECT_EQ(Node("qn:eventstatuses/qn:eventstatus[@name = 'Draft']").GetAttribute("isdeleted"), "1");
  EXPECT_FALSE(Node("qn:eventstatuses/qn:eventstatus[@name = 'New']"));
  // The flagged Draft no longer takes up a number, so Open goes from 2 to 1. Because its number
  // changed, it is marked as modified.
  RenumberSortOrders(Doc);
  EXPECT_EQ(Node("qn:eventstatuses/qn:eventstatus[@name = 'Open']").GetAttribute("sortorder"), "1");
  EXPECT_EQ(Node("qn:eventstatuses/qn:eventstatus[@name = 'Open']").GetAttribute("modified"), "true");
}

TEST(SubdomainOptionDialogs, ClassDialogKeepsChildrenAndOtherAttributesAndEscapesWhatItWrites) {
  // The element lacks adminsetting, has a biddersetting that is no number, and has a line break
  // written in capitals, so loading must cope with all three.
  const std::string xml =
      "<qn:subdomainclass xmlns:qn=\"quarnel-node-2.2\" subdomainclassid=\"1\" sortorder=\"4\" treenodeid=\"9\" "
      "biddersetting=\"x\" description=\"one&lt;BR /&gt;two\"><qn:subdomaincategory name=\"Kept\"/></qn:subdomainclass>";
  TClassProperties properties = LoadClassProperties(xml);
  EXPECT_EQ(properties.AdminSetting, 2) << "absent: Disabled";
  EXPECT_EQ(properties.BidderSetting, 2) << "not a number: Disabled";
  EXPECT_EQ(properties.Description, "one\r\ntwo");
  properties.Name = "Size \"L\" & <more>";
  properties.Description = "first\r\nsecond";
  properties.AdminSetting = 0;
  // The old element is passed in along with the new values, because attributes and children the
  // dialog does not know, such as treenodeid and the category, are carried over from it.
  const std::string saved = ClassPropertiesXml(xml, properties);
  const TXMLNode element = LoadXML(saved);
  EXPECT_EQ(element.GetAttribute("name"), "Size \"L\" & <more>");
  // Line breaks are written as a lower-case tag, though the sample above had it in capitals;
  // reading accepts both forms and turns them into a carriage return and line feed.
  EXPECT_EQ(element.GetAttribute("description"), "first<br />second");
  EXPECT_EQ(element.GetAttribute("adminsetting"), "0");
  EXPECT_EQ(element.GetAttribute("biddersetting"), "2");
  EXPECT_EQ(element.GetAttribute("treenodeid"), "9");
  EXPECT_EQ(element.GetAttribute("modified"), "true");
  EXPECT_NE(saved.find("name=\"Kept\""), std::string::npos);
  EXPECT_EQ(LoadClassProperties(saved).Description, "first\r\nsecond");
  // With no old element to start from, a new one is created.
  EXPECT_TRUE(LoadXML(ClassPropertiesXml("", properties)).NodeName() == "qn:subdomainclass");
}

TEST(SubdomainOptionDialogs, StatusAndCategoryDialogsAndTheirFinishRule) {
  // The finish button needs both a change and a name; the three checks cover each condition
  // missing on its own and then both met.
  EXPECT_FALSE(PropertiesFinishEnabled(false, "Open")) << "unchanged";
  EXPECT_FALSE(PropertiesFinishEnabled(true, ""));
  EXPECT_TRUE(PropertiesFinishEnabled(true, "Open"));
  // An empty text stands for a new status, so the dialog starts from default values instead of
  // failing.
  TStatusProperties status = LoadStatusProperties("");
  status.Name = "Awarded";
  status.Closed = true;
  const TXMLNode element = LoadXML(StatusPropertiesXml("", status));
  EXPECT_EQ(element.GetAttribute("isclosed"), "1");
  // A box left unticked is written out as "0" and not omitted.
  EXPECT_EQ(element.GetAttribute("ispublished"), "0");
  EXPECT_TRUE(LoadStatusProperties(element.Xml()).Closed);
  TCategoryProperties category{"Tools", "a\r\nb"};
  EXPECT_EQ(LoadXML(CategoryPropertiesXml("", category)).GetAttribute("description"), "a<br />b");
}

TEST(SubdomainOptionDialogs, AdvancedPasswordSettingsRefuseSoxWithRandomPasswords) {
  const std::string subdomain = "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" minpasswordlength=\"3\"/>";
  TAdvancedPasswordSettings settings = LoadAdvancedPasswordSettings(subdomain);
  EXPECT_EQ(settings.MinimumLength, 5) << "a stored length below 5 shows as 5";
  settings.Sox = true;
  settings.PasswordGenerationType = 2;
  // Generation type 2 together with the Sox option is refused when the result is written, not when
  // the fields are set. Type 0 is accepted with the same option below.
  EXPECT_THROW(AdvancedPasswordSettingsXml(subdomain, settings), EQuarnelError);
  settings.PasswordGenerationType = 0;
  const TXMLNode result = LoadXML(AdvancedPasswordSettingsXml(subdomain, settings));
  // The test never touched the length: it was raised from 3 to 5 on loading, and saving stores the
  // raised value.
  EXPECT_EQ(result.GetAttribute("minpasswordlength"), "5");
  EXPECT_EQ(result.GetAttribute("sarboxpasswordcomplexityrequirementenabled"), "1");

  const TXMLNode options = LoadXML(Sample);
  // The dialog's result is an element without children, so its settings must be merged into the
  // options document. Replacing that document would lose its classes and statuses.
  ApplyAdvancedPasswordSettings(options, result.Xml());
  EXPECT_EQ(options.GetAttribute("minpasswordlength"), "5");
  EXPECT_TRUE(options.FirstChild()) << "the options' own document keeps its classes and statuses";
}

}  // namespace
