/*
 * Holds one trigger as an XML element and applies the wizard's choices to it until the finished
 * text is asked for. Load has to come first: it keeps the trigger text, parses the other documents
 * and calls Open, which derives the working state and which Revert runs again. Participants and
 * change fields are edited in detached copies, while times, statuses and the e-mail document are
 * edited in FTrigger itself. The participant rows are a view over those copies, the company's
 * users and the actors, and their check marks are worked out anew after edits that can alter them.
 * GetTriggerXml puts the copies back and takes out what does not fit the chosen activity and
 * criterion.
 */
#include "client/suppliers/UnitCompanyTriggerWizard.h"

#include <algorithm>
#include <set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Has to stay equal to the URI inside QnDecl, or elements created here and elements parsed from
// text would lie in different namespaces.
constexpr const char* QnUri = "quarnel-node-2.2";
constexpr const char* QnDecl = "xmlns:qn=\"quarnel-node-2.2\"";

std::string WizardText(const char* literal) { return Translate(NsTriggerWizard, literal); }

// Returns a snapshot of the direct children, so callers can remove or replace nodes while they
// loop over it. A null node gives an empty list, which lets callers pass the result of FirstChild
// without a test. Names are compared with their prefix, as plain text.
std::vector<TXMLNode> Children(const TXMLNode& node, std::string_view name) {
  std::vector<TXMLNode> found;
  if (!node) return found;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) found.push_back(child);
  return found;
}

// Takes elements of every name, which is how Open can notice a participant list holding a wrong
// one. The node must not be null.
std::vector<TXMLNode> ChildElements(const TXMLNode& node) {
  std::vector<TXMLNode> found;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) found.push_back(child);
  return found;
}

// Gives a null node when there is no such child; callers use that as their test for presence.
TXMLNode FirstChild(const TXMLNode& node, std::string_view name) {
  const std::vector<TXMLNode> found = Children(node, name);
  return found.empty() ? TXMLNode() : found.front();
}

// Both spellings are needed: participants are marked deleted with "1", trigger times with "true".
bool IsTrue(const std::string& text) { return text == "1" || text == "true"; }

// Tested before an id is used to ask the service, so a request is built only from ids that are
// numbers.
bool IsIntegerText(const std::string& text) {
  int value = 0;
  return TryStrToInt(text, value);
}

// Goes through the owner's document so the new element can be appended there without an import.
// The owner can be any node of that document; the element itself starts unattached.
TXMLNode NewElement(const TXMLNode& owner, const char* name) {
  return owner.OwnerDocument().CreateElement(name, QnUri);
}

// SetChangeField mirrors these from the chosen field onto the trigger, and GetTriggerXml clears
// them for a send-email trigger. A value attribute missing from this list would be neither copied
// nor cleared.
const char* const FieldValueAttributes[] = {"schemafielddefinitionid", "shorttextvalue", "longtextvalue",
                                            "integervalue",            "decimalvalue",   "datevalue",
                                            "bitvalue",                "schemafielddefinitionoptionid"};

// A user (qn:user of the company, or a candidate) as a participant element.
TXMLNode AsParticipant(const TXMLNode& owner, const TXMLNode& user, const std::string& triggerId) {
  // This element stays outside FParticipants and serves only as the source of a row. Checking the
  // row makes a separate element, so addedfromradiobutton does not reach the finished trigger
  // through it.
  const TXMLNode participant = NewElement(owner, "qn:companytriggeractor");
  participant.SetAttribute("actoruserid", user.GetAttribute("userid"));
  participant.SetAttribute("firstname", user.GetAttribute("firstname"));
  participant.SetAttribute("lastname", user.GetAttribute("lastname"));
  // The name differs between the two sides: users carry email, participants emailaddress.
  participant.SetAttribute("emailaddress", user.GetAttribute("email"));
  participant.SetAttribute("companytriggerid", triggerId);
  participant.SetAttribute("addedfromradiobutton", "true");
  participant.SetAttribute("modified", "1");
  return participant;
}

}  // namespace

// Empty actor and definition texts become empty root elements, so later loops simply find nothing.
// An empty company text leaves FCompany null, and that null is the test for the all-companies mode
// everywhere else. All three must be set before Open, which builds the rows from them.
void TCompanyTriggerWizard::Load(const std::string& actorsXml, const std::string& triggerXml,
                                 const std::string& companyXml, const std::string& definitionsXml) {
  FTriggerText = triggerXml;
  FActors = actorsXml.empty() ? LoadXML(std::string("<qn:companyactors ") + QnDecl + "/>") : LoadXML(actorsXml);
  FCompany = companyXml.empty() ? TXMLNode() : LoadXML(companyXml);
  FDefinitions = definitionsXml.empty() ? LoadXML(std::string("<qn:schemafielddefinitions ") + QnDecl + "/>")
                                        : LoadXML(definitionsXml);
  EnsureQnSelection(FDefinitions);
  Open();
}

