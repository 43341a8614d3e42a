#include "client/schemas/ui/UnitSchemaListDrawing.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/UnitListView.h"

namespace {

class TSchemaRowDelegate : public QStyledItemDelegate {
public:
  TSchemaRowDelegate(TListView* list, std::function<TSchemaRowLook(const TXMLNode&)> look)
      : QStyledItemDelegate(list), FList(list), FLook(std::move(look)) {}

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    if (selected && !FList->hasFocus()) {
      option->state &= ~QStyle::State_Selected;
      option->backgroundBrush = option->palette.brush(QPalette::Inactive, QPalette::Highlight);
      option->palette.setColor(QPalette::Text, option->palette.color(QPalette::WindowText));
      return;
    }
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
};

}  // namespace

void InstallSchemaRowDrawing(TListView* list, std::function<TSchemaRowLook(const TXMLNode& definition)> look) {
  list->setItemDelegate(new TSchemaRowDelegate(list, std::move(look)));
}
