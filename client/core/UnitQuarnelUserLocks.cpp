/*
 * Mirrors in FLocked whether this object holds its lock on the service, and keeps that flag in
 * step with the replies. Each operation builds its request from the lock type, object id and
 * session id, sends it through the global session and reads the reply's success attribute. Lock
 * asks for a grant, lets DecideChoice turn a refusal into a choice, and sends a force request if
 * the user takes over. CheckLock, ForceLock and Unlock each send one request at most. The flag
 * changes only after a reply has arrived, so an exception while sending leaves it untouched.
 */
#include "client/core/UnitQuarnelUserLocks.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Stands in until a UI is set. Answering cancel means a lock held elsewhere is never taken over
// without someone choosing it.
class TNullQuarnelUserLockUI : public IQuarnelUserLockUI {
public:
  int ChooseLockAction(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return lcCancel;
  }
};

TNullQuarnelUserLockUI NullUserLockUI;
// Not owned: whoever sets it must keep the object alive until it is replaced or reset to nullptr.
IQuarnelUserLockUI* CurrentUserLockUI = nullptr;

std::string LocksText(const char* literal) { return Translate(QuarnelUserLocksNamespace, literal); }

}  // namespace

const char* UserLockRequestTypeName(TQuarnelUserLockRequestType type) {
  switch (type) {
    case TQuarnelUserLockRequestType::lrCheck:
      return "check";
    case TQuarnelUserLockRequestType::lrGrant:
      return "grant";
    case TQuarnelUserLockRequestType::lrForce:
      return "force";
    case TQuarnelUserLockRequestType::lrUnlock:
      return "unlock";
  }
  // Reached only by a value outside the enumeration, which is then named like lrCheck.
  return "check";
}

IQuarnelUserLockUI& QuarnelUserLockUI() { return CurrentUserLockUI != nullptr ? *CurrentUserLockUI : NullUserLockUI; }

void SetQuarnelUserLockUI(IQuarnelUserLockUI* ui) { CurrentUserLockUI = ui; }

int TScriptedQuarnelUserLockUI::ChooseLockAction(const std::string& message, const std::string& takeOwnershipCaption,
                                                 const std::string& readOnlyCaption, const std::string& cancelCaption) {
  // The dialog is recorded before OnChoose runs, and the queue is read after it, so the handler
  // can inspect this dialog and still push the answer to it.
  Dialogs.push_back({message, takeOwnershipCaption, readOnlyCaption, cancelCaption});
  if (OnChoose) OnChoose();
  if (Answers.empty()) return lcCancel;
  const int answer = Answers.front();
  Answers.pop_front();
  return answer;
}

// ---- TQuarnelUserLock -------------------------------------------------------------------------------

TQuarnelUserLock::TQuarnelUserLock(int userLockTypeID, int applicationID)
    : FUserLockTypeID(userLockTypeID),
      FApplicationID(applicationID),
      FTextNeverLocked(LocksText(SErrorNeverLocked)),
      FTextEditingByAnother(LocksText(SErrorEditingByAnother)),
      FTextEditedByAnother(LocksText(SErrorEditedByAnother)),
      FTextLocked(LocksText(SErrorLocked)),
      FTextLockedAdmin(LocksText(SErrorLockedAdmin)),
      FTextLockedSelf(LocksText(SErrorLockedSelf)),
      FCaptionTakeOwnership(LocksText(SCaptionTakeOwnership)),
      FCaptionReadOnly(LocksText(SCaptionReadOnly)),
      FCaptionCancel(LocksText(SCaptionCancel)) {}

// Replaces all nine texts, so a field left empty blanks its default. Locked, LockedAdmin and
// EditingByAnother are format strings that receive the holder's name as their one argument.
void TQuarnelUserLock::SetTexts(const TTexts& texts) {
  FTextNeverLocked = texts.NeverLocked;
  FTextEditingByAnother = texts.EditingByAnother;
  FTextEditedByAnother = texts.EditedByAnother;
  FTextLocked = texts.Locked;
  FTextLockedAdmin = texts.LockedAdmin;
  FTextLockedSelf = texts.LockedSelf;
  FCaptionTakeOwnership = texts.TakeOwnership;
  FCaptionReadOnly = texts.ReadOnly;
  FCaptionCancel = texts.Cancel;
}

TQuarnelUserLock::~TQuarnelUserLock() {
  // Closing an editor releases its lock; a failure here must not end the program.
  try {
    // Sends nothing when no lock is held, so destroying an object that was never locked causes no
    // request.
    Unlock();
  } catch (...) {
  }
}

TQuarnelServer& TQuarnelUserLock::Session() const { return GlobalSession(); }

