/*
 * Shows pages in a Qt WebEngine view and keeps them in step with the base class's field snapshot,
 * events and loading state. A load runs from StartLoad or LoadHTML through BeginDocument to the
 * engine, which fetches our own pages through the "qv" scheme and ServeRequest. The script
 * injected there reports back as JSON through the bridge to ReceiveBridgeMessage. The load
 * generation and the token tell answers of the current document from late ones. Events pass
 * through one queue, which synchronous reads hold back while they spin a nested event loop.
 * RegisterBrowserUrlScheme has to run before the application object exists.
 */
#include "platform/browser/qt/QtWebEngineBrowser.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineFindTextResult>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/browser/BrowserUrls.h"
#include "platform/http/HttpClient.h"

namespace quarnel_browser_qt_detail {

// The object the page script posts its messages to.
class TPageBridge : public QObject {
  Q_OBJECT
public:
  // The bridge is a child of the browser and goes with it; the guarded pointer turns a message
  // that comes after the browser is gone into a no-op.
  explicit TPageBridge(QtWebEngineBrowser* browser) : QObject(browser), FBrowser(browser) {}
  // Called from the page script through the web channel with one JSON text per message.
  // Q_INVOKABLE is what lets the channel offer the method to JavaScript, where it is called as
  // bridge.post(text).
  Q_INVOKABLE void post(const QString& message) {
    if (FBrowser) FBrowser->ReceiveBridgeMessage(message);
  }

private:
  QPointer<QtWebEngineBrowser> FBrowser;
};

}  // namespace quarnel_browser_qt_detail

namespace {

// The page scripts and ToNative spell this name out as "qv:", so a change here has to be made
// there too.
const char kScheme[] = "qv";
// Views live under this path; every other path of a browser's host is a local path.
const char kViewPrefix[] = "/.view/";

// Runs in its own script world at document creation of our own pages.
const char kPageScript[] = R"JS(
(function () {
  'use strict';
  if (window.__qv || location.protocol !== 'qv:') return;
  var token = new URLSearchParams(location.search).get('qvt');
  if (!token) return;
  var bridge = null, pending = [], ack = 0;
  // The page's own field changes (its script's or the user's) are counted; a write of the
  // program that had not seen a field's last change comes after it and leaves it.
  var changes = 0, changedAt = new WeakMap(), applying = false;
  function pageChanged(ev) {
    var e = ev.target;
    if (!applying && e && e.nodeType === 1) changedAt.set(e, ++changes);
  }
  function changedSince(e, seen) { return (changedAt.get(e) || 0) > seen; }
  var editCommands = ['Bold', 'Italic', 'Underline', 'RemoveFormat', 'JustifyLeft', 'JustifyCenter',
    'JustifyRight', 'Indent', 'Outdent', 'InsertUnorderedList', 'InsertOrderedList', 'Cut', 'Copy',
    'Paste', 'Undo', 'Redo', 'CreateLink', 'Unlink', 'InsertImage', 'FontName', 'ForeColor',
    'FontSize', 'SelectAll', 'Unselect'];

  function attr(e, n) { var v = e.getAttribute(n); return v === null ? '' : v; }
  function controls() {
    return Array.prototype.slice.call(document.querySelectorAll('input, select, textarea, button'));
  }
  function snapshot() {
    var forms = [], list = document.forms, i;
    for (i = 0; i < list.length; i++) forms.push({name: attr(list[i], 'name'), id: attr(list[i], 'id')});
    var fields = controls().map(function (e) {
      return {id: attr(e, 'id'), name: attr(e, 'name'), type: String(e.type || '').toLowerCase(),
              value: e.value === undefined || e.value === null ? '' : String(e.value),
              checked: e.checked === true, form: e.form ? Array.prototype.indexOf.call(list, e.form) : -1,
              disabled: e.disabled === true, changed: changedAt.get(e) || 0};
    });
    return {forms: forms, fields: fields};
  }
  function post(message) {
    message.token = token;
    message.ack = ack;
    var text = JSON.stringify(message);
    if (bridge) bridge.post(text); else pending.push(text);
  }
  function withFields(message) { message.snapshot = snapshot(); return message; }
  function connect() {
    if (window.qt && window.qt.webChannelTransport) {
      new QWebChannel(window.qt.webChannelTransport, function (channel) {
        bridge = channel.objects.qvBridge;
        var queued = pending;
        pending = [];
        queued.forEach(function (text) { bridge.post(text); });
      });
    } else {
      setTimeout(connect, 10);
    }
  }
  connect();

  var fieldsTimer = 0;
  function pushFields() {
    clearTimeout(fieldsTimer);
    fieldsTimer = setTimeout(function () { post(withFields({kind: 'fields'})); }, 30);
  }
  function editing() {
    return document.designMode === 'on' ||
           !!(document.activeElement && document.activeElement.isContentEditable);
  }
  function commandState(c) {
    var lc = c.toLowerCase(), sel = window.getSelection();
    var selected = !!sel && sel.rangeCount > 0 && !sel.isCollapsed;
    if (lc === 'copy') return [true, selected, false, null];
    if (lc === 'cut') return [true, selected && editing(), false, null];
    if (lc === 'paste') return [true, editing(), false, null];
    try {
      return [document.queryCommandSupported(c), document.queryCommandEnabled(c),
              document.queryCommandState(c), document.queryCommandValue(c)];
    } catch (e) {
      return [false, false, false, null];
    }
  }
  var editTimer = 0;
  function pushEditState() {
    clearTimeout(editTimer);
    editTimer = setTimeout(function () {
      var states = {};
      editCommands.forEach(function (c) { states[c] = commandState(c); });
      post({kind: 'editstate', designMode: document.designMode === 'on', commands: states});
    }, 0);
  }
  document.addEventListener('input', pageChanged, true);
  document.addEventListener('change', pageChanged, true);
  document.addEventListener('qv-page-value', pageChanged, true);
  document.addEventListener('input', pushFields, true);
  document.addEventListener('change', pushFields, true);
  document.addEventListener('selectionchange', function () { if (editing()) pushEditState(); });
  document.addEventListener('keyup', function () { if (editing()) pushEditState(); }, true);
  document.addEventListener('DOMContentLoaded', function () { post(withFields({kind: 'ready'})); });
  window.addEventListener('load', function () {
    setTimeout(function () {
      post(withFields({kind: 'loaded', title: document.title, designMode: document.designMode === 'on'}));
      pushEditState();
    }, 0);
  });

  // Links: after the page's own handlers, unless one of them cancelled the click.
  window.addEventListener('click', function (ev) {
    if (ev.defaultPrevented || ev.button !== 0 || document.designMode === 'on') return;
    var node = ev.target && ev.target.nodeType === 1 ? ev.target : ev.target && ev.target.parentElement;
    var a = node && node.closest ? node.closest('a[href], area[href]') : null;
    if (!a || a.isContentEditable) return;
    var url = a.href;
    var kind = attr(a, 'target').toLowerCase() === '_blank' ? 'newwindow' : 'navigate';
    var here = location.href.split('#')[0];
    var sameDocument = kind === 'navigate' && url.indexOf('#') >= 0 && url.split('#')[0] === here;
    if (!sameDocument) ev.preventDefault();
    setTimeout(function () { post(withFields({kind: kind, url: url})); }, 0);
  }, false);

  function formPairs(form, submitter) {
    var pairs = [], els = form.elements, i, j;
    for (i = 0; i < els.length; i++) {
      var e = els[i], tag = e.tagName.toLowerCase();
      if (tag !== 'input' && tag !== 'select' && tag !== 'textarea' && tag !== 'button') continue;
      var name = attr(e, 'name');
      if (!name || e.hasAttribute('disabled')) continue;
      var type = String(e.type || '').toLowerCase();
      if (tag === 'button' || type === 'submit' || type === 'image' || type === 'reset' || type === 'button') {
        if (e === submitter && type === 'image') { pairs.push([name + '.x', '0']); pairs.push([name + '.y', '0']); }
        else if (e === submitter && type === 'submit') pairs.push([name, e.value]);
        continue;
      }
      if ((type === 'checkbox' || type === 'radio') && !e.checked) continue;
      if (type === 'file') { pairs.push([name, '']); continue; }
      if (tag === 'select') {
        for (j = 0; j < e.options.length; j++) {
          var o = e.options[j];
          if (o.selected && !o.hasAttribute('disabled')) pairs.push([name, o.value]);
        }
        continue;
      }
      pairs.push([name, e.value]);
    }
    return pairs;
  }
  function submitMessage(form, submitter) {
    var action = attr(form, 'action'), url;
    try { url = action ? new URL(action, document.baseURI).href : document.URL; } catch (e) { url = action; }
    return withFields({kind: 'submit', url: url, pairs: formPairs(form, submitter),
                       method: attr(form, 'method').toLowerCase() === 'post' ? 'post' : 'get'});
  }
  window.addEventListener('submit', function (ev) {
    var form = ev.target;
    if (ev.defaultPrevented || !form || form.tagName !== 'FORM') return;
    ev.preventDefault();
    var submitter = ev.submitter || null;
    setTimeout(function () { post(submitMessage(form, submitter)); }, 0);
  }, false);
  // form.submit() from the page's script (see the main-world part).
  document.addEventListener('qv-form-submit', function (ev) {
    var form = ev.target;
    if (form && form.tagName === 'FORM') post(submitMessage(form, null));
  }, true);

  function byKey(list, key) {
    var i;
    for (i = 0; i < list.length; i++) if (attr(list[i], 'id') === key) return list[i];
    for (i = 0; i < list.length; i++) if (attr(list[i], 'name') === key) return list[i];
    return null;
  }
  function findForm(key) {
    var list = document.forms, i;
    for (i = 0; i < list.length; i++) if (attr(list[i], 'name') === key) return list[i];
    for (i = 0; i < list.length; i++) if (attr(list[i], 'id') === key) return list[i];
    return null;
  }
  function findControl(inForm, formKey, key) {
    var list = controls();
    if (inForm) {
      var form = findForm(formKey);
      if (!form) return null;
      list = list.filter(function (e) { return e.form === form; });
    }
    return byKey(list, key);
  }

  // Text ranges: DOM ranges kept by number (they follow the document's changes by themselves);
  // positions are offsets into the body's text, the text nodes outside scripts and styles.
  var ranges = {}, nextRange = 1;
  function flatten() {
    var items = [], text = '';
    if (!document.body) return {items: items, text: text};
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {acceptNode: function (n) {
      var p = n.parentElement;
      return p && p.closest('script, style') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    }});
    var n;
    while ((n = walker.nextNode())) { items.push({node: n, start: text.length}); text += n.data; }
    return {items: items, text: text};
  }
  function offsetOf(flat, container, offset) {
    var i;
    if (container.nodeType === 3)
      for (i = 0; i < flat.items.length; i++) if (flat.items[i].node === container) return flat.items[i].start + offset;
    var point = document.createRange(), count = 0;
    try { point.setStart(container, offset); } catch (e) { return 0; }
    point.collapse(true);
    for (i = 0; i < flat.items.length; i++) {
      var item = flat.items[i];
      if (point.comparePoint(item.node, item.node.length) <= 0) count = item.start + item.node.length;
      else break;
    }
    return count;
  }
  // The point at a text offset: inside the text that follows it (a range's start) or the text
  // that precedes it (an end, or a caret).
  function pointAt(flat, off, following) {
    var i, item, end;
    for (i = 0; i < flat.items.length; i++) {
      item = flat.items[i]; end = item.start + item.node.length;
      if (following ? (item.start <= off && off < end) : (item.start < off && off <= end))
        return [item.node, off - item.start];
    }
    for (i = 0; i < flat.items.length; i++) {
      item = flat.items[i];
      if (item.start === off) return [item.node, 0];
    }
    if (!document.body) return null;
    return off <= 0 ? [document.body, 0] : [document.body, document.body.childNodes.length];
  }
  function setOffsets(r, flat, s, e) {
    var a = pointAt(flat, s, s < e), b = s < e ? pointAt(flat, e, false) : a;
    if (!a || !b) return;
    r.setStart(a[0], a[1]);
    r.setEnd(b[0], b[1]);
  }
  function isWord(c) { return c !== undefined && /[0-9A-Za-z_\u0080-\uffff]/.test(c); }
  function cleanFragment(html) {
    var t = document.createElement('template');
    t.innerHTML = html;
    Array.prototype.forEach.call(t.content.querySelectorAll('script'), function (e) { e.remove(); });
    Array.prototype.forEach.call(t.content.querySelectorAll('*'), function (e) {
      Array.prototype.slice.call(e.attributes).forEach(function (a) {
        if (/^on/i.test(a.name)) e.removeAttribute(a.name);
      });
    });
    return t.content;
  }
  function pasteInto(r, html) {
    r.deleteContents();
    var fragment = cleanFragment(html), last = fragment.lastChild;
    r.insertNode(fragment);
    if (last) r.setStartAfter(last);
    r.collapse(true);
  }
  function rangeOp(op, id, a, b) {
    if (op === 'create') {
      if (!document.body) return 0;
      var r = document.createRange(), sel = window.getSelection();
      if (a === 'selection' && sel && sel.rangeCount > 0) r = sel.getRangeAt(0).cloneRange();
      else if (a === 'selection') { r.setStart(document.body, 0); r.collapse(true); }
      else r.selectNodeContents(document.body);
      ranges[nextRange] = r;
      return nextRange++;
    }
    if (op === 'clearselection') { var s0 = window.getSelection(); if (s0) s0.removeAllRanges(); return true; }
    if (op === 'pasteselection') {
      var s1 = window.getSelection(), r1 = document.createRange();
      if (s1 && s1.rangeCount > 0) r1 = s1.getRangeAt(0);
      else if (document.body) { r1.setStart(document.body, 0); r1.collapse(true); }
      else return false;
      pasteInto(r1, a);
      if (s1) { s1.removeAllRanges(); s1.addRange(r1); }
      pushEditState();
      return true;
    }
    var range = ranges[id];
    if (op === 'free') { delete ranges[id]; return true; }
    if (!range) return null;
    var flat, start, end, i;
    switch (op) {
      case 'valid': return true;
      case 'find': {
        flat = flatten();
        start = offsetOf(flat, range.startContainer, range.startOffset);
        var limit = Math.min(flat.text.length, start + b.count);
        var matchCase = (b.flags & 4) !== 0, whole = (b.flags & 2) !== 0;
        var hay = matchCase ? flat.text : flat.text.toLowerCase();
        var needle = matchCase ? a : a.toLowerCase();
        for (var from = start; needle.length > 0 && from + needle.length <= limit;) {
          var at = hay.indexOf(needle, from);
          if (at < 0 || at + needle.length > limit) return false;
          var after = at + needle.length, t = flat.text;
          var bounded = (at === 0 || !isWord(t[at - 1]) || !isWord(t[at])) &&
                        (after >= t.length || !isWord(t[after]) || !isWord(t[after - 1]));
          if (!whole || bounded) { setOffsets(range, flat, at, after); return true; }
          from = at + 1;
        }
        return false;
      }
      case 'select': {
        var sel2 = window.getSelection();
        if (sel2) { sel2.removeAllRanges(); sel2.addRange(range.cloneRange()); }
        pushEditState();
        return true;
      }
      case 'collapse': range.collapse(!!a); return true;
      case 'scroll': {
        var n = range.startContainer, el = n.nodeType === 1 ? n : n.parentElement;
        if (el && el.scrollIntoView) el.scrollIntoView({block: 'nearest'});
        return true;
      }
      case 'movestart': case 'moveend': {
        flat = flatten();
        start = offsetOf(flat, range.startContainer, range.startOffset);
        end = offsetOf(flat, range.endContainer, range.endOffset);
        var moved;
        if (op === 'movestart') {
          var ns = Math.max(0, Math.min(flat.text.length, start + a));
          moved = ns - start; start = ns; if (end < start) end = start;
        } else {
          var ne = Math.max(0, Math.min(flat.text.length, end + a));
          moved = ne - end; end = ne; if (start > end) start = end;
        }
        setOffsets(range, flat, start, end);
        return moved;
      }
      case 'text': return range.toString();
      case 'settext': {
        range.deleteContents();
        var node = document.createTextNode(a);
        range.insertNode(node);
        range.setStartAfter(node);
        range.collapse(true);
        return true;
      }
      case 'paste': pasteInto(range, a); return true;
      case 'ancestors': {
        var list = [], c = range.commonAncestorContainer;
        var e = c.nodeType === 1 ? c : c.parentElement;
        for (; e; e = e.parentElement) {
          var attrs = [];
          for (i = 0; i < e.attributes.length; i++) attrs.push([e.attributes[i].name.toLowerCase(), e.attributes[i].value]);
          list.push({tag: e.tagName.toLowerCase(), attributes: attrs});
        }
        return list;
      }
    }
    return null;
  }
  window.__qv = {
    snapshot: function () { return JSON.stringify({token: token, ack: ack, snapshot: snapshot()}); },
    write: function (t, seq, inForm, formKey, key, value, seen) {
      if (t !== token) return;
      var e = findControl(inForm, formKey, key);
      if (e && !changedSince(e, seen)) e.value = value;
      if (seq > ack) ack = seq;
    },
    // A user's click on a radio button or checkbox: the element's own click, which changes it as
    // the mouse does and raises the same events, with no script of the page involved.
    option: function (t, seq, key, value, checked, seen) {
      if (t !== token) return;
      var list = controls().filter(function (e) {
        var type = String(e.type || '').toLowerCase();
        return type === 'radio' || type === 'checkbox';
      });
      var e = null, i;
      for (i = 0; i < list.length && !e; i++) if (attr(list[i], 'id') === key) e = list[i];
      for (i = 0; i < list.length && !e; i++) if (attr(list[i], 'name') === key && list[i].value === value) e = list[i];
      if (e && !e.disabled && e.checked !== checked && !changedSince(e, seen)) {
        applying = true;
        try { e.click(); } finally { applying = false; }
      }
      if (seq > ack) ack = seq;
    },
    content: function (t, key, what, value) {
      if (t !== token) return;
      var e = document.getElementById(key) || document.getElementsByName(key)[0];
      if (!e) return;
      if (what === 0) e.innerText = value; else if (what === 1) e.innerHTML = value; else e.outerHTML = value;
      pushFields();
    },
    body: function (t, html) {
      if (t !== token || !document.body) return;
      document.body.innerHTML = html;
      pushFields();
    },
    commandState: function (c) { return JSON.stringify(commandState(c)); },
    range: function (op, id, a, b) {
      var result;
      try { result = rangeOp(op, id, a, b); } catch (e) { result = null; }
      return JSON.stringify(result === undefined ? null : result);
    },
    pushEditState: pushEditState
  };
})();
)JS";

