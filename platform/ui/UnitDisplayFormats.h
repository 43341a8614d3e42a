#pragma once
// The user's date and time formats (the platform's FormatDateTime codes) as the display formats
// of Qt's date and time editors, so that an editor shows a date as the lists beside it do.

#include <string>

#include <QString>

// "m/d/yyyy" gives "M/d/yyyy", "h:nn:ss AMPM" gives "h:mm:ss AP"; an m right after an h is the
// minutes; the date and time separators are the format settings' own; other letters are quoted.
QString QtDisplayFormat(const std::string& format);
// The short date and the long time of the format settings.
QString QtShortDateDisplayFormat();
QString QtLongTimeDisplayFormat();
