/*
 * Turns a subdomain's XML element into plain option structures and back, and edits the classes,
 * categories and event statuses held below it. The Load functions read attributes into a structure
 * and the Save functions write them to the same element, so the document itself is the state
 * shared by all parts. Classification and status edits work directly on the nodes: deleted entries
 * mostly stay behind as flagged elements, and the moves change document order alone.
 * RenumberSortOrders then derives the sort orders from that order, so it has to run after the last
 * move. The dialog functions at the end take and return XML text instead of touching the
 * subdomain's document.
 */
#include "client/admin/UnitSubdomainOptions.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitEmailAddresses.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The element literals in EnsureChild and ElementOrTemplate spell out this same namespace; if they
// differed, IsQn would not recognise the elements created there.
constexpr const char* QnNamespace = "quarnel-node-2.2";

std::string Text(const char* literal) { return Translate(SubdomainOptionsTextNamespace, literal); }

// Matches by local name and namespace, so the prefix used in the document does not matter. A null
// node is simply no match, which lets callers walk up past the root.
bool IsQn(const TXMLNode& node, const char* localName) {
  return node && node.NodeType() == NODE_ELEMENT && node.BaseName() == localName && node.NamespaceURI() == QnNamespace;
}

// Looks at direct children and returns the first match; a null parent or no match gives a null
// node.
TXMLNode Child(const TXMLNode& parent, const char* localName) {
  if (!parent) return {};
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (IsQn(child, localName)) return child;
  return {};
}

// Returns the node now in the tree, so callers can go on writing to it. A second call finds the
// same element instead of adding another.
TXMLNode EnsureChild(const TXMLNode& parent, const char* localName) {
  if (TXMLNode child = Child(parent, localName)) return child;
  return parent.AppendChild(LoadXML(std::string("<qn:") + localName + " xmlns:qn=\"quarnel-node-2.2\" />"));
}

// Writing an empty value removes the attribute.
void Put(const TXMLNode& element, const char* name, const std::string& value) {
  if (value.empty())
    element.RemoveAttribute(name);
  else
    element.SetAttribute(name, value);
}

// The fallback covers an attribute that is not a number as well as an absent one.
int IntOf(const TXMLNode& element, const char* name, int missing) {
  return StrToIntDef(element.GetAttribute(name), missing);
}

// The mere presence of the attribute counts, whatever its value.
bool IsDeleted(const TXMLNode& element) { return element.HasAttribute("deleted"); }

// The class list holds classes; a class or a category holds categories. This lets ShownChildren
// walk all levels with one loop.
std::string ChildKind(const TXMLNode& element) {
  return IsQn(element, "subdomainclasses") ? "subdomainclass" : "subdomaincategory";
}

// Marks the categories at every depth below the element. The nodes stay in the document, so their
// identifiers and deletion marks are still there when it is saved.
void FlagDeletedBelow(const TXMLNode& element) {
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (IsQn(child, "subdomaincategory")) {
      child.SetAttribute("deleted", "true");
      FlagDeletedBelow(child);
    }
}

// Gives the elements 1, 2, 3 and so on in the order of the list.
void Renumber(const std::vector<TXMLNode>& elements) {
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string number = IntToStr(static_cast<int>(i) + 1);
    // An element that already has its number is left alone, so it is not marked modified without
    // need. The comparison is on text: "02" is rewritten as "2".
    if (elements[i].GetAttribute("sortorder") == number) continue;
    elements[i].SetAttribute("sortorder", number);
    elements[i].SetAttribute("modified", "true");
  }
}

// Numbering starts again at 1 under each parent and skips deleted elements, because ShownChildren
// leaves them out.
void RenumberTree(const TXMLNode& element) {
  const std::vector<TXMLNode> children = ShownChildren(element);
  Renumber(children);
  for (const TXMLNode& child : children) RenumberTree(child);
}

