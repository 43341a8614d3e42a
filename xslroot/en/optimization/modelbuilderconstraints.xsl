<?xml version="1.0" encoding="UTF-8"?>
<!-- The allocation, limit, qualitative, exclusion and discount constraints of a scenario, in GNU MathProg, for the award
     model of modelbuildercommon.xsl (which includes this sheet and declares GEvent, GScenarioRoot
     and crlf). Each constraint covers the rows its item key selects and the bidders its bidder key
     selects; applyindividually splits the rows into parts (each entry, each item group, each item
     type), and the rule holds for every part on its own. Names start with "C" and the constraint's
     position, then the part's number. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2">

  <xsl:variable name="rentries" select="$GEvent/op:itemgroups//op:itemgroupitem"/>
  <xsl:variable name="rbidders" select="$GEvent/op:bidders/op:bidder"/>
  <xsl:variable name="rattributes" select="$GScenarioRoot/op:scenario/op:attributes/op:attribute"/>
  <!-- Labels are written inside single quotes; quote characters never belong to a label. -->
  <xsl:variable name="rquotes">'&quot;\</xsl:variable>

  <xsl:template name="ruleconstraints">
    <xsl:for-each select="$GScenarioRoot/op:scenario/op:constraints/op:constraint">
      <xsl:variable name="type">
        <xsl:choose>
          <xsl:when test="string(@constrainttypeid) = ''">1</xsl:when>
          <xsl:otherwise><xsl:value-of select="@constrainttypeid"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:if test="$type = '1' or $type = '2' or $type = '3' or $type = '5'">
        <xsl:call-template name="ruleparts">
          <xsl:with-param name="type" select="$type"/>
          <xsl:with-param name="name" select="concat('C', count(preceding-sibling::op:constraint))"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$type = '8'">
        <xsl:call-template name="discountconstraint">
          <xsl:with-param name="name" select="concat('C', count(preceding-sibling::op:constraint))"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- "|id|id|" of the rows the rule's item key selects (by the first key present). -->
  <xsl:template name="rowids">
    <xsl:param name="rule" select="."/>
    <xsl:text>|</xsl:text>
    <xsl:choose>
      <xsl:when test="string($rule/@boitemgroupitemid) != ''">
        <xsl:for-each select="$rentries[@boitemgroupitemid = $rule/@boitemgroupitemid]">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="string($rule/@boitemgroupid) != ''">
        <xsl:for-each select="$rentries[ancestor::op:itemgroup/@boitemgroupid = $rule/@boitemgroupid]">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="string($rule/@boitemid) != ''">
        <xsl:for-each select="$rentries[@boitemid = $rule/@boitemid]">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="string($rule/@itemgroupattributeid) != ''">
        <xsl:variable name="links" select="$rattributes[@attributetypeid = '1' and @attributeid = $rule/@itemgroupattributeid]/op:attributelink/@applicationid"/>
        <xsl:for-each select="$rentries[ancestor::op:itemgroup/@boitemgroupid = $links]">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="string($rule/@itemattributeid) != ''">
        <xsl:variable name="links" select="$rattributes[@attributetypeid = '2' and @attributeid = $rule/@itemattributeid]/op:attributelink/@applicationid"/>
        <xsl:for-each select="$rentries[@boitemid = $links]">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="string($rule/@itemgroupitemattributeid) != ''">
        <xsl:variable name="links" select="$rattributes[@attributetypeid = '3' and @attributeid = $rule/@itemgroupitemattributeid]/op:attributelink/@applicationid"/>
        <xsl:for-each select="$rentries[@boitemgroupitemid = $links]">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="$rentries">
          <xsl:value-of select="concat(@boitemgroupitemid, '|')"/>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "|id|id|" of the bidders the rule's bidder key selects; a bidder attribute also names the
       members of the bidder attributes it links. -->
  <xsl:template name="bidderids">
    <xsl:param name="rule" select="."/>
    <xsl:text>|</xsl:text>
    <xsl:choose>
      <xsl:when test="string($rule/@eventattendeeid) != ''">
        <xsl:for-each select="$rbidders[@eventattendeeid = $rule/@eventattendeeid]">
          <xsl:value-of select="concat(@eventattendeeid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="string($rule/@eventattendeeattributeid) != ''">
        <xsl:variable name="links">
          <xsl:text>|</xsl:text>
          <xsl:call-template name="attributebidders">
            <xsl:with-param name="attribute" select="$rattributes[@attributetypeid = '0' and @attributeid = $rule/@eventattendeeattributeid]"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:for-each select="$rbidders[contains($links, concat('|', @eventattendeeid, '|'))]">
          <xsl:value-of select="concat(@eventattendeeid, '|')"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="$rbidders">
          <xsl:value-of select="concat(@eventattendeeid, '|')"/>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "id|id|" of the members of a bidder attribute and of the child attributes it links, down
       any depth (the attribute dialog refuses cycles; the depth bound keeps a stored one finite). -->
  <xsl:template name="attributebidders">
    <xsl:param name="attribute"/>
    <xsl:param name="depth" select="0"/>
    <xsl:for-each select="$attribute/op:attributelink[string(@applicationid) != '']">
      <xsl:value-of select="concat(@applicationid, '|')"/>
    </xsl:for-each>
    <xsl:if test="$depth &lt; 16">
      <xsl:for-each select="$attribute/op:attributelink[string(@attributeid) != '']">
        <xsl:call-template name="attributebidders">
          <xsl:with-param name="attribute" select="$rattributes[@attributetypeid = '0' and @attributeid = current()/@attributeid]"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- A MathProg set of the labels: {'I501', 'I502'}; an empty one as a set that has no member. -->
  <xsl:template name="labelset">
    <xsl:param name="nodes"/>
    <xsl:param name="prefix"/>
    <xsl:param name="domain"/>
    <xsl:choose>
      <xsl:when test="count($nodes) = 0">
        <xsl:value-of select="concat('{x in ', $domain, ': 1 = 0}')"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:text>{</xsl:text>
        <xsl:for-each select="$nodes">
          <xsl:if test="position() &gt; 1">, </xsl:if>
          <xsl:value-of select="concat('&quot;', $prefix, translate(@boitemgroupitemid | @eventattendeeid, $rquotes, ''), '&quot;')"/>
        </xsl:for-each>
        <xsl:text>}</xsl:text>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The cost of one unit by the rule's bid type (absent: item bid plus freight bid). -->
  <xsl:template name="costterm">
    <xsl:param name="rule" select="."/>
    <xsl:choose>
      <xsl:when test="string($rule/@bidtype) = '0'">AdjustedBid[i, b]</xsl:when>
      <xsl:when test="string($rule/@bidtype) = '1'">FreightBid[i, b]</xsl:when>
      <xsl:otherwise>(AdjustedBid[i, b] + FreightBid[i, b])</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The rule's rows split by applyindividually into parts, each handed to the rule's kind. -->
  <xsl:template name="ruleparts">
    <xsl:param name="type"/>
    <xsl:param name="name"/>
    <xsl:variable name="rule" select="."/>
    <xsl:variable name="ids">
      <xsl:call-template name="rowids"/>
    </xsl:variable>
    <xsl:variable name="rows" select="$rentries[contains($ids, concat('|', @boitemgroupitemid, '|'))]"/>
    <xsl:variable name="mode" select="string(@applyindividually)"/>
    <xsl:choose>
      <xsl:when test="$mode = '1'">
        <xsl:for-each select="$rows">
          <xsl:call-template name="rulepart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="type" select="$type"/>
            <xsl:with-param name="name" select="concat($name, 'P', position())"/>
            <xsl:with-param name="rows" select="."/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="$mode = '2'">
        <xsl:for-each select="$GEvent/op:itemgroups//op:itemgroup[op:itemgroupitem[contains($ids, concat('|', @boitemgroupitemid, '|'))]]">
          <xsl:call-template name="rulepart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="type" select="$type"/>
            <xsl:with-param name="name" select="concat($name, 'P', position())"/>
            <xsl:with-param name="rows" select="op:itemgroupitem[contains($ids, concat('|', @boitemgroupitemid, '|'))]"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="$mode = '3'">
        <xsl:for-each select="$GEvent/op:items/op:item[@boitemid = $rows/@boitemid]">
          <xsl:call-template name="rulepart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="type" select="$type"/>
            <xsl:with-param name="name" select="concat($name, 'P', position())"/>
            <xsl:with-param name="rows" select="$rows[@boitemid = current()/@boitemid]"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="rulepart">
          <xsl:with-param name="rule" select="$rule"/>
          <xsl:with-param name="type" select="$type"/>
          <xsl:with-param name="name" select="concat($name, 'P1')"/>
          <xsl:with-param name="rows" select="$rows"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One part: its row set, then the rule of the kind over it. A part without rows binds
       nothing. -->
  <xsl:template name="rulepart">
    <xsl:param name="rule"/>
    <xsl:param name="type"/>
    <xsl:param name="name"/>
    <xsl:param name="rows"/>
    <xsl:if test="count($rows) &gt; 0">
      <xsl:value-of select="concat('set ', $name, 'R := ')"/>
      <xsl:call-template name="labelset">
        <xsl:with-param name="nodes" select="$rows"/>
        <xsl:with-param name="prefix" select="'I'"/>
        <xsl:with-param name="domain" select="'I'"/>
      </xsl:call-template>
      <xsl:value-of select="concat(';', $crlf)"/>
      <xsl:choose>
        <xsl:when test="$type = '5'">
          <xsl:call-template name="exclusionpart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="name" select="$name"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$type = '3'">
          <xsl:call-template name="qualitativepart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="name" select="$name"/>
            <xsl:with-param name="rows" select="$rows"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$type = '2'">
          <xsl:call-template name="limitpart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="name" select="$name"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="allocationpart">
            <xsl:with-param name="rule" select="$rule"/>
            <xsl:with-param name="name" select="$name"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- The bidder set of a rule or portion, declared as set <name>. -->
  <xsl:template name="bidderset">
    <xsl:param name="rule"/>
    <xsl:param name="name"/>
    <xsl:variable name="ids">
      <xsl:call-template name="bidderids">
        <xsl:with-param name="rule" select="$rule"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:value-of select="concat('set ', $name, ' := ')"/>
    <xsl:call-template name="labelset">
      <xsl:with-param name="nodes" select="$rbidders[contains($ids, concat('|', @eventattendeeid, '|'))]"/>
      <xsl:with-param name="prefix" select="'B'"/>
      <xsl:with-param name="domain" select="'B'"/>
    </xsl:call-template>
    <xsl:value-of select="concat(';', $crlf)"/>
  </xsl:template>

  <!-- Exclusion: the selected bidders get nothing of the part, or (maxbidders n) at most n of
       them get some of it. -->
  <xsl:template name="exclusionpart">
    <xsl:param name="rule"/>
    <xsl:param name="name"/>
    <xsl:call-template name="bidderset">
      <xsl:with-param name="rule" select="$rule"/>
      <xsl:with-param name="name" select="concat($name, 'S')"/>
    </xsl:call-template>
    <xsl:variable name="n" select="floor(number($rule/@maxbidders))"/>
    <xsl:choose>
      <xsl:when test="$n &gt;= 1">
        <xsl:value-of select="concat('var ', $name, 'Y{b in ', $name, 'S} binary;', $crlf)"/>
        <xsl:value-of select="concat('s.t. ', $name, 'Use{b in ', $name, 'S}: sum{i in ', $name, 'R} AVolumeAwarded[i, b] &lt;= ',
                                     '(sum{i in ', $name, 'R} Quantity[i]) * ', $name, 'Y[b];', $crlf)"/>
        <xsl:value-of select="concat('s.t. ', $name, 'Count: sum{b in ', $name, 'S} ', $name, 'Y[b] &lt;= ', $n, ';', $crlf)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="concat('s.t. ', $name, 'Excluded{i in ', $name, 'R, b in ', $name, 'S}: AVolumeAwarded[i, b] = 0;', $crlf)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Limit: what the limited bidders receive of the part, in units, money or a percentage of
       either, is at least, at most or exactly the amount. Any bidder and bidders of an attribute
       taken one by one are limited each on their own; otherwise the selected bidders together.
       applyawardedbidders lets a bidder (or the group) that receives nothing of the part go free of
       a minimum. -->
  <xsl:template name="limitpart">
    <xsl:param name="rule"/>
    <xsl:param name="name"/>
    <xsl:call-template name="bidderset">
      <xsl:with-param name="rule" select="$rule"/>
      <xsl:with-param name="name" select="concat($name, 'S')"/>
    </xsl:call-template>
    <xsl:variable name="each" select="string($rule/@eventattendeeid) != '' or string($rule/@eventattendeeattributeid) = '' or
                                      string($rule/@applybidderindividually) = '1'"/>
    <xsl:variable name="cost">
      <xsl:call-template name="costterm">
        <xsl:with-param name="rule" select="$rule"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="units" select="string($rule/@units)"/>
    <xsl:variable name="money" select="$units = 'money' or $units = 'percentmoney'"/>
    <xsl:variable name="amount">
      <xsl:choose>
        <xsl:when test="number($rule/@amount) &gt;= 0"><xsl:value-of select="number($rule/@amount)"/></xsl:when>
        <xsl:otherwise>0</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="coefficient">
      <xsl:choose>
        <xsl:when test="$money"><xsl:value-of select="concat($cost, ' * ')"/></xsl:when>
        <xsl:otherwise/>
      </xsl:choose>
    </xsl:variable>
    <!-- The index of the limited bidders: one constraint per bidder, or one for all. -->
    <xsl:variable name="index">
      <xsl:if test="$each"><xsl:value-of select="concat('{b in ', $name, 'S}')"/></xsl:if>
    </xsl:variable>
    <xsl:variable name="measure">
      <xsl:choose>
        <xsl:when test="$each"><xsl:value-of select="concat('sum{i in ', $name, 'R} ', $coefficient, 'AVolumeAwarded[i, b]')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="concat('sum{i in ', $name, 'R, b in ', $name, 'S} ', $coefficient, 'AVolumeAwarded[i, b]')"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="target">
      <xsl:choose>
        <xsl:when test="$units = 'percentunits'">
          <xsl:value-of select="concat($amount div 100, ' * (sum{i in ', $name, 'R} Quantity[i])')"/>
        </xsl:when>
        <xsl:when test="$units = 'percentmoney'">
          <xsl:value-of select="concat($amount div 100, ' * (sum{i in ', $name, 'R, c in B} ',
                                       translate($cost, 'b', 'c'), ' * AVolumeAwarded[i, c])')"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="$amount"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="kind" select="string($rule/@amounttype)"/>
    <xsl:variable name="awarded" select="string($rule/@applyawardedbidders) = '1' and $kind != 'max'"/>
    <xsl:if test="$kind != 'min'">
      <xsl:value-of select="concat('s.t. ', $name, 'Max', $index, ': ', $measure, ' &lt;= ', $target, ';', $crlf)"/>
    </xsl:if>
    <xsl:if test="$kind != 'max'">
      <xsl:choose>
        <xsl:when test="$awarded">
          <!-- Free of the minimum unless the bidder (or the group) receives some of the part; the
               bound is large enough for any award of the part. -->
          <xsl:variable name="zvar">
            <xsl:choose>
              <xsl:when test="$each"><xsl:value-of select="concat($name, 'Z[b]')"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="concat($name, 'Z')"/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:variable name="units-measure">
            <xsl:choose>
              <xsl:when test="$each"><xsl:value-of select="concat('sum{i in ', $name, 'R} AVolumeAwarded[i, b]')"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="concat('sum{i in ', $name, 'R, b in ', $name, 'S} AVolumeAwarded[i, b]')"/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:variable name="bound">
            <xsl:choose>
              <xsl:when test="$money">
                <xsl:value-of select="concat('(', $amount, ' + sum{i in ', $name, 'R} Quantity[i] * max{c in B} ', translate($cost, 'b', 'c'), ')')"/>
              </xsl:when>
              <xsl:otherwise><xsl:value-of select="concat('(', $amount, ' + sum{i in ', $name, 'R} Quantity[i])')"/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:value-of select="concat('var ', $name, 'Z', $index, ' binary;', $crlf)"/>
          <xsl:value-of select="concat('s.t. ', $name, 'Use', $index, ': ', $units-measure, ' &lt;= (sum{i in ', $name, 'R} Quantity[i]) * ', $zvar, ';', $crlf)"/>
          <xsl:value-of select="concat('s.t. ', $name, 'Min', $index, ': ', $measure, ' - ', $target, ' &gt;= -', $bound, ' * (1 - ', $zvar, ');', $crlf)"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="concat('s.t. ', $name, 'Min', $index, ': ', $measure, ' &gt;= ', $target, ';', $crlf)"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- Allocation: the part's business, in units or in money, is split into the portions and the
       uncovered rest (the remainder, open to any bidder): every unit awarded belongs to exactly one
       of them, and each (percent p, tolerance t; none at 100) takes between p - t and p + t percent
       of the part, which is the band the dialog shows. Only the eligible bidders of a portion get
       its units. A bidder count makes exactly, at least or at most that many of them share the
       portion; each one counted carries a token share (0.1 percent of the portion's units) so
       that it is a real share. -->
  <xsl:template name="allocationpart">
    <xsl:param name="rule"/>
    <xsl:param name="name"/>
    <xsl:variable name="portions" select="$rule/op:allocation[string(@percent) != '']"/>
    <xsl:variable name="money" select="string($rule/@units) = 'money'"/>
    <xsl:variable name="tolerance">
      <xsl:choose>
        <xsl:when test="string($rule/@tolerance) = '' or string(number($rule/@tolerance)) = 'NaN'">5</xsl:when>
        <xsl:otherwise><xsl:value-of select="number($rule/@tolerance)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="cost">
      <xsl:call-template name="costterm">
        <xsl:with-param name="rule" select="$rule"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="coefficient">
      <xsl:if test="$money"><xsl:value-of select="concat($cost, ' * ')"/></xsl:if>
    </xsl:variable>
    <xsl:variable name="total">
      <xsl:choose>
        <xsl:when test="$money"><xsl:value-of select="concat('(sum{i in ', $name, 'R, b in B} ', $cost, ' * AVolumeAwarded[i, b])')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="concat('(sum{i in ', $name, 'R} Quantity[i])')"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <!-- Percentages are summed in hundredths of a millionth so that 33.3 + 33.3 + 33.4 leaves no
         remainder. -->
    <xsl:variable name="covered" select="round(sum($portions/@percent) * 100000000) div 100000000"/>
    <xsl:variable name="rest" select="100 - $covered"/>
    <xsl:if test="$portions">
      <xsl:for-each select="$portions">
        <xsl:variable name="k" select="concat($name, 'A', position())"/>
        <xsl:call-template name="bidderset">
          <xsl:with-param name="rule" select="."/>
          <xsl:with-param name="name" select="concat($k, 'S')"/>
        </xsl:call-template>
        <xsl:value-of select="concat('var ', $k, 'V{i in ', $name, 'R, b in B} &gt;= 0, &lt;= if b in ', $k, 'S then Quantity[i] else 0;', $crlf)"/>
        <xsl:call-template name="allocationband">
          <xsl:with-param name="k" select="$k"/>
          <xsl:with-param name="name" select="$name"/>
          <xsl:with-param name="p" select="number(@percent)"/>
          <xsl:with-param name="tolerance" select="$tolerance"/>
          <xsl:with-param name="coefficient" select="$coefficient"/>
          <xsl:with-param name="total" select="$total"/>
        </xsl:call-template>
        <xsl:variable name="p" select="number(@percent)"/>
        <xsl:variable name="count" select="floor(number(@biddercount))"/>
        <xsl:if test="$count &gt;= 0">
          <xsl:variable name="relation">
            <xsl:choose>
              <xsl:when test="@biddercounttype = 'min'"> &gt;= </xsl:when>
              <xsl:when test="@biddercounttype = 'max'"> &lt;= </xsl:when>
              <xsl:otherwise> = </xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:value-of select="concat('var ', $k, 'Y{b in ', $k, 'S} binary;', $crlf)"/>
          <xsl:value-of select="concat('s.t. ', $k, 'Use{b in ', $k, 'S}: sum{i in ', $name, 'R} ', $k, 'V[i, b] &lt;= (sum{i in ', $name, 'R} Quantity[i]) * ', $k, 'Y[b];', $crlf)"/>
          <xsl:if test="@biddercounttype != 'max' or string(@biddercounttype) = ''">
            <xsl:value-of select="concat('s.t. ', $k, 'Share{b in ', $k, 'S}: sum{i in ', $name, 'R} ', $k, 'V[i, b] &gt;= ',
                                         0.001 * $p div 100, ' * (sum{i in ', $name, 'R} Quantity[i]) * ', $k, 'Y[b];', $crlf)"/>
          </xsl:if>
          <xsl:value-of select="concat('s.t. ', $k, 'Count: sum{b in ', $k, 'S} ', $k, 'Y[b]', $relation, $count, ';', $crlf)"/>
        </xsl:if>
      </xsl:for-each>
      <xsl:if test="$rest &gt; 0">
        <xsl:value-of select="concat('var ', $name, 'AR{i in ', $name, 'R, b in B} &gt;= 0, &lt;= Quantity[i];', $crlf)"/>
        <xsl:call-template name="allocationband">
          <xsl:with-param name="k" select="concat($name, 'AR')"/>
          <xsl:with-param name="name" select="$name"/>
          <xsl:with-param name="p" select="$rest"/>
          <xsl:with-param name="tolerance" select="$tolerance"/>
          <xsl:with-param name="coefficient" select="$coefficient"/>
          <xsl:with-param name="total" select="$total"/>
          <xsl:with-param name="variable" select="concat($name, 'AR')"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:value-of select="concat('s.t. ', $name, 'Split{i in ', $name, 'R, b in B}: ')"/>
      <xsl:for-each select="$portions">
        <xsl:if test="position() &gt; 1"> + </xsl:if>
        <xsl:value-of select="concat($name, 'A', position(), 'V[i, b]')"/>
      </xsl:for-each>
      <xsl:if test="$rest &gt; 0"><xsl:value-of select="concat(' + ', $name, 'AR[i, b]')"/></xsl:if>
      <xsl:value-of select="concat(' = AVolumeAwarded[i, b];', $crlf)"/>
    </xsl:if>
  </xsl:template>

  <!-- The band of one portion: p - t to p + t percent of the part (at least 0, at most 100), the
       tolerance not applied at 100 percent. -->
  <xsl:template name="allocationband">
    <xsl:param name="k"/>
    <xsl:param name="name"/>
    <xsl:param name="p"/>
    <xsl:param name="tolerance"/>
    <xsl:param name="coefficient"/>
    <xsl:param name="total"/>
    <xsl:param name="variable" select="concat($k, 'V')"/>
    <xsl:variable name="t">
      <xsl:choose>
        <xsl:when test="$p &gt;= 100">0</xsl:when>
        <xsl:otherwise><xsl:value-of select="$tolerance"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="low">
      <xsl:choose>
        <xsl:when test="$p - $t &gt; 0"><xsl:value-of select="($p - $t) div 100"/></xsl:when>
        <xsl:otherwise>0</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="high">
      <xsl:choose>
        <xsl:when test="$p + $t &lt; 100"><xsl:value-of select="($p + $t) div 100"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="share" select="concat('sum{i in ', $name, 'R, b in B} ', $coefficient, $variable, '[i, b]')"/>
    <xsl:if test="$low &gt; 0">
      <xsl:value-of select="concat('s.t. ', $k, 'Low: ', $share, ' &gt;= ', $low, ' * ', $total, ';', $crlf)"/>
    </xsl:if>
    <xsl:if test="$high &lt; 1">
      <xsl:value-of select="concat('s.t. ', $k, 'High: ', $share, ' &lt;= ', $high, ' * ', $total, ';', $crlf)"/>
    </xsl:if>
  </xsl:template>
  <!-- Qualitative: the quality is a numeric custom field with a bidder dimension, valued per
       bidder and, when its other dimension is one, per item group, item or entry (a pair without
       data takes the field's default). "average": the average quality of the part's units the
       selected bidders receive (each bidder's own with applybidderindividually, else theirs
       together) lies within the bounds; "absolute": the quality summed over those units does. A
       bidder that receives nothing of the part meets an average bound. -->
  <xsl:template name="qualitativepart">
    <xsl:param name="rule"/>
    <xsl:param name="name"/>
    <xsl:param name="rows"/>
    <xsl:variable name="ids">
      <xsl:call-template name="bidderids">
        <xsl:with-param name="rule" select="$rule"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="bidders" select="$rbidders[contains($ids, concat('|', @eventattendeeid, '|'))]"/>
    <xsl:variable name="field" select="($GEvent/op:customfields/op:customfield[@bocustomfieldid = $rule/@bocustomfieldid])[1]"/>
    <xsl:variable name="average" select="string($rule/@thresholdtype) != 'absolute'"/>
    <xsl:variable name="each" select="string($rule/@applybidderindividually) = '1'"/>
    <xsl:for-each select="$rule/@minimum[string(number(.)) != 'NaN'] | $rule/@maximum[string(number(.)) != 'NaN']">
      <xsl:variable name="bound" select="number(.)"/>
      <xsl:variable name="relation">
        <xsl:choose>
          <xsl:when test="local-name() = 'minimum'"> &gt;= </xsl:when>
          <xsl:otherwise> &lt;= </xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="suffix">
        <xsl:choose>
          <xsl:when test="local-name() = 'minimum'">Min</xsl:when>
          <xsl:otherwise>Max</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="target">
        <xsl:choose>
          <xsl:when test="$average">0</xsl:when>
          <xsl:otherwise><xsl:value-of select="$bound"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:choose>
        <xsl:when test="$each">
          <xsl:for-each select="$bidders">
            <xsl:value-of select="concat('s.t. ', $name, $suffix, position(), ': 0')"/>
            <xsl:call-template name="qualityterms">
              <xsl:with-param name="rows" select="$rows"/>
              <xsl:with-param name="bidders" select="."/>
              <xsl:with-param name="field" select="$field"/>
              <xsl:with-param name="offset" select="$bound * number($average)"/>
            </xsl:call-template>
            <xsl:value-of select="concat($relation, $target, ';', $crlf)"/>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="concat('s.t. ', $name, $suffix, ': 0')"/>
          <xsl:call-template name="qualityterms">
            <xsl:with-param name="rows" select="$rows"/>
            <xsl:with-param name="bidders" select="$bidders"/>
            <xsl:with-param name="field" select="$field"/>
            <xsl:with-param name="offset" select="$bound * number($average)"/>
          </xsl:call-template>
          <xsl:value-of select="concat($relation, $target, ';', $crlf)"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:template>

  <!-- " + (q - offset) * AVolumeAwarded['I..', 'B..']" for every row and bidder whose
       coefficient is not 0. -->
  <xsl:template name="qualityterms">
    <xsl:param name="rows"/>
    <xsl:param name="bidders"/>
    <xsl:param name="field"/>
    <xsl:param name="offset"/>
    <xsl:variable name="dimension">
      <xsl:choose>
        <xsl:when test="string($field/@firstdimension) = '4'"><xsl:value-of select="string($field/@seconddimension)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="string($field/@firstdimension)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="default">
      <xsl:choose>
        <xsl:when test="string(number($field/@defaultvalue)) = 'NaN'">0</xsl:when>
        <xsl:otherwise><xsl:value-of select="number($field/@defaultvalue)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:for-each select="$rows">
      <xsl:variable name="row" select="."/>
      <xsl:for-each select="$bidders">
        <xsl:variable name="candidates" select="$field/op:data[not(@deleted)][@eventattendeeid = current()/@eventattendeeid]"/>
        <xsl:variable name="data" select="($candidates[$dimension = '1' and @boitemgroupid = $row/../@boitemgroupid] |
                                            $candidates[$dimension = '2' and @boitemid = $row/@boitemid] |
                                            $candidates[$dimension = '3' and @boitemgroupitemid = $row/@boitemgroupitemid] |
                                            $candidates[$dimension != '1' and $dimension != '2' and $dimension != '3'])[1]"/>
        <xsl:variable name="value">
          <xsl:choose>
            <xsl:when test="$data and string(number($data/@value)) != 'NaN'"><xsl:value-of select="number($data/@value)"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$default"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="coefficient" select="number($value) - $offset"/>
        <xsl:if test="$coefficient != 0">
          <xsl:value-of select="concat(' + ', $coefficient, ' * AVolumeAwarded[&quot;I', translate($row/@boitemgroupitemid, $rquotes, ''),
                                       '&quot;, &quot;B', translate(@eventattendeeid, $rquotes, ''), '&quot;]')"/>
        </xsl:if>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- Discount constraints. -->
  <xsl:variable name="discounts" select="$GScenarioRoot/op:scenario/op:constraints/op:constraint[@constrainttypeid = '8']"/>

  <xsl:template name="discountvariables">
    <xsl:for-each select="$discounts">
      <xsl:value-of select="concat('var C', count(preceding-sibling::op:constraint), 'D;', $crlf)"/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="discountterms">
    <xsl:for-each select="$discounts">
      <xsl:value-of select="concat(' + C', count(preceding-sibling::op:constraint), 'D')"/>
    </xsl:for-each>
  </xsl:template>

  <!-- Discount: the discount is obtained (Y) by a selected bidder (each on its own with
       applybidderindividually, else the selected bidders together) exactly when every factor's
       requirement is met (Zk): at least its minimum of the factor's items, in units or award
       value, or, without a minimum, some of them. Once obtained, a percentage factor changes the
       cost of what the bidder receives of its items by that percentage, and a money factor
       changes the total cost once by its amount. The change is the variable D of the
       constraint, added to the objective. -->
  <xsl:template name="discountconstraint">
    <xsl:param name="name"/>
    <xsl:variable name="rule" select="."/>
    <xsl:variable name="factors" select="op:factor"/>
    <xsl:variable name="each" select="string(@applybidderindividually) = '1'"/>
    <xsl:variable name="index">
      <xsl:if test="$each"><xsl:value-of select="concat('{b in ', $name, 'S}')"/></xsl:if>
    </xsl:variable>
    <xsl:variable name="at">
      <xsl:if test="$each">[b]</xsl:if>
    </xsl:variable>
    <xsl:call-template name="bidderset">
      <xsl:with-param name="rule" select="$rule"/>
      <xsl:with-param name="name" select="concat($name, 'S')"/>
    </xsl:call-template>
    <xsl:value-of select="concat('var ', $name, 'Y', $index, ' binary;', $crlf)"/>
    <xsl:for-each select="$factors">
      <xsl:variable name="k" select="concat($name, 'F', position())"/>
      <xsl:variable name="ids">
        <xsl:call-template name="rowids"/>
      </xsl:variable>
      <xsl:value-of select="concat('set ', $k, 'R := ')"/>
      <xsl:call-template name="labelset">
        <xsl:with-param name="nodes" select="$rentries[contains($ids, concat('|', @boitemgroupitemid, '|'))]"/>
        <xsl:with-param name="prefix" select="'I'"/>
        <xsl:with-param name="domain" select="'I'"/>
      </xsl:call-template>
      <xsl:value-of select="concat(';', $crlf)"/>
      <xsl:variable name="cost">
        <xsl:call-template name="costterm"/>
      </xsl:variable>
      <xsl:variable name="money" select="string(@minimumunits) = 'money'"/>
      <xsl:variable name="coefficient">
        <xsl:if test="$money"><xsl:value-of select="concat($cost, ' * ')"/></xsl:if>
      </xsl:variable>
      <xsl:variable name="measure">
        <xsl:choose>
          <xsl:when test="$each"><xsl:value-of select="concat('sum{i in ', $k, 'R} ', $coefficient, 'AVolumeAwarded[i, b]')"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="concat('sum{i in ', $k, 'R, b in ', $name, 'S} ', $coefficient, 'AVolumeAwarded[i, b]')"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="bound">
        <xsl:choose>
          <xsl:when test="$money">
            <xsl:value-of select="concat('(1 + sum{i in ', $k, 'R} Quantity[i] * max{c in B} ', translate($cost, 'b', 'c'), ')')"/>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="concat('(1 + sum{i in ', $k, 'R} Quantity[i])')"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="minimum">
        <xsl:choose>
          <xsl:when test="number(@minimum) &gt; 0"><xsl:value-of select="number(@minimum)"/></xsl:when>
          <xsl:otherwise>0</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:value-of select="concat('var ', $k, 'Z', $index, ' binary;', $crlf)"/>
      <xsl:choose>
        <xsl:when test="$minimum &gt; 0">
          <xsl:value-of select="concat('s.t. ', $k, 'Met', $index, ': ', $measure, ' &gt;= ', $minimum, ' * ', $k, 'Z', $at, ';', $crlf)"/>
          <xsl:value-of select="concat('s.t. ', $k, 'Unmet', $index, ': ', $measure, ' &lt;= ', $minimum - 0.001, ' + ', $bound, ' * ', $k, 'Z', $at, ';', $crlf)"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="concat('s.t. ', $k, 'Met', $index, ': ', $measure, ' &gt;= 0.001 * ', $k, 'Z', $at, ';', $crlf)"/>
          <xsl:value-of select="concat('s.t. ', $k, 'Unmet', $index, ': ', $measure, ' &lt;= ', $bound, ' * ', $k, 'Z', $at, ';', $crlf)"/>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:value-of select="concat('s.t. ', $k, 'Need', $index, ': ', $name, 'Y', $at, ' &lt;= ', $k, 'Z', $at, ';', $crlf)"/>
      <xsl:variable name="percent" select="string(@discountunits) != 'money' and number(@discountamount) != 0"/>
      <xsl:if test="$percent">
        <xsl:variable name="y">
          <xsl:choose>
            <xsl:when test="$each"><xsl:value-of select="concat($name, 'Y[b]')"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="concat($name, 'Y')"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <!-- W is the award of the pair while the discount holds, else 0. -->
        <xsl:value-of select="concat('var ', $k, 'W{i in ', $k, 'R, b in ', $name, 'S} &gt;= 0;', $crlf)"/>
        <xsl:value-of select="concat('s.t. ', $k, 'W1{i in ', $k, 'R, b in ', $name, 'S}: ', $k, 'W[i, b] &lt;= AVolumeAwarded[i, b];', $crlf)"/>
        <xsl:value-of select="concat('s.t. ', $k, 'W2{i in ', $k, 'R, b in ', $name, 'S}: ', $k, 'W[i, b] &lt;= Quantity[i] * ', $y, ';', $crlf)"/>
        <xsl:value-of select="concat('s.t. ', $k, 'W3{i in ', $k, 'R, b in ', $name, 'S}: ', $k, 'W[i, b] &gt;= AVolumeAwarded[i, b] - Quantity[i] * (1 - ', $y, ');', $crlf)"/>
      </xsl:if>
    </xsl:for-each>
    <xsl:value-of select="concat('s.t. ', $name, 'All', $index, ': ', $name, 'Y', $at, ' &gt;= 1 - ', count($factors))"/>
    <xsl:for-each select="$factors">
      <xsl:value-of select="concat(' + ', $name, 'F', position(), 'Z', $at)"/>
    </xsl:for-each>
    <xsl:value-of select="concat(';', $crlf)"/>
    <xsl:value-of select="concat('s.t. ', $name, 'DDef: ', $name, 'D = 0')"/>
    <xsl:for-each select="$factors[string(number(@discountamount)) != 'NaN' and number(@discountamount) != 0]">
      <xsl:variable name="k" select="concat($name, 'F', count(preceding-sibling::op:factor) + 1)"/>
      <xsl:variable name="cost">
        <xsl:call-template name="costterm"/>
      </xsl:variable>
      <xsl:choose>
        <xsl:when test="string(@discountunits) = 'money'">
          <xsl:choose>
            <xsl:when test="$each">
              <xsl:value-of select="concat(' + sum{b in ', $name, 'S} ', number(@discountamount), ' * ', $name, 'Y[b]')"/>
            </xsl:when>
            <xsl:otherwise><xsl:value-of select="concat(' + ', number(@discountamount), ' * ', $name, 'Y')"/></xsl:otherwise>
          </xsl:choose>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="concat(' + ', number(@discountamount) div 100, ' * sum{i in ', $k, 'R, b in ', $name, 'S} ', $cost, ' * ', $k, 'W[i, b]')"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
    <xsl:value-of select="concat(';', $crlf)"/>
  </xsl:template>
</xsl:stylesheet>
