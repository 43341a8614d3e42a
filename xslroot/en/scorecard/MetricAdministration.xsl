<?xml version="1.0" encoding="UTF-8"?>
<!-- The metric view: the subdomain's calculated metrics (qn:scorecardmetricdefinitions), input
     metrics or statements (qn:schemafielddefinitions), one of them, or a scorecard's sections
     and metrics. GFormula lists a weighted average's metrics with their weights. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="PromptText.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GFormula"/>
  <xsl:param name="GDisplayingStatements" select="false()"/>
  <xsl:param name="GDisplayDisabledObjects" select="false()"/>
  <xsl:param name="GSchemaFieldDefinitions"/>
  <xsl:param name="GScorecardMetricDefinitions"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template name="page">
    <xsl:param name="title"/>
    <xsl:param name="content"/>
    <html>
      <head>
        <title><xsl:value-of select="$title"/></title>
        <link rel="stylesheet" type="text/css" href="scorecard.css"/>
      </head>
      <body>
        <h1><xsl:value-of select="$title"/></h1>
        <xsl:copy-of select="$content"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="state">
    <xsl:if test="@isenabled = '0'"><span class="disabled"> (disabled)</span></xsl:if>
  </xsl:template>

  <xsl:template name="number">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="string($value) = ''">none</xsl:when>
      <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="nodataobject">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Metrics</xsl:with-param>
      <xsl:with-param name="content"><p class="none">Select a metric to see its properties.</p></xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- The calculated metrics. -->
  <xsl:template match="qn:scorecardmetricdefinitions">
    <xsl:variable name="items"
        select="qn:scorecardmetricdefinition[not(@isdeleted = '1') and ($GDisplayDisabledObjects or not(@isenabled = '0'))]"/>
    <xsl:call-template name="page">
      <xsl:with-param name="title">Calculated Metrics</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:choose>
          <xsl:when test="$items">
            <table class="list">
              <tr><th>Name</th><th>Prompt</th><th>Calculation Type</th><th>Range</th></tr>
              <xsl:for-each select="$items">
                <tr>
                  <td><xsl:value-of select="@fieldname"/><xsl:call-template name="state"/></td>
                  <td><xsl:value-of select="@displayname"/></td>
                  <td><xsl:call-template name="formulatype"/></td>
                  <td><xsl:call-template name="range"/></td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">There are no calculated metrics.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="formulatype">
    <xsl:choose>
      <xsl:when test="@formulatypeid = '0'">Custom Formula</xsl:when>
      <xsl:otherwise>Weighted Average</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="range">
    <xsl:call-template name="number"><xsl:with-param name="value" select="@minimumvalue"/></xsl:call-template>
    <xsl:text> to </xsl:text>
    <xsl:call-template name="number"><xsl:with-param name="value" select="@maximumvalue"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:scorecardmetricdefinition">
    <xsl:call-template name="page">
      <xsl:with-param name="title"><xsl:value-of select="@fieldname"/></xsl:with-param>
      <xsl:with-param name="content">
        <table class="properties">
          <tr><th>Name</th><td><xsl:value-of select="@fieldname"/><xsl:call-template name="state"/></td></tr>
          <tr><th>Prompt</th><td><xsl:value-of select="@displayname"/></td></tr>
          <tr><th>Calculation Type</th><td><xsl:call-template name="formulatype"/></td></tr>
          <tr><th>Range</th><td><xsl:call-template name="range"/></td></tr>
        </table>
        <xsl:variable name="weights" select="$GFormula/metric | $GFormula/formula/metric"/>
        <xsl:choose>
          <xsl:when test="$weights">
            <h2>Weights</h2>
            <table class="list">
              <tr><th>Metric</th><th>Weight</th><th>Allow Opt-Out</th></tr>
              <xsl:for-each select="$weights">
                <tr>
                  <td><xsl:value-of select="@name"/></td>
                  <td>
                    <xsl:value-of select="@weight"/><xsl:text>%</xsl:text>
                    <xsl:if test="@isautoweight = '1'"> (auto)</xsl:if>
                  </td>
                  <td><xsl:if test="@allowoptout = '1'">Yes</xsl:if><xsl:if test="not(@allowoptout = '1')">No</xsl:if></td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise>
            <h2>Formula</h2>
            <p class="formula"><xsl:value-of select="@formula"/></p>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:variable name="rules"
            select="qn:scorecardmetricdefinitionrules/qn:scorecardmetricdefinitionrule[not(@isdeleted = '1') and not(@istemporary = '1')]"/>
        <xsl:if test="$rules">
          <h2>Rules</h2>
          <ol>
            <xsl:for-each select="$rules">
              <xsl:sort select="@sortorder" data-type="number"/>
              <li>
                <xsl:text>If </xsl:text><xsl:value-of select="@conditionformula"/><xsl:text> </xsl:text>
                <xsl:call-template name="operator"/>
                <xsl:if test="not(@conditionoperator = '6')">
                  <xsl:text> </xsl:text><xsl:value-of select="@conditionvalueformula"/>
                </xsl:if>
                <xsl:text>, then set </xsl:text><xsl:value-of select="@resultvariable"/>
                <xsl:text> = </xsl:text><xsl:value-of select="@resultformula"/>
              </li>
            </xsl:for-each>
          </ol>
        </xsl:if>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="operator">
    <xsl:choose>
      <xsl:when test="@conditionoperator = '0'">=</xsl:when>
      <xsl:when test="@conditionoperator = '1'">!=</xsl:when>
      <xsl:when test="@conditionoperator = '2'">&gt;</xsl:when>
      <xsl:when test="@conditionoperator = '3'">&gt;=</xsl:when>
      <xsl:when test="@conditionoperator = '4'">&lt;</xsl:when>
      <xsl:when test="@conditionoperator = '5'">&lt;=</xsl:when>
      <xsl:when test="@conditionoperator = '6'">is undefined</xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- Input metrics or statements. -->
  <xsl:template match="qn:schemafielddefinitions">
    <xsl:variable name="live"
        select="qn:schemafielddefinition[not(@isdeleted = '1') and ($GDisplayDisabledObjects or not(@isenabled = '0'))]"/>
    <xsl:variable name="items" select="$live[($GDisplayingStatements and @schemafieldtypeid = '10') or
                                             (not($GDisplayingStatements) and not(@schemafieldtypeid = '10'))]"/>
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="$GDisplayingStatements">Statements</xsl:when>
          <xsl:otherwise>Input Metrics</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content">
        <xsl:choose>
          <xsl:when test="$items and $GDisplayingStatements">
            <table class="list">
              <tr><th>Name</th><th>Text</th></tr>
              <xsl:for-each select="$items">
                <tr><td><xsl:value-of select="@fieldname"/><xsl:call-template name="state"/></td>
                    <td><xsl:call-template name="prompt-text"><xsl:with-param name="value" select="@displayname"/></xsl:call-template></td></tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:when test="$items">
            <table class="list">
              <tr><th>Name</th><th>Prompt</th><th>Range</th><th>Target</th></tr>
              <xsl:for-each select="$items">
                <tr>
                  <td><xsl:value-of select="@fieldname"/><xsl:call-template name="state"/></td>
                  <td><xsl:call-template name="prompt-text"><xsl:with-param name="value" select="@displayname"/></xsl:call-template></td>
                  <td><xsl:call-template name="fieldrange"/></td>
                  <td><xsl:call-template name="fieldtarget"/></td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">There are none.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="fieldrange">
    <xsl:call-template name="number"><xsl:with-param name="value" select="@minimum"/></xsl:call-template>
    <xsl:text> to </xsl:text>
    <xsl:call-template name="number"><xsl:with-param name="value" select="@maximum"/></xsl:call-template>
  </xsl:template>

  <xsl:template name="fieldtarget">
    <xsl:call-template name="number"><xsl:with-param name="value" select="@minimumtarget"/></xsl:call-template>
    <xsl:text> to </xsl:text>
    <xsl:call-template name="number"><xsl:with-param name="value" select="@maximumtarget"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:schemafielddefinition">
    <xsl:call-template name="page">
      <xsl:with-param name="title"><xsl:value-of select="@fieldname"/></xsl:with-param>
      <xsl:with-param name="content">
        <table class="properties">
          <tr><th>Name</th><td><xsl:value-of select="@fieldname"/><xsl:call-template name="state"/></td></tr>
          <xsl:choose>
            <xsl:when test="@schemafieldtypeid = '10'">
              <tr><th>Statement</th><td><xsl:call-template name="prompt-text"><xsl:with-param name="value" select="@displayname"/></xsl:call-template></td></tr>
            </xsl:when>
            <xsl:otherwise>
              <tr><th>Prompt</th><td><xsl:call-template name="prompt-text"><xsl:with-param name="value" select="@displayname"/></xsl:call-template></td></tr>
              <tr><th>Range</th><td><xsl:call-template name="fieldrange"/></td></tr>
              <tr><th>Target score</th><td><xsl:call-template name="fieldtarget"/></td></tr>
              <tr><th>Significant digits</th><td><xsl:call-template name="number"><xsl:with-param name="value" select="@significantdigits"/></xsl:call-template></td></tr>
              <tr><th>Optional text comment</th><td><xsl:if test="@allowcomment = '1'">Yes</xsl:if><xsl:if test="not(@allowcomment = '1')">No</xsl:if></td></tr>
              <tr><th>Allow opt-out</th><td><xsl:if test="@isrequiredforschematype = '1'">No</xsl:if><xsl:if test="not(@isrequiredforschematype = '1')">Yes</xsl:if></td></tr>
            </xsl:otherwise>
          </xsl:choose>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- A scorecard: its sections with the metrics placed on them, and its calculated metrics. -->
  <xsl:template match="qn:scorecard">
    <xsl:call-template name="page">
      <xsl:with-param name="title"><xsl:value-of select="@name"/></xsl:with-param>
      <xsl:with-param name="content">
        <xsl:for-each select=".//qn:schemapage[not(@isdeleted = '1')]">
          <h2><xsl:value-of select="@name"/></h2>
          <ul>
            <xsl:for-each select="qn:schemafield[not(@isdeleted = '1')]">
              <xsl:variable name="id" select="@schemafielddefinitionid"/>
              <xsl:variable name="definition" select="$GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $id]"/>
              <li>
                <xsl:choose>
                  <xsl:when test="$definition"><xsl:value-of select="$definition/@fieldname"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="@fieldname"/></xsl:otherwise>
                </xsl:choose>
              </li>
            </xsl:for-each>
          </ul>
        </xsl:for-each>
        <xsl:variable name="metrics" select="qn:scorecardmetrics/qn:scorecardmetric[not(@isdeleted = '1')]"/>
        <xsl:if test="$metrics">
          <h2>Calculated Metrics</h2>
          <ul>
            <xsl:for-each select="$metrics">
              <xsl:variable name="id" select="@scorecardmetricdefinitionid"/>
              <li><xsl:value-of select="$GScorecardMetricDefinitions//qn:scorecardmetricdefinition[@scorecardmetricdefinitionid = $id]/@fieldname"/></li>
            </xsl:for-each>
          </ul>
        </xsl:if>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