// Parses the kept trigger text again, so edits are dropped; the actors, company and definitions
// stay as Load parsed them.
void TCompanyTriggerWizard::Revert() { Open(); }

// The order matters: BuildParticipants comes near the end because it reads FCompany, FParticipants
// and, through RecomputeChecks, FActorLevel.
void TCompanyTriggerWizard::Open() {
  // A new trigger has no type and no status attribute, so the lines below make it an enabled
  // send-email trigger with the date criterion.
  FTrigger = FTriggerText.empty()
                 ? LoadXML(std::string("<qn:companytrigger ") + QnDecl + " received=\"true\" isenabled=\"1\" />")
                 : LoadXML(FTriggerText);
  if (FTrigger.NodeName() != "qn:companytrigger")
    throw EQuarnelError("The trigger wizard was given a " + FTrigger.NodeName() + " element.");
  EnsureQnSelection(FTrigger);
  // Only the number 1 selects the field activity; a missing, unreadable or other value means send
  // an e-mail.
  FActivity = StrToIntDef(FTrigger.GetAttribute("companytriggertypeid"), 0) == 1 ? waSetField : waSendEmail;
  FCompletionIndex = FTrigger.HasAttribute("completionstatusid") ? StrToIntDef(FTrigger.GetAttribute("completionstatusid"), -1) : -1;
  FReviewIndex = FTrigger.HasAttribute("reviewstatusid") ? StrToIntDef(FTrigger.GetAttribute("reviewstatusid"), -1) : -1;
  // Valid statuses are 0 to 2. A stored 5 becomes -1, yet the criterion below still follows from
  // the attribute being there, so CheckLeavePage raises until a status is picked.
  if (FCompletionIndex < -1 || FCompletionIndex > 2) FCompletionIndex = -1;
  if (FReviewIndex < -1 || FReviewIndex > 2) FReviewIndex = -1;
  // If both status attributes are present, completion wins and GetTriggerXml later drops the
  // review one.
  FCriterion = FTrigger.HasAttribute("completionstatusid") ? wcCompletion
               : FTrigger.HasAttribute("reviewstatusid")   ? wcReview
                                                            : wcDate;
  // Stricter than IsTrue: a missing attribute or the text "true" reads as not running.
  FRunTrigger = FTrigger.GetAttribute("isenabled") == "1";

  // The e-mail document's subject: the child when received, else asked for by its id.
  TXMLNode document = FirstChild(FTrigger, "qn:emaildocument");
  const std::string documentId = FTrigger.GetAttribute("emaildocumentid");
  // The service is asked only when the subject is really unknown. A child marked received is taken
  // as it is, even with an empty subject, and an unreceived child that already has a subject is
  // enough too.
  if ((!document || !IsTrue(document.GetAttribute("received"))) && IsIntegerText(documentId) && GQuarnelServer &&
      (!document || document.GetAttribute("subject").empty())) {
    const TXMLNode reply = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
        std::string("<qn:emaildocument ") + QnDecl + " emaildocumentid=\"" + std::to_string(StrToIntDef(documentId, 0)) + "\" />"));
    // A reply with any other element name is ignored, and the child that was there stays.
    if (reply && reply.NodeName() == "qn:emaildocument") {
      // The reply belongs to its own document, so it has to be imported before it can hang under
      // the trigger.
      const TXMLNode imported = FTrigger.OwnerDocument().ImportNode(reply, true);
      if (document) FTrigger.ReplaceChild(imported, document); else FTrigger.AppendChild(imported);
    }
  }

  if (FCompany) {
    // Done before BuildParticipants runs its .//qn:user query on the company.
    EnsureQnSelection(FCompany);
    FTrigger.SetAttribute("companyid", FCompany.GetAttribute("companyid"));
  } else {
    // Without a company, a companyid left in the trigger text must go, or the result would still
    // name one company.
    FTrigger.RemoveAttribute("companyid");
    if (GQuarnelServer) FTrigger.SetAttribute("subdomainid", GQuarnelServer->SubdomainId());
  }

  const TXMLNode participants = FirstChild(FTrigger, "qn:companytriggeractors");
  // A detached copy: participant edits do not show in FTrigger until GetTriggerXml merges them.
  FParticipants = participants ? participants.CloneNode(true) : NewElement(FTrigger, "qn:companytriggeractors");
  for (const TXMLNode& participant : ChildElements(FParticipants))
    if (participant.NodeName() != "qn:companytriggeractor")
      throw EQuarnelError("The trigger's participants hold a " + participant.NodeName() + " element.");
  const TXMLNode changeFields = FirstChild(FTrigger, "qn:companytriggerchangefields");
  // Remembers whether the list came with the trigger. A list made here is marked isnew and its
  // fields can be removed outright; a list that came along is only flagged as deleted.
  FChangeFieldListNew = !changeFields;
  FChangeFieldList = changeFields ? changeFields.CloneNode(true) : NewElement(FTrigger, "qn:companytriggerchangefields");
  // Level 1 covers the company's e-mail subscribers and level 2 all its users. A missing or
  // unreadable level counts as 1.
  FActorLevel = FTrigger.HasAttribute("companyactortypeid") ? StrToIntDef(FTrigger.GetAttribute("companyactortypeid"), 1) : 1;
  BuildParticipants();
  // Opening is not an edit, and after a Revert this also takes back the mark left by earlier
  // edits.
  FChanged = false;
}

