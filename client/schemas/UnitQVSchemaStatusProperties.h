#pragma once
// The status codes of filled-in schema instances and of their reviews. Both show the default
// text of the code's literal without a lookup in the translation tables: the lists that show
// them translate in their own namespaces where they need to.

#include <span>
#include <string>

#include "client/core/UnitQVProperties.h"

inline constexpr int scsAssigned = 0;
inline constexpr int scsSaved = 1;
inline constexpr int scsSubmitted = 2;

inline constexpr const char* SCompletionStatusAssigned = "_CArray|Assigned";
inline constexpr const char* SCompletionStatusSaved = "_CArray|Saved";
inline constexpr const char* SCompletionStatusSubmitted = "_CArray|Submitted";

inline constexpr int srsVerified = 0;
inline constexpr int srsUnverified = 1;
inline constexpr int srsRejected = 2;

inline constexpr const char* SReviewStatusVerified = "_CArray|Verified";
inline constexpr const char* SReviewStatusUnverified = "_CArray|Unverified";
inline constexpr const char* SReviewStatusRejected = "_CArray|Rejected";

// A code with one literal per value, numbered from 0.
class TQVSchemaStatusProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;

  int GetValue() const { return GetAsInteger(); }
  void SetValue(int status) { SetAsInteger(status); }
  // The text after the first "|" of the code's literal; empty without a value or a default and
  // for a code outside the table.
  std::string GetDisplayText() const override;

protected:
  virtual std::span<const char* const> Literals() const = 0;
};

class TQVSchemaInstanceCompletionStatusProperty : public TQVSchemaStatusProperty {
public:
  using TQVSchemaStatusProperty::TQVSchemaStatusProperty;

protected:
  std::span<const char* const> Literals() const override;
};

class TQVSchemaInstanceReviewStatusProperty : public TQVSchemaStatusProperty {
public:
  using TQVSchemaStatusProperty::TQVSchemaStatusProperty;

protected:
  std::span<const char* const> Literals() const override;
};
