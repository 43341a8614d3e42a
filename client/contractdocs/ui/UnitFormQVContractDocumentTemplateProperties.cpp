/*
 * Builds the dialog that edits the numbering levels and the header and footer texts of a document
 * template. Load copies the properties and hands that one copy to three frames, which keep plain
 * pointers into it and must be bound again whenever it is replaced. The numbering frame writes
 * edits into the level as the user makes them, while the header and footer frames write when OK
 * calls Save. OK then validates the levels and keeps the dialog open if one fails. The caller's
 * own properties are not written here, so Cancel has nothing to undo.
 */
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/ui/UnitFrameLeftCenterRightHTML.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

struct TStyleRow {
  const char* Caption;
  int StyleId;
};
// Rows stand in the order of the combo box, not of the ids: combo index 0 is style id 1, and style
// id 0 sits at index 2. StyleIndex and StyleId translate between the two and count on exactly five
// rows, so a new style also needs their bound of 5 changed.
const TStyleRow StyleRows[] = {{"A, B, C...", 1}, {"I, II, III...", 3}, {"1, 2, 3...", 0}, {"a, b, c...", 2},
                               {"i, ii, iii...", 4}};

// Used for the rows of both trees, so that a level's number and its sample stay on one line.
constexpr int RowHeight = 20;

QWidget* WhiteHeader(QWidget* parent, QLabel*& title, QLabel*& text, const char* titleText, const char* bodyText) {
  auto* header = new QWidget(parent);
  header->setObjectName("PanelHeader");
  // A plain child widget does not paint its palette's background without this, and the white would
  // not show.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(12, 8, 12, 8);
  title = new QLabel(titleText, header);
  title->setObjectName("LabelHeader");
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  text = new QLabel(bodyText, header);
  text->setObjectName("LabelHeaderText");
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);
  return header;
}

// Both trees draw their rows themselves: the level number, or the level's sample number at
// level x 16 pixels with a rule after it.
class TLevelDelegate : public QStyledItemDelegate {
public:
  // An empty sample function selects the plain mode of the number tree. Otherwise the function
  // supplies the text while the row is painted, so samples follow the level's current values
  // without being stored in the tree.
  TLevelDelegate(QObject* parent, std::function<std::string(const QModelIndex&)> sample)
      : QStyledItemDelegate(parent), FSample(std::move(sample)) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(RowHeight);
    return size;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    // The base class does not paint here, so the selection's background and text colour have to be
    // handled as well.
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    const QColor textColor = selected ? palette.highlightedText().color() : palette.text().color();
    painter->setPen(textColor);
    const QRect rect = option.rect;
    if (!FSample) {
      painter->drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
      return;
    }
    const int level = index.data(Qt::UserRole + 1).toInt();
    const QString text = QString::fromStdString(FSample(index));
    const int x = rect.left() + level * 16;
    painter->drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The rule starts 10 pixels after the text and stops 10 before the right edge. At level 2 in a
    // row from 0 to 299, with text 30 pixels wide, the text starts at 32 and the rule runs from 72
    // to 289. A sample that leaves no room gets no rule.
    const int start = x + option.fontMetrics.horizontalAdvance(text) + 10;
    const int end = rect.right() - 10;
    if (start < end) painter->fillRect(QRect(start, rect.center().y() - 1, end - start, 2), textColor);
  }

private:
  std::function<std::string(const QModelIndex&)> FSample;
};

// The delegate indents the samples itself, so the tree's own indentation and branch decoration are
// turned off.
QTreeWidget* LevelTree(QWidget* parent, const char* name) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(false);
  tree->setIndentation(0);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setUniformRowHeights(true);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return tree;
}

}  // namespace

// ---- numbering ----

