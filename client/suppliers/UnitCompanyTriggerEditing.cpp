/*
 * Holds the decisions behind the company trigger windows: which triggers to list and how to
 * caption them, the editing of one e-mail trigger, and the reading and writing of change-field and
 * trigger-time elements. The editor works on its own copy. Open loads that copy and builds
 * recipient and time rows that point at its actor and time objects; Commit writes the rows back
 * and then validates. The element functions keep no state between calls and work straight on the
 * XML node they are given. Refused input ends in an exception, usually with a translated message.
 */
#include "client/suppliers/UnitCompanyTriggerEditing.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string TriggerText(const char* ns, const std::string& literal) { return Translate(ns, literal); }

[[noreturn]] void Refuse(const char* ns, const char* literal) { throw EQVCompanyTriggerError(TriggerText(ns, literal)); }

// The literal is translated before the value goes in, so the lookup sees the constant text with
// its %s.
[[noreturn]] void Refuse(const char* ns, const char* literal, const std::string& value) {
  throw EQVCompanyTriggerError(Format(TriggerText(ns, literal), {value}));
}

// A property set to an empty string counts as absent, the same as one with no value.
bool HasText(TQVProperty& property) { return property.HasValue() && !property.GetText().empty(); }

// Looks at direct children only and keeps document order. The name is matched with its prefix, so
// callers pass "qn:user", not "user".
std::vector<TXMLNode> ChildElementsNamed(const TXMLNode& node, std::string_view name) {
  std::vector<TXMLNode> found;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) found.push_back(child);
  return found;
}

bool IsTrueText(const std::string& text) { return text == "1" || text == "true"; }

// An ordinal that may be absent or unreadable in the service's XML.
int OrdinalOr(TQVProperty& property, int fallback) { return StrToIntDef(property.GetText(), fallback); }

}  // namespace

// ---- The Triggers page --------------------------------------------------------------------------

std::vector<TQVCompanyTrigger*> ShownTriggers(TQVCompanyTriggerList& list) {
  // The result points at the list's own items, so it must not outlive them.
  std::vector<TQVCompanyTrigger*> shown;
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  // A trigger without a readable type sorts as an e-mail trigger. Ids are compared only between
  // equal types.
  std::stable_sort(shown.begin(), shown.end(), [](TQVCompanyTrigger* a, TQVCompanyTrigger* b) {
    const int typeA = OrdinalOr(a->GetCompanyTriggerTypeID(), cttEmail);
    const int typeB = OrdinalOr(b->GetCompanyTriggerTypeID(), cttEmail);
    if (typeA != typeB) return typeA < typeB;
    return CompareText(a->GetCompanyTriggerID().GetAsString(), b->GetCompanyTriggerID().GetAsString()) < 0;
  });
  return shown;
}

// The cases are tried in order, so a trigger holding both a review and a completion status is
// captioned by its review status. The date caption takes what is left over.
std::string TriggerCaption(TQVCompanyTrigger& trigger, TQVSchemaFieldDefinitions* definitions) {
  std::string caption;
  if (auto* change = dynamic_cast<TQVCompanyFieldChangeTrigger*>(&trigger)) {
    // Stays empty without definitions or when the field is not among them; the caption then shows
    // empty quotes.
    std::string name;
    if (definitions != nullptr)
      if (TQVSchemaFieldDefinition* definition = definitions->FindByID(change->GetSchemaFieldDefinitionID().GetText()))
        name = definition->GetFieldName().GetText();
    caption = Format(TriggerText(NsTriggersPage, SCaptionChangeFieldTrigger), {name});
  } else if (HasText(trigger.GetReviewStatusID())) {
    caption = TriggerText(NsTriggersPage, SCaptionReviewStatus);
  } else if (HasText(trigger.GetCompletionStatusID())) {
    caption = TriggerText(NsTriggersPage, SCaptionCompletionStatus);
  } else {
    caption = TriggerText(NsTriggersPage, SCaptionEmailTrigger);
  }
  if (trigger.IsProfileLevel()) caption = Format(TriggerText(NsTriggersPage, SFormatTreeNodeCaption), {caption});
  return caption;
}

