#pragma once
// The supplier-performance tree: the dashboard at the root, the user's and all scorecards below
// it, and under each scorecard its subjects, attendees and sessions. Each node's helper names the
// page's style sheet and says whether its object came whole from the service; objects that did
// not are asked for when their node is expanded (lists and sessions also when selected).

#include <functional>
#include <memory>
#include <string>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/performance/UnitQVScorecardSessions.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TImageList;
class TQVPermissionRoles;
class TFrameQVSupplierPerformanceManagementTreeView;

inline constexpr const char* SCaptionDashboardTreeNode = "_CCaptionDashboardTreeNode|Supplier Performance Management";
inline constexpr const char* SCaptionMyScorecardsTreeNode = "_CCaptionMyScorecardsTreeNode|My Scorecards";
inline constexpr const char* SCaptionAllScorecardsTreeNode = "_CCaptionAllScorecardsTreeNode|All Scorecards";
inline constexpr const char* SCaptionSubjectsTreeNode = "_CCaptionSubjectsTreeNode|Subjects";
inline constexpr const char* SCaptionAttendeesTreeNode = "_CCaptionAttendeesTreeNode|Attendees";
inline constexpr const char* SCaptionSessionsTreeNode = "_CCaptionSessionsTreeNode|Sessions";
inline constexpr const char* SErrorNodeNotSelected = "_CErrorNodeNotSelected|Please select a tree node and try again.";
inline constexpr const char* SErrorInvalidParentLevel = "_CErrorInvalidParentLevel|An invalid parent level \"%d\" was specified";
inline constexpr const char* SErrorOnlyOneBoolean =
    "_CErrorOnlyOneBoolean|One and only one of the GoToScorecard() booleans can be True.";
inline constexpr const char* SErrorScorecardNotFound = "_CErrorScorecardNotFound|The specified scorecard could not be found.";

// What the tree asks of the world around it: the viewed subdomain and the signed-in user.
struct TScorecardTreeContext {
  std::function<bool()> IsWithinChildSubdomain;
  std::function<bool(int permission)> HasSubdomainPermission;
  std::function<std::string()> UserID;
  // The scorecard module's roles of the viewed subdomain (nullptr: none known).
  std::function<TQVPermissionRoles*()> ScorecardRoles;
};

class TTreeViewHelperSPM : public TTreeViewHelper {
  Q_OBJECT
public:
  using TTreeViewHelper::TTreeViewHelper;
};

class TTreeNodeHelperScorecard;
class TTreeNodeHelperDashboard;

class TTreeNodeHelperSPM : public TTreeNodeHelper {
public:
  virtual bool LoadsOnSelect() { return false; }
  // Asks for an unreceived object when its helper loads on select.
  void EnsureReceived();
  TTreeNodeHelperScorecard* ScorecardHelper();
  // Keeps the node expandable when its object's children have not come yet.
  void RefreshNode() override;
  virtual bool MayHaveChildren() { return Node()->Count() > 0; }

protected:
  std::string Caption(const char* literal) const;
  const TScorecardTreeContext& Context() const;
};

class TTreeNodeHelperScorecardList : public TTreeNodeHelperSPM {
public:
  bool LoadsOnSelect() override { return true; }
  void LoadChildren() override;
  bool MayHaveChildren() override { return Node()->Count() > 0 || !IsReceived(); }
  std::string GetStylesheet() override { return "MyScorecards.xsl"; }
  // The child node of the scorecard's id; else, when the list has come, a new node for it.
  TTreeNode* FindOrAddScorecard(TQVScorecard& scorecard);

protected:
  virtual TQVScorecardList& Items() = 0;
};

class TTreeNodeHelperMyScorecards : public TTreeNodeHelperScorecardList {
public:
  TQVMyScorecards& List() const { return static_cast<TQVMyScorecards&>(*DataObject()); }
  int GetImageIndex() override { return 1; }
  std::string GetText() override { return Caption(SCaptionMyScorecardsTreeNode); }
  bool IsReceived() override { return List().GetReceived().GetAsBoolean(); }

protected:
  TQVScorecardList& Items() override { return List().GetItems(); }
};

class TTreeNodeHelperAllScorecards : public TTreeNodeHelperScorecardList {
public:
  TQVAllScorecards& List() const { return static_cast<TQVAllScorecards&>(*DataObject()); }
  int GetImageIndex() override { return 2; }
  std::string GetText() override { return Caption(SCaptionAllScorecardsTreeNode); }
  bool IsReceived() override { return List().GetReceived().GetAsBoolean(); }

protected:
  TQVScorecardList& Items() override { return List().GetItems(); }
};

