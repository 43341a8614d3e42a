/*
 * Hosts a rich text editor page in an embedded browser and drives it from Qt actions.
 * InitializeFiles copies the page and its script library into a folder of the frame's own,
 * LoadPage navigates there, and a timer then polls the page until its editor exists; only then is
 * the held text put in and OnEditorLoaded raised. FPageReady tells where the text lives: before it
 * is set, FPendingHTML is the content, afterwards the page is. Each poll leaves a snapshot in
 * FState, from which the actions and the style box are set. InitializeFiles has to come before the
 * first load, since LoadPage throws without the folder.
 */
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/contractdocs/ui/UnitFormFontStyles.h"
#include "client/shell/UnitGlobalSpellChecker.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitFormSpelling.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace fs = std::filesystem;

namespace {

// What the frame reads of the page each tick, through the editor object's own members.
const char kStateScript[] = R"JS((function (formats) {
  var lib = window.TinyMCE, ed = lib ? lib.activeEditor : null;
  if (!ed) return null;
  function safe(f, d) { try { return f(); } catch (e) { return d; } }
  var commands = ['Bold', 'Italic', 'Underline', 'Undo', 'Redo', 'JustifyLeft', 'JustifyCenter', 'JustifyRight',
                  'JustifyFull', 'InsertUnorderedList', 'InsertOrderedList'];
  var checked = commands.filter(function (c) { return safe(function () { return !!ed.queryCommandState(c); }, false); });
  return JSON.stringify({
    ready: true,
    noneditable: safe(function () { return !!window.IsWithinNonEditableContent(); }, false),
    collapsed: safe(function () { return ed.selection.isCollapsed() === true; }, true),
    intable: safe(function () { return ed.dom.getParent(ed.selection.getStart(), 'table') !== null; }, false),
    checked: checked,
    matches: formats.map(function (f) { return safe(function () { return !!ed.formatter.match(f); }, false); })
  });
}))JS";

// The script-side name of a style, style_0 for the first. Registration, the poll and the style box
// all derive it from the position in FTextStyles, so a changed order needs a page reload or the
// names would point to other styles.
std::string FormatName(int index) { return "style_" + std::to_string(index); }

// Binary mode brings line ends through unchanged. A file that cannot be opened gives an empty
// text, not an error.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw EFrameTinyMCEError("The file \"" + path + "\" could not be written.");
}

// Every "%TinyMCEDirectory%", case ignored.
std::string ReplaceLibraryMarker(const std::string& text, const std::string& value) {
  // Kept in lower case because it is looked up in a lowercased copy.
  static const std::string marker = "%tinymcedirectory%";
  // Offsets found in the lowered copy cut the original, which needs both to have the same length.
  // With the value X, "a%TinyMCEDirectory%b" is found at 1, the 18-character marker ends at 19,
  // and the result is "aXb".
  std::string lower = LowerCase(text), out;
  size_t at = 0;
  while (true) {
    const size_t found = lower.find(marker, at);
    if (found == std::string::npos) break;
    out.append(text, at, found - at);
    out += value;
    // The search goes on behind the marker in the source text, so an inserted value is not
    // searched itself and cannot make the loop run on.
    at = found + marker.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

// What a page never gets: scripts, embedded objects, script addresses and event attributes.
std::string CleanForPage(const std::string& html) {
  // The general sanitizer runs first; the loop below works on its result and takes out only
  // attributes whose names begin with "on". A start tag with the content a onclick="f()" href="x"
  // comes out as a href="x".
  std::string text = SanitizePastedHtml(html);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t lt = text.find('<', i);
    if (lt == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, lt - i);
    // Only a less-than sign followed by a letter opens a start tag. For end tags, comments and a
    // bare sign as in "1 < 2" just this character is copied, and what follows passes through as
    // text.
    if (lt + 1 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[lt + 1]))) {
      out += '<';
      i = lt + 1;
      continue;
    }
    // A start tag: copied attribute by attribute, "on..." ones left out.
    size_t j = lt + 1;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '>' && text[j] != '/') ++j;
    out.append(text, lt, j - lt);
    while (j < text.size() && text[j] != '>') {
      // Blanks and slashes before an attribute count as part of it, so both are copied or dropped
      // together. At the end of a "br /" tag the name stays empty and the slash is copied as it
      // stands.
      const size_t gap = j;
      while (j < text.size() && (std::isspace(static_cast<unsigned char>(text[j])) || text[j] == '/')) ++j;
      const size_t nameStart = j;
      while (j < text.size() && text[j] != '=' && text[j] != '>' && text[j] != '/' &&
             !std::isspace(static_cast<unsigned char>(text[j])))
        ++j;
      const std::string name = LowerCase(text.substr(nameStart, j - nameStart));
      size_t k = j;
      while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
      // With an equals sign the value belongs to the attribute and must go or stay with it.
      // Without one, j remains at the end of the name and the blanks after it become the next
      // attribute's gap.
      if (k < text.size() && text[k] == '=') {
        ++k;
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
        if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
          // A quoted value ends at the same kind of quote, so a greater-than sign inside it does
          // not end the tag. An unclosed quote draws the whole rest of the text into this
          // attribute.
          const size_t close = text.find(text[k], k + 1);
          k = close == std::string::npos ? text.size() : close + 1;
        } else {
          while (k < text.size() && !std::isspace(static_cast<unsigned char>(text[k])) && text[k] != '>') ++k;
        }
        j = k;
      }
      if (j == gap) {  // nothing consumed: keep the character
        out += text[j];
        ++j;
        continue;
      }
      // The name was lowercased above, so ONCLICK is dropped like onclick. An empty or one-letter
      // name never equals "on" and is copied.
      if (name.compare(0, 2, "on") != 0) out.append(text, gap, j - gap);
    }
    // A tag cut off by the end of the text gets no closing bracket added.
    if (j < text.size()) {
      out += '>';
      ++j;
    }
    i = j;
  }
  return out;
}

