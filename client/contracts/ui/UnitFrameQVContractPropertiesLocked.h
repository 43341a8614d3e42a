#pragma once
// The read-only banner at the top of every contract properties tab. It ties the tab to one
// feature area of the contract: while the contract's state does not let the signed-in user edit
// the area, the banner says why and the tab's edit commands refuse (CheckEditable). A user with
// the unlock right may unlock the area for the rest of the dialog, and lock it again.

#include <functional>
#include <string>

#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class QResizeEvent;
class TButton;
class TQVContract;
class TQVUser;

inline constexpr const char* SCaptionContractLocked =
    "_CCaptionLocked|This information cannot be edited while the contract is in its current state (%s).";
inline constexpr const char* SCaptionContractUnlocked = "_CCaptionUnlocked|You have unlocked this area of the contract for editing.";
// Subdomain right to unlock a read-only contract area.
inline constexpr int PermissionUnlockContractArea = 312;
// Pale yellow (BGR 14548991).
inline constexpr unsigned ContractLockedPanelColor = 14548991;

class TFrameQVContractPropertiesLocked : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesLocked(QWidget* parent = nullptr);

  void Bind(TQVContract& contract, int featureArea);
  void SetLocked(bool locked);
  bool Locked() const { return FLocked; }
  bool MayUnlock() const { return FMayUnlock; }
  int FeatureArea() const { return FFeatureArea; }
  // Not locked, or the contract's state lets the current user edit the area.
  bool IsEditable();
  // Raises the state message when locked and the area may not be edited.
  void CheckEditable();
  void Refresh();

  void ButtonUnlockClick();
  void ButtonLockClick();

  // Fired after the user clicks Lock (true) or Unlock (false).
  std::function<void(TFrameQVContractPropertiesLocked* sender, bool locked)> OnLockChanged;
  // The signed-in user and the unlock right; by default the subdomain's permission cache. Tests
  // replace them.
  static std::function<TQVUser&()>& CurrentUser();
  static std::function<bool()>& HasUnlockPermission();

  QWidget* PanelLocked;
  QLabel* LabelLocked;
  TButton* ButtonLock;
  TButton* ButtonUnlock;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void PanelLockedResize();
  bool AreaEditableInState();

  TQVContract* FContract = nullptr;
  int FFeatureArea = 0;
  bool FLocked = true;
  bool FMayUnlock = false;
};