// The literal is a parameter because editing, deleting and changing the state each have their own
// message for the same test.
void CheckCompanyLevel(TQVCompanyTrigger& trigger, const char* literal) {
  if (trigger.IsProfileLevel()) Refuse(NsTriggersPage, literal);
}

// ---- The e-mail trigger -------------------------------------------------------------------------

void TCompanyEmailTriggerEditor::Open(const TQVCompanyTrigger* trigger, TQVCompany& company,
                                      TQVSchemaFieldDefinitions* definitions) {
  // The order of the steps matters: the trigger copy must exist before the date fields are listed,
  // and those before FillTimes, whose rows hold indexes into FDateFields. FillRecipients reaches
  // the company through FCompany.
  FCompany = &company;
  FDefinitions = definitions;
  FTrigger = TQVCompanyEmailTrigger::Create();
  if (trigger != nullptr) {
    FTrigger->SetXML(trigger->GetXML());
    // Only a stored trigger not marked as received is requested. Without a server session the copy
    // is used as it stands.
    if (!FTrigger->IsNew() && !IsTrueText(FTrigger->GetReceived().GetText()) && GQuarnelServer)
      RequestDataObject(*GQuarnelServer, *FTrigger);
  }
  // Set after the copy and the request, since both may fill the same properties.
  FTrigger->GetReceived().SetAsBoolean(true);
  FTrigger->GetCompanyID().SetAsString(company.GetCompanyID().GetAsString());
  FTrigger->GetCompanyTriggerTypeID().SetValue(cttEmail);
  FEnabled = FTrigger->GetIsEnabled().GetAsBoolean();

  FDateFields.clear();
  // The submission date needs a schema id on the trigger. When offered it is entry 0, and its flag
  // marks it because it has no field id.
  if (HasText(FTrigger->GetSchemaID()))
    FDateFields.push_back({TriggerText(NsEmailTrigger, SFieldProfileSubmissionDate), {}, true});
  if (definitions != nullptr) {
    TQVSchemaFieldDefinitionList& list = definitions->GetDefinitions();
    for (int i = 0; i < list.Count(); ++i) {
      TQVSchemaFieldDefinition& definition = list.GetItem(i);
      if (definition.GetIsDeleted().GetAsBoolean() || definition.GetSchemaFieldTypeID().GetAsInteger() != sftDateTime)
        continue;
      FDateFields.push_back({definition.GetFieldName().GetText(), definition.GetSchemaFieldDefinitionID().GetText(), false});
    }
  }
  // This applies to a trigger that waits for a status as well: without a date entry the editor
  // does not open.
  if (FDateFields.empty()) Refuse(NsEmailTrigger, SErrorNoDateFields);

  FillRecipients();
  // Live times win over a status: a trigger with both opens on the date criterion, and
  // SetCriterion below then drops both status indexes. With none of the three it opens on
  // completion.
  if (FTrigger->GetTimes().HasLiveTime())
    FCriterion = ecDate;
  else if (HasText(FTrigger->GetReviewStatusID()))
    FCriterion = ecReview;
  else
    FCriterion = ecCompletion;
  // Completion ids start at 1 and the index at 0, so id 2 gives index 1. A missing id reads as 0
  // and gives -1, and an id such as 5 is also turned into -1.
  FCompletionIndex = OrdinalOr(FTrigger->GetCompletionStatusID(), 0) - 1;
  if (FCompletionIndex < -1 || FCompletionIndex > 1) FCompletionIndex = -1;
  // Review ids are used as the index without a shift. A missing id must default to -1 here,
  // because 0 is a real status.
  FReviewIndex = OrdinalOr(FTrigger->GetReviewStatusID(), -1);
  if (FReviewIndex < -1 || FReviewIndex > 2) FReviewIndex = -1;
  SetCriterion(FCriterion);
  FillTimes();
}

// Adds a missing actor already marked deleted. Each company user thus has an actor for its row to
// point at without becoming a recipient; ticking the row clears the mark.
TQVCompanyTriggerActor& TCompanyEmailTriggerEditor::RecipientFor(const std::string& userId) {
  TQVCompanyTriggerActors& actors = FTrigger->GetActors();
  if (TQVCompanyTriggerActor* actor = actors.FindByUser(userId)) return *actor;
  TQVCompanyTriggerActor& actor = actors.AddActor();
  actor.GetActorUserID().SetAsString(userId);
  actor.GetIsDeleted().SetAsBoolean(true);
  return actor;
}

