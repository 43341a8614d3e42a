/*
 * Keeps trees of XML objects in SQLite, one row per object with its parent's key and its wrapper
 * path, beside logins, locks and files. An incoming tree is copied and split into rows by PutTree;
 * ApplyUpdate first gives new objects their ids and checks the locks. ObjectXml joins the rows
 * into one document again through Assemble. Which elements become rows depends on the registered
 * kinds, so registration has to come before objects are put. Once the store is open, its reads and
 * writes run inside Transaction, which holds one recursive lock and may be nested.
 */
#include "tools/localservice/LocalStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"

// Accepts digits with an optional leading minus: "-12" passes, while "", "-", "+5" and "1.0" do
// not. The size of the number is not checked.
bool IsIntegerText(const std::string& text) {
  size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i >= text.size()) return false;
  return std::all_of(text.begin() + static_cast<long>(i), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The comparison is exact, so "TRUE" or "yes" counts as false.
bool IsTrueFlag(const std::string& value) { return value == "1" || value == "true"; }

// Returns a list made beforehand, so callers can remove or move children while they loop over it.
// Following NextSibling from a node just removed would lose the rest.
std::vector<TXMLNode> ChildElements(const TXMLNode& node) {
  std::vector<TXMLNode> children;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) children.push_back(child);
  return children;
}

namespace {

const char* const QnNamespace = "quarnel-node-2.2";

// Run at each opening, hence IF NOT EXISTS throughout. An object is identified by element and id
// together, so two kinds may use the same id. A root object has NULL in both parent columns.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS objects(
  element TEXT NOT NULL,
  id TEXT NOT NULL,
  parent_element TEXT,
  parent_id TEXT,
  path TEXT NOT NULL DEFAULT '',
  listed INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL,
  xml TEXT NOT NULL,
  PRIMARY KEY(element, id));
