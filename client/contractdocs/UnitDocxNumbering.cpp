/*
 * Builds the numbering part: list definitions with their levels, and the numbers that refer to
 * them by id. A new TDocxNumbering starts with one bullet and one decimal definition, each filled
 * with nine levels; LinkNumber then adds numbers that point at a definition. WriteXml puts the
 * definitions first, whatever order the children were added in.
 */
#include "client/contractdocs/UnitDocxNumbering.h"

#include "platform/rtl/SysUtils.h"

void TDocxNumberLevel::Initialize() {
  SetAttribute("ilvl", "0");
  GetStart()->SetVal("1");
}

// A missing or unreadable value gives -1, which no real level uses.
int TDocxNumberLevel::GetLevel() const { return StrToIntDef(GetAttribute("ilvl"), -1); }

// Reads the level back, so SetLevel must come first. Level 0 is indented by 720 and level 2 by
// 2160.
void TDocxNumberLevel::SetIndentation() {
  TDocxDocumentParagraphIndentProperties* indent = GetParagraphProperties()->GetIndent();
  indent->SetLeft(GetLevel() * 720 + 720);
  indent->SetHanging(360);
}

void TDocxNumberLevelBullet::Initialize() {
  // The base defaults go in first; the lines below add only what makes this level a bullet.
  TDocxNumberLevel::Initialize();
  GetNumberFormat()->SetVal("bullet");
  GetRunProperties()->GetFonts()->SetFont("Symbol");
  GetLevelText()->SetVal("\u00B7");  // written as &#183;
}

void TDocxNumberLevelNumber::Initialize() {
  TDocxNumberLevel::Initialize();
  GetNumberFormat()->SetVal("decimal");
}

int TDocxAbstractNumberBase::GetAbstractNumberID() const {
  return StrToIntDef(GetAttribute("abstractNumId"), -1);
}

// The cast to the base level type matches bullet and decimal levels alike; the first match wins.
TDocxNumberLevel* TDocxAbstractNumberBase::FindLevel(int ilvl) const {
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* level = dynamic_cast<TDocxNumberLevel*>(Children().Items(i)))
      if (level->GetLevel() == ilvl) return level;
  return nullptr;
}

TDocxNumberLevelBullet* TDocxAbstractNumberBullets::AddBulletLevel(int ilvl) {
  auto* level = AddChild<TDocxNumberLevelBullet>();
  level->SetLevel(ilvl);
  level->SetIndentation();
  return level;
}

void TDocxAbstractNumberBullets::Initialize() {
  for (int ilvl = 0; ilvl < 9; ++ilvl) AddBulletLevel(ilvl);
}

TDocxNumberLevelNumber* TDocxAbstractNumber::AddNumberLevel(int ilvl) {
  auto* level = AddChild<TDocxNumberLevelNumber>();
  level->SetLevel(ilvl);
  // The placeholder counts levels from 1 while ilvl counts from 0, so level 0 gets "%1." and level
  // 2 "%3.".
  level->GetLevelText()->SetVal("%" + std::to_string(ilvl + 1) + ".");
  level->SetIndentation();
  return level;
}

void TDocxAbstractNumber::Initialize() {
  for (int ilvl = 0; ilvl < 9; ++ilvl) AddNumberLevel(ilvl);
  AddChild<TDocxNumberMultiLevelType>()->SetVal("multilevel");
}

int TDocxNumber::GetNumberID() const { return StrToIntDef(GetAttribute("numId"), -1); }

void TDocxNumbering::Initialize() {
  BulletNumber = AddNumber<TDocxAbstractNumberBullets>();
  NumberedNumber = AddNumber<TDocxAbstractNumber>();
}

TDocxNumber* TDocxNumbering::LinkNumber(TDocxAbstractNumberBase* definition) {
  // Counted before the new child is added, hence the + 1: the first number gets id 1.
  const int id = Children().CountOf<TDocxNumber>() + 1;
  auto* number = AddChild<TDocxNumber>();
  number->SetNumberID(id);
  number->AbstractNumber = definition;
  // The definition must not be null and must already have its id, because the id is copied as text
  // here.
  number->GetAbstractNumberIDElement()->SetVal(std::to_string(definition->GetAbstractNumberID()));
  return number;
}

TDocxNumber* TDocxNumbering::FindNumber(int numId) const {
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* number = dynamic_cast<TDocxNumber*>(Children().Items(i)))
      if (number->GetNumberID() == numId) return number;
  return nullptr;
}

void TDocxNumbering::WriteXml(TFastXMLWriter& writer) {
  const std::string& name = QualifiedName();
  // An empty element needs no end node, which is why the method returns early below.
  writer.WriteNode(Children().Count() > 0 ? fxStartElement : fxEmptyElement, name);
  Properties().WriteXml(writer);
  if (Children().Count() == 0) return;
  // Two passes, because the format expects every definition before the first number, while a
  // definition may be added after a number.
  for (int i = 0; i < Children().Count(); ++i) {
    TDocxObject* child = Children().Items(i);
    if (dynamic_cast<TDocxAbstractNumberBase*>(child) && child->IsWritten()) child->WriteXml(writer);
  }
  for (int i = 0; i < Children().Count(); ++i) {
    TDocxObject* child = Children().Items(i);
    if (!dynamic_cast<TDocxAbstractNumberBase*>(child) && child->IsWritten())
      child->WriteXml(writer);
  }
  writer.WriteNode(fxEndElement, name);
}
