/*
 * Carries out the award edits on a project object that the caller owns and keeps alive, since the
 * summary and details models hold plain pointers to it. The details model turns attendees into
 * grid rows, and SaveRows later writes the edited rows back into the award's details by attendee
 * id. Attachments are changed directly in the award's document collection. Notes go the other way
 * round: they are edited in a detached copy, which ApplyAwardNote writes back. Documents open
 * through two callbacks that have to be installed beforehand.
 */
#include "client/projects/UnitAwardManagement.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"

std::string AwardTr(const char* literal) { return TranslateGlobal(literal); }

namespace {

// Spliced into the literal root elements below, because XML with a qn prefix does not parse unless
// the prefix is declared.
const std::string QnDeclaration = std::string("xmlns:qn=\"") + QuarnelNodeNamespace + "\"";

// Both texts are lowered before comparing, so "Acme" and "ACME" give 0. The result is -1, 0 or 1,
// which the sort orders below rely on.
int CompareTextNoCase(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a), lb = LowerCase(b);
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

}  // namespace

// ---- Summary -----------------------------------------------------------------------------------

TAwardSummaryModel::TAwardSummaryModel(TQVProject& project, TCurrencyFormatData format)
    : FProject(&project), FFormat(std::move(format)) {}

// The last argument is what sets this apart from EditMask: true here forces the decimals, false
// there leaves them optional.
std::string TAwardSummaryModel::FormatAmount(Extended value) const {
  return FormatCurrencyAmount(FFormat.SignificantDigits, FFormat.CurrencySymbol, FFormat.CurrencyCode, value,
                              FFormat.SymbolBeforeAmount, true);
}

std::string TAwardSummaryModel::EditMask() const {
  return BuildCurrencyFormatMask(FFormat.CurrencySymbol, FFormat.CurrencyCode, FFormat.SymbolBeforeAmount,
                                 FFormat.SignificantDigits, false);
}

bool TAwardSummaryModel::MultipleCurrencies() { return FProject->HasForeignCurrencyLots(); }

// The currency check comes first, because amounts in different currencies have no meaningful
// total. The items are summed only when no lot has a foreign currency.
std::string TAwardSummaryModel::OriginalValueSuggestion(const std::string& previous) {
  if (MultipleCurrencies()) return AwardTr(SMultipleCurrencies);
  Extended total = 0;
  if (FProject->GetItemsOriginalValue(total)) return FormatAmount(total);
  return previous;
}

std::string TAwardSummaryModel::TotalAwardSuggestion() {
  Extended total = 0;
  return FProject->GetAward().GetDetailsTotal(total) ? FormatAmount(total) : SNoSuggestion;
}

// Savings are measured against the recorded original value, so without one the award is not asked
// at all and the placeholder is returned.
std::string TAwardSummaryModel::ImplementedSavingsSuggestion() {
  Extended savings = 0;
  if (FProject->GetOriginalValue().HasValue() &&
      FProject->GetAward().GetSavings(FProject->GetOriginalValue().GetAsFloat(), savings))
    return FormatAmount(savings);
  return SNoSuggestion;
}

std::string TAwardSummaryModel::SavingsVarianceText() {
  Extended variance = 0;
  return FProject->GetSavingsVariance(variance) ? FormatAmount(variance) : SNoSuggestion;
}

void TAwardSummaryModel::WriteFloat(TQVFloatProperty& property, std::optional<double> value) {
  if (value) property.SetAsFloat(*value);
  else property.Clear();
}

// An unset property comes back as nullopt, which keeps it apart from a recorded 0; WriteFloat is
// the counterpart that clears it.
std::optional<double> TAwardSummaryModel::ReadFloat(TQVFloatProperty& property) {
  if (!property.HasValue()) return std::nullopt;
  return property.GetAsFloat();
}

