/*
 * Decides which workspace commands and drops are allowed, builds the request texts for the service
 * and applies its replies to the XML trees. Sending is left to the caller: a builder returns the
 * text, and an apply function later takes the reply's root. Replies to remove and paste are
 * matched by position, the first answer belonging to the first element sent, so builder and apply
 * function must walk the same elements in the same order. Refusals raise EQuarnelError, and tree
 * changes are made in place on the nodes passed in.
 */
#include "client/suppliers/UnitCompanyCommands.h"

#include <algorithm>
#include <charconv>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

using K = TWorkspaceNodeKind;

std::string Tr(const char* literal) { return Translate("TFrameCompaniesAndUsers", literal); }

// The namespace is declared on the root because the qn prefix in the name could not be parsed
// without it.
TXMLNode NewRequest(const char* name) {
  TXMLNode root = LoadXML(std::string("<") + name + " " + QnNamespaceDeclaration + "/>");
  EnsureQnSelection(root);
  return root;
}

// Text and comments are skipped so that they cannot shift the positions by which answers are
// matched. A null node gives an empty list, which makes a missing reply count as one without
// answers.
std::vector<TXMLNode> Elements(const TXMLNode& node) {
  std::vector<TXMLNode> result;
  if (!node) return result;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) result.push_back(child);
  return result;
}

// The clipboard children a paste sends, in order: companies and folders.
std::vector<TXMLNode> PastedElements(const TXMLNode& clipboardRoot) {
  // PasteRequest and ApplyPasteReply both take their elements from here; a filter changed in just
  // one of them would pair answers with the wrong elements.
  std::vector<TXMLNode> result;
  for (const TXMLNode& child : Elements(clipboardRoot))
    if (child.NodeName() == "qn:company" || child.NodeName() == "qn:companycategory") result.push_back(child);
  return result;
}

// The walk starts at the node itself, so a node counts as containing itself.
bool Contains(const TXMLNode& ancestor, const TXMLNode& node) {
  for (TXMLNode p = node; p; p = p.ParentNode())
    if (p == ancestor) return true;
  return false;
}

}  // namespace

bool IsClassificationKind(TWorkspaceNodeKind kind) {
  return kind == K::wnClassRoot || kind == K::wnClass || kind == K::wnClassCategory;
}

// The root category counts as a folder here, which lets it take drops, while Paste and
// RemoveFromCategory test for wnFolder and so leave it out.
bool IsFolderKind(TWorkspaceNodeKind kind) { return kind == K::wnRootCategory || kind == K::wnFolder; }

