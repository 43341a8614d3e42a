/*
 * Three of the commands open a project dialog, return early when it is not accepted, and otherwise
 * send the edited data through the global server session. The fourth finds one document in an
 * award and opens it. Award management and document opening reach the shell through the entry
 * points set in InstallProjectModuleCommands; the other two work on the tree node they are given.
 */
#include "client/projects/ui/UnitProjectModuleCommands.h"

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitAwardManagement.h"
#include "client/projects/UnitQVEventAward.h"
#include "client/projects/UnitQVProject.h"
#include "client/projects/ui/UnitFormExcelBidMapper.h"
#include "client/projects/ui/UnitFormQVAwardManagement.h"
#include "client/projects/ui/UnitFormQVDataObjectTest.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/ui/UnitForms.h"

namespace {

// The new project holds just the event id when RequestDataObject is called with it. A cancelled
// form returns false before any upload; otherwise attachments go up before the project update, and
// the object sent is the one the form hands back.
bool AwardManagement(const TXMLNode& projectElement) {
  TQuarnelServer& session = GlobalSession();
  auto project = TQVProject::Create();
  project->GetInternalEventID().SetAsString(projectElement.GetAttribute("internaleventid"));
  RequestDataObject(session, *project);
  auto form = CreateForm<TFormQVAwardManagement>();
  if (!form->Execute(project.get())) return false;
  form->UploadAttachmentFiles();
  UpdateDataObject(session, *form->GetProject());
  return true;
}

void OpenAwardDocument(const TXMLNode& awardElement, int documentId, bool viewOnly) {
  auto award = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAward>(awardElement.Xml(), true);
  // The document is a reference obtained from the award, so the award has to live until the
  // opening call returns.
  TQVEventAwardDocument& document = FindAwardDocument(*award, std::to_string(documentId));
  OpenAwardDocumentOf(*award, document, viewOnly);
}

}  // namespace

void InstallProjectModuleCommands() {
  UpdateModuleCommandEntryPoints([](TModuleCommandEntryPoints& points) {
    points.AwardManagement = AwardManagement;
    points.OpenAwardDocument = OpenAwardDocument;
  });
}

void TestExcelBidsCommand(TQuarnelNavigationTree&, TNavigationNode& projectNode) {
  TQuarnelServer& session = GlobalSession();
  TXMLNode project = projectNode.Element();
  // No quotes are written around the id because the XPath literal brings its own.
  const std::string request = "<qn:excelbidcells xmlns:qn=\"quarnel-node-2.2\" internaleventid=" +
                              XPathStringLiteral(project.GetAttribute("internaleventid")) + " />";
  const TXMLNode cells = session.ParseReply(session.SendRequest(request));
  // A reply without a node gives the mapper an empty string.
  std::string cellsXml = cells ? cells.Xml() : std::string();
  if (!ExecuteExcelBidMapper(project, cellsXml)) return;
  std::string reply;
  session.SendUpdate(cellsXml, reply);
  session.ParseReply(reply);
}

void DataObjectTestCommand(TQuarnelNavigationTree&, TNavigationNode& projectNode) {
  TQuarnelServer& session = GlobalSession();
  auto project = TQVDataObjectFactory::CreateObjectFromNode<TQVProject>(projectNode.Element(), false);
  auto copy = TQVProject::CreateCopy(*project);
  auto form = CreateForm<TFormQVDataObjectTest>();
  if (!form->Execute(*copy)) return;
  // The project takes the copy only after the update call returns, so an exception there leaves
  // the project as it was.
  UpdateDataObject(session, *copy);
  project->Replace(*copy);
  // Replacing swaps the element (or, for a document's root, only the object's): the node shows
  // the one the object now has.
  if (const auto* parser = dynamic_cast<const TQVDataParserMSXML*>(&project->Parser()))
    projectNode.Data().SetXmlNode(parser->GetNode());
}