// Descriptions are edited with CR LF line breaks but stored in the form ReplaceWithBr gives.
// Reading and writing must use this pair together, or the breaks change on each round trip.
std::string Description(const TXMLNode& element) { return ReplaceBr(element.GetAttribute("description"), "\r\n"); }
std::string StoredDescription(const std::string& text) { return ReplaceWithBr(text, "\r\n"); }

// Empty text stands for a new entry: the caller gets a bare element of the given kind and can read
// or fill it like an existing one.
TXMLNode ElementOrTemplate(const std::string& xml, const char* localName) {
  return LoadXML(xml.empty() ? std::string("<qn:") + localName + " xmlns:qn=\"quarnel-node-2.2\" />" : xml);
}

}  // namespace

// ---- Password policy --------------------------------------------------------------------------------

TPasswordPolicy LoadPasswordPolicy(const TXMLNode& subdomain) {
  TPasswordPolicy policy;
  policy.SavingOn = subdomain.GetAttribute("cansavepasswords") == "1";
  policy.MaximumDays = IntOf(subdomain, "forcepasswordchangedays", 0);
  policy.MinimumDays = IntOf(subdomain, "daysbetweenpasswordchanges", 0);
  // Without the attribute the structure keeps its own default, which is not the same as reading an
  // empty text.
  if (subdomain.HasAttribute("temporarypasswordexpirationdays"))
    policy.TemporaryExpirationDays = subdomain.GetAttribute("temporarypasswordexpirationdays");
  if (subdomain.HasAttribute("forcepasswordtimeoutseconds")) {
    // Splits the total into the three parts the structure holds: 3725 seconds become 1 hour, 125 /
    // 60 = 2 minutes and 5 seconds.
    const int seconds = IntOf(subdomain, "forcepasswordtimeoutseconds", 0);
    policy.TimeoutHours = seconds / 3600;
    policy.TimeoutMinutes = seconds % 3600 / 60;
    policy.TimeoutSeconds = seconds % 60;
  }
  return policy;
}

void SavePasswordPolicy(const TXMLNode& subdomain, const TPasswordPolicy& policy) {
  subdomain.SetAttribute("cansavepasswords", policy.SavingOn ? "1" : "0");
  subdomain.SetAttribute("daysbetweenpasswordchanges", IntToStr(policy.MinimumDays));
  // Zero or less means no maximum and is stored as no attribute at all; LoadPasswordPolicy reads
  // that back as 0.
  Put(subdomain, "forcepasswordchangedays", policy.MaximumDays > 0 ? IntToStr(policy.MaximumDays) : "");
  // The value is kept as text in the structure and parsed here. Blank, unreadable or non-positive
  // text gives no positive number, so the attribute is removed.
  const double expiration = XmlStrToFloatDef(Trim(policy.TemporaryExpirationDays), 0);
  Put(subdomain, "temporarypasswordexpirationdays", expiration > 0 ? FloatToXmlStr(expiration) : "");
  // The reverse of the split in LoadPasswordPolicy: 1 hour, 2 minutes and 5 seconds give 3600 +
  // 120 + 5 = 3725.
  subdomain.SetAttribute("forcepasswordtimeoutseconds",
                         IntToStr(policy.TimeoutHours * 3600 + policy.TimeoutMinutes * 60 + policy.TimeoutSeconds));
}

// ---- E-mail settings --------------------------------------------------------------------------------