CREATE INDEX IF NOT EXISTS objects_by_parent ON objects(parent_element, parent_id, position);
CREATE TABLE IF NOT EXISTS sequences(name TEXT PRIMARY KEY, next INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS logins(username TEXT PRIMARY KEY, password TEXT NOT NULL, userid TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS locks(
  locktypeid INTEGER NOT NULL,
  applicationid TEXT NOT NULL,
  userid TEXT NOT NULL,
  sessionid TEXT NOT NULL DEFAULT '',
  PRIMARY KEY(locktypeid, applicationid));
CREATE TABLE IF NOT EXISTS files(name TEXT PRIMARY KEY, content BLOB NOT NULL, userid TEXT NOT NULL DEFAULT '',
  uploaded TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// "name[n]": the position of the element among its parent's elements of the same name.
std::string PathStep(const TXMLNode& element) {
  // Counting starts at 1 and skips siblings of other names: the second "item" after one "item" and
  // one "note" becomes "item[2]". FollowPath counts the same way.
  int index = 1;
  const std::string name = element.NodeName();
  for (TXMLNode sibling = element.PreviousSibling(); sibling; sibling = sibling.PreviousSibling())
    if (sibling.NodeType() == NODE_ELEMENT && sibling.NodeName() == name) ++index;
  return name + "[" + std::to_string(index) + "]";
}

// The wrapper under root that a path leads to, made where it is missing.
TXMLNode FollowPath(const TXMLNode& root, const std::string& path) {
  TXMLNode node = root;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    start = end + 1;
    const size_t bracket = step.find('[');
    const std::string name = step.substr(0, bracket);
    // A step without a bracket means the first element of that name. The max lifts zero, negative
    // or unreadable numbers to 1, so the search below has a position it can reach.
    const int index = bracket == std::string::npos ? 1 : std::max(1, std::atoi(step.c_str() + bracket + 1));
    if (name.empty()) continue;
    int seen = 0;
    TXMLNode found;
    for (const TXMLNode& child : ChildElements(node)) {
      if (child.NodeName() == name && ++seen == index) {
        found = child;
        break;
      }
    }
    // Appends elements until the wanted position exists. For "box[3]" with one box present, seen
    // starts at 1, two boxes are added, and the second of them is the result.
    while (!found) {
      const bool qn = name.rfind("qn:", 0) == 0;
      found = node.AppendChild(node.OwnerDocument().CreateElement(name, qn ? QnNamespace : ""));
      if (++seen < index) found.Clear();
    }
    node = found;
  }
  return node;
}

// Works through all levels below node. The next sibling is fetched before the removal, since a
// removed child no longer leads to it.
void RemoveComments(const TXMLNode& node) {
  for (TXMLNode child = node.FirstChild(); child;) {
    const TXMLNode next = child.NextSibling();
    if (child.NodeType() == NODE_COMMENT) node.RemoveChild(child);
    else if (child.NodeType() == NODE_ELEMENT) RemoveComments(child);
    child = next;
  }
}

// The client's change marker says what it edited since loading; the store keeps none, on the
// object nor on any element of its content.
void RemoveChangeMarkers(const TXMLNode& element) {
  element.RemoveAttribute("modified");
  for (const TXMLNode& child : ChildElements(element)) RemoveChangeMarkers(child);
}

// The text of an assembled object declares its prefixes on every piece it was put together
// from; the declarations that repeat the root's own go.
std::string WithoutRepeatedDeclarations(std::string xml) {
  const std::string declaration = std::string(" xmlns:qn=\"") + QnNamespace + "\"";
  const size_t rootEnd = xml.find('>');
  const size_t first = xml.find(declaration);
  // When the first tag does not declare the prefix, the inner declarations are still needed, so
  // the text goes back unchanged.
  if (first == std::string::npos || first > rootEnd) return xml;
  size_t at = xml.find(declaration, rootEnd);
  while (at != std::string::npos) {
    // Only inside a start tag: the last '<' before it comes after the last '>'.
    const size_t open = xml.rfind('<', at);
    const size_t close = xml.rfind('>', at);
    if (open != std::string::npos && (close == std::string::npos || open > close)) {
      xml.erase(at, declaration.size());
    } else {
      // The same words in character data are content and stay. Moving past them keeps the loop
      // advancing; after an erase, at already points to the text that followed.
      at += declaration.size();
    }
    at = xml.find(declaration, at);
  }
  return xml;
}

// Owns one prepared statement and finalizes it on leaving the scope, also when an exception
// passes. It cannot be copied, because two owners would finalize the same statement twice.
// Parameters count from 1 and columns from 0, and columns are to be read only after Step has
// returned true.
class TStatement {
public:
  TStatement(sqlite3* db, const char* sql) : FDb(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &FStatement, nullptr) != SQLITE_OK)
      throw ELocalStoreError(std::string("store: ") + sqlite3_errmsg(db));
  }
  ~TStatement() { sqlite3_finalize(FStatement); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as "seeded
    // " + part may be bound. The explicit length keeps zero bytes inside the text.
    sqlite3_bind_text(FStatement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TStatement& BindBlob(int index, const std::string& bytes) {
    sqlite3_bind_blob(FStatement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TStatement& BindNull(int index) {
    sqlite3_bind_null(FStatement, index);
    return *this;
  }
  TStatement& Bind(int index, long long value) {
    sqlite3_bind_int64(FStatement, index, value);
    return *this;
  }
  // true while there is a row.
  bool Step() {
    // A result other than a row or the end is thrown, a broken constraint or a busy database
    // included. Inside Transaction this leads to the rollback.
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw ELocalStoreError(std::string("store: ") + sqlite3_errmsg(FDb));
  }
  std::string Text(int column) const {
    // The text is fetched before its length, since fetching may convert the value and change the
    // byte count. NULL comes back as an empty string; IsNull tells the two apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(FStatement, column))) : std::string();
  }
  std::string Blob(int column) const {
    // SQLite gives a null pointer for a blob of length zero too, so empty content arrives here as
    // an empty string.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(FStatement, column));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(FStatement, column))) : std::string();
  }
  long long Integer(int column) const { return sqlite3_column_int64(FStatement, column); }
  bool IsNull(int column) const { return sqlite3_column_type(FStatement, column) == SQLITE_NULL; }

private:
  sqlite3* FDb;
  sqlite3_stmt* FStatement = nullptr;
};

// One row of the objects table. Xml holds the object's own element without the objects nested in
// it, which are rows of their own pointing back through Parent. Path is empty when the object sits
// directly under its parent or has none. Listed marks an object that its parent shows as a bare
// placeholder.
struct TRow {
  TStoreKey Key;
  std::optional<TStoreKey> Parent;
  std::string Path;
  bool Listed = false;
  long long Position = 0;
  std::string Xml;
};

}  // namespace

// The statements on the open connection. Nothing here locks or begins a transaction; callers reach
// these methods from within TLocalStore::Transaction.
struct TLocalStore::TImpl {
  sqlite3* Db = nullptr;

  void Execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(Db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // Copied before sqlite3_free, because the exception needs the text after SQLite's buffer is
      // gone.
      const std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw ELocalStoreError("store: " + text);
    }
  }

  std::optional<TRow> Row(const TStoreKey& key) {
    TStatement select(Db, "SELECT parent_element, parent_id, path, listed, position, xml FROM objects WHERE element = ? AND id = ?");
    select.Bind(1, key.Element).Bind(2, key.Id);
    if (!select.Step()) return std::nullopt;
    TRow row;
    row.Key = key;
    // A NULL parent element means a root object, and Parent then stays without a value.
    if (!select.IsNull(0)) row.Parent = TStoreKey{select.Text(0), select.Text(1)};
    row.Path = select.Text(2);
    row.Listed = select.Integer(3) != 0;
    row.Position = select.Integer(4);
    row.Xml = select.Text(5);
    return row;
  }

  // Reads all rows before returning, so the caller can delete or query recursively without an open
  // select. The order is that of position, that is, of first storing.
  std::vector<TRow> Children(const TStoreKey& key) {
    TStatement select(Db, "SELECT element, id, path, listed, position, xml FROM objects "
                          "WHERE parent_element = ? AND parent_id = ? ORDER BY position");
    select.Bind(1, key.Element).Bind(2, key.Id);
    std::vector<TRow> rows;
    while (select.Step()) {
      TRow row;
      row.Key = {select.Text(0), select.Text(1)};
      row.Parent = key;
      row.Path = select.Text(2);
      row.Listed = select.Integer(3) != 0;
      row.Position = select.Integer(4);
      row.Xml = select.Text(5);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void Save(const TRow& row) {
    // Replaces the complete row, so the caller must pass each field. Updates therefore start from
    // the row read by Row, which keeps position and parent.
    TStatement save(Db, "INSERT OR REPLACE INTO objects(element, id, parent_element, parent_id, path, listed, position, xml) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    save.Bind(1, row.Key.Element).Bind(2, row.Key.Id);
    if (row.Parent) save.Bind(3, row.Parent->Element).Bind(4, row.Parent->Id);
    else save.BindNull(3).BindNull(4);
    save.Bind(5, row.Path).Bind(6, row.Listed ? 1LL : 0LL).Bind(7, row.Position).Bind(8, row.Xml);
    save.Step();
  }

  // Goes depth first, as the schema has no cascade and children would otherwise be left pointing
  // at a missing parent. A key without a row does nothing.
  void Delete(const TStoreKey& key) {
    for (const TRow& child : Children(key)) Delete(child.Key);
    TStatement remove(Db, "DELETE FROM objects WHERE element = ? AND id = ?");
    remove.Bind(1, key.Element).Bind(2, key.Id);
    remove.Step();
  }

  // Returns the larger of the stored number and atLeast, and stores the one after it. With 5
  // stored and atLeast 9 it returns 9 and stores 10; a sequence not yet begun starts at atLeast.
  long long NextInSequence(const std::string& name, long long atLeast) {
    long long next = atLeast;
    {
      TStatement select(Db, "SELECT next FROM sequences WHERE name = ?");
      select.Bind(1, name);
      if (select.Step()) next = std::max(next, select.Integer(0));
    }
    TStatement save(Db, "INSERT OR REPLACE INTO sequences(name, next) VALUES(?, ?)");
    save.Bind(1, name).Bind(2, next + 1);
    save.Step();
    return next;
  }

  long long NextPosition() { return NextInSequence("position", 1); }

  // A new id of the kind: above every integer id it has, and never handed out twice.
  std::string NewId(const std::string& element) {
    // The scan takes in ids that came from outside, and the sequence remembers ids whose objects
    // are deleted. If the highest id is 41 but the sequence stands at 50, the result is "50".
    // Starting from 0 leaves negative ids out, so the first new id is at least 1.
    long long highest = 0;
    TStatement select(Db, "SELECT id FROM objects WHERE element = ?");
    select.Bind(1, element);
    while (select.Step()) {
      const std::string id = select.Text(0);
      if (IsIntegerText(id)) highest = std::max(highest, std::atoll(id.c_str()));
    }
    return std::to_string(NextInSequence("id " + element, highest + 1));
  }

  // Parses the object's own XML, then hangs its children into it in order of position. A full
  // child is assembled the same way with everything below it; a listed one is reduced to its
  // attributes and marked received="false", so its descendants are not read.
  TXMLNode Assemble(const TStoreKey& key, const std::string& xml) {
    const TXMLNode root = LoadXML(xml);
    for (const TRow& child : Children(key)) {
      TXMLNode node;
      if (child.Listed) {
        node = LoadXML(child.Xml);
        while (TXMLNode first = node.FirstChild()) node.RemoveChild(first);
        node.SetAttribute("received", "false");
      } else {
        node = Assemble(child.Key, child.Xml);
      }
      // The wrapper may be missing from the parent's XML, for instance after a merge replaced it,
      // and FollowPath then makes it anew. Appending at the end keeps children with the same path
      // in order of position.
      FollowPath(root, child.Path).AppendChild(node);
    }
    return root;
  }
};

// An empty path gives a database in memory, which is gone when the store is closed. With a path,
// the file is created or reused, and the schema is completed if needed.
TLocalStore::TLocalStore(const std::string& path) : FImpl(std::make_unique<TImpl>()) {
  const std::string name = path.empty() ? ":memory:" : path;
  if (!path.empty()) {
    // The store holds the logins' passwords: private to the user, as are the journal files
    // SQLite makes next to it with its mode.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw ELocalStoreError("cannot open the store " + path + ": " + std::strerror(errno));
    // The descriptor served only to have the file exist with that mode before SQLite opens it.
    // Existing content is not truncated.
    close(fd);
  }
  // NOMUTEX switches off SQLite's own locking of the connection, so FLock has to keep threads from
  // using it at the same time.
  if (sqlite3_open_v2(name.c_str(), &FImpl->Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite normally hands out a handle even when opening fails. It carries the message and has
    // to be closed, and the message is copied before that.
    const std::string message = FImpl->Db ? sqlite3_errmsg(FImpl->Db) : "out of memory";
    sqlite3_close(FImpl->Db);
    FImpl->Db = nullptr;
    throw ELocalStoreError("cannot open the store " + name + ": " + message);
  }
  // When another process has the database locked, a statement waits up to 5000 milliseconds before
  // it fails as busy.
  sqlite3_busy_timeout(FImpl->Db, 5000);
  try {
    // A stand-in may lose the last moment's work in a power cut, not in a crash of its own.
    if (!path.empty()) FImpl->Execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    FImpl->Execute(Schema);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the connection is closed here before
    // the exception goes on.
    sqlite3_close(FImpl->Db);
    FImpl->Db = nullptr;
    throw;
  }
}

TLocalStore::~TLocalStore() {
  if (FImpl->Db) sqlite3_close(FImpl->Db);
}

// keyAttribute names the attribute that holds the id. An empty one registers a kind without ids,
// for which KeyOf gives an empty id, so the store has room for one such object. Registering an
// element again replaces its attribute.
void TLocalStore::RegisterKind(const std::string& element, const std::string& keyAttribute) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FKinds[element] = keyAttribute;
}

void TLocalStore::RegisterFlaggedDeletion(const std::string& element) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FFlaggedDeletions.insert(element);
}

// A true "deleted" attribute works on every element, as "1" or "true". "isdeleted" counts only for
// kinds registered for it, and only as "1"; elsewhere it is an ordinary attribute that gets
// stored.
bool TLocalStore::IsDeletion(const TXMLNode& element) const {
  if (IsTrueFlag(element.GetAttribute("deleted"))) return true;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FFlaggedDeletions.count(element.NodeName()) != 0 && element.GetAttribute("isdeleted") == "1";
}

bool TLocalStore::IsKnown(const std::string& element) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FKinds.count(element) != 0;
}

// Empty both for an unknown element and for a known kind without ids, so callers that must tell
// them apart ask IsKnown as well.
std::string TLocalStore::KeyAttribute(const std::string& element) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const auto found = FKinds.find(element);
  return found == FKinds.end() ? std::string() : found->second;
}

// Says whose ids the applicationid of this lock type holds. LockHolderOver ignores locks of types
// not registered here, and several types may lead to the same element.
void TLocalStore::RegisterLockKind(int lockTypeId, const std::string& element) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLockKinds[lockTypeId] = element;
}

// Only the outermost call begins and commits; nested calls join it and merely count the depth.
// There is no savepoint, so work that catches an exception from a nested call and carries on would
// commit what that call had already written. The lock is held for the whole run.
void TLocalStore::Transaction(const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FDepth > 0) {
    ++FDepth;
    try {
      work();
    } catch (...) {
      --FDepth;
      throw;
    }
    --FDepth;
    return;
  }
  // IMMEDIATE takes the write lock at the start, so no other connection can write between a read
  // and the write based on it, as in NextInSequence. If this throws, FDepth is still 0 and nothing
  // needs undoing.
  FImpl->Execute("BEGIN IMMEDIATE");
  FDepth = 1;
  try {
    work();
    FImpl->Execute("COMMIT");
  } catch (...) {
    // A failed COMMIT arrives here as well. The result of the rollback is ignored so that the
    // first exception is the one the caller sees.
    FDepth = 0;
    sqlite3_exec(FImpl->Db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  FDepth = 0;
}

bool TLocalStore::IsSeeded(const std::string& part) {
  bool seeded = false;
  Transaction([&] {
    TStatement select(FImpl->Db, "SELECT value FROM meta WHERE name = ?");
    // The prefix keeps seed marks apart from the "value " names of MetaValue, which share the
    // table.
    select.Bind(1, "seeded " + part);
    seeded = select.Step() && select.Text(0) == "1";
  });
  return seeded;
}

void TLocalStore::MarkSeeded(const std::string& part) {
  Transaction([&] {
    TStatement save(FImpl->Db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?, '1')");
    save.Bind(1, "seeded " + part);
    save.Step();
  });
}

// No value means the name was never set, which differs from a name set to an empty string.
std::optional<std::string> TLocalStore::MetaValue(const std::string& name) {
  std::optional<std::string> value;
  Transaction([&] {
    TStatement select(FImpl->Db, "SELECT value FROM meta WHERE name = ?");
    select.Bind(1, "value " + name);
    if (select.Step()) value = select.Text(0);
  });
  return value;
}

void TLocalStore::SetMetaValue(const std::string& name, const std::string& value) {
  Transaction([&] {
    TStatement save(FImpl->Db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)");
    save.Bind(1, "value " + name);
    save.Bind(2, value);
    save.Step();
  });
}

// Refuses an element of an unknown kind or one whose key attribute is absent or empty. For a kind
// without ids the id is empty.
TStoreKey TLocalStore::KeyOf(const TXMLNode& element) const {
  const std::string name = element.NodeName();
  std::string key;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const auto found = FKinds.find(name);
    if (found == FKinds.end()) throw ELocalServiceRefusal("The element \"" + name + "\" is not known to the service.");
    key = found->second;
  }
  if (key.empty()) return {name, {}};
  const std::string id = element.GetAttribute(key);
  if (id.empty()) throw ELocalServiceRefusal("The element \"" + name + "\" carries no " + key + ".");
  return {name, id};
}

namespace {

// Whether an element inside a stored one is an object of its own: a known kind with its key.
bool IsObjectElement(const TLocalStore& store, const TXMLNode& element) {
  if (!store.IsKnown(element.NodeName())) return false;
  const std::string key = store.KeyAttribute(element.NodeName());
  // A known element that lacks its key stays part of the object around it. In ApplyUpdate such
  // elements have received an id by this point, so there they do become objects.
  return key.empty() || !element.GetAttribute(key).empty();
}

// An object taken out of another. Path runs from the outer object to the wrapper it sat in, and is
// empty for a direct child.
struct TExtracted {
  TXMLNode Element;
  std::string Path;
};

// Takes the objects inside element out of it, with the wrapper path to each.
void ExtractObjects(const TLocalStore& store, const TXMLNode& node, const std::string& path,
                    std::vector<TExtracted>& found) {
  for (const TXMLNode& child : ChildElements(node)) {
    if (IsObjectElement(store, child)) {
      found.push_back({child, path});
      // Removed at once, so PathStep counts only the siblings that stay in the outer object's XML.
      // Objects further inside this one are left in place, and PutTree takes them out when it
      // reaches it.
      node.RemoveChild(child);
    } else {
      ExtractObjects(store, child, path.empty() ? PathStep(child) : path + "/" + PathStep(child), found);
    }
  }
}

// The stored element takes the incoming one's attributes (an empty value removes one) and its
// child elements in place of its own of the same names.
void MergeInto(const TXMLNode& stored, const TXMLNode& incoming, bool attributesOnly) {
  // With a="1" c="3" stored and a="" b="2" incoming, the result is b="2" c="3": attributes not
  // mentioned stay.
  for (const TXMLNode& attribute : incoming.Attributes()) {
    if (attribute.NodeValue().empty()) stored.RemoveAttribute(attribute.NodeName());
    else stored.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  }
  if (attributesOnly) return;
  // Replacement goes by name, not one by one: two incoming "line" elements take the place of all
  // stored "line" elements. Stored children whose name does not occur in the incoming element
  // remain.
  const std::vector<TXMLNode> replacements = ChildElements(incoming);
  std::set<std::string> names;
  for (const TXMLNode& child : replacements) names.insert(child.NodeName());
  for (const TXMLNode& child : ChildElements(stored))
    if (names.count(child.NodeName())) stored.RemoveChild(child);
  for (const TXMLNode& child : replacements) stored.AppendChild(child);
}

}  // namespace

namespace {

// Stores element (a node of a scratch document) under parent, then the objects inside it.
void PutTree(TLocalStore& store, TLocalStore::TImpl& impl, const TXMLNode& element,
             const std::optional<TStoreKey>& parent, const std::string& path, std::vector<TStoreKey>* touched) {
  const TStoreKey key = store.KeyOf(element);
  // Deleting takes the object's whole subtree along, and nothing nested in the incoming element is
  // stored.
  if (store.IsDeletion(element)) {
    impl.Delete(key);
    if (touched) touched->push_back(key);
    return;
  }
  // received="false" marks a placeholder, which names an object without bringing its content. Only
  // its attributes are used, so content stored earlier survives.
  const bool placeholder = element.GetAttribute("received") == "false";
  RemoveComments(element);
  std::vector<TExtracted> inside;
  // Has to come before the element is merged or saved, or the nested objects would be stored
  // twice, in this row and in their own.
  if (!placeholder) ExtractObjects(store, element, {}, inside);
  RemoveChangeMarkers(element);
  for (const char* mark : {"deleted", "treenode"}) element.RemoveAttribute(mark);
  if (placeholder) element.RemoveAttribute("received");

  std::optional<TRow> row = impl.Row(key);
  if (row) {
    const TXMLNode stored = LoadXML(row->Xml);
    MergeInto(stored, element, placeholder);
    row->Xml = stored.Xml();
    // An object put on its own keeps the place it already has; only arriving inside a parent moves
    // it.
    if (parent) {
      row->Parent = parent;
      row->Path = path;
      if (placeholder) row->Listed = true;
    }
  } else {
    row = TRow{};
    row->Key = key;
    row->Parent = parent;
    row->Path = parent ? path : std::string();
    row->Listed = placeholder && parent;
    // Given only at first storing, so later updates do not change an object's place among its
    // siblings.
    row->Position = impl.NextPosition();
    if (placeholder) {
      while (TXMLNode first = element.FirstChild()) element.RemoveChild(first);
    }
    row->Xml = element.Xml();
  }
  impl.Save(*row);
  if (touched) touched->push_back(key);
  // The recursive calls get no touched list, so the caller hears only of the outermost object.
  // Stored children that the incoming tree leaves out are not deleted; that takes a deletion mark.
  for (const TExtracted& child : inside) PutTree(store, impl, child.Element, key, child.Path, nullptr);
}

// Gives each new object of an update (a known kind whose key is absent or not an integer) the
// next id of its kind; every attribute holding its temporary key follows.
void AssignNewIds(TLocalStore& store, TLocalStore::TImpl& impl, const TXMLNode& root, const TXMLNode& node) {
  const std::string name = node.NodeName();
  const std::string key = store.KeyAttribute(name);
  // Placeholders and deletions refer to objects that exist already, so their keys stay as they
  // are.
  if (store.IsKnown(name) && !key.empty() && node.GetAttribute("received") != "false" && !store.IsDeletion(node)) {
    const std::string temporary = node.GetAttribute(key);
    if (!IsIntegerText(temporary)) {
      const std::string id = impl.NewId(name);
      if (!temporary.empty()) {
        // Walks the whole tree from root, since references may stand anywhere. If the new id is
        // 12, id="new1" and a parentid="new1" elsewhere both become "12"; the entire value has to
        // match. An empty key is left out, as it would match every empty attribute.
        std::vector<TXMLNode> pending{root};
        while (!pending.empty()) {
          const TXMLNode current = pending.back();
          pending.pop_back();
          for (const TXMLNode& attribute : current.Attributes())
            if (attribute.NodeValue() == temporary) current.SetAttribute(attribute.NodeName(), id);
          for (const TXMLNode& child : ChildElements(current)) pending.push_back(child);
        }
      }
      node.SetAttribute(key, id);
    }
  }
  for (const TXMLNode& child : ChildElements(node)) AssignNewIds(store, impl, root, child);
}

}  // namespace

// Stores without looking at locks and without giving out ids, so nested objects need their keys
// beforehand. The work is done on a copy because PutTree takes its element apart.
void TLocalStore::PutObject(const TXMLNode& element) {
  Transaction([&] {
    const TXMLNode copy = LoadXML(element.Xml());
    std::optional<TStoreKey> none;
    PutTree(*this, *FImpl, copy, none, {}, nullptr);
  });
}

// Returns the key of the outermost object, with its final id. A refusal at any step throws, which
// undoes the whole update when this is the outermost transaction, ids drawn from the sequences
// included.
std::vector<TStoreKey> TLocalStore::ApplyUpdate(const TXMLNode& element, const std::string& userId) {
  std::vector<TStoreKey> touched;
  Transaction([&] {
    const TXMLNode copy = LoadXML(element.Xml());
    const std::string name = copy.NodeName();
    if (!IsKnown(name)) throw ELocalServiceRefusal("The element \"" + name + "\" is not known to the service.");
    if (IsDeletion(copy)) {
      const TStoreKey key = KeyOf(copy);
      // Delete would pass over a missing object in silence, so it is checked here to let the
      // client know.
      if (!FImpl->Row(key))
        throw ELocalServiceRefusal("The " + name + " " + key.Id + " does not exist; it may have been deleted.");
    }
    // Comes before KeyOf, which would refuse a new object without a key or return its temporary
    // one.
    AssignNewIds(*this, *FImpl, copy, copy);
    const TStoreKey key = KeyOf(copy);
    const std::string holder = LockHolderOver(key, userId);
    if (!holder.empty()) {
      std::string name = holder;
      // Without a stored user of that id, the message shows the id itself.
      if (const std::optional<TRow> user = FImpl->Row({"qn:user", holder})) {
        const TXMLNode element = LoadXML(user->Xml);
        name = element.GetAttribute("firstname") + " " + element.GetAttribute("lastname");
      }
      throw ELocalServiceRefusal("This cannot be saved because another user (" + name + ") is currently editing it.");
    }
    PutTree(*this, *FImpl, copy, std::nullopt, {}, &touched);
  });
  return touched;
}

// Removes every direct child of that name from the object's own XML. Nested objects are separate
// rows and are not affected. False means that the object is missing or had no such child, and then
// nothing is written.
bool TLocalStore::RemoveContent(const TStoreKey& key, const std::string& childName) {
  bool removed = false;
  Transaction([&] {
    std::optional<TRow> row = FImpl->Row(key);
    if (!row) return;
    const TXMLNode stored = LoadXML(row->Xml);
    for (const TXMLNode& child : ChildElements(stored))
      if (child.NodeName() == childName) {
        stored.RemoveChild(child);
        removed = true;
      }
    if (!removed) return;
    row->Xml = stored.Xml();
    FImpl->Save(*row);
  });
  return removed;
}

std::optional<std::string> TLocalStore::ObjectXml(const TStoreKey& key) {
  std::optional<std::string> xml;
  Transaction([&] {
    const std::optional<TRow> row = FImpl->Row(key);
    if (row) xml = WithoutRepeatedDeclarations(FImpl->Assemble(key, row->Xml).Xml());
  });
  return xml;
}

bool TLocalStore::HasObject(const TStoreKey& key) {
  bool found = false;
  Transaction([&] { found = FImpl->Row(key).has_value(); });
  return found;
}

// No value stands both for a root object and for a key that is not stored; HasObject tells them
// apart.
std::optional<TStoreKey> TLocalStore::ParentOf(const TStoreKey& key) {
  std::optional<TStoreKey> parent;
  Transaction([&] {
    const std::optional<TRow> row = FImpl->Row(key);
    if (row) parent = row->Parent;
  });
  return parent;
}

// Lists the ids of one kind in order of first storing, whatever parent they have.
std::vector<TStoreKey> TLocalStore::Objects(const std::string& element) {
  std::vector<TStoreKey> keys;
  Transaction([&] {
    TStatement select(FImpl->Db, "SELECT id FROM objects WHERE element = ? ORDER BY position");
    select.Bind(1, element);
    while (select.Step()) keys.push_back({element, select.Text(0)});
  });
  return keys;
}

// Without replace, an existing login stays untouched, so seeding does not overwrite a changed
// password.
void TLocalStore::PutLogin(const TStoreLogin& login, bool replace) {
  Transaction([&] {
    std::optional<TStoreLogin> present = Login(login.UserName);
    if (present && !replace) return;
    TStatement save(FImpl->Db, "INSERT OR REPLACE INTO logins(username, password, userid) VALUES(?, ?, ?)");
    save.Bind(1, login.UserName).Bind(2, login.Password);
    // An empty user id in a replacement keeps the stored one, so a password can be changed without
    // knowing the user id.
    save.Bind(3, login.UserId.empty() && present ? present->UserId : login.UserId);
    save.Step();
  });
}

std::optional<TStoreLogin> TLocalStore::Login(const std::string& userName) {
  std::optional<TStoreLogin> login;
  Transaction([&] {
    TStatement select(FImpl->Db, "SELECT password, userid FROM logins WHERE username = ?");
    select.Bind(1, userName);
    if (select.Step()) login = TStoreLogin{userName, select.Text(0), select.Text(1)};
  });
  return login;
}

// Either Success is set or HolderUserId names who has the lock. A "check" on a free lock sets
// neither.
TStoreLock TLocalStore::Lock(const std::string& requestType, int lockTypeId, const std::string& applicationId,
                             const std::string& sessionId, const std::string& userId) {
  TStoreLock answer;
  Transaction([&] {
    std::optional<std::pair<std::string, std::string>> held;  // user, session
    {
      TStatement select(FImpl->Db, "SELECT userid, sessionid FROM locks WHERE locktypeid = ? AND applicationid = ?");
      select.Bind(1, static_cast<long long>(lockTypeId)).Bind(2, applicationId);
      if (select.Step()) held = std::make_pair(select.Text(0), select.Text(1));
    }
    const auto take = [&] {
      TStatement save(FImpl->Db, "INSERT OR REPLACE INTO locks(locktypeid, applicationid, userid, sessionid) VALUES(?, ?, ?, ?)");
      save.Bind(1, static_cast<long long>(lockTypeId)).Bind(2, applicationId).Bind(3, userId).Bind(4, sessionId);
      save.Step();
      answer.Success = true;
    };
    // The same user in another window or instance (no shared session id) holds it as well.
    const bool mine = held && held->first == userId;
    // Two empty session ids do not count as the same session, so a second "grant" without one is
    // refused even to the same user.
    const bool sameSession = mine && !sessionId.empty() && held->second == sessionId;
    if (requestType == "grant") {
      // A repeated grant from the same session succeeds. From another session of the same user it
      // fails, with that user's own id as the holder.
      if (!held || sameSession) take();
      else answer.HolderUserId = held->first;
    } else if (requestType == "check") {
      // Here the sessions are compared directly, so a lock taken without a session id passes a
      // check without one, unlike in "grant".
      if (mine && held->second == sessionId) answer.Success = true;
      else if (held) answer.HolderUserId = held->first;
    } else if (requestType == "force") {
      take();
    } else if (requestType == "unlock") {
      // Any session of the holding user may release the lock, and releasing a free one succeeds
      // too.
      if (!held || mine) {
        TStatement remove(FImpl->Db, "DELETE FROM locks WHERE locktypeid = ? AND applicationid = ?");
        remove.Bind(1, static_cast<long long>(lockTypeId)).Bind(2, applicationId);
        remove.Step();
        answer.Success = true;
      } else {
        answer.HolderUserId = held->first;
      }
    } else {
      throw ELocalServiceRefusal("The lock request type \"" + requestType + "\" is not known to the service.");
    }
  });
  return answer;
}

// Looks for another user's lock on the object or on one of its stored ancestors, and returns the
// nearest holder's id or an empty string. A lock on a parent thus also covers what is inside it.
std::string TLocalStore::LockHolderOver(const TStoreKey& key, const std::string& userId) {
  std::string holder;
  Transaction([&] {
    std::optional<TStoreKey> current = key;
    std::set<std::pair<std::string, std::string>> visited;
    // The insert fails on a key already visited, which ends the climb if the parents ever form a
    // circle.
    while (current && holder.empty() && visited.insert({current->Element, current->Id}).second) {
      for (const auto& [type, element] : FLockKinds) {
        if (element != current->Element) continue;
        // The user's own locks are left out, so they do not block a save from any session.
        TStatement select(FImpl->Db, "SELECT userid FROM locks WHERE locktypeid = ? AND applicationid = ? AND userid <> ?");
        select.Bind(1, static_cast<long long>(type)).Bind(2, current->Id).Bind(3, userId);
        if (select.Step()) holder = select.Text(0);
      }
      // A new object has no row yet, so the climb ends after its own key.
      const std::optional<TRow> row = FImpl->Row(*current);
      current = row ? row->Parent : std::nullopt;
    }
  });
  return holder;
}

void TLocalStore::PutFile(const std::string& name, const std::string& content, const std::string& userId) {
  Transaction([&] {
    // The uploaded column is not named, and a replacement is a new row, so its default sets the
    // current time on each upload.
    TStatement save(FImpl->Db, "INSERT OR REPLACE INTO files(name, content, userid) VALUES(?, ?, ?)");
    save.Bind(1, name).BindBlob(2, content).Bind(3, userId);
    save.Step();
  });
}

// No value means there is no such file; a stored file without content gives an empty string.
std::optional<std::string> TLocalStore::File(const std::string& name) {
  std::optional<std::string> content;
  Transaction([&] {
    TStatement select(FImpl->Db, "SELECT content FROM files WHERE name = ?");
    select.Bind(1, name);
    if (select.Step()) content = select.Blob(0);
  });
  return content;
}
