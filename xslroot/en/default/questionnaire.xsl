<?xml version="1.0" encoding="UTF-8"?>
<!-- One survey of a project: its name, due dates and the commands that open it in the survey
     editor, its due dates, its preview, the response editor, the evaluator and response management. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:questionnaire" mode="title"><xsl:value-of select="@name"/></xsl:template>

  <xsl:template match="qn:questionnaire" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Due</xsl:with-param><xsl:with-param name="value" select="@duedatetime"/></xsl:call-template>
    </table>
    <p>
      <a class="command" href="#" onclick="return qnAction('ActionEditQuestionnaire', '{number(@eventquestionnaireid)}')">Edit Questionnaire</a>
      <xsl:text> </xsl:text>
      <a class="command" href="#" onclick="return qnAction('ActionEditQuestionnaireDueDate', '{number(@eventquestionnaireid)}')">Change Due Date</a>
      <xsl:text> </xsl:text>
      <a class="command" href="#" onclick="return qnAction('ActionPreviewQuestionnaire', '{number(@eventquestionnaireid)}')">Preview Survey</a>
      <xsl:text> </xsl:text>
      <a class="command" href="#" onclick="return qnAction('ActionRespondToQuestionnaire', '{number(@eventquestionnaireid)}')">Respond to Survey</a>
      <xsl:text> </xsl:text>
      <a class="command" href="#" onclick="return qnAction('ActionEvaluateQuestionnaire', '{number(@eventquestionnaireid)}')">Evaluate</a>
      <xsl:text> </xsl:text>
      <a class="command" href="#" onclick="return qnAction('ActionViewQuestionnaireResponses', '{number(@eventquestionnaireid)}')">View Responses</a>
    </p>
  </xsl:template>
</xsl:stylesheet>