QAction* Separator(QObject* owner) {
  auto* action = new QAction(owner);
  action->setSeparator(true);
  return action;
}

}  // namespace

// The order of construction matters: the toolbar, the Table menu and the popup take over actions
// made before them, and the timer starts once the browser and the spell checker exist. No page is
// loaded here; that waits for SetHTML.
TFrameTinyMCE::TFrameTinyMCE(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  SetName("FrameTinyMCE");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ActionList = new TActionList(this, "ActionList");
  ImageListActions = new TImageList(this);
  ImageListActions->setObjectName("ImageListActions");
  ActionList->SetImages(ImageListActions);

  // Makes one action whose handler runs through SafeCall. Actions with a shortcut also go into
  // FShortcutActions, the list that TranslateAccelerator searches when a key arrives through the
  // browser widget.
  const auto add = [this](const char* name, const char* caption, const char* glyph, bool bold,
                          std::function<void()> run, const char* shortcut = nullptr) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, run); });
    if (glyph != nullptr) action->SetImageIndex(ImageListActions->Add(GlyphIcon(glyph, bold)));
    if (shortcut != nullptr) {
      action->SetShortCut(shortcut);
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      FShortcutActions.push_back(action);
    }
    return action;
  };
  // The returned handler keeps the bare pointer, not a copy of the text, so the name has to be a
  // string literal or something else that outlives the action.
  const auto command = [this](const char* name) { return [this, name] { ExecCommand(name); }; };
  ActionBold = add("ActionBold", "Bold", "B", true, command("Bold"), "Ctrl+B");
  ActionItalic = add("ActionItalic", "Italic", "I", false, command("Italic"), "Ctrl+I");
  ActionUnderline = add("ActionUnderline", "Underline", "U", false, command("Underline"), "Ctrl+U");
  ActionCut = add("ActionCut", "Cut", "\xE2\x9C\x82", false, command("Cut"), "Ctrl+X");
  ActionCopy = add("ActionCopy", "Copy", "\xE2\x9D\x90", false, command("Copy"), "Ctrl+C");
  ActionPaste = add("ActionPaste", "Paste", "\xE2\x96\xA3", false, command("Paste"), "Ctrl+V");
  ActionUndo = add("ActionUndo", "Undo", "\xE2\x86\xB6", false, command("Undo"), "Ctrl+Z");
  ActionRedo = add("ActionRedo", "Redo", "\xE2\x86\xB7", false, command("Redo"), "Ctrl+Y");
  ActionLeftJustify = add("ActionLeftJustify", "Left Justify", "\xE2\x89\xA1", false, command("JustifyLeft"));
  ActionCenter = add("ActionCenter", "Center", "\xE2\x89\x9A", false, command("JustifyCenter"));
  ActionRightJustify = add("ActionRightJustify", "Right Justify", "\xE2\x89\xA3", false, command("JustifyRight"));
  ActionFullJustify = add("ActionFullJustify", "Full Justify", "\xE2\x98\xB0", false, command("JustifyFull"));
  ActionBullet = add("ActionBullet", "Bullet", "\xE2\x80\xA2", true, command("InsertUnorderedList"));
  ActionNumbering = add("ActionNumbering", "Numbering", "1.", false, command("InsertOrderedList"));
  ActionDecreaseIndent = add("ActionDecreaseIndent", "Decrease Indent", "\xE2\x87\xA4", false, command("Outdent"));
  ActionIncreaseIndent = add("ActionIncreaseIndent", "Increase Indent", "\xE2\x87\xA5", false, command("Indent"));
  ActionTextStyles = add("ActionTextStyles", "Text Styles...", nullptr, false, [this] { ActionTextStylesExecute(); });
  // Runs nothing itself: its button opens MenuTable at a click.
  ActionTable = add("ActionTable", "Table", "\xE2\x96\xA6", false, [] {});
  ActionInsertTable = add("ActionInsertTable", "Insert Table", nullptr, false, [this] { ExecScript("InsertTable()"); });
  ActionDeleteTable = add("ActionDeleteTable", "Delete Table", nullptr, false, command("mceTableDelete"));
  ActionInsertRowBefore = add("ActionInsertRowBefore", "Insert Row Before", nullptr, false, command("mceTableInsertRowBefore"));
  ActionInsertRowAfter = add("ActionInsertRowAfter", "Insert Row After", nullptr, false, command("mceTableInsertRowAfter"));
  ActionDeleteRow = add("ActionDeleteRow", "Delete Row", nullptr, false, command("mceTableDeleteRow"));
  ActionInsertColumnBefore =
      add("ActionInsertColumnBefore", "Insert Column Before", nullptr, false, command("mceTableInsertColBefore"));
  ActionInsertColumnAfter =
      add("ActionInsertColumnAfter", "Insert Column After", nullptr, false, command("mceTableInsertColAfter"));
  ActionDeleteColumn = add("ActionDeleteColumn", "Delete Column", nullptr, false, command("mceTableDeleteCol"));
  ActionMergeCells = add("ActionMergeCells", "Merge Selected Cells", nullptr, false, command("mceTableMergeCells"));
  ActionSplitCells = add("ActionSplitCells", "Split Selected Cells", nullptr, false, command("mceTableSplitCells"));
  ActionInsertPageBreak = add("ActionInsertPageBreak", "Insert Page Break", "\xE2\x86\xA7", false, command("mcePageBreak"));
  ActionCheckSpelling = add("ActionCheckSpelling", "Check Spelling", "\xE2\x9C\x93", false, [this] { CheckSpelling(); });
  ActionInsert = add("ActionInsert", "Insert", nullptr, false, [] {});
  ActionField = add("ActionField", "Field", nullptr, false, [] {});
  ActionClause = add("ActionClause", "Clause", nullptr, false, [] {});
  ActionSection = add("ActionSection", "Section", nullptr, false, [] {});
  // Runs after the last AddAction, so each action of the list gets its caption as the tooltip,
  // which matters on a toolbar that shows icons only.
  for (TAction* action : ActionList->AllActions()) action->setToolTip(QString::fromStdString(action->Caption()));

  DockTop = new QWidget(this);
  DockTop->setObjectName("DockTop");
  auto* dockLayout = new QHBoxLayout(DockTop);
  dockLayout->setContentsMargins(2, 2, 2, 2);
  Toolbar = new TToolBar(DockTop);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setIconSize(QSize(16, 16));
  Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  dockLayout->addWidget(Toolbar, 1);
  ApplyBackgroundColor(DockTop);
  layout->addWidget(DockTop);

  // The text style group: the box and "Text Styles...".
  auto* styleGroup = new QWidget(this);
  styleGroup->setObjectName("ButtonGroupTextStyles");
  auto* styleLayout = new QHBoxLayout(styleGroup);
  styleLayout->setContentsMargins(2, 0, 2, 0);
  styleLayout->setSpacing(2);
  ComboBoxTextStyle = new QComboBox(styleGroup);
  ComboBoxTextStyle->setObjectName("ComboBoxTextStyle");
  ComboBoxTextStyle->setFixedWidth(120);
  ComboBoxTextStyle->setEditable(false);
  // The activated signal comes only from a choice by the user, even of the entry already shown.
  // When the poll moves the box to the style at the caret, no style is applied to the text.
  connect(ComboBoxTextStyle, QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { SafeCall(this, [this] { ComboBoxTextStyleChange(); }); });
  auto* stylesButton = new QToolButton(styleGroup);
  stylesButton->setObjectName("ButtonTextStyles");
  stylesButton->setDefaultAction(ActionTextStyles);
  stylesButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  styleLayout->addWidget(ComboBoxTextStyle);
  styleLayout->addWidget(stylesButton);
  // A toolbar holds actions, so the box and its button are wrapped in one. The pointer also
  // identifies the group in FToolbarItems, for MoveTextStylesFirst and for the popup menu.
  ButtonGroupTextStyles = new QWidgetAction(this);
  ButtonGroupTextStyles->setObjectName("ButtonGroupTextStylesAction");
  ButtonGroupTextStyles->setDefaultWidget(styleGroup);

  // The "Table" drop-down.
  MenuTable = new TMenuItem(this, "MenuTable", "Table");
  const auto tableItem = [this](TAction* action) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    MenuTable->Add(item);
  };
  tableItem(ActionInsertTable);
  tableItem(ActionDeleteTable);
  MenuTable->AddSeparator();
  for (TAction* action : {ActionInsertRowBefore, ActionInsertRowAfter, ActionDeleteRow}) tableItem(action);
  MenuTable->AddSeparator();
  for (TAction* action : {ActionInsertColumnBefore, ActionInsertColumnAfter, ActionDeleteColumn}) tableItem(action);
  MenuTable->AddSeparator();
  for (TAction* action : {ActionMergeCells, ActionSplitCells}) tableItem(action);
  ButtonTable = new QToolButton(this);
  ButtonTable->setObjectName("ButtonTable");
  ButtonTable->setDefaultAction(ActionTable);
  ButtonTable->setMenu(MenuTable->SubMenu());
  ButtonTable->setPopupMode(QToolButton::InstantPopup);
  auto* tableAction = new QWidgetAction(this);
  tableAction->setDefaultWidget(ButtonTable);

  // The one list behind both the toolbar and the context menu. Its order is the order shown, and a
  // change to it appears on the toolbar only after RebuildToolbar.
  FToolbarItems = {ActionBold, ActionItalic, ActionUnderline, Separator(this), ActionCut, ActionCopy, ActionPaste,
                   Separator(this), ActionUndo, ActionRedo, Separator(this), ActionLeftJustify, ActionCenter,
                   ActionRightJustify, ActionFullJustify, Separator(this), ActionBullet, ActionNumbering,
                   ActionDecreaseIndent, ActionIncreaseIndent, Separator(this), ButtonGroupTextStyles,
                   Separator(this), tableAction, ActionInsertPageBreak, ActionCheckSpelling};
  RebuildToolbar();

  PopupMenuWebBrowser = new TPopupMenu(this, "PopupMenuWebBrowser");
  // The menu is filled anew at each opening, so it follows the present order and visibility of the
  // items. Clearing it does not delete the actions, as they belong to the frame and not to the
  // menu.
  PopupMenuWebBrowser->OnPopup = [this](TPopupMenu* menu) {
    menu->clear();
    for (QAction* item : FToolbarItems) {
      // The style box makes no sense as a menu entry, so the command that opens the styles dialog
      // stands in for the whole group.
      if (item == ButtonGroupTextStyles) {
        menu->addAction(ActionTextStyles);
      } else if (auto* widgetAction = qobject_cast<QWidgetAction*>(item)) {
        // A wrapped button that has a menu, such as Table, becomes a submenu under the caption of
        // its action. Other wrapped widgets are left out.
        if (auto* button = qobject_cast<QToolButton*>(widgetAction->defaultWidget()); button && button->menu())
          menu->addMenu(button->menu())->setText(button->defaultAction() ? button->defaultAction()->text()
                                                                          : button->text());
      } else if (item->isSeparator()) {
        menu->addSeparator();
      } else if (item->isVisible()) {
        menu->addAction(item);
      }
    }
    if (!FExtraPopupItems.empty()) menu->addSeparator();
    for (QAction* item : FExtraPopupItems) menu->addAction(item);
  };

  PanelWebBrowser = new QWidget(this);
  PanelWebBrowser->setObjectName("PanelWebBrowser");
  PanelWebBrowser->setAttribute(Qt::WA_StyledBackground);
  PanelWebBrowser->setStyleSheet("#PanelWebBrowser { border: 1px solid #a0a0a0; }");
  layout->addWidget(PanelWebBrowser, 1);
  WebBrowser = EmbedFrameBrowser(PanelWebBrowser, FBrowserFactory, FOwnedBrowser);
  // Leaves one pixel free for the panel's border, which the browser would otherwise cover. The
  // embedding call must have given the panel a layout by now, as the pointer is used without a
  // test.
  PanelWebBrowser->layout()->setContentsMargins(1, 1, 1, 1);
  // The coordinates are handed to the popup as screen positions. Setting handled reports to the
  // browser that the frame has shown its own menu.
  WebBrowser->OnContextMenu = [this](int x, int y, bool& handled) {
    PopupMenuWebBrowser->popup(QPoint(x, y));
    handled = true;
  };
  // Keys go to whichever inner widget has the focus, so the filter is set on the browser and on
  // its present descendants; eventFilter adds children that come later. A browser that is not a
  // widget gets no key filter.
  if (auto* widget = dynamic_cast<QWidget*>(WebBrowser)) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  FSpellChecker = std::make_unique<TGlobalSpellCheckerMSHTML>();
  // Field and reference placeholders are never reported.
  FSpellChecker->OnIgnoreWord = [this](TGlobalSpellChecker& sender, const std::string&, bool& ignore) {
    // The page can be asked only about its current selection, so the word is selected first. The
    // check therefore moves the user's selection as it goes. Without a range the word is treated
    // as any other.
    ITextRange* range = sender.GetCurrentRange();
    if (range == nullptr) return;
    range->Select();
    if (IsWithinNonEditableContent()) ignore = true;
  };

  TimerActions = new QTimer(this);
  TimerActions->setObjectName("TimerActions");
  TimerActions->setInterval(FrameTinyMCEPollInterval);
  connect(TimerActions, &QTimer::timeout, this, [this] { SafeCall(this, [this] { TimerActionsTimer(); }); });
  TimerActions->start();
  UpdateActions();
}

