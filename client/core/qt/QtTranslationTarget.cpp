/*
 * Adapts a QObject tree to the interface the translation manager works through. A page's property
 * name goes through QtTranslatedProperties to a Qt property, and ResolveQtName picks the candidate
 * this object can write; PropertyKind reports its type and SetProperty converts and writes the
 * value. List texts take a separate path through ListProperty, ReadList and WriteList. Before a
 * write, RememberUntranslated puts the old value into a property of the object itself, so
 * RestoreUntranslated also works from another target made later for the same object.
 */
#include "client/core/qt/QtTranslationTarget.h"

#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ColumnCaptionsProperty = "columnCaptions";
constexpr const char* ItemsProperty = "items";
constexpr const char* PlainTextProperty = "plainText";
constexpr const char* GeometryProperty = "geometry";

const TQtTranslatedProperty* FindMapping(const std::string& name) {
  for (const TQtTranslatedProperty& mapping : QtTranslatedProperties())
    if (SameText(mapping.Name, name)) return &mapping;
  return nullptr;
}

bool IsGeometrySide(const char* qtName) { return qtName[0] == '@'; }

// Finds declared properties alone: indexOfProperty does not see dynamic ones and gives -1 for
// them. A missing and a read-only property both come back as an invalid QMetaProperty, so callers
// need just one isValid test.
QMetaProperty WritableProperty(const QObject* object, const char* qtName) {
  const QMetaObject* meta = object->metaObject();
  const int index = meta->indexOfProperty(qtName);
  if (index < 0) return {};
  QMetaProperty property = meta->property(index);
  return property.isWritable() ? property : QMetaProperty();
}

// The Qt property (or geometry side) that stands for the original name on this object.
const char* ResolveQtName(const QObject* object, const std::string& name) {
  const TQtTranslatedProperty* mapping = FindMapping(name);
  if (!mapping) return nullptr;
  for (const char* qtName : mapping->QtNames) {
    // A side is part of the one "geometry" property, so that is what must be writable; the '@'
    // name is still what gets returned, since callers branch on it.
    const char* property = IsGeometrySide(qtName) ? GeometryProperty : qtName;
    if (WritableProperty(object, property).isValid()) return qtName;
  }
  return nullptr;
}

TTranslatedPropertyKind KindOf(const QMetaProperty& property) {
  // Tested before the switch because an enum property has a meta-type id of its own, which would
  // fall to the default.
  if (property.isEnumType()) return TTranslatedPropertyKind::tpkInteger;
  switch (property.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return TTranslatedPropertyKind::tpkInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return TTranslatedPropertyKind::tpkInt64;
    case QMetaType::Char:
    case QMetaType::QChar:
      return TTranslatedPropertyKind::tpkChar;
    case QMetaType::Float:
    case QMetaType::Double:
      return TTranslatedPropertyKind::tpkFloat;
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return TTranslatedPropertyKind::tpkString;
    // A QStringList lands here, so "Columns" reports tpkNone and its texts have to go through the
    // list methods.
    default:
      return TTranslatedPropertyKind::tpkNone;
  }
}

int GeometrySide(const QRect& rect, const char* side) {
  const std::string_view name(side);
  if (name == "@width") return rect.width();
  if (name == "@height") return rect.height();
  if (name == "@x") return rect.x();
  return rect.y();
}

void SetGeometrySide(QObject* object, const char* side, int value) {
  QRect rect = object->property(GeometryProperty).toRect();
  const std::string_view name(side);
  // setWidth and setHeight keep the top left corner, moveLeft and moveTop keep the size, so the
  // sides can be set in any order. With x 10 and width 100, "@x" = 30 leaves the width at 100;
  // setLeft would shrink it to 80.
  if (name == "@width") rect.setWidth(value);
  else if (name == "@height") rect.setHeight(value);
  else if (name == "@x") rect.moveLeft(value);
  else rect.moveTop(value);
  object->setProperty(GeometryProperty, rect);
}

