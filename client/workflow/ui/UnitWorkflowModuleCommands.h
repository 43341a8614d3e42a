#pragma once
// Puts the workflow window behind the main window's "Project Management..." command.

void InstallWorkflowModuleCommands();
