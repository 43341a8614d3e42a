// Steps 1-2 of the sourcing cycle: the project made in the wizard with its lots and suppliers, its
// survey made, published, answered by two suppliers and scored; then the whole sourcing half seen
// again after a new login.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/ui/UnitEventSetupAttendeesPage.h"
#include "client/projects/ui/UnitEventSetupLotsPage.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "client/projects/ui/UnitFormExcelBidMapper.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluator.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireManagement.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireProperties.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseManagement.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/scenario/ScenarioCycle.h"
#include "tests/scenario/SourcingStepSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace scenario_cycle {
namespace {

namespace fs = std::filesystem;

// The wizard types this name and CreateProject later finds the new project by an exact match on
// it, so a second project of the same name under Current Projects would make the pick ambiguous.
// The second session compares the saved name with it again.
const std::string ProjectName = "Coil and plate tender";
const std::string SurveyName = "Supplier capability";
const std::vector<std::string> Suppliers = {"Atlas Freight", "Rhein Logistik AG", "Sheffield Sheet Ltd"};
// Runs parallel to Suppliers: entry s is the folder path under which supplier s is looked up. The
// empty path stays on the root category, while the third supplier sits two folders down, under
// "Steel suppliers" and then "Sheet metal". A supplier added to one list needs its entry in the
// other.
const std::vector<std::vector<std::string>> SupplierFolders = {{}, {"Logistics"}, {"Steel suppliers", "Sheet metal"}};

// A scratch folder of the scenario's files (workbooks), made once per run.
const std::string& Scratch() {
  static const std::string folder = [] {
    // mkdtemp writes the final name over the six X's, so the pattern has to be a writable string
    // and data() passes its own buffer.
    std::string pattern = (fs::temp_directory_path() / "scenario-cycle.XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

// Selects the picker's rows of those companies, as clicks do; their ids and names, in the
// picker's order, go to the cycle when asked.
void SelectCompanies(TFrameCompaniesAndUsers& frame, const std::vector<std::string>& names,
                     std::vector<std::string>* ids = nullptr) {
  TListViewCompanies* list = frame.ListViewCompanies;
  // The loop below adds rows to the selection, so an earlier selection has to go first or it would
  // be handed back with the wanted companies.
  list->selectionModel()->clearSelection();
  for (const std::string& name : names) {
    // Minus one means not found. Placeholder rows are passed over before their XML is read, and
    // the scan runs to the end, so the last row of that name counts.
    int row = -1;
    for (int i = 0; i < frame.Rows().Count(); ++i)
      if (!frame.Rows().IsPlaceholder(i) && frame.Rows().RowXml(i).GetAttribute("name") == name) row = i;
    ASSERT_GE(row, 0) << name << " is offered in the picker";
    // Ids are appended in the order of the names passed in, and the vector is not cleared here.
    // CreateProject clears it once and then calls this with one name per supplier, which keeps the
    // ids in the order of Suppliers.
    if (ids) ids->push_back(frame.Rows().RowXml(row).GetAttribute("companyid"));
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QCoreApplication::processEvents();
}

// The picker's category folder of that path, opened and picked.
void OpenFolder(TFrameCompaniesAndUsers& frame, const std::vector<std::string>& path) {
  TTreeNode* node = frame.RootCategoryNode();
  for (const std::string& name : path) {
    ASSERT_NE(node, nullptr);
    // The node is expanded before its children are searched, level by level. A failed assertion
    // leaves only this helper, with the picker still on its former folder; the caller then goes
    // on, and its company search reports what is not there.
    node->Expand(false);
    TTreeNode* next = nullptr;
    for (int i = 0; i < node->Count(); ++i)
      if (node->Item(i)->Text() == name) next = node->Item(i);
    ASSERT_NE(next, nullptr) << name << " is a folder of the supplier database";
    node = next;
  }
  // With an empty path the loop does not run and the root category itself is selected.
  frame.TreeViewCategories->SetSelected(node);
  QCoreApplication::processEvents();
}

// The picker's OK as the user sees it: the button, enabled by the idle pass over the commands.
bool PickerOK(TScenarioCycle& cycle, TFrameCompaniesAndUsers& frame, const std::string& shot) {
  // The picker's handler calls this itself, so the window is shown and the event loop turned by
  // hand before the state of the button means anything.
  frame.window()->show();
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  // The OK rule's update queues the load of the selection, which the loop runs before a click.
  TActionList::UpdateShownLists();
  QCoreApplication::processEvents();
  // The second update is the one that counts: the first only queued the load, and the events run
  // in between completed it, so the button's state now follows from the loaded selection.
  TActionList::UpdateShownLists();
  Shot(cycle, *frame.window(), shot);
  // A disabled button is reported to the caller instead of clicked. The handlers turn false into
  // mrCancel, and the flag they keep fails the step after the dialog has closed.
  if (!frame.ButtonOK->isEnabled()) return false;
  frame.ButtonOK->click();
  return true;
}

// Gives one string per row: the caption, a bar and the chosen column, as in "caption|value". A
// negative subItem leaves out the bar and the column, so the result holds bare captions.
std::vector<std::string> ListRows(TListView* list, int subItem) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->ItemCount(); ++i)
    rows.push_back(list->Items(i)->Caption() + (subItem >= 0 ? "|" + list->Items(i)->SubItem(subItem) : ""));
  return rows;
}

// Matches part of a row, not the whole of it, so a caller can look for a company name in whichever
// column it stands.
bool Contains(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// Step 1a: Create Project under Current Projects, through every page of the wizard.
void CreateProject(TScenarioCycle& cycle) {
  // CurrentProjects opens the folder as well, and the folder is selected because the new project
  // command is clicked with it as the current node.
  TNavigationNode* current = CurrentProjects(cycle);
  ASSERT_NE(current, nullptr) << "the sample connection lists Current Projects";
  cycle.Window()->FrameQuarnelTreeView->SelectNode(current);
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  bool sponsorPicked = false, suppliersPicked = false;
  std::vector<std::string> lotCaptions, attendeeRows;
  // The whole wizard is played inside this handler, which has to be registered before the command
  // at the end opens the window. It writes its findings to the locals above by reference, and they
  // are checked once the command has returned.
  prompt.ExpectModal("TFormEventSetupWizard", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
    form.PageControlChange();
    // Each pass fills the page now shown and presses Next. The wizard decides the order of the
    // pages, so the branches ask which page is active and do not count on a sequence. The limit of
    // fifteen passes keeps a wizard that never finishes from holding the run.
    for (int step = 0; step < 15 && form.ModalResult() != mrOk; ++step) {
      const int page = form.PageControl->ActivePageIndex();
      if (page == PageEventSetup) {
        form.EditEventName->setText(QString::fromStdString(ProjectName));
        // The change handler is called directly, so the form takes in the name whatever signals a
        // text set from code sends out.
        form.EditEventNameChange();
        // The answer to the picker is queued before the button is clicked, because the click opens
        // the picker and comes back only when it has been answered.
        prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) {
          auto& frame = *dynamic_cast<TFormCompaniesAndUsers&>(picker).Frame;
          SelectCompanies(frame, {"Buyer Ltd"});
          sponsorPicked = PickerOK(cycle, frame, "01-sponsor-picker");
          return sponsorPicked ? mrOk : mrCancel;
        });
        form.ButtonSelectBuyer->click();
        EXPECT_EQ(form.EditLongCompanyName->text(), "Buyer Ltd");
        form.EditShortCompanyName->setText("Buyer");
        // The sample project schema asks for a cost centre.
        TQVSchemaInstance* instance = form.GetProjectFieldsInstance();
        // The value is added only when the instance has none for this definition, so passing the
        // page again does not give the field a second value.
        TQVSchemaFieldDefinition* definition = form.GetProjectFieldDefinitions()->FindByID("401");
        if (instance && definition && !instance->FindValueByDefinitionID("401"))
          dynamic_cast<TQVStringProperty&>(*instance->AddValue(*definition).GetValueProperty()).SetAsString("CC-141");
      } else if (page == PageEventSettings) {
        // Nothing in this branch opens the dialog. The answer is queued for the move to the lots
        // page, started by the Next at the end of the pass, and the lots branch then counts on
        // finding one group in the tree.
        prompt.ExpectModal("TFormLotGroupProperties", [](IModalForm& dialog) {
          auto& group = dynamic_cast<TFormLotGroupProperties&>(dialog);
          group.EditLotGroupName->setText("Flat steel");
          group.ActionFinish->Execute();
          return group.ModalResult();
        });
      } else if (page == PageLotsAndItems) {
        TEventSetupLotsPage& lots = *form.LotsPage;
        // The page is filled only while it has a single group without lots, so a second visit adds
        // nothing. If the condition never holds, lotCaptions stays empty and the comparison after
        // the wizard fails.
        if (lots.TreeViewLots->TopLevelCount() == 1 && lots.TreeViewLots->TopLevelNode(0)->Count() == 0) {
          // Two lots of the group, each with its item.
          for (const auto& [lotName, itemName] : {std::pair{"Coils", "Cold rolled coil"}, std::pair{"Plates", "Heavy plate"}}) {
            // The group is picked again for each lot, because adding a lot and an item can move
            // the selection. Between lot and item nothing is picked: the item goes where the new
            // lot leaves the selection, and the captions gathered below prove that it landed under
            // its lot.
            lots.TreeViewLots->SetSelected(lots.TreeViewLots->TopLevelNode(0));
            prompt.ExpectModal("TFormLotProperties", [lotName = std::string(lotName)](IModalForm& dialog) {
              auto& lot = dynamic_cast<TFormLotProperties&>(dialog);
              lot.EditLotName->setText(QString::fromStdString(lotName));
              lot.ActionFinish->Execute();
              return lot.ModalResult();
            });
            EXPECT_TRUE(lots.ActionNewStandardLot->Execute());
            prompt.ExpectModal("TFormItemProperties", [itemName = std::string(itemName)](IModalForm& dialog) {
              auto& item = dynamic_cast<TFormItemProperties&>(dialog);
              item.EditItemName->setText(QString::fromStdString(itemName));
              item.ActionFinish->Execute();
              return item.ModalResult();
            });
            EXPECT_TRUE(lots.ActionNewItem->Execute());
          }
          // Spreadsheet bids: each lot's price in column C of the sheet Bids, from row 4.
          prompt.ExpectModal("TFormExcelBidMapper", [&](IModalForm& dialog) {
            auto& mapper = dynamic_cast<TFormExcelBidMapper&>(dialog);
            // The list also carries the items, told apart by ", Item " in the caption and skipped.
            // The cell number advances only for lots: the first gets C4, the second C5, and the
            // counter ends at 6, which is the value checked after the loop.
            int cell = 4;
            for (int row = 0; row < mapper.ListView->ItemCount(); ++row) {
              if (mapper.ListView->Items(row)->Caption().find(", Item ") != std::string::npos) continue;
              mapper.ListView->SetItemIndex(row);
              // The selection handler is called by hand after the row is set, so that the sheet
              // and cell entered next belong to this row; EditorEnter then closes the entry before
              // the loop moves on.
              mapper.SelectionChanged();
              mapper.ComboBoxWorksheet->SetText("Bids");
              mapper.EditCell->setText(QString::fromStdString("C" + std::to_string(cell++)));
              mapper.EditorEnter();
            }
            EXPECT_EQ(cell, 6) << "both lots are linked";
            Shot(cycle, mapper, "01-excel-bid-cells");
            mapper.ActionFinish->Execute();
            return mrNone;
          });
          EXPECT_TRUE(lots.ActionEnableExcelBidding->Execute());
          EXPECT_TRUE(form.Document().ExcelBiddingEnabled());
          // The captions are read after spreadsheet bidding has been enabled, lots first and their
          // items indented by two blanks, so one comparison covers names, numbering, order and
          // nesting.
          TTreeNode* group = lots.TreeViewLots->TopLevelNode(0);
          for (int i = 0; i < group->Count(); ++i) {
            lotCaptions.push_back(group->Item(i)->Text());
            for (int k = 0; k < group->Item(i)->Count(); ++k) lotCaptions.push_back("  " + group->Item(i)->Item(k)->Text());
          }
        }
      } else if (page == PageAttendees) {
        auto* attendees = form.findChild<TEventSetupAttendeesPage*>("FrameAttendees");
        // One row means that no supplier has been added yet. The check keeps a second visit to the
        // page from adding the suppliers again and from clearing the ids already gathered.
        if (attendees && attendees->ListViewAttendees->ItemCount() == 1) {
          // Each supplier from its folder of the supplier database.
          cycle.SupplierCompanyIds.clear();
          // Starts as true here and is combined with the result of each pick, so one failed pick
          // leaves it false. It also stays false when this page is never reached, which the
          // assertion after the wizard then reports.
          suppliersPicked = true;
          for (size_t s = 0; s < Suppliers.size(); ++s) {
            bool picked = false;
            prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) {
              auto& frame = *dynamic_cast<TFormCompaniesAndUsers&>(picker).Frame;
              OpenFolder(frame, SupplierFolders[s]);
              SelectCompanies(frame, {Suppliers[s]}, &cycle.SupplierCompanyIds);
              picked = PickerOK(cycle, frame, "01-supplier-picker" + std::to_string(s + 1));
              return picked ? mrOk : mrCancel;
            });
            EXPECT_TRUE(attendees->ActionAddAttendee->Execute());
            suppliersPicked = suppliersPicked && picked;
          }
          // The rows start with the caption and first column, and the loop then appends all the
          // columns, the first one again. Caption A with columns x and y becomes "A|x|x|y". The
          // repeat does no harm, as the rows are only searched for a supplier's name.
          attendeeRows = ListRows(attendees->ListViewAttendees, 0);
          for (int s = 0; s < attendees->ListViewAttendees->Items(0)->SubItemCount(); ++s)
            for (int i = 0; i < attendees->ListViewAttendees->ItemCount(); ++i)
              attendeeRows[i] += "|" + attendees->ListViewAttendees->Items(i)->SubItem(s);
        }
      }
      form.resize(1100, 720);
      // The shot is taken after the page is filled and before Next, so it shows what was entered.
      Shot(cycle, form, "01-wizard-page" + std::to_string(page));
      form.ActionNextExecute();
      // Next refused the page when the page is unchanged and the wizard has not finished. Leaving
      // at once names the page that refused, where further passes would only repeat the same
      // entries.
      if (form.PageControl->ActivePageIndex() == page && form.ModalResult() != mrOk) {
        ADD_FAILURE() << "the wizard stayed on page " << page;
        return mrCancel;
      }
    }
    // The loop ended with the form's own result at mrOk or by running out of passes. This adds no
    // answer of its own, and the checks after the click tell the two cases apart.
    return mrNone;
  });
  ASSERT_TRUE(Click(cycle, "ActionNewEvent"));
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  EXPECT_TRUE(sponsorPicked);
  // Fatal, unlike the checks around it: the survey steps need users of these suppliers, so going
  // on without them would only give follow-on failures.
  ASSERT_TRUE(suppliersPicked);
  EXPECT_EQ(lotCaptions, (std::vector<std::string>{"1. Coils", "  1. Cold rolled coil", "2. Plates", "  1. Heavy plate"}))
      << testing::PrintToString(lotCaptions);
  for (const std::string& supplier : Suppliers)
    EXPECT_TRUE(Contains(attendeeRows, supplier)) << supplier << " in " << testing::PrintToString(attendeeRows);
  cycle.SupplierCompanyNames = Suppliers;

  // Listed under Current Projects, by the name typed.
  current = CurrentProjects(cycle);
  for (int i = 0; current && i < current->Count(); ++i)
    if (current->Child(i)->Element().GetAttribute("name") == ProjectName)
      cycle.ProjectId = current->Child(i)->Element().GetAttribute("internaleventid");
  // ProjectId is the key by which the later steps and the second session find the project, so an
  // empty one ends the step as a fatal failure, which RunSourcingSteps looks for before it
  // continues.
  ASSERT_FALSE(cycle.ProjectId.empty()) << "the new project is listed under Current Projects";
  cycle.ProjectName = ProjectName;
}