TFrameQVContractDocumentTemplatePropertiesNumbering::TFrameQVContractDocumentTemplatePropertiesNumbering(QWidget* parent)
    : TQuarnelFrame(parent) {
  SetName("FrameQVContractDocumentTemplatePropertiesNumbering");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel *title = nullptr, *text = nullptr;
  layout->addWidget(WhiteHeader(this, title, text, "Document Numbering",
                                "Select a level from the list to change the numbering style and formatting elements "
                                "for that level."));
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(12, 8, 12, 8);
  auto* levelLabel = new QLabel("Select a &level to edit:", body);
  grid->addWidget(levelLabel, 0, 0, 1, 2);
  auto* trees = new QHBoxLayout();
  trees->setSpacing(0);
  TreeViewLevelNumber = LevelTree(body, "TreeViewLevelNumber");
  TreeViewLevelNumber->setFixedWidth(40);
  // A view does not take ownership of its delegate, so the tree is passed as the parent too and
  // deletes it.
  TreeViewLevelNumber->setItemDelegate(new TLevelDelegate(TreeViewLevelNumber, {}));
  TreeViewLevelDisplay = LevelTree(body, "TreeViewLevelDisplay");
  TreeViewLevelDisplay->setItemDelegate(new TLevelDelegate(TreeViewLevelDisplay, [this](const QModelIndex& index) {
    auto* level = reinterpret_cast<TQVContractDocumentTemplateNumberingLevel*>(index.data(Qt::UserRole).value<quintptr>());
    return level ? LevelSample(*level) : std::string();
  }));
  levelLabel->setBuddy(TreeViewLevelNumber);
  trees->addWidget(TreeViewLevelNumber);
  trees->addWidget(TreeViewLevelDisplay, 1);
  grid->addLayout(trees, 1, 0, 1, 2);
  grid->setRowStretch(1, 1);
  auto* edits = new QGridLayout();
  const auto labelled = [&](int column, const char* caption, QWidget* edit) {
    auto* label = new QLabel(caption, body);
    label->setBuddy(edit);
    edits->addWidget(label, 0, column);
    edits->addWidget(edit, 1, column);
  };
  EditPrefix = new QLineEdit(body);
  EditPrefix->setObjectName("EditPrefix");
  ComboBoxStyle = new QComboBox(body);
  ComboBoxStyle->setObjectName("ComboBoxStyle");
  for (const TStyleRow& row : StyleRows) ComboBoxStyle->addItem(row.Caption);
  EditSuffix = new QLineEdit(body);
  EditSuffix->setObjectName("EditSuffix");
  labelled(0, "&Prefix:", EditPrefix);
  labelled(1, "&Style:", ComboBoxStyle);
  labelled(2, "S&uffix:", EditSuffix);
  grid->addLayout(edits, 2, 0, 1, 2);
  CheckBoxIncludeParentNumbering = new QCheckBox("&Include parent numbering starting at", body);
  CheckBoxIncludeParentNumbering->setObjectName("CheckBoxIncludeParentNumbering");
  ComboBoxParentLevel = new QComboBox(body);
  ComboBoxParentLevel->setObjectName("ComboBoxParentLevel");
  grid->addWidget(CheckBoxIncludeParentNumbering, 3, 0);
  grid->addWidget(ComboBoxParentLevel, 3, 1);
  layout->addWidget(body, 1);

  // Both trees lead to the same handler. These signals also fire when code moves the selection,
  // which is why SelectionChanged checks FUpdating.
  connect(TreeViewLevelNumber, &QTreeWidget::currentItemChanged, this,
          [this] { SafeCall(this, [this] { SelectionChanged(TreeViewLevelNumber); }); });
  connect(TreeViewLevelDisplay, &QTreeWidget::currentItemChanged, this,
          [this] { SafeCall(this, [this] { SelectionChanged(TreeViewLevelDisplay); }); });
  // The signals textEdited, activated and clicked come from user input and not from ShowLevel
  // filling the controls, so showing a level does not write it back.
  connect(EditPrefix, &QLineEdit::textEdited, this, [this] { EditChanged(); });
  connect(EditSuffix, &QLineEdit::textEdited, this, [this] { EditChanged(); });
  connect(ComboBoxStyle, QOverload<int>::of(&QComboBox::activated), this, [this] { EditChanged(); });
  connect(ComboBoxParentLevel, QOverload<int>::of(&QComboBox::activated), this, [this] { EditChanged(); });
  connect(CheckBoxIncludeParentNumbering, &QCheckBox::clicked, this, [this] { CheckBoxIncludeParentNumberingClick(); });
}

