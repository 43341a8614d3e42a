/*
 * Drives the companies-and-users form against the service fixture and turns its tree, company list
 * and OK action into strings and row numbers a test can compare. Open comes first in a test, as
 * the other helpers reach the frame through Form. Loads can be queued, so OKEnabled and Paint also
 * run the event loop, and a test that must look before a queued load calls Update or DataRow
 * itself.
 */
#pragma once
// The workspace form on the stand-in, with the helpers its tests share: the tree's top level,
// children by caption, the company list's rows and their selection.

#include <QCoreApplication>
#include <QItemSelectionModel>

#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

class CompaniesAndUsers : public TSuppliersServiceTest {
protected:
  void TearDown() override {
    // The form goes first, so that its destructor still runs with what the base class set up.
    Form.reset();
    TSuppliersServiceTest::TearDown();
  }

  TFrameCompaniesAndUsers& Open(int mode) {
    // The new form is made before the assignment destroys the old one; frame and node references
    // from an earlier Open are dead afterwards.
    Form = CreateForm<TFormCompaniesAndUsers>();
    Form->Frame->Initialize(mode);
    return *Form->Frame;
  }
  TFrameCompaniesAndUsers& Frame() const { return *Form->Frame; }

  std::vector<std::string> TopLevel() const {
    std::vector<std::string> captions;
    for (int i = 0; i < Frame().TreeViewCategories->TopLevelCount(); ++i)
      captions.push_back(Frame().TreeViewCategories->TopLevelNode(i)->Text());
    return captions;
  }
  static TTreeNode* Child(TTreeNode* parent, const std::string& caption) {
    for (int i = 0; i < parent->Count(); ++i)
      if (parent->Item(i)->Text() == caption) return parent->Item(i);
    return nullptr;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> captions;
    for (int i = 0; i < Frame().Rows().Count(); ++i)
      captions.push_back(Frame().Rows().IsPlaceholder(i) ? "?" : Frame().Rows().RowXml(i).GetAttribute("name"));
    return captions;
  }
  // Gives -1 for a name not listed. Placeholders are skipped, so a company on a page not yet
  // loaded is not found.
  int RowOf(const std::string& name) const {
    for (int i = 0; i < Frame().Rows().Count(); ++i)
      if (!Frame().Rows().IsPlaceholder(i) && Frame().Rows().RowXml(i).GetAttribute("name") == name) return i;
    return -1;
  }
  void SelectRows(std::initializer_list<int> rows) const {
    TListViewCompanies* list = Frame().ListViewCompanies;
    list->selectionModel()->clearSelection();
    for (int row : rows)
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The rule's update, what it queued (the selection's rows loaded outside it), the update again.
  bool OKEnabled() const {
    Frame().ActionOK->Update();
    QCoreApplication::processEvents();
    Frame().ActionOK->Update();
    return Frame().ActionOK->Enabled();
  }
  // A paint of the row, then what the paint queued.
  void Paint(int row) const {
    Frame().ListViewCompanies->DataRow(row);
    QCoreApplication::processEvents();
  }
  TTreeNode* ClassificationCategory(const std::string& caption) const {
    // Index 1 is Classifications, the second top-level node. Both levels are expanded before Child
    // looks, as it sees just the nodes already made.
    TTreeNode* root = Frame().TreeViewCategories->TopLevelNode(1);
    root->Expand(false);
    TTreeNode* rawMaterials = Child(root, "Raw materials");
    rawMaterials->Expand(false);
    return Child(rawMaterials, caption);
  }

  std::unique_ptr<TFormCompaniesAndUsers> Form;
};
