// The sourcing roads as the demo user walks them in the program: Create Project on the sample
// subdomain, the sponsor chosen in the picker, a lot group with a lot and an item, two supplier
// attendees from the supplier database; Finish; the project under Current Projects; Edit Project
// on it. Then the stand-in restarts over the same store and a second window signs in again: the
// project is still listed and opens in the wizard with what was saved. The Dutch road does the
// same with a Dutch auction: its live event, a lot with its item and the start, seen again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "app/UnitTarvixBrowserStartup.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "client/liveauction/ui/UnitFormDutchItemProperties.h"
#include "client/liveauction/ui/UnitFormDutchLotProperties.h"
#include "client/liveauction/ui/UnitFormLiveEventProperties.h"
#include "client/liveauction/ui/UnitFrameDutchLotsAndItems.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/ui/UnitEventSetupAttendeesPage.h"
#include "client/projects/ui/UnitEventSetupLotsPage.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/os/Folders.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitTreeView.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

namespace fs = std::filesystem;


class SourcingRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    TRoad::SetUp();
    Options.StateFile = road_test::Folder() + "/store.sqlite";
    fs::remove(Options.StateFile);
  }
  void TearDown() override {
    TRoad::TearDown();
    Service.reset();
  }

  // A session: the stand-in over the store, the demo user's one saved connection, the window.
  TFormTarvixBrowser& SignIn() {
    Service = StartTestService(false, Options);
    // A restart comes back at the same address, as the saved connection has it.
    Options.Port = Service->Port();
    road_test::SaveDemoConnection(Service->Host(), "Sample");
    return OpenWindow();
  }
  void CloseWindow() {
    Close();
    Service.reset();
    GSettingsDocument.Clear();
  }

  TQuarnelNavigationTree& Tree() { return Window->NavigationTree(); }
  TFrameQuarnelTreeView& View() { return *Window->FrameQuarnelTreeView; }
  static TNavigationNode* ChildOfKind(TNavigationNode* node, int kind) {
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  // The sample connection keeps its project folders in its Projects node.
  TNavigationNode* CurrentProjects() {
    TNavigationNode* projects = ChildOfKind(Tree().Root()->Child(0), nkProjects);
    if (projects && !projects->Expanded()) Tree().Expand(projects);
    TNavigationNode* current = ChildOfKind(projects, nkCurrentEvents);
    if (current && !current->Expanded()) Tree().Expand(current);
    return current;
  }
  TNavigationNode* ListedProject(const std::string& name) {
    TNavigationNode* current = CurrentProjects();
    for (int i = 0; current && i < current->Count(); ++i)
      if (current->Child(i)->Element().GetAttribute("name") == name) return current->Child(i);
    return nullptr;
  }
  // The command as a click reaches it: only when the window enabled it.
  bool Click(const char* actionName) {
    TAction* action = Window->ActionList->FindAction(actionName, true);
    EXPECT_NE(action, nullptr) << actionName;
    return action && action->Execute();
  }

  TLocalServiceOptions Options;
  std::unique_ptr<TLocalService> Service;
};