// Some flags are built from earlier ones: DeleteFromDatabase from DeleteOptions, ExportToXML from
// EmailUsers, and both audit logs from EditProperties. Keep that order when adding commands. A
// flag whose focus branch is not reached keeps the default of the struct.
TWorkspaceEnables WorkspaceEnables(const TWorkspaceState& s) {
  // Without a permission callback every permission counts as denied.
  const auto has = [&](int permission) { return s.HasPermission && s.HasPermission(permission); };
  const bool list = s.Focus == TWorkspaceFocus::wfList;
  const bool users = s.Focus == TWorkspaceFocus::wfUsers;
  const bool tree = s.Focus == TWorkspaceFocus::wfTree;
  const bool rows = s.SelectedRows > 0;
  // Only the first selected row has to be a company; folders may follow it in the selection.
  const bool companyFirst = list && rows && s.FirstSelectedIsCompany;
  TWorkspaceEnables e;
  e.NewCategory = IsFolderKind(s.Node);
  if (list)
    e.Rename = s.SelectedRows == 1 && s.SingleSelectedIsCategory;
  else if (tree)
    e.Rename = s.Node == K::wnFolder;
  // Search results can be copied from but not cut from.
  e.Cut = companyFirst && s.Node != K::wnSearchResults && s.CanEditSelection;
  e.Copy = companyFirst && s.CanEditSelection;
  // The classification root and its classes have nothing to send and no page to receive.
  e.Paste = !s.ClipboardEmpty && (s.Node == K::wnFolder || s.Node == K::wnClassCategory);
  e.RemoveFromCategory = list && (s.Node == K::wnFolder || s.Node == K::wnClassCategory) && s.AnySelectedCompany &&
                         s.CanEditSelection;
  // Either permission is enough, as the kind of company is not yet known at this point.
  e.NewCompany = s.Node != K::wnNone && s.Node != K::wnDashboard && (has(501) || has(502));
  // The focus is not tested, so the command stays available while the user works in the users list
  // of the one selected company.
  e.NewUser = s.SelectedRows == 1 && s.SelectedCompanies == 1 && s.CanEditSelection;
  if (list)
    e.EditProperties = s.SelectedRows == 1 && s.FirstSelectedIsCompany && s.CanEditSelection;
  else if (users)
    e.EditProperties = s.SelectedUsers == 1 && s.CanEditSelection && s.CanGrantSelectedUser;
  if (list)
    e.DeleteOptions = rows && s.CanEditSelection;
  else if (users)
    e.DeleteOptions = s.SelectedUsers > 0 && s.CanEditSelection;
  else if (tree)
    e.DeleteOptions = s.Node == K::wnFolder || s.Node == K::wnSavedSearch;
  // Its shortcut works without the menu: it needs what the menu needs.
  e.DeleteFromDatabase = e.DeleteOptions && (!tree || s.Node == K::wnFolder);
  // A saved search in the tree turns on DeleteOptions but not DeleteFromDatabase, which in the
  // tree is for folders; this flag covers it instead.
  e.DeleteSavedSearch = tree && s.Node == K::wnSavedSearch;
  e.MergeCompanies = list && s.SelectedRows == 1 && s.FirstSelectedIsCompany && has(519) && s.Mode == 0;
  e.CompareCompanies = companyFirst;
  e.AssignProfile = rows && has(1401) && has(1405) && s.EverySelectedIsEnabledCompany;
  e.EmailUsers = (list && rows) || (users && s.SelectedUsers > 0);
  e.ExportSelectedCompanyCSV = companyFirst;
  e.ExportUserCSV = users && s.SelectedUsers > 0;
  e.ExportToXML = e.EmailUsers;
  e.ToggleInactive = s.Node != K::wnNone && s.Node != K::wnDashboard;
  // One matching type is enough: a selection with sponsors and bidders passes with 501 alone.
  const bool typeRight = (s.Sponsors && has(501)) || (s.Bidders && has(502));
  if (users)
    e.ViewAuditLog = s.SelectedUsers == 1 && e.EditProperties && typeRight;
  else if (list)
    e.ViewAuditLog = s.SelectedRows == 1 && s.SelectedCompanies == 1 && e.EditProperties && typeRight;
  // 502, 114 and 208 are needed in every case. A bidder then passes, whereas a sponsor also needs
  // 501 and 505.
  e.ViewUserActivityAuditLog = users && s.SelectedUsers == 1 && has(502) && has(114) && has(208) && e.EditProperties &&
                               (s.Bidders || (s.Sponsors && has(501) && has(505)));
  e.PermissionsAndRoles = has(505);
  e.ProfileAdministration = has(1404);
  e.SupplierNetwork = has(520);
  return e;
}

// ---- Drag and drop -------------------------------------------------------------------------------

bool AcceptsDragFromList(const TDragFromList& d) {
  if (!IsFolderKind(d.Target) || d.TargetIsSelectedNode || d.FolderRowOntoItself) return false;
  // Rows from a classification, the search results or a saved search may go into a folder but not
  // onto the root category.
  if (d.Target == K::wnRootCategory && (IsClassificationKind(d.Selected) || d.Selected == K::wnSearchResults ||
                                        d.Selected == K::wnSavedSearch))
    return false;
  return true;
}

bool AcceptsDragFromTree(const TDragFromTree& d) {
  // A folder dropped below itself would form a loop, and one dropped on its present parent would
  // not move.
  if (d.SameNode || d.TargetBelowDragged || d.TargetIsParent) return false;
  return d.Dragged == K::wnFolder && IsFolderKind(d.Target);
}

TDropMenu DropMenuFromList(TWorkspaceNodeKind selected, TWorkspaceNodeKind target, bool allCompanyRows) {
  TDropMenu menu;
  // Nothing is copied to the root category, and rows leaving it for a folder can only be moved.
  // Folder to folder thus offers both choices, root to folder only the move, and root to a
  // classification category only the copy.
  menu.Copy = target != K::wnRootCategory && !(selected == K::wnRootCategory && !IsClassificationKind(target));
  // A classification takes companies alone, so one folder among the rows rules out the copy.
  if (IsClassificationKind(target) && !allCompanyRows) menu.Copy = false;
  // A move stays on its own side, folders to folders or classification to classification; crossing
  // over can at most copy.
  menu.Move = (IsFolderKind(selected) && !IsClassificationKind(target)) ||
              (IsClassificationKind(selected) && IsClassificationKind(target));
  return menu;
}

