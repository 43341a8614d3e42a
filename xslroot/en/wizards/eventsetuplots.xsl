<?xml version="1.0" encoding="UTF-8"?>
<!-- The project wizard's lots preview: the element chosen in the lots tree (the lot groups, one
     lot group, one lot or one item) as a small page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <html>
      <body><xsl:apply-templates select="*"/></body>
    </html>
  </xsl:template>

  <!-- The preview is transformed from the chosen element rather than the document root, so each
       element's page brings the style along. -->
  <xsl:template name="style">
    <style>
      body { font-family: sans-serif; font-size: 9pt; margin: 6px; }
      h1 { font-size: 11pt; margin: 0 0 6px 0; }
      /* The pane is narrow in a small wizard: the table keeps to its width, headers wrap
         between words and long values break where they must. */
      table { border-collapse: collapse; width: 100%; }
      th { text-align: left; vertical-align: bottom; background: #dde6f2; }
      th, td { padding: 2px 4px; border-bottom: 1px solid #e0e0e0; }
      td { overflow-wrap: anywhere; }
      .empty { color: #707070; }
    </style>
  </xsl:template>

  <xsl:template match="qn:lotgroups">
    <xsl:call-template name="style"/>
    <h1>Lots and Items</h1>
    <xsl:choose>
      <xsl:when test="qn:lotgroup[not(@deleted)]">
        <table>
          <tr><th>Lot Group</th><th>Lots</th><th>Start</th><th>End</th></tr>
          <xsl:for-each select="qn:lotgroup[not(@deleted)]">
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="count(qn:lot[not(@deleted)])"/></td>
              <td><xsl:value-of select="@starttime"/></td>
              <td><xsl:value-of select="@endtime"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">This project has no lots yet.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:lotgroup">
    <xsl:call-template name="style"/>
    <h1>Lot Group <xsl:value-of select="@name"/></h1>
    <table>
      <tr><th>Lot</th><th>Name</th><th>Items</th></tr>
      <xsl:for-each select="qn:lot[not(@deleted)]">
        <tr>
          <td><xsl:value-of select="@lotid"/></td>
          <td><xsl:value-of select="@name"/></td>
          <td><xsl:value-of select="count(qn:items/qn:item[not(@deleted)])"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="qn:lot">
    <xsl:call-template name="style"/>
    <h1>Lot <xsl:value-of select="concat(@lotid, '. ', @name)"/></h1>
    <table>
      <tr><th>Item</th><th>Name</th><th>Quantity</th><th>Start Price</th></tr>
      <xsl:for-each select="qn:items/qn:item[not(@deleted)]">
        <tr>
          <td><xsl:value-of select="@itemid"/></td>
          <td><xsl:value-of select="@name"/></td>
          <td><xsl:value-of select="@quantity"/></td>
          <td><xsl:value-of select="@startprice"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="qn:item">
    <xsl:call-template name="style"/>
    <h1>Item <xsl:value-of select="concat(@itemid, '. ', @name)"/></h1>
    <table>
      <tr><th>Quantity</th><td><xsl:value-of select="@quantity"/></td></tr>
      <tr><th>Start Price</th><td><xsl:value-of select="@startprice"/></td></tr>
      <tr><th>Ceiling Price</th><td><xsl:value-of select="@ceilingprice"/></td></tr>
    </table>
  </xsl:template>
</xsl:stylesheet>
