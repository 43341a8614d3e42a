#pragma once
// The signed-in user's marks on a contract: read (1) or not (0), and a label (0 none, 1 to-do,
// 2 important).

#include "client/core/UnitQVProperties.h"

class TQVContractUserMarkProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  int GetMark() const { return GetAsInteger(); }
  void SetMark(int mark) { SetAsInteger(mark & 0x7F); }
};

class TQVContractUserTagProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  int GetTag() const { return GetAsInteger(); }
  void SetTag(int tag) { SetAsInteger(tag & 0x7F); }
};