// The callbacks given to the browser capture this frame, so they are taken off before the frame
// goes. The document handler is put back only during a load; otherwise it is the caller's own
// already.
TFrameTinyMCE::~TFrameTinyMCE() {
  TimerActions->stop();
  if (WebBrowser != nullptr) {
    WebBrowser->OnContextMenu = nullptr;
    if (FAwaitingDocument) WebBrowser->OnDocumentComplete = FSavedDocumentComplete;
  }
  FSpellChecker.reset();
  if (!FTemporaryFolder.empty()) {
    std::error_code ignored;  // a folder that cannot go stays; nothing to tell the user
    fs::remove_all(FTemporaryFolder, ignored);
  }
}

void TFrameTinyMCE::DoCreate() { TQuarnelFrame::DoCreate(); }

void TFrameTinyMCE::RebuildToolbar() {
  Toolbar->clear();
  // Hidden items leave no run of separators behind.
  bool pendingSeparator = false, any = false;
  for (QAction* item : FToolbarItems) {
    if (item->isSeparator()) {
      // A separator is only noted here and drawn once a visible item follows. None is noted before
      // the first visible item, so the items separator, Bold, separator, separator, Cut, separator
      // end up as Bold, separator, Cut.
      pendingSeparator = any;
      continue;
    }
    if (!item->isVisible()) continue;
    if (pendingSeparator) Toolbar->addAction(Separator(this));
    pendingSeparator = false;
    Toolbar->addAction(item);
    any = true;
  }
}

