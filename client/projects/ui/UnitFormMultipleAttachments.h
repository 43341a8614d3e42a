/*
 * Declares a modal form that holds the parsed attachments document from Load until
 * GetAttachmentXML, together with the two filter flags and the sort state its list is built from.
 */
#pragma once
// "Download Multiple Attachments": the user picks the attachments a zip file is to hold.

#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TButton;
class TListView;
class TToolBar;

inline constexpr int MultipleAttachmentsHelpTopic = 6200;

class TFormMultipleAttachments : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormMultipleAttachments(QWidget* owner = nullptr);

  bool Execute(const std::string& attachmentsXml, bool includePrivate);
  // What Execute does before the dialog shows.
  void Load(const std::string& attachmentsXml, bool includePrivate);
  std::string GetAttachmentXML() const;

  void FillList();
  void SortByColumn(int column);
  void SelectAllAttachments(bool select);
  void SetActions();
  void ActionFinishExecute();
  void ActionHelpExecute();

  TToolBar* ToolBar;
  TListView* ListViewAttachments;
  TActionList* ActionList;
  TAction* ActionSelectAll;
  TAction* ActionSelectNone;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  // Finish changes this document in place, and GetAttachmentXML turns it back into text.
  TXMLNode FAttachments;
  bool FIncludePrivate = false;
  bool FShowUnpublished = false;
  // Counts the caption as column 0, so columns 1 to 3 are sub-items 0 to 2. SortByColumn keeps it
  // across refills.
  int FSortColumn = 0;
  bool FAscending = true;
};
