<?xml version="1.0" encoding="UTF-8"?>
<!-- What every supplier performance page shares: the head with its style and the link script,
     the page's two link inputs, and the breadcrumbs from the module's root to the shown node. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="../default/lines.xsl"/>
  <xsl:param name="GBreadcrumbs"/>
  <xsl:param name="GNow"/>
  <xsl:param name="GInMyScorecards" select="false()"/>
  <xsl:param name="GIsWithinChildSubdomain" select="false()"/>

  <xsl:template name="page">
    <xsl:param name="title"/>
    <xsl:param name="content"/>
    <html>
      <head>
        <title><xsl:value-of select="$title"/></title>
        <link rel="stylesheet" type="text/css" href="scorecard.css"/>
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
        <xsl:call-template name="breadcrumbs"/>
        <h1><xsl:value-of select="$title"/></h1>
        <xsl:copy-of select="$content"/>
      </body>
    </html>
  </xsl:template>

  <!-- The root first; the shown node (level 0) is not a link. -->
  <xsl:template name="breadcrumbs">
    <xsl:variable name="crumbs" select="$GBreadcrumbs/breadcrumbs/breadcrumb | $GBreadcrumbs/breadcrumb"/>
    <xsl:if test="count($crumbs) &gt; 1">
      <div class="crumbs">
        <xsl:for-each select="$crumbs">
          <xsl:sort select="@level" data-type="number" order="descending"/>
          <xsl:choose>
            <xsl:when test="@level = 0"><xsl:value-of select="@caption"/></xsl:when>
            <xsl:otherwise>
              <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserBreadcrumbExecute', 'level={number(@level)}');">
                <xsl:value-of select="@caption"/>
              </a>
              <xsl:text> &#8250; </xsl:text>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template name="scorecard-link">
    <xsl:param name="id"/>
    <xsl:param name="mine"/>
    <xsl:param name="caption"/>
    <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserGoToScorecard', 'scorecardid={number($id)}&amp;myscorecards={$mine}');">
      <xsl:value-of select="$caption"/>
    </a>
  </xsl:template>

  <xsl:template name="date">
    <xsl:param name="value"/>
    <xsl:value-of select="substring($value, 1, 10)"/>
    <xsl:if test="string-length($value) &gt; 10 and substring($value, 12, 5) != '00:00'">
      <xsl:text> </xsl:text><xsl:value-of select="substring($value, 12, 5)"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="session-state">
    <xsl:param name="start"/>
    <xsl:param name="end"/>
    <!-- ISO texts compared as numbers of their digits. -->
    <xsl:variable name="now" select="number(translate(substring($GNow, 1, 19), '-T:', ''))"/>
    <xsl:variable name="s" select="number(translate(substring($start, 1, 19), '-T:', ''))"/>
    <xsl:variable name="e" select="number(translate(substring($end, 1, 19), '-T:', ''))"/>
    <xsl:choose>
      <xsl:when test="$start != '' and $s &gt; $now">Future</xsl:when>
      <xsl:when test="$end != '' and $e &lt; $now">Closed</xsl:when>
      <xsl:otherwise>Open</xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
