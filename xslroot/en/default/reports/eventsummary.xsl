<?xml version="1.0" encoding="UTF-8"?>
<!-- Report: a project in one page (its facts and counts). Input: the project's data. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="../common.xsl"/>

  <xsl:template match="qn:event | qn:rfi" mode="title">
    <xsl:value-of select="concat('Project Summary: ', @eventid, ' ', @name)"/>
  </xsl:template>

  <xsl:template match="qn:event | qn:rfi" mode="content">
    <table class="properties">
      <tr><th>Lots</th><td><xsl:value-of select="count(qn:lotgroups/qn:lotgroup/qn:lot)"/></td></tr>
      <tr><th>Attendees</th><td><xsl:value-of select="count(qn:attendees/qn:attendee)"/></td></tr>
      <tr><th>Enabled attendees</th><td><xsl:value-of select="count(qn:attendees/qn:attendee[@isenabled = '1'])"/></td></tr>
      <tr><th>Documents</th><td><xsl:value-of select="count(qn:eventpackage/qn:documents/qn:document)"/></td></tr>
      <tr><th>Attachments</th><td><xsl:value-of select="count(qn:eventpackage/qn:attachments/qn:attachment)"/></td></tr>
    </table>
  </xsl:template>
</xsl:stylesheet>