// Finds the combo index for a stored style id, so id 3 gives index 1. An id outside the table
// throws.
int TFrameQVContractDocumentTemplatePropertiesNumbering::StyleIndex(int styleId) {
  for (int i = 0; i < 5; ++i)
    if (StyleRows[i].StyleId == styleId) return i;
  throw EQuarnelError(SErrorUndefinedNumberingStyle);
}

// Inverse of StyleIndex: index 0 gives id 1. An index outside the table gives -1, which SaveLevel
// keeps out of the level by checking the index first.
int TFrameQVContractDocumentTemplatePropertiesNumbering::StyleId(int index) {
  return index >= 0 && index < 5 ? StyleRows[index].StyleId : -1;
}

// Formats the level with nine counters that all stand at 1, passing the whole set of levels along
// with it. This runs while a row is painted, so a failure ends in empty text instead of an
// exception passing through Qt's event handling.
std::string TFrameQVContractDocumentTemplatePropertiesNumbering::LevelSample(
    TQVContractDocumentTemplateNumberingLevel& level) const {
  if (FLevels == nullptr) return {};
  std::string text;
  try {
    TContractDocumentNumberingLevelFormatter::FormatLevelNumber(level, *FLevels, std::vector<int>(9, 1), 8, false, text);
  } catch (const std::exception&) {
    text.clear();  // a style the list does not know draws nothing
  }
  return text;
}

// Fills both trees with one row per level and shows the lowest level. The rows hold plain
// pointers, so the levels must live until the next Bind. A null or empty set leaves the trees
// empty and the edit fields as they were.
void TFrameQVContractDocumentTemplatePropertiesNumbering::Bind(TQVContractDocumentTemplateNumberingLevels* levels) {
  FLevels = levels;
  const bool updating = FUpdating;
  FUpdating = true;
  TreeViewLevelNumber->clear();
  TreeViewLevelDisplay->clear();
  std::vector<TQVContractDocumentTemplateNumberingLevel*> sorted;
  if (levels != nullptr)
    for (int i = 0; i < levels->GetList().Count(); ++i) sorted.push_back(&levels->GetList().GetItem(i));
  // Sorts the collected pointers, not the template's own list. Levels with equal numbers keep
  // their relative order.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
    return a->GetLevel().GetAsInteger() < b->GetLevel().GetAsInteger();
  });
  for (auto* level : sorted) {
    const QVariant data = QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(level));
    // The two rows of a level carry the same pointer and are added in the same order, so a row's
    // position means the same level in both trees. The display row has no text because the
    // delegate draws it.
    auto* number = new QTreeWidgetItem(TreeViewLevelNumber, QStringList{QString::number(level->GetLevel().GetAsInteger())});
    number->setData(0, Qt::UserRole, data);
    auto* display = new QTreeWidgetItem(TreeViewLevelDisplay, QStringList{QString()});
    display->setData(0, Qt::UserRole, data);
    display->setData(0, Qt::UserRole + 1, level->GetLevel().GetAsInteger());
  }
  // ShowLevel leaves the flag false when it ends, so it is called after the rebuild is complete.
  FUpdating = updating;
  if (!sorted.empty()) ShowLevel(sorted.front());
}

TQVContractDocumentTemplateNumberingLevel* TFrameQVContractDocumentTemplatePropertiesNumbering::LevelOf(
    QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<TQVContractDocumentTemplateNumberingLevel*>(item->data(0, Qt::UserRole).value<quintptr>())
              : nullptr;
}

TQVContractDocumentTemplateNumberingLevel* TFrameQVContractDocumentTemplatePropertiesNumbering::SelectedLevel() const {
  return LevelOf(TreeViewLevelNumber->currentItem());
}

