<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey response editor's pages: the element carrying editmode (the selected survey,
     section, question or table) with the respondent's answers copied into it. The first form holds
     the answer fields, each named "QuestionID=<id>" (";IsComment=true" for a comment); options carry
     their optionid as value. Each command for attached files is a form "ActionForm" of its own
     with ActionName and ActionValue. On the Preview page (editmode "false") the fields are shown
     disabled. The page runs no script. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">

  <xsl:variable name="Target" select="//*[@editmode]"/>
  <xsl:variable name="Edit" select="$Target/@editmode = 'true'"/>
  <xsl:variable name="Admin" select="$Target/@isadmin = 'true'"/>

  <xsl:template match="*[@editmode]" priority="2">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
      </head>
      <body>
        <form name="ResponseForm" method="post" action="about:blank">
          <xsl:apply-templates select="." mode="respond"/>
        </form>
        <xsl:if test="$Edit">
          <!-- Only what the page shows may take files: a private question, or any question of a
               private section, is the administrators' alone. -->
          <xsl:apply-templates select="(self::eq:question | .//eq:question)[(@type = 'attachment' or @allowattachments = '1') and not(@enabled) and not(@deleted) and ($Admin or not(@private = '1' or ancestor::eq:section[@private = '1']))]" mode="attachments"/>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="eq:sections" mode="respond">
    <h1><xsl:value-of select="$Questionnaire/@name"/></h1>
    <xsl:apply-templates select="eq:section[not(@enabled) and not(@deleted) and (not(@private = '1') or $Admin)]" mode="respond"/>
  </xsl:template>

  <xsl:template match="eq:section" mode="respond">
    <div class="section">
      <h2><xsl:value-of select="@number"/>. <xsl:value-of select="@name"/></h2>
      <xsl:apply-templates select="*[(self::eq:question or self::eq:table) and not(@enabled) and not(@deleted) and (not(@private = '1') or $Admin)]" mode="respond"/>
    </div>
  </xsl:template>

  <xsl:template name="respond-text">
    <xsl:choose>
      <xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="@name" disable-output-escaping="yes"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="disabled">
    <xsl:if test="not($Edit)"><xsl:attribute name="disabled">disabled</xsl:attribute></xsl:if>
  </xsl:template>

  <!-- The answer field of a question or a table cell. -->
  <xsl:template name="field">
    <xsl:variable name="id" select="@questionid"/>
    <xsl:variable name="name" select="concat('QuestionID=', @questionid)"/>
    <xsl:variable name="answer" select="eq:answer[@questionid = $id]"/>
    <xsl:variable name="set" select="$Questionnaire/eq:optionsets/eq:optionset[@optionsetid = current()/@optionsetid]"/>
    <xsl:choose>
      <xsl:when test="$set and @form = 'dropdown'">
        <select name="{$name}">
          <xsl:call-template name="disabled"/>
          <option value=""></option>
          <xsl:for-each select="$set/eq:option[not(@deleted = '1')]">
            <option value="{@optionid}">
              <xsl:if test="$answer/eq:value[@optionid = current()/@optionid]"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
              <xsl:value-of select="@name"/>
            </option>
          </xsl:for-each>
        </select>
      </xsl:when>
      <xsl:when test="$set and (@form = 'radio' or @form = 'check')">
        <xsl:variable name="kind"><xsl:choose><xsl:when test="@form = 'check'">checkbox</xsl:when><xsl:otherwise>radio</xsl:otherwise></xsl:choose></xsl:variable>
        <xsl:for-each select="$set/eq:option[not(@deleted = '1')]">
          <label>
            <input type="{$kind}" name="{$name}" value="{@optionid}">
              <xsl:call-template name="disabled"/>
              <xsl:if test="$answer/eq:value[@optionid = current()/@optionid]"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
            </input>
            <xsl:value-of select="@name"/>
          </label>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="@type = 'statement'">
        <xsl:if test="self::eq:cell"><span class="statement"><xsl:call-template name="respond-text"/></span></xsl:if>
      </xsl:when>
      <xsl:when test="@type = 'attachment'">
        <span class="hint">
          <xsl:value-of select="count($answer/eq:attachment[not(@deleted)])"/> file(s) attached
        </span>
      </xsl:when>
      <xsl:when test="@type = 'longtext' or @type = 'comment'">
        <textarea name="{$name}" rows="5" cols="70" title="Answer {@number}"><xsl:call-template name="disabled"/><xsl:value-of select="$answer/@text"/></textarea>
      </xsl:when>
      <xsl:when test="@type = 'number'">
        <input type="text" name="{$name}" numeric="true" size="14" value="{$answer/@text}" title="Answer {@number}"><xsl:call-template name="disabled"/></input>
        <xsl:if test="@units"><xsl:text> </xsl:text><xsl:value-of select="@units"/></xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <input type="text" name="{$name}" size="60" value="{$answer/@text}" title="Answer {@number}">
          <xsl:call-template name="disabled"/>
          <xsl:if test="@maxlength"><xsl:attribute name="maxlength"><xsl:value-of select="@maxlength"/></xsl:attribute></xsl:if>
        </input>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="eq:question" mode="respond">
    <xsl:variable name="id" select="@questionid"/>
    <div class="question">
      <xsl:if test="@parentquestionid"><xsl:attribute name="class">question sub</xsl:attribute></xsl:if>
      <div class="text">
        <span class="number"><xsl:value-of select="@number"/></span>
        <xsl:if test="@required = '1' and not(@type = 'statement')"><span class="required">*</span></xsl:if>
        <xsl:call-template name="respond-text"/>
      </div>
      <div class="answer">
        <xsl:call-template name="field"/>
        <xsl:call-template name="comment"/>
      </div>
    </div>
  </xsl:template>

  <xsl:template name="comment">
    <xsl:variable name="id" select="@questionid"/>
    <xsl:if test="@allowcomment = '1'">
      <div class="comment">Comment:<br/>
        <textarea name="QuestionID={@questionid};IsComment=true" rows="2" cols="70"><xsl:call-template name="disabled"/><xsl:value-of select="eq:answer[@questionid = $id]/@comment"/></textarea>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="eq:table" mode="respond">
    <div class="question">
      <div class="text"><span class="number"><xsl:value-of select="@number"/></span><xsl:call-template name="respond-text"/></div>
      <xsl:variable name="table" select="."/>
      <!-- As the editor's preview shows it: the flags add a heading row and a heading column. -->
      <table class="grid">
        <xsl:if test="@columnheaders = '1'">
          <tr>
            <xsl:if test="@rowheaders = '1'"><th></th></xsl:if>
            <xsl:for-each select="eq:columns/eq:column"><th><xsl:value-of select="@text" disable-output-escaping="yes"/></th></xsl:for-each>
          </tr>
        </xsl:if>
        <xsl:for-each select="eq:rows/eq:row">
          <xsl:variable name="r" select="position()"/>
          <tr>
            <xsl:if test="$table/@rowheaders = '1'"><th><xsl:value-of select="@text" disable-output-escaping="yes"/></th></xsl:if>
            <xsl:for-each select="$table/eq:columns/eq:column">
              <xsl:variable name="c" select="position()"/>
              <td><xsl:for-each select="$table/eq:cells/eq:cell[@row = $r and @col = $c][not(@deleted = '1')]"><xsl:call-template name="field"/></xsl:for-each></td>
            </xsl:for-each>
          </tr>
        </xsl:for-each>
      </table>
      <div class="answer"><xsl:call-template name="comment"/></div>
    </div>
  </xsl:template>

  <!-- The files attached to a question, each with its command, and the command that adds more. -->
  <xsl:template match="eq:question" mode="attachments">
    <xsl:variable name="id" select="@questionid"/>
    <div class="attachments">
      <div class="text"><span class="number"><xsl:value-of select="@number"/></span>Attached files</div>
      <xsl:for-each select="eq:answer[@questionid = $id]/eq:attachment[not(@deleted)]">
        <form name="ActionForm" method="post" action="about:blank" class="attachment">
          <xsl:choose>
            <xsl:when test="@eventquestionnaireattachmentid">
              <input type="hidden" name="ActionName" value="ActionRemoveAttachment"/>
              <input type="hidden" name="ActionValue" value="{@eventquestionnaireattachmentid}"/>
              <xsl:value-of select="@filename"/>
            </xsl:when>
            <xsl:otherwise>
              <input type="hidden" name="ActionName" value="ActionRemoveTempAttachment"/>
              <input type="hidden" name="ActionValue" value="{@tempattachmentid}"/>
              <xsl:value-of select="@filename"/> (not sent yet)
            </xsl:otherwise>
          </xsl:choose>
          <xsl:text> </xsl:text><input type="submit" value="Remove"/>
        </form>
      </xsl:for-each>
      <form name="ActionForm" method="post" action="about:blank">
        <input type="hidden" name="ActionName" value="ActionInsertAttachment"/>
        <input type="hidden" name="ActionValue" value="{@questionid}"/>
        <input type="submit" value="Attach Files..."/>
      </form>
    </div>
  </xsl:template>
</xsl:stylesheet>