// Runs in the page's own world: form.submit() raises no submit event, so it is told to the
// page script instead; nor does a field the page's script sets, which is told the same way.
const char kMainWorldScript[] = R"JS(
(function () {
  if (location.protocol !== 'qv:') return;
  HTMLFormElement.prototype.submit = function () {
    this.dispatchEvent(new CustomEvent('qv-form-submit', {bubbles: true}));
  };
  function tell(proto, property) {
    var d = Object.getOwnPropertyDescriptor(proto, property);
    if (!d || !d.set || !d.configurable) return;
    Object.defineProperty(proto, property, {
      configurable: true, enumerable: d.enumerable, get: d.get,
      set: function (v) {
        d.set.call(this, v);
        this.dispatchEvent(new CustomEvent('qv-page-value', {bubbles: true}));
      }
    });
  }
  tell(HTMLInputElement.prototype, 'value');
  tell(HTMLInputElement.prototype, 'checked');
  tell(HTMLSelectElement.prototype, 'value');
  tell(HTMLSelectElement.prototype, 'selectedIndex');
  tell(HTMLTextAreaElement.prototype, 'value');
})();
)JS";

// A script of the caller, run in the page's world; the result as text, null for null,
// undefined and errors.
const char kEvaluateWrapper[] = R"JS(
(function (source, frameName) {
  function find(w, name) {
    for (var i = 0; i < w.frames.length; i++) {
      var f = w.frames[i], n = null, r = null;
      try { n = f.name; } catch (e) {}
      if (n !== null && String(n).toLowerCase() === name) return f;
      try { r = find(f, name); } catch (e) {}
      if (r) return r;
    }
    return null;
  }
  try {
    var w = window;
    if (frameName) { w = find(window, frameName.toLowerCase()); if (!w) return null; }
    var r = w.eval(source);
    if (r === undefined || r === null) return null;
    if (typeof r === 'object') { try { return JSON.stringify(r); } catch (e) { return String(r); } }
    return String(r);
  } catch (e) {
    return null;
  }
})
)JS";

// Maps a browser's number to the browser. The scheme handler belongs to the one shared profile, so
// this is how it gets from a request's host back to the browser it is meant for. The constructor
// adds the entry and the destructor removes it.
std::map<int, QPointer<QtWebEngineBrowser>>& Browsers() {
  static std::map<int, QPointer<QtWebEngineBrowser>> browsers;
  return browsers;
}

// Hands each request of the "qv" scheme to the browser named by its host; a host that names no
// living browser fails as not found.
class TSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    QString host = job->requestUrl().host();
    bool ok = false;
    // The host is "b" and the number: "b12" gives 12 with ok set. For "bx" the conversion clears
    // ok, and for a host without the "b" it was never set, so both end up as not found.
    int id = host.startsWith('b') ? host.mid(1).toInt(&ok) : 0;
    auto it = ok ? Browsers().find(id) : Browsers().end();
    if (it == Browsers().end() || !it->second) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    it->second->ServeRequest(job);
  }
};

// No request of any page reaches a local file directly.
class TFileRequestBlocker : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  // Other schemes pass unchanged. Local files reach a page through the "qv" scheme instead, where
  // ServedFilePath decides about each path.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.requestUrl().scheme().compare("file", Qt::CaseInsensitive) == 0) info.block(true);
  }
};

// Whether the chain's authority (its last certificate) is one of the extra CA file's.
bool IsExtraTrustedChain(const QList<QSslCertificate>& chain) {
  // The file is read anew at each call, so a changed CA file counts from the next certificate
  // error on. With no file configured, or an empty chain, the answer is no. The comparison is by
  // the whole certificate: for a chain of server and authority, the authority has to be in the
  // file itself.
  const std::string file = HttpCAFile();
  if (chain.isEmpty() || file.empty()) return false;
  const QList<QSslCertificate> trusted = QSslCertificate::fromPath(QString::fromStdString(file), QSsl::Pem);
  return trusted.contains(chain.last());
}

// Passes the engine's navigation questions on to the browser, which knows the loads it started
// itself and the document it is showing.
class TBrowserPage : public QWebEnginePage {
public:
  TBrowserPage(QWebEngineProfile* profile, QtWebEngineBrowser* browser) : QWebEnginePage(profile, browser), FBrowser(browser) {}

protected:
  // The engine asks before it navigates a frame, and false leaves the current document in place.
  // Once the browser is gone the answer is no.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    return FBrowser ? FBrowser->AcceptNavigation(url, int(type), isMainFrame) : false;
  }