// Keeps the value a property had before translation touched it, once.
void RememberUntranslated(QObject* object, const char* qtName) {
  QVariantMap saved = object->property(QuarnelUntranslatedProperty).toMap();
  const QString key = QString::fromLatin1(qtName);
  // A second translation finds the key and stops here; otherwise the text of the first language
  // would be stored as the original.
  if (saved.contains(key)) return;
  if (IsGeometrySide(qtName)) {
    saved.insert(key, GeometrySide(object->property(GeometryProperty).toRect(), qtName));
  } else {
    saved.insert(key, object->property(qtName));
  }
  object->setProperty(QuarnelUntranslatedProperty, saved);
}

// The saved map is kept after restoring, so a later translation still has the same originals to go
// back to. An object that was never translated gives an empty map and is left alone.
void RestoreObject(QObject* object) {
  const QVariantMap saved = object->property(QuarnelUntranslatedProperty).toMap();
  for (auto position = saved.cbegin(); position != saved.cend(); ++position) {
    const QByteArray qtName = position.key().toLatin1();
    if (IsGeometrySide(qtName.constData())) {
      SetGeometrySide(object, qtName.constData(), position.value().toInt());
    } else {
      object->setProperty(qtName.constData(), position.value());
    }
  }
}

// Sets kind on every path, which lets callers pass it uninitialised. The order decides for an
// object with several of these properties: columns win over items, and items over plain text.
const char* ListProperty(const QObject* object, TTranslatedListKind& kind) {
  if (WritableProperty(object, ColumnCaptionsProperty).isValid()) {
    kind = TTranslatedListKind::tlkColumns;
    return ColumnCaptionsProperty;
  }
  for (const char* name : {ItemsProperty, PlainTextProperty}) {
    if (WritableProperty(object, name).isValid()) {
      kind = TTranslatedListKind::tlkLines;
      return name;
    }
  }
  kind = TTranslatedListKind::tlkNone;
  return nullptr;
}

QStringList ReadList(const QObject* object, const char* property) {
  const QVariant value = object->property(property);
  if (std::string_view(property) != PlainTextProperty) return value.toStringList();
  const QString text = value.toString();
  // split would turn an empty text into one empty line; with this test the count is 0. "a\nb"
  // gives 2 lines.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void WriteList(QObject* object, const char* property, const QStringList& lines) {
  if (std::string_view(property) == PlainTextProperty) {
    object->setProperty(property, lines.join(QLatin1Char('\n')));
  } else {
    object->setProperty(property, lines);
  }
}

// Lists a parent before its children. A translation owner is listed itself, so a page can address
// it, but the walk does not go below it.
void CollectOwned(QObject* object, std::vector<QObject*>& result) {
  for (QObject* child : object->children()) {
    result.push_back(child);
    if (!IsTranslationOwner(child)) CollectOwned(child, result);
  }
}

}  // namespace

const std::vector<TQtTranslatedProperty>& QtTranslatedProperties() {
  // "windowTitle" comes last for "Caption" because each QWidget has it: placed first, a button's
  // caption would go to its window title and not to "text".
  static const std::vector<TQtTranslatedProperty> table = {
      {"Caption", {"text", "title", "windowTitle"}},
      {"Hint", {"toolTip"}},
      {"Text", {"text", "plainText"}},
      {"TextHint", {"placeholderText"}},
      {"Width", {"@width"}},
      {"Height", {"@height"}},
      {"Left", {"@x"}},
      {"Top", {"@y"}},
      {"Columns", {ColumnCaptionsProperty}},
      {"Items.Strings", {ItemsProperty, PlainTextProperty}},
  };
  return table;
}

TQtTranslationTarget::TQtTranslationTarget(QObject* object) : FObject(object) {}

std::string TQtTranslationTarget::ComponentClassName() const {
  return FObject->metaObject()->className();
}

std::string TQtTranslationTarget::ComponentName() const {
  return FObject->objectName().toStdString();
}

std::vector<QObject*> TQtTranslationTarget::OwnedComponents() const {
  std::vector<QObject*> result;
  CollectOwned(FObject, result);
  return result;
}

std::unique_ptr<TQtTranslationTarget> TQtTranslationTarget::CreateTarget(QObject* object) const {
  return std::make_unique<TQtTranslationTarget>(object);
}

