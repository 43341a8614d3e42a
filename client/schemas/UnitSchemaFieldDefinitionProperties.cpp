/*
 * Holds the state and rules behind editing one field definition, from loading it to producing the
 * XML to save. Open fetches the existing definitions and then loads the edited one into a set of
 * values, which the caller changes and passes back. CheckFinish validates those values and may
 * rewrite the default text, StoreFinish sends the numeric format and the sequence and puts their
 * ids on the definition, and GetDefinitionXml writes the values into it. That order matters,
 * because each step relies on what the one before left in the values or in the shared definition
 * element. The option list works on that same element.
 */
#include "client/schemas/UnitSchemaFieldDefinitionProperties.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitNumericFieldFormat.h"
#include "client/schemas/UnitSchemaDefaultValues.h"
#include "client/schemas/UnitSchemaUtilities.h"

// IsDuplicate refuses these names in whatever case they are typed, because it puts the candidate
// in upper case first; new entries must be in upper case too. The array size has to match the
// number of entries, since a missing one would leave a null pointer that ReservedName then appends
// to a string.
const std::array<const char*, 37> ReservedFieldNames = {
    "CONTRACTID",          "INTERNALEVENTID",         "NAME",
    "DESCRIPTION",         "CONTRACTTYPE",            "CONTRACTTYPEID",
    "SCHEMAINSTANCEID",    "ISDELETED",               "SUBDOMAINID",
    "SORTORDER",           "SCHEMAID",                "CONTRACTFOLDERID",
    "PARENTCONTRACTFOLDERID", "USERID",               "ACCESSLEVEL",
    "CONTRACTFOLDERCONTRACTID", "CONTRACTUSERMARKID", "CONTRACTUSERTAGID",
    "CONTRACTSEARCHFOLDERID", "CONTRACTPARTYID",      "COMPANYID",
    "EMAILDOCUMENTID",     "CONTRACTTRIGGERID",       "CONTRACTTRIGGERTYPEID",
    "ATTENDEELEVEL",       "CONTRACTPARTYATTENDEEID", "CONTRACTPARTYATTENDEETYPEID",
    "PERMISSIONS",         "CONTRACTNOTEID",          "NOTETIME",
    "NOTES",               "DISPLAYINDASHBOARD",      "SEARCHXML",
    "ISENABLED",           "SCHEMAFIELDID",           "CONTRACTNAME",
    "ISOWNER"};

namespace {

// Plain ASCII ranges, independent of the locale, so the bytes of accented letters in UTF-8 do not
// count as letters.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameCharacter(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

std::string Translated(const char* literal) { return Translate(FieldDefinitionTextNamespace, literal); }

// The reserved name as translated ("_CArrayFieldNames|NOTES").
std::string ReservedName(const char* name) {
  return Translate(FieldDefinitionTextNamespace, std::string("_CArrayFieldNames|") + name);
}

TXMLNode FirstChildNamed(const TXMLNode& node, const std::string& name) {
  if (!node) return {};
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) return child;
  return {};
}

// The schema information's field types.
std::vector<TXMLNode> SchemaFieldTypes(const TXMLNode& schemaInfo) {
  std::vector<TXMLNode> types;
  const TXMLNode list = FirstChildNamed(schemaInfo, "qn:schemafieldtypes");
  if (!list) return types;
  for (TXMLNode child = list.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:schemafieldtype") types.push_back(child);
  return types;
}

// The types whose minimum and maximum GetDefinitionXml keeps; for other types it passes empty
// texts.
bool IsRangeType(int typeId) { return typeId == fdtShortText || typeId == fdtLongText || typeId == fdtNumeric; }

std::string RangeText(const std::string& box) {
  Extended value = 0;
  // A text that is not a number is kept, just trimmed, so what was typed or stored is not lost. A
  // number is rewritten in the form with a decimal point.
  if (!TryStrToFloatDot(Trim(box), value)) return Trim(box);
  return FloatToStrDot(value);
}

}  // namespace

std::string FieldDefinitionTypeName(int typeId) {
  // The id is the index into the name table, so the bounds test must come before the cast; -1,
  // which stands for no type, gives an empty name.
  if (typeId < 0 || typeId >= FieldDefinitionTypeCount) return {};
  return Translate(FieldDefinitionTextNamespace, SchemaFieldTypeNames[static_cast<size_t>(typeId)]);
}

