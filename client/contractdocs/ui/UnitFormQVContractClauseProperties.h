#pragma once
// "Contract Clause Properties": name and description of a library clause, on a copy; a name
// that another clause of the library (not deleted) carries, in any case, is refused.

#include <functional>
#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* SErrorDuplicateClauseName =
    "_CErrorDuplicateName|The name \"%s\" is already associated with a clause in the library.  Please enter a unique "
    "name for this clause.";
inline constexpr int ContractClausePropertiesHelpContext = 3031;

class TFormQVContractClauseProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractClauseProperties(QWidget* owner = nullptr);
  ~TFormQVContractClauseProperties() override;

  // The working copy becomes a stand-alone copy of the clause (an empty clause for nullptr);
  // true when closed with OK.
  bool Execute(TQVContractClause* clause);
  void Load(TQVContractClause* clause);
  TQVContractClause& GetClause() { return *FClause; }
  TQVContractClauseLibrary& Library() { return *FLibrary; }
  // Takes the edits into the copy, validates it and checks the name; false (message shown)
  // keeps the window open.
  bool ButtonOKClick();
  void CheckDuplicateName();

  QLabel* LabelHeader;
  QLabel* LabelHeaderText;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

private:
  std::unique_ptr<TQVContractClause> FClause;
  std::unique_ptr<TQVContractClauseLibrary> FLibrary;
};

// Puts the dialog behind TQVContractClauseUtilities::EditClauseProperties (the start-up hub
// calls it).
void InstallContractClausePropertiesEditor();
