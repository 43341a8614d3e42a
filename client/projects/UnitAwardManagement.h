#pragma once
// What the award management wizard does to its copy of a project, without any window: the
// summary's suggestions and recorded values, the details grid's rows written into the award,
// its footer total and sort order, the attachments' additions, removals and renames, opening an
// award document, and the note editor's working copy.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/projects/UnitQVEventAward.h"
#include "client/projects/UnitQVProject.h"
#include "platform/rtl/SysUtils.h"

class TQVPermissionRole;
class TQVUser;

inline constexpr const char* SNoSuggestion = "---";
inline constexpr const char* SMultipleCurrencies = "_CMultipleCurrencies|Multiple Currencies";
inline constexpr const char* SContractLengthSetting = "contractlength";
inline constexpr const char* SErrorEventAwardDocumentNotFound =
    "_CErrorEventAwardDocumentNotFound|The specified event award attachment was not found.";
inline constexpr const char* SErrorNoAttachmentName = "_CErrorNoAttachmentName|Please specify a name for this attachment.";
inline constexpr const char* SErrorAwardLinkNotAllowed =
    "_CErrorAwardLinkNotAllowed|Only web (http, https) and mail (mailto) addresses can be opened.";
// The permission that makes a bidder qualified for an award.
inline constexpr int AwardQualifiedPermission = 1205;
inline constexpr int BidderPermissionUserType = 1;

std::string AwardTr(const char* literal);

// ---- Summary -----------------------------------------------------------------------------------

class TAwardSummaryModel {
public:
  TAwardSummaryModel(TQVProject& project, TCurrencyFormatData format);

  TQVProject& Project() const { return *FProject; }
  const TCurrencyFormatData& Format() const { return FFormat; }
  // The amount with the project's currency and two decimals at least.
  std::string FormatAmount(Extended value) const;
  // The mask of the recorded money edits (no forced decimals).
  std::string EditMask() const;

  bool MultipleCurrencies();
  // "Multiple Currencies", the items' original value, or previous when there is none.
  std::string OriginalValueSuggestion(const std::string& previous);
  std::string TotalAwardSuggestion();
  std::string ImplementedSavingsSuggestion();
  std::string SavingsVarianceText();

  // A money value written into its property; empty clears it.
  static void WriteFloat(TQVFloatProperty& property, std::optional<double> value);
  static std::optional<double> ReadFloat(TQVFloatProperty& property);
  // The "contractlength" setting, found or added; its value "." separated, empty for none.
  void WriteContractLength(std::optional<double> months);
  std::optional<double> ReadContractLength();
  // A project-level value was edited: the award travels as changed.
  void MarkAwardModified();

private:
  TQVProject* FProject;
  TCurrencyFormatData FFormat;
};

// ---- Details -----------------------------------------------------------------------------------

// The digits and the decimal separator of the text, in order, read as a number (0 when nothing
// was kept); hasDigits tells whether anything was kept.
Extended ParseAwardAmount(std::string_view text, char decimalSeparator, bool& hasDigits);
// Whether the text with ch appended still converts to a float (the amount editor's filter).
bool AwardAmountKeyAllowed(std::string_view text, char ch, char decimalSeparator);
// The difference truncated toward zero, with its sign kept when it is beyond the integer range.
int CompareAwardAmounts(Extended a, Extended b);

// The role of an attendee; nullptr when unknown. The default looks in the subdomain's cache.
using TAttendeeRoleLookup = std::function<TQVPermissionRole*(TQVEventAttendee&)>;
TAttendeeRoleLookup DefaultAttendeeRoleLookup();

struct TAwardDetailRow {
  TQVEventAttendee* Attendee = nullptr;
  bool Ticked = false;
  std::string AmountText;
  std::string Comment;
};

class TAwardDetailsModel {
public:
  TAwardDetailsModel(TQVProject& project, TAttendeeRoleLookup roles, TCurrencyFormatData format);

