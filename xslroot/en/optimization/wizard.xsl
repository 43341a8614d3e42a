<?xml version="1.0" encoding="UTF-8"?>
<!-- The summary page of the scenario wizard's trees: the selected node's element with GEvent
     (the model), GScenario (the scenario's op:scenario being edited) and GNodeType (the node's
     kind in its tree: items 0 all types, 1 all groups, 2 group, 3 item, 4 individual item;
     constraints 0 root, 1/2/3/8/5 categories, 9 to 13 constraints; adjustments 0 root, 1 one). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>

  <xsl:param name="GScenario" select="/.."/>
  <xsl:param name="GNodeType" select="'0'"/>

  <xsl:variable name="excluded" select="$GScenario/op:excludeitems/op:excludeitem/@boitemgroupitemid"/>

  <xsl:template match="*" mode="title">
    <xsl:choose>
      <xsl:when test="self::op:itemgroups">All Item Groups</xsl:when>
      <xsl:when test="self::op:items">All Item Types</xsl:when>
      <xsl:when test="self::op:itemgroup or self::op:item"><xsl:value-of select="concat(@id, '. ', @name)"/></xsl:when>
      <xsl:when test="self::op:itemgroupitem">
        <xsl:variable name="item" select="$GEvent/op:items/op:item[@boitemid = current()/@boitemid]"/>
        <xsl:value-of select="concat($item/@id, '. ', $item/@name)"/>
      </xsl:when>
      <xsl:when test="self::op:constraint or self::op:adjustment"><xsl:value-of select="@name"/></xsl:when>
      <xsl:when test="self::op:adjustments">Adjustments</xsl:when>
      <xsl:when test="$GNodeType = '1'">Allocation Constraints</xsl:when>
      <xsl:when test="$GNodeType = '2'">Limit Constraints</xsl:when>
      <xsl:when test="$GNodeType = '3'">Qualitative Constraints</xsl:when>
      <xsl:when test="$GNodeType = '8'">Discount Constraints</xsl:when>
      <xsl:when test="$GNodeType = '5'">Exclusion Constraints</xsl:when>
      <xsl:otherwise>Constraints</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="*" mode="content">
    <xsl:choose>
      <xsl:when test="self::op:itemgroups or self::op:items or self::op:itemgroup or self::op:item">
        <xsl:variable name="entries" select="self::op:itemgroups//op:itemgroupitem | self::op:itemgroup//op:itemgroupitem
            | $GEvent/op:itemgroups//op:itemgroupitem[@boitemid = current()[self::op:item]/@boitemid]
            | self::op:items/../op:itemgroups//op:itemgroupitem"/>
        <p>
          <xsl:value-of select="count($entries[not(@boitemgroupitemid = $excluded)])"/> of
          <xsl:value-of select="count($entries)"/> individual items are included in this scenario.
        </p>
        <xsl:call-template name="entries"><xsl:with-param name="entries" select="$entries"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="self::op:itemgroupitem">
        <table class="list">
          <tr><th>Item Group</th><td><xsl:value-of select="concat(../@id, '. ', ../@name)"/></td></tr>
          <tr><th>Quantity</th><td class="number"><xsl:value-of select="@quantity"/></td></tr>
          <tr><th>Included</th><td><xsl:choose><xsl:when test="@boitemgroupitemid = $excluded">No</xsl:when><xsl:otherwise>Yes</xsl:otherwise></xsl:choose></td></tr>
        </table>
      </xsl:when>
      <xsl:when test="self::op:constraint">
        <table class="list">
          <tr><th>Name</th><td><xsl:value-of select="@name"/></td></tr>
          <tr><th>Description</th><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
        </table>
      </xsl:when>
      <xsl:when test="self::op:adjustment">
        <table class="list">
          <tr><th>Name</th><td><xsl:value-of select="@name"/></td></tr>
          <tr><th>Amount</th><td class="number"><xsl:value-of select="@adjustment"/><xsl:value-of select="@amount"/></td></tr>
          <tr><th>Units</th><td><xsl:value-of select="@adjustmentunits"/><xsl:value-of select="@units"/></td></tr>
        </table>
      </xsl:when>
      <xsl:when test="self::op:adjustments">
        <xsl:call-template name="names">
          <xsl:with-param name="list" select="op:adjustment"/>
          <xsl:with-param name="none">There are no adjustments in this scenario.</xsl:with-param>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$GNodeType = '0'">
        <xsl:call-template name="names">
          <xsl:with-param name="list" select="op:constraint"/>
          <xsl:with-param name="none">There are no constraints in this scenario.</xsl:with-param>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="names">
          <xsl:with-param name="list" select="op:constraint[@constrainttypeid = $GNodeType]"/>
          <xsl:with-param name="none">There are no constraints of this kind in this scenario.</xsl:with-param>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="entries">
    <xsl:param name="entries"/>
    <xsl:if test="$entries">
      <table class="list">
        <tr><th>Item Group</th><th>Item</th><th class="number">Quantity</th><th>Included</th></tr>
        <xsl:for-each select="$entries">
          <xsl:variable name="item" select="$GEvent/op:items/op:item[@boitemid = current()/@boitemid]"/>
          <tr>
            <td><xsl:value-of select="concat(../@id, '. ', ../@name)"/></td>
            <td><xsl:value-of select="concat($item/@id, '. ', $item/@name)"/></td>
            <td class="number"><xsl:value-of select="@quantity"/></td>
            <td><xsl:choose><xsl:when test="@boitemgroupitemid = $excluded">No</xsl:when><xsl:otherwise>Yes</xsl:otherwise></xsl:choose></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="names">
    <xsl:param name="list"/>
    <xsl:param name="none"/>
    <xsl:choose>
      <xsl:when test="$list">
        <ul><xsl:for-each select="$list"><li><xsl:value-of select="@name"/></li></xsl:for-each></ul>
      </xsl:when>
      <xsl:otherwise><p class="note"><xsl:value-of select="$none"/></p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