std::string TCompanyTriggerWizard::Caption() const {
  if (!FCompany) return WizardText(SCaptionAllCompanies);
  return Format(WizardText(SCaptionOneCompany), {FCompany.GetAttribute("name")});
}

// ---- Page 0 -------------------------------------------------------------------------------------

void TCompanyTriggerWizard::SetActivity(TActivity activity) {
  // Choosing the current activity again must not mark the trigger as changed.
  if (activity == FActivity) return;
  FActivity = activity;
  // The enum number itself is stored, 0 or 1, and Open compares with 1, so the enum values must
  // not be renumbered.
  FTrigger.SetAttribute("companytriggertypeid", std::to_string(activity));
  FTrigger.SetAttribute("modified", "1");
  MarkChanged();
}

// Clears the index of each status that is no longer the criterion, so coming back to it requires a
// new choice. The attributes stay on FTrigger for now; GetTriggerXml drops those that do not
// match.
void TCompanyTriggerWizard::SetCriterion(TCriterion criterion) {
  FCriterion = criterion;
  if (criterion != wcCompletion) FCompletionIndex = -1;
  if (criterion != wcReview) FReviewIndex = -1;
  MarkChanged();
}

void TCompanyTriggerWizard::SetCompletionIndex(int index) {
  FCompletionIndex = index;
  // An index of -1 means no choice and leaves the attribute as it was.
  if (index >= 0) FTrigger.SetAttribute("completionstatusid", std::to_string(index));
  FTrigger.SetAttribute("modified", "1");
  MarkChanged();
}

void TCompanyTriggerWizard::SetReviewIndex(int index) {
  FReviewIndex = index;
  if (index >= 0) FTrigger.SetAttribute("reviewstatusid", std::to_string(index));
  FTrigger.SetAttribute("modified", "1");
  MarkChanged();
}

void TCompanyTriggerWizard::SetRunTrigger(bool value) {
  FRunTrigger = value;
  FTrigger.SetAttribute("isenabled", value ? "1" : "0");
  FTrigger.SetAttribute("modified", "1");
  MarkChanged();
}

void TCompanyTriggerWizard::CheckLeavePage(int page) const {
  if (page != 0) return;
  if ((FCriterion == wcCompletion && FCompletionIndex < 0) || (FCriterion == wcReview && FReviewIndex < 0))
    throw EQuarnelError(WizardText(SSelectAStatus));
}

int TCompanyTriggerWizard::HelpContext(int page) const {
  if (page == 0) return HelpTypeOfActivity;
  if (page == 1) return FActivity == waSendEmail ? HelpSendEmail : HelpChangeFields;
  return HelpTriggerTimes;
}

// ---- Participants -------------------------------------------------------------------------------

TXMLNode TCompanyTriggerWizard::ParticipantOf(const std::string& userId) const {
  // Finds deleted participants too, so callers must look at isdeleted themselves. This is what
  // lets a user who is checked again get the old element back, with its ids.
  for (const TXMLNode& participant : Children(FParticipants, "qn:companytriggeractor"))
    if (participant.GetAttribute("actoruserid") == userId) return participant;
  return {};
}

