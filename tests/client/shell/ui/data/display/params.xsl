<?xml version="1.0" encoding="UTF-8"?>
<!-- Writes what a page sees: the shown element as its context, the session's root and the owner
     around it through absolute paths, and every parameter the display may pass. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:qx="quarnel-extensions-1.0" exclude-result-prefixes="qn qx">
  <xsl:output method="html"/>
  <xsl:param name="TopNavigation" select="/.."/>
  <xsl:param name="Now" select="'-'"/>
  <xsl:param name="PermissionUserTypeID" select="'-'"/>
  <xsl:param name="GraphImagesPath" select="'-'"/>
  <xsl:param name="GFusionChartsInfo" select="/.."/>
  <xsl:param name="GEvent" select="/.."/>
  <xsl:param name="PostData" select="'-'"/>
  <xsl:param name="GPermissionsXML" select="/.."/>
  <xsl:param name="SubdomainClasses" select="/.."/>
  <!-- Not run: the shown node is the context, not the document. -->
  <xsl:template match="/">
    <html><head><title>document</title></head><body/></html>
  </xsl:template>
  <xsl:template match="*">
    <html><head><title>params</title></head><body>
      <p id="element"><xsl:value-of select="name(.)"/></p>
      <p id="name"><xsl:value-of select="@name"/></p>
      <p id="session"><xsl:value-of select="/root/@sessionid"/></p>
      <p id="time"><xsl:value-of select="/root/@currenttime"/></p>
      <p id="owner"><xsl:value-of select="ancestor::qn:event/@eventid"/></p>
      <p id="siblings"><xsl:value-of select="count(../*)"/></p>
      <p id="top"><xsl:value-of select="count($TopNavigation/qn:navigation)"/>:<xsl:value-of select="$TopNavigation/qn:navigation[@position = '0']/@text"/></p>
      <p id="now"><xsl:value-of select="$Now"/></p>
      <p id="usertype"><xsl:value-of select="$PermissionUserTypeID"/></p>
      <p id="graphs"><xsl:value-of select="$GraphImagesPath"/></p>
      <p id="charts"><xsl:value-of select="name($GFusionChartsInfo/*)"/></p>
      <p id="event"><xsl:value-of select="$GEvent/@internaleventid"/></p>
      <p id="postdata"><xsl:value-of select="$PostData"/></p>
      <p id="classes"><xsl:value-of select="count($SubdomainClasses/qn:subdomainclass)"/></p>
      <p id="ext"><xsl:value-of select="qx:Echo('x')"/></p>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
