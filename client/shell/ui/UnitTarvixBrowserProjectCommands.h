#pragma once
// The main window's commands that take a project's data out of the client (exports, the page
// to Word or Excel, the data workbook, the custom reports) and the deletion of a project, bound
// to their actions; and the one list copy to the clipboard.

class TFormTarvixBrowser;
class TListView;

// Makes the export, custom-report and delete-project actions available with their handlers.
void BindProjectExportCommands(TFormTarvixBrowser& window);

// The list's columns and items as tab-separated text on the clipboard (ListCopyText).
void CopyListViewToClipboard(const TListView& listView);
