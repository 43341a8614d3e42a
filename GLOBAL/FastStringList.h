#pragma once
// A string list whose lookups are exact and case-sensitive and go through one substring search
// in an index text instead of a compare loop. The index holds, for each entry i in list order,
// the decimal i, a CR, the entry and an LF; every change of the list marks it stale and the
// next lookup rebuilds it.

#include <string>

#include "platform/rtl/Classes.h"

class TFastStringList : public TStringList {
public:
  TFastStringList() = default;

  // The first entry equal to s (exact, case-sensitive), or -1. The CaseSensitive setting of the
  // list does not apply.
  int IndexOf(const std::string& s) const override;
  // True when IndexOf finds s, with its position in index (-1 when absent). No binary search:
  // the list is not assumed sorted. A list with Sorted on keeps the inherited search, which
  // Add needs for the insertion point.
  bool Find(const std::string& s, int& index) const override;
  // Rebuilds the index text now.
  void BuildIndex() const;

protected:
  void Changed() override;

private:
  int LinearIndexOf(const std::string& s) const;

  mutable std::string FIndex;
  mutable bool FIndexValid = false;
  // An entry with a CR or LF would make the index ambiguous; such lists are searched linearly.
  mutable bool FIndexAmbiguous = false;
};
