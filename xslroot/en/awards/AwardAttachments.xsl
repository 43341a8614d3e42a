<?xml version="1.0" encoding="UTF-8"?>
<!-- The award wizard's attachments page. Input: a qn:eventawarddocuments collection or one
     qn:eventawarddocument. Documents marked deleted are not shown. A link fills the two hidden
     inputs of the link executor (ActionWebBrowserGetDocument with eventawarddocumentid and
     viewonly) and the client opens the document. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:eventawarddocuments | qn:eventawarddocument">
    <xsl:variable name="documents" select="(self::qn:eventawarddocument | qn:eventawarddocument)[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>Award Attachments</title>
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
        <xsl:choose>
          <xsl:when test="$documents">
            <table class="attachments">
              <tr><th>Attachment</th><th>File Name</th><th></th></tr>
              <xsl:apply-templates select="$documents" mode="row"/>
            </table>
          </xsl:when>
          <xsl:otherwise><p>There are no attachments for this award.</p></xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:eventawarddocument" mode="row">
    <xsl:variable name="revision" select="qn:librarydocument/qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = '1' or @iscurrent = 'true'][1]"/>
    <tr>
      <td>
        <xsl:choose>
          <xsl:when test="qn:librarydocument"><xsl:value-of select="qn:librarydocument/@name"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@externallinktext"/></xsl:otherwise>
        </xsl:choose>
      </td>
      <td>
        <xsl:choose>
          <xsl:when test="qn:librarydocument"><xsl:value-of select="$revision/@filename"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@externallinkurl"/></xsl:otherwise>
        </xsl:choose>
      </td>
      <td>
        <a id="view-{@eventawarddocumentid}" href="javascript:void(0)"
           onclick="return RunLink('ActionWebBrowserGetDocument', 'eventawarddocumentid={@eventawarddocumentid}&amp;viewonly=1');">View</a>
        <xsl:if test="qn:librarydocument">
          <xsl:text> </xsl:text>
          <a id="save-{@eventawarddocumentid}" href="javascript:void(0)"
             onclick="return RunLink('ActionWebBrowserGetDocument', 'eventawarddocumentid={@eventawarddocumentid}&amp;viewonly=0');">Save</a>
        </xsl:if>
      </td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
