<?xml version="1.0" encoding="UTF-8"?>
<!-- The award model in GNU MathProg, shared by the three model builders. Applied to the scenario
     node (qn:scenario) with GEvent (the run's event data) and GScenarioRoot (the scenario node).
     Every kept item-group entry (set I, labels "I" + boitemgroupitemid) is awarded in full to the
     bidders (set B, labels "B" + eventattendeeid) at the adjusted unit prices, within each
     bidder's capacity and where the bidder can ship. The client fills the matrices in for the
     placeholders. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:param name="GEvent"/>
  <xsl:param name="GScenarioRoot"/>

  <xsl:variable name="crlf" select="'&#13;&#10;'"/>
  <xsl:variable name="custom" select="$GScenarioRoot/op:scenario/op:constraints/op:constraint[@constrainttypeid = '0']"/>
  <!-- The constraint types this model builds, as "|type|". A scenario holding any other type is
       refused with a message naming the constraint and its type: a constraint left out of the
       model would make its result read as optimal for rules it never obeyed. -->
  <xsl:variable name="modelledtypes" select="'|0|1|2|3|5|8|'"/>

  <xsl:template name="refuseunmodelled">
    <xsl:for-each select="$GScenarioRoot/op:scenario/op:constraints/op:constraint">
      <xsl:variable name="type">
        <xsl:choose>
          <xsl:when test="string(@constrainttypeid) = ''">1</xsl:when>
          <xsl:otherwise><xsl:value-of select="@constrainttypeid"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:if test="not(contains($modelledtypes, concat('|', $type, '|')))">
        <xsl:variable name="typename">
          <xsl:choose>
            <xsl:when test="$type = '1'">allocation</xsl:when>
            <xsl:when test="$type = '2'">limit</xsl:when>
            <xsl:when test="$type = '3'">qualitative</xsl:when>
            <xsl:when test="$type = '5'">exclusion</xsl:when>
            <xsl:when test="$type = '8'">discount</xsl:when>
            <xsl:when test="$type = '0'">custom</xsl:when>
            <xsl:otherwise>unknown</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:message terminate="yes">
          <xsl:value-of select="concat('The constraint &quot;', @name, '&quot; is of type ', $type, ' (', $typename,
                                       '), which the installed model builder does not model.')"/>
        </xsl:message>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <xsl:include href="modelbuilderconstraints.xsl"/>

  <xsl:template name="awardmodel">
    <xsl:param name="title"/>
    <xsl:param name="withfreight" select="false()"/>
    <xsl:call-template name="refuseunmodelled"/>
    <xsl:value-of select="concat('/* ', $title, ': ', normalize-space(translate(@name, '*/', '  ')), ' */', $crlf)"/>
    <xsl:value-of select="concat('/* Output file: &lt;!FileName!&gt; */', $crlf)"/>
    <xsl:value-of select="concat('set I;', $crlf, 'set B;', $crlf)"/>
    <xsl:value-of select="concat('param Quantity{I} >= 0;', $crlf)"/>
    <xsl:value-of select="concat('param AdjustedBid{I, B};', $crlf)"/>
    <xsl:value-of select="concat('param Capacity{I, B} >= 0;', $crlf)"/>
    <xsl:value-of select="concat('param FreightBid{I, B};', $crlf)"/>
    <xsl:value-of select="concat('param CanShip{I, B} binary;', $crlf)"/>
    <xsl:value-of select="concat('var AVolumeAwarded{I, B} >= 0;', $crlf)"/>
    <!-- The discounts and fixed costs of discount constraints enter the cost as one variable
         each, defined with the rules below. -->
    <xsl:call-template name="discountvariables"/>
    <xsl:choose>
      <xsl:when test="$withfreight">
        <xsl:value-of select="'minimize TotalCost: sum{i in I, b in B} (AdjustedBid[i, b] + FreightBid[i, b]) * AVolumeAwarded[i, b]'"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="'minimize TotalCost: sum{i in I, b in B} AdjustedBid[i, b] * AVolumeAwarded[i, b]'"/>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:call-template name="discountterms"/>
    <xsl:value-of select="concat(';', $crlf)"/>
    <xsl:value-of select="concat('s.t. Demand{i in I}: sum{b in B} AVolumeAwarded[i, b] = Quantity[i];', $crlf)"/>
    <!-- An entry that no bidder bid on is open to every bidder that can ship it, at the
         placeholder price of its cells (above every real bid), so that it does not make the
         whole scenario infeasible. -->
    <xsl:value-of select="concat('s.t. Supply{i in I, b in B}: AVolumeAwarded[i, b] &lt;= ',
                                 '(if sum{c in B} Capacity[i, c] &gt; 0 then Capacity[i, b] else Quantity[i]) * CanShip[i, b];', $crlf)"/>
    <xsl:call-template name="ruleconstraints"/>
    <xsl:for-each select="$custom[@constraint != '']">
      <xsl:value-of select="concat(@constraint, $crlf)"/>
    </xsl:for-each>
    <xsl:value-of select="concat('data;', $crlf, 'set I :=')"/>
    <xsl:for-each select="$GEvent/op:itemgroups//op:itemgroupitem">
      <xsl:value-of select="concat(' I', @boitemgroupitemid)"/>
    </xsl:for-each>
    <xsl:value-of select="concat(';', $crlf, 'set B :=')"/>
    <xsl:for-each select="$GEvent/op:bidders/op:bidder">
      <xsl:value-of select="concat(' B', @eventattendeeid)"/>
    </xsl:for-each>
    <xsl:value-of select="concat(';', $crlf, 'param Quantity :=')"/>
    <xsl:for-each select="$GEvent/op:itemgroups//op:itemgroupitem">
      <xsl:value-of select="concat(' I', @boitemgroupitemid, ' ', @quantity)"/>
    </xsl:for-each>
    <xsl:value-of select="concat(';', $crlf)"/>
    <xsl:value-of select="concat('param AdjustedBid :&lt;!AdjustedBidData!&gt;;', $crlf)"/>
    <xsl:value-of select="concat('param Capacity :&lt;!CapacityData!&gt;;', $crlf)"/>
    <xsl:value-of select="concat('param FreightBid :&lt;!FreightBidData!&gt;;', $crlf)"/>
    <xsl:value-of select="concat('param CanShip :&lt;!CanShipData!&gt;;', $crlf)"/>
    <xsl:for-each select="$custom[@data != '']">
      <xsl:value-of select="concat(@data, $crlf)"/>
    </xsl:for-each>
    <xsl:value-of select="concat('end;', $crlf)"/>
  </xsl:template>
</xsl:stylesheet>