TEmailSettings LoadEmailSettings(const TXMLNode& subdomain) {
  TEmailSettings settings;
  const TXMLNode email = Child(subdomain, "subdomainemailsettings");
  if (email) {
    const std::string kind = email.GetAttribute("subdomainemailfromaddresstypeid");
    // Anything but "1" or "2", a missing attribute included, becomes kind 0. SaveEmailSettings
    // folds unknown kinds the same way.
    settings.FromKind = kind == "1" ? 1 : kind == "2" ? 2 : 0;
    settings.CommonAddress = email.GetAttribute("fromemailaddresscommonaddress");
    settings.ReplyToOriginal = email.GetAttribute("useoriginalsenderasreplytoaddress") == "1";
    settings.ExternalSMTP = email.GetAttribute("useexternalsmtpserver") == "1";
    settings.ServerName = email.GetAttribute("externalsmtpservername");
    settings.ServerPort = email.GetAttribute("externalsmtpserverport");
    settings.UserName = email.GetAttribute("externalsmtpserverusername");
    const std::string enciphered = email.GetAttribute("externalsmtpserverpassword");
    // An absent password is stored as no attribute, so it must not go through the cipher here;
    // SaveEmailSettings skips encryption for an empty one likewise.
    settings.Password = enciphered.empty() ? std::string() : DecryptString(enciphered);
    settings.Encryption = IntOf(email, "subdomainemailencryptionid", 0);
  }
  // Runs even when the settings element is missing, so the enabled flags fit the values in every
  // case. Stored values that do not apply to the kind are dropped at this point.
  ApplyEmailEnabling(settings);
  return settings;
}

// Derives what can be edited from the address kind and resets whatever cannot. Kind 0 has no
// common address and forces the reply-to option on; kind 1 leaves everything open; kind 2 rules
// out an external server. Because values are cleared and not just disabled, switching the kind and
// back does not bring them again.
void ApplyEmailEnabling(TEmailSettings& settings) {
  settings.CommonEnabled = settings.FromKind == 1;
  if (!settings.CommonEnabled) settings.CommonAddress.clear();
  settings.ReplyToEnabled = settings.FromKind != 0;
  if (!settings.ReplyToEnabled) settings.ReplyToOriginal = true;
  settings.ExternalEnabled = settings.FromKind != 2;
  if (!settings.ExternalEnabled) settings.ExternalSMTP = false;
  // Must follow the step above, which may just have turned the external server off. For kind 2
  // this closes the panel and clears the server's name, port, user and password.
  settings.ServerPanelEnabled = settings.ExternalSMTP;
  if (!settings.ServerPanelEnabled) {
    settings.ServerName.clear();
    settings.ServerPort.clear();
    settings.UserName.clear();
    settings.Password.clear();
  }
}

// Raises for the first problem found and names the field concerned, so the caller can lead the
// user to it. The common address is checked before the server, and the server name before the
// port.
void ValidateEmailSettings(const TEmailSettings& settings) {
  if (settings.FromKind == 1 && (Trim(settings.CommonAddress).empty() || !IsValidEmailAddressList(settings.CommonAddress)))
    throw EOptionsFieldError(TOptionsField::CommonAddress, Text(SErrorInvalidCommonFromAddress));
  if (settings.ExternalSMTP && (settings.ServerName.empty() || settings.ServerPort.empty()))
    throw EOptionsFieldError(settings.ServerName.empty() ? TOptionsField::SMTPServerName : TOptionsField::SMTPServerPort,
                             Text(SErrorNoSMTPServerDetails));
}

void SaveEmailSettings(const TXMLNode& subdomain, const TEmailSettings& settings) {
  // The element is created on the first save; LoadEmailSettings copes with its absence.
  const TXMLNode email = EnsureChild(subdomain, "subdomainemailsettings");
  email.SetAttribute("subdomainemailfromaddresstypeid", IntToStr(settings.FromKind == 2 ? 2 : settings.FromKind == 1 ? 1 : 0));
  Put(email, "fromemailaddresscommonaddress", settings.CommonAddress);
  email.SetAttribute("useoriginalsenderasreplytoaddress", settings.ReplyToOriginal ? "1" : "0");
  email.SetAttribute("useexternalsmtpserver", settings.ExternalSMTP ? "1" : "0");
  email.SetAttribute("subdomainemailencryptionid", "0");
  Put(email, "externalsmtpservername", settings.ServerName);
  Put(email, "externalsmtpserverport", settings.ServerPort);
  Put(email, "externalsmtpserverusername", settings.UserName);
  Put(email, "externalsmtpserverpassword", settings.Password.empty() ? std::string() : EncryptString(settings.Password));
}