std::unique_ptr<ITranslationTarget> TQtTranslationTarget::FindOwnedComponent(
    const std::string& name) {
  // Many QObjects have no objectName, so an empty name would match the first unnamed child.
  if (name.empty()) return nullptr;
  // Component names are unique within their owner without regard to case.
  for (QObject* component : OwnedComponents())
    if (SameText(component->objectName().toStdString(), name)) return CreateTarget(component);
  return nullptr;
}

TTranslatedPropertyKind TQtTranslationTarget::PropertyKind(const std::string& name) {
  const char* qtName = ResolveQtName(FObject, name);
  if (!qtName) return TTranslatedPropertyKind::tpkNone;
  if (IsGeometrySide(qtName)) return TTranslatedPropertyKind::tpkInteger;
  return KindOf(WritableProperty(FObject, qtName));
}

bool TQtTranslationTarget::SetProperty(const std::string& name, const TTranslatedValue& value) {
  const char* qtName = ResolveQtName(FObject, name);
  if (!qtName) return false;
  RememberUntranslated(FObject, qtName);
  if (IsGeometrySide(qtName)) {
    SetGeometrySide(FObject, qtName, static_cast<int>(value.Integer));
    return true;
  }
  const QMetaProperty property = WritableProperty(FObject, qtName);
  QVariant variant;
  switch (value.Kind) {
    case TTranslatedPropertyKind::tpkNone:
      return false;
    case TTranslatedPropertyKind::tpkInteger:
    case TTranslatedPropertyKind::tpkInt64:
      // Passed as a 64-bit number whatever the width of the property; QMetaProperty::write
      // converts it to the property's type and returns false where it cannot.
      variant = QVariant::fromValue<qlonglong>(value.Integer);
      break;
    case TTranslatedPropertyKind::tpkChar: {
      const QString text = QString::fromStdString(value.Text);
      // A char takes the first byte of the text, a QChar its first UTF-16 unit; an empty text
      // gives the null character in both.
      if (property.metaType().id() == QMetaType::Char) {
        variant = QVariant::fromValue<char>(value.Text.empty() ? '\0' : value.Text[0]);
      } else {
        variant = QVariant::fromValue(text.isEmpty() ? QChar() : text.at(0));
      }
      break;
    }
    case TTranslatedPropertyKind::tpkFloat:
      variant = QVariant(value.Float);
      break;
    case TTranslatedPropertyKind::tpkString:
      if (property.metaType().id() == QMetaType::QByteArray) {
        variant = QByteArray::fromStdString(value.Text);
      } else {
        variant = QString::fromStdString(value.Text);
      }
      break;
  }
  return property.write(FObject, variant);
}

TTranslatedListKind TQtTranslationTarget::ListKind() {
  TTranslatedListKind kind;
  ListProperty(FObject, kind);
  return kind;
}

int TQtTranslationTarget::ListCount() {
  TTranslatedListKind kind;
  const char* property = ListProperty(FObject, kind);
  return property ? static_cast<int>(ReadList(FObject, property).size()) : 0;
}

void TQtTranslationTarget::SetListItem(int index, const std::string& text) {
  TTranslatedListKind kind;
  const char* property = ListProperty(FObject, kind);
  if (!property) return;
  QStringList lines = ReadList(FObject, property);
  // An index outside the list is ignored, so a page with more lines than the control cannot
  // lengthen it.
  if (index < 0 || index >= lines.size()) return;
  // Saves the whole list under the property's name, not the single line. The calls for further
  // lines find the key and keep that untouched list.
  RememberUntranslated(FObject, property);
  lines[index] = QString::fromStdString(text);
  WriteList(FObject, property, lines);
}

// What lies below a nested translation owner is not in OwnedComponents, so such an owner needs a
// call of its own.
void TQtTranslationTarget::RestoreUntranslated() {
  RestoreObject(FObject);
  for (QObject* component : OwnedComponents()) RestoreObject(component);
}

void TranslateQObjectAs(const std::string& ns, QObject* object) {
  TQuarnelTranslationManager* manager = TranslationManager();
  if (!manager || !object) return;
  TQtTranslationTarget target(object);
  manager->TranslateComponentAs(GCurrentLanguage, ns, target);
}

void TranslateQObject(QObject* object) {
  if (!object) return;
  TranslateQObjectAs(object->metaObject()->className(), object);
}
