#pragma once
// The property grid over an input-metric definition, a scorecard section (schema page) or a
// metric placed on a scorecard (schema field), with the inspector helpers that build its rows.

#include <memory>

#include "client/shell/ui/UnitNextPropertyPanelHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TNextInspector;
class TQVSchemaField;
class TQVSchemaFieldDefinition;
class TQVSchemaPage;

inline constexpr const char* SInspectorNamespace = "TFrameQVScorecardInspector";
inline constexpr const char* SCaptionDisplayProperties = "_CDisplayProperties|Display Properties";
inline constexpr const char* SCaptionName = "_CName|Name";
inline constexpr const char* SCaptionPrompt = "_CPrompt|Prompt";
inline constexpr const char* SCaptionOptionalTextComment = "_COptionalTextComment|Optional text comment";
inline constexpr const char* SCaptionAllowOptOut = "_CAllowOptOut|Allow opt-out";
inline constexpr const char* SCaptionAdditionalProperties = "_CAdditionalProperties|Additional Properties";
inline constexpr const char* SCaptionSignificantDigits = "_CSignificantDigits|Significant digits";
inline constexpr const char* SCaptionMinValue = "_CMinValue|Min value";
inline constexpr const char* SCaptionMaxValue = "_CMaxValue|Max value";
inline constexpr const char* SCaptionMinTargetScore = "_CMinTargetScore|Min target score";
inline constexpr const char* SCaptionMaxTargetScore = "_CMaxTargetScore|Max target score";
inline constexpr const char* SCaptionPrefix = "_CPrefix|Prefix";
inline constexpr const char* SCaptionSuffix = "_CSuffix|Suffix";
inline constexpr const char* SCaptionSectionDisplayProperties = "_CSectionDisplayProperties|Display Properties";
inline constexpr const char* SCaptionSectionName = "_CSectionName|Name";

class TNextInspectorHelperInputMetricDefinition : public TNextInspectorHelper {
public:
  const TQVDataObjectClass& DataObjectClass() const override;
  void BuildItems() override;
  virtual void AddDisplayProperties(bool optOutLocked);
  virtual void AddAdditionalProperties() {}
  void SetOptOutLocked(bool value) { FOptOutLocked = value; }
  bool OptOutLocked() const { return FOptOutLocked; }

protected:
  TQVSchemaFieldDefinition& Definition();
  bool FOptOutLocked = false;
  // The definition the rows bind to when it is not the bound object (a placed field's).
  TQVSchemaFieldDefinition* FRowsDefinition = nullptr;
};

class TNextInspectorHelperInputMetricDefinitionNumeric : public TNextInspectorHelperInputMetricDefinition {
public:
  const TQVDataObjectClass& DataObjectClass() const override;
  void AddAdditionalProperties() override;
};

class TNextInspectorHelperScorecardSection : public TNextInspectorHelper {
public:
  const TQVDataObjectClass& DataObjectClass() const override;
  void BuildItems() override;
};

// A metric placed on a scorecard: the definition's rows read-only, with "Optional text comment"
// and "Allow opt-out" editing the placed field.
class TNextInspectorHelperInputMetric : public TNextInspectorHelperInputMetricDefinitionNumeric {
public:
  const TQVDataObjectClass& DataObjectClass() const override;
  void BuildItems() override;
  void SetDefinition(TQVSchemaFieldDefinition* definition) { FDefinition = definition; }

private:
  TQVSchemaFieldDefinition* FDefinition = nullptr;
};

class TNextInspectorHelperScorecardFactory {
public:
  // The helper for the object's class (the plain helper, without rows, for anything else).
  static std::unique_ptr<TNextInspectorHelper> CreateHelperFor(TQVDataObject* object);
};

class TFrameQVScorecardInspector : public TQuarnelFrame {
  Q_OBJECT
public:
  explicit TFrameQVScorecardInspector(QWidget* parent = nullptr);
  ~TFrameQVScorecardInspector() override;

  void ShowSection(TQVSchemaPage* page);
  void ShowDefinition(TQVSchemaFieldDefinition* definition);
  void ShowSchema(TQVDataObject* schema);
  void Show(TQVDataObject* object);
  void ShowPlacedField(TQVSchemaField* field, TQVSchemaFieldDefinition* definition);
  // Writes every row back; modified becomes false.
  void SaveAll();
  void FlagModified() { FModified = true; }
  bool Modified() const { return FModified; }
  void SetOptOutLocked(bool value) { FOptOutLocked = value; }
  TNextInspectorHelper* Helper() const { return FHelper.get(); }

  TNextInspector* NextInspector = nullptr;

private:
  void Bind(std::unique_ptr<TNextInspectorHelper> helper, TQVDataObject* object);
  std::unique_ptr<TNextInspectorHelper> FHelper;
  bool FModified = false;
  bool FOptOutLocked = false;
};