// ---- Other options ------------------------------------------------------------------------------------

namespace {

// Returns the currencies in document order, or an empty list when the locale definitions are null
// or have no currency list.
std::vector<TXMLNode> Currencies(const TXMLNode& localeDefinitions) {
  std::vector<TXMLNode> list;
  const TXMLNode currencies = Child(localeDefinitions, "currencies");
  if (!currencies) return list;
  for (TXMLNode currency = currencies.FirstChild(); currency; currency = currency.NextSibling())
    if (IsQn(currency, "currency")) list.push_back(currency);
  return list;
}

}  // namespace

std::vector<std::string> SavingsCurrencyNames(const TXMLNode& localeDefinitions) {
  std::vector<std::string> names;
  for (const TXMLNode& currency : Currencies(localeDefinitions)) names.push_back(currency.GetAttribute("currencyname"));
  // Sorted without regard to case. The names lose their identifiers here, so SaveOtherOptions has
  // to look the chosen name up again.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return names;
}

TOtherOptions LoadOtherOptions(const TXMLNode& subdomain, const TXMLNode& localeDefinitions) {
  TOtherOptions options;
  // The identifier is compared, never put into a path.
  const std::string currencyId = subdomain.GetAttribute("savingscurrencyid");
  for (const TXMLNode& currency : Currencies(localeDefinitions))
    if (!currencyId.empty() && currency.GetAttribute("currencyid") == currencyId) {
      // An unknown identifier leaves the name empty. The emptiness test above keeps a currency
      // without an identifier from matching a subdomain that names none.
      options.CurrencyName = currency.GetAttribute("currencyname");
      break;
    }
  options.SendTieNotifications = subdomain.GetAttribute("sendtienotifications") == "1";
  options.SSLRequired = subdomain.GetAttribute("sslrequired") == "1";
  // A missing or unreadable number of days counts as 1.
  options.TaskListDueDays = XmlStrToFloatDef(subdomain.GetAttribute("tasklistupcomingdays"), 1);
  return options;
}

void SaveOtherOptions(const TXMLNode& subdomain, const TOtherOptions& options, const TXMLNode& localeDefinitions) {
  std::string currencyId;
  for (const TXMLNode& currency : Currencies(localeDefinitions))
    if (!options.CurrencyName.empty() && currency.GetAttribute("currencyname") == options.CurrencyName) {
      // The first currency with the chosen name wins.
      currencyId = currency.GetAttribute("currencyid");
      break;
    }
  // With no name chosen, or one that is not in the locale, the identifier is still empty here and
  // the attribute is removed.
  Put(subdomain, "savingscurrencyid", currencyId);
  subdomain.SetAttribute("sendtienotifications", options.SendTieNotifications ? "1" : "0");
  subdomain.SetAttribute("sslrequired", options.SSLRequired ? "1" : "0");
  subdomain.SetAttribute("tasklistupcomingdays", FloatToXmlStr(options.TaskListDueDays));
}

// ---- Classification and statuses ----------------------------------------------------------------------

std::vector<TXMLNode> ShownChildren(const TXMLNode& element) {
  // Gives the direct children of the fitting kind in document order, without the deleted ones.
  // Positions in this list can therefore differ from positions among the raw child nodes, which
  // the move functions have to allow for.
  std::vector<TXMLNode> children;
  if (!element) return children;
  const std::string kind = ChildKind(element);
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (IsQn(child, kind.c_str()) && !IsDeleted(child)) children.push_back(child);
  return children;
}

TXMLNode AddClass(const TXMLNode& subdomain, const std::string& classXml) {
  const TXMLNode classes = EnsureChild(subdomain, "subdomainclasses");
  const TXMLNode added = classes.AppendChild(LoadXML(classXml));
  // The new class is already in the list when it is counted, so it gets the last number: with two
  // classes shown before, it becomes 3.
  added.SetAttribute("sortorder", IntToStr(static_cast<int>(ShownChildren(classes).size())));
  return added;
}

