/*
 * Edits one schema held as an XML tree: pages under the schema element, fields under pages, and a
 * separate list of definitions that fields point to by id. The queries filter this tree down to
 * what the editor shows and the edits change the same elements in place, so nothing is cached and
 * a query reflects the last edit. Deleting flags an element that has an id of its own and removes
 * one that has none. The methods share Schema, Definitions and the id members, which must be set
 * before use; AddPage and Import create a missing schema themselves.
 */
#include "client/schemas/UnitSchemaLayout.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

constexpr const char* PageName = "qn:schemapage";
constexpr const char* FieldName = "qn:schemafield";
constexpr const char* DefinitionName = "qn:schemafielddefinition";

// The document of near makes the element, so it can be inserted there without an import. It gets
// the namespace that the qn prefix stands for; near must not be empty.
TXMLNode NewQnElement(const TXMLNode& near, const std::string& name) {
  return near.OwnerDocument().CreateElement(name, SchemaNamespace);
}

void MarkModified(const TXMLNode& element) { element.SetAttribute("modified", "true"); }

long long NumberOr(const std::string& text, long long otherwise) {
  const std::optional<long long> value = ParseSchemaId(text);
  return value ? *value : otherwise;
}

// schemapageid of the page on the field, removed when the page has none yet.
void TakePageId(const TXMLNode& field, const TXMLNode& page) {
  const std::string id = page.GetAttribute("schemapageid");
  // An id left over from the previous page would still tie the field to that page.
  if (id.empty())
    field.RemoveAttribute("schemapageid");
  else
    field.SetAttribute("schemapageid", id);
}

// One element passed over its neighbour (other, before it when up): the two change places
// in parent and swap their order numbers.
void SwapWithNeighbour(const TXMLNode& parent, const TXMLNode& element, const TXMLNode& other, bool up,
                       const char* orderAttribute) {
  // Both directions come down to one case: the later element goes before the earlier one. The
  // order numbers are exchanged, not recounted: with A at 3 and B at 4, moving B up or A down
  // gives B 3 and A 4.
  const TXMLNode earlier = up ? other : element;
  const TXMLNode later = up ? element : other;
  parent.InsertBefore(later, earlier);
  const std::string order = earlier.GetAttribute(orderAttribute);
  earlier.SetAttribute(orderAttribute, later.GetAttribute(orderAttribute));
  later.SetAttribute(orderAttribute, order);
  MarkModified(earlier);
  MarkModified(later);
}

}  // namespace

// Field nodes carry FieldImageBase plus their type, so type 2 has index 7 and comes back as
// skField. Indexes below the base are returned unchanged.
int SchemaNodeKind(int imageIndex) { return imageIndex >= FieldImageBase ? skField : imageIndex; }

std::optional<long long> ParseSchemaId(const std::string& text) {
  // At most 18 characters, sign included, keeps the value within long long, so stoll below cannot
  // overflow. A longer id counts as no id.
  if (text.empty() || text.size() > 18) return std::nullopt;
  size_t start = text[0] == '-' ? 1 : 0;
  // A lone minus sign has no digits, and stoll would throw on it.
  if (start == text.size()) return std::nullopt;
  // stoll alone would accept leading blanks, a plus sign and trailing text as in "12ab", so every
  // character is checked first.
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  return std::stoll(text);
}

// "007" and "7" are the same id. Two texts that are not numbers never match, even when equal, so
// an empty id finds nothing.
bool SameSchemaId(const std::string& a, const std::string& b) {
  const std::optional<long long> x = ParseSchemaId(a);
  return x && x == ParseSchemaId(b);
}

// The list is a snapshot, so callers can insert or move children while looping over it. An empty
// parent gives an empty list, which lets HasFields and UniquePageName run before there is a
// schema.
std::vector<TXMLNode> ChildElementsNamed(const TXMLNode& parent, const std::string& name) {
  std::vector<TXMLNode> found;
  if (!parent) return found;
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) found.push_back(child);
  return found;
}

// Text and comments before the element are skipped. Import relies on the empty answer for an empty
// parent when the result has no include.
TXMLNode FirstChildElement(const TXMLNode& parent) {
  if (!parent) return {};
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) return child;
  return {};
}

// SubdomainID and SchemaType are copied in at this moment, so later changes to them do not reach
// the element. A tree already in Schema is replaced.
void TSchemaLayout::NewSchema() {
  Schema = LoadXML("<qn:schema xmlns:qn=\"quarnel-node-2.2\" />");
  Schema.SetAttribute("modified", "true");
  Schema.SetAttribute("subdomainid", SubdomainID);
  Schema.SetAttribute("schematypeid", std::to_string(SchemaType));
}