void TCompanyEmailTriggerEditor::FillRecipients() {
  FRecipients.clear();
  FAllUsers = OrdinalOr(FTrigger->GetCompanyActorTypeID(), catNoCompanyUsers) == catAllUsers;
  TQVUserList& users = FCompany->GetUsers().GetUserList();
  std::vector<std::string> companyUserIds;
  for (int i = 0; i < users.Count(); ++i) {
    TQVUser& user = users.GetItem(i);
    const std::string userId = user.GetUserID().GetAsString();
    // Kept so the second loop can tell outside recipients from company users, whose actors sit in
    // the same list.
    companyUserIds.push_back(userId);
    TQVCompanyTriggerActor& actor = RecipientFor(userId);
    FRecipients.push_back({&actor, true, !actor.GetIsDeleted().GetAsBoolean(), user.GetDisplayNameWithCompany(),
                           user.GetEmail().GetText()});
  }
  TQVCompanyTriggerActorList& actors = FTrigger->GetActors().GetList();
  for (int i = 0; i < actors.Count(); ++i) {
    TQVCompanyTriggerActor& actor = actors.GetItem(i);
    // An outside recipient marked deleted gets no row, while a company user in that state is shown
    // unticked.
    if (actor.GetIsDeleted().GetAsBoolean()) continue;
    if (std::find(companyUserIds.begin(), companyUserIds.end(), actor.GetActorUserID().GetText()) != companyUserIds.end())
      continue;
    FRecipients.push_back({&actor, false, true, actor.GetUser().GetDisplayNameWithCompany(), actor.GetUser().GetEmail().GetText()});
  }
  // Company users come first, then each group runs by name and e-mail. Row numbers are settled
  // only after this sort.
  std::stable_sort(FRecipients.begin(), FRecipients.end(), [](const TRecipientRow& a, const TRecipientRow& b) {
    if (a.CompanyUser != b.CompanyUser) return a.CompanyUser;
    if (const int byName = CompareText(a.Name, b.Name); byName != 0) return byName < 0;
    return CompareText(a.Email, b.Email) < 0;
  });
}

// The tick is written to the actor at once, as the inverse of its deleted mark. Company users'
// rows do not react while "All users" is on, and a row number out of range throws from at().
void TCompanyEmailTriggerEditor::ToggleRecipient(int row) {
  if (IsFixed(row)) return;
  TRecipientRow& recipient = FRecipients.at(static_cast<size_t>(row));
  recipient.Checked = !recipient.Checked;
  recipient.Actor->GetIsDeleted().SetAsBoolean(!recipient.Checked);
}

// Switching the option off unticks the company users and does not bring back earlier ticks. Added
// recipients are not affected.
void TCompanyEmailTriggerEditor::SetAllUsers(bool value) {
  FAllUsers = value;
  FTrigger->GetCompanyActorTypeID().SetValue(value ? catAllUsers : catNoCompanyUsers);
  for (TRecipientRow& row : FRecipients) {
    if (!row.CompanyUser) continue;
    row.Checked = value;
    row.Actor->GetIsDeleted().SetAsBoolean(!value);
  }
}

int TCompanyEmailTriggerEditor::AddRecipients(const std::string& usersXml) {
  if (usersXml.empty()) return -1;
  const TXMLNode users = LoadXML(usersXml);
  int last = -1;
  for (const TXMLNode& user : ChildElementsNamed(users, "qn:user")) {
    const std::string userId = user.GetAttribute("userid");
    if (userId.empty()) continue;
    // Rows are searched, not actors, because a removed recipient's actor still exists without a
    // row and may be picked again. A company user has a row even when unticked, so picking one
    // here changes nothing.
    const bool listed = std::any_of(FRecipients.begin(), FRecipients.end(), [&](const TRecipientRow& row) {
      return row.Actor->GetActorUserID().GetText() == userId;
    });
    if (listed) continue;
    // Reusing the actor avoids a second one for the same user, for example after RemoveRecipient
    // marked it deleted.
    TQVCompanyTriggerActor* actor = FTrigger->GetActors().FindByUser(userId);
    if (actor == nullptr) {
      actor = &FTrigger->GetActors().AddActor();
      actor->GetActorUserID().SetAsString(userId);
    }
    actor->GetIsDeleted().SetAsBoolean(false);
    actor->GetUser().SetXML(user.Xml());
    FRecipients.push_back({actor, false, true, actor->GetUser().GetDisplayNameWithCompany(), actor->GetUser().GetEmail().GetText()});
    // New rows go to the end unsorted, so earlier row numbers stay valid. With 4 rows and 2 users
    // added, the result is 5.
    last = static_cast<int>(FRecipients.size()) - 1;
  }
  return last;
}