// Clearing the length keeps the setting and empties its text, which ReadContractLength turns back
// into nullopt. 12.5 months are stored as "12.5".
void TAwardSummaryModel::WriteContractLength(std::optional<double> months) {
  TQVEventSettings& settings = FProject->GetSettings();
  TQVEventSetting* setting = settings.FindByName(SContractLengthSetting);
  if (setting == nullptr) setting = &settings.AddSetting(SContractLengthSetting);
  setting->GetSettingValue().SetAsString(months ? FloatToXmlStr(*months) : std::string());
}

std::optional<double> TAwardSummaryModel::ReadContractLength() {
  TQVEventSetting* setting = FProject->GetSettings().FindByName(SContractLengthSetting);
  if (setting == nullptr) return std::nullopt;
  const std::string text = setting->GetSettingValue().GetAsString();
  if (text.empty()) return std::nullopt;
  // WriteContractLength stores a "." whatever the user's regional settings are, so the separator
  // is fixed here too. With a comma separator "12.5" would not convert and the length would read
  // as missing.
  TFormatSettings dot;
  dot.DecimalSeparator = '.';
  Extended value = 0;
  if (!TryStrToFloat(text, value, dot)) return std::nullopt;
  return static_cast<double>(value);
}

void TAwardSummaryModel::MarkAwardModified() { FProject->GetAward().SetModified(true); }

// ---- Details -----------------------------------------------------------------------------------

Extended ParseAwardAmount(std::string_view text, char decimalSeparator, bool& hasDigits) {
  // Currency signs, blanks and thousands separators drop out before conversion: with "." as
  // separator, "$1,234.50" becomes "1234.50" and reads as 1234.5. Text that still does not
  // convert, such as "1.2.3", counts as 0.
  std::string kept;
  for (char ch : text)
    if ((ch >= '0' && ch <= '9') || ch == decimalSeparator) kept += ch;
  hasDigits = !kept.empty();
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = decimalSeparator;
  Extended value = 0;
  return TryStrToFloat(kept, value, settings) ? value : 0;
}

// The key is tried at the end of the text: "12.5" accepts a "0" but refuses a second ".". Unlike
// ParseAwardAmount, nothing is filtered out of the text first, so it must convert as it stands.
bool AwardAmountKeyAllowed(std::string_view text, char ch, char decimalSeparator) {
  if (!((ch >= '0' && ch <= '9') || ch == decimalSeparator)) return false;
  std::string candidate(text);
  candidate += ch;
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = decimalSeparator;
  Extended value = 0;
  return TryStrToFloat(candidate, value, settings);
}

int CompareAwardAmounts(Extended a, Extended b) {
  const Extended difference = std::trunc(a - b);
  // Converting a floating value outside the range of int is undefined behaviour, so both ends are
  // clamped before the cast.
  if (difference >= static_cast<Extended>(INT_MAX)) return INT_MAX;
  if (difference <= static_cast<Extended>(INT_MIN)) return INT_MIN;
  return static_cast<int>(difference);
}

// The global cache is looked up on each call and not when the lookup is created, so a model may be
// built before the cache exists. Until then every role is unknown and no attendee counts as a
// bidder.
TAttendeeRoleLookup DefaultAttendeeRoleLookup() {
  return [](TQVEventAttendee& attendee) -> TQVPermissionRole* {
    if (!GQVPermissionsCache) return nullptr;
    TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache();
    if (cache == nullptr) return nullptr;
    return cache->FindRole(attendee.GetPermissions().GetPermissionRoleID().GetAsString());
  };
}

// An empty lookup is replaced by the default one, so FRoles can be called without a check. The
// decimal separator is taken once, here; a later change of the regional settings reaches the model
// only through SetDecimalSeparator.
TAwardDetailsModel::TAwardDetailsModel(TQVProject& project, TAttendeeRoleLookup roles, TCurrencyFormatData format)
    : FProject(&project),
      FRoles(roles ? std::move(roles) : DefaultAttendeeRoleLookup()),
      FFormat(std::move(format)),
      FDecimalSeparator(FormatSettings().DecimalSeparator) {}