TXMLNode AddCategory(const TXMLNode& parent, const std::string& categoryXml) {
  const TXMLNode added = parent.AppendChild(LoadXML(categoryXml));
  // The class identifier is handed down from the parent, whether that is a class or a category. If
  // the parent is new and has no identifier yet, the attribute is left off.
  Put(added, "subdomainclassid", parent.GetAttribute("subdomainclassid"));
  // Directly below a class there is no parent category, so the attribute is removed, even if the
  // given XML carried one.
  Put(added, "parentcategoryid", IsQn(parent, "subdomaincategory") ? parent.GetAttribute("subdomaincategoryid") : "");
  added.SetAttribute("sortorder", IntToStr(static_cast<int>(ShownChildren(parent).size())));
  return added;
}

void DeleteClassification(const TXMLNode& element) {
  // A class without an identifier can simply leave the document, taking its categories with it.
  // Everything else stays in place and is flagged together with the categories below it.
  if (IsQn(element, "subdomainclass") && element.GetAttribute("subdomainclassid").empty()) {
    element.ParentNode().RemoveChild(element);
    return;
  }
  element.SetAttribute("deleted", "true");
  FlagDeletedBelow(element);
}

namespace {

// Compares node identity, not content, so two entries with equal attributes are kept apart. An
// element that is deleted or of another kind is not in the list and gives -1.
int IndexAmong(const std::vector<TXMLNode>& list, const TXMLNode& element) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].IsSameNode(element)) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool MoveClassificationUp(const TXMLNode& element) {
  const TXMLNode parent = element.ParentNode();
  const std::vector<TXMLNode> siblings = ShownChildren(parent);
  const int index = IndexAmong(siblings, element);
  // Covers both the first entry (0) and an element that is not shown (-1).
  if (index <= 0) return false;
  // Goes before the previous shown sibling, passing any deleted ones between. With A, deleted X
  // and B, moving B up gives B, A, X; a step over raw siblings would only swap B with X and show
  // no change.
  parent.InsertBefore(parent.RemoveChild(element), siblings[static_cast<size_t>(index - 1)]);
  return true;
}

bool MoveClassificationDown(const TXMLNode& element) {
  const TXMLNode parent = element.ParentNode();
  const std::vector<TXMLNode> siblings = ShownChildren(parent);
  const int index = IndexAmong(siblings, element);
  if (index < 0 || index + 1 >= static_cast<int>(siblings.size())) return false;
  // Taken before the element is removed. If the next shown sibling is the last node, this is null,
  // and inserting before null appends at the end, as the DOM defines it.
  const TXMLNode after = siblings[static_cast<size_t>(index + 1)].NextSibling();
  parent.InsertBefore(parent.RemoveChild(element), after);
  return true;
}

bool MoveClassificationLeft(const TXMLNode& element) {
  const TXMLNode parent = element.ParentNode();
  // A category directly below a class cannot go further out, since it would end up among the
  // classes.
  if (!IsQn(parent, "subdomaincategory")) return false;
  const TXMLNode grandparent = parent.ParentNode();
  // The element lands right after its former parent, so it follows the category it came out of.
  grandparent.InsertBefore(parent.RemoveChild(element), parent.NextSibling());
  return true;
}

bool MoveClassificationRight(const TXMLNode& element) {
  const TXMLNode parent = element.ParentNode();
  const std::vector<TXMLNode> siblings = ShownChildren(parent);
  const int index = IndexAmong(siblings, element);
  // Needs a shown category just before the element to become its new parent. This also refuses
  // classes, whose previous sibling is a class.
  if (index <= 0 || !IsQn(siblings[static_cast<size_t>(index - 1)], "subdomaincategory")) return false;
  siblings[static_cast<size_t>(index - 1)].AppendChild(parent.RemoveChild(element));
  return true;
}