// The actor stays in the trigger, marked deleted, and only the row goes. The rows after it move up
// by one.
void TCompanyEmailTriggerEditor::RemoveRecipient(int row) {
  TRecipientRow& recipient = FRecipients.at(static_cast<size_t>(row));
  if (recipient.CompanyUser) Refuse(NsEmailTrigger, SErrorCannotRemoveCompanyUser);
  recipient.Actor->GetIsDeleted().SetAsBoolean(true);
  FRecipients.erase(FRecipients.begin() + row);
}

// The time rows are left alone, so switching to a status and back keeps them until StoreCriteria
// runs.
void TCompanyEmailTriggerEditor::SetCriterion(TCriterion criterion) {
  FCriterion = criterion;
  if (criterion != ecCompletion) FCompletionIndex = -1;
  if (criterion != ecReview) FReviewIndex = -1;
}

// Rebuilds the rows from the trigger's live times and discards row edits not yet stored.
// FDateFields must be filled first.
void TCompanyEmailTriggerEditor::FillTimes() {
  FTimes.clear();
  TQVCompanyTriggerTimeList& list = FTrigger->GetTimes().GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVCompanyTriggerTime& time = list.GetItem(i);
    if (time.GetIsDeleted().GetAsBoolean()) continue;
    TTimeRow row;
    row.Time = &time;
    row.FieldEntry = 0;
    for (size_t e = 0; e < FDateFields.size(); ++e) {
      // A submission-date time is matched by the flag alone, another by its field id. A time
      // without a readable type counts as based on a profile field.
      const bool submission = OrdinalOr(time.GetCompanyTriggerTimeType(), ctttProfileDateField) == ctttSubmissionDate;
      if (submission ? FDateFields[e].SubmissionDate
                     : (!FDateFields[e].SubmissionDate && FDateFields[e].FieldID == time.GetSchemaFieldDefinitionID().GetText())) {
        row.FieldEntry = static_cast<int>(e);
        break;
      }
    }
    // The span is held in days whatever the unit, and its sign gives the direction. With months,
    // -90 becomes 3 months before, a month being 30 days. A unit other than months is shown as
    // days, and a span of 0 reads as before.
    const double days = time.GetTimeSpan().GetAsFloat();
    row.Unit = OrdinalOr(time.GetTimeType(), ttDays) == ttMonths ? ttMonths : ttDays;
    const double shown = row.Unit == ttMonths ? std::fabs(days) / 30 : std::fabs(days);
    row.Span = static_cast<int>(std::lround(shown));
    row.After = days > 0;
    row.Enabled = time.GetIsEnabled().GetAsBoolean();
    FTimes.push_back(row);
  }
}

// The time object is created in the trigger at once. Its row has no date field yet, so StoreTimes
// refuses it until one is chosen.
int TCompanyEmailTriggerEditor::AddTime() {
  TTimeRow row;
  row.Time = &FTrigger->GetTimes().AddTime();
  row.FieldEntry = -1;
  FTimes.push_back(row);
  return static_cast<int>(FTimes.size()) - 1;
}

void TCompanyEmailTriggerEditor::RemoveTime(int row) {
  if (row < 0 || row >= static_cast<int>(FTimes.size())) Refuse(NsEmailTrigger, SErrorNoRowSelectedToRemove);
  // Taken before the erase below, which destroys the row and the pointer in it.
  TQVCompanyTriggerTime& time = *FTimes[static_cast<size_t>(row)].Time;
  FTimes.erase(FTimes.begin() + row);
  // A new time can leave the list for good; a stored one stays, marked deleted, so that its
  // deletion remains on record.
  if (time.IsNew())
    FTrigger->GetTimes().GetList().Remove(time);
  else
    time.GetIsDeleted().SetAsBoolean(true);
}

