<?xml version="1.0" encoding="UTF-8"?>
<!-- The rules and variations window's view of its selected node: the clause (qn:contractclause),
     its rule list (qn:contractclauserules), one rule, its variation list
     (qn:contractclausevariations) or one variation. Names and descriptions go out as text; the
     links run the window's actions ActionWebBrowserGoToVariation, ActionWebBrowserEditVariation,
     ActionWebBrowserGoToRule and ActionWebBrowserEditRule. GTextStylesCSS, GFieldDefinitions,
     GContractTypes and GClause (the whole clause) come from the window. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GTextStylesCSS"/>
  <xsl:param name="GFieldDefinitions"/>
  <xsl:param name="GClause"/>

  <!-- An id as a link may carry it: quotes and backslashes cannot leave the script's string. -->
  <xsl:template name="safe-id">
    <xsl:param name="id"/>
    <xsl:value-of select="translate($id, concat(&quot;'&quot;, '&quot;\&lt;&gt;&amp;'), '')"/>
  </xsl:template>

  <xsl:template match="/">
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="qn:contractclause">Clause</xsl:when>
          <xsl:when test="qn:contractclauserules">Rules</xsl:when>
          <xsl:when test="qn:contractclauserule">Rule</xsl:when>
          <xsl:when test="qn:contractclausevariations">Variations</xsl:when>
          <xsl:otherwise>Variation</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content">
        <xsl:apply-templates select="*"/>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractclause">
    <table>
      <tr><td class="label">Name</td><td><xsl:value-of select="@name"/></td></tr>
      <tr><td class="label">Description</td><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
      <tr><td class="label">Optional</td><td><xsl:choose><xsl:when test="@isoptional='1'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></td></tr>
    </table>
    <xsl:apply-templates select="qn:contractclauserules"/>
    <xsl:apply-templates select="qn:contractclausevariations"/>
  </xsl:template>

  <xsl:template match="qn:contractclauserules">
    <h2>Rules</h2>
    <xsl:variable name="rules" select="qn:contractclauserule[not(@isdeleted='1')]"/>
    <xsl:choose>
      <xsl:when test="$rules">
        <table>
          <tr><th>Conditions</th><th>Then</th><th>Variations</th></tr>
          <xsl:for-each select="$rules">
            <xsl:sort select="@sortorder" data-type="number"/>
            <xsl:variable name="id"><xsl:call-template name="safe-id"><xsl:with-param name="id" select="@contractclauseruleid"/></xsl:call-template></xsl:variable>
            <tr>
              <td><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserGoToRule', 'contractclauseruleid={$id}');">
                <xsl:call-template name="rule-name"/></a></td>
              <td><xsl:call-template name="rule-effect"/></td>
              <td><xsl:call-template name="rule-variations"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No rules: the author chooses among the variations when a document is made.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contractclauserule">
    <xsl:variable name="id"><xsl:call-template name="safe-id"><xsl:with-param name="id" select="@contractclauseruleid"/></xsl:call-template></xsl:variable>
    <table>
      <tr><td class="label">When</td><td><xsl:call-template name="rule-name"/></td></tr>
      <tr><td class="label">Then</td><td><xsl:call-template name="rule-effect"/></td></tr>
      <tr><td class="label">Variations</td><td><xsl:call-template name="rule-variations"/></td></tr>
      <tr><td class="label">Revised by</td><td><xsl:value-of select="concat(@revisedbyfirstname, ' ', @revisedbylastname)"/>
        <xsl:if test="@revisiondatetime != ''"> (<qn:process type="datetime"><xsl:value-of select="@revisiondatetime"/></qn:process>)</xsl:if></td></tr>
    </table>
    <p><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserEditRule', 'contractclauseruleid={$id}');">Edit this rule</a></p>
  </xsl:template>

  <xsl:template name="rule-name">
    <xsl:choose>
      <xsl:when test="string(@name) != ''"><xsl:value-of select="@name"/></xsl:when>
      <xsl:otherwise>Every contract</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="rule-effect">
    <xsl:choose>
      <xsl:when test="@allowmultiple='1' and @exclude='1'">These variations are not available</xsl:when>
      <xsl:when test="@allowmultiple='1'">These variations are available</xsl:when>
      <xsl:when test="@exclude='1'">This variation is used, and unavailable otherwise</xsl:when>
      <xsl:otherwise>This variation is used</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="rule-variations">
    <xsl:variable name="variations" select="$GClause//qn:contractclausevariation"/>
    <xsl:for-each select="qn:contractclauseruleselectedvariations/qn:contractclauseruleselectedvariation[not(@isdeleted='1')]">
      <xsl:variable name="vid" select="@contractclausevariationid"/>
      <xsl:if test="position() &gt; 1">, </xsl:if>
      <xsl:value-of select="$variations[@contractclausevariationid = $vid]/@name"/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="qn:contractclausevariations">
    <h2>Variations</h2>
    <xsl:variable name="variations" select="qn:contractclausevariation[not(@isdeleted='1')]"/>
    <xsl:choose>
      <xsl:when test="$variations">
        <table>
          <tr><th>Name</th><th>Description</th></tr>
          <xsl:for-each select="$variations">
            <xsl:sort select="@sortorder" data-type="number"/>
            <xsl:variable name="id"><xsl:call-template name="safe-id"><xsl:with-param name="id" select="@contractclausevariationid"/></xsl:call-template></xsl:variable>
            <tr>
              <td><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserGoToVariation', 'contractclausevariationid={$id}');"><xsl:value-of select="@name"/></a></td>
              <td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No variations yet.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contractclausevariation">
    <xsl:variable name="id"><xsl:call-template name="safe-id"><xsl:with-param name="id" select="@contractclausevariationid"/></xsl:call-template></xsl:variable>
    <table>
      <tr><td class="label">Name</td><td><xsl:value-of select="@name"/></td></tr>
      <tr><td class="label">Description</td><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
      <tr><td class="label">Revised by</td><td><xsl:value-of select="concat(@revisedbyfirstname, ' ', @revisedbylastname)"/>
        <xsl:if test="@revisiondatetime != ''"> (<qn:process type="datetime"><xsl:value-of select="@revisiondatetime"/></qn:process>)</xsl:if></td></tr>
    </table>
    <p><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserEditVariation', 'contractclausevariationid={$id}');">Edit this variation</a></p>
  </xsl:template>
</xsl:stylesheet>
