<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey editor's "Table Editor": the grid of a table question. A click on a cell asks the
     editor to show that cell's settings; the headers are edited in place and read back by the
     editor. The editor hands over the table with its texts already cleaned of anything a page
     may not run; the page's own script is the only one. Contract with the editor: the table
     "QuestionTable" (header texts in each header cell's first element), the form "ActionForm"
     with ActionName, ActionData and the selected and saved cell, and the window functions
     FocusSelectedCell and BlurSelectedCell. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="eq">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:variable name="rowHeaders" select="/eq:table/@rowheaders = '1'"/>
  <xsl:variable name="columnHeaders" select="/eq:table/@columnheaders = '1'"/>

  <xsl:template match="/eq:table">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="object-src 'none'; base-uri 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
        <script type="text/javascript">
          function qnAction(name, data) {
            var form = document.forms["ActionForm"];
            form.elements["ActionName"].value = name;
            form.elements["ActionData"].value = data;
            form.submit();
            return false;
          }
          function selectCell(row, col) {
            var form = document.forms["ActionForm"];
            form.elements["ActionForm_SelectedRow"].value = row;
            form.elements["ActionForm_SelectedColumn"].value = col;
            return qnAction("ActionTableEditorSelectCell", "");
          }
          function selectedCell() {
            var form = document.forms["ActionForm"];
            var row = form.elements["ActionForm_SavedRow"].value;
            var col = form.elements["ActionForm_SavedColumn"].value;
            return row ? document.getElementById("cell_" + row + "_" + col) : null;
          }
          function FocusSelectedCell() {
            var cell = selectedCell();
            if (cell) cell.className = "cell selected focused";
          }
          function BlurSelectedCell() {
            var cell = selectedCell();
            if (cell) cell.className = "cell selected";
          }
        </script>
        <style type="text/css">
          body { font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; font-size: 9pt; margin: 6px; }
          table#QuestionTable { font-size: 9pt; width: 100%; border-collapse: collapse; table-layout: fixed; }
          table#QuestionTable td, table#QuestionTable th { border: 1px solid #bbb; padding: 3px 5px; vertical-align: top; overflow: hidden; }
          th, td.rowheader { background: #f0f0f0; font-weight: bold; text-align: left; }
          td.corner { background: #f8f8f8; }
          td.cell { cursor: pointer; }
          td.cell:hover { background: #f4f8ff; }
          td.selected { background: #dde8ff; outline: 2px solid #36c; }
          td.focused { outline-color: #c00; }
          .header { min-height: 1.2em; }
          .kind { color: #777; font-size: 8pt; }
          .fresh { color: #999; font-style: italic; }
          .required { color: #b00; }
        </style>
      </head>
      <body>
        <form name="ActionForm" id="ActionForm" method="get" action="">
          <input type="hidden" id="ActionName" name="ActionName" value=""/>
          <input type="hidden" id="ActionData" name="ActionData" value=""/>
          <input type="hidden" id="ActionForm_SelectedColumn" name="ActionForm_SelectedColumn" value=""/>
          <input type="hidden" id="ActionForm_SelectedRow" name="ActionForm_SelectedRow" value=""/>
          <input type="hidden" id="ActionForm_SavedColumn" name="ActionForm_SavedColumn" value="{@selectedcol}"/>
          <input type="hidden" id="ActionForm_SavedRow" name="ActionForm_SavedRow" value="{@selectedrow}"/>
        </form>
        <table id="QuestionTable">
          <xsl:if test="$columnHeaders">
            <tr>
              <xsl:if test="$rowHeaders">
                <td class="corner" style="width: {@rowheaderwidth}%"><div></div></td>
              </xsl:if>
              <xsl:for-each select="eq:columns/eq:column">
                <th style="width: {@width}%">
                  <div class="header" contenteditable="true"><xsl:call-template name="header"/></div>
                </th>
              </xsl:for-each>
            </tr>
          </xsl:if>
          <xsl:for-each select="eq:rows/eq:row">
            <xsl:variable name="row" select="position()"/>
            <tr>
              <xsl:if test="$rowHeaders">
                <td class="rowheader">
                  <xsl:if test="not($columnHeaders)"><xsl:attribute name="style">width: <xsl:value-of select="/eq:table/@rowheaderwidth"/>%</xsl:attribute></xsl:if>
                  <div class="header" contenteditable="true"><xsl:call-template name="header"/></div>
                </td>
              </xsl:if>
              <xsl:for-each select="/eq:table/eq:columns/eq:column">
                <xsl:variable name="col" select="position()"/>
                <xsl:variable name="cell" select="/eq:table/eq:cells/eq:cell[@row = $row and @col = $col]"/>
                <td id="cell_{$row}_{$col}" onclick="return selectCell({$row}, {$col});">
                  <xsl:if test="not($columnHeaders)"><xsl:attribute name="style">width: <xsl:value-of select="@width"/>%</xsl:attribute></xsl:if>
                  <xsl:attribute name="class">
                    <xsl:text>cell</xsl:text>
                    <xsl:if test="/eq:table/@selectedrow = $row and /eq:table/@selectedcol = $col">
                      <xsl:text> selected</xsl:text>
                      <xsl:if test="/eq:table/@focused = '1'"> focused</xsl:if>
                    </xsl:if>
                  </xsl:attribute>
                  <div><xsl:apply-templates select="$cell" mode="summary"/></div>
                </td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
        <p><a href="#" onclick="return qnAction('ActionTableEditorProperties', '');">Table properties</a></p>
      </body>
    </html>
  </xsl:template>

  <!-- A header's text (HTML), or the placeholder. -->
  <xsl:template name="header">
    <xsl:choose>
      <xsl:when test="normalize-space(@text) != ''"><xsl:value-of select="@text" disable-output-escaping="yes"/></xsl:when>
      <xsl:otherwise>&lt;click to edit&gt;</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- What a cell asks, in short (the editor names a cell's option set in optionsetname). -->
  <xsl:template match="eq:cell" mode="summary">
    <xsl:if test="@required = '1'"><span class="required">* </span></xsl:if>
    <xsl:choose>
      <xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when>
      <xsl:when test="normalize-space(@name) != ''"><xsl:value-of select="@name" disable-output-escaping="yes"/></xsl:when>
    </xsl:choose>
    <div class="kind">
      <xsl:choose>
        <xsl:when test="@optionsetid">
          <xsl:value-of select="@optionsetname"/>
        </xsl:when>
        <xsl:when test="@type = 'number'">Numeric<xsl:if test="eq:scoreranges/eq:scorerange"> (scored by ranges)</xsl:if></xsl:when>
        <xsl:when test="@type = 'longtext'">Long Answer</xsl:when>
        <xsl:when test="@type = 'statement'">Statement</xsl:when>
        <xsl:when test="@type = 'attachment'">Attachment</xsl:when>
        <xsl:otherwise>Short Answer</xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>
</xsl:stylesheet>