bool IsOptionFieldType(int typeId) {
  return typeId == fdtRadioGroup || typeId == fdtDropdownBox || typeId == fdtCheckList;
}

std::vector<int> OfferedFieldTypes(unsigned set) {
  // Integer is masked out even when the set contains it, so it is not offered. Each remaining bit
  // stands for the type id of its position: bits 1 and 3 give the list 1, 3, as long as neither is
  // the integer type.
  set &= ~(1u << fdtInteger);
  std::vector<int> types;
  for (int id = 0; id < FieldDefinitionTypeCount; ++id)
    if (set & (1u << id)) types.push_back(id);
  return types;
}

// Skips to the first ASCII letter, then keeps letters, digits and underscores: "2nd Due-Date"
// becomes "ndDueDate". A display name without such a letter gives an empty base.
std::string FieldNameBase(const std::string& displayName) {
  size_t start = 0;
  while (start < displayName.size() && !IsLetter(displayName[start])) ++start;
  std::string base;
  for (size_t i = start; i < displayName.size(); ++i)
    if (IsNameCharacter(displayName[i])) base += displayName[i];
  return base;
}

bool IsValidFieldName(const std::string& name) {
  // An empty name passes, since there is no character to refuse, and so does a leading digit.
  // CheckFinish therefore tests for an empty name before it calls this.
  return std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// Tags are removed before the entities are decoded, so an escaped "&lt;" is not mistaken for the
// start of a tag: "<b>A &lt; B</b>" gives "A < B". Non-breaking spaces become ordinary ones so
// that Trim can remove them, and a prompt made of nothing else counts as empty.
std::string PromptPlainText(const std::string& html) {
  std::string text;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) text += c;
  }
  return Trim(StringReplace(XMLDecode(text), "\xC2\xA0", " ", rfReplaceAll));
}

// Each case changes just what differs from the defaults of TFieldTypeLayout, so a type without a
// case, or no type at all, gets the plain layout.
TFieldTypeLayout FieldTypeLayout(int typeId) {
  TFieldTypeLayout layout;
  switch (typeId) {
    case fdtShortText:
      layout.RangeEnabled = true;
      layout.WidthEnabled = true;
      layout.Default = TDefaultControl::dcText;
      break;
    case fdtLongText:
      layout.RangeEnabled = true;
      layout.Default = TDefaultControl::dcText;
      break;
    case fdtCheckBox:
      layout.Default = TDefaultControl::dcTrueFalse;
      break;
    case fdtRadioGroup:
    case fdtDropdownBox:
      layout.Default = TDefaultControl::dcOptions;
      layout.OptionsEnabled = true;
      break;
    case fdtNumeric:
      layout.RangeEnabled = true;
      layout.RangeWholeNumbers = false;
      // Matches the ten optional decimals of the format with which CheckFinish rewrites a numeric
      // default.
      layout.RangeDecimals = 10;
      layout.RangeMinimum = -FieldRangeLimit;
      layout.RangeMaximum = FieldRangeLimit;
      layout.WidthEnabled = true;
      layout.Default = TDefaultControl::dcText;
      layout.NumericFormatRow = true;
      break;
    case fdtDateTime:
      layout.Default = TDefaultControl::dcDate;
      break;
    case fdtCheckList:
      layout.OptionsEnabled = true;
      break;
    case fdtAttachment:
      layout.AttachmentBox = true;
      break;
    // A sequence supplies its own value, so the range, width and default controls are hidden and
    // the field cannot be made required.
    case fdtSequence:
      layout.RangeVisible = false;
      layout.WidthVisible = false;
      layout.Default = TDefaultControl::dcHidden;
      layout.SequenceFrame = true;
      layout.RequiredEnabled = false;
      break;
    default:
      break;
  }
  return layout;
}

// ---- TSchemaFieldDefinitionProperties ------------------------------------------------------------

TSchemaFieldDefinitionProperties::TSchemaFieldDefinitionProperties() {
  FDefinition = LoadXML("<qn:schemafielddefinition xmlns:qn=\"quarnel-node-2.2\" />");
  // The option list takes a handle to this very element. Wherever FDefinition is replaced, the
  // list has to be loaded again, or it would go on editing the old document.
  FOptions.Load(FDefinition);
}

std::string TSchemaFieldDefinitionProperties::Text(const char* literal) const { return Translated(literal); }

