// The contract trigger windows offscreen against the stand-in: the Triggers window over a sample
// type lists its kinds in order, greys a disabled trigger and flags a deleted stored one; the
// label dialog shows only the groups and keeps its entries when a check fails; a type without a
// date field offers no trigger; a new contract of a type receives the type's triggers once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/ui/UnitFormQVContractTriggerProperties.h"
#include "client/contracts/ui/UnitFormQVContractTriggers.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesTriggers.h"
#include "client/contracts/ui/UnitFrameQVContractTriggerAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractTriggerTimes.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Shared fixture for the trigger windows. SetUp points the XSL folder at the source tree and loads
// fresh field definitions and contract types; TearDown restores the folder and the debug flag. The
// tests fetch a type through Type() and hand it, or a contract made from it, to the window under
// test.
class ContractTriggersWindow : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterContractDataObjects();
    FXslRoot = GXslRootFolder;
    GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
    // The source tree's sheets are plain text.
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    // This object lasts only until SetUp ends, so the definitions and types are copied out of it
    // for the tests.
    std::unique_ptr<TQVContractAdministration> administration = TQVContractAdministration::Create();
    RequestDataObject(*GQuarnelServer, *administration);
    Definitions = TQVSchemaFieldDefinitions::CreateCopy(administration->GetFieldDefinitions());
    Types = TQVContractTypes::CreateCopy(administration->GetContractTypes());
  }
  void TearDown() override {
    GXslRootFolder = FXslRoot;
    GDebugXml = FSavedDebugXml;
    TSuppliersServiceTest::TearDown();
  }
  // Finds the listed type with this ID and requests it from the server before returning it. The
  // object is filled in place and returned by reference, so it must not be used after Types is
  // gone. An unknown ID throws, and the test then fails with that ID in the message.
  TQVContractType& Type(const std::string& id) {
    for (TQVContractType* type : ListedContractTypes(*Types))
      if (type->GetContractTypeID().GetAsString() == id) {
        RequestDataObject(*GQuarnelServer, *type);
        return *type;
      }
    throw std::runtime_error("no type " + id);
  }
  // Reads the first column of the top-level nodes in tree order, so comparing with a vector checks
  // order and number as well as the texts.
  static std::vector<std::string> Captions(QTreeWidget& tree) {
    std::vector<std::string> captions;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) captions.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  // Returns the message of a std::exception thrown by the call, or an empty string when it ends
  // normally.
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }

  std::string FXslRoot;
  bool FSavedDebugXml = false;
  // The windows receive this and Types as raw pointers, so both must outlive them. They do,
  // because each window is a local of its test.
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVContractTypes> Types;
};

