<?xml version="1.0" encoding="UTF-8"?>
<!-- The document library window's page of one document. Input: the qn:librarydocument element
     (with its qn:librarydocumentrevisions once received). Parameters: GFormType, the window's
     mode; GResourceAuthentication, the qn:resourceauthentication node (subdomain and user name;
     no password: downloads go through the session). Written with the base webroot/repository/.
     The revision links post the hidden form ActionForm with ActionName (ActionDownloadRevision or
     ActionViewRevision) and ActionData (the revision's id). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GFormType" select="'0'"/>
  <xsl:param name="GResourceAuthentication"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:librarydocument">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="@name"/></title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
        <link rel="stylesheet" type="text/css" href="repository.css"/>
        <script type="text/javascript">
          function RunAction(name, data) {
            var form = document.forms['ActionForm'];
            form.elements['ActionName'].value = name;
            form.elements['ActionData'].value = data;
            form.submit();
            return false;
          }
        </script>
      </head>
      <body class="repository">
        <form name="ActionForm" id="ActionForm" method="post" action="action">
          <input type="hidden" name="ActionName" value=""/>
          <input type="hidden" name="ActionData" value=""/>
        </form>
        <h1><img src="document.svg" alt="" width="24" height="24"/><xsl:text> </xsl:text><xsl:value-of select="@name"/></h1>
        <table class="properties">
          <xsl:if test="@description != ''">
            <tr><th>Description</th><td><xsl:value-of select="@description"/></td></tr>
          </xsl:if>
          <tr><th>File Name</th><td><xsl:value-of select="@filename"/></td></tr>
          <tr><th>Last Modified By</th><td><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></td></tr>
          <tr><th>Last Modified Time</th><td><qn:process type="datetime"><xsl:value-of select="@revisiondatetime"/></qn:process></td></tr>
          <xsl:if test="@linkdocumentid != ''">
            <tr><th>Link</th><td>This item is a link to another document of the library.</td></tr>
          </xsl:if>
        </table>
        <xsl:apply-templates select="qn:librarydocumentrevisions"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:librarydocumentrevisions">
    <h2>Revisions</h2>
    <table class="revisions">
      <tr><th>#</th><th>File Name</th><th>Revised By</th><th>Time</th><th></th></tr>
      <xsl:for-each select="qn:librarydocumentrevision[not(@isdeleted = '1')]">
        <xsl:sort select="@revision" data-type="number" order="descending"/>
        <tr>
          <xsl:if test="@iscurrent = '1'"><xsl:attribute name="class">current</xsl:attribute></xsl:if>
          <td><xsl:value-of select="@revision"/></td>
          <td>
            <xsl:value-of select="@filename"/>
            <xsl:if test="@notes != ''"><div class="notes"><xsl:value-of select="@notes"/></div></xsl:if>
          </td>
          <td><xsl:value-of select="concat(@revisedbyfirstname, ' ', @revisedbylastname)"/></td>
          <td class="time"><qn:process type="datetime"><xsl:value-of select="@revisiondatetime"/></qn:process></td>
          <td class="links">
            <a href="#" title="View" data-revision="{@librarydocumentrevisionid}"
               onclick="return RunAction('ActionViewRevision', this.getAttribute('data-revision'));">
              <img src="view.svg" alt="View" width="16" height="16"/></a>
            <xsl:text> </xsl:text>
            <a href="#" title="Download" data-revision="{@librarydocumentrevisionid}"
               onclick="return RunAction('ActionDownloadRevision', this.getAttribute('data-revision'));">
              <img src="download.svg" alt="Download" width="16" height="16"/></a>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- Anything else (a document of another library) shows its name only. -->
  <xsl:template match="*">
    <html><body class="repository"><h1><xsl:value-of select="@name"/></h1></body></html>
  </xsl:template>
</xsl:stylesheet>