bool TSchemaLayout::IsPage(const TXMLNode& element) { return element && element.NodeName() == PageName; }
bool TSchemaLayout::IsField(const TXMLNode& element) { return element && element.NodeName() == FieldName; }

// A field counts only directly under a page. One that was taken out of the tree has no page, so a
// drop onto it is refused.
TXMLNode TSchemaLayout::PageOf(const TXMLNode& element) {
  if (IsPage(element)) return element;
  if (IsField(element) && IsPage(element.ParentNode())) return element.ParentNode();
  return {};
}

// Document order is the shown order and sortorder is not consulted, so a move has to change the
// element's position as well as its number.
std::vector<TXMLNode> TSchemaLayout::ShownPages() const {
  std::vector<TXMLNode> pages;
  for (const TXMLNode& page : ChildElementsNamed(Schema, PageName))
    if (page.GetAttribute("deleted") != "true") pages.push_back(page);
  return pages;
}

// A field without an isdeleted attribute is not shown, so new fields need the "0" that
// DropDefinitions writes. The definition must be in Definitions; an embedded copy is not enough.
std::vector<TXMLNode> TSchemaLayout::ShownFields(const TXMLNode& page) const {
  std::vector<TXMLNode> fields;
  for (const TXMLNode& field : ChildElementsNamed(page, FieldName))
    if (field.GetAttribute("isdeleted") == "0" && FindDefinition(field.GetAttribute("schemafielddefinitionid")))
      fields.push_back(field);
  return fields;
}

TXMLNode TSchemaLayout::FindDefinition(const std::string& definitionId) const {
  for (const TXMLNode& definition : ChildElementsNamed(Definitions, DefinitionName))
    if (SameSchemaId(definition.GetAttribute("schemafielddefinitionid"), definitionId)) return definition;
  return {};
}

// The embedded copy wins over the list, but only when it is the first element child of the field.
TXMLNode TSchemaLayout::DefinitionOf(const TXMLNode& field) const {
  const TXMLNode embedded = FirstChildElement(field);
  if (embedded && embedded.NodeName() == DefinitionName) return embedded;
  return FindDefinition(field.GetAttribute("schemafielddefinitionid"));
}

bool TSchemaLayout::IsDefinitionRequired(const TXMLNode& definition) {
  return definition && definition.GetAttribute("isrequiredforschematype") == "1";
}

// The field's own flag cannot lower the definition's: with isrequired "0" the field is still
// required when its embedded definition says "1". Unlike DefinitionOf, this does not fall back to
// the definitions list.
bool TSchemaLayout::IsRequired(const TXMLNode& field) const {
  if (field.GetAttribute("isrequired") == "1") return true;
  const TXMLNode embedded = FirstChildElement(field);
  return embedded && embedded.NodeName() == DefinitionName && IsDefinitionRequired(embedded);
}

std::string TSchemaLayout::FieldCaption(const TXMLNode& field) const {
  const TXMLNode definition = DefinitionOf(field);
  std::string caption = definition ? definition.GetAttribute("fieldname") : std::string();
  if (IsRequired(field)) caption += "*";
  return caption;
}

// Type 4 gives image 9. A missing definition or unreadable type counts as type 0 and gives image
// 5, which SchemaNodeKind still reads as a field.
int TSchemaLayout::FieldImage(const TXMLNode& field) const {
  const TXMLNode definition = DefinitionOf(field);
  return FieldImageBase + static_cast<int>(NumberOr(definition ? definition.GetAttribute("schemafieldtypeid") : "", 0));
}

std::string TSchemaLayout::DefinitionCaption(const TXMLNode& definition) {
  return definition.GetAttribute("fieldname") + (IsDefinitionRequired(definition) ? "*" : "");
}

bool TSchemaLayout::HasFields() const {
  for (const TXMLNode& page : ChildElementsNamed(Schema, PageName))
    for (const TXMLNode& field : ChildElementsNamed(page, FieldName))
      if (field.GetAttribute("isdeleted") != "1") return true;
  return false;
}

// FindDefinition cannot come back empty here, since ShownFields keeps only fields whose definition
// it finds. This only sets the flag; DeleteField and DeletePage clear it.
void TSchemaLayout::MarkPlacedInUse() const {
  for (const TXMLNode& page : ShownPages())
    for (const TXMLNode& field : ShownFields(page))
      FindDefinition(field.GetAttribute("schemafielddefinitionid")).SetAttribute("inuse", "true");
}

