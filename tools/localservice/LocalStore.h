#pragma once
// The stand-in's memory: one SQLite 3 database (a file, or in memory) holding the subdomain's
// objects, the logins, the edit locks and the uploaded files.
//
// An object is one element known by its element name and key (an attribute named per kind, or
// none for a kind that exists once, such as a list). Its row keeps the element with its own
// attributes and content; the objects inside it are rows of their own that name it as parent,
// with the wrapper path that leads to them ("qn:lotgroups[1]/qn:lotgroup[2]") and whether the
// parent lists them as a placeholder (received="false") or holds them whole. Reading an object
// puts its children back.
//
// Every operation runs in a transaction; Transaction() groups several into one, so a failure
// anywhere leaves the store as it was. One connection serves all threads, one at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"
#include "tools/localservice/LocalService.h"

QUARNEL_DECLARE_ERROR(ELocalStoreError, ELocalServiceError)
// A request the service refuses; the message is the text of its error answer.
QUARNEL_DECLARE_ERROR(ELocalServiceRefusal, ELocalServiceError)

// Small readers of the XML the store and its handlers share.
// An integer key ("-1" included); anything else in a key asks for a new object.
bool IsIntegerText(const std::string& text);
// A flag attribute that is set: "1" or "true".
bool IsTrueFlag(const std::string& value);
// The element children of a node, in order.
std::vector<TXMLNode> ChildElements(const TXMLNode& node);

struct TStoreKey {
  std::string Element;  // qualified name, "qn:event"
  std::string Id;       // empty for a kind that exists once
  friend bool operator==(const TStoreKey&, const TStoreKey&) = default;
};

struct TStoreLogin {
  std::string UserName;
  std::string Password;  // plain text: the service enciphers it to compare
  std::string UserId;    // empty: the fixtures' identity
};

struct TStoreLock {
  bool Success = false;
  std::string HolderUserId;  // the holder on a refusal
};

class TLocalStore {
public:
  // An empty path keeps the store in memory. Raises ELocalStoreError.
  explicit TLocalStore(const std::string& path);
  ~TLocalStore();
  TLocalStore(const TLocalStore&) = delete;
  TLocalStore& operator=(const TLocalStore&) = delete;

  // The kinds of object the store knows: element name and key attribute (empty: one object).
  void RegisterKind(const std::string& element, const std::string& keyAttribute);
  // A kind the client drops by flagging it isdeleted="1" rather than deleted="true": an update
  // removes a flagged one like a deleted one.
  void RegisterFlaggedDeletion(const std::string& element);
  // Whether an element of an update asks for its object's removal.
  bool IsDeletion(const TXMLNode& element) const;
  bool IsKnown(const std::string& element) const;
  std::string KeyAttribute(const std::string& element) const;
  // An edit lock of this type covers the object of this element whose key is the lock's
  // application id, with everything inside it.
  void RegisterLockKind(int lockTypeId, const std::string& element);

  // Seeding, by part (a module's fixtures, the logins): true once the part is in the store, so
  // a store made before a module was added gets that module's seed on its next start.
  bool IsSeeded(const std::string& part);
  void MarkSeeded(const std::string& part);
  // A value the handlers keep beside the objects under a name; nothing when it was never set.
  std::optional<std::string> MetaValue(const std::string& name);
  void SetMetaValue(const std::string& name, const std::string& value);

  // Runs work in one transaction (nested calls join the outer one); any exception rolls all
  // of it back and passes on.
  void Transaction(const std::function<void()>& work);

  // ---- Objects ----
  // Stores an element and the known objects inside it (seeding): an existing object takes the
  // new attributes and content; a placeholder only adds its attributes.
  void PutObject(const TXMLNode& element);
  // An update of one element as a client sends it (below); the element's own key, with the id
  // it was stored under (the objects inside are not listed). userId is the sender, for the edit
  // locks.
  //  - an unknown element, or a keyed one whose key is missing where one is needed, is refused;
  //  - deleted="1" or "true" (isdeleted="1" for a flagged-deletion kind) removes the object with
  //    everything inside it;
  //  - the client's change marker "modified" is stored on no element;
  //  - a key that is absent or not an integer asks for a new object: it gets the next id of its
  //    kind and every attribute of the update that held the temporary key gets the new one;
  //  - attributes given replace those stored (an empty value removes one); child elements of
  //    the content replace the stored ones of the same name; objects inside are updated alike
  //    and those not mentioned stay.
  std::vector<TStoreKey> ApplyUpdate(const TXMLNode& element, const std::string& userId);
  // Removes the child elements of that name from a stored object's own content (not objects
  // inside it); false when the object has none.
  bool RemoveContent(const TStoreKey& key, const std::string& childName);
  // The object with its children put back; nothing when the store has none.
  std::optional<std::string> ObjectXml(const TStoreKey& key);
  bool HasObject(const TStoreKey& key);
  std::optional<TStoreKey> ParentOf(const TStoreKey& key);
  std::vector<TStoreKey> Objects(const std::string& element);
  // The key an element names (its kind's key attribute); ELocalServiceRefusal for an unknown
  // element or a missing key.
  TStoreKey KeyOf(const TXMLNode& element) const;

  // ---- Logins ----
  void PutLogin(const TStoreLogin& login, bool replace);
  std::optional<TStoreLogin> Login(const std::string& userName);

  // ---- Edit locks ----
  // requestType: check, grant, force or unlock, as the client sends them.
  TStoreLock Lock(const std::string& requestType, int lockTypeId, const std::string& applicationId,
                  const std::string& sessionId, const std::string& userId);
  // The user other than userId holding a lock over the object or one around it; empty when none.
  std::string LockHolderOver(const TStoreKey& key, const std::string& userId);

  // ---- Files ----
  void PutFile(const std::string& name, const std::string& content, const std::string& userId);
  std::optional<std::string> File(const std::string& name);

  struct TImpl;

private:
  std::unique_ptr<TImpl> FImpl;
  mutable std::recursive_mutex FLock;
  int FDepth = 0;
  std::map<std::string, std::string> FKinds;
  std::map<int, std::string> FLockKinds;
  std::set<std::string> FFlaggedDeletions;
};
