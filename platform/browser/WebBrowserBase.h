#pragma once
// What both browsers share: the page's field snapshot with the writes not yet confirmed by the
// page, the rendering token, which addresses may be loaded, and the order in which page requests
// and document loads raise their events. An implementation turns its page's clicks, submits and
// script navigations into TPageRequest values, loads what it is told to, and reports when a
// document is ready.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"

class TWebBrowserBase : public IWebBrowser {
public:
  // Where an address leads.
  enum class TTargetKind {
    tkRefused,       // may not be loaded; the page stays
    tkScript,        // "javascript:": the script runs in the page
    tkSameDocument,  // a fragment of the shown document
    tkBlank,         // "about:blank"
    tkFile,          // a served file (Path)
    tkExternal,      // an address the navigation filter accepts
  };
  struct TTarget {
    TTargetKind Kind = TTargetKind::tkRefused;
    std::string Url;
    std::string Path;    // tkFile: the canonical local path
    std::string Script;  // tkScript: the decoded script
  };

  // Parallel to a snapshot's fields: the page's own count of field changes (its script's or the
  // user's) at its last change of each field, 0 for none; empty when the page tells none.
  using TFieldChanges = std::vector<int64_t>;

  enum class TPageRequestKind { prLink, prNewWindow, prSubmit, prScriptNavigation };
  // A request from a page, as the page's side of the bridge brings it.
  struct TPageRequest {
    TPageRequestKind Kind = TPageRequestKind::prLink;
    std::string Token;       // the rendering the request comes from
    std::string Url;         // absolute, in the platform's form
    std::string Method;      // prSubmit: "get" or "post"
    TFormPairs Pairs;        // prSubmit: the form's data in document order
    TBrowserSnapshot Fields; // the fields at the moment of the request
    int64_t Ack = 0;         // the last field write the page had applied
    TFieldChanges Changed;   // see ApplySnapshot
  };

  // A field write sent to the page and kept until the page confirms it (a snapshot taken before
  // the page applied it must not bring back the old value). A change the page made to the field
  // that the program had not seen when it wrote comes after the write, as it would had the write
  // reached the page at once: the page keeps it, and no snapshot lays the write over it.
  struct TFieldWrite {
    int64_t Seq = 0;
    int64_t Seen = 0;  // the page's change count the program had seen when it wrote
    bool InForm = false;
    std::string FormKey;
    std::string Key;
    std::string Value;
    // A click on an option (ClickOption): Key and Value find it, Checked is its new state.
    bool Option = false;
    bool Checked = false;
  };

  void SetWebRootFolder(const std::string& folder) override;
  void AddServedFolder(const std::string& folder) override;
  void SetNavigationFilter(std::function<bool(const std::string& url)> filter) override;

  void Navigate(const std::string& url, const std::string& postData = {},
                const std::string& headers = {}) override;
  std::string LocationURL() const override { return FLocation; }
  std::string LocationName() const override { return FTitle; }
  bool Busy() const override;
  bool HasDocument() const override { return FHasDocument; }
  TBrowserReadyState ReadyState() const override { return FReadyState; }
  std::string RenderingToken() const override { return FOwnPage ? FToken : std::string(); }

  std::optional<std::string> GetElementValue(const std::string& idOrName) const override;
  bool SetElementValue(const std::string& idOrName, const std::string& value) override;
  bool HasForm(const std::string& formName) const override;
  std::optional<std::string> GetFormFieldValue(const std::string& formName,
                                               const std::string& fieldName) const override;
  bool SetFormFieldValue(const std::string& formName, const std::string& fieldName,
                         const std::string& value) override;
  bool ClickOption(const std::string& idOrName, const std::string& value) override;
  TBrowserSnapshot Snapshot() const override { return FSnapshot; }

  bool IsDesignMode() const override { return FDesignMode; }

