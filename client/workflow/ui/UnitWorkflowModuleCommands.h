#pragma once
// Puts the workflow window behind the main window's "Project Management..." and "Project Triggers..." commands.

void InstallWorkflowModuleCommands();
