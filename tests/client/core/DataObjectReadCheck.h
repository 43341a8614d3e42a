#pragma once
// The drop check of the sample's objects: what the stand-in sent, and the data objects a read went
// through. An element no object stands on, or an attribute no property of its object reads (or
// whose text its property cannot take), is what the program would silently drop.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "platform/xml/XmlDom.h"

namespace data_object_read {

// What the service sent (taken before the read: reading makes missing parts with their own
// marks and temporary keys), and the objects the read went through, each on its element.
class TReadObjects {
public:
  explicit TReadObjects(const TXMLNode& root) : FRoot(root) { Take(root); }
  void Add(TQVDataObject& object) { FObjects.push_back(&object); }
  // An element that holds the items of a list its parent's object reads (a list stands on no
  // element of its own); its attributes are not read.
  void AddContainer(const TXMLNode& element) { FContainers.push_back(element); }

  // Every element the service sent that no object stands on, and every attribute it sent that
  // its object did not read or cannot take, as "path: what".
  std::vector<std::string> Dropped() const {
    std::vector<std::string> findings;
    Walk(FRoot, FRoot.NodeName(), findings);
    return findings;
  }

private:
  void Take(const TXMLNode& element) {
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const TXMLNode& attribute : element.Attributes()) {
      const std::string name = attribute.NodeName();
      if (name != "xmlns" && name.rfind("xmlns:", 0) != 0) attributes.emplace_back(name, attribute.NodeValue());
    }
    FSent.emplace_back(element, std::move(attributes));
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT) Take(child);
  }
  const TQVDataObject* ObjectOn(const TXMLNode& element) const {
    for (const TQVDataObject* object : FObjects)
      if (const auto* parser = dynamic_cast<const TQVDataParserMSXML*>(&object->Parser()))
        if (parser->GetNode().IsSameNode(element)) return object;
    return nullptr;
  }
  void Walk(const TXMLNode& element, const std::string& path, std::vector<std::string>& findings) const {
    const auto sent = std::find_if(FSent.begin(), FSent.end(), [&](const auto& entry) { return entry.first.IsSameNode(element); });
    if (sent == FSent.end()) return;  // made by the read
    const TQVDataObject* object = ObjectOn(element);
    const bool container = std::any_of(FContainers.begin(), FContainers.end(),
                                       [&](const TXMLNode& held) { return held.IsSameNode(element); });
    if (!object && !container) {
      findings.push_back(path + ": no data object reads this element");
      return;
    }
    for (const auto& [name, value] : sent->second) {
      TQVProperty* property = object ? object->Properties().FindProperty(name) : nullptr;
      if (!property) {
        findings.push_back(path + "/@" + name + ": not read");
        continue;
      }
      // A value its property cannot take is lost all the same.
      try {
        property->GetAsSQL();
      } catch (const std::exception&) {
        findings.push_back(path + "/@" + name + ": \"" + value + "\" is no value of its kind");
      }
    }
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT) Walk(child, path + "/" + child.NodeName(), findings);
  }

  TXMLNode FRoot;
  std::vector<std::pair<TXMLNode, std::vector<std::pair<std::string, std::string>>>> FSent;
  std::vector<const TQVDataObject*> FObjects;
  std::vector<TXMLNode> FContainers;
};

// Every getter of the objects that many sample objects carry: rights and users.
inline void Read(TQVPermissionSetPermission& p, TReadObjects& read) {
  read.Add(p);
  p.GetPermissionSetID(), p.GetPermissionSubModuleID(), p.GetAccessPermissions(), p.GetAccessPermissionsMask();
  p.GetGrantPermissions(), p.GetGrantPermissionsMask();
}

inline void Read(TQVPermissions& p, TReadObjects& read) {
  read.Add(p);
  p.GetObjectID(), p.GetPermissionRoleID(), p.GetUserID(), p.GetPermissionModuleID();
  // The override set is read only where the service sent one.
  if (!p.GetXML().empty() && p.GetXML().find("permissionset") == std::string::npos) return;
  TQVPermissionSet& set = p.GetPermissionSet();
  read.Add(set);
  set.GetPermissionSetID(), set.GetPermissionModuleID(), set.GetPermissionUserTypeID();
  for (int i = 0; i < set.GetPermissionList().Count(); ++i)
    Read(dynamic_cast<TQVPermissionSetPermission&>(set.GetPermissionList().GetItem(i)), read);
}

inline void Read(TQVUser& user, TReadObjects& read) {
  read.Add(user);
  user.GetUserID(), user.GetCompanyID(), user.GetCompanyName(), user.GetEmail(), user.GetFirstName();
  user.GetLastName(), user.GetSubdomain(), user.GetTelephone(), user.GetNotes(), user.GetPermissionUserTypeID();
  user.GetReceived(), user.GetIsEnabled(), user.GetSupplierNetworkUserID(), user.GetAllowDuplicates();
  user.GetIsDuplicate(), user.GetDuplicateUserID();
  if (user.GetXML().find("permissions") != std::string::npos) Read(user.GetPermissions(), read);
}

}  // namespace data_object_read