private:
  QPointer<QtWebEngineBrowser> FBrowser;
};

// The profile shared by the browsers, created on first use and owned by the application object.
// The guarded pointer becomes null when the application takes the profile down, so a later call
// would build a new one instead of returning a dangling pointer.
QWebEngineProfile* BrowserProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QCoreApplication::instance());  // off the record
    // The handler and the interceptor are children of the profile because the profile does not
    // take them over itself; they have to live as long as it does.
    profile->installUrlSchemeHandler(kScheme, new TSchemeHandler(profile));
    profile->setUrlRequestInterceptor(new TFileRequestBlocker(profile));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    // Our scheme is registered as a local one, so these two settings govern our own pages: they
    // may fetch remote addresses such as images from the web, but no file: addresses.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  }
  return profile;
}

// Turns a text into a JavaScript string literal. QJsonDocument writes arrays and objects but no
// bare string, so the text is wrapped in an array and the brackets are cut off: a"b becomes
// ["a\"b"] and then "a\"b", quotes included.
QString JsString(const std::string& text) {
  QJsonArray array{QString::fromStdString(text)};
  QString json = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
  return json.mid(1, json.size() - 2);
}

// Writes values as a JavaScript argument list, by the same cut: the array ["tok",3,true] becomes
// "tok",3,true, ready to stand between a call's parentheses. An empty array gives an empty text.
QString JsArgs(const QJsonArray& values) {
  QString json = QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
  return json.mid(1, json.size() - 2);
}

std::string Std(const QString& text) { return text.toStdString(); }

// The page's change counts of the snapshot's fields (see TWebBrowserBase::TFieldChanges).
TWebBrowserBase::TFieldChanges ParseChanges(const QJsonObject& object) {
  // Walks the same "fields" array in the same order as ParseSnapshot, so index i means the same
  // field in both results. A field without a count gets 0, which stands for no change by the page.
  TWebBrowserBase::TFieldChanges changed;
  for (const QJsonValue& value : object.value("fields").toArray())
    changed.push_back(value.toObject().value("changed").toInteger());
  return changed;
}

// Reads what the page script's snapshot() wrote. Missing entries become empty texts, false or, for
// the form, -1.
TBrowserSnapshot ParseSnapshot(const QJsonObject& object) {
  TBrowserSnapshot snapshot;
  for (const QJsonValue& value : object.value("forms").toArray()) {
    QJsonObject form = value.toObject();
    snapshot.Forms.push_back({Std(form.value("name").toString()), Std(form.value("id").toString())});
  }
  for (const QJsonValue& value : object.value("fields").toArray()) {
    QJsonObject f = value.toObject();
    TBrowserField field;
    field.Id = Std(f.value("id").toString());
    field.Name = Std(f.value("name").toString());
    field.Type = Std(f.value("type").toString());
    field.Value = Std(f.value("value").toString());
    field.Checked = f.value("checked").toBool();
    // An index into the forms read above, so both lists have to keep the page's order; -1 marks a
    // control outside any form.
    field.Form = f.value("form").toInt(-1);
    field.Disabled = f.value("disabled").toBool();
    snapshot.Fields.push_back(std::move(field));
  }
  return snapshot;
}

// The array has the order in which the page's commandState() builds it: supported, enabled, state,
// value. Reading past the end gives an undefined JSON value, so a short array leaves the flags
// false rather than failing.
TEditCommandState ParseCommandState(const QJsonArray& array) {
  TEditCommandState state;
  state.Supported = array.at(0).toBool();
  state.Enabled = array.at(1).toBool();
  state.State = array.at(2).toBool();
  QJsonValue value = array.at(3);
  // The value's type depends on the command, so texts, numbers and booleans are each brought to
  // text. Null, which the page gives for copy, cut and paste, leaves Value as it was constructed.
  if (value.isString()) state.Value = Std(value.toString());
  else if (value.isDouble()) state.Value = Std(QString::number(value.toDouble()));
  else if (value.isBool()) state.Value = value.toBool() ? "true" : "false";
  return state;
}

// Lowers A to Z and nothing else, independent of the locale; the bytes of UTF-8 characters outside
// ASCII stay as they are. Command names are compared in this form.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
  return text;
}

// In milliseconds. Each browser copies the value when it is constructed.
int& DefaultScriptTimeout() {
  static int timeout = 5000;
  return timeout;
}

// Counts from 1 and does not reuse a number, so the host of a browser that is gone cannot lead to
// a later one.
int NextBrowserId() {
  static int next = 0;
  return ++next;
}

}  // namespace

// Makes the "qv" scheme known to the engine; a second call does nothing. Qt wants custom schemes
// registered before the application object is created, because the engine's processes learn the
// list when they start.
void RegisterBrowserUrlScheme() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  QWebEngineUrlScheme scheme(kScheme);
  // SecureScheme gives our pages the standing of a secure origin. LocalScheme and
  // LocalAccessAllowed make them local content that may load other resources of the same scheme.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  // Addresses have a host but no port or user part. The host is needed to tell the browsers apart,
  // and it makes each browser an origin of its own.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// The page's answer to a snapshot request. Valid stays false when the page has no script of ours
// or gave nothing that could be read.
struct QtWebEngineBrowser::TSnapshotReply {
  bool Valid = false;
  std::string Token;
  int64_t Ack = 0;
  TBrowserSnapshot Snapshot;
  TFieldChanges Changed;
};

// Takes effect for browsers constructed afterwards; existing ones keep the value they copied.
void QtWebEngineBrowser::SetDefaultScriptTimeout(int milliseconds) { DefaultScriptTimeout() = milliseconds; }

// Sets up the page, the bridge and the injected scripts before anything is loaded. The default
// margins of 19.05 mm are 0.75 inch (0.75 * 25.4).
QtWebEngineBrowser::QtWebEngineBrowser(QWidget* parent)
    : QWebEngineView(parent),
      FScriptTimeout(DefaultScriptTimeout()),
      FPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(19.05, 19.05, 19.05, 19.05),
                  QPageLayout::Millimeter) {
  // Number, host and map entry come before the page exists, so that the first request of the
  // scheme can already be led back to this browser. The first browser gets the host "b1".
  FId = NextBrowserId();
  FHost = QStringLiteral("b%1").arg(FId);
  Browsers()[FId] = this;
  setAcceptDrops(false);

  auto* browserPage = new TBrowserPage(BrowserProfile(), this);
  setPage(browserPage);
  // A certificate from no known authority is taken only when it is one of the extra CA file that
  // the program's own HTTPS trusts (the local stand-in's); every other certificate error refuses.
  connect(browserPage, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
    // The signal hands over a const object, while accepting and rejecting are not const. The copy
    // stands for the same pending error, so answering it answers the engine.
    QWebEngineCertificateError answer = error;
    if (answer.type() == QWebEngineCertificateError::CertificateAuthorityInvalid && IsExtraTrustedChain(answer.certificateChain()))
      answer.acceptCertificate();
    else
      answer.rejectCertificate();
  });

  // The object is registered before the channel is given to the page, so a page that connects
  // finds qvBridge at once. In the application world the channel's transport is out of sight of
  // the page's own scripts, which run in the main world.
  FBridge = new quarnel_browser_qt_detail::TPageBridge(this);
  FChannel = new QWebChannel(this);
  FChannel->registerObject(QStringLiteral("qvBridge"), FBridge);
  browserPage->setWebChannel(FChannel, QWebEngineScript::ApplicationWorld);

  // The page script calls the QWebChannel constructor, so Qt's library is put in front of it and
  // both run as one script in one world.
  QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channelSource;
  if (channelScript.open(QIODevice::ReadOnly)) channelSource = QString::fromUtf8(channelScript.readAll());

  QWebEngineScript pageScript;
  pageScript.setName(QStringLiteral("quarnel-page"));
  // At document creation the script runs before any script of the page, so its capture listeners
  // and the token are in place when the first field changes or the document gets ready.
  pageScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
  pageScript.setWorldId(QWebEngineScript::ApplicationWorld);
  // Frames inside a page do not get the script; the token and the fields belong to the main
  // document.
  pageScript.setRunsOnSubFrames(false);
  pageScript.setSourceCode(channelSource + QString::fromUtf8(kPageScript));
  browserPage->scripts().insert(pageScript);

  QWebEngineScript mainScript;
  mainScript.setName(QStringLiteral("quarnel-main"));
  mainScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // Has to be the main world: a prototype changed in the application world would not be the one
  // the page's scripts use. The custom events it raises still reach the page script, because the
  // worlds share the DOM.
  mainScript.setWorldId(QWebEngineScript::MainWorld);
  mainScript.setRunsOnSubFrames(false);
  mainScript.setSourceCode(QString::fromUtf8(kMainWorldScript));
  browserPage->scripts().insert(mainScript);

  connect(browserPage, &QWebEnginePage::loadingChanged, this,
          [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
  connect(browserPage, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) { OnNewWindowRequested(request); });
  // The engine reports an empty address when the mouse leaves a link, which goes on as an empty
  // status text. The address is translated now, while it belongs to the current document, and the
  // event waits its turn in the queue.
  connect(browserPage, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
    std::string text = url.isEmpty() ? std::string() : ToNative(url);
    Post([this, text] {
      if (OnStatusText) OnStatusText(text);
    });
  });
  connect(browserPage, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    std::string text = Std(title);
    // A title is reported at any time during a load. Until the document is complete it is dropped,
    // because CompleteOnce brings the title itself. The generation drops one that was queued
    // before another load began, and an unchanged title raises no event.
    uint64_t generation = LoadGeneration();
    Post([this, text, generation] {
      if (generation != LoadGeneration() || ReadyState() != TBrowserReadyState::rsComplete) return;
      if (text == LocationName()) return;
      SetTitleState(text);
      if (OnTitleChange) OnTitleChange(text);
    });
  });
  // When the renderer ends during a load, no message from the page will finish the document. It is
  // completed here with no fields, so that waits and Busy() come to an end. After completion
  // nothing is done.
  connect(browserPage, &QWebEnginePage::renderProcessTerminated, this, [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
    if (ReadyState() != TBrowserReadyState::rsComplete) {
      uint64_t generation = LoadGeneration();
      // Passing the last write's number as the acknowledgement counts the writes sent so far as
      // settled, since no page is left to confirm them.
      SetInteractive({}, LastWriteSeq());
      Post([this, generation] { CompleteOnce({}, LastWriteSeq(), LocationName(), false, generation); });
    }
  });
}

QtWebEngineBrowser::~QtWebEngineBrowser() {
  // The life token goes first, so callbacks holding a weak reference drop their work from here on,
  // earlier than a QPointer would notice. Wake() then ends nested loops still on the stack, whose
  // WaitUntil finds the browser gone.
  FLife.reset();
  Browsers().erase(FId);
  Wake();
}

// ---- the event queue ----

void QtWebEngineBrowser::Post(std::function<void()> call) {
  // Puts a call at the end of the event queue. It runs later, from the event loop, in order of
  // arrival and not during a read that holds events. This keeps program handlers from running
  // inside a callback of the engine.
  FQueue.push_back(std::move(call));
  ScheduleFlush();
}

// Keeps at most one timer pending for the whole queue. The browser is the timer's context, so the
// timer dies with it.
void QtWebEngineBrowser::ScheduleFlush() {
  if (FFlushScheduled) return;
  FFlushScheduled = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before Flush, which schedules the next pass itself while calls remain.
    FFlushScheduled = false;
    Flush();
  });
}

