// The field definition dialog's rules without windows: offered types per mode, generated names
// and the duplicate test, the attributes written per type, Finish's refusals and rewrites, the
// option list on the definition's XML, and opening and finishing against the stand-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitSchemaFieldDefinitionProperties.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

// The index is the type id: entry 6 is "Numeric", the name the tests expect for id 6. SchemaInfo
// numbers its elements from this order, and the attribute test looks up schemafieldtypename here,
// so reordering the names changes the ids of the types.
const char* const TypeNames[] = {"Short Text", "Long Text", "Check Box", "Radio Group", "Dropdown Box",
                                 "Integer",    "Numeric",   "Date Time", "Tree",        "Check List",
                                 "Statement",  "Attachment", "Sequence"};

// Builds the schema information from TypeNames, ids 0 to 12, so names and ids cannot drift apart.
TXMLNode SchemaInfo() {
  std::string xml = "<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\"><qn:schemafieldtypes>";
  // The bound is written out and has to equal the length of TypeNames; a larger one would read
  // past the array.
  for (int id = 0; id < 13; ++id)
    xml += "<qn:schemafieldtype schemafieldtypeid=\"" + IntToStr(id) + "\" name=\"" + TypeNames[id] + "\"/>";
  return LoadXML(xml + "</qn:schemafieldtypes></qn:schemainfo>");
}

// Each entry serves a name test. The first is what "2nd Delivery Date!" shrinks to, the second and
// fourth are plain collisions, and the third is deleted, so its name counts as free again.
TXMLNode AllDefinitions() {
  return LoadXML(
      "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" fieldname=\"ndDeliveryDate\" isdeleted=\"0\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"2\" fieldname=\"Region\" isdeleted=\"0\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"3\" fieldname=\"Retired\" isdeleted=\"1\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"4\" fieldname=\"Colour\" isdeleted=\"0\"/>"
      "</qn:schemafielddefinitions>");
}

// A dialog's rules in a mode, over the small list of definitions, with one definition loaded.
struct TProperties {
  // The mode and the two lists are in place before the definition is loaded, because what a loaded
  // definition yields depends on them: type 11 reads back as -1 in mode 0 but as Attachment in
  // mode 1. An empty xml gives a new definition, whose type is -1.
  explicit TProperties(int schemaType, const std::string& xml = {}) {
    P.ApplySchemaType(schemaType);
    P.SetSchemaInfo(SchemaInfo());
    P.SetAllDefinitions(AllDefinitions());
    P.LoadDefinition(nullptr, xml);
  }
  TSchemaFieldDefinitionProperties P;
};

// Both arguments are pasted in unescaped, so callers pass finished attribute text and child
// elements that are already well formed. The children use the qn prefix declared on this element.
std::string Definition(const std::string& attributes, const std::string& children = {}) {
  return "<qn:schemafielddefinition xmlns:qn=\"quarnel-node-2.2\" " + attributes + ">" + children +
         "</qn:schemafielddefinition>";
}

TEST(FieldDefinitionProperties, OfferedTypesPerModeNeverInteger) {
  // The last row switches on sixteen bits and still yields no 5, which shows that Integer is left
  // out by OfferedFieldTypes itself and not just by the three mode sets. Types 8 and 10 appear in
  // that row only.
  const struct {
    unsigned Set;
    std::vector<int> Types;
  } sets[] = {{ContractFieldTypes, {0, 1, 2, 3, 4, 6, 7, 9, 12}},
              {ProfileFieldTypes, {0, 1, 2, 3, 4, 6, 7, 9, 11}},
              {GlobalFieldTypes, {0, 1, 6, 7}},
              {0xFFFF, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}}};
  for (const auto& s : sets) EXPECT_EQ(OfferedFieldTypes(s.Set), s.Types) << s.Set;

  TSchemaFieldDefinitionProperties p;
  for (int type : {2, 3, -1}) {
    // EXPECT_THROW checks the type of the exception but gives no access to its text, so an inner
    // try compares the message first.
    EXPECT_THROW(
        {
          try {
            p.ApplySchemaType(type);
          } catch (const EFieldDefinitionError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The schema type is invalid.\r\nPlease, contact your system administrator.");
            // Rethrown so that the surrounding EXPECT_THROW still sees the exception; swallowing
            // it here would make that check fail.
            throw;
          }
        },
        EFieldDefinitionError);
  }
  // The same object, after three refused modes, still accepts a valid one. Mode 1 is the profile
  // mode, where display names are HTML.
  p.ApplySchemaType(1);
  EXPECT_TRUE(p.HtmlDisplayName());
  EXPECT_EQ(p.OfferedTypes(), ProfileFieldTypes);
}