// Placements are read from the pages and not from inuse, so the answer does not depend on
// MarkPlacedInUse having run.
std::vector<TXMLNode> TSchemaLayout::UnplacedDefinitions() const {
  std::vector<TXMLNode> free;
  for (const TXMLNode& definition : ChildElementsNamed(Definitions, DefinitionName)) {
    if (definition.GetAttribute("isdeleted") != "0") continue;
    const std::string id = definition.GetAttribute("schemafielddefinitionid");
    bool placed = false;
    for (const TXMLNode& page : ChildElementsNamed(Schema, PageName)) {
      if (page.HasAttribute("deleted")) continue;
      for (const TXMLNode& field : ChildElementsNamed(page, FieldName))
        if (field.GetAttribute("isdeleted") == "0" && SameSchemaId(field.GetAttribute("schemafielddefinitionid"), id))
          placed = true;
    }
    if (!placed) free.push_back(definition);
  }
  return free;
}

// The schema must exist first because its document makes the page element. The page has no
// schemapageid yet, which DeletePage takes as the sign that it can be removed outright.
TXMLNode TSchemaLayout::AddPage(const std::string& name) {
  if (!Schema) NewSchema();
  const TXMLNode page = Schema.AppendChild(NewQnElement(Schema, PageName));
  page.SetAttribute("name", name);
  page.SetAttribute("schemaid", SchemaID);
  // Counted after the append and with deleted pages included: the third page element gets 2.
  page.SetAttribute("sortorder", std::to_string(ChildElementsNamed(Schema, PageName).size() - 1));
  MarkModified(page);
  return page;
}

void TSchemaLayout::RenamePage(const TXMLNode& page, const std::string& name) const {
  page.SetAttribute("name", name);
  MarkModified(page);
}

// A field with a schemafieldid stays in the tree with its deletion marks, while one without is
// removed at once. Either way its definition is released through inuse.
void TSchemaLayout::DeleteField(const TXMLNode& field) const {
  const TXMLNode definition = FindDefinition(field.GetAttribute("schemafielddefinitionid"));
  if (field.HasAttribute("schemafieldid")) {
    field.SetAttribute("isdeleted", "1");
    field.SetAttribute("deleted", "true");
    MarkModified(field);
  } else if (field.ParentNode()) {
    field.ParentNode().RemoveChild(field);
  }
  if (definition) definition.SetAttribute("inuse", "false");
}

// Splits on schemapageid as DeleteField does on schemafieldid. The fields come first, so their
// definitions are released even when the page element is then removed with everything in it.
void TSchemaLayout::DeletePage(const TXMLNode& page) const {
  for (const TXMLNode& field : ChildElementsNamed(page, FieldName)) {
    const TXMLNode definition = FindDefinition(field.GetAttribute("schemafielddefinitionid"));
    if (!definition) continue;
    definition.SetAttribute("inuse", "false");
    field.SetAttribute("isdeleted", "1");
    field.SetAttribute("deleted", "true");
    MarkModified(field);
  }
  if (page.HasAttribute("schemapageid")) {
    page.SetAttribute("deleted", "true");
    MarkModified(page);
  } else if (page.ParentNode()) {
    page.ParentNode().RemoveChild(page);
  }
}

void TSchemaLayout::SetRequired(const TXMLNode& field, bool required) const {
  field.SetAttribute("isrequired", required ? "1" : "0");
  MarkModified(field);
}

// Anything but "1", a missing flag included, counts as not private, so the first call makes the
// field private.
bool TSchemaLayout::TogglePrivate(const TXMLNode& field) const {
  const bool now = field.GetAttribute("isprivate") != "1";
  field.SetAttribute("isprivate", now ? "1" : "0");
  MarkModified(field);
  return now;
}

// Removing the rule also marks the element modified, so that clearing it registers as a change.
void TSchemaLayout::SetRule(const TXMLNode& element, const std::string& ruleId) {
  if (ruleId.empty())
    element.RemoveAttribute("ruleid");
  else
    element.SetAttribute("ruleid", ruleId);
  MarkModified(element);
}

// The index is the tree row: with page A holding two fields and then page B, the root is 0, A is
// 1, its fields are 2 and 3, and B is 4. CanMoveUp depends on these positions.
std::vector<TXMLNode> TSchemaLayout::TreeOrder() const {
  std::vector<TXMLNode> order{TXMLNode()};
  for (const TXMLNode& page : ShownPages()) {
    order.push_back(page);
    for (const TXMLNode& field : ShownFields(page)) order.push_back(field);
  }
  return order;
}