// Runs one call per pass. While events are held it leaves the queue untouched; WaitUntil schedules
// a new pass when the last hold ends.
void QtWebEngineBrowser::Flush() {
  if (FHoldDepth > 0 || FQueue.empty()) return;
  // The call leaves the queue before it runs, and the next pass is scheduled first. The call may
  // open a dialog with its own event loop, throw or delete the browser: the rest of the queue
  // still goes on in the first two cases, and nothing of the object is touched after it in the
  // third.
  std::function<void()> call = std::move(FQueue.front());
  FQueue.pop_front();
  if (!FQueue.empty()) ScheduleFlush();
  call();
}

// Runs a handler at a place where an exception must not pass through the engine's or the widget's
// frames. The exception is kept and thrown again from the event queue.
void QtWebEngineBrowser::SafeCall(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    Post([error] { std::rethrow_exception(error); });
  }
}

// Spins a nested event loop until done() holds or the time is up, and returns whether it holds.
// With holdEvents the queue stands still meanwhile, so no program handler runs inside a read. User
// input is excluded from the loop. It returns false when the browser was destroyed during the
// wait.
bool QtWebEngineBrowser::WaitUntil(const std::function<bool()>& done, int timeoutMs, bool holdEvents) {
  if (done()) return true;
  QPointer<QtWebEngineBrowser> self(this);
  if (holdEvents) ++FHoldDepth;
  QEventLoop loop;
  QTimer timer;
  // The single-shot timer does two jobs: its timeout ends the loop, and its no longer being active
  // tells the condition below that the time is up.
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(timeoutMs);
  // Registered so that Wake() can end the loop. Wake() reaches all nested waits, each perhaps
  // waiting for something else, so the condition is tested again after each return and the loop
  // entered anew if it does not hold.
  FWaitLoops.push_back(&loop);
  while (self && !done() && timer.isActive()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The browser may have been deleted by something the loop ran; from here on no member may be
  // touched in that case.
  if (!self) return false;
  FWaitLoops.erase(std::remove(FWaitLoops.begin(), FWaitLoops.end(), &loop), FWaitLoops.end());
  // Holds nest: a read inside another takes the depth from 1 to 2 and back to 1, and the queue
  // goes on when the outer read brings it to 0.
  if (holdEvents && --FHoldDepth == 0 && !FQueue.empty()) ScheduleFlush();
  // Tested once more, so an answer that came together with the timeout still counts.
  return done();
}

// Makes the waits on the stack test their conditions again; it does not say that any of them is
// met.
void QtWebEngineBrowser::Wake() {
  for (QEventLoop* loop : FWaitLoops) loop->quit();
}

// ---- addresses ----

bool QtWebEngineBrowser::IsOwnUrl(const QUrl& url) const {
  // The host has to match as well: a page of another browser has the same scheme but is not ours.
  return url.scheme() == QLatin1String(kScheme) && url.host() == FHost;
}

// An address outside our scheme is returned letter by letter. A trip through QUrl could change its
// encoding, and with it the address the program sees.
std::string QtWebEngineBrowser::ToNative(const QString& url) const {
  if (!url.startsWith(QLatin1String("qv:"), Qt::CaseInsensitive)) return Std(url);
  return ToNative(QUrl(url));
}

std::string QtWebEngineBrowser::ToNative(const QUrl& url) const {
  if (!IsOwnUrl(url)) return Std(url.toString(QUrl::FullyEncoded));
  std::string fragment = url.hasFragment() ? "#" + Std(url.fragment(QUrl::FullyEncoded)) : std::string();
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(QLatin1String(kViewPrefix))) return "about:blank" + fragment;
  QUrlQuery query(url);
  // The token is our own addition for the page script and must not show in addresses given to the
  // program or compared with its own.
  query.removeAllQueryItems(QStringLiteral("qvt"));
  std::string text = Std(query.toString(QUrl::FullyEncoded));
  return PathToFileUrl(path.isEmpty() ? std::string("/") : Std(path)) + (text.empty() ? std::string() : "?" + text) +
         fragment;
}

// Builds this browser's address for a local path. DecodedMode takes the path literally, so a "%"
// or "#" in a file name is encoded rather than read as syntax; the query is text already in
// address form.
QUrl QtWebEngineBrowser::LocalUrl(const std::string& path, const std::string& query) const {
  QUrl url;
  url.setScheme(QLatin1String(kScheme));
  url.setHost(FHost);
  url.setPath(QString::fromStdString(path), QUrl::DecodedMode);
  if (!query.empty()) url.setQuery(QString::fromStdString(query), QUrl::TolerantMode);
  return url;
}

// The counterpart of ToNative for file addresses; any other address stays as it is. No token is
// added, since the result is used inside pages, for base addresses, and not to load a document.
std::string QtWebEngineBrowser::ToPageAddress(const std::string& native) const {
  auto path = FileUrlToPath(native);
  if (!path) return native;
  size_t hash = native.find('#');
  size_t question = native.find('?');
  // A question mark counts when it stands before the fragment: for a.html?x=1#s the query is x=1,
  // while for a.html#s?x there is none and "?x" stays part of the fragment.
  std::string query = question != std::string::npos && (hash == std::string::npos || question < hash)
                          ? native.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1)
                          : std::string();
  std::string text = Std(LocalUrl(*path, query).toString(QUrl::FullyEncoded));
  if (hash != std::string::npos) text += native.substr(hash);
  return text;
}

// ---- serving pages ----

void QtWebEngineBrowser::ServeRequest(QWebEngineUrlRequestJob* job) {
  // Answers a request of the scheme: a path under the view prefix comes from memory, any other is
  // a local path read from disk.
  QUrl url = job->requestUrl();
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(QLatin1String(kViewPrefix))) {
    // Just the current view is served. StartView has changed the number and the token by the time
    // a new page loads, so a late request for the view before it fails instead of getting the new
    // page's text.
    QString expected = QLatin1String(kViewPrefix) + QStringLiteral("%1.html").arg(FViewNumber);
    if (path != expected || QUrlQuery(url).queryItemValue(QStringLiteral("qvt")) != QString::fromStdString(Token())) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The engine reads the reply after this method has returned. As a child of the job, the buffer
    // lives until the job is finished.
    auto* buffer = new QBuffer(job);
    buffer->setData(FViewHtml);
    job->reply("text/html;charset=utf-8", buffer);
    return;
  }
  // The path is the page's wish, not a permission: ServedFilePath checks it against the web root
  // and the served folders and returns the canonical path, which is the one opened below.
  auto served = ServedFilePath(Std(path));
  if (!served) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  QFile file(QString::fromStdString(*served));
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  // Read whole, so the file is closed on return and a later change on disk does not reach a reply
  // under way.
  buffer->setData(file.readAll());
  // The type follows the file name's extension alone; the content is not examined.
  QByteArray mime = QMimeDatabase().mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension).name().toUtf8();
  job->reply(mime, buffer);
}

// ---- loading ----

void QtWebEngineBrowser::LoadPage(const QUrl& url) {
  // BeginDocument has to have run before, since the token in the address and the generation used
  // below come from it. The address is stored before the load because AcceptNavigation and
  // OnLoadingChanged compare with it.
  FCurrentUrl = url;
  // Scripts still waiting and the cached command states belonged to the document before and must
  // not reach this one.
  FDeferredScripts.clear();
  FEditStates.clear();
  // A new document starts out of design mode; what was asked of the last one is not awaited.
  FDesignModeAwaited.reset();
  // Lets this one navigation through AcceptNavigation, which would otherwise treat it as a request
  // from the shown page.
  ++FApprovedLoads;
  page()->load(url);
  uint64_t generation = LoadGeneration();
  // The event comes from the queue, after the caller has returned, and is dropped when another
  // load has begun by then.
  Post([this, generation] {
    if (generation == LoadGeneration()) RaiseDownloadBegin();
  });
}

// Shows a text as a page of our own, served from memory. BeginDocument comes first because it
// makes the token the address carries. The number gives each view a new address, so showing a
// second view is a full load and not a jump within the first.
void QtWebEngineBrowser::StartView(const std::string& html) {
  BeginDocument("about:blank", true);
  ++FViewNumber;
  FViewHtml = QByteArray::fromStdString(html);
  QUrl url;
  url.setScheme(QLatin1String(kScheme));
  url.setHost(FHost);
  url.setPath(QLatin1String(kViewPrefix) + QStringLiteral("%1.html").arg(FViewNumber));
  url.setQuery(QStringLiteral("qvt=") + QString::fromStdString(Token()));
  LoadPage(url);
}

// Shows a text with relative addresses resolved against baseUrl. The page's base element is
// rewritten to the "qv" form, because file addresses are blocked for pages. A base without a value
// resolves against about:blank.
void QtWebEngineBrowser::LoadHTML(const std::string& html, const std::string& baseUrl) {
  std::string base = NormalizeBaseAddress(baseUrl);
  std::string resolveAgainst = base.empty() ? std::string("about:blank") : base;
  std::string page = RewriteBaseElement(
      html,
      [this, &resolveAgainst](const std::string& href) {
        // From the inside out: the href is normalised, made absolute against the given base, and
        // turned into an address the page can load.
        return ToPageAddress(ResolveUrl(NormalizeBrowserAddress(href), resolveAgainst));
      },
      base.empty() ? std::string() : ToPageAddress(base));
  // The text and base are kept as the caller gave them, not as rewritten, so that Refresh goes
  // through the same steps again. StartView leaves these members alone, since it also serves blank
  // pages started by StartLoad.
  FLastWasView = true;
  FLastHtml = html;
  FLastBase = baseUrl;
  StartView(page);
}

