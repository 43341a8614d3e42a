/*
 * Works out the number a clause will print in a contract document, and loads, edits, publishes,
 * copies and relinks clause trees. For a number, GetClauseNumberText first walks the template's
 * clauses to get one counter per level, then formats those counters by the template's numbering
 * levels. The tree operations change clause objects in place and exchange them with the server, so
 * the order of loading and changing ids matters in them. The editing calls go through callbacks
 * held in one shared object, which must be set beforehand.
 */
#include "client/contractdocs/UnitQVContractClauseUtilities.h"

#include <map>
#include <utility>

#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyleConverter.h"
#include "client/contractdocs/UnitTextStyles.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

const std::string Namespace = "UnitQVContractClauseUtilities";

std::string Text(const char* literal) { return Translate(Namespace, literal); }

// A local static is built on first use, so callbacks can be set even while other units are still
// initialising.
TContractClauseEditors& Editors() {
  static TContractClauseEditors editors;
  return editors;
}

// Counts A to Z, then AA, AB and so on; zero or less gives an empty text. There is no zero digit,
// hence the n - 1: for 28, 27 % 26 gives B and leaves 1, which gives A in front, so "AB".
std::string Letters(int n, char first) {
  std::string text;
  while (n > 0) {
    text.insert(text.begin(), static_cast<char>(first + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return text;
}

// Takes the largest value that still fits, again and again. The table must stay in descending
// order with the subtractive pairs in it: 1994 loses 1000, 900, 90 and 4 and becomes "MCMXCIV".
// Zero or less gives an empty text, and 4000 becomes "MMMM".
std::string Roman(int n, bool lower) {
  static const std::pair<int, const char*> Table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                                      {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                                      {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string text;
  if (n < 1) return text;
  while (1000 < n) {
    text += "M";
    n -= 1000;
  }
  for (const auto& [value, numeral] : Table)
    while (value <= n) {
      text += numeral;
      n -= value;
    }
  return lower ? LowerCase(text) : text;
}

void LoadTree(TQVContractClause& clause, bool force, std::vector<std::string>& path) {
  const TQVContractClauseType type = clause.GetContractClauseTypeID().GetValue();
  if (type == cctPageBreak || type == cctRestartNumbering) return;
  // A new clause is not requested, but its entries are still walked, since they may refer to
  // clauses the server has. Without force, a clause already received keeps its present content.
  if (!clause.IsNew() && (force || !clause.GetReceived().GetAsBoolean())) {
    RequestDataObject(*GQuarnelServer, clause);
    clause.ClearCache();
  }
  TClausePathGuard guard(path, clause);
  // Taken after the request, so the walk covers the entries just received. Deleted entries are
  // left unloaded.
  TQVContractSubClauseList& entries = clause.GetSubClauses().GetList();
  for (int i = 0; i < entries.Count(); ++i)
    if (!entries.GetItem(i).GetIsDeleted().GetAsBoolean()) LoadTree(entries.GetItem(i).GetClause(), force, path);
}

// Clears the identity so that the next read gives a temporary id, and answers that id.
std::string Renew(TQVIDProperty& id) {
  id.Clear();
  return id.GetAsString();
}

}  // namespace

// ---- TContractDocumentNumberingLevelFormatter ----

std::string TContractDocumentNumberingLevelFormatter::UndefinedText() { return Text(SClauseNotFound); }

// For 0 the decimal style gives "0", while letters and Roman numerals give an empty text. An
// undefined style throws and leaves text as it was.
void TContractDocumentNumberingLevelFormatter::FormatNumber(int style, int number, std::string& text) {
  switch (style) {
    case nlsDecimal: text = std::to_string(number); break;
    case nlsUpperLetter: text = Letters(number, 'A'); break;
    case nlsLowerLetter: text = Letters(number, 'a'); break;
    case nlsUpperRoman: text = Roman(number, false); break;
    case nlsLowerRoman: text = Roman(number, true); break;
    default: throw EQVContractClauseUtilitiesError(SErrorUndefinedStyle);
  }
}

void TContractDocumentNumberingLevelFormatter::FormatLevelValue(TQVContractDocumentTemplateNumberingLevel& level,
                                                                int number, std::string& text) {
  std::string value;
  FormatNumber(level.GetNumberingLevelStyleID().GetAsInteger(), number, value);
  // Prefix and suffix belong to the clause's own level: lower letters with "(" and ")" turn 3 into
  // "(c)". Preceding levels are joined with plain dots in FormatLevelNumber instead.
  text = level.GetPrefix().GetAsString() + value + level.GetSuffix().GetAsString();
}

void TContractDocumentNumberingLevelFormatter::FormatLevelNumber(TQVContractDocumentTemplateNumberingLevel& level,
                                                                 TQVContractDocumentTemplateNumberingLevels& levels,
                                                                 const std::vector<int>& counters, int index,
                                                                 bool includeAllPrecedingLevels, std::string& text) {
  // Level numbers start at 1, while index is a position in counters and starts at 0. With counters
  // 2, 1, 3, index 2, decimal styles, all preceding levels and the suffix ".", the loop builds
  // "1.", then "2.1.", and the clause's own value makes it "2.1.3.".
  text.clear();
  const int l = level.GetLevel().GetAsInteger();
  const int n = includeAllPrecedingLevels ? l - 1 : level.GetIncludePrecedingLevelCount().GetAsInteger();
  for (int i = 0; i < n; ++i) {
    // Goes from the nearest level upwards, which is why each number is put in front of the text. A
    // configured count larger than the levels above ends at the break.
    const int at = index - i - 1;
    if (at < 0 || at >= static_cast<int>(counters.size())) break;
    // A level above that the template does not define adds nothing.
    TQVContractDocumentTemplateNumberingLevel* upper = levels.FindByLevel(l - i - 1);
    const int v = counters[static_cast<size_t>(at)];
    if (upper == nullptr || v <= 0) continue;
    std::string number;
    FormatNumber(upper->GetNumberingLevelStyleID().GetAsInteger(), v, number);
    text = number + "." + text;
  }
  if (index < 0 || index >= static_cast<int>(counters.size())) return;
  const int v = counters[static_cast<size_t>(index)];
  if (v > 0) {
    std::string value;
    FormatLevelValue(level, v, value);
    text += value;
  }
}

bool TContractDocumentNumberingLevelFormatter::IsClauseCounted(TQVContractClause& clause, TQVContract* contract,
                                                               TContractDocumentVariationSelection* variationSelection) {
  // Without a contract and its selection the template is numbered as it stands, with all its
  // clauses. With them, a clause that has a selection counts if a variation is available and it is
  // not excluded.
  if (contract == nullptr || variationSelection == nullptr) return true;
  TContractClauseVariationSelection* selection =
      variationSelection->GetClauseSelections().FindByClauseID(clause.GetContractClauseID().GetAsString());
  if (selection == nullptr) return true;
  return selection->GetAvailableVariations().Count() > 0 && !selection->ExcludeClause();
}

bool TContractDocumentNumberingLevelFormatter::FindClausePath(TQVContractClause& clause, const std::string& clauseId,
                                                              TQVContract* contract,
                                                              TContractDocumentVariationSelection* variationSelection,
                                                              std::vector<int>& path) {
  std::vector<std::string> walk;
  // The document's list instances: the first one, and one more after each restart.
  std::vector<std::vector<int>> instances(1);
  // Cleared first, so a failed search leaves an empty path. The starting clause itself is never
  // compared with clauseId; the search begins with its entries.
  path.clear();
  return FindClausePathFrom(clause, clauseId, contract, variationSelection, 0, 0, instances, path, walk);
}

// Counts as the generated document numbers: in document order, each numbered clause steps its
// level of its list instance and clears the levels below it; page breaks and unnumbered clauses
// step nothing; a restart starts a new instance for the entries after it at its level and below.
bool TContractDocumentNumberingLevelFormatter::FindClausePathFrom(
    TQVContractClause& clause, const std::string& clauseId, TQVContract* contract,
    TContractDocumentVariationSelection* variationSelection, int depth, size_t instance,
    std::vector<std::vector<int>>& instances, std::vector<int>& path, std::vector<std::string>& walk) {
  TClausePathGuard guard(walk, clause);
  TQVContractSubClauseList& entries = clause.GetSubClauses().GetList();
  for (int i = 0; i < entries.Count(); ++i) {
    TQVContractSubClause& entry = entries.GetItem(i);
    if (entry.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractClause& child = entry.GetClause();
    // Skipping here drops the whole subtree, so sub-clauses of an uncounted clause step no counter
    // either.
    if (!IsClauseCounted(child, contract, variationSelection)) continue;
    const bool target = child.GetContractClauseID().GetAsString() == clauseId;
    const TQVContractClauseType type = child.GetContractClauseTypeID().GetValue();
    if (type == cctRestartNumbering) {
      // The instance index is passed by value, so the new one holds for the rest of this block and
      // for blocks below it, while the caller carries on with its own. Numbered entries A, B,
      // restart, C therefore get 1, 2, 1.
      instances.emplace_back();
      instance = instances.size() - 1;
    }
    // A page break or a restart prints no number of its own.
    if (type != cctClause) {
      if (target) return false;
      continue;
    }
    // This reference must not be used after the recursive call below: a restart further down
    // appends to instances and may move its elements. It is fetched anew for each clause.
    std::vector<int>& counters = instances[instance];
    // Levels above that were never stepped in this instance are filled with 0. After a restart at
    // depth 1 the first numbered clause has 0, 1, and FormatLevelNumber leaves out the 0.
    if (counters.size() < static_cast<size_t>(depth) + 1) counters.resize(static_cast<size_t>(depth) + 1, 0);
    if (child.GetNumbered().GetAsBoolean()) {
      ++counters[static_cast<size_t>(depth)];
      // Cuts off deeper counters: 2, 3, 5 stepped at depth 1 becomes 2, 4. An unnumbered clause
      // does not do this, so its sub-clauses count on from the earlier ones.
      counters.resize(static_cast<size_t>(depth) + 1);
    }
    if (target) {
      // The end is given explicitly because after an unnumbered clause counters may still hold
      // deeper levels.
      path.assign(counters.begin(), counters.begin() + depth + 1);
      return true;
    }
    if (FindClausePathFrom(child, clauseId, contract, variationSelection, depth + 1, instance, instances, path, walk))
      return true;
  }
  return false;
}

void TContractDocumentNumberingLevelFormatter::GetClauseNumberText(
    const std::string& clauseId, TQVContractDocumentTemplate* documentTemplate, bool includeAllPrecedingLevels,
    TQVContract* contract, TContractDocumentVariationSelection* variationSelection, std::string& text) {
  // Set up front, so that each early return, and an empty number at the end, leaves the not-found
  // text.
  text = UndefinedText();
  if (documentTemplate == nullptr) return;
  std::vector<int> path;
  if (!FindClausePath(documentTemplate->GetRootClause(), clauseId, contract, variationSelection, path)) return;
  TQVContractDocumentTemplateNumberingLevels& levels = documentTemplate->GetProperties().GetNumberingLevels();
  // The path has one counter per level, so its length is the level number: 2, 1, 3 belongs to
  // level 3.
  TQVContractDocumentTemplateNumberingLevel* level = levels.FindByLevel(static_cast<int>(path.size()));
  if (level == nullptr) return;
  std::string number;
  FormatLevelNumber(*level, levels, path, static_cast<int>(path.size()) - 1, includeAllPrecedingLevels, number);
  if (!number.empty()) text = number;
}

// ---- TQVContractClauseUtilities ----

void SetContractClauseEditors(TContractClauseEditors editors) { Editors() = std::move(editors); }
const TContractClauseEditors& GetContractClauseEditors() { return Editors(); }

void TQVContractClauseUtilities::LoadClauseTree(TQVContractClause& clause, bool force) {
  std::vector<std::string> path;
  LoadTree(clause, force, path);
}

bool TQVContractClauseUtilities::EditClause(TQVContractClause& clause, TQVContractTypes* contractTypes,
                                            TQVSchemaFieldDefinitions* fieldDefinitions) {
  if (!Editors().EditClause) throw EQVContractClauseUtilitiesError(Text(SErrorClauseEditorUnavailable));
  return Editors().EditClause(clause, contractTypes, fieldDefinitions);
}

bool TQVContractClauseUtilities::EditClauseProperties(TQVContractClause& clause) {
  if (!Editors().EditClauseProperties) throw EQVContractClauseUtilitiesError(Text(SErrorClauseEditorUnavailable));
  // The editor works on a copy, so a cancelled edit leaves the clause unchanged. After a confirmed
  // one, name and description are taken over and other changes to the copy are dropped.
  auto copy = TQVContractClause::CreateCopy(clause);
  if (!Editors().EditClauseProperties(*copy)) return false;
  clause.GetName().SetAsString(copy->GetName().GetAsString());
  clause.GetDescription().SetAsString(copy->GetDescription().GetAsString());
  return true;
}

bool TQVContractClauseUtilities::PublishClause(TQVContractClause& clause) {
  if (!EditClauseProperties(clause)) return false;
  // The public flag and the cleared library link are set on a copy, so if the update throws, the
  // clause keeps its own; the edited name and description are already in it by then.
  auto copy = TQVContractClause::CreateCopy(clause);
  copy->GetIsPublic().SetAsBoolean(true);
  copy->GetModifiedFromLibraryClauseID().Clear();
  UpdateDataObject(*GQuarnelServer, *copy);
  // The id must be taken over before the forced load, which then fetches the clause as it was
  // stored.
  clause.GetContractClauseID().SetAsString(copy->GetContractClauseID().GetAsString());
  LoadClauseTree(clause, true);
  return true;
}

void TQVContractClauseUtilities::MakeLocalCopy(TQVContractSubClause& subClause) {
  TQVContractClause& clause = subClause.GetClause();
  // The tree has to be loaded while the clauses still carry the ids the server knows;
  // RenewIdentities replaces them with temporary ones.
  LoadClauseTree(clause, false);
  clause.ClearCache();
  // Notes the library id before it is renewed. RelinkClause needs it to find the way back.
  clause.GetModifiedFromLibraryClauseID().SetAsString(clause.GetContractClauseID().GetAsString());
  clause.GetIsPublic().SetAsBoolean(false);
  RenewIdentities(subClause);
}

void TQVContractClauseUtilities::RelinkClause(TQVContractSubClause& subClause) {
  TQVContractClause& clause = subClause.GetClause();
  const std::string libraryId = clause.GetModifiedFromLibraryClauseID().GetAsString();
  // Checked before anything is changed, so a clause without a link stays as it was.
  if (libraryId.empty()) throw EQVContractClauseUtilitiesError(Text(SErrorClauseNotLinked));
  clause.GetContractClauseID().SetAsString(libraryId);
  subClause.GetSubClauseID().SetAsString(libraryId);
  // Forced, because the local copy may already be marked as received and would otherwise keep its
  // content under the library id.
  LoadClauseTree(clause, true);
}

// Gives a clause and everything below it new temporary ids, and rewrites the references between
// them so the copy holds together. Variations come first, because the selections inside the rules
// must be moved from old to new variation ids.
void TQVContractClauseUtilities::RenewIdentities(TQVContractSubClause& subClause) {
  TQVContractClause& clause = subClause.GetClause();
  const std::string clauseId = Renew(clause.GetContractClauseID());
  subClause.GetSubClauseID().SetAsString(clauseId);

  TQVContractClauseVariationList& variations = clause.GetVariations().GetList();
  TQVContractClauseRuleList& rules = clause.GetRules().GetList();
  for (int i = 0; i < variations.Count(); ++i) {
    TQVContractClauseVariation& variation = variations.GetItem(i);
    variation.GetContractClauseID().SetAsString(clauseId);
    // Read before Renew clears it; the old id is the key for finding the rule selections that
    // point to this variation.
    const std::string oldId = variation.GetContractClauseVariationID().GetAsString();
    const std::string newId = Renew(variation.GetContractClauseVariationID());
    for (int r = 0; r < rules.Count(); ++r) {
      TQVContractClauseRuleSelectedVariationList& items = rules.GetItem(r).GetSelectedVariations().GetList();
      for (int k = 0; k < items.Count(); ++k)
        if (items.GetItem(k).GetContractClauseVariationID().GetAsString() == oldId)
          items.GetItem(k).GetContractClauseVariationID().SetAsString(newId);
    }
  }
  for (int r = 0; r < rules.Count(); ++r) {
    TQVContractClauseRule& rule = rules.GetItem(r);
    rule.GetContractClauseID().SetAsString(clauseId);
    const std::string ruleId = Renew(rule.GetContractClauseRuleID());
    TQVContractClauseRuleSelectedVariationList& items = rule.GetSelectedVariations().GetList();
    for (int k = 0; k < items.Count(); ++k) items.GetItem(k).GetContractClauseRuleID().SetAsString(ruleId);
  }

  TQVContractSubClauses& subClauses = clause.GetSubClauses();
  subClauses.GetContractClauseID().SetAsString(clauseId);
  TQVContractSubClauseList& entries = subClauses.GetList();
  // The index moves on for kept entries alone: after a removal the next entry has slid into
  // position i. Deleted entries thus do not become part of the copy.
  for (int i = 0; i < entries.Count();) {
    TQVContractSubClause& entry = entries.GetItem(i);
    if (entry.GetIsDeleted().GetAsBoolean()) {
      entries.Remove(entry);
      continue;
    }
    entry.GetContractClauseID().SetAsString(clauseId);
    Renew(entry.GetContractSubClauseID());
    // Nested clauses become private and lose their library link, so after MakeLocalCopy the top
    // clause alone can be relinked. The recursive call then renews their ids and the entry's
    // SubClauseID.
    entry.GetClause().GetIsPublic().SetAsBoolean(false);
    entry.GetClause().GetModifiedFromLibraryClauseID().Clear();
    RenewIdentities(entry);
    ++i;
  }
}

void TQVContractClauseUtilities::GetTextStylesCSS(std::string& css) {
  auto styles = TQVTextStyles::Create();
  RequestDataObject(*GQuarnelServer, *styles);
  std::unique_ptr<TTextStyles> converted = TTextStyleConverter::Convert(*styles);
  TStringList lines;
  TCSSFileWriter().Write(*converted, lines);
  // The old text is replaced after request, conversion and writing are done, so an exception in
  // them leaves css untouched. Each line, the last included, ends with a line break.
  css.clear();
  for (int i = 0; i < lines.Count(); ++i) css += lines[i] + "\r\n";
}