std::string TCompanyEmailTriggerEditor::Subject() { return FTrigger->GetEmailDocument().GetSubject().GetText(); }

void TCompanyEmailTriggerEditor::SetEmailDocumentXml(const std::string& xml) {
  TQVEmailDocument& document = FTrigger->GetEmailDocument();
  // Read before SetXML replaces the content. If the new XML brings no id, the old one is put back
  // and the document keeps its identity.
  const std::string previousId = document.GetEmailDocumentID().GetText();
  document.SetXML(xml);
  if (document.GetEmailDocumentID().GetText().empty() && !previousId.empty())
    document.GetEmailDocumentID().SetAsString(previousId);
  // The trigger holds the document's id in a property of its own, and the two must agree.
  FTrigger->GetEmailDocumentID().SetAsString(document.GetEmailDocumentID().GetAsString());
  document.SetModified(true);
}

// Writes the chosen criterion and clears the others, so the trigger does not end up with two
// conditions. Completion index 1 is stored as id 2, while a review index is stored unchanged. An
// index of -1 clears the status, which ValidateCriteria then refuses.
void TCompanyEmailTriggerEditor::StoreCriteria() {
  if (FCriterion == ecCompletion && FCompletionIndex >= 0)
    FTrigger->GetCompletionStatusID().SetValue(FCompletionIndex + 1);
  else
    FTrigger->GetCompletionStatusID().Clear();
  if (FCriterion == ecReview && FReviewIndex >= 0)
    FTrigger->GetReviewStatusID().SetValue(FReviewIndex);
  else
    FTrigger->GetReviewStatusID().Clear();
  if (FCriterion == ecDate) {
    StoreTimes();
    return;
  }
  TQVCompanyTriggerTimeList& list = FTrigger->GetTimes().GetList();
  // Counts down because removing an item shifts the later ones, which a rising index would skip.
  for (int i = list.Count() - 1; i >= 0; --i) {
    TQVCompanyTriggerTime& time = list.GetItem(i);
    if (time.IsNew())
      list.Remove(time);
    else
      time.GetIsDeleted().SetAsBoolean(true);
  }
  // The rows may point at times just removed, so they have to go as well.
  FTimes.clear();
}

void TCompanyEmailTriggerEditor::StoreTimes() {
  // All rows are checked before the first is written, so a refusal does not leave some times
  // changed and others not.
  for (const TTimeRow& row : FTimes) {
    if (row.FieldEntry < 0 || row.FieldEntry >= static_cast<int>(FDateFields.size()))
      Refuse(NsEmailTrigger, SErrorNoTimeFieldSpecified);
    if (row.Span < 0 || row.Span > MaxGridTimeSpan)
      Refuse(NsEmailTrigger, SErrorTimeSpanOutOfRange, std::to_string(MaxGridTimeSpan));
    if (row.Unit != ttDays && row.Unit != ttMonths) Refuse(NsEmailTrigger, SErrorUnknownCompanyTriggerTimeType);
  }
  for (const TTimeRow& row : FTimes) {
    const TDateFieldEntry& entry = FDateFields[static_cast<size_t>(row.FieldEntry)];
    TQVCompanyTriggerTime& time = *row.Time;
    // Reverses the conversion in FillTimes: 2 months before is stored as -60, 10 days after as 10.
    const double days = row.Unit == ttMonths ? row.Span * 30.0 : row.Span;
    time.GetTimeSpan().SetAsFloat(row.After ? days : -days);
    time.GetTimeType().SetValue(row.Unit);
    time.GetCompanyTriggerTimeType().SetValue(entry.SubmissionDate ? ctttSubmissionDate : ctttProfileDateField);
    // Clearing the id removes the one left over from an earlier choice of a profile field.
    if (entry.SubmissionDate)
      time.GetSchemaFieldDefinitionID().Clear();
    else
      time.GetSchemaFieldDefinitionID().SetAsString(entry.FieldID);
    time.GetIsEnabled().SetAsBoolean(row.Enabled);
  }
}

