<?xml version="1.0" encoding="UTF-8"?>
<!-- Report: the attendees of a project with their companies. Input: the project's data. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="../common.xsl"/>

  <xsl:template match="qn:event | qn:rfi" mode="title">
    <xsl:value-of select="concat('Attendee List: ', @eventid, ' ', @name)"/>
  </xsl:template>

  <xsl:template match="qn:event | qn:rfi" mode="content">
    <table class="list">
      <tr><th>Name</th><th>Company</th><th>Enabled</th></tr>
      <xsl:for-each select="qn:attendees/qn:attendee">
        <xsl:sort select="@companyname"/>
        <tr>
          <td><xsl:value-of select="normalize-space(concat(@firstname, ' ', @lastname))"/></td>
          <td><xsl:value-of select="@companyname"/></td>
          <td><xsl:call-template name="yes-no"><xsl:with-param name="value" select="@isenabled"/></xsl:call-template></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
