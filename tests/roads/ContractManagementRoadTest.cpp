// Roads through contract management on the sample subdomain: an approval rule written in its
// condition grid by mouse sends a new contract (its party chosen in the company picker) to the
// rule's approver, who signs in as herself and approves it; a sample contract's attendee removed
// and a party added in its properties; a party renamed and a supplier's attendee removed in two
// contracts at once; a contract read and tagged and a column hidden, kept for
// the next session; a search written in the search grid by mouse is saved, found again in the
// next session, and a run of it that the service fails shows its failure where the list's count
// stood, under the saved search's own breadcrumb; a supplier's own user added as a contract
// attendee with the suppliers' contract role.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"

namespace {

using user_driver::TUser;

constexpr const char* NewContract = "Cold-chain pallet wrap 2027";

class ContractManagementRoad : public user_driver::TUserRoad {
protected:
  static void OpenContractManagement(TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
  }

  // The list of the Inbox folder Packaging > Cartons and trays > Northern Europe.
  static void OpenNorthernEurope(TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("All Contracts");
    user.ExpandRow("Inbox");
    user.ExpandRow("Packaging");
    user.ExpandRow("Cartons and trays");
    user.ClickRow("Northern Europe");
  }

  // The one clause of a shown search grid: the field and the operator from their cells' lists,
  // the value typed into its cell.
  static void WriteClause(TUser& user, const std::string& field, const std::string& op, const std::string& value) {
    user.ClickCell("<click to select>", 3);
    user.ChooseListItem(field);
    user.ClickCell(field, 4);
    user.ChooseListItem(op);
    EXPECT_EQ(user.CellText(field, 4), op);
    user.ClickCell(field, 5);
    user.Type(value);
    user.Press("Return");
  }