// Step 1b: "&Surveys..." on the project, a new survey from the library's template, the suppliers'
// users its respondents, published to all from the editor.
void CreateSurvey(TScenarioCycle& cycle) {
  PickProject(cycle, cycle.ProjectId);
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  std::vector<std::string> respondents;
  // The handlers are nested as the windows are: management opens the properties wizard, and the
  // editor follows once the wizard has finished. All of it happens inside the one trigger of
  // ActionCreateNewSurvey, so the list is read only after the survey has been created and
  // published.
  prompt.ExpectModal("TFormQuestionnaireManagement", [&](IModalForm& modal) {
    auto& management = dynamic_cast<TFormQuestionnaireManagement&>(modal);
    EXPECT_EQ(ListRows(management.ListView, -1), std::vector<std::string>{}) << "a new project has no survey";
    prompt.ExpectModal("TFormQuestionnaireProperties", [&](IModalForm& wizardModal) {
      auto& wizard = dynamic_cast<TFormQuestionnaireProperties&>(wizardModal);
      wizard.EditName->setText(QString::fromStdString(SurveyName));
      // The library's survey template, as the library window hands it back.
      prompt.ExpectModal("TFormLibraryDocuments", [](IModalForm&) { return mrCancel; });
      wizard.ButtonTemplateName->click();
      // The library window was answered with Cancel, so the click shows that the button opens it
      // but chooses nothing. The template is given to the model directly, as the document such a
      // choice would supply.
      wizard.Model().ChooseTemplate(
          "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1030\"><qn:librarydocumentrevisions>"
          "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"9001\"/></qn:librarydocumentrevisions>"
          "</qn:librarydocument>");
      // The choice bypassed the form, so the name field is filled from the model by hand before
      // Next is pressed.
      wizard.EditTemplateName->setText(QString::fromStdString(wizard.Model().Values.TemplateName));
      Shot(cycle, wizard, "01-survey-properties-1");
      wizard.ButtonNext->click();
      EXPECT_EQ(wizard.PageControl->currentIndex(), 1);
      // Every supplier user answers the survey.
      TListView* list = wizard.ListViewAttendees;
      // Sets the selection of each row to true or false, so rows selected earlier are released
      // too. Two users are picked, one each from the first two suppliers; the third supplier gets
      // no respondent here.
      for (int i = 0; i < list->ItemCount(); ++i)
        list->Items(i)->SetSelected(list->Items(i)->Caption() == "Rosa Atlas" || list->Items(i)->Caption() == "Lena Brandt");
      // The states of the role and enable commands depend on the selection, so they are refreshed
      // after selecting, and once more after the role is given, before either is looked at.
      wizard.UpdateActions();
      if (QAction* role = wizard.findChild<QAction*>("ActionRole9")) {
        if (role->isEnabled()) role->trigger();
      }
      wizard.UpdateActions();
      // One command both enables and disables, and its text says which comes next. Triggering it
      // while it offers to disable would switch the respondents off.
      if (wizard.ActionEnableDisable->text() == "&Enable") wizard.ActionEnableDisable->trigger();
      respondents = ListRows(list, 2);
      Shot(cycle, wizard, "01-survey-properties-2");
      wizard.ButtonNext->click();
      EXPECT_EQ(wizard.ModalResult(), mrOk) << "Finish";
      // Queued after Finish has been pressed and before the wizard's handler returns, as the
      // editor opens when the wizard is done and its answer must be waiting by then.
      prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& editorModal) {
        auto& editor = dynamic_cast<TFormQuestionnaireEditor&>(editorModal);
        EXPECT_EQ(editor.Caption(), "Survey Editor - " + SurveyName);
        // The coating question is scored out of 10.
        for (TSurveyNode* node : editor.Model().Tree().Nodes())
          if (node->IsItem() && node->Element.GetAttribute("questionid") == "0")
            editor.TreeViewSurvey->setCurrentItem(editor.ItemOf(node));
        editor.SpinEditMaxScore->setText("10");
        // Setting a QLineEdit's text from code sends no textEdited and resets the modified flag.
        // The signal, the flag and editingFinished are therefore supplied in the order typing
        // would give them, so that the editor treats the score as the user's entry.
        emit editor.SpinEditMaxScore->textEdited("10");
        editor.SpinEditMaxScore->setModified(true);
        emit editor.SpinEditMaxScore->editingFinished();
        EXPECT_EQ(editor.SpinEditMaxScore->text().toStdString(), "10");
        Shot(cycle, editor, "01-survey-editor");
        // Saved before publishing, so that the score set above is in the survey the respondents
        // get. The save command going grey is taken as proof that nothing is left unsaved.
        editor.ActionSaveSurvey->trigger();
        EXPECT_FALSE(editor.ActionSaveSurvey->isEnabled()) << "saved";
        prompt.ExpectMessageDlg("The survey has been published.", mrOk);
        EXPECT_TRUE(editor.ActionPublishToAll->isEnabled());
        editor.ActionPublishToAll->trigger();
        EXPECT_TRUE(editor.ActionPublishToAll->isChecked());
        return mrOk;
      });
      return mrOk;
    });
    management.ActionCreateNewSurvey->trigger();
    for (const TSurveyListRow& row : management.Model().Rows)
      if (row.Name == SurveyName) {
        // The id is taken from the row with the survey's name and serves from here on to find the
        // survey in the tree and to run the commands of its page.
        cycle.SurveyId = row.Survey.GetAttribute("eventquestionnaireid");
        EXPECT_EQ(row.Status, "Published to All");
      }
    Shot(cycle, management, "01-survey-management");
    return mrOk;
  });
  ASSERT_TRUE(Click(cycle, "ActionSkellanManagement"));
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  ASSERT_FALSE(cycle.SurveyId.empty()) << "the survey is listed in Survey Management";
  int enabled = 0;
  // Each true adds one. The rows were read from the wizard before Finish, as caption, bar and
  // role, so the count of 2 says that the role went to the two picked users and to nobody else.
  for (const std::string& row : respondents) enabled += row.ends_with("|Survey Respondent");
  EXPECT_EQ(enabled, 2) << testing::PrintToString(respondents);
}