TEST(FieldDefinitionProperties, GeneratedFieldNamesAndDuplicates) {
  TProperties contract(0);
  // The display name is first reduced to a base. "2nd Delivery Date!" loses its leading digit, the
  // blanks and the exclamation mark and becomes "ndDeliveryDate"; that name is taken, so "_1" is
  // added. "  42 " has no letter to start with and stays empty, without a suffix. "Notes" gets a
  // suffix although AllDefinitions has no such entry: it is a name the dialog reserves itself.
  const struct {
    const char *Display, *Name;
  } names[] = {{"2nd Delivery Date!", "ndDeliveryDate_1"},
               {"Region", "Region_1"},
               {"Notes", "Notes_1"},
               {"Retired", "Retired"},
               {"  42 ", ""},
               {"", ""},
               {"Total (net)", "Totalnet"},
               {"Colour", "Colour_1"}};
  for (const auto& n : names) EXPECT_EQ(contract.P.GenerateFieldName(n.Display), n.Name) << n.Display;
  // The base alone, before the duplicate test adds its suffix.
  EXPECT_EQ(FieldNameBase("2nd Delivery Date!"), "ndDeliveryDate");

  // Names are compared whole and without regard to case: "REGION" matches "Region", while
  // "Regions" and "Region_1" do not. "ContractName", "isOwner" and "SchemaInstanceID" are not in
  // AllDefinitions either, so they too can only match as reserved names.
  const struct {
    const char* Name;
    bool Duplicate;
  } tests[] = {{"NOTES", true},  {"notes", true},     {"ContractName", true}, {"REGION", true},
               {"Retired", false}, {"Regions", false}, {"isOwner", true},     {"Region_1", false},
               {"SchemaInstanceID", true}, {"SCHEMAINSTANACEID", false}};
  TProperties profile(1);
  for (const auto& t : tests) EXPECT_EQ(profile.P.IsDuplicate(t.Name), t.Duplicate) << t.Name;

  // The loaded definition: neither its own name nor its entry in the list is a duplicate.
  TProperties existing(0, Definition("schemafielddefinitionid=\"2\" fieldname=\"Region\" schemafieldtypeid=\"0\""));
  EXPECT_FALSE(existing.P.IsDuplicate("Region"));
  // If the definition's own entry counted, reopening it would turn "Region" into "Region_1".
  EXPECT_EQ(existing.P.GenerateFieldName("Region"), "Region");
  EXPECT_TRUE(existing.P.IsDuplicate("Colour"));
  // Profile mode: a typed 'Notes' keeps Finish disabled.
  TFieldDefinitionValues values;
  values.FieldName = "Notes";
  values.TypeId = 0;
  // Modified stays set for both calls below, so the field name is the only thing that differs
  // between them. The display name is empty throughout, which FinishEnabled lets pass; refusing a
  // blank one is left to CheckFinish.
  profile.P.Modified = true;
  EXPECT_FALSE(profile.P.FinishEnabled(values));
  values.FieldName = "Remarks";
  EXPECT_TRUE(profile.P.FinishEnabled(values));
}

TEST(FieldDefinitionProperties, LoadsTypeRangesDefaultsAndAttachmentSize) {
  TProperties numeric(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"6\" minimum=\"-1.50\" "
                                    "maximum=\"2000\" fieldwidth=\"12\" isrequiredforschematype=\"1\" "
                                    "maxattachmentsize=\"0\" defaultvalue=\"3.5\""));
  const TFieldDefinitionValues& v = numeric.P.LoadedValues();
  EXPECT_EQ(v.TypeId, fdtNumeric);
  // Limits are normalised as numbers on loading: the trailing zero of "-1.50" is dropped.
  EXPECT_EQ(v.Minimum, "-1.5");
  EXPECT_EQ(v.Maximum, "2000");
  EXPECT_EQ(v.FieldWidth, "12");
  EXPECT_TRUE(v.Required);
  EXPECT_EQ(v.AttachmentSize, 1) << "a stored 0 opens as one million bytes";
  EXPECT_EQ(v.DefaultText, "3.5");

  // A stored type that the mode does not offer loads as -1, the same value as no type chosen.
  EXPECT_EQ(TProperties(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"11\"")).P.LoadedTypeId(), -1)
      << "Attachment is not offered in contract mode";
  EXPECT_EQ(TProperties(1, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"11\"")).P.LoadedTypeId(),
            fdtAttachment);
  EXPECT_EQ(TProperties(0).P.LoadedTypeId(), -1) << "a new definition";
  EXPECT_EQ(TProperties(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"2\"")).P.LoadedValues().DefaultText,
            "0")
      << "a Check Box without default";
  // The values are copied here because the TProperties they come from is a temporary that is gone
  // at the end of this statement.
  const TFieldDefinitionValues date =
      TProperties(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"7\" defaultvalue=\"3/4/2026 10:30:00 AM\""))
          .P.LoadedValues();
  EXPECT_TRUE(date.DateChecked);
  // Only the day is kept in Date; the 10:30 of the stored text is not part of it.
  EXPECT_EQ(date.Date, EncodeDate(2026, 3, 4));
  EXPECT_FALSE(TProperties(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"7\"")).P.LoadedValues().DateChecked);

  // The type of a list entry, by the schema information's names (a quote in a name is just text).
  TProperties p(0);
  EXPECT_EQ(p.P.TypeIdOfName("Numeric"), 6);
  EXPECT_EQ(p.P.TypeIdOfName("Dropdown Box"), 4);
  EXPECT_EQ(p.P.TypeIdOfName("x\"] | //*[\""), 0);
}

