<?xml version="1.0" encoding="UTF-8"?>
<!-- One document of a project. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:document" mode="title"><xsl:value-of select="@name"/></xsl:template>

  <xsl:template match="qn:document" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Description</xsl:with-param><xsl:with-param name="value" select="@description"/></xsl:call-template>
    </table>
  </xsl:template>
</xsl:stylesheet>
