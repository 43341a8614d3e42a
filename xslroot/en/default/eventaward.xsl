<?xml version="1.0" encoding="UTF-8"?>
<!-- The award of a project: savings against the projection. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:param name="GEvent"/>

  <xsl:template match="qn:eventaward" mode="title">Award</xsl:template>

  <xsl:template match="qn:eventaward" mode="content">
    <xsl:variable name="event" select="$GEvent/descendant-or-self::qn:event[1]"/>
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Project</xsl:with-param><xsl:with-param name="value" select="$event/@name"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Projected savings</xsl:with-param><xsl:with-param name="value" select="$event/@projectedsavings"/><xsl:with-param name="currency" select="$event"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Implemented savings</xsl:with-param><xsl:with-param name="value" select="$event/@implementedsavings"/><xsl:with-param name="currency" select="$event"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Variance</xsl:with-param><xsl:with-param name="value" select="$event/@savingsvariance"/><xsl:with-param name="currency" select="$event"/></xsl:call-template>
    </table>
  </xsl:template>
</xsl:stylesheet>