void TFrameTinyMCE::MoveTextStylesFirst() {
  auto it = std::find(FToolbarItems.begin(), FToolbarItems.end(), static_cast<QAction*>(ButtonGroupTextStyles));
  // A list without the group is left alone. Otherwise the two separators that stood around the
  // group are now neighbours, which RebuildToolbar draws as one.
  if (it == FToolbarItems.end()) return;
  FToolbarItems.erase(it);
  FToolbarItems.insert(FToolbarItems.begin(), ButtonGroupTextStyles);
  RebuildToolbar();
}

// ---- files ----

void TFrameTinyMCE::InitializeFiles(const std::string& pageFolder, const std::string& libraryFolder) {
  const std::string base = GetTempFolder();
  std::string folder;
  // Tries the numbers from 1 upwards until a name is free. The folder name ends with a slash
  // because file names are later appended to it directly.
  for (int n = 1;; ++n) {
    folder = base + Format(FrameTinyMCEFolderFormat, {n}) + "/";
    std::error_code error;
    if (fs::exists(folder, error)) continue;  // a folder of an earlier frame or run is never reused
    fs::create_directories(folder, error);
    if (error) throw EFrameTinyMCEError("The folder \"" + folder + "\" could not be made: " + error.message());
    break;
  }
  FTemporaryFolder = folder;
  std::error_code error;
  // Takes only the regular files directly inside the page folder; its subfolders are not copied.
  for (const auto& entry : fs::directory_iterator(NormalizePath(pageFolder), error))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(), fs::copy_options::overwrite_existing, error);
  const std::string page = PageFileName();
  // Without a page there is no marker to fill in, so the library is not copied either. The missing
  // page is reported later, by LoadPage.
  if (!fs::exists(page)) return;
  // This platform has no drive paths: the library always goes beside the page, inside what the
  // browser serves.
  const std::string library = folder + "tiny_mce";
  fs::copy(NormalizePath(libraryFolder), library, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
           error);
  // The copied page is rewritten in place. The path is escaped because it is inserted into HTML,
  // where a character such as an ampersand would otherwise be read as markup.
  WriteFileText(page, ReplaceLibraryMarker(ReadFileText(page), HtmlEscape(library)));
}

