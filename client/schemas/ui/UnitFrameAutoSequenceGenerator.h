#pragma once
// The embeddable frame of one auto-sequence: its enable box, the read-only sequence text and a
// tool bar to step, add, edit and delete it. The frame keeps one generator form for all of it.

#include <memory>
#include <string>

#include "client/schemas/UnitAutoSequence.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QCheckBox;
class QLineEdit;
class TAction;
class TActionList;
class TFormAutoSequenceGenerator;
class TToolBar;

class TFrameAutoSequenceGenerator : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameAutoSequenceGenerator(QWidget* parent = nullptr);
  ~TFrameAutoSequenceGenerator() override;

  // The host may keep the sequence itself (the field definition dialog does); by default the
  // frame keeps its own.
  void AttachHolder(TAutoSequenceHolder* holder);
  TAutoSequenceHolder& Holder() { return *FHolder; }

  void SetAutoSequenceId(const std::string& id) { FHolder->AutoSequenceId = id; }
  void SetAutoSequenceTypeId(int typeId) { FHolder->AutoSequenceTypeId = typeId; }
  void SetSequenceEnabled(bool enabled) { FHolder->SequenceEnabled = enabled; }
  bool Changed() const { return FHolder->Changed; }
  // LoadSequence, then the boxes and actions.
  void Load();
  void LoadSequence();
  std::string GetXml() const { return FHolder->GetXml(); }
  // Shows the holder's text and enabled state and updates the actions.
  void ShowHolder();
  void UpdateActions();

  void ActionAddExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ActionStepExecute(bool up);
  void ActionEnableExecute();

  TFormAutoSequenceGenerator* GeneratorForm() const { return FForm.get(); }

  QCheckBox* CheckBoxSequence;
  QLineEdit* EditAutoSequenceValue;
  QWidget* PanelMain;
  TToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionAdd;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionIncrement;
  TAction* ActionDecrement;
  TAction* ActionEnable;
  TAction* ActionXML;

private:
  void Open(bool add);

  std::unique_ptr<TFormAutoSequenceGenerator> FForm;
  TAutoSequenceHolder FOwnHolder;
  TAutoSequenceHolder* FHolder = &FOwnHolder;
};