bool TSchemaLayout::CanMoveUp(const TXMLNode& element) const {
  const std::vector<TXMLNode> order = TreeOrder();
  const auto at = std::find(order.begin(), order.end(), element);
  // An empty element matches the empty root entry at 0, so being found is not enough.
  if (at == order.end() || !*at) return false;
  const long position = at - order.begin();
  // The first page is at 1 and has nothing above it. A field at 2 is the first one of the first
  // page; a field at 3 or later has a field to pass or an earlier page to enter.
  return IsField(element) ? position > 2 : position > 1;
}

bool TSchemaLayout::CanMoveDown(const TXMLNode& element) const {
  if (IsField(element)) {
    const std::vector<TXMLNode> order = TreeOrder();
    const auto at = std::find(order.begin(), order.end(), element);
    // Any following row will do: the next field to pass, or a page to enter, even one without
    // fields.
    return at != order.end() && at + 1 != order.end();
  }
  const std::vector<TXMLNode> pages = ShownPages();
  const auto at = std::find(pages.begin(), pages.end(), element);
  return at != pages.end() && at - pages.begin() < static_cast<long>(pages.size()) - 1;
}

// Steps are counted among shown elements, so deleted ones in between are jumped over. A field at
// the edge of its page crosses into the neighbouring page; otherwise it swaps with its neighbour,
// as pages do.
bool TSchemaLayout::Move(const TXMLNode& element, bool up) {
  if (!(up ? CanMoveUp(element) : CanMoveDown(element))) return false;
  if (IsField(element)) {
    const TXMLNode page = PageOf(element);
    const std::vector<TXMLNode> fields = ShownFields(page);
    const auto at = std::find(fields.begin(), fields.end(), element);
    const bool crossesPage = up ? at == fields.begin() : at + 1 == fields.end();
    if (crossesPage) {
      const std::vector<TXMLNode> pages = ShownPages();
      const auto pageAt = std::find(pages.begin(), pages.end(), page);
      if (up) {
        if (pageAt == pages.begin()) return false;
        const TXMLNode target = *(pageAt - 1);
        target.AppendChild(element);
        // The append has already taken the field out of its old page, and the count includes it
        // along with deleted fields: a target that held three gives it row 3. Only the old page,
        // now without its first shown field, is recounted.
        element.SetAttribute("rownumber", std::to_string(ChildElementsNamed(target, FieldName).size() - 1));
        TakePageId(element, target);
        Renumber(page);
      } else {
        if (pageAt + 1 == pages.end()) return false;
        const TXMLNode target = *(pageAt + 1);
        // In an empty page there is no first child, and inserting before nothing appends. The
        // field becomes row 0, so the whole target page has to be renumbered.
        target.InsertBefore(element, FirstChildElement(target));
        TakePageId(element, target);
        Renumber(target);
      }
      MarkModified(element);
      return true;
    }
    // A neighbour exists on this side, because a field at the edge has already left through the
    // branch above.
    SwapWithNeighbour(page, element, up ? *(at - 1) : *(at + 1), up, "rownumber");
    return true;
  }
  const std::vector<TXMLNode> pages = ShownPages();
  const auto at = std::find(pages.begin(), pages.end(), element);
  // CanMoveUp or CanMoveDown has already made sure that there is a shown page on this side.
  SwapWithNeighbour(Schema, element, up ? *(at - 1) : *(at + 1), up, "sortorder");
  return true;
}

// Deleted fields take a number too, and each field is marked modified even when its number stays
// the same. The drop methods rely on that mark for the fields they insert.
void TSchemaLayout::Renumber(const TXMLNode& page) {
  int row = 0;
  for (const TXMLNode& field : ChildElementsNamed(page, FieldName)) {
    field.SetAttribute("rownumber", std::to_string(row++));
    MarkModified(field);
  }
}

TXMLNode TSchemaLayout::DropField(const TXMLNode& field, const TXMLNode& target) const {
  if (!IsField(field) || field == target) return {};
  const TXMLNode page = PageOf(target);
  if (!page) return {};
  // Inserting before the target's next sibling puts the field right after the target; when the
  // target is last there is no sibling and the field goes to the end.
  if (IsField(target))
    page.InsertBefore(field, target.NextSibling());
  else
    page.AppendChild(field);
  TakePageId(field, page);
  // The page the field came from is not recounted: rows 0, 1, 2 without 1 leave 0, 2, which is
  // still in order.
  Renumber(page);
  return field;
}

