<?xml version="1.0" encoding="UTF-8"?>
<!-- Shared by the workflow window's pages. Each page renders the selected tree node's element as
     its context with the parameters event (the project with its attendees), workflow (the copy,
     with the values computed for display: duration, completeduration, completiontime and
     startlocation on activities, currenttime and currenttimelocation on the workflow, the month
     in qn:calendar, scheduleddatetime on trigger times), nodetype, TopNavigation, WorkflowINI (the
     trigger types), GPermissionsXML and GCanEditWorkflow. A page gives its title in mode "title"
     and its content in mode "content". Links call back into the window through the hidden fields
     ActionName and ActionData; their values travel in data attributes, never inside script.
     Date-times are UTC texts that the display turns into local time (qn:process). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:param name="event" select="/.."/>
  <xsl:param name="workflow" select="/.."/>
  <xsl:param name="nodetype" select="'0'"/>
  <xsl:param name="TopNavigation" select="/.."/>
  <xsl:param name="WorkflowINI" select="/.."/>
  <xsl:param name="GPermissionsXML" select="/.."/>
  <xsl:param name="GCanEditWorkflow" select="'false'"/>

  <xsl:variable name="canEdit" select="string($GCanEditWorkflow) = 'true'"/>
  <xsl:variable name="attendees" select="$event/qn:attendees/qn:attendee"/>
  <xsl:variable name="activities" select="$workflow/qn:workflowactivity[not(@deleted = 'true')]"/>
  <xsl:variable name="triggers" select="$workflow/qn:triggers/qn:trigger[not(@deleted = 'true')]"/>

  <xsl:template match="*">
    <xsl:variable name="title"><xsl:apply-templates select="." mode="title"/></xsl:variable>
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="$title"/></title>
        <link rel="stylesheet" type="text/css" href="workflow.css"/>
        <script type="text/javascript">
          function qnLink(link) {
            document.getElementById("ActionData").value = link.getAttribute("data-data") || "";
            document.getElementById("ActionName").value = link.getAttribute("data-action") || "";
            document.forms["ActionForm"].submit();
            return false;
          }
          // A right click names the element of the row under the mouse for the window's menu.
          document.oncontextmenu = function (event) {
            var node = event.target;
            while (node &amp;&amp; !(node.getAttribute &amp;&amp; node.getAttribute("data-context"))) node = node.parentNode;
            document.getElementById("MenuContext").value = node ? node.getAttribute("data-context") : "";
            return true;
          };
        </script>
      </head>
      <body>
        <form name="ActionForm" id="ActionForm" method="get" action="">
          <input type="hidden" id="ActionName" name="ActionName" value=""/>
          <input type="hidden" id="ActionData" name="ActionData" value=""/>
          <input type="hidden" id="MenuContext" name="MenuContext" value=""/>
        </form>
        <xsl:call-template name="top-navigation"/>
        <h1><xsl:value-of select="$title"/></h1>
        <p class="project">Project #<xsl:value-of select="$event/@eventid"/>: <xsl:value-of select="$event/@name"/></p>
        <xsl:apply-templates select="." mode="content"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="*" mode="title"><xsl:value-of select="$TopNavigation/qn:navigation[@position = 0]/@text"/></xsl:template>

  <!-- The path from the root to the selected node; each step goes that many levels up. -->
  <xsl:template name="top-navigation">
    <xsl:variable name="steps" select="$TopNavigation/qn:navigation"/>
    <xsl:if test="count($steps) &gt; 1">
      <div class="topnavigation">
        <xsl:for-each select="$steps">
          <xsl:sort select="@position" data-type="number" order="descending"/>
          <xsl:choose>
            <xsl:when test="@position = 0"><span class="here"><xsl:value-of select="@text"/></span></xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="link">
                <xsl:with-param name="action" select="'ActionNavigateTreeNodeParent'"/>
                <xsl:with-param name="data" select="@position"/>
                <xsl:with-param name="text" select="@text"/>
              </xsl:call-template>
              <xsl:text> &#8250; </xsl:text>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- A link that runs an action of the window, or selects a tree node (action: the target). -->
  <xsl:template name="link">
    <xsl:param name="action"/>
    <xsl:param name="data" select="''"/>
    <xsl:param name="text"/>
    <xsl:param name="class" select="''"/>
    <a href="#" data-action="{$action}" data-data="{$data}" onclick="return qnLink(this)">
      <xsl:if test="string($class)"><xsl:attribute name="class"><xsl:value-of select="$class"/></xsl:attribute></xsl:if>
      <xsl:value-of select="$text"/>
    </a>
  </xsl:template>

  <xsl:template name="datetime">
    <xsl:param name="value"/>
    <xsl:if test="string($value)"><qn:process type="datetime"><xsl:value-of select="$value"/></qn:process></xsl:if>
  </xsl:template>

  <xsl:template name="date">
    <xsl:param name="value"/>
    <xsl:if test="string($value)"><qn:process type="date"><xsl:value-of select="$value"/></qn:process></xsl:if>
  </xsl:template>

  <!-- A text that keeps its line breaks as "<br />": each becomes a line break of the page. -->
  <xsl:template name="br-text">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/><br/>
        <xsl:call-template name="br-text">
          <xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Company, then first and last name in parentheses. -->
  <xsl:template name="attendee-name">
    <xsl:param name="attendee"/>
    <xsl:variable name="person" select="normalize-space(concat($attendee/@firstname, ' ', $attendee/@lastname))"/>
    <xsl:choose>
      <xsl:when test="string($attendee/@companyname) and string($person)">
        <xsl:value-of select="concat($attendee/@companyname, ' (', $person, ')')"/>
      </xsl:when>
      <xsl:when test="string($attendee/@companyname)"><xsl:value-of select="$attendee/@companyname"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$person"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="activity-type">
    <xsl:param name="type"/>
    <xsl:choose>
      <xsl:when test="$type = 1">Project Preparation</xsl:when>
      <xsl:when test="$type = 2">Project Document</xsl:when>
      <xsl:when test="$type = 3">Attachment</xsl:when>
      <xsl:when test="$type = 4">Survey</xsl:when>
      <xsl:when test="$type = 5">Forum</xsl:when>
      <xsl:when test="$type = 6">Training</xsl:when>
      <xsl:when test="$type = 7">Preliminary Bids</xsl:when>
      <xsl:when test="$type = 8">Live Event</xsl:when>
      <xsl:when test="$type = 9">Survey Evaluation</xsl:when>
      <xsl:otherwise>Basic Activity</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Days as the view data writes them (the decimal separator may be a comma). -->
  <xsl:template name="days">
    <xsl:param name="value"/>
    <xsl:variable name="number" select="number(translate($value, ',', '.'))"/>
    <xsl:choose>
      <xsl:when test="string($number) = 'NaN'">-</xsl:when>
      <xsl:otherwise><xsl:value-of select="format-number($number, '0.#')"/> days</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The attendee's status element in the activity (a placeholder counts as none). -->
  <xsl:template name="status-cell">
    <xsl:param name="activity"/>
    <xsl:param name="status"/>
    <xsl:variable name="statusId" select="$status/@workflowactivitystatusid"/>
    <xsl:variable name="named" select="$activity/qn:statuses/qn:status[@workflowactivitystatusid = $statusId and string($statusId)]"/>
    <xsl:variable name="shown" select="($named | $activity/qn:statuses/qn:status[not($named) and @isdefault = '1'])[1]"/>
    <xsl:choose>
      <xsl:when test="$shown">
        <xsl:variable name="color">
          <xsl:choose>
            <xsl:when test="string($shown/@color)"><xsl:value-of select="$shown/@color"/></xsl:when>
            <xsl:when test="$shown/@workflowactivitystatuslevelid = 0">008000</xsl:when>
            <xsl:otherwise>800000</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <span class="swatch" style="background-color: #{$color}"></span>
        <xsl:value-of select="$shown/@name"/>
        <xsl:if test="not($named)"><span class="note"> (default)</span></xsl:if>
      </xsl:when>
      <xsl:otherwise><span class="note">(no status)</span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="completion">
    <xsl:param name="activity"/>
    <xsl:choose>
      <xsl:when test="string($activity/@completiontime)">
        <span class="complete">Complete</span>
        <span class="note"> (<xsl:call-template name="datetime"><xsl:with-param name="value" select="$activity/@completiontime"/></xsl:call-template>)</span>
      </xsl:when>
      <xsl:when test="number(translate($activity/@completeduration, ',', '.')) &gt; number(translate($activity/@duration, ',', '.'))">
        <span class="overdue">Overdue</span>
      </xsl:when>
      <xsl:when test="number($workflow/@currenttimelocation) &gt;= number($activity/@startlocation)"><span class="running">In progress</span></xsl:when>
      <xsl:otherwise><span class="planned">Planned</span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="trigger-caption">
    <xsl:param name="trigger"/>
    <xsl:choose>
      <xsl:when test="string($trigger/@description)"><xsl:value-of select="$trigger/@description"/></xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="concat('(', $WorkflowINI/qn:workflowtriggertype[@workflowtriggertypeid = $trigger/@workflowtriggertypeid]/@name, ')')"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="execution-mode">
    <xsl:param name="mode"/>
    <xsl:choose>
      <xsl:when test="$mode = 0">Do not execute</xsl:when>
      <xsl:when test="$mode = 1">Require administrative approval</xsl:when>
      <xsl:otherwise>Execute immediately</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="execution-status">
    <xsl:param name="status"/>
    <xsl:choose>
      <xsl:when test="$status = 0">Disabled</xsl:when>
      <xsl:when test="$status = 2">Pending Approval</xsl:when>
      <xsl:when test="$status = 3">Executing</xsl:when>
      <xsl:when test="$status = 4">Executed</xsl:when>
      <xsl:otherwise>Enabled</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="activity-context">
    <xsl:attribute name="data-context">
      <xsl:value-of select="concat('qn:workflowactivity[@workflowactivityid=&quot;', @workflowactivityid, '&quot;]')"/>
    </xsl:attribute>
  </xsl:template>

  <xsl:template name="empty">
    <xsl:param name="text"/>
    <p class="note"><xsl:value-of select="$text"/></p>
  </xsl:template>

  <!-- The notes of a list, newest first. -->
  <xsl:template name="notes">
    <xsl:param name="notes"/>
    <xsl:choose>
      <xsl:when test="$notes">
        <table class="list">
          <tr><th>Written</th><th>By</th><th>Note</th></tr>
          <xsl:for-each select="$notes">
            <xsl:sort select="@notedatetime" order="descending"/>
            <xsl:variable name="by" select="$attendees[@eventattendeeid = current()/@submitterattendeeid]"/>
            <tr>
              <xsl:attribute name="data-context">
                <xsl:if test="ancestor::qn:workflowactivity">
                  <xsl:value-of select="concat('qn:workflowactivity[@workflowactivityid=&quot;', ancestor::qn:workflowactivity/@workflowactivityid, '&quot;]/qn:workflownotes/')"/>
                </xsl:if>
                <xsl:value-of select="concat('qn:workflownote[@workflowactivitynoteid=&quot;', @workflowactivitynoteid, '&quot;]')"/>
              </xsl:attribute>
              <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@notedatetime"/></xsl:call-template></td>
              <td><xsl:call-template name="attendee-name"><xsl:with-param name="attendee" select="$by"/></xsl:call-template></td>
              <td><xsl:call-template name="br-text"><xsl:with-param name="text" select="@notes"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'No notes.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