TDropMenu DropMenuFromTree() { return {true, false}; }

// ---- Category folders ----------------------------------------------------------------------------

TXMLNode AddNewCategoryElement(const TXMLNode& parent, const std::string& parentId, const std::string& name) {
  EnsureQnSelection(parent);
  const TXMLNode first = parent.FirstChild();
  // The namespace is passed explicitly, since a prefix in the name does not bind one by itself.
  TXMLNode element = parent.OwnerDocument().CreateElement("qn:companycategory", "quarnel-node-2.2");
  // The new folder goes in front of the existing children; an empty parent has no first child to
  // insert before, so it is appended.
  element = first ? parent.InsertBefore(element, first) : parent.AppendChild(element);
  element.SetAttribute("parentid", parentId);
  element.SetAttribute("name", name);
  return element;
}

std::string CategorySaveRequest(const TXMLNode& element) {
  // The shallow clone sends the folder's own attributes without its companies and subfolders. The
  // attribute is removed from the clone, so the element in the tree keeps it.
  const TXMLNode copy = element.CloneNode(false);
  copy.RemoveAttribute("received");
  return copy.Xml();
}

TXMLNode ApplyCategorySaveReply(const TXMLNode& element, const TXMLNode& replyRoot) {
  // Checked before the tree is touched, so a wrong reply leaves the element as it was.
  if (!replyRoot || replyRoot.NodeName() != "qn:companycategory" || replyRoot.GetAttribute("categoryid").empty())
    throw EQuarnelError("The service did not return the saved category.");
  // The reply takes the element's place in the tree, so callers must go on with the returned node.
  // An element without a parent has no place to fill, and the reply itself is returned.
  const TXMLNode fresh = element.ParentNode() ? ReplaceNode(element, replyRoot) : replyRoot;
  EnsureQnSelection(fresh);
  return fresh;
}

// Only direct subfolders block the delete; companies in the folder do not.
void CheckCategoryDeletable(const TXMLNode& element) {
  for (const TXMLNode& child : Elements(element))
    if (child.NodeName() == "qn:companycategory") throw EQuarnelError(Tr(SErrorHasChildren));
}

std::string DeleteCategoryRequest(const std::string& categoryId, const std::string& caption) {
  const TXMLNode request = NewRequest("qn:deletecategory");
  request.SetAttribute("categoryid", categoryId);
  request.SetAttribute("name", caption);
  return request.Xml();
}

// ---- Clipboard, remove, paste ----------------------------------------------------------------------

std::string CopyText(const std::string& categoryId, const std::vector<TXMLNode>& elements) {
  const TXMLNode copy = LoadXML("<copy/>");
  copy.SetAttribute("categoryid", categoryId);
  // The elements are imported deep into the new document, so the originals stay where they are.
  for (const TXMLNode& element : elements) copy.AppendChild(copy.OwnerDocument().ImportNode(element, true));
  return copy.Xml();
}

std::string RemoveFromCategoryRequest(bool classification, const std::string& id, const std::vector<TXMLNode>& companies) {
  // Both variants list the companies alike and differ only in the root's name and the attribute
  // that carries the id.
  const TXMLNode request = NewRequest(classification ? "qn:classifycompanies" : "qn:categorize");
  request.SetAttribute(classification ? "subdomaincategoryid" : "categoryid", id);
  for (const TXMLNode& company : companies) {
    const TXMLNode remove = AppendElement(request, "qn:removecompany");
    remove.SetAttribute("categoryvalueid", company.GetAttribute("categoryvalueid"));
    remove.SetAttribute("companyid", company.GetAttribute("companyid"));
  }
  return request.Xml();
}

// The result runs parallel to the companies. With three sent and two answers the third stays
// false, and its row should be kept.
std::vector<bool> ApplyRemoveReply(const std::vector<TXMLNode>& companies, const TXMLNode& replyRoot,
                                   const TXMLNode& rootCategory) {
  std::vector<bool> removed(companies.size(), false);
  const std::vector<TXMLNode> answers = Elements(replyRoot);
  const size_t count = std::min(companies.size(), answers.size());
  for (size_t i = 0; i < count; ++i) {
    const TXMLNode& company = companies[i];
    // An answer that names another company removes nothing.
    const std::string answered = answers[i].GetAttribute("companyid");
    if (!answered.empty() && answered != company.GetAttribute("companyid")) continue;
    // A company the answer reports as not categorized moves under the root category; otherwise it
    // only leaves its present parent.
    if (answers[i].GetAttribute("categorized") == "false" && rootCategory) {
      // Within one document the append already moves the node, and detaching it afterwards would
      // take it out of the root again. A company from another document is detached separately. The
      // comparison is made first because the append may change the owner.
      const bool sameDocument = company.OwnerDocument() == rootCategory.OwnerDocument();
      rootCategory.AppendChild(company);
      if (!sameDocument) company.Detach();
    } else {
      company.Detach();
    }
    removed[i] = true;
  }
  return removed;
}

