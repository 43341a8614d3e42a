<?xml version="1.0" encoding="UTF-8"?>
<!-- The suppliers a scorecard rates (qn:scorecardsubjects). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:scorecardsubjects">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Subjects</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="qn:scorecardsubject[not(@isdeleted = '1')]"/>
        <xsl:choose>
          <xsl:when test="$items">
            <table>
              <tr><th>Subject</th></tr>
              <xsl:for-each select="$items"><tr><td><xsl:value-of select="@name"/></td></tr></xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">The scorecard has no subjects.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