// Starts a blank page, a served file or an external address; the other kinds start nothing. The
// arguments are stored first for Refresh, which passes these very members back in, so the
// assignments may be onto themselves.
void QtWebEngineBrowser::StartLoad(const TTarget& target, const std::string& postData, const std::string& headers) {
  FLastWasView = false;
  FLastTarget = target;
  FLastPostData = postData;
  FLastHeaders = headers;
  switch (target.Kind) {
    case TTargetKind::tkBlank:
      StartView("");
      break;
    case TTargetKind::tkFile: {
      BeginDocument(target.Url, true);
      // The fragment is cut off before the search for "?", so a question mark inside a fragment is
      // not taken for a query.
      std::string url = StripUrlFragment(target.Url);
      size_t question = url.find('?');
      // For an address ending in a.html?x=1#top, the path comes from the target, the query becomes
      // x=1 with the token added as qvt, and the fragment top is put back below.
      QUrl qurl = LocalUrl(target.Path, question == std::string::npos ? std::string() : url.substr(question + 1));
      QUrlQuery query(qurl);
      query.addQueryItem(QStringLiteral("qvt"), QString::fromStdString(Token()));
      qurl.setQuery(query);
      if (HasUrlFragment(target.Url)) qurl.setFragment(QString::fromStdString(target.Url.substr(target.Url.find('#') + 1)));
      LoadPage(qurl);
      break;
    }
    case TTargetKind::tkExternal: {
      // Not a page of ours: the page scripts do nothing outside the "qv" scheme, so such a
      // document has no fields and is completed by OnLoadingChanged.
      BeginDocument(target.Url, false);
      QUrl url(QString::fromStdString(target.Url));
      // Data to send makes the request a POST; without data it is a GET.
      QWebEngineHttpRequest request(url, postData.empty() ? QWebEngineHttpRequest::Get : QWebEngineHttpRequest::Post);
      if (!postData.empty()) request.setPostData(QByteArray::fromStdString(postData));
      // One header per line. Trimming also removes the "\r" of a CRLF ending, and a line with no
      // colon, or with nothing before it, is skipped. The first colon divides, so a value may
      // contain more of them.
      for (const QByteArray& line : QByteArray::fromStdString(headers).split('\n')) {
        QByteArray trimmed = line.trimmed();
        int colon = trimmed.indexOf(':');
        if (colon > 0) request.setHeader(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
      }
      // The same preparation as in LoadPage, which takes an address and not a request with data
      // and headers. The two have to be kept alike.
      FCurrentUrl = url;
      FDeferredScripts.clear();
      FEditStates.clear();
      FDesignModeAwaited.reset();
      ++FApprovedLoads;
      page()->load(request);
      uint64_t generation = LoadGeneration();
      Post([this, generation] {
        if (generation == LoadGeneration()) RaiseDownloadBegin();
      });
      break;
    }
    default:
      break;
  }
}

// Does not end the document itself: the engine reports the stop, and OnLoadingChanged completes
// the document from that report.
void QtWebEngineBrowser::Stop() { page()->triggerAction(QWebEnginePage::Stop); }

// Repeats the last load that was started here: a text with its base, or a target with its posted
// data and headers. A last target of any other kind starts nothing.
void QtWebEngineBrowser::Refresh() {
  if (FLastWasView)
    LoadHTML(FLastHtml, FLastBase);
  else if (FLastTarget.Kind == TTargetKind::tkBlank || FLastTarget.Kind == TTargetKind::tkFile ||
           FLastTarget.Kind == TTargetKind::tkExternal)
    StartLoad(FLastTarget, FLastPostData, FLastHeaders);
}

// The engine may still be loading when the base class already counts the document as settled, so
// both are asked.
bool QtWebEngineBrowser::Busy() const { return TWebBrowserBase::Busy() || page()->isLoading(); }

// Waits until the document can be read, not until it is complete. Events are not held here, unlike
// in Evaluate, so queued handlers run during the wait and may start another load.
bool QtWebEngineBrowser::WaitForDocument(int timeoutMs) {
  return WaitUntil([this] { return ReadyState() >= TBrowserReadyState::rsInteractive; }, timeoutMs, false);
}

// Ends a document, whichever path comes first: the page's "loaded" message, the timer for a silent
// page, the engine's report or the end of the renderer. The later ones for the same generation do
// nothing, and a call for an earlier document is dropped.
void QtWebEngineBrowser::CompleteOnce(const TBrowserSnapshot& snapshot, int64_t ack, const std::string& title,
                                      bool designMode, uint64_t generation, const TFieldChanges& changed) {
  if (generation != LoadGeneration() || FCompletedGeneration == generation) return;
  // Marked before the events are raised, since a handler may wait or load and bring another
  // completion in here meanwhile.
  FCompletedGeneration = generation;
  // Scripts the program asked for during the load go to the page before the program's handlers for
  // the finished document run and send further ones.
  FlushDeferredScripts();
  CompleteDocument(snapshot, ack, title, designMode, changed);
  WatchInput();
  DeliverHeldInput();
}

void QtWebEngineBrowser::WatchInput() {
  // The page's own widget takes the keys; it exists once a first document has been shown.
  QWidget* input = focusProxy();
  // Asked again after each completed document, because the engine may have put another widget in
  // place. A widget already watched is left as it is.
  if (!input || input == FWatchedInput) return;
  input->installEventFilter(this);
  FWatchedInput = input;
}

// Keys go to the page once its document is complete and no change of design mode is awaited;
// before that they would be lost or land in a page that is not editable yet.
bool QtWebEngineBrowser::TakesTyping() const {
  return ReadyState() == TBrowserReadyState::rsComplete && !FDesignModeAwaited;
}

// Called wherever one of the conditions of TakesTyping may have become true; it checks them
// itself, so a call too early is harmless.
void QtWebEngineBrowser::DeliverHeldInput() {
  if (!TakesTyping() || FHeldInput.empty()) return;
  // Taken out of the member first, so that the list is empty while the keys are sent. If the
  // widget is gone, they are dropped.
  std::vector<std::unique_ptr<QEvent>> held;
  held.swap(FHeldInput);
  if (!FWatchedInput) return;
  // At once and in order: a key that comes later is delivered after these.
  FDeliveringHeldInput = true;
  for (std::unique_ptr<QEvent>& event : held)
    if (FWatchedInput) QCoreApplication::sendEvent(FWatchedInput, event.get());
  FDeliveringHeldInput = false;
}

// Holds typed keys until the page confirms the requested mode. The number ties each timer to its
// request: with "on" at second 0 and "off" at second 3, the first timer fires at second 5, finds
// request 2 and leaves the second wait alone.
void QtWebEngineBrowser::AwaitDesignMode(bool on) {
  FDesignModeAwaited = on;
  const uint64_t request = ++FDesignModeRequest;
  // A page that never answers gets the keys after a while rather than never.
  QTimer::singleShot(5000, this, [this, request] {
    if (request != FDesignModeRequest || !FDesignModeAwaited) return;
    FDesignModeAwaited.reset();
    DeliverHeldInput();
  });
}

// A report of the other mode was sent before the change reached the page, so it does not end the
// wait.
void QtWebEngineBrowser::DesignModeReported(bool on) {
  if (!FDesignModeAwaited || *FDesignModeAwaited != on) return;
  FDesignModeAwaited.reset();
  // Through the queue and not at once. With a "loaded" message this call runs while the document
  // is still incomplete and does nothing; CompleteOnce, queued behind it, then delivers the keys.
  Post([this] { DeliverHeldInput(); });
}

// Keeps back keys the page cannot take yet. Once some are held, later ones join them even if the
// page is ready, as they would otherwise overtake the earlier ones. At 10000 held events, further
// ones go straight to the widget.
bool QtWebEngineBrowser::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == FWatchedInput && (type == QEvent::KeyPress || type == QEvent::KeyRelease) && !FDeliveringHeldInput &&
      (!TakesTyping() || !FHeldInput.empty()) && FHeldInput.size() < 10000) {
    // Qt destroys the original when this returns, so a copy is kept. Returning true ends its
    // delivery.
    FHeldInput.emplace_back(event->clone());
    // Here just the order was the reason to hold the key, and no other report need follow, so the
    // delivery is asked for now.
    if (TakesTyping()) Post([this] { DeliverHeldInput(); });
    return true;
  }
  return QWebEngineView::eventFilter(watched, event);
}

// Turns the engine's end-of-load reports into the document's completion. A start needs nothing,
// since BeginDocument has been called by then.
void QtWebEngineBrowser::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
  uint64_t generation = LoadGeneration();
  if (OwnPage()) {
    // Starting a load ends the one before it, and the report about that one may come late; its
    // address carries another token and so differs.
    if (info.url() != FCurrentUrl) return;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      // The page script reports when the page has run its own load handlers; this is the
      // fall-back for a page where it never does.
      QTimer::singleShot(3000, this, [this, generation] {
        // The document may have been replaced or completed in the three seconds since.
        if (generation != LoadGeneration() || FCompletedGeneration == generation) return;
        // A slow page may have sent its fields already: they stay.
        SetInteractive(Snapshot(), LastWriteSeq());
        Post([this, generation] { CompleteOnce(Snapshot(), LastWriteSeq(), Std(page()->title()), false, generation); });
      });
      return;
    }
  } else if (IsOwnUrl(info.url())) {
    return;  // an earlier page of ours going away
  }
  // Reached by a page of ours whose load failed or was stopped, and by external documents however
  // they ended. No page script will report for them, so they are completed with no fields and with
  // every write so far counted as settled.
  std::string title = Std(page()->title());
  SetInteractive({}, LastWriteSeq());
  // The document has just become readable, which WaitForDocument and Evaluate may be waiting for.
  Wake();
  Post([this, generation, title] { CompleteOnce({}, LastWriteSeq(), title, false, generation); });
}

// Decides whether the engine may navigate. Returning true lets it go on by itself; our own pages
// are kept in place instead, and their navigation is turned into a request to the program.
bool QtWebEngineBrowser::AcceptNavigation(const QUrl& url, int type, bool isMainFrame) {
  auto navigationType = QWebEnginePage::NavigationType(type);
  std::string native = ToNative(url);
  // Frames load without touching the document's state: served files, about: addresses and what the
  // filter accepts. A view is the main document's own text and is refused inside a frame.
  if (!isMainFrame) {
    if (IsOwnUrl(url)) return !url.path().startsWith(QLatin1String(kViewPrefix));
    if (url.scheme() == QLatin1String("about")) return true;
    TTarget target = Classify(native);
    return target.Kind == TTargetKind::tkExternal;
  }
  // Our own loads.
  if (FApprovedLoads > 0 && (navigationType == QWebEnginePage::NavigationTypeTyped || url == FCurrentUrl)) {
    // Each load started by LoadPage or StartLoad uses up one approval, so a later navigation by
    // the page itself is not taken for ours.
    --FApprovedLoads;
    return true;
  }
  // An entry of the history carries the token and view number of an earlier document; ServeRequest
  // no longer answers for an earlier view.
  if (navigationType == QWebEnginePage::NavigationTypeBackForward) return false;
  // A jump to a fragment of the shown document stays with the browser.
  if (url.adjusted(QUrl::RemoveFragment) == page()->url().adjusted(QUrl::RemoveFragment) && url.hasFragment() &&
      navigationType != QWebEnginePage::NavigationTypeReload)
    return true;
  if (OwnPage()) {
    // A script navigation (or a click the page script did not see): the page stays, and the
    // navigation becomes a request with the fields as they are now.
    QPointer<QtWebEngineBrowser> self(this);
    Post([self, native] {
      if (self) self->PageRequestFromPage(TPageRequestKind::prScriptNavigation, native);
    });
    return false;
  }
  // Inside a page of the service the filter alone decides.
  TTarget target = Classify(native);
  if (target.Kind != TTargetKind::tkExternal) return false;
  // A redirect continues the load already begun: the location and the awaited address change, but
  // token and generation stay, so what was queued for this load remains valid.
  if (navigationType == QWebEnginePage::NavigationTypeRedirect) {
    SetLocationState(native);
    FCurrentUrl = url;
    return true;
  }
  // A link followed inside an external page is a new document. The steps are those of LoadPage
  // without the load itself, which the engine performs once true is returned.
  BeginDocument(native, false);
  FCurrentUrl = url;
  FDeferredScripts.clear();
  FEditStates.clear();
  uint64_t generation = LoadGeneration();
  Post([this, generation] {
    if (generation == LoadGeneration()) RaiseDownloadBegin();
  });
  return true;
}

// No page is given to the request, so the engine opens no window of its own. On a page of ours it
// becomes a page request together with the fields; elsewhere the handler is asked, and unless it
// cancels, the address is loaded in this browser.
void QtWebEngineBrowser::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
  std::string native = ToNative(request.requestedUrl());
  if (OwnPage()) {
    QPointer<QtWebEngineBrowser> self(this);
    Post([self, native] {
      if (self) self->PageRequestFromPage(TPageRequestKind::prNewWindow, native);
    });
    return;
  }
  Post([this, native] {
    bool cancel = false;
    if (OnNewWindow) OnNewWindow(native, cancel);
    if (!cancel) Navigate(native);
  });
}

// ---- the page bridge ----

