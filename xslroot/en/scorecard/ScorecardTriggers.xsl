<?xml version="1.0" encoding="UTF-8"?>
<!-- A scorecard's reminders (qn:scheduledtriggertemplate) and notifications
     (qn:changetriggertemplate), one or the whole list: when each is sent, to whom and with what
     e-mail. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:scorecardscheduledtriggers">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Reminders</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="qn:scheduledtriggertemplate[not(@isdeleted = '1')]"/>
        <xsl:choose>
          <xsl:when test="$items"><xsl:apply-templates select="$items" mode="item"/></xsl:when>
          <xsl:otherwise><p class="none">The scorecard has no reminders.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:scorecardchangetriggers">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Notifications</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="qn:changetriggertemplate[not(@isdeleted = '1')]"/>
        <xsl:choose>
          <xsl:when test="$items"><xsl:apply-templates select="$items" mode="item"/></xsl:when>
          <xsl:otherwise><p class="none">The scorecard has no notifications.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:scheduledtriggertemplate | qn:changetriggertemplate">
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="self::qn:scheduledtriggertemplate">Reminder</xsl:when>
          <xsl:otherwise>Notification</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content"><xsl:apply-templates select="." mode="item"/></xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:scheduledtriggertemplate" mode="item">
    <xsl:variable name="time" select="qn:scheduledtriggertimetemplates/qn:scheduledtriggertimetemplate[1]"/>
    <xsl:variable name="per">
      <xsl:choose>
        <xsl:when test="$time/@timetype = 0">0.000694444444444444</xsl:when>
        <xsl:when test="$time/@timetype = 1">0.0416666666666667</xsl:when>
        <xsl:when test="$time/@timetype = 3">7</xsl:when>
        <xsl:when test="$time/@timetype = 4">30</xsl:when>
        <xsl:when test="$time/@timetype = 5">365</xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="unit">
      <xsl:choose>
        <xsl:when test="$time/@timetype = 0">minutes</xsl:when>
        <xsl:when test="$time/@timetype = 1">hours</xsl:when>
        <xsl:when test="$time/@timetype = 3">weeks</xsl:when>
        <xsl:when test="$time/@timetype = 4">months</xsl:when>
        <xsl:when test="$time/@timetype = 5">years</xsl:when>
        <xsl:otherwise>days</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <table>
      <tr>
        <th>When</th>
        <td>
          <xsl:value-of select="format-number(-number($time/@timeindays) div number($per), '0.#')"/>
          <xsl:text> </xsl:text><xsl:value-of select="$unit"/>
          <xsl:choose>
            <xsl:when test="@datefield = 'evaluationstarttime'"> before the evaluations open</xsl:when>
            <xsl:otherwise> before the evaluations are due</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:apply-templates select="qn:triggeralertaction" mode="action"/>
    </table>
  </xsl:template>

  <xsl:template match="qn:changetriggertemplate" mode="item">
    <table>
      <tr>
        <th>When</th>
        <td>
          <xsl:text>Any evaluator's status becomes </xsl:text>
          <xsl:choose>
            <xsl:when test="@newvalue = '1'">submitted</xsl:when>
            <xsl:otherwise>not submitted</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:apply-templates select="qn:triggeralertaction" mode="action"/>
    </table>
  </xsl:template>

  <xsl:template match="qn:triggeralertaction" mode="action">
    <xsl:variable name="to" select="qn:triggeralertactionpermissionconsts/qn:triggeralertactionpermissionconst[not(@isdeleted = '1')]"/>
    <xsl:variable name="statuses" select="qn:scorecardtriggeralertactionevaluationstatuses/qn:scorecardtriggeralertactionevaluationstatus[not(@isdeleted = '1')]"/>
    <tr><th>Subject</th><td><xsl:value-of select="qn:emaildocument/@subject"/></td></tr>
    <tr><th>Message</th><td><xsl:value-of select="qn:emaildocument/@body"/></td></tr>
    <tr>
      <th>Recipients</th>
      <td>
        <ul>
          <xsl:if test="@alertcreatoruser = '1'"><li>The creator of this alert</li></xsl:if>
          <xsl:if test="@alertexecutinguser = '1'"><li>The evaluator whose status changed</li></xsl:if>
          <xsl:if test="$to[@permissionconst = 1801]"><li>Users with the view reports permission</li></xsl:if>
          <xsl:if test="$to[@permissionconst = 1802]"><li>Users with the edit scorecard permission</li></xsl:if>
          <xsl:if test="$to[@permissionconst = 1901 or @permissionconst = 1902]">
            <li>
              <xsl:text>Users with the evaluate permission (bidder)</xsl:text>
              <xsl:call-template name="statuses"><xsl:with-param name="items" select="$statuses[@permissionconst = 1901]"/></xsl:call-template>
            </li>
          </xsl:if>
          <xsl:if test="$to[@permissionconst = 1804 or @permissionconst = 1806]">
            <li>
              <xsl:text>Users with the evaluate permission (internal)</xsl:text>
              <xsl:call-template name="statuses"><xsl:with-param name="items" select="$statuses[@permissionconst = 1804]"/></xsl:call-template>
            </li>
          </xsl:if>
        </ul>
      </td>
    </tr>
  </xsl:template>

  <xsl:template name="statuses">
    <xsl:param name="items"/>
    <xsl:if test="$items">
      <xsl:text>, whose status is: </xsl:text>
      <xsl:for-each select="$items">
        <xsl:if test="position() &gt; 1">, </xsl:if>
        <xsl:choose>
          <xsl:when test="@evaluationstatustypeid = 0">Not Started</xsl:when>
          <xsl:when test="@evaluationstatustypeid = 1">Not Submitted</xsl:when>
          <xsl:otherwise>Submitted</xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