// The level being left needs no saving here, since EditChanged has already stored its edits. The
// FUpdating check stops the selection moves made by ShowLevel from starting it again.
void TFrameQVContractDocumentTemplatePropertiesNumbering::SelectionChanged(QTreeWidget* tree) {
  if (FUpdating) return;
  TQVContractDocumentTemplateNumberingLevel* level = LevelOf(tree->currentItem());
  if (level != nullptr) ShowLevel(level);
}

void TFrameQVContractDocumentTemplatePropertiesNumbering::ShowLevel(TQVContractDocumentTemplateNumberingLevel* level) {
  if (level == nullptr) return;
  FUpdating = true;
  // A destructor clears the flag so that this also happens when StyleIndex throws. A flag left set
  // would make EditChanged ignore later edits.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FUpdating};
  const std::string id = level->GetContractDocumentTemplateNumberingLevelID().GetAsString();
  // Whichever tree was clicked, the other follows. SelectedLevel relies on this, as it reads the
  // number tree alone.
  for (QTreeWidget* tree : {TreeViewLevelNumber, TreeViewLevelDisplay})
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      auto* other = LevelOf(tree->topLevelItem(i));
      if (other == level || other->GetContractDocumentTemplateNumberingLevelID().GetAsString() == id) {
        tree->setCurrentItem(tree->topLevelItem(i));
        break;
      }
    }
  EditPrefix->setText(QString::fromStdString(level->GetPrefix().GetAsString()));
  ComboBoxStyle->setCurrentIndex(StyleIndex(level->GetNumberingLevelStyleID().GetAsInteger()));
  EditSuffix->setText(QString::fromStdString(level->GetSuffix().GetAsString()));
  const int number = level->GetLevel().GetAsInteger();
  const int preceding = level->GetIncludePrecedingLevelCount().GetAsInteger();
  // Level 1 has no parent to include, so its box is disabled and unticked.
  CheckBoxIncludeParentNumbering->setEnabled(number > 1);
  CheckBoxIncludeParentNumbering->setChecked(number >= 2 && preceding > 0);
  ComboBoxParentLevel->setEnabled(preceding > 0);
  ComboBoxParentLevel->clear();
  for (int i = 1; i < number; ++i)
    ComboBoxParentLevel->addItem(QString::fromStdString(Format(TranslatedText(SLevelEntry), {i})));
  // The stored value counts the preceding levels to include, while the combo names the first of
  // them. Level 4 offers levels 1 to 3, and a count of 2 gives index 3 - 2 = 1, the entry for
  // level 2. A count of 0, or one larger than the number of parents, selects nothing. The -1 must
  // be set explicitly because Qt selects the first entry added to an empty combo.
  const int index = (number - 1) - preceding;
  ComboBoxParentLevel->setCurrentIndex(preceding > 0 && index >= 0 && index < ComboBoxParentLevel->count() ? index : -1);
}

void TFrameQVContractDocumentTemplatePropertiesNumbering::SaveLevel() {
  TQVContractDocumentTemplateNumberingLevel* level = SelectedLevel();
  if (level == nullptr) return;
  level->GetPrefix().SetAsString(EditPrefix->text().toStdString());
  if (ComboBoxStyle->currentIndex() >= 0)
    level->GetNumberingLevelStyleID().SetAsInteger(StyleId(ComboBoxStyle->currentIndex()));
  level->GetSuffix().SetAsString(EditSuffix->text().toStdString());
  const bool include = CheckBoxIncludeParentNumbering->isChecked() && ComboBoxParentLevel->currentIndex() >= 0;
  // Reverses the calculation in ShowLevel: at level 4 with the entry for level 2 chosen, 3 entries
  // minus index 1 gives 2. An unticked box or an empty choice stores 0.
  level->GetIncludePrecedingLevelCount().SetAsInteger(
      include ? ComboBoxParentLevel->count() - ComboBoxParentLevel->currentIndex() : 0);
}

void TFrameQVContractDocumentTemplatePropertiesNumbering::EditChanged() {
  if (FUpdating) return;
  SaveLevel();
  // The tree's items have not changed, just the level behind them, so Qt would not repaint by
  // itself. The whole view is redrawn because the samples of deeper levels can include this
  // level's number.
  TreeViewLevelDisplay->viewport()->update();
}

