<?xml version="1.0" encoding="UTF-8"?>
<!-- The page of the two roots: what the report manager offers. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="filters.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <html>
      <xsl:call-template name="Head"><xsl:with-param name="Title" select="'Report Manager'"/></xsl:call-template>
      <body id="ReportIntro">
        <h1>Report Manager</h1>
        <p class="Sub"><xsl:value-of select="$GSubdomainInfo/@name"/></p>
        <p>Choose a report on the left. "My Reports" cover the projects you own (or, with Owner or Admin,
          also those you administer); "Subdomain Reports" cover every project of the subdomain.</p>
        <p>The filters of the toolbar apply to the next report you select, or press Refresh.</p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
