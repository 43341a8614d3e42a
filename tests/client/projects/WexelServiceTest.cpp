// Wexel factors, formulas and field values made in their editors, saved with the project
// through the wizard's update to the stand-in service and read back with their new ids; a
// second save with cleared values and a removed apply.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitWexelFactors.h"
#include "client/projects/UnitWexelFormulaFields.h"
#include "client/projects/UnitWexelFormulas.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::Qn;

// Only whether the text parses as an integer matters; the number itself is dropped. A numeric key
// passes, while a braced GUID such as the one CreateProject gives its lot fails, and so does a
// missing attribute read as empty text.
bool IsId(const std::string& text) {
  int value = 0;
  return TryStrToInt(text, value);
}

class WexelService : public ::testing::Test {
protected:
  // Sends a template project with one lot and returns its id. The id is read from the same
  // document after SendFinishedDocument, so the two steps can't be swapped.
  std::string CreateProject() {
    TEventSetupDocument document;
    document.LoadNewEventTemplate();
    document.EventXML().SetAttribute("name", "Wexel tender");
    const TXMLNode group = AppendElement(AppendElement(document.EventXML(), "qn:lotgroups"), "qn:lotgroup");
    const TXMLNode lot = AppendElement(group, "qn:lot");
    lot.SetAttribute("internallotid", "{5A1F0000-0000-0000-0000-00000000000A}");
    lot.SetAttribute("lotid", "1");
    lot.SetAttribute("name", "Copper");
    lot.SetAttribute("lottypeid", "1");
    document.SendFinishedDocument();
    return GetAttribute(document.EventXML(), "internaleventid");
  }
  // Only the id selects the project. The name given here differs from the saved "Wexel tender",
  // and callers work on document.EventXML() after the load.
  void LoadForEdit(TEventSetupDocument& document, const std::string& id) {
    document.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\" name=\"x\"/>"));
  }
  permission_test::TSignedInWorld World;
};