void QtWebEngineBrowser::RequestSnapshot(std::function<void(const TSnapshotReply&)> then) {
  // Asks the page for its fields without waiting. The reply is handed to then through the event
  // queue, in order with the other events. A page without our script gives an empty text, and the
  // reply is then not valid.
  QPointer<QtWebEngineBrowser> self(this);
  page()->runJavaScript(QStringLiteral("window.__qv ? window.__qv.snapshot() : ''"), QWebEngineScript::ApplicationWorld,
                        [self, then](const QVariant& result) {
                          if (!self) return;
                          TSnapshotReply reply;
                          QJsonObject object = QJsonDocument::fromJson(result.toString().toUtf8()).object();
                          if (!object.isEmpty()) {
                            reply.Valid = true;
                            reply.Token = Std(object.value("token").toString());
                            reply.Ack = object.value("ack").toInteger();
                            reply.Snapshot = ParseSnapshot(object.value("snapshot").toObject());
                            reply.Changed = ParseChanges(object.value("snapshot").toObject());
                          }
                          self->Post([then, reply] { then(reply); });
                        });
}

// For navigations the engine noticed rather than the page script. The token is noted now; if
// another document has taken over by the time the answer comes, the request belongs to a page that
// is gone and is dropped.
void QtWebEngineBrowser::PageRequestFromPage(TPageRequestKind kind, const std::string& url) {
  std::string token = Token();
  RequestSnapshot([this, kind, url, token](const TSnapshotReply& reply) {
    if (!reply.Valid || reply.Token != token) return;
    TPageRequest request;
    request.Kind = kind;
    request.Token = reply.Token;
    request.Url = url;
    request.Fields = reply.Snapshot;
    request.Ack = reply.Ack;
    request.Changed = reply.Changed;
    HandlePageRequest(request);
  });
}

void QtWebEngineBrowser::ReceiveBridgeMessage(const QString& message) {
  // Takes one JSON message of the page script. Messages of another rendering are dropped before
  // anything is changed. Field and state updates are applied at once, while whatever raises
  // document events or handles a request is queued.
  QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
  std::string token = Std(object.value("token").toString());
  if (!AcceptsToken(token)) return;
  QString kind = object.value("kind").toString();
  int64_t ack = object.value("ack").toInteger();
  TBrowserSnapshot snapshot = ParseSnapshot(object.value("snapshot").toObject());
  TFieldChanges changed = ParseChanges(object.value("snapshot").toObject());
  // Noted on arrival: the completion queued below must not finish a document that began in
  // between.
  uint64_t generation = LoadGeneration();

  if (kind == QLatin1String("ready")) {
    // The document becomes readable first; then the scripts kept back during the load are sent,
    // and the waits for readiness are told to look again.
    SetInteractive(snapshot, ack, changed);
    FlushDeferredScripts();
    Wake();
  } else if (kind == QLatin1String("fields")) {
    ApplySnapshot(snapshot, ack, changed);
  } else if (kind == QLatin1String("editstate")) {
    // The cached states let QueryCommand answer without asking the page. Names are stored in lower
    // case, the form it looks them up in.
    SetDesignModeState(object.value("designMode").toBool());
    DesignModeReported(object.value("designMode").toBool());
    QJsonObject commands = object.value("commands").toObject();
    for (auto it = commands.begin(); it != commands.end(); ++it)
      FEditStates[LowerAscii(Std(it.key()))] = ParseCommandState(it.value().toArray());
  } else if (kind == QLatin1String("loaded")) {
    // Repeats the steps of "ready" with newer fields. By now the list of deferred scripts is
    // usually empty, and sending an empty list does nothing.
    SetInteractive(snapshot, ack, changed);
    FlushDeferredScripts();
    Wake();
    std::string title = Std(object.value("title").toString());
    bool designMode = object.value("designMode").toBool();
    DesignModeReported(designMode);
    // Queued, so the completion events are raised outside the web channel's call.
    Post([this, snapshot, ack, title, designMode, generation, changed] {
      CompleteOnce(snapshot, ack, title, designMode, generation, changed);
    });
  } else if (kind == QLatin1String("navigate") || kind == QLatin1String("newwindow") ||
             kind == QLatin1String("submit")) {
    TPageRequest request;
    request.Kind = kind == QLatin1String("submit")      ? TPageRequestKind::prSubmit
                   : kind == QLatin1String("newwindow") ? TPageRequestKind::prNewWindow
                                                        : TPageRequestKind::prLink;
    request.Token = token;
    // The page knows the address in the "qv" form with the token in it; the base class classifies
    // addresses in the platform's form.
    request.Url = ToNative(object.value("url").toString());
    request.Method = Std(object.value("method").toString());
    for (const QJsonValue& pair : object.value("pairs").toArray()) {
      QJsonArray items = pair.toArray();
      // Kept as a list in document order, because a form may send the same name several times, as
      // with a multiple selection.
      request.Pairs.emplace_back(Std(items.at(0).toString()), Std(items.at(1).toString()));
    }
    request.Fields = snapshot;
    request.Ack = ack;
    request.Changed = changed;
    // Fields and acknowledgement travel with the request, so the base class sees the form as it
    // was when the user acted and not as it is when the queue gets here.
    Post([this, request] { HandlePageRequest(request); });
  }
}

// Runs the script in the page's own world, where the functions it calls live. The snapshot asked
// for afterwards serves as the sign that it has run and brings back the fields it changed.
void QtWebEngineBrowser::RunLinkScript(const std::string& script, std::function<void()> done) {
  std::string token = Token();
  page()->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
  if (!done) return;
  RequestSnapshot([this, token, done](const TSnapshotReply& reply) {
    // If the script led to another document, done is not called. If the page is the same but gave
    // no readable fields, done is called without an update.
    if (token != Token()) return;
    if (reply.Valid && reply.Token == token) ApplySnapshot(reply.Snapshot, reply.Ack, reply.Changed);
    done();
  });
}

// Sends a write to the page's option() or write() function, whose parameters have the order used
// here. The page ignores it when the token is not its own, skips the field if that changed after
// Seen, and in both latter cases still acknowledges Seq.
void QtWebEngineBrowser::PushFieldWrite(const TFieldWrite& write) {
  if (write.Option) {
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far beyond what these
    // counters reach.
    QJsonArray args{QString::fromStdString(Token()), double(write.Seq), QString::fromStdString(write.Key),
                    QString::fromStdString(write.Value), write.Checked, double(write.Seen)};
    RunPageScript(QStringLiteral("window.__qv && window.__qv.option(%1)").arg(JsArgs(args)),
                  QWebEngineScript::ApplicationWorld);
    return;
  }
  QJsonArray args{QString::fromStdString(Token()), double(write.Seq), write.InForm, QString::fromStdString(write.FormKey),
                  QString::fromStdString(write.Key), QString::fromStdString(write.Value), double(write.Seen)};
  RunPageScript(QStringLiteral("window.__qv && window.__qv.write(%1)").arg(JsArgs(args)),
                QWebEngineScript::ApplicationWorld);
}

// ---- scripts and reads ----

void QtWebEngineBrowser::RunPageScript(const QString& script, unsigned world) {
  // Before the document can be read, the script is kept and sent by FlushDeferredScripts in the
  // order of the calls. Starting another load discards the list. No result is returned in either
  // case.
  if (ReadyState() < TBrowserReadyState::rsInteractive) {
    FDeferredScripts.emplace_back(script, world);
    return;
  }
  page()->runJavaScript(script, world);
}

void QtWebEngineBrowser::FlushDeferredScripts() {
  // The list is emptied before the scripts are sent; the clear is needed because a moved-from
  // vector need not be empty.
  auto scripts = std::move(FDeferredScripts);
  FDeferredScripts.clear();
  for (const auto& [script, world] : scripts) page()->runJavaScript(script, world);
}

// Runs a script and waits for its value. It gives nothing when no document was ever begun and
// throws EBrowserTimeout when the answer does not come in time. Queued events are held during both
// waits, so the caller's state is not changed by handlers in between.
std::optional<QVariant> QtWebEngineBrowser::Evaluate(const QString& script, unsigned world) {
  if (ReadyState() == TBrowserReadyState::rsUninitialized) return std::nullopt;
  // One deadline for the document and the answer; a page that misses it raises, so that no
  // caller takes what it did not say for its content.
  const int timeout = FScriptTimeout;
  QElapsedTimer clock;
  clock.start();
  // What remains for the answer: with a limit of 5000 ms and 1200 ms spent on the document, 3800
  // ms. Never below 0, which would be no valid timer interval.
  const auto left = [&] { return std::max(0, timeout - int(clock.elapsed())); };
  if (!WaitUntil([this] { return ReadyState() >= TBrowserReadyState::rsInteractive; }, timeout, true))
    throw EBrowserTimeout(BrowserTimeoutMessage(timeout));
  struct TState {
    bool Done = false;
    QVariant Value;
  };
  // Shared with the callback because the answer may come after the timeout, when this frame no
  // longer exists; it then writes to the shared state and nobody reads it.
  auto state = std::make_shared<TState>();
  QPointer<QtWebEngineBrowser> self(this);
  // Just notes the answer and wakes the wait; the guarded pointer covers a browser that was
  // deleted before the answer came.
  page()->runJavaScript(script, world, [state, self](const QVariant& value) {
    state->Done = true;
    state->Value = value;
    if (self) self->Wake();
  });
  if (!WaitUntil([state] { return state->Done; }, left(), true)) throw EBrowserTimeout(BrowserTimeoutMessage(timeout));
  return state->Value;
}

// Evaluates an expression that gives a text and tells three cases apart: no document gives an
// empty text, a timeout throws from Evaluate, and an answer of another type throws EBrowserError.
std::string QtWebEngineBrowser::ReadText(const QString& expression) {
  auto value = Evaluate(expression, QWebEngineScript::ApplicationWorld);
  if (!value) return {};
  // The expressions always give a text; anything else came from a page that went away meanwhile.
  if (value->typeId() != QMetaType::QString) throw EBrowserError(SBrowserNoAnswer);
  return Std(value->toString());
}

// Does not wait and reports no error. During a load the script is deferred until the document can
// be read.
void QtWebEngineBrowser::ExecScript(const std::string& script) {
  RunPageScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
}

// The wrapper is a function expression, called here with the script and the frame name as string
// literals, so quotes and line breaks in them do no harm. Objects come back as JSON text. An
// unknown frame, an error and a null result all give nullopt, while a timeout throws.
std::optional<std::string> QtWebEngineBrowser::EvaluateScript(const std::string& script, const std::string& frameName) {
  QString wrapped = QString::fromUtf8(kEvaluateWrapper) +
                    QStringLiteral("(%1, %2)").arg(JsString(script), JsString(frameName));
  auto value = Evaluate(wrapped, QWebEngineScript::MainWorld);
  if (!value || value->isNull() || !value->isValid()) return std::nullopt;
  return Std(value->toString());
}

void QtWebEngineBrowser::EvaluateScriptLater(const std::string& script, const std::string& frameName,
                                             std::function<void(std::optional<std::string>)> done) {
  // The variant that does not wait: with no readable document the answer is "nothing", but still
  // delivered later through the queue, so done is not called before this method returns.
  if (!done) return;
  // The answer goes through the event queue: later, and not while another read waits.
  if (ReadyState() < TBrowserReadyState::rsInteractive) {
    Post([done] { done(std::nullopt); });
    return;
  }
  const QString wrapped = QString::fromUtf8(kEvaluateWrapper) +
                          QStringLiteral("(%1, %2)").arg(JsString(script), JsString(frameName));
  // The life token expires at the start of the destructor, whereas the guarded pointers are
  // cleared later in it. The page is remembered too, so that an answer of a replaced page is
  // dropped without calling done.
  std::weak_ptr<bool> life = FLife;
  QPointer<QtWebEngineBrowser> self(this);
  QPointer<QWebEnginePage> asked(page());
  page()->runJavaScript(wrapped, QWebEngineScript::MainWorld, [life, self, asked, done](const QVariant& value) {
    if (life.expired() || !self || !asked || self->page() != asked) return;
    std::optional<std::string> result;
    if (value.isValid() && !value.isNull()) result = Std(value.toString());
    // Checked again when the call's turn comes, as time passes between the answer and the queue
    // reaching it.
    self->Post([life, done, result] {
      if (!life.expired()) done(result);
    });
  });
}

