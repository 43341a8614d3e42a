<?xml version="1.0" encoding="UTF-8"?>
<!-- The report list of a project's Reports node. Input: <root userid=".." [issuperuser="true"]>
     <qn:reports/></root>; parameters "event" (the project's element) and "GPermissionsXML"
     (the subdomain's roles). Output: an element whose href is the base folder (below webroot/)
     of the report pages, with one qn:report (name, href: the report's style sheet) per report
     the user may see. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:param name="event"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:variable name="project" select="$event/descendant-or-self::*[self::qn:event or self::qn:rfi][1]"/>
    <xsl:variable name="userid" select="string(/root/@userid)"/>
    <qn:reports href="default/">
      <qn:report name="Project Summary" href="default/reports/eventsummary.xsl"/>
      <!-- Only someone who sees the attendees gets their list. -->
      <xsl:if test="/root/@issuperuser = 'true' or $project/qn:attendees/qn:attendee[@userid = $userid]">
        <qn:report name="Attendee List" href="default/reports/attendeelist.xsl"/>
      </xsl:if>
    </qn:reports>
  </xsl:template>
</xsl:stylesheet>
