#pragma once
// Edit locks on the service. An editor of a shared object takes a lock before the user edits
// and checks it before every save, so that two users do not overwrite each other's work. When
// another user or another window of the same user holds the lock, the user chooses between
// taking it over, read-only and cancel; that choice goes to the shell through
// IQuarnelUserLockUI, the message boxes through the global session's IQuarnelServerUI.
//
// Requests go through the global session; its failures come out of the operation that sent
// them and leave the lock's state as it was.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQuarnelServer;

// The translation namespace of the lock's texts.
inline constexpr const char* QuarnelUserLocksNamespace = "UnitQuarnelUserLocks";

inline constexpr const char* SErrorNeverLocked =
    "_CErrorNeverLocked|You cannot save your changes because you do not have a lock.";
inline constexpr const char* SErrorEditingByAnother =
    "_CErrorEditingByAnother|You cannot save your changes, because another user (%s) has taken ownership of this "
    "editor and is currently editing it.  Please contact this user for more information.";
inline constexpr const char* SErrorEditedByAnother =
    "_CErrorEditedByAnother|You cannot save your changes, because another user has taken ownership of this editor "
    "and has made changes.  Please close the editor and re-open it to get the latest version.";
inline constexpr const char* SErrorLocked =
    "_CErrorLocked|This cannot be edited at this time because another user (%s) is currently editing it.  The "
    "editor will be opened in read-only mode, and any changes you make cannot be saved.";
inline constexpr const char* SErrorLockedAdmin =
    "_CErrorLockedAdmin|This is currently being edited by another user (%s).  While it is highly recommended that "
    "you open this in read-only mode, as a subdomain administrator, you may take ownership of the lock in the event "
    "of a problem and make changes.  Please first contact this user before taking ownership, or he will no longer "
    "be able to save his changes.  Would you like to take ownership of this lock?  Select Take Ownership to make "
    "changes, or Read-Only to open the editor in read-only mode.";
inline constexpr const char* SErrorLockedSelf =
    "_CErrorLockedSelf|You already have a lock on this editor.  This can be caused by either a system / internet "
    "crash, or you may be editing this in two instances of the software.  Would you like to take ownership of this "
    "lock within this instance of the application?  Select Take Ownership to make changes, or Read-Only to open the "
    "editor in read-only mode.";
inline constexpr const char* SCaptionTakeOwnership = "_CCaptionTakeOwnership|&Take Ownership";
inline constexpr const char* SCaptionReadOnly = "_CCaptionReadOnly|&Read-Only";
inline constexpr const char* SCaptionCancel = "_CCaptionCancel|&Cancel";

// The dialog's caption.
inline constexpr const char* QuarnelUserLockDialogCaption = "Warning";

// The lock request: request type, lock type, object id, session id (two blanks before it).
inline constexpr const char* QuarnelUserLockRequest =
    "<qn:userlock xmlns:qn=\"quarnel-node-2.2\" requesttype=\"%s\" userlocktypeid=\"%d\" applicationid=\"%d\"  "
    "sessionid=\"%s\" />";

// Lock types of the editors.
inline constexpr int ultProjectSetup = 0;
inline constexpr int ultQuestionnaire = 1;
inline constexpr int ultDocument = 2;
inline constexpr int ultOptimizationSetup = 3;
inline constexpr int ultOptimizationAnalysis = 4;
inline constexpr int ultPermissionRoles = 5;
inline constexpr int ultScorecard = 6;
inline constexpr int ultCompany = 7;

// Request types, numbered 0 to 3.
enum class TQuarnelUserLockRequestType { lrCheck, lrGrant, lrForce, lrUnlock };
const char* UserLockRequestTypeName(TQuarnelUserLockRequestType type);

// Choice codes of Lock and of the dialog.
inline constexpr int lcLocked = 0;
inline constexpr int lcTakeOwnership = 1;
inline constexpr int lcReadOnly = 2;
inline constexpr int lcCancel = 3;

// Locking is off for this object id: every operation succeeds without a request.
inline constexpr int NoLockApplicationID = -1;

// The permission that lets a user take over another user's lock.
inline constexpr int PermissionTakeOverEditLock = 509;

// The three-button dialog (caption "Warning") of the shell.
class IQuarnelUserLockUI {
public:
  virtual ~IQuarnelUserLockUI() = default;
  // Shows the message with the three buttons; returns the button chosen (1 take ownership,
  // 2 read-only, 3 cancel). Closing the dialog any other way returns 3.
  virtual int ChooseLockAction(const std::string& message, const std::string& takeOwnershipCaption,
                               const std::string& readOnlyCaption, const std::string& cancelCaption) = 0;
};

