/*
 * Keeps the source project parsed by Load and derives from it the proposed name and start time,
 * the checks before finishing and the clone request. Load must run first, because the other
 * methods read the node and shortened name it stores. CheckFinish and GetCloneXML take the part
 * flags as given, so ApplyDependencies has to run after a flag changes and before them.
 */
#include "client/projects/UnitCloneEvent.h"

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

std::string TranslateText(const char* literal) { return Translate(CloneEventTextNamespace, literal); }

const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string Utf8Prefix(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t characters = 0; at < text.size() && characters < count; ++characters) {
    // The first byte is stepped over, then its continuation bytes (10xxxxxx), so a character
    // counts once whatever its length. For "aéb", four bytes, and count 2, at moves to 1, then 3,
    // giving "aé".
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

void TCloneEventParts::ApplyDependencies() {
  // Dependencies only clear a choice: when both prerequisites return, the box is enabled again but
  // stays unchecked.
  BidsEnabled = LotsAndItems && Attendees;
  if (!BidsEnabled) Bids = false;
  SurveyResponsesEnabled = Attendees && Surveys;
  if (!SurveyResponsesEnabled) SurveyResponses = false;
}

bool TCloneEvent::Load(const std::string& xml) {
  FSource = LoadXML(xml);
  EnsureQnSelection(FSource);
  const std::string name = GetAttribute(FSource, "name");
  FName = Utf8Prefix(name, CloneNameMaxLength);
  // Both sizes are in bytes, yet the prefix is shorter exactly when characters were dropped.
  return FName.size() < name.size();
}

std::string TCloneEvent::InitialName() const { return TranslateText(SCloneName) + FName; }

bool TCloneEvent::HasStartTime() const { return !GetAttribute(FSource, "starttime").empty(); }

TDateTime TCloneEvent::InitialStartTime() const {
  if (HasStartTime()) {
    const TDateTime utc = ISOToDateTime(GetAttribute(FSource, "starttime"));
    // A zero result counts as no usable time and falls through to the noon default.
    if (utc != 0) return UTCToLocalDateTime(utc);
  }
  // The cast drops the time of day and 0.5 adds twelve hours: 45000.8 becomes 45000.5.
  return static_cast<double>(static_cast<long long>(LocalNow())) + 0.5;
}

void TCloneEvent::CheckFinish(const TCloneEventParts& parts, const TXMLNode& subdomainInfo) const {
  if (!parts.SurveyResponses && !parts.Bids) return;
  if (parts.SurveyResponses) {
    const int settings = StrToIntDef(GetAttribute(subdomainInfo, "subdomainsettings"), 0);
    // Only the lowest bit blocks: 5 raises, 4 passes, and a missing or non-numeric setting reads
    // as 0 and passes.
    if ((settings & 1) != 0) throw ECloneEventError(TranslateText(SErrorSurveysLockedByDefault));
    if (FSource.SelectSingleNode("qn:eventpackage/qn:questionnaires/qn:questionnaire[(not(@responseunlockdatetime)) "
                                 "or (@responseunlockdatetime = \"\")]"))
      throw ECloneEventError(TranslateText(SErrorLockedSurvey));
  }
  if (parts.Bids && GetAttribute(subdomainInfo, "sealedprojects") == "1" &&
      FSource.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid"))
    throw ECloneEventError(TranslateText(SErrorCannotCloneBidsForSealedProject));
}

std::string TCloneEvent::GetCloneXML(const std::string& name, TDateTime localStart,
                                     const TCloneEventParts& parts) const {
  const TXMLNode request = LoadXML("<qn:cloneevent xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("name", name);
  request.SetAttribute("newstarttime", DateTimeToISO(LocalToUTCDateTime(localStart)));
  request.SetAttribute("lots", BoolText(parts.LotsAndItems));
  request.SetAttribute("attendees", BoolText(parts.Attendees));
  request.SetAttribute("bids", BoolText(parts.Bids));
  request.SetAttribute("eventpackage", BoolText(parts.EventPackage));
  request.SetAttribute("eventforum", BoolText(parts.EventForum));
  request.SetAttribute("eventmessages", BoolText(parts.EventMessages));
  request.SetAttribute("eventquestionnaires", BoolText(parts.Surveys));
  request.SetAttribute("eventquestionnaireattendees", BoolText(parts.SurveyResponses));
  if (FSource) AppendNodeCopy(FSource, request);
  return request.Xml();
}
