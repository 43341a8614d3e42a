<?xml version="1.0" encoding="UTF-8"?>
<!-- The award wizard's notes page. Input: a qn:eventawardnotes collection; notes marked deleted
     are not offered. A note's "<br />" become line breaks by splitting the text, so that a note's
     text is always written as text. Edit and Delete fill the link executor's hidden inputs
     (ActionEditAwardNote, ActionDeleteAwardNote with eventawardnoteid). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:eventawardnotes">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>Award Notes</title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
        <script type="text/javascript">
          function RunLink(name, parameters) {
            document.getElementById('WebBrowserLinkExecutorActionName').value = name;
            document.getElementById('WebBrowserLinkExecutorParameters').value = parameters;
            return true;
          }
        </script>
      </head>
      <body>
        <input type="hidden" id="WebBrowserLinkExecutorActionName" value=""/>
        <input type="hidden" id="WebBrowserLinkExecutorParameters" value=""/>
        <h2>Award Notes</h2>
        <xsl:variable name="notes" select="qn:eventawardnote[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
        <xsl:choose>
          <xsl:when test="$notes">
            <xsl:apply-templates select="$notes"/>
          </xsl:when>
          <xsl:otherwise><p>There are no notes for this award.</p></xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:eventawardnote">
    <div class="note">
      <p class="noteheader">
        <b><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></b>
        <xsl:if test="@companyname != ''"><xsl:value-of select="concat(' (', @companyname, ')')"/></xsl:if>
        <xsl:text> </xsl:text>
        <qn:process type="datetime"><xsl:value-of select="@notetime"/></qn:process>
        <xsl:text> </xsl:text>
        <a id="edit-{@eventawardnoteid}" href="javascript:void(0)"
           onclick="return RunLink('ActionEditAwardNote', 'eventawardnoteid={@eventawardnoteid}');">Edit</a>
        <xsl:text> </xsl:text>
        <a id="delete-{@eventawardnoteid}" href="javascript:void(0)"
           onclick="return RunLink('ActionDeleteAwardNote', 'eventawardnoteid={@eventawardnoteid}');">Delete</a>
      </p>
      <p class="notetext">
        <xsl:call-template name="Lines"><xsl:with-param name="text" select="@notes"/></xsl:call-template>
      </p>
    </div>
  </xsl:template>

  <!-- The text with a <br/> element for every "<br />"; the pieces are written as text. -->
  <xsl:template name="Lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/>
        <br/>
        <xsl:call-template name="Lines">
          <xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
