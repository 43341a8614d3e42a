<?xml version="1.0" encoding="UTF-8"?>
<!-- A list view (listview/columns/column, listview/listitems/listitem with one attribute per
     column) as a printable HTML table under the title ResultsTitle. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="ResultsTitle"/>

  <xsl:template match="/">
    <xsl:apply-templates select="listview"/>
  </xsl:template>

  <xsl:template match="listview">
    <html>
      <head>
        <title><xsl:value-of select="$ResultsTitle"/></title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
        <style type="text/css">
          table.List { border-collapse: collapse; width: 100%; }
          table.List th { text-align: left; border-bottom: 1px solid #000000; padding: 2px 4px; }
          table.List td { border-bottom: 1px solid #CCCCCC; padding: 2px 4px; vertical-align: top; }
        </style>
      </head>
      <body>
        <h3><xsl:value-of select="$ResultsTitle"/></h3>
        <table class="List">
          <tr>
            <xsl:for-each select="columns/column">
              <th><xsl:value-of select="@title"/></th>
            </xsl:for-each>
          </tr>
          <xsl:variable name="columns" select="columns/column"/>
          <xsl:for-each select="listitems/listitem">
            <xsl:variable name="item" select="."/>
            <tr>
              <xsl:for-each select="$columns">
                <xsl:variable name="name" select="@name"/>
                <td><xsl:value-of select="$item/@*[name() = $name]"/></td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