  // The contract's page, found by a search: it lies in its creator's own contracts.
  // A sample contract found by the Inbox's quick search, its page shown.
  static constexpr const char* LabelPrinting = "Credit Pack Ltd. - label printing 2026";
  static void OpenLabelPrinting(TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("All Contracts");
    user.ClickRow("Inbox");
    user.TypeInto("Search:", "label printing");
    // The list filters itself a second after the last key and lets go of its selection then, so a
    // user picks the row once the status bar says the others are hidden (a slow build is slower).
    user.WaitForStatusText("hidden by filters");
    user.ClickRow(LabelPrinting);
    user.WaitForPageText("Contract Type\tMaster services agreement");
  }
  static void OpenNewContract(TUser& user) {
    OpenContractManagement(user);
    if (!user.TextShown("Add Search Criteria")) user.ChooseMenu({"View", "Search"});
    WriteClause(user, "Contract Name", "contains", "pallet wrap");
    user.Click("Execute");
    user.ClickRow(NewContract);
    user.WaitForPageText("Contract Type\tMaster services agreement");
  }
};

TEST_F(ContractManagementRoad, ANewContractGoesToTheApproverOfTheRuleWrittenByMouseWhoApprovesIt) {
  Session([](TUser& user) {
    OpenContractManagement(user);
    // The rule: contracts whose name contains "pallet wrap" need Ada Quist's approval.
    user.ChooseMenu({"File", "Contract Administration..."});
    user.WaitForWindow("Contract Administration");
    user.Click("Approvals");
    // The sample's two rules, read before a new one is added.
    user.WaitForRow("Contract Type equals \"Master services agreement\"");
    EXPECT_EQ(user.RowsShowing("Buyer Ltd (Tess Tester)"), 2);
    user.Click("New");
    user.WaitForWindow("Approval Rule Properties");
    WriteClause(user, "Contract Name", "contains", "pallet wrap");
    user.Click("...");
    user.WaitForWindow("Companies and Users");
    user.ClickRow("Buyer Ltd");
    user.ClickRow("Quist, Ada");
    user.Click("OK");
    user.WaitForWindowGone("Companies and Users");
    EXPECT_EQ(user.FieldText("User:"), "Buyer Ltd (Ada Quist)");
    user.Click("OK");
    user.WaitForWindowGone("Approval Rule Properties");
    user.WaitForRow("Contract Name contains \"pallet wrap\"");
    EXPECT_EQ(user.CellText("Contract Name contains \"pallet wrap\"", 1), "Buyer Ltd (Ada Quist)");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Administration");

    // The contract, with Atlas Freight as its party.
    user.ChooseMenu({"Edit", "New Contract..."});
    user.WaitForWindow("Contract Properties");
    user.Choose("Contract Type: *", "Master services agreement");
    user.TypeInto("Contract Name: *", NewContract);
    user.TypeInto("Contract Description:", "Stretch and pallet wrap for Iberia.");
    user.Click("Next >");
    user.WaitForRow("Buyer Ltd");
    user.Click("Add Party...");
    user.WaitForWindow("Companies and Users");
    user.ClickRow("Atlas Freight");
    user.Click("OK");
    user.WaitForWindowGone("Companies and Users");
    user.WaitForRow("Atlas Freight");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Properties");

    // Sent for approval from its page: it waits for the rule's approver.
    user.WaitForRow(NewContract);
    user.ClickRow(NewContract);
    user.WaitForPageText("Status\tDrafting");
    user.WaitForPageText("Contract Owner\tTess Tester");
    user.WaitForPageText("Contract Description\tStretch and pallet wrap for Iberia.");
    user.WaitForPageText("Atlas Freight\t(no attendees)");
    // A note from the page's link, then the submission.
    user.ClickPage("Add Note");
    user.WaitForWindow("Contract Note");
    user.TypeInto("Note", "Rates agreed with Atlas Freight.");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Note");
    user.WaitForPageText("Rates agreed with Atlas Freight.");
    user.ClickPage("Submit for Approval");
    user.WaitForPageText("Status\tApproval");
    user.WaitForPageText("Buyer Ltd (Ada Quist)");
  });
  // The approver signs in as herself.
  Session([](TUser& user) {
    user.ClickPage("Connection properties");
    user.WaitForWindow("Bidvane Connection Properties");
    user.TypeInto("User Name:", "aquist");
    user.TypeInto("Password:", "approve");
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Bidvane Connection Properties");
  });
  Session([](TUser& user) {
    user.WaitForPageText("User name\taquist");
    OpenNewContract(user);
    user.WaitForPageText("Status\tApproval");
    user.WaitForPageText("Atlas Freight\t(no attendees)");
    user.ClickPage("Approve");
    user.WaitForPageText("Status\tApproved");
  });
  Session([](TUser& user) {
    OpenNewContract(user);
    user.WaitForPageText("Status\tApproved");
    // Its history, note and party.
    user.WaitForPageText("Approval\tApproved");
    user.WaitForPageText("Rates agreed with Atlas Freight.");
    user.WaitForPageText("Atlas Freight\t(no attendees)");
  });
}

// In a sample contract's properties an attendee is removed (after the question) and a party is
// added through the company picker; the next session's page of the contract shows both changes.
TEST_F(ContractManagementRoad, AnAttendeeRemovedAndAPartyAddedInTheContractsPropertiesAreSeenInTheNextSession) {
  const std::string sample = LabelPrinting;
  Session([&](TUser& user) {
    OpenLabelPrinting(user);
    user.WaitForPageText("Credit Pack Ltd.\tCal Credit");
    user.ChooseMenu({"Edit", "Edit Contract..."});
    user.WaitForWindow("Contract Properties");
    EXPECT_EQ(user.FieldText("Contract Name: *"), sample);
    user.Click("Next >");
    user.ClickRow("Cal Credit");
    user.Click("Remove");
    user.WaitForText("Are you sure you want to remove the attendee \"Cal Credit\"?");
    user.Click("OK");
    user.WaitForTextGone("Are you sure you want to remove the attendee \"Cal Credit\"?");
    EXPECT_FALSE(user.RowShown("Cal Credit"));
    user.Click("Add Party...");
    user.WaitForWindow("Companies and Users");
    user.ClickRow("Atlas Freight");
    user.Click("OK");
    user.WaitForWindowGone("Companies and Users");
    user.WaitForRow("Atlas Freight");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Properties");
  });
  Session([&](TUser& user) {
    OpenLabelPrinting(user);
    user.WaitForPageText("Atlas Freight\t(no attendees)");
    user.WaitForPageText("Credit Pack Ltd.\t(no attendees)");
    EXPECT_EQ(user.PageText().find("Cal Credit"), std::string::npos) << user.PageText();
  });
}

// Both contracts of a folder picked (a click and Shift+Down) and their attendees managed at once:
// the shared party renamed, a supplier's attendee removed; the next session's pages of both show it.
TEST_F(ContractManagementRoad, APartyRenamedAndAnAttendeeRemovedInTwoContractsAtOnceAreSeenInTheNextSession) {
  const std::string first = "Northwind Packaging - corrugated cartons 2026";
  const std::string second = "Credit Pack Ltd. - display stands 2026";
  const auto openNorthernEurope = [&](TUser& user) {
    OpenNorthernEurope(user);
    user.WaitForRow(first);
    user.WaitForRow(second);
  };
  Session([&](TUser& user) {
    openNorthernEurope(user);
    user.ClickRow(first);
    user.Press("Shift+Down");
    EXPECT_TRUE(user.RowHighlighted(first));
    EXPECT_TRUE(user.RowHighlighted(second));
    user.Click("Manage Attendees");
    user.WaitForWindow("Manage Attendees (Multiple Contracts)");
    EXPECT_EQ(user.RowsShowing("Tess Tester"), 1) << "in both contracts, shown once";
    user.ClickRow("Buyer Ltd");
    user.Click("Rename");
    user.TypeInto("Please enter the new name for this contract party:", "Buyer Limited");
    user.Click("OK");
    user.WaitForRow("Buyer Limited");
    user.ClickRow("Nora North");
    user.Click("Remove");
    user.WaitForText("Are you sure you want to remove the attendee \"Nora North\"?");
    user.Click("OK");
    user.WaitForTextGone("Nora North");
    user.Click("OK");
    user.WaitForWindowGone("Manage Attendees (Multiple Contracts)");
  });
  Session([&](TUser& user) {
    openNorthernEurope(user);
    for (const std::string& contract : {first, second}) {
      user.ClickRow(contract);
      user.WaitForPageText(contract + "\nContract Type");
      user.WaitForPageText("Buyer Limited\tTess Tester");
      EXPECT_EQ(user.PageText().find("Nora North"), std::string::npos) << contract;
    }
  });
}

// A contract read by picking it and tagged To-Do from the list's Tag menu, and a column hidden
// from the header's menu: the next session shows the marks and the list without the column.
TEST_F(ContractManagementRoad, AContractsMarksAndAHiddenColumnAreKeptForTheNextSession) {
  const std::string contract = "Credit Pack Ltd. - display stands 2026";
  const auto openNorthernEurope = [&](TUser& user) {
    OpenNorthernEurope(user);
    user.WaitForPageText("Cartons and trays > Northern Europe");
    user.WaitForStatusText("2 contract(s) in this list");
    user.WaitForRow(contract);
  };
  Session([&](TUser& user) {
    openNorthernEurope(user);
    user.ClickRow(contract);
    user.WaitForPageText("Your marks\tRead");
    user.ChooseMenu({"Tag", "To-Do"});
    user.WaitForPageText("Your marks\tRead, To-Do");
    user.RightClickHeader("Contract Description");
    user.ChooseOpenMenuItem("Contract Description");
    user.WaitForTextGone("Contract Description");
  });
  Session([&](TUser& user) {
    openNorthernEurope(user);
    const std::vector<std::string> columns = user.ColumnCaptions();
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "Contract Description"), 0);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "Contract Name"), 1);
    user.ClickRow(contract);
    user.WaitForPageText("Your marks\tRead, To-Do");
  });
}