// StrToInt is given no fallback value, so every attendee passed here needs a numeric id.
int TAwardDetailsModel::AttendeeId(TQVEventAttendee& attendee) {
  return StrToInt(attendee.GetEventAttendeeID().GetAsString());
}

// The role is handed back along with the answer so that callers can go on to IsQualified without a
// second lookup. It is certain to be non-null only when the result is true.
bool TAwardDetailsModel::IsBidder(TQVEventAttendee& attendee, TQVPermissionRole*& role) {
  role = FRoles(attendee);
  return role != nullptr &&
         static_cast<int>(role->GetPermissionSet().GetPermissionUserTypeID().GetAsInteger()) == BidderPermissionUserType;
}

// Takes the role by reference, so it may be called only after IsBidder returned true for the same
// attendee.
bool TAwardDetailsModel::IsQualified(TQVEventAttendee& attendee, TQVPermissionRole& role) {
  return attendee.GetPermissions().HasPermissionInRole(AwardQualifiedPermission, role, 0);
}

// The pointers refer to items of the project's own list and are stored in the rows, so attendees
// must not be removed while rows are in use.
std::vector<TQVEventAttendee*> TAwardDetailsModel::RowAttendees(bool showAll) {
  std::vector<TQVEventAttendee*> result;
  TQVEventAttendeeList& list = FProject->GetAttendees().GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVEventAttendee& attendee = list.GetItem(i);
    TQVPermissionRole* role = nullptr;
    if (!IsBidder(attendee, role)) continue;
    if (!showAll && !IsQualified(attendee, *role)) continue;
    result.push_back(&attendee);
  }
  return result;
}

std::string TAwardDetailsModel::RoleName(TQVEventAttendee& attendee) {
  TQVPermissionRole* role = FRoles(attendee);
  return role ? role->GetName().GetAsString() : std::string();
}

// Uses the mask without forced decimals, the same as the summary's EditMask, because the text goes
// into an editable cell and is parsed again by SaveRows.
std::string TAwardDetailsModel::FormatAmount(Extended value) const {
  return FormatFloat(BuildCurrencyFormatMask(FFormat.CurrencySymbol, FFormat.CurrencyCode, FFormat.SymbolBeforeAmount,
                                             FFormat.SignificantDigits, false),
                     value);
}

TAwardDetailRow TAwardDetailsModel::LoadRow(TQVEventAttendee& attendee) {
  TAwardDetailRow row;
  row.Attendee = &attendee;
  // The default amount reads as the awarded ones do: in the project's currency with its decimals.
  row.AmountText = FormatAmount(0);
  // An existing detail is what makes a row ticked. A detail without an amount shows an empty text,
  // not a zero, and SaveRows turns the empty text back into a cleared amount, so the difference
  // survives a round trip.
  if (TQVEventAwardDetail* detail = FProject->GetAward().GetDetails().FindByAttendee(AttendeeId(attendee), false)) {
    row.Ticked = true;
    row.AmountText = detail->GetAwardAmount().HasValue() ? FormatAmount(detail->GetAwardAmount().GetAsFloat()) : "";
    row.Comment = detail->GetComment().GetAsString();
  }
  return row;
}

// Only the rows passed in are touched: bidders hidden by the qualified filter keep their details,
// which is why FooterTotal adds them separately. A ticked row reuses the attendee's detail if
// there is one, so saving twice does not add a second.
void TAwardDetailsModel::SaveRows(const std::vector<TAwardDetailRow>& rows) {
  TQVEventAwardDetails& details = FProject->GetAward().GetDetails();
  for (const TAwardDetailRow& row : rows) {
    TQVEventAwardDetail* detail = details.FindByAttendee(AttendeeId(*row.Attendee), false);
    if (row.Ticked) {
      if (detail == nullptr) detail = &details.NewDetail();
      detail->GetEventAttendeeID().SetAsString(row.Attendee->GetEventAttendeeID().GetAsString());
      bool hasDigits = false;
      const Extended amount = ParseAwardAmount(row.AmountText, FDecimalSeparator, hasDigits);
      // Without any digit the amount is cleared instead of being stored as 0, which would read as
      // an award of nothing.
      if (hasDigits) detail->GetAwardAmount().SetAsFloat(static_cast<double>(amount));
      else detail->GetAwardAmount().Clear();
      detail->GetComment().SetAsString(row.Comment);
    } else if (detail != nullptr) {
      // The detail stays in the collection with its deleted flag set, so the removal is part of
      // the award's data.
      detail->GetIsDeleted().SetAsBoolean(true);
    }
  }
}

