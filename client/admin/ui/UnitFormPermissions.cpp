/*
 * Shows permissions as a grid with roles as columns and lets the user change them in a modal
 * dialog. The data and the rules belong to FEditor: the form passes it a cell or column, then
 * redraws from its answers, and the editor asks its questions through the form. A caller uses
 * EditRoles or EditPermissionSet; each loads the editor, fills the grid with RefreshGrid and ends
 * in Run. While FBuilding is set, tab and selection events are ignored, because the form itself is
 * causing them. DrawCell and DescribeCell must stay in step, since one paints what the other puts
 * into words.
 */
#include "client/admin/ui/UnitFormPermissions.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/admin/UnitQVAuditLog.h"
#include "client/admin/ui/UnitFormQVAuditLog.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDrawGrid.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int ImageSize = 16;
const QColor HeaderRowColor(0xEF, 0xEF, 0xEF);
const QColor ChildModuleColor(0xDD, 0xDD, 0xDD);

// The state pictures: nothing, plus, minus, and plus and minus as inherited (paler, framed).
QPixmap StateImage(int state) {
  QPixmap image(ImageSize, ImageSize);
  image.fill(Qt::transparent);
  if (state == 0) return image;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // States 1 and 3 are a plus, and 2 and 4 a minus; 3 and 4 are the inherited forms. StateName and
  // the FStateImages index rely on the same numbering.
  const bool plus = state == 1 || state == 3;
  const bool inherited = state >= 3;
  QColor colour = plus ? QColor(0x1E, 0x8C, 0x2D) : QColor(0xC0, 0x28, 0x28);
  if (inherited) {
    colour = colour.lighter(170);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    // An outline drawn with a one-pixel pen reaches one pixel past the given width, so 15 keeps
    // the frame inside the 16-pixel picture.
    painter.drawRect(0, 0, ImageSize - 1, ImageSize - 1);
  }
  painter.fillRect(3, 7, 10, 2, colour);
  // The upright covers x 7 to 8 and y 3 to 12, crossing the bar's x 3 to 12 and y 7 to 8 in the
  // middle.
  if (plus) painter.fillRect(7, 3, 2, 10, colour);
  return image;
}

QPixmap DefaultImage() {
  QPixmap image(ImageSize, ImageSize);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(QColor(0xE8, 0xB0, 0x20));
  painter.setPen(QColor(0x90, 0x60, 0x00));
  const QPointF star[] = {{8, 1}, {10, 6}, {15, 6}, {11, 9}, {12.5, 14.5}, {8, 11.5}, {3.5, 14.5}, {5, 9}, {1, 6}, {6, 6}};
  painter.drawPolygon(star, 10);
  return image;
}

}  // namespace

