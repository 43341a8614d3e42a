#pragma once
// Puts the workflow window behind the main window's "Project Management..." and "Project Triggers..." commands,
// and the attendee's "Activity Status" behind the project page's answer link.

void InstallWorkflowModuleCommands();