void TFrameQVContractDocumentTemplatePropertiesNumbering::CheckBoxIncludeParentNumberingClick() {
  if (FUpdating) return;
  const bool checked = CheckBoxIncludeParentNumbering->isChecked();
  ComboBoxParentLevel->setEnabled(checked);
  // Ticking the box with no parent chosen takes the nearest one: at level 4 that is the last of
  // three entries, level 3, which SaveLevel stores as 3 - 2 = 1. Unticking leaves the combo's
  // choice in place, so ticking again brings it back while the level stays on show.
  if (checked && ComboBoxParentLevel->currentIndex() < 0 && ComboBoxParentLevel->count() > 0)
    ComboBoxParentLevel->setCurrentIndex(ComboBoxParentLevel->count() - 1);
  // Changing the combo from code does not emit activated, so the save has to be started here.
  EditChanged();
}

// ---- header and footer ----

TFrameQVContractDocumentTemplatePropertiesHeaderFooter::TFrameQVContractDocumentTemplatePropertiesHeaderFooter(
    QWidget* parent, bool header, TFrameBrowserFactory factory)
    : TQuarnelFrame(parent), FHeader(header) {
  // One class serves both pages. The header flag picks the names and captions here, and in Bind
  // and Save the set of fields.
  SetName(header ? "FrameQVContractDocumentTemplatePropertiesHeader" : "FrameQVContractDocumentTemplatePropertiesFooter");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(WhiteHeader(this, LabelHeader, LabelHeaderText, header ? "Document Header" : "Document Footer",
                                header ? "Header text appears at the top of every page in the contract document."
                                       : "Footer text appears at the bottom of every page in the contract document."));
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(8, 6, 8, 6);
  FrameLeftCenterRightHTML = new TFrameLeftCenterRightHTML(body, std::move(factory));
  bodyLayout->addWidget(FrameLeftCenterRightHTML, 1);
  CheckboxSuppress = new QCheckBox(header ? "Suppress header on first page" : "Suppress footer on first page", body);
  CheckboxSuppress->setObjectName(header ? "CheckboxSuppressHeader" : "CheckboxSuppressFooter");
  bodyLayout->addWidget(CheckboxSuppress);
  layout->addWidget(body, 1);
}

// Keeps the pointer for Save without owning the properties. Null detaches the frame: Save then
// does nothing, and the editors keep their earlier text.
void TFrameQVContractDocumentTemplatePropertiesHeaderFooter::Bind(TQVContractDocumentTemplateProperties* properties) {
  FProperties = properties;
  if (properties == nullptr) return;
  // The stored form is UTF-8, which is also the editors' text here.
  if (FHeader) {
    FrameLeftCenterRightHTML->SetTexts(properties->GetHeaderLeft().GetAsString(), properties->GetHeaderCenter().GetAsString(),
                                       properties->GetHeaderRight().GetAsString());
    CheckboxSuppress->setChecked(properties->GetHeaderSuppressFirstPage().GetAsBoolean());
  } else {
    FrameLeftCenterRightHTML->SetTexts(properties->GetFooterLeft().GetAsString(), properties->GetFooterCenter().GetAsString(),
                                       properties->GetFooterRight().GetAsString());
    CheckboxSuppress->setChecked(properties->GetFooterSuppressFirstPage().GetAsBoolean());
  }
}

// Unlike numbering edits, these texts stay in the editors until this call, so it must run before
// the properties are used.
void TFrameQVContractDocumentTemplatePropertiesHeaderFooter::Save() {
  if (FProperties == nullptr) return;
  const std::string left = FrameLeftCenterRightHTML->GetLeftText();
  const std::string center = FrameLeftCenterRightHTML->GetCenterText();
  const std::string right = FrameLeftCenterRightHTML->GetRightText();
  if (FHeader) {
    FProperties->GetHeaderLeft().SetAsString(left);
    FProperties->GetHeaderCenter().SetAsString(center);
    FProperties->GetHeaderRight().SetAsString(right);
    FProperties->GetHeaderSuppressFirstPage().SetAsBoolean(CheckboxSuppress->isChecked());
  } else {
    FProperties->GetFooterLeft().SetAsString(left);
    FProperties->GetFooterCenter().SetAsString(center);
    FProperties->GetFooterRight().SetAsString(right);
    FProperties->GetFooterSuppressFirstPage().SetAsBoolean(CheckboxSuppress->isChecked());
  }
}

