<?xml version="1.0" encoding="UTF-8"?>
<!-- One lot. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:lot" mode="title"><xsl:value-of select="concat(@lotid, ': ', @name)"/></xsl:template>

  <xsl:template match="qn:lot" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Lot</xsl:with-param><xsl:with-param name="value" select="@lotid"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Description</xsl:with-param><xsl:with-param name="value" select="@description"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Quantity</xsl:with-param><xsl:with-param name="value" select="@quantity"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Unit</xsl:with-param><xsl:with-param name="value" select="@unit"/></xsl:call-template>
    </table>
    <xsl:if test="qn:item">
      <table class="list">
        <tr><th>Item</th><th>Quantity</th></tr>
        <xsl:for-each select="qn:item">
          <tr><td><xsl:value-of select="@name"/></td><td><xsl:value-of select="@quantity"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