// The survey's page of the picked project, shown in the main window.
bool ShowSurveyPage(TScenarioCycle& cycle) {
  TNavigationNode& project = PickProject(cycle, cycle.ProjectId);
  TFrameQuarnelTreeView& view = *cycle.Window()->FrameQuarnelTreeView;
  TNavigationNode* survey = nullptr;
  // Written as a loop but run at most once, because of the break at its end: it serves as a test
  // for the surveys folder with the pointer in scope. Without that folder, or without the survey
  // in it, the search goes on among the project's direct children.
  for (TNavigationNode* folder = ChildOfKind(&project, nkQuestionnaires); folder && !survey;) {
    view.ExpandNode(folder);
    for (int i = 0; i < folder->Count(); ++i)
      if (folder->Child(i)->Element().GetAttribute("eventquestionnaireid") == cycle.SurveyId) survey = folder->Child(i);
    break;
  }
  for (int i = 0; !survey && i < project.Count(); ++i)
    if (project.Child(i)->Kind() == nkQuestionnaire &&
        project.Child(i)->Element().GetAttribute("eventquestionnaireid") == cycle.SurveyId)
      survey = project.Child(i);
  EXPECT_NE(survey, nullptr) << "the project lists its survey";
  // The function returns a value, so a fatal assertion cannot be used here. The expectation
  // records the failure and false lets the caller's ASSERT_TRUE stop the step.
  if (!survey) return false;
  view.SelectNode(survey);
  return cycle.Window()->CentralBrowser().WaitForDocument(20000);
}

