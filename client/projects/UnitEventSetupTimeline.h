#pragma once
// The project wizard's timeline: the dated steps bidders see in qn:timeline, their list sorted by
// date and time, the editors' values, New, Apply and Delete or Cancel, and the installation's
// catalogue of step names, descriptions and date prefixes (no widgets).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TEventSetupDocument;

inline constexpr const char* TimelineCatalogueFile = "timeline.ini";
inline constexpr const char* SCaptionTimelineDelete = "_CCaptionTimelineDelete|De&lete Entry";
inline constexpr const char* SCaptionTimelineCancel = "_CCaptionTimelineCancel|&Cancel Changes";
inline constexpr const char* SPromptSaveTimeline =
    "_CPromptSaveTimeline|Would you like to save the changes to the current timeline entry before continuing?";

// The catalogue: the transform of <qnxsl:timeline/> by the style sheet of the data folder's
// timeline.ini. A missing or broken file raises.
TXMLNode LoadTimelineCatalogue(const std::string& path);

// One list row: the entry and what the list shows of it.
struct TTimelineRow {
  TXMLNode Entry;
  std::string Caption;
  std::string ShownDate;
  std::string Description;
  double SortKey = 0;  // the local date-time
  bool HasSubItems = true;
};

// What the editors hold. Date is a local day, Time the local time of day (a fraction).
struct TTimelineEditorValues {
  std::string Name;
  std::string Prefix;
  TDateTime Date = 0;
  TDateTime Time = 0;
  bool DisplayTime = false;
  std::string Description;  // line breaks as "\n"
};

class TEventSetupTimeline {
public:
  explicit TEventSetupTimeline(TEventSetupDocument& document);

  // The local date-time now (tests pin it); LocalNow when not set.
  std::function<TDateTime()> Now;
  // Called for every change that reaches the document.
  std::function<void()> Changed;

  // Kept for the wizard's life once set.
  void SetCatalogue(const TXMLNode& catalogue) { FCatalogue = catalogue; }
  bool HasCatalogue() const { return static_cast<bool>(FCatalogue); }
  std::vector<std::string> CatalogueNames() const;
  std::vector<std::string> CataloguePrefixes() const;
  // The description of the catalogue entry of that name, line breaks for "<br/>"; none when the
  // catalogue has no such entry (a name of the user's own).
  std::optional<std::string> CatalogueDescription(const std::string& name) const;

  // Entering the page: the rows of qn:timeline (made when missing), none selected.
  void Load();
  const std::vector<TTimelineRow>& Rows() const { return FRows; }
  int Selected() const { return FSelected; }
  // False (and nothing changes) while the editors hold unapplied changes.
  bool Select(int row);
  // The editors' values for the selected row, or for none.
  TTimelineEditorValues Shown() const;
  bool EditingEnabled() const { return FSelected >= 0; }
  bool Edited() const { return FEdited; }
  bool IsNew() const { return FNew; }
  void SetEdited() { FEdited = true; }

  bool CanNew() const { return !FEdited; }
  bool CanApply(const std::string& name) const { return FEdited && !name.empty() && FSelected >= 0; }
  bool CanDelete() const { return FSelected >= 0; }
  // Delete, or Cancel while an existing entry has unapplied changes.
  bool DeleteCancels() const { return FEdited && !FNew; }
  std::string DeleteCaption() const;

  // Reuses the row of a new entry not yet applied, else appends an entry at 12:00 today.
  void NewEntry();
  void Apply(const TTimelineEditorValues& values);
  // Deletes the selected entry into the project's deletions, or cancels its changes.
  void DeleteOrCancel();

  static TTimelineRow RowOf(const TXMLNode& entry);

private:
  void Sort();
  void NotifyChanged();
  TXMLNode Timeline() const;

  TEventSetupDocument& FDocument;
  TXMLNode FCatalogue;
  std::vector<TTimelineRow> FRows;
  int FSelected = -1;
  bool FEdited = false;
  bool FNew = false;
};
