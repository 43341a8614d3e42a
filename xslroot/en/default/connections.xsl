<?xml version="1.0" encoding="UTF-8"?>
<!-- The list of the saved connections. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:connections" mode="title">Bidvane Server Connections</xsl:template>

  <xsl:template match="qn:connections" mode="content">
    <xsl:choose>
      <xsl:when test="qn:connection">
        <table class="list">
          <tr><th>Connection</th><th>Server</th><th>Subdomain</th><th>User</th></tr>
          <xsl:for-each select="qn:connection">
            <tr>
              <td>
                <xsl:choose>
                  <xsl:when test="not(contains(@name, &quot;'&quot;) or contains(@name, '\'))">
                    <!-- The data is a script string: its quotes are escaped. -->
                    <xsl:call-template name="node-link">
                      <xsl:with-param name="target">connections</xsl:with-param>
                      <xsl:with-param name="context" select="concat('qn:connection[@name=', &quot;\'&quot;, @name, &quot;\'&quot;, ']')"/>
                      <xsl:with-param name="text" select="@name"/>
                    </xsl:call-template>
                  </xsl:when>
                  <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
                </xsl:choose>
              </td>
              <td><xsl:value-of select="@server"/></td>
              <td><xsl:value-of select="@subdomain"/></td>
              <td><xsl:value-of select="@username"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty">
          <xsl:with-param name="text">There are no connections yet.</xsl:with-param>
        </xsl:call-template>
        <p><a href="#" onclick="return qnAction('ActionCreateConnection', '')">Create a new connection</a></p>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