TBrowserSnapshot QtWebEngineBrowser::ReadSnapshot() {
  // Pages of the service have no fields for us; their snapshot stays empty.
  if (!OwnPage()) return Snapshot();
  // Noted before the wait, since another document may begin during it. An answer is applied when
  // the token is still current and the page itself names the same one; otherwise the stored
  // snapshot is returned as it is.
  const std::string token = Token();
  auto value = Evaluate(QStringLiteral("window.__qv ? window.__qv.snapshot() : ''"), QWebEngineScript::ApplicationWorld);
  if (!value) return Snapshot();
  const QJsonObject object = QJsonDocument::fromJson(value->toString().toUtf8()).object();
  if (!object.isEmpty() && token == Token() && Std(object.value("token").toString()) == token)
    ApplySnapshot(ParseSnapshot(object.value("snapshot").toObject()), object.value("ack").toInteger(),
                  ParseChanges(object.value("snapshot").toObject()));
  return Snapshot();
}

// The page's content() takes the kind as a number: 0 sets innerText, 1 innerHTML and any other
// outerHTML. The order of TElementContent has to agree with that. An element not found is ignored
// there.
void QtWebEngineBrowser::SetElementContent(const std::string& idOrName, TElementContent what, const std::string& value) {
  QJsonArray args{QString::fromStdString(Token()), QString::fromStdString(idOrName), int(what), QString::fromStdString(value)};
  RunPageScript(QStringLiteral("window.__qv && window.__qv.content(%1)").arg(JsArgs(args)),
                QWebEngineScript::ApplicationWorld);
}

// The expression falls back to an empty text when there is no root element, because ReadText takes
// anything but a text for a failed read.
std::string QtWebEngineBrowser::GetDocumentHTML() {
  return ReadText(QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''"));
}

std::string QtWebEngineBrowser::GetBodyHTML() {
  return ReadText(QStringLiteral("document.body ? document.body.innerHTML : ''"));
}

// The token keeps a replacement meant for one document out of the next. The page sends its fields
// again afterwards, as the new body may have other controls.
void QtWebEngineBrowser::SetBodyHTML(const std::string& html) {
  QJsonArray args{QString::fromStdString(Token()), QString::fromStdString(html)};
  RunPageScript(QStringLiteral("window.__qv && window.__qv.body(%1)").arg(JsArgs(args)), QWebEngineScript::ApplicationWorld);
}

std::string QtWebEngineBrowser::GetBodyText() {
  return ReadText(QStringLiteral("document.body ? document.body.innerText : ''"));
}

// ---- editing ----

void QtWebEngineBrowser::SetDesignMode(bool on) {
  // The state is set at once, so IsDesignMode answers with the new mode before the page does. Keys
  // are held from here until the edit state pushed by the script confirms the mode or
  // AwaitDesignMode's time runs out.
  SetDesignModeState(on);
  AwaitDesignMode(on);
  RunPageScript(QStringLiteral("document.designMode = '%1'; window.__qv && window.__qv.pushEditState();")
                    .arg(on ? QStringLiteral("on") : QStringLiteral("off")),
                QWebEngineScript::ApplicationWorld);
}

void QtWebEngineBrowser::ExecCommand(const std::string& name, bool showUI, const std::string& value) {
  // The clipboard commands need the browser's own actions: scripts may not use the clipboard.
  static const std::map<std::string, QWebEnginePage::WebAction> kActions = {
      {"cut", QWebEnginePage::Cut}, {"copy", QWebEnginePage::Copy}};
  // Paste reads the clipboard itself and goes through the page script, which takes scripts and
  // event attributes out of the pasted HTML.
  if (LowerAscii(name) == "paste") {
    Paste();
    return;
  }
  auto action = kActions.find(LowerAscii(name));
  if (action != kActions.end()) {
    page()->triggerAction(action->second);
    // The action changes selection or content without our script's doing, so the command states
    // are asked for anew.
    RunPageScript(QStringLiteral("window.__qv && window.__qv.pushEditState();"), QWebEngineScript::ApplicationWorld);
    return;
  }
  // An error of the command is swallowed in the page, and the edit state is pushed either way, so
  // that the cached states follow the change.
  QJsonArray args{QString::fromStdString(name), showUI, QString::fromStdString(value)};
  RunPageScript(QStringLiteral("(function (n, u, v) { try { document.execCommand(n, u, v); } catch (e) {} "
                               "if (window.__qv) window.__qv.pushEditState(); })(%1)")
                    .arg(JsArgs(args)),
                QWebEngineScript::ApplicationWorld);
}

// Answers from the states the page last pushed, which costs no round trip. A name outside the page
// script's list is asked for directly, and that may wait up to the script timeout.
TEditCommandState QtWebEngineBrowser::QueryCommand(const std::string& name) {
  auto it = FEditStates.find(LowerAscii(name));
  if (it != FEditStates.end()) return it->second;
  // Update handlers ask this: a page not readable yet, or one that does not answer, has no
  // command to offer, and nothing waits for it or raises.
  if (ReadyState() < TBrowserReadyState::rsInteractive) return {};
  std::optional<QVariant> value;
  try {
    value = Evaluate(QStringLiteral("window.__qv ? window.__qv.commandState(%1) : ''").arg(JsString(name)),
                     QWebEngineScript::ApplicationWorld);
  } catch (const EBrowserTimeout&) {
    return {};
  }
  if (!value) return {};
  QJsonArray array = QJsonDocument::fromJson(value->toString().toUtf8()).array();
  // A page without our script answers with an empty text, which parses to an empty array; the
  // default state then says the command is not supported.
  return array.size() == 4 ? ParseCommandState(array) : TEditCommandState{};
}

// ---- text ranges ----

namespace {

// A text range whose real DOM range lives in the page under a number; each method sends an
// operation on it and waits for the answer. It may outlive its document or its browser: the
// operations then do nothing and give empty results.
class TQtTextRange : public ITextRange {
public:
  // The generation is noted because numbers start again at 1 in each document, so an old number
  // could otherwise hit a range of a new page.
  TQtTextRange(QtWebEngineBrowser* browser, int id)
      : FBrowser(browser), FId(id), FGeneration(browser->RangeGeneration()) {}
  ~TQtTextRange() override {
    // Lets the page forget the range; a range of an earlier document went away with its page.
    if (Alive()) FBrowser->FreeRange(FId);
  }

  bool IsValid() override {
    if (!Alive()) return false;
    auto result = FBrowser->RangeOp(QStringLiteral("valid"), FId);
    return result && result->toBool();
  }
  // Searches count characters from the range's start, and a match has to end within them: from
  // offset 10 with count 5, at 15 or before. Flag 4 asks for matching case and flag 2 for whole
  // words. On success the range moves to the match; on a miss it stays.
  bool FindText(const std::string& text, int count, int flags) override {
    QJsonObject options{{"count", count}, {"flags", flags}};
    auto result = Op("find", QString::fromStdString(text), options);
    return result && result->toBool();
  }
  void Select() override { Op("select"); }
  void Collapse(bool toStart) override { Op("collapse", toStart); }
  void ScrollIntoView() override { Op("scroll"); }
  // Returns the distance really moved: in a text of 100 characters, a start at 95 moved by 10
  // stops at 100 and gives 5. A start that passes the end takes the end along.
  int MoveStart(int count) override {
    auto result = Op("movestart", count);
    return result ? result->toInt() : 0;
  }
  // Works like MoveStart at the other edge: an end at 3 moved by -10 stops at 0, gives -3 and
  // pulls the start back with it.
  int MoveEnd(int count) override {
    auto result = Op("moveend", count);
    return result ? result->toInt() : 0;
  }
  // Goes by the text, so a range around nothing but an image counts as empty.
  bool IsEmpty() override { return Text().empty(); }
  std::string Text() override {
    auto result = Op("text");
    return result ? result->toString().toStdString() : std::string();
  }
  // Replaces the range's content; afterwards the range is an empty one just behind the inserted
  // text, so that repeated calls append.
  void SetText(const std::string& text) override { Op("settext", QString::fromStdString(text)); }
  // The page removes script elements and attributes beginning with "on" before it inserts the
  // HTML, and leaves the range empty behind it.
  void PasteHTML(const std::string& html) override { Op("paste", QString::fromStdString(html)); }
  // From the innermost element that holds the whole range outwards to the root, with tag and
  // attribute names in lower case.
  std::vector<TRangeElement> Ancestors() override {
    std::vector<TRangeElement> list;
    auto result = Op("ancestors");
    if (!result) return list;
    for (const QJsonValue& value : result->toArray()) {
      QJsonObject object = value.toObject();
      TRangeElement element;
      element.TagName = object.value("tag").toString().toStdString();
      for (const QJsonValue& pair : object.value("attributes").toArray())
        element.Attributes.emplace_back(pair.toArray().at(0).toString().toStdString(),
                                        pair.toArray().at(1).toString().toStdString());
      list.push_back(std::move(element));
    }
    return list;
  }

private:
  // Tested before each operation: the browser still exists and shows the document the range was
  // made in.
  bool Alive() const { return FBrowser && FBrowser->RangeGeneration() == FGeneration; }
  // Arguments an operation does not use travel as null.
  std::optional<QJsonValue> Op(const char* op, const QJsonValue& a = {}, const QJsonValue& b = {}) {
    if (!Alive()) return std::nullopt;
    return FBrowser->RangeOp(QString::fromLatin1(op), FId, a, b);
  }

  QPointer<QtWebEngineBrowser> FBrowser;
  int FId;
  uint64_t FGeneration;
};

}  // namespace

// Runs one operation of the page script's range table and waits for it. Nothing comes back when
// there is no document, the page does not know the range, or the operation failed in the page; a
// page that does not answer raises a timeout.
std::optional<QJsonValue> QtWebEngineBrowser::RangeOp(const QString& op, int id, const QJsonValue& a,
                                                      const QJsonValue& b) {
  QJsonArray args{op, id, a, b};
  auto value = Evaluate(QStringLiteral("window.__qv ? window.__qv.range(%1) : 'null'").arg(JsArgs(args)),
                        QWebEngineScript::ApplicationWorld);
  if (!value) return std::nullopt;
  // The answer is a bare JSON value such as 5 or true, while the parser wants an array or object
  // at the top. In brackets, 5 becomes [5] and is read back as element 0.
  QJsonDocument document = QJsonDocument::fromJson("[" + value->toString().toUtf8() + "]");
  if (!document.isArray() || document.array().isEmpty() || document.array().at(0).isNull()) return std::nullopt;
  return document.array().at(0);
}

// Sent without waiting, unlike RangeOp, because a range's destructor calls it: there a wait would
// be out of place and a timeout exception could not get out.
void QtWebEngineBrowser::FreeRange(int id) {
  QJsonArray args{QStringLiteral("free"), id};
  RunPageScript(QStringLiteral("window.__qv && window.__qv.range(%1)").arg(JsArgs(args)),
                QWebEngineScript::ApplicationWorld);
}

// Gives null when there is no document or the page could not make the range. The page numbers its
// ranges from 1 and answers 0 when it has no body.
std::unique_ptr<ITextRange> QtWebEngineBrowser::CreateTextRange(TTextRangeSource source) {
  if (!HasDocument()) return nullptr;
  auto id = RangeOp(QStringLiteral("create"), 0,
                    source == TTextRangeSource::trSelection ? QStringLiteral("selection") : QStringLiteral("body"));
  if (!id || id->toInt() <= 0) return nullptr;
  return std::make_unique<TQtTextRange>(this, id->toInt());
}

// The result does not matter, but RangeOp waits for it, so the selection is gone when this
// returns.
void QtWebEngineBrowser::ClearSelection() { RangeOp(QStringLiteral("clearselection"), 0); }

void QtWebEngineBrowser::Paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return;
  // Plain text is escaped because the page inserts it as HTML: a<b arrives as a&lt;b and shows as
  // typed.
  QString html = data->hasHtml() ? data->html() : data->text().toHtmlEscaped();
  RangeOp(QStringLiteral("pasteselection"), 0, html);
}

