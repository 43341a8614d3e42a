/*
 * Supplies the main window's exports with three functions, handed over together by
 * InstallProjectExportEntryPoints. Installing requests nothing: the report builder, the bid fields
 * and the field documents are made when their functions are called. The builder puts
 * TEventCustomReports behind IProjectReportBuilder, and the field documents come from requests on
 * the global session.
 */
#include "client/projects/UnitProjectExportEntryPoints.h"

#include "client/core/UnitQVDataObjectRequests.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitEventCustomReports.h"
#include "client/projects/UnitExcelBidFieldExtractor.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"

namespace {

// The project fields' schema type.
constexpr int ProjectSchemaType = 3;

// Forwards each call unchanged to the report object it owns, so the state between calls lives
// there and ends with the builder.
class TEventCustomReportsBuilder : public IProjectReportBuilder {
public:
  explicit TEventCustomReportsBuilder(const std::string& library) : FReports(library) {}
  bool Initialize(int contextType, const std::string& data) override { return FReports.Initialize(contextType, data); }
  void BuildDatabase(bool forRunning) override { FReports.BuildDatabase(forRunning); }
  bool SelectTemplate() override { return FReports.SelectTemplate(); }
  std::string TemplateXML() const override { return FReports.GetTemplateXML(); }
  void SetTemplateKind(int kind) override { FReports.SetTemplateKind(kind); }
  void RunReport() override { FReports.RunReport(); }
  bool SaveDatabaseAs() override { return FReports.SaveDatabaseAs(); }

private:
  TEventCustomReports FReports;
};

TXMLNode FinalBidFields(const std::string& internalEventId) {
  TXMLNode results;
  // The extractor fills an out parameter; this wrapper turns it into a return value, as the entry
  // point expects.
  TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults(internalEventId, results);
  return results;
}

}  // namespace

std::unique_ptr<IProjectReportBuilder> CreateEventCustomReportsBuilder(const std::string& reportLibrary) {
  return std::make_unique<TEventCustomReportsBuilder>(reportLibrary);
}

TProjectFieldDocuments RequestProjectFieldDocuments(const std::string& schemaInstanceId,
                                                   const std::string& projectSchemaId) {
  // Looked up on each call, so a request uses the session of that moment and not the one at
  // install.
  TQuarnelServer& server = GlobalSession();
  auto instance = TQVQuickSchemaInstance::Create();
  instance->GetSchemaInstanceID().SetAsString(schemaInstanceId);
  auto schema = TQVSchema::Create();
  schema->GetSchemaID().SetAsString(projectSchemaId);
  auto definitions = TQVSchemaFieldDefinitions::Create();
  definitions->GetSchemaTypeID().SetAsInteger(ProjectSchemaType);
  // The ids above must be set first, as they say what is asked for. An exception from one request
  // ends the call without a partial result.
  RequestDataObject(server, *instance);
  RequestDataObject(server, *schema);
  RequestDataObject(server, *definitions);
  // Copies of their own: the objects go when this returns.
  const auto copy = [](const TQVDataObject& object) { return LoadXML(TQVDataObjectsDataParser::GetXMLNode(object).Xml()); };
  // Filled by position: instance, schema and definitions must keep the member order of
  // TProjectFieldDocuments.
  return {copy(*instance), copy(*schema), copy(*definitions)};
}

void InstallProjectExportEntryPoints(const std::string& reportLibrary) {
  TProjectExportEntryPoints points;
  // Captured by value, because the function runs after this call has returned and the reference
  // parameter may no longer be valid.
  points.CreateReportBuilder = [reportLibrary] { return CreateEventCustomReportsBuilder(reportLibrary); };
  points.FinalBidFields = FinalBidFields;
  points.ProjectFields = RequestProjectFieldDocuments;
  SetProjectExportEntryPoints(std::move(points));
}
