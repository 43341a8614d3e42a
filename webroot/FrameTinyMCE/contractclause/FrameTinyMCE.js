/* The functions the program's editor frame calls on this page (see tiny_mce.js for the editor
   object it reads). */
(function () {
  'use strict';
  var editor = null;

  function start() {
    if (editor) return;
    editor = window.TinyMCE.init(document.getElementById('editor'));
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();

  window.SetEditorHTML = function (html) { start(); editor.setContent(String(html)); };
  window.RegisterCustomStyle = function (styleName, formatName) { start(); editor.registerFormat(formatName, styleName); };
  window.SetSelectedTextStyle = function (formatName) { editor.formatter.apply(formatName); };
  window.InsertTable = function () { editor.insertTable(); };
  window.InsertContractField = function (fieldName, caption) {
    editor.insertPlaceholder('mce_ContractField_' + fieldName, '%' + fieldName + '%');
  };
  window.InsertContractClauseReference = function (clauseId, referenceText) {
    editor.insertPlaceholder('mce_ClauseReference_' + clauseId, referenceText);
  };
  window.InsertDocumentField = function (fieldName, displayName) {
    editor.insertPlaceholder('mce_DocumentField_' + fieldName, '[' + displayName + ']');
  };
  window.IsWithinNonEditableContent = function () { return !!(editor && editor.nonEditableAtCaret()); };
  window.DeleteSelectedNonEditableContent = function () {
    var node = editor && editor.nonEditableAtCaret();
    if (node) node.remove();
  };
})();
