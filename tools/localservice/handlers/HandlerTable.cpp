#include "tools/localservice/handlers/Handlers.h"

// The stand-in's modules. To give a module of the client its service:
//  1. add handlers/<Module>.cpp defining TServiceModule <Module>Module(): the object kinds it
//     keeps (element and key attribute), its edit lock types, the fixtures that seed the store
//     and a handler per request kind its Parts send (TServiceCall in, TServiceAnswer out; raise
//     ELocalServiceRefusal for what the service refuses, inside Store.Transaction when it writes);
//  2. declare the function in Handlers.h and list it below;
//  3. add the file to SOURCES in tools/localservice/CMakeLists.txt and its fixtures to data/answers/.
// Where two modules name the same request kind the earlier is asked first and passes on what it does
// not take; "*" handlers come after all named ones.
const std::vector<TServiceModule>& ServiceModules() {
  static const std::vector<TServiceModule> modules = {
      CoreSessionModule(),
      CoreLocksModule(),
      // Before the objects: it takes the updates of surveys, their attendees and templates.
      QuestionnairesModule(),
      // Before the objects: it takes the workflow's requests and updates of its elements.
      WorkflowModule(),
      // Before the objects: it takes the updates that carry a clone request.
      ProjectsModule(),
      // Before the objects and the sealed states: it takes the bid list's updates and starts the
      // bid project unsealed.
      BidManagementModule(),
      // Before the objects: it takes the updates that delete a project and answers the project
      // fields of the data workbook.
      ProjectExportsModule(),
      // Before the project wizard and the objects: the imported lots replace the first lot
      // group's, and the imported bids join the lots' histories.
      ItemsAndBidsImportModule(),
      // Before the supplier database and the objects: it takes the import batches and the
      // import's own data-object requests.
      CompanyImportModule(),
      SupplierNetworkModule(),
      // Before the objects module: it answers one data-object request of its own.
      SuppliersModule(),
      // Before the objects: it takes the updates of scenarios and bid lists.
      OptimizationModule(),
      // Before the library: it seeds the sample report template, then passes the request on.
      CustomReportsModule(),
      // Before the objects: it takes the library's updates and node loads.
      LibraryModule(),
      // Before the objects: they take their own data-object requests and updates.
      SchemasModule(),
      MailModule(),
      SchemaDocumentsModule(),
      // Before the objects: it takes the updates of saved search rules.
      SchemaSearchRulesModule(),
      // Before the objects: it takes the audit-log and sealed-state objects and the roles' updates.
      AdminModule(),
      // Before the documents and the objects: it takes forum saves, project attachments, document
      // deletions and archives, and moves documents saved on their own into their project.
      ForumModule(),
      // Before the objects: it takes the updates of documents, templates and publishing.
      ProjectDocumentsModule(),
      // Before the objects: it takes the clause library's requests and every contract-document save.
      ContractDocumentsModule(),
      // Contracts and contract types, answered from the store.
      ContractsModule(),
      // Before the objects: it takes the scorecards' requests and saves and makes the dashboard.
      PerformanceModule(),
      // Takes the bids on the lots of a running project.
      BidsModule(),
      // The Dorvik tool's adjusted lot bids.
      DorvikBidsModule(),
      // Before the objects: it takes the updates of live events and bid submissions.
      LiveEventsModule(),
      // The report manager's reports.
      ReportsModule(),
      // Before the objects: it takes the data-object requests of spreadsheet bidding.
      ExcelBidsModule(),
      // Before the project wizard: it gives back the lots whose exclusions a project update deletes.
      AttendeeExclusionsModule(),
      // Before the objects: it takes the project wizard's finished project documents.
      ProjectWizardModule(),
      // Before the objects: it refuses user saves with a taken user name and keeps the profiles.
      UsersModule(),
      // The Wexel objects inside the project update: kinds only.
      WexelsModule(),
      // Before the objects: it keeps each user's default advanced settings.
      AdvancedSettingsModule(),
      // The attendees page's event package and the supplier database's users.
      AttendeesModule(),
      // Before the objects: it echoes the developer's qn:echo updates.
      DeveloperToolsModule(),
      CoreObjectsModule(),
  };
  return modules;
}