TEST_F(ContractTriggersWindow, ATypesTriggersAreListedByKindAndEditedInPlace) {
  TFormQVContractTriggers window;
  // The factory is set before Open, so it is in place by the time the frame first needs a browser
  // for its HTML.
  window.FrameTriggers->BrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  window.Open(Type("7101"), Definitions.get());
  TFrameQVContractPropertiesTriggers& frame = *window.FrameTriggers;
  EXPECT_EQ(Captions(*frame.TreeView), (std::vector<std::string>{"Send an e-mail", "Set label as \"To-Do\"",
                                                                 "Change value of field \"Regions\""}));
  EXPECT_NE(frame.ViewHtml().find("Master services agreement expires in 60 days"), std::string::npos);
  // Fields show by the name users know them by.
  EXPECT_NE(frame.ViewHtml().find("Expiry date"), std::string::npos) << frame.ViewHtml();
  EXPECT_EQ(frame.ViewHtml().find("ExpiryDate"), std::string::npos) << frame.ViewHtml();
  // Disabling greys and italicises the node unless selected; twice gives the first value back.
  frame.TreeView->setCurrentItem(frame.TreeView->topLevelItem(1));
  ASSERT_TRUE(frame.ActionEnableTrigger->isChecked());
  // The handler is called directly, without a click on the action. The check mark seen afterwards
  // has therefore been updated by the frame itself.
  frame.ActionEnableTriggerExecute();
  EXPECT_FALSE(frame.SelectedTrigger()->GetIsEnabled().GetAsBoolean());
  EXPECT_FALSE(frame.ActionEnableTrigger->isChecked());
  // Selecting another node lets node 1 take on its disabled look, which a selected node does not
  // show.
  frame.TreeView->setCurrentItem(frame.TreeView->topLevelItem(0));
  EXPECT_TRUE(frame.TreeView->topLevelItem(1)->font(0).italic());
  EXPECT_EQ(frame.TreeView->topLevelItem(1)->foreground(0).color(), QColor(Qt::gray));
  frame.TreeView->setCurrentItem(frame.TreeView->topLevelItem(1));
  frame.ActionEnableTriggerExecute();
  EXPECT_TRUE(frame.SelectedTrigger()->GetIsEnabled().GetAsBoolean());
  // A stored trigger is flagged deleted after the confirmation; Cancel keeps it.
  Prompt.ExpectMessageDlg("Are you sure you would like to delete the currently selected trigger?", mrCancel);
  // The prompt has been told to answer Cancel, so all three nodes must still be there.
  frame.ActionDeleteTriggerExecute();
  EXPECT_EQ(frame.TreeView->topLevelItemCount(), 3);
  // The pointer is taken before the deletion, since afterwards the node is gone and the selection
  // no longer leads to this trigger. It stays valid because a stored trigger is flagged and not
  // freed.
  TQVContractTrigger* label = frame.SelectedTrigger();
  Prompt.ExpectMessageDlg("Are you sure you would like to delete the currently selected trigger?", mrOk);
  frame.ActionDeleteTriggerExecute();
  EXPECT_TRUE(label->GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(Captions(*frame.TreeView), (std::vector<std::string>{"Send an e-mail", "Change value of field \"Regions\""}));
  // OK hands back the type's collection: the deleted one travels flagged, all belong to the type.
  window.ButtonOKClick();
  ASSERT_NE(window.Triggers(), nullptr);
  TQVContractTriggerList& result = window.Triggers()->GetList();
  // The tree shows two nodes by now, but the collection still holds three, so the deletion can
  // travel with the others.
  ASSERT_EQ(result.Count(), 3);
  for (int i = 0; i < result.Count(); ++i) {
    EXPECT_EQ(result.GetItem(i).GetContractTypeID().GetAsString(), "7101");
    // A trigger of a type carries the type's ID and leaves the contract ID without a value.
    EXPECT_FALSE(result.GetItem(i).GetContractID().HasValue());
  }
  // Index 1 is still the label trigger, so flagging it has not changed the order.
  EXPECT_TRUE(result.GetItem(1).GetIsDeleted().GetAsBoolean());
}

TEST_F(ContractTriggersWindow, TheLabelDialogShowsOnlyTheGroupsAndKeepsItsEntriesWhenACheckFails) {
  TQVContractType& nda = Type("7102");
  ASSERT_EQ(nda.GetTriggers().GetList().Count(), 1);
  EXPECT_EQ(nda.GetTriggers().GetList().GetItem(0).GetTimes().GetList().Count(), 1) << nda.GetXML();
  // The trigger dialogs work on a contract, so the type's triggers are wrapped in one. The counts
  // before and after show that a trigger's execution times come across with it.
  std::unique_ptr<TQVContract> contract = ContractForTypeTriggers(nda);
  EXPECT_EQ(contract->GetTriggers().GetList().GetItem(0).GetTimes().GetList().Count(), 1);
  TFormQVContractLabelTriggerProperties dialog;
  dialog.Open(nullptr, *contract, Definitions.get(), Types.get());
  EXPECT_FALSE(dialog.FrameAttendees->PageControl->tabBar()->isVisible() && dialog.isVisible());
  EXPECT_FALSE(dialog.FrameAttendees->PageControl->isTabVisible(1));
  EXPECT_EQ(dialog.ComboBoxLabel->count(), 3);
  // Nothing is preselected. An index of -1 means that no choice was made, which differs from
  // choosing "(none)" at index 0.
  EXPECT_EQ(dialog.ComboBoxLabel->currentIndex(), -1);
  EXPECT_EQ(dialog.FrameTimes->Choices().size(), 1u);
  // An execution time is added first, so the failures below concern only the label and the groups.
  dialog.FrameTimes->ActionAddExecutionTime->Execute();
  // Nothing chosen fails the label check; "(none)" is the label 0 and passes it.
  EXPECT_EQ(ErrorOf([&] { dialog.ButtonOKClick(); }),
            "No label to be given to this contract has been specified. Please specify a label and try again.");
  dialog.ComboBoxLabel->setCurrentIndex(0);
  EXPECT_EQ(ErrorOf([&] { dialog.ButtonOKClick(); }),
            "No attendee groups are specified for this label change.  Please specify one or more attendee groups and try "
            "again.");
  // The groups check fails after the label has been written to the trigger: label 0 is stored, and
  // the combo box still shows the choice.
  EXPECT_EQ(dialog.Trigger().GetContractUserTagID().GetAsInteger(), 0);
  EXPECT_EQ(dialog.ComboBoxLabel->currentIndex(), 0);
  dialog.FrameAttendees->CheckBoxExternal->setChecked(true);
  // A picture is saved only when the environment variable names a folder; a normal run skips this
  // block. The rounds of event processing let the shown dialog lay itself out and paint before it
  // is grabbed.
  if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
    dialog.resize(760, 620);
    dialog.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    dialog.grab().save(QString::fromStdString(std::string(folder) + "/contract-label-trigger-dialog.png"));
    dialog.hide();
  }
  dialog.ButtonOKClick();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  // No group was ticked before, as the failed check showed, so the 8 comes from the external box
  // alone.
  EXPECT_EQ(dialog.Trigger().GetExtendedLevels(), 8);
  EXPECT_EQ(dialog.Trigger().GetContractID().GetAsString(), contract->GetContractID().GetAsString());
}