class TTreeNodeHelperDashboard : public TTreeNodeHelperSPM {
public:
  TQVScorecardDashboard& Dashboard() const { return static_cast<TQVScorecardDashboard&>(*DataObject()); }
  int GetImageIndex() override { return 0; }
  std::string GetText() override { return Caption(SCaptionDashboardTreeNode); }
  std::string GetStylesheet() override { return "ScorecardDashboard.xsl"; }
  void LoadChildren() override;
  bool ShowsMyScorecards();
  bool ShowsAllScorecards();
  // The scorecard's node in each branch that qualifies (added where missing); My Scorecards first.
  TTreeNode* FindOrAddScorecardNode(TQVScorecard& scorecard);
};

class TTreeNodeHelperScorecard : public TTreeNodeHelperSPM {
public:
  TQVScorecard& Scorecard() const { return static_cast<TQVScorecard&>(*DataObject()); }
  int GetImageIndex() override { return 3; }
  std::string GetText() override;
  std::string GetStylesheet() override { return "Scorecard.xsl"; }
  bool IsReceived() override { return Scorecard().GetReceived().GetAsBoolean(); }
  bool MayHaveChildren() override { return true; }
  void LoadChildren() override;

  // The signed-in user's attendee permissions on the scorecard; nullptr when not an attendee.
  TQVPermissions* GetUserPermissions();
  bool IsUnderAllScorecards();
  bool CheckPermission(int objectPermission, int subdomainPermission);
  bool CanViewReports();
  bool CanEdit();
  bool CanManageEvaluations();
  bool CanDelete();
};

class TTreeNodeHelperSubjects : public TTreeNodeHelperSPM {
public:
  int GetImageIndex() override { return 4; }
  std::string GetText() override { return Caption(SCaptionSubjectsTreeNode); }
  std::string GetStylesheet() override { return "ScorecardSubjects.xsl"; }
};

class TTreeNodeHelperAttendees : public TTreeNodeHelperSPM {
public:
  int GetImageIndex() override { return 5; }
  std::string GetText() override { return Caption(SCaptionAttendeesTreeNode); }
  std::string GetStylesheet() override { return "ScorecardAttendees.xsl"; }
};

class TTreeNodeHelperSessions : public TTreeNodeHelperSPM {
public:
  TQVScorecardSessions& Sessions() const { return static_cast<TQVScorecardSessions&>(*DataObject()); }
  int GetImageIndex() override { return 6; }
  std::string GetText() override { return Caption(SCaptionSessionsTreeNode); }
  std::string GetStylesheet() override { return "ScorecardSessions.xsl"; }
  void LoadChildren() override;
};

class TTreeNodeHelperSession : public TTreeNodeHelperSPM {
public:
  TQVScorecardSession& Session() const { return static_cast<TQVScorecardSession&>(*DataObject()); }
  int GetImageIndex() override { return 7; }
  std::string GetText() override { return Session().GetName().GetAsString(); }
  std::string GetStylesheet() override { return "ScorecardSession.xsl"; }
  bool IsReceived() override { return Session().GetReceived().GetAsBoolean(); }
  bool LoadsOnSelect() override { return true; }
};

class TFrameQVSupplierPerformanceManagementTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSupplierPerformanceManagementTreeView(QWidget* parent = nullptr,
                                                         TScorecardTreeContext context = {});
  ~TFrameQVSupplierPerformanceManagementTreeView() override;

  // All nodes replaced by the dashboard (selected, then expanded one level).
  void Rebuild(TQVScorecardDashboard& dashboard);
  TTreeNode* FindScorecardNode(TQVScorecard& scorecard);
  TTreeNodeHelperDashboard* DashboardHelper() const;
  TTreeNodeHelperAllScorecards* AllScorecardsHelper() const;
  TTreeNodeHelperMyScorecards* MyScorecardsHelper() const;
  bool ShowsAllScorecards() const;
  bool ShowsMyScorecards() const;
  TTreeNodeHelperSPM* SelectedHelper() const;
  TTreeNodeHelperScorecard* SelectedScorecardHelper() const;
  void SelectAncestor(int level);
  void GoToScorecard(const std::string& scorecardId, bool inSelected, bool inAll, bool inMy);
  // The scorecard's node under My Scorecards when the user attends it, else under All Scorecards;
  // a branch that has not come is asked for first. None when the branch is not shown or does
  // not list the scorecard.
  TTreeNode* FindScorecardNode(const std::string& scorecardId, bool attends);
  void RemoveScorecardNodes(TTreeNodeHelperScorecard& helper);
  void Select(TTreeNode* node);

  const TScorecardTreeContext& Context() const { return FContext; }
  std::string TreeText(const char* literal) const;

  TTreeView* TreeView = nullptr;
  TImageList* ImageListTreeView = nullptr;
  std::function<void(TFrameQVSupplierPerformanceManagementTreeView* sender)> OnChange;

private:
  void DoChange();
  void TreeViewChange(TTreeNode* node);
  void TreeViewExpanding(TTreeNode* node);

  TScorecardTreeContext FContext;
  std::unique_ptr<TTreeViewHelperSPM> FTreeViewHelper;
  bool FRebuilding = false;
};