// Empty until InitializeFiles has chosen a folder.
std::string TFrameTinyMCE::PageFileName() const {
  return FTemporaryFolder.empty() ? std::string() : FTemporaryFolder + FrameTinyMCEPageFile;
}

// ---- loading ----

void TFrameTinyMCE::SetHTML(const std::string& html, bool forceReload) {
  // Cleaned before the branch, so text set into a living editor and text held for a page load are
  // treated alike.
  const std::string clean = CleanForPage(html);
  if (FPageReady && !forceReload) {
    CallScriptFunction("SetEditorHTML", {clean});
    return;
  }
  // Cleared before the load, so that GetHTML answers with the held text and the first poll that
  // finds an editor puts that text in.
  FPageReady = false;
  FPendingHTML = clean;
  LoadPage();
}

void TFrameTinyMCE::LoadPage() {
  if (FTemporaryFolder.empty()) throw EFrameTinyMCEError(SErrorNoTemporaryDirectory);
  const std::string page = PageFileName();
  if (!fs::exists(page)) throw EFrameTinyMCEError(Format(SErrorPageFileMissing, {page}));
  // Polling rests until DocumentComplete. With FPageReady cleared, a tick during the load could
  // find the editor of the outgoing page, give it the held text and take the frame for ready,
  // leaving the new page empty.
  TimerActions->stop();
  WebBrowser->SetWebRootFolder(FTemporaryFolder);
  // A second load may begin while the first is still awaited. The browser's handler is then
  // already ours, and saving it as the caller's would make DocumentComplete call itself without
  // end.
  if (!FAwaitingDocument) {
    FSavedDocumentComplete = WebBrowser->OnDocumentComplete;
    WebBrowser->OnDocumentComplete = [this](const std::string& url) { DocumentComplete(url); };
    FAwaitingDocument = true;
  }
  WebBrowser->Navigate(page);
}

void TFrameTinyMCE::DocumentComplete(const std::string& url) {
  // The caller's handler is back in place and the flag cleared before that handler is called. The
  // loaded document does not yet mean a ready editor; the restarted poll finds that out.
  WebBrowser->OnDocumentComplete = FSavedDocumentComplete;
  FAwaitingDocument = false;
  if (FSavedDocumentComplete) FSavedDocumentComplete(url);
  TimerActions->start();
}

std::string TFrameTinyMCE::GetHTML() {
  // Until the page's editor holds the text, the text is what it is to show.
  if (!FPageReady) return FPendingHTML;
  // A page that does not answer raises the browser's timeout; one whose editor went away has no
  // content to give: neither may pass for an empty text.
  auto html = WebBrowser->EvaluateScript(
      "window.TinyMCE && window.TinyMCE.activeEditor ? window.TinyMCE.activeEditor.getContent() : null");
  if (!html) throw EFrameTinyMCEError(SErrorEditorNoContent);
  return *html;
}

// A page still loading has no content of its own yet: what it is to show is kept.
void TFrameTinyMCE::ReloadPage() { SetHTML(FPageReady ? GetHTML() : FPendingHTML, true); }

// ---- scripts ----