// Scores and rating are kept as text because they are typed into page fields and later compared
// with attribute values, both of which are strings.
constexpr const char* RosaScore = "8";
constexpr const char* LenaScore = "6";
constexpr const char* RosaRating = "3";  // "Good" of the template's rating options

// The value of the checked option of that name on the page, or "" when none is checked.
std::string CheckedOption(IWebBrowser& page, const std::string& name) {
  // The options of one question share a field name, so the name alone does not decide: the first
  // field that has the name and is checked gives the answer.
  for (const TBrowserField& field : page.Snapshot().Fields)
    if (field.Name == name && field.Checked) return field.Value;
  return {};
}

std::string ScoreField(const std::string& questionId, const std::string& attendeeId) {
  // Builds the name of the field that holds one respondent's score for one question. Question 0
  // and attendee 77 give "QuestionID=0;EventAttendeeID=77;Type=Score".
  return "QuestionID=" + questionId + ";EventAttendeeID=" + attendeeId + ";Type=Score";
}

// Submit Response, both questions answered with OK; the editor stays open.
void Submit(TScriptedQuarnelPrompt& prompt, TFormQuestionnaireResponseEditor& editor) {
  // Both messages come up during the single trigger below, the confirmation first and the thanks
  // second, so both answers are queued beforehand in that order.
  prompt.ExpectMessageDlg(
      "By submitting your response, all information you have entered will be made available to the sponsor for "
      "review.  You may not make any more changes to this response.  Are you sure you would like to submit your "
      "response now?",
      mrOk);
  prompt.ExpectMessageDlg("Thank you.  Your response has been submitted for review.  Would you like to close the editor now?",
                          mrCancel);
  EXPECT_TRUE(editor.ActionSubmitResponse->isEnabled());
  editor.ActionSubmitResponse->trigger();
  EXPECT_EQ(editor.Model().State(), 2) << "submitted";
}

