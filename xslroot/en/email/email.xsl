<?xml version="1.0" encoding="UTF-8"?>
<!-- One message of a batch as its recipient gets it: sender, recipients, subject, the HTML body
     and links to the attached files. A link sets the page's FormActions_ fields, which the
     preview window reads to open the file. The page runs no script but that link handler (its
     hash in the policy must follow any change of it): the body is the sender's HTML. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:apply-templates select="descendant-or-self::qn:email[1]"/>
  </xsl:template>

  <xsl:template match="qn:email">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <meta http-equiv="Content-Security-Policy"
              content="default-src 'none'; style-src 'self' 'unsafe-inline' file:; img-src * data:; script-src 'unsafe-hashes' 'sha256-9onk/rXgf854ET6Y1cBctpSiOhkvkgC8HPQFsLYARCI='; form-action 'none'; base-uri 'none'"/>
        <title><xsl:value-of select="qn:subject"/></title>
        <link rel="stylesheet" type="text/css" href="email.css"/>
      </head>
      <body>
        <form name="FormActions" id="FormActions" onsubmit="return false;">
          <input type="hidden" id="FormActions_ActionName" name="FormActions_ActionName" value=""/>
          <input type="hidden" id="FormActions_ActionValue" name="FormActions_ActionValue" value=""/>
        </form>
        <table class="envelope">
          <tr><th>From:</th><td><xsl:apply-templates select="qn:from"/></td></tr>
          <xsl:call-template name="recipients"><xsl:with-param name="type">to</xsl:with-param><xsl:with-param name="label">To:</xsl:with-param></xsl:call-template>
          <xsl:call-template name="recipients"><xsl:with-param name="type">cc</xsl:with-param><xsl:with-param name="label">CC:</xsl:with-param></xsl:call-template>
          <xsl:call-template name="recipients"><xsl:with-param name="type">bcc</xsl:with-param><xsl:with-param name="label">BCC:</xsl:with-param></xsl:call-template>
          <tr><th>Subject:</th><td class="subject"><xsl:value-of select="qn:subject"/></td></tr>
          <xsl:if test="qn:attachments/qn:attachment">
            <tr>
              <th>Attachments:</th>
              <td>
                <xsl:for-each select="qn:attachments/qn:attachment">
                  <xsl:if test="position() &gt; 1">; </xsl:if>
                  <a href="#attachment{position()}" class="attachment"
                     onclick="document.getElementById('FormActions_ActionValue').value = this.getAttribute('data-file'); document.getElementById('FormActions_ActionName').value = 'ActionExecuteFile';"
                     data-file="{@filename}"><xsl:value-of select="@name"/></a>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:if>
        </table>
        <div class="body">
          <xsl:choose>
            <xsl:when test="string(qn:body/@html) != ''">
              <xsl:value-of select="qn:body/@html" disable-output-escaping="yes"/>
            </xsl:when>
            <xsl:otherwise>
              <pre><xsl:value-of select="qn:body"/></pre>
            </xsl:otherwise>
          </xsl:choose>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:from | qn:recipient">
    <xsl:choose>
      <xsl:when test="string(@name) != ''"><xsl:value-of select="@name"/> &lt;<xsl:value-of select="@address"/>&gt;</xsl:when>
      <xsl:otherwise><xsl:value-of select="@address"/></xsl:otherwise>
    </xsl:choose>
    <xsl:if test="string(@originalrecipient) != ''"> (copy of the message to <xsl:value-of select="@originalrecipient"/>)</xsl:if>
  </xsl:template>

  <xsl:template name="recipients">
    <xsl:param name="type"/>
    <xsl:param name="label"/>
    <xsl:if test="qn:recipients/qn:recipient[@type = $type]">
      <tr>
        <th><xsl:value-of select="$label"/></th>
        <td>
          <xsl:for-each select="qn:recipients/qn:recipient[@type = $type]">
            <xsl:if test="position() &gt; 1">; </xsl:if>
            <xsl:apply-templates select="."/>
          </xsl:for-each>
        </td>
      </tr>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
