#pragma once
// What the Wexel dialogs share: the bold header with its text, and the state images of their
// lists and trees (0 unchecked, 1 checked, 2 checked greyed, 3 not available, 4 partly).

#include <string>

#include <QIcon>

class QLabel;
class QVBoxLayout;
class QWidget;

QLabel* AddWexelHeader(QWidget* form, QVBoxLayout* layout, const std::string& title, const std::string& text,
                       QLabel** textLabel = nullptr);
QIcon WexelStateIcon(int state);
// A text shortened character by character, with "...", until it fits the width.
QString ElideByCharacters(const QString& text, const QFontMetrics& metrics, int width);
