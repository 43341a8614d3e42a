/*
 * Shows a banner over a contract tab when the contract's state does not allow its area to be
 * edited, and answers the tab's question whether editing is allowed. The tab passes the lock
 * through SetLocked and the contract and area through Bind; both end in Refresh, which sets the
 * banner's visibility, text and buttons. A click on Lock or Unlock flips the same flag and tells
 * the tab through OnLockChanged. User and permission come from two replaceable functions shared by
 * all banners.
 */
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

#include <memory>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

namespace {

constexpr const char* NsLocked = "TFrameQVContractPropertiesLocked";

// Stands in when there is no permission cache, so that CurrentUser can still return a reference.
// It is created on first use and shared from then on.
TQVUser& NoUser() {
  static std::unique_ptr<TQVUser> nobody = TQVUser::Create();
  return *nobody;
}

}  // namespace

// Returns the stored function by reference, so assigning to it replaces the user source for all
// banners. The default looks up the cache on each call and so follows a change of subdomain.
std::function<TQVUser&()>& TFrameQVContractPropertiesLocked::CurrentUser() {
  static std::function<TQVUser&()> current = []() -> TQVUser& {
    TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
    return cache ? cache->GetCurrentUser() : NoUser();
  };
  return current;
}

std::function<bool()>& TFrameQVContractPropertiesLocked::HasUnlockPermission() {
  static std::function<bool()> has = [] {
    TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
    return cache && cache->HasPermission(PermissionUnlockContractArea, 0);
  };
  return has;
}

TFrameQVContractPropertiesLocked::TFrameQVContractPropertiesLocked(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameLocked");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  PanelLocked = new QWidget(this);
  PanelLocked->setObjectName("PanelLocked");
  PanelLocked->setAutoFillBackground(true);
  QPalette palette = PanelLocked->palette();
  // The lowest byte of the constant is red, the next green, the third blue. A value of 0x336699
  // would give red 0x99, green 0x66 and blue 0x33.
  palette.setColor(QPalette::Window, QColor(ContractLockedPanelColor & 0xFF, (ContractLockedPanelColor >> 8) & 0xFF,
                                            (ContractLockedPanelColor >> 16) & 0xFF));
  palette.setColor(QPalette::WindowText, Qt::black);
  PanelLocked->setPalette(palette);
  auto* layout = new QHBoxLayout(PanelLocked);
  layout->setContentsMargins(8, 4, 8, 4);
  LabelLocked = new QLabel(PanelLocked);
  LabelLocked->setObjectName("LabelLocked");
  LabelLocked->setWordWrap(true);
  layout->addWidget(LabelLocked, 1, Qt::AlignVCenter);
  ButtonLock = new TButton(PanelLocked, "ButtonLock", TranslatedText("Lock"));
  ButtonUnlock = new TButton(PanelLocked, "ButtonUnlock", TranslatedText("Unlock"));
  ButtonLock->OnClick = [this](TButton*) { ButtonLockClick(); };
  ButtonUnlock->OnClick = [this](TButton*) { ButtonUnlockClick(); };
  layout->addWidget(ButtonLock, 0, Qt::AlignVCenter);
  layout->addWidget(ButtonUnlock, 0, Qt::AlignVCenter);
  outer->addWidget(PanelLocked);
  // Until a contract is bound, Refresh returns early, so the banner and both buttons have to start
  // hidden.
  ButtonLock->hide();
  ButtonUnlock->hide();
  hide();
}

void TFrameQVContractPropertiesLocked::Bind(TQVContract& contract, int featureArea) {
  FContract = &contract;
  FFeatureArea = featureArea;
  // Tests that a function is set before calling it. The answer is kept until the next Bind, so a
  // later change of permission does not show before then.
  FMayUnlock = HasUnlockPermission() && HasUnlockPermission()();
  Refresh();
}

// Unlike the buttons, this does not fire OnLockChanged; the caller already knows the new value.
void TFrameQVContractPropertiesLocked::SetLocked(bool locked) {
  FLocked = locked;
  Refresh();
}

bool TFrameQVContractPropertiesLocked::AreaEditableInState() {
  if (!FContract) return true;
  return TContractWorkflowAccess::IsContractFeatureEditable(CurrentUser()(), *FContract, FFeatureArea);
}

// The state matters only while the lock is on. Unlocked gives true in all states; locked gives
// true only if the state allows the area or no contract is bound.
bool TFrameQVContractPropertiesLocked::IsEditable() { return !FLocked || AreaEditableInState(); }

// Asks about the same user, contract and area as IsEditable, but through the call that refuses
// instead of returning a flag. Without a lock or a contract it returns at once.
void TFrameQVContractPropertiesLocked::CheckEditable() {
  if (!FLocked || !FContract) return;
  TContractWorkflowAccess::CheckContractFeatureEditable(CurrentUser()(), *FContract, FFeatureArea);
}

void TFrameQVContractPropertiesLocked::Refresh() {
  if (!FContract) return;
  // Depends on the state and not on FLocked, so the banner stays after Unlock, with the other text
  // and the Lock button. If the state allows editing, the buttons disappear with the banner.
  setVisible(!AreaEditableInState());
  if (FLocked)
    LabelLocked->setText(QString::fromStdString(
        Format(::Translate(NsLocked, SCaptionContractLocked), {FContract->GetContractStateID().GetDisplayText()})));
  else
    LabelLocked->setText(QString::fromStdString(::Translate(NsLocked, SCaptionContractUnlocked)));
  ButtonUnlock->setVisible(FMayUnlock && FLocked);
  ButtonLock->setVisible(FMayUnlock && !FLocked);
  PanelLockedResize();
}

// The flag is changed before the callback, because the tabs ask IsEditable from there and must get
// the new answer.
void TFrameQVContractPropertiesLocked::ButtonUnlockClick() {
  FLocked = false;
  Refresh();
  if (OnLockChanged) OnLockChanged(this, false);
}

void TFrameQVContractPropertiesLocked::ButtonLockClick() {
  FLocked = true;
  Refresh();
  if (OnLockChanged) OnLockChanged(this, true);
}

void TFrameQVContractPropertiesLocked::resizeEvent(QResizeEvent* event) {
  TQuarnelFrame::resizeEvent(event);
  PanelLockedResize();
}

// The layout centres the label and buttons vertically; this keeps the panel tall enough for the
// wrapped text.
void TFrameQVContractPropertiesLocked::PanelLockedResize() {
  // Takes the tallest of the three and adds 10, which covers the layout's margins of 4 above and
  // below. Hints of 34, 25 and 25 give 44. Hidden buttons count too, so swapping Lock and Unlock
  // does not change the height by itself.
  const int height = std::max({LabelLocked->sizeHint().height(), ButtonLock->sizeHint().height(),
                               ButtonUnlock->sizeHint().height()}) + 10;
  PanelLocked->setMinimumHeight(height);
}