// Selects the rows of the picker's company list by name, as clicks do.
void SelectCompanies(TFrameCompaniesAndUsers& frame, std::initializer_list<const char*> names) {
  TListViewCompanies* list = frame.ListViewCompanies;
  list->selectionModel()->clearSelection();
  for (const char* name : names) {
    int row = -1;
    for (int i = 0; i < frame.Rows().Count(); ++i)
      if (!frame.Rows().IsPlaceholder(i) && frame.Rows().RowXml(i).GetAttribute("name") == name) row = i;
    ASSERT_GE(row, 0) << name;
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QCoreApplication::processEvents();
}

// The picker's OK as the user sees it after the selection: the button, enabled by the idle pass
// over the shown window's commands.
bool PickerOK(TFrameCompaniesAndUsers& frame) {
  frame.window()->show();
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  // The OK rule's update queues the load of the selection, which the loop runs before a click.
  TActionList::UpdateShownLists();
  QCoreApplication::processEvents();
  TActionList::UpdateShownLists();
  static int shot = 0;
  frame.window()->grab().save(QString::fromStdString(TestOutputPath("road-sourcing-picker" + std::to_string(++shot) + ".png")));
  if (!frame.ButtonOK->isEnabled()) return false;
  frame.ButtonOK->click();
  return true;
}

// A window that connected before it was shown (as these roads open it) shows its pages and the
// navigation's links once shown; the navigation's first page used to be drawn inside the show.
TEST_F(SourcingRoad, AWindowThatConnectedWhileHiddenCanBeShown) {
  SignIn();
  ASSERT_EQ(Window->FrameQuarnelTreeView->Root()->Child(0)->Kind(), nkConnectionConnected);
  Window->setGeometry(0, 0, 1400, 900);
  Window->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Window->isVisible());
  Window->grab().save(QString::fromStdString(TestOutputPath("road-sourcing-shown-after-connecting.png")));
}