namespace {

// The class an element belongs to: itself or its nearest class ancestor.
TXMLNode ClassOf(TXMLNode element) {
  while (element && !IsQn(element, "subdomainclass")) element = element.ParentNode();
  return element;
}

// The element counts as inside itself, which CanDropClassification relies on to refuse a drop onto
// the dragged category.
bool IsInside(TXMLNode element, const TXMLNode& ancestor) {
  for (; element; element = element.ParentNode())
    if (element.IsSameNode(ancestor)) return true;
  return false;
}

}  // namespace

bool CanDropClassification(const TXMLNode& dragged, const TXMLNode& target) {
  if (!dragged || !target || !IsQn(dragged, "subdomaincategory")) return false;
  if (!IsQn(target, "subdomainclass") && !IsQn(target, "subdomaincategory")) return false;
  // A category may move only within its own class. An element outside any class has no class
  // ancestor and is refused.
  const TXMLNode draggedClass = ClassOf(dragged);
  if (!draggedClass || !draggedClass.IsSameNode(ClassOf(target))) return false;
  // Dropping on the present parent would change nothing but the order, and dropping into its own
  // subtree would make the category its own ancestor.
  return !target.IsSameNode(dragged.ParentNode()) && !IsInside(target, dragged);
}

bool DropClassification(const TXMLNode& dragged, const TXMLNode& target) {
  if (!CanDropClassification(dragged, target)) return false;
  // The category becomes the target's last child and brings its whole subtree along.
  target.AppendChild(dragged.ParentNode().RemoveChild(dragged));
  return true;
}

void ValidateClasses(const TXMLNode& subdomain) {
  // Deleted classes are not checked, and a class whose categories are all deleted counts as having
  // none. The first such class raises the error with its name.
  for (const TXMLNode& item : ShownChildren(Child(subdomain, "subdomainclasses")))
    if (ShownChildren(item).empty())
      throw EQuarnelError(Format(Text(SErrorClassWithoutCategories), {item.GetAttribute("name")}));
}

std::vector<TXMLNode> ShownStatuses(const TXMLNode& subdomain) {
  std::vector<TXMLNode> rows;
  // Statuses use isdeleted="1" as their mark, unlike the classification, where the presence of
  // "deleted" is enough.
  for (TXMLNode child = Child(subdomain, "eventstatuses").FirstChild(); child; child = child.NextSibling())
    if (IsQn(child, "eventstatus") && child.GetAttribute("isdeleted") != "1") rows.push_back(child);
  return rows;
}

TXMLNode AddStatus(const TXMLNode& subdomain, const std::string& statusXml) {
  // No sort order is set here, unlike in AddClass; the status gets its number from
  // RenumberSortOrders.
  return EnsureChild(subdomain, "eventstatuses").AppendChild(LoadXML(statusXml));
}

void DeleteStatuses(const std::vector<TXMLNode>& statuses) {
  for (const TXMLNode& status : statuses) {
    // A status without an identifier is taken out at once. One that has an identifier stays,
    // flagged and marked modified, and ShownStatuses leaves it out from then on.
    if (status.GetAttribute("eventstatusid").empty()) {
      status.ParentNode().RemoveChild(status);
    } else {
      status.SetAttribute("isdeleted", "1");
      status.SetAttribute("modified", "true");
    }
  }
}

bool CanMoveStatusesUp(const std::vector<bool>& selected) {
  // The search comes first, so front() is not reached for an empty list. A selected first row
  // blocks the move for the whole selection.
  return std::find(selected.begin(), selected.end(), true) != selected.end() && !selected.front();
}

bool CanMoveStatusesDown(const std::vector<bool>& selected) {
  return std::find(selected.begin(), selected.end(), true) != selected.end() && !selected.back();
}

