<?xml version="1.0" encoding="UTF-8"?>
<!-- Shared by the analysis window's pages. Each page renders the shown node's element as its
     context, with GEvent (the model document), GScenarioRoot (a copy of the node's scenario, when
     there is one), GEventAttendeeID, GIsSuperUser and GraphImagesPath. A page gives its title in
     mode "title" and its content in mode "content"; links call back into the window through the
     hidden fields ActionName and ActionData. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">

  <xsl:include href="../default/amount.xsl"/>
  <xsl:include href="../default/lines.xsl"/>

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <!-- Empty node sets when not given: paths below them find nothing. -->
  <xsl:param name="GEvent" select="/.."/>
  <xsl:param name="GScenarioRoot" select="/.."/>
  <xsl:param name="GEventAttendeeID"/>
  <xsl:param name="GIsSuperUser" select="'false'"/>
  <xsl:param name="GraphImagesPath"/>

  <xsl:variable name="currency" select="$GEvent/op:currency"/>
  <xsl:variable name="solution" select="$GScenarioRoot/op:solution"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <xsl:variable name="title"><xsl:apply-templates select="." mode="title"/></xsl:variable>
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="$title"/></title>
        <link rel="stylesheet" type="text/css" href="optimization.css"/>
        <script type="text/javascript">
          function qnAction(name, data) {
            document.getElementById("ActionData").value = data;
            document.getElementById("ActionName").value = name;
            document.forms["ActionForm"].submit();
            return false;
          }
        </script>
      </head>
      <body>
        <form name="ActionForm" id="ActionForm" method="get" action="">
          <input type="hidden" id="ActionName" name="ActionName" value=""/>
          <input type="hidden" id="ActionData" name="ActionData" value=""/>
        </form>
        <h1><xsl:value-of select="$title"/></h1>
        <xsl:apply-templates select="." mode="content"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="*" mode="title"><xsl:value-of select="$GEvent/@name"/></xsl:template>

  <xsl:template name="money">
    <xsl:param name="value"/>
    <xsl:call-template name="amount">
      <xsl:with-param name="value" select="$value"/>
      <xsl:with-param name="currency" select="$currency"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="percent">
    <xsl:param name="part"/>
    <xsl:param name="whole"/>
    <xsl:choose>
      <xsl:when test="number($whole) != 0 and string(number($part)) != 'NaN'">
        <xsl:value-of select="format-number($part div $whole, '0.0%')"/>
      </xsl:when>
      <xsl:otherwise>-</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="status-name">
    <xsl:param name="status"/>
    <xsl:choose>
      <xsl:when test="string($status) = ''">Not run</xsl:when>
      <xsl:when test="$status = 0">Error</xsl:when>
      <xsl:when test="$status = 1">Optimal</xsl:when>
      <xsl:when test="$status = 2">Sub-optimal</xsl:when>
      <xsl:when test="$status = 3">Infeasible</xsl:when>
      <xsl:when test="$status = 4">Unbounded</xsl:when>
      <xsl:when test="$status = 5">Not solved</xsl:when>
      <xsl:when test="$status = 6">Time limit reached</xsl:when>
      <xsl:when test="$status = 7">Stopped</xsl:when>
      <xsl:otherwise><xsl:value-of select="$status"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="bidder-name">
    <xsl:param name="id"/>
    <xsl:variable name="attendee" select="$GEvent/op:attendees/op:attendee[@eventattendeeid = $id]"/>
    <xsl:if test="$attendee/@color">
      <span class="swatch" style="background: {$attendee/@color}"/>
    </xsl:if>
    <xsl:choose>
      <xsl:when test="$attendee"><xsl:value-of select="$attendee/@companyname"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$id"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The entry's original price per unit (the awards' unit): its own, else its item's, each given
       per the item's pricedper units; empty when neither has one. -->
  <xsl:template name="original-price">
    <xsl:param name="entry"/>
    <xsl:variable name="item" select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]"/>
    <xsl:variable name="per">
      <xsl:choose>
        <xsl:when test="number($item/@pricedper) &gt; 0"><xsl:value-of select="$item/@pricedper"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="string(number($entry/@originalprice)) != 'NaN'"><xsl:value-of select="$entry/@originalprice div $per"/></xsl:when>
      <xsl:when test="string(number($item/@originalprice)) != 'NaN'"><xsl:value-of select="$item/@originalprice div $per"/></xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- The original cost of the awards: quantity times the original price of each entry that has one. -->
  <xsl:template name="original-total">
    <xsl:param name="awards"/>
    <xsl:param name="sum" select="0"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><xsl:value-of select="$sum"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="entry" select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemgroupitemid = $awards[1]/@boitemgroupitemid]"/>
        <xsl:variable name="price"><xsl:call-template name="original-price"><xsl:with-param name="entry" select="$entry"/></xsl:call-template></xsl:variable>
        <xsl:call-template name="original-total">
          <xsl:with-param name="awards" select="$awards[position() &gt; 1]"/>
          <xsl:with-param name="sum">
            <xsl:choose>
              <xsl:when test="string(number($price)) != 'NaN'"><xsl:value-of select="$sum + $price * $awards[1]/@quantity"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$sum"/></xsl:otherwise>
            </xsl:choose>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The cost of awards: quantity times the awarded unit price. -->
  <xsl:template name="award-total">
    <xsl:param name="awards"/>
    <xsl:param name="sum" select="0"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><xsl:value-of select="$sum"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="award-total">
          <xsl:with-param name="awards" select="$awards[position() &gt; 1]"/>
          <xsl:with-param name="sum" select="$sum + $awards[1]/@bidamount * $awards[1]/@quantity"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One row per award with its entry, bidder, quantity, price, cost, original cost and saving,
       and a total row. -->
  <xsl:template name="award-table">
    <xsl:param name="awards"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><p class="note">This scenario has no award yet.  Run it to see its award.</p></xsl:when>
      <xsl:otherwise>
        <table class="list awards">
          <tr><th>Item group</th><th>Item</th><th>Bidder</th><th class="number">Quantity</th><th class="number">Unit price</th>
              <th class="number">Cost</th><th class="number">Original cost</th><th class="number">Savings</th></tr>
          <xsl:for-each select="$awards">
            <xsl:variable name="entry" select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemgroupitemid = current()/@boitemgroupitemid]"/>
            <xsl:variable name="price"><xsl:call-template name="original-price"><xsl:with-param name="entry" select="$entry"/></xsl:call-template></xsl:variable>
            <xsl:variable name="cost" select="@bidamount * @quantity"/>
            <tr>
              <td><xsl:value-of select="$entry/parent::op:itemgroup/@name"/></td>
              <td><xsl:value-of select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]/@name"/></td>
              <td><xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template></td>
              <td class="number"><xsl:value-of select="format-number(@quantity, '#,##0.##')"/></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="@bidamount"/></xsl:call-template></td>
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$cost"/></xsl:call-template></td>
              <xsl:choose>
                <xsl:when test="string(number($price)) != 'NaN'">
                  <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$price * @quantity"/></xsl:call-template></td>
                  <td class="number saving"><xsl:call-template name="money"><xsl:with-param name="value" select="$price * @quantity - $cost"/></xsl:call-template></td>
                </xsl:when>
                <xsl:otherwise><td class="number">-</td><td class="number">-</td></xsl:otherwise>
              </xsl:choose>
            </tr>
          </xsl:for-each>
          <xsl:variable name="total"><xsl:call-template name="award-total"><xsl:with-param name="awards" select="$awards"/></xsl:call-template></xsl:variable>
          <xsl:variable name="original"><xsl:call-template name="original-total"><xsl:with-param name="awards" select="$awards"/></xsl:call-template></xsl:variable>
          <xsl:variable name="pricedcost"><xsl:call-template name="priced-cost"><xsl:with-param name="awards" select="$awards"/></xsl:call-template></xsl:variable>
          <tr class="total">
            <td colspan="5">Total</td>
            <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$total"/></xsl:call-template></td>
            <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="$original"/></xsl:call-template></td>
            <td class="number saving"><xsl:call-template name="money"><xsl:with-param name="value" select="$original - $pricedcost"/></xsl:call-template></td>
          </tr>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The cost of the awards whose entries have an original price (what the savings compare). -->
  <xsl:template name="priced-cost">
    <xsl:param name="awards"/>
    <xsl:param name="sum" select="0"/>
    <xsl:choose>
      <xsl:when test="not($awards)"><xsl:value-of select="$sum"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="entry" select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemgroupitemid = $awards[1]/@boitemgroupitemid]"/>
        <xsl:variable name="price"><xsl:call-template name="original-price"><xsl:with-param name="entry" select="$entry"/></xsl:call-template></xsl:variable>
        <xsl:call-template name="priced-cost">
          <xsl:with-param name="awards" select="$awards[position() &gt; 1]"/>
          <xsl:with-param name="sum">
            <xsl:choose>
              <xsl:when test="string(number($price)) != 'NaN'"><xsl:value-of select="$sum + $awards[1]/@bidamount * $awards[1]/@quantity"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$sum"/></xsl:otherwise>
            </xsl:choose>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The total cost of a solution; a solver that found no optimal or feasible award has none
       (its objective value is then no cost). -->
  <xsl:template name="total-cost">
    <xsl:param name="solution"/>
    <xsl:choose>
      <xsl:when test="$solution/@status = 1 or $solution/@status = 2">
        <xsl:call-template name="money"><xsl:with-param name="value" select="$solution/@objectivevalue"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise>-</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The facts of a solution. -->
  <xsl:template name="solution-facts">
    <xsl:param name="solution"/>
    <table class="facts">
      <tr><th>Status</th><td class="status-{$solution/@status}"><xsl:call-template name="status-name"><xsl:with-param name="status" select="$solution/@status"/></xsl:call-template></td></tr>
      <xsl:if test="$solution">
        <tr><th>Total cost</th><td><xsl:call-template name="total-cost"><xsl:with-param name="solution" select="$solution"/></xsl:call-template></td></tr>
        <xsl:if test="$solution/@status = 3">
          <tr><th>Constraints not met</th><td>
            <xsl:variable name="rows" select="$solution/op:infeasibility/op:constraint[string(@name) != '']"/>
            <xsl:choose>
              <xsl:when test="$rows">
                <xsl:for-each select="$rows">
                  <xsl:if test="position() &gt; 1">, </xsl:if>
                  <xsl:value-of select="@name"/>
                </xsl:for-each>
              </xsl:when>
              <xsl:otherwise>The solver does not name them.</xsl:otherwise>
            </xsl:choose>
          </td></tr>
        </xsl:if>
        <tr><th>Solver</th><td><xsl:value-of select="$solution/@solver"/></td></tr>
        <tr><th>Iterations</th><td><xsl:value-of select="$solution/@iterationcount"/></td></tr>
        <tr><th>Constraints</th><td><xsl:value-of select="$solution/@constraintcount"/></td></tr>
        <tr><th>Solver time</th><td><xsl:value-of select="format-number($solution/@solvertime, '#,##0.0##')"/> sec</td></tr>
        <xsl:if test="string($solution/@error) != ''"><tr><th>Message</th><td class="status-0"><xsl:value-of select="$solution/@error"/></td></tr></xsl:if>
      </xsl:if>
    </table>
  </xsl:template>

  <!-- A table of scenario elements (qn:scenario) with owner, publish state and result. -->
  <xsl:template name="scenario-table">
    <xsl:param name="scenarios"/>
    <xsl:choose>
      <xsl:when test="$scenarios">
        <table class="list">
          <tr><th>Scenario</th><th>Owner</th><th>Published</th><th>Status</th><th class="number">Total cost</th></tr>
          <xsl:for-each select="$scenarios">
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template></td>
              <td><xsl:choose><xsl:when test="@publishtypeid = '2'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></td>
              <td>
                <xsl:choose>
                  <xsl:when test="op:solution"><xsl:call-template name="status-name"><xsl:with-param name="status" select="op:solution/@status"/></xsl:call-template></xsl:when>
                  <xsl:when test="@received = 'false'">-</xsl:when>
                  <xsl:otherwise>Not run</xsl:otherwise>
                </xsl:choose>
              </td>
              <td class="number"><xsl:call-template name="total-cost"><xsl:with-param name="solution" select="op:solution"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">There are no scenarios here.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="constraint-type">
    <xsl:param name="type"/>
    <xsl:choose>
      <xsl:when test="string($type) = '' or $type = 1">Allocation</xsl:when>
      <xsl:when test="$type = 2">Limit</xsl:when>
      <xsl:when test="$type = 3">Qualitative</xsl:when>
      <xsl:when test="$type = 5">Exclusion</xsl:when>
      <xsl:when test="$type = 8">Discount</xsl:when>
      <xsl:when test="$type = 0">Custom</xsl:when>
      <xsl:otherwise><xsl:value-of select="$type"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