std::string TFrameTinyMCE::ScriptStringLiteral(const std::string& text) {
  // Builds a double-quoted script literal, so text can stand inside a call without ending it. For
  // example, a"b becomes "a\"b". Each backslash of the text is doubled, so none of them can alter
  // the character after it.
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      // Never an end of the script element or a line end of the script's own.
      case '<': out += "\\x3C"; break;
      default:
        out += c;
    }
  }
  // U+2028 and U+2029 end a line inside a script literal of older engines.
  std::string escaped;
  // Works on the text already escaped, which is why the backslashes added here are not doubled.
  // Both characters take three bytes in UTF-8 and differ only in the last one.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "\xE2\x80\xA8") == 0 || out.compare(i, 3, "\xE2\x80\xA9") == 0) {
      escaped += out[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // Two bytes here and one by the loop's own step pass over the whole character.
      i += 2;
      continue;
    }
    escaped += out[i];
  }
  return escaped + "\"";
}

// Arguments are escaped and always arrive as strings: the name f with a and b gives f("a", "b").
// The name goes in unchanged, so it must come from the program and not from data.
std::string TFrameTinyMCE::ScriptCall(const std::string& name, const std::vector<std::string>& arguments) {
  std::string call = name + "(";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) call += ", ";
    call += ScriptStringLiteral(arguments[i]);
  }
  return call + ")";
}

void TFrameTinyMCE::ExecScript(const std::string& code) { WebBrowser->ExecScript(code); }

void TFrameTinyMCE::CallScriptFunction(const std::string& name, const std::vector<std::string>& arguments) {
  ExecScript(ScriptCall(name, arguments));
}

// Asks the page at once, unlike FState, which is as old as the last poll.
bool TFrameTinyMCE::IsEditorReady() {
  if (WebBrowser == nullptr || !WebBrowser->HasDocument()) return false;
  auto value = WebBrowser->EvaluateScript("!!(window.TinyMCE && window.TinyMCE.activeEditor)");
  return value && *value == "true";
}

// A page that does not define the function, or gives no answer, counts as editable here.
bool TFrameTinyMCE::IsWithinNonEditableContent() {
  auto value = WebBrowser->EvaluateScript("!!(window.IsWithinNonEditableContent && window.IsWithinNonEditableContent())");
  return value && *value == "true";
}

void TFrameTinyMCE::ExecCommand(const std::string& command) {
  // The clipboard belongs to the browser: pages may not use it, and pasted HTML is cleaned there.
  if (command == "Cut" || command == "Copy" || command == "Paste")
    WebBrowser->ExecCommand(command, false);
  else
    ExecScript("window.TinyMCE && window.TinyMCE.activeEditor && window.TinyMCE.activeEditor.execCommand(" +
               ScriptStringLiteral(command) + ")");
  // Refreshes from the snapshot taken before the command ran. The marks for its effect, such as a
  // pressed Bold button, follow with the next poll.
  UpdateActions();
}

// Answers from the last poll's list without a call to the page. A command missing from that list
// counts as off.
bool TFrameTinyMCE::QueryCommandState(const std::string& command) {
  if (!FState.Ready) return false;
  return std::find(FState.Checked.begin(), FState.Checked.end(), command) != FState.Checked.end();
}

TTinyMCEPageState TFrameTinyMCE::ReadPageState() {
  TTinyMCEPageState state;
  if (WebBrowser == nullptr || !WebBrowser->HasDocument()) return state;
  // The names go out in the order of FTextStyles and the answers come back in the same order, so
  // Matches[i] belongs to style i.
  QJsonArray formats;
  for (int i = 0; i < FTextStyles.Count(); ++i) formats.append(QString::fromStdString(FormatName(i)));
  const std::string script =
      std::string(kStateScript) + "(" + QJsonDocument(formats).toJson(QJsonDocument::Compact).toStdString() + ")";
  auto answer = WebBrowser->EvaluateScript(script);
  // No answer means the page has no editor yet. The state returned then has Ready unset, which
  // keeps the commands disabled.
  if (!answer) return state;
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(*answer)).object();
  if (!object.value("ready").toBool()) return state;
  state.Ready = true;
  state.NonEditable = object.value("noneditable").toBool();
  // A missing value counts as collapsed, so Copy is not offered without a known selection.
  state.Collapsed = object.value("collapsed").toBool(true);
  state.InTable = object.value("intable").toBool();
  for (const QJsonValue& value : object.value("checked").toArray()) state.Checked.push_back(value.toString().toStdString());
  for (const QJsonValue& value : object.value("matches").toArray()) state.Matches.push_back(value.toBool());
  return state;
}

// ---- the poll ----

void TFrameTinyMCE::TimerActionsTimer() {
  TimerActions->stop();
  // Restarts the poll on every way out, exceptions included. If a load was begun meanwhile, for
  // example from OnEditorLoaded, the timer stays off and DocumentComplete starts it.
  struct TRestart {
    TFrameTinyMCE* Frame;
    ~TRestart() {
      if (!Frame->FAwaitingDocument) Frame->TimerActions->start();
    }
  } restart{this};
  try {
    FState = ReadPageState();
  } catch (const EBrowserTimeout&) {
    // The poll asks again; until the page answers, nothing is offered on it.
    FState = {};
  }
  // The first poll that finds an editor completes the load. The styles are registered before the
  // text goes in, so the editor knows their names by then, and the read-only state is applied to
  // the finished content.
  if (!FPageReady && FState.Ready) {
    RegisterTextStyles();
    CallScriptFunction("SetEditorHTML", {FPendingHTML});
    ApplyReadOnlyToPage();
    // Set only after the steps above: if one of them throws, the flag stays off, GetHTML still
    // gives the held text, and the next poll tries all of them again.
    FPageReady = true;
    if (OnEditorLoaded) OnEditorLoaded(this);
  }
  UpdateActions();
}

