<?xml version="1.0" encoding="UTF-8"?>
<!-- Per bidder: the entries won, the spend and its share of the total. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Solution Overview Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:call-template name="solution-facts"><xsl:with-param name="solution" select="$solution"/></xsl:call-template>
    <xsl:variable name="awards" select="$solution/op:award"/>
    <xsl:if test="$awards">
      <xsl:variable name="total"><xsl:call-template name="award-total"><xsl:with-param name="awards" select="$awards"/></xsl:call-template></xsl:variable>
      <h2>Spend by bidder</h2>
      <table class="list">
        <tr><th>Bidder</th><th class="number">Entries won</th><th class="number">Spend</th><th class="number">Share</th></tr>
        <xsl:for-each select="$GEvent/op:attendees/op:attendee[@eventattendeeid = $awards/@eventattendeeid]">
          <xsl:variable name="mine" select="$awards[@eventattendeeid = current()/@eventattendeeid]"/>
          <xsl:variable name="spend"><xsl:call-template name="award-total"><xsl:with-param name="awards" select="$mine"/></xsl:call-template></xsl:variable>
          <tr>
            <td><xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template></td>
            <td class="number"><xsl:value-of select="count($mine)"/></td>
            <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$spend"/></xsl:call-template></td>
            <td class="number"><xsl:call-template name="percent"><xsl:with-param name="part" select="$spend"/><xsl:with-param name="whole" select="$total"/></xsl:call-template></td>
          </tr>
        </xsl:for-each>
        <tr class="total"><td>Total</td><td class="number"><xsl:value-of select="count($awards)"/></td>
          <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$total"/></xsl:call-template></td><td class="number">100.0%</td></tr>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