TFormPermissions::TFormPermissions(QWidget* owner)
    : TQuarnelForm(owner), FEditor(std::make_unique<TPermissionsEditor>(*this)) {
  // The editor receives this form as the object it asks its questions through, so the form must
  // outlive it; owning it through FEditor ensures that.
  SetName("FormPermissions");
  SetCaption("Permissions and Roles");
  SetWidth(1100);
  SetHeight(660);
  SetPosition(TPosition::poScreenCenter);
  for (int state = 0; state < 5; ++state) FStateImages[state] = StateImage(state);
  FDefaultImage = DefaultImage();
  // The two captions are kept translated because painting and describing use them for one cell
  // after another.
  FAccessCaption = TranslatedText(SHeaderAccess);
  FGrantCaption = TranslatedText(SHeaderGrant);

  ActionList = new TActionList(this, "ActionList");
  // Adapts a callback without arguments to the one the action list expects, which is passed the
  // action.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [run = std::move(run)](TAction*) { run(); });
  };
  ActionEditMode = add("ActionEditMode", "&Edit", [this] {
    FEditor->EnterEditMode();
    UpdateActions();
  });
  ActionToggleAccessPermissions = add("ActionToggleAccessPermissions", "Toggle &Access", [this] { Toggle(pmAccess); });
  ActionToggleGrantPermissions = add("ActionToggleGrantPermissions", "Toggle &Grant", [this] { Toggle(pmGrant); });
  ActionNewPermissionRole = add("ActionNewPermissionRole", "&New Role...", [this] {
    // A new role becomes the last column, so ColCount is read only after NewRole has succeeded. If
    // the user cancels, the selection stays where it was.
    RunRoleOperation([this](int col) { return FEditor->NewRole() ? FEditor->ColCount() - 1 : col; });
  });
  ActionEditRoleProperties = add("ActionEditRoleProperties", "Role &Properties...", [this] {
    RunRoleOperation([this](int col) {
      FEditor->RenameRole(col);
      return col;
    });
  });
  ActionEditRoleProperties->SetShortCut("Alt+Enter");
  ActionDeletePermissionRole = add("ActionDeletePermissionRole", "&Delete Role", [this] {
    // Selects the left neighbour after a deletion: deleting column 3 selects 2, while deleting
    // column 1 stays on 1, because column 0 holds the row labels.
    RunRoleOperation([this](int col) { return FEditor->DeleteRole(col) ? std::max(col - 1, 1) : col; });
  });
  ActionMoveRoleLeft = add("ActionMoveRoleLeft", "Move &Left",
                           [this] { RunRoleOperation([this](int col) { return FEditor->MoveRoleLeft(col); }); });
  ActionMoveRoleRight = add("ActionMoveRoleRight", "Move &Right",
                            [this] { RunRoleOperation([this](int col) { return FEditor->MoveRoleRight(col); }); });
  ActionMakeDefault = add("ActionMakeDefault", "Make De&fault", [this] {
    RunRoleOperation([this](int col) {
      FEditor->MakeDefault(col);
      return col;
    });
  });
  ActionExport = add("ActionExport", "E&xport...", [this] { FEditor->ExportToExcel(); });
  ActionViewAuditLog = add("ActionViewAuditLog", "View Audit &Log...", [this] { ViewAuditLog(); });
  ActionFinish = add("ActionFinish", "&Finish", [this] {
    // When Finish returns false the dialog stays open with the edits still in the editor.
    if (FEditor->Finish()) SetModalResult(mrOk);
  });
  ActionFinish->OnUpdate = [this](TAction* action) { action->SetEnabled(FEditor->Changed()); };
  ActionHelp = add("ActionHelp", "&Help", [this] { ShowFormHelp(FEditor->HelpContext()); });

  auto* layout = new QVBoxLayout(this);
  AddTitleAndDescription(this, layout, LabelTitle, LabelDescription);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  for (TAction* action : {ActionEditMode, ActionToggleAccessPermissions, ActionToggleGrantPermissions,
                          ActionNewPermissionRole, ActionEditRoleProperties, ActionDeletePermissionRole,
                          ActionMoveRoleLeft, ActionMoveRoleRight, ActionMakeDefault, ActionExport,
                          ActionViewAuditLog}) {
    // Toolbar and menu share the same action objects, so enabling or hiding an action in
    // UpdateActions changes both at once.
    ToolBar->addAction(action);
    PopupMenu->addAction(action);
  }
  layout->addWidget(ToolBar);

  TabControlUserType = new QTabBar(this);
  TabControlUserType->setObjectName("TabControlUserType");
  for (const char* tab : PermissionUserTypeTabs) TabControlUserType->addTab(tab);
  TabControlPermissionModule = new QTabBar(this);
  TabControlPermissionModule->setObjectName("TabControlPermissionModule");
  for (const char* tab : PermissionModuleTabs) TabControlPermissionModule->addTab(tab);
  layout->addWidget(TabControlUserType);
  layout->addWidget(TabControlPermissionModule);

  Grid = new TDrawGrid(this, "Grid");
  Grid->SetFixedRows(PermissionGridFixedRows);
  Grid->SetFixedCols(1);
  Grid->SetDefaultRowHeight(22);
  layout->addWidget(Grid, 1);

  auto* buttons = new QHBoxLayout();
  ButtonHelp = new TButton(this, "ButtonHelp", "&Help");
  ButtonBack = new TButton(this, "ButtonBack", "< &Back");
  ButtonBack->setEnabled(false);
  ButtonFinish = new TButton(this, "ButtonFinish", "&Finish");
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  buttons->addWidget(ButtonHelp);
  buttons->addStretch(1);
  buttons->addWidget(ButtonBack);
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  ButtonHelp->OnClick = [this](TButton*) { ActionHelp->Execute(); };
  ButtonFinish->OnClick = [this](TButton*) { ActionFinish->Execute(); };
  // The button only executes the action and does not follow its state by itself, so the enabled
  // state is copied each time the action reports a change.
  connect(ActionFinish, &QAction::changed, ButtonFinish, [this] { ButtonFinish->setEnabled(ActionFinish->isEnabled()); });

  Grid->OnDrawCell = [this](TDrawGrid*, int col, int row, const QRect& rect, QPainter& painter, bool focused) {
    DrawCell(col, row, rect, painter, focused);
  };
  Grid->OnMouseDown = [this](TDrawGrid*, Qt::MouseButton button, int x, int y) { GridMouseDown(button, x, y); };
  Grid->OnSelectCell = [this](TDrawGrid*, int, int) {
    // RefreshGrid moves the selection while it builds and calls UpdateActions itself at the end,
    // so the events in between are skipped.
    if (!FBuilding) UpdateActions();
  };
  Grid->OnTopLeftChanged = [this](TDrawGrid*) { TopLeftChanged(); };
  Grid->OnDescribeCell = [this](TDrawGrid*, int col, int row, const QRect& rect) { return DescribeCell(col, row, rect); };
  const auto tabChanged = [this](int) {
    if (FBuilding) return;
    SelectTab(TabControlUserType->currentIndex(), TabControlPermissionModule->currentIndex());
  };
  // Connected only after the tabs were added, because QTabBar already emits currentChanged when
  // its first tab goes in.
  connect(TabControlUserType, &QTabBar::currentChanged, this, tabChanged);
  connect(TabControlPermissionModule, &QTabBar::currentChanged, this, tabChanged);
}