// Accepts 0 or 1 and throws before anything changes for other values. Call it before Open, which
// puts the type in its requests and in the cache key. Type 1 also switches the display name to
// HTML, which changes what CheckFinish tests.
void TSchemaFieldDefinitionProperties::ApplySchemaType(int schemaType) {
  if (schemaType != 0 && schemaType != 1) throw EFieldDefinitionError(Text(SInvalidSchemaType));
  FSchemaType = schemaType;
  FHtmlDisplayName = schemaType == 1;
  FOfferedTypes = schemaType == 0 ? ContractFieldTypes : ProfileFieldTypes;
}

void TSchemaFieldDefinitionProperties::Open(TQuarnelServer& server, TNamedXMLCache* cache, const std::string& xml,
                                            const TXMLNode& schemaInfo, bool globalFieldMode,
                                            bool instanceOfGlobalField) {
  // The mode flags and the schema information must be set before LoadDefinition runs, because it
  // uses them to choose the offered types, to resolve the stored type and to set Modified.
  FGlobalFieldMode = globalFieldMode;
  FInstanceOfGlobalField = instanceOfGlobalField;
  FSchemaInfo = schemaInfo;
  Modified = false;
  if (cache != nullptr) {
    const std::string key = TSchemaAid(FSchemaType).GetSearchRulesDomainKey();
    // The search rules are fetched once per schema type and then left to the cache. Without a
    // cache, or without a key for this type, no request is made, and a missing reply just leaves
    // the entry absent.
    if (!key.empty() && !cache->Contains(key)) {
      const TXMLNode rules = server.ParseReply(server.SendRequest(
          "<qn:searchrules xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" + IntToStr(FSchemaType) +
          "\" ruletypeid=\"0\" />"));
      if (rules) {
        TXMLDocument stored;
        cache->AssignXml(key, rules.Xml(), stored, NamedXMLCacheDefaultLifetime);
      }
    }
  }
  const TXMLNode all = server.ParseReply(server.SendRequest(
      "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" + IntToStr(FSchemaType) +
      "\" getallfielddefinitions=\"1\" />"));
  // The reply is loaded into a separate document, since LoadDefinition removes the edited
  // definition from it. When there is no reply an empty list takes its place, and the duplicate
  // test then has just the reserved names to compare with.
  FAllDefinitions = all ? LoadXML(all.Xml()) : LoadXML("<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" />");
  LoadDefinition(&server, xml);
}

// An empty xml means a new definition. The server may be null; the numeric format and the sequence
// are then not fetched, even if the definition names them.
void TSchemaFieldDefinitionProperties::LoadDefinition(TQuarnelServer* server, const std::string& xml) {
  FEditingExisting = !xml.empty();
  if (FEditingExisting) {
    FDefinition = LoadXML(xml);
    const std::string id = GetAttribute(FDefinition, "schemafielddefinitionid");
    // The definition itself leaves the list, so that the duplicate test never meets it.
    if (FAllDefinitions && !id.empty())
      for (TXMLNode child = FAllDefinitions.FirstChild(); child; child = child.NextSibling())
        if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:schemafielddefinition" &&
            child.GetAttribute("schemafielddefinitionid") == id) {
          FAllDefinitions.RemoveChild(child);
          break;
        }
  } else {
    FDefinition = LoadXML("<qn:schemafielddefinition xmlns:qn=\"quarnel-node-2.2\" />");
  }
  TFieldDefinitionValues values;
  // Kept apart from the values so that IsDuplicate can let an existing field keep its own name,
  // even one that is reserved.
  FLoadedFieldName = GetAttribute(FDefinition, "fieldname");
  values.FieldName = FLoadedFieldName;
  values.DisplayName = GetAttribute(FDefinition, "displayname");
  FBoundToGlobalField = FDefinition.HasAttribute("mapfieldid");
  // Global field mode replaces the types chosen by ApplySchemaType. This must happen before the
  // stored type is resolved, because a type that is not offered is treated as none.
  if (FGlobalFieldMode) FOfferedTypes = GlobalFieldTypes;

  FLoadedTypeId = -1;
  if (FEditingExisting) {
    const std::string typeText = GetAttribute(FDefinition, "schemafieldtypeid");
    int typeId = -1;
    // This stored id is taken as numeric directly, without going through the names in the schema
    // information.
    if (typeText == "6") {
      typeId = fdtNumeric;
    } else {
      // The entry named as SchemaInfo names the type.
      for (const TXMLNode& type : SchemaFieldTypes(FSchemaInfo))
        if (type.GetAttribute("schemafieldtypeid") == typeText) {
          const std::string name = type.GetAttribute("name");
          for (int offered : TypeList())
            if (FieldDefinitionTypeName(offered) == name) typeId = offered;
          break;
        }
    }
    const std::vector<int> offered = TypeList();
    // The type stays -1 when it cannot be resolved or is not on offer, and CheckFinish then asks
    // for one.
    if (std::find(offered.begin(), offered.end(), typeId) != offered.end()) FLoadedTypeId = typeId;
  }
  values.TypeId = FLoadedTypeId;

  // The stored size is a million times the one shown: 2500000 loads as 2.5. A missing or
  // unreadable size, or one below a million such as 500000, loads as 1.
  Extended size = StrToFloatDef(GetAttribute(FDefinition, "maxattachmentsize"), 0) / 1000000.0L;
  values.AttachmentSize = size < 1 ? 1 : static_cast<double>(size);

  // Must come before the default is read below, because a choice default is resolved to a row of
  // this list.
  FOptions.Load(FDefinition);

  values.Minimum = RangeText(GetAttribute(FDefinition, "minimum"));
  values.Maximum = RangeText(GetAttribute(FDefinition, "maximum"));
  values.FieldWidth = GetAttribute(FDefinition, "fieldwidth");
  values.Required = GetAttribute(FDefinition, "isrequiredforschematype") == "1";
  values.Private = GetAttribute(FDefinition, "isprivate") == "1";

  const std::string defaultValue = GetAttribute(FDefinition, "defaultvalue");
  // Today is the date offered when there is no readable default. The date counts as a default just
  // when DateChecked is set further down.
  values.Date = Date();
  FLoadedDefault = defaultValue;
  if (IsOptionFieldType(FLoadedTypeId)) {
    values.DefaultChoice = FOptions.DefaultRow(defaultValue);
  } else if (FLoadedTypeId == fdtCheckBox) {
    // A check box has no empty state, so a missing default becomes "0".
    values.DefaultText = defaultValue.empty() ? "0" : defaultValue;
  } else if (FLoadedTypeId == fdtDateTime) {
    TDateTime date = 0;
    if (TryReadDefaultDate(defaultValue, date)) {
      values.Date = std::floor(date);
      values.DateChecked = true;
      values.DefaultText = DateToStr(values.Date);
    }
  } else {
    values.DefaultText = defaultValue;
  }

  FNumericFormatXml.clear();
  const std::string formatId = GetAttribute(FDefinition, "numericfieldformatid");
  if (!formatId.empty() && server != nullptr) {
    const TXMLNode format = server->ParseReply(server->SendRequest(NumericFieldFormatRequest(formatId)));
    if (format) FNumericFormatXml = format.Xml();
  }

  // A fresh holder drops the sequence and the change flag of a definition loaded earlier.
  FSequence = TAutoSequenceHolder();
  FSequence.AutoSequenceTypeId = FSchemaType;
  const std::string sequenceId = GetAttribute(FDefinition, "autosequenceid");
  if (!sequenceId.empty() && server != nullptr) {
    FSequence.AutoSequenceId = sequenceId;
    FSequence.LoadSequence(server);
    FSequence.SequenceValue = AutoSequenceText(FSequence.Element());
    FSequence.SequenceEnabled = GetAttribute(FSequence.Element(), "isenabled") == "1";
  }
  FLoadedValues = values;
  // An instance of a global field starts as modified, so it can be finished without an edit. This
  // has to come last, after the loading steps.
  Modified = FInstanceOfGlobalField;
}

