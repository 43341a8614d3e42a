<?xml version="1.0" encoding="UTF-8"?>
<!-- The answered profile wizard document back as the profile it came from: the profile's own
     attributes and other children from wiz:original, its pages rebuilt from the steps with the
     answers the wizard wrote. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:wiz="loftnine-wizard-1.0" exclude-result-prefixes="wiz">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="/*">
    <xsl:variable name="original" select="wiz:original/*[1]"/>
    <qn:profile>
      <xsl:copy-of select="$original/@*"/>
      <xsl:copy-of select="$original/node()"/>
      <xsl:for-each select="wiz:step">
        <qn:profilepage pageid="{@id}" name="{@name}">
          <xsl:for-each select="wiz:category/wiz:question">
            <qn:profilequestion questionid="{@id}" name="{@name}" required="{@required}" fieldtypeid="{@type}">
              <xsl:copy-of select="@description"/>
              <xsl:for-each select="wiz:option">
                <qn:profileoption value="{@value}"/>
              </xsl:for-each>
              <xsl:for-each select="wiz:answer">
                <qn:profileanswer><xsl:value-of select="."/></qn:profileanswer>
              </xsl:for-each>
            </qn:profilequestion>
          </xsl:for-each>
        </qn:profilepage>
      </xsl:for-each>
    </qn:profile>
  </xsl:template>
</xsl:stylesheet>