TEST_F(ContractManagementRoad, ASearchWrittenByMouseIsSavedAndAFailedRunOfItShowsItsFailure) {
  Session([](TUser& user) {
    OpenContractManagement(user);
    user.ChooseMenu({"View", "Search"});
    WriteClause(user, "Contract Name", "contains", "stretch fi");
    user.Click("Execute");
    user.WaitForRow("Credit Pack Ltd. - stretch film 2026");
    user.Click("Save Search As...");
    user.WaitForText("Enter the name of the saved search:");
    user.Type("Stretch films");
    user.Press("Return");
    user.WaitForRow("Stretch films");
    user.WaitForStatusText("4 contract(s) in this list");
  });
  Session([this](TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("All Contracts");
    user.ClickRow("Inbox");
    user.WaitForPageText("All Contracts > Inbox");
    user.WaitForStatusText("contract(s) in this list");
    // The service fails the saved search's first run.
    user.ExpandRow("Saved Searches");
    StandIn().QueueFault("500");
    user.ClickRow("Stretch films");
    user.WaitForText("The system cannot communicate with the server.");
    user.Click("OK");
    user.WaitForTextGone("The system cannot communicate with the server.");
    user.WaitForPageText("Saved Searches > Stretch films");
    user.WaitForStatusText("The list could not be loaded.");
    EXPECT_EQ(user.StatusText().find("contract(s) in this list"), std::string::npos) << user.StatusText();
    EXPECT_FALSE(user.RowShown("Credit Pack Ltd. - stretch film 2026"));
    // Picked again, it runs and finds its contract.
    user.ClickRow("Inbox");
    user.WaitForPageText("All Contracts > Inbox");
    user.ClickRow("Stretch films");
    user.WaitForRow("Credit Pack Ltd. - stretch film 2026");
    user.WaitForStatusText("4 contract(s) in this list");
    EXPECT_FALSE(user.RowShown("Credit Pack Ltd. - label printing 2026"));
  });
}

