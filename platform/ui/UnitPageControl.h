#pragma once
// Page controls: tab sheets with captions on a tab bar. A sheet whose tab is hidden can still be
// the active page, which is how wizards step through their pages; with every tab hidden the bar
// disappears.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/ui/UiTypes.h"

class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class TPageControl;

class TTabSheet : public QWidget {
  Q_OBJECT
  // The caption, for translation pages.
  Q_PROPERTY(QString text READ QtCaption WRITE SetQtCaption)

public:
  // Joins the page control at its end when one is given.
  explicit TTabSheet(TPageControl* pageControl = nullptr, const std::string& name = {},
                     const std::string& caption = {});
  ~TTabSheet() override;

  std::string Caption() const { return FCaption.toStdString(); }
  void SetCaption(const std::string& caption) { SetQtCaption(QString::fromStdString(caption)); }
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  int PageIndex() const;
  // Moves the sheet to the index (clamped) among its page control's sheets.
  void SetPageIndex(int index);
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* pageControl);

  QString QtCaption() const { return FCaption; }
  void SetQtCaption(const QString& caption);

private:
  friend class TPageControl;
  QString FCaption;
  bool FTabVisible = true;
  TPageControl* FPageControl = nullptr;
};

class TPageControl : public QWidget {
  Q_OBJECT

public:
  explicit TPageControl(QWidget* parent = nullptr, const std::string& name = {});
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int index) const;
  int IndexOfPage(const TTabSheet* page) const;
  TTabSheet* ActivePage() const { return FActivePage; }
  // Setting the page from code raises neither OnChanging nor OnChange.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const { return IndexOfPage(FActivePage); }
  void SetActivePageIndex(int index) { SetActivePage(Pages(index)); }
  // The next or previous sheet after current (wrapping around), with a visible tab when
  // tabsOnly is set; nullptr when there is none.
  TTabSheet* FindNextPage(TTabSheet* current, bool forward, bool tabsOnly) const;

  TColor Color() const;
  void SetColor(TColor color);

  // The user chose another tab: OnChanging may refuse, OnChange follows the change. The sender
  // is the page control, or the control that stands in for its tabs (a page list).
  std::function<void(QObject* sender, bool& allowChange)> OnChanging;
  std::function<void(QObject* sender)> OnChange;

  QTabBar* TabBar() const { return FTabBar; }
  // A widget at the right end of the tab row (the drawn title bar's buttons): the tabs take the
  // rest of the row and scroll when they do not fit, so neither covers the other.
  void SetCornerWidget(QWidget* widget);

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void MovePage(TTabSheet* page, int index);
  void RebuildTabs();
  void TabChosen(int tabIndex);

  QTabBar* FTabBar;
  QHBoxLayout* FTabRow = nullptr;
  QStackedWidget* FStack;
  std::vector<TTabSheet*> FPages;
  // The sheet of every tab of the bar, in tab order.
  std::vector<TTabSheet*> FTabPages;
  TTabSheet* FActivePage = nullptr;
  bool FRebuilding = false;
};
