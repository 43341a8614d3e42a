<?xml version="1.0" encoding="UTF-8"?>
<!-- One clause of the clause selection wizard (qn:contractclausevariationselection): the clause,
     the variations its rules leave available and the choice made so far (selectedvariationid,
     excludeclause). The window asks the page's GetSelectedVariationID for the answer: the chosen
     variation's id, "-1" for leaving an optional clause out, or "" when nothing is chosen.
     Names and descriptions go out as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GTextStylesCSS"/>

  <xsl:template match="/">
    <xsl:variable name="selection" select="qn:contractclausevariationselection"/>
    <xsl:variable name="clause" select="$selection/qn:contractclause"/>
    <html>
      <head>
        <title>Clause Variation Selection</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; color: #1a1a1a; }
          h1 { font-size: 12pt; margin: 2px 0 8px 0; }
          .choice { margin: 6px 0; padding: 6px 8px; border: 1px solid #d8dee8; background: #f7f9fc; }
          .choice label { font-weight: bold; }
          .description { color: #505050; margin: 2px 0 0 22px; }
          .none { color: #808080; font-style: italic; }
        </style>
        <script type="text/javascript">
          function GetSelectedVariationID() {
            var inputs = document.getElementsByName('variation');
            for (var i = 0; i &lt; inputs.length; i++)
              if (inputs[i].checked) return inputs[i].value;
            return '';
          }
        </script>
      </head>
      <body>
        <h1>
          <xsl:choose>
            <xsl:when test="string($clause/@name) != ''"><xsl:value-of select="$clause/@name"/></xsl:when>
            <xsl:otherwise>Clause</xsl:otherwise>
          </xsl:choose>
        </h1>
        <xsl:if test="string($clause/@description) != ''">
          <p><xsl:call-template name="lines"><xsl:with-param name="text" select="$clause/@description"/></xsl:call-template></p>
        </xsl:if>
        <p>Choose the variation of this clause that the document uses.</p>
        <form name="FormVariations" onsubmit="return false;">
          <xsl:for-each select="$selection/qn:contractclausevariations/qn:contractclausevariation">
            <div class="choice">
              <input type="radio" name="variation" id="variation{position()}">
                <xsl:attribute name="value"><xsl:value-of select="@contractclausevariationid"/></xsl:attribute>
                <xsl:if test="string($selection/@selectedvariationid) = string(@contractclausevariationid) and not($selection/@excludeclause = '1')">
                  <xsl:attribute name="checked">checked</xsl:attribute>
                </xsl:if>
              </input>
              <label for="variation{position()}"><xsl:value-of select="@name"/></label>
              <xsl:if test="string(@description) != ''">
                <div class="description"><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></div>
              </xsl:if>
            </div>
          </xsl:for-each>
          <xsl:if test="$clause/@isoptional = '1'">
            <div class="choice">
              <input type="radio" name="variation" id="variationnone" value="-1">
                <xsl:if test="$selection/@excludeclause = '1'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
              </input>
              <label for="variationnone">Leave this clause out of the document</label>
            </div>
          </xsl:if>
        </form>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
