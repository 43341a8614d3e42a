<?xml version="1.0" encoding="UTF-8"?>
<!-- A connection after the service answered: the subdomain and the user's way in. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:connection" mode="title"><xsl:value-of select="@name"/></xsl:template>

  <xsl:template match="qn:connection" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Server</xsl:with-param><xsl:with-param name="value" select="@server"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Subdomain</xsl:with-param><xsl:with-param name="value" select="@subdomain"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">User name</xsl:with-param><xsl:with-param name="value" select="@username"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Subdomain version</xsl:with-param><xsl:with-param name="value" select="@subdomainversion"/></xsl:call-template>
    </table>
    <xsl:if test="@received = 'false'">
      <xsl:call-template name="empty">
        <xsl:with-param name="text">Not connected yet. Expand the connection to sign in.</xsl:with-param>
      </xsl:call-template>
    </xsl:if>
    <ul class="links">
      <xsl:for-each select="qn:currentevents | qn:historicalevents | qn:projects/qn:currentevents | qn:projects/qn:historicalevents | qn:tasklist">
        <li>
          <xsl:call-template name="node-link">
            <xsl:with-param name="target">connection</xsl:with-param>
            <xsl:with-param name="context">
              <xsl:if test="parent::qn:projects">qn:projects/</xsl:if>
              <xsl:value-of select="name()"/>
            </xsl:with-param>
            <xsl:with-param name="text">
              <xsl:choose>
                <xsl:when test="self::qn:currentevents">Current Projects</xsl:when>
                <xsl:when test="self::qn:historicalevents">Historical Projects</xsl:when>
                <xsl:otherwise>Task List</xsl:otherwise>
              </xsl:choose>
            </xsl:with-param>
          </xsl:call-template>
        </li>
      </xsl:for-each>
    </ul>
  </xsl:template>
</xsl:stylesheet>
