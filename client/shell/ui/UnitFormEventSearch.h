#pragma once
// The "Project Search" panel of the main window: finds the projects of the selected connection by
// project id, attendee names and company, keywords, classification and a date range through one
// qn:eventsearch request, lists them and selects a project in the navigation tree on a double
// click. The main window keeps it pointed at the selected connection.

#include <string>
#include <vector>

#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TButton;
class TComboBox;
class TListItem;
class TListView;

inline constexpr const char* SOptionAnyClassification = "_COptionAnyClassification|(any)";
inline constexpr const char* SOptionNoClassification = "_COptionNoClassification|(unclassified)";
inline constexpr const char* SCaptionNoResults = "_CCaptionNoResults|(no results)";

// What a chosen result does in the main window.
class IEventSearchHost {
public:
  virtual ~IEventSearchHost() = default;
  virtual void SelectProjectById(const std::string& internalEventId, bool expand) = 0;
};

class TFrameEventSearch : public TQuarnelFrame, public IEventSearchPanel {
  Q_OBJECT

public:
  explicit TFrameEventSearch(QWidget* parent = nullptr, IEventSearchHost* host = nullptr);
  ~TFrameEventSearch() override;

  void SetHost(IEventSearchHost* host) { FHost = host; }

  QLabel* LabelEventID;
  QLineEdit* EditEventID;
  QLabel* LabelAttendeeFirstName;
  QLineEdit* EditAttendeeFirstName;
  QLabel* LabelAttendeeLastName;
  QLineEdit* EditAttendeeLastName;
  QLabel* LabelAttendeeCompanyName;
  QLineEdit* EditAttendeeCompanyName;
  QLabel* LabelKeywords;
  QLineEdit* EditKeywords;
  QLabel* LabelClassification;
  TComboBox* ComboBoxClassification;
  QLabel* LabelDateSearch;
  TComboBox* ComboBoxDateSearch;
  QCheckBox* CheckBoxOccurredAfter;
  QDateEdit* EditOccurredAfter;
  QCheckBox* CheckBoxOccurredBefore;
  QDateEdit* EditOccurredBefore;
  TButton* ButtonSearch;
  TButton* ButtonClear;
  TButton* ButtonCopySearchResults;
  TListView* ListView;

  // IEventSearchPanel
  void SetConnection(const std::string& caption) override;
  void SetSubdomain(const std::string& name) override;
  void SetSearchEnabled(bool allowed) override;

  bool SearchAllowed() const { return FSearchAllowed; }
  bool HasResults() const { return FHasResults; }
  int SortKey() const { return FSortKey; }
  bool SortAscending() const { return FAscending; }
  const std::vector<std::string>& ClassificationIds() const { return FClassificationIds; }
  const TXMLNode& LastReply() const { return FReply; }

  // The request the criteria make now (without sending it).
  std::string BuildSearchRequest() const;

  void ButtonSearchClick();
  void ButtonClearClick();
  void ComboBoxClassificationDropDown();
  void ListViewDblClick();
  void ListViewColumnClick(int column);
  // <0, 0 or >0 by the sort key and direction.
  int ListViewCompare(const TListItem* item1, const TListItem* item2) const;
  // The list as text on the clipboard (CopyListViewToClipboard).
  void ButtonCopySearchResultsClick();

  // Lower- and upper-bound attributes of the date kinds, by the date combo's index.
  static const char* DateLowerBoundAttribute(int index);
  static const char* DateUpperBoundAttribute(int index);

private:
  void ResetClassifications();
  void UpdateButtons();
  void UpdateListView();
  void ShowResults();
  void SortItems();
  void OccurredChanged();

  IEventSearchHost* FHost;
  bool FSearchAllowed = true;
  bool FHasResults = false;
  int FSortKey = 0;
  bool FAscending = true;
  std::string FConnection;
  std::string FSearchConnection;
  std::string FSubdomain;
  std::string FSearchSubdomain;
  std::vector<std::string> FClassificationIds;
  TXMLNode FReply;
  TXMLNode FSubdomainInfo;
};