TEST(FieldDefinitionProperties, AttributesWrittenOrRemovedPerType) {
  // The stored definition already carries a range, a width and a default. An attribute missing
  // from the output was therefore removed by the change of type, and not merely never written.
  const std::string stored = "schemafielddefinitionid=\"9\" schemafieldtypeid=\"0\" fieldname=\"F\" minimum=\"1\" "
                             "maximum=\"9\" fieldwidth=\"40\" defaultvalue=\"x\"";
  // Range says whether minimum and maximum belong to the type, Width whether fieldwidth does. The
  // two are separate: Long Text has a range but no width.
  const struct {
    int Type;
    bool Range, Width;
  } types[] = {{fdtShortText, true, true}, {fdtLongText, true, false}, {fdtNumeric, true, true},
               {fdtCheckBox, false, false}, {fdtDateTime, false, false}, {fdtSequence, false, false}};
  for (const auto& t : types) {
    TProperties p(0, Definition(stored));
    TFieldDefinitionValues values = p.P.LoadedValues();
    values.TypeId = t.Type;
    // "2.50" should come out as "2.5" where the type has a range. The emptied maximum has to
    // remove the stored 9 even for those types.
    values.Minimum = "2.50";
    values.Maximum = "";
    values.FieldWidth = "30";
    const TXMLNode d = LoadXML(p.P.GetDefinitionXml(values));
    EXPECT_EQ(d.GetAttribute("schemafieldtypeid"), IntToStr(t.Type));
    EXPECT_EQ(d.GetAttribute("schemafieldtypename"), TypeNames[t.Type]);
    EXPECT_EQ(d.GetAttribute("minimum"), t.Range ? "2.5" : "") << t.Type;
    EXPECT_FALSE(d.HasAttribute("maximum")) << "an empty box";
    EXPECT_EQ(d.HasAttribute("fieldwidth"), t.Width) << t.Type;
    // These three attributes are expected for each type in the table, whether or not it has a
    // range. The size comes from the default of 1, counted in millions of bytes.
    EXPECT_EQ(d.GetAttribute("maxattachmentsize"), "1000000");
    EXPECT_EQ(d.GetAttribute("schematypeid"), "0");
    EXPECT_EQ(d.GetAttribute("isglobalfield"), "0");
  }

  // Defaults: an option by its id and a date as an ISO date survive opening and finishing
  // unchanged; the forms older definitions held (the option's text, a short date) are read and
  // written back in the wire form; none at all stays none.
  const struct {
    // Choice is the row in the list of live options, with -1 for no choice, and a null Written
    // means that the attribute must be absent. In the first row the stored "2" is an option id,
    // found at row 1. In the second, "B" is an option's text, also row 1, and is written back as
    // id 2. The "7" of the third row matches neither an id nor a text, so the default is dropped.
    const char *Type, *Stored;
    int Choice;
    const char* Written;
  } defaults[] = {{"4", "2", 1, "2"},
                  {"3", "B", 1, "2"},
                  {"4", "7", -1, nullptr},
                  {"7", "2026-03-04T00:00:00", -1, "2026-03-04T00:00:00"},
                  {"7", "2026-03-04T10:30:00", -1, "2026-03-04T10:30:00"},
                  {"7", "3/4/2026 10:30:00 AM", -1, "2026-03-04T00:00:00"},
                  {"7", "3/4/2026", -1, "2026-03-04T00:00:00"},
                  {"7", "", -1, nullptr}};
  // The date rows show two treatments of time. An ISO value that is left alone keeps its 10:30:00,
  // while the short form "3/4/2026 10:30:00 AM" is rewritten as an ISO date at midnight.
  for (const auto& d : defaults) {
    SCOPED_TRACE(std::string(d.Type) + " " + d.Stored);
    // An empty Stored leaves the attribute out altogether instead of writing an empty one.
    const std::string stored = *d.Stored ? std::string(" defaultvalue=\"") + d.Stored + "\"" : std::string();
    TProperties p(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"" + std::string(d.Type) + "\"" + stored,
                                "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"1\" optionvalue=\"A\" isdeleted=\"0\"/>"
                                "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"2\" optionvalue=\"B\" isdeleted=\"0\"/>"));
    TFieldDefinitionValues v = p.P.LoadedValues();
    EXPECT_EQ(v.DefaultChoice, d.Choice);
    const TXMLNode written = LoadXML(p.P.GetDefinitionXml(v));
    if (d.Written) {
      EXPECT_EQ(written.GetAttribute("defaultvalue"), d.Written);
    } else {
      EXPECT_FALSE(written.HasAttribute("defaultvalue"));
    }
  }
  // Another day chosen is written as that day's ISO date; a new option's default names the
  // option's temporary id, which the service replaces with the option's own.
  TProperties date(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"7\" defaultvalue=\"2026-03-04T10:30:00\""));
  TFieldDefinitionValues later = date.P.LoadedValues();
  // The stored time of 10:30 lasts only while the day is unchanged. Moving from 4 to 5 March
  // writes midnight of the new day.
  later.Date = EncodeDate(2026, 3, 5);
  EXPECT_EQ(LoadXML(date.P.GetDefinitionXml(later)).GetAttribute("defaultvalue"), "2026-03-05T00:00:00");
  TProperties options(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"4\""));
  TFieldDefinitionValues v = options.P.LoadedValues();
  v.TypeId = 4;
  // New returns the row of the added option, which is the same numbering DefaultChoice uses.
  v.DefaultChoice = options.P.Options().New("C");
  const std::string temporary = options.P.Options().Id(v.DefaultChoice);
  EXPECT_FALSE(temporary.empty());
  const TXMLNode written = LoadXML(options.P.GetDefinitionXml(v));
  EXPECT_EQ(written.GetAttribute("defaultvalue"), temporary);
  // The default and the option element have to carry the same temporary id; otherwise the default
  // would point to no option in the definition that is sent.
  EXPECT_EQ(written.SelectSingleNode("*").GetAttribute("schemafielddefinitionoptionid"), temporary);

  TFieldDefinitionValues size = TProperties(0).P.LoadedValues();
  // The size is entered in millions of bytes and may have a fraction: 2.5005 times 1,000,000 is
  // written as 2500500, with no rounding to whole millions.
  size.AttachmentSize = 2.5005;
  TProperties fresh(0);
  EXPECT_EQ(LoadXML(fresh.P.GetDefinitionXml(size)).GetAttribute("maxattachmentsize"), "2500500");
}

