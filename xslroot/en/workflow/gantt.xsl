<?xml version="1.0" encoding="UTF-8"?>
<!-- The Gantt chart of the workflow (the root and Activities nodes): one row an activity, its bar
     placed by the computed startlocation and drawn duration days long (12 pixels a day), the part
     reckoned so far (completeduration) underneath, and today's line at currenttimelocation. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:variable name="scale" select="12"/>

  <xsl:template match="*" mode="title">
    <xsl:value-of select="$TopNavigation/qn:navigation[@position = 0]/@text"/>
  </xsl:template>

  <xsl:template match="*" mode="content">
    <xsl:choose>
      <xsl:when test="$activities">
        <xsl:variable name="ends">
          <xsl:for-each select="$activities">
            <xsl:sort select="number(@startlocation) + number(translate(@completeduration, ',', '.'))" data-type="number" order="descending"/>
            <xsl:if test="position() = 1"><xsl:value-of select="number(@startlocation) + number(translate(@completeduration, ',', '.'))"/></xsl:if>
          </xsl:for-each>
        </xsl:variable>
        <xsl:variable name="span" select="ceiling(number($ends)) + 1"/>
        <xsl:variable name="width" select="$span * $scale"/>
        <table class="gantt">
          <tr>
            <th class="name">Activity</th>
            <th class="when">Start</th>
            <th class="when">End</th>
            <th class="chart">
              <div class="ruler" style="width: {$width}px">
                <xsl:call-template name="weeks"><xsl:with-param name="week" select="0"/><xsl:with-param name="span" select="$span"/></xsl:call-template>
              </div>
            </th>
          </tr>
          <xsl:for-each select="$activities">
            <xsl:sort select="@starttime"/>
            <xsl:variable name="left" select="number(@startlocation) * $scale"/>
            <xsl:variable name="planned" select="number(translate(@duration, ',', '.')) * $scale"/>
            <xsl:variable name="reckoned" select="number(translate(@completeduration, ',', '.')) * $scale"/>
            <tr>
              <xsl:call-template name="activity-context"/>
              <td class="name">
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'workflow'"/>
                  <xsl:with-param name="data" select="concat('context=qn:workflowactivity[@workflowactivityid=&quot;', @workflowactivityid, '&quot;]')"/>
                  <xsl:with-param name="text" select="@name"/>
                </xsl:call-template>
                <div class="note"><xsl:call-template name="completion"><xsl:with-param name="activity" select="."/></xsl:call-template></div>
              </td>
              <td class="when"><xsl:call-template name="date"><xsl:with-param name="value" select="@starttime"/></xsl:call-template></td>
              <td class="when"><xsl:call-template name="date"><xsl:with-param name="value" select="@endtime"/></xsl:call-template></td>
              <td class="chart">
                <div class="lane" style="width: {$width}px">
                  <div class="nowline" style="left: {format-number(number($workflow/@currenttimelocation) * $scale, '0')}px"></div>
                  <div style="left: {format-number($left, '0')}px; width: {format-number($planned, '0')}px">
                    <xsl:attribute name="class">
                      <xsl:text>bar</xsl:text>
                      <xsl:choose>
                        <xsl:when test="string(@completiontime)"> complete</xsl:when>
                        <xsl:when test="$reckoned &gt; $planned"> overdue</xsl:when>
                      </xsl:choose>
                    </xsl:attribute>
                    <xsl:attribute name="title"><xsl:value-of select="@name"/></xsl:attribute>
                  </div>
                  <div class="reckoned" style="left: {format-number($left, '0')}px; width: {format-number($reckoned, '0')}px"></div>
                </div>
              </td>
            </tr>
          </xsl:for-each>
        </table>
        <p class="note">
          <span class="legend bar"></span> planned
          <span class="legend bar complete"></span> complete
          <span class="legend bar overdue"></span> overdue
          <span class="legend todayline"></span> now
        </p>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'The workflow has no activities yet.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="weeks">
    <xsl:param name="week"/>
    <xsl:param name="span"/>
    <div class="week" style="left: {$week * 7 * $scale}px; width: {7 * $scale}px">Week <xsl:value-of select="$week + 1"/></div>
    <!-- A few years of weeks at most: a workflow of centuries gets no endless ruler. -->
    <xsl:if test="($week + 1) * 7 &lt; $span and $week &lt; 260">
      <xsl:call-template name="weeks"><xsl:with-param name="week" select="$week + 1"/><xsl:with-param name="span" select="$span"/></xsl:call-template>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
