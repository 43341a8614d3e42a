<?xml version="1.0" encoding="UTF-8"?>
<!-- Per awarded entry: the original unit price beside the awarded one and the saving per unit. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Original Price Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="awards" select="$solution/op:award"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><p class="note">This scenario has no award yet.  Run it to see its award.</p></xsl:when>
      <xsl:otherwise>
        <table class="list">
          <tr><th>Item group</th><th>Item</th><th class="number">Original price</th><th class="number">Awarded price</th><th class="number">Saving per unit</th><th class="number">Saving</th></tr>
          <xsl:for-each select="$awards">
            <xsl:variable name="entry" select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemgroupitemid = current()/@boitemgroupitemid]"/>
            <xsl:variable name="price"><xsl:call-template name="original-price"><xsl:with-param name="entry" select="$entry"/></xsl:call-template></xsl:variable>
            <tr>
              <td><xsl:value-of select="$entry/../@name"/></td>
              <td><xsl:value-of select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]/@name"/></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$price"/></xsl:call-template></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="@bidamount"/></xsl:call-template></td>
              <xsl:choose>
                <xsl:when test="string(number($price)) != 'NaN'">
                  <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$price - @bidamount"/></xsl:call-template></td>
                  <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="($price - @bidamount) * @quantity"/></xsl:call-template></td>
                </xsl:when>
                <xsl:otherwise><td class="number">-</td><td class="number">-</td></xsl:otherwise>
              </xsl:choose>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
