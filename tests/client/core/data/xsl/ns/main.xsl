<?xml version="1.0" encoding="UTF-8"?>
<!-- Declares no qn prefix itself: the included sheet's templates name it in their patterns. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes"/>
  <xsl:include href="qn-templates.xsl"/>
</xsl:stylesheet>