TEST(FieldDefinitionProperties, FinishRefusalsNameTheirControls) {
  using C = TFieldDefinitionControl;
  using K = TFinishRefusal::TKind;
  // A row with a null Message is one that CheckFinish must accept. Otherwise Message is only a
  // part of the expected text. Some rows come in pairs that differ in mode: "Bad name" and a
  // sequence not yet generated are refused in mode 0 and pass in mode 1. The profile display name
  // there consists of tags and a non-breaking space only, and counts as blank.
  const struct {
    int Mode;
    const char *FieldName, *DisplayName;
    int Type;
    const char* Default;
    C Control;
    K Kind;
    const char* Message;
  } cases[] = {
      {0, "  ", "Shown", 0, "", C::fcFieldName, K::fkRaise, "The field name must not be blank"},
      {0, "Bad name", "Shown", 0, "", C::fcFieldName, K::fkRaise, "must only contain letters"},
      {1, "Bad name", "Shown", 0, "", C::fcNone, K::fkRaise, nullptr},
      {0, "Good", "Shown", -1, "", C::fcType, K::fkRaise, "The Field Type must be selected."},
      {0, "Good", "  ", 0, "", C::fcDisplayName, K::fkRaise, "The display name must not be blank"},
      {1, "Good", "<p><b> &nbsp;</b></p>", 0, "", C::fcDisplayName, K::fkRaise, "The display name must not be blank"},
      {0, "Good", "Shown", fdtNumeric, "1,5x", C::fcDefault, K::fkErrorBox,
       "The value in the \"1,5x\" field is not of a numeric type."},
      {0, "Good", "Shown", fdtSequence, "", C::fcSequence, K::fkErrorBox, "The sequence must be generated."},
      {1, "Good", "Shown", fdtSequence, "", C::fcNone, K::fkRaise, nullptr},
      {0, "Region", "Shown", 0, "", C::fcFieldName, K::fkInformationBox, "There is a field definition with this field name."},
  };
  for (const auto& c : cases) {
    TProperties p(c.Mode);
    // Built anew for each row, since CheckFinish may rewrite the values it is given.
    TFieldDefinitionValues values;
    values.FieldName = c.FieldName;
    values.DisplayName = c.DisplayName;
    values.TypeId = c.Type;
    values.DefaultText = c.Default;
    const std::optional<TFinishRefusal> refusal = p.P.CheckFinish(values);
    if (c.Message == nullptr) {
      EXPECT_FALSE(refusal) << c.FieldName << " " << c.Type;
      continue;
    }
    // An assertion and not an expectation, because the lines below dereference the refusal. A
    // failure here ends the test, so the remaining rows are not run.
    ASSERT_TRUE(refusal) << c.Message;
    EXPECT_EQ(refusal->Control, c.Control) << c.Message;
    EXPECT_EQ(refusal->Kind, c.Kind) << c.Message;
    EXPECT_NE(refusal->Message.find(c.Message), std::string::npos) << refusal->Message;
  }
}