// Sets the deleted marks afresh from the rows. With "All users" on, a company user's own actor is
// marked deleted even when ticked, while an added recipient's still follows its tick.
void TCompanyEmailTriggerEditor::StoreRecipients() {
  // The company's users under "All users in the company" receive the e-mail through the actor type.
  for (const TRecipientRow& row : FRecipients)
    row.Actor->GetIsDeleted().SetAsBoolean(!row.Checked || (FAllUsers && row.CompanyUser));
}

// Must run after StoreCriteria, since the date case looks at the times in the trigger and not at
// the rows.
void TCompanyEmailTriggerEditor::ValidateCriteria() {
  if (FCriterion == ecCompletion && FCompletionIndex < 0) Refuse(NsEmailTrigger, SNoCompletionStatus);
  if (FCriterion == ecReview && FReviewIndex < 0) Refuse(NsEmailTrigger, SNoReviewStatus);
  if (FCriterion == ecDate && !FTrigger->GetTimes().HasLiveTime()) Refuse(NsEmailTrigger, SNoTriggerTimes);
}

// Storing comes before most of the checks, so a refusal can leave the copy already changed. Under
// a status criterion the time rows are gone by then too.
void TCompanyEmailTriggerEditor::Commit() {
  FTrigger->GetIsEnabled().SetAsBoolean(FEnabled);
  StoreCriteria();
  StoreRecipients();
  TQVEmailDocument& document = FTrigger->GetEmailDocument();
  // A subject or a body is enough; only a document with neither is refused.
  if (document.GetSubject().GetText().empty() && document.GetBody().GetText().empty())
    Refuse(NsEmailTrigger, SErrorNoEmailDocument);
  ValidateCriteria();
  FTrigger->Validate();
}

// ---- "Fields to Change Wizard" ------------------------------------------------------------------

namespace {

// WriteChangeField removes all of these before it sets one, so a further value attribute it learns
// to write must be added here.
const char* const ValueAttributes[] = {"shorttextvalue", "longtextvalue", "integervalue", "decimalvalue",
                                       "datevalue",      "bitvalue",      "schemafielddefinitionoptionid"};

}  // namespace

// The table is indexed by the field type number, so its order is fixed: 2 gives "check", and 3 and
// 4 both give "option". WriteChangeField compares these codes and ChangeFieldTypeCode builds
// translation keys from them, so a renamed code must change there too.
std::string ChangeFieldKind(int fieldType) {
  static const char* const codes[] = {"shorttext", "longtext", "check",     "option",   "option",
                                      "integer",   "decimal",  "date",      "nosearch", "checklist",
                                      "nosearch",  "document", "sequence"};
  if (fieldType < 0 || fieldType >= static_cast<int>(std::size(codes))) return {};
  return codes[fieldType];
}

namespace {

// Deleted options are passed over, so a field cannot be newly set to one. The text must match
// exactly, and an empty node means no match.
TXMLNode OptionWithValue(const TXMLNode& definition, const std::string& text) {
  for (const TXMLNode& option : ChildElementsNamed(definition, "qn:schemafielddefinitionoption"))
    if (option.GetAttribute("optionvalue") == text && !IsTrueText(option.GetAttribute("isdeleted"))) return option;
  return {};
}

}  // namespace

std::string ChangeFieldTypeCode(int fieldType) {
  const std::string code = ChangeFieldKind(fieldType);
  return code.empty() ? code : TriggerText(NsChangeFields, "_KArraySchemaFieldTypeCodes|" + code);
}

