#pragma once
// The projects module's part of the main window's module and developer commands: award
// management and award attachments, the bid-cell mapper on a project and the data-object test.

class TNavigationNode;
class TQuarnelNavigationTree;

// Puts award management and the award attachments where the main window calls them.
void InstallProjectModuleCommands();

// "Test Excel Bids": the project's bid-cell map in the mapper; on OK the map is sent.
void TestExcelBidsCommand(TQuarnelNavigationTree& tree, TNavigationNode& projectNode);
// "Object Oriented Test": the test form on a copy of the project; on OK the copy is sent and the
// project object takes it.
void DataObjectTestCommand(TQuarnelNavigationTree& tree, TNavigationNode& projectNode);