int NodeOf(TFormQuestionnaireResponseEditor& form, const char* sectionName) {
  // The position in the model's node list is returned, since ItemOf takes that index to find the
  // tree item. Minus one means that no node has the name.
  for (size_t i = 0; i < form.Model().Nodes().size(); ++i)
    if (form.Model().Nodes()[i].Element.GetAttribute("name") == sectionName) return static_cast<int>(i);
  return -1;
}

// Writes the answers into the exported form: the number column (B) names the question, the
// answer goes to column D beside it.
void FillWorkbook(const std::string& from, const std::string& to, const std::map<std::string, std::string>& answers) {
  TSheetWorkbook book;
  book.LoadFromFile(from);
  int written = 0;
  for (int s = 0; s < book.SheetCount(); ++s) {
    TSheetWorksheet& sheet = book.Sheet(s);
    if (sheet.VeryHidden()) continue;
    for (int row = sheet.FirstRow(); row <= sheet.LastRow(); ++row) {
      // Columns count from zero in these calls: 1 is column B and 3 is column D. The raw text of
      // the cell is compared, so "1.1" has to stand there exactly as in the answers; headings and
      // other rows find no match and are left alone.
      const auto answer = answers.find(sheet.RawText(1, row));
      if (answer == answers.end()) continue;
      char* end = nullptr;
      const double number = std::strtod(answer->second.c_str(), &end);
      // The answer is a number when strtod has used up the whole text. "480" goes in as a number,
      // while for "Fair" it stops at the first letter and the text is written. Answers must not be
      // empty, as an empty one also ends at once on the terminator and would be stored as 0.
      if (end && *end == 0) sheet.SetNumber(3, row, number);
      else sheet.SetText(3, row, answer->second);
      ++written;
    }
  }
  // Counts rows, not distinct questions: a question without its row makes the count too low, and a
  // number found on two rows makes it too high.
  EXPECT_EQ(written, static_cast<int>(answers.size())) << "each question has its row in the form";
  book.SaveToFile(to);
}