int TSchemaFieldDefinitionProperties::TypeIdOfName(const std::string& name) const {
  // The numeric type is answered before the list is searched, so the id the list may give for that
  // name is not used. A name that is not found gives 0.
  if (name == FieldDefinitionTypeName(fdtNumeric)) return fdtNumeric;
  for (const TXMLNode& type : SchemaFieldTypes(FSchemaInfo))
    if (type.GetAttribute("name") == name) return StrToIntDef(type.GetAttribute("schemafieldtypeid"), 0);
  return 0;
}

bool TSchemaFieldDefinitionProperties::AskInUse(TQuarnelServer& server) const {
  const std::string id = GetAttribute(FDefinition, "schemafielddefinitionid");
  // A new definition, or one without an id, cannot be in use yet, so no request is sent.
  if (!FEditingExisting || id.empty()) return false;
  const TXMLNode answer = server.ParseReply(server.SendRequest(
      "<qn:schemafielddefinitioninuse xmlns:qn=\"quarnel-node-2.2\" schemafielddefinitionid=\"" + XMLEncode(id) +
      "\"></qn:schemafielddefinitioninuse>"));
  return GetAttribute(answer, "isschemafielddefinitioninuse") == "1";
}

// Appends _1, _2 and so on until the name is free: with "DueDate" and "DueDate_1" taken, "Due
// Date" gives "DueDate_2". The result is empty when the display name has no usable letter.
std::string TSchemaFieldDefinitionProperties::GenerateFieldName(const std::string& displayName) const {
  const std::string base = FieldNameBase(displayName);
  if (base.empty()) return {};
  std::string name = base;
  for (int suffix = 1; IsDuplicate(name); ++suffix) name = base + "_" + IntToStr(suffix);
  return name;
}

