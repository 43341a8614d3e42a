#pragma once
// The execution times of a contract trigger: each a number of days or months before or after one
// of the contract type's date fields, each switchable on its own. Writes into the dialog's copy.

#include <string>
#include <vector>

#include "client/contracts/UnitContractTriggerEditing.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class QTableWidget;
class TAction;
class TActionList;

class TFrameQVContractTriggerTimes : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractTriggerTimes(QWidget* parent = nullptr);

  // Raises the no-date-fields message when the type has none.
  void Load(TQVContractTrigger& trigger, TQVContract& contract, TQVContractTypes* types, TQVSchemaFieldDefinitions* definitions);
  void SaveAll();
  TQVContractTriggerTime& AddTime();
  bool RemoveSelected();
  void SetCaption(const std::string& text);
  void UpdateActions();

  // Row access for callers that fill the grid without a mouse.
  int RowCount() const;
  TContractTriggerTimeRow ReadRow(int row) const;
  void WriteRow(int row, const TContractTriggerTimeRow& values);
  const std::vector<TContractTriggerFieldChoice>& Choices() const { return FChoices; }

  QLabel* LabelCaption;
  QTableWidget* Grid;
  TActionList* ActionList;
  TAction* ActionAddExecutionTime;
  TAction* ActionRemoveExecutionTime;

private:
  void AppendRow(TQVContractTriggerTime& time);

  TQVContractTrigger* FTrigger = nullptr;
  std::vector<TContractTriggerFieldChoice> FChoices;
  std::vector<TQVContractTriggerTime*> FRows;
};