// Moves every selected row one place up and keeps the selection on the moved rows. The flags run
// parallel to ShownStatuses, one for each shown row.
void MoveStatusesUp(const TXMLNode& subdomain, std::vector<bool>& selected) {
  std::vector<TXMLNode> rows = ShownStatuses(subdomain);
  // Going from the top lets a block move as one: flags 0,1,1 become 1,0,1 and then 1,1,0. From the
  // bottom, the last row would find its neighbour still selected and stay behind.
  for (size_t i = 1; i < rows.size() && i < selected.size(); ++i) {
    if (!selected[i] || selected[i - 1]) continue;
    const TXMLNode parent = rows[i].ParentNode();
    parent.InsertBefore(parent.RemoveChild(rows[i]), rows[i - 1]);
    // Keeps the list in step with the document, as the next turn uses rows[i - 1] as its insertion
    // point.
    std::swap(rows[i], rows[i - 1]);
    selected[i - 1] = true;
    selected[i] = false;
  }
}

void MoveStatusesDown(const TXMLNode& subdomain, std::vector<bool>& selected) {
  std::vector<TXMLNode> rows = ShownStatuses(subdomain);
  // The mirror image, from the bottom up. With three rows i takes the values 1 and 0, so i + 1
  // stays in range; with fewer than two rows the loop does not run. Flags 1,1,0 become 1,0,1 and
  // then 0,1,1.
  for (size_t i = rows.size() >= 2 ? rows.size() - 1 : 0; i-- > 0;) {
    if (i + 1 >= selected.size() || !selected[i] || selected[i + 1]) continue;
    const TXMLNode parent = rows[i].ParentNode();
    // Lifting the lower row above the selected one gives the same result as moving the selected
    // row down, and needs no look at what follows.
    parent.InsertBefore(parent.RemoveChild(rows[i + 1]), rows[i]);
    std::swap(rows[i], rows[i + 1]);
    selected[i + 1] = true;
    selected[i] = false;
  }
}

void RenumberSortOrders(const TXMLNode& subdomain) {
  if (const TXMLNode classes = Child(subdomain, "subdomainclasses")) {
    // The list element itself gets a sort order too, as the single entry of its own list, so it
    // always becomes 1.
    Renumber({classes});
    RenumberTree(classes);
  }
  Renumber(ShownStatuses(subdomain));
}

// ---- The four dialogs -----------------------------------------------------------------------------

int ClassSettingIndex(const std::string& value) {
  // Missing, unreadable or out-of-range values fall back to 2, so the result is a valid index from
  // 0 to 2: "1" gives 1, "7" gives 2.
  const int index = StrToIntDef(value, 2);
  return index >= 0 && index <= 2 ? index : 2;
}

TClassProperties LoadClassProperties(const std::string& xml) {
  const TXMLNode element = ElementOrTemplate(xml, "subdomainclass");
  TClassProperties properties;
  properties.Name = element.GetAttribute("name");
  properties.Description = Description(element);
  properties.AdminSetting = ClassSettingIndex(element.GetAttribute("adminsetting"));
  properties.BidderSetting = ClassSettingIndex(element.GetAttribute("biddersetting"));
  properties.EventSetting = ClassSettingIndex(element.GetAttribute("eventsetting"));
  return properties;
}

std::string ClassPropertiesXml(const std::string& xml, const TClassProperties& properties) {
  // Through the DOM, so every value written is escaped and the children stay as they were.
  const TXMLNode element = ElementOrTemplate(xml, "subdomainclass");
  element.SetAttribute("name", properties.Name);
  element.SetAttribute("description", StoredDescription(properties.Description));
  element.SetAttribute("adminsetting", IntToStr(properties.AdminSetting));
  element.SetAttribute("biddersetting", IntToStr(properties.BidderSetting));
  element.SetAttribute("eventsetting", IntToStr(properties.EventSetting));
  // Set whether or not a value changed, so the caller should ask for this text only once the
  // dialog is accepted.
  element.SetAttribute("modified", "true");
  return element.Xml();
}

TCategoryProperties LoadCategoryProperties(const std::string& xml) {
  const TXMLNode element = ElementOrTemplate(xml, "subdomaincategory");
  return {element.GetAttribute("name"), Description(element)};
}