// The value is checked and its attribute chosen before the element is touched. For an option the
// id is stored, while "value" keeps the text as shown.
void WriteChangeField(const TXMLNode& element, const TXMLNode& definition, const std::string& value) {
  const int fieldType = StrToIntDef(definition.GetAttribute("schemafieldtypeid"), -1);
  const std::string code = ChangeFieldKind(fieldType);
  std::string attribute;
  std::string stored = value;
  if (code == "check") {
    attribute = "bitvalue";
    // The value is the caption shown, so it is compared with the translated "True"; other text is
    // stored as 0.
    stored = value == TriggerText(NsChangeFields, SCaptionTrue) ? "1" : "0";
  } else if (code == "shorttext") {
    attribute = "shorttextvalue";
  } else if (code == "longtext") {
    attribute = "longtextvalue";
  } else if (code == "integer") {
    int number = 0;
    if (!TryStrToInt(Trim(value), number)) Refuse(NsChangeFields, SErrorNotAnInteger, value);
    attribute = "integervalue";
  } else if (code == "decimal") {
    double number = 0;
    if (!TryStrToFloat(Trim(value), number)) Refuse(NsChangeFields, SErrorNotANumber, value);
    attribute = "decimalvalue";
  } else if (code == "date") {
    if (value.empty() || ISOToDateTime(value) == 0) Refuse(NsChangeFields, SErrorNotADate, value);
    attribute = "datevalue";
  } else if (code == "option") {
    const TXMLNode option = OptionWithValue(definition, value);
    if (!option) Refuse(NsChangeFields, SErrorNotAnOption, value);
    attribute = "schemafielddefinitionoptionid";
    stored = option.GetAttribute("schemafielddefinitionoptionid");
  } else {
    // Kinds without an attribute of their own, such as "document", and unknown types are kept as
    // short text.
    attribute = "shorttextvalue";
  }
  // The element may have held another type of field before, and its old value attribute would
  // otherwise remain beside the new one.
  for (const char* name : ValueAttributes) element.RemoveAttribute(name);
  element.SetAttribute("schemafielddefinitionid", definition.GetAttribute("schemafielddefinitionid"));
  element.SetAttribute("name", definition.GetAttribute("fieldname"));
  element.SetAttribute("type", ChangeFieldTypeCode(fieldType));
  element.SetAttribute(attribute, stored);
  element.SetAttribute("value", value);
  element.SetAttribute("modified", "true");
}

std::string ChangeFieldValue(const TXMLNode& element, const TXMLNode& definition) {
  const std::string code = ChangeFieldKind(StrToIntDef(definition.GetAttribute("schemafieldtypeid"), -1));
  if (code == "option") {
    const std::string id = element.GetAttribute("schemafielddefinitionoptionid");
    // The text comes from the definition by id, so a renamed option shows its present text.
    // Deleted options are searched too and still show; an unknown id gives an empty text.
    for (const TXMLNode& option : ChildElementsNamed(definition, "qn:schemafielddefinitionoption"))
      if (option.GetAttribute("schemafielddefinitionoptionid") == id) return option.GetAttribute("optionvalue");
    return {};
  }
  return element.GetAttribute("value");
}

// ---- "Schedule the Trigger Time" ----------------------------------------------------------------

TXMLNode NewTriggerTimeElement() {
  const TXMLNode time = LoadXML("<qn:companytriggertime xmlns:qn=\"quarnel-node-2.2\" companytriggertimeid=\"\" />");
  time.SetAttribute("isnew", "true");
  return time;
}

namespace {

// Builds a temporary object for its unit conversions. Changes to it do not count until the caller
// writes them to the element's attributes.
std::unique_ptr<TQVCompanyTriggerTime> TimeObject(const TXMLNode& time) {
  return TQVDataObjectFactory::CreateObjectFromNode<TQVCompanyTriggerTime>(time, false);
}

}  // namespace

TTriggerTimeSchedule ReadTriggerTimeSchedule(const TXMLNode& time) {
  const std::unique_ptr<TQVCompanyTriggerTime> object = TimeObject(time);
  TTriggerTimeSchedule schedule;
  schedule.FieldID = time.GetAttribute("schemafielddefinitionid");
  schedule.Unit = OrdinalOr(object->GetTimeType(), ttDays);
  if (schedule.Unit < ttMinutes || schedule.Unit > ttYears) schedule.Unit = ttDays;
  const double value = object->GetTimeSpan().GetValueIn(schedule.Unit);
  // The sign moves into After, and the size is rounded to whole units and capped: -3.4 days gives
  // 3 before, and 1500 minutes gives 999.
  schedule.Amount = std::min(MaxScheduleSpan, static_cast<int>(std::lround(std::fabs(value))));
  schedule.After = value > 0;
  schedule.Enabled = time.GetAttribute("isenabled") == "1";
  schedule.Executed = time.GetAttribute("executed") == "1";
  return schedule;
}