// Adds the texts as currently edited, so the footer follows unsaved changes. Ticked rows of 100
// and 50.5 plus a hidden bidder's stored 200 give 350.5. The any flag separates a real total of 0
// from no amounts at all.
std::string TAwardDetailsModel::FooterTotal(const std::vector<TAwardDetailRow>& rows, bool showAll) {
  Extended sum = 0;
  bool any = false;
  for (const TAwardDetailRow& row : rows) {
    if (!row.Ticked) continue;
    bool hasDigits = false;
    sum += ParseAwardAmount(row.AmountText, FDecimalSeparator, hasDigits);
    any = any || hasDigits;
  }
  // With showAll on, every bidder with a known role is a row already, and this pass would count
  // them twice.
  if (!showAll) {
    TQVEventAttendeeList& list = FProject->GetAttendees().GetList();
    for (int i = 0; i < list.Count(); ++i) {
      TQVEventAttendee& attendee = list.GetItem(i);
      TQVPermissionRole* role = nullptr;
      // Qualified bidders are listed in the grid and were summed from their rows above, so only
      // the unqualified ones are added from their stored details.
      if (!IsBidder(attendee, role) || IsQualified(attendee, *role)) continue;
      TQVEventAwardDetail* detail = FProject->GetAward().GetDetails().FindByAttendee(AttendeeId(attendee), false);
      if (detail == nullptr || !detail->GetAwardAmount().HasValue()) continue;
      sum += detail->GetAwardAmount().GetAsFloat();
      any = true;
    }
  }
  return any ? FormatAmount(sum) : SNoSuggestion;
}

// The identity test answers at once when a sort compares an element with itself.
int TAwardDetailsModel::CompareCompany(TQVEventAttendee& a, TQVEventAttendee& b) {
  if (&a == &b) return 0;
  return CompareTextNoCase(a.GetCompanyName().GetAsString(), b.GetCompanyName().GetAsString());
}

int TAwardDetailsModel::CompareAttendee(TQVEventAttendee& a, TQVEventAttendee& b) {
  if (&a == &b) return 0;
  int result = CompareTextNoCase(a.GetFirstName().GetAsString(), b.GetFirstName().GetAsString());
  if (result == 0) result = CompareTextNoCase(a.GetLastName().GetAsString(), b.GetLastName().GetAsString());
  if (result == 0) {
    const std::string ia = a.GetEventAttendeeID().GetAsString(), ib = b.GetEventAttendeeID().GetAsString();
    // Namesakes are ordered by id as a number, so 9 comes before 10, which a text comparison would
    // reverse. An id that is not a number counts as INT_MAX and goes last; two of those are then
    // compared as text.
    const long long na = StrToIntDef(ia, INT_MAX), nb = StrToIntDef(ib, INT_MAX);
    result = na < nb ? -1 : (na > nb ? 1 : 0);
    if (result == 0) result = CompareTextNoCase(ia, ib);
  }
  return result;
}

// ---- Attachments -------------------------------------------------------------------------------

