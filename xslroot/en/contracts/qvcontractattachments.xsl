<?xml version="1.0" encoding="UTF-8"?>
<!-- A contract attachment (qn:contractdocument), or several (qn:contractdocuments): its name, a
     file's description and revisions, or a link's address. A file's name opens its current
     revision through the page's link action (ActionWebBrowserGetDocument), read-only on
     "View"; a link opens its address. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Contract Attachments</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 10px 0 4px 0; }
          table { border-collapse: collapse; margin-bottom: 6px; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
          th { background: #f2f2f2; }
          .none { color: #808080; font-style: italic; }
          .current { font-weight: bold; }
        </style>
        <script type="text/javascript">
          function runAction(name, parameters) {
            document.getElementById('WebBrowserLinkExecutorActionName').value = name;
            document.getElementById('WebBrowserLinkExecutorParameters').value = parameters;
            return true;
          }
        </script>
      </head>
      <body>
        <input type="hidden" id="WebBrowserLinkExecutorActionName" value=""/>
        <input type="hidden" id="WebBrowserLinkExecutorParameters" value=""/>
        <xsl:apply-templates select="qn:contractdocument | qn:contractdocuments"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:contractdocuments">
    <h1>Contract Attachments</h1>
    <xsl:variable name="shown" select="qn:contractdocument[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:choose>
      <xsl:when test="$shown">
        <xsl:apply-templates select="$shown">
          <xsl:sort select="translate(concat(@externallinktext, qn:librarydocument/@name), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
        </xsl:apply-templates>
      </xsl:when>
      <xsl:otherwise><p class="none">There are no attachments.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contractdocument">
    <xsl:choose>
      <xsl:when test="string(@librarydocumentid) != ''"><xsl:call-template name="file"/></xsl:when>
      <xsl:otherwise><xsl:call-template name="link"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="file">
    <xsl:variable name="document" select="qn:librarydocument"/>
    <h2><xsl:value-of select="$document/@name"/></h2>
    <table>
      <tr><td>Type</td><td>File</td></tr>
      <xsl:if test="string($document/@description) != ''">
        <tr><td>Description</td><td><xsl:value-of select="$document/@description"/></td></tr>
      </xsl:if>
      <tr>
        <td>Open</td>
        <td>
          <xsl:choose>
            <xsl:when test="string(@contractdocumentid) != '' and $document//qn:librarydocumentrevision[@iscurrent = '1' or @iscurrent = 'true']">
              <a href="javascript:void(0)"
                 onclick="return runAction('ActionWebBrowserGetDocument', 'contractdocumentid={@contractdocumentid}&amp;viewonly=1');">View</a>
              <xsl:text> | </xsl:text>
              <a href="javascript:void(0)"
                 onclick="return runAction('ActionWebBrowserGetDocument', 'contractdocumentid={@contractdocumentid}&amp;viewonly=0');">Download</a>
            </xsl:when>
            <xsl:otherwise><span class="none">The file is uploaded when the contract is saved.</span></xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
    </table>
    <xsl:variable name="revisions" select="$document//qn:librarydocumentrevision[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:if test="$revisions">
      <table>
        <tr><th>Revision</th><th>File Name</th><th>Size</th><th>Modified</th><th>Modified By</th></tr>
        <xsl:for-each select="$revisions">
          <xsl:sort select="@revision" data-type="number" order="descending"/>
          <tr>
            <xsl:if test="@iscurrent = '1' or @iscurrent = 'true'"><xsl:attribute name="class">current</xsl:attribute></xsl:if>
            <td><xsl:value-of select="@revision"/></td>
            <td><xsl:value-of select="@filename"/></td>
            <td>
              <xsl:if test="string(@filesize) != ''">
                <xsl:choose>
                  <xsl:when test="@filesize &lt; 1024"><xsl:value-of select="format-number(@filesize, '#,##0')"/> bytes</xsl:when>
                  <xsl:otherwise><xsl:value-of select="format-number(@filesize div 1024, '#,##0.0')"/> KB</xsl:otherwise>
                </xsl:choose>
              </xsl:if>
            </td>
            <td><xsl:value-of select="translate(substring(@revisiondatetime, 1, 16), 'T', ' ')"/></td>
            <td><xsl:value-of select="concat(@revisedbyfirstname, ' ', @revisedbylastname)"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="link">
    <h2><xsl:value-of select="@externallinktext"/></h2>
    <table>
      <tr><td>Type</td><td>External link</td></tr>
      <tr>
        <td>Address</td>
        <td>
          <xsl:choose>
            <xsl:when test="string(@contractdocumentid) != ''">
              <a href="javascript:void(0)"
                 onclick="return runAction('ActionWebBrowserGetDocument', 'contractdocumentid={@contractdocumentid}&amp;viewonly=1');">
                <xsl:value-of select="@externallinkurl"/>
              </a>
            </xsl:when>
            <xsl:otherwise><xsl:value-of select="@externallinkurl"/></xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
    </table>
  </xsl:template>
</xsl:stylesheet>
