#pragma once
// The state images of helper-driven trees and lists: no box, unchecked, checked, and the two
// greyed (unchangeable) forms.

#include "platform/ui/UnitActions.h"

enum TCheckBoxStateIndex {
  CBSNONE = 0,
  CBSUNCHECKED = 1,
  CBSCHECKED = 2,
  CBSGRAYUNCHECKED = 3,
  CBSGRAYCHECKED = 4,
};

class TImageListCheckBoxState : public TImageList {
  Q_OBJECT

public:
  explicit TImageListCheckBoxState(QObject* owner = nullptr);

  // Clears the list and fills the five 16 x 16 images in the order of TCheckBoxStateIndex.
  void LoadImages();
};