std::string AwardAttachmentName(const std::string& path) {
  const std::string name = ExtractFileName(path);
  // The first dot counts, not the last: "report.v2.pdf" becomes "report". A name starting with a
  // dot, such as ".profile", is kept whole, as cutting it would leave nothing.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

TQVEventAwardDocument& AddAwardAttachmentFromFile(TQVEventAward& award, const std::string& path) {
  TQVEventAwardDocument& document = award.GetDocuments().NewDocument();
  // The value is dropped, so the call matters only for what reading does to the property.
  // RemoveAwardDocument later asks this same id whether it is temporary.
  document.GetEventAwardDocumentID().GetAsString();
  TQVLibraryDocument& library = document.GetLibraryDocument();
  // Without a server object the owner is left unset and the attachment is still created.
  if (GQuarnelServer) library.GetOwnerUserID().SetAsString(GQuarnelServer->UserId());
  library.GetName().SetAsString(AwardAttachmentName(path));
  TQVLibraryDocumentRevisionRoutines::RecordChosenFile(path);
  TQVLibraryDocumentRevisionRoutines::AddRevisionFromPath(library, path);
  return document;
}

// A temporary id marks a document that was added in this session, so no deletion needs to be
// recorded for it. The caller should not use the reference after the call, as the document may
// have left the list.
void RemoveAwardDocument(TQVEventAward& award, TQVEventAwardDocument& document) {
  if (document.GetEventAwardDocumentID().IsTemporaryID())
    award.GetDocuments().GetList().Remove(document);
  else
    document.GetIsDeleted().SetAsBoolean(true);
}

bool RenameAwardDocument(TQVEventAwardDocument& document, const std::string& name) {
  if (name.empty()) return false;
  document.GetDisplayNameProperty().SetAsString(name);
  return true;
}

// The list holds pointers into the award and has to be rebuilt after a document is added, removed
// or renamed. The stable sort keeps documents of equal name in the collection's order.
std::vector<TQVEventAwardDocument*> ListedAwardDocuments(TQVEventAward& award) {
  std::vector<TQVEventAwardDocument*> result;
  TQVEventAwardDocumentList& list = award.GetDocuments().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) result.push_back(&list.GetItem(i));
  std::stable_sort(result.begin(), result.end(), [](TQVEventAwardDocument* a, TQVEventAwardDocument* b) {
    return CompareTextNoCase(a->GetDisplayNameProperty().GetAsString(), b->GetDisplayNameProperty().GetAsString()) < 0;
  });
  return result;
}

// Each document is copied through its XML, so changes to the copy do not reach the award. The
// pointers must not be null.
std::unique_ptr<TQVEventAwardDocuments> CopyAwardDocuments(const std::vector<TQVEventAwardDocument*>& documents) {
  auto copy = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAwardDocuments>(
      "<qn:eventawarddocuments " + QnDeclaration + "/>", true);
  for (TQVEventAwardDocument* document : documents) copy->NewDocument().SetXML(document->GetXML());
  return copy;
}

// Raises instead of returning null, so callers can use the reference without a check.
TQVEventAwardDocument& FindAwardDocument(TQVEventAward& award, const std::string& id) {
  TQVEventAwardDocument* document = award.GetDocuments().GetList().FindByKeyAs<TQVEventAwardDocument>(id);
  if (document == nullptr) throw EQVAwardError(AwardTr(SErrorEventAwardDocumentNotFound));
  return *document;
}

void UploadAwardDocumentFiles(TQVEventAward& award) {
  TQVEventAwardDocumentList& list = award.GetDocuments().GetList();
  // GetInternalDocument returns null for an external link, which has no file to upload.
  for (int i = 0; i < list.Count(); ++i)
    if (TQVLibraryDocument* library = list.GetItem(i).GetInternalDocument())
      TQVLibraryDocumentRevisionRoutines::UploadNewRevisionFiles(*library);
}

namespace {

// A static inside a function is created on first use, so an opener can be installed during startup
// whatever the order in which other globals are built. Until then the function is empty, which the
// callers test.
TAwardRevisionOpener& RevisionOpener() {
  static TAwardRevisionOpener opener;
  return opener;
}
TAwardLinkOpener& LinkOpener() {
  static TAwardLinkOpener opener;
  return opener;
}

}  // namespace

void SetAwardRevisionOpener(TAwardRevisionOpener opener) { RevisionOpener() = std::move(opener); }
void SetAwardLinkOpener(TAwardLinkOpener opener) { LinkOpener() = std::move(opener); }

