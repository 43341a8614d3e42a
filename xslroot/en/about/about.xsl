<?xml version="1.0" encoding="UTF-8"?>
<!-- The about box's page. Input: <about/>. Written with the base webroot/about/. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>About</title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
      </head>
      <body class="about">
        <h1>Tarvix Browser</h1>
        <p>The desktop client of the Bidvane sourcing service.</p>
        <p>Projects, lots, attendees, documents and live events of every subdomain you have access
          to, in one window.</p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
