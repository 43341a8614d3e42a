/*
 * Turns a status code into the text shown for it: the shared base class reads the code and uses it
 * as an index into the literal table its subclass supplies, so the tables here decide what each
 * code means to the reader.
 */
#include "client/schemas/UnitQVSchemaStatusProperties.h"

#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// Order matters: position is the code, so code 1 picks "_CArray|Saved" and shows "Saved".
// Inserting an entry in the middle would relabel the codes after it.
constexpr const char* CompletionLiterals[] = {SCompletionStatusAssigned, SCompletionStatusSaved,
                                              SCompletionStatusSubmitted};
constexpr const char* ReviewLiterals[] = {SReviewStatusVerified, SReviewStatusUnverified, SReviewStatusRejected};

}  // namespace

std::string TQVSchemaStatusProperty::GetDisplayText() const {
  if (!HasValueOrDefault()) return {};
  const std::span<const char* const> literals = Literals();
  const int code = GetAsInteger();
  if (code < 0 || code >= static_cast<int>(literals.size())) return {};
  return DefaultTextOfLiteral(literals[static_cast<size_t>(code)]);
}

std::span<const char* const> TQVSchemaInstanceCompletionStatusProperty::Literals() const { return CompletionLiterals; }

std::span<const char* const> TQVSchemaInstanceReviewStatusProperty::Literals() const { return ReviewLiterals; }