TFormPermissions::~TFormPermissions() = default;

// ---- Opening ------------------------------------------------------------------------------------

bool TFormPermissions::EditRoles() {
  SetCaption(TranslatedText(SCaptionRoleManagement));
  LabelTitle->setText(Q(TranslatedText(STitleRoleManagement)));
  LabelDescription->setText(Q(TranslatedText(SDescriptionRoleManagement)));
  // Returning here means the dialog is never shown, and the caller gets the same false as after
  // Cancel.
  if (!FEditor->BeginEditRoles()) return false;
  // Going back to the first tabs must not trigger tabChanged, which would select and refresh for
  // each bar; the single RefreshGrid below fills the grid.
  FBuilding = true;
  TabControlUserType->setCurrentIndex(0);
  TabControlPermissionModule->setCurrentIndex(0);
  FBuilding = false;
  RefreshGrid();
  return Run();
}

bool TFormPermissions::EditPermissionSet(const std::string& baseSetXml, const std::string& overrideSetXml) {
  SetCaption(TranslatedText(SCaptionOverridePermissions));
  LabelTitle->setText(Q(TranslatedText(STitleOverridePermissions)));
  LabelDescription->setText(Q(TranslatedText(SDescriptionOverridePermissions)));
  // The editor must be loaded before RefreshGrid, which takes its row and column counts from it.
  FEditor->BeginEditPermissionSet(baseSetXml, overrideSetXml);
  // No tabs are offered: the set decides the user type and module.
  TabControlUserType->hide();
  TabControlPermissionModule->hide();
  RefreshGrid();
  return Run();
}

bool TFormPermissions::Run() {
  // Clears whatever loading may have marked as changed, so Finish starts disabled. The action
  // update has to come after this, because it reads the flag.
  FEditor->SetChanged(false);
  ActionList->UpdateActions();
  return ShowModal() == mrOk;
}

