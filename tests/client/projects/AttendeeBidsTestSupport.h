#pragma once
// A project for the preliminary-bid grid's tests, with every lot kind the grid treats apart.

#include <string>

#include "platform/rtl/SysUtils.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace attendee_bids_test {

inline std::string Attendee(int id, int role, const std::string& name, const std::string& extra = {}) {
  return "<qn:attendee eventattendeeid=\"" + IntToStr(id) + "\" userid=\"" + IntToStr(500 + id) +
         "\" isenabled=\"1\" companyname=\"" + name + "\">" + permission_test::PermissionsXml(55, 1, role, 500 + id, {}, false, false) +
         extra + "</qn:attendee>";
}

// Lots: 1 standard with a start price, 2 ItemBid (5 x Small, 2 x Large), 3 at rate 2, 4 a
// Pakkor package over 1 and 3 at rate 2, 5 Lumora, 6 standard. Northwind (71) has a stored bid
// on 1 and 3 and is excluded from 6; Harbor (72, a 10 % Wexel factor) has no bids; Lakeside (73)
// holds 1204; Quiet Co (75) lacks 1205.
inline std::string ProjectXml(const std::string& eventAttributes = {}) {
  return "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"640\" havebidspublished=\"0\" " +
         eventAttributes +
         "><qn:lotgroups><qn:lotgroup internallotgroupid=\"6401\" starttime=\"2026-12-15T08:00:00\">"
         "<qn:lot internallotid=\"641\" lotid=\"1\" lottypeid=\"1\" name=\"Cartons\" significantdigits=\"2\" "
         "startprice=\"100\" currencysymbol=\"$\" currencybeforeamount=\"1\"><qn:bidhistory>"
         "<qn:bid bidid=\"9001\" eventattendeeid=\"71\" internallotid=\"641\" bidamount=\"200\" "
         "biddatetime=\"2026-12-15T09:00:00\" ispublished=\"0\"/></qn:bidhistory></qn:lot>"
         "<qn:lot internallotid=\"642\" lotid=\"2\" lottypeid=\"2\" name=\"Boxes\" significantdigits=\"2\" "
         "currencysymbol=\"$\" currencybeforeamount=\"1\"><qn:items>"
         "<qn:item internalitemid=\"6421\" itemid=\"1\" name=\"Small\" quantity=\"5\" pricedper=\"1\"/>"
         "<qn:item internalitemid=\"6422\" itemid=\"2\" name=\"Large\" quantity=\"2\" pricedper=\"1\"/>"
         "</qn:items></qn:lot>"
         "<qn:lot internallotid=\"643\" lotid=\"3\" lottypeid=\"1\" name=\"Wrap\" significantdigits=\"2\" "
         "exchangerate=\"2\" currencycode=\"EUR\"><qn:bidhistory><qn:bid bidid=\"9002\" eventattendeeid=\"71\" "
         "internallotid=\"643\" bidamount=\"50\" biddatetime=\"2026-12-15T09:00:00\" ispublished=\"0\"/>"
         "</qn:bidhistory></qn:lot>"
         "<qn:lot internallotid=\"644\" lotid=\"4\" lottypeid=\"3\" package=\"true\" name=\"Pakkor\" "
         "significantdigits=\"2\" exchangerate=\"2\">"
         "<qn:metalots><qn:metalot internallotid=\"641\"/><qn:metalot internallotid=\"643\"/></qn:metalots></qn:lot>"
         "<qn:lot internallotid=\"645\" lotid=\"5\" lottypeid=\"4\" package=\"true\" name=\"Lumora\">"
         "<qn:metalots><qn:metalot internallotid=\"641\"/></qn:metalots></qn:lot>"
         "<qn:lot internallotid=\"646\" lotid=\"6\" lottypeid=\"1\" name=\"Tape\" significantdigits=\"2\"/>"
         "</qn:lotgroup></qn:lotgroups><qn:attendees>" +
         Attendee(71, 11, "Northwind", "<qn:exclude internallotid=\"646\"/>") + Attendee(72, 11, "Harbor") +
         Attendee(73, 10, "Lakeside") + Attendee(75, 12, "Quiet Co") +
         "</qn:attendees><qn:eventwexels><qn:wexelgroup><qn:attendeewexel eventattendeeid=\"72\" ispercent=\"1\" "
         "factor=\"0.1\"/></qn:wexelgroup></qn:eventwexels></qn:event>";
}


// Roles 10 (with 1204), 11 (a bidder) and 12 (without 1205) of the attendees above.
inline void ServeAttendeeRoles(TLocalService& service) {
  using namespace permission_test;
  service.SetAnswer("permissionroles", RolesXml({{10, 1, 1, {{11, Bits({3, 4})}}},
                                                 {11, 1, 1, {{11, Bits({4})}}},
                                                 {12, 1, 1, {{11, 0}}}}));
  service.SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
}

}  // namespace attendee_bids_test
