<?xml version="1.0" encoding="UTF-8"?>
<!-- "Copy Table Cells": the grid of the table (inside its survey reduced to the table's section),
     the cell to be copied in red. A click toggles a cell; a click on a row or column header
     toggles the whole row or column. Toggled cells carry cellselected="true" and show in blue;
     the dialog reads them back. HTML row 0 is the header row and cell 0 of each row the header
     column, so grid row i and column j are HTML row i and cell j. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="eq">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="//eq:table[1]"/>
  </xsl:template>

  <xsl:template match="eq:table">
    <xsl:variable name="table" select="."/>
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="object-src 'none'; base-uri 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
        <script type="text/javascript">
          function toggle(cell) {
            if (!cell || cell.className.indexOf("source") &gt;= 0) return;
            var on = cell.getAttribute("cellselected") != "true";
            cell.setAttribute("cellselected", on ? "true" : "false");
            cell.className = on ? "cell toggled" : "cell";
          }
          function toggleRow(i) {
            var row = document.getElementById("CopyTable").rows[i];
            for (var j = 1; j &lt; row.cells.length; j++) toggle(row.cells[j]);
          }
          function toggleColumn(j) {
            var rows = document.getElementById("CopyTable").rows;
            for (var i = 1; i &lt; rows.length; i++) toggle(rows[i].cells[j]);
          }
        </script>
        <style type="text/css">
          body { font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; font-size: 9pt; margin: 6px; }
          table#CopyTable { font-size: 9pt; border-collapse: collapse; }
          table#CopyTable td, table#CopyTable th { border: 1px solid #bbb; padding: 4px 8px; min-width: 48px; }
          th { background: #f0f0f0; cursor: pointer; }
          td.cell { cursor: pointer; }
          td.source { background: #f33; color: #fff; }
          td.toggled { background: #48f; color: #fff; }
        </style>
      </head>
      <body>
        <table id="CopyTable">
          <tr>
            <th></th>
            <xsl:for-each select="eq:columns/eq:column">
              <th onclick="toggleColumn({position()});"><xsl:value-of select="position()"/></th>
            </xsl:for-each>
          </tr>
          <xsl:for-each select="eq:rows/eq:row">
            <xsl:variable name="row" select="position()"/>
            <tr>
              <th onclick="toggleRow({$row});"><xsl:value-of select="$row"/></th>
              <xsl:for-each select="$table/eq:columns/eq:column">
                <xsl:variable name="col" select="position()"/>
                <td onclick="toggle(this);">
                  <xsl:attribute name="class">
                    <xsl:choose>
                      <xsl:when test="$table/@selectedrow = $row and $table/@selectedcol = $col">cell source</xsl:when>
                      <xsl:otherwise>cell</xsl:otherwise>
                    </xsl:choose>
                  </xsl:attribute>
                  <xsl:value-of select="$row"/>,<xsl:value-of select="$col"/>
                </td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