// ---- The grid -----------------------------------------------------------------------------------

void TFormPermissions::SelectTab(int userType, int module) {
  // In override mode the set fixes user type and module, so the choice is not passed on and the
  // grid is only repainted.
  if (!FEditor->OverrideMode()) {
    FEditor->SelectTab(userType, module);
    RefreshGrid();
  }
  Grid->InvalidateGrid();
}

// Rebuilds the grid from the editor and selects the given column in the first permission row.
// Painting and selection events are held back meanwhile, and both are restored on an exception
// too, or the grid would stay frozen.
void TFormPermissions::RefreshGrid(int selectCol) {
  FBuilding = true;
  Grid->setUpdatesEnabled(false);
  try {
    Grid->SetRowCount(FEditor->RowCount());
    Grid->SetColCount(FEditor->ColCount());
    Grid->SetTopRow(PermissionGridFixedRows);
    SizeColumns();
    // Keeps the column between 1 and the last one: with 5 columns, 9 becomes 4 and 0 becomes 1.
    // The inner max keeps the upper bound at 1 when there are no role columns, since std::clamp
    // needs its bounds in order.
    Grid->SetCell(std::clamp(selectCol, 1, std::max(FEditor->ColCount() - 1, 1)), PermissionGridFixedRows);
  } catch (...) {
    Grid->setUpdatesEnabled(true);
    FBuilding = false;
    throw;
  }
  Grid->setUpdatesEnabled(true);
  FBuilding = false;
  // Both calls need the new rows: the first renews the text of the fixed row, the second sets the
  // actions for the new selection.
  TopLeftChanged();
  UpdateActions();
}

void TFormPermissions::SizeColumns() {
  QFont bold = Grid->font();
  bold.setBold(true);
  QFont italic = Grid->font();
  italic.setItalic(true);
  const QFontMetrics regular(Grid->font());
  const QFontMetrics heading(bold);
  const QFontMetrics captions(italic);
  int labels = 10;
  for (int row = 0; row < FEditor->RowCount(); ++row) {
    // Rows with a negative RowEnum are headings that DrawCell paints in bold, so they are measured
    // in bold too; the regular font could give a column too narrow for them.
    const bool header = row == 0 || FEditor->RowEnum(row) < 0;
    labels = std::max(labels, (header ? heading : regular).horizontalAdvance(Q(FEditor->Cell(0, row))) + 8);
  }
  Grid->SetColWidth(0, labels);
  // Every role column is at least wide enough for both captions side by side, however short the
  // role's name is.
  const int rights = captions.horizontalAdvance(Q(FAccessCaption + "   " + FGrantCaption)) + 8;
  for (int col = 1; col < FEditor->ColCount(); ++col) {
    int width = heading.horizontalAdvance(Q(FEditor->Cell(col, 0))) + 8;
    // Makes room for the star: 16 + 4 = 20 pixels, exactly how far DrawCell moves the name, from 4
    // to 16 + 8 = 24.
    if (FEditor->ColumnIsDefault(col)) width += FDefaultImage.width() + 4;
    Grid->SetColWidth(col, std::max({10, width, rights}));
  }
}

// Stores the heading that belongs to the topmost scrolled row. DrawCell and DescribeCell show it
// in column 0 of fixed row 1, so it has to be renewed at every scroll and rebuild.
void TFormPermissions::TopLeftChanged() { FStickyHeader = FEditor->StickyHeaderText(Grid->TopRow()); }

