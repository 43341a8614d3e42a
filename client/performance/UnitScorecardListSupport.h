#pragma once
// The one way the scorecard objects append to their list parents: a new child element of the
// item class, registered with the parent's list, with the parent's foreign key copied into it.

#include <string_view>

#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

template <class T>
T& AppendListItem(TQVDataObjectListParent& parent) {
  auto item = T::CreateNewChild(parent);
  T& added = *item;
  parent.AddItem(std::move(item));
  return added;
}

// The same, with the attribute of that name copied from the parent into the new item.
template <class T>
T& AppendListItemWithKey(TQVDataObjectListParent& parent, std::string_view keyName) {
  const std::string key = parent.GetPropertyNoDefault<TQVForeignIDProperty>(keyName).GetAsString();
  T& added = AppendListItem<T>(parent);
  added.template GetPropertyNoDefault<TQVForeignIDProperty>(keyName).SetAsString(key);
  return added;
}

// A child list parent made on first use takes its owner's key when it has none.
inline void TakeOwnerKey(TQVForeignIDProperty& childKey, std::string_view ownerKey) {
  if (!childKey.HasValue()) childKey.SetAsString(ownerKey);
}