// Step 2: "View Responses" on the survey's page: the responses unlocked, one supplier's answers
// typed into the response editor, another's taken in from the exported workbook, both submitted;
// then "Evaluate" scores both.
void AnswerAndScoreSurvey(TScenarioCycle& cycle) {
  // The page has to be on display first, because the view and evaluate commands further down are
  // run as actions of that page.
  ASSERT_TRUE(ShowSurveyPage(cycle));
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;
  const std::string exported = Scratch() + "/survey.xls";
  const std::string filled = Scratch() + "/survey-answered.xls";
  std::vector<std::string> statuses;
  std::map<std::string, std::string> attendeeIds;
  prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Response Management");
    // Unlocking cannot be taken back, so the button's text is asked first and the two messages are
    // queued only when the button still offers to unlock. Queued answers that nobody asks for
    // would be left over in the prompt.
    if (form.ButtonLock->text() == "Unlock Responses") {
      prompt.ExpectMessageDlg(
          "By unlocking the responses, all survey administrators will be able to view the responses.  Once the "
          "responses have been unlocked, they cannot be locked again.  Are you sure you want to unlock the responses?",
          mrOk);
      prompt.ExpectMessageDlg("The responses have been unlocked.", mrOk);
      form.ButtonLock->click();
    }
    // Looks a name up in the list as it is now. The second respondent's row is searched after the
    // first response has been edited, not remembered from before, so a refreshed or reordered list
    // does no harm.
    const auto rowOf = [&](const std::string& name) {
      for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
        if (form.ListView->topLevelItem(i)->text(0).toStdString() == name) return i;
      return -1;
    };
    // Rosa Atlas of Atlas Freight types his answers.
    const int rosa = rowOf("Rosa Atlas");
    EXPECT_GE(rosa, 0);
    if (rosa < 0) return mrCancel;
    form.SelectRows({rosa});
    EXPECT_TRUE(form.ActionEditResponse->isEnabled());
    prompt.ExpectModal("TFormQuestionnaireResponseEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQuestionnaireResponseEditor&>(editorModal);
      // Selecting a section loads its page into the browser, so each change of section is followed
      // by a wait before fields are set; otherwise the values could go to the page before it.
      editor.TreeView->setCurrentItem(editor.ItemOf(NodeOf(editor, "Pipes")));
      EXPECT_TRUE(editor.WebBrowserEdit->WaitForDocument(20000));
      // The coating rated by a click on its option, as the page runs no script.
      EXPECT_TRUE(editor.WebBrowserEdit->ClickOption("QuestionID=0", RosaRating));
      EXPECT_TRUE(editor.WebBrowserEdit->SetElementValue("QuestionID=1", "610"));
      editor.TreeView->setCurrentItem(editor.ItemOf(NodeOf(editor, "Delivery")));
      EXPECT_TRUE(editor.WebBrowserEdit->WaitForDocument(20000));
      EXPECT_TRUE(editor.WebBrowserEdit->SetElementValue("QuestionID=2", "Free delivery within five days"));
      // Going back to the first section makes the editor leave the delivery page. The checks that
      // follow show that both pages' answers reached the response document, and that the rating is
      // shown again when its page is built anew.
      editor.TreeView->setCurrentItem(editor.ItemOf(NodeOf(editor, "Pipes")));
      EXPECT_TRUE(editor.WebBrowserEdit->WaitForDocument(20000));
      EXPECT_EQ(GetNodeText(editor.Model().Response(), "eq:answer[@questionid='2']/@text"), "Free delivery within five days");
      EXPECT_EQ(GetNodeText(editor.Model().Response(), "eq:answer[@questionid='0']/eq:value/@optionid"), RosaRating);
      EXPECT_EQ(CheckedOption(*editor.WebBrowserEdit, "QuestionID=0"), RosaRating) << "the page shows the rating again";
      Shot(cycle, editor, "02-response-typed");
      editor.ActionSave->trigger();
      EXPECT_FALSE(editor.ActionSave->isEnabled()) << "saved";
      // Every required question answered: the response is submitted from the editor.
      Submit(prompt, editor);
      return mrOk;
    });
    form.ActionEditResponse->trigger();
    // Checked inside the handler, before the second editor is queued, so an answer left over from
    // the first respondent is reported here and not mistaken for one of the second's.
    EXPECT_TRUE(prompt.Done()) << prompt.Pending();

    // Lena Brandt of Rhein Logistik answers in the exported workbook.
    const int lena = rowOf("Lena Brandt");
    EXPECT_GE(lena, 0);
    if (lena < 0) return mrCancel;
    form.SelectRows({lena});
    prompt.ExpectModal("TFormQuestionnaireResponseEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQuestionnaireResponseEditor&>(editorModal);
      prompt.ExpectFileName(exported);
      editor.ActionExportQuestionnaireToExcel->trigger();
      // The export has to be written before it can be filled, and the filled copy goes to a second
      // file, which is the next file name the prompt hands out. The diameter is stored as a number
      // in the sheet, and the check after the import expects it back as the plain text "480".
      FillWorkbook(exported, filled, {{"1.1", "Fair"}, {"1.2", "480"}, {"2.1", "Delivery ex works, two weeks"}});
      prompt.ExpectFileName(filled);
      editor.ActionImportQuestionnaireFromExcel->trigger();
      EXPECT_EQ(GetNodeText(editor.Model().Response(), "eq:answer[@questionid='1']/@text"), "480");
      Shot(cycle, editor, "02-response-imported");
      editor.ActionSave->trigger();
      EXPECT_FALSE(editor.ActionSave->isEnabled()) << "saved";
      Submit(prompt, editor);
      return mrOk;
    });
    form.ActionEditResponse->trigger();
    EXPECT_TRUE(prompt.Done()) << prompt.Pending();
    // The score fields and the second session go by attendee id and not by name, so the ids are
    // collected by caption while the window is still open.
    for (const TManagementRow& row : form.Model().Rows())
      attendeeIds[row.Caption] = row.Record.GetAttribute("eventattendeeid");
    for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
      statuses.push_back(form.ListView->topLevelItem(i)->text(0).toStdString() + "|" +
                         form.ListView->topLevelItem(i)->text(2).toStdString());
    Shot(cycle, form, "02-response-management");
    return mrCancel;
  });
  cycle.Window()->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", cycle.SurveyId);
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  EXPECT_TRUE(Contains(statuses, "Rosa Atlas|Submitted")) << testing::PrintToString(statuses);
  EXPECT_TRUE(Contains(statuses, "Lena Brandt|Submitted")) << testing::PrintToString(statuses);
  // Reading the map this way creates an empty entry for an unknown name, so a respondent without a
  // row and one without an id both fail here, before their ids go into field names.
  ASSERT_FALSE(attendeeIds["Rosa Atlas"].empty());
  ASSERT_FALSE(attendeeIds["Lena Brandt"].empty());

  // "Evaluate": the coating question scored for both, saved and submitted.
  prompt.ExpectModal("TFormQuestionnaireEvaluator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireEvaluator&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Evaluator");
    std::vector<std::string> names;
    for (int i = 0; i < form.ListView->topLevelItemCount(); ++i) names.push_back(form.ListView->topLevelItem(i)->text(0).toStdString());
    EXPECT_TRUE(Contains(names, "Rosa Atlas")) << testing::PrintToString(names);
    EXPECT_TRUE(Contains(names, "Lena Brandt"));
    // The attendees are checked before a question is opened, because the score fields of both
    // respondents are filled on the page of each question.
    form.ActionCheckAllAttendees->trigger();
    // The coating question out of 10; the others carry no points.
    for (const auto& [questionId, rosaScore, lenaScore] :
         {std::tuple{"0", RosaScore, LenaScore}, std::tuple{"1", "0", "0"}, std::tuple{"2", "0", "0"}}) {
      // Tree items are found by position in the node list, which is not the question's id, so the
      // position is searched first. Minus one stays when the question is not there.
      int question = -1;
      for (size_t i = 0; i < form.Model().Nodes().size(); ++i)
        if (form.Model().Nodes()[i].Element.GetAttribute("questionid") == questionId) question = static_cast<int>(i);
      EXPECT_GE(question, 0) << questionId;
      if (question < 0) return mrCancel;
      form.TreeView->setCurrentItem(form.TreeItemOf(question));
      // Asked for after the question is selected and again for each one, as the browser in use
      // depends on what the form is showing.
      IWebBrowser& page = *form.ActiveBrowser();
      EXPECT_TRUE(page.WaitForDocument(20000));
      EXPECT_TRUE(page.SetElementValue(ScoreField(questionId, attendeeIds["Rosa Atlas"]), rosaScore));
      EXPECT_TRUE(page.SetElementValue(ScoreField(questionId, attendeeIds["Lena Brandt"]), lenaScore));
    }
    form.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(form.ActiveBrowser()->WaitForDocument(20000));
    Shot(cycle, form, "02-evaluator-scores");
    // The second tab is opened for the shot. The form returns to the first and waits for its page
    // before saving, so that the save starts from the tab where the scores were typed.
    form.PageControl->setCurrentIndex(0);
    EXPECT_TRUE(form.ActiveBrowser()->WaitForDocument(20000));
    form.ActionSave->trigger();
    // Saving is checked apart from submitting, so a failure shows which of the two went wrong. The
    // submit that follows is final, and the second session finds the same publish state of 2.
    EXPECT_TRUE(form.Model().Saved());
    prompt.ExpectMessageDlg(
        "By submitting your evaluation, all information you have entered will be made available to the adminstrator "
        "for review.  You may not make any more changes to this evaluation.  Are you sure you would like to submit "
        "your evaluation now?",
        mrOk);
    prompt.ExpectMessageDlg("Thank you.  Your evaluation has been submitted for review.  Would you like to close the "
                            "editor now?",
                            mrCancel);
    form.ActionPublish->trigger();
    EXPECT_EQ(form.Model().PublishState(), 2);
    return mrOk;
  });
  cycle.Window()->NodeDisplay().ExecutePageAction("ActionEvaluateQuestionnaire", cycle.SurveyId);
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  // The order matters: the second session compares entry 0 with RosaScore and entry 1 with
  // LenaScore.
  cycle.SurveyRespondentIds = {attendeeIds["Rosa Atlas"], attendeeIds["Lena Brandt"]};
}

}  // namespace

