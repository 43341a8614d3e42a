#pragma once
// The numbering part (word/numbering.xml): the list definitions that list paragraphs and
// numbered clauses refer to. A fresh part holds definition 0 (bullets) with instance 1 and
// definition 1 (decimal, multilevel) with instance 2.

#include <string>

#include "client/contractdocs/UnitDocxDocument.h"

using TDocxNumberingBase = TDocxDocumentBase;

QUARNEL_DOCX_ELEMENT(TDocxNumberLevelStartValue, TDocxNumberingBase, "start")
QUARNEL_DOCX_ELEMENT(TDocxNumberFormat, TDocxNumberingBase, "numFmt")
QUARNEL_DOCX_ELEMENT(TDocxNumberLevelText, TDocxNumberingBase, "lvlText")
QUARNEL_DOCX_ELEMENT(TDocxNumberMultiLevelType, TDocxNumberingBase, "multiLevelType")
QUARNEL_DOCX_ELEMENT(TDocxNumberAbstractNumberID, TDocxNumberingBase, "abstractNumId")

class TDocxNumberLevel : public TDocxNumberingBase {
public:
  std::string GetElementName() const override { return "lvl"; }
  int GetLevel() const;
  void SetLevel(int ilvl) { SetAttribute("ilvl", std::to_string(ilvl)); }
  TDocxNumberLevelStartValue* GetStart() { return FindChild<TDocxNumberLevelStartValue>(true); }
  TDocxNumberFormat* GetNumberFormat() { return FindChild<TDocxNumberFormat>(true); }
  TDocxNumberLevelText* GetLevelText() { return FindChild<TDocxNumberLevelText>(true); }
  TDocxDocumentParagraphProperties* GetParagraphProperties() {
    return FindChild<TDocxDocumentParagraphProperties>(true);
  }
  TDocxDocumentTextRunProperties* GetRunProperties() {
    return FindChild<TDocxDocumentTextRunProperties>(true);
  }
  // w:pPr/w:ind: left ilvl x 720 + 720, hanging 360 (twips).
  virtual void SetIndentation();

protected:
  void Initialize() override;
};

class TDocxNumberLevelBullet : public TDocxNumberLevel {
protected:
  void Initialize() override;
};

class TDocxNumberLevelNumber : public TDocxNumberLevel {
protected:
  void Initialize() override;
};

class TDocxAbstractNumberBase : public TDocxNumberingBase {
public:
  std::string GetElementName() const override { return "abstractNum"; }
  int GetAbstractNumberID() const;
  void SetAbstractNumberID(int id) { SetAttribute("abstractNumId", std::to_string(id)); }
  // nullptr when there is no level of that w:ilvl.
  TDocxNumberLevel* FindLevel(int ilvl) const;
};

class TDocxAbstractNumberBullets : public TDocxAbstractNumberBase {
public:
  TDocxNumberLevelBullet* AddBulletLevel(int ilvl);

protected:
  void Initialize() override;
};

class TDocxAbstractNumber : public TDocxAbstractNumberBase {
public:
  // Level text "%<ilvl + 1>." and the level's indentation.
  TDocxNumberLevelNumber* AddNumberLevel(int ilvl);

protected:
  void Initialize() override;
};

// The definition of an ordered list written in a text (<ol>): decimal levels of its own, which
// the document template's clause numbering leaves alone.
class TDocxAbstractNumberList : public TDocxAbstractNumber {};

class TDocxNumber : public TDocxNumberingBase {
public:
  std::string GetElementName() const override { return "num"; }
  int GetNumberID() const;
  void SetNumberID(int id) { SetAttribute("numId", std::to_string(id)); }
  TDocxNumberAbstractNumberID* GetAbstractNumberIDElement() {
    return FindChild<TDocxNumberAbstractNumberID>(true);
  }
  // The definition it points to (not owned).
  TDocxAbstractNumberBase* AbstractNumber = nullptr;
};

class TDocxNumbering : public TDocxNumberingBase {
public:
  std::string GetElementName() const override { return "numbering"; }
  // Every definition, then every instance, in order of creation.
  void WriteXml(TFastXMLWriter& writer) override;

  template <class T>
  T* AddAbstractNumber() {
    const int id = Children().CountOf<TDocxAbstractNumberBase>();
    auto* definition = AddChild<T>();
    definition->SetAbstractNumberID(id);
    return definition;
  }
  // A new definition of that class and its instance.
  template <class T = TDocxAbstractNumber>
  TDocxNumber* AddNumber() {
    return LinkNumber(AddAbstractNumber<T>());
  }
  // nullptr when absent.
  TDocxNumber* FindNumber(int numId) const;

  TDocxNumber* BulletNumber = nullptr;
  TDocxNumber* NumberedNumber = nullptr;

protected:
  void Initialize() override;

private:
  TDocxNumber* LinkNumber(TDocxAbstractNumberBase* definition);
};
