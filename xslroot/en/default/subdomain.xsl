<?xml version="1.0" encoding="UTF-8"?>
<!-- A subdomain opened from the subdomain list, or the login subdomain. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:subdomain" mode="title">
    <xsl:choose>
      <xsl:when test="@name"><xsl:value-of select="@name"/></xsl:when>
      <xsl:otherwise>Subdomain</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:subdomain" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Subdomain</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Description</xsl:with-param><xsl:with-param name="value" select="@description"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Version</xsl:with-param><xsl:with-param name="value" select="@subdomainversion"/></xsl:call-template>
    </table>
  </xsl:template>
</xsl:stylesheet>