bool HasAwardDocumentOpeners() { return RevisionOpener() && LinkOpener(); }

bool IsOpenableAwardLink(std::string_view url) {
  const std::string lower = LowerCase(std::string(url));
  for (const char* scheme : {"http://", "https://", "mailto:"})
    if (lower.rfind(scheme, 0) == 0 && lower.size() > std::string_view(scheme).size()) return true;
  return false;
}

// A library document takes precedence over a link. For a link the scheme is checked before the
// opener, so a refused address gives its own message even when no opener is installed; viewOnly
// has no effect there.
bool OpenAwardDocumentOf(TQVEventAward&, TQVEventAwardDocument& document, bool viewOnly) {
  if (TQVLibraryDocument* library = document.GetInternalDocument()) {
    if (!RevisionOpener()) throw EQVAwardError("No document opener is installed.");
    return RevisionOpener()(*library, viewOnly);
  }
  const std::string url = document.GetExternalLinkURL().GetAsString();
  if (!IsOpenableAwardLink(url)) throw EQVAwardError(AwardTr(SErrorAwardLinkNotAllowed));
  if (!LinkOpener()) throw EQVAwardError("No link opener is installed.");
  return LinkOpener()(url);
}

// ---- Notes -------------------------------------------------------------------------------------

std::string AwardNotesToText(std::string_view notes) {
  // Notes share the stored form of library document descriptions, so both directions must go
  // through the same pair of routines.
  return TQVLibraryDocumentRevisionRoutines::DescriptionToText(notes);
}

std::string AwardTextToNotes(std::string_view text) {
  return TQVLibraryDocumentRevisionRoutines::TextToDescription(text);
}

// Editing happens on a copy made through XML, so dropping it leaves the award as it was. This has
// to run before Note, Text or Finish, which use FNote unchecked. A null submitter keeps whatever
// the note already has.
void TAwardNoteWorkingCopy::Load(TQVEventAwardNote* note, TQVEventAward& award, TQVUser* submitter) {
  FNote.reset();
  if (note != nullptr) {
    FNote = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAwardNote>(note->GetXML(), true);
  } else {
    FNote = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAwardNote>("<qn:eventawardnote " + QnDeclaration + "/>",
                                                                         true);
    // The new note stands outside the award's collection, so its link to the award is set by hand.
    // The id is then read for its effect only, as for a new attachment.
    FNote->GetEventAwardID().SetAsString(award.GetEventAwardID().GetAsString());
    FNote->GetEventAwardNoteID().GetAsString();
  }
  if (submitter != nullptr) FNote->SetSubmitter(*submitter);
}

// Text and time are set before Validate, so the check covers the note exactly as it will be
// stored. If it raises, only the working copy has changed.
void TAwardNoteWorkingCopy::Finish(const std::string& text) {
  FNote->GetNotes().SetAsString(AwardTextToNotes(text));
  FNote->GetNoteTime().SetAsUTCDateTime(NowUTC());
  FNote->Validate();
}

// An empty id gives nullptr without a search; Load and ApplyAwardNote take that nullptr to mean a
// new note.
TQVEventAwardNote* FindAwardNote(TQVEventAward& award, const std::string& id) {
  if (id.empty()) return nullptr;
  return dynamic_cast<TQVEventAwardNote*>(award.GetNotes().GetList().FindByKey(id));
}

TQVEventAwardNote& ApplyAwardNote(TQVEventAward& award, TQVEventAwardNote* note, TQVEventAwardNote& copy) {
  if (note != nullptr) {
    note->SetXML(copy.GetXML());
    return *note;
  }
  TQVEventAwardNote& added = award.GetNotes().NewNote();
  added.SetXML(copy.GetXML());
  // SetXML replaces the whole content of the added note, so the award's id is written after it;
  // set earlier, it would be overwritten by the copy's.
  added.GetEventAwardID().SetAsString(award.GetEventAwardID().GetAsString());
  return added;
}
