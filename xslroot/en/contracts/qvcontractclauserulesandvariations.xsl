<?xml version="1.0" encoding="UTF-8"?>
<!-- A clause with several variations (qn:contractclause): its variations and the rules that pick
     between them. Names and descriptions are written as text, so nothing typed into them runs in
     the page. The parameters GTextStylesCSS, GFieldDefinitions and GContractTypes come from the
     template editor. A variation's or rule's name links to the editor's
     ActionWebBrowserEditVariation or ActionWebBrowserEditRule. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GTextStylesCSS"/>
  <xsl:param name="GFieldDefinitions"/>
  <xsl:param name="GContractTypes"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Rules and Variations</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 10px 0 4px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
          .off { color: #808080; font-style: italic; }
        </style>
        <script type="text/javascript">
          function runAction(name, parameters) {
            document.getElementById('WebBrowserLinkExecutorActionName').value = name;
            document.getElementById('WebBrowserLinkExecutorParameters').value = parameters;
            return true;
          }
        </script>
      </head>
      <body>
        <input type="hidden" id="WebBrowserLinkExecutorActionName" value=""/>
        <input type="hidden" id="WebBrowserLinkExecutorParameters" value=""/>
        <xsl:apply-templates select="qn:contractclause"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:contractclause">
    <h2>Variations</h2>
    <table>
      <tr><th>Name</th><th>Description</th></tr>
      <xsl:for-each select="qn:contractclausevariations/qn:contractclausevariation[not(@isdeleted='1')]">
        <xsl:sort select="@sortorder" data-type="number"/>
        <xsl:variable name="linkid" select="translate(@contractclausevariationid, concat(&quot;'&quot;, '&quot;\&lt;&gt;&amp;'), '')"/>
        <tr><td><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserEditVariation', 'contractclausevariationid={$linkid}');"><xsl:value-of select="@name"/></a></td><td><xsl:value-of select="@description"/></td></tr>
      </xsl:for-each>
    </table>
    <h2>Rules</h2>
    <xsl:variable name="rules" select="qn:contractclauserules/qn:contractclauserule[not(@isdeleted='1')]"/>
    <xsl:choose>
      <xsl:when test="$rules">
        <table>
          <tr><th>Rule</th><th>Variations</th><th>Effect</th></tr>
          <xsl:for-each select="$rules">
            <xsl:sort select="@sortorder" data-type="number"/>
            <xsl:variable name="rule" select="."/>
            <xsl:variable name="linkid" select="translate(@contractclauseruleid, concat(&quot;'&quot;, '&quot;\&lt;&gt;&amp;'), '')"/>
            <tr>
              <td><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserEditRule', 'contractclauseruleid={$linkid}');">
                <xsl:choose><xsl:when test="string(@name) != ''"><xsl:value-of select="@name"/></xsl:when><xsl:otherwise>Every contract</xsl:otherwise></xsl:choose></a></td>
              <td>
                <xsl:for-each select=".//qn:contractclauseruleselectedvariation[not(@isdeleted='1')]">
                  <xsl:variable name="id" select="@contractclausevariationid"/>
                  <xsl:if test="position() &gt; 1">, </xsl:if>
                  <xsl:value-of select="$rule/../../qn:contractclausevariations/qn:contractclausevariation[@contractclausevariationid=$id]/@name"/>
                </xsl:for-each>
              </td>
              <td>
                <xsl:choose>
                  <xsl:when test="@exclude='1'">Excludes the clause</xsl:when>
                  <xsl:when test="@allowmultiple='1'">The author chooses among these</xsl:when>
                  <xsl:otherwise>Selects the variation</xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="off">No rules: the contract author chooses the variation.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
