/*
 * Implements a search being edited as a tree of clause groups, together with the contexts and
 * fields its clauses refer to. Lists and groups own their children, while clauses hold plain
 * pointers to a context and a field, so clearing contexts leaves such clauses dangling. Setters
 * check an entry against the clause's field as it is made, and Validate walks the whole tree for
 * what they let through. Copying a search therefore has to go in order: contexts first, then the
 * tree, then pointing each copied clause at the new contexts by name.
 */
#include "client/shell/UnitSearchGridModel.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

// Indexed by grid operator number, so the order is fixed: entry 13 must stay "is blank" to match
// goIsBlank. The same numbers are bit positions in a field's allowed set; 0x2006 has bits 1, 2 and
// 13, giving "equals", "does not equal" and "is blank".
const std::array<const char*, 16> OperatorCaptions = {"",
                                                      "equals",
                                                      "does not equal",
                                                      "is less than",
                                                      "is less than or equal to",
                                                      "is greater than",
                                                      "is greater than or equal to",
                                                      "contains",
                                                      "does not contain",
                                                      "starts with",
                                                      "does not start with",
                                                      "ends with",
                                                      "does not end with",
                                                      "is blank",
                                                      "is within the next ___ day(s)",
                                                      "is within the past ___ day(s)"};

// Indexed by ggoMatchAny (0) and ggoMatchAll (1).
const std::array<const char*, 2> GroupOperatorCaptions = {"(match any)", "(match all)"};

namespace {

// The whole text, after leading blanks, is a number in the locale's format.
bool IsNumberText(const std::string& text) {
  // Leading blanks are tolerated, so " 12" passes while "12 " is refused below.
  const std::string trimmed = TrimLeft(text);
  if (trimmed.empty()) return false;
  // A trailing blank is not part of a number.
  if (static_cast<unsigned char>(trimmed.back()) <= ' ') return false;
  double value = 0;
  return TryStrToFloat(trimmed, value);
}

}  // namespace

// ---- Fields -----------------------------------------------------------------------------------------

void TSearchField::Assign(const TSearchField& source) {
  SetName(source.GetName());
  // Copies the pointer alone; both fields then refer to the same data object.
  SetDataObject(source.GetDataObject());
}

bool TSearchFieldNumber::IsValidValue(const std::string& text) const { return IsNumberText(text); }

// A date is held as its serial number, so text such as "2024-01-02" is refused here.
bool TSearchFieldDate::IsValidValue(const std::string& text) const { return IsNumberText(text); }

std::string TSearchFieldDate::DisplayValue(const std::string& text, int op) const {
  if (text.empty() || !IsNumberText(text)) return {};
  // With these two operators the value is a count of days: "7" must show as 7, not as the calendar
  // date with serial 7.
  if (op == goWithinNextDays || op == goWithinPastDays) return text;
  return DateToStr(StrToFloat(TrimLeft(text)));
}

void TSearchFieldOptionListBase::Assign(const TSearchField& source) {
  TSearchField::Assign(source);
  // A source without options leaves this field's own list as it was; the name and data object have
  // been copied by then.
  if (const auto* options = dynamic_cast<const TSearchFieldOptionListBase*>(&source)) {
    FValues = options->FValues;
    FCaptions = options->FCaptions;
  }
}

std::string TSearchFieldOptionListBase::DisplayValue(const std::string& text, int) const {
  // Values and captions are parallel lists, matched by index, and the first match wins. A value no
  // longer among the options shows as empty text.
  for (size_t i = 0; i < FValues.size(); ++i)
    if (AnsiSameText(FValues[i], text)) return FCaptions[i];
  return {};
}

void TSearchFieldOptionListBase::AddOption(const std::string& value, const std::string& caption) {
  // Both lists must grow together, or the lookups would pair a value with the wrong caption.
  FValues.push_back(value);
  FCaptions.push_back(caption);
}

// Empty text can mean that the caption is unknown or that the matching option has an empty value.
std::string TSearchFieldOptionListBase::OptionValueOfCaption(const std::string& caption) const {
  for (size_t i = 0; i < FCaptions.size(); ++i)
    if (AnsiSameText(FCaptions[i], caption)) return FValues[i];
  return {};
}

