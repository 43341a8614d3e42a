#pragma once
// What the custom-field administration windows share: the field-type tables, the cache of
// service documents by name (TNamedXMLCache) and the schema type they work on (TSchemaAid),
// one instance of each for the whole run.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// Display names and search codes of the field types 0..12, as translation literals.
extern const std::array<const char*, 13> SchemaFieldTypeNames;
extern const std::array<const char*, 13> SchemaFieldTypeCodes;

inline constexpr const char* SErrorAssignNewAssigned = "AssignNew(%s): already assigned";
inline constexpr const char* SErrorInvalidSchemaType = "Assertion failed: schema type %d is not 0..3";

// Lifetimes of the storing operations, in seconds; other negative values are tags.
inline constexpr int NamedXMLCacheDefaultLifetime = -2;
inline constexpr int NamedXMLCacheLongLifetime = -1;
inline constexpr int NamedXMLCacheLongSeconds = 8640000;  // 100 days
inline constexpr int NamedXMLCacheDefaultSeconds = 1200;

class TNamedXMLCache;

// One slot of the cache.
class TNamedXMLCacheItem {
public:
  TNamedXMLCacheItem(TNamedXMLCache& owner, int slotIndex) : FOwner(&owner), FSlotIndex(slotIndex) {}

  const std::string& Name() const { return FName; }
  const TXMLDocument& Document() const { return FDocument; }
  TNamedXMLCache& Owner() const { return *FOwner; }
  int SlotIndex() const { return FSlotIndex; }
  bool InUse() const { return FInUse; }
  // 0 for an entry stored with a lifetime.
  int Tag() const { return FTag; }
  TDateTime Expiry() const { return FExpiry; }

private:
  friend class TNamedXMLCache;
  void Free();

  TNamedXMLCache* FOwner;
  int FSlotIndex;
  std::string FName;
  TXMLDocument FDocument;
  bool FInUse = false;
  int FTag = 0;
  TDateTime FExpiry = 0;
};

class TNamedXMLCache {
public:
  using TClock = std::function<TDateTime()>;

  // The clock gives "now" (the local time when none is given).
  explicit TNamedXMLCache(TClock clock = {});
  ~TNamedXMLCache();
  TNamedXMLCache(const TNamedXMLCache&) = delete;
  TNamedXMLCache& operator=(const TNamedXMLCache&) = delete;

  // -1001, -1002, ...
  int NewTag();
  // The position of the name in the sorted name list with its document, or -1.
  int Find(std::string_view name, TXMLDocument& document) const;
  TXMLDocument Get(std::string_view name) const;
  bool Get(std::string_view name, TXMLDocument& document) const;
  bool Contains(std::string_view name) const;
  // Stores the document unless the name is cached already.
  void Insert(std::string_view name, const TXMLDocument& document, int lifetime);
  // Raises SErrorAssignNewAssigned when the name is cached; otherwise Insert.
  void AssignNew(std::string_view name, const TXMLDocument& document, TXMLDocument& out, int lifetime);
  // Replaces the document of a cached name (expiry and tag stay), otherwise Insert.
  void Assign(std::string_view name, const TXMLDocument& document, TXMLDocument& out, int lifetime);
  // A non-empty text parsed into a new document, or no document for an empty one, then Assign.
  void AssignXml(std::string_view name, std::string_view xml, TXMLDocument& out, int lifetime);
  // nullptr beyond the end.
  TNamedXMLCacheItem* GetItemAt(int position) const;
  void RemoveAt(int position);
  void Remove(std::string_view name);
  // Removes the entries whose expiry is not later than now.
  void PurgeExpired();
  void RemoveTag(int tag);
  void Clear();

  int Count() const { return FNames.Count(); }
  int SlotCount() const { return static_cast<int>(FSlots.size()); }

private:
  TDateTime CurrentTime() const;
  void RemoveSlot(TNamedXMLCacheItem& item);

  TStringList FNames;
  std::vector<std::unique_ptr<TNamedXMLCacheItem>> FSlots;
  int FLastTag = -1000;
  TClock FClock;
};

// The schema type the administration windows work on, and the cache names of its documents.
class TSchemaAid {
public:
  explicit TSchemaAid(int schemaType = 0);

  int GetSchemaType() const { return FSchemaType; }
  // A type above 3 raises EAssertionFailed and keeps the previous one.
  void SetSchemaType(int schemaType);
  std::string GetSchemaTypeText() const;

  // Empty for the types without one.
  std::string GetSearchRulesUserKey() const;
  std::string GetSearchRulesDomainKey() const;
  std::string GetSearchWindowKey() const;
  std::string GetSubdomainInfoKey() const;
  std::string GetFieldDefinitionsKey() const;

private:
  int FSchemaType;
};

// The run's instances, made and freed by the start-up hub.
extern std::unique_ptr<TNamedXMLCache> GNamedXMLCache;
extern std::unique_ptr<TSchemaAid> GSchemaAid;
// Creates both (the aid with schema type 0); a second call keeps the first ones.
void InitializeSchemaUtilities();
// Clears and frees the cache, then frees the aid.
void FinalizeSchemaUtilities();
