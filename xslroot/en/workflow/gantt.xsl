<?xml version="1.0" encoding="UTF-8"?>
<!-- The Gantt chart of the workflow (the root and Activities nodes): one row an activity, its bar
     placed by the computed startlocation and drawn duration days long (12 pixels a day), the part
     reckoned so far (completeduration) underneath, and today's line at currenttimelocation.
     With UpdatingActivityTimes the chart is the one of "Adjust Activity Times": a name selects
     its activity (ActionSelectActivity), the selected row and the rows in conflict are marked,
     and the start mode "conflicts" gives the pane that lists the conflicts. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:param name="UpdatingActivityTimes" select="'false'"/>
  <xsl:variable name="scale" select="12"/>
  <xsl:variable name="updating" select="string($UpdatingActivityTimes) = 'true'"/>

  <xsl:template match="*" mode="title">
    <xsl:choose>
      <xsl:when test="$updating">Activity Times</xsl:when>
      <xsl:otherwise><xsl:value-of select="$TopNavigation/qn:navigation[@position = 0]/@text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The conflict pane: each activity that starts before one of its prerequisites finishes. -->
  <xsl:template match="*" mode="conflicts">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>Scheduling conflicts</title>
        <link rel="stylesheet" type="text/css" href="workflow.css"/>
      </head>
      <body>
        <xsl:variable name="links" select="$activities/qn:prerequisites/qn:prerequisite[@conflict = 'true']"/>
        <h2>Scheduling conflicts</h2>
        <xsl:choose>
          <xsl:when test="$links">
            <table class="list">
              <tr><th>Activity</th><th>Starts</th><th>Depends on</th><th>Which finishes</th></tr>
              <xsl:for-each select="$links">
                <xsl:variable name="activity" select="ancestor::qn:workflowactivity"/>
                <xsl:variable name="prerequisite" select="$activities[@workflowactivityid = current()/@prerequisiteactivityid]"/>
                <tr class="conflict">
                  <td><xsl:value-of select="$activity/@name"/></td>
                  <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="$activity/@starttime"/></xsl:call-template></td>
                  <td><xsl:value-of select="$prerequisite/@name"/></td>
                  <td class="nowrap">
                    <xsl:call-template name="datetime">
                      <xsl:with-param name="value" select="($prerequisite/@completiontime | $prerequisite[not(string(@completiontime))]/@endtime)[1]"/>
                    </xsl:call-template>
                  </td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="note">No activity starts before one of its dependencies has ended.</p></xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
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
              <xsl:if test="$updating">
                <xsl:attribute name="class">
                  <xsl:if test="@selected = 'true'">selected </xsl:if>
                  <xsl:if test="qn:prerequisites/qn:prerequisite[@conflict = 'true']">conflict</xsl:if>
                </xsl:attribute>
              </xsl:if>
              <td class="name">
                <xsl:choose>
                  <xsl:when test="$updating">
                    <xsl:call-template name="link">
                      <xsl:with-param name="action" select="'ActionSelectActivity'"/>
                      <xsl:with-param name="data" select="@workflowactivityid"/>
                      <xsl:with-param name="text" select="@name"/>
                    </xsl:call-template>
                    <xsl:if test="qn:prerequisites/qn:prerequisite[@conflict = 'true']"><span class="overdue"> (conflict)</span></xsl:if>
                  </xsl:when>
                  <xsl:otherwise>
                    <xsl:call-template name="link">
                      <xsl:with-param name="action" select="'workflow'"/>
                      <xsl:with-param name="data" select="concat('context=qn:workflowactivity[@workflowactivityid=&quot;', @workflowactivityid, '&quot;]')"/>
                      <xsl:with-param name="text" select="@name"/>
                    </xsl:call-template>
                  </xsl:otherwise>
                </xsl:choose>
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
        <xsl:if test="$updating and number($workflow/@scrolltop) &gt; 0">
          <script type="text/javascript">window.scrollTo(0, <xsl:value-of select="format-number(number($workflow/@scrolltop), '0')"/>);</script>
        </xsl:if>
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