void TFrameTinyMCE::RegisterTextStyles() {
  for (int i = 0; i < FTextStyles.Count(); ++i)
    CallScriptFunction("RegisterCustomStyle", {FTextStyles.GetItem(i).Name, FormatName(i)});
}

// The setting lives in the page's body element and is lost with each load, so the poll applies it
// again for a new page. Without an editor the script does nothing.
void TFrameTinyMCE::ApplyReadOnlyToPage() {
  ExecScript(std::string("window.TinyMCE && window.TinyMCE.activeEditor && "
                         "(window.TinyMCE.activeEditor.getBody().contentEditable = '") +
             (FReadOnly ? "false" : "true") + "')");
}

void TFrameTinyMCE::UpdateActions() {
  const bool ready = isEnabled() && FState.Ready;
  // A caret inside a placeholder blocks just as read-only mode does. Bold, Paste and the style box
  // then go off, while Undo and the spelling check stay on, because they depend on read-only mode
  // alone.
  const bool blocked = FReadOnly || (ready && FState.NonEditable);
  const bool formatting = ready && !blocked;
  for (TAction* action : {ActionBold, ActionItalic, ActionUnderline, ActionLeftJustify, ActionCenter,
                          ActionRightJustify, ActionFullJustify, ActionIncreaseIndent, ActionDecreaseIndent,
                          ActionNumbering, ActionBullet, ActionCut, ActionPaste, ActionTable, ActionInsert,
                          ActionInsertPageBreak, ActionInsertTable})
    action->SetEnabled(formatting);
  ComboBoxTextStyle->setEnabled(formatting);
  // Copying changes nothing, so it stays available in read-only mode and inside placeholders,
  // provided something is selected.
  ActionCopy->SetEnabled(ready && !FState.Collapsed);
  for (TAction* action : {ActionUndo, ActionRedo, ActionTextStyles, ActionCheckSpelling})
    action->SetEnabled(ready && !FReadOnly);
  const std::pair<TAction*, const char*> checks[] = {
      {ActionBold, "Bold"},           {ActionItalic, "Italic"},         {ActionUnderline, "Underline"},
      {ActionUndo, "Undo"},           {ActionRedo, "Redo"},             {ActionLeftJustify, "JustifyLeft"},
      {ActionCenter, "JustifyCenter"}, {ActionRightJustify, "JustifyRight"}, {ActionFullJustify, "JustifyFull"},
      {ActionBullet, "InsertUnorderedList"}, {ActionNumbering, "InsertOrderedList"}};
  for (const auto& [action, name] : checks) action->SetChecked(ready && QueryCommandState(name));
  for (TAction* action : {ActionInsertRowBefore, ActionInsertRowAfter, ActionDeleteRow, ActionInsertColumnBefore,
                          ActionInsertColumnAfter, ActionDeleteColumn, ActionDeleteTable, ActionMergeCells,
                          ActionSplitCells})
    action->SetEnabled(formatting && FState.InTable);
  SynchronizeTextStyleBox();
  // The handler needs both values: while the page is still loading and the frame is not read-only,
  // ready is false but the second one is already true.
  if (OnUpdateActions) OnUpdateActions(this, ready, !blocked);
}

void TFrameTinyMCE::SynchronizeTextStyleBox() {
  if (!FState.Ready) return;
  // One matching style is shown as it is. Several matches leave the box empty, and no match shows
  // the first style marked as default, or nothing if there is none.
  int index = -1, matches = 0;
  for (int i = 0; i < static_cast<int>(FState.Matches.size()) && i < FTextStyles.Count(); ++i)
    if (FState.Matches[i]) {
      ++matches;
      index = i;
    }
  if (matches > 1) index = -1;
  if (matches == 0)
    for (int i = 0; i < FTextStyles.Count(); ++i)
      if (FTextStyles.GetItem(i).IsDefault) {
        index = i;
        break;
      }
  // Touched only on a real change, since this runs with every poll.
  if (ComboBoxTextStyle->currentIndex() != index) {
    const QSignalBlocker block(ComboBoxTextStyle);
    ComboBoxTextStyle->setCurrentIndex(index);
  }
}

void TFrameTinyMCE::ComboBoxTextStyleChange() {
  const int index = ComboBoxTextStyle->currentIndex();
  if (index < 0) return;
  // The box lists the styles in the order of FTextStyles, so its index gives the same name under
  // which the page registered the style.
  CallScriptFunction("SetSelectedTextStyle", {FormatName(index)});
}

// ---- styles, read-only, focus ----