  // Bidders (in the project's order), qualified only unless showAll; attendees whose role is
  // unknown are left out.
  std::vector<TQVEventAttendee*> RowAttendees(bool showAll);
  // The row as the grid shows it from the award's details.
  TAwardDetailRow LoadRow(TQVEventAttendee& attendee);
  std::string RoleName(TQVEventAttendee& attendee);
  // Ticked rows get (or make) a detail; unticked rows mark theirs deleted.
  void SaveRows(const std::vector<TAwardDetailRow>& rows);
  // The footer: ticked rows, plus the unlisted bidders' amounts while showAll is off; "---"
  // when no amount is there.
  std::string FooterTotal(const std::vector<TAwardDetailRow>& rows, bool showAll);
  std::string FormatAmount(Extended value) const;
  // The attendees' order in the Company, Attendee and Access columns.
  static int CompareCompany(TQVEventAttendee& a, TQVEventAttendee& b);
  static int CompareAttendee(TQVEventAttendee& a, TQVEventAttendee& b);
  char DecimalSeparator() const { return FDecimalSeparator; }
  void SetDecimalSeparator(char separator) { FDecimalSeparator = separator; }

private:
  bool IsBidder(TQVEventAttendee& attendee, TQVPermissionRole*& role);
  bool IsQualified(TQVEventAttendee& attendee, TQVPermissionRole& role);
  static int AttendeeId(TQVEventAttendee& attendee);

  TQVProject* FProject;
  TAttendeeRoleLookup FRoles;
  TCurrencyFormatData FFormat;
  char FDecimalSeparator;
};

// ---- Attachments -------------------------------------------------------------------------------

// The file's name without folder, cut before its first "." unless that is the first character.
std::string AwardAttachmentName(const std::string& path);
// A new internal document of the award for a local file, its revision to be uploaded later; the
// file is recorded as one the user chose (it may be uploaded).
TQVEventAwardDocument& AddAwardAttachmentFromFile(TQVEventAward& award, const std::string& path);
// A new document leaves the XML; a stored one is marked deleted.
void RemoveAwardDocument(TQVEventAward& award, TQVEventAwardDocument& document);
// False (nothing changed) for an empty name.
bool RenameAwardDocument(TQVEventAwardDocument& document, const std::string& name);
// The documents not deleted, sorted by name without regard to case.
std::vector<TQVEventAwardDocument*> ListedAwardDocuments(TQVEventAward& award);
// A stand-alone collection with copies of the documents, in order.
std::unique_ptr<TQVEventAwardDocuments> CopyAwardDocuments(const std::vector<TQVEventAwardDocument*>& documents);
// The document of a page link's id; raises the not-found message.
TQVEventAwardDocument& FindAwardDocument(TQVEventAward& award, const std::string& id);
// Uploads the new revisions of every internal document, deleted ones included.
void UploadAwardDocumentFiles(TQVEventAward& award);

// Opens a library document's current revision (view only or saved first); set at start to the
// document library's routine.
using TAwardRevisionOpener = std::function<bool(TQVLibraryDocument& document, bool viewOnly)>;
void SetAwardRevisionOpener(TAwardRevisionOpener opener);
// Opens an address with the desktop's opener; set at start.
using TAwardLinkOpener = std::function<bool(const std::string& url)>;
void SetAwardLinkOpener(TAwardLinkOpener opener);
bool IsOpenableAwardLink(std::string_view url);
bool HasAwardDocumentOpeners();
// An internal document's current revision, or an external link of an allowed scheme.
bool OpenAwardDocumentOf(TQVEventAward& award, TQVEventAwardDocument& document, bool viewOnly);

// ---- Notes -------------------------------------------------------------------------------------

std::string AwardNotesToText(std::string_view notes);
std::string AwardTextToNotes(std::string_view text);

// The note editor's working copy.
class TAwardNoteWorkingCopy {
public:
  // A copy of the note, or a new note of the award; the user becomes its submitter.
  void Load(TQVEventAwardNote* note, TQVEventAward& award, TQVUser* submitter);
  TQVEventAwardNote& Note() { return *FNote; }
  std::string Text() { return AwardNotesToText(FNote->GetNotes().GetAsString()); }
  // Text and time stamped, then validated (raises its message).
  void Finish(const std::string& text);

private:
  std::unique_ptr<TQVEventAwardNote> FNote;
};

// The note the page names; nullptr when not found.
TQVEventAwardNote* FindAwardNote(TQVEventAward& award, const std::string& id);
// The working copy written over the note, or into a new note of the award.
TQVEventAwardNote& ApplyAwardNote(TQVEventAward& award, TQVEventAwardNote* note, TQVEventAwardNote& copy);
