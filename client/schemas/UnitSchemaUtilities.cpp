/*
 * Caches XML documents under case-insensitive names, each with an expiry or a group tag, and turns
 * a schema type number into the cache names of its documents. Storing goes through Insert, which
 * takes a free slot and links it into a sorted name list; lookups search that list and read the
 * document from the slot. List and slots must stay in step, so a listed entry leaves through
 * RemoveAt or Clear, which update both. Lookups ignore the expiry, so an outdated entry is still
 * served until PurgeExpired runs. InitializeSchemaUtilities has to run before the two global
 * instances are used.
 */
#include "client/schemas/UnitSchemaUtilities.h"

#include "GLOBAL/GlobalXMLUtilities.h"

// The position is the field type, so the order must match SchemaFieldTypeCodes: type 4 is Dropdown
// Box here and option there.
const std::array<const char*, 13> SchemaFieldTypeNames = {
    "_KArraySchemaFieldTypeNames|Short Text",   "_KArraySchemaFieldTypeNames|Long Text",
    "_KArraySchemaFieldTypeNames|Check Box",    "_KArraySchemaFieldTypeNames|Radio Group",
    "_KArraySchemaFieldTypeNames|Dropdown Box", "_KArraySchemaFieldTypeNames|Integer",
    "_KArraySchemaFieldTypeNames|Numeric",      "_KArraySchemaFieldTypeNames|Date Time",
    "_KArraySchemaFieldTypeNames|Tree",         "_KArraySchemaFieldTypeNames|Check List",
    "_KArraySchemaFieldTypeNames|Statement",    "_KArraySchemaFieldTypeNames|Attachment",
    "_KArraySchemaFieldTypeNames|Sequence"};

// Codes repeat: types 3 and 4 share option, 8 and 10 share nosearch, so a code cannot be turned
// back into one type.
const std::array<const char*, 13> SchemaFieldTypeCodes = {
    "_KArraySchemaFieldTypeCodes|shorttext", "_KArraySchemaFieldTypeCodes|longtext",
    "_KArraySchemaFieldTypeCodes|check",     "_KArraySchemaFieldTypeCodes|option",
    "_KArraySchemaFieldTypeCodes|option",    "_KArraySchemaFieldTypeCodes|integer",
    "_KArraySchemaFieldTypeCodes|decimal",   "_KArraySchemaFieldTypeCodes|date",
    "_KArraySchemaFieldTypeCodes|nosearch",  "_KArraySchemaFieldTypeCodes|checklist",
    "_KArraySchemaFieldTypeCodes|nosearch",  "_KArraySchemaFieldTypeCodes|document",
    "_KArraySchemaFieldTypeCodes|sequence"};

std::unique_ptr<TNamedXMLCache> GNamedXMLCache;
std::unique_ptr<TSchemaAid> GSchemaAid;

// ---- TNamedXMLCacheItem -----------------------------------------------------------------------------

void TNamedXMLCacheItem::Free() {
  // Empties the slot for reuse but leaves the name list alone; the caller has to drop the name.
  FDocument = TXMLDocument();
  FName.clear();
  FInUse = false;
  FTag = 0;
  FExpiry = 0;
}

// ---- TNamedXMLCache ---------------------------------------------------------------------------------

TNamedXMLCache::TNamedXMLCache(TClock clock) : FClock(std::move(clock)) {
  // Find needs the list sorted. Names that differ only in case are one entry, and adding a second
  // one raises an error instead of being ignored.
  FNames.SetSorted(true);
  FNames.SetCaseSensitive(false);
  FNames.SetDuplicates(TDuplicates::dupError);
}

TNamedXMLCache::~TNamedXMLCache() { Clear(); }

TDateTime TNamedXMLCache::CurrentTime() const { return FClock ? FClock() : Now(); }

// Counting down from -1000 keeps tags clear of the lifetime constants -1 and -2; a tag is handed
// to Insert in place of a lifetime.
int TNamedXMLCache::NewTag() { return --FLastTag; }