void WriteTriggerTimeSchedule(const TXMLNode& time, const TTriggerTimeSchedule& schedule) {
  if (schedule.FieldID.empty()) Refuse(NsScheduleTime, SDateRequired);
  if (schedule.Amount < 0 || schedule.Amount > MaxScheduleSpan)
    Refuse(NsScheduleTime, SErrorTimeSpanOutOfRange, std::to_string(MaxScheduleSpan));
  if (schedule.Unit < ttMinutes || schedule.Unit > ttYears) throw EQuarnelError(SUnhandledTimeType);
  const std::unique_ptr<TQVCompanyTriggerTime> object = TimeObject(time);
  const double amount = schedule.After ? schedule.Amount : -static_cast<double>(schedule.Amount);
  object->GetTimeSpan().SetValueIn(schedule.Unit, amount);
  time.SetAttribute("schemafielddefinitionid", schedule.FieldID);
  // The span is written in the property's own measure and not in the chosen unit, so timetype has
  // to be written along with it.
  time.SetAttribute("timespan", FloatToStrDot(object->GetTimeSpan().GetAsFloat()));
  time.SetAttribute("timetype", std::to_string(schedule.Unit));
  time.SetAttribute("isenabled", schedule.Enabled ? "1" : "0");
  time.SetAttribute("modified", "true");
}

std::string TimeTypeText(int unit, const std::string& ns) {
  // Indexed by the unit constant, so the order must follow ttMinutes to ttYears. A unit outside
  // that range is named as days.
  static const char* const units[] = {"minute(s)", "hour(s)", "day(s)", "week(s)", "month(s)", "year(s)"};
  if (unit < ttMinutes || unit > ttYears) unit = ttDays;
  return Translate(ns, std::string("_CArrayTimeTypes|") + units[unit]);
}

std::string TriggerTimeText(const TXMLNode& time, const std::string& ns) {
  const std::unique_ptr<TQVCompanyTriggerTime> object = TimeObject(time);
  const int unit = OrdinalOr(object->GetTimeType(), ttDays);
  const double value = object->GetTimeSpan().GetValueIn(unit);
  // The sign is shown as a word: -1.5 days reads "1.5 day(s) before". A span of 0 also reads as
  // before.
  return Format("%s %s %s", {FormatFloat("0.##", std::fabs(value)), TimeTypeText(unit, ns),
                             Translate(ns, value > 0 ? SArrayAfter : SArrayBefore)});
}

std::string CandidateActorsXml(const std::string& triggerXml) {
  const TXMLNode candidates = LoadXML("<qn:companyactors xmlns:qn=\"quarnel-node-2.2\"/>");
  // Without a trigger there are no candidates, but the caller still gets a well-formed root
  // element.
  if (triggerXml.empty()) return candidates.Xml();
  const TXMLNode trigger = LoadXML(triggerXml);
  EnsureQnSelection(trigger);
  for (const TXMLNode& actor : trigger.SelectNodes("qn:companytriggeractors/qn:companytriggeractor")) {
    const std::string deleted = actor.GetAttribute("isdeleted");
    if (deleted == "1" || deleted == "true" || actor.GetAttribute("actoruserid").empty()) continue;
    const TXMLNode user = actor.SelectSingleNode("qn:user");
    // The actor's own attribute wins, and the user element fills in only what is blank there.
    // Without a user the value stays empty.
    const auto from = [&](const char* own, const char* ofUser) {
      const std::string value = actor.GetAttribute(own);
      return value.empty() && user ? user.GetAttribute(ofUser) : value;
    };
    const TXMLNode candidate = AppendElement(candidates, "qn:companyactor");
    candidate.SetAttribute("userid", actor.GetAttribute("actoruserid"));
    candidate.SetAttribute("firstname", from("firstname", "firstname"));
    candidate.SetAttribute("lastname", from("lastname", "lastname"));
    candidate.SetAttribute("email", from("emailaddress", "email"));
    candidate.SetAttribute("companytriggeractortypeid", actor.GetAttribute("companytriggeractortypeid"));
  }
  return candidates.Xml();
}
