#pragma once
// "Data Classes Test": a developer's window over a project's lots, to try the data objects and
// their clipboard: can-open on the selected lots, cut, copy and paste of lots, a fresh copy from
// the service. A plain form, not translated.

#include <memory>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IQVClipboard;
class TAction;
class TActionList;
class TButton;
class TListItem;
class TListView;
class TMediatorQVDataObjectTest;
class TQVProject;
class TToolBar;

class TFormQVDataObjectTest : public TQuarnelForm {
  Q_OBJECT

public:
  // Without a clipboard the system's is used.
  explicit TFormQVDataObjectTest(QWidget* owner = nullptr, IQVClipboard* clipboard = nullptr);
  ~TFormQVDataObjectTest() override;
  void Translate() override {}

  // True when closed with OK; the project is edited in place.
  bool Execute(TQVProject& project);
  // The rows of the project's lots; Execute does it first.
  void Load(TQVProject& project);
  TMediatorQVDataObjectTest* Mediator() const { return FMediator.get(); }
  void FillRows();
  void SetActionStates();
  bool RowIsCut(int index) const;

  TToolBar* ToolBar;
  TListView* ListView;
  TActionList* ActionList;
  TAction* ActionCanOpen;
  TAction* ActionRefreshFromServer;
  TAction* ActionCut;
  TAction* ActionCopy;
  TAction* ActionPaste;
  TAction* ActionClearClipboard;
  TButton* ButtonOK;
  TButton* ButtonCancel;

private:
  void RowSelected(TListItem* item, bool selected);
  void RefreshRow(TListItem* item);

  IQVClipboard* FClipboard;
  std::unique_ptr<TMediatorQVDataObjectTest> FMediator;
  bool FDestroying = false;
};
