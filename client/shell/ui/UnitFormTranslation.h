#pragma once
// Forms and frames translate themselves through the hook of the user-interface layer; this puts
// the client's translation manager behind it. The start-up calls it before any window exists.

void InstallFormTranslation();
