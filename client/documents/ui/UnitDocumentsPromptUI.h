#pragma once
// Puts the program's prompt (message boxes and input boxes of platform/ui) behind the
// documents module's model questions.

void InstallDocumentsPrompt();