std::string CategoryPropertiesXml(const std::string& xml, const TCategoryProperties& properties) {
  const TXMLNode element = ElementOrTemplate(xml, "subdomaincategory");
  // Only these attributes are written, so identifiers, sort order and nested categories in the
  // given XML are carried through to the result.
  element.SetAttribute("name", properties.Name);
  element.SetAttribute("description", StoredDescription(properties.Description));
  element.SetAttribute("modified", "true");
  return element.Xml();
}

TStatusProperties LoadStatusProperties(const std::string& xml) {
  const TXMLNode element = ElementOrTemplate(xml, "eventstatus");
  return {element.GetAttribute("name"), element.GetAttribute("ispublished") == "1",
          element.GetAttribute("isclosed") == "1"};
}

std::string StatusPropertiesXml(const std::string& xml, const TStatusProperties& properties) {
  const TXMLNode element = ElementOrTemplate(xml, "eventstatus");
  element.SetAttribute("name", properties.Name);
  element.SetAttribute("ispublished", properties.Published ? "1" : "0");
  element.SetAttribute("isclosed", properties.Closed ? "1" : "0");
  element.SetAttribute("modified", "true");
  return element.Xml();
}

TAdvancedPasswordSettings LoadAdvancedPasswordSettings(const std::string& subdomainXml) {
  const TXMLNode subdomain = LoadXML(subdomainXml);
  TAdvancedPasswordSettings settings;
  // Stored values outside the limits are pulled to the nearest one: a length of 3 is shown as 5,
  // and a missing one is 5 as well.
  settings.MinimumLength = std::clamp(IntOf(subdomain, "minpasswordlength", 5), 5, 9999);
  settings.History = std::clamp(IntOf(subdomain, "differentpasswordcount", 1), 1, 9999);
  settings.Sox = subdomain.GetAttribute("sarboxpasswordcomplexityrequirementenabled") == "1";
  settings.UserNameGenerationType = std::clamp(IntOf(subdomain, "usernamegenerationtypeid", 0), 0, 1);
  settings.PasswordGenerationType = std::clamp(IntOf(subdomain, "passwordgenerationtypeid", 0), 0, 2);
  return settings;
}

std::string AdvancedPasswordSettingsXml(const std::string& subdomainXml, const TAdvancedPasswordSettings& settings) {
  // Checked before anything is built, so a refused combination yields no result text and the
  // caller's XML is unchanged.
  if (settings.Sox && settings.PasswordGenerationType == 2) throw EQuarnelError(Text(SErrorNotSoxCompliant));
  const TXMLNode subdomain = LoadXML(subdomainXml);
  subdomain.SetAttribute("minpasswordlength", IntToStr(std::clamp(settings.MinimumLength, 5, 9999)));
  subdomain.SetAttribute("differentpasswordcount", IntToStr(std::clamp(settings.History, 1, 9999)));
  subdomain.SetAttribute("sarboxpasswordcomplexityrequirementenabled", settings.Sox ? "1" : "0");
  subdomain.SetAttribute("usernamegenerationtypeid", IntToStr(settings.UserNameGenerationType));
  subdomain.SetAttribute("passwordgenerationtypeid", IntToStr(settings.PasswordGenerationType));
  return subdomain.Xml();
}

// Carries the dialog's result over to the live element. The dialog worked on a copy, so just these
// five attributes are copied and other edits made to the subdomain meanwhile survive. One that is
// empty or absent in the result is removed from the subdomain.
void ApplyAdvancedPasswordSettings(const TXMLNode& subdomain, const std::string& resultXml) {
  const TXMLNode result = LoadXML(resultXml);
  for (const char* name : {"minpasswordlength", "differentpasswordcount", "sarboxpasswordcomplexityrequirementenabled",
                           "usernamegenerationtypeid", "passwordgenerationtypeid"})
    Put(subdomain, name, result.GetAttribute(name));
}
