<?xml version="1.0" encoding="UTF-8"?>
<!-- The attendees of a project. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:attendees" mode="title">Attendees</xsl:template>

  <xsl:template match="qn:attendees" mode="content">
    <xsl:choose>
      <xsl:when test="qn:attendee">
        <table class="list">
          <tr><th>Name</th><th>Company</th><th>Enabled</th></tr>
          <xsl:for-each select="qn:attendee">
            <tr>
              <td>
                <xsl:call-template name="node-link">
                  <xsl:with-param name="target">event</xsl:with-param>
                  <xsl:with-param name="node" select="."/>
                  <xsl:with-param name="context"
                      select="concat('qn:attendees/qn:attendee[@eventattendeeid=', number(@eventattendeeid), ']')"/>
                  <xsl:with-param name="text" select="normalize-space(concat(@firstname, ' ', @lastname))"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@companyname"/></td>
              <td><xsl:call-template name="yes-no"><xsl:with-param name="value" select="@isenabled"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">This project has no attendees.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
