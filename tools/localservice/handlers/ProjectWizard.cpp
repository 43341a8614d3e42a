// The project wizard's requests: the template of a new project (holding the creating user's
// attendee), a project's revision, and the finished project document: its deletions applied,
// its revision raised and the wizard's working marks dropped before it is stored; a new project
// is listed with the current projects.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Marks the wizard writes for itself; the stored project never keeps them.
constexpr const char* WorkingMarks[] = {"incrementalmodifications", "updatedexchangerates", "oldeventtype",
                                        "servertime"};

// <qn:newevent/>: an empty project whose only attendee is the signed-in user, as its owner, and
// whose sponsor is that user's company.
TServiceAnswer NewEvent(TServiceCall& call) {
  if (call.UserId.empty()) throw ELocalServiceRefusal("No user is signed in.");
  const TXMLNode project = LoadXML(std::string("<qn:event ") + QnDeclaration +
                                   " internaleventid=\"\" eventtype=\"0\" eventstatusid=\"1\" revision=\"0\" "
                                   "isdemo=\"0\"><qn:attendees/></qn:event>");
  EnsureQnSelection(project);
  const TXMLNode attendee = AppendElement(project.SelectSingleNode("qn:attendees"), "qn:attendee");
  attendee.SetAttribute("eventattendeeid", "");
  attendee.SetAttribute("userid", call.UserId);
  attendee.SetAttribute("isowner", "1");
  attendee.SetAttribute("isenabled", "1");
  attendee.SetAttribute("new", "true");
  if (const TXMLNode user = StoredObject(call.Store, {"qn:user", call.UserId})) {
    for (const char* name : {"firstname", "lastname", "companyname"})
      if (!user.GetAttribute(name).empty()) attendee.SetAttribute(name, user.GetAttribute(name));
    // The creator's company sponsors the project until the wizard picks another.
    const std::string company = user.GetAttribute("companyname");
    if (!user.GetAttribute("companyid").empty() && !company.empty()) {
      project.SetAttribute("buyercompanyid", user.GetAttribute("companyid"));
      project.SetAttribute("buyerlongname", company);
      project.SetAttribute("buyershortname", company);
    }
  }
  return {true, project.Xml(), {}};
}

// <qn:eventrevision internaleventid="..."/>: the stored revision ("0" before the first save);
// no revision when the project is gone.
TServiceAnswer EventRevision(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  const TXMLNode answer = LoadXML(std::string("<qn:eventrevision ") + QnDeclaration + "/>");
  answer.SetAttribute("internaleventid", id);
  if (IsIntegerText(id)) {
    if (const TXMLNode project = StoredObject(call.Store, {"qn:event", id})) {
      const std::string revision = project.GetAttribute("revision");
      answer.SetAttribute("revision", revision.empty() ? "0" : revision);
    }
  }
  return {true, answer.Xml(), {}};
}

// The known objects an element of the deletions stands for: itself, or those inside it (a lot
// group holds lots).
void DeletedObjects(TServiceCall& call, const TXMLNode& element, std::vector<TStoreKey>& keys) {
  const std::string name = element.NodeName();
  if (call.Store.IsKnown(name)) {
    const std::string key = call.Store.KeyAttribute(name);
    const std::string id = key.empty() ? std::string() : element.GetAttribute(key);
    if (IsIntegerText(id) && call.Store.HasObject({name, id})) keys.push_back({name, id});
    return;
  }
  for (const TXMLNode& child : ChildElements(element)) DeletedObjects(call, child, keys);
}

// The bid cell map and the spreadsheet fields inside a project are the project's, kept by its
// key: the wizard sends a new project's without one (or with -1). A new project sent without a
// key gets one of this update's own, so that they follow the key the store gives it.
void KeepSpreadsheetBiddingWithProject(const TXMLNode& project, const std::string& newKey) {
  const TXMLNodeList own = project.SelectNodes(
      "qn:excelbidcells | qn:eventexcelbidfields | qn:eventexcelbidfields/qn:eventexcelbidfield");
  if (own.Empty()) return;
  if (project.GetAttribute("internaleventid").empty()) project.SetAttribute("internaleventid", newKey);
  for (const TXMLNode& element : own) element.SetAttribute("internaleventid", project.GetAttribute("internaleventid"));
}

