<?xml version="1.0" encoding="UTF-8"?>
<!-- A list view (listview/columns/column, listview/listitems/listitem with one attribute per
     column) as a workbook description: the title ResultsTitle in the first row, the column
     captions in the third, one row per item below. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:ex="quarnel-excel-1.0">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="ResultsTitle"/>

  <xsl:template match="/">
    <xsl:apply-templates select="listview"/>
  </xsl:template>

  <xsl:template match="listview">
    <xsl:variable name="columns" select="columns/column"/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Results">
          <ex:cell row="1" col="1" value="{$ResultsTitle}" font-weight="bold" font-size="12"/>
          <xsl:for-each select="$columns">
            <ex:cell row="3" col="{position()}" value="{@title}" font-weight="bold" width="18"/>
          </xsl:for-each>
          <xsl:for-each select="listitems/listitem">
            <xsl:variable name="item" select="."/>
            <xsl:variable name="row" select="position() + 3"/>
            <xsl:for-each select="$columns">
              <xsl:variable name="name" select="@name"/>
              <ex:cell row="{$row}" col="{position()}" value="{$item/@*[name() = $name]}"/>
            </xsl:for-each>
          </xsl:for-each>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