TEST(FieldDefinitionProperties, ContractDefaultsAreRewrittenOnFinish) {
  TProperties p(0);
  TFieldDefinitionValues numeric;
  numeric.FieldName = "Amount";
  numeric.DisplayName = "Amount";
  numeric.TypeId = fdtNumeric;
  numeric.DefaultText = "0012.50000";
  // CheckFinish does more than check: when it accepts, it leaves the normalised default in its
  // argument. "0012.50000" loses its leading and trailing zeros and becomes "12.5". A caller has
  // to go on with the same values object to get the rewritten text.
  EXPECT_FALSE(p.P.CheckFinish(numeric));
  EXPECT_EQ(numeric.DefaultText, "12.5");

  TFieldDefinitionValues date = numeric;
  date.TypeId = fdtDateTime;
  date.DateChecked = true;
  date.Date = EncodeDate(2026, 12, 1);
  date.DefaultText = "12/1/2026";
  EXPECT_FALSE(p.P.CheckFinish(date));
  // The text is rebuilt from Date in the display format, whatever was typed before. The
  // definition's XML does not use that form but the ISO date, as the next check shows.
  EXPECT_EQ(date.DefaultText, DateTimeToStr(EncodeDate(2026, 12, 1)));
  EXPECT_EQ(LoadXML(p.P.GetDefinitionXml(date)).GetAttribute("defaultvalue"), "2026-12-01T00:00:00");
}