// <qn:update><qn:event .../>[<qn:liveevent2 .../>]</qn:update>: the finished project document.
TServiceAnswer FinishedProject(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  bool hasProject = false;
  for (const TXMLNode& child : children) {
    if (child.NodeName() == "qn:event") hasProject = true;
    else if (child.NodeName() != "qn:liveevent2") return {};
  }
  if (!hasProject) return {};

  std::string objects;
  // A new project's own key (the client's GUID) and the key the store gave it: its live event,
  // sent after it, names the project by the former.
  std::map<std::string, std::string> storedProjects;
  call.Store.Transaction([&] {
    for (const TXMLNode& child : children) {
      if (child.NodeName() != "qn:event") {
        const auto stored = storedProjects.find(child.GetAttribute("internaleventid"));
        if (stored != storedProjects.end()) child.SetAttribute("internaleventid", stored->second);
        const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(child, call.UserId);
        const std::string projectId = child.GetAttribute("internaleventid");
        // The project learns its live event's key, by which the wizard finds it again.
        if (!touched.empty() && touched.front().Element == "qn:liveevent2" && IsIntegerText(projectId) &&
            call.Store.HasObject({"qn:event", projectId})) {
          const TXMLNode link = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
          link.SetAttribute("internaleventid", projectId);
          link.SetAttribute("liveeventid", touched.front().Id);
          call.Store.ApplyUpdate(link, call.UserId);
        }
        continue;
      }
      EnsureQnSelection(child);
      // The live event travels beside the project, never inside it.
      for (const TXMLNode& live : child.SelectNodes("qn:liveevent2")) live.Detach();
      const std::string sentId = child.GetAttribute("internaleventid");
      std::vector<TStoreKey> deleted;
      for (const TXMLNode& deletions : child.SelectNodes("qn:deletions")) {
        for (const TXMLNode& element : ChildElements(deletions)) DeletedObjects(call, element, deleted);
        deletions.Detach();
      }
      // Users are kept by the user administration, not by the projects they attend.
      for (const TXMLNode& user : child.SelectNodes(".//qn:user")) user.Detach();
      for (const TXMLNode& group : child.SelectNodes("qn:lotgroups/qn:lotgroup")) group.RemoveAttribute("timelocked");
      KeepSpreadsheetBiddingWithProject(child, "new-project-" + std::to_string(storedProjects.size()));
      const std::string id = child.GetAttribute("internaleventid");
      const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {"qn:event", id}) : TXMLNode();
      // An empty value removes a stored attribute; a new project simply goes without.
      for (const char* mark : WorkingMarks) {
        if (stored) child.SetAttribute(mark, "");
        else child.RemoveAttribute(mark);
      }
      if (IsIntegerText(id) && !stored)
        throw ELocalServiceRefusal("The project " + id + " does not exist; it may have been deleted.");
      // A project's update names its own lots: a lot stored under another project is not taken over.
      for (const TXMLNode& lot : child.SelectNodes(".//qn:lot[@internallotid]")) {
        const std::string lotId = lot.GetAttribute("internallotid");
        if (!IsIntegerText(lotId)) continue;
        const std::optional<TStoreKey> owner = call.Store.ParentOf({"qn:lot", lotId});
        if (owner && owner->Element == "qn:event" && owner->Id != id)
          throw ELocalServiceRefusal("The lot " + lotId + " belongs to another project.");
      }
      const int revision = stored ? std::atoi(stored.GetAttribute("revision").c_str()) : 0;
      child.SetAttribute("revision", std::to_string(revision + 1));

      for (const TStoreKey& key : deleted) {
        const TXMLNode mark = LoadXML("<" + key.Element + " " + QnDeclaration + "/>");
        mark.SetAttribute(call.Store.KeyAttribute(key.Element), key.Id);
        mark.SetAttribute("deleted", "true");
        if (call.Store.HasObject(key)) call.Store.ApplyUpdate(mark, call.UserId);
      }
      const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(child, call.UserId);
      if (touched.empty()) continue;
      storedProjects[sentId] = touched.front().Id;
      // A new project joins the current projects, where the tree looks for it.
      if (!stored) ListWithCurrentProjects(call, touched.front().Id, child.GetAttribute("name"));
      if (const std::optional<std::string> xml = call.Store.ObjectXml(touched.front())) objects += *xml;
    }
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + objects + "</qn:update>", {}};
}

}  // namespace

TServiceModule ProjectWizardModule() {
  return {
      "projectwizard",
      {},
      {},
      {},
      {{"newevent", NewEvent}, {"eventrevision", EventRevision}, {"update", FinishedProject}},
  };
}