// Compares ids and not nodes, because the clipboard is a document of its own. The walk starts at
// the target: pasting folder 12 into folder 15 below it checks 15, then finds 12 and gives true.
bool PasteWouldNestFolderInItself(const TXMLNode& clipboardRoot, const TXMLNode& targetElement) {
  for (const TXMLNode& child : PastedElements(clipboardRoot)) {
    if (child.NodeName() != "qn:companycategory") continue;
    const std::string id = child.GetAttribute("categoryid");
    // An empty id would match any ancestor that has no categoryid.
    if (id.empty()) continue;
    for (TXMLNode p = targetElement; p && p.NodeType() == NODE_ELEMENT; p = p.ParentNode())
      if (p.NodeName() == "qn:companycategory" && p.GetAttribute("categoryid") == id) return true;
  }
  return false;
}

std::string PasteRequest(const TXMLNode& clipboardRoot, const std::string& categoryId, const std::string& classesXml) {
  TXMLNode request;
  // A classes text selects the classification request, and the category id is then ignored.
  if (!classesXml.empty()) {
    request = NewRequest("qn:classifycompanies");
    request.AppendChild(request.OwnerDocument().ImportNode(LoadXML(classesXml), true));
  } else {
    request = NewRequest("qn:categorize");
    request.SetAttribute("categoryid", categoryId);
  }
  // One element goes out per pasted child, in clipboard order; ApplyPasteReply counts on that.
  for (const TXMLNode& child : PastedElements(clipboardRoot)) {
    if (child.NodeName() == "qn:company")
      AppendElement(request, "qn:insertcompany").SetAttribute("companyid", child.GetAttribute("companyid"));
    else
      AppendElement(request, "qn:movecategory").SetAttribute("categoryid", child.GetAttribute("categoryid"));
  }
  return request.Xml();
}

// Changes the tree only for answers whose kind fits the element sent at the same position. The
// counts cover changes actually made, so skipped answers do not appear in them.
TPasteOutcome ApplyPasteReply(const TXMLNode& clipboardRoot, const TXMLNode& replyRoot, const TXMLNode& receiving,
                              const TXMLNode& rootCategory, bool classification) {
  TPasteOutcome outcome;
  EnsureQnSelection(clipboardRoot);
  if (rootCategory) EnsureQnSelection(rootCategory);
  const std::vector<TXMLNode> sent = PastedElements(clipboardRoot);
  const std::vector<TXMLNode> answers = Elements(replyRoot);
  const size_t count = std::min(sent.size(), answers.size());
  for (size_t i = 0; i < count; ++i) {
    const TXMLNode& answer = answers[i];
    if (answer.NodeName() == "qn:insertcompany" && sent[i].NodeName() == "qn:company") {
      if (answer.GetAttribute("processed") == "false") continue;
      const std::string id = answer.GetAttribute("companyid");
      // The company is looked up by the id in the answer, not by its position, so an id that is
      // not on the clipboard adds nothing.
      const TXMLNode copied = clipboardRoot.SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(id) + "]");
      if (!copied || !receiving) continue;
      // A copy is imported so that the clipboard stays whole for another paste.
      receiving.AppendChild(receiving.OwnerDocument().ImportNode(copied, true));
      ++outcome.CompaniesAdded;
      // The root category directly holds companies without a folder, so one that has just been
      // given a folder is removed there. This is skipped when the root is itself the receiver, or
      // the company just added would be removed again. Pasting into a classification leaves the
      // root as it is.
      if (answer.GetAttribute("categorized") != "true" && !classification && rootCategory && rootCategory != receiving)
        RemoveNode(rootCategory, "qn:company[@companyid = " + XPathStringLiteral(id) + "]");
    } else if (answer.NodeName() == "qn:movecategory" && sent[i].NodeName() == "qn:companycategory") {
      const std::string id = sent[i].GetAttribute("categoryid");
      if (id.empty() || !rootCategory || !receiving) continue;
      // The folder moved is the one in the live tree, found at any depth, together with its
      // present contents; the clipboard copy serves only for its id.
      const TXMLNode folder =
          rootCategory.SelectSingleNode(".//qn:companycategory[@categoryid = " + XPathStringLiteral(id) + "]");
      // Also covers a folder pasted into itself, since Contains accepts the same node. Appending
      // it below itself would break the tree.
      if (!folder || Contains(folder, receiving)) continue;
      receiving.AppendChild(folder);
      ++outcome.FoldersMoved;
    }
  }
  return outcome;
}

