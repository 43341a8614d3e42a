<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey editor's "Evaluator Weighting": each section's weights per evaluator of the survey. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Questionnaire"/>
  <xsl:param name="QuestionnaireAttendees"/>
  <xsl:param name="EventAttendees"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/></head>
      <body>
        <h1>Evaluator Weighting</h1>
        <table class="report">
          <tr><th>Section</th><th>Evaluator</th><th>Weight</th></tr>
          <xsl:for-each select="$Questionnaire/eq:sections/eq:section[not(@deleted = '1')]">
            <xsl:variable name="section" select="."/>
            <xsl:choose>
              <xsl:when test="eq:weights/eq:weight">
                <xsl:for-each select="eq:weights/eq:weight">
                  <tr><td><xsl:value-of select="$section/@name"/></td>
                    <td><xsl:value-of select="$EventAttendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]/@lastname"/></td>
                    <td><xsl:value-of select="@weight"/></td></tr>
                </xsl:for-each>
              </xsl:when>
              <xsl:otherwise><tr><td><xsl:value-of select="@name"/></td><td class="empty">every evaluator alike</td><td></td></tr></xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