bool TSchemaFieldDefinitionProperties::IsDuplicate(const std::string& fieldName) const {
  // The comparison is exact, so changing just the case of the name goes on to the tests below. The
  // definition's own entry was taken out of the list on loading and does not clash there.
  if (FEditingExisting && fieldName == FLoadedFieldName) return false;
  const std::string upper = UpperCase(fieldName);
  for (const char* reserved : ReservedFieldNames)
    if (upper == ReservedName(reserved)) return true;
  if (!FAllDefinitions) return false;
  const std::string lower = LowerCase(fieldName);
  // Just entries marked isdeleted="0" block a name, so the name of a deleted field can be used
  // again. Letter case is ignored.
  for (TXMLNode child = FAllDefinitions.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.GetAttribute("isdeleted") == "0" &&
        LowerCase(child.GetAttribute("fieldname")) == lower)
      return true;
  return false;
}

// Returns a replacement text just when the number lies outside the limits; no result means the
// text can stay, either because it fits or because it is not a number. For a text type "300" gives
// "255" and "-1" gives "0", while "40" gives no result.
std::optional<std::string> TSchemaFieldDefinitionProperties::ClampRange(int typeId, const std::string& text) {
  Extended value = 0;
  if (!TryStrToFloatDot(Trim(text), value)) return std::nullopt;
  const bool textType = typeId == fdtShortText || typeId == fdtLongText;
  const Extended low = textType ? 0 : -FieldRangeLimit;
  const Extended high = textType ? 255 : FieldRangeLimit;
  if (value < low) return FloatToStrDot(low);
  if (value > high) return FloatToStrDot(high);
  return std::nullopt;
}

void TSchemaFieldDefinitionProperties::ApplyNumericFormat(const std::string& xml) {
  FNumericFormatXml = xml;
  const TXMLNode format = LoadXML(xml);
  SetAttribute(FDefinition, "numericfieldformatid", GetAttribute(format, "numericfieldformatid"));
  FDefinition.SetAttribute("numericfieldformat", GetAttribute(format, "filter"));
  // A format without isenabled counts as enabled; just an explicit "0" turns it off.
  FDefinition.SetAttribute("isnumericfieldformatenabled", GetAttribute(format, "isenabled") == "0" ? "0" : "1");
  FDefinition.SetAttribute("modified", "true");
  Modified = true;
}

// Changes the held format and the definition together, as both carry the flag. Returns false and
// changes nothing when there is no format. The format itself reaches the service later, in
// StoreFinish.
bool TSchemaFieldDefinitionProperties::SetNumericFormatEnabled(bool enabled) {
  if (FNumericFormatXml.empty()) return false;
  const TXMLNode format = LoadXML(FNumericFormatXml);
  format.SetAttribute("isenabled", enabled ? "1" : "0");
  format.SetAttribute("modified", "true");
  FNumericFormatXml = format.Xml();
  FDefinition.SetAttribute("isnumericfieldformatenabled", enabled ? "1" : "0");
  Modified = true;
  return true;
}

std::string TSchemaFieldDefinitionProperties::NumericFormatCaption() const {
  const std::string pattern = GetAttribute(FDefinition, "numericfieldformat");
  return pattern.empty() ? Text(SNumericFormatCaption) : pattern;
}