// Dropping A and B after field F gives F, B, A, since each goes directly after F; on a page they
// end up as A, B. B is returned in both cases. The fields get no schemafieldid, so DeleteField
// removes them outright.
TXMLNode TSchemaLayout::DropDefinitions(const std::vector<TXMLNode>& definitions, const TXMLNode& target) const {
  const TXMLNode page = PageOf(target);
  if (!page) return {};
  TXMLNode last;
  for (const TXMLNode& definition : definitions) {
    const TXMLNode field = NewQnElement(Schema, FieldName);
    const std::string pageId = page.GetAttribute("schemapageid");
    if (!pageId.empty()) field.SetAttribute("schemapageid", pageId);
    field.SetAttribute("schemafielddefinitionid", definition.GetAttribute("schemafielddefinitionid"));
    field.SetAttribute("isrequired", definition.GetAttribute("isrequiredforschematype"));
    field.SetAttribute("isdeleted", "0");
    // The definition may belong to another document, so a deep copy is imported. The field then
    // carries its own definition for DefinitionOf and IsRequired.
    field.AppendChild(Schema.OwnerDocument().ImportNode(definition, true));
    if (IsField(target))
      page.InsertBefore(field, target.NextSibling());
    else
      page.AppendChild(field);
    last = field;
  }
  if (last) Renumber(page);
  return last;
}

// Deleted pages still hold their names. With "General" and "General_1" present, the answer for
// "General" is "General_2".
std::string TSchemaLayout::UniquePageName(const std::string& name) const {
  auto taken = [this](const std::string& candidate) {
    for (const TXMLNode& page : ChildElementsNamed(Schema, PageName))
      if (page.GetAttribute("name") == candidate) return true;
    return false;
  };
  std::string candidate = name;
  for (int n = 1; taken(candidate); ++n) candidate = name + "_" + std::to_string(n);
  return candidate;
}

TXMLNode TSchemaLayout::Import(const TXMLNode& result, const TXMLNode& selected) {
  const TXMLNode include = ChildElementsNamed(result, "include").empty() ? TXMLNode()
                                                                          : ChildElementsNamed(result, "include").front();
  const TXMLNode sourcePage = FirstChildElement(include);
  // The empty result of a cancelled dialog ends here, before a schema or page is created.
  if (!sourcePage) return {};
  if (!Schema) NewSchema();
  TXMLNode destination;
  if (result.GetAttribute("destnewpage") == "1") {
    destination = Schema.AppendChild(NewQnElement(Schema, PageName));
    destination.SetAttribute("name", UniquePageName(sourcePage.GetAttribute("name")));
    destination.SetAttribute("schemaid", SchemaID);
    if (sourcePage.HasAttribute("isprivate"))
      destination.SetAttribute("isprivate", sourcePage.GetAttribute("isprivate"));
    // One above the highest number, not the page count, so gaps do no harm: pages at 0 and 5 give
    // 6, and a first page gets 0. Unreadable numbers count as -1.
    long long highest = -1;
    for (const TXMLNode& page : ChildElementsNamed(Schema, PageName))
      if (page != destination) highest = std::max(highest, NumberOr(page.GetAttribute("sortorder"), -1));
    destination.SetAttribute("sortorder", std::to_string(highest + 1));
    MarkModified(destination);
  } else {
    destination = PageOf(selected);
  }
  if (!destination) return {};
  // Imported fields continue after the highest row: with 4 as the highest, the next gets 5. On a
  // page without fields they start at 1, because row is raised before use.
  long long row = 0;
  for (const TXMLNode& field : ChildElementsNamed(destination, FieldName))
    row = std::max(row, NumberOr(field.GetAttribute("rownumber"), -1));
  TXMLNode first;
  for (const TXMLNode& source : ChildElementsNamed(sourcePage, FieldName)) {
    const TXMLNode field = destination.AppendChild(Schema.OwnerDocument().ImportNode(source, true));
    MarkModified(field);
    // Without the ids of the source schema the copy counts as a new field here, and it cannot be
    // mistaken for the source's own.
    field.RemoveAttribute("schemaid");
    field.RemoveAttribute("schemafieldid");
    const TXMLNode definition = FirstChildElement(field);
    // The flag is taken afresh from the embedded definition, so a setting made on the source field
    // is not carried over.
    field.SetAttribute("isrequired", definition ? definition.GetAttribute("isrequiredforschematype") : std::string());
    TakePageId(field, destination);
    field.SetAttribute("rownumber", std::to_string(++row));
    if (!first) first = field;
  }
  return first;
}
