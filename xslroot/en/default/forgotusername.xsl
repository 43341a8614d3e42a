<?xml version="1.0" encoding="UTF-8"?>
<!-- The account requests of the connection wizard (forgotten user name, password reset). Mode
     "preprocess" turns the client's request into what the service reads: the request element
     with its attributes, blanks trimmed. The default mode shows the request as a short page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes"/>

  <xsl:template match="/" mode="preprocess">
    <xsl:apply-templates select="*" mode="preprocess"/>
  </xsl:template>

  <xsl:template match="*" mode="preprocess">
    <xsl:element name="{name()}" namespace="{namespace-uri()}">
      <xsl:for-each select="@*">
        <xsl:attribute name="{name()}"><xsl:value-of select="normalize-space(.)"/></xsl:attribute>
      </xsl:for-each>
    </xsl:element>
  </xsl:template>

  <xsl:template match="/">
    <html>
      <head><title>Forgotten user name</title></head>
      <body>
        <p>
          <xsl:choose>
            <xsl:when test="*/@emailaddress">
              <xsl:value-of select="concat('Your user name will be sent to ', */@emailaddress, '.')"/>
            </xsl:when>
            <xsl:otherwise>A new temporary password will be sent to the user's e-mail address.</xsl:otherwise>
          </xsl:choose>
        </p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