bool TSchemaFieldDefinitionProperties::FinishEnabled(const TFieldDefinitionValues& values) const {
  if (IsDuplicate(values.FieldName)) return false;
  // A choice field needs at least one option as well as a change. For the other types a changed
  // sequence is enough, since it has a flag of its own.
  if (IsOptionFieldType(values.TypeId)) return FOptions.Count() > 0 && Modified;
  return Modified || FSequence.Changed;
}

// Returns the first refusal found, with the control it concerns and the way to show it, or no
// result when all tests pass. It may rewrite DefaultText, so the same values object should be
// passed on to StoreFinish and GetDefinitionXml.
std::optional<TFinishRefusal> TSchemaFieldDefinitionProperties::CheckFinish(TFieldDefinitionValues& values) const {
  using TKind = TFinishRefusal::TKind;
  if (Trim(values.FieldName).empty())
    return TFinishRefusal{TFieldDefinitionControl::fcFieldName, Text(SPromptFDFieldName), TKind::fkRaise};
  if (!FHtmlDisplayName && !IsValidFieldName(values.FieldName))
    return TFinishRefusal{TFieldDefinitionControl::fcFieldName, Text(SErrorFieldNameValidChars), TKind::fkRaise};
  if (values.TypeId < 0)
    return TFinishRefusal{TFieldDefinitionControl::fcType, Text(SPromptFDSchemaFieldType), TKind::fkRaise};
  // An HTML name is judged by its visible text, so markup without any words counts as empty.
  const std::string shown = FHtmlDisplayName ? PromptPlainText(values.DisplayName) : Trim(values.DisplayName);
  if (shown.empty())
    return TFinishRefusal{TFieldDefinitionControl::fcDisplayName, Text(SPromptFDDisplayName), TKind::fkRaise};
  // These tests of the default value and the sequence are skipped for the schema type with HTML
  // display names.
  if (!FHtmlDisplayName) {
    if (values.TypeId == fdtNumeric && !values.DefaultText.empty()) {
      Extended value = 0;
      if (!TryStrToFloatDot(Trim(values.DefaultText), value))
        return TFinishRefusal{TFieldDefinitionControl::fcDefault,
                              Format(Text(SErrorInvalidInput), {values.DefaultText, std::string("numeric")}),
                              TKind::fkErrorBox};
      // Rounds to at most ten decimals and drops trailing zeros, so "7.000" becomes "7".
      values.DefaultText = FormatFloat("0.##########", value, TFormatSettings{});
    } else if (values.TypeId == fdtDateTime && !values.DefaultText.empty()) {
      // This text is not what gets saved: GetDefinitionXml writes a date default from Date and
      // DateChecked, and uses the text just to see that it is not empty.
      values.DefaultText = DateTimeToStr(values.DateChecked ? values.Date : Date());
    } else if (values.TypeId == fdtSequence && !(FSequence.Changed && FSequence.Element())) {
      return TFinishRefusal{TFieldDefinitionControl::fcSequence, Text(SInvalidSequence), TKind::fkErrorBox};
    }
  }
  if (IsDuplicate(values.FieldName))
    return TFinishRefusal{TFieldDefinitionControl::fcFieldName, Text(SDuplicateFound), TKind::fkInformationBox};
  return std::nullopt;
}

// Run this before GetDefinitionXml, because the ids returned by the service are written to the
// definition here. If the service returns no id, it throws, and the definition should not be
// saved.
void TSchemaFieldDefinitionProperties::StoreFinish(TQuarnelServer& server, const TFieldDefinitionValues& values) {
  // Options make no sense for the other types. Stored ones stay in the XML marked as deleted, so
  // that the service removes them too.
  if (!IsOptionFieldType(values.TypeId)) FOptions.DeleteAll();
  if (!FNumericFormatXml.empty()) {
    std::string reply;
    server.SendUpdate(FNumericFormatXml, reply);
    const TXMLNode stored = server.ParseReply(reply);
    const std::string id = GetAttribute(stored, "numericfieldformatid");
    if (id.empty()) throw EFieldDefinitionError("The service did not return the stored numeric format.");
    FDefinition.SetAttribute("numericfieldformatid", id);
    const TXMLNode held = LoadXML(FNumericFormatXml);
    // The id is also put into the held format, so that sending it again names the record already
    // stored.
    held.SetAttribute("numericfieldformatid", id);
    FNumericFormatXml = held.Xml();
  }
  if (FSequence.Changed) {
    // A changed sequence with a count is stored and linked by its id. Without a count there is
    // nothing to store, and the link is removed from the definition instead.
    if (!GetAttribute(FSequence.Element(), "count").empty()) {
      std::string reply;
      server.SendUpdate(FSequence.GetXml(), reply);
      const TXMLNode stored = server.ParseReply(reply);
      const std::string id = GetAttribute(stored, "autosequenceid");
      if (id.empty()) throw EFieldDefinitionError("The service did not return the stored sequence.");
      FDefinition.SetAttribute("autosequenceid", id);
    } else {
      FDefinition.RemoveAttribute("autosequenceid");
    }
    FDefinition.SetAttribute("modified", "true");
  }
}