// Builds FRows from five sources in turn: subscribers, the type 4 actor, company users, all
// actors, and the trigger's own participants. The first source to name a user decides the row's
// position, so the order of the inserts is the order on screen.
void TCompanyTriggerWizard::BuildParticipants() {
  const std::string triggerId = FTrigger.GetAttribute("companytriggerid");
  FSubscribers.clear();
  FCompanyUsers.clear();
  FCandidates.clear();
  if (FCompany) {
    for (const TXMLNode& user : FCompany.SelectNodes(".//qn:user")) {
      FCompanyUsers.push_back(AsParticipant(FTrigger, user, triggerId));
      // A subscriber goes into both lists, because level 2 must cover subscribers as well; the
      // double falls out at the seen test below.
      if ((StrToIntDef(user.GetAttribute("useroptions"), 0) & UserOptionEmailSubscriber) != 0)
        FSubscribers.push_back(FCompanyUsers.back());
    }
  }
  TXMLNode typeFour;
  for (const TXMLNode& candidate : ChildElements(FActors)) {
    TXMLNode participant = AsParticipant(FTrigger, candidate, triggerId);
    // Moves this actor ahead of the company users. If several have type 4, the last one is moved;
    // it also stays among the candidates.
    if (candidate.GetAttribute("companytriggeractortypeid") == "4") typeFour = participant;
    FCandidates.push_back(participant);
  }
  std::vector<TXMLNode> sources = FSubscribers;
  if (typeFour) sources.push_back(typeFour);
  sources.insert(sources.end(), FCompanyUsers.begin(), FCompanyUsers.end());
  sources.insert(sources.end(), FCandidates.begin(), FCandidates.end());
  // A deleted participant adds no row by itself. If the same user also comes from the company or
  // the actors, the row still appears, but not as checked.
  for (const TXMLNode& participant : Children(FParticipants, "qn:companytriggeractor"))
    if (!IsTrue(participant.GetAttribute("isdeleted"))) sources.push_back(participant);
  FRows.clear();
  std::set<std::string> seen;
  for (const TXMLNode& source : sources) {
    const std::string userId = source.GetAttribute("actoruserid");
    // insert reports false for an id already seen: a subscriber with id 7 is taken from
    // FSubscribers and skipped when it comes again in FCompanyUsers. Sources without an id are
    // skipped as well.
    if (userId.empty() || !seen.insert(userId).second) continue;
    TXMLNode own = ParticipantOf(userId);
    // The trigger's own element goes before the source, so the row shows its stored names and its
    // loadedfromserver mark.
    const TXMLNode shown = own ? own : source;
    // Costs one request for each user lacking a first or last name; rows with both names need
    // none.
    if ((shown.GetAttribute("firstname").empty() || shown.GetAttribute("lastname").empty()) && GQuarnelServer &&
        IsIntegerText(userId)) {
      const TXMLNode user = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
          std::string("<qn:user ") + QnDecl + " userid=\"" + userId + "\" />"));
      if (user) {
        // Nodes are handles, so when shown is the trigger's own element these values land in
        // FParticipants and go out with the finished trigger. The loadedfromserver mark also makes
        // the row deletable, see MayDeleteParticipant.
        shown.SetAttribute("firstname", user.GetAttribute("firstname"));
        shown.SetAttribute("lastname", user.GetAttribute("lastname"));
        shown.SetAttribute("emailaddress", user.GetAttribute("email"));
        shown.SetAttribute("loadedfromserver", "1");
      }
    }
    TParticipantRow row;
    row.Participant = shown;
    row.UserID = userId;
    row.Name = shown.GetAttribute("lastname") + ", " + shown.GetAttribute("firstname");
    row.Email = shown.GetAttribute("emailaddress");
    FRows.push_back(row);
  }
  RecomputeChecks();
}

// Grey means covered by the level and wins over checked. For example, at level 1 a subscriber who
// is also a participant shows grey; at level 0 the same row shows checked. With no company, or a
// level other than 1 and 2, no row is grey.
void TCompanyTriggerWizard::RecomputeChecks() {
  std::set<std::string> level;
  if (FCompany && FActorLevel == 1)
    for (const TXMLNode& user : FSubscribers) level.insert(user.GetAttribute("actoruserid"));
  if (FCompany && FActorLevel == 2)
    for (const TXMLNode& user : FCompanyUsers) level.insert(user.GetAttribute("actoruserid"));
  for (TParticipantRow& row : FRows) {
    const TXMLNode own = ParticipantOf(row.UserID);
    row.Check = level.count(row.UserID)                             ? wkGrey
                : (own && !IsTrue(own.GetAttribute("isdeleted"))) ? wkChecked
                                                                     : wkUnchecked;
  }
}

// Kept as text, so later edits of the live nodes cannot alter it. An empty string stands for
// nothing saved.
void TCompanyTriggerWizard::SaveParticipants() { FSavedParticipants = FParticipants ? FParticipants.Xml() : std::string(); }

