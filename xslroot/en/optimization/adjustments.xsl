<?xml version="1.0" encoding="UTF-8"?>
<!-- The adjustments of a scenario, or one of them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title">
    <xsl:choose>
      <xsl:when test="self::op:adjustment"><xsl:value-of select="@name"/></xsl:when>
      <xsl:otherwise>Adjustments</xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="adjustments" select="self::op:adjustment | op:adjustment"/>
    <xsl:choose>
      <xsl:when test="$adjustments">
        <table class="list">
          <tr><th>Adjustment</th><th class="number">Amount</th><th>Units</th></tr>
          <xsl:for-each select="$adjustments">
            <tr>
              <td><a href="#" onclick="return qnAction('ActionEditAdjustmentWeb', '{@adjustmentid}')"><xsl:value-of select="@name"/></a></td>
              <td class="number">
                <xsl:choose>
                  <xsl:when test="string(@units) != 'money' and string(@percent) != ''"><xsl:value-of select="@percent"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="@amount"/></xsl:otherwise>
                </xsl:choose>
              </td>
              <td>
                <xsl:choose>
                  <xsl:when test="@units = 'money'">exact bid amount</xsl:when>
                  <xsl:otherwise>percent</xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">There are no adjustments here.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
