<?xml version="1.0" encoding="UTF-8"?>
<!-- The people who evaluate with a scorecard (qn:scorecardattendees), and the link that writes to them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:scorecardattendees">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Attendees</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="qn:scorecardattendee[not(@isdeleted = '1')]"/>
        <xsl:choose>
          <xsl:when test="$items">
            <table>
              <tr><th>Name</th><th>Company</th><th>E-mail</th></tr>
              <xsl:for-each select="$items">
                <tr>
                  <td><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></td>
                  <td><xsl:value-of select="@companyname"/></td>
                  <td><xsl:value-of select="@email"/></td>
                </tr>
              </xsl:for-each>
            </table>
            <p><a href="javascript:void(0)" onclick="return runAction('ActionEmailAttendees', '');">E-mail the attendees</a></p>
          </xsl:when>
          <xsl:otherwise><p class="none">The scorecard has no attendees.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
