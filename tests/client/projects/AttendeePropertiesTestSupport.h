#pragma once
// The attendee properties tests' world: roles of both user types, an attendee with its user
// record, and a project with lots, other attendees and surveys.

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace attendee_test {

using permission_test::Bits;
using permission_test::TPerm;
using permission_test::TRole;
using projects_test::ErrorOf;
using projects_test::Qn;

constexpr uint32_t All = 0xFFFFFFFFu;

// Sponsor roles 10 (default), 11 (more than the granter may give), 12 (deleted), 13 (owner role
// that may grant everything); bidder roles 20 (bidder, 1205, default) and 21 (spectator, 1204);
// survey roles 30 (sponsor) and 31 (bidder, default); subdomain roles 1 (bidder user) and 2
// (sponsor user).
inline std::vector<TRole> Roles() {
  return {
      {10, 1, 0, {{5, Bits({0})}}, true},
      {11, 1, 0, {{5, Bits({0, 1})}}},
      {12, 1, 0, {{5, Bits({0})}}, false, true},
      {13, 1, 0, {{5, Bits({0}), All}, {11, 0, All}}},
      {20, 1, 1, {{11, Bits({4})}}, true},
      {21, 1, 1, {{11, Bits({3})}}},
      {30, 2, 0, {{6, Bits({0})}}},
      {31, 2, 1, {{12, Bits({0})}}, true},
      {1, 0, 1, {{11, All, All}, {10, Bits({0})}, {12, All}}},
      {2, 0, 0, {{5, All, All}, {11, All, All}, {6, All}}},
  };
}

// The user record of an attendee.
inline std::string UserXml(int userType, bool enabled = true) {
  return "<qn:user userid=\"900\" firstname=\"Ann\" lastname=\"Lee\" isenabled=\"" + std::string(enabled ? "1" : "0") +
         "\" permissionusertypeid=\"" + IntToStr(userType) + "\">" +
         permission_test::PermissionsXml(0, 0, userType == 1 ? 1 : 2, 900, {}, false, false) + "</qn:user>";
}

inline std::string AttendeeXml(const std::string& id, int role, int userType, const std::string& extra = {},
                               const std::string& children = {}, const std::string& userId = "900") {
  return "<qn:attendee " + Qn + " eventattendeeid=\"" + id + "\" userid=\"" + userId +
         "\" firstname=\"Ann\" lastname=\"Lee\" companyname=\"Lee &amp; Sons\" isenabled=\"1\" isowner=\"0\" "
         "ismessagemanager=\"0\" " +
         extra + ">" + permission_test::PermissionsXml(0, 1, role, 900, {}, false, false) + UserXml(userType) +
         children + "</qn:attendee>";
}

// A project with three lots, the current user (42, owner, role 13), a bidder (a2) and a
// spectator (a3), and one survey that the edited attendee a1 takes part in.
inline std::string ProjectXml(const std::string& eventAttributes = {}, const std::string& survey = {}) {
  auto other = [](const std::string& id, const std::string& user, int role, const std::string& last,
                  const std::string& extra) {
    return "<qn:attendee eventattendeeid=\"" + id + "\" userid=\"" + user + "\" firstname=\"F" + id +
           "\" lastname=\"" + last + "\" " + extra + ">" +
           permission_test::PermissionsXml(0, 1, role, 0, {}, false, false) + "</qn:attendee>";
  };
  const std::string type = eventAttributes.find("eventtype") == std::string::npos ? "eventtype=\"1\" " : "";
  return "<qn:event " + Qn + " internaleventid=\"77\" " + type + eventAttributes +
         "><qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"L1\" name=\"Copper\"/><qn:lot internallotid=\"L2\" "
         "name=\"Tin\"/></qn:lotgroup><qn:lotgroup><qn:lot internallotid=\"L3\" name=\"Zinc\"/></qn:lotgroup>"
         "</qn:lotgroups><qn:attendees>" +
         other("a0", "42", 13, "Owner", "isowner=\"1\"") + other("a2", "901", 20, "Bidder", "") +
         other("a3", "902", 21, "Watcher", "") + "<qn:attendee eventattendeeid=\"a1\" userid=\"900\"/>" +
         "</qn:attendees><qn:eventpackage><qn:questionnaires>" + survey + "</qn:questionnaires></qn:eventpackage></qn:event>";
}

// May grant bit 0 of sub-module 5 (not bit 1) and everything of the bidder sub-modules.
inline TXMLNode GranterSet() {
  return permission_test::QnElement(
      permission_test::SetXml("qn:permissionset", "s", 0, 0, {{5, All, Bits({0})}, {11, All, All}}));
}

}  // namespace attendee_test
