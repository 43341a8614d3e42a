<?xml version="1.0" encoding="UTF-8"?>
<!-- The about box's page. Input: <about/>; the program's title and version as parameters.
     Written with the base webroot/about/. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GApplicationTitle" select="'Bidvane Desktop'"/>
  <xsl:param name="GVersion" select="''"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>About</title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
      </head>
      <body class="about">
        <h1><xsl:value-of select="$GApplicationTitle"/></h1>
        <p class="version">Version <xsl:value-of select="$GVersion"/></p>
        <p>The desktop client of the Bidvane sourcing service.</p>
        <p>Projects, lots, attendees, documents and live events of every subdomain you have access
          to, in one window.</p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