// The returned reference stays valid as the list grows, because the vector moves the owning
// pointers and not the fields. Names are not checked for duplicates; FieldByName finds the first.
TSearchField& TSearchFieldList::AddField(std::unique_ptr<TSearchField> field) {
  FFields.push_back(std::move(field));
  return *FFields.back();
}

TSearchField* TSearchFieldList::FieldByName(const std::string& name) const {
  for (const auto& field : FFields)
    if (AnsiSameText(field->GetName(), name)) return field.get();
  return nullptr;
}

// Compares addresses, not names, so a field of the same name from a copied list gives -1.
int TSearchFieldList::IndexOfField(const TSearchField* field) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i].get() == field) return static_cast<int>(i);
  return -1;
}

void TSearchFieldList::Assign(const TSearchFieldList& source) {
  // Frees the old fields, so pointers to them held by clauses must be replaced afterwards.
  Clear();
  for (const auto& field : source.FFields) {
    // Create picks the right class but knows nothing of options or the data object; the virtual
    // Assign that follows fills those in.
    std::unique_ptr<TSearchField> copy = field->Create(field->GetName(), nullptr);
    copy->Assign(*field);
    FFields.push_back(std::move(copy));
  }
}

void TSearchContext::Assign(const TSearchContext& source) {
  FName = source.FName;
  FFields.Assign(source.FFields);
}

TSearchContext& TSearchContextList::AddContext(const std::string& name) {
  FContexts.push_back(std::make_unique<TSearchContext>(name));
  return *FContexts.back();
}

TSearchContext* TSearchContextList::ContextByName(const std::string& name) const {
  for (const auto& context : FContexts)
    if (AnsiSameText(context->Name(), name)) return context.get();
  return nullptr;
}

void TSearchContextList::Assign(const TSearchContextList& source) {
  Clear();
  for (const auto& context : source.FContexts) AddContext(context->Name()).Assign(*context);
}

// ---- Clauses ----------------------------------------------------------------------------------------

std::string TSearchClause::OperatorCaption() const {
  // Operator 0 has an empty caption, which shows a clause whose operator has not been chosen.
  return FOperator < OperatorCaptions.size() ? OperatorCaptions[FOperator] : "";
}

std::string TSearchClause::DisplayValue() const {
  return FField ? FField->DisplayValue(FValue, FOperator) : std::string();
}

void TSearchClause::SetOperator(int op) {
  // The check needs a field, so set the field first. A TSearchFieldID allows 0x2, which is bit 1,
  // so operator 3 raises while 1 passes.
  if (FField && op != goNone && !FField->IsOperatorAllowed(op)) throw ESearchGridError(SErrorInvalidOperatorForField);
  // Without a field, out-of-range numbers are pulled into 0-15: 20 is stored as 15 and -4 as 0.
  FOperator = static_cast<uint8_t>(std::clamp(op, 0, 15));
}

void TSearchClause::SetValue(const std::string& text) {
  // Empty text is accepted so that a clause can be left unfinished while it is edited. A refused
  // value leaves the previous one in place.
  if (FField && !text.empty() && !FField->IsValidValue(text))
    throw ESearchGridError(Format(SErrorInvalidValueForField, {text, FField->GetName()}));
  FValue = text;
}

void TSearchClause::Validate() const {
  if (!FContext) throw ESearchGridError(SErrorNoSearchContext);
  if (!FField) throw ESearchGridError(SErrorNoSearchField);
  // Tested again because SetField does not look at the operator already stored, which may not suit
  // the new field.
  if (!FField->IsOperatorAllowed(FOperator) || FOperator == goNone) throw ESearchGridError(SErrorNoOperator);
  // This operator takes no value, so whatever text remains in the clause is not checked.
  if (FOperator == goIsBlank) return;
  // Unlike in SetValue, empty text reaches the field here: a number field refuses it, a text field
  // accepts it.
  if (!FField->IsValidValue(FValue))
    throw ESearchGridError(Format(SErrorInvalidClauseValue, {DisplayValue(), FField->GetName()}));
}

