<?xml version="1.0" encoding="UTF-8"?>
<!-- One attendee of a project. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:attendee" mode="title">
    <xsl:value-of select="normalize-space(concat(@firstname, ' ', @lastname))"/>
  </xsl:template>

  <xsl:template match="qn:attendee" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">First name</xsl:with-param><xsl:with-param name="value" select="@firstname"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Last name</xsl:with-param><xsl:with-param name="value" select="@lastname"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Company</xsl:with-param><xsl:with-param name="value" select="@companyname"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">E-mail</xsl:with-param><xsl:with-param name="value" select="@email"/></xsl:call-template>
      <tr><th>Enabled</th><td><xsl:call-template name="yes-no"><xsl:with-param name="value" select="@isenabled"/></xsl:call-template></td></tr>
    </table>
  </xsl:template>
</xsl:stylesheet>
