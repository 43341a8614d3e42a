<?xml version="1.0" encoding="UTF-8"?>
<!-- Each attendee's best bid on each lot of a project (qn:event) as CSV for a spreadsheet: a
     header line, then one line per lot and bidder, lots in project order, bidders in attendee
     order. The best bid is the lowest amount; a bid without an amount (a sealed project) still
     shows its date. Every cell is quoted with inner quotes doubled. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="(//qn:event)[1]"/>
  </xsl:template>

  <xsl:template match="qn:event">
    <xsl:text>"Lot ID","Lot Name","Company","First Name","Last Name","Best Bid","Bid Date"&#10;</xsl:text>
    <xsl:apply-templates select="qn:lotgroups/qn:lotgroup/qn:lot"/>
  </xsl:template>

  <xsl:template match="qn:lot">
    <xsl:variable name="lot" select="."/>
    <xsl:for-each select="$lot/ancestor::qn:event[1]/qn:attendees/qn:attendee">
      <xsl:variable name="attendee" select="."/>
      <xsl:variable name="bids" select="$lot/qn:bidhistory/qn:bid[@eventattendeeid = $attendee/@eventattendeeid]"/>
      <xsl:for-each select="$bids">
        <xsl:sort select="@bidamount" data-type="number" order="ascending"/>
        <xsl:if test="position() = 1">
          <xsl:call-template name="cell"><xsl:with-param name="value" select="$lot/@lotid"/></xsl:call-template>
          <xsl:text>,</xsl:text>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="$lot/@name"/></xsl:call-template>
          <xsl:text>,</xsl:text>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="$attendee/@companyname"/></xsl:call-template>
          <xsl:text>,</xsl:text>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="$attendee/@firstname"/></xsl:call-template>
          <xsl:text>,</xsl:text>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="$attendee/@lastname"/></xsl:call-template>
          <xsl:text>,</xsl:text>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="@bidamount"/></xsl:call-template>
          <xsl:text>,</xsl:text>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="@biddatetime"/></xsl:call-template>
          <xsl:text>&#10;</xsl:text>
        </xsl:if>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="cell">
    <xsl:param name="value"/>
    <xsl:text>"</xsl:text>
    <xsl:call-template name="double-quotes"><xsl:with-param name="text" select="string($value)"/></xsl:call-template>
    <xsl:text>"</xsl:text>
  </xsl:template>

  <xsl:template name="double-quotes">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&quot;')">
        <xsl:value-of select="substring-before($text, '&quot;')"/>
        <xsl:text>""</xsl:text>
        <xsl:call-template name="double-quotes"><xsl:with-param name="text" select="substring-after($text, '&quot;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
