#pragma once
// A mouse click on the check box of a row, where the view's style draws it (the rectangle the
// view's delegate tests the click against), through the view's own mouse handling.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>

namespace item_view_clicks {

inline void ClickCheckBox(QAbstractItemView* view, const QModelIndex& index) {
  struct TOptionDelegate : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
  } delegate;
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.widget = view;
  option.rect = view->visualRect(index);
  const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize);
  option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
  delegate.initStyleOption(&option, index);
  const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
  ASSERT_TRUE(box.isValid() && view->viewport()->rect().contains(box.center())) << "the row's box is shown";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

}  // namespace item_view_clicks
