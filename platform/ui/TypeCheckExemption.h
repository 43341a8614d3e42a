#pragma once
// On a function that calls members of any object of the application (an application-wide event
// filter): Qt WebEngine's internal classes carry no type information, so the sanitizers' check
// of an object's type would take them for broken objects.
#define QUARNEL_ANY_QOBJECT __attribute__((no_sanitize("vptr")))