// Writes the values into the shared definition element and returns its XML, so options, format and
// sequence links set earlier are included. Calling it changes the definition, not just the
// returned text.
std::string TSchemaFieldDefinitionProperties::GetDefinitionXml(const TFieldDefinitionValues& values) {
  const TXMLNode& d = FDefinition;
  d.SetAttribute("fieldname", values.FieldName);
  d.SetAttribute("schematypeid", IntToStr(FSchemaType));
  // Without a chosen type the stored type attributes are left as they were.
  if (values.TypeId >= 0) {
    d.SetAttribute("schemafieldtypeid", IntToStr(values.TypeId));
    d.SetAttribute("schemafieldtypename", FieldDefinitionTypeName(values.TypeId));
  }
  d.SetAttribute("displayname", FHtmlDisplayName ? Trim(values.DisplayName) : values.DisplayName);
  const bool range = IsRangeType(values.TypeId);
  SetAttribute(d, "minimum", range ? RangeText(values.Minimum) : std::string());
  SetAttribute(d, "maximum", range ? RangeText(values.Maximum) : std::string());
  // Fields of these two types are the ones with a width; for the others an empty text replaces a
  // width left over from an earlier type.
  const bool width = values.TypeId == fdtShortText || values.TypeId == fdtNumeric;
  SetAttribute(d, "fieldwidth", width ? Trim(values.FieldWidth) : std::string());

  std::string defaultValue;
  // DefaultChoice is a row index, so it is checked against the live rows before its id is read; a
  // stale index after deletions would make Row throw.
  const bool chosen = values.DefaultChoice >= 0 && values.DefaultChoice < FOptions.Count();
  if (!values.DefaultText.empty() || chosen) {
    if (IsOptionFieldType(values.TypeId)) {
      // The id is saved and not the caption, so renaming an option does not break the default. For
      // a new option this is its temporary id.
      defaultValue = chosen ? FOptions.Id(values.DefaultChoice) : std::string();
    } else if (values.TypeId == fdtDateTime && values.DateChecked && std::floor(values.Date) != 0) {
      // The day left as loaded keeps the stored text (a time of day included).
      TDateTime loaded = 0;
      // If "2024-03-05T14:30:00" was loaded and the day is still 5 March, the text is kept with
      // its time. Picking 6 March gives "2024-03-06T00:00:00". An older short date is converted to
      // ISO in either case.
      const bool same = TryReadDefaultDate(FLoadedDefault, loaded) && std::floor(loaded) == std::floor(values.Date);
      defaultValue = same ? DefaultDateAsISO(FLoadedDefault) : DateAsDefaultValue(values.Date);
    } else if (values.TypeId != fdtDateTime) {
      defaultValue = values.DefaultText;
    }
  }
  SetAttribute(d, "defaultvalue", defaultValue);
  // Reverses the division done on loading, so 2.5 is written as 2500000. Rounding prevents a tiny
  // binary error from cutting the result one too low.
  d.SetAttribute("maxattachmentsize", IntToStr(static_cast<int64_t>(std::llround(values.AttachmentSize * 1000000.0))));
  d.SetAttribute("isrequiredforschematype", values.Required ? "1" : "0");
  d.SetAttribute("isprivate", values.Private ? "1" : "0");
  // A definition is marked global just when it is edited in global mode, is not an instance of a
  // global field and belongs to no subdomain. In other cases "0" is written, which also clears an
  // earlier mark.
  const bool global = FGlobalFieldMode && !FInstanceOfGlobalField && GetAttribute(d, "subdomainid").empty();
  d.SetAttribute("isglobalfield", global ? "1" : "0");
  return d.Xml();
}
