<?xml version="1.0" encoding="UTF-8"?>
<!-- One attachment of a project. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:attachment" mode="title"><xsl:value-of select="@name"/></xsl:template>

  <xsl:template match="qn:attachment" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">File</xsl:with-param><xsl:with-param name="value" select="@filename"/></xsl:call-template>
      <tr><th>Published</th><td><xsl:call-template name="yes-no"><xsl:with-param name="value" select="@ispublished"/></xsl:call-template></td></tr>
    </table>
  </xsl:template>
</xsl:stylesheet>