TEST_F(ContractTriggersWindow, SwitchingTheFieldToChangeKeepsOnlyTheNewFieldsValue) {
  std::unique_ptr<TQVContract> contract = ContractForTypeTriggers(Type("7102"));
  TFormQVContractFieldChangeTriggerProperties dialog;
  dialog.Open(nullptr, *contract, Definitions.get(), Types.get());
  EXPECT_EQ(dialog.ComboBoxField->currentIndex(), -1);
  // Chooses a field by name and returns the helper of its value row, or null when there is no
  // value. The handler is called by hand, because setCurrentIndex does not send the activated
  // signal of a user's choice. Callers have to check the result before using it.
  const auto choose = [&](const std::string& name) {
    dialog.ComboBoxField->setCurrentIndex(dialog.ComboBoxField->findText(QString::fromStdString(name)));
    dialog.ComboBoxFieldSelect();
    TQVSchemaInstanceValue* value = dialog.InspectorHelper().Value();
    EXPECT_NE(value, nullptr) << name;
    return value ? dialog.InspectorHelper().FindHelper(*value->GetValueProperty()) : nullptr;
  };
  TNextPropertyHelper* renewal = choose("AutoRenewal");
  ASSERT_NE(renewal, nullptr);
  renewal->Item()->SetAsString("True");
  TNextPropertyHelper* expiry = choose("ExpiryDate");
  ASSERT_NE(expiry, nullptr);
  EXPECT_TRUE(dialog.Trigger().GetBitValue().HasValue()) << "what was typed for the check box is kept until OK";
  // "ddddd" is the short date format, so the text is in the form a user would type under the
  // current settings, and ApplyEdit has to read it back as a date.
  expiry->Item()->ApplyEdit(FormatDateTime("ddddd", EncodeDate(2027, 3, 31)));
  dialog.FrameTimes->ActionAddExecutionTime->Execute();
  dialog.ButtonOKClick();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  // OK drops the value typed for the field chosen first, so the trigger keeps a value only for the
  // field it will change.
  EXPECT_FALSE(dialog.Trigger().GetBitValue().HasValue());
  // The first ten characters are the date part, "2027-03-31"; a time that may follow it is left
  // out of the comparison.
  EXPECT_EQ(dialog.Trigger().GetDateValue().GetText().substr(0, 10), "2027-03-31");
  // The stored ID belongs to ExpiryDate, the field chosen last.
  EXPECT_EQ(dialog.Trigger().GetSchemaFieldID().GetAsString(), "9622");
  if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
    dialog.resize(760, 620);
    dialog.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    dialog.grab().save(QString::fromStdString(std::string(folder) + "/contract-field-change-trigger-dialog.png"));
    dialog.hide();
  }
}

// Both dialogs refuse inside Open by throwing, so no window has to be shown or closed here.
TEST_F(ContractTriggersWindow, ATypeWithoutADateFieldOffersNoTrigger) {
  std::unique_ptr<TQVContract> contract = ContractForTypeTriggers(Type("7103"));
  TFormQVContractEmailTriggerProperties dialog;
  EXPECT_EQ(ErrorOf([&] { dialog.Open(nullptr, *contract, Definitions.get(), Types.get()); }),
            "Triggers must be scheduled to execute based on a contract's date/time field, but this contract does not have "
            "any date/time fields associated with it.  Therefore, triggers cannot be set up for this contract.");
  // The same contract gets a different message here, because this dialog finds that no field can
  // be changed before it gets to the missing date field.
  TFormQVContractFieldChangeTriggerProperties change;
  EXPECT_EQ(ErrorOf([&] { change.Open(nullptr, *contract, Definitions.get(), Types.get()); }),
            "There are no fields in this contract's type that can be changed by a trigger.  Therefore a field change "
            "trigger cannot be created.");
}

TEST_F(ContractTriggersWindow, ANewContractReceivesItsTypesTriggersOnce) {
  std::unique_ptr<TQVContract> contract = TQVContract::Create();
  // Only the type's ID is set. The contract has no triggers of its own, so those listed below come
  // from the types handed to Load.
  contract->GetContractTypeID().SetAsString("7101");
  TFrameQVContractPropertiesTriggers frame;
  frame.BrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  frame.Load(*contract, Definitions.get(), false, true, Types.get());
  EXPECT_EQ(frame.TreeView->topLevelItemCount(), 3);
  // The second Load finds the triggers already in the contract. Copying them again would give 6 in
  // place of 3.
  frame.Load(*contract, Definitions.get(), false, true, Types.get());
  EXPECT_EQ(contract->GetTriggers().GetList().Count(), 3) << "not copied again";
}

}  // namespace