void TFrameTinyMCE::SetTextStyles(const TTextStyles& styles) {
  FTextStyles.Assign(&styles);
  {
    const QSignalBlocker block(ComboBoxTextStyle);
    // The chosen position is kept over the refill, not the chosen name. With position 4 and only
    // three new styles the box becomes empty.
    const int index = ComboBoxTextStyle->currentIndex();
    ComboBoxTextStyle->clear();
    for (int i = 0; i < FTextStyles.Count(); ++i) ComboBoxTextStyle->addItem(QString::fromStdString(FTextStyles.GetItem(i).Name));
    ComboBoxTextStyle->setCurrentIndex(index < FTextStyles.Count() ? index : -1);
  }
  // Names and fonts come from the service: nothing in them may end a rule or load a file.
  TTextStyles safe;
  // The cleaning is done on a copy, so the box and the page keep the full names while only the
  // style sheet gets the reduced ones: "Heading 1" is written there as "Heading1".
  safe.Assign(&FTextStyles);
  for (int i = 0; i < safe.Count(); ++i) {
    TTextStyle& style = safe.GetItem(i);
    std::erase_if(style.Name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    // Font names keep blanks, hyphens, underscores and dots besides letters and digits. Quotes,
    // semicolons, braces and brackets, which could end a value or a rule, are dropped.
    std::erase_if(style.FontName, [](char c) {
      return !std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_' && c != '.';
    });
  }
  TStringList lines;
  TCSSFileWriter().Write(safe, lines);
  FCSS = lines.Text();
  if (!FTemporaryFolder.empty()) WriteFileText(FTemporaryFolder + "custom_content.css", FCSS);
  // A page takes in its styles while it loads, so one that is shown or on its way is loaded again
  // with its text preserved. Before the first load there is nothing to renew.
  if (FPageReady || FAwaitingDocument) ReloadPage();
}

void TFrameTinyMCE::ActionTextStylesExecute() {
  bool changed = false;
  // A handler, if set, replaces the built-in dialog. It has to set changed itself for the page to
  // be reloaded.
  if (OnTextStyles) {
    OnTextStyles(this, changed);
  } else {
    std::unique_ptr<TFormFontStyles> dialog = CreateForm<TFormFontStyles>(nullptr);
    if (dialog->Execute(FTextStyles)) {
      SetTextStyles(dialog->Styles());
      changed = true;
    }
  }
  if (changed) ReloadPage();
}

void TFrameTinyMCE::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  // Before the page is ready only the flag is kept; the poll applies it once the editor is there.
  if (FPageReady) ApplyReadOnlyToPage();
  UpdateActions();
}

void TFrameTinyMCE::SetFocus() {
  setFocus();
  // A browser that fails or does not answer must not turn a change of focus into an error, so
  // exceptions end here and the frame keeps the Qt focus.
  try {
    WebBrowser->SetFocus();
    if (IsEditorReady()) ExecScript("document.body.focus(); window.TinyMCE.activeEditor.focus();");
  } catch (...) {
  }
}

// ---- keys ----

bool TFrameTinyMCE::IsShortcutKey(int key) const {
  // These keys reach the shortcut search even where typing is blocked. As they match none of the
  // shortcuts set here, the search returns false and the browser handles them, so a read-only text
  // can still be paged through.
  return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Home ||
         key == Qt::Key_Insert;
}

bool TFrameTinyMCE::TranslateAccelerator(int key, bool shift, bool ctrl, bool alt) {
  // A modifier pressed alone is left to the browser; otherwise it would be swallowed in blocked
  // content.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return false;
  const bool inside = FReadOnly || IsWithinNonEditableContent();
  // A placeholder can be deleted only as a whole, which the page's own function does. In read-only
  // mode the keys fall through to the end and are swallowed.
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && inside && !FReadOnly) {
    ExecScript("window.DeleteSelectedNonEditableContent && window.DeleteSelectedNonEditableContent()");
    return true;
  }
  if (!inside || IsShortcutKey(key)) {
    QKeyCombination combination(Qt::KeyboardModifiers((shift ? Qt::ShiftModifier : Qt::NoModifier) |
                                                      (ctrl ? Qt::ControlModifier : Qt::NoModifier) |
                                                      (alt ? Qt::AltModifier : Qt::NoModifier)),
                                Qt::Key(key));
    const QKeySequence sequence(combination);
    for (TAction* action : FShortcutActions)
      if (action->shortcut() == sequence) {
        // The action is brought up to date before its enabled state is read. The key counts as
        // consumed even if the action is disabled, so the browser cannot carry out the same
        // command on its own.
        action->Update();
        if (action->Enabled()) action->Execute();
        return true;
      }
    return false;
  }
  return true;  // typing is blocked inside placeholders and in read-only mode
}

bool TFrameTinyMCE::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded && dynamic_cast<QWidget*>(WebBrowser) == watched) {
    // The browser can create its inner widgets after construction, and without the filter their
    // keys would bypass the frame.
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    return false;
  }
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  if (event->type() == QEvent::ShortcutOverride) {
    // Our shortcuts come as key presses, not as the browser's own.
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    if (ctrl) {
      // Once accepted, the combination comes back as a key press through this same filter. Ctrl+B
      // thus reaches TranslateAccelerator, which finds ActionBold.
      event->accept();
      return true;
    }
    return false;
  }
  const bool consumed = TranslateAccelerator(key->key(), (modifiers & Qt::ShiftModifier) != 0,
                                             (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::AltModifier) != 0);
  return consumed;
}

// ---- spelling ----

void TFrameTinyMCE::CheckSpelling() {
  // The dialog and the checker's settings are made at the first check and kept for later ones. The
  // pointer is released here because the checker goes on using the dialog after this call.
  if (FSpellingDialog == nullptr) {
    FSpellingDialog = CreateForm<TFormSpelling>(this).release();
    ConfigureProgramSpellChecker(*FSpellChecker);
    FSpellChecker->SetDialog(FSpellingDialog);
  }
  FSpellChecker->SetShowEndMessage(true);
  FSpellChecker->CheckWebBrowser(*WebBrowser);
}
