/*
 * Builds shared pieces of dialogs: a bold title with wrapped text, a wizard page around it,
 * check-box images and a number-cell delegate. The widgets get a parent that owns them, so callers
 * receive plain pointers they need not delete. AddWexelPage takes its header from AddWexelHeader,
 * and the delegate shortens cell text through ElideByCharacters.
 */
#include "client/projects/ui/UnitWexelDialogParts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"

namespace {

class TNumberCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      const QString separator = QRegularExpression::escape(QString(QChar(FormatSettings().DecimalSeparator)));
      // Limits the characters, not their arrangement: an empty text or a lone "-" is accepted too.
      // The editor owns the validator, so both go together.
      line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9\\-" + separator + "]*"), line));
    }
    return editor;
  }

protected:
  // A text wider than its cell loses characters until it fits with "...".
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Eight pixels are kept free: a cell 60 wide leaves 52 for the text. Without a width the text
    // stays whole.
    if (option->rect.width() > 0)
      option->text = ElideByCharacters(option->text, option->fontMetrics, option->rect.width() - 8);
  }
};

}  // namespace

QAbstractItemDelegate* NewNumberCellDelegate(QObject* parent) { return new TNumberCellDelegate(parent); }

QLabel* AddWexelHeader(QWidget* form, QVBoxLayout* layout, const std::string& title, const std::string& text,
                       QLabel** textLabel) {
  auto* label = new QLabel(QString::fromStdString(title), form);
  label->setObjectName("LabelTitle");
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  auto* description = new QLabel(QString::fromStdString(text), form);
  description->setObjectName("LabelDescriptionText");
  description->setWordWrap(true);
  layout->addWidget(label);
  layout->addWidget(description);
  if (textLabel) *textLabel = description;
  return label;
}

// Each page carries the same label names, so a search by object name should start at the returned
// Sheet. Content added to Layout lands below the tool bar.
TWexelPage AddWexelPage(QStackedWidget* pages, const char* name, const std::string& title, const std::string& text) {
  auto* sheet = new QWidget(pages);
  sheet->setObjectName(name);
  auto* layout = new QVBoxLayout(sheet);
  AddWexelHeader(sheet, layout, title, text);
  auto* toolBar = new QToolBar(sheet);
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(toolBar);
  pages->addWidget(sheet);
  return {sheet, layout, toolBar};
}

QIcon WexelStateIcon(int state) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QStyleOptionButton option;
  option.rect = QRect(1, 1, 14, 14);
  // States 2 and 3 replace this flag and so draw disabled; the others add to it. An unlisted state
  // looks unchecked.
  option.state = QStyle::State_Enabled;
  if (state == 1) option.state |= QStyle::State_On;
  else if (state == 2) option.state = QStyle::State_On;  // greyed: not enabled
  else if (state == 3) option.state = QStyle::State_Off;
  else if (state == 4) option.state |= QStyle::State_NoChange;
  else option.state |= QStyle::State_Off;
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
  // Painting has to end before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}

// If "12345" is 50 pixels wide, "..." 9 and the limit 40, "1234..." needs 49 and "123..." 39, so
// the latter is returned. When no character fits, "..." comes back even if it is wider than the
// limit.
QString ElideByCharacters(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  QString shortened = text;
  while (!shortened.isEmpty() && metrics.horizontalAdvance(shortened + "...") > width) shortened.chop(1);
  return shortened + "...";
}
