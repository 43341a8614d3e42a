/* The clause editor's editing library: one editor over a contenteditable element, with the
   members the program's editor frame calls (getContent, execCommand, queryCommandState,
   selection, dom, formatter, focus, getDoc) and the table, style and placeholder operations the
   page builds on. Content read back is XHTML; scripts, embedded objects, event attributes and
   script addresses never get into it. */
(function () {
  'use strict';

  var VOID = {area: 1, base: 1, br: 1, col: 1, embed: 1, hr: 1, img: 1, input: 1, link: 1, meta: 1, param: 1,
              source: 1, track: 1, wbr: 1};
  var DROPPED = {script: 1, iframe: 1, object: 1, embed: 1, frame: 1, frameset: 1, applet: 1, meta: 1, link: 1,
                 base: 1, style: 1};
  var URL_ATTRIBUTES = {href: 1, src: 1, action: 1, formaction: 1, background: 1, cite: 1, data: 1, poster: 1,
                        lowsrc: 1, dynsrc: 1, longdesc: 1, usemap: 1, codebase: 1, classid: 1, srcset: 1};
  var PLACEHOLDER = /(^|\s)mce_(ContractField|ClauseReference|DocumentField)_/;
  var BLOCKS = 'p, div, h1, h2, h3, h4, h5, h6, li, td, th, blockquote, pre';

  function allowedAddress(value) {
    var text = String(value).replace(/[\u0000-\u0020\u007f]/g, '');
    var colon = text.indexOf(':'), stop = text.search(/[\/?#]/);
    if (colon < 0 || (stop >= 0 && stop < colon)) return true;
    return /^(https?|mailto|ftp)$/i.test(text.substring(0, colon));
  }

  // Removes what may run or load code, in place.
  function clean(root) {
    var all = root.querySelectorAll('*'), i, j;
    for (i = all.length - 1; i >= 0; i--) {
      var e = all[i];
      if (DROPPED[e.tagName.toLowerCase()]) { e.remove(); continue; }
      var attributes = Array.prototype.slice.call(e.attributes);
      for (j = 0; j < attributes.length; j++) {
        var name = attributes[j].name.toLowerCase();
        if (name.indexOf('on') === 0 || (URL_ATTRIBUTES[name] && !allowedAddress(attributes[j].value)))
          e.removeAttribute(attributes[j].name);
      }
    }
    return root;
  }

  function fragmentOf(html) {
    var t = document.createElement('template');
    t.innerHTML = html;
    return clean(t.content);
  }

  function escapeText(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&#160;');
  }
  function escapeAttribute(text) { return escapeText(text).replace(/"/g, '&quot;'); }

  function Editor(element) {
    var self = this;
    var added = new WeakSet();  // contenteditable attributes this editor put on placeholders
    var registered = [];        // format name -> class name, by index

    this.element = element;

    function within(node) { return node && (node === element || element.contains(node)); }

    function markPlaceholders() {
      Array.prototype.forEach.call(element.querySelectorAll('span[class]'), function (span) {
        if (!PLACEHOLDER.test(span.className)) return;
        span.classList.add('mceNonEditable');
        if (!span.hasAttribute('contenteditable')) {
          span.setAttribute('contenteditable', 'false');
          added.add(span);
        }
      });
    }

    function serialize(node) {
      if (node.nodeType === 3) return escapeText(node.data);
      if (node.nodeType === 8) return '<!--' + node.data + '-->';
      if (node.nodeType !== 1) return '';
      var tag = node.tagName.toLowerCase(), out = '<' + tag, i;
      for (i = 0; i < node.attributes.length; i++) {
        var a = node.attributes[i];
        if (a.name === 'contenteditable' && added.has(node)) continue;
        var value = a.value;
        if (a.name === 'class' && node.__qvClassAdded) value = value.replace(/(^|\s)mceNonEditable(?=\s|$)/, '').trim();
        out += ' ' + a.name + '="' + escapeAttribute(value) + '"';
      }
      if (VOID[tag]) return out + ' />';
      out += '>';
      for (i = 0; i < node.childNodes.length; i++) out += serialize(node.childNodes[i]);
      return out + '</' + tag + '>';
    }

    this.setContent = function (html) {
      element.innerHTML = '';
      element.appendChild(fragmentOf(html));
      Array.prototype.forEach.call(element.querySelectorAll('span[class]'), function (span) {
        if (PLACEHOLDER.test(span.className) && !span.classList.contains('mceNonEditable')) span.__qvClassAdded = true;
      });
      markPlaceholders();
    };
    this.getContent = function () {
      var out = '', i;
      for (i = 0; i < element.childNodes.length; i++) out += serialize(element.childNodes[i]);
      return out;
    };
    this.getDoc = function () { return document; };
    this.getBody = function () { return element; };
    this.focus = function () { element.focus(); };

    this.selection = {
      isCollapsed: function () {
        var s = window.getSelection();
        return !s || s.rangeCount === 0 || s.isCollapsed;
      },
      getStart: function () {
        var s = window.getSelection();
        if (!s || s.rangeCount === 0) return element;
        var n = s.getRangeAt(0).startContainer;
        if (n.nodeType !== 1) n = n.parentNode;
        return within(n) ? n : element;
      },
      getRng: function () {
        var s = window.getSelection();
        return s && s.rangeCount > 0 ? s.getRangeAt(0) : null;
      }
    };

    this.dom = {
      getParent: function (node, tagName) {
        var n = node, wanted = String(tagName).toLowerCase();
        while (n && n !== element) {
          if (n.nodeType === 1 && n.tagName.toLowerCase() === wanted) return n;
          n = n.parentNode;
        }
        return null;
      },
      loadCSS: function (path) {
        var link = document.createElement('link');
        link.rel = 'stylesheet';
        link.href = path;
        document.head.appendChild(link);
      }
    };

    function currentBlock() {
      var n = self.selection.getStart();
      var block = n && n.closest ? n.closest(BLOCKS) : null;
      return block && within(block) && block !== element ? block : null;
    }

    this.registerFormat = function (formatName, className) {
      var index = parseInt(String(formatName).replace(/^style_/, ''), 10);
      if (!isNaN(index)) registered[index] = {format: formatName, className: className};
    };
    function formatClass(formatName) {
      var i;
      for (i = 0; i < registered.length; i++)
        if (registered[i] && registered[i].format === formatName) return registered[i].className;
      return null;
    }
    this.formatter = {
      match: function (formatName) {
        var className = formatClass(formatName), n = self.selection.getStart();
        while (className && n && n !== element) {
          if (n.nodeType === 1 && n.classList.contains(className)) return true;
          n = n.parentNode;
        }
        return false;
      },
      apply: function (formatName) {
        var className = formatClass(formatName);
        if (!className) return;
        var block = currentBlock();
        if (!block) {
          document.execCommand('formatBlock', false, 'p');
          block = currentBlock();
        }
        if (!block) return;
        registered.forEach(function (r) { if (r) block.classList.remove(r.className); });
        block.classList.add(className);
      }
    };

    // ---- placeholders ----
    function nonEditableAround(node) {
      var n = node;
      while (n && n !== element) {
        if (n.nodeType === 1 && n.getAttribute('contenteditable') === 'false') return n;
        n = n.parentNode;
      }
      return null;
    }
    // The placeholder the caret stands in, or the one the selection holds exactly (the browser
    // selects a placeholder as a whole).
    this.nonEditableAtCaret = function () {
      var r = self.selection.getRng();
      if (!r || !within(r.startContainer)) return null;
      var around = nonEditableAround(r.startContainer);
      if (around) return around;
      if (!r.collapsed && r.startContainer.nodeType === 1) {
        var node = r.startContainer.childNodes[r.startOffset];
        if (node && node.nodeType === 1 && node.getAttribute('contenteditable') === 'false' &&
            r.endContainer === r.startContainer && r.endOffset === r.startOffset + 1)
          return node;
      }
      return null;
    };
    this.insertPlaceholder = function (className, text) {
      var s = window.getSelection(), r;
      if (s && s.rangeCount > 0 && within(s.getRangeAt(0).startContainer)) {
        r = s.getRangeAt(0);
      } else {
        r = document.createRange();
        r.selectNodeContents(element.lastElementChild || element);
        r.collapse(false);
      }
      // Never inside another placeholder: after it.
      var around = nonEditableAround(r.startContainer);
      if (around) { r.setStartAfter(around); r.collapse(true); } else r.deleteContents();
      var span = document.createElement('span');
      span.className = 'mceNonEditable ' + className;
      span.setAttribute('contenteditable', 'false');
      span.textContent = text;
      r.insertNode(span);
      r.setStartAfter(span);
      r.collapse(true);
      if (s) { s.removeAllRanges(); s.addRange(r); }
    };

    // ---- tables ----
    function cellOf(node) {
      var n = node;
      while (n && n !== element) {
        if (n.nodeType === 1 && (n.tagName === 'TD' || n.tagName === 'TH')) return n;
        n = n.parentNode;
      }
      return null;
    }
    function newCell() {
      var td = document.createElement('td');
      td.innerHTML = '&#160;';
      return td;
    }
    function columnIndex(cell) {
      var index = 0, c = cell.previousElementSibling;
      while (c) { index += c.colSpan || 1; c = c.previousElementSibling; }
      return index;
    }
    function cellAtColumn(row, column) {
      var index = 0, c = row.firstElementChild;
      while (c) {
        var span = c.colSpan || 1;
        if (column < index + span) return c;
        index += span;
        c = c.nextElementSibling;
      }
      return null;
    }
    function selectedCells() {
      var r = self.selection.getRng(), cells = [];
      if (!r) return cells;
      var table = self.dom.getParent(self.selection.getStart(), 'table');
      if (!table) return cells;
      Array.prototype.forEach.call(table.querySelectorAll('td, th'), function (c) {
        if (r.intersectsNode(c)) cells.push(c);
      });
      return cells;
    }
    this.insertTable = function () {
      element.focus();
      document.execCommand('insertHTML', false,
        '<table border="1" cellpadding="2" cellspacing="0" style="width: 100%; border-collapse: collapse;"><tbody>' +
        '<tr><td>&#160;</td><td>&#160;</td></tr><tr><td>&#160;</td><td>&#160;</td></tr></tbody></table><p>&#160;</p>');
    };
    var tableCommands = {
      mceTableInsertRowBefore: function (cell) { insertRow(cell, true); },
      mceTableInsertRowAfter: function (cell) { insertRow(cell, false); },
      mceTableDeleteRow: function (cell) {
        var row = cell.parentNode, table = self.dom.getParent(row, 'table');
        row.remove();
        if (table && !table.querySelector('tr')) table.remove();
      },
      mceTableInsertColBefore: function (cell) { insertColumn(cell, true); },
      mceTableInsertColAfter: function (cell) { insertColumn(cell, false); },
      mceTableDeleteCol: function (cell) {
        var table = self.dom.getParent(cell, 'table'), column = columnIndex(cell);
        Array.prototype.forEach.call(table.querySelectorAll('tr'), function (row) {
          var c = cellAtColumn(row, column);
          if (!c) return;
          if ((c.colSpan || 1) > 1) c.colSpan -= 1; else c.remove();
        });
        if (!table.querySelector('td, th')) table.remove();
      },
      mceTableDelete: function (cell) { self.dom.getParent(cell, 'table').remove(); },
      mceTableMergeCells: function (cell) {
        var cells = selectedCells().filter(function (c) { return c.parentNode === cell.parentNode; });
        if (cells.length < 2) return;
        var first = cells[0], span = 0;
        cells.forEach(function (c, i) {
          span += c.colSpan || 1;
          if (i === 0) return;
          while (c.firstChild) first.appendChild(c.firstChild);
          c.remove();
        });
        first.colSpan = span;
      },
      mceTableSplitCells: function (cell) {
        var span = cell.colSpan || 1, i;
        if (span < 2) return;
        cell.removeAttribute('colspan');
        for (i = 1; i < span; i++) cell.parentNode.insertBefore(newCell(), cell.nextSibling);
      }
    };
    function insertRow(cell, before) {
      var row = cell.parentNode, copy = document.createElement('tr'), c = row.firstElementChild;
      while (c) {
        var td = newCell();
        if ((c.colSpan || 1) > 1) td.colSpan = c.colSpan;
        copy.appendChild(td);
        c = c.nextElementSibling;
      }
      row.parentNode.insertBefore(copy, before ? row : row.nextSibling);
    }
    function insertColumn(cell, before) {
      var table = self.dom.getParent(cell, 'table'), column = columnIndex(cell);
      Array.prototype.forEach.call(table.querySelectorAll('tr'), function (row) {
        var c = cellAtColumn(row, column), td = newCell();
        if (!c) row.appendChild(td); else row.insertBefore(td, before ? c : c.nextSibling);
      });
    }

    var native = {Bold: 1, Italic: 1, Underline: 1, JustifyLeft: 1, JustifyCenter: 1, JustifyRight: 1,
                  JustifyFull: 1, InsertUnorderedList: 1, InsertOrderedList: 1, Indent: 1, Outdent: 1, Undo: 1,
                  Redo: 1, Cut: 1, Copy: 1, SelectAll: 1};
    this.execCommand = function (name) {
      if (native[name]) {
        element.focus();
        document.execCommand(name.toLowerCase(), false, null);
        return true;
      }
      if (name === 'mcePageBreak') {
        element.focus();
        document.execCommand('insertHTML', false, '<pagebreak></pagebreak>');
        return true;
      }
      if (tableCommands[name]) {
        var cell = cellOf(self.selection.getStart());
        if (cell) tableCommands[name](cell);
        return true;
      }
      return false;
    };
    this.queryCommandState = function (name) {
      if (name === 'Undo' || name === 'Redo') return false;
      try { return document.queryCommandState(name.toLowerCase()); } catch (e) { return false; }
    };

    // Pasted HTML is cleaned like loaded HTML.
    element.addEventListener('paste', function (ev) {
      var data = ev.clipboardData;
      if (!data) return;
      var html = data.getData('text/html'), text = data.getData('text/plain');
      ev.preventDefault();
      if (html) {
        var holder = document.createElement('div');
        holder.appendChild(fragmentOf(html));
        document.execCommand('insertHTML', false, holder.innerHTML);
      } else if (text) {
        document.execCommand('insertText', false, text);
      }
      markPlaceholders();
    });
    element.addEventListener('drop', function (ev) { ev.preventDefault(); });
  }

  var library = {
    activeEditor: null,
    init: function (element) {
      library.activeEditor = new Editor(element);
      return library.activeEditor;
    },
    clean: function (html) {
      var holder = document.createElement('div');
      holder.appendChild(fragmentOf(html));
      return holder.innerHTML;
    }
  };
  window.TinyMCE = library;
  window.tinymce = library;
})();