TEST(FieldDefinitionOptions, LoadNewEditDeleteAndMoves) {
  // The stored options start at sortorder 5 and include one deleted and one without isdeleted, so
  // loading has something to filter, to fill in and, on the first move, to renumber.
  TProperties p(0, Definition("schemafielddefinitionid=\"9\" schemafieldtypeid=\"3\"",
                              "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"1\" optionvalue=\"A\" sortorder=\"5\" isdeleted=\"0\"/>"
                              "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"2\" optionvalue=\"Gone\" isdeleted=\"1\"/>"
                              "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"3\" optionvalue=\"B\" sortorder=\"6\"/>"
                              "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"4\" optionvalue=\"C\" sortorder=\"7\" isdeleted=\"0\"/>"));
  TSchemaFieldDefinitionOptions& options = p.P.Options();
  EXPECT_EQ(options.Captions(), (std::vector<std::string>{"A", "B", "C"})) << "an option without isdeleted is live";
  const TXMLNode& d = p.P.Definition();
  // Options already deleted when the definition is loaded are dropped from its XML. Those deleted
  // later in the dialog stay in it, marked.
  EXPECT_EQ(d.SelectNodes("*").Length(), 3) << "the deleted option left the definition";
  EXPECT_EQ(GetAttribute(options.Row(1), "isdeleted"), "0");

  // Moving the second of three up: sortorder 0, 1, 2 in the new order, all modified.
  EXPECT_EQ(options.Move(1, true), 0);
  EXPECT_EQ(options.Captions(), (std::vector<std::string>{"B", "A", "C"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetAttribute(options.Row(i), "sortorder"), IntToStr(i));
    EXPECT_EQ(GetAttribute(options.Row(i), "modified"), "true");
  }
  EXPECT_EQ(options.Move(2, false), -1) << "no neighbour below the last";
  EXPECT_EQ(options.Move(0, false), 1);
  EXPECT_EQ(options.Captions(), (std::vector<std::string>{"A", "B", "C"}));

  // The new option goes to the end, at row 3 after A, B and C, and takes the next sortorder after
  // the 0 to 2 given by the moves.
  const int row = options.New("New Field Definition Option");
  EXPECT_EQ(row, 3);
  // A handle to the node in the definition and not a copy: the edit made through the options below
  // shows up in it.
  const TXMLNode added = options.Row(row);
  EXPECT_EQ(GetAttribute(added, "schemafielddefinitionid"), "9");
  EXPECT_EQ(GetAttribute(added, "sortorder"), "3");
  EXPECT_EQ(GetAttribute(added, "isdeleted"), "0");
  options.Edit(row, "D");
  EXPECT_EQ(GetAttribute(added, "optionvalue"), "D");

  // The last row goes first. Deleting row 0 before it would shift the new option to row 2, and the
  // index in row would no longer fit.
  options.Delete(row);  // new: no trace
  options.Delete(0);    // stored: kept as deleted
  EXPECT_EQ(options.Captions(), (std::vector<std::string>{"B", "C"}));
  // A, now marked as deleted, together with B and C; the new option D has left the XML.
  EXPECT_EQ(d.SelectNodes("*").Length(), 3);
  EXPECT_EQ(GetAttribute(d.SelectSingleNode("*[@optionvalue='A']"), "isdeleted"), "1");
  EXPECT_FALSE(d.SelectSingleNode("*[@optionvalue='D']"));

  // A change to a type without options deletes them all on Finish.
  options.New("E");
  // The unsaved E disappears, while B and C are marked and join A, which was deleted before. That
  // leaves three elements, each with isdeleted set to 1.
  p.P.Options().DeleteAll();
  EXPECT_EQ(options.Count(), 0);
  EXPECT_EQ(d.SelectNodes("*").Length(), 3);
  EXPECT_EQ(d.SelectNodes("*[@isdeleted='1']").Length(), 3);
}

class FieldDefinitionService : public ::testing::Test {
protected:
  void SetUp() override {
    Info = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest("<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\"/>"));
    // Clears the log after the fetch, so that the requests counted in the tests do not include the
    // one made here.
    World.Service->ClearRequests();
  }
  // Looks a definition up in the service's full list and returns its XML. An id that is not there
  // gives an empty string, which Open takes as a new definition, so a mistyped id shows up as a
  // loaded type of -1 and not as an error.
  std::string StoredDefinition(const std::string& id) {
    const TXMLNode all = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
        "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"0\" getallfielddefinitions=\"1\"/>"));
    for (TXMLNode child = all.FirstChild(); child; child = child.NextSibling())
      if (child.GetAttribute("schemafielddefinitionid") == id) return child.Xml();
    return {};
  }
  // Declared first and therefore destroyed last, after the schema information and the cache.
  permission_test::TSignedInWorld World;
  TXMLNode Info;
  // GoogleTest creates a new fixture for each test, so the cache starts empty and the first Open
  // has to request the search rules.
  TNamedXMLCache Cache;
};

