<?xml version="1.0" encoding="UTF-8"?>
<!-- The navigation panel's page: one block per category, one link per option. An option puts
     its action's name into NavigationForm.NavigationAction and makes a page request; the client
     reads the field when the request completes and runs the action. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:nav="loftnine-navigation-1.0" exclude-result-prefixes="nav">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>Navigation</title>
        <link rel="stylesheet" type="text/css" href="navigation.css"/>
        <script type="text/javascript">
          function runAction(name) {
            document.forms['NavigationForm'].elements['NavigationAction'].value = name;
          }
        </script>
      </head>
      <body>
        <form name="NavigationForm" id="NavigationForm" action="javascript:void(0)">
          <input type="hidden" name="NavigationAction" id="NavigationAction" value=""/>
        </form>
        <xsl:apply-templates select="nav:navigation/nav:category"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="nav:category">
    <div class="category">
      <div class="caption"><xsl:value-of select="@caption"/></div>
      <ul>
        <xsl:apply-templates select="nav:option"/>
      </ul>
    </div>
  </xsl:template>

  <xsl:template match="nav:option">
    <li>
      <a id="{@action}" href="javascript:void(0)" onclick="runAction('{@action}')">
        <xsl:choose>
          <xsl:when test="string(@caption)"><xsl:value-of select="@caption"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@action"/></xsl:otherwise>
        </xsl:choose>
      </a>
    </li>
  </xsl:template>
</xsl:stylesheet>
