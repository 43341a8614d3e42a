/*
 * Keeps the state of the shown document that does not depend on the engine: its location,
 * rendering token, ready state and field snapshot. Addresses are classified first, and the
 * resulting kind decides whether a load, a link script or a refusal follows. BeginDocument opens a
 * load, SetInteractive may follow, and CompleteDocument ends it and raises the closing events.
 * Event handlers may start another load at many points, so the load counter is compared after them
 * and an outdated sequence stops. Field writes change the snapshot at once and stay queued until
 * the page acknowledges them, so an older page snapshot cannot undo them.
 */
#include "platform/browser/WebBrowserBase.h"

#include <algorithm>
#include <filesystem>

#include "platform/rtl/SysUtils.h"

namespace {

// Only a is lowered, and only its ASCII letters, so b must be given in lower case.
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

// Works in whole milliseconds, with negative waits taken as 0: 12500 gives 12 and a fraction of
// 500, which is trimmed to "5", so the text says 12.5.
std::string BrowserTimeoutMessage(int timeoutMs) {
  const int milliseconds = std::max(timeoutMs, 0);
  std::string seconds = std::to_string(milliseconds / 1000);
  if (const int fraction = milliseconds % 1000; fraction != 0) {
    // Adding 1000 keeps the leading zeros: 50 becomes "1050", then "050", then "05" after
    // trimming. The fraction is not zero here, so the trimming loop meets another digit before the
    // text runs out.
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    seconds += "." + digits;
  }
  return Format(SBrowserPageTimeout, {seconds});
}

void TWebBrowserBase::SetWebRootFolder(const std::string& folder) { FWebRootFolder = folder; }

void TWebBrowserBase::AddServedFolder(const std::string& folder) {
  if (!folder.empty() && std::find(FServedFolders.begin(), FServedFolders.end(), folder) == FServedFolders.end())
    FServedFolders.push_back(folder);
}

void TWebBrowserBase::SetNavigationFilter(std::function<bool(const std::string& url)> filter) {
  FNavigationFilter = std::move(filter);
}

// An interactive document no longer counts as busy, although its completion events may still be to
// come.
bool TWebBrowserBase::Busy() const {
  return FReadyState == TBrowserReadyState::rsLoading || FReadyState == TBrowserReadyState::rsLoaded;
}

std::optional<std::string> TWebBrowserBase::ServedFilePath(const std::string& path) const {
  if (auto inRoot = ContainedFilePath(FWebRootFolder, path)) return inRoot;
  for (const std::string& folder : FServedFolders) {
    auto contained = ContainedFilePath(folder, path);
    // A file that is no image does not end the search; the folders after this one are still tried.
    if (contained && IsImageFileName(*contained)) return contained;
  }
  return std::nullopt;
}

// The order of the tests matters: the first kind that fits wins, and the navigation filter is
// asked only about addresses that none of the earlier tests claimed. A file address never reaches
// the filter, even when no served folder holds the file.
TWebBrowserBase::TTarget TWebBrowserBase::Classify(const std::string& url) const {
  TTarget target;
  target.Url = url;
  std::string scheme = UrlScheme(url);
  if (scheme == "javascript") {
    target.Kind = TTargetKind::tkScript;
    target.Script = PercentDecode(url.substr(std::string("javascript:").size()));
    return target;
  }
  // Tested before the blank and file kinds, because a fragment link within the current page would
  // otherwise match one of those and load the page again.
  if (FHasDocument && HasUrlFragment(url) && StripUrlFragment(url) == StripUrlFragment(FLocation)) {
    target.Kind = TTargetKind::tkSameDocument;
    return target;
  }
  if (EqualsNoCase(StripUrlFragment(url), "about:blank")) {
    target.Kind = TTargetKind::tkBlank;
    return target;
  }
  if (scheme == "file") {
    auto path = FileUrlToPath(url);
    auto served = path ? ServedFilePath(*path) : std::nullopt;
    if (served) {
      target.Kind = TTargetKind::tkFile;
      target.Path = *served;
    }
    return target;
  }
  if (!scheme.empty() && FNavigationFilter && FNavigationFilter(url)) target.Kind = TTargetKind::tkExternal;
  return target;
}

void TWebBrowserBase::Navigate(const std::string& url, const std::string& postData,
                               const std::string& headers) {
  // Normalized before the event, so handlers see the same form of the address that is classified
  // and loaded.
  std::string address = NormalizeBrowserAddress(url);
  bool cancel = false;
  if (OnBeforeNavigate) OnBeforeNavigate(address, postData, cancel);
  if (cancel) return;
  TTarget target = Classify(address);
  switch (target.Kind) {
    case TTargetKind::tkScript:
      RunLinkScript(target.Script, {});
      break;
    case TTargetKind::tkSameDocument:
      break;
    case TTargetKind::tkRefused:
      NavigationRefused(address);
      break;
    default:
      StartLoad(target, postData, headers);
  }
}

// The test for an empty token keeps a request without a token from matching while no rendering has
// one.
bool TWebBrowserBase::AcceptsToken(const std::string& token) const {
  return FOwnPage && !FToken.empty() && token == FToken;
}

// The result tells whether the token was accepted, not whether anything was loaded: a request
// cancelled by a handler also returns true.
bool TWebBrowserBase::HandlePageRequest(const TPageRequest& request) {
  if (!AcceptsToken(request.Token)) return false;
  // Comes before the events so that their handlers read the fields as they were at the request.
  ApplySnapshot(request.Fields, request.Ack, request.Changed);

  std::string url = request.Url;
  std::string postData;
  // A post form sends its encoded pairs as the body; with another method they replace the
  // address's query. A "javascript:" address is left alone there, since a query would alter its
  // script.
  if (request.Kind == TPageRequestKind::prSubmit) {
    std::string body = EncodeFormData(request.Pairs);
    if (request.Method == "post")
      postData = body;
    else if (UrlScheme(url) != "javascript")
      url = ReplaceUrlQuery(url, body);
  }

  // BeginDocument raises this counter, so a different value after a handler means that it loaded
  // something else, and this request must then give way.
  uint64_t generation = FLoadGeneration;
  if (request.Kind == TPageRequestKind::prNewWindow) {
    bool cancel = false;
    if (OnNewWindow) OnNewWindow(url, cancel);
    if (cancel || generation != FLoadGeneration) return true;
  }
  bool cancel = false;
  if (OnBeforeNavigate) OnBeforeNavigate(url, postData, cancel);
  if (cancel || generation != FLoadGeneration) return true;

  TTarget target = Classify(url);
  std::string headers =
      postData.empty() ? std::string() : std::string("Content-Type: application/x-www-form-urlencoded\r\n");
  // Captures copies because a link script may call it after this method has returned. The counter
  // is compared again at the start for the same reason, and after each event.
  auto finish = [this, generation, target, postData, headers]() {
    if (generation != FLoadGeneration) return;
    RaiseDownloadBegin();
    if (generation != FLoadGeneration) return;
    RaiseDownloadComplete();
    if (generation != FLoadGeneration) return;
    switch (target.Kind) {
      case TTargetKind::tkBlank:
      case TTargetKind::tkFile:
      case TTargetKind::tkExternal:
        StartLoad(target, postData, headers);
        break;
      case TTargetKind::tkRefused:
        NavigationRefused(target.Url);
        break;
      default:
        break;
    }
  };
  if (target.Kind == TTargetKind::tkScript)
    RunLinkScript(target.Script, finish);
  else
    finish();
  return true;
}

// The new token makes requests from the previous rendering fail AcceptsToken, and the raised
// counter stops event sequences still under way. The write sequence is not reset, so its numbers
// stay unique across documents. The title also stays, for CompleteDocument to compare with.
void TWebBrowserBase::BeginDocument(const std::string& location, bool ownPage) {
  ++FLoadGeneration;
  FLocation = location;
  FOwnPage = ownPage;
  FToken = NewRenderingToken();
  FSnapshot = {};
  FPendingWrites.clear();
  FSeenChange = 0;
  FDesignMode = false;
  FReadyState = TBrowserReadyState::rsLoading;
}

void TWebBrowserBase::SetInteractive(const TBrowserSnapshot& snapshot, int64_t ack, const TFieldChanges& changed) {
  FHasDocument = true;
  // Moves the state forward only, so a call after completion does not turn rsComplete back into
  // rsInteractive.
  if (FReadyState < TBrowserReadyState::rsInteractive) FReadyState = TBrowserReadyState::rsInteractive;
  ApplySnapshot(snapshot, ack, changed);
}

void TWebBrowserBase::CompleteDocument(const TBrowserSnapshot& snapshot, int64_t ack,
                                       const std::string& title, bool designMode, const TFieldChanges& changed) {
  FHasDocument = true;
  // Applied before the state becomes rsComplete, so that the first filling of the fields does not
  // raise OnFieldsChange.
  ApplySnapshot(snapshot, ack, changed);
  FReadyState = TBrowserReadyState::rsComplete;
  FDesignMode = designMode;
  bool titleChanged = title != FTitle;
  FTitle = title;

  uint64_t generation = FLoadGeneration;
  // A copy, because a handler that starts another load changes FLocation while this address is
  // still being passed on.
  std::string location = FLocation;
  if (OnNavigateComplete) OnNavigateComplete(location);
  if (generation != FLoadGeneration) return;
  if (titleChanged && OnTitleChange) OnTitleChange(title);
  if (generation != FLoadGeneration) return;
  RaiseDownloadComplete();
  if (generation != FLoadGeneration) return;
  if (OnDocumentComplete) OnDocumentComplete(location);
}

// Drops the acknowledged writes, then lays the remaining ones over the page's snapshot, which may
// have been taken before they arrived. A page that is not the browser's own leaves an empty
// snapshot.
void TWebBrowserBase::ApplySnapshot(const TBrowserSnapshot& snapshot, int64_t ack, const TFieldChanges& pageChanges) {
  AcknowledgeWrites(ack);
  if (!FOwnPage) {
    FSnapshot = {};
    return;
  }
  TBrowserSnapshot fresh = snapshot;
  for (const TFieldWrite& write : FPendingWrites) LayWrite(fresh, write, pageChanges);
  // Raised only after the writes are laid; writes made from now on record this number as already
  // seen.
  for (const int64_t change : pageChanges) FSeenChange = std::max(FSeenChange, change);
  const bool changed = FieldsDiffer(FSnapshot, fresh);
  FSnapshot = std::move(fresh);
  if (changed && FReadyState == TBrowserReadyState::rsComplete) RaiseFieldsChange();
}

// Compares values and checked states by position; a changed name, id or disabled flag alone does
// not count.
bool TWebBrowserBase::FieldsDiffer(const TBrowserSnapshot& a, const TBrowserSnapshot& b) {
  if (a.Fields.size() != b.Fields.size()) return true;
  for (size_t i = 0; i < a.Fields.size(); ++i)
    if (a.Fields[i].Value != b.Fields[i].Value || a.Fields[i].Checked != b.Fields[i].Checked) return true;
  return false;
}

void TWebBrowserBase::RaiseFieldsChange() {
  if (OnFieldsChange) OnFieldsChange();
}

// An acknowledgement covers all writes up to its number: with 2, 3 and 4 pending, 3 leaves only 4.
void TWebBrowserBase::AcknowledgeWrites(int64_t ack) {
  FPendingWrites.erase(std::remove_if(FPendingWrites.begin(), FPendingWrites.end(),
                                      [ack](const TFieldWrite& w) { return w.Seq <= ack; }),
                       FPendingWrites.end());
}

void TWebBrowserBase::LayWrite(TBrowserSnapshot& snapshot, const TFieldWrite& write, const TFieldChanges& changed) {
  // changed runs parallel to the snapshot's fields. For a write with Seen 7, a field changed at 9
  // keeps the page's newer value, while one changed at 5 takes the write. An index beyond the list
  // counts as unchanged.
  const auto pageChangedSince = [&](int index) {
    return size_t(index) < changed.size() && changed[size_t(index)] > write.Seen;
  };
  if (write.Option) {
    const int index = FindOption(snapshot, write.Key, write.Value);
    if (index < 0 || pageChangedSince(index)) return;
    TBrowserField& option = snapshot.Fields[index];
    // A radio button without a name has no group, so no other button is cleared for it.
    if (option.Type == "radio" && write.Checked)
      for (TBrowserField& other : snapshot.Fields)
        if (other.Type == "radio" && !option.Name.empty() && other.Name == option.Name && other.Form == option.Form)
          other.Checked = false;
    option.Checked = write.Checked;
    return;
  }
  // The field is looked up again by its key, since its index may differ between snapshots.
  int index = write.InForm ? FindFormField(snapshot, write.FormKey, write.Key) : FindField(snapshot, write.Key);
  if (index >= 0 && !pageChangedSince(index)) snapshot.Fields[index].Value = write.Value;
}

// A match by id ignores the value; a match by name needs it, because the buttons of a group share
// their name.
int TWebBrowserBase::FindOption(const TBrowserSnapshot& snapshot, const std::string& idOrName, const std::string& value) {
  if (idOrName.empty()) return -1;
  const auto isOption = [](const TBrowserField& field) { return field.Type == "radio" || field.Type == "checkbox"; };
  for (size_t i = 0; i < snapshot.Fields.size(); ++i)
    if (isOption(snapshot.Fields[i]) && snapshot.Fields[i].Id == idOrName) return int(i);
  for (size_t i = 0; i < snapshot.Fields.size(); ++i)
    if (isOption(snapshot.Fields[i]) && snapshot.Fields[i].Name == idOrName && snapshot.Fields[i].Value == value)
      return int(i);
  return -1;
}

// Two passes, so that an id match wins even over a name match earlier in the page.
int TWebBrowserBase::FindField(const TBrowserSnapshot& snapshot, const std::string& idOrName) {
  if (idOrName.empty()) return -1;
  for (size_t i = 0; i < snapshot.Fields.size(); ++i)
    if (snapshot.Fields[i].Id == idOrName) return int(i);
  for (size_t i = 0; i < snapshot.Fields.size(); ++i)
    if (snapshot.Fields[i].Name == idOrName) return int(i);
  return -1;
}

int TWebBrowserBase::FindForm(const TBrowserSnapshot& snapshot, const std::string& nameOrId) {
  if (nameOrId.empty()) return -1;
  for (size_t i = 0; i < snapshot.Forms.size(); ++i)
    if (snapshot.Forms[i].Name == nameOrId) return int(i);
  for (size_t i = 0; i < snapshot.Forms.size(); ++i)
    if (snapshot.Forms[i].Id == nameOrId) return int(i);
  return -1;
}

// Only the first form that matches is searched, even when a later one has the same name and holds
// the field.
int TWebBrowserBase::FindFormField(const TBrowserSnapshot& snapshot, const std::string& form,
                                   const std::string& idOrName) {
  int formIndex = FindForm(snapshot, form);
  if (formIndex < 0 || idOrName.empty()) return -1;
  for (size_t i = 0; i < snapshot.Fields.size(); ++i)
    if (snapshot.Fields[i].Form == formIndex && snapshot.Fields[i].Id == idOrName) return int(i);
  for (size_t i = 0; i < snapshot.Fields.size(); ++i)
    if (snapshot.Fields[i].Form == formIndex && snapshot.Fields[i].Name == idOrName) return int(i);
  return -1;
}

std::optional<std::string> TWebBrowserBase::GetElementValue(const std::string& idOrName) const {
  int index = FindField(FSnapshot, idOrName);
  if (index < 0) return std::nullopt;
  return FSnapshot.Fields[index].Value;
}

bool TWebBrowserBase::HasForm(const std::string& formName) const { return FindForm(FSnapshot, formName) >= 0; }

std::optional<std::string> TWebBrowserBase::GetFormFieldValue(const std::string& formName,
                                                              const std::string& fieldName) const {
  int index = FindFormField(FSnapshot, formName, fieldName);
  if (index < 0) return std::nullopt;
  return FSnapshot.Fields[index].Value;
}

bool TWebBrowserBase::SetElementValue(const std::string& idOrName, const std::string& value) {
  TFieldWrite write;
  write.Key = idOrName;
  write.Value = value;
  return WriteField(FindField(FSnapshot, idOrName), std::move(write));
}

bool TWebBrowserBase::SetFormFieldValue(const std::string& formName, const std::string& fieldName,
                                        const std::string& value) {
  TFieldWrite write;
  write.InForm = true;
  write.FormKey = formName;
  write.Key = fieldName;
  write.Value = value;
  return WriteField(FindFormField(FSnapshot, formName, fieldName), std::move(write));
}

bool TWebBrowserBase::ClickOption(const std::string& idOrName, const std::string& value) {
  const int index = FindOption(FSnapshot, idOrName, value);
  if (index < 0 || !FOwnPage || FSnapshot.Fields[index].Disabled) return false;
  TFieldWrite write;
  write.Option = true;
  write.Key = idOrName;
  write.Value = value;
  // A click leaves a radio button checked whatever it was before, but turns a checkbox over. The
  // resulting state is stored, so laying the write again does not flip it back.
  write.Checked = FSnapshot.Fields[index].Type == "radio" || !FSnapshot.Fields[index].Checked;
  LayWrite(FSnapshot, write);
  write.Seq = ++FWriteSeq;
  write.Seen = FSeenChange;
  FPendingWrites.push_back(write);
  PushFieldWrite(write);
  RaiseFieldsChange();
  return true;
}

// index must be the field that the write's key finds in the current snapshot. An equal value is
// still queued and pushed to the page, but raises no event.
bool TWebBrowserBase::WriteField(int index, TFieldWrite write) {
  if (index < 0 || !FOwnPage) return false;
  const bool changed = FSnapshot.Fields[index].Value != write.Value;
  FSnapshot.Fields[index].Value = write.Value;
  write.Seq = ++FWriteSeq;
  write.Seen = FSeenChange;
  // Queued before the push, so an acknowledgement that came during it would find the entry.
  FPendingWrites.push_back(write);
  PushFieldWrite(write);
  if (changed) RaiseFieldsChange();
  return true;
}