std::string TQuarnelUserLock::RequestText(TQuarnelUserLockRequestType type) const {
  // The two strings are escaped because they land inside quoted attributes. For a grant of type 2
  // on object 57 the text carries requesttype="grant" userlocktypeid="2" applicationid="57".
  return Format(QuarnelUserLockRequest, {QuarnelEscapeAttribute(UserLockRequestTypeName(type)), FUserLockTypeID,
                                         FApplicationID, QuarnelEscapeAttribute(FSessionID)});
}

TXMLNode TQuarnelUserLock::Send(TQuarnelUserLockRequestType type) {
  TQuarnelServer& session = Session();
  std::string reply;
  session.SendRequest(RequestText(type), false, reply);
  return session.ParseReply(reply);
}

bool TQuarnelUserLock::Succeeded(const TXMLNode& answer) {
  // Anything but the exact text "true" counts as refused, as does a reply without an element.
  return !answer.IsEmpty() && answer.GetAttribute("success") == "true";
}

std::string TQuarnelUserLock::HolderName(const TXMLNode& answer) {
  return Format("%s %s", {answer.GetAttribute("firstname"), answer.GetAttribute("lastname")});
}

int TQuarnelUserLock::DecideChoice(const TXMLNode& answer) {
  if (Succeeded(answer)) return lcLocked;
  std::string message;
  // On a refusal userid names the holder. If it is the session's own user, the lock belongs to
  // another instance or an earlier run, and the take-over permission is not asked for.
  if (answer.GetAttribute("userid") != Session().UserId()) {
    if (!HasSubdomainPermission(PermissionTakeOverEditLock, pmAccess)) {
      Session().UI().ShowMessage(Format(FTextLocked, {HolderName(answer)}), TQuarnelMessageKind::mkWarning);
      return lcReadOnly;
    }
    message = Format(FTextLockedAdmin, {HolderName(answer)});
  } else {
    message = FTextLockedSelf;
  }
  const int choice = QuarnelUserLockUI().ChooseLockAction(message, FCaptionTakeOwnership, FCaptionReadOnly, FCaptionCancel);
  // Codes other than 1 and 2 become cancel. This matters most for 0, which Lock would otherwise
  // read as lcLocked although nothing was granted.
  return choice == lcTakeOwnership || choice == lcReadOnly ? choice : lcCancel;
}

int TQuarnelUserLock::Lock() {
  if (FApplicationID == NoLockApplicationID || FLocked) return lcLocked;
  int result = DecideChoice(Send(TQuarnelUserLockRequestType::lrGrant));
  // Taking ownership needs a second request. If the service refuses it, the result is cancel, not
  // read-only, so Lock never returns lcTakeOwnership.
  if (result == lcTakeOwnership) result = Succeeded(Send(TQuarnelUserLockRequestType::lrForce)) ? lcLocked : lcCancel;
  FLocked = result == lcLocked;
  return result;
}

bool TQuarnelUserLock::CheckLock() {
  if (FApplicationID == NoLockApplicationID) return true;
  if (!FLocked) {
    Session().UI().ShowMessage(FTextNeverLocked, TQuarnelMessageKind::mkError);
    return false;
  }
  const TXMLNode answer = Send(TQuarnelUserLockRequestType::lrCheck);
  if (Succeeded(answer)) return true;
  // Once the service denies the lock it is lost here too: the next CheckLock stops at the
  // never-locked message without a request, until Lock or ForceLock succeeds.
  FLocked = false;
  // Without a userid there is no holder to name, so the text that takes no name is used.
  const std::string text = answer.GetAttribute("userid").empty() ? FTextEditedByAnother
                                                                  : Format(FTextEditingByAnother, {HolderName(answer)});
  Session().UI().ShowMessage(text, TQuarnelMessageKind::mkError);
  return false;
}

bool TQuarnelUserLock::ForceLock() {
  if (FApplicationID == NoLockApplicationID) return true;
  // Sent even when FLocked is already true; a refusal leaves the flag as it was.
  if (!Succeeded(Send(TQuarnelUserLockRequestType::lrForce))) return false;
  FLocked = true;
  return true;
}

bool TQuarnelUserLock::Unlock() {
  if (FApplicationID == NoLockApplicationID || !FLocked) return true;
  const bool released = Succeeded(Send(TQuarnelUserLockRequestType::lrUnlock));
  // A refused release keeps the flag set, so a later Unlock sends the request again.
  if (released) FLocked = false;
  return released;
}

void TQuarnelUserLock::SetApplicationID(int applicationID) {
  if (applicationID == FApplicationID) return;
  // Must come before the id changes, because RequestText reads the field and would otherwise
  // release the new object's lock. If sending throws, the old id and flag remain.
  Unlock();
  FApplicationID = applicationID;
  // Cleared even if the service refused the release, since the flag would now speak for the new
  // object.
  FLocked = false;
}

void TQuarnelUserLock::SetSessionID(const std::string& sessionID) {
  if (sessionID == FSessionID) return;
  // The same order holds here: the release has to carry the session id under which the lock was
  // taken.
  Unlock();
  FSessionID = sessionID;
  FLocked = false;
}
