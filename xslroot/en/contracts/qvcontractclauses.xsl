<?xml version="1.0" encoding="UTF-8"?>
<!-- The clause library's view: one library clause (qn:contractclause) with its variations and
     rules, a list of clauses (qn:contractclauses), or the page shown when the library is not
     available to the user (qn:contractclauselibrarydisabled). The list's names link to
     ActionWebBrowserGoToClause. Names and descriptions go out as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GTextStylesCSS"/>

  <xsl:template match="/">
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="qn:contractclause"><xsl:value-of select="qn:contractclause/@name"/></xsl:when>
          <xsl:otherwise>Clause Library</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content">
        <xsl:apply-templates select="*"/>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractclauselibrarydisabled">
    <p>The clause library is not available to you.</p>
    <p class="none">Clauses kept in the library can be placed in any contract document template.  Ask the
      administrator of your site for the right to use contract documents.</p>
  </xsl:template>

  <xsl:template match="qn:contractclauses">
    <xsl:variable name="clauses" select="qn:contractclause[not(@isdeleted='1')]"/>
    <xsl:choose>
      <xsl:when test="$clauses">
        <table>
          <tr><th>Clause</th><th>Description</th></tr>
          <xsl:for-each select="$clauses">
            <xsl:variable name="id" select="translate(@contractclauseid, concat(&quot;'&quot;, '&quot;\&lt;&gt;&amp;'), '')"/>
            <tr>
              <td><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserGoToClause', 'contractclauseid={$id}');"><xsl:value-of select="@name"/></a></td>
              <td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">The library holds no clauses yet.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contractclause">
    <table>
      <tr><td class="label">Description</td><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
      <tr><td class="label">Optional</td><td><xsl:choose><xsl:when test="@isoptional='1'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></td></tr>
    </table>
    <h2>Variations</h2>
    <xsl:variable name="variations" select="qn:contractclausevariations/qn:contractclausevariation[not(@isdeleted='1')]"/>
    <xsl:choose>
      <xsl:when test="$variations">
        <table>
          <tr><th>Name</th><th>Description</th><th>Revised by</th></tr>
          <xsl:for-each select="$variations">
            <xsl:sort select="@sortorder" data-type="number"/>
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td>
              <td><xsl:value-of select="concat(@revisedbyfirstname, ' ', @revisedbylastname)"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:when test="@received='1'"><p class="none">No variations.</p></xsl:when>
      <xsl:otherwise><p class="none">Select the clause to see its variations.</p></xsl:otherwise>
    </xsl:choose>
    <xsl:variable name="rules" select="qn:contractclauserules/qn:contractclauserule[not(@isdeleted='1')]"/>
    <xsl:if test="$rules">
      <h2>Rules</h2>
      <table>
        <xsl:for-each select="$rules">
          <xsl:sort select="@sortorder" data-type="number"/>
          <tr><td>
            <xsl:choose>
              <xsl:when test="string(@name) != ''"><xsl:value-of select="@name"/></xsl:when>
              <xsl:otherwise>Every contract</xsl:otherwise>
            </xsl:choose>
          </td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
