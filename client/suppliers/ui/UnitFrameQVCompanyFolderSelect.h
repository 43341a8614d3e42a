#pragma once
// A light view of the company folders for choosing one: the typed category objects under the
// shared tree helpers, the root requested on first use, each folder loaded when first expanded.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TImageList;
class TQVCompanyCategory;
class TQVCompanyCategoryRoot;
class TTreeView;

class TTreeNodeHelperCompanyFolderSelect : public TTreeNodeHelper {
public:
  // "All Categories" for the root, the folder's name otherwise.
  std::string GetText() override;
  // The open folder while expanded, the closed one while collapsed.
  int GetImageIndex() override;
  // A folder made on the client, or one whose received flag is set.
  bool IsReceived() override;
  // The folder's sub-folders when received; an expander unless received without any.
  void LoadChildren() override;
  TQVCompanyCategory* Category() const;
};

class TTreeViewHelperCompanyFolderSelect : public TTreeViewHelper {
  Q_OBJECT

public:
  using TTreeViewHelper::TTreeViewHelper;
};

class TFrameQVCompanyFolderSelect : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyFolderSelect(QWidget* parent = nullptr);
  ~TFrameQVCompanyFolderSelect() override;

  // Requests the root folder, then rebuilds the tree from it.
  void Load();
  // The rebuild alone (tests hand in the root).
  void Rebuild();
  // The category of the selected node (the root object for the root); nullptr without one.
  TQVCompanyCategory* SelectedFolder() const;

  std::unique_ptr<TQVCompanyCategoryRoot> Root;
  TTreeView* TreeView;
  std::function<void(TFrameQVCompanyFolderSelect* sender)> OnDblClick;

private:
  std::unique_ptr<TTreeViewHelperCompanyFolderSelect> FHelper;
  TImageList* FImages;
};