void TCompanyTriggerWizard::UndoParticipants() {
  if (FSavedParticipants.empty() || !FParticipants) return;
  while (TXMLNode child = FParticipants.FirstChild()) FParticipants.RemoveChild(child);
  // Only the children are put back; attributes of the list element itself, such as modified, stay
  // as they are.
  const TXMLNode saved = LoadXML(FSavedParticipants);
  for (const TXMLNode& participant : ChildElements(saved))
    FParticipants.AppendChild(FParticipants.OwnerDocument().ImportNode(participant, true));
  // Must come before BuildParticipants, which works out the checks from it. With -1 no row is
  // grey, and GetTriggerXml writes the level as 0.
  FActorLevel = -1;
  BuildParticipants();
  RecomputeChecks();
  MarkChanged();
}

// Leaves the individually chosen participants alone; a lower coverage brings their own check marks
// back into view.
void TCompanyTriggerWizard::SetActorLevel(int level) {
  FActorLevel = level;
  FTrigger.SetAttribute("companyactortypeid", std::to_string(level));
  FParticipants.SetAttribute("modified", "1");
  RecomputeChecks();
  MarkChanged();
}

void TCompanyTriggerWizard::ToggleParticipant(int index) {
  // at throws out_of_range for a bad index; a negative one turns into a huge size_t and throws
  // too.
  TParticipantRow& row = FRows.at(static_cast<size_t>(index));
  // A grey row follows from the level, so it can change only through SetActorLevel.
  if (row.Check == wkGrey) return;
  TXMLNode own = ParticipantOf(row.UserID);
  if (row.Check == wkUnchecked) {
    if (!own) {
      own = NewElement(FTrigger, "qn:companytriggeractor");
      own.SetAttribute("companytriggerid", FTrigger.GetAttribute("companytriggerid"));
      own.SetAttribute("actoruserid", row.UserID);
      // Copied only when present, because GetTriggerXml tests loadedfromserver with HasAttribute,
      // where even an empty value would count.
      for (const char* name : {"firstname", "lastname", "emailaddress", "loadedfromserver"})
        if (row.Participant.HasAttribute(name)) own.SetAttribute(name, row.Participant.GetAttribute(name));
      FParticipants.AppendChild(own);
    }
    // Also revives a participant that was unchecked earlier, keeping its element and ids.
    own.RemoveAttribute("isdeleted");
    own.SetAttribute("modified", "1");
    // From here on the row reads the element inside FParticipants, no longer the detached source.
    row.Participant = own;
  } else if (own) {
    // Unchecking only flags the element, so the row stays listed and can be checked again.
    own.SetAttribute("isdeleted", "1");
    own.SetAttribute("modified", "1");
  }
  RecomputeChecks();
  MarkChanged();
}

void TCompanyTriggerWizard::AddParticipants(const std::string& usersXml) {
  if (usersXml.empty()) return;
  const TXMLNode users = LoadXML(usersXml);
  for (const TXMLNode& user : Children(users, "qn:user")) {
    const std::string userId = user.GetAttribute("userid");
    if (userId.empty()) continue;
    // A user who is already a participant, even a deleted one, is updated in place, so no second
    // element arises for the same id.
    TXMLNode participant = ParticipantOf(userId);
    if (!participant) {
      participant = NewElement(FTrigger, "qn:companytriggeractor");
      FParticipants.AppendChild(participant);
    }
    participant.SetAttribute("companytriggerid", FTrigger.GetAttribute("companytriggerid"));
    participant.SetAttribute("actoruserid", userId);
    participant.SetAttribute("emailaddress", user.GetAttribute("email"));
    participant.SetAttribute("firstname", user.GetAttribute("firstname"));
    participant.SetAttribute("lastname", user.GetAttribute("lastname"));
    participant.SetAttribute("loadedfromserver", "1");
    participant.SetAttribute("modified", "1");
    participant.RemoveAttribute("isdeleted");
    // A listed user keeps the row and its position; only the element behind it is switched.
    const auto listed = std::find_if(FRows.begin(), FRows.end(), [&](const TParticipantRow& r) { return r.UserID == userId; });
    if (listed == FRows.end()) {
      TParticipantRow row;
      row.Participant = participant;
      row.UserID = userId;
      row.Name = user.GetAttribute("lastname") + ", " + user.GetAttribute("firstname");
      row.Email = user.GetAttribute("email");
      FRows.push_back(row);
    } else {
      listed->Participant = participant;
    }
  }
  RecomputeChecks();
  MarkChanged();
}

