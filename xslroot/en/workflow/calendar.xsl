<?xml version="1.0" encoding="UTF-8"?>
<!-- The month of the workflow's qn:calendar: a week a row from Sunday, each day with the
     activities that start or end on it (qn:calendaritems, by local day), named days in their
     colour and today marked. The month, its first weekday and its length come computed. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:variable name="calendar" select="$workflow/qn:calendar"/>
  <xsl:variable name="first" select="number($calendar/@startdayofweek)"/>
  <xsl:variable name="length" select="number($calendar/@daysinmonth)"/>
  <xsl:variable name="month" select="substring($calendar/@monthdate, 1, 7)"/>

  <xsl:template match="*" mode="title">
    <xsl:text>Calendar: </xsl:text>
    <xsl:call-template name="month-name"><xsl:with-param name="month" select="number(substring($month, 6, 2))"/></xsl:call-template>
    <xsl:value-of select="concat(' ', substring($month, 1, 4))"/>
  </xsl:template>

  <xsl:template match="*" mode="content">
    <p class="months">
      <xsl:call-template name="link">
        <xsl:with-param name="action" select="'ActionCalendarChangeMonth'"/>
        <xsl:with-param name="data" select="'-1'"/>
        <xsl:with-param name="text" select="'&#8249; Previous month'"/>
      </xsl:call-template>
      <xsl:text> | </xsl:text>
      <xsl:call-template name="link">
        <xsl:with-param name="action" select="'ActionCalendarChangeMonth'"/>
        <xsl:with-param name="data" select="'1'"/>
        <xsl:with-param name="text" select="'Next month &#8250;'"/>
      </xsl:call-template>
    </p>
    <table class="calendar">
      <tr><th>Sunday</th><th>Monday</th><th>Tuesday</th><th>Wednesday</th><th>Thursday</th><th>Friday</th><th>Saturday</th></tr>
      <xsl:call-template name="week"><xsl:with-param name="cell" select="1"/></xsl:call-template>
    </table>
    <p class="note">Click a day to give it a name.</p>
  </xsl:template>

  <!-- Cells 1 to 7 of a row are its days; a row follows while the month goes on. -->
  <xsl:template name="week">
    <xsl:param name="cell"/>
    <tr>
      <xsl:call-template name="day"><xsl:with-param name="cell" select="$cell"/><xsl:with-param name="last" select="$cell + 6"/></xsl:call-template>
    </tr>
    <xsl:if test="$cell + 7 - $first + 1 &lt;= $length">
      <xsl:call-template name="week"><xsl:with-param name="cell" select="$cell + 7"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="day">
    <xsl:param name="cell"/>
    <xsl:param name="last"/>
    <xsl:variable name="day" select="$cell - $first + 1"/>
    <xsl:choose>
      <xsl:when test="$day &lt; 1 or $day &gt; $length"><td class="outside"></td></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="date" select="concat($month, '-', format-number($day, '00'), 'T00:00:00')"/>
        <xsl:variable name="named" select="$calendar/qn:calendardates/qn:calendardate[@date = $date]"/>
        <td>
          <xsl:attribute name="class">
            <xsl:text>day</xsl:text>
            <xsl:if test="number($calendar/@currentday) = $day"> today</xsl:if>
          </xsl:attribute>
          <xsl:if test="$named">
            <xsl:attribute name="style">background-color: #<xsl:value-of select="translate($named/@backgroundcolor, translate($named/@backgroundcolor, '0123456789ABCDEFabcdef', ''), '')"/></xsl:attribute>
          </xsl:if>
          <div class="daynumber">
            <xsl:call-template name="link">
              <xsl:with-param name="action" select="'ActionCalendarDateProperties'"/>
              <xsl:with-param name="data" select="$day"/>
              <xsl:with-param name="text" select="$day"/>
            </xsl:call-template>
            <xsl:if test="$named"><span class="dayname"><xsl:value-of select="$named/@name"/></span></xsl:if>
          </div>
          <xsl:for-each select="$calendar/qn:calendaritems/qn:calendaritem[number(@day) = $day]">
            <xsl:variable name="activity" select="$activities[@workflowactivityid = current()/@workflowactivityid]"/>
            <xsl:if test="$activity">
              <div class="item {@type}">
                <xsl:choose>
                  <xsl:when test="@type = 'start'">&#9654; </xsl:when>
                  <xsl:otherwise>&#9632; </xsl:otherwise>
                </xsl:choose>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'workflow'"/>
                  <xsl:with-param name="data" select="concat('context=qn:workflowactivity[@workflowactivityid=&quot;', $activity/@workflowactivityid, '&quot;]')"/>
                  <xsl:with-param name="text" select="$activity/@name"/>
                </xsl:call-template>
                <span class="note">
                  <xsl:choose>
                    <xsl:when test="@type = 'start'"> starts </xsl:when>
                    <xsl:otherwise> ends </xsl:otherwise>
                  </xsl:choose>
                  <qn:process type="time"><xsl:value-of select="@datetime"/></qn:process>
                </span>
              </div>
            </xsl:if>
          </xsl:for-each>
        </td>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:if test="$cell &lt; $last">
      <xsl:call-template name="day"><xsl:with-param name="cell" select="$cell + 1"/><xsl:with-param name="last" select="$last"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="month-name">
    <xsl:param name="month"/>
    <xsl:choose>
      <xsl:when test="$month = 1">January</xsl:when>
      <xsl:when test="$month = 2">February</xsl:when>
      <xsl:when test="$month = 3">March</xsl:when>
      <xsl:when test="$month = 4">April</xsl:when>
      <xsl:when test="$month = 5">May</xsl:when>
      <xsl:when test="$month = 6">June</xsl:when>
      <xsl:when test="$month = 7">July</xsl:when>
      <xsl:when test="$month = 8">August</xsl:when>
      <xsl:when test="$month = 9">September</xsl:when>
      <xsl:when test="$month = 10">October</xsl:when>
      <xsl:when test="$month = 11">November</xsl:when>
      <xsl:otherwise>December</xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