std::string QtWebEngineBrowser::ClipboardText() { return Std(QGuiApplication::clipboard()->text()); }

// ---- browser commands ----

bool QtWebEngineBrowser::FindText(const std::string& text, TFindOptions options) {
  // Searches with the engine's own find, which also marks the matches, and waits for the count. An
  // empty text just ends the earlier search and finds nothing.
  QWebEnginePage::FindFlags flags;
  if (options.MatchCase) flags |= QWebEnginePage::FindCaseSensitively;
  if (options.Backward) flags |= QWebEnginePage::FindBackward;
  page()->findText(QString());  // ends an earlier search
  if (text.empty()) return false;
  struct TState {
    bool Done = false;
    int Matches = 0;
  };
  // Shared with the callback for the same reason as in Evaluate: the result may come after the
  // timeout.
  auto state = std::make_shared<TState>();
  QPointer<QtWebEngineBrowser> self(this);
  page()->findText(QString::fromStdString(text), flags, [state, self](const QWebEngineFindTextResult& result) {
    state->Done = true;
    state->Matches = result.numberOfMatches();
    if (self) self->Wake();
  });
  const int timeout = FScriptTimeout;
  if (!WaitUntil([state] { return state->Done; }, timeout, true)) throw EBrowserTimeout(BrowserTimeoutMessage(timeout));
  return state->Matches > 0;
}

// Goes through ExecCommand, so the command states are refreshed along with the selection.
void QtWebEngineBrowser::SelectAll() { ExecCommand("SelectAll", false); }

void QtWebEngineBrowser::Copy() { page()->triggerAction(QWebEnginePage::Copy); }

// Properties is the one command reported as not supported. Copy is enabled while something is
// selected, the others while there is a document.
int QtWebEngineBrowser::CommandStatus(TBrowserCommand command) {
  switch (command) {
    case TBrowserCommand::bcProperties:
      return 0;
    case TBrowserCommand::bcCopy:
      return BrowserCommandSupported | (page()->hasSelection() ? BrowserCommandEnabled : 0);
    default:
      return BrowserCommandSupported | (HasDocument() ? BrowserCommandEnabled : 0);
  }
}

// Both focuses are needed: the widget's, so that keys reach the view, and the page's own, so that
// the document takes them. A disabled view refuses and reports false.
bool QtWebEngineBrowser::SetFocus() {
  if (!isEnabled()) return false;
  setFocus(Qt::OtherFocusReason);
  RunPageScript(QStringLiteral("window.focus(); if (document.body) document.body.focus();"), QWebEngineScript::MainWorld);
  return true;
}

void QtWebEngineBrowser::contextMenuEvent(QContextMenuEvent* event) {
  bool handled = false;
  // Read before the handler is called, which may run a menu of its own for a while.
  QPoint position = event->globalPos();
  // An exception from the handler is thrown later from the queue; handled keeps the value it had
  // by then and decides whether the standard menu appears.
  SafeCall([&] {
    if (OnContextMenu) OnContextMenu(position.x(), position.y(), handled);
  });
  if (handled)
    event->accept();
  else
    QWebEngineView::contextMenuEvent(event);
}

// ---- printing ----

std::optional<QByteArray> QtWebEngineBrowser::RenderPdf(const QPageLayout& layout) {
  // Lets the engine lay the document out as a PDF and waits up to a minute for it, since printing
  // a long page takes far longer than a script. No document or empty data gives nothing, a missed
  // deadline raises.
  if (!HasDocument()) return std::nullopt;
  struct TState {
    bool Done = false;
    QByteArray Data;
  };
  auto state = std::make_shared<TState>();
  QPointer<QtWebEngineBrowser> self(this);
  page()->printToPdf(
      [state, self](const QByteArray& data) {
        state->Done = true;
        state->Data = data;
        if (self) self->Wake();
      },
      layout);
  constexpr int kPrintTimeout = 60000;
  if (!WaitUntil([state] { return state->Done; }, kPrintTimeout, true))
    throw EBrowserTimeout(BrowserTimeoutMessage(kPrintTimeout));
  if (state->Data.isEmpty()) return std::nullopt;
  return state->Data;
}

// Draws each page of the PDF onto the device, with header and footer in its margins. The painter
// must already be active on the device, and the device must address the full sheet, because the
// margins come from the layout and are part of the page image.
void QtWebEngineBrowser::PaintPages(const QByteArray& pdf, QPainter& painter, QPagedPaintDevice& device,
                                    const QPageLayout& layout, const std::string& header, const std::string& footer) {
  // The document is loaded by file name, hence the temporary file. The flush makes the data
  // visible to that second reader. The file is declared before the document, so it is removed
  // after the document has let go of it.
  QTemporaryFile file;
  if (!file.open()) return;
  file.write(pdf);
  file.flush();
  QPdfDocument document;
  if (document.load(file.fileName()) != QPdfDocument::Error::None) return;

  const double dpi = device.logicalDpiX();
  // Millimetres to device pixels: at 300 dots per inch a margin of 19.05 mm is 225 pixels (19.05 *
  // 300 / 25.4).
  const double toPixels = dpi / 25.4;
  QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  int pages = document.pageCount();
  std::string title = LocationName();
  std::string url = LocationURL();
  const std::string date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSizeF(8);
  for (int i = 0; i < pages; ++i) {
    // Asked for between pages and not after the last, which would add an empty sheet.
    if (i > 0) device.newPage();
    // The sheet in device pixels, from points of 1/72 inch: A4 with 595 by 842 points gives about
    // 2479 by 3508 at 300 dots per inch.
    QRectF paper(QPointF(0, 0), layout.fullRectPoints().size() * (dpi / 72.0));
    // Pages are drawn as images of at most 200 dots per inch.
    double scale = std::min(1.0, 200.0 / dpi);
    // At 300 dots per inch the scale is 2/3, so the A4 page is rendered about 1653 pixels wide and
    // drawn enlarged to the sheet. At 200 or below the scale is 1. This bounds the image's size on
    // printers of high resolution.
    QImage image = document.render(i, (paper.size() * scale).toSize());
    painter.drawImage(paper, image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Draws one line of header or footer across the sheet between the left and right margins, its
    // three parts aligned left, centred and right, and vertically centred in the margin. Without
    // codes nothing is drawn.
    auto band = [&](const std::string& codes, double top, double height) {
      if (codes.empty()) return;
      TPrintHeaderParts parts = ExpandPrintHeader(codes, title, url, i + 1, pages, date);
      QRectF rect(margins.left() * toPixels, top, paper.width() - (margins.left() + margins.right()) * toPixels, height);
      painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(parts.Left));
      painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(parts.Center));
      painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(parts.Right));
    };
    // The header fills the height of the top margin and the footer that of the bottom one, so
    // neither covers the page's content.
    band(header, 0, margins.top() * toPixels);
    band(footer, paper.height() - margins.bottom() * toPixels, margins.bottom() * toPixels);
  }
}

// Prints with the stored layout, after a dialog if prompt is set. Cancelling it, or a document
// that gives no PDF, ends without printing.
void QtWebEngineBrowser::Print(bool prompt, const std::string& header, const std::string& footer) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(FPageLayout);
  if (prompt) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  // Read back from the printer because the user may have chosen other paper or orientation in the
  // dialog. The choice holds for this print; the stored layout is not changed.
  QPageLayout layout = printer.pageLayout();
  auto pdf = RenderPdf(layout);
  if (!pdf) return;
  // Moves the origin to the corner of the sheet, as PaintPages expects; otherwise the margins
  // would be applied twice.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) return;
  PaintPages(*pdf, painter, printer, layout, header, footer);
  painter.end();
}

// The document is rendered once, before the dialog opens, and each repaint of the preview draws
// from those bytes. The preview therefore shows the page as it was at that moment.
void QtWebEngineBrowser::PrintPreview(const std::string& header, const std::string& footer) {
  auto pdf = RenderPdf(FPageLayout);
  if (!pdf) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(FPageLayout);
  printer.setFullPage(true);
  QPrintPreviewDialog dialog(&printer, this);
  QByteArray data = *pdf;
  // The captures by reference hold because exec() below does not return before the dialog is
  // closed, and the dialog is destroyed before the data it draws.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
    QPainter painter;
    if (!painter.begin(target)) return;
    PaintPages(data, painter, *target, FPageLayout, header, footer);
    painter.end();
  });
  dialog.exec();
}

// The printer object just carries the layout into the dialog and back; cancelling leaves the
// stored one as it was.
void QtWebEngineBrowser::PageSetup() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(FPageLayout);
  QPageSetupDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) FPageLayout = printer.pageLayout();
}

// Replaces margins and orientation and keeps the paper size, which TBrowserPrintLayout does not
// set here.
void QtWebEngineBrowser::SetPrintLayout(const TBrowserPrintLayout& layout) {
  const TPrintMargins margins = PrintMarginsInMillimetres(layout);
  FPageLayout = QPageLayout(FPageLayout.pageSize(), layout.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(margins.Left, margins.Top, margins.Right, margins.Bottom), QPageLayout::Millimeter);
}

// The reverse of SetPrintLayout, in inches. Rounding to thousandths hides the small loss of the
// conversion: 19.05 mm gives 0.75, and 10 mm gives 0.394 instead of 0.3937.
TBrowserPrintLayout QtWebEngineBrowser::PrintLayout() const {
  const QMarginsF margins = FPageLayout.margins(QPageLayout::Millimeter);
  // The layout keeps millimetres in its own precision: inches to the thousandth.
  const auto inches = [](double millimetres) { return std::round(millimetres / 25.4 * 1000) / 1000; };
  TBrowserPrintLayout layout;
  layout.MarginLeft = inches(margins.left());
  layout.MarginTop = inches(margins.top());
  layout.MarginRight = inches(margins.right());
  layout.MarginBottom = inches(margins.bottom());
  layout.Landscape = FPageLayout.orientation() == QPageLayout::Landscape;
  return layout;
}

// Writes the document to a PDF file, built from the engine's own PDF so that header and footer can
// be drawn in. Returns false when there is nothing to print or the file cannot be written.
bool QtWebEngineBrowser::PrintToPdf(const std::string& path, const std::string& header, const std::string& footer) {
  auto pdf = RenderPdf(FPageLayout);
  if (!pdf) return false;
  QPdfWriter writer(QString::fromStdString(path));
  writer.setResolution(300);
  // Without margins, so that drawing starts at the corner of the sheet; the stored layout given to
  // PaintPages still places the header and footer.
  writer.setPageLayout(QPageLayout(FPageLayout.pageSize(), FPageLayout.orientation(), QMarginsF(0, 0, 0, 0)));
  writer.setCreator(QStringLiteral("TarvixBrowser"));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  PaintPages(*pdf, painter, writer, FPageLayout, header, footer);
  // Ending the painter completes the file, so its result belongs to the answer.
  return painter.end();
}

#include "QtWebEngineBrowser.moc"
