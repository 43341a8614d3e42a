/*
 * Shows a template clause's layout options as three check boxes and writes them back on request.
 * Bind takes the clause and fills the boxes, CheckBoxNumberedClick keeps Indented in step while
 * the user clicks, and Save copies the boxes into the clause. Edits stay in the boxes until Save,
 * so binding another clause first discards them.
 */
#include "client/contractdocs/ui/UnitFrameQVContractClauseOptions.h"

#include <QCheckBox>
#include <QVBoxLayout>

TFrameQVContractClauseOptions::TFrameQVContractClauseOptions(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractClauseOptions");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  CheckBoxIndented = new QCheckBox("&Indented: indent to align with its level in outline", this);
  CheckBoxIndented->setObjectName("CheckBoxIndented");
  CheckBoxNumbered = new QCheckBox("&Numbered: autonumber clause relative to its position in document outline", this);
  CheckBoxNumbered->setObjectName("CheckBoxNumbered");
  CheckBoxOptional = new QCheckBox("&Optional: contract author can choose to exclude clause", this);
  CheckBoxOptional->setObjectName("CheckBoxOptional");
  layout->addWidget(CheckBoxIndented);
  layout->addWidget(CheckBoxNumbered);
  layout->addWidget(CheckBoxOptional);
  layout->addStretch(1);
  // The clicked signal answers the user, not setChecked, so Bind has to work out the Indented box
  // by itself.
  connect(CheckBoxNumbered, &QCheckBox::clicked, this, [this] { CheckBoxNumberedClick(); });
  Bind(nullptr, true);
}

bool TFrameQVContractClauseOptions::IsOrdinaryClause() const {
  return FClause && FClause->GetContractClauseTypeID().GetAsInteger() == cctClause;
}

void TFrameQVContractClauseOptions::Bind(TQVContractClause* clause, bool readOnly) {
  // Kept as a bare pointer, so the clause must outlive the binding.
  FClause = clause;
  FReadOnly = readOnly;
  const bool ordinary = IsOrdinaryClause();
  const bool numbered = ordinary && FClause->GetNumbered().GetAsBoolean();
  CheckBoxNumbered->setEnabled(ordinary && !readOnly);
  CheckBoxNumbered->setChecked(numbered);
  CheckBoxIndented->setEnabled(ordinary && !numbered && !readOnly);
  // A numbered clause shows Indented ticked even when its stored value is false; otherwise the
  // stored value decides.
  CheckBoxIndented->setChecked((ordinary && !numbered && FClause->GetIndented().GetAsBoolean()) || numbered);
  CheckBoxOptional->setEnabled(ordinary && !readOnly);
  CheckBoxOptional->setChecked(ordinary && FClause->GetIsOptional().GetAsBoolean());
}

void TFrameQVContractClauseOptions::Save() {
  if (FReadOnly || !FClause) return;
  FClause->GetNumbered().SetAsBoolean(CheckBoxNumbered->isChecked());
  FClause->GetIndented().SetAsBoolean(CheckBoxIndented->isChecked());
  FClause->GetIsOptional().SetAsBoolean(CheckBoxOptional->isChecked());
}

// Ticking Numbered ticks and locks Indented; clearing it unlocks Indented but leaves it ticked.
void TFrameQVContractClauseOptions::CheckBoxNumberedClick() {
  const bool numbered = CheckBoxNumbered->isChecked();
  CheckBoxIndented->setEnabled(IsOrdinaryClause() && !numbered && !FReadOnly);
  if (numbered) CheckBoxIndented->setChecked(true);
}