// The interface the locks use; nullptr puts the null one back, which answers cancel.
IQuarnelUserLockUI& QuarnelUserLockUI();
void SetQuarnelUserLockUI(IQuarnelUserLockUI* ui);

// A fake for tests: answers from a queue (an empty queue answers cancel) and records each
// dialog; OnChoose, when set, runs before the answer is taken.
class TScriptedQuarnelUserLockUI : public IQuarnelUserLockUI {
public:
  struct TDialog {
    std::string Message;
    std::string TakeOwnershipCaption;
    std::string ReadOnlyCaption;
    std::string CancelCaption;
  };
  std::deque<int> Answers;
  std::vector<TDialog> Dialogs;
  std::function<void()> OnChoose;

  int ChooseLockAction(const std::string& message, const std::string& takeOwnershipCaption,
                       const std::string& readOnlyCaption, const std::string& cancelCaption) override;
};

class TQuarnelUserLock {
public:
  // Not locked; the texts are loaded in the current language.
  TQuarnelUserLock(int userLockTypeID, int applicationID);
  // Releases the lock; a failure to do so is swallowed.
  ~TQuarnelUserLock();
  TQuarnelUserLock(const TQuarnelUserLock&) = delete;
  TQuarnelUserLock& operator=(const TQuarnelUserLock&) = delete;

  // 0 the lock is held (editing allowed), 2 read-only, 3 cancelled.
  int Lock();
  // Whether a save may proceed; a lost lock is told to the user.
  bool CheckLock();
  // Takes the lock over; true when that succeeded.
  bool ForceLock();
  // Releases a held lock; true when released or when there was nothing to release.
  bool Unlock();

  // A different value releases the current lock first.
  void SetApplicationID(int applicationID);
  void SetSessionID(const std::string& sessionID);

  int UserLockTypeID() const { return FUserLockTypeID; }
  int ApplicationID() const { return FApplicationID; }
  const std::string& SessionID() const { return FSessionID; }
  bool Locked() const { return FLocked; }

  // The request text of a request type as it is sent.
  std::string RequestText(TQuarnelUserLockRequestType type) const;
  // The lock dialog's decision on a "grant" answer: 0 when granted; read-only (with a warning
  // box) for another user's lock when the user may not take locks over; otherwise the button the
  // user chooses in the dialog, cancel when it is closed another way.
  int DecideChoice(const TXMLNode& answer);

  // An editor's own texts in place of the defaults (already translated): never-locked,
  // editing-by-another, edited-by-another, locked, locked-admin, locked-self, and the captions.
  struct TTexts {
    std::string NeverLocked, EditingByAnother, EditedByAnother, Locked, LockedAdmin, LockedSelf;
    std::string TakeOwnership, ReadOnly, Cancel;
  };
  void SetTexts(const TTexts& texts);

  // The texts in the current language at creation.
  const std::string& TextNeverLocked() const { return FTextNeverLocked; }
  const std::string& TextEditingByAnother() const { return FTextEditingByAnother; }
  const std::string& TextEditedByAnother() const { return FTextEditedByAnother; }
  const std::string& TextLocked() const { return FTextLocked; }
  const std::string& TextLockedAdmin() const { return FTextLockedAdmin; }
  const std::string& TextLockedSelf() const { return FTextLockedSelf; }
  const std::string& CaptionTakeOwnership() const { return FCaptionTakeOwnership; }
  const std::string& CaptionReadOnly() const { return FCaptionReadOnly; }
  const std::string& CaptionCancel() const { return FCaptionCancel; }

private:
  // The answer element of a request (nothing when the answer has none).
  TXMLNode Send(TQuarnelUserLockRequestType type);
  static bool Succeeded(const TXMLNode& answer);
  static std::string HolderName(const TXMLNode& answer);
  TQuarnelServer& Session() const;

  int FUserLockTypeID;
  int FApplicationID;
  std::string FSessionID;
  bool FLocked = false;

  std::string FTextNeverLocked;
  std::string FTextEditingByAnother;
  std::string FTextEditedByAnother;
  std::string FTextLocked;
  std::string FTextLockedAdmin;
  std::string FTextLockedSelf;
  std::string FCaptionTakeOwnership;
  std::string FCaptionReadOnly;
  std::string FCaptionCancel;
};