TEST_F(WexelService, WexelsAreStoredWithTheProjectAndReadBack) {
  const std::string id = CreateProject();
  TEventSetupDocument document;
  LoadForEdit(document, id);
  const TXMLNode project = document.EventXML();
  const TXMLNode attendee = project.SelectSingleNode("qn:attendees/qn:attendee");
  const TXMLNode lot = project.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot");
  ASSERT_TRUE(attendee && lot);
  // Both ids come from the reloaded project, not from the GUID written in CreateProject, so the
  // editors work with the ids the service handed back.
  const std::string attendeeId = GetAttribute(attendee, "eventattendeeid");
  const std::string lotId = GetAttribute(lot, "internallotid");

  // A factor assigned to the attendee on the lot.
  TAttendeeWexels wexels;
  wexels.Load(project.Xml(), attendeeId);
  TWexelFactorEditor editor;
  editor.Load({});
  editor.SetName("Freight");
  editor.SetAmount(250);
  // Row -1 adds the factor as a new one; the returned row is what PressState needs below.
  const int row = wexels.PutFactor(-1, editor.GetFactorXML());
  // The argument is a position in the lot choice, not a lot id. It has to be chosen before
  // PressState, because the assignment goes to the chosen lot; the internallotid check after the
  // reload confirms which one that was.
  wexels.ChooseLot(2);
  wexels.PressState(row);
  // The editor's result reaches the save only by being put into project, which is the root node of
  // document.
  PutWexelElement(project, wexels.GetEventWexelsXML());

  // A field with the attendee's value on the lot, and a formula over it applied there.
  TFormulaWexels list;
  list.Load({}, project);
  TFormulaWexelFieldProperties field;
  field.Load({}, project, {attendee});
  field.SetName("Duty");
  field.SetCell(1, 1, "3");
  // The grid is stored after SetCell and before GetFieldXML, so that the typed "3" is part of the
  // XML handed to the list.
  field.StoreFieldGrid();
  list.PutField({}, field.GetFieldXML());
  TFormulaWexelProperties formula;
  // The formula editor gets list.Root(), so the field "Duty" must already be in the list for
  // %Duty% to refer to something.
  formula.Load({}, list.Root(), project, {attendee});
  formula.SetName("Landed");
  formula.SetFormulaText("%BidAmount% + %Duty%");
  formula.SelectBidder(0, true);
  // With bidder 0 selected, pressing the first tree node applies the formula there; this is the
  // source of the qn:apply element checked after the reload.
  formula.PressNode(0);
  list.PutFormula({}, formula.GetFormulaXML());
  PutWexelElement(project, list.GetFormulasXML());
  document.SendFinishedDocument();

  // A second document is loaded so that the checks see what the service returned and not the nodes
  // edited above.
  TEventSetupDocument reloaded;
  LoadForEdit(reloaded, id);
  const TXMLNode stored = reloaded.EventXML();
  const TXMLNode factor = stored.SelectSingleNode("qn:eventwexels/qn:eventwexel");
  ASSERT_TRUE(factor);
  EXPECT_TRUE(IsId(GetAttribute(factor, "eventwexelid")));
  EXPECT_EQ(GetAttribute(factor, "factor"), "250");
  const TXMLNode assignment = factor.SelectSingleNode("qn:attendeewexel");
  ASSERT_TRUE(assignment);
  EXPECT_EQ(GetAttribute(assignment, "eventwexelid"), GetAttribute(factor, "eventwexelid"))
      << "the assignment follows its factor's new id";
  EXPECT_EQ(GetAttribute(assignment, "internallotid"), lotId);

  const TXMLNode storedFormula = stored.SelectSingleNode("qn:wexelformulas/qn:formulas/qn:formula");
  ASSERT_TRUE(storedFormula);
  EXPECT_TRUE(IsId(GetAttribute(storedFormula, "eventwexelformulaid")));
  EXPECT_EQ(GetAttribute(storedFormula, "inverseformula"), formula.Formula().GetAttribute("inverseformula"));
  const TXMLNode apply = storedFormula.SelectSingleNode("qn:bidder/qn:apply");
  ASSERT_TRUE(apply);
  EXPECT_TRUE(IsId(GetAttribute(apply, "attendeewexelformulaid")));
  const TXMLNode storedField = stored.SelectSingleNode("qn:wexelformulas/qn:wexelfields/qn:wexelfield");
  ASSERT_TRUE(storedField);
  EXPECT_TRUE(IsId(GetAttribute(storedField, "eventwexelfieldid")));
  const TXMLNode value = storedField.SelectSingleNode("qn:bidder/qn:data");
  ASSERT_TRUE(value);
  EXPECT_TRUE(IsId(GetAttribute(value, "eventwexelfielddataid")));
  EXPECT_EQ(GetAttribute(value, "fieldvalue"), "3");

  // Second round: the value cleared and the apply removed in the editors, then saved.
  TFormulaWexels again;
  again.Load(stored.SelectSingleNode("qn:wexelformulas").Xml(), stored);
  TFormulaWexelFieldProperties clear;
  clear.Load(again.Fields()[0].Xml(), stored, {stored.SelectSingleNode("qn:attendees/qn:attendee")});
  EXPECT_EQ(clear.Cell(1, 1), "3");
  // An empty cell means no value: after the save the qn:data element is expected to be gone, not
  // kept with an empty fieldvalue.
  clear.SetCell(1, 1, "");
  clear.StoreFieldGrid();
  // Passing the existing field node replaces that field, where the empty node in the first round
  // added one.
  again.PutField(again.Fields()[0], clear.GetFieldXML());
  TFormulaWexelProperties unapply;
  unapply.Load(again.Formulas()[0].Xml(), again.Root(), stored, {stored.SelectSingleNode("qn:attendees/qn:attendee")});
  unapply.SelectBidder(0, true);
  // PressNode toggles, so the node must be in its applied state first; otherwise the press would
  // not remove the apply, and the test stops here.
  ASSERT_EQ(unapply.Tree()[0].State, 2);
  unapply.PressNode(0);
  again.PutFormula(again.Formulas()[0], unapply.GetFormulaXML());
  PutWexelElement(stored, again.GetFormulasXML());
  reloaded.SendFinishedDocument();

  TEventSetupDocument third;
  LoadForEdit(third, id);
  EXPECT_EQ(third.EventXML().SelectNodes("qn:wexelformulas").Length(), 1) << "taken in place of the old one";
  // The field itself must survive. Without this check the next one would also pass if the whole
  // field had been lost along with its value.
  EXPECT_TRUE(third.EventXML().SelectSingleNode("qn:wexelformulas/qn:wexelfields/qn:wexelfield"));
  EXPECT_FALSE(third.EventXML().SelectSingleNode("qn:wexelformulas/qn:wexelfields/qn:wexelfield/qn:bidder/qn:data"));
  EXPECT_FALSE(third.EventXML().SelectSingleNode("qn:wexelformulas/qn:formulas/qn:formula/qn:bidder/qn:apply"));
}

}  // namespace
