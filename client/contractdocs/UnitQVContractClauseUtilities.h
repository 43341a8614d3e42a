#pragma once
// The outline number a clause carries in a generated document, and the operations on clause
// trees that the template editor and the clause library window share.

#include <functional>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"

class TQVContract;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;

QUARNEL_DECLARE_ERROR(EQVContractClauseUtilitiesError, EQuarnelError)

inline constexpr const char* SClauseNotFound = "_CClauseNotFound|!UNDEFINED!";
inline constexpr const char* SErrorClauseNotLinked =
    "_CErrorClauseNotLinked|This clause cannot be relinked because it is not associated with a clause in the library.";
inline constexpr const char* SErrorUndefinedStyle = "Undefined style to get number";
inline constexpr const char* SErrorClauseEditorUnavailable =
    "_CErrorClauseEditorUnavailable|The clause editor is not available in this version.";

class TContractDocumentNumberingLevelFormatter {
public:
  // The undefined text (translated) when the clause is not found, its depth has no level or
  // the text comes out empty. Contract and selection may be nil: then every clause counts.
  static void GetClauseNumberText(const std::string& clauseId, TQVContractDocumentTemplate* documentTemplate,
                                  bool includeAllPrecedingLevels, TQVContract* contract,
                                  TContractDocumentVariationSelection* variationSelection, std::string& text);
  // Counters[index] is this level's counter, the entries before it those of the levels above.
  static void FormatLevelNumber(TQVContractDocumentTemplateNumberingLevel& level,
                                TQVContractDocumentTemplateNumberingLevels& levels, const std::vector<int>& counters,
                                int index, bool includeAllPrecedingLevels, std::string& text);
  static void FormatNumber(int style, int number, std::string& text);
  static void FormatLevelValue(TQVContractDocumentTemplateNumberingLevel& level, int number, std::string& text);
  static std::string UndefinedText();

  // Path: the counters of the clause's level and of the levels above it, as the generated
  // document prints them; false for a page break, a restart or a clause not there. A clause
  // already on the walk's path raises.
  static bool FindClausePath(TQVContractClause& clause, const std::string& clauseId, TQVContract* contract,
                             TContractDocumentVariationSelection* variationSelection, std::vector<int>& path);
  static bool IsClauseCounted(TQVContractClause& clause, TQVContract* contract,
                              TContractDocumentVariationSelection* variationSelection);

private:
  static bool FindClausePathFrom(TQVContractClause& clause, const std::string& clauseId, TQVContract* contract,
                                 TContractDocumentVariationSelection* variationSelection, int depth, size_t instance,
                                 std::vector<std::vector<int>>& instances, std::vector<int>& path,
                                 std::vector<std::string>& walk);
};

// The windows that edit a clause live above this folder; they install themselves here. Until
// one is installed the operation raises SErrorClauseEditorUnavailable.
struct TContractClauseEditors {
  // Edits the clause in the template editor's clause mode; true when confirmed (the clause then
  // holds the edited XML).
  std::function<bool(TQVContractClause& clause, TQVContractTypes* contractTypes,
                     TQVSchemaFieldDefinitions* fieldDefinitions)>
      EditClause;
  // Edits name and description of the copy; true when confirmed.
  std::function<bool(TQVContractClause& copy)> EditClauseProperties;
};
void SetContractClauseEditors(TContractClauseEditors editors);
const TContractClauseEditors& GetContractClauseEditors();

class TQVContractClauseUtilities {
public:
  static void LoadClauseTree(TQVContractClause& clause, bool force);
  static bool EditClause(TQVContractClause& clause, TQVContractTypes* contractTypes,
                         TQVSchemaFieldDefinitions* fieldDefinitions);
  static bool EditClauseProperties(TQVContractClause& clause);
  static bool PublishClause(TQVContractClause& clause);
  static void MakeLocalCopy(TQVContractSubClause& subClause);
  static void RelinkClause(TQVContractSubClause& subClause);
  static void RenewIdentities(TQVContractSubClause& subClause);
  // One rule a line, each ended by CR LF.
  static void GetTextStylesCSS(std::string& css);
};
