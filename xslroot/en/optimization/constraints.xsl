<?xml version="1.0" encoding="UTF-8"?>
<!-- The constraints of a scenario (all, one type, or one). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title">
    <xsl:choose>
      <xsl:when test="self::op:constraint"><xsl:value-of select="@name"/></xsl:when>
      <xsl:otherwise>Constraints</xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:call-template name="constraint-list">
      <xsl:with-param name="constraints" select="self::op:constraint | op:constraint"/>
    </xsl:call-template>
  </xsl:template>
  <xsl:template name="constraint-list">
    <xsl:param name="constraints"/>
    <xsl:choose>
      <xsl:when test="$constraints">
        <table class="list">
          <tr><th>Constraint</th><th>Type</th><th>Details</th></tr>
          <xsl:for-each select="$constraints">
            <tr>
              <td><a href="#" onclick="return qnAction('ActionEditConstraintWeb', '{@constraintid}')"><xsl:value-of select="@name"/></a></td>
              <td><xsl:call-template name="constraint-type"><xsl:with-param name="type" select="@constrainttypeid"/></xsl:call-template></td>
              <td>
                <xsl:for-each select="op:allocation">
                  <xsl:value-of select="concat(@percent, ' % to ')"/>
                  <xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template>
                  <xsl:text> </xsl:text>
                </xsl:for-each>
                <xsl:if test="@maxbidders"><xsl:value-of select="concat('At most ', @maxbidders, ' bidders')"/></xsl:if>
                <xsl:if test="@constrainttypeid = '3'">
                  <xsl:variable name="field" select="$GEvent/op:customfields/op:customfield[@bocustomfieldid = current()/@bocustomfieldid]/@name"/>
                  <xsl:value-of select="concat(@thresholdtype, ' ', $field)"/>
                  <xsl:if test="string(@minimum) != ''"><xsl:value-of select="concat(', at least ', @minimum)"/></xsl:if>
                  <xsl:if test="string(@maximum) != ''"><xsl:value-of select="concat(', at most ', @maximum)"/></xsl:if>
                </xsl:if>
                <xsl:for-each select="op:factor">
                  <xsl:if test="position() &gt; 1">; </xsl:if>
                  <xsl:if test="number(@discountamount) != 0">
                    <xsl:value-of select="@discountamount"/>
                    <xsl:choose>
                      <xsl:when test="@discountunits = 'money'"> (money)</xsl:when>
                      <xsl:otherwise> %</xsl:otherwise>
                    </xsl:choose>
                  </xsl:if>
                  <xsl:if test="number(@minimum) &gt; 0">
                    <xsl:value-of select="concat(' from ', @minimum)"/>
                    <xsl:choose>
                      <xsl:when test="@minimumunits = 'money'"> of award value</xsl:when>
                      <xsl:otherwise> units</xsl:otherwise>
                    </xsl:choose>
                  </xsl:if>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">There are no constraints here.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