// The tab's first showing is My Contracts' dashboard. The Northern Europe list without its
// description column: exported to a workbook (read with
// openpyxl) where the column is kept hidden, shown on the Report page without it, and kept on
// screen when the connection is refreshed; the next session's report still leaves it out.
TEST_F(ContractManagementRoad, AFoldersListIsExportedAndReportedWithoutItsHiddenColumn) {
  const std::string workbook = Folder() + "/northern-europe.xlsx";
  const std::string first = "Northwind Packaging - corrugated cartons 2026";
  const std::string second = "Credit Pack Ltd. - display stands 2026";
  const auto openNorthernEurope = [&](TUser& user) {
    OpenNorthernEurope(user);
    user.WaitForStatusText("2 contract(s) in this list");
    user.WaitForRow(second);
  };
  Session([&](TUser& user) {
    // The tab opens on My Contracts' dashboard.
    OpenContractManagement(user);
    user.WaitForPageText("Contracts by Type");
    openNorthernEurope(user);
    user.RightClickHeader("Contract Description");
    user.ChooseOpenMenuItem("Contract Description");
    user.WaitForTextGone("Contract Description");
    user.ChooseOverflowCommand("Export");
    user.ChooseOpenMenuItem("Export Selected Fields to Excel...");
    user.WaitForWindow("Save As");
    user.TypeInto("File name:", workbook);
    user.Press("Return");
    user.WaitForWindowGone("Save As");

    user.Click("Report");
    user.WaitForPageText(second);
    user.WaitForPageText(first);
    EXPECT_EQ(user.PageText().find("Contract Description"), std::string::npos) << user.PageText();

    // The connection refreshed in the navigation tree: the tab keeps its folder and list.
    user.Click("Sourcing");
    user.ClickRow(ConnectionName);
    user.ChooseMenu({"Action", "Refresh"});
    user.WaitForRow(ConnectionName);
    user.Click("Contract Management");
    user.Click("Contract List");
    user.WaitForRow(second);
    EXPECT_TRUE(user.RowHighlighted("Northern Europe"));
    EXPECT_TRUE(user.RowShown(first));
    user.WaitForStatusText("2 contract(s) in this list");
  });
  const std::string cells = road_readers::RunPython(
      "import openpyxl, sys\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "sheet = book.worksheets[0]\n"
      "print('sheet=' + sheet.title)\n"
      "for row in sheet.iter_rows():\n"
      "    for c in row:\n"
      "        if c.value is not None:\n"
      "            hidden = sheet.column_dimensions[c.column_letter].hidden\n"
      "            print('%d,%d%s=%s' % (c.row, c.column, ' hidden' if hidden else '', c.value))\n",
      {workbook});
  ASSERT_NE(cells.find("sheet="), std::string::npos) << cells;
  EXPECT_NE(cells.find("sheet=Contract List\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("=" + first + "\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("=" + second + "\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find(" hidden=Contract Description\n"), std::string::npos) << "the column the user hid, kept hidden\n" << cells;
  EXPECT_EQ(cells.find(" hidden=Contract Name\n"), std::string::npos) << cells;
  Session([&](TUser& user) {
    openNorthernEurope(user);
    user.Click("Report");
    user.WaitForPageText(second);
    EXPECT_EQ(user.PageText().find("Contract Description"), std::string::npos) << user.PageText();
  });
}

// The tree's menu deletes a saved search and a personal folder, each after its question; the
// folder's Cancel keeps it, and the next session finds both gone and the other saved search there.
TEST_F(ContractManagementRoad, ASavedSearchAndAFolderDeletedFromTheTreesMenuAreGoneInTheNextSession) {
  const std::string search = "Waiting for approval or revision";
  const std::string folder = "Follow up this week";
  Session([&](TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("Saved Searches");
    user.RightClickRow(search);
    user.ChooseOpenMenuItem("Delete");
    user.WaitForText("Are you sure you want to delete the saved search \"" + search + "\"?");
    user.Click("OK");
    user.WaitForTextGone(search);

    user.ExpandRow("My Contracts");
    user.ExpandRow("Inbox");
    user.RightClickRow(folder);
    user.ChooseOpenMenuItem("Delete");
    user.WaitForText("Are you sure you want to delete the folder \"" + folder + "\" and its sub-folders?");
    user.Click("Cancel");
    user.WaitForTextGone("Are you sure you want to delete the folder");
    EXPECT_TRUE(user.RowShown(folder)) << "Cancel keeps it";
    user.RightClickRow(folder);
    user.ChooseOpenMenuItem("Delete");
    user.WaitForText("NOTE: All contract(s) under this folder and its sub-folders will be moved to the inbox.");
    user.Click("OK");
    user.WaitForTextGone(folder);
    EXPECT_TRUE(user.RowHighlighted("Inbox")) << "the selection moves to the parent";
  });
  Session([&](TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("Saved Searches");
    user.WaitForRow("Master services agreements");
    EXPECT_FALSE(user.RowShown(search));
    user.ExpandRow("My Contracts");
    user.ExpandRow("Inbox");
    EXPECT_FALSE(user.RowShown(folder));
  });
}

// A supplier's own user added as an attendee in a sample contract's properties, picked in the
// company picker, takes the suppliers' contract role; the next session's page of the contract
// lists him under his company's party.
TEST_F(ContractManagementRoad, ASuppliersUserAddedAsAnAttendeeHoldsTheSuppliersRoleInTheNextSession) {
  const std::string sample = LabelPrinting;
  Session([&](TUser& user) {
    OpenLabelPrinting(user);
    user.ChooseMenu({"Edit", "Edit Contract..."});
    user.WaitForWindow("Contract Properties");
    user.Click("Next >");
    user.WaitForRow("Cal Credit");
    user.Click("Add Attendee...");
    user.WaitForWindow("Companies and Users");
    user.WaitForRow("Steel suppliers");
    user.ClickRow("Steel suppliers");
    user.ClickRow("Nordwerk Components GmbH");
    user.WaitForRow("Keller, Jonas");
    user.ClickRow("Keller, Jonas");
    user.Click("OK");
    user.WaitForWindowGone("Companies and Users");
    user.WaitForRow("Jonas Keller");
    EXPECT_TRUE(user.RowShown("Nordwerk Components GmbH")) << "his company's party is made";
    EXPECT_EQ(user.CellText("Jonas Keller", 6), "Contract Supplier");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Properties");
  });
  Session([&](TUser& user) {
    OpenLabelPrinting(user);
    user.WaitForPageText("Nordwerk Components GmbH\tJonas Keller");
    user.ChooseMenu({"Edit", "Edit Contract..."});
    user.WaitForWindow("Contract Properties");
    user.Click("Next >");
    user.WaitForRow("Jonas Keller");
    EXPECT_EQ(user.CellText("Jonas Keller", 6), "Contract Supplier");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Properties");
  });
}

}  // namespace
