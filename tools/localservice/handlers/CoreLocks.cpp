// Edit locks: one user holds the lock of an object; the store refuses another user's update
// of what it covers.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/FastXMLReader.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// <qn:userlock requesttype="check|grant|force|unlock" userlocktypeid applicationid sessionid/>:
// success="true", or "false" with the holder's userid, firstname and lastname.
TServiceAnswer UserLock(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string type = request.GetAttribute("userlocktypeid");
  const std::string application = request.GetAttribute("applicationid");
  if (type.empty() || application.empty())
    throw ELocalServiceRefusal("The lock request carries no userlocktypeid or applicationid.");
  int typeId = 0;
  try {
    typeId = std::stoi(type);
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The lock type \"" + type + "\" is not a number.");
  }
  const TStoreLock lock = call.Store.Lock(request.GetAttribute("requesttype"), typeId, application,
                                          request.GetAttribute("sessionid"), call.UserId);
  std::string answer = std::string("<qn:userlock ") + QnDeclaration + " success=\"" + (lock.Success ? "true" : "false") + "\"";
  if (!lock.Success && !lock.HolderUserId.empty()) {
    std::string first;
    std::string last;
    if (const TXMLNode user = StoredObject(call.Store, {"qn:user", lock.HolderUserId})) {
      first = user.GetAttribute("firstname");
      last = user.GetAttribute("lastname");
    }
    answer += " userid=\"" + XMLEncode(lock.HolderUserId) + "\" firstname=\"" + XMLEncode(first) + "\" lastname=\"" +
              XMLEncode(last) + "\"";
  }
  return {true, answer + "/>", {}};
}

}  // namespace

TServiceModule CoreLocksModule() {
  return {"locks", {}, {}, {}, {{"userlock", UserLock}}};
}
