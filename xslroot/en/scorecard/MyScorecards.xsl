<?xml version="1.0" encoding="UTF-8"?>
<!-- A list of scorecards (qn:myscorecards or qn:allscorecards): number, name and description of
     each scorecard not deleted, each a link to its node in the same branch. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:myscorecards | qn:allscorecards">
    <xsl:variable name="list" select="."/>
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="self::qn:myscorecards">My Scorecards</xsl:when>
          <xsl:otherwise>All Scorecards</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="$list/qn:scorecard[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
        <xsl:choose>
          <xsl:when test="$items">
            <table>
              <tr><th>Number</th><th>Name</th><th>Description</th></tr>
              <xsl:for-each select="$items">
                <tr>
                  <td><xsl:value-of select="@scorecardnumber"/></td>
                  <td>
                    <xsl:call-template name="scorecard-link">
                      <xsl:with-param name="id" select="@scorecardid"/>
                      <xsl:with-param name="mine" select="number(boolean($list/self::qn:myscorecards))"/>
                      <xsl:with-param name="caption" select="@name"/>
                    </xsl:call-template>
                  </td>
                  <td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">There are no scorecards here.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
