<?xml version="1.0" encoding="UTF-8"?>
<!-- The award of a project: savings against the projection and, where the subdomain's chart
     settings name a chart component, the award by supplier as a chart object (the page shows its
     bars drawn in markup when the component cannot run). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:param name="GEvent"/>
  <!-- Empty where the caller has no chart settings. -->
  <xsl:param name="GFusionChartsInfo" select="/.."/>

  <xsl:template match="qn:eventaward" mode="title">Award</xsl:template>

  <xsl:template match="qn:eventaward" mode="content">
    <xsl:variable name="event" select="$GEvent/descendant-or-self::qn:event[1]"/>
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Project</xsl:with-param><xsl:with-param name="value" select="$event/@name"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Projected savings</xsl:with-param><xsl:with-param name="value" select="$event/@projectedsavings"/><xsl:with-param name="currency" select="$event"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Implemented savings</xsl:with-param><xsl:with-param name="value" select="$event/@implementedsavings"/><xsl:with-param name="currency" select="$event"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Variance</xsl:with-param><xsl:with-param name="value" select="$event/@savingsvariance"/><xsl:with-param name="currency" select="$event"/></xsl:call-template>
    </table>
    <xsl:variable name="charts" select="$GFusionChartsInfo/descendant-or-self::qn:fusionchartsinfo[1]/@chartsurl"/>
    <xsl:variable name="details" select="qn:eventawarddetails/qn:eventawarddetail[number(@awardamount) &gt; 0]"/>
    <xsl:if test="string($charts) != '' and $details">
      <xsl:variable name="total" select="sum($details/@awardamount)"/>
      <h2>Award by supplier</h2>
      <object type="application/x-shockwave-flash" data="{concat($charts, 'Bar2D.swf')}" width="480" height="200">
        <param name="movie" value="{concat($charts, 'Bar2D.swf')}"/>
        <div style="width: 480px; height: 200px; background: #f4f4f4;">
          <xsl:for-each select="$details">
            <xsl:variable name="attendee" select="$event/qn:attendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]"/>
            <div style="padding: 6px 8px;">
              <div><xsl:value-of select="$attendee/@companyname"/></div>
              <div style="height: 14px; background: #4a7ab5; width: {round(400 * @awardamount div $total)}px;"></div>
            </div>
          </xsl:for-each>
        </div>
      </object>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