// A miss also empties the caller's document, so nothing from an earlier lookup remains in it. The
// position holds only until a name is added or removed.
int TNamedXMLCache::Find(std::string_view name, TXMLDocument& document) const {
  int position = -1;
  if (!FNames.Find(std::string(name), position)) {
    document = TXMLDocument();
    return -1;
  }
  document = static_cast<TNamedXMLCacheItem*>(FNames.Objects(position))->FDocument;
  return position;
}

// Also false for a name cached with an empty document, which AssignXml stores for an empty text;
// Contains tells the two cases apart.
bool TNamedXMLCache::Get(std::string_view name, TXMLDocument& document) const {
  Find(name, document);
  return !document.IsEmpty();
}

TXMLDocument TNamedXMLCache::Get(std::string_view name) const {
  TXMLDocument document;
  Find(name, document);
  return document;
}

bool TNamedXMLCache::Contains(std::string_view name) const {
  TXMLDocument ignored;
  return Find(name, ignored) >= 0;
}

void TNamedXMLCache::Insert(std::string_view name, const TXMLDocument& document, int lifetime) {
  // Both constants are replaced before the negative test further down, otherwise they would be
  // stored as tags.
  if (lifetime == NamedXMLCacheDefaultLifetime) lifetime = NamedXMLCacheDefaultSeconds;
  if (lifetime == NamedXMLCacheLongLifetime) lifetime = NamedXMLCacheLongSeconds;
  if (Contains(name)) return;

  TNamedXMLCacheItem* item = nullptr;
  for (const auto& slot : FSlots) {
    if (!slot->FInUse) {
      item = slot.get();
      break;
    }
  }
  if (item == nullptr) {
    const size_t oldCount = FSlots.size();
    // Grows by a fifth plus 4 in whole numbers: 0 gives 4, 4 gives 8, 8 gives 13. The 4 guarantees
    // a new slot even from zero. Items are held by pointer, so those in the name list survive the
    // growth.
    const size_t newCount = oldCount * 12 / 10 + 4;
    for (size_t i = oldCount; i < newCount; ++i)
      FSlots.push_back(std::make_unique<TNamedXMLCacheItem>(*this, static_cast<int>(i)));
    item = FSlots[oldCount].get();
  }

  // The name goes into the list first: a name that clashes once trimmed raises the list's
  // duplicate error and leaves the slot free.
  const std::string stored = Trim(name);
  FNames.AddObject(stored, item);
  item->FInUse = true;
  item->FName = stored;
  item->FDocument = document;
  item->FTag = 0;
  // A value still negative here is a tag: -1001 becomes the entry's tag, and the entry lives 100
  // days.
  if (lifetime < 0) {
    item->FTag = lifetime;
    lifetime = NamedXMLCacheLongSeconds;
  }
  // Dates count in days, so 1200 seconds add about 0.0139. A lifetime of 0 is already due at the
  // next PurgeExpired.
  item->FExpiry = CurrentTime() + lifetime / 86400.0;
}

void TNamedXMLCache::AssignNew(std::string_view name, const TXMLDocument& document, TXMLDocument& out, int lifetime) {
  // Tested here because Insert would silently keep the old document.
  if (Contains(name)) throw EQuarnelError(Format(SErrorAssignNewAssigned, {std::string(name)}));
  Insert(name, document, lifetime);
  out = document;
}

void TNamedXMLCache::Assign(std::string_view name, const TXMLDocument& document, TXMLDocument& out, int lifetime) {
  TXMLDocument ignored;
  const int position = Find(name, ignored);
  if (position >= 0) {
    static_cast<TNamedXMLCacheItem*>(FNames.Objects(position))->FDocument = document;
  } else {
    Insert(name, document, lifetime);
  }
  out = document;
}

void TNamedXMLCache::AssignXml(std::string_view name, std::string_view xml, TXMLDocument& out, int lifetime) {
  TXMLDocument document;
  if (!xml.empty()) {
    // Parsing comes before the cache is touched, so a parse that throws leaves the cached entry as
    // it was.
    document = LoadXML(xml, true).OwnerDocument();
  }
  Assign(name, document, out, lifetime);
}

TNamedXMLCacheItem* TNamedXMLCache::GetItemAt(int position) const {
  if (position < 0 || position >= FNames.Count()) return nullptr;
  return static_cast<TNamedXMLCacheItem*>(FNames.Objects(position));
}

