/*
 * Three things are kept in step here: the sheets in page order (FPages), the stack that shows one
 * of them, and the tab bar. A sheet joins or leaves through SetPageControl, which calls InsertPage
 * and RemovePage. These, like a change of order, caption or tab visibility, end in RebuildTabs,
 * which refills the bar and records the sheet behind each tab in FTabPages. A tab the user picks
 * goes through TabChosen and its two handlers; SetActivePage switches without them.
 */
#include "platform/ui/UnitPageControl.h"

#include <algorithm>

#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

// ---- TTabSheet ----------------------------------------------------------------------------------

TTabSheet::TTabSheet(TPageControl* pageControl, const std::string& name, const std::string& caption)
    : QWidget(nullptr), FCaption(QString::fromStdString(caption)) {
  setObjectName(QString::fromStdString(name));
  SetPageControl(pageControl);
}

TTabSheet::~TTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == FPageControl) return;
  // RemovePage leaves FPageControl alone, so it is replaced here. A sheet taken out with nullptr
  // is not deleted, and the old stack stays its Qt parent.
  if (FPageControl) FPageControl->RemovePage(this);
  FPageControl = pageControl;
  if (FPageControl) FPageControl->InsertPage(this);
}

void TTabSheet::SetTabVisible(bool value) {
  FTabVisible = value;
  if (FPageControl) FPageControl->RebuildTabs();
}

int TTabSheet::PageIndex() const { return FPageControl ? FPageControl->IndexOfPage(this) : -1; }

void TTabSheet::SetPageIndex(int index) {
  if (FPageControl) FPageControl->MovePage(this, index);
}

void TTabSheet::SetQtCaption(const QString& caption) {
  FCaption = caption;
  if (FPageControl) FPageControl->RebuildTabs();
}

// ---- TPageControl -------------------------------------------------------------------------------

TPageControl::TPageControl(QWidget* parent, const std::string& name)
    : QWidget(parent), FTabBar(new QTabBar(this)), FStack(new QStackedWidget(this)) {
  setObjectName(QString::fromStdString(name));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FTabRow = new QHBoxLayout;
  FTabRow->setContentsMargins(0, 0, 0, 0);
  FTabRow->setSpacing(0);
  FTabRow->addWidget(FTabBar, 1);
  layout->addLayout(FTabRow);
  layout->addWidget(FStack, 1);
  FTabBar->setDrawBase(true);
  FTabBar->hide();
  connect(FTabBar, &QTabBar::currentChanged, this, &TPageControl::TabChosen);
}

void TPageControl::SetCornerWidget(QWidget* widget) {
  if (!widget) return;
  widget->setParent(this);
  FTabRow->addWidget(widget, 0, Qt::AlignRight | Qt::AlignTop);
  widget->show();
}

// Clearing the back pointers keeps ~TTabSheet from calling RemovePage on a page control whose
// lists are already destroyed.
TPageControl::~TPageControl() {
  // The sheets are children of the stack and die after this body.
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return FPages[static_cast<size_t>(index)];
}

int TPageControl::IndexOfPage(const TTabSheet* page) const {
  const auto position = std::find(FPages.begin(), FPages.end(), page);
  return position == FPages.end() ? -1 : static_cast<int>(position - FPages.begin());
}

void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  FStack->addWidget(page);
  // The first sheet to join becomes the active page even if its tab is hidden, and no handler is
  // called.
  if (!FActivePage) {
    FActivePage = page;
    FStack->setCurrentWidget(page);
  }
  RebuildTabs();
}

void TPageControl::RemovePage(TTabSheet* page) {
  FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
  FStack->removeWidget(page);
  // When the active page goes, the first sheet left takes its place, without OnChanging or
  // OnChange.
  if (FActivePage == page) {
    FActivePage = FPages.empty() ? nullptr : FPages.front();
    if (FActivePage) FStack->setCurrentWidget(FActivePage);
  }
  RebuildTabs();
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  const int from = IndexOfPage(page);
  if (from < 0) return;
  FPages.erase(FPages.begin() + from);
  // The sheet is already out of the list, so PageCount() is a valid place: the end. With A, B, C,
  // moving A to 5 leaves two sheets, clamps to 2 and gives B, C, A.
  index = std::clamp(index, 0, PageCount());
  FPages.insert(FPages.begin() + index, page);
  RebuildTabs();
}

// A sheet of another page control is ignored. Null, which SetActivePageIndex passes for an index
// out of range, clears the active page but leaves the stack as it is.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->FPageControl != this) return;
  FActivePage = page;
  if (page) FStack->setCurrentWidget(page);
  RebuildTabs();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool forward, bool tabsOnly) const {
  if (FPages.empty()) return nullptr;
  const int count = PageCount();
  int start = IndexOfPage(current);
  // An unknown or null current starts so that the first step lands on an end: with three sheets,
  // forward goes from 2 to 0, backward from 0 to 2. The loop takes count steps, so a known current
  // is itself tried last.
  if (start < 0) start = forward ? count - 1 : 0;
  int index = start;
  for (int step = 0; step < count; ++step) {
    index = forward ? (index + 1) % count : (index + count - 1) % count;
    TTabSheet* page = FPages[static_cast<size_t>(index)];
    if (!tabsOnly || page->TabVisible()) return page;
  }
  return nullptr;
}

void TPageControl::RebuildTabs() {
  FRebuilding = true;
  // Removing and adding tabs moves the bar's current index; its signal must not reach TabChosen as
  // if the user had chosen a tab.
  const QSignalBlocker blocker(FTabBar);
  while (FTabBar->count() > 0) FTabBar->removeTab(0);
  FTabPages.clear();
  int current = -1;
  for (TTabSheet* page : FPages) {
    if (!page->TabVisible()) continue;
    // Tab and page indexes differ once a tab is hidden: with A shown, B hidden and C active, C is
    // page 2 but tab 1.
    if (page == FActivePage) current = static_cast<int>(FTabPages.size());
    FTabPages.push_back(page);
    FTabBar->addTab(page->FCaption);
  }
  if (current >= 0) FTabBar->setCurrentIndex(current);
  FTabBar->setVisible(!FTabPages.empty());
  FRebuilding = false;
}

void TPageControl::TabChosen(int tabIndex) {
  if (FRebuilding || tabIndex < 0 || tabIndex >= static_cast<int>(FTabPages.size())) return;
  TTabSheet* page = FTabPages[static_cast<size_t>(tabIndex)];
  if (page == FActivePage) return;
  // A handler that raises refuses the change.
  bool allow = false;
  SafeCall(this, [&] {
    bool answer = true;
    if (OnChanging) OnChanging(this, answer);
    allow = answer;
  });
  if (!allow) {
    RebuildTabs();  // the bar shows the page that stays
    return;
  }
  // Both are switched before OnChange, so its handler already reads the new page from ActivePage.
  FActivePage = page;
  FStack->setCurrentWidget(page);
  SafeCall(this, [this] {
    if (OnChange) OnChange(this);
  });
}

TColor TPageControl::Color() const { return ControlColor(this); }

void TPageControl::SetColor(TColor color) { SetControlColor(this, color); }
