<?xml version="1.0" encoding="UTF-8"?>
<!-- The freight bids of the model's carriers by item group and bracket, for freight scenarios. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Freight Bracket Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:choose>
      <xsl:when test="$GEvent/op:freightbids/op:freightbid">
        <table class="list">
          <tr><th>Carrier</th><th>Freight sheet</th><th>Item group</th><th class="number">From</th><th class="number">Rate</th></tr>
          <xsl:for-each select="$GEvent/op:freightbids/op:freightbid/op:freightbracketbid">
            <xsl:variable name="sheet" select="$GEvent/op:freightsheets/op:freightsheet[@bofreightsheetid = current()/../@bofreightsheetid]"/>
            <tr>
              <td><xsl:call-template name="bidder-name"><xsl:with-param name="id" select="../@eventattendeeid"/></xsl:call-template></td>
              <td><xsl:value-of select="$sheet/@name"/></td>
              <td><xsl:value-of select="$GEvent/op:itemgroups/op:itemgroup[@boitemgroupid = current()/@boitemgroupid]/@name"/></td>
              <td class="number"><xsl:value-of select="$sheet//op:freightbracket[@bofreightsheetbracketid = current()/@bofreightsheetbracketid]/@minimum"/></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="@bidamount"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">There are no freight bids in this model.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