void TNamedXMLCache::RemoveAt(int position) {
  TNamedXMLCacheItem* item = GetItemAt(position);
  if (item == nullptr) return;
  item->Free();
  // Later names move down one position; the emptied slot stays in FSlots for the next Insert.
  FNames.Delete(position);
}

void TNamedXMLCache::Remove(std::string_view name) {
  TXMLDocument ignored;
  const int position = Find(name, ignored);
  if (position >= 0) RemoveAt(position);
}

void TNamedXMLCache::RemoveSlot(TNamedXMLCacheItem& item) {
  int position = -1;
  // Slots and names are ordered differently, so the list position is found through the slot's
  // name.
  if (FNames.Find(item.FName, position)) {
    RemoveAt(position);
  } else {
    item.Free();
  }
}

void TNamedXMLCache::PurgeExpired() {
  const TDateTime now = CurrentTime();
  for (size_t i = FSlots.size(); i-- > 0;) {
    TNamedXMLCacheItem& item = *FSlots[i];
    if (item.FInUse && item.FExpiry <= now) RemoveSlot(item);
  }
}

// Tag 0 matches every entry stored with an ordinary lifetime.
void TNamedXMLCache::RemoveTag(int tag) {
  for (size_t i = FSlots.size(); i-- > 0;) {
    TNamedXMLCacheItem& item = *FSlots[i];
    if (item.FInUse && item.FTag == tag) RemoveSlot(item);
  }
}

void TNamedXMLCache::Clear() {
  // Unlike the other removals this destroys the slots too, so pointers from GetItemAt become
  // invalid. FLastTag is kept, so tags are not handed out twice.
  for (const auto& slot : FSlots) slot->Free();
  FNames.Clear();
  FSlots.clear();
}

// ---- TSchemaAid -------------------------------------------------------------------------------------

TSchemaAid::TSchemaAid(int schemaType) : FSchemaType(0) { SetSchemaType(schemaType); }

void TSchemaAid::SetSchemaType(int schemaType) {
  if (schemaType < 0 || schemaType > 3) throw EAssertionFailed(Format(SErrorInvalidSchemaType, {schemaType}));
  FSchemaType = schemaType;
}

std::string TSchemaAid::GetSchemaTypeText() const { return IntToStr(FSchemaType); }

namespace {

// Types 2 and 3 are valid but have no key and get an empty text.
std::string ByType(int type, const char* contract, const char* company) {
  if (type == 0) return contract;
  if (type == 1) return company;
  return {};
}

}  // namespace

std::string TSchemaAid::GetSearchRulesUserKey() const {
  return ByType(FSchemaType, "qn:searchrules.contractuser", "qn:searchrules.companyuser");
}

std::string TSchemaAid::GetSearchRulesDomainKey() const {
  return ByType(FSchemaType, "qn:searchrules.contractdomain", "qn:searchrules.companydomain");
}

std::string TSchemaAid::GetSearchWindowKey() const { return ByType(FSchemaType, "qn:searchwindow.contract", ""); }

std::string TSchemaAid::GetSubdomainInfoKey() const {
  return ByType(FSchemaType, "qn:contractsubdomaininfo.contract", "qn:companysubdomaininfo.company");
}

std::string TSchemaAid::GetFieldDefinitionsKey() const {
  return ByType(FSchemaType, "qn:schemafielddefinitions.contract", "qn:schemafielddefinitions.company");
}

// ---- The run's instances ----------------------------------------------------------------------------

void InitializeSchemaUtilities() {
  if (GNamedXMLCache == nullptr) GNamedXMLCache = std::make_unique<TNamedXMLCache>();
  if (GSchemaAid == nullptr) GSchemaAid = std::make_unique<TSchemaAid>(0);
}

void FinalizeSchemaUtilities() {
  // Both pointers are null afterwards, so a later InitializeSchemaUtilities starts with an empty
  // cache and type 0.
  if (GNamedXMLCache != nullptr) GNamedXMLCache->Clear();
  GNamedXMLCache.reset();
  GSchemaAid.reset();
}
