<?xml version="1.0" encoding="UTF-8"?>
<!-- Per item group: the cost of its awards, their original cost, the savings and the bidders. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Item Group Award Overview Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="awards" select="$solution/op:award"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><p class="note">This scenario has no award yet.  Run it to see its award.</p></xsl:when>
      <xsl:otherwise>
        <table class="list">
          <tr><th>Item group</th><th class="number">Entries</th><th class="number">Cost</th><th class="number">Original cost</th><th class="number">Savings</th><th>Bidders</th></tr>
          <xsl:for-each select="$GEvent/op:itemgroups/op:itemgroup">
            <xsl:variable name="mine" select="$awards[@boitemgroupitemid = current()/op:itemgroupitem/@boitemgroupitemid]"/>
            <xsl:variable name="cost"><xsl:call-template name="award-total"><xsl:with-param name="awards" select="$mine"/></xsl:call-template></xsl:variable>
            <xsl:variable name="priced"><xsl:call-template name="priced-cost"><xsl:with-param name="awards" select="$mine"/></xsl:call-template></xsl:variable>
            <xsl:variable name="original"><xsl:call-template name="original-total"><xsl:with-param name="awards" select="$mine"/></xsl:call-template></xsl:variable>
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td class="number"><xsl:value-of select="count(op:itemgroupitem)"/></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$cost"/></xsl:call-template></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$original"/></xsl:call-template></td>
              <td class="number saving"><xsl:call-template name="money"><xsl:with-param name="value" select="$original - $priced"/></xsl:call-template></td>
              <td>
                <xsl:for-each select="$mine[not(@eventattendeeid = preceding-sibling::op:award[@boitemgroupitemid = current()/op:itemgroupitem/@boitemgroupitemid]/@eventattendeeid)]">
                  <xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template>
                  <xsl:text> </xsl:text>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