TEST_F(SourcingRoad, ProjectCreatedInTheWizardIsListedAndReopensForEditing) {
  SignIn();
  ASSERT_NE(CurrentProjects(), nullptr);
  const int listedBefore = CurrentProjects()->Count();
  View().SelectNode(CurrentProjects());

  bool sponsorPicked = false, suppliersPicked = false;
  Prompt.ExpectModal("TFormEventSetupWizard", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
    form.PageControlChange();
    for (int step = 0; step < 15 && form.ModalResult() != mrOk; ++step) {
      const int page = form.PageControl->ActivePageIndex();
      if (page == PageEventSetup) {
        form.EditEventName->setText("Road tender");
        form.EditEventNameChange();
        // The sponsor is a company of the supplier database.
        Prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) {
          auto& frame = *dynamic_cast<TFormCompaniesAndUsers&>(picker).Frame;
          SelectCompanies(frame, {"Buyer Ltd"});
          sponsorPicked = PickerOK(frame);
          return sponsorPicked ? mrOk : mrCancel;
        });
        form.ButtonSelectBuyer->click();
        EXPECT_TRUE(form.EditShortCompanyName->isEnabled());
        EXPECT_EQ(form.EditLongCompanyName->text(), "Buyer Ltd");
        form.EditShortCompanyName->setText("Buyer");
        // The sample project schema asks for a cost centre; the fields page shows what the
        // instance holds when it opens.
        TQVSchemaInstance* instance = form.GetProjectFieldsInstance();
        TQVSchemaFieldDefinition* definition = form.GetProjectFieldDefinitions()->FindByID("401");
        if (instance && definition && !instance->FindValueByDefinitionID("401"))
          dynamic_cast<TQVStringProperty&>(*instance->AddValue(*definition).GetValueProperty()).SetAsString("CC-7");
      } else if (page == PageEventSettings) {
        // Lot group properties: the lots page asks for the first group when it opens.
        Prompt.ExpectModal("TFormLotGroupProperties", [](IModalForm& dialog) {
          auto& group = dynamic_cast<TFormLotGroupProperties&>(dialog);
          group.EditLotGroupName->setText("Main");
          group.ActionFinish->Execute();
          return group.ModalResult();
        });
      } else if (page == PageLotsAndItems) {
        TEventSetupLotsPage& lots = *form.LotsPage;
        if (lots.TreeViewLots->TopLevelCount() == 1 && lots.TreeViewLots->TopLevelNode(0)->Count() == 0) {
          EXPECT_EQ(lots.TreeViewLots->TopLevelNode(0)->Text(), "Lot Group 1 Main");
          lots.TreeViewLots->SetSelected(lots.TreeViewLots->TopLevelNode(0));
          Prompt.ExpectModal("TFormLotProperties", [](IModalForm& dialog) {
            auto& lot = dynamic_cast<TFormLotProperties&>(dialog);
            lot.EditLotName->setText("Coils");
            lot.ActionFinish->Execute();
            return lot.ModalResult();
          });
          EXPECT_TRUE(lots.ActionNewStandardLot->Execute());
          Prompt.ExpectModal("TFormItemProperties", [](IModalForm& dialog) {
            auto& item = dynamic_cast<TFormItemProperties&>(dialog);
            item.EditItemName->setText("Cold rolled coil");
            item.ActionFinish->Execute();
            return item.ModalResult();
          });
          EXPECT_TRUE(lots.ActionNewItem->Execute());
          EXPECT_EQ(lots.TreeViewLots->TopLevelNode(0)->Text(), "Lot Group 1 Main") << "the group keeps its caption";
        }
      } else if (page == PageAttendees) {
        auto* attendees = form.findChild<TEventSetupAttendeesPage*>("FrameAttendees");
        if (attendees && attendees->ListViewAttendees->ItemCount() == 1) {
          Prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) {
            auto& frame = *dynamic_cast<TFormCompaniesAndUsers&>(picker).Frame;
            SelectCompanies(frame, {"Atlas Freight"});
            suppliersPicked = PickerOK(frame);
            return suppliersPicked ? mrOk : mrCancel;
          });
          EXPECT_TRUE(attendees->ActionAddAttendee->Execute());
          EXPECT_EQ(attendees->ListViewAttendees->ItemCount(), 3) << "the creator and both Atlas users";
        }
      }
      // A look at each page as the user leaves it.
      form.resize(820, 600);
      form.show();
      QCoreApplication::processEvents();
      form.grab().save(QString::fromStdString(TestOutputPath("road-sourcing-page" + std::to_string(page) + ".png")));
      form.ActionNextExecute();
      if (form.PageControl->ActivePageIndex() == page && form.ModalResult() != mrOk) {
        ADD_FAILURE() << "the wizard stayed on page " << page;
        return mrCancel;
      }
    }
    return mrNone;
  });
  ASSERT_TRUE(Click("ActionNewEvent"));
  EXPECT_TRUE(sponsorPicked);
  EXPECT_TRUE(suppliersPicked);

  // Under Current Projects, selected, and open for editing.
  EXPECT_EQ(CurrentProjects()->Count(), listedBefore + 1);
  TNavigationNode* created = ListedProject("Road tender");
  ASSERT_NE(created, nullptr);
  View().SelectNode(created);
  Prompt.ExpectModal("TFormEventSetupWizard", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
    form.PageControlChange();
    EXPECT_EQ(form.PageControl->ActivePageIndex(), PageEventSetup);
    EXPECT_EQ(form.EditEventName->text(), "Road tender");
    form.EditEventName->setText("Road tender, round two");
    form.EditEventNameChange();
    for (int step = 0; step < 12 && form.ModalResult() != mrOk; ++step) form.ActionNextExecute();
    return mrNone;
  });
  ASSERT_TRUE(Click("ActionEditEventProperties")) << "Edit Project is enabled on the new project";
  EXPECT_TRUE(Prompt.Done());

  // The second session: the stand-in restarted over its store, a new window signed in again.
  CloseWindow();
  SignIn();
  TNavigationNode* listed = ListedProject("Road tender, round two");
  ASSERT_NE(listed, nullptr) << "listed under Current Projects after the restart";
  // Opening the project's branch loads it.
  View().SelectNode(listed);
  Tree().Expand(listed);
  std::vector<std::string> lots, attendees;
  Prompt.ExpectModal("TFormEventSetupWizard", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
    const TXMLNode& event = form.Document().EventXML();
    EnsureQnSelection(event);
    for (const TXMLNode& lot : event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) lots.push_back(lot.GetAttribute("name"));
    for (const TXMLNode& attendee : event.SelectNodes("qn:attendees/qn:attendee"))
      attendees.push_back(attendee.GetAttribute("lastname"));
    EXPECT_EQ(GetAttribute(event, "buyershortname"), "Buyer");
    return mrCancel;
  });
  ASSERT_TRUE(Click("ActionEditEventProperties"));
  EXPECT_EQ(lots, std::vector<std::string>{"Coils"});
  EXPECT_EQ(attendees.size(), 3u);
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace

