<?xml version="1.0" encoding="UTF-8"?>
<!-- The project wizard's preview of the lot group, lot or item selected in its lots tree. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:import href="common.xsl"/>
  <!-- The wizard's preview has no trail of tree nodes above it. -->
  <xsl:param name="TopNavigation" select="/.."/>

  <xsl:template match="qn:lotgroups" mode="title">Lots and Items</xsl:template>
  <xsl:template match="qn:lotgroups" mode="content">
    <p>Select a lot group, lot or item to see its details.</p>
  </xsl:template>

  <xsl:template match="qn:lotgroup" mode="title">
    <xsl:value-of select="normalize-space(concat('Lot Group ', @lotgroupid, ' ', @name))"/>
  </xsl:template>
  <xsl:template match="qn:lotgroup" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Start</xsl:with-param><xsl:with-param name="value" select="@starttime"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">End</xsl:with-param><xsl:with-param name="value" select="@endtime"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Lots</xsl:with-param><xsl:with-param name="value" select="count(qn:lot)"/></xsl:call-template>
    </table>
    <xsl:if test="qn:lot">
      <table class="list">
        <tr><th>Lot</th><th>Name</th><th>Items</th></tr>
        <xsl:for-each select="qn:lot">
          <tr><td><xsl:value-of select="@lotid"/></td><td><xsl:value-of select="@name"/></td><td><xsl:value-of select="count(qn:items/qn:item)"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="qn:lot" mode="title"><xsl:value-of select="concat('Lot ', @lotid, ': ', @name)"/></xsl:template>
  <xsl:template match="qn:lot" mode="content">
    <table class="properties">
      <xsl:call-template name="row">
        <xsl:with-param name="label">Type</xsl:with-param>
        <xsl:with-param name="value">
          <xsl:choose>
            <xsl:when test="@lottypeid = 2">ItemBid</xsl:when>
            <xsl:when test="@lottypeid = 3">Pakkor</xsl:when>
            <xsl:when test="@lottypeid = 4">Lumora</xsl:when>
            <xsl:otherwise>Standard</xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Description</xsl:with-param><xsl:with-param name="value" select="@description"/></xsl:call-template>
    </table>
    <xsl:if test="qn:items/qn:item">
      <table class="list">
        <tr><th>Item</th><th>Name</th><th>Quantity</th></tr>
        <xsl:for-each select="qn:items/qn:item">
          <tr><td><xsl:value-of select="@itemid"/></td><td><xsl:value-of select="@name"/></td><td><xsl:value-of select="@quantity"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="qn:item" mode="title"><xsl:value-of select="concat('Item ', @itemid, ': ', @name)"/></xsl:template>
  <xsl:template match="qn:item" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Part Number</xsl:with-param><xsl:with-param name="value" select="@partnumber"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Description</xsl:with-param><xsl:with-param name="value" select="@description"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Quantity</xsl:with-param><xsl:with-param name="value" select="@quantity"/></xsl:call-template>
    </table>
  </xsl:template>
</xsl:stylesheet>