void TFormPermissions::DrawCell(int col, int row, const QRect& rect, QPainter& painter, bool focused) {
  (void)focused;
  // The grid's own counts change only in RefreshGrid, so a repaint before that may ask for a cell
  // the editor no longer has.
  if (row >= FEditor->RowCount() || col >= FEditor->ColCount()) return;
  const int firstChild = FEditor->FirstChildRow();
  // Row 1 does not scroll, so its shade follows the topmost scrolled row: with firstChild at 20, a
  // top row of 19 leaves it white and 20 gives it the child colour.
  QColor background = Qt::white;
  if (row == 0)
    background = HeaderRowColor;
  else if (row >= firstChild || (row == 1 && Grid->TopRow() >= firstChild))
    background = ChildModuleColor;
  painter.fillRect(rect, background);
  painter.setPen(QColor(0xC0, 0xC0, 0xC0));
  painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  if (row == 0) painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  painter.setPen(Qt::black);

  const int left = rect.left();
  const int top = rect.top();
  // QRect::right() is the last pixel inside, so one is added to get the outer edge. A cell at 100
  // that is 60 wide has right() 159, giving right 160 and mid 130.
  const int right = rect.right() + 1;
  const int bottom = rect.bottom() + 1;
  const int mid = left + (right - left) / 2;
  QFont font = Grid->font();
  if (col == 0 || row == 0) {
    const bool header = row == 0 || FEditor->RowEnum(row) < 0;
    font.setBold(header);
    painter.setFont(font);
    // The label of row 1 comes from the scroll position, not from the editor's cell.
    const std::string text = row == 1 && col == 0 ? FStickyHeader : FEditor->Cell(col, row);
    int x = left + 4;
    if (row == 0 && col > 0 && FEditor->ColumnIsDefault(col)) {
      // The +1 and -1 cancel out, so the star sits exactly where DescribeCell reports it.
      painter.drawPixmap(left + 4, top + 1 + (rect.height() - FDefaultImage.height()) / 2 - 1, FDefaultImage);
      x = left + FDefaultImage.width() + 8;
    }
    painter.drawText(QRect(x, top + 2, right - x, bottom - top - 2), Qt::AlignLeft | Qt::AlignVCenter, Q(text));
    return;
  }
  if (row == 1) {
    font.setItalic(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int access = metrics.horizontalAdvance(Q(FAccessCaption));
    const int grant = metrics.horizontalAdvance(Q(FGrantCaption));
    // Drawing text at a point takes y as the baseline; adding the ascent puts the top of the
    // letters 4 pixels below the cell's top.
    const int baseline = top + 4 + metrics.ascent();
    // Centres each caption in its half: with left 100, mid 130 and a caption 20 wide, x is 105,
    // which leaves 5 pixels on either side.
    painter.drawText((mid + left - access) / 2, baseline, Q(FAccessCaption));
    painter.drawText((right + mid - grant) / 2, baseline, Q(FGrantCaption));
    return;
  }
  // Heading rows have no permissions, so their role cells stay blank.
  if (FEditor->RowEnum(row) < 0) return;
  const auto [access, grant] = TPermissionsEditor::CellStates(FEditor->Cell(col, row));
  const auto [accessRect, grantRect] = StateImageRects(rect);
  // The clamp keeps an unexpected state inside the five pictures.
  painter.drawPixmap(accessRect.topLeft(), FStateImages[std::clamp(access, 0, 4)]);
  painter.drawPixmap(grantRect.topLeft(), FStateImages[std::clamp(grant, 0, 4)]);
}

// Places one picture in the middle of each half of the cell, Access on the left and Grant on the
// right. A cell at 0,0 of 60 by 22 has mid 30, so the 16-pixel pictures start at x 7 and x 37,
// both at y 3.
std::pair<QRect, QRect> TFormPermissions::StateImageRects(const QRect& rect) const {
  const int left = rect.left();
  const int top = rect.top();
  const int right = rect.right() + 1;
  const int bottom = rect.bottom() + 1;
  const int mid = left + (right - left) / 2;
  const int w = FStateImages[0].width();
  const int h = FStateImages[0].height();
  const int y = (bottom + top - h) / 2;
  return {QRect((mid + left - w) / 2, y, w, h), QRect((right + mid - w) / 2, y, w, h)};
}

// The words for what DrawCell paints: labels and captions as their text, a permission cell's two
// pictures as parts under the Access and Grant captions.
TDrawnCell TFormPermissions::DescribeCell(int col, int row, const QRect& rect) const {
  TDrawnCell cell;
  if (row >= FEditor->RowCount() || col >= FEditor->ColCount()) return cell;
  if (col == 0 || row == 0) {
    // Follows the same choice as DrawCell, so the words match the painted label.
    cell.Text = row == 1 && col == 0 ? FStickyHeader : FEditor->Cell(col, row);
    // The default role's star.
    if (row == 0 && col > 0 && FEditor->ColumnIsDefault(col))
      cell.Parts.push_back({TranslatedText(SStateDefaultRole), {},
                            rect.isEmpty() ? QRect()
                                           : QRect(rect.left() + 4, rect.top() + (rect.height() - FDefaultImage.height()) / 2,
                                                   FDefaultImage.width(), FDefaultImage.height())});
    return cell;
  }
  if (row == 1) {
    cell.Text = FAccessCaption + "   " + FGrantCaption;
    return cell;
  }
  if (FEditor->RowEnum(row) < 0) return cell;
  const auto [access, grant] = TPermissionsEditor::CellStates(FEditor->Cell(col, row));
  // An empty rectangle means the cell has no place on screen; the parts then keep their words but
  // get empty rectangles.
  const auto [accessRect, grantRect] = rect.isEmpty() ? std::pair<QRect, QRect>() : StateImageRects(rect);
  cell.Parts = {{FAccessCaption, StateName(access), accessRect}, {FGrantCaption, StateName(grant), grantRect}};
  // Built from the parts, which must be filled first. State 0 has no name, so nothing follows the
  // colon of its caption.
  cell.Text = FAccessCaption + ": " + cell.Parts[0].Shown + ", " + FGrantCaption + ": " + cell.Parts[1].Shown;
  return cell;
}

std::string TFormPermissions::StateName(int state) const {
  switch (state) {
    case 1: return TranslatedText(SStateGranted);
    case 2: return TranslatedText(SStateDenied);
    case 3: return TranslatedText(SStateRoleGranted);
    case 4: return TranslatedText(SStateRoleDenied);
    // State 0, and a number outside 1 to 4, gives an empty name, matching the blank picture of
    // state 0.
    default: return {};
  }
}

// ---- Editing ------------------------------------------------------------------------------------

void TFormPermissions::GridMouseDown(Qt::MouseButton button, int x, int y) {
  int col = 0;
  int row = 0;
  if (!Grid->MouseToCell(x, y, col, row)) return;
  if (button == Qt::RightButton) {
    // The menu's actions work on the grid's selected cell, not on the mouse position, so their
    // states are refreshed from that selection just before the menu opens.
    UpdateActions();
    PopupMenu->popup(Grid->viewport()->mapToGlobal(QPoint(x, y)));
    return;
  }
  // Column 0 and the fixed rows hold labels and captions, which a click cannot toggle.
  if (col < 1 || row < PermissionGridFixedRows) return;
  const QRect rect = Grid->CellRect(col, row);
  // Takes outer edges, like those StateImageRects works out, so a change to the picture layout
  // there must agree with this test. A negative result means the click missed both pictures.
  const int right = PermissionCellHit(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1,
                                      PermissionImageWidth(), x, y);
  if (right < 0) return;
  // An error from the editor is shown here instead of passing out through Qt's mouse handling, and
  // the grid and actions are refreshed in either case.
  try {
    FEditor->TogglePermission(col, row, right);
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
  Grid->InvalidateGrid();
  UpdateActions();
}

// Serves the toolbar and menu, so it changes the selected cell, whereas GridMouseDown changes the
// clicked one.
void TFormPermissions::Toggle(int right) {
  FEditor->TogglePermission(Grid->Col(), Grid->Row(), right);
  Grid->InvalidateGrid();
  UpdateActions();
}

// Hands the selected column to the operation, which returns the column to select afterwards. The
// grid is rebuilt even if the user cancelled, because the number, order or names of the columns
// may have changed.
void TFormPermissions::RunRoleOperation(const std::function<int(int col)>& operation) {
  const int col = operation(Grid->Col());
  RefreshGrid(col);
}

void TFormPermissions::UpdateActions() {
  // The editor decides what is allowed for the selected cell; the form only copies its answers to
  // the actions.
  const TPermissionActionStates states = FEditor->UpdateActions(Grid->Col(), Grid->Row());
  ActionEditMode->SetEnabled(states.EditMode);
  ActionToggleAccessPermissions->SetEnabled(states.ToggleAccess);
  ActionToggleGrantPermissions->SetEnabled(states.ToggleGrant);
  ActionNewPermissionRole->SetEnabled(states.NewRole);
  ActionEditRoleProperties->SetEnabled(states.EditRoleProperties);
  ActionDeletePermissionRole->SetEnabled(states.DeleteRole);
  ActionMoveRoleLeft->SetEnabled(states.MoveLeft);
  ActionMoveRoleRight->SetEnabled(states.MoveRight);
  ActionMakeDefault->SetEnabled(states.MakeDefault);
  ActionExport->SetEnabled(states.Export);
  ActionViewAuditLog->SetEnabled(states.ViewAuditLog);
  // Finish depends only on whether something changed, not on the cell, by the same rule as the
  // action's OnUpdate.
  ActionFinish->SetEnabled(FEditor->Changed());
  // Role operations have no place in override mode.
  for (TAction* action : {ActionEditMode, ActionNewPermissionRole, ActionEditRoleProperties, ActionDeletePermissionRole,
                          ActionMoveRoleLeft, ActionMoveRoleRight, ActionMakeDefault, ActionViewAuditLog})
    action->SetVisible(!FEditor->OverrideMode());
}

void TFormPermissions::ViewAuditLog() {
  const TXMLNode role = FEditor->ColumnRole(Grid->Col());
  // A column without a role, or a role without an id, gives the log nothing to search for, so no
  // window opens.
  if (!role || role.GetAttribute("permissionroleid").empty()) return;
  auto search = TQVAuditLogSearch::Create();
  search->GetObjectTypeID().SetEnumValue(altPermissionRole);
  search->GetObjectID().SetAsInteger(StrToIntDef(role.GetAttribute("permissionroleid"), 0));
  search->GetObjectExternalID().SetAsString(role.GetAttribute("name"));
  // Owned by this window; the search is copied.
  auto* log = new TFormQVAuditLog(this);
  log->AfterConstruction();
  log->ShowSearch(*search, true);
}

// ---- Questions ----------------------------------------------------------------------------------

bool TFormPermissions::AskText(const std::string& caption, const std::string& prompt, std::string& value) {
  // The value goes in as the suggested text and comes back with what the user typed.
  return InputQuery(caption, prompt, value);
}

void TFormPermissions::ShowError(const std::string& text) {
  MessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

bool TFormPermissions::ConfirmOKCancel(const std::string& text) {
  // Any answer other than Cancel counts as consent.
  return MessageDlg(text, TMsgDlgType::mtConfirmation, mbOKCancel) != mrCancel;
}

// Returns 1 for Yes, 0 for No and -1 for Cancel or any other answer. Callers must compare the
// number, since -1 would also count as true.
int TFormPermissions::AskYesNoCancel(const std::string& text) {
  const TModalResult answer = MessageDlg(text, TMsgDlgType::mtConfirmation, mbYesNoCancel);
  if (answer == mrYes) return 1;
  if (answer == mrNo) return 0;
  return -1;
}

bool TFormPermissions::ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName) {
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = filter;
  request.DefaultExt = defaultExt;
  request.OverwritePrompt = true;
  // On cancel the caller's fileName keeps its old value, because it is assigned only after the
  // dialog was accepted.
  if (!QuarnelPrompt().PromptForFileName(request)) return false;
  fileName = request.FileName;
  return true;
}
