// Lot exclusions given back in a project update: a qn:exclude in the project's deletions (with
// its attendee's eventattendeeid and the lot's internallotid) removes that exclusion from the
// stored attendee. Exclusions are part of their attendee, not objects of their own, so the
// project update alone (which keeps content it does not mention) would leave them in place.
// The update itself passes on to the project wizard's handler.

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// The stored attendee without the exclusions of the lots, put back in its project: the store
// merges content by name, so the attendee is stored anew (it then comes last in its project).
void RemoveExclusions(TServiceCall& call, const std::string& projectId, const std::string& attendeeId,
                      const std::vector<std::string>& lotIds) {
  const TStoreKey key{"qn:attendee", attendeeId};
  const std::optional<TStoreKey> parent = call.Store.ParentOf(key);
  if (!parent || parent->Element != "qn:event" || parent->Id != projectId) return;
  const TXMLNode attendee = StoredObject(call.Store, key);
  if (!attendee) return;
  bool changed = false;
  for (const TXMLNode& exclude : ChildElements(attendee)) {
    if (exclude.NodeName() != "qn:exclude") continue;
    for (const std::string& lotId : lotIds) {
      if (exclude.GetAttribute("internallotid") != lotId) continue;
      exclude.Detach();
      changed = true;
      break;
    }
  }
  if (!changed) return;
  const TXMLNode gone = LoadXML(std::string("<qn:attendee ") + QnDeclaration + "/>");
  gone.SetAttribute("eventattendeeid", attendeeId);
  gone.SetAttribute("deleted", "true");
  call.Store.ApplyUpdate(gone, call.UserId);
  const TXMLNode project = LoadXML(std::string("<qn:event ") + QnDeclaration + "><qn:attendees/></qn:event>");
  project.SetAttribute("internaleventid", projectId);
  project.FirstChild().AppendChild(attendee);
  call.Store.ApplyUpdate(project, call.UserId);
}

TServiceAnswer ProjectUpdate(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  call.Store.Transaction([&] {
    for (const TXMLNode& project : ChildElements(request)) {
      if (project.NodeName() != "qn:event") continue;
      const std::string projectId = project.GetAttribute("internaleventid");
      if (!IsIntegerText(projectId)) continue;
      EnsureQnSelection(project);
      // attendee id -> the lots given back to it
      std::vector<std::pair<std::string, std::vector<std::string>>> byAttendee;
      for (const TXMLNode& exclude : project.SelectNodes("qn:deletions/qn:exclude")) {
        const std::string attendeeId = exclude.GetAttribute("eventattendeeid");
        if (!IsIntegerText(attendeeId)) continue;
        auto entry = byAttendee.begin();
        while (entry != byAttendee.end() && entry->first != attendeeId) ++entry;
        if (entry == byAttendee.end()) entry = byAttendee.insert(byAttendee.end(), {attendeeId, {}});
        entry->second.push_back(exclude.GetAttribute("internallotid"));
      }
      for (const auto& [attendeeId, lotIds] : byAttendee) RemoveExclusions(call, projectId, attendeeId, lotIds);
    }
  });
  return {};
}

}  // namespace

TServiceModule AttendeeExclusionsModule() {
  return {"attendeeexclusions", {}, {}, {}, {{"update", ProjectUpdate}}};
}