// ---- the dialog ----

TFormQVContractDocumentTemplateProperties::TFormQVContractDocumentTemplateProperties(QWidget* owner,
                                                                                     TFrameBrowserFactory factory)
    : TQuarnelForm(owner), FProperties(TQVContractDocumentTemplateProperties::Create()) {
  SetName("FormQVContractDocumentTemplateProperties");
  SetCaption("Document Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  TabSheetNumbering = new QWidget(PageControl);
  TabSheetNumbering->setObjectName("TabSheetNumbering");
  TabSheetHeader = new QWidget(PageControl);
  TabSheetHeader->setObjectName("TabSheetHeader");
  TabSheetFooter = new QWidget(PageControl);
  TabSheetFooter->setObjectName("TabSheetFooter");
  const auto fill = [](QWidget* sheet, QWidget* frame) {
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(frame);
  };
  FrameNumbering = new TFrameQVContractDocumentTemplatePropertiesNumbering(TabSheetNumbering);
  fill(TabSheetNumbering, FrameNumbering);
  // The factory is passed on without a move, since the footer frame needs it as well.
  FrameHeader = new TFrameQVContractDocumentTemplatePropertiesHeader(TabSheetHeader, factory);
  fill(TabSheetHeader, FrameHeader);
  FrameFooter = new TFrameQVContractDocumentTemplatePropertiesFooter(TabSheetFooter, factory);
  fill(TabSheetFooter, FrameFooter);
  PageControl->addTab(TabSheetNumbering, "Numbering");
  PageControl->addTab(TabSheetHeader, "Header");
  PageControl->addTab(TabSheetFooter, "Footer");
  layout->addWidget(PageControl, 1);
  AddOkCancelHelpRow(this, layout, ButtonOK, ButtonCancel, ButtonHelp);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this,
          [this] { SafeCall(this, [] { ShowFormHelp(DocumentPropertiesHelpContext); }); });
  resize(720, 640);
}

TFormQVContractDocumentTemplateProperties::~TFormQVContractDocumentTemplateProperties() = default;

void TFormQVContractDocumentTemplateProperties::Load(TQVContractDocumentTemplateProperties* properties) {
  // Null keeps the current properties, either those made by the constructor or those of an earlier
  // Load. Replacing the copy destroys the one the frames still point to, so the three Bind calls
  // below must follow before anything else uses the frames.
  if (properties != nullptr) FProperties = TQVContractDocumentTemplateProperties::CreateCopy(*properties);
  TQVContractDocumentTemplateNumberingLevels& levels = FProperties->GetNumberingLevels();
  // Gives the numbering page levels to edit when there are none. They go into the dialog's own
  // properties, not the caller's.
  if (levels.GetList().Count() == 0) levels.SetDefaultLevels();
  FrameNumbering->Bind(&levels);
  FrameHeader->Bind(FProperties.get());
  FrameFooter->Bind(FProperties.get());
  PageControl->setCurrentIndex(0);
}

bool TFormQVContractDocumentTemplateProperties::Execute(TQVContractDocumentTemplateProperties* properties) {
  Load(properties);
  return ShowModal() == mrOk;
}

// Saves the three pages first, because validation looks at the stored levels and not at the
// controls. The first level that fails throws, its message is shown and false keeps the dialog
// open. What was saved by then stays in the copy, and the next OK writes the pages again.
bool TFormQVContractDocumentTemplateProperties::ButtonOKClick() {
  try {
    FrameNumbering->SaveLevel();
    FrameHeader->Save();
    FrameFooter->Save();
    TQVContractDocumentTemplateNumberingLevelList& levels = FProperties->GetNumberingLevels().GetList();
    for (int i = 0; i < levels.Count(); ++i) levels.GetItem(i).Validate();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}
