#pragma once
// The edits of a clause's rules and variations that need no window: the kinds of a rule and the
// variations it selects, deleting and reordering variations and rules, the clauses the variation
// wizard walks and how a page's answer becomes a clause's choice, and the list of the library.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"

class TQVContract;
class TQVSchemaFieldDefinitions;
class TQVUser;

QUARNEL_DECLARE_ERROR(EContractClauseRulesEditingError, EQuarnelError)

inline constexpr const char* SErrorCannotDeleteForcedVariation =
    "_CErrorCannotDeleteForcedVariation|This variation cannot be deleted, because it is being forced by one or more rules.";
inline constexpr const char* SErrorSelectionRequired =
    "_CErrorSelectionRequired|One or more clauses still require attention.  Please address the issues and try again.";
inline constexpr const char* SCaptionRules = "_CCaptionRules|Rules";
inline constexpr const char* SCaptionVariations = "_CCaptionVariations|Variations";
// Tree and list captions are cut to this many characters.
inline constexpr int ClauseCaptionLength = 50;

// How a rule acts, as the rule dialog's radio buttons show it.
enum class TClauseRuleKind { Force, ForceExclusive, Available, NotAvailable };
TClauseRuleKind RuleKindOf(TQVContractClauseRule& rule);

// A stand-alone copy of the rule (an empty one without it) whose allowmultiple and exclude are
// always written, belonging to the clause.
std::unique_ptr<TQVContractClauseRule> CopyRuleForEditing(TQVContractClauseRule* rule, TQVContractClause& clause);
// A stand-alone copy of the variation (an empty one without it).
std::unique_ptr<TQVContractClauseVariation> CopyVariationForEditing(TQVContractClauseVariation* variation);

// The clause's variations that are not deleted, by sortorder (equal orders as listed).
std::vector<TQVContractClauseVariation*> ListedVariations(TQVContractClause& clause);
// The rule's entry for the variation that is not flagged as deleted.
bool RuleSelectsVariation(TQVContractClauseRule& rule, const std::string& variationId);
// Clicking a variation's check image: an existing entry toggles its deleted flag, else one is added.
void ToggleRuleVariation(TQVContractClauseRule& rule, const std::string& variationId);
// A force rule's one variation: the chosen one's entry (added when missing) is kept, every other
// entry of the listed variations is flagged as deleted; nothing chosen flags every entry.
void ApplyForcedVariation(TQVContractClauseRule& rule, const std::vector<TQVContractClauseVariation*>& listed,
                          TQVContractClauseVariation* chosen);
// The first listed variation that a force rule selects, or nullptr.
TQVContractClauseVariation* ForcedVariation(TQVContractClauseRule& rule,
                                            const std::vector<TQVContractClauseVariation*>& listed);

// Sets the revised-by attributes to the signed-in user (when there is one) and the time to now.
void StampRevision(TQVContractClauseVariation& variation, TQVUser* user);
void StampRevision(TQVContractClauseRule& rule, TQVUser* user);
// The signed-in user of the session, or nullptr without one.
TQVUser* SignedInUser();

// Whether a rule that is not deleted forces the variation.
bool IsVariationForced(TQVContractClause& clause, const std::string& variationId);
// Raises the forced-variation error; otherwise drops (a new one) or flags (a stored one) the
// variation and every rule entry that points to it.
void DeleteClauseVariation(TQVContractClause& clause, TQVContractClauseVariation& variation);
void DeleteClauseRule(TQVContractClause& clause, TQVContractClauseRule& rule);
// Removes a new object from its list (it is freed), flags a stored one as deleted.
void DropNewOrFlag(TQVDataObjectList& list, TQVDataObject& item, TQVBooleanProperty& isDeleted);

// A clause's caption in trees: its name when it is public and named, else its default text on
// one line; cut to ClauseCaptionLength.
std::string ClauseCaption(TQVContractClause& clause);

// ---- The variation wizard ----

// The clause selections that need the author's choice, in document order.
std::vector<TContractClauseVariationSelection*> ClausesNeedingChoice(TContractDocumentVariationSelection& selection);
// 1 selected; 2 needs a choice and has none; 3 otherwise.
int ClauseSelectionStateImage(TContractClauseVariationSelection& selection, bool selected);
// The page's answer: empty changes nothing, "-1" leaves the clause out, an id chooses the clause's
// variation of that id (an id the clause does not have counts as "-1"). Refusals raise.
void ApplyVariationAnswer(TContractClauseVariationSelection& selection, const std::string& answer);

// ---- The clause library ----

// The library's clauses that are not deleted, by name without regard to case.
std::vector<TQVContractClause*> ListedLibraryClauses(TQVContractClauseLibrary& library);

// ---- The variation wizard's entry point ----

// Walks the clauses of the template that need a choice; on Finish the selection takes the
// wizard's choices and the answer is true; Cancel leaves it untouched. The wizard's window lives
// above this folder and installs itself at start-up; without it every clause that needs a
// choice takes its first available variation.
using TContractClauseSelectionWizard =
    std::function<bool(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
                       TContractDocumentVariationSelection& selection, TQVSchemaFieldDefinitions* fieldDefinitions)>;
void SetContractClauseSelectionWizard(TContractClauseSelectionWizard wizard);
const TContractClauseSelectionWizard& GetContractClauseSelectionWizard();
// The installed wizard, or the first variations without one.
bool ChooseClauseVariations(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
                            TContractDocumentVariationSelection& selection, TQVSchemaFieldDefinitions* fieldDefinitions);

// The element the page of an unavailable clause library is rendered from.
class TQVContractClauseLibraryDisabled : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractClauseLibraryDisabled, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};
