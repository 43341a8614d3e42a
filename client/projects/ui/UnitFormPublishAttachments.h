#pragma once
// "Publish / Unpublish Attachments": a buyer marks which public attachments the bidders see;
// attachments a workflow activity uses cannot be unpublished. The caller sends the result.

#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TButton;
class TListView;
class TToolBar;

inline constexpr int PublishAttachmentsHelpContext = 4601;

class TFormPublishAttachments : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormPublishAttachments(QWidget* owner = nullptr);

  bool Execute(const std::string& attachmentsXml, const TXMLNode& workflow);
  // What Execute does before the dialog shows.
  void Load(const std::string& attachmentsXml, const TXMLNode& workflow);
  std::string GetAttachmentXML() const;

  void FillList();
  void SortByColumn(int column);
  void SelectAllAttachments(bool select);
  void SetModifiedPublishStatus(bool publish);
  bool UpdatePublishControls(bool publish);
  void SetActions();
  void ActionRemoveModifiedStatusExecute();
  void ActionFinishExecute();
  void ActionHelpExecute();

  TToolBar* ToolBar;
  TListView* ListViewAttachments;
  TActionList* ActionList;
  TAction* ActionSelectAll;
  TAction* ActionSelectNone;
  TAction* ActionPublish;
  TAction* ActionUnpublish;
  TAction* ActionRemoveModifiedStatus;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  std::vector<TXMLNode> Selected() const;
  std::vector<TXMLNode> Rows() const;

  TXMLNode FAttachments;
  TXMLNode FWorkflow;
  int FSortColumn = 0;
  bool FAscending = true;
};