namespace {

void TypeNumber(TFloatSpinEdit* edit, const char* text) {
  edit->setText(text);
  edit->CommitText();
}

// The Dutch lots page's tree as captions.
std::string DutchCaptions(TFrameDutchLotsAndItems& frame) {
  std::string result;
  for (int i = 0; i < frame.TreeView->NodeCount(); ++i) result += frame.TreeView->Node(i)->Text() + "|";
  return result;
}

// The live-event dialog a new Dutch project opens on its lots page: forward, 09:30 in ten days.
void ExpectNewLiveEventProperties(TScriptedQuarnelPrompt& prompt, QDate day) {
  prompt.ExpectModal("TFormLiveEventProperties", [day](IModalForm& modal) {
    auto& form = dynamic_cast<TFormLiveEventProperties&>(modal);
    form.ComboBoxDirection->setCurrentIndex(1);
    form.Mediator()->SetDirection(1);
    form.ActionNextExecute();
    TFrameDutchLiveEventProperties& times = *form.FrameDutchLiveEventProperties;
    times.DateTimePickerStartTimeTime->setTime(QTime(9, 30));
    times.DateTimePickerStartTimeDate->setDate(day);
    form.ActionNextExecute();
    return form.ModalResult();
  });
}

}  // namespace

TEST_F(SourcingRoad, DutchProjectCreatedInTheWizardKeepsItsLotsItemsAndTimes) {
  SignIn();
  ASSERT_NE(CurrentProjects(), nullptr);
  View().SelectNode(CurrentProjects());
  const QDate day = QDate::currentDate().addDays(10);
  bool lotsMade = false;
  Prompt.ExpectModal("TFormEventSetupWizard", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
    form.PageControlChange();
    for (int step = 0; step < 15 && form.ModalResult() != mrOk; ++step) {
      const int page = form.PageControl->ActivePageIndex();
      if (page == PageEventSetup) {
        form.EditEventName->setText("Dutch plate tender");
        form.EditLongCompanyName->setText("Buyer Ltd");
        form.EditShortCompanyName->setText("Buyer");
        form.ComboBoxEventType->setCurrentIndex(EventTypeIndex(EventTypeDutch));
        form.EditEventNameChange();
        TQVSchemaInstance* instance = form.GetProjectFieldsInstance();
        TQVSchemaFieldDefinition* definition = form.GetProjectFieldDefinitions()->FindByID("401");
        if (instance && definition && !instance->FindValueByDefinitionID("401"))
          dynamic_cast<TQVStringProperty&>(*instance->AddValue(*definition).GetValueProperty()).SetAsString("CC-9");
      } else if (page == PageEventSettings) {
        // Entering the Dutch lots page of a new live event opens its properties first.
        ExpectNewLiveEventProperties(Prompt, day);
      } else if (page == PageDutchLotsAndItems) {
        auto* frame = form.findChild<TFrameDutchLotsAndItems*>();
        if (frame == nullptr) {
          ADD_FAILURE() << "the Dutch lots page holds no editor";
          return mrCancel;
        }
        EXPECT_EQ(DutchCaptions(*frame), "Live Event|");
        frame->TreeView->SetSelected(frame->TreeView->GetFirstNode());
        frame->UpdateActions();
        Prompt.ExpectModal("TFormDutchLotProperties", [](IModalForm& dialog) {
          auto& lot = dynamic_cast<TFormDutchLotProperties&>(dialog);
          lot.EditLotName->setText("Plates");
          TypeNumber(lot.EditMinimumPrice, "100");
          TypeNumber(lot.EditMaximumPrice, "150");
          TypeNumber(lot.EditBidInterval, "10");
          lot.ActionOK->Execute();
          return lot.ModalResult();
        });
        EXPECT_TRUE(frame->ActionNewDutchLot->Execute());
        Prompt.ExpectModal("TFormDutchItemProperties", [](IModalForm& dialog) {
          auto& item = dynamic_cast<TFormDutchItemProperties&>(dialog);
          item.EditItemName->setText("Steel plate");
          item.EditUnitSuffix->setText("t");
          TypeNumber(item.EditEstimatedUnits, "40");
          item.ActionFinish->Execute();
          return item.ModalResult();
        });
        EXPECT_TRUE(frame->ActionNewDutchBidValue->Execute());
        lotsMade = DutchCaptions(*frame) == "Live Event|Plates|Steel plate|";
        EXPECT_TRUE(lotsMade) << DutchCaptions(*frame);
      }
      form.resize(1400, 900);
      form.show();
      QCoreApplication::processEvents();
      form.grab().save(QString("/tmp/dutch-road-page%1.png").arg(page));
      form.ActionNextExecute();
      if (form.PageControl->ActivePageIndex() == page && form.ModalResult() != mrOk) {
        ADD_FAILURE() << "the wizard stayed on page " << page;
        return mrCancel;
      }
    }
    return mrNone;
  });
  ASSERT_TRUE(Click("ActionNewEvent"));
  EXPECT_TRUE(lotsMade);
  EXPECT_TRUE(Prompt.Done());
  ASSERT_NE(ListedProject("Dutch plate tender"), nullptr);

  // The second session over the same store: the project's live event comes back with its lot,
  // item and times.
  CloseWindow();
  SignIn();
  TNavigationNode* listed = ListedProject("Dutch plate tender");
  ASSERT_NE(listed, nullptr);
  View().SelectNode(listed);
  Tree().Expand(listed);
  std::string captions, lotGroups;
  double minimum = 0, maximum = 0;
  TDateTime start = 0;
  Prompt.ExpectModal("TFormEventSetupWizard", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
    form.PageControlChange();
    for (int step = 0; step < 10 && form.PageControl->ActivePageIndex() != PageDutchLotsAndItems; ++step)
      form.ActionNextExecute();
    auto* frame = form.findChild<TFrameDutchLotsAndItems*>();
    if (frame == nullptr || frame->Mediator() == nullptr) return mrCancel;
    captions = DutchCaptions(*frame);
    TQVLiveEvent& liveEvent = frame->Mediator()->LiveEvent();
    if (liveEvent.GetLots().Count() > 0) {
      auto& helper = dynamic_cast<TQVDutchLiveEventLotHelper&>(liveEvent.GetLots().GetItem(0).GetHelper());
      minimum = helper.GetMinPrice().GetAsFloat();
      maximum = helper.GetMaxPrice().GetAsFloat();
    }
    start = liveEvent.GetStartTime().GetAsDateTime();
    const TXMLNode& event = form.Document().EventXML();
    EnsureQnSelection(event);
    for (const TXMLNode& lot : event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot"))
      lotGroups += lot.GetAttribute("name") + "|";
    return mrCancel;
  });
  ASSERT_TRUE(Click("ActionEditEventProperties"));
  EXPECT_EQ(captions, "Live Event|Plates|Steel plate|");
  EXPECT_EQ(minimum, 100);
  EXPECT_EQ(maximum, 150);
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(start, year, month, dayOfMonth);
  DecodeTime(start, hour, minute, second, ms);
  EXPECT_EQ(QDate(year, month, dayOfMonth), day);
  EXPECT_EQ(hour * 60 + minute, 9 * 60 + 30);
  EXPECT_EQ(lotGroups, "Plates|") << "the project's own lots follow the live event";
  EXPECT_TRUE(Prompt.Done());
}