void RunSourcingSteps(TScenarioCycle& cycle) {
  // The workbooks written are not opened in a desktop program.
  SetShellOpenLauncher([](const std::string&, std::string&) { return true; });
  // The destructor puts the launcher back on every way out of this function: the early returns,
  // the normal end and an exception such as the one PickProject throws.
  struct TLauncherBack {
    ~TLauncherBack() { SetShellOpenLauncher({}); }
  } launcherBack;
  TFormTarvixBrowser& window = cycle.OpenWindow();
  // A window's first show connects it again: under screenshots that happens here, before any step.
  window.resize(1400, 900);
  Shot(cycle, window, "00-main-window");
  CreateProject(cycle);
  // A fatal assertion leaves only the function it stands in, so each step is followed by this
  // question. The later steps rely on the ids that the earlier ones stored in the cycle.
  if (::testing::Test::HasFatalFailure()) return;
  CreateSurvey(cycle);
  if (::testing::Test::HasFatalFailure()) return;
  AnswerAndScoreSurvey(cycle);
  if (::testing::Test::HasFatalFailure()) return;
  RunBidSteps(cycle);
  if (::testing::Test::HasFatalFailure()) return;
  RunOptimizationAndAwardSteps(cycle);
}

void CheckSourcingInSecondSession(TScenarioCycle& cycle) {
  cycle.OpenWindow();
  // This check lives on what the first session left in the cycle: the ids of project, survey and
  // respondents. Without a project id there is nothing to look for.
  ASSERT_FALSE(cycle.ProjectId.empty());
  TNavigationNode* project = ListedProject(cycle, cycle.ProjectId);
  // Looked up and asserted before PickProject is called, so a project that is not listed gives a
  // test failure with its message and not an exception.
  ASSERT_NE(project, nullptr) << "the project is listed after a new login";
  EXPECT_EQ(project->Element().GetAttribute("name"), ProjectName);
  TScriptedQuarnelPrompt& prompt = *cycle.Prompt;

  // Edit Project: the lots and the suppliers' attendees as saved.
  PickProject(cycle, cycle.ProjectId);
  std::vector<std::string> lots, companies;
  prompt.ExpectModal("TFormEventSetupWizard", [&](IModalForm& modal) {
    const TXMLNode& event = dynamic_cast<TFormEventSetupWizard&>(modal).Document().EventXML();
    // The paths below use the qn prefix, so the selection namespace is set up on the document
    // first. The names are copied out as strings because the document belongs to the form and is
    // read only while the handler runs.
    EnsureQnSelection(event);
    for (const TXMLNode& lot : event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) lots.push_back(lot.GetAttribute("name"));
    for (const TXMLNode& attendee : event.SelectNodes("qn:attendees/qn:attendee"))
      companies.push_back(attendee.GetAttribute("companyname"));
    // Cancel closes the wizard without finishing it, as this session is meant to read the project
    // and not to change it.
    return mrCancel;
  });
  ASSERT_TRUE(Click(cycle, "ActionEditEventProperties"));
  // Lots are compared as a complete list in order, whereas the companies are only searched, since
  // the sponsor is among the attendees too.
  EXPECT_EQ(lots, (std::vector<std::string>{"Coils", "Plates"}));
  for (const std::string& supplier : Suppliers) EXPECT_TRUE(Contains(companies, supplier)) << supplier;

  // The survey's responses, submitted, and the evaluation with its scores.
  ASSERT_TRUE(ShowSurveyPage(cycle));
  std::vector<std::string> statuses;
  std::string rating, diameter;
  prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    int rosa = -1;
    for (int i = 0; i < form.ListView->topLevelItemCount(); ++i) {
      statuses.push_back(form.ListView->topLevelItem(i)->text(0).toStdString() + "|" +
                         form.ListView->topLevelItem(i)->text(2).toStdString());
      if (form.ListView->topLevelItem(i)->text(0) == "Rosa Atlas") rosa = i;
    }
    // Rosa Atlas's typed response, its rating as the page shows it.
    EXPECT_GE(rosa, 0);
    if (rosa < 0) return mrCancel;
    form.SelectRows({rosa});
    prompt.ExpectModal("TFormQuestionnaireResponseEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQuestionnaireResponseEditor&>(editorModal);
      editor.TreeView->setCurrentItem(editor.ItemOf(NodeOf(editor, "Pipes")));
      EXPECT_TRUE(editor.WebBrowserEdit->WaitForDocument(20000));
      // Rating and diameter are read from the page while the editor is open and are compared after
      // all windows have closed. A field that is not on the page gives an empty string and fails
      // that comparison.
      rating = CheckedOption(*editor.WebBrowserEdit, "QuestionID=0");
      diameter = editor.WebBrowserEdit->GetElementValue("QuestionID=1").value_or("");
      Shot(cycle, editor, "07-response-seen-again");
      return mrCancel;
    });
    form.ActionEditResponse->trigger();
    return mrCancel;
  });
  cycle.Window()->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", cycle.SurveyId);
  EXPECT_TRUE(Contains(statuses, "Rosa Atlas|Submitted")) << testing::PrintToString(statuses);
  EXPECT_TRUE(Contains(statuses, "Lena Brandt|Submitted"));
  EXPECT_EQ(rating, RosaRating) << "the rating clicked in the first session";
  EXPECT_EQ(diameter, "610");
  // Fatal, because the evaluator's handler below reads entries 0 and 1 without checking the size.
  ASSERT_EQ(cycle.SurveyRespondentIds.size(), 2u);
  // An evaluation that has been submitted announces itself with this message, so its answer is
  // queued ahead of the evaluator. That the prompt is done at the end shows that the message did
  // appear.
  prompt.ExpectMessageDlg(
      "This evaluation has already been submitted to the project administrator, so it cannot be saved or submitted "
      "again.  Any changes you make cannot be saved.  If you need to make any revisions, please contact the project "
      "administrator.",
      mrOk);
  std::string rosa, lena;
  prompt.ExpectModal("TFormQuestionnaireEvaluator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireEvaluator&>(modal);
    EXPECT_EQ(form.Model().PublishState(), 2);
    const auto score = [&](const std::string& id) {
      // The score is read from the evaluation document and not from the page. The attendee id is
      // turned into an XPath string literal so that it can stand in the predicate whatever
      // characters it holds.
      return GetNodeText(form.Model().Evaluation(), "eq:question/eq:evalscore[@eventattendeeid=" + XPathStringLiteral(id) + "]/@score");
    };
    rosa = score(cycle.SurveyRespondentIds[0]);
    lena = score(cycle.SurveyRespondentIds[1]);
    return mrCancel;
  });
  cycle.Window()->NodeDisplay().ExecutePageAction("ActionEvaluateQuestionnaire", cycle.SurveyId);
  EXPECT_TRUE(prompt.Done()) << prompt.Pending();
  EXPECT_EQ(rosa, RosaScore);
  EXPECT_EQ(lena, LenaScore);
  // Comes last, after the prompt has been found empty, so the bid checks start without answers
  // left over from the survey.
  CheckBidsInSecondSession(cycle);
}

}  // namespace scenario_cycle