// The range is tested first, so an index outside the rows gives false; DeleteParticipants relies
// on this before it indexes FRows.
bool TCompanyTriggerWizard::MayDeleteParticipant(int row) const {
  return row >= 0 && row < static_cast<int>(FRows.size()) &&
         FRows[static_cast<size_t>(row)].Participant.GetAttribute("loadedfromserver") == "1";
}

void TCompanyTriggerWizard::DeleteParticipants(std::vector<int> rows) {
  // Sorting through reverse iterators gives descending order, so an erase never shifts a row still
  // to come: {1, 3} is handled as 3, then 1. Each index should be passed once, since after an
  // erase the same number names the next row.
  std::sort(rows.rbegin(), rows.rend());
  for (int index : rows) {
    if (!MayDeleteParticipant(index)) continue;
    const TXMLNode own = ParticipantOf(FRows[static_cast<size_t>(index)].UserID);
    if (own) {
      // An element with its own id has to stay in the XML, flagged, for the deletion to be passed
      // on; one without an id can simply go.
      if (!own.GetAttribute("companytriggeractorid").empty()) {
        own.SetAttribute("isdeleted", "1");
        own.SetAttribute("modified", "1");
      } else {
        FParticipants.RemoveChild(own);
      }
    }
    // The row goes in both cases, unlike in ToggleParticipant, where it stays as unchecked.
    FRows.erase(FRows.begin() + index);
  }
  FParticipants.SetAttribute("modified", "1");
  MarkChanged();
}

// ---- Change fields ------------------------------------------------------------------------------

std::vector<TXMLNode> TCompanyTriggerWizard::ChangeFields() const {
  // A list flagged as deleted counts as empty, which makes MayAddChangeField true again.
  if (FChangeFieldList.GetAttribute("isdelete") == "true") return {};
  return Children(FChangeFieldList, "qn:companytriggerchangefield");
}

// Keeps the definitions whose id the service lists for this company.
TXMLNode TCompanyTriggerWizard::ChangeFieldCandidates() {
  std::set<std::string> listed;
  // Tells "no answer" from "an answer with no fields": without a server or reply every definition
  // with a valid id stays, while an empty answer removes them all.
  bool asked = false;
  if (GQuarnelServer) {
    // The ids are set as attributes, so that no text of theirs changes the request.
    const TXMLNode request = LoadXML(std::string("<qn:companytriggerchangefields ") + QnDecl + " />");
    request.SetAttribute("companyid", FCompany ? FCompany.GetAttribute("companyid") : std::string());
    request.SetAttribute("subdomainid", std::to_string(StrToIntDef(GQuarnelServer->SubdomainId(), 0)));
    const TXMLNode reply = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request.Xml()));
    if (reply) {
      asked = true;
      EnsureQnSelection(reply);
      for (const TXMLNode& field : reply.SelectNodes(".//qn:schemafield")) listed.insert(field.GetAttribute("schemafielddefinitionid"));
    }
  }
  // A copy, because Times still needs the full FDefinitions to look up field names.
  const TXMLNode candidates = FDefinitions.CloneNode(true);
  for (const TXMLNode& definition : Children(candidates, "qn:schemafielddefinition")) {
    const std::string id = definition.GetAttribute("schemafielddefinitionid");
    // A negative or non-numeric id is dropped whatever the service says.
    if (StrToIntDef(id, -1) < 0 || (asked && !listed.count(id))) candidates.RemoveChild(definition);
  }
  return candidates;
}

void TCompanyTriggerWizard::SetChangeField(const TXMLNode& element, int editedIndex) {
  const TXMLNode imported = FChangeFieldList.OwnerDocument().ImportNode(element, true);
  const std::vector<TXMLNode> fields = Children(FChangeFieldList, "qn:companytriggerchangefield");
  // An index outside the list, such as the -1 for a new field, means append.
  if (editedIndex >= 0 && editedIndex < static_cast<int>(fields.size()))
    FChangeFieldList.ReplaceChild(imported, fields[static_cast<size_t>(editedIndex)]);
  else
    FChangeFieldList.AppendChild(imported);
  // Brings back a list that DeleteChangeField had flagged.
  FChangeFieldList.RemoveAttribute("isdelete");
  if (FChangeFieldListNew) FChangeFieldList.SetAttribute("isnew", "true");
  FChangeFieldList.SetAttribute("modified", "1");
  // All are cleared before copying, so a value of the former field cannot linger: when an
  // integervalue field gives way to a datevalue one, the integervalue goes.
  for (const char* name : FieldValueAttributes) FTrigger.RemoveAttribute(name);
  for (const char* name : FieldValueAttributes)
    if (element.HasAttribute(name)) FTrigger.SetAttribute(name, element.GetAttribute(name));
  FTrigger.SetAttribute("modified", "1");
  MarkChanged();
}

