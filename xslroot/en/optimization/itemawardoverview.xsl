<?xml version="1.0" encoding="UTF-8"?>
<!-- Per item: the quantity awarded over its entries, the cost and who won it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Item Award Overview Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="awards" select="$solution/op:award"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><p class="note">This scenario has no award yet.  Run it to see its award.</p></xsl:when>
      <xsl:otherwise>
        <table class="list">
          <tr><th>Item</th><th>Part number</th><th class="number">Quantity awarded</th><th class="number">Cost</th><th class="number">Average unit price</th></tr>
          <xsl:for-each select="$GEvent/op:items/op:item">
            <xsl:variable name="entries" select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemid = current()/@boitemid]"/>
            <xsl:variable name="mine" select="$awards[@boitemgroupitemid = $entries/@boitemgroupitemid]"/>
            <xsl:variable name="cost"><xsl:call-template name="award-total"><xsl:with-param name="awards" select="$mine"/></xsl:call-template></xsl:variable>
            <xsl:variable name="quantity" select="sum($mine/@quantity)"/>
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="@partnumber"/></td>
              <td class="number"><xsl:value-of select="format-number($quantity, '#,##0.##')"/></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$cost"/></xsl:call-template></td>
              <td class="number">
                <xsl:choose>
                  <xsl:when test="$quantity &gt; 0"><xsl:call-template name="money"><xsl:with-param name="value" select="$cost div $quantity"/></xsl:call-template></xsl:when>
                  <xsl:otherwise>-</xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