  // What an address (in the platform's form) leads to from the shown document.
  TTarget Classify(const std::string& url) const;
  // The canonical path of a file pages may load: anything inside the web root, images inside
  // the further served folders.
  std::optional<std::string> ServedFilePath(const std::string& path) const;
  // Handles a page's request; false when it was dropped (not from the current rendering).
  bool HandlePageRequest(const TPageRequest& request);

  // The snapshot lookups (-1 when absent).
  static int FindField(const TBrowserSnapshot& snapshot, const std::string& idOrName);
  static int FindForm(const TBrowserSnapshot& snapshot, const std::string& nameOrId);
  static int FindFormField(const TBrowserSnapshot& snapshot, const std::string& form,
                           const std::string& idOrName);
  // A radio button or checkbox by id, or else by name and value.
  static int FindOption(const TBrowserSnapshot& snapshot, const std::string& idOrName, const std::string& value);

protected:
  // Starts loading a target of kind tkBlank, tkFile or tkExternal.
  virtual void StartLoad(const TTarget& target, const std::string& postData,
                         const std::string& headers) = 0;
  // Runs a link's script in the page, then calls done (unless the page went away meanwhile).
  virtual void RunLinkScript(const std::string& script, std::function<void()> done) = 0;
  // Sends a field write to the page.
  virtual void PushFieldWrite(const TFieldWrite& write) = 0;
  virtual void NavigationRefused(const std::string& url) { (void)url; }

  // A new document is on its way: a new token, no fields, loading.
  void BeginDocument(const std::string& location, bool ownPage);
  // The document can be read; snapshot from the page.
  void SetInteractive(const TBrowserSnapshot& snapshot, int64_t ack, const TFieldChanges& changed = {});
  // The document is complete: raises its events.
  void CompleteDocument(const TBrowserSnapshot& snapshot, int64_t ack, const std::string& title,
                        bool designMode, const TFieldChanges& changed = {});
  // A snapshot from the page; the writes it has not applied yet are laid over it, except on the
  // fields the page changed itself after the program wrote them.
  void ApplySnapshot(const TBrowserSnapshot& snapshot, int64_t ack, const TFieldChanges& changed = {});
  void AcknowledgeWrites(int64_t ack);
  bool AcceptsToken(const std::string& token) const;
  void SetDesignModeState(bool on) { FDesignMode = on; }
  void SetTitleState(const std::string& title) { FTitle = title; }
  void SetLocationState(const std::string& location) { FLocation = location; }

  bool OwnPage() const { return FOwnPage; }
  const std::string& Token() const { return FToken; }
  uint64_t LoadGeneration() const { return FLoadGeneration; }
  int64_t LastWriteSeq() const { return FWriteSeq; }
  const std::vector<TFieldWrite>& PendingWrites() const { return FPendingWrites; }
  const std::string& WebRootFolder() const { return FWebRootFolder; }

  void RaiseDownloadBegin() {
    if (OnDownloadBegin) OnDownloadBegin();
  }
  void RaiseDownloadComplete() {
    if (OnDownloadComplete) OnDownloadComplete();
  }
  void RaiseFieldsChange();

private:
  bool WriteField(int index, TFieldWrite write);
  static void LayWrite(TBrowserSnapshot& snapshot, const TFieldWrite& write, const TFieldChanges& changed = {});
  static bool FieldsDiffer(const TBrowserSnapshot& a, const TBrowserSnapshot& b);

  std::string FWebRootFolder;
  std::vector<std::string> FServedFolders;
  std::function<bool(const std::string&)> FNavigationFilter;

  std::string FLocation;
  std::string FTitle;
  std::string FToken;
  bool FOwnPage = false;
  bool FHasDocument = false;
  bool FDesignMode = false;
  TBrowserReadyState FReadyState = TBrowserReadyState::rsUninitialized;
  uint64_t FLoadGeneration = 0;

  TBrowserSnapshot FSnapshot;
  std::vector<TFieldWrite> FPendingWrites;
  int64_t FWriteSeq = 0;
  int64_t FSeenChange = 0;  // the page's highest change count in a snapshot applied
};