TEST_F(FieldDefinitionService, OpensAnExistingNumericFieldAndStoresItsChangedFormat) {
  TSchemaFieldDefinitionProperties p;
  p.ApplySchemaType(0);
  p.Open(*GQuarnelServer, &Cache, StoredDefinition("107"), Info, false, false);
  EXPECT_TRUE(Cache.Contains(TSchemaAid(0).GetSearchRulesDomainKey()));
  // Asserted, because the next line reads element 0 of the result.
  ASSERT_EQ(World.RequestsOf("searchrules").size(), 1u);
  EXPECT_NE(World.RequestsOf("searchrules")[0].find("ruletypeid=\"0\""), std::string::npos);
  EXPECT_EQ(p.LoadedTypeId(), fdtNumeric);
  EXPECT_FALSE(p.IsDuplicate("AnnualValue")) << "its own name";
  EXPECT_TRUE(p.IsDuplicate("contractnumber"));
  EXPECT_FALSE(p.IsDuplicate("OldReference")) << "deleted definitions do not count";
  EXPECT_NE(p.NumericFormatXml().find("Contract value"), std::string::npos);
  EXPECT_EQ(p.NumericFormatCaption(), "#,##0.00");
  EXPECT_TRUE(p.AskInUse(*GQuarnelServer)) << "a schema places it";

  // A second opening finds the rules cached.
  TSchemaFieldDefinitionProperties again;
  again.Open(*GQuarnelServer, &Cache, {}, Info, false, false);
  EXPECT_EQ(World.RequestsOf("searchrules").size(), 1u);
  // The first dialog has already asked once, so the count is taken here and compared afterwards
  // instead of being expected to be zero.
  const size_t asked = World.RequestsOf("schemafielddefinitioninuse").size();
  EXPECT_FALSE(again.AskInUse(*GQuarnelServer)) << "a new definition";
  EXPECT_EQ(World.RequestsOf("schemafielddefinitioninuse").size(), asked) << "is not asked about";

  // Only the filter is changed; the id in the format's XML is kept, which is why storing it
  // updates format 501 and creates no second one.
  const TXMLNode format = LoadXML(p.NumericFormatXml());
  format.SetAttribute("filter", "0.000");
  p.ApplyNumericFormat(format.Xml());
  EXPECT_TRUE(p.Modified);
  ASSERT_TRUE(p.SetNumericFormatEnabled(false));
  TFieldDefinitionValues values = p.LoadedValues();
  ASSERT_FALSE(p.CheckFinish(values));
  // The format is a separate object in the service and is stored before the definition's XML is
  // taken. The definition repeats its id, filter and enabled flag, so the checks below look at
  // both places.
  p.StoreFinish(*GQuarnelServer, values);
  const TXMLNode d = LoadXML(p.GetDefinitionXml(values));
  EXPECT_EQ(d.GetAttribute("numericfieldformatid"), "501");
  EXPECT_EQ(d.GetAttribute("numericfieldformat"), "0.000");
  EXPECT_EQ(d.GetAttribute("isnumericfieldformatenabled"), "0");
  const TXMLNode stored = LoadXML(*World.Service->Store().ObjectXml({"qn:numericfieldformat", "501"}));
  EXPECT_EQ(stored.GetAttribute("filter"), "0.000");
  EXPECT_EQ(stored.GetAttribute("isenabled"), "0");

  // A new format gets a new id from the service.
  TSchemaFieldDefinitionProperties fresh;
  fresh.Open(*GQuarnelServer, &Cache, {}, Info, false, false);
  // This format has no id. StoreFinish has to obtain one from the service and put it on the
  // definition, where it is read back below.
  fresh.ApplyNumericFormat("<qn:numericfieldformat xmlns:qn=\"quarnel-node-2.2\" received=\"true\" name=\"Per mille\" "
                           "filter=\"0.0\" isenabled=\"1\"/>");
  TFieldDefinitionValues blank;
  blank.TypeId = fdtNumeric;
  fresh.StoreFinish(*GQuarnelServer, blank);
  const std::string id = GetAttribute(fresh.Definition(), "numericfieldformatid");
  ASSERT_FALSE(id.empty());
  EXPECT_NE(id, "501");
  EXPECT_TRUE(World.Service->Store().HasObject({"qn:numericfieldformat", id}));
}

TEST_F(FieldDefinitionService, SequenceMustChangeAndIsStoredOnFinish) {
  TSchemaFieldDefinitionProperties p;
  p.ApplySchemaType(0);
  p.Open(*GQuarnelServer, &Cache, StoredDefinition("113"), Info, false, false);
  EXPECT_EQ(p.LoadedTypeId(), fdtSequence);
  EXPECT_EQ(p.Sequence().SequenceValue, "CT-0042");
  EXPECT_TRUE(p.Sequence().SequenceEnabled);
  TFieldDefinitionValues values = p.LoadedValues();
  // Nothing was edited, yet Finish refuses: in this mode, a loaded sequence must be stepped before
  // it is accepted, even though it already has a value.
  const std::optional<TFinishRefusal> refused = p.CheckFinish(values);
  ASSERT_TRUE(refused) << "an unchanged sequence";
  EXPECT_EQ(refused->Control, TFieldDefinitionControl::fcSequence);

  TAutoSequenceGenerator generator;
  // One step forward raises the number and keeps the prefix and the padding: "CT-0042" becomes
  // "CT-0043".
  ASSERT_TRUE(p.Sequence().Step(generator, true));
  EXPECT_EQ(p.Sequence().SequenceValue, "CT-0043");
  EXPECT_TRUE(p.FinishEnabled(values)) << "the sequence changed";
  ASSERT_FALSE(p.CheckFinish(values));
  p.StoreFinish(*GQuarnelServer, values);
  EXPECT_EQ(GetAttribute(p.Definition(), "autosequenceid"), "601");
  // No entry in the values changed; the step of the sequence alone has to mark the definition as
  // modified.
  EXPECT_EQ(GetAttribute(p.Definition(), "modified"), "true");
  // The stored count is the padded number without its "CT-" prefix.
  EXPECT_EQ(LoadXML(*World.Service->Store().ObjectXml({"qn:autosequence", "601"})).GetAttribute("count"), "0043");

  // The in-use answer of a placed definition locks the type list.
  TSchemaFieldDefinitionProperties placed;
  placed.ApplySchemaType(0);
  placed.Open(*GQuarnelServer, &Cache, StoredDefinition("101"), Info, false, false);
  EXPECT_TRUE(placed.AskInUse(*GQuarnelServer));
  // The argument carries the in-use answer, and true is enough to lock the list for this ordinary
  // definition.
  EXPECT_TRUE(placed.TypeListLocked(true));
  const std::vector<std::string> asked = World.RequestsOf("schemafielddefinitioninuse");
  // Calling back() on an empty vector is undefined, so the test stops here if no request was made.
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.back().find("schemafielddefinitionid=\"101\""), std::string::npos);
}