std::string UncategorizeRequest(const std::string& clipboardText) {
  const TXMLNode request = NewRequest("qn:uncategorize");
  // The whole clipboard document becomes one child of the request, so the text must be well-formed
  // XML.
  request.AppendChild(request.OwnerDocument().ImportNode(LoadXML(clipboardText), true));
  return request.Xml();
}

// ---- Deletes ---------------------------------------------------------------------------------------

std::string DeleteCompanyRequest(const std::string& companyId) {
  const TXMLNode request = NewRequest("qn:deletecompany");
  request.SetAttribute("companyid", companyId);
  return request.Xml();
}

std::string DeleteUserRequest(const std::string& userId) {
  const TXMLNode request = NewRequest("qn:deleteuser");
  request.SetAttribute("userid", userId);
  return request.Xml();
}

std::vector<int> PlanCompanyListDelete(const std::vector<TDeleteRow>& rows, const std::string& ownCompanyId,
                                       const std::function<bool(const std::string& caption)>& confirm) {
  // All rows are checked for the user's own company before the first question, so nobody confirms
  // deletes that are then refused.
  for (const TDeleteRow& row : rows)
    if (row.IsCompany && !ownCompanyId.empty() && row.Element.GetAttribute("companyid") == ownCompanyId)
      throw EQuarnelError(Tr(SErrorCannotDeleteSelf));
  std::vector<int> noted;
  // The plan is all or nothing: with row 0 confirmed and row 1 declined the result is empty.
  // Folders are not asked about but raise when they have subfolders, and a row that is neither
  // company nor folder also empties the plan.
  for (size_t i = 0; i < rows.size(); ++i) {
    const TDeleteRow& row = rows[i];
    if (row.IsCategory) {
      CheckCategoryDeletable(row.Element);
    } else if (!row.IsCompany || !confirm(row.Caption)) {
      return {};
    }
    noted.push_back(static_cast<int>(i));
  }
  return noted;
}

void CheckUsersDeletable(const std::vector<TXMLNode>& users, const std::string& ownUserId) {
  // An empty own id switches the check off, as it would otherwise match users without an id.
  for (const TXMLNode& user : users)
    if (!ownUserId.empty() && user.GetAttribute("userid") == ownUserId) throw EQuarnelError(Tr(SErrorCannotDeleteSelf));
}

// ---- Exports ---------------------------------------------------------------------------------------

std::string SelectionExportXml(bool users, const std::vector<TXMLNode>& elements) {
  const TXMLNode root = NewRequest(users ? "qn:users" : "qn:companies");
  // Imported deep as copies, so the selected elements remain in their own trees.
  for (const TXMLNode& element : elements) root.AppendChild(root.OwnerDocument().ImportNode(element, true));
  return root.Xml();
}

std::string CommaList(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) {
    if (!text.empty()) text += ",";
    text += id;
  }
  return text;
}

long long DashboardLinkId(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // The whole text must be a number: parsing 12a stops after 12 and is refused, as are a leading
  // blank, a plus sign and a value too large for long long. A minus sign is accepted.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) throw EQuarnelError("The link names no valid id: \"" + text + "\".");
  return value;
}

TXMLNode EmailToUsers(int templateType, const std::vector<TXMLNode>& users) {
  const TXMLNode email = NewRequest("qn:email");
  email.SetAttribute("emailtemplatetypeid", std::to_string(templateType));
  // Created with the first address found, so an email whose users all lack one has no recipients
  // element at all.
  TXMLNode recipients;
  for (const TXMLNode& user : users) {
    const std::string address = user.GetAttribute("email");
    if (address.empty()) continue;
    if (!recipients) recipients = AppendElement(email, "qn:recipients");
    const TXMLNode recipient = AppendElement(recipients, "qn:recipient");
    // Blind copies keep the recipients from seeing each other's addresses.
    recipient.SetAttribute("type", "bcc");
    recipient.SetAttribute("address", address);
    for (const char* name : {"userid", "firstname", "lastname", "companyname"})
      recipient.SetAttribute(name, user.GetAttribute(name));
  }
  return email;
}
