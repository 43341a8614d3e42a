<?xml version="1.0" encoding="UTF-8"?>
<!-- The preview of the Wexel formula dialogs: one custom field, one formula, or all of either. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GEvent"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <html>
      <head>
        <style>
          body { font-family: sans-serif; font-size: 9pt; margin: 6px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          table { border-collapse: collapse; width: 100%; }
          th, td { text-align: left; vertical-align: top; padding: 2px 6px; border-bottom: 1px solid #ddd; }
          th { color: #555; font-weight: normal; width: 30%; }
          .formula { font-family: monospace; }
          .empty { color: #888; font-style: italic; }
        </style>
      </head>
      <body><xsl:apply-templates select="." mode="content"/></body>
    </html>
  </xsl:template>

  <xsl:template match="qn:wexelfields" mode="content">
    <h1>Custom Fields</h1>
    <xsl:choose>
      <xsl:when test="qn:wexelfield[@isdeleted = '0']">
        <table>
          <tr><th>Name</th><td><b>Applies To</b></td><td><b>Default Value</b></td></tr>
          <xsl:for-each select="qn:wexelfield[@isdeleted = '0']">
            <xsl:sort select="@name"/>
            <tr><th><xsl:value-of select="@name"/></th><td><xsl:call-template name="level"><xsl:with-param name="items" select="@appliestoitems"/></xsl:call-template></td><td><xsl:value-of select="@defaultvalue"/></td></tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">No custom fields have been defined.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:formulas" mode="content">
    <h1>Formulas</h1>
    <xsl:choose>
      <xsl:when test="qn:formula[@isdeleted = '0']">
        <table>
          <xsl:for-each select="qn:formula[@isdeleted = '0']">
            <xsl:sort select="@name"/>
            <tr><th><xsl:value-of select="@name"/></th><td class="formula"><xsl:value-of select="@formula"/></td></tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">No formulas have been defined.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:wexelfield" mode="content">
    <h1><xsl:value-of select="@name"/></h1>
    <table>
      <tr><th>Applies To</th><td><xsl:call-template name="level"><xsl:with-param name="items" select="@appliestoitems"/></xsl:call-template></td></tr>
      <tr><th>Default Value</th><td><xsl:value-of select="@defaultvalue"/></td></tr>
      <tr><th>Description</th><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
      <tr><th>Values Entered</th><td><xsl:value-of select="count(qn:bidder/qn:data[not(@deleted)])"/></td></tr>
    </table>
  </xsl:template>

  <xsl:template match="qn:formula" mode="content">
    <h1><xsl:value-of select="@name"/></h1>
    <table>
      <tr><th>Formula</th><td class="formula"><xsl:value-of select="@formula"/></td></tr>
      <tr><th>Applies To</th><td><xsl:call-template name="level"><xsl:with-param name="items" select="@wexelformulatypeid"/></xsl:call-template></td></tr>
      <tr><th>Description</th><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
      <tr><th>Bidders</th><td>
        <xsl:for-each select="qn:bidder[qn:apply[not(@deleted)]]">
          <xsl:variable name="id" select="@eventattendeeid"/>
          <xsl:variable name="attendee" select="$GEvent/qn:attendees/qn:attendee[@eventattendeeid = $id]"/>
          <div>
            <xsl:choose>
              <xsl:when test="$attendee"><xsl:value-of select="$attendee/@companyname"/> (<xsl:value-of select="$attendee/@firstname"/><xsl:text> </xsl:text><xsl:value-of select="$attendee/@lastname"/>)</xsl:when>
              <xsl:otherwise><xsl:value-of select="$id"/></xsl:otherwise>
            </xsl:choose>
            <xsl:text>: </xsl:text><xsl:value-of select="count(qn:apply[not(@deleted)])"/>
          </div>
        </xsl:for-each>
        <xsl:if test="not(qn:bidder[qn:apply[not(@deleted)]])"><span class="empty">none</span></xsl:if>
      </td></tr>
    </table>
  </xsl:template>

  <xsl:template name="level">
    <xsl:param name="items"/>
    <xsl:choose>
      <xsl:when test="$items = '1'">Items</xsl:when>
      <xsl:otherwise>Lots</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/><br/>
        <xsl:call-template name="lines"><xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