TEST_F(FieldDefinitionService, ANewSequenceGetsItsIdAndAServiceErrorKeepsTheDialogsValues) {
  TSchemaFieldDefinitionProperties p;
  p.ApplySchemaType(0);
  p.Open(*GQuarnelServer, &Cache, {}, Info, false, false);
  EXPECT_EQ(p.LoadedTypeId(), -1);
  TAutoSequenceGenerator generator;
  // A new definition has no sequence to start from; its first step gives the count "000001", which
  // is checked in the store below.
  ASSERT_TRUE(p.Sequence().Step(generator, true));
  TFieldDefinitionValues values;
  values.FieldName = "Ref";
  values.DisplayName = "Ref";
  values.TypeId = fdtSequence;
  ASSERT_FALSE(p.CheckFinish(values));
  // The service assigns the id during this call, so autosequenceid can be read from the definition
  // only afterwards.
  p.StoreFinish(*GQuarnelServer, values);
  const std::string id = GetAttribute(p.Definition(), "autosequenceid");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(LoadXML(*World.Service->Store().ObjectXml({"qn:autosequence", id})).GetAttribute("count"), "000001");

  // A definition naming a sequence the service does not have cannot open.
  TSchemaFieldDefinitionProperties broken;
  broken.ApplySchemaType(0);
  // The sequence is read while opening, so the unknown id 4040 makes Open itself throw instead of
  // leaving a dialog with an empty sequence.
  EXPECT_THROW(broken.Open(*GQuarnelServer, &Cache,
                           Definition("schemafielddefinitionid=\"999\" schemafieldtypeid=\"12\" autosequenceid=\"4040\""),
                           Info, false, false),
               EQuarnelError);
}

}  // namespace

namespace {

TEST_F(FieldDefinitionService, GlobalFieldModeOffersItsTypesAndMarksTheDefinition) {
  TSchemaFieldDefinitionProperties global;
  global.ApplySchemaType(0);
  // The fifth argument selects global fields. It narrows the offered types to four although the
  // mode set just before is the contract mode.
  global.Open(*GQuarnelServer, &Cache, {}, Info, true, false);
  EXPECT_EQ(global.TypeList(), (std::vector<int>{0, 1, 6, 7}));
  EXPECT_FALSE(global.Modified);
  TFieldDefinitionValues values;
  values.FieldName = "Budget";
  values.TypeId = fdtNumeric;
  EXPECT_EQ(LoadXML(global.GetDefinitionXml(values)).GetAttribute("isglobalfield"), "1");

  // An instance the caller derived from a global field: modified from the start, type fixed,
  // not itself global.
  TSchemaFieldDefinitionProperties instance;
  instance.ApplySchemaType(0);
  // With the last argument also true, the definition is an instance of a global field. It comes
  // with an empty id of its own and names the field in mapfieldid.
  instance.Open(*GQuarnelServer, &Cache,
                Definition("schemafielddefinitionid=\"\" schemafieldtypeid=\"0\" fieldname=\"Budget\" mapfieldid=\"77\""),
                Info, true, true);
  EXPECT_TRUE(instance.Modified);
  EXPECT_TRUE(instance.BoundToGlobalField());
  // Locked even though the in-use answer passed in is false: being bound to the global field is
  // reason enough.
  EXPECT_TRUE(instance.TypeListLocked(false));
  EXPECT_EQ(LoadXML(instance.GetDefinitionXml(instance.LoadedValues())).GetAttribute("isglobalfield"), "0");
}

}  // namespace
