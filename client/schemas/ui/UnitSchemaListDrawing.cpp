/*
 * Colours list rows and shows their tips through an item delegate. For each cell the delegate
 * finds the row's list item, passes the XML bound to it to the caller's callbacks and changes the
 * style option before Qt paints. The row number alone picks the item, so all columns of a row look
 * alike.
 */
#include "client/schemas/ui/UnitSchemaListDrawing.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QStyledItemDelegate>

#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/UnitListView.h"

namespace {

class TSchemaRowDelegate : public QStyledItemDelegate {
public:
  TSchemaRowDelegate(TListView* list, std::function<TSchemaRowLook(const TXMLNode&)> look,
                     std::function<std::string(const TXMLNode&)> tip)
      : QStyledItemDelegate(list), FList(list), FLook(std::move(look)), FTip(std::move(tip)) {}

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    // Calling an empty std::function throws, so FTip is tested first; an empty tip text falls
    // through to the default handling.
    if (event->type() == QEvent::ToolTip && FTip) {
      const TListItem* item = FList->Items(index.row());
      const std::string text = item != nullptr ? FTip(GetListItemXml(item)) : std::string();
      if (!text.empty()) {
        QToolTip::showText(event->globalPos(), QString::fromStdString(text), view);
        return true;
      }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    if (selected && !FList->hasFocus()) {
      // With the selected flag cleared the style paints no active highlight, and the brush set
      // below shows instead.
      option->state &= ~QStyle::State_Selected;
      option->backgroundBrush = option->palette.brush(QPalette::Inactive, QPalette::Highlight);
      option->palette.setColor(QPalette::Text, option->palette.color(QPalette::WindowText));
      return;
    }
    // Selected rows keep the selection colours, so FLook is not asked about them.
    if (selected) return;
    const TListItem* item = FList->Items(index.row());
    const TSchemaRowLook look = item != nullptr ? FLook(GetListItemXml(item)) : TSchemaRowLook::srNormal;
    if (look == TSchemaRowLook::srMapped) {
      option->font.setBold(true);
      option->palette.setColor(QPalette::Text, Qt::blue);
    } else if (look == TSchemaRowLook::srRequired) {
      option->palette.setColor(QPalette::Text, Qt::red);
    }
  }

private:
  TListView* FList;
  std::function<TSchemaRowLook(const TXMLNode&)> FLook;
  std::function<std::string(const TXMLNode&)> FTip;
};

}  // namespace

void InstallSchemaRowDrawing(TListView* list, std::function<TSchemaRowLook(const TXMLNode& definition)> look,
                             std::function<std::string(const TXMLNode& definition)> tip) {
  // setItemDelegate takes no ownership; the delegate is freed as a child of the list passed to its
  // constructor.
  list->setItemDelegate(new TSchemaRowDelegate(list, std::move(look), std::move(tip)));
}
