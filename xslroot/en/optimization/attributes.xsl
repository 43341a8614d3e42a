<?xml version="1.0" encoding="UTF-8"?>
<!-- The attributes of a scenario, or one of them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title">
    <xsl:choose>
      <xsl:when test="self::op:attribute"><xsl:value-of select="@name"/></xsl:when>
      <xsl:otherwise>Attributes</xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="attributes" select="self::op:attribute | op:attribute"/>
    <xsl:choose>
      <xsl:when test="$attributes">
        <table class="list">
          <tr><th>Attribute</th><th>Applies to</th><th class="number">Members</th></tr>
          <xsl:for-each select="$attributes">
            <tr>
              <td><a href="#" onclick="return qnAction('ActionEditAttributeWeb', '{@attributeid}')"><xsl:value-of select="@name"/></a></td>
              <td>
                <xsl:choose>
                  <xsl:when test="@attributetypeid = 0">Bidders</xsl:when>
                  <xsl:when test="@attributetypeid = 1">Item groups</xsl:when>
                  <xsl:when test="@attributetypeid = 2">Items</xsl:when>
                  <xsl:otherwise>Individual items</xsl:otherwise>
                </xsl:choose>
              </td>
              <td class="number"><xsl:value-of select="count(*)"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">There are no attributes here.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
