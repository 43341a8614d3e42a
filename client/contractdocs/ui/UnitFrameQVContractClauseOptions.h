#pragma once
// The three layout options of the clause selected in the template editor: indented, numbered,
// optional. A numbered clause is always indented.

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QCheckBox;

class TFrameQVContractClauseOptions : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractClauseOptions(QWidget* owner = nullptr);

  void Bind(TQVContractClause* clause, bool readOnly);
  // The boxes into the bound clause, unless read-only.
  void Save();
  void CheckBoxNumberedClick();

  QCheckBox* CheckBoxIndented;
  QCheckBox* CheckBoxNumbered;
  QCheckBox* CheckBoxOptional;

private:
  bool IsOrdinaryClause() const;

  TQVContractClause* FClause = nullptr;
  bool FReadOnly = false;
};