void TSearchClause::Assign(const TSearchClause& source) {
  // The pointers still lead into the source's contexts after this. TSearch::Assign corrects that
  // with Rebind; any other caller must keep those contexts alive.
  FContext = source.FContext;
  FField = source.FField;
  FOperator = source.FOperator;
  FValue = source.FValue;
}

// ---- Groups -----------------------------------------------------------------------------------------

std::string TSearchClauseGroup::OperatorCaption() const {
  // The operator is a plain int that SetOperator stores unchecked, so both bounds are tested.
  return FOperator >= 0 && FOperator < static_cast<int>(GroupOperatorCaptions.size()) ? GroupOperatorCaptions[FOperator]
                                                                                      : "";
}

TSearchClause& TSearchClauseGroup::AddClause() {
  FClauses.push_back(std::make_unique<TSearchClause>());
  return *FClauses.back();
}

TSearchClauseGroup& TSearchClauseGroup::AddGroup() {
  // Uses the default, not the current operator: in a group created as match all and later switched
  // to match any, a new child still starts as match all.
  FGroups.push_back(std::make_unique<TSearchClauseGroup>(FDefaultOperator));
  return *FGroups.back();
}

// Searches direct children, not nested groups. On true the clause has been freed, so the caller's
// pointer must not be used again.
bool TSearchClauseGroup::RemoveClause(const TSearchClause* clause) {
  const auto found = std::find_if(FClauses.begin(), FClauses.end(), [&](const auto& c) { return c.get() == clause; });
  if (found == FClauses.end()) return false;
  FClauses.erase(found);
  return true;
}

bool TSearchClauseGroup::RemoveGroup(const TSearchClauseGroup* group) {
  const auto found = std::find_if(FGroups.begin(), FGroups.end(), [&](const auto& g) { return g.get() == group; });
  if (found == FGroups.end()) return false;
  FGroups.erase(found);
  return true;
}

void TSearchClauseGroup::Clear() {
  FGroups.clear();
  FClauses.clear();
}

void TSearchClauseGroup::Validate() const {
  // Applies at each level, so one empty child group fails the whole tree even if its siblings are
  // complete.
  if (IsEmpty()) throw ESearchGridError(SErrorGroupHasNoChildren);
  for (const auto& group : FGroups) group->Validate();
  for (const auto& clause : FClauses) clause->Validate();
}

void TSearchClauseGroup::Assign(const TSearchClauseGroup& source) {
  FOperator = source.FOperator;
  FDefaultOperator = source.FDefaultOperator;
  Clear();
  for (const auto& clause : source.FClauses) AddClause().Assign(*clause);
  for (const auto& group : source.FGroups) {
    // Built directly because AddGroup would give the child this group's default; the Assign that
    // follows copies the operators and the subtree.
    FGroups.push_back(std::make_unique<TSearchClauseGroup>(group->FDefaultOperator));
    FGroups.back()->Assign(*group);
  }
}

// ---- Search -----------------------------------------------------------------------------------------

namespace {

// Finds each clause's context and field again by name in the given contexts. The old pointers are
// read for those names, so what they point to must still exist. A name that is not found becomes
// null, which Validate later reports as a missing context or field.
void Rebind(TSearchClauseGroup& group, const TSearchContextList& contexts) {
  for (int i = 0; i < group.ClauseCount(); ++i) {
    TSearchClause& clause = group.Clause(i);
    TSearchContext* context = clause.Context() ? contexts.ContextByName(clause.Context()->Name()) : nullptr;
    TSearchField* field =
        context && clause.Field() ? context->Fields().FieldByName(clause.Field()->GetName()) : nullptr;
    clause.SetContext(context);
    clause.SetField(field);
  }
  for (int i = 0; i < group.GroupCount(); ++i) Rebind(group.Group(i), contexts);
}

}  // namespace

void TSearch::Assign(const TSearch& source) {
  // Copying onto itself would clear the contexts and groups before they could be read.
  if (&source == this) return;
  // This frees the contexts that the old clauses point to. The old clauses are discarded on the
  // next line without those pointers being followed.
  FContexts.Assign(source.FContexts);
  FRootGroup->Assign(*source.FRootGroup);
  Rebind(*FRootGroup, FContexts);
}