void TCompanyTriggerWizard::DeleteChangeField(int index) {
  const std::vector<TXMLNode> fields = ChangeFields();
  if (index < 0 || index >= static_cast<int>(fields.size())) return;
  // A list that came with the trigger is flagged as a whole and keeps its children; ChangeFields
  // then reports it as empty.
  if (FChangeFieldListNew) {
    FChangeFieldList.RemoveChild(fields[static_cast<size_t>(index)]);
  } else {
    FChangeFieldList.SetAttribute("isdelete", "true");
    FChangeFieldList.SetAttribute("modified", "1");
  }
  MarkChanged();
}

// ---- Trigger times ------------------------------------------------------------------------------

std::vector<TCompanyTriggerWizard::TTimeRow> TCompanyTriggerWizard::Times() const {
  std::vector<TXMLNode> times;
  // A trigger without a times list gives no rows, since Children accepts the null node.
  for (const TXMLNode& time : Children(FirstChild(FTrigger, "qn:companytriggertimes"), "qn:companytriggertime"))
    if (!IsTrue(time.GetAttribute("isdeleted"))) times.push_back(time);
  // Compares numbers, so 9 comes before 10, which a text comparison would turn round. Being
  // stable, the sort keeps document order for equal spans.
  std::stable_sort(times.begin(), times.end(), [](const TXMLNode& a, const TXMLNode& b) {
    Extended x = 0, y = 0;
    TryStrToFloatDot(a.GetAttribute("timespan"), x);
    TryStrToFloatDot(b.GetAttribute("timespan"), y);
    return x < y;
  });
  std::vector<TTimeRow> rows;
  for (const TXMLNode& time : times) {
    TTimeRow row;
    row.Time = time;
    row.Text = TriggerTimeText(time, NsTriggerWizard);
    if (time.GetAttribute("executed") == "1" && !time.GetAttribute("exectime").empty()) {
      std::string iso = time.GetAttribute("exectime");
      // Cuts the fraction together with the Z behind it, so T10:20:30.123Z becomes T10:20:30. The
      // next line is for times that have a Z but no fraction.
      if (const size_t dot = iso.find('.'); dot != std::string::npos) iso = iso.substr(0, dot);
      if (!iso.empty() && iso.back() == 'Z') iso.pop_back();
      // A result of 0 is taken as unreadable and leaves the column empty. The stored time is UTC
      // and is shown in local time.
      if (ISOToDateTime(iso) != 0) row.Executed = DateTimeToStr(ISOUTCToLocalDateTime(iso));
    }
    row.Enabled = WizardText(time.GetAttribute("isenabled") == "1" ? SCaptionTrue : SCaptionFalse);
    const std::string fieldId = time.GetAttribute("schemafielddefinitionid");
    // A time whose field definition is marked deleted shows no field name.
    for (const TXMLNode& definition : Children(FDefinitions, "qn:schemafielddefinition"))
      if (definition.GetAttribute("schemafielddefinitionid") == fieldId && !IsTrue(definition.GetAttribute("isdeleted")))
        row.Field = definition.GetAttribute("fieldname");
    rows.push_back(row);
  }
  return rows;
}

void TCompanyTriggerWizard::SetTime(const TXMLNode& time, const TXMLNode& edited) {
  // The dialog's element may belong to another document, so a copy made for the trigger's document
  // goes in.
  const TXMLNode imported = FTrigger.OwnerDocument().ImportNode(time, true);
  imported.SetAttribute("companytriggerid", FTrigger.GetAttribute("companytriggerid"));
  TXMLNode list = FirstChild(FTrigger, "qn:companytriggertimes");
  if (!list) {
    list = NewElement(FTrigger, "qn:companytriggertimes");
    FTrigger.AppendChild(list);
  }
  // An edited node that is null or no longer in this list leads to an append. That happens for a
  // node held across a Revert, because the trigger has been parsed anew since.
  if (edited && edited.ParentNode() == list)
    list.ReplaceChild(imported, edited);
  else
    list.AppendChild(imported);
  list.SetAttribute("modified", "1");
  MarkChanged();
}

// Expects the nodes from the rows of Times, which are the live ones in FTrigger. A new time
// vanishes at once; others stay flagged, and Times leaves them out.
void TCompanyTriggerWizard::DeleteTimes(const std::vector<TXMLNode>& times) {
  for (const TXMLNode& time : times) {
    if (time.GetAttribute("isnew") == "true") {
      time.ParentNode().RemoveChild(time);
    } else {
      time.SetAttribute("modified", "1");
      time.SetAttribute("isdeleted", "true");
    }
  }
  MarkChanged();
}

