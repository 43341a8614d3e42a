<?xml version="1.0" encoding="UTF-8"?>
<!-- A request builder: started in the mode "preprocess" it writes the request, otherwise a page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" omit-xml-declaration="yes"/>
  <xsl:param name="Desktop" select="'no'"/>
  <xsl:template match="/"><page/></xsl:template>
  <xsl:template match="/" mode="preprocess"><xsl:apply-templates select="*" mode="preprocess"/></xsl:template>
  <xsl:template match="qn:resetpassword" mode="preprocess">
    <qn:resetpassword username="{@username}" desktop="{$Desktop}"/>
  </xsl:template>
</xsl:stylesheet>
