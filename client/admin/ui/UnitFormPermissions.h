#pragma once
// The permissions editor's window: the owner-drawn grid of a user type and module (a column per
// role, or the one override column), the tabs, the tool bar of role operations and Finish. The
// editing itself is TPermissionsEditor's; the window draws, hit-tests and asks.

#include <memory>
#include <string>
#include <utility>

#include <QPixmap>

#include "client/admin/UnitPermissionsEditor.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QMenu;
class QTabBar;
class QToolBar;
class TAction;
class TActionList;
class TButton;
class TDrawGrid;
struct TDrawnCell;

// What a permission picture shows, in words (for assistive technology).
inline constexpr const char* SStateGranted = "_CStateGranted|Granted";
inline constexpr const char* SStateDenied = "_CStateDenied|Denied";
inline constexpr const char* SStateRoleGranted = "_CStateRoleGranted|Granted by the role";
inline constexpr const char* SStateRoleDenied = "_CStateRoleDenied|Denied by the role";
inline constexpr const char* SStateDefaultRole = "_CStateDefaultRole|Default role";

class TFormPermissions : public TQuarnelForm, public IPermissionsEditorPrompts {
  Q_OBJECT

public:
  explicit TFormPermissions(QWidget* owner = nullptr);
  ~TFormPermissions() override;

  // Role mode; true when the roles were saved with Finish.
  bool EditRoles();
  // Override mode; true on Finish (then GetPermissionSetXML holds the override set).
  bool EditPermissionSet(const std::string& baseSetXml, const std::string& overrideSetXml);
  std::string GetPermissionSetXML() const { return FEditor->GetPermissionSetXML(); }
  void SetOverrideUserName(const std::string& name) { FEditor->SetOverrideUserName(name); }
  TPermissionsEditor& Editor() { return *FEditor; }

  // What the grid's clicks do: a toggle inside an image area; refusals go to an error box.
  void GridMouseDown(Qt::MouseButton button, int x, int y);
  void SelectTab(int userType, int module);
  void UpdateActions();
  // The grid filled again from the editor (after loading, tabs and role operations).
  void RefreshGrid(int selectCol = 1);
  // The top row of the grid changed: the second fixed row follows the sub-module.
  void TopLeftChanged();
  const std::string& StickyHeader() const { return FStickyHeader; }
  int PermissionImageWidth() const { return FStateImages[0].width(); }

  // IPermissionsEditorPrompts, through the prompt interface.
  bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override;
  void ShowError(const std::string& text) override;
  bool ConfirmOKCancel(const std::string& text) override;
  int AskYesNoCancel(const std::string& text) override;
  bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName) override;

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionEditMode;
  TAction* ActionToggleAccessPermissions;
  TAction* ActionToggleGrantPermissions;
  TAction* ActionNewPermissionRole;
  TAction* ActionEditRoleProperties;
  TAction* ActionDeletePermissionRole;
  TAction* ActionMoveRoleLeft;
  TAction* ActionMoveRoleRight;
  TAction* ActionMakeDefault;
  TAction* ActionExport;
  TAction* ActionViewAuditLog;
  TAction* ActionFinish;
  TAction* ActionHelp;
  QTabBar* TabControlUserType;
  QTabBar* TabControlPermissionModule;
  TDrawGrid* Grid;
  QMenu* PopupMenu;
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  void DrawCell(int col, int row, const QRect& rect, QPainter& painter, bool focused);
  // Where the Access and the Grant picture of a permission cell are drawn.
  std::pair<QRect, QRect> StateImageRects(const QRect& rect) const;
  TDrawnCell DescribeCell(int col, int row, const QRect& rect) const;
  std::string StateName(int state) const;
  void SizeColumns();
  void Toggle(int right);
  void RunRoleOperation(const std::function<int(int col)>& operation);
  void ViewAuditLog();
  bool Run();

  std::unique_ptr<TPermissionsEditor> FEditor;
  QPixmap FStateImages[5];
  QPixmap FDefaultImage;
  std::string FStickyHeader;
  std::string FAccessCaption;
  std::string FGrantCaption;
  bool FBuilding = false;
};