// ---- E-mail document ----------------------------------------------------------------------------

std::string TCompanyTriggerWizard::Subject() const {
  const TXMLNode document = FirstChild(FTrigger, "qn:emaildocument");
  return document ? document.GetAttribute("subject") : std::string();
}

void TCompanyTriggerWizard::SetEmailDocument(const TXMLNode& document) {
  const TXMLNode imported = FTrigger.OwnerDocument().ImportNode(document, true);
  // With this mark, opening the finished XML later takes the subject from the child and sends no
  // request.
  imported.SetAttribute("received", "true");
  if (const TXMLNode old = FirstChild(FTrigger, "qn:emaildocument"))
    FTrigger.ReplaceChild(imported, old);
  else
    FTrigger.AppendChild(imported);
  FTrigger.SetAttribute("emaildocumentid", imported.GetAttribute("emaildocumentid"));
  FTrigger.SetAttribute("modified", "1");
  MarkChanged();
}

// ---- Finishing ----------------------------------------------------------------------------------

std::string TCompanyTriggerWizard::GetTriggerXml() {
  // Any level but 1 or 2 is written as 0, for instance the -1 that UndoParticipants leaves.
  FTrigger.SetAttribute("companyactortypeid", std::to_string(FActorLevel == 1 || FActorLevel == 2 ? FActorLevel : 0));
  for (const char* name : {"qn:companytriggerchangefields", "qn:companytriggeractors"}) {
    const TXMLNode working = std::string(name) == "qn:companytriggeractors" ? FParticipants : FChangeFieldList;
    // Merging copies keeps the removals below away from FParticipants and FChangeFieldList. Times,
    // field values and the e-mail document are removed from FTrigger itself, so this call belongs
    // at the end of the editing.
    const TXMLNode copy = working.CloneNode(true);
    if (const TXMLNode old = FirstChild(FTrigger, name))
      FTrigger.ReplaceChild(copy, old);
    else
      FTrigger.AppendChild(copy);
  }
  FTrigger.RemoveAttribute("companyusertagid");
  if (FActivity == waSendEmail) {
    // An e-mail trigger changes no field, so the mirrored values go. Fields marked isnew are
    // removed, the others are flagged for deletion.
    for (const char* name : FieldValueAttributes) FTrigger.RemoveAttribute(name);
    const TXMLNode list = FirstChild(FTrigger, "qn:companytriggerchangefields");
    for (const TXMLNode& field : Children(list, "qn:companytriggerchangefield")) {
      if (field.GetAttribute("isnew") == "true") {
        list.RemoveChild(field);
      } else {
        field.SetAttribute("isdelete", "true");
        field.SetAttribute("modified", "1");
        FTrigger.SetAttribute("modified", "1");
      }
    }
  } else {
    if (const TXMLNode document = FirstChild(FTrigger, "qn:emaildocument")) FTrigger.RemoveChild(document);
    const TXMLNode list = FirstChild(FTrigger, "qn:companytriggeractors");
    for (const TXMLNode& participant : Children(list, "qn:companytriggeractor")) {
      // A field trigger has no participants: those with the loadedfromserver mark, whatever its
      // value, stay in the list flagged as deleted, and the rest are removed.
      if (participant.HasAttribute("loadedfromserver")) {
        participant.SetAttribute("isdeleted", "1");
        participant.SetAttribute("modified", "1");
      } else {
        list.RemoveChild(participant);
      }
    }
    FTrigger.SetAttribute("modified", "1");
  }
  // Only here do the unused status attributes go, since SetCriterion resets just the indexes. One
  // left behind would make Open choose the wrong criterion.
  if (FCriterion != wcCompletion) FTrigger.RemoveAttribute("completionstatusid");
  if (FCriterion != wcReview) FTrigger.RemoveAttribute("reviewstatusid");
  // Only the date criterion uses times. Of two times, one of them new, the new one is removed and
  // the other stays, flagged. With no times list the loop has nothing to visit, so the null list
  // is never used.
  if (FCriterion != wcDate) {
    const TXMLNode list = FirstChild(FTrigger, "qn:companytriggertimes");
    for (const TXMLNode& time : Children(list, "qn:companytriggertime")) {
      if (time.GetAttribute("isnew") == "true") {
        list.RemoveChild(time);
      } else {
        time.SetAttribute("isdeleted", "true");
        time.SetAttribute("modified", "1");
      }
    }
    FTrigger.SetAttribute("modified", "1");
  }
  return FTrigger.Xml();
}
