/*
 * Shows the rows of an import in a virtual list and lets the user map each column to a field from
 * a menu on its header. FModel holds the rows, fields and mappings; the methods here change it
 * first and then bring the row count, columns, captions and menu into line with it. A header click
 * stores the column, and the menu item picked next is applied to that column. Import runs the rows
 * through the model and the owner's callbacks behind a wait form, then reports invalid rows and
 * lets the user decide whether the valid ones are enough.
 */
#include "client/shell/ui/UnitFrameQVImportListView.h"

#include <memory>
#include <set>

#include <QActionGroup>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "client/shell/ui/UnitMultipleMessagesDialog.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"

namespace {

// Draws the items of required fields in maroon.
class TImportMenuStyle : public QProxyStyle {
public:
  TImportMenuStyle() : QProxyStyle(nullptr) {}

  std::set<QString> MaroonTexts;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Qt puts a shortcut after a tab in the item text, so only the part before the tab is
    // compared: "Code *", a tab and "Ctrl+K" is looked up as "Code *".
    if (element == CE_MenuItem && item && MaroonTexts.count(item->text.section(QLatin1Char('\t'), 0, 0))) {
      // The option comes in const, so the colours are changed in a copy that lives for this one
      // drawing.
      QStyleOptionMenuItem maroon(*item);
      const QColor color = ColorToQColor(clMaroon);
      for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        maroon.palette.setColor(role, color);
      QProxyStyle::drawControl(element, &maroon, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

TImportMenuTBXItem::TImportMenuTBXItem(QObject* owner, const std::string& name, const std::string& caption,
                                       std::string fieldName, bool required)
    : TMenuItem(owner, name, caption), FFieldName(std::move(fieldName)), FRequired(required) {
  setCheckable(true);
}

TFrameQVImportListView::TFrameQVImportListView(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVImportListView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetReadOnly(true);
  // The list keeps no rows of its own; it is told a count and asks ListViewCustomDrawItem for the
  // text of a row when it needs it.
  ListView->SetOwnerData(true);
  layout->addWidget(ListView);
  ListView->SetOnData([this](TVirtualListRow& row) { ListViewCustomDrawItem(row); });
  ListView->OnColumnClick = [this](TListView*, int column) { ListViewColumnClick(column); };

  PopupMenuListViewParamColumns = new TPopupMenu(this, "PopupMenuListViewParamColumns");
  auto* style = new TImportMenuStyle();
  // A widget does not take ownership of a style set on it, so the menu is made its parent.
  // RebuildColumnMenu casts the menu's style back to this type, so no other style may be set on
  // the menu.
  style->setParent(PopupMenuListViewParamColumns);
  PopupMenuListViewParamColumns->setStyle(style);
  FMenuGroup = new QActionGroup(this);
  FMenuGroup->setExclusive(true);
  RebuildColumnMenu();
}

TFrameQVImportListView::~TFrameQVImportListView() {
  // The list view asks for rows while it goes; the model is gone by then.
  ListView->SetOnData(nullptr);
}

void TFrameQVImportListView::SetRecords(const std::vector<std::string>& lines, int startIndex,
                                        const std::string& delimiter, const std::string& qualifier) {
  // The model goes first because the row count, columns and captions below are all read from it.
  FModel.SetRecords(lines, startIndex, delimiter, qualifier);
  ListView->SetItemsCount(FModel.RowCount());
  SyncColumns();
  RebuildColumnMenu();
}

void TFrameQVImportListView::SetStartIndex(int index) {
  // The result is the number of rows gained at the top: 2 inserts two rows before the first, -2
  // removes the first two, and 0 leaves the rows alone. The other rows need no reset.
  const int added = FModel.SetStartIndex(index);
  if (added > 0)
    ListView->InsertItemsCount(0, added);
  else if (added < 0)
    ListView->RemoveItemsCount(0, -added);
  SyncColumns();
}

void TFrameQVImportListView::RebuildItems() {
  FModel.RebuildItems();
  ListView->SetItemsCount(FModel.RowCount());
  SyncColumns();
}

// Adds or deletes columns only at the right end, so those that remain keep the width the user gave
// them. The captions are then all set again, because the fields behind kept columns may have
// changed.
void TFrameQVImportListView::SyncColumns() {
  while (ListView->ColumnCount() > FModel.ColumnCount()) ListView->DeleteColumn(ListView->ColumnCount() - 1);
  while (ListView->ColumnCount() < FModel.ColumnCount())
    ListView->AddColumn(FModel.ColumnCaption(ListView->ColumnCount()), 100);
  UpdateColumnCaptions();
}

void TFrameQVImportListView::UpdateColumnCaptions() {
  for (int column = 0; column < FModel.ColumnCount(); ++column)
    ListView->SetColumnCaption(column, FModel.ColumnCaption(column));
}

void TFrameQVImportListView::RebuildColumnMenu() {
  // Must come before the captions are updated, so that no header still names a field that has left
  // the list.
  FModel.DropStaleMappings();
  UpdateColumnCaptions();
  // The list of actions is returned by value, so removing items inside the loop does not disturb
  // it.
  for (QAction* action : PopupMenuListViewParamColumns->actions()) {
    PopupMenuListViewParamColumns->removeAction(action);
    FMenuGroup->removeAction(action);
    // Deletion waits for the event loop, so a rebuild that starts from an item's own click does
    // not destroy that item while its handler is running.
    action->deleteLater();
  }
  auto* style = static_cast<TImportMenuStyle*>(PopupMenuListViewParamColumns->style());
  style->MaroonTexts.clear();
  auto add = [&](const std::string& name, const std::string& caption, const std::string& fieldName, bool required) {
    auto* item = new TImportMenuTBXItem(PopupMenuListViewParamColumns, name, caption, fieldName, required);
    item->OnClick = [this, item](TMenuItem*) { MenuItemClick(item); };
    FMenuGroup->addAction(item);
    PopupMenuListViewParamColumns->Add(item);
    // The style finds required items by caption, so the text stored must be the one shown,
    // asterisk included: a required field Code is kept as "Code *".
    if (required) style->MaroonTexts.insert(QString::fromStdString(caption));
  };
  // Added whatever the field list holds, so the menu has an entry even when the owner supplies no
  // fields.
  add("MenuItemIgnore", TranslatedText(SCaptionIgnore), {}, false);
  const TFrameQVImportFieldList& fields = FModel.FieldList();
  for (int i = 0; i < fields.Count(); ++i) {
    const TFrameQVImportField* field = fields.GetField(i);
    add("MenuItemField" + std::to_string(i), field->Required ? field->Caption + " *" : field->Caption, field->Name,
        field->Required);
  }
}

void TFrameQVImportListView::AutoMapColumns() {
  FModel.AutoMapColumns();
  UpdateColumnCaptions();
}

void TFrameQVImportListView::ValidateMapping() { FModel.ValidateMapping(); }

void TFrameQVImportListView::SetColumnField(int column, const std::string& fieldName) {
  FModel.SetColumnField(column, fieldName);
  UpdateColumnCaptions();
}

void TFrameQVImportListView::ListViewColumnClick(int column) {
  if (column < 0 || column >= FModel.ColumnCount()) return;
  // The menu is shared by all columns and its items do not know which header opened it;
  // MenuItemClick reads the column from here.
  FClickedColumn = column;
  const std::string& current = FModel.ColumnField(column);
  // The ticks are set at each opening because they belong to the clicked column. Names are
  // compared without regard to case.
  for (QAction* action : PopupMenuListViewParamColumns->actions())
    if (auto* item = qobject_cast<TImportMenuTBXItem*>(action))
      item->setChecked(AnsiSameText(item->FieldName(), current));
  FLastMenuPosition = HeaderMenuPosition(ListView, column);
  PopupMenuListViewParamColumns->Popup(FLastMenuPosition.x(), FLastMenuPosition.y());
}

void TFrameQVImportListView::MenuItemClick(TImportMenuTBXItem* item) {
  if (FClickedColumn < 0) return;
  SetColumnField(FClickedColumn, item->FieldName());
}

void TFrameQVImportListView::ListViewCustomDrawItem(TVirtualListRow& row) {
  // The index comes from the list view, whose count can differ from the model's for a moment while
  // rows are being replaced.
  if (row.Index < 0 || row.Index >= FModel.RowCount()) return;
  TImportListItemData& data = FModel.Row(row.Index);
  data.Filled = true;
  // A row without values has no first element to read, so the list's row is left as it came.
  if (data.Values.empty()) return;
  // A line break travels as "<br />" and is imported so; a list shows it as a blank.
  const auto shown = [](const std::string& value) { return ReplaceBr(value, " "); };
  // The first value is the caption and the others are subitems: A, B, C gives caption A and
  // subitems B and C. Only the shown text is changed; the model keeps the break.
  row.Caption = shown(data.Values.front());
  row.SubItems.clear();
  for (auto value = data.Values.begin() + 1; value != data.Values.end(); ++value) row.SubItems.push_back(shown(*value));
}

bool TFrameQVImportListView::Import() {
  // Thrown before OnBeginImport, so an empty import calls neither the begin nor the end handler.
  if (FModel.RowCount() == 0) throw EQuarnelError(TranslatedText(SErrorNoItemsToImport));
  // Outside the try block: if this handler throws, OnEndImport is not called, so it has to undo
  // its own work.
  if (OnBeginImport) OnBeginImport(this);
  bool result = false;
  try {
    TQVImportOutcome outcome;
    TSharedWaitForm& wait =
        ShowWaitForm(TranslatedText(SPromptValidatingRecords), TranslatedText(STextValidatingRecords), true, 4);
    try {
      outcome = FModel.ImportRows(
          [this](TFrameQVImportRecord& record, bool& accept) {
            if (OnImportRecord) OnImportRecord(this, record, accept);
          },
          [&wait](int percent) { wait.SetProgressPosition(percent); });
    } catch (...) {
      // The wait form is taken down before the exception travels on, so it does not stay up behind
      // the error message.
      HideWaitForm();
      throw;
    }
    HideWaitForm();
    result = outcome.InvalidCount == 0;
    if (!result) {
      TMultipleMessages messages;
      for (const std::string& message : outcome.Messages) messages.Add(message);
      const auto dialog = CreateForm<TFormMultipleMessagesDialog>();
      // With 10 rows of which 3 are invalid, the prompt gives 3, the text below it 7, and OK makes
      // the result true. OnImportRecord has run by now, so an owner who wants Cancel to discard
      // the rows must hold them until Import returns true.
      if (outcome.ValidCount > 0) {
        result = dialog->Execute(messages, Format(TranslatedText(SPromptConfirmation), {outcome.InvalidCount}),
                                MultipleMessagesButtonOK | MultipleMessagesButtonCancel,
                                TranslatedText(SCaptionConfirmation),
                                Format(TranslatedText(SPromptPostConfirmation), {outcome.ValidCount})) == mrOk;
      } else {
        // With no valid row there is nothing to confirm, so the answer is ignored and the result
        // stays false.
        dialog->Execute(messages, Format(TranslatedText(SPromptNoValidRecords), {outcome.InvalidCount}),
                       MultipleMessagesButtonOK, TranslatedText(SCaptionNoValidRecords),
                       TranslatedText(SPromptPostNoValidRecords));
      }
    }
  } catch (...) {
    if (OnEndImport) OnEndImport(this);
    throw;
  }
  // Kept outside the try block, so an exception from this handler does not call it a second time.
  if (OnEndImport) OnEndImport(this);
  return result;
}
